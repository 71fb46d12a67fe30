// A phone known by its IMEI, in stock once, sold on two devices while apart. After both
// sync, in either order: one sale holds it (the one whose line reached the backend
// first), the other stays with its money and no longer takes it out of stock (a line that
// sold a second phone with it goes on taking that one out), the stock is the phones held
// (0), the other sale's history says the phone was sold on another phone first, and both
// devices and the backend hold the same rows.
#include "core/khata/khata_lines_load.h"
#include "core/l10n/strings.h"
#include "core/logs/history_wording.h"
#include "db/tables/edit_logs.h"

#include "support/phone_sales.h"
#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

const QString kImei = QStringLiteral("356938035643809");

// What the device that sells second does while apart, after its sale.
enum class Then { nothing, deletesItsSale };

struct TrackedCase {
  const char* what;
  Then then;
  int onTwoLine;  // the phones device two's line sells: the one device one sells, and a second
  // Once they met, the sale that gave the phone up has its lines written again on device
  // one as its editor loads them: it still takes out of stock only what it holds.
  bool editedAfter = false;
};

const TrackedCase kTrackedCases[] = {
    {"both devices sell the phone", Then::nothing, 1},
    {"device two sells the phone and deletes that sale", Then::deletesItsSale, 1},
    {"device two sells it with a second phone on one line", Then::nothing, 2},
    {"both devices sell the phone, the other sale's lines written again after", Then::nothing, 1, true},
    {"device two sells it with a second phone, the other sale's lines written again after", Then::nothing, 2, true},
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

  // A phone of its own for each case, each of the codes in stock once, bought for Rs 25,000.
  void newPhone(const QStringList& codes) {
    phone = test::newPhoneProduct(*one.db, owner, biz, codes);
    converge();
    units = query::queryMapped<QString>(
        one.db->connection(), QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ? ORDER BY lot_code"),
        [](const sqlite::Statement& st) { return st.text(0); }, phone);
    unit = units.value(0);
  }

  // A sale on the khata given of the phones given (the first alone by default); answers the entry.
  QString sell(Device& d, const QString& khata, qint64 paisa, int phones = 1) {
    return test::sellPhones(*d.db, owner, biz, khata, phone, units.mid(0, phones), paisa, kMeetDay);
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

  QString phone, unit;  // the phone both devices sell
  QStringList units;
};

TEST_P(TrackedUnitsMeetTest, OneSaleKeepsThePhoneAndTheOtherKeepsItsMoney) {
  for (const TrackedCase& c : kTrackedCases) {
    SCOPED_TRACE(c.what);
    const QString code = kImei + QString::number(&c - kTrackedCases);
    // A sale written again is its khata's first: the case's sales open khatas of their own.
    QString khataOne = QStringLiteral("k1"), khataTwo = QStringLiteral("k2");
    if (c.editedAfter) {
      khataOne = QStringLiteral("k-sold-%1-one").arg(&c - kTrackedCases);
      khataTwo = QStringLiteral("k-sold-%1-two").arg(&c - kTrackedCases);
      one.db->transaction([&] {
        int n = 500 + int(&c - kTrackedCases) * 2;
        for (const QString& k : {khataOne, khataTwo}) {
          auto row = db::KhatasCompanion::insert(k, biz, QStringLiteral("p2"));
          row.khataNo = ++n;
          OutboxTx(*one.db).insert<db::KhatasTable>(row);
        }
      });
    }
    newPhone(c.onTwoLine == 2 ? QStringList{code, code + QStringLiteral("-b")} : QStringList{code});
    const QString onOne = sell(one, khataOne, 3000000);
    QString onTwo;
    {
      LaterClock later(3000);
      onTwo = sell(two, khataTwo, 3100000 * c.onTwoLine, c.onTwoLine);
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
    if (c.editedAfter) {
      const auto sale = query::queryOne<db::EntriesTable>(one.db->connection(), QStringLiteral("SELECT * FROM entries WHERE id = ?"), other);
      ASSERT_TRUE(sale);
      QList<ProductSaleLine> lines;
      for (const khata::ItemLine& l : khata::openingSaleLines(*one.db, *sale, true)) lines << l.toSaleLine(true);
      StockLedgerPort stock(*one.db);
      EntryRepo(*one.db, LedgerPorts{nullptr, &stock, nullptr}).setKhataProducts(owner, sale->khataId(), lines);
      converge();
      ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    }
    expectSameBooks();
    expectBackendHoldsTheBooks();
    const bool otherLive = c.then == Then::nothing;
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), phone), 0.0, 0.0005);
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT coalesce(SUM(qty), 0) FROM stock_movements WHERE product_id = ? AND deleted_at IS NULL"), phone),
                  0.0, 0.0005);
      EXPECT_EQ(number(*d, QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE product_id = ? AND (status != 'sold' OR deleted_at IS NOT NULL)"), phone),
                0);
      EXPECT_EQ(text(*d, QStringLiteral("SELECT m.entry_id FROM stock_lots l JOIN stock_movements m ON m.id = l.consumed_by_movement_id "
                                        "WHERE l.id = ? AND m.deleted_at IS NULL"),
                     unit)
                    .toStdString(),
                kept.toStdString());
      // The other sale's money stands as it was written: its entry and its line (an entry
      // in the trash keeps its lines).
      EXPECT_EQ(live(*d, QStringLiteral("entries"), other), otherLive);
      const qint64 otherPaisa = oneKeeps ? 3100000 * c.onTwoLine : 3000000;
      EXPECT_EQ(number(*d, QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ?"), other), otherPaisa);
      EXPECT_EQ(number(*d, QStringLiteral("SELECT amount_paisa FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL"), other), otherPaisa);
      // Its line takes out of stock only the phones it still holds, each sold to it, and
      // costs what they cost (Rs 25,000 each), in the profit figures too. The sale that
      // kept the phone costs every phone of its line (device two's line may hold two).
      const int stillHeld = oneKeeps ? c.onTwoLine - 1 : 0;
      const int keptHolds = oneKeeps ? 1 : c.onTwoLine;
      if (otherLive) {
        EXPECT_EQ(number(*d, QStringLiteral("SELECT cost_value_paisa FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL"), other),
                  2500000 * stillHeld);
        EXPECT_EQ(query::scalar<qint64>(d->db->connection(),
                                        QStringLiteral("SELECT SUM(cost_value_paisa) FROM sale_items WHERE entry_id IN (?, ?) AND deleted_at IS NULL"),
                                        kept, other),
                  2500000 * (keptHolds + stillHeld))
            << "the two sales cost the phones taken out of stock, each once";
      }
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT coalesce(SUM(qty), 0) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL"), other),
                  -stillHeld, 0.0005);
      EXPECT_EQ(number(*d, QStringLiteral("SELECT COUNT(*) FROM stock_lots l JOIN stock_movements m ON m.id = l.consumed_by_movement_id "
                                          "AND m.deleted_at IS NULL WHERE m.entry_id = ? AND l.status = 'sold'"),
                       other),
                stillHeld);
      // Its history says why, once, on every device; the sale that kept the phone has no such line.
      const QList<db::EditLog> said = soldFirstLines(*d, other);
      ASSERT_EQ(said.size(), otherLive ? 1 : 0);
      if (otherLive) {
        EXPECT_TRUE(history::historyChange(said[0], Strings::english()).contains(kImei)) << history::historyChange(said[0], Strings::english()).toStdString();
        for (AppLanguage language : {AppLanguage::ur, AppLanguage::hi})
          EXPECT_NE(history::historyChange(said[0], stringsFor(language)), history::historyChange(said[0], Strings::english()));
      }
      EXPECT_TRUE(soldFirstLines(*d, kept).isEmpty());
      // Every line moves its stock as the meeting table's books want: the one that gave the
      // phone up, only the phones it still holds.
      expectSetsFollowTheirRecords(*d);
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), "after the meeting");
    }
    // The backend holds the phones as the devices do.
    for (const QString& u : std::as_const(units)) {
      const QString there = query::scalar<QString>(
          store->db(), QStringLiteral("SELECT json_extract(body, '$.status') || ' ' || json_extract(body, '$.consumed_by_movement_id') "
                                      "FROM rest_stock_lots WHERE row_id = ?"),
          u);
      EXPECT_EQ(there.toStdString(),
                text(one, QStringLiteral("SELECT status || ' ' || consumed_by_movement_id FROM stock_lots WHERE id = ?"), u).toStdString());
    }
  }
}

// A phone bought on a supplier's bill, the bill deleted on one device while the phone was
// sold on the other. The sale stands and keeps the phone, as on one device a bill deleted
// after its phone sold leaves that phone sold: the phone is live and sold to the sale on
// both devices and the backend, the bill and its stock line in the trash, and the stock
// is its live movements.
struct BillCase {
  const char* what;
  bool oneDeletesTheBill;  // else device two deletes it and device one sells the phone
};

const BillCase kBillCases[] = {
    {"the bill deleted here, the phone sold there", true},
    {"the phone sold here, the bill deleted there", false},
};

TEST_P(TrackedUnitsMeetTest, APhoneSoldWhileItsBillWasDeletedStaysSoldToTheSale) {
  for (const BillCase& c : kBillCases) {
    SCOPED_TRACE(c.what);
    const QString code = kImei + QStringLiteral("-bill-") + QString::number(&c - kBillCases);
    const auto [product, bill] = test::newPhoneOnABill(*one.db, owner, biz, addSupplier(one), {code}, kMeetDay);
    phone = product;
    const std::optional<QString> billId = bill.isEmpty() ? std::nullopt : std::optional<QString>(bill);
    ASSERT_TRUE(billId);
    converge();
    units = query::queryMapped<QString>(
        one.db->connection(), QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ?"), [](const sqlite::Statement& st) { return st.text(0); },
        phone);
    ASSERT_EQ(units.size(), 1);
    unit = units[0];
    Device& deleter = c.oneDeletesTheBill ? one : two;
    Device& seller = c.oneDeletesTheBill ? two : one;
    QString sale;
    const auto deleteTheBill = [&] { trashBill(deleter, *billId); };
    const auto sellThePhone = [&] { sale = sell(seller, QStringLiteral("k2"), 3000000); };
    if (c.oneDeletesTheBill) {
      deleteTheBill();
      LaterClock later(3000);
      sellThePhone();
    } else {
      sellThePhone();
      LaterClock later(3000);
      deleteTheBill();
    }
    Device& first = GetParam() == Order::oneFirst ? one : two;
    Device& second = GetParam() == Order::oneFirst ? two : one;
    ASSERT_TRUE(await(first.engine->syncNow(), 60000).ok());
    ASSERT_TRUE(await(second.engine->syncNow(), 60000).ok());
    converge();
    ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    ASSERT_EQ(outboxRows(two), 0);
    expectSameBooks();
    expectBackendHoldsTheBooks();
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_FALSE(live(*d, QStringLiteral("supplier_purchases"), *billId));
      EXPECT_TRUE(live(*d, QStringLiteral("entries"), sale));
      EXPECT_EQ(text(*d, QStringLiteral("SELECT l.status || ' ' || coalesce(l.deleted_at, 'live') || ' ' || m.entry_id FROM stock_lots l JOIN "
                                        "stock_movements m ON m.id = l.consumed_by_movement_id AND m.deleted_at IS NULL WHERE l.id = ?"),
                     unit)
                    .toStdString(),
                ("sold live " + sale).toStdString());
      // The bill's stock line went with it; the sale's stays.
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT coalesce(SUM(qty), 0) FROM stock_movements WHERE product_id = ? AND deleted_at IS NULL"), phone),
                  -1.0, 0.0005);
      EXPECT_NEAR(real(*d, QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), phone), -1.0, 0.0005);
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), "after the meeting");
    }
    const QString there = query::scalar<QString>(
        store->db(),
        QStringLiteral("SELECT json_extract(body, '$.status') || ' ' || coalesce(json_extract(body, '$.deleted_at'), 'live') FROM rest_stock_lots "
                       "WHERE row_id = ?"),
        unit);
    EXPECT_EQ(there.toStdString(), "sold live");
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TrackedUnitsMeetTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace
}  // namespace qirvane::meet_test
