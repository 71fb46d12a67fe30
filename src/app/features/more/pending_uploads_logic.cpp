/*
 * Builds the data behind the waiting uploads list from the outbox and refusal tables.
 * readPendingSnapshot reads the rows newest first, groupPendingActions gathers them by operation
 * group, and PendingAction::add picks the lead row of each group by table rank. describePendingRow
 * then turns that lead into an icon, title, subtitle and target, looking up names in the database
 * where the payload holds only ids. The time is left out of the description and joined on by
 * pendingActionLine, because its wording depends on the current moment. Nothing here writes to the
 * database.
 */
#include "features/more/pending_uploads_logic.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include <cmath>

#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/route_table.h"
#include "db/tables/businesses.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"

namespace qirvane {

// ---- grouping ----------------------------------------------------------------------

int PendingAction::rank(const QString& table) {
  // The lowest rank in a group speaks for the whole action: a purchase saved with its items is led
  // by supplier_purchases (2), not purchase_items (14).
  static const QHash<QString, int> ranks{
      {QStringLiteral("entries"), 0},           {QStringLiteral("supplier_payments"), 1},
      {QStringLiteral("supplier_purchases"), 2}, {QStringLiteral("expenses"), 3},
      {QStringLiteral("installment_plans"), 4},  {QStringLiteral("parties"), 5},
      {QStringLiteral("khatas"), 6},             {QStringLiteral("products"), 7},
      {QStringLiteral("khata_groups"), 8},       {QStringLiteral("wallet_transactions"), 9},
      {QStringLiteral("product_variants"), 10},  {QStringLiteral("stock_movements"), 11},
      {QStringLiteral("stock_lots"), 12},        {QStringLiteral("installments"), 13},
      {QStringLiteral("purchase_items"), 14},    {QStringLiteral("approvals"), 15},
      {QStringLiteral("edit_logs"), 99},
  };
  // A table missing from the map gets 50, behind the named ones but ahead of edit_logs at 99. So a
  // group of one party_phones row and one edit_logs row is led by the phone row.
  return ranks.value(table, 50);
}

// Expects the rows of one action newest first, since both the error and the lead favour rows added
// earlier.
void PendingAction::add(const db::OutboxData& row) {
  rows << row;
  // One row at 25 attempts or more marks the whole action, and later rows never clear the mark.
  if (row.attempts() >= kStuckAttempts) stuck = true;
  // The first error that is not empty is kept. With newest-first input that is the error of the
  // newest row that has one.
  if (!lastError && row.lastError() && !row.lastError()->isEmpty()) lastError = row.lastError();
  const int r = rank(row.targetTable());
  // The strict comparison keeps the earlier row on a tie. For ranks 99, 5, 5 the second row leads,
  // and the third does not replace it. leadRank starts at kNoRank, above every rank in use, so the
  // first row added always sets lead.
  if (r < leadRank) {
    lead = row;
    leadRank = r;
  }
}

// One pass over the rows; an action takes its place in the result when its first row is met. The
// hash stores positions in the list rather than pointers, because appending can move the elements.
QList<PendingAction> groupPendingActions(const QList<db::OutboxData>& rows) {
  QList<PendingAction> out;
  QHash<QString, qsizetype> at;
  for (const db::OutboxData& row : rows) {
    // A row without an operation group stands alone under a key made from its seq, such as
    // "seq:42". The prefix also lets the screen use the key as the action's identity.
    const QString key = row.opGroup() && !row.opGroup()->isEmpty() ? *row.opGroup()
                                                                    : QStringLiteral("seq:") + QString::number(row.seq());
    auto it = at.constFind(key);
    if (it == at.constEnd()) {
      PendingAction a;
      // Taken from the first row met, so it is the newest row's time; add() does not change it.
      a.queuedAt = row.queuedAt();
      a.key = key;
      out << a;
      it = at.insert(key, out.size() - 1);
    }
    // The iterator's value is the position in out, for a new action as well as a known one.
    out[*it].add(row);
  }
  return out;
}

// ---- describing ----------------------------------------------------------------------

namespace {

// Broken JSON, an array or a bare value all become an empty object, so later lookups find nothing
// and the row is described from its table alone.
QJsonObject puPayload(const QString& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  return doc.isObject() ? doc.object() : QJsonObject();
}

// A value of the payload that is a text not blank after trimming, trimmed.
std::optional<QString> puText(const QJsonObject& p, const char* key) {
  const QJsonValue v = p.value(QLatin1String(key));
  // A missing key gives an undefined value, which fails this test just like a number or null does.
  if (!v.isString()) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// An id as one path segment: nothing in it can add a segment or a parameter.
QString puSeg(const QString& id) { return QString::fromUtf8(QUrl::toPercentEncoding(id)); }

// Looks up names for the ids in a payload. It keeps only a reference to the connection, so it must
// not outlive it, and every call runs its own query. A missing id, a missing row or a blank name
// gives no name, which lets callers choose a fallback.
class PuReader {
 public:
  explicit PuReader(sqlite::Connection& c) : c_(c) {}
  std::optional<db::Party> party(const QString& id) {
    return query::queryOne<db::PartiesTable>(c_, QStringLiteral("SELECT * FROM parties WHERE id = ?"), id);
  }
  std::optional<QString> partyName(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    const auto p = party(*id);
    if (!p || p->name().trimmed().isEmpty()) return std::nullopt;
    // Trimming is only for the blank test; the name goes out as stored.
    return p->name();
  }
  // The khata's party name and "#" with its number label.
  QStringList khataWords(const std::optional<QString>& id) {
    if (!id) return {};
    const auto k = query::queryOne<db::KhatasTable>(c_, QStringLiteral("SELECT * FROM khatas WHERE id = ?"), *id);
    if (!k) return {};
    QStringList out;
    // A khata whose party has no usable name still gives its number, so the list holds one or two
    // words when the khata exists and none when it does not.
    if (const auto name = partyName(k->partyId())) out << *name;
    out << QStringLiteral("#") + noLabel(*k);
    return out;
  }
  std::optional<QString> productName(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    const auto p = query::queryOne<db::ProductsTable>(c_, QStringLiteral("SELECT * FROM products WHERE id = ?"), *id);
    if (!p || p->name().trimmed().isEmpty()) return std::nullopt;
    return p->name();
  }

 private:
  sqlite::Connection& c_;
};

QString puWord(const Strings& s, const char* key) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), QString());
}

}  // namespace

// Works in three steps: the verb from the operation and timestamps, then one branch per table for
// icon, word, details and target, and last the title and amount common to all tables. A branch
// that finds no id to open leaves both route and purchaseId unset.
PendingDesc describePendingRow(sqlite::Connection& c, const db::OutboxData& lead, const Strings& s,
                               const QString& currency) {
  PuReader r(c);
  const QJsonObject p = puPayload(lead.payloadJson());
  const QString table = lead.targetTable();
  const QString id = lead.rowId();
  QString verb;
  const QJsonValue deleted = p.value(QStringLiteral("deleted_at"));
  // Tested before the timestamps, because a row marked deleted still carries both of them and
  // would otherwise read as added or edited. A missing deleted_at is undefined rather than null,
  // so both are ruled out.
  if (lead.op() == u"delete" || (!deleted.isUndefined() && !deleted.isNull())) {
    verb = s[Txt::clDeleted];
  } else if (const auto created = puText(p, "created_at"), updated = puText(p, "updated_at"); created && updated) {
    // The two stamps are compared as text, not as times: equal strings mean the row has not
    // changed since it was made. If either is missing the verb stays empty and the title is the
    // table's word alone.
    verb = *created == *updated ? s[Txt::clAdded] : s[Txt::clEdited];
  }
  PendingDesc d;
  QString word;
  QStringList details;
  const auto add = [&details](const std::optional<QString>& t) {
    if (t && !t->isEmpty()) details << *t;
  };
  const auto productRoute = [&](const std::optional<QString>& productId) -> std::optional<QString> {
    if (!productId) return std::nullopt;
    // The path takes the percent-encoded id, while the focus argument gets the raw one.
    return focusLocation(QStringLiteral("/product/") + puSeg(*productId), *productId, QStringLiteral("product"));
  };
  const auto customerOrSupplier = [&](const QString& partyId, bool supplier) {
    return supplier ? QStringLiteral("/supplier/") + puSeg(partyId)
                    : focusLocation(QStringLiteral("/customer/") + puSeg(partyId), partyId, QStringLiteral("party"));
  };
  if (table == u"entries") {
    d.icon = QStringLiteral("outlined/receipt_long");
    word = puWord(s, "poActEntry");
    const auto khata = puText(p, "khata_id");
    // Streams a whole list, so the party name and number become separate details, or nothing is
    // added when the khata is unknown.
    details << r.khataWords(khata);
    add(puText(p, "note"));
    // The ledger is found by the khata's id, and the focus is the entry's own row id.
    if (khata) d.route = focusLocation(QStringLiteral("/ledger/") + puSeg(*khata), id, QStringLiteral("entry"));
  } else if (table == u"parties") {
    d.icon = QStringLiteral("filled/person");
    word = puWord(s, "poActParty");
    add(puText(p, "name"));
    // A payload without a kind compares unequal to "supplier" and takes the customer route.
    d.route = customerOrSupplier(id, puText(p, "kind") == QStringLiteral("supplier"));
  } else if (table == u"party_phones") {
    d.icon = QStringLiteral("filled/person");
    word = puWord(s, "poActParty");
    add(puText(p, "name"));
    if (const auto partyId = puText(p, "party_id")) {
      // Whether the owner is a customer or a supplier is read from the stored party, as the phone
      // row is only asked for its party_id. If the party is not found, the customer route is used.
      const auto party = r.party(*partyId);
      d.route = customerOrSupplier(*partyId, party && party->kind() == u"supplier");
    }
  } else if (table == u"khatas") {
    d.icon = QStringLiteral("outlined/menu_book");
    word = puWord(s, "poActKhata");
    add(r.partyName(puText(p, "party_id")));
    add(puText(p, "name"));
    d.route = focusLocation(QStringLiteral("/ledger/") + puSeg(id), id, QStringLiteral("khata"));
  } else if (table == u"supplier_purchases") {
    d.icon = QStringLiteral("outlined/shopping_bag");
    word = puWord(s, "poActPurchase");
    const auto supplier = r.partyName(puText(p, "supplier_party_id"));
    // A purchase with no supplier id, an unknown supplier or a blank name shows the "bazaar" word
    // instead.
    details << (supplier ? *supplier : puWord(s, "bazaar"));
    if (const auto bill = puText(p, "bill_no")) details << s[Txt::billInvoiceNo] + QStringLiteral(": ") + *bill;
    // Purchases set purchaseId instead of a route, since the screen opens them through a separate
    // call.
    d.purchaseId = id;
  } else if (table == u"purchase_items") {
    d.icon = QStringLiteral("outlined/shopping_bag");
    word = puWord(s, "poActPurchase");
    add(puText(p, "item_name"));
    // An item opens the purchase it belongs to, not itself; without a purchase_id the action opens
    // nothing.
    d.purchaseId = puText(p, "purchase_id");
  } else if (table == u"supplier_payments") {
    d.icon = QStringLiteral("outlined/payments");
    word = puWord(s, "poActSupPay");
    const auto supplierId = puText(p, "supplier_party_id");
    const auto supplier = r.partyName(supplierId);
    details << (supplier ? *supplier : puWord(s, "bazaar"));
    // The route depends on the id alone, not on the name lookup, so a supplier whose name cannot
    // be read still leads to the supplier's own payment page.
    d.route = supplierId ? QStringLiteral("/supplier/") + puSeg(*supplierId) + QStringLiteral("/payment/") + puSeg(id)
                         : QStringLiteral("/suppliers/bazaar/payment/") + puSeg(id);
  } else if (table == u"expenses") {
    d.icon = QStringLiteral("outlined/request_quote");
    word = puWord(s, "poActExpense");
    add(puText(p, "note"));
    d.route = QStringLiteral("/expense/") + puSeg(id);
  } else if (table == u"wallet_transactions") {
    d.icon = QStringLiteral("outlined/account_balance_wallet");
    word = puWord(s, "poActWallet");
    add(puText(p, "note"));
    // The transaction is a query parameter of its wallet's page, so there is nothing to open
    // without a wallet_id.
    if (const auto wallet = puText(p, "wallet_id"))
      d.route = QStringLiteral("/wallet/") + puSeg(*wallet) + QStringLiteral("?tx=") + puSeg(id);
  } else if (table == u"wallets") {
    d.icon = QStringLiteral("outlined/account_balance_wallet");
    word = puWord(s, "poActWallet");
    add(puText(p, "name"));
    d.route = QStringLiteral("/wallet/") + puSeg(id);
  } else if (table == u"products") {
    d.icon = QStringLiteral("outlined/inventory_2");
    word = puWord(s, "poActProduct");
    add(puText(p, "name"));
    d.route = productRoute(id);
  } else if (table == u"product_variants") {
    d.icon = QStringLiteral("outlined/inventory_2");
    word = puWord(s, "poActProduct");
    add(puText(p, "name"));
    d.route = productRoute(puText(p, "product_id"));
  } else if (table == u"stock_movements" || table == u"stock_lots") {
    d.icon = QStringLiteral("outlined/swap_horiz");
    word = puWord(s, "poActStock");
    const auto productId = puText(p, "product_id");
    // A movement is named by reading its product from the database, while a lot uses the name in
    // its own payload. Both open the product.
    add(table == u"stock_movements" ? r.productName(productId) : puText(p, "name"));
    d.route = productRoute(productId);
  } else if (table == u"installment_plans" || table == u"installments") {
    d.icon = QStringLiteral("outlined/calendar_month");
    word = puWord(s, "poActInstallment");
    const auto khata = puText(p, "khata_id");
    details << r.khataWords(khata);
    // The focus id is the row's own, be it a plan or a single installment.
    if (khata) d.route = focusLocation(QStringLiteral("/ledger/") + puSeg(*khata), id, QStringLiteral("installment"));
  } else if (table == u"khata_groups") {
    d.icon = QStringLiteral("outlined/folder");
    word = puWord(s, "poActKhataGroup");
    add(puText(p, "name"));
  } else if (table == u"approvals") {
    d.icon = QStringLiteral("outlined/fact_check");
    word = puWord(s, "poActApproval");
    add(puText(p, "name"));
  } else {
    d.icon = QStringLiteral("round/arrow_upward");
    word = puWord(s, "poActOther");
    add(puText(p, "name"));
  }
  d.title = verb.isEmpty() ? word : verb + QStringLiteral(" · ") + word;
  const QJsonValue amount = p.value(QStringLiteral("amount_paisa"));
  // Only whole, finite numbers are shown. toInteger gives 0 for a fraction, so without the test
  // 1500.5 would appear as a zero amount. An amount stored as text is skipped too.
  if (amount.isDouble() && std::isfinite(amount.toDouble()) && std::floor(amount.toDouble()) == amount.toDouble())
    details << formatPaisa(amount.toInteger(), currency);
  // Left unset when there are no details, so pendingActionLine does not start with an empty part
  // and a separator.
  if (!details.isEmpty()) d.subtitle = details.join(QStringLiteral(" · "));
  return d;
}

// ---- refusals and times ----------------------------------------------------------------

QString pendingTableWord(const Strings& s, const QString& table) {
  if (table == u"parties") return s[Txt::customers];
  if (table == u"khatas") return s[Txt::khatas];
  if (table == u"entries") return QStringLiteral("Entries");
  if (table == u"products") return s[Txt::navProducts];
  if (table == u"expenses") return s[Txt::expenses];
  if (table == u"wallets" || table == u"wallet_transactions") return QStringLiteral("Cash & Bank");
  // Tables not listed above, such as supplier_payments, share the text that heads the refused
  // section.
  return puWord(s, "poRefusedTitle");
}

QString refusedTitle(const Strings& s, const db::SyncRefusal& refusal) {
  const QJsonDocument doc = QJsonDocument::fromJson(refusal.payloadJson().toUtf8());
  if (doc.isObject()) {
    const QJsonObject o = doc.object();
    QJsonValue v = o.value(QStringLiteral("name"));
    // full_name is tried only when name is missing or null. A name that is present but blank goes
    // straight to the table's word.
    if (v.isUndefined() || v.isNull()) v = o.value(QStringLiteral("full_name"));
    QString name;
    // Numbers and booleans are turned into text; an object or array leaves the name empty.
    if (v.isString()) name = v.toString();
    else if (v.isDouble()) name = QString::number(v.toDouble());
    else if (v.isBool()) name = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    name = name.trimmed();
    if (!name.isEmpty()) return name;
  }
  return pendingTableWord(s, refusal.targetTable());
}

QString pendingWhen(const QDateTime& time, const QDateTime& now) {
  // Both times are made local before their dates are compared. At UTC+5, 20:30 UTC on the 1st is
  // 01:30 on the 2nd, and so counts as today on the 2nd.
  const QDateTime local = time.toLocalTime();
  // Today's time in the platform's own time-of-day format (12- or 24-hour as the user set it).
  if (local.date() == now.toLocalTime().date()) return formatSystemClock(local.time());
  return formatDate(local);
}

QString pendingActionLine(const Strings& s, const PendingAction& action, const PendingDesc& desc, const QDateTime& now) {
  QStringList parts;
  if (desc.subtitle) parts << *desc.subtitle;
  // The lead row is not counted as linked: three rows give 2, and a single row adds no such part.
  if (action.rows.size() >= 2)
    parts << fill(puWord(s, "poLinked"), {{QStringLiteral("{n}"), QString::number(action.rows.size() - 1)}});
  parts << pendingWhen(action.queuedAt, now);
  return parts.join(QStringLiteral(" · "));
}

PendingSnapshot readPendingSnapshot(sqlite::Connection& c, const Strings& s, const QString& businessId) {
  PendingSnapshot snap;
  // At most the 100 newest refusals are read, whereas the outbox query below has no limit.
  snap.refusals = query::queryList<db::SyncRefusalsTable>(c, QStringLiteral("SELECT * FROM sync_refusals ORDER BY seq DESC LIMIT 100"));
  // The descending order is what grouping relies on for the newest time, error and lead.
  const QList<db::OutboxData> rows = query::queryList<db::OutboxTable>(c, QStringLiteral("SELECT * FROM outbox ORDER BY seq DESC"));
  // Speaks of the outbox only; the screen combines it with the refusals before it calls itself
  // empty.
  snap.outboxEmpty = rows.isEmpty();
  // Used when no business is active or its row is not found. The business decides only the
  // currency here; the rows themselves are not filtered by it.
  QString currency = QStringLiteral("PKR");
  if (!businessId.isEmpty()) {
    if (const auto b = query::queryOne<db::BusinessesTable>(c, QStringLiteral("SELECT * FROM businesses WHERE id = ?"), businessId))
      currency = b->currency();
  }
  for (PendingAction& a : groupPendingActions(rows)) {
    // Reading lead without a test is sound because each group got at least one row through add().
    // The description is made before the action is moved into its card, as the move empties it.
    PendingDesc d = describePendingRow(c, *a.lead, s, currency);
    snap.cards << PendingCard{std::move(a), std::move(d)};
  }
  return snap;
}

}  // namespace qirvane
