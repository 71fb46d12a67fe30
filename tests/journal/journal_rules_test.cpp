// The Day Book's pure rules: page numbering and the turn of the day, signed amounts,
// and the money-line filter's choices.
#include <gtest/gtest.h>

#include "core/journal/journal_rules.h"
#include "core/util/time_util.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(JournalRules, PagesAreCalendarDaysLimitedToTheRange) {
  const JournalPager p{QDate(2025, 6, 11)};
  struct Case {
    QDate day;
    int page;
  };
  for (const Case& c : {Case{QDate(2025, 6, 11), 20000}, Case{QDate(2025, 6, 12), 20000}, Case{QDate(2025, 6, 10), 19999},
                        Case{QDate(2025, 6, 11).addDays(-25000), 0}, Case{QDate(2025, 6, 11).addDays(-20000), 0},
                        Case{QDate(2025, 6, 11).addDays(-19999), 1}})
    EXPECT_EQ(p.pageFor(c.day), c.page) << c.day.toString(Qt::ISODate).toStdString();
  EXPECT_EQ(p.dayFor(20000), QDate(2025, 6, 11));
  EXPECT_EQ(p.dayFor(19998), QDate(2025, 6, 9));
  EXPECT_EQ(p.oldestDay(), QDate(2025, 6, 11).addDays(-20000));
}

TEST(JournalRules, TheNewDayMovesTodaysPageButKeepsAnEarlierDay) {
  const JournalPager p{QDate(2025, 6, 11)};
  const QDate next(2025, 6, 12);
  // On today's page: the new today.
  EXPECT_EQ(p.pageAfterNewToday(next, 20000), 20000);
  // On the 9th: still the 9th, one page further from the end.
  const int page = p.pageAfterNewToday(next, 19998);
  EXPECT_EQ(page, 19997);
  EXPECT_EQ(JournalPager{next}.dayFor(page), QDate(2025, 6, 9));
  // The oldest page cannot go lower.
  EXPECT_EQ(p.pageAfterNewToday(next, 0), 0);
}

TEST(JournalRules, MillisecondsToTheNextLocalMidnight) {
  qputenv("TZ", "Asia/Karachi");
  tzset();
  const QDateTime noon(QDate(2025, 6, 11), QTime(12, 0), Qt::LocalTime);
  EXPECT_EQ(msUntilNextLocalDay(noon), 12LL * 3600 * 1000);
  const QDateTime late(QDate(2025, 6, 11), QTime(23, 59, 59, 999), Qt::LocalTime);
  EXPECT_EQ(msUntilNextLocalDay(late), 1);
}

TEST(JournalRules, SignedAmountsAndFileName) {
  EXPECT_EQ(rozSigned(1200, u"PKR"_s), u"+Rs 12"_s);
  EXPECT_EQ(rozSigned(-1200, u"PKR"_s), QString(QChar(0x2212)) + u"Rs 12"_s);
  EXPECT_EQ(rozSigned(0, u"PKR"_s), u"Rs 0"_s);
  EXPECT_EQ(rozSignedAscii(-1200, u"PKR"_s), u"-Rs 12"_s);
  EXPECT_EQ(rozHiddenAmount(), u"\u2022  \u2022  \u2022"_s);
  EXPECT_EQ(roznamchaFileName(QDate(2024, 3, 7)), u"qirvane-roznamcha-2024-03-07.pdf"_s);
}

RoznamchaDay dayWith(QList<RoznamchaSourceTotal> sources) { return RoznamchaDay::make({}, std::move(sources)); }

TEST(JournalRules, FilterChoices) {
  const RoznamchaDay day = dayWith({{u"entry"_s, u"in"_s, 500, 1},
                                    {u"manual"_s, u"in"_s, 100, 1},
                                    {u"manual"_s, u"out"_s, 40, 1},
                                    {u"transfer"_s, u"out"_s, 70, 1},
                                    {u"transfer"_s, u"in"_s, 70, 1},
                                    {u"expense"_s, u"out"_s, 0, 1}});
  EXPECT_EQ(rozFilterSources(day), (QStringList{u"entry"_s, u"expense"_s, u"manual"_s}));
  EXPECT_EQ(rozSoleDirection(day, u"entry"_s), u"in"_s);
  EXPECT_EQ(rozSoleDirection(day, u"manual"_s), std::nullopt);
  EXPECT_EQ(rozSoleDirection(day, u"expense"_s), std::nullopt);  // no amount moved

  const RoznamchaFilter base = rozDefaultFilter();
  EXPECT_EQ(rozExtraFilterCount(base), 0);
  EXPECT_EQ(rozExtraFilterCount(RoznamchaFilter{u"out"_s, {}}), 0);
  EXPECT_EQ(rozExtraFilterCount(RoznamchaFilter{{}, {}}), 0);
  EXPECT_EQ(rozExtraFilterCount(RoznamchaFilter{u"transfer"_s, u"entry"_s}), 2);

  // A source with both directions lists both; a one-way source takes its direction.
  EXPECT_EQ(rozChooseSource(day, RoznamchaFilter{u"out"_s, {}}, u"manual"_s), (RoznamchaFilter{{}, u"manual"_s}));
  EXPECT_EQ(rozChooseSource(day, RoznamchaFilter{u"out"_s, {}}, u"entry"_s), (RoznamchaFilter{u"in"_s, u"entry"_s}));
  // The chosen source again clears it and keeps the direction.
  EXPECT_EQ(rozChooseSource(day, RoznamchaFilter{u"in"_s, u"entry"_s}, u"entry"_s), (RoznamchaFilter{u"in"_s, {}}));
  // Transfers on and off keep the source.
  EXPECT_EQ(rozToggleTransfers(RoznamchaFilter{u"in"_s, u"entry"_s}), (RoznamchaFilter{u"transfer"_s, u"entry"_s}));
  EXPECT_EQ(rozToggleTransfers(RoznamchaFilter{u"transfer"_s, u"entry"_s}), (RoznamchaFilter{{}, u"entry"_s}));
}

}  // namespace
}  // namespace qirvane
