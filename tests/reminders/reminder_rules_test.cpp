/*
 * Checks the reminder date rules: the next due time after a given moment, stepping by calendar
 * months, the no-due marker, and which rows count as my reminders. The tests of nextReminderDue
 * walk case tables under a fixed time zone, because the answers depend on the local calendar. The
 * zone is set before any local time is built, as a local QDateTime takes its meaning from the zone
 * in force.
 */
#include <gtest/gtest.h>

#include "core/reminders/reminder_rules.h"
#include "support/time_zone.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

QDateTime utc(int y, int mo, int d, int h = 9, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

// A stepped result must lie strictly after now, so an occurrence falling exactly on now is passed
// over: daily from 1 March with now at 2 March 09:00 gives 3 March. An anchor still ahead is
// itself the answer. Month steps count from the anchor, not from the last clamped date, so 31
// January gives 28 February and then 31 March again.
TEST(NextReminderDue, StepsFromTheAnchor) {
  test::ScopedTimeZone utcZone("UTC");
  struct Case {
    const char* what;
    QDateTime anchor;
    std::optional<QString> rule;
    QDateTime now;
    std::optional<QDateTime> want;
  };
  // The hour matters in the long-range rows: on 31 May 2025 at 10:00 that day's 09:00 occurrence
  // has just passed, so 30 June comes next.
  const Case cases[] = {
      {"future anchor", utc(2030, 1, 1), u"monthly"_s, utc(2025, 1, 1), utc(2030, 1, 1)},
      {"future anchor daily", utc(2030, 1, 1), u"daily"_s, utc(2025, 1, 1), utc(2030, 1, 1)},
      {"exactly one day back", utc(2025, 3, 1), u"daily"_s, utc(2025, 3, 2), utc(2025, 3, 3)},
      {"weekly", utc(2025, 3, 1), u"weekly"_s, utc(2025, 3, 20), utc(2025, 3, 22)},
      {"31 Jan to Feb", utc(2025, 1, 31), u"monthly"_s, utc(2025, 2, 1), utc(2025, 2, 28)},
      {"31 Jan to Feb leap", utc(2024, 1, 31), u"monthly"_s, utc(2024, 2, 1), utc(2024, 2, 29)},
      {"back to 31 Mar", utc(2025, 1, 31), u"monthly"_s, utc(2025, 3, 1), utc(2025, 3, 31)},
      {"30 Apr", utc(2025, 1, 31), u"monthly"_s, utc(2025, 4, 1), utc(2025, 4, 30)},
      {"many months later", utc(2020, 1, 31), u"monthly"_s, utc(2025, 5, 31, 10), utc(2025, 6, 30)},
      {"29 Feb in a plain year", utc(2024, 2, 29), u"yearly"_s, utc(2024, 3, 1), utc(2025, 2, 28)},
      {"29 Feb back in a leap year", utc(2024, 2, 29), u"yearly"_s, utc(2027, 3, 1), utc(2028, 2, 29)},
      {"unknown rule", utc(2025, 1, 1), u"hourly"_s, utc(2025, 2, 1), std::nullopt},
      {"no rule", utc(2025, 1, 1), std::nullopt, utc(2025, 2, 1), std::nullopt},
      {"estimate corrected over centuries", utc(1900, 1, 31), u"monthly"_s, utc(2025, 5, 31, 10), utc(2025, 6, 30)},
      {"now equals anchor", utc(2025, 3, 1), u"daily"_s, utc(2025, 3, 1), utc(2025, 3, 2)},
  };
  for (const Case& c : cases) {
    const auto got = nextReminderDue(c.anchor, c.rule, c.now);
    // Stops the test on a mismatch, so want is dereferenced below only when it holds a value.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->toUTC(), *c.want) << c.what << " got " << got->toUTC().toString(Qt::ISODate).toStdString();
      // QDateTime equality compares instants, so the local time spec needs a check of its own.
      EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.what;
    }
  }
}

// Daily and weekly steps count calendar days, not blocks of 24 hours. From 28 March 09:00 in
// London, 72 hours would land on 31 March at 10:00 summer time, while the wanted answer is 09:00.
TEST(NextReminderDue, DaysKeepTheClockTimeAcrossDaylightSavingChanges) {
  test::ScopedTimeZone london("Europe/London");
  const auto local = [](int y, int mo, int d, int h) { return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::LocalTime); };
  struct Case {
    const char* what;
    QDateTime anchor;
    const char* rule;
    QDateTime now;
    QDateTime want;
  };
  const Case cases[] = {
      // Clocks go forward on 30 March 2025 and back on 26 October 2025.
      {"daily into summer time", local(2025, 3, 28, 9), "daily", local(2025, 3, 30, 12), local(2025, 3, 31, 9)},
      {"daily into winter time", local(2025, 10, 24, 9), "daily", local(2025, 10, 26, 12), local(2025, 10, 27, 9)},
      {"weekly into summer time", local(2025, 3, 24, 9), "weekly", local(2025, 3, 25, 9), local(2025, 3, 31, 9)},
      {"weekly into winter time", local(2025, 10, 20, 9), "weekly", local(2025, 10, 21, 9), local(2025, 10, 27, 9)},
      {"daily over many changes", local(2020, 1, 1, 9), "daily", local(2025, 7, 1, 10), local(2025, 7, 2, 9)},
  };
  for (const Case& c : cases) {
    const auto got = nextReminderDue(c.anchor, QString::fromLatin1(c.rule), c.now);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(got->toLocalTime(), c.want) << c.what << " got " << got->toString(Qt::ISODate).toStdString();
    EXPECT_EQ(got->toLocalTime().time(), QTime(9, 0)) << c.what;
  }
}

// The anchor goes in as UTC, yet months must be stepped on the local date. 31 January 02:00 in
// Karachi is 30 January 21:00 UTC; a month added there gives 28 February 21:00 UTC, which is
// already 1 March locally instead of the wanted 28 February.
TEST(NextReminderDue, MonthsAndYearsKeepTheLocalDayEastOfUtc) {
  test::ScopedTimeZone karachi("Asia/Karachi");  // UTC+5: 00:30 local is 19:30 UTC the day before
  const auto local = [](int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
  };
  struct Case {
    const char* what;
    QDateTime anchor;
    const char* rule;
    QDateTime now;
    QDateTime want;
  };
  const Case cases[] = {
      {"1st at 00:30 monthly", local(2025, 1, 1, 0, 30), "monthly", local(2025, 1, 15, 12, 0), local(2025, 2, 1, 0, 30)},
      {"1st at 00:30 after many months", local(2025, 1, 1, 0, 30), "monthly", local(2025, 9, 2, 0, 0),
       local(2025, 10, 1, 0, 30)},
      {"31st at 02:00 into February", local(2025, 1, 31, 2, 0), "monthly", local(2025, 2, 1, 0, 0),
       local(2025, 2, 28, 2, 0)},
      {"31st at 02:00 back to March", local(2025, 1, 31, 2, 0), "monthly", local(2025, 3, 1, 0, 0),
       local(2025, 3, 31, 2, 0)},
      {"yearly 1 March 04:59", local(2024, 3, 1, 4, 59), "yearly", local(2024, 6, 1, 0, 0), local(2025, 3, 1, 4, 59)},
  };
  for (const Case& c : cases) {
    const auto got = nextReminderDue(c.anchor.toUTC(), QString::fromLatin1(c.rule), c.now);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(got->toLocalTime(), c.want) << c.what << " got " << got->toLocalTime().toString(Qt::ISODate).toStdString();
  }
}

// A negative step can cross years: 13 months before January 2025 is December 2023. A day the
// target month lacks becomes that month's last day.
TEST(CalendarMonths, ClampAndNegativeSteps) {
  EXPECT_EQ(addCalendarMonths(utc(2025, 3, 31), -1), utc(2025, 2, 28));
  EXPECT_EQ(addCalendarMonths(utc(2025, 1, 15), -13), utc(2023, 12, 15));
  EXPECT_EQ(addCalendarMonths(utc(2025, 12, 31), 2), utc(2026, 2, 28));
  EXPECT_EQ(addCalendarMonths(utc(2100, 1, 29), 1), utc(2100, 2, 28));  // 2100 is not a leap year
  EXPECT_EQ(addCalendarMonths(utc(2000, 1, 29), 1), utc(2000, 2, 29));
  const QDateTime ms = utc(2025, 1, 10).addMSecs(250);
  EXPECT_EQ(addCalendarMonths(ms, 1), utc(2025, 2, 10));  // milliseconds are dropped
}

// The marker is recognised by range, not by equality: one second past 1 January 2999 00:00 UTC
// already counts, while that instant itself does not.
TEST(NoDueMarker, ReservedLastYear) {
  EXPECT_TRUE(isNoDueSentinel(kNoDueAt()));
  EXPECT_EQ(kNoDueAt(), utc(2999, 12, 31, 0));
  EXPECT_FALSE(isNoDueSentinel(utc(2999, 1, 1, 0)));
  EXPECT_TRUE(isNoDueSentinel(utc(2999, 1, 1, 0).addSecs(1)));
  EXPECT_FALSE(isNoDueSentinel(utc(2025, 6, 1)));
}

// Each refusal changes one argument of the accepted call, so each of the three conditions is shown
// to matter alone.
TEST(MyReminder, OnlyUntaggedLiveNotesToSelf) {
  EXPECT_TRUE(isMyReminderRow(u"self"_s, std::nullopt, std::nullopt));
  EXPECT_FALSE(isMyReminderRow(u"self"_s, std::nullopt, utc(2025, 1, 1)));
  EXPECT_FALSE(isMyReminderRow(u"self"_s, u"loan"_s, std::nullopt));
  EXPECT_FALSE(isMyReminderRow(u"khata"_s, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace qirvane
