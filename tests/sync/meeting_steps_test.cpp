// The meeting after a pull runs in short steps with the event loop turning between them.
// Cut off after its first step (the device closed), it ends on the next start's pull with
// the books of a meeting that ran whole; a user's write between two steps stands, as the
// step after it reads the record again.
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/derived_rows.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/clock.h"
#include "db/kept_figures.h"
#include "db/tables/khatas.h"

#include "two_devices.h"

namespace qirvane {
namespace meeting_steps {

using test::await;
using test::Device;

const QDateTime kDay = QDateTime(QDate(2026, 3, 9), QTime(0, 0));
const QString kCash = QStringLiteral("w-cash");
const QString kBank = QStringLiteral("w-bank");

enum class Order { oneFirst, twoFirst };

// The system clock moved on: device two's writes while apart come after device one's.
class LaterClock : public Clock {
 public:
  explicit LaterClock(qint64 ms) : ms_(ms) { Clock::setCurrent(this); }
  ~LaterClock() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + ms_; }

 private:
  qint64 ms_;
};

class MeetingStepsTest : public test::TwoDevicesTest, public ::testing::WithParamInterface<Order> {
 public:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    for (const auto& [id, name] : {std::pair{kCash, "Cash box"}, std::pair{kBank, "Bank"}}) {
      NewWallet w;
      w.actorUserId = owner;
      w.businessId = biz;
      w.kind = QStringLiteral("bank");
      w.name = QString::fromLatin1(name);
      w.id = id;
      WalletRepo(*one.db).createWallet(w);
    }
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    one.db->transaction([&] {
      auto k = db::KhatasCompanion::insert(QStringLiteral("k1"), biz, QStringLiteral("p1"));
      k.khataNo = 1;
      OutboxTx(*one.db).insert<db::KhatasTable>(k);
    });
    converge();
  }
  void TearDown() override {
    sync::setDerivedRowsStepRecords(0);
    sync::setDerivedRowsStepObserver({});
  }

  QString addEntry(Device& d, const QString& type, qint64 paisa, const QString& wallet) {
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = paisa;
    a.businessId = biz;
    a.date = kDay;
    a.khataId = QStringLiteral("k1");
    a.type = type;
    a.legs = QList<WalletLeg>{{wallet, paisa}};
    a.notify = false;
    const auto r = EntryRepo(*d.db).addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }
  void editEntry(Device& d, const QString& id, qint64 paisa) {
    EditEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = paisa;
    a.date = kDay;
    a.entryId = id;
    a.notify = false;
    a.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{kCash, paisa}});
    EXPECT_EQ(EntryRepo(*d.db).editEntry(a), LedgerResult::Written);
  }
  void trashEntry(Device& d, const QString& id) { EXPECT_EQ(EntryRepo(*d.db).moveToTrash(id, owner, false, false), LedgerResult::Written); }
  QString addExpense(Device& d, qint64 paisa) {
    const auto id = ExpenseRepo(*d.db).add(owner, paisa, biz, std::nullopt, kDay, std::nullopt, QList<WalletLeg>{{kCash, paisa}},
                                           QStringLiteral("Rent"), std::nullopt, std::nullopt);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editExpense(Device& d, const QString& id, qint64 paisa) {
    ExpenseEdit e;
    e.amountPaisa = paisa;
    e.expenseDate = kDay;
    e.legs = QList<WalletLeg>{{kCash, paisa}};
    e.walletId = kCash;
    e.note = QStringLiteral("Rent");
    e.queueApproval = false;
    EXPECT_TRUE(ExpenseRepo(*d.db).edit(id, owner, e));
  }
  QString addStaffLine(Device& d, qint64 paisa) {
    EmployeeRepo repo(*d.db);
    NewEmployee e;
    e.name = QStringLiteral("Bilal");
    e.salaryPaisa = 3000000;
    const QString staff = repo.createEmployee(owner, biz, e);
    AddTxnArgs a;
    a.legs = {{kCash, paisa}};
    a.queueApproval = false;
    const auto id = repo.addTxn(owner, paisa, biz, *repo.getEmployee(staff), EmployeeTxnKind::salaryPaid, kDay, a);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editStaffLine(Device& d, const QString& id, qint64 paisa) {
    EmployeeRepo repo(*d.db);
    const auto line = repo.getTxn(id);
    ASSERT_TRUE(line);
    EXPECT_TRUE(repo.editTxn(owner, paisa, *repo.getEmployee(line->employeeId()), std::nullopt, kDay, *line, std::nullopt, {{kCash, paisa}}));
  }
  static qint64 number(Device& d, const QString& sql, const QString& arg) { return query::scalar<qint64>(d.db->connection(), sql, arg); }
  bool live(Device& d, const QString& table, const QString& id) {
    return number(d, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id = ? AND deleted_at IS NULL").arg(table), id) == 1;
  }

  // Both devices hold the same rows (but for when a khata's and a party's row were last
  // touched: an entry added touches them on its own device only).
  void expectSameBooks() {
    for (const sync::SyncTableEntry& tbl : sync::syncTables()) {
      const bool touched = tbl.table == QLatin1String("khatas") || tbl.table == QLatin1String("parties");
      const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(tbl.table, tbl.idColumn());
      auto rowsIn = [&](Device& d) {
        QStringList out;
        auto st = d.db->connection().prepareUncached(sql);
        while (st.step()) {
          auto wire = tbl.def->ops->rowWire(st);
          if (touched) wire.erase("updated_at");
          out << fromStd(wire.dump());
        }
        return out;
      };
      EXPECT_EQ(rowsIn(one).join(QLatin1Char('\n')).toStdString(), rowsIn(two).join(QLatin1Char('\n')).toStdString()) << tbl.table.toStdString();
    }
  }
  // Each record with legs holds those of its state: its amount while it wants legs, none
  // in the trash; every wallet is the sum of its live legs.
  void expectLegsFollowTheirRecords(Device& d) {
    for (const sync::LegSourceKind& kind : sync::legSourceKinds()) {
      SCOPED_TRACE(kind.table.toStdString());
      auto st = d.db->connection().prepareUncached(
          QStringLiteral("SELECT r.id, (%1), (%2), (SELECT coalesce(SUM(t.amount_paisa), 0) FROM wallet_transactions t WHERE t.source = ?1 AND "
                         "t.source_id = r.id AND t.deleted_at IS NULL), (SELECT COUNT(*) FROM wallet_transactions t WHERE t.source = ?1 AND "
                         "t.source_id = r.id) FROM %3")
              .arg(kind.wants, kind.amount, kind.from));
      st.bindAll(kind.source);
      while (st.step()) {
        if (st.i64(4) == 0) continue;  // a record that never held legs
        EXPECT_EQ(st.i64(3), st.i64(1) != 0 ? st.i64(2) : 0) << st.text(0).toStdString();
      }
    }
    EXPECT_EQ(query::scalar<qint64>(d.db->connection(),
                                    QStringLiteral("SELECT COUNT(*) FROM wallets w WHERE balance_paisa != opening_paisa + (SELECT "
                                                   "coalesce(SUM(CASE t.direction WHEN 'in' THEN t.amount_paisa ELSE -t.amount_paisa END), 0) "
                                                   "FROM wallet_transactions t WHERE t.wallet_id = w.id AND t.deleted_at IS NULL)")),
              0)
        << "a wallet that is not the sum of its legs";
  }

  struct Records {
    QStringList bothEdited;  // payments edited on both devices
    QString editedTrashed, trashedEdited, expense, staffLine;
  };

  // Records of several kinds, changed on both devices while apart; the first device syncs.
  Records changedApart() {
    Records r;
    for (int i = 0; i < 3; ++i) r.bothEdited << addEntry(one, QStringLiteral("gave"), 5000 + i, kCash);
    r.editedTrashed = addEntry(one, QStringLiteral("received"), 2000, kBank);
    r.trashedEdited = addEntry(one, QStringLiteral("received"), 3000, kCash);
    r.expense = addExpense(one, 3000);
    r.staffLine = addStaffLine(one, 10000);
    converge();
    for (int i = 0; i < 3; ++i) editEntry(one, r.bothEdited[i], 7000 + i);
    editEntry(one, r.editedTrashed, 2500);
    trashEntry(one, r.trashedEdited);
    editExpense(one, r.expense, 3500);
    editStaffLine(one, r.staffLine, 11000);
    {
      LaterClock later(3000);
      for (int i = 0; i < 3; ++i) editEntry(two, r.bothEdited[i], 9000 + i);
      trashEntry(two, r.editedTrashed);
      editEntry(two, r.trashedEdited, 3300);
      editExpense(two, r.expense, 4000);
      editStaffLine(two, r.staffLine, 12000);
    }
    Device& first = GetParam() == Order::oneFirst ? one : two;
    EXPECT_TRUE(await(first.engine->syncNow(), 60000).ok());
    return r;
  }
  Device& second() { return GetParam() == Order::oneFirst ? two : one; }

  // The books after both settle: the same on both devices and the backend, each record's
  // legs and sets those of its version, every figure its recomputation.
  void expectSettledBooks() {
    converge();
    ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    ASSERT_EQ(outboxRows(two), 0);
    expectSameBooks();
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_FALSE(sync::derivedRowsMeetingUnderWay(*d->db));
      expectLegsFollowTheirRecords(*d);
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), "after the meeting");
    }
  }
};

TEST_P(MeetingStepsTest, AMeetingCutOffAfterItsFirstStepEndsOnTheNextStartWithTheSameBooks) {
  const Records r = changedApart();
  // The second device's pull meets one record a step and closes after the first step.
  sync::setDerivedRowsStepRecords(1);
  int steps = 0;
  sync::setDerivedRowsStepObserver([&] { return ++steps < 1; });
  Device& d = second();
  await(d.engine->syncNow(), 60000);
  EXPECT_EQ(steps, 1);
  ASSERT_TRUE(sync::derivedRowsMeetingUnderWay(*d.db)) << "the meeting ended in its first step";
  // The device closes and starts again: the meeting goes on from the file.
  const QString name = &d == &one ? QStringLiteral("one") : QStringLiteral("two");
  d.engine.reset();
  d.db.reset();
  d = device(name);
  sync::setDerivedRowsStepObserver({});
  ASSERT_TRUE(sync::derivedRowsMeetingUnderWay(*d.db));
  // Its first pull after the start, with nothing new to bring, ends the meeting; once
  // what it put back in the trash has gone up (its second sync), the device's own books
  // are right before the other device meets anything again.
  ASSERT_TRUE(await(d.engine->syncNow(), 60000).ok());
  EXPECT_FALSE(sync::derivedRowsMeetingUnderWay(*d.db));
  ASSERT_TRUE(await(d.engine->syncNow(), 60000).ok());
  expectLegsFollowTheirRecords(d);
  kept_figures::expectEveryFigureRecomputed(d.db->connection(), "after the meeting ended");
  expectSettledBooks();
  for (Device* dev : {&one, &two}) {
    SCOPED_TRACE(dev == &one ? "device one" : "device two");
    for (const QString& id : r.bothEdited) EXPECT_TRUE(live(*dev, QStringLiteral("entries"), id));
    // The trash holds against an edit in both orders.
    EXPECT_FALSE(live(*dev, QStringLiteral("entries"), r.editedTrashed));
    EXPECT_FALSE(live(*dev, QStringLiteral("entries"), r.trashedEdited));
    EXPECT_EQ(number(*dev, QStringLiteral("SELECT COUNT(*) FROM employee_txns WHERE employee_id = (SELECT employee_id FROM employee_txns "
                                          "WHERE id = ?) AND deleted_at IS NULL"),
                     r.staffLine),
              1);
  }
}

TEST_P(MeetingStepsTest, AUsersEditBetweenTwoStepsStandsOverTheVersionPulled) {
  const Records r = changedApart();
  Device& d = second();
  const QString last = r.bothEdited.last();
  // Between the first two steps the user edits a payment the meeting has not reached.
  sync::setDerivedRowsStepRecords(1);
  int steps = 0;
  sync::setDerivedRowsStepObserver([&] {
    if (++steps == 1) editEntry(d, last, 12345);
    return true;
  });
  ASSERT_TRUE(await(d.engine->syncNow(), 60000).ok());
  EXPECT_GT(steps, 1);
  sync::setDerivedRowsStepObserver({});
  expectSettledBooks();
  for (Device* dev : {&one, &two}) {
    SCOPED_TRACE(dev == &one ? "device one" : "device two");
    EXPECT_EQ(number(*dev, QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ?"), last), 12345);
    EXPECT_EQ(number(*dev, QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM wallet_transactions WHERE source = 'entry' AND source_id = ? "
                                          "AND deleted_at IS NULL"),
                     last),
              12345);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, MeetingStepsTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace meeting_steps
}  // namespace qirvane
