#include <gtest/gtest.h>
#include <limits>

#include "core/logs/day_close.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

EditLogTexts logOf(const char* action, std::optional<QString> after, std::optional<QString> before = std::nullopt) {
  return {QString::fromLatin1(action), std::move(after), std::move(before)};
}

TEST(DayClose, FoldsEntryLogs) {
  const QString rec5000 = u"{\"type\":\"received\",\"amount_paisa\":5000}"_s;
  const QString rec4000 = u"{\"type\":\"received\",\"amount_paisa\":4000}"_s;
  const QString gave5000 = u"{\"type\":\"gave\",\"amount_paisa\":5000}"_s;
  const QString gave2000 = u"{\"type\":\"gave\",\"amount_paisa\":2000.9}"_s;
  struct Case {
    const char* what;
    std::vector<EditLogTexts> logs;
    DayCloseTotals want;
  };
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
  EXPECT_EQ(dayCloseFromLogs({logOf("create", rec5000), logOf("create", gave2000)}).netPaisa(), 3000);
}

QDateTime pkUtc(int y, int mo, int d, int h, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

TEST(DayClose, PeriodsInPakistanTime) {
  const QDateTime now = pkUtc(2025, 3, 3, 23, 30);  // already 4 March in Pakistan
  struct Case {
    LogPeriod period;
    std::optional<QDateTime> from, to;
  };
  const Case cases[] = {
      {LogPeriod::all, std::nullopt, std::nullopt},
      {LogPeriod::today, pkUtc(2025, 3, 3, 19), pkUtc(2025, 3, 4, 19)},
      {LogPeriod::yesterday, pkUtc(2025, 3, 2, 19), pkUtc(2025, 3, 3, 19)},
      {LogPeriod::thisWeek, pkUtc(2025, 2, 25, 19), pkUtc(2025, 3, 4, 19)},
      {LogPeriod::thisMonth, pkUtc(2025, 2, 2, 19), pkUtc(2025, 3, 4, 19)},
  };
  for (const Case& c : cases) {
    const LogRange r = rangeFor(c.period, now);
    EXPECT_EQ(r.from, c.from) << int(c.period);
    EXPECT_EQ(r.to, c.to) << int(c.period);
  }
  const LogRange oneDay = rangeFor(LogPeriod::custom, now, QDate(2025, 3, 1), QDate(2025, 3, 1));
  EXPECT_EQ(oneDay.from, pkUtc(2025, 2, 28, 19));
  EXPECT_EQ(oneDay.to, pkUtc(2025, 3, 1, 19));
  EXPECT_TRUE(oneDay.contains(pkUtc(2025, 3, 1, 18, 59)));
  EXPECT_FALSE(oneDay.contains(pkUtc(2025, 3, 1, 19)));
  const LogRange half = rangeFor(LogPeriod::custom, now, QDate(2025, 3, 1), std::nullopt);
  EXPECT_FALSE(half.from || half.to);
  // Just before Pakistan midnight it is still the same Pakistan day.
  EXPECT_EQ(rangeFor(LogPeriod::today, pkUtc(2025, 3, 3, 18, 59)).from, pkUtc(2025, 3, 2, 19));
}

}  // namespace
}  // namespace qirvane
