// What the supplier repository leaves in a bill's lines: the item key and the amount each
// line is stored with, the condition, status and extra fields an edited line takes over
// from the line of its item it replaces, and the supplier and day that follow the bill.
#include "stock/stock_fixture.h"

#include "core/db/tables/money_supplier_rules.h"
#include "db/tables/purchase_items.h"
#include "support/time_zone.h"

namespace qirvane {
namespace plwrites {

QString s(const char* t) { return QString::fromUtf8(t); }
std::optional<QString> opt(const char* t) { return t ? std::optional<QString>(s(t)) : std::nullopt; }

PurchaseLine line(const char* product, const char* variant, const char* name, std::optional<double> qty, qint64 rate) {
  PurchaseLine l;
  l.productId = opt(product);
  l.variantId = opt(variant);
  l.itemName = s(name);
  l.qty = qty;
  l.ratePaisa = rate;
  return l;
}

class PurchaseLineWrites : public test::StockFixture {
 protected:
  QString addBill(const QList<PurchaseLine>& lines) {
    NewPurchase p;
    p.actorUserId = s("u");
    p.businessId = s("biz");
    p.lines = lines;
    p.date = clockNow();
    p.supplierPartyId = s("S");
    p.postStock = false;
    for (const auto& l : lines) p.amountPaisa += l.amountPaisa();
    return repo->addPurchase(p).value();
  }
  // Every line of the bill, trashed ones too, in the order they were written.
  QList<db::PurchaseItem> allLines(const QString& billId) {
    return query::queryList<db::PurchaseItemsTable>(
        db->connection(), s("SELECT * FROM purchase_items WHERE purchase_id = ? ORDER BY id"), billId);
  }

 private:
  // The fixture runs in the shop's zone; the zone goes back for the other schema tests.
  test::ScopedTimeZone zone_{"Asia/Karachi"};
};

TEST_F(PurchaseLineWrites, EachLineIsStoredWithTheKeyAndAmountOfItsItem) {
  struct Case {
    const char* name;
    PurchaseLine line;
    const char* key;
    std::optional<QString> variant;  // as stored
    qint64 amount;
  };
  const Case cases[] = {
      {"a variant of a product", line("P", "V", "Item P Red", 2, 1250), "V", s("V"), 2500},
      {"a product without a variant", line("P", nullptr, "Item P", 1.5, 333), "P", std::nullopt, 500},
      {"a typed name", line(nullptr, nullptr, "  Basmati RICE ", 0.25, 199), "basmati rice", std::nullopt, 50},
      {"a variant without its product", line(nullptr, "V", "Loose Dal", std::nullopt, 700), "loose dal", std::nullopt,
       700},
      {"an exact half of a decimal quantity", line(nullptr, nullptr, "Chalk", 4.1, 15), "chalk", std::nullopt, 62},
      {"an exact half below a paisa", line(nullptr, nullptr, "Thread", 1.005, 100), "thread", std::nullopt, 101},
  };
  QList<PurchaseLine> lines;
  for (const Case& c : cases) lines << c.line;
  const QString bill = addBill(lines);
  const auto items = allLines(bill);
  ASSERT_EQ(items.size(), qsizetype(std::size(cases)));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(items[i].itemKey(), s(c.key));
    EXPECT_EQ(items[i].itemKey(), purchaseItemKey(c.line.productId, c.line.variantId, c.line.itemName));
    EXPECT_EQ(items[i].itemName(), c.line.itemName.trimmed());
    EXPECT_EQ(items[i].variantId(), c.variant);
    EXPECT_EQ(items[i].amountPaisa(), c.amount);
    EXPECT_EQ(items[i].amountPaisa(), purchaseLineAmount(c.line.ratePaisa, c.line.qty));
    EXPECT_EQ(items[i].supplierPartyId(), std::optional<QString>(s("S")));
    EXPECT_FALSE(items[i].stockMoved());
    EXPECT_EQ(items[i].extraJson(), s("[]"));
  }
}

TEST_F(PurchaseLineWrites, AnEditedLineTakesTheDetailsOfAnOldLineOfItsItemEachOnce) {
  const QString extras = s(R"([{"label":"Lot","type":"text","value":"A7"}])");
  PurchaseLine first = line("P", nullptr, "Item P", 1, 100);
  first.condition = s("old");
  first.status = s("pending");
  first.extraJson = extras;
  PurchaseLine second = line("P", nullptr, "Item P", 2, 100);
  second.condition = s("new");
  PurchaseLine rice = line(nullptr, nullptr, "Rice", 1, 500);
  rice.status = s("pending");
  const QString bill = addBill({first, second, rice});
  const auto before = allLines(bill);
  ASSERT_EQ(before.size(), 3);

  step(60);
  PurchaseEdit e;
  e.purchaseId = bill;
  e.actorUserId = s("u");
  e.date = clockNow();
  PurchaseLine plainRice = line(nullptr, nullptr, " rice ", 2, 500);
  PurchaseLine ownRice = line(nullptr, nullptr, "Rice", 1, 500);
  ownRice.condition = s("new");  // brings a detail of its own: takes none of the old ones
  // Three lines of P: the first two take the old lines' details in the order they were
  // written, the third finds none left.
  e.items = QList<PurchaseLine>{line("P", nullptr, "Item P", 3, 100), line("P", nullptr, "Item P", 1, 100),
                                line("P", nullptr, "Item P", 1, 100), ownRice, plainRice};
  for (const auto& l : *e.items) e.amountPaisa += l.amountPaisa();
  ASSERT_TRUE(repo->editPurchase(e));

  // The new set of items takes ids of its own (each begins with its place in the set), so
  // the old lines stay apart from it, trashed, and each set reads in the order it was written.
  QList<db::PurchaseItem> trashed, after;
  for (const auto& l : allLines(bill)) (l.deletedAt() ? trashed : after) << l;
  ASSERT_EQ(trashed.size(), 3);
  ASSERT_EQ(after.size(), 5);
  for (qsizetype i = 0; i < 3; ++i) {
    EXPECT_EQ(trashed[i].id(), before[i].id()) << i;
    EXPECT_EQ(trashed[i].deletedBy(), std::optional<QString>(s("u")));
    EXPECT_EQ(trashed[i].condition(), before[i].condition());
    EXPECT_EQ(trashed[i].status(), before[i].status());
    EXPECT_EQ(trashed[i].extraJson(), before[i].extraJson());
  }
  struct Expected {
    std::optional<QString> condition, status;
    QString extra;
  };
  const Expected expected[] = {
      {s("old"), s("pending"), extras},
      {s("new"), std::nullopt, s("[]")},
      {std::nullopt, std::nullopt, s("[]")},
      {s("new"), std::nullopt, s("[]")},
      {std::nullopt, s("pending"), s("[]")},
  };
  for (qsizetype i = 0; i < 5; ++i) {
    const db::PurchaseItem& l = after[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(l.condition(), expected[i].condition);
    EXPECT_EQ(l.status(), expected[i].status);
    EXPECT_EQ(l.extraJson(), expected[i].extra);
  }
  EXPECT_EQ(after[4].itemKey(), s("rice"));

  // The same items again at other quantities: each line is rewritten in place under its id
  // and keeps the details it holds; nothing more goes to the trash.
  step(60);
  PurchaseEdit again = e;
  again.date = clockNow();
  for (auto& l : *again.items) l.qty = *l.qty + 1;
  again.amountPaisa = 0;
  for (const auto& l : *again.items) again.amountPaisa += l.amountPaisa();
  ASSERT_TRUE(repo->editPurchase(again));
  const auto rewritten = allLines(bill);
  ASSERT_EQ(rewritten.size(), 8);
  QList<db::PurchaseItem> live;
  for (const auto& l : rewritten)
    if (!l.deletedAt()) live << l;
  ASSERT_EQ(live.size(), 5);
  for (qsizetype i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(live[i].id(), after[i].id());
    EXPECT_EQ(live[i].qty(), (*again.items)[i].qty);
    EXPECT_EQ(live[i].condition(), expected[i].condition);
    EXPECT_EQ(live[i].status(), expected[i].status);
    EXPECT_EQ(live[i].extraJson(), expected[i].extra);
  }
}

TEST_F(PurchaseLineWrites, TheLinesFollowTheirBillsSupplierAndDay) {
  const QString bill = addBill({line("P", nullptr, "Item P", 1, 100), line(nullptr, nullptr, "Rice", 1, 500)});
  PurchaseEdit replace;
  replace.purchaseId = bill;
  replace.actorUserId = s("u");
  replace.date = clockNow();
  replace.items = QList<PurchaseLine>{line(nullptr, nullptr, "Rice", 2, 500)};
  replace.amountPaisa = 1000;
  ASSERT_TRUE(repo->editPurchase(replace));

  // Re-dated without new lines: the live line takes the new day.
  PurchaseEdit redate;
  redate.purchaseId = bill;
  redate.actorUserId = s("u");
  redate.date = clockNow().addDays(-3);
  redate.amountPaisa = 1000;
  ASSERT_TRUE(repo->editPurchase(redate));
  const QDateTime day = localMidnight(clockNow().addDays(-3));
  for (const auto& l : allLines(bill))
    if (!l.deletedAt()) {
      EXPECT_EQ(l.purchaseDate(), day);
    }

  // Moved to the open market: every line of the bill, trashed ones too, loses its supplier.
  ASSERT_TRUE(repo->changePurchaseSupplier(bill, s("u"), std::nullopt, false));
  const auto lines = allLines(bill);
  ASSERT_EQ(lines.size(), 3);
  for (const auto& l : lines) EXPECT_EQ(l.supplierPartyId(), std::nullopt) << l.itemName().toStdString();
  ASSERT_TRUE(repo->changePurchaseSupplier(bill, s("u"), s("S2"), false));
  for (const auto& l : allLines(bill)) EXPECT_EQ(l.supplierPartyId(), std::optional<QString>(s("S2")));
}

}  // namespace plwrites
}  // namespace qirvane
