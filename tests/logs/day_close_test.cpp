/*
 * Checks the two calculations behind the day-close history: folding a list of edit logs into money
 * totals, and turning a named period into a range of local time. The first test feeds JSON
 * snapshots through dayCloseFromLogs and compares whole totals. The second puts fixed moments
 * through rangeFor under several time zones and compares the range ends with Qt's own day starts.
 * The two tests share no state.
 */
#include <gtest/gtest.h>
#include <limits>

#include "core/logs/day_close.h"
#include "core/util/time_util.h"
#include "support/time_zone.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// The snapshot after the change comes first and the one before it second, so an edit from 5000 to
// 4000 reads logOf("edit", rec4000, rec5000).
EditLogTexts logOf(const char* action, std::optional<QString> after, std::optional<QString> before = std::nullopt) {
  return {QString::fromLatin1(action), std::move(after), std::move(before)};
}

TEST(DayClose, FoldsEntryLogs) {
  const QString rec5000 = u"{\"type\":\"received\",\"amount_paisa\":5000}"_s;
  const QString rec4000 = u"{\"type\":\"received\",\"amount_paisa\":4000}"_s;
  const QString gave5000 = u"{\"type\":\"gave\",\"amount_paisa\":5000}"_s;
  // The fraction is deliberate: the totals below expect 2000, so a fractional amount is cut, not
  // rounded up to 2001.
  const QString gave2000 = u"{\"type\":\"gave\",\"amount_paisa\":2000.9}"_s;
  struct Case {
    const char* what;
    std::vector<EditLogTexts> logs;
    DayCloseTotals want;
  };
  // Wanted totals are received, gave and the number of logs counted. A change adds its after side
  // and takes off its before side: received 5000 edited to gave 5000 yields -5000 and 5000. A
  // settlement on either side drops the log from the count too, while an unreadable log still
  // counts with no money. In the saturating case the second gave would pass the qint64 maximum and
  // stays there; removing the most negative received amount would also pass it and is held the
  // same way.
  const std::vector<Case> cases = {
      {"empty", {}, {0, 0, 0}},
      {"two creates", {logOf("create", rec5000), logOf("create", gave2000)}, {5000, 2000, 2}},
      {"edit amount", {logOf("edit", rec4000, rec5000)}, {-1000, 0, 1}},
      {"edit type", {logOf("edit", gave5000, rec5000)}, {-5000, 5000, 1}},
      {"delete with before only", {logOf("delete", std::nullopt, rec5000)}, {-5000, 0, 1}},
      {"restore", {logOf("restore", rec5000)}, {5000, 0, 1}},
      {"settlement after", {logOf("create", u"{\"type\":\"received\",\"amount_paisa\":5000,\"settlement\":\"s1\"}"_s)}, {0, 0, 0}},
      {"settlement before", {logOf("edit", rec4000, u"{\"settlement\":{\"id\":1},\"amount_paisa\":1}"_s)}, {0, 0, 0}},
      {"null settlement counts as none", {logOf("create", u"{\"type\":\"received\",\"amount_paisa\":7,\"settlement\":null}"_s)}, {7, 0, 1}},
      {"unreadable", {logOf("create", u"{oops"_s, u"[1,2]"_s)}, {0, 0, 1}},
      {"other action", {logOf("archive", rec5000)}, {0, 0, 1}},
      {"missing amount", {logOf("create", u"{\"type\":\"received\"}"_s)}, {0, 0, 1}},
      {"large integer kept exact", {logOf("create", u"{\"type\":\"received\",\"amount_paisa\":9007199254740993}"_s)},
       {9007199254740993LL, 0, 1}},
      // Amounts from other devices cannot wrap or overflow the totals.
      {"beyond the signed range", {logOf("create", u"{\"type\":\"received\",\"amount_paisa\":18446744073709551615}"_s)},
       {0, 0, 1}},
      {"sum saturates",
       {logOf("create", u"{\"type\":\"gave\",\"amount_paisa\":9223372036854775807}"_s),
        logOf("create", u"{\"type\":\"gave\",\"amount_paisa\":9223372036854775807}"_s),
        logOf("delete", std::nullopt, u"{\"type\":\"received\",\"amount_paisa\":-9223372036854775808}"_s)},
       {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(dayCloseFromLogs(c.logs), c.want) << c.what;
  // Net is received less gave: 5000 - 2000 = 3000.
  EXPECT_EQ(dayCloseFromLogs({logOf("create", rec5000), logOf("create", gave2000)}).netPaisa(), 3000);
}

// The history counts the shop's days, the computer's local days that the Day Book, the
// ledger and the home count in, in every zone and on both sides of midnight.
TEST(DayClose, PeriodsInTheShopsDays) {
  const char* zones[] = {"Asia/Karachi", "Asia/Kolkata", "Asia/Dubai", "UTC"};
  const struct {
    QDate date;
    QTime time;
  } moments[] = {{QDate(2024, 3, 5), QTime(23, 59)}, {QDate(2024, 3, 6), QTime(0, 1)},
                 {QDate(2024, 12, 31), QTime(23, 59)}, {QDate(2025, 1, 1), QTime(0, 1)}};
  for (const char* zone : zones) {
    // The zone must be set before the moments below are built, because Qt::LocalTime and
    // startOfDay() work in the local zone.
    const test::ScopedTimeZone tz(zone);
    for (const auto& m : moments) {
      SCOPED_TRACE(testing::Message() << zone << " " << m.date.toString(Qt::ISODate).toStdString() << " "
                                      << m.time.toString().toStdString());
      const QDateTime now(m.date, m.time, Qt::LocalTime);
      const QDateTime dayBookToday = localMidnight(now);  // the day the Day Book shows
      const QDateTime start = m.date.startOfDay();
      // Fatal on mismatch, since the expectations below measure from start.
      ASSERT_EQ(dayBookToday, start);
      const LogRange today = rangeFor(LogPeriod::today, now);
      EXPECT_EQ(today.from, start);
      EXPECT_EQ(today.to, m.date.addDays(1).startOfDay());
      EXPECT_TRUE(today.contains(now));
      EXPECT_FALSE(today.contains(start.addSecs(-60)));  // the last minute of yesterday
      const LogRange yesterday = rangeFor(LogPeriod::yesterday, now);
      EXPECT_EQ(yesterday.from, m.date.addDays(-1).startOfDay());
      EXPECT_EQ(yesterday.to, start);
      // Week and month are rolling spans that include today, 7 and 30 days long: on 2024-03-05 the
      // week starts on 2024-02-28.
      EXPECT_EQ(rangeFor(LogPeriod::thisWeek, now).from, m.date.addDays(-6).startOfDay());
      EXPECT_EQ(rangeFor(LogPeriod::thisMonth, now).from, m.date.addDays(-29).startOfDay());
      EXPECT_EQ(rangeFor(LogPeriod::thisMonth, now).to, today.to);
      // Both custom dates are included, so the same date twice spans one full day, whatever now
      // is.
      const LogRange oneDay = rangeFor(LogPeriod::custom, now, QDate(2024, 3, 1), QDate(2024, 3, 1));
      EXPECT_EQ(oneDay.from, QDate(2024, 3, 1).startOfDay());
      EXPECT_EQ(oneDay.to, QDate(2024, 3, 2).startOfDay());
    }
  }
  EXPECT_EQ(rangeFor(LogPeriod::all, QDateTime::currentDateTime()).from, std::nullopt);
  // With one of its dates absent, a custom period has neither end set, not just the absent one.
  const LogRange half = rangeFor(LogPeriod::custom, QDateTime::currentDateTime(), QDate(2025, 3, 1), std::nullopt);
  EXPECT_FALSE(half.from || half.to);
}

}  // namespace
}  // namespace qirvane
