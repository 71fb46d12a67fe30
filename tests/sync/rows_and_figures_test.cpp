// A payment that reaches a device from another reaches its screens with the balances it
// moves: whoever is told that the books changed (as every watched read is) finds the
// khata's Paid, its Remaining and the customer's balance agreeing, at every telling,
// whether the row came with a pull or live over the channel, added, edited or trashed.
#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <ostream>
#include <vector>

#include "core/db/change_bus.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/entry_repo.h"
#include "core/sync/realtime_service.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"
#include "proxied_two_devices.h"
#include "pulled_khata_figures.h"
#include "two_devices.h"

namespace qirvane {
namespace {

using test::AnswerProxy;
using test::await;
using test::Device;
using test::TwoDevicesTest;

const QDateTime kToldDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));
const QString kToldKhata = QStringLiteral("k1");
const QString kToldPayment = QStringLiteral("k1-paid");

// The figures a khata's page and its customer's show.
using ToldFigures = test::KhataFigures;

ToldFigures toldFiguresOf(Device& d) { return test::khataFiguresOf(d, kToldKhata, QStringLiteral("p1")); }

enum class PaymentArrives { withAPull, live };
struct PaymentCase {
  const char* name;
  std::function<void(Device&)> write;  // on the sending device
  qint64 paidAfter;
  PaymentArrives arrives;
  const char* row = "k1-paid";  // the entry a live frame brings
};

void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

class RowsAndFiguresTest : public TwoDevicesTest, public ::testing::WithParamInterface<PaymentCase> {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kToldKhata, biz, QStringLiteral("p1")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kToldKhata, QStringLiteral("gave"), 45125, kToldDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(kToldPayment, biz, kToldKhata, QStringLiteral("received"), 35000, kToldDay));
    });
    converge();
    ASSERT_EQ(toldFiguresOf(two).paid, 35000);
    ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
  }
};

// Every telling of the bus on the receiving device, with the figures read at that moment.
TEST_P(RowsAndFiguresTest, EveryTellingOfTheReceivingDeviceFindsPaidAndRemainingAgreeing) {
  const PaymentCase& c = GetParam();
  // Read as a screen reads: again after each change of the tables it reads.
  test::Tellings<ToldFigures> tellings(two, [&] { return toldFiguresOf(two); });
  std::vector<ToldFigures>& told = tellings.told;
  ASSERT_EQ(told.size(), 1u);
  c.write(one);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
  if (c.arrives == PaymentArrives::withAPull) {
    ASSERT_TRUE(await(two.engine->pull(), 60000).ok());
  } else {
    TableQuery q;
    q.table = QStringLiteral("entries");
    q.filters << RowFilter::eq(QStringLiteral("id"), QString::fromLatin1(c.row));
    Payload row = await(one.client->select(q)).first();
    // A later second than the version the receiving device holds, as a frame of a later
    // change is (a frame of the same second waits for the pull).
    const QDateTime stamp = *parseIsoLenient(row.str(QStringLiteral("server_updated_at")));
    row.set(QStringLiteral("server_updated_at"), isoUtc(stamp.addSecs(1)));
    RealtimeService rt(*two.client, *two.engine);
    await(rt.onChange(QStringLiteral("entries"), QStringLiteral("UPDATE"), row));
    rt.unsubscribe();
  }
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u) << "the receiving device was never told";
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, c.paidAfter) << told.back().text();
  EXPECT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
}

using RowsAndFiguresOfARefusalTest = RowsAndFiguresTest;

void addToldPayment(Device& d) {
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::EntriesTable>(
        db::EntriesCompanion::insert(QStringLiteral("k1-paid-2"), QStringLiteral("biz-1"), kToldKhata, QStringLiteral("received"), 1500, kToldDay));
  });
}
void editToldPayment(Device& d, qint64 paisa) {
  d.db->transaction([&] {
    db::EntriesCompanion e;
    e.id = kToldPayment;
    e.amountPaisa = paisa;
    e.updatedAt = now();
    OutboxTx(*d.db).update<db::EntriesTable>(e);
  });
}
void trashToldPayment(Device& d) {
  d.db->transaction([&] { OutboxTx(*d.db).softDelete<db::EntriesTable>(kToldPayment, QStringLiteral("actor")); });
}

INSTANTIATE_TEST_SUITE_P(
    TheWaysAPaymentArrives, RowsAndFiguresTest,
    ::testing::Values(
        PaymentCase{"AddedWithAPull", addToldPayment, 36500, PaymentArrives::withAPull},
        PaymentCase{"EditedWithAPull", [](Device& d) { editToldPayment(d, 36500); }, 36500, PaymentArrives::withAPull},
        PaymentCase{"TrashedWithAPull", [](Device& d) { trashToldPayment(d); }, 0, PaymentArrives::withAPull},
        PaymentCase{"AddedLive", addToldPayment, 36500, PaymentArrives::live, "k1-paid-2"},
        PaymentCase{"EditedLive", [](Device& d) { editToldPayment(d, 36500); }, 36500, PaymentArrives::live},
        PaymentCase{"TrashedLive", [](Device& d) { trashToldPayment(d); }, 0, PaymentArrives::live}),
    [](const ::testing::TestParamInfo<PaymentCase>& info) { return std::string(info.param.name); });

// The other figures this device keeps from rows (a product's stock, a wallet's balance, a
// supplier's owed) agree with their lines at every telling when a line of theirs comes
// live, added, edited, moved to another owner or trashed: each figure beside the sum its
// lines give, for every owner the row may touch.
struct KeptFigure {
  qint64 kept = 0;
  qint64 lines = 0;
  friend bool operator==(const KeptFigure&, const KeptFigure&) = default;
};
using KeptFigures = std::vector<KeptFigure>;

std::string textOf(const KeptFigures& fs) {
  std::string out;
  for (const KeptFigure& f : fs) out += "kept " + std::to_string(f.kept) + " lines " + std::to_string(f.lines) + "; ";
  return out;
}
bool agree(const KeptFigures& fs) {
  return std::all_of(fs.begin(), fs.end(), [](const KeptFigure& f) { return f.kept == f.lines; });
}

KeptFigures stockOf(Device& d) {
  KeptFigures out;
  for (const char* product : {"pr1", "pr2"}) {
    auto& c = d.db->connection();
    // Stock is kept in thousandths: compared as whole thousandths.
    out.push_back({query::scalar<qint64>(c, QStringLiteral("SELECT CAST(ROUND(stock_cached * 1000) AS INTEGER) FROM products WHERE id = ?"),
                                         QString::fromLatin1(product)),
                   query::scalar<qint64>(c, QStringLiteral("SELECT CAST(ROUND(COALESCE(SUM(qty), 0) * 1000) AS INTEGER) FROM stock_movements "
                                                           "WHERE product_id = ? AND deleted_at IS NULL AND reason IS NOT 'revalue'"),
                                         QString::fromLatin1(product))});
  }
  return out;
}
KeptFigures walletsOf(Device& d) {
  KeptFigures out;
  for (const char* wallet : {"w1", "w2"}) {
    auto& c = d.db->connection();
    out.push_back({query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), QString::fromLatin1(wallet)),
                   query::scalar<qint64>(c, QStringLiteral("SELECT w.opening_paisa + COALESCE((SELECT SUM(CASE t.direction WHEN 'in' THEN "
                                                           "t.amount_paisa ELSE -t.amount_paisa END) FROM wallet_transactions t WHERE "
                                                           "t.wallet_id = w.id AND t.deleted_at IS NULL), 0) FROM wallets w WHERE w.id = ?"),
                                         QString::fromLatin1(wallet))});
  }
  return out;
}
KeptFigures owedOf(Device& d) {
  KeptFigures out;
  for (const char* party : {"s1", "s2"}) {
    auto& c = d.db->connection();
    out.push_back({query::scalar<qint64>(c, QStringLiteral("SELECT owed_paisa FROM supplier_accounts WHERE party_id = ?"), QString::fromLatin1(party)),
                   query::scalar<qint64>(c, QStringLiteral("SELECT COALESCE((SELECT SUM(amount_paisa) FROM supplier_purchases WHERE "
                                                           "supplier_party_id = ?1 AND deleted_at IS NULL), 0) - COALESCE((SELECT "
                                                           "SUM(amount_paisa) FROM supplier_payments WHERE supplier_party_id = ?1 AND "
                                                           "deleted_at IS NULL), 0)"),
                                         QString::fromLatin1(party))});
  }
  return out;
}

struct KeptCase {
  const char* name;
  const char* table;
  const char* row;
  std::function<void(Device&)> write;  // on the sending device
  KeptFigures (*figures)(Device&);
  qint64 firstLinesAfter;  // the first owner's lines once the row is in
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

const QString kKeptBiz = QStringLiteral("biz-1");

void addMovement(Device& d, const char* id, const char* product, double qty) {
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::StockMovementsTable>(
        db::StockMovementsCompanion::insert(QString::fromLatin1(id), kKeptBiz, QString::fromLatin1(product), qty, QStringLiteral("adjust")));
  });
}
void addLeg(Device& d, const char* id, const char* wallet, const char* direction, qint64 paisa) {
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::WalletTransactionsTable>(db::WalletTransactionsCompanion::insert(
        QString::fromLatin1(id), kKeptBiz, QString::fromLatin1(wallet), QString::fromLatin1(direction), paisa, kToldDay, QStringLiteral("manual")));
  });
}
void addSupplierPayment(Device& d, const char* id, const char* party, qint64 paisa) {
  d.db->transaction([&] {
    db::SupplierPaymentsCompanion others;
    others.supplierPartyId = QString::fromLatin1(party);
    others.direction = QStringLiteral("out");
    OutboxTx(*d.db).insert<db::SupplierPaymentsTable>(
        db::SupplierPaymentsCompanion::insert(QString::fromLatin1(id), kKeptBiz, kToldDay, paisa, others));
  });
}
template <typename Table, typename Companion>
void edit(Device& d, Companion c) {
  c.updatedAt = now();
  d.db->transaction([&] { OutboxTx(*d.db).update<Table>(c); });
}
template <typename Table>
void trash(Device& d, const char* id) {
  d.db->transaction([&] { OutboxTx(*d.db).softDelete<Table>(QString::fromLatin1(id), QStringLiteral("actor")); });
}

class RowsAndKeptFiguresTest : public TwoDevicesTest, public ::testing::WithParamInterface<KeptCase> {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      for (const char* p : {"pr1", "pr2"})
        tx.insert<db::ProductsTable>(db::ProductsCompanion::insert(QString::fromLatin1(p), biz, QString::fromLatin1(p)));
      for (const char* w : {"w1", "w2"})
        tx.insert<db::WalletsTable>(db::WalletsCompanion::insert(QString::fromLatin1(w), biz, QStringLiteral("cash"), QString::fromLatin1(w)));
      for (const char* s : {"s1", "s2"}) {
        tx.insert<db::PartiesTable>(db::PartiesCompanion::insert(QString::fromLatin1(s), biz, QStringLiteral("supplier"), QString::fromLatin1(s)));
        tx.insert<db::SupplierAccountsTable>(
            db::SupplierAccountsCompanion::insert(QStringLiteral("acc-") + QString::fromLatin1(s), biz, QString::fromLatin1(s)));
      }
      tx.insert<db::SupplierPurchasesTable>(db::SupplierPurchasesCompanion::insert(QStringLiteral("buy-1"), biz, kToldDay, 20000,
                                                                                   [] {
                                                                                     db::SupplierPurchasesCompanion o;
                                                                                     o.supplierPartyId = QStringLiteral("s1");
                                                                                     return o;
                                                                                   }()));
    });
    addMovement(one, "mv-1", "pr1", 10);
    addLeg(one, "leg-1", "w1", "in", 5000);
    addSupplierPayment(one, "pay-1", "s1", 3000);
    converge();
    const KeptFigures f = GetParam().figures(two);
    ASSERT_NE(f.front().lines, 0) << textOf(f);
    ASSERT_TRUE(agree(f)) << textOf(f);
  }
};

TEST_P(RowsAndKeptFiguresTest, EveryTellingOfTheReceivingDeviceFindsTheKeptFigureAgreeingWithItsLines) {
  const KeptCase& c = GetParam();
  test::Tellings<KeptFigures> tellings(two, [&] { return c.figures(two); });
  std::vector<KeptFigures>& told = tellings.told;
  ASSERT_EQ(told.size(), 1u);
  c.write(one);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
  TableQuery q;
  q.table = QString::fromLatin1(c.table);
  q.filters << RowFilter::eq(QStringLiteral("id"), QString::fromLatin1(c.row));
  Payload row = await(one.client->select(q)).first();
  // A frame of a later change than the version the receiving device holds.
  const QDateTime stamp = *parseIsoLenient(row.str(QStringLiteral("server_updated_at")));
  row.set(QStringLiteral("server_updated_at"), isoUtc(stamp.addSecs(1)));
  RealtimeService rt(*two.client, *two.engine);
  await(rt.onChange(q.table, QStringLiteral("UPDATE"), row));
  rt.unsubscribe();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u) << "the receiving device was never told";
  for (const KeptFigures& f : told) EXPECT_TRUE(agree(f)) << textOf(f);
  EXPECT_EQ(told.back().front().lines, c.firstLinesAfter) << textOf(told.back());
  EXPECT_TRUE(agree(c.figures(two))) << textOf(c.figures(two));
}

INSTANTIATE_TEST_SUITE_P(
    TheLinesThatArriveLive, RowsAndKeptFiguresTest,
    ::testing::Values(
        KeptCase{"StockMovementAdded", "stock_movements", "mv-2", [](Device& d) { addMovement(d, "mv-2", "pr1", -3.5); }, stockOf, 6500},
        KeptCase{"StockMovementMovedToAnotherProduct", "stock_movements", "mv-1",
                 [](Device& d) {
                   db::StockMovementsCompanion m;
                   m.id = QStringLiteral("mv-1");
                   m.productId = QStringLiteral("pr2");
                   edit<db::StockMovementsTable>(d, m);
                 },
                 stockOf, 0},
        KeptCase{"WalletLegAdded", "wallet_transactions", "leg-2", [](Device& d) { addLeg(d, "leg-2", "w1", "out", 1200); }, walletsOf, 3800},
        KeptCase{"WalletLegMovedToAnotherWallet", "wallet_transactions", "leg-1",
                 [](Device& d) {
                   db::WalletTransactionsCompanion t;
                   t.id = QStringLiteral("leg-1");
                   t.walletId = QStringLiteral("w2");
                   edit<db::WalletTransactionsTable>(d, t);
                 },
                 walletsOf, 0},
        KeptCase{"WalletLegTrashed", "wallet_transactions", "leg-1", [](Device& d) { trash<db::WalletTransactionsTable>(d, "leg-1"); },
                 walletsOf, 0},
        KeptCase{"SupplierPaymentAdded", "supplier_payments", "pay-2", [](Device& d) { addSupplierPayment(d, "pay-2", "s1", 4000); }, owedOf,
                 13000},
        KeptCase{"SupplierPaymentEdited", "supplier_payments", "pay-1",
                 [](Device& d) {
                   db::SupplierPaymentsCompanion p;
                   p.id = QStringLiteral("pay-1");
                   p.amountPaisa = 7000;
                   edit<db::SupplierPaymentsTable>(d, p);
                 },
                 owedOf, 13000},
        KeptCase{"SupplierPurchaseTrashed", "supplier_purchases", "buy-1", [](Device& d) { trash<db::SupplierPurchasesTable>(d, "buy-1"); },
                 owedOf, -3000}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A push answered late stores the backend's copy of the row it pushed (here trashed by
// the other device meanwhile): the screens learn of it with the balances rebuilt after
// it, not with the balance of the edit it replaced, whether the push is a run's (the
// pull after it rebuilds) or one of its own, as at sign-out or a trash.
struct AnsweredCase {
  const char* name;
  QCoro::Task<SyncReport> (*push)(SyncEngine&);
};

void PrintTo(const AnsweredCase& c, std::ostream* os) { *os << c.name; }

class AnsweredRowsAndFiguresTest : public test::ProxiedTwoDevicesTest, public ::testing::WithParamInterface<AnsweredCase> {
 protected:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kToldKhata, biz, QStringLiteral("p1")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kToldKhata, QStringLiteral("gave"), 45125, kToldDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(kToldPayment, biz, kToldKhata, QStringLiteral("received"), 35000, kToldDay));
    });
    convergeMoving();
  }
};

TEST_P(AnsweredRowsAndFiguresTest, TheBackendsCopyStoredByALateAnswerIsToldWithTheBalancesItMoves) {
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
  // The devices keep the backend's stamps in whole seconds: the trash below must read as
  // newer than the version device two edits.
  ASSERT_TRUE(test::nextWholeSecond());

  proxy->onNext(AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/entries"));
  ASSERT_EQ(test::editPaymentTo(two, owner, kToldPayment, 36500, kToldDay), LedgerResult::Written);
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();

  test::Tellings<ToldFigures> tellings(two, [&] { return toldFiguresOf(two); });
  std::vector<ToldFigures>& told = tellings.told;
  auto run = GetParam().push(*two.engine);
  ASSERT_TRUE(test::eventually([&] { return proxy->held() == 1; }));
  ASSERT_EQ(EntryRepo(*one.db).moveToTrash(kToldPayment, owner, false, false), LedgerResult::Written);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());

  const SyncReport r = awaitMoving(std::move(run), 50);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u);
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, 0) << told.back().text();
  EXPECT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
}

// A payment the backend refuses (written into a business the owner may not write) goes
// away from the device that made it when a push of its own takes it back: the screens
// learn of it with the balances rebuilt without it.
TEST_F(RowsAndFiguresOfARefusalTest, APaymentTakenBackIsToldWithTheBalancesWithoutIt) {
  two.db->transaction([&] {
    OutboxTx(*two.db).insert<db::EntriesTable>(
        db::EntriesCompanion::insert(QStringLiteral("k1-refused"), foreignBiz, kToldKhata, QStringLiteral("received"), 1500, kToldDay));
    Phase1Queries(*two.db).recomputeAllBalances();
  });
  ASSERT_EQ(toldFiguresOf(two).paid, 36500);
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();

  test::Tellings<ToldFigures> tellings(two, [&] { return toldFiguresOf(two); });
  std::vector<ToldFigures>& told = tellings.told;
  await(two.engine->pushNow(), 60000);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u);
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, 35000) << told.back().text();
}

INSTANTIATE_TEST_SUITE_P(
    TheWaysAPushGoes, AnsweredRowsAndFiguresTest,
    ::testing::Values(AnsweredCase{"ARun", [](SyncEngine& e) { return e.syncNow(); }},
                      AnsweredCase{"APushOfItsOwn", [](SyncEngine& e) { return e.pushNow(); }}),
    [](const ::testing::TestParamInfo<AnsweredCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane
