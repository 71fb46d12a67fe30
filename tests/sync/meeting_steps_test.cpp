// The meeting after a pull runs in short steps with the event loop turning between them.
// Cut off after its first step (the device closed), it ends on the next start's pull with
// the books of a meeting that ran whole; a user's write between two steps stands, as the
// step after it reads the record again.
#include "core/sync/derived_rows.h"
#include "core/sync/derived_rows_parts.h"

#include <QMetaObject>
#include <QTemporaryDir>

#include <atomic>

#include "two_devices_meet.h"

namespace qirvane {
namespace meeting_steps {

using meet_test::kMeetBank;
using meet_test::kMeetCash;
using meet_test::LaterClock;
using meet_test::Order;
using test::await;
using test::Device;

// The meeting table's devices and writers, with the meeting's steps set back after each test.
class MeetingStepsTest : public meet_test::TwoDevicesMeetTest {
 public:
  void TearDown() override {
    sync::setDerivedRowsStepRecords(0);
    sync::setDerivedRowsStepObserver({});
    sync::setPageStoredObserver({});
    sync::setDerivedReconcileEnabled(true);
    TwoDevicesMeetTest::TearDown();
  }

  struct Records {
    QStringList bothEdited;  // payments edited on both devices
    QString editedTrashed, trashedEdited, expense, staffLine;
  };

  // Records of several kinds, changed on both devices while apart; the first device syncs.
  Records changedApart() {
    Records r;
    for (int i = 0; i < 3; ++i) r.bothEdited << addEntry(one, QStringLiteral("gave"), 5000 + i, {{kMeetCash, 5000 + i}});
    r.editedTrashed = addEntry(one, QStringLiteral("received"), 2000, {{kMeetBank, 2000}});
    r.trashedEdited = addEntry(one, QStringLiteral("received"), 3000, {{kMeetCash, 3000}});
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

  // A device started again on its file after the program ended: its first pulls bring
  // nothing new and meet what the last run stored; then both settle, and neither device
  // keeps the entry trashed against an edit.
  void expectMetOnTheNextStart(Device& d, const Records& r) {
    ASSERT_TRUE(await(d.engine->syncNow(), 60000).ok());
    ASSERT_TRUE(await(d.engine->syncNow(), 60000).ok());
    expectLegsFollowTheirRecords(d);
    kept_figures::expectEveryFigureRecomputed(d.db->connection(), "after the meeting on the next start");
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM derived_rows_unmet")), 0) << "the pages met are no longer marked";
    expectSettledBooks();
    for (Device* dev : {&one, &two}) {
      SCOPED_TRACE(dev == &one ? "device one" : "device two");
      EXPECT_FALSE(live(*dev, QStringLiteral("entries"), r.editedTrashed));
      EXPECT_FALSE(live(*dev, QStringLiteral("entries"), r.trashedEdited));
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

// The program ends after the pull stored its pages and before its meeting began (killed,
// crashed): what the pull had noted was in memory only. On the next start the pages'
// marks in the file bring those records to the meeting after its first pull.
TEST_P(MeetingStepsTest, AProgramEndedBeforeItsMeetingBeganMeetsWhatItsPullStoredOnTheNextStart) {
  const Records r = changedApart();
  Device& d = second();
  // The pull stores its pages and its notes go with the program, before any step.
  sync::setDerivedReconcileEnabled(false);
  await(d.engine->syncNow(), 60000);
  const QString name = &d == &one ? QStringLiteral("one") : QStringLiteral("two");
  d.engine.reset();
  d.db.reset();
  sync::setDerivedReconcileEnabled(true);
  d = device(name);
  EXPECT_FALSE(sync::derivedRowsMeetingUnderWay(*d.db));
  // Its first pull after the start brings nothing new and meets what the last one stored.
  expectMetOnTheNextStart(d, r);
}

// A pulled page is committed a moment before its rows are noted for the meeting. A meeting
// that begins in that moment (a push's, or a pull's between its steps) does not hold the
// page's notes, so the page keeps its mark; when the program ends before the meeting after
// it, the next start meets what the page stored.
TEST_P(MeetingStepsTest, APageStoredAsAMeetingBeganMeetsOnTheNextStartWhenTheProgramEndsBeforeItsOwnMeeting) {
  const Records r = changedApart();
  Device& d = second();
  const QString heldTable = QStringLiteral("entries");
  std::atomic<bool> held{false};
  sync::setPageStoredObserver([&](const QString& table) {
    if (table != heldTable || held.exchange(true)) return;
    // On the page's thread, its rows committed and not yet noted: a meeting runs whole on
    // the UI thread, and the program ends before the next one (what the pull notes from
    // here on goes with it).
    QMetaObject::invokeMethod(
        d.engine.get(),
        [&] {
          sync::reconcileDerivedRows(*d.db, owner);
          sync::setDerivedReconcileEnabled(false);
        },
        Qt::BlockingQueuedConnection);
  });
  await(d.engine->syncNow(), 60000);
  sync::setPageStoredObserver({});
  ASSERT_TRUE(held.load()) << "no page of " << heldTable.toStdString() << " was pulled";
  EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM derived_rows_unmet WHERE tbl = ?"), heldTable), 1)
      << "the page's mark went with a meeting that never held its notes";
  const QString name = &d == &one ? QStringLiteral("one") : QStringLiteral("two");
  d.engine.reset();
  d.db.reset();
  sync::setDerivedReconcileEnabled(true);
  d = device(name);
  expectMetOnTheNextStart(d, r);
  for (Device* dev : {&one, &two}) {
    SCOPED_TRACE(dev == &one ? "device one" : "device two");
    for (const QString& id : r.bothEdited)
      EXPECT_EQ(number(*dev, QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'entry' AND source_id = ? AND deleted_at IS NULL"), id),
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

// A failed step drops every page's mark, while the notes of a page stored during it wait in
// memory for the next meeting. A page stored after that keeps its mark when the next
// meeting takes those notes: its own are not among them yet.
TEST(UnmetMarksTest, APageStoredAfterAFailedStepDroppedTheMarksKeepsItsMarkUntilItsNotesMeet) {
  QTemporaryDir dir;
  auto db = AppDb::openFile(dir.filePath(QStringLiteral("unmet-marks.sqlite")));
  sqlite::Connection& c = db->connection();
  Payload row;
  row.set(QStringLiteral("id"), "e1").set(QStringLiteral("server_updated_at"), "2027-01-02T10:00:00Z");
  const qint64 noted = sync::markPulledPageUnmet(c, QStringLiteral("entries"), {row});
  sync::meet::clearAllUnmetMarks(*db);
  const qint64 later = sync::markPulledPageUnmet(c, QStringLiteral("entries"), {row});
  EXPECT_GT(later, noted);
  sync::meet::Pulled pulled;
  pulled.unmet.insert(QStringLiteral("entries"), noted);
  sync::meet::takeUnmetMarks(*db, pulled);
  sync::meet::clearTakenUnmetMarks(*db);
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM derived_rows_unmet WHERE tbl = 'entries'")), 1)
      << "the later page's mark went with notes that were not its own";
}

INSTANTIATE_TEST_SUITE_P(BothOrders, MeetingStepsTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace meeting_steps
}  // namespace qirvane
