/*
 * Turns an approval request into what a card shows about it, where a tap leads, and which filters
 * let it through. resolveApprovalContext reads the books first, and the title, the context line
 * and the old-to-new test then work from the ApprovalContext it fills, without touching the
 * database. approvalOpenTarget does its own look-ups when a page is to be opened. Old amounts, the
 * steps of a group and a lone group member come out of the request's undo JSON. In a
 * document_generate request the target table field holds the kind of document instead of a table,
 * so that case is split off before the table name is looked at.
 */
#include "features/history/approval_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core//db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/sqlite/sqlite.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/logs/history_wording.h"
#include "core/nav/route_table.h"
#include "core/repos/loan_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_repo.h"
#include "db/tables/action_approvals.h"
#include "db/tables/entries.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"
#include "db/tables/khatas.h"
#include "db/tables/loan_people.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"
#include "db/tables/wallets.h"
#include "features/common/money/expense_category_vocab.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// Missing text, broken JSON and JSON whose top level is not an object all end as nullopt, so
// callers have one case to handle. "{}" still gives an object, just one without keys.
std::optional<QJsonObject> approvalUndoObject(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

// A missing key and a number stored as a string both give nullopt, since only a JSON number passes
// isDouble. A fraction is cut toward zero: 1250.9 becomes 1250 and -1250.9 becomes -1250.
std::optional<qint64> approvalNumberAt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return qint64(std::trunc(v.toDouble()));
}

// A row by its id, trashed rows too.
template <typename Table>
std::optional<typename Table::Row> rowOn(sqlite::Connection& c, const QString& id) {
  // Each table type gets its own instance of this template and so its own static text, built on
  // the first call for that table.
  static const QString sql =
      QStringLiteral("SELECT * FROM ") + QString::fromLatin1(Table::definition().sqlName) + QStringLiteral(" WHERE id = ? LIMIT 1");
  return query::queryOne<Table>(c, sql, id);
}

// The few fields of an entry a card shows, trashed entries too.
struct ApprovalEntryBrief {
  QString khataId;
  qint64 amountPaisa = 0;
  QString type;
  // Null for an entry without a settlement; approvalTitle then chooses by type instead.
  std::optional<QString> settlement;
};
std::optional<ApprovalEntryBrief> entryBriefOn(sqlite::Connection& c, const QString& id) {
  const QList<ApprovalEntryBrief> rows = query::queryMapped<ApprovalEntryBrief>(
      c, QStringLiteral("SELECT khata_id, amount_paisa, type, settlement FROM entries WHERE id = ? LIMIT 1"),
      [](const sqlite::Statement& s) {
        // The column numbers follow the order of the SELECT above, so a column added there must be
        // matched here. A NULL settlement has to stay nullopt, because an empty string would count
        // as a settlement in approvalTitle.
        return ApprovalEntryBrief{s.text(0), s.i64(1), s.text(2), s.isNull(3) ? std::nullopt : std::optional<QString>(s.text(3))};
      },
      id);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

// The amount a change started from, as kept in its undo JSON. Zero is a real value here and is
// returned as such; nullopt means that none of the three keys holds a number.
std::optional<qint64> approvalStepValue(const std::optional<QString>& undo) {
  const auto o = approvalUndoObject(undo);
  if (!o) return std::nullopt;
  // The first key that holds a number wins, so an object with both amount_paisa 500 and
  // balance_paisa 300 gives 500.
  for (const char* k : {"amount_paisa", "balance_paisa", "total_paisa"})
    if (const auto v = approvalNumberAt(*o, k)) return v;
  return std::nullopt;
}

}  // namespace

// A loan statement's target is either one person or the whole list. The whole list is known by its
// id alone, in one of two forms: the id derived from the business, or one with the "loan-board-"
// prefix. Both the name and the page to open depend on this test.
bool approvalIsWholeLoanList(const db::ActionApproval& a) {
  return a.targetRowId() == docTargetIdFor(QStringLiteral("loan-board:") + a.businessId()) ||
         a.targetRowId().startsWith(QLatin1String("loan-board-"));
}

ApprovalContext resolveApprovalContext(sqlite::Connection& c, const Strings& s, const db::ActionApproval& a,
                                       ApprovalContextMemo* memo) {
  ApprovalContext ctx;
  const QString& id = a.targetRowId();
  // Fills the khata number and the party's name into ctx for every branch that ends at a khata.
  // When the khata is not found ctx stays untouched; when only its party is missing the number is
  // still set and the name stays null.
  const auto khataAndParty = [&](const QString& khataId) {
    const auto read = [&]() -> std::optional<ApprovalContextMemo::Khata> {
      const auto khata = rowOn<db::KhatasTable>(c, khataId);
      if (!khata) return std::nullopt;
      ApprovalContextMemo::Khata k{noLabel(*khata), std::nullopt};
      if (const auto party = rowOn<db::PartiesTable>(c, khata->partyId())) k.name = party->name();
      return k;
    };
    std::optional<ApprovalContextMemo::Khata> k;
    if (!memo) {
      k = read();
    } else {
      // A khata that was not found is stored in the memo too, so a list with many requests for it
      // asks the database once. Nothing here clears an entry, so a memo kept across a change of
      // the books goes on giving the old name and number.
      auto it = memo->khatas.constFind(khataId);
      if (it == memo->khatas.constEnd()) it = memo->khatas.insert(khataId, read());
      k = *it;
    }
    if (!k) return;
    ctx.khataNo = k->khataNo;
    ctx.name = k->name;
  };
  // What the row id points at depends on the document kind: an entry for an invoice, a khata for
  // entry_invoice, a party, a wallet or a loan person for the statements.
  if (a.actionType() == u"document_generate") {
    const QString& kind = a.targetTable();
    if (kind == u"invoice") {
      const auto entry = entryBriefOn(c, id);
      if (!entry) return {};
      khataAndParty(entry->khataId);
      ctx.amountPaisa = entry->amountPaisa;
    } else if (kind == u"statement_khata" || kind == u"entry_invoice") {
      khataAndParty(id);
    } else if (kind == u"statement_person" || kind == u"statement_supplier") {
      if (const auto party = rowOn<db::PartiesTable>(c, id)) ctx.name = party->name();
    } else if (kind == u"statement_wallet") {
      if (const auto w = rowOn<db::WalletsTable>(c, id)) {
        // The drawer wallet stands for the cash while it lives, else the cash wallet.
        const auto drawer = rowOn<db::WalletsTable>(c, drawerWalletIdFor(a.businessId()));
        const QString cash = drawer && !drawer->deletedAt() ? drawer->id() : cashWalletIdFor(a.businessId());
        // The wallet that stands for the cash gets a fixed name in place of its stored one. With a
        // live drawer wallet, a request for the plain cash wallet therefore shows that wallet's
        // own name.
        ctx.name = cash == w->id() ? QStringLiteral("Cash in hand") : w->name();
      }
    } else if (kind == u"statement_wallets") {
      ctx.name = QStringLiteral("All accounts");
    } else if (kind == u"statement_loan") {
      // No single person stands behind the whole list, so the request's summary serves as the
      // name.
      if (approvalIsWholeLoanList(a)) ctx.name = a.summary().value_or(QStringLiteral("All loans"));
      else if (const auto person = rowOn<db::LoanPeopleTable>(c, id)) ctx.name = person->name();
    } else if (kind == u"stock_report") {
      ctx.name = QStringLiteral("Whole shop");
    } else if (kind == u"buy_list") {
      ctx.name = a.summary().value_or(QStringLiteral("Whole shop"));
    } else if (kind == u"roznamcha") {
      ctx.name = a.summary().value_or(QStringLiteral("One day"));
    }
    // Kinds without a branch above, such as export or history, come out with an empty context, and
    // approvalContextLine then gives an empty line.
    return ctx;
  }
  const QString& table = a.targetTable();
  if (table == u"entries") {
    const auto entry = entryBriefOn(c, id);
    // The empty context matters: with entryType unset, approvalTitle falls back on the request's
    // summary.
    if (!entry) return {};
    khataAndParty(entry->khataId);
    ctx.amountPaisa = entry->amountPaisa;
    ctx.entryType = entry->type;
    ctx.settlement = entry->settlement;
    // The row gives the amount as it stands and the undo JSON the one before the edit. With 50000
    // in the undo and 65000 in the row, approvalShowsChange is true.
    if (a.actionType() == u"entry_edit")
      if (const auto o = approvalUndoObject(a.undoJson())) ctx.oldAmountPaisa = approvalNumberAt(*o, "amount_paisa");
  } else if (table == u"khatas") {
    khataAndParty(id);
  } else if (table == u"parties") {
    if (const auto party = rowOn<db::PartiesTable>(c, id)) ctx.name = party->name();
  } else if (table == u"products") {
    if (const auto product = rowOn<db::ProductsTable>(c, id)) ctx.name = product->name();
  } else if (table == u"expenses") {
    const auto expense = rowOn<db::ExpensesTable>(c, id);
    if (!expense) return {};
    std::optional<db::ExpenseCategory> category;
    if (expense->categoryId())
      category = query::queryOne<db::ExpenseCategoriesTable>(
          c, QStringLiteral("SELECT * FROM expense_categories WHERE id = ?"), *expense->categoryId());
    // The category row comes first, and the expense's free text is used when there is no category
    // id or its row is not found. Text of blanks only leaves the name unset.
    if (category) ctx.name = expCatLabel(s, *category);
    else if (const QString free = expense->category().value_or(QString()).trimmed(); !free.isEmpty()) ctx.name = free;
    ctx.amountPaisa = expense->amountPaisa();
  }
  // Targets in other tables, such as party_tags, reach this point with nothing filled in.
  return ctx;
}

// Runs the same look-up on the database's own connection and hands over no memo, so a caller
// resolving many rows at once is better served by the other overload.
ApprovalContext resolveApprovalContext(AppDb& db, const Strings& s, const db::ActionApproval& a) {
  return resolveApprovalContext(db.connection(), s, a);
}

// Several kinds share a label on purpose of display: invoice and entry_invoice read the same. A
// kind missing from the table gives the plain "Document", so a new kind needs a row here to be
// named.
QString approvalDocLabel(const QString& kind) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("invoice"), QStringLiteral("Invoice / receipt")},
      {QStringLiteral("entry_invoice"), QStringLiteral("Invoice / receipt")},
      {QStringLiteral("statement_khata"), QStringLiteral("Statement")},
      {QStringLiteral("statement_person"), QStringLiteral("Statement")},
      {QStringLiteral("statement_wallet"), QStringLiteral("Statement")},
      {QStringLiteral("statement_wallets"), QStringLiteral("Statement")},
      {QStringLiteral("statement_supplier"), QStringLiteral("Supplier statement")},
      {QStringLiteral("statement_loan"), QStringLiteral("Loan statement")},
      {QStringLiteral("export"), QStringLiteral("Khatas export")},
      {QStringLiteral("report"), QStringLiteral("Report")},
      {QStringLiteral("history"), QStringLiteral("History")},
      {QStringLiteral("expense_report"), QStringLiteral("Expense Report")},
      {QStringLiteral("expense_export"), QStringLiteral("Expense list")},
      {QStringLiteral("stock_report"), QStringLiteral("Stock Report")},
      {QStringLiteral("buy_list"), QStringLiteral("What to buy list")},
      {QStringLiteral("roznamcha"), QStringLiteral("Day Book")},
  };
  return labels.value(kind, QStringLiteral("Document"));
}

// Tries the sources in order: the document label, the request's summary for an entry that was not
// found, the translated activity label, and last the summary or the raw action type.
QString approvalTitle(const Strings& s, const db::ActionApproval& a, const ApprovalContext& ctx) {
  const QString& type = a.actionType();
  if (type == u"document_generate") return approvalDocLabel(a.targetTable()) + QStringLiteral(" — wants to generate");
  // An entry this device's books never got (the backend refused it): the request's own
  // summary names it, rather than a kind guessed from nothing.
  if (a.targetTable() == u"entries" && !ctx.entryType && !a.summary().value_or(QString()).trimmed().isEmpty())
    return a.summary()->trimmed();
  QString key;
  if (type == u"entry_add") {
    // The settlement is tested before the entry type, so a discount of type "received" is titled
    // as a discount and not as a payment. A settlement other than discount or loss gets the
    // general "entry added" label. An unset optional equals none of these strings.
    if (ctx.settlement == QStringLiteral("discount")) key = QStringLiteral("discount_given");
    else if (ctx.settlement == QStringLiteral("loss")) key = QStringLiteral("loss_written_off");
    else if (ctx.settlement) key = QStringLiteral("entry_added");
    else key = ctx.entryType == QStringLiteral("received") ? QStringLiteral("payment") : QStringLiteral("sale");
  } else {
    // Maps the request's action to the key of the matching activity label. An action not listed,
    // such as a group change, leaves the key empty and falls through to the summary.
    static const QHash<QString, QString> keys{
        {QStringLiteral("entry_edit"), QStringLiteral("entry_edited")},
        {QStringLiteral("entry_delete"), QStringLiteral("entry_deleted")},
        {QStringLiteral("khata_add"), QStringLiteral("khata_added")},
        {QStringLiteral("khata_edit"), QStringLiteral("khata_edited")},
        {QStringLiteral("khata_delete"), QStringLiteral("khata_deleted")},
        {QStringLiteral("customer_add"), QStringLiteral("customer_added")},
        {QStringLiteral("customer_edit"), QStringLiteral("customer_edited")},
        {QStringLiteral("customer_delete"), QStringLiteral("customer_deleted")},
        {QStringLiteral("product_add"), QStringLiteral("product_added")},
        {QStringLiteral("product_edit"), QStringLiteral("product_edited")},
        {QStringLiteral("product_delete"), QStringLiteral("product_deleted")},
        {QStringLiteral("next_call"), QStringLiteral("next_call_set")},
        {QStringLiteral("expense_add"), QStringLiteral("expense_added")},
        {QStringLiteral("expense_edit"), QStringLiteral("expense_edited")},
        {QStringLiteral("expense_delete"), QStringLiteral("expense_deleted")},
        {QStringLiteral("employee_add"), QStringLiteral("employee_added")},
        {QStringLiteral("employee_edit"), QStringLiteral("employee_edited")},
        {QStringLiteral("employee_delete"), QStringLiteral("employee_deleted")},
        {QStringLiteral("employee_pay"), QStringLiteral("employee_paid")},
        {QStringLiteral("stock_take_apply"), QStringLiteral("stock_take_applied")},
    };
    key = keys.value(type);
  }
  if (!key.isEmpty()) {
    const auto it = s.activityKindLabels().find(key);
    if (it != s.activityKindLabels().end()) return *it;
  }
  return a.summary().value_or(type);
}

// The first value is a position in the enum below: red 0, green 1, amber 2, blue 3. The enum is
// local, so changing its order changes the numbers a caller gets.
std::pair<int, QString> approvalVisual(const QString& t, const std::optional<QString>& entryType) {
  enum { red, green, amber, blue };
  if (t == u"document_generate") return {blue, QStringLiteral("outlined/description")};
  if (t == u"entry_add")
    return entryType == QStringLiteral("received") ? std::make_pair(int(green), QStringLiteral("outlined/payments"))
                                                   : std::make_pair(int(red), QStringLiteral("outlined/sell"));
  // The endings are tested before the group_ prefix and apply to every kind of target, so
  // expense_delete and khata_delete look alike. An action that no test catches, such as
  // employee_add, gets the blue plus.
  if (t.endsWith(QLatin1String("_delete"))) return {red, QStringLiteral("outlined/delete")};
  if (t.endsWith(QLatin1String("_edit"))) return {amber, QStringLiteral("outlined/edit")};
  if (t == u"product_add") return {green, QStringLiteral("outlined/inventory_2")};
  if (t == u"customer_add") return {blue, QStringLiteral("outlined/person_add")};
  if (t == u"next_call") return {blue, QStringLiteral("outlined/phone_in_talk")};
  if (t.startsWith(QLatin1String("group_")))
    return t.endsWith(QLatin1String("_remove")) ? std::make_pair(int(red), QStringLiteral("outlined/group_remove"))
                                                : std::make_pair(int(blue), QStringLiteral("outlined/group_add"));
  return {blue, QStringLiteral("round/add")};
}

// Without a member name the time stands alone, with no separator in front.
QString approvalMeta(const QString& memberName, const QDateTime& createdAt) {
  const QString when = history::historyStamp(createdAt);
  return memberName.isEmpty() ? when : memberName + QStringLiteral(" · ") + when;
}

// Needs both amounts and a real difference; an edit that left the amount at 500 is not a change of
// amount. An old amount of 0 counts like any other.
bool approvalShowsChange(const ApprovalContext& ctx) {
  return ctx.oldAmountPaisa && ctx.amountPaisa && *ctx.oldAmountPaisa != *ctx.amountPaisa;
}

QString approvalContextLine(const ApprovalContext& ctx) {
  QStringList parts;
  if (ctx.name && !ctx.name->isEmpty()) parts << *ctx.name;
  if (ctx.khataNo) parts << QStringLiteral("Khata #") + *ctx.khataNo;
  // Left out when the amount has changed, because a single figure would not tell the old from the
  // new.
  if (ctx.amountPaisa && !approvalShowsChange(ctx)) parts << formatPaisa(*ctx.amountPaisa);
  return parts.join(QStringLiteral(" · "));
}

// Gives the one member a group change touched, so that the page can point at it. The ids under
// both keys are counted together: one added and none removed gives that id, while one added and
// one removed gives nullopt, as does an empty change.
std::optional<QString> approvalLoneGroupMember(const std::optional<QString>& undoJson, const char* key, const char* key2) {
  const auto o = approvalUndoObject(undoJson);
  if (!o) return std::nullopt;
  QStringList ids;
  for (const char* k : {key, key2}) {
    if (!k) continue;
    const QJsonValue v = o->value(QLatin1String(k));
    // An absent key is skipped, but a key holding something other than an array, a JSON null
    // included, ends the search with nullopt.
    if (v.isUndefined()) continue;
    if (!v.isArray()) return std::nullopt;
    // Ids stored as JSON numbers are turned into text, so 7 and "7" give the same id.
    for (const QJsonValue& e : v.toArray())
      ids << (e.isString() ? e.toString() : e.toVariant().toString());
  }
  if (ids.size() != 1) return std::nullopt;
  return ids.first();
}

// Chooses the page behind a request. Where the path needs an id that the request lacks, or the
// target has to exist, the row is read first, and location is left unset when it is not found.
ApprovalOpen approvalOpenTarget(AppDb& db, const db::ActionApproval& a) {
  Phase1Queries q(db);
  const QString& id = a.targetRowId();
  const auto ledger = [](const QString& khataId, const QString& focusId, const char* kind) {
    return focusLocation(QStringLiteral("/ledger/") + khataId, focusId, QString::fromLatin1(kind));
  };
  ApprovalOpen out;
  if (a.actionType() == u"document_generate") {
    const QString& kind = a.targetTable();
    if (kind == u"invoice") {
      // The request knows only the entry, while the ledger's path takes the khata's id, so the
      // entry is read to get from one to the other.
      if (const auto e = q.getEntry(id)) out.location = ledger(e->khataId(), id, "entry");
    } else if (kind == u"statement_khata") {
      out.location = ledger(id, id, "khata");
    } else if (kind == u"statement_person") {
      out.location = focusLocation(QStringLiteral("/customer/") + id, id, QStringLiteral("party"));
    } else if (kind == u"statement_wallet") {
      out.location = QStringLiteral("/wallet/") + id;
    } else if (kind == u"statement_wallets") {
      out.location = QStringLiteral("/wallets");
    } else if (kind == u"statement_supplier") {
      out.location = QStringLiteral("/supplier/") + id;
    } else if (kind == u"statement_loan") {
      out.location = approvalIsWholeLoanList(a) ? QStringLiteral("/loans") : QStringLiteral("/loan/") + id;
    } else if (kind == u"entry_invoice") {
      if (q.getKhata(id)) out.location = ledger(id, id, "khata");
    } else if (kind == u"expense_report") {
      out.location = QStringLiteral("/expenses/report");
    }
    // Document kinds without a branch, such as stock_report or buy_list, have no location to open.
    return out;
  }
  const QString& table = a.targetTable();
  if (table == u"khatas") out.location = ledger(id, id, "khata");
  else if (table == u"entries") {
    if (const auto e = q.getEntry(id)) out.location = ledger(e->khataId(), id, "entry");
  } else if (table == u"parties") {
    // A party that is not found sets customerGone, which lets the caller tell this case from a
    // request that simply has no page.
    if (q.getParty(id)) out.location = focusLocation(QStringLiteral("/customer/") + id, id, QStringLiteral("party"));
    else out.customerGone = true;
  } else if (table == u"products") {
    out.location = focusLocation(QStringLiteral("/product/") + id, id, QStringLiteral("product"));
  } else if (table == u"party_tags") {
    // With several members changed, or none, the group's page is opened with an empty focus id.
    const auto lone = approvalLoneGroupMember(a.undoJson(), "added", "removed");
    out.location = focusLocation(QStringLiteral("/group/") + id, lone.value_or(QString()), QStringLiteral("party"));
  } else if (table == u"khata_group_members") {
    const auto lone = approvalLoneGroupMember(a.undoJson(), "khata_ids");
    out.location = focusLocation(QStringLiteral("/khata-group/") + id, lone.value_or(QString()), QStringLiteral("khata"));
  } else if (table == u"wallet_transactions") {
    // The path names the wallet as well as the transaction, so the transaction is read for its
    // wallet id.
    if (const auto tx = WalletRepo(db).getTransaction(id))
      out.location = QStringLiteral("/wallet/") + tx->walletId() + QStringLiteral("/tx/") + id;
  } else if (table == u"expenses") {
    out.location = QStringLiteral("/expense/") + id;
  }
  return out;
}

// Each undo JSON holds only the value before its change, so the value after it is taken from the
// next request, and for the last one from currentAmount. The group must therefore run from oldest
// to newest. With undo amounts 1000 and 1500 and a current amount of 1200, the steps are 1000 to
// 1500 and 1500 to 1200.
QList<ApprovalStep> approvalSteps(const Strings& s, const QList<db::ActionApproval>& group,
                                  const std::optional<qint64>& currentAmount) {
  QList<ApprovalStep> out;
  for (int i = 0; i < group.size(); ++i) {
    ApprovalStep step;
    step.at = group[i].createdAt();
    const auto p = approvalStepValue(group[i].undoJson());
    const auto q = i + 1 < group.size() ? approvalStepValue(group[i + 1].undoJson()) : currentAmount;
    // A step that lacks either value, or kept the same one, is told in words instead of as a pair
    // of amounts.
    if (p && q && *p != *q) {
      step.change = std::make_pair(*p, *q);
    } else {
      const QString& t = group[i].actionType();
      step.text = t.endsWith(QLatin1String("_add"))       ? s[Txt::apAdded]
                  : t.endsWith(QLatin1String("_delete"))  ? s[Txt::apDeleted]
                  : t.endsWith(QLatin1String("_restore")) ? s[Txt::restored]
                                                          : s[Txt::edited];
      // An added row usually has no earlier value, so the amount it ended with is put after the
      // word. When both values are known and equal, the word stands alone.
      if (q && !p) step.text += QStringLiteral(" · ") + formatPaisa(*q);
    }
    out << step;
  }
  return out;
}

// The key is a prefix of the action type, so "entry" takes in entry_add, entry_edit and
// entry_delete. Documents are matched by the exact key "document" and by no other.
bool approvalKindMatches(const QString& key, const QString& actionType) {
  if (actionType == u"document_generate") return key == u"document";
  if (key == u"document") return false;
  return actionType.startsWith(key);
}

// Goes by the ending alone, whatever the target. Removing a group member counts as deleted, while
// actions with other endings, such as next_call or stock_take_apply, fall under "other".
QString approvalCategory(const QString& t) {
  if (t == u"document_generate") return QStringLiteral("document");
  if (t.endsWith(QLatin1String("_add"))) return QStringLiteral("added");
  if (t.endsWith(QLatin1String("_edit"))) return QStringLiteral("edited");
  if (t.endsWith(QLatin1String("_delete")) || t.endsWith(QLatin1String("_remove"))) return QStringLiteral("deleted");
  return QStringLiteral("other");
}

// A consumed request is shown and filtered as approved, so a status filter of "approved" finds
// both; a filter of "consumed" matches nothing.
QString approvalDecision(const db::ActionApproval& a) {
  return a.status() == u"consumed" ? QStringLiteral("approved") : a.status();
}

// Keeps the rows that pass every filter that is set, in their given order. A filter left unset
// lets all rows through.
QList<db::ActionApproval> filterApprovals(const QList<db::ActionApproval>& rows, const ApprovalFilters& f, bool byDecision) {
  QList<db::ActionApproval> out;
  for (const auto& a : rows) {
    if (f.member && a.employeeId() != *f.member) continue;
    if (f.kind && !approvalKindMatches(*f.kind, a.actionType())) continue;
    if (f.status && approvalDecision(a) != *f.status) continue;
    if (f.type && approvalCategory(a.actionType()) != *f.type) continue;
    if (f.from || f.to) {
      const std::optional<QDateTime> when = byDecision ? a.decidedAt() : std::optional<QDateTime>(a.createdAt());
      // When filtering by decision, a request not yet decided has no date to compare and drops
      // out. This applies only once a from or to date is set.
      if (!when) continue;
      // The limits are calendar days on the user's clock, so the time is brought to local time
      // before it is compared with local midnight.
      const QDateTime local = when->toLocalTime();
      if (f.from && local < QDateTime(*f.from, QTime(0, 0), Qt::LocalTime)) continue;
      // The last day is included: with to set to 5 March, 23:59 on the 5th passes and 00:00 on the
      // 6th does not.
      if (f.to && local >= QDateTime(*f.to, QTime(0, 0), Qt::LocalTime).addSecs(86'400)) continue;
    }
    out << a;
  }
  return out;
}

// Only the exact mode "employee" gives false. A mode that is not set, or any other text, counts as
// the owner's session.
bool approvalsOwnerSession(const std::optional<QString>& appMode) {
  return !(appMode && *appMode == QLatin1String("employee"));
}

}  // namespace qirvane
