// One phone known by its IMEI, the only one in stock, sold on two devices while apart.
// After both sync, in either order: one sale holds it (the one whose line reached the
// backend first), the other stays with its money and no longer takes it out of stock,
// the stock is the units held (0), its history says the phone was sold on another
// device first, and both devices and the backend hold the same rows.
#include "core/l10n/strings.h"
#include "core/logs/history_wording.h"
#include "db/tables/edit_logs.h"

#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

const QString kImei = QStringLiteral("356938035643809");

// What the device that sells second does while apart, after its sale.
enum class Then { nothing, deletesItsSale };

struct TrackedCase {
  const char* what;
  Then then;
};

const TrackedCase kTrackedCases[] = {
    {"both devices sell the phone", Then::nothing},
    {"device two sells the phone and deletes that sale", Then::deletesItsSale},
};

class TrackedUnitsMeetTest : public TwoDevicesMeetTest {
 public:
  void SetUp() override {
    TwoDevicesMeetTest::SetUp();
    one.db->transaction([&] {
      OutboxTx(*one.db).insert<db::PartiesTable>(
          db::PartiesCompanion::insert(QStringLiteral("p2"), biz, QStringLiteral("customer"), QStringLiteral("Bilal")));
      auto k = db::KhatasCompanion::insert(QStringLiteral("k2"), biz, QStringLiteral("p2"));
      k.khataNo = 2;
      OutboxTx(*one.db).insert<db::KhatasTable>(k);
    });
    converge();
  }

  // A phone of its own for each case: one unit in stock, bought for Rs 25,000.
  void newPhone(const QString& code) {
    NewProduct p;
    p.actorUserId = owner;
    p.businessId = biz;
    p.name = QStringLiteral("Phone");
    p.pricePaisa = 3000000;
    p.trackUnits = true;
    p.openingStock = 1;
    p.openingUnitCostPaisa = 2500000;
    p.openingUnits = {LotUnit{code}};
    phone = ProductRepo(*one.db).createProduct(p);
    converge();
    unit = query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ?"), phone);
  }

  // A sale of the phone on the khata given; answers the entry.
  QString sell(Device& d, const QString& khata, qint64 paisa) {
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = paisa;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = khata;
    a.type = QStringLiteral("gave");
    a.notify = false;
    ProductSaleLine line;
    line.productId = phone;
    line.name = QStringLiteral("Phone");
    line.qty = 1;
    line.unitPricePaisa = paisa;
    line.lotIds = {unit};
    a.productLines = {line};
    StockLedgerPort stock(*d.db);
    const auto r = EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }

  static QString text(Device& d, const QString& sql, const QString& arg) { return query::scalar<QString>(d.db->connection(), sql, arg); }
  static double real(Device& d, const QString& sql, const QString& arg) { return query::scalar<double>(d.db->connection(), sql, arg); }

  // The lines of the history that say the phone went to another sale first.
  static QList<db::EditLog> soldFirstLines(Device& d, const QString& entry) {
    QList<db::EditLog> out;
    for (const db::EditLog& l : query::queryList<db::EditLogsTable>(
             d.db->connection(), QStringLiteral("SELECT * FROM edit_logs WHERE entry_id = ? AND action = 'edit'"), entry))
      if (history::historyChange(l, Strings::english()).contains(QStringLiteral("another phone first"))) out << l;
    return out;
  }

  QString phone, unit;
};

TEST_P(TrackedUnitsMeetTest, OneSaleKeepsThePhoneAndTheOtherKeepsItsMoney) {
  for (const TrackedCase& c : kTrackedCases) {
    SCOPED_TRACE(c.what);
    newPhone(kImei + QString::number(&c - kTrackedCases));
    const QString onOne = sell(one, QStringLiteral("k1"), 3000000);
    QString onTwo;
    {
      LaterClock later(3000);
      onTwo = sell(two, QStringLiteral("k2"), 3100000);
      if (c.then == Then::deletesItsSale) trashSale(two, onTwo);
    }
    Device& first = GetParam() == Order::oneFirst ? one : two;
    Device& second = GetParam() == Order::oneFirst ? two : one;
    ASSERT_TRUE(await(first.engine->syncNow(), 60000).ok());
    ASSERT_TRUE(await(second.engine->syncNow(), 60000).ok());
    // The backend's stamps of both sales as they reached it, before the meeting takes one back.
    const auto landed = [&](const QString& entry) {
      return query::scalar<qint64>(second.db->connection(), QStringLiteral("SELECT server_updated_at FROM stock_movements WHERE entry_id = ?"), entry);
    };
    const qint64 oneLanded = landed(onOne), twoLanded = landed(onTwo);
    converge();
    ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    ASSERT_EQ(outboxRows(two), 0);
    expectSameBooks();
    expectBackendHoldsTheBooks();

    // The sale that keeps the phone: of those live, the one whose line reached the backend
    // first; two that reached it within one second (as the devices keep its stamps) go by
    // their movements' ids.
    const auto movementOf = [&](const QString& entry) {
      return text(one, QStringLiteral("SELECT id FROM stock_movements WHERE entry_id = ?"), entry);
    };
    const bool oneFirst = oneLanded != twoLanded ? GetParam() == Order::oneFirst : movementOf(onOne) < movementOf(onTwo);
    const bool oneKeeps = c.then == Then::deletesItsSale || oneFirst;
    const QString kept = oneKeeps ? onOne : onTwo;
    const QString other = oneKeeps ? onTwo : onOne;
    const bool otherLive = c.then == Then::nothing;
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), phone), 0.0, 0.0005);
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT coalesce(SUM(qty), 0) FROM stock_movements WHERE product_id = ? AND deleted_at IS NULL"), phone),
                  0.0, 0.0005);
      EXPECT_EQ(text(*d, QStringLiteral("SELECT status FROM stock_lots WHERE id = ?"), unit), QStringLiteral("sold"));
      EXPECT_EQ(text(*d, QStringLiteral("SELECT m.entry_id FROM stock_lots l JOIN stock_movements m ON m.id = l.consumed_by_movement_id "
                                        "WHERE l.id = ? AND m.deleted_at IS NULL"),
                     unit)
                    .toStdString(),
                kept.toStdString());
      // The other sale's money stands as it was written: its entry and its line (an entry
      // in the trash keeps its lines).
      EXPECT_EQ(live(*d, QStringLiteral("entries"), other), otherLive);
      const qint64 otherPaisa = oneKeeps ? 3100000 : 3000000;
      EXPECT_EQ(number(*d, QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ?"), other), otherPaisa);
      EXPECT_EQ(number(*d, QStringLiteral("SELECT amount_paisa FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL"), other), otherPaisa);
      EXPECT_EQ(number(*d, QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL"), other), 0);
      // Its history says why, once, on every device; the sale that kept the phone has no such line.
      const QList<db::EditLog> said = soldFirstLines(*d, other);
      ASSERT_EQ(said.size(), otherLive ? 1 : 0);
      if (otherLive) {
        EXPECT_TRUE(history::historyChange(said[0], Strings::english()).contains(kImei)) << history::historyChange(said[0], Strings::english()).toStdString();
        for (AppLanguage language : {AppLanguage::ur, AppLanguage::hi})
          EXPECT_NE(history::historyChange(said[0], stringsFor(language)), history::historyChange(said[0], Strings::english()));
      }
      EXPECT_TRUE(soldFirstLines(*d, kept).isEmpty());
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), "after the meeting");
    }
    // The backend holds the phone as the devices do.
    const QString there = query::scalar<QString>(
        store->db(), QStringLiteral("SELECT json_extract(body, '$.status') || ' ' || json_extract(body, '$.consumed_by_movement_id') "
                                    "FROM rest_stock_lots WHERE row_id = ?"),
        unit);
    EXPECT_EQ(there.toStdString(),
              text(one, QStringLiteral("SELECT status || ' ' || consumed_by_movement_id FROM stock_lots WHERE id = ?"), unit).toStdString());
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TrackedUnitsMeetTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace
}  // namespace qirvane::meet_test
