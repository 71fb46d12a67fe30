// The supplier area's rules without widgets: the timeline fold, where corrections and
// the starting balance fall, the list filter and the bazaar bucket's test, the balance
// figures and where a stored bill opens.
#include <gtest/gtest.h>

#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/suppliers/supplier_detail_logic.h"
#include "features/suppliers/supplier_filter.h"
#include "features/common/people/supplier_providers.h"
#include "features/suppliers/suppliers_screen.h"
#include "suppliers/supplier_shop.h"

namespace qirvane {
namespace {

// Checks the supplier area's calculations on hand-made rows, then the bill-opening rule and the
// database reads on a test shop. Small builders make bills, payments and corrections, which are
// folded into timeline entries, placed as cards and turned into lenses and texts, so a change in
// the fold reaches several tests. Expected orders are compared as lists of ids or as one line of
// card keys. The filter, link, date range and balance rules get plain values, with the current day
// passed in so that the clock plays no part.
QDateTime at(int d, int h = 12) { return QDateTime(QDate(2024, 3, d), QTime(h, 0)); }

// The day sets only the bill's own date; the other two dates are the same in every row, so an
// order seen in a test cannot come from them.
db::SupplierPurchase bill(const QString& id, int day, qint64 amount, const QString& kind = QStringLiteral("purchase")) {
  return db::SupplierPurchase(id, at(1), {}, at(1), {}, {}, {}, QStringLiteral("biz"), QStringLiteral("s1"), kind, at(day), amount, {}, {}, {});
}
// The defaults give an outgoing payment with no reason and no bill. Naming a bill without a reason
// makes it one that the fold may draw into that bill's row.
db::SupplierPayment payment(const QString& id, int day, qint64 amount, const QString& dir = QStringLiteral("out"),
                            std::optional<QString> reason = {}, std::optional<QString> purchase = {}) {
  return db::SupplierPayment(id, at(1), {}, at(1), {}, {}, {}, QStringLiteral("biz"), QStringLiteral("s1"), dir, at(day), amount, {}, {}, {},
                             {}, {}, purchase, reason);
}
// Dated 9:00 while bills fall at 12:00. A correction placed above a bill of the same day therefore
// shows that days are compared, not hours.
db::SupplierCorrection correction(const QString& id, int day, qint64 delta) {
  return db::SupplierCorrection(id, at(1), {}, at(1), {}, {}, {}, QStringLiteral("biz"), QStringLiteral("s1"), 0, delta, delta, at(day, 9), {});
}

QStringList ids(const QList<SupplierEntry>& es) {
  QStringList out;
  for (const auto& e : es) out << e.id();
  return out;
}

TEST(SupplierTimeline, FoldsOnlyPlainPaymentsOfListedBills) {
  const QList<db::SupplierPurchase> bills{bill(QStringLiteral("b2"), 10, 5000), bill(QStringLiteral("b1"), 8, 3000)};
  const QList<db::SupplierPayment> pays{
      payment(QStringLiteral("p1"), 10, 2000, QStringLiteral("out"), {}, QStringLiteral("b2")),
      payment(QStringLiteral("p2"), 10, 1000, QStringLiteral("out"), {}, QStringLiteral("b2")),
      payment(QStringLiteral("p3"), 9, 700, QStringLiteral("in"), {}, QStringLiteral("b2")),                  // refund: own row
      payment(QStringLiteral("p4"), 9, 300, QStringLiteral("out"), QStringLiteral("bonus_cut"), QStringLiteral("b2")),  // bonus cut
      payment(QStringLiteral("p5"), 7, 400, QStringLiteral("out"), {}, QStringLiteral("gone")),              // bill not listed
      payment(QStringLiteral("p6"), 7, 100, QStringLiteral("in"), QStringLiteral("bonus")),
  };
  // Two bills and six payments go in. p1 and p2 fold into b2, so 2 + 4 = 6 rows come out. The
  // count map leaves out b1 on purpose.
  const QList<SupplierEntry> t = foldSupplierTimeline(bills, pays, QHash<QString, qint64>{{QStringLiteral("b2"), 3}});
  // Newest day first. p4 and p3 share the 9th, p6 and p5 the 7th, and within a day the greater id
  // leads.
  EXPECT_EQ(ids(t), (QStringList{QStringLiteral("b2"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("b1"),
                                  QStringLiteral("p6"), QStringLiteral("p5")}));
  // 2000 + 1000 = 3000. The refund of 700 and the bonus cut of 300 name the same bill but are not
  // added.
  EXPECT_EQ(t[0].paidWithPaisa, 3000);
  // The folded payments have no row of their own, so the bill keeps their ids and answers for them
  // when one is looked up.
  EXPECT_EQ(t[0].paymentIds, (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
  EXPECT_EQ(t[0].itemCount, 3);
  EXPECT_TRUE(t[0].answersFor(QStringLiteral("p2")));
  EXPECT_FALSE(t[3].answersFor(QStringLiteral("p2")));
  EXPECT_EQ(t[3].itemCount, 0);  // not counted: 0
  // Kinds: a bonus cut is a payment, an "in" with reason bonus a bonus, any other "in" a refund.
  EXPECT_EQ(t[1].kind(), u"payment");
  EXPECT_EQ(t[2].kind(), u"refund");
  EXPECT_EQ(t[4].kind(), u"bonus");
  // A bill's kind is taken from its stored kind, so a return stays a return; the line counts may
  // be missing altogether.
  EXPECT_EQ(foldSupplierTimeline({bill(QStringLiteral("r"), 1, 1, QStringLiteral("return"))}, {}, std::nullopt)[0].kind(), u"return");
}

TEST(SupplierTimeline, SameDayPutsTheGreaterIdFirst) {
  // Both rows carry the same moment and the bill is passed first, so only the id can put the
  // payment on top.
  const auto t = foldSupplierTimeline({bill(QStringLiteral("01a"), 5, 1)}, {payment(QStringLiteral("01b"), 5, 1)}, std::nullopt);
  EXPECT_EQ(ids(t), (QStringList{QStringLiteral("01b"), QStringLiteral("01a")}));
}

// Joins the card keys into one line, so that a case states its whole expected order as a single
// string.
QString shape(const QList<SupplierTimelineCard>& cards) {
  QStringList out;
  for (const auto& c : cards) out << c.key;
  return out.join(QLatin1Char(' '));
}

TEST(SupplierTimeline, CorrectionsAndTheStartingBalanceFallByDate) {
  // Only the days matter here, so the amounts are a token 1. The 12th and the 8th leave room for a
  // card to fall above, between or below.
  const auto entries = foldSupplierTimeline({bill(QStringLiteral("b12"), 12, 1), bill(QStringLiteral("b8"), 8, 1)}, {}, std::nullopt);
  struct Case {
    QList<db::SupplierCorrection> corrections;
    bool showOpening;
    std::optional<QDateTime> asOf;
    QString expected;
  };
  const Case cases[] = {
      // A starting balance dated 10 March falls between the bills of the 12th and the 8th.
      {{}, true, at(10), QStringLiteral("bill:b12 opening bill:b8")},
      // Without a date it comes last.
      {{}, true, std::nullopt, QStringLiteral("bill:b12 bill:b8 opening")},
      // Dated before every bill: after the last.
      {{}, true, at(2), QStringLiteral("bill:b12 bill:b8 opening")},
      // A correction on the day of a bill is above it; one older than every entry after the last, above an undated start.
      {{correction(QStringLiteral("c12"), 12, 5), correction(QStringLiteral("c1"), 1, 5)}, true, std::nullopt,
       QStringLiteral("fix:c12 bill:b12 bill:b8 fix:c1 opening")},
      // No starting balance to show.
      {{correction(QStringLiteral("c9"), 9, 5)}, false, at(10), QStringLiteral("bill:b12 fix:c9 bill:b8")},
  };
  // The cases have no names, so a failure prints the expected order to tell which one broke.
  for (const Case& c : cases) EXPECT_EQ(shape(placeSupplierTimeline(entries, c.corrections, c.showOpening, c.asOf)), c.expected) << c.expected.toStdString();
  // Nothing but a starting balance.
  EXPECT_EQ(shape(placeSupplierTimeline({}, {}, true, at(3))), QStringLiteral("opening"));
}

TEST(SupplierTimeline, LensesAndCardTexts) {
  // Sorted by day this gives the bonus cut of the 6th, the bill of the 5th and the bonus of the
  // 4th. The indexes used below rely on that order.
  const auto entries = foldSupplierTimeline({bill(QStringLiteral("b"), 5, 12500)},
                                            {payment(QStringLiteral("p"), 6, 300, QStringLiteral("out"), QStringLiteral("bonus_cut")),
                                             payment(QStringLiteral("q"), 4, 200, QStringLiteral("in"), QStringLiteral("bonus"))},
                                            QHash<QString, qint64>{{QStringLiteral("b"), 1}});
  // "all" comes first, followed by the kinds that occur in the entries. The bonus cut adds
  // "payment", not a second "bonus".
  EXPECT_EQ(supplierLenses(entries), (QStringList{QStringLiteral("all"), QStringLiteral("purchase"), QStringLiteral("payment"), QStringLiteral("bonus")}));
  // With bills alone the lenses are "all" and "purchase", and both would list the same rows.
  EXPECT_EQ(supplierLenses(foldSupplierTimeline({bill(QStringLiteral("b"), 5, 1)}, {}, std::nullopt)).size(), 2);  // bar hidden
  // The bonus cut is titled "Bonus" yet found under "Pay".
  EXPECT_EQ(ids(entriesOfLens(entries, QStringLiteral("payment"))), QStringList{QStringLiteral("p")});
  const Strings& s = Strings::english();
  SupplierCardContext ctx;
  // Without corrections or a starting balance there is one card for each entry, so cards[0] is the
  // bonus cut and cards[1] the bill.
  const auto cards = placeSupplierTimeline(entries, {}, false, std::nullopt);
  EXPECT_EQ(supplierCardTexts(s, cards[0], entries, {}, ctx).title, QStringLiteral("Bonus"));
  const SupplierCardTexts b = supplierCardTexts(s, cards[1], entries, {}, ctx);
  EXPECT_EQ(b.title, QStringLiteral("Purchase"));
  EXPECT_TRUE(b.subtitle.contains(QStringLiteral("1 item"))) << b.subtitle.toStdString();
  EXPECT_EQ(b.amount, formatPaisa(12500, u"PKR"));
  ctx.showBalances = false;
  // The same card is read again with balances hidden: the amount becomes empty text, not a zero.
  EXPECT_TRUE(supplierCardTexts(s, cards[1], entries, {}, ctx).amount.isEmpty());
}

TEST(SupplierTimeline, BalanceNotesSplitTheOpeningFromTheCorrections) {
  const Strings& s = Strings::english();
  // Stored opening 500 with one correction of 200: start 300 and correction 200, both to pay.
  const auto notes = supplierBalanceNotes(s, 50000, 20000, QStringLiteral("PKR"));
  ASSERT_EQ(notes.size(), 2);
  EXPECT_TRUE(notes[0].text.startsWith(QStringLiteral("Starting balance ") + formatPaisa(30000, u"PKR") + QStringLiteral(" \u00B7 To pay")));
  EXPECT_TRUE(notes[1].text.startsWith(QStringLiteral("Correction ") + formatPaisa(20000, u"PKR") + QStringLiteral(" \u00B7 To pay")));
  EXPECT_TRUE(supplierBalanceNotes(s, 0, 0, QStringLiteral("PKR")).isEmpty());
  // 20000 - 20000 = 0, and a start of zero gets no note.
  EXPECT_EQ(supplierBalanceNotes(s, 20000, 20000, QStringLiteral("PKR")).size(), 1);  // no start left, the correction stays
}

TEST(SupplierFilterRules, BazaarAnswersFilters) {
  // Starts from an empty filter and applies one change, so each case below tests a single rule.
  const auto with = [](auto change) {
    SupplierFilter f;
    change(f);
    return f;
  };
  struct Case {
    SupplierFilter f;
    // No value means there is no net figure at all, which differs from a net of 0; hiding zeros
    // drops the bucket in both cases.
    std::optional<qint64> net;
    bool expected;
  };
  // A sort alone does not drop the bucket, while a date bound does whatever the net is. The amount
  // bounds look at the size without its sign and include the limit: -99 is under a minimum of 100,
  // and -100 still fits a maximum of 100.
  const Case cases[] = {
      {with([](SupplierFilter& f) { f.sort = QStringLiteral("name"); }), std::nullopt, true},
      {with([](SupplierFilter& f) { f.hideZero = true; }), std::nullopt, false},
      {with([](SupplierFilter& f) { f.hideZero = true; }), 0, false},
      {with([](SupplierFilter& f) { f.hideZero = true; }), 5, true},
      {with([](SupplierFilter& f) { f.from = at(1); }), 5, false},
      {with([](SupplierFilter& f) { f.balance = QStringLiteral("has_balance"); }), 0, false},
      {with([](SupplierFilter& f) { f.balance = QStringLiteral("advance"); }), -1, true},
      {with([](SupplierFilter& f) { f.balance = QStringLiteral("settled"); }), 3, false},
      {with([](SupplierFilter& f) { f.minPaisa = 100; }), -99, false},
      {with([](SupplierFilter& f) { f.maxPaisa = 100; }), -100, true},
  };
  for (const Case& c : cases) EXPECT_EQ(bazaarAnswersFilters(c.f, c.net), c.expected);
}

TEST(SupplierFilterRules, CountsClearsAndLinks) {
  SupplierFilter f;
  EXPECT_FALSE(f.active());
  SupplierFilter::Changes c;
  c.balance = QStringLiteral("advance");
  c.minPaisa = 10;
  c.sort = QStringLiteral("recent");
  f = f.copyWith(c);
  // The balance, the lower amount and the sort count one each, so a chosen sort counts as a filter
  // too.
  EXPECT_EQ(f.activeCount(), 3);
  SupplierFilter::Changes clear;
  clear.clearAmounts = true;
  clear.minPaisa = 50;  // the clearing flag wins
  // f holds 10 and the change asks for 50, yet the result has neither.
  EXPECT_FALSE(f.copyWith(clear).minPaisa);
  // The cleared copy was not assigned back, so f still holds its three settings here.
  EXPECT_NE(qHash(f), qHash(SupplierFilter{}));
  // A link opens the bonus view only with both dates.
  EXPECT_EQ(supplierFilterForLink(at(1), at(31 - 20)).bonusChoice, u"custom");
  // With one date missing the link gives an empty filter, not a range open at one end.
  EXPECT_FALSE(supplierFilterForLink(at(1), std::nullopt).active());
  // Range and label: a custom range without a start counts from 1 January 2000.
  SupplierFilter bonus;
  bonus.bonusChoice = QStringLiteral("custom");
  bonus.bonusTo = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
  const QDate today(2024, 3, 20);
  EXPECT_EQ(supplierBonusRange(bonus, today).from, QDate(2000, 1, 1));
  // The label leaves out the years, so a start in 2000 and an end in 2024 read like one month.
  EXPECT_EQ(supplierBonusRangeLabel(Strings::english(), bonus, today), QStringLiteral("1 Jan \u2013 31 Jan"));
  bonus.bonusChoice = QStringLiteral("month");
  // The end date set above is still in the filter, but the start now comes from today: 20 March
  // gives 1 March.
  EXPECT_EQ(supplierBonusRange(bonus, today).from, QDate(2024, 3, 1));
  // The search keeps the bucket for parts of "bazaar" only.
  EXPECT_TRUE(bazaarAnswersSearch(QStringLiteral(" Baz ")));
  // The typed text must lie inside the word; this one is longer than the word, so it cannot.
  EXPECT_FALSE(bazaarAnswersSearch(QStringLiteral("bazaar 1")));
}

TEST(SupplierFigures, TotalsCardTakesTheBazaarOnItsSide) {
  SupplierTotals all;
  all.owedPaisa = 10000;
  all.advancePaisa = 2000;
  SupplierTotals bazaar;
  bazaar.purchasedPaisa = 10000;
  bazaar.returnedPaisa = 1000;
  bazaar.paidPaisa = 12000;
  bazaar.refundedPaisa = 500;
  // Bills less returns less payments plus refunds: 10000 - 1000 - 12000 + 500 = -2500. Below zero
  // means paid ahead.
  EXPECT_EQ(bazaarNetPaisa(bazaar), -2500);
  // A negative bazaar net goes to the advance side and leaves the amount to pay alone: 2000 + 2500
  // = 4500, and the net is 10000 - 4500 = 5500.
  const SupplierBalanceFigures f = supplierBalanceFigures(all, bazaar);
  EXPECT_EQ(f.toPayPaisa, 10000);
  EXPECT_EQ(f.advancePaisa, 4500);
  EXPECT_EQ(f.netPaisa, 5500);
}

TEST(SupplierFigures, RowTextsCountWholeDays) {
  const QDateTime now(QDate(2024, 3, 20), QTime(10, 0));
  EXPECT_EQ(daysSincePurchase(QDateTime(QDate(2024, 3, 20), QTime(9, 0)), now), 0);
  // From 11:00 on the 18th to 10:00 on the 20th is 47 hours, which is one whole day, although the
  // calendar moved on by two.
  EXPECT_EQ(daysSincePurchase(QDateTime(QDate(2024, 3, 18), QTime(11, 0)), now), 1);
}

TEST(PurchaseDoor, StoredBillsOpenInTheEditorTheyFit) {
  test::SupplierShop shop;
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali"));
  // The product is in the trash from the start (deleted_at is set), but its row exists, and that
  // is enough for the stock-in editor.
  shop.run("INSERT INTO products (id, business_id, name, unit, price_paisa, created_at, updated_at, deleted_at) VALUES ('p1', 'biz', 'Rice', 'kg', 0, 0, 0, 5)");
  shop.bill(QStringLiteral("free"), QStringLiteral("s1"), test::shopSecs(2024, 3, 1), 100, QStringLiteral("purchase"), 1);
  shop.bill(QStringLiteral("empty"), std::nullopt, test::shopSecs(2024, 3, 1), 100);
  shop.bill(QStringLiteral("fits"), QStringLiteral("s1"), test::shopSecs(2024, 3, 1), 100, QStringLiteral("purchase"), 1);
  // Until now "fits" was made just like "free". The product on its line is what sends it to the
  // stock-in editor and not to the supplier's.
  shop.run("UPDATE purchase_items SET product_id = 'p1' WHERE purchase_id = 'fits'");
  AppDb& db = *shop.db;
  EXPECT_EQ(purchaseEditLocation(db, QStringLiteral("free")), QStringLiteral("/supplier/s1/purchase/free"));
  EXPECT_EQ(purchaseEditLocation(db, QStringLiteral("empty")), QStringLiteral("/suppliers/bazaar/purchase/empty"));
  // The bill has no supplier of its own, so the one handed in by the caller decides the page.
  EXPECT_EQ(purchaseEditLocation(db, QStringLiteral("empty"), {}, QStringLiteral("s9")), QStringLiteral("/supplier/s9/purchase/empty"));
  // A trashed product still fits; spaces add no line.
  EXPECT_EQ(purchaseEditLocation(db, QStringLiteral("fits"), QStringLiteral("  ")), QStringLiteral("/products/stock-in/edit/fits"));
  // The extra item goes into the query part of the address, so its space must be escaped as %20.
  EXPECT_EQ(purchaseEditLocation(db, QStringLiteral("fits"), QStringLiteral("p 1")), QStringLiteral("/products/stock-in/edit/fits?item=p%201"));
  // A variant that was removed for good does not.
  shop.run("UPDATE purchase_items SET variant_id = 'v-gone' WHERE purchase_id = 'fits'");
  EXPECT_FALSE(purchaseFitsStockIn(db, QStringLiteral("fits")));
  // An unknown bill gives no location at all, so a caller has to check before it navigates.
  EXPECT_FALSE(purchaseEditLocation(db, QStringLiteral("missing")));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The supplier reads go by business and supplier together: a row of the same party
// filed under another business is none of this page's, list's or sums' business, and
// a bill's line count is right for the bills shown.
TEST(SupplierReads, KeepToTheBusinessAndCountTheShownBillsLines) {
  test::SupplierShop shop;
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Saleem"));
  shop.bill(QStringLiteral("b1"), QStringLiteral("s1"), test::shopSecs(2024, 3, 1), 50000, QStringLiteral("purchase"), 3);
  shop.bill(QStringLiteral("b2"), QStringLiteral("s1"), test::shopSecs(2024, 3, 5), 20000, QStringLiteral("purchase"), 1);
  shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), test::shopSecs(2024, 3, 6), 10000);
  // Both stray rows are dated after the shop's own, so one that leaked in would come first in the
  // timeline and shift the sums.
  shop.run("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, amount_paisa, created_at, updated_at) "
           "VALUES ('stray-bill', 'biz2', 's1', 'purchase', ?, 99900, 0, 0)",
           test::shopSecs(2024, 3, 10));
  shop.run("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, payment_date, amount_paisa, created_at, "
           "updated_at) VALUES ('stray-pay', 'biz2', 's1', 'out', ?, 7700, 0, 0)",
           test::shopSecs(2024, 3, 11));
  auto& c = shop.db->connection();

  const SupplierPageData page = readSupplierPage(c, QStringLiteral("biz"), QStringLiteral("s1"));
  QStringList ids;
  QList<int> items;
  for (const SupplierEntry& e : page.entries) {
    ids << e.id();
    items << e.itemCount;
  }
  // The payment names no bill, so it keeps a row of its own and, being newest, comes first.
  EXPECT_EQ(ids, (QStringList{QStringLiteral("p1"), QStringLiteral("b2"), QStringLiteral("b1")}));
  // A payment has no lines and shows 0; the bills show the 1 and 3 lines they were made with.
  EXPECT_EQ(items, (QList<int>{0, 1, 3}));
  // 50000 + 20000 = 70000. The stray bill would have made it 169900.
  EXPECT_EQ(page.totals.purchasedPaisa, 70000);
  EXPECT_EQ(page.totals.paidPaisa, 10000);
  // 70000 bought less 10000 paid leaves 60000, and the list must show the same figure below.
  EXPECT_EQ(page.totals.owedPaisa, 60000);

  const QList<SupplierListItem> list = SupplierQueries::supplierListOn(c, QStringLiteral("biz"), SupplierListArgs{});
  ASSERT_EQ(list.size(), 1);
  // The 5th is the last bill of this business; the stray one would have moved it to the 10th.
  EXPECT_EQ(list.first().lastPurchaseDate, QDateTime::fromSecsSinceEpoch(test::shopSecs(2024, 3, 5)));
  EXPECT_EQ(list.first().owedPaisa, 60000);
  // The whole business's sums are the supplier's here.
  EXPECT_EQ(SupplierQueries::supplierTotalsOn(c, QStringLiteral("biz")), page.totals);
}

TEST(SupplierReads, SearchFindsTheTypedTextAsItIs) {
  test::SupplierShop shop;
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Saleem Traders"), 0, {}, QStringLiteral("Saleem & Sons"), QStringLiteral("03001234567"));
  // The underscore and the percent sign are wildcards in SQL LIKE. This supplier has both in its
  // texts, so a search for either must find it and nobody else.
  shop.supplier(QStringLiteral("s2"), QStringLiteral("Ali_Oils"), 0, {}, QStringLiteral("Ali 50% Off"));
  shop.supplier(QStringLiteral("s3"), QStringLiteral("Bilal"));
  auto& c = shop.db->connection();
  // Spaces around the text and letter case are ignored, and a phone is found with a space in the
  // typed number or by its last digits. An empty query lists everyone; unescaped, "_" and "%"
  // would do the same.
  const struct {
    const char* query;
    QStringList ids;
  } cases[] = {
      {"", {QStringLiteral("s3"), QStringLiteral("s2"), QStringLiteral("s1")}},
      {"  saleem ", {QStringLiteral("s1")}},
      {"SONS", {QStringLiteral("s1")}},
      {"_", {QStringLiteral("s2")}},
      {"%", {QStringLiteral("s2")}},
      {"0300 1234", {QStringLiteral("s1")}},
      {"4567", {QStringLiteral("s1")}},
      {"zz", {}},
  };
  for (const auto& k : cases) {
    SupplierListArgs a;
    a.query = QString::fromUtf8(k.query);
    QStringList got;
    for (const SupplierListItem& r : SupplierQueries::supplierListOn(c, QStringLiteral("biz"), a)) got << r.party.id();
    // Lists are compared, so the order of the results counts as well as their content.
    EXPECT_EQ(got, k.ids) << k.query;
  }
}

}  // namespace
}  // namespace qirvane
