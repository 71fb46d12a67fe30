// The filter date sheet: preset ranges by calendar (weeks from Sunday, month ends,
// leap years, across years), how a choice comes back (rolling kinds, fixed ranges,
// buckets, cleared), picked ends kept in order and the picker's start clamped.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/l10n/strings.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

const Strings& dsEn() { return stringsFor(AppLanguage::en); }

std::optional<FilterDatePreset> dsPreset(const QString& mode, QDate today, const QString& key) {
  for (const auto& p : filterDatePresets(dsEn(), mode, today))
    if (p.key == key) return p;
  return std::nullopt;
}

TEST(FilterDateSheet, PresetRangesFollowTheCalendar) {
  struct Case {
    const char* mode;
    QDate today;
    const char* key;
    QDate from, to;
  };
  const QDate wed(2024, 5, 15), sun(2024, 5, 12), jan31(2024, 1, 31);
  const QList<Case> cases{
      {"dueWindows", wed, "thisWeek", QDate(2024, 5, 12), QDate(2024, 5, 18)},
      {"dueWindows", sun, "thisWeek", QDate(2024, 5, 12), QDate(2024, 5, 18)},
      {"dueWindows", jan31, "nextMonth", QDate(2024, 2, 1), QDate(2024, 2, 29)},
      {"dueWindows", jan31, "lastMonth", QDate(2023, 12, 1), QDate(2023, 12, 31)},
      {"dueWindows", wed, "month", QDate(2024, 5, 1), QDate(2024, 5, 31)},
      {"dueWindows", QDate(2024, 11, 20), "next3M", QDate(2024, 11, 20), QDate(2025, 1, 31)},
      {"dueWindows", QDate(2024, 2, 10), "last3M", QDate(2023, 12, 1), QDate(2024, 2, 10)},
      {"dueAny", wed, "next30", wed, QDate(2024, 6, 14)},
      {"past", wed, "month", QDate(2024, 5, 1), wed},  // looking back it ends today
      {"past", wed, "last7", QDate(2024, 5, 9), wed},
      {"past", QDate(2024, 3, 1), "yesterday", QDate(2024, 2, 29), QDate(2024, 2, 29)},
      {"past", wed, "thisYear", QDate(2024, 1, 1), wed},
      {"unknown mode reads as past", wed, "today", wed, wed},
      {"calls", wed, "c:7", QDate(2024, 5, 22), QDate(2024, 5, 22)},
      {"calls", wed, "c:-15", QDate(2024, 4, 30), QDate(2024, 4, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.key);
    const auto p = dsPreset(QString::fromUtf8(c.mode), c.today, QString::fromUtf8(c.key));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->from, c.from);
    EXPECT_EQ(p->to, c.to);
  }
  // Buckets carry no dates; each mode has its own chips.
  const auto late = filterDatePresets(dsEn(), QStringLiteral("late"), wed);
  ASSERT_EQ(late.size(), 6);
  EXPECT_EQ(late[0].bucket, QStringLiteral("overdue"));
  EXPECT_FALSE(late[0].from);
  EXPECT_EQ(filterDatePresets(dsEn(), QStringLiteral("dueAny"), wed).size(), 9);
  EXPECT_EQ(filterDatePresets(dsEn(), QStringLiteral("past"), wed).size(), 8);
  EXPECT_EQ(dsPreset(QStringLiteral("calls"), wed, QStringLiteral("c:3"))->label, QStringLiteral("Next 3 days"));
}

TEST(FilterDateSheet, WhatComesBack) {
  const QDate today(2024, 5, 15);
  auto sheet = [&](FilterDateSheetArgs a) {
    a.firstDate = QDate(2015, 1, 1);
    a.lastDate = QDate(2100, 1, 1);
    return std::make_unique<FilterDateSheet>(dsEn(), a, today);
  };
  FilterDateSheetArgs rolling;
  rolling.rolling = true;
  {
    auto s = sheet(rolling);
    s->pickPreset(QStringLiteral("today"));
    EXPECT_EQ(s->result(), (FilterDateResult{QStringLiteral("today"), {}, {}, {}}));
    s->pickPreset(QStringLiteral("last7"));
    EXPECT_EQ(s->result(), (FilterDateResult{QStringLiteral("custom"), QDate(2024, 5, 9), today, {}}));
    s->pickPreset(QStringLiteral("all"));
    EXPECT_EQ(s->result().kind, QStringLiteral("all"));
    s->clearDates();
    EXPECT_EQ(s->result(), FilterDateResult{});
    EXPECT_EQ(s->summary(), QStringLiteral("No dates picked — this filter stays off"));
  }
  {
    auto s = sheet({});  // not rolling: today is a fixed day
    s->pickPreset(QStringLiteral("today"));
    EXPECT_EQ(s->result(), (FilterDateResult{QStringLiteral("custom"), today, today, {}}));
  }
  {
    // A stored rolling month opens as its dates with the chip selected.
    FilterDateSheetArgs a = rolling;
    a.initialChoice = QStringLiteral("month");
    auto s = sheet(a);
    EXPECT_EQ(s->choice(), QStringLiteral("month"));
    EXPECT_EQ(s->from(), QDate(2024, 5, 1));
    EXPECT_EQ(s->to(), today);
  }
  {
    FilterDateSheetArgs a;
    a.mode = QStringLiteral("late");
    a.initialBucket = QStringLiteral("veryLate");
    auto s = sheet(a);
    EXPECT_EQ(s->summary(), QStringLiteral("Very late (8–30 days)"));
    EXPECT_EQ(s->result(), (FilterDateResult{QStringLiteral("bucket"), {}, {}, QStringLiteral("veryLate")}));
  }
  {
    // Picked ends never leave the range ending before it starts.
    auto s = sheet({});
    s->setBound(false, QDate(2024, 3, 10));
    s->setBound(true, QDate(2024, 4, 1));
    EXPECT_EQ(s->to(), QDate(2024, 4, 1));
    s->setBound(false, QDate(2024, 2, 1));
    EXPECT_EQ(s->from(), QDate(2024, 2, 1));
    EXPECT_FALSE(s->choice());
    EXPECT_EQ(s->summary(), QStringLiteral("1 Feb → 1 Feb"));
  }
  {
    // The calling list picks one day, shown as "Up to"; a chip comes back as fixed dates.
    FilterDateSheetArgs a;
    a.mode = QStringLiteral("calls");
    a.singleEnd = true;
    a.title = QStringLiteral("Calling List");
    a.hint = dsEn()[Txt::everythingOwedUpTo];
    auto s = sheet(a);
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("dateFrom")));
    s->pickPreset(QStringLiteral("c:7"));
    EXPECT_EQ(s->result(), (FilterDateResult{QStringLiteral("custom"), QDate(2024, 5, 22), QDate(2024, 5, 22), {}}));
    EXPECT_EQ(s->summary(), QStringLiteral("Up to 22 May"));
    s->resize(420, 560);
    s->show();
    test::savePng(s.get(), QStringLiteral("khata_filter_date_sheet_calls"));
  }
  {
    // A stored day outside the allowed range opens the picker at the nearest end.
    FilterDateSheetArgs a;
    a.initialFrom = QDate(2010, 6, 1);
    auto s = sheet(a);
    EXPECT_EQ(s->pickerStart(true), QDate(2015, 1, 1));
    EXPECT_EQ(s->pickerStart(false), QDate(2015, 1, 1));
  }
}

}  // namespace
}  // namespace qirvane
