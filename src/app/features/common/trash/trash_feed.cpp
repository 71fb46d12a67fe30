/*
 * Builds the trash list from the deleted rows of each kind, and the texts and groupings its
 * filters and permanent deletion use. buildTrashFeed() turns every source into uniform TrashRow
 * items, leaving out what the viewer may not see and marking what they may restore, then sorts
 * them newest first. applyTrashFilter() narrows that list, and trashPurgePlan() groups chosen rows
 * by kind for trashDeleteMessage() to describe. The functions keep no state between calls; viewer
 * rights, the current day and the language texts come in as arguments.
 */
#include "features/common/trash/trash_feed.h"

#include <algorithm>

#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/wallet_providers.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

const QString kTrashDot = QStringLiteral(" · ");

// Skips empty parts, so callers can pass a hidden amount or a missing note as an empty string
// without leaving a stray dot: {"", "Deleted on X"} gives just "Deleted on X".
QString trashJoin(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept << p;
  return kept.join(kTrashDot);
}

// Holds references only, so it must not outlive the Strings and TrashSources it was made from;
// buildTrashFeed() uses it within one call.
struct TrashTexts {
  const Strings& s;
  const TrashSources& src;
  // An empty currency falls back to PKR. The sign is kept here, while abs() drops it for rows
  // whose label already tells the direction.
  QString money(qint64 paisa) const { return formatPaisa(paisa, src.currency.isEmpty() ? QStringView(u"PKR") : QStringView(src.currency)); }
  QString abs(qint64 paisa) const { return money(paisa < 0 ? -paisa : paisa); }
  // "Deleted on <date>", and " · <name>" of a staff member who deleted it.
  QString tail(const std::optional<QDateTime>& at, const std::optional<QString>& by, bool withName = true) const {
    QString t = s[Txt::deletedOn] + QLatin1Char(' ') + (at ? formatDate(*at) : QString());
    if (withName && by) {
      // An id without an entry in memberNames yields an empty string, and the name is then left
      // out.
      const QString name = src.memberNames.value(*by);
      if (!name.isEmpty()) t += kTrashDot + name;
    }
    return t;
  }
};

// With trim, a note of spaces alone becomes empty and trashJoin() drops it; without, the text is
// shown as it was stored.
QString trashNoteOf(const std::optional<QString>& note, bool trim = false) {
  if (!note) return {};
  return trim ? note->trimmed() : *note;
}

// Picks the first label that is not blank. Without a category id that is the expense's own
// category text; with one it is the category's name, then the label of its key. "Other" stands in
// when all are blank, when the id is not in the list, or when the categories are not loaded.
QString trashExpenseLabel(const Strings& s, const db::Expense& e, const std::optional<QList<db::ExpenseCategory>>& cats) {
  if (!e.categoryId()) {
    const QString legacy = e.category().value_or(QString()).trimmed();
    return legacy.isEmpty() ? s[Txt::cbOther] : legacy;
  }
  if (cats)
    for (const auto& c : *cats) {
      if (c.id() != *e.categoryId()) continue;
      const QString name = c.name().value_or(QString()).trimmed();
      if (!name.isEmpty()) return name;
      if (c.key() && !c.key()->isEmpty()) return expCatSeedLabel(s, *c.key());
      return s[Txt::cbOther];
    }
  return s[Txt::cbOther];
}

}  // namespace

// Holds each right that buildTrashFeed() and trashKindVisible() ask the viewer for, plus
// access_trash, which neither of them checks. Keep it in step when a has() check with a new key is
// added there.
QStringList trashPermissionKeys() {
  return {QStringLiteral("access_trash"),           QStringLiteral("view_products"),          QStringLiteral("view_wallets"),
          QStringLiteral("view_expenses"),          QStringLiteral("view_personal_expenses"), QStringLiteral("view_loans"),
          QStringLiteral("view_suppliers"),         QStringLiteral("view_wallet_balances"),   QStringLiteral("view_expense_totals"),
          QStringLiteral("view_supplier_balances"), QStringLiteral("view_balances"),          QStringLiteral("delete_customer"),
          QStringLiteral("delete_khata"),           QStringLiteral("delete_entry"),           QStringLiteral("delete_product"),
          QStringLiteral("wallet_manual_txn"),      QStringLiteral("manage_expenses"),        QStringLiteral("manage_loans"),
          QStringLiteral("loan_money"),             QStringLiteral("manage_suppliers"),       QStringLiteral("record_purchase"),
          QStringLiteral("pay_suppliers")};
}

QList<db::Expense> visibleTrashedExpenses(const QList<db::Expense>& expenses, const QSet<QString>& hiddenCategoryIds) {
  if (hiddenCategoryIds.isEmpty()) return expenses;
  QList<db::Expense> out;
  for (const auto& e : expenses)
    if (!e.categoryId() || !hiddenCategoryIds.contains(*e.categoryId())) out << e;
  return out;
}

// A missing view right leaves out a whole section, a missing amount right only blanks the figure
// in a row, and mayRestore comes from a separate right for the kind. Customers, khatas and entries
// have no view check here, which matches the default case of trashKindVisible().
QList<TrashRow> buildTrashFeed(const Strings& s, const TrashSources& src, const TrashViewer& viewer) {
  const TrashTexts tx{s, src};
  QList<TrashRow> rows;
  const auto add = [&](TrashKind kind, const QString& id, const std::optional<QDateTime>& at, QString title,
                       QString subtitle, bool mayRestore) {
    TrashRow r;
    r.deletedAt = at;
    r.id = id;
    r.kind = kind;
    r.title = std::move(title);
    r.subtitle = std::move(subtitle);
    r.mayRestore = mayRestore;
    rows << r;
  };

  for (const auto& p : src.customers) {
    // Asks contains() first because 0 is a real balance: a party listed with 0 shows 0, and only
    // one absent from the map falls back to the balance stored on its row.
    const qint64 bal = src.partyBalances.contains(p.id()) ? src.partyBalances.value(p.id()) : p.balancePaisa();
    // A customer's balance shows only to those who may see balances; the tail stays.
    const QString amount = viewer.has("view_balances") ? tx.abs(bal) : QString();
    add(TrashKind::customers, p.id(), p.deletedAt(), p.name(), trashJoin({amount, tx.tail(p.deletedAt(), p.deletedBy())}),
        viewer.has("delete_customer"));
  }
  for (const auto& k : src.khatas)
    add(TrashKind::khatas, k.id(), k.deletedAt(),
        k.name() + QStringLiteral(" · #") + khataNoLabel(k.khataNoPrefix(), k.khataNo(), k.khataNoSuffix()),
        tx.tail(k.deletedAt(), k.deletedBy()), viewer.has("delete_khata"));
  for (const auto& t : src.entries) {
    const db::Entry& e = t.entry;
    // The settlement is tested before the type, so a discount is labelled as such whichever type
    // it carries. Any type other than "received" reads as given.
    const QString label = e.settlement() == QStringLiteral("discount") ? keyedText(s, "khClosedDiscTag", "Discount")
                          : e.type() == QStringLiteral("received")     ? s[Txt::received]
                                                                       : s[Txt::gave];
    QStringList names;
    if (t.partyName && !t.partyName->isEmpty()) names << *t.partyName;
    if (t.khataName && !t.khataName->isEmpty()) names << *t.khataName;
    // Reads as label · amount — party · khata. The names are optional, and the dash appears only
    // if there is at least one.
    QString title = label + kTrashDot + tx.abs(e.amountPaisa());
    if (!names.isEmpty()) title += QStringLiteral(" — ") + names.join(kTrashDot);
    add(TrashKind::entries, e.id(), e.deletedAt(), title,
        trashJoin({formatDate(e.entryDate()), trashNoteOf(e.note()), tx.tail(e.deletedAt(), e.deletedBy())}),
        viewer.has("delete_entry"));
  }
  if (viewer.has("view_products")) {
    for (const auto& p : src.products)
      add(TrashKind::products, p.id(), p.deletedAt(), p.name(),
          trashJoin({tx.money(p.pricePaisa()), tx.tail(p.deletedAt(), p.deletedBy())}), viewer.has("delete_product"));
    for (const auto& v : src.variants)
      add(TrashKind::variations, v.variant.id(), v.variant.deletedAt(), v.productName + kTrashDot + v.variant.name(),
          tx.tail(v.variant.deletedAt(), v.variant.deletedBy(), false), viewer.has("delete_product") && v.productLive);
  }
  if (viewer.has("view_wallets")) {
    for (const auto& w : src.wallets) {
      QString title = walletDisplayName(s, w);
      if (const auto sub = walletSubLine(s, w)) title += kTrashDot + *sub;
      // Only the owner may restore a wallet; no permission key grants it, unlike the entries
      // below.
      add(TrashKind::wallets, w.id(), w.deletedAt(), title, tx.tail(w.deletedAt(), w.deletedBy(), false), viewer.owner);
    }
    for (const auto& t : src.walletTx) {
      QString title = t.direction() == QStringLiteral("in") ? s[Txt::moneyIn] : s[Txt::moneyOut];
      // Without the balance right the entry is still listed, just without its amount.
      if (viewer.has("view_wallet_balances")) title += kTrashDot + tx.money(t.amountPaisa());
      add(TrashKind::walletEntries, t.id(), t.deletedAt(), title,
          trashJoin({formatDate(t.txDate()), trashNoteOf(t.note()), tx.tail(t.deletedAt(), t.deletedBy(), false)}),
          viewer.has("wallet_manual_txn"));
    }
  }
  // Personal expenses stay hidden from a user without the right, even before the
  // categories have loaded (then no expense is listed at all).
  if (viewer.has("view_expenses") && (viewer.has("view_personal_expenses") || src.categories)) {
    // The second choice is reached only with categories loaded, as the condition above demands, so
    // the empty fallback list never lets a personal expense through.
    const QList<db::Expense> shown =
        viewer.has("view_personal_expenses")
            ? src.expenses
            : visibleTrashedExpenses(src.expenses, personalCategoryIds(src.categories.value_or(QList<db::ExpenseCategory>{})));
    for (const auto& e : shown) {
      QString title = trashExpenseLabel(s, e, src.categories);
      if (viewer.has("view_expense_totals")) title += kTrashDot + tx.money(e.amountPaisa());
      add(TrashKind::expenses, e.id(), e.deletedAt(), title,
          trashJoin({formatDate(e.expenseDate()), trashNoteOf(e.note()), tx.tail(e.deletedAt(), e.deletedBy())}),
          viewer.has("manage_expenses"));
    }
  }
  if (viewer.has("view_loans")) {
    // People and their lines have separate restore rights: manage_loans for a person, loan_money
    // for a line. Phone and note are trimmed, so blank ones vanish from the subtitle.
    for (const auto& p : src.loanPeople)
      add(TrashKind::loanPeople, p.id(), p.deletedAt(), p.name(),
          trashJoin({trashNoteOf(p.phone(), true), tx.tail(p.deletedAt(), p.deletedBy())}), viewer.has("manage_loans"));
    for (const auto& l : src.loanLines)
      add(TrashKind::loanLines, l.row.id(), l.row.deletedAt(),
          loanKindLabel(s, l.row.kind()) + kTrashDot + tx.abs(l.row.amountPaisa()) + QStringLiteral(" — ") + l.personName,
          trashJoin({formatDate(l.row.txDate()), trashNoteOf(l.row.note(), true), tx.tail(l.row.deletedAt(), l.row.deletedBy())}),
          viewer.has("loan_money"));
  }
  if (viewer.has("view_suppliers")) {
    const auto supplierOf = [&](const std::optional<QString>& name) {
      // The fallback text is for a purchase or payment with no supplier name at all; a name that
      // is present but empty is used as it is.
      return name ? *name : keyedText(s, "bazaar", "");
    };
    for (const auto& p : src.suppliers) {
      QString title = p.name();
      if (p.shopName() && !p.shopName()->isEmpty()) title += kTrashDot + *p.shopName();
      add(TrashKind::suppliers, p.id(), p.deletedAt(), title, tx.tail(p.deletedAt(), p.deletedBy()),
          viewer.has("manage_suppliers"));
    }
    for (const auto& b : src.purchases) {
      QString title = b.row.kind() == QStringLiteral("return") ? s[Txt::spReturn] : s[Txt::purchase];
      if (viewer.has("view_supplier_balances")) title += kTrashDot + tx.money(b.row.amountPaisa());
      title += QStringLiteral(" — ") + supplierOf(b.supplierName);
      // A missing bill number and an empty one are treated alike: the part becomes empty, label
      // included, and trashJoin() drops it.
      const QString bill = b.row.billNo().value_or(QString());
      add(TrashKind::purchases, b.row.id(), b.row.deletedAt(), title,
          trashJoin({formatDate(b.row.purchaseDate()), bill.isEmpty() ? QString() : s[Txt::billInvoiceNo] + QStringLiteral(": ") + bill,
                     tx.tail(b.row.deletedAt(), b.row.deletedBy())}),
          viewer.has("record_purchase"));
    }
    for (const auto& p : src.payments) {
      // The bonus test comes first because the direction alone would label the row a refund or a
      // payment. It matches by prefix, so any reason that begins with "bonus" counts.
      QString title = p.row.reason().value_or(QString()).startsWith(QStringLiteral("bonus")) ? keyedText(s, "supBonus", "")
                      : p.row.direction() == QStringLiteral("in")                            ? s[Txt::refund]
                                                                                              : s[Txt::pay];
      if (viewer.has("view_supplier_balances")) title += kTrashDot + tx.money(p.row.amountPaisa());
      title += QStringLiteral(" — ") + supplierOf(p.supplierName);
      add(TrashKind::supplierPayments, p.row.id(), p.row.deletedAt(), title,
          trashJoin({formatDate(p.row.paymentDate()), trashNoteOf(p.row.note()), tx.tail(p.row.deletedAt(), p.row.deletedBy())}),
          viewer.has("pay_suppliers"));
    }
  }
  // Newest first, with undated rows at the end. Two undated rows compare false both ways, which
  // keeps the ordering valid for the sort, and being stable it leaves ties in the order in which
  // the sources were added above.
  std::stable_sort(rows.begin(), rows.end(), [](const TrashRow& a, const TrashRow& b) {
    if (!a.deletedAt || !b.deletedAt) return a.deletedAt.has_value() && !b.deletedAt.has_value();
    return *a.deletedAt > *b.deletedAt;
  });
  return rows;
}

// ---- filters ----

bool trashInPeriod(const std::optional<QDateTime>& deletedAt, const TrashFilter& f, const QDate& today) {
  if (f.period == TrashPeriod::all) return true;
  // A row without a deletion time appears only under "all", as it cannot be placed on a day.
  if (!deletedAt) return false;
  // Days are counted in local time: at UTC+5, a deletion at 20:30 UTC falls at 01:30 the next day
  // and is listed under that day.
  const QDate d = deletedAt->toLocalTime().date();
  switch (f.period) {
    case TrashPeriod::today: return d == today;
    case TrashPeriod::yesterday: return d == today.addDays(-1);
    case TrashPeriod::custom:
      // Both ends are inclusive and either may be open: 3 to 5 March keeps the 3rd, 4th and 5th,
      // and a start alone keeps everything from that day on.
      if (f.start && d < *f.start) return false;
      return !f.end || d <= *f.end;
    case TrashPeriod::all: break;
  }
  return true;
}

QList<TrashRow> applyTrashFilter(const QList<TrashRow>& rows, const TrashFilter& f, const QDate& today) {
  QList<TrashRow> out;
  for (const auto& r : rows)
    if ((!f.kind || *f.kind == r.kind) && trashInPeriod(r.deletedAt, f, today)) out << r;
  return out;
}

QString trashKindLabel(const Strings& s, TrashKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new kind that has no label yet.
  switch (kind) {
    case TrashKind::customers: return s[Txt::customers];
    case TrashKind::khatas: return QStringLiteral("Khata");
    case TrashKind::entries: return QStringLiteral("Entries");
    case TrashKind::products: return s[Txt::navProducts];
    case TrashKind::variations: return keyedText(s, "abVariations", "");
    case TrashKind::wallets: return QStringLiteral("Cash & Bank");
    case TrashKind::walletEntries: return QStringLiteral("Cash & Bank entries");
    case TrashKind::expenses: return s[Txt::expenses];
    case TrashKind::suppliers: return s[Txt::suppliers];
    case TrashKind::purchases: return s[Txt::purchases];
    case TrashKind::supplierPayments: return s[Txt::payments];
    case TrashKind::loanPeople: return keyedText(s, "loanTitle", "Loans");
    case TrashKind::loanLines: return keyedText(s, "loanTrashLines", "Loan entries");
  }
  return {};
}

QString trashPeriodLabel(const Strings& s, const TrashFilter& f) {
  switch (f.period) {
    case TrashPeriod::all: return s[Txt::pAll];
    case TrashPeriod::today: return s[Txt::perToday];
    case TrashPeriod::yesterday: return s[Txt::perYesterday];
    case TrashPeriod::custom: break;
  }
  // formatDate() is given a date with a time here, so the day is wrapped as midnight.
  const auto day = [](const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); };
  // The range with both ends must be tested first, or the start-only line below would catch it and
  // lose the end. A custom period with neither end falls through to the general label.
  if (f.start && f.end) return day(*f.start) + QStringLiteral(" – ") + day(*f.end);
  if (f.start) return s[Txt::ledFrom] + QLatin1Char(' ') + day(*f.start);
  if (f.end) return s[Txt::ledTo] + QLatin1Char(' ') + day(*f.end);
  return s[Txt::perCustom];
}

// Follows the section checks of buildTrashFeed(), so a kind is offered exactly where its rows
// could be listed. Change the two together. Expenses may be visible here while the feed holds
// none, because the feed can also wait for the categories.
bool trashKindVisible(TrashKind kind, const TrashViewer& viewer) {
  switch (kind) {
    case TrashKind::products:
    case TrashKind::variations: return viewer.has("view_products");
    case TrashKind::wallets:
    case TrashKind::walletEntries: return viewer.has("view_wallets");
    case TrashKind::expenses: return viewer.has("view_expenses");
    case TrashKind::suppliers:
    case TrashKind::purchases:
    case TrashKind::supplierPayments: return viewer.has("view_suppliers");
    case TrashKind::loanPeople:
    case TrashKind::loanLines: return viewer.has("view_loans");
    default: return true;
  }
}

// Empty when neither a kind nor a period is set, so the result also tells whether any filter is
// active.
QString trashFilterStrip(const Strings& s, const TrashFilter& f) {
  QStringList parts;
  if (f.kind) parts << trashKindLabel(s, *f.kind);
  if (f.period != TrashPeriod::all) parts << trashPeriodLabel(s, f);
  return parts.join(kTrashDot);
}

// ---- delete forever ----

TrashPurgeArm trashPurgeArmOf(TrashKind kind) {
  switch (kind) {
    case TrashKind::customers: return TrashPurgeArm::customers;
    case TrashKind::khatas: return TrashPurgeArm::khatas;
    case TrashKind::entries: return TrashPurgeArm::entries;
    case TrashKind::products: return TrashPurgeArm::products;
    case TrashKind::variations: return TrashPurgeArm::variations;
    case TrashKind::wallets: return TrashPurgeArm::wallets;
    case TrashKind::walletEntries: return TrashPurgeArm::walletEntries;
    case TrashKind::expenses: return TrashPurgeArm::expenses;
    case TrashKind::suppliers: return TrashPurgeArm::suppliers;
    case TrashKind::purchases: return TrashPurgeArm::purchases;
    case TrashKind::supplierPayments: return TrashPurgeArm::supplierPayments;
    case TrashKind::loanPeople: return TrashPurgeArm::loanPeople;
    case TrashKind::loanLines: return TrashPurgeArm::loanLines;
  }
  return TrashPurgeArm::customers;
}

// The wording names what goes along with the rows, such as a customer's khatas. It is placed
// straight after a count or "all" in trashDeleteMessage(), so each text must read on from there.
QString trashPurgeSubject(TrashPurgeArm arm) {
  switch (arm) {
    case TrashPurgeArm::customers: return QStringLiteral("customer(s) and ALL their khatas");
    case TrashPurgeArm::khatas: return QStringLiteral("khata(s)");
    case TrashPurgeArm::entries: return QStringLiteral("transaction(s)");
    case TrashPurgeArm::products: return QStringLiteral("product(s)");
    case TrashPurgeArm::wallets: return QStringLiteral("account(s) and EVERY entry inside them");
    case TrashPurgeArm::walletEntries: return QStringLiteral("Cash & Bank entr(y/ies)");
    case TrashPurgeArm::expenses: return QStringLiteral("expense(s) and their money entries");
    case TrashPurgeArm::suppliers: return QStringLiteral("supplier(s) and ALL their purchases and payments");
    case TrashPurgeArm::purchases: return QStringLiteral("purchase bill(s) with their item lines");
    case TrashPurgeArm::supplierPayments: return QStringLiteral("supplier payment(s) and their Cash & Bank entries");
    case TrashPurgeArm::variations: return QStringLiteral("variation(s) of a product");
    case TrashPurgeArm::loanPeople: return QStringLiteral("loan person(s) and their WHOLE loan record");
    case TrashPurgeArm::loanLines: return QStringLiteral("loan entr(y/ies)");
  }
  return {};
}

// Groups the chosen ids by arm, in the order in which the arms first appear in rows. With products
// a and c around khata b, all chosen, the plan is products [a, c], then khatas [b]. Ids that match
// no row are ignored, so an arm is never added without an id.
TrashPurgePlan trashPurgePlan(const QList<TrashRow>& rows, const QSet<QString>& ids) {
  TrashPurgePlan plan;
  for (const auto& r : rows) {
    if (!ids.contains(r.id)) continue;
    const TrashPurgeArm arm = trashPurgeArmOf(r.kind);
    auto it = std::find_if(plan.begin(), plan.end(), [arm](const auto& p) { return p.first == arm; });
    if (it == plan.end()) plan.append({arm, {r.id}});
    else it->second << r.id;
  }
  return plan;
}

// The count sums ids over all arms, while the subjects name each arm once. Two products and one
// khata give "3 item(s), including product(s); khata(s)"; a plan with a single arm uses its
// subject directly, as in "2 product(s)". With `all` set, the word replaces the number but the
// subjects stay.
QString trashDeleteMessage(const TrashPurgePlan& plan, bool all) {
  qsizetype count = 0;
  QStringList subjects;
  for (const auto& [arm, ids] : plan) {
    count += ids.size();
    subjects << trashPurgeSubject(arm);
  }
  const QString subject =
      subjects.size() == 1 ? subjects.first() : QStringLiteral("item(s), including ") + subjects.join(QStringLiteral("; "));
  return QStringLiteral("This will PERMANENTLY delete ") + (all ? QStringLiteral("all") : QString::number(count)) +
         QLatin1Char(' ') + subject +
         QStringLiteral(" from this phone AND the cloud. This cannot be undone — there is no way to get this data back.");
}

QString trashRestoreMessage(int count) {
  return QStringLiteral("This will restore ") + QString::number(count) + QStringLiteral(" item(s) from the trash.");
}

}  // namespace qirvane
