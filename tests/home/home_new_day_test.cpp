// The home left open across midnight: every view of it that counts from today moves
// on to the new day by itself, with no change of rows to set it off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>

#include <functional>
#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/common/home/home_calls.h"
#include "features/common/home/home_live_cards.h"
#include "features/home/home_balances.h"
#include "features/home/home_screen.h"
#include "support/background_reads.h"
#include "support/test_env.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The last day of a month, so that "this month" moves on as well.
const QDate kDay(2026, 3, 31);

TEST(ClockStep, MarksAndDays) {
  test::ScopedTimeZone zone("Asia/Karachi");
  const QDateTime at(kDay, QTime(23, 57, 40));
  ScopedVirtualTime time(at.toMSecsSinceEpoch());
  ProviderContainer container;
  // 23:57:40 reads as 23:55: a step is the latest five-minute mark at or before now.
  EXPECT_EQ(container.read(clockStepProvider).value().step, QDateTime(kDay, QTime(23, 55)));
  QList<QDateTime> steps;
  QList<QDate> days;
  QObject context;
  onClockStep(container, &context, [&](const ClockStep& s) { steps << s.step; });
  onNewDay(container, &context, [&](const QDate& d) { days << d; });
  time.advance(2 * 60 * 1000);  // 23:59:40: still the same step
  EXPECT_TRUE(steps.isEmpty());
  time.advance(11 * 60 * 1000);  // 00:10:40 on the next day
  // A jump over several marks reports each of them in order, not just the latest, while the one
  // midnight among them gives one new day.
  EXPECT_EQ(steps, (QList<QDateTime>{QDateTime(kDay.addDays(1), QTime(0, 0)), QDateTime(kDay.addDays(1), QTime(0, 5)),
                                     QDateTime(kDay.addDays(1), QTime(0, 10))}));
  EXPECT_EQ(days, QList<QDate>{kDay.addDays(1)});
}

class HomeNewDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/home_new_day.sqlite"_s, u"day"_s);
    // The fixture keeps ownership of the database: the shared pointer has a deleter that does
    // nothing, so dropping the container doesn't free it. TearDown therefore lets the container go
    // first and closes the database after it.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'o', 'Shop', 'PKR', 0, 0)");
    // One customer due today at 09:00, one due tomorrow at 09:00, and money received
    // on each of the two days.
    const QDate days[] = {kDay, kDay.addDays(1)};
    // Customer 0 belongs to the first day with 1000 paisa received, customer 1 to the next with
    // 2000, so the amount shows which day a total was counted from. The ids build on each other:
    // p0 gives kp0 and ep0.
    for (int i = 0; i < 2; ++i) {
      const QString p = u"p%1"_s.arg(i);
      run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', 'customer', ?, 0, 0)", p,
          u"Customer %1"_s.arg(i));
      run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at, "
          "due_date, balance_paisa) VALUES (?, 'biz', ?, ?, 1, 0, 0, 0, ?, 5000)",
          u"k"_s + p, p, i + 1, toUnixSeconds(localMidnight(days[i]).addSecs(9 * 3600)));
      run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
          "VALUES (?, 'biz', ?, 'received', ?, ?, 0, 0)",
          u"e"_s + p, u"k"_s + p, (i + 1) * 1000, toUnixSeconds(localMidnight(days[i])));
    }
    container->read(appModeProvider).set(appmode::kShopkeeper);
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
    // Set before any home is built, so that its totals cover a single day and must change at
    // midnight.
    container->read(userPrefsProvider).set(u"home_period"_s, u"today"_s);
  }
  void TearDown() override {
    container.reset();
    if (db) db->close();
  }
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  // Members are set up in the order written, so the zone holds before the next line turns the
  // local time 23:58 into a moment, and both stand before SetUp opens the database.
  test::ScopedTimeZone zone{"Asia/Karachi"};
  ScopedVirtualTime time{QDateTime(kDay, QTime(23, 58)).toMSecsSinceEpoch()};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(HomeNewDayTest, OpenViewsMoveOnAtMidnight) {
  HomeScreen home(*container);
  home.resize(390, 844);
  home.show();
  // A few rounds of events and rendering let the home build its blocks before findChild looks for
  // the calling list and the balances.
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    home.renderNow();
  }
  HomeCallsSection late(*container, u"biz"_s, u"PKR"_s, 0);
  late.setFilter(u"overdue"_s);
  HomeProfitCard profit(*container, false);
  // These pointers are read again after midnight, so the test also relies on the home keeping the
  // same blocks and refreshing them in place.
  auto* calls = home.findChild<HomeCallsSection*>();
  auto* balances = home.findChild<HomeBalancesBlock*>();
  ASSERT_NE(calls, nullptr);
  ASSERT_NE(balances, nullptr);
  ASSERT_EQ(calls->filter(), u"today"_s);

  // Joins the party ids of all rows, in spite of the name: p1 therefore means that p1 is the only
  // row, and an empty text means no rows.
  const auto firstRow = [](HomeCallsSection* section) {
    const QList<HomeCallRow*> rows = section->findChildren<HomeCallRow*>();
    QStringList ids;
    for (HomeCallRow* r : rows) ids << r->item().partyId;
    return ids.join(u',');
  };
  struct Case {
    const char* view;
    std::function<QString()> shown;
    QString before, after;
  };
  // On 31 March p0 is due today and nobody is late; on 1 April p1 is due and p0 has become late.
  // The profit line has one point per day of the month so far, which is why 31 falls to 1.
  const Case cases[] = {
      {"calling list, Today", [&] { return firstRow(calls); }, u"p0"_s, u"p1"_s},
      {"calling list, Late", [&] { return firstRow(&late); }, QString(), u"p0"_s},
      {"period totals of Today", [&] { return QString::number(balances->totals().inPaisa); }, u"1000"_s, u"2000"_s},
      {"collected today", [&] { return QString::number(balances->collectedToday()); }, u"1000"_s, u"2000"_s},
      {"profit of this month: its days", [&] { return QString::number(profit.line().size()); }, u"31"_s, u"1"_s},
  };
  // The views read the database in the background, so what they show is compared only once those
  // reads have ended.
  ASSERT_TRUE(test::settleBackgroundReads());
  for (const Case& c : cases) EXPECT_EQ(c.shown(), c.before) << c.view;
  time.advance(3 * 60 * 1000);  // 00:01 on the next day; nothing in the rows changed
  ASSERT_TRUE(test::settleBackgroundReads());
  for (const Case& c : cases) EXPECT_EQ(c.shown(), c.after) << c.view;
}

// A promised call shows from the first five-minute mark at or after its time, while
// the list stays open.
TEST_F(HomeNewDayTest, APromiseShowsAtTheNextFiveMinuteMark) {
  time.setNow(QDateTime(kDay.addDays(1), QTime(10, 1)).toMSecsSinceEpoch());
  // Clears the due dates from SetUp, which could put customers in the list by themselves; the
  // promise is then the only reason for a row.
  run("UPDATE khatas SET due_date = NULL");
  run("INSERT INTO call_logs (id, business_id, khata_id, party_id, outcome, next_call_at, called_at, created_at, updated_at) "
      "VALUES ('c1', 'biz', 'kp0', 'p0', 'promised', ?, 0, 0, 0)",
      toUnixSeconds(QDateTime(kDay.addDays(1), QTime(10, 3))));
  HomeCallsSection calls(*container, u"biz"_s, u"PKR"_s, 0);
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(calls.rowCount(), 0);
  time.advance(3 * 60 * 1000);  // 10:04: the promise's time has come, the step has not
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(calls.rowCount(), 0);
  // 10:05 is the first mark at or after 10:03. No row was written since the list was built, so the
  // clock step alone must bring the call in.
  time.advance(60 * 1000);  // 10:05
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(calls.rowCount(), 1);
}

}  // namespace
}  // namespace qirvane
