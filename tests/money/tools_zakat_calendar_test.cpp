// The Ramadan calendar and the zakat reminders kept in step with it.
#include "money_fixture.h"

#include "core/repos/reminder_repo.h"
#include "core/zakat/ramadan.h"
#include "core/zakat/zakat_reminders.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

// Local time in whatever zone is set when it is called, so inside a zone scope the expected
// moments are built in that zone too.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

class ZakatCalendarTest : public test::MoneyFixture {
 protected:
  // The override lives outside the fixture. Left in place, it would move the dates of whichever
  // test runs next.
  void TearDown() override {
    setRamadanOverride(nullptr);
    MoneyFixture::TearDown();
  }
  // Returns how many reminders were newly written. Cancelled ones are not counted, so a run that
  // only removes some answers 0.
  int ensure(bool on, const QDateTime& now) {
    ReminderRepo repo(*db);
    return ensureZakatReminders("u", "biz", *db, [](int d) { return QStringLiteral("Day %1").arg(d); }, on, repo,
                                now);
  }
  QStringList openTags() {
    QStringList out;
    for (const auto& r : pendingZakatReminders(*db, "biz")) out << r.tag().value_or(QString());
    return out;
  }
};

TEST_F(ZakatCalendarTest, StartsTableRuleAndOverride) {
  struct Case {
    int year;
    QDate start;
  };
  for (const Case& c : {Case{1447, {2026, 2, 18}}, Case{1444, {2023, 3, 23}}, Case{1443, {2022, 4, 2}},
                        Case{1461, {2039, 9, 18}}, Case{1462, {2040, 9, 7}}, Case{1452, {2030, 12, 26}}})
    EXPECT_EQ(ramadanStart(c.year), c.start) << c.year;
  // Of these five entries two are kept: 1447, and 1448 with its time part dropped. A key that is
  // no year is left out, and so are 1450 with a date in 2019 and the 1439 entry.
  setRamadanOverride(Payload::Json{{"1447", "2026-02-19"}, {"1439", "2018-05-16"}, {"1450", "2019-01-01"},
                                   {"x", "2026-01-01"}, {"1448", "2027-02-09T00:00:00"}});
  EXPECT_EQ(ramadanStart(1447), QDate(2026, 2, 19));
  EXPECT_EQ(ramadanStart(1448), QDate(2027, 2, 9));
  EXPECT_EQ(ramadanOverride().size(), 2);
  setRamadanOverride(nullptr);
  EXPECT_EQ(ramadanStart(1447), QDate(2026, 2, 18));
  // Ramadan 1446 began on 1 March 2025 and is counted as 30 days, so 30 March still belongs to it
  // and the next midnight moves on to 1447.
  EXPECT_EQ(nextRamadanYear(at(2025, 3, 30, 23, 59)), 1446);
  EXPECT_EQ(nextRamadanYear(at(2025, 3, 31)), 1447);
  // A setting that was never stored counts as on. Only a stored "0" is shown here to turn the
  // reminders off.
  EXPECT_TRUE(zakatRemindersOnFrom(std::nullopt));
  EXPECT_TRUE(zakatRemindersOnFrom(QStringLiteral("1")));
  EXPECT_FALSE(zakatRemindersOnFrom(QStringLiteral("0")));
  EXPECT_TRUE(isZakatTag(QStringLiteral("zakat")));
  EXPECT_TRUE(isZakatTag(QStringLiteral("zakat:1447:1")));
  // The word must stand alone or be followed by a colon, so a longer word that merely begins with
  // it does not match.
  EXPECT_FALSE(isZakatTag(QStringLiteral("zakatx")));
  EXPECT_FALSE(isZakatTag(std::nullopt));
}

TEST_F(ZakatCalendarTest, SlotsCountCalendarDaysAcrossAClockChange) {
  {
    // Ramadan 1457 starts 1 November 2035; New York's clocks go back on 4 November.
    test::ScopedTimeZone zone("America/New_York");
    // The slots are 10 and 20 calendar days after the first, at 10:00 on the wall clock. Adding
    // 240 hours instead would land on 09:00 on 11 November, since the clocks went back in between.
    const auto due = upcomingZakatReminders(at(2035, 10, 1), 1);
    ASSERT_EQ(due.size(), 3);
    EXPECT_EQ(due.at(1).dueAt, at(2035, 11, 11, 10));
    EXPECT_EQ(due.at(2).dueAt, at(2035, 11, 21, 10));
    // and before the table, the rule counts days too
    EXPECT_EQ(ramadanStart(1444), QDate(2023, 3, 23));
  }
  // On 5 March the first slot of 1446 is already past, but that year still counts as one of the
  // three asked for: 2 + 3 + 3 = 8 tags.
  const auto due = upcomingZakatReminders(at(2025, 3, 5, 12), 3);
  QStringList tags;
  for (const auto& s : due) tags << s.tag();
  EXPECT_EQ(tags, (QStringList{"zakat:1446:11", "zakat:1446:21", "zakat:1447:1", "zakat:1447:11", "zakat:1447:21",
                               "zakat:1448:1", "zakat:1448:11", "zakat:1448:21"}));
  // exactly 10:00 of a slot's day drops it
  EXPECT_EQ(upcomingZakatReminders(at(2025, 3, 11, 10), 1).size(), 1);
}

TEST_F(ZakatCalendarTest, NineRemindersThenNoneThenMovedAndOff) {
  const QDateTime now = at(2024, 1, 1, 9);
  // Three Ramadans with three slots each. Running it again with nothing changed must add none, as
  // the second call below checks.
  EXPECT_EQ(ensure(true, now), 9);
  QList<QDateTime> dues;
  for (const auto& r : pendingZakatReminders(*db, "biz")) dues << r.dueAt();
  std::sort(dues.begin(), dues.end());
  EXPECT_EQ(dues, (QList<QDateTime>{at(2024, 3, 11, 10), at(2024, 3, 21, 10), at(2024, 3, 31, 10),
                                    at(2025, 3, 1, 10), at(2025, 3, 11, 10), at(2025, 3, 21, 10),
                                    at(2026, 2, 18, 10), at(2026, 2, 28, 10), at(2026, 3, 10, 10)}));
  EXPECT_EQ(ensure(true, now), 0);
  // a new date for 1446 replaces that year's three
  setRamadanOverride(Payload::Json{{"1446", "2025-03-02"}});
  // The start moves by a whole day, so all three slots of 1446 are 24 hours off and are written
  // anew, while the old ones leave the list and the count stays at 9.
  EXPECT_EQ(ensure(true, now), 3);
  EXPECT_EQ(openTags().size(), 9);
  // a duplicate of a tag is reduced to one
  ReminderRepo(*db).createReminder("u", "biz", at(2024, 3, 11, 18), QStringLiteral("x"), QStringLiteral("zakat:1445:1"));
  // The extra reminder is cancelled and nothing is written, hence 0.
  EXPECT_EQ(ensure(true, now), 0);
  EXPECT_EQ(openTags().count("zakat:1445:1"), 1);
  // off cancels only what is due after now
  EXPECT_EQ(ensure(false, at(2024, 3, 15)), 0);
  // The slot of 11 March was already due on the 15th, so it stays open while the eight later ones
  // go.
  EXPECT_EQ(openTags(), (QStringList{"zakat:1445:1"}));
}

TEST_F(ZakatCalendarTest, HandMovedReminderStaysWithinTwentyHours) {
  const QDateTime now = at(2024, 1, 1);
  ReminderRepo repo(*db);
  // Moved by hand to 18:00, 8 hours after its slot, so it still stands for that slot and no second
  // one is written.
  const QString same = repo.createReminder("u", "biz", at(2024, 3, 11, 18), QString(), QStringLiteral("zakat:1445:1"));
  // A full 24 hours after its slot of 21 March, which is too far: it is dropped and the slot gets
  // a new reminder.
  const QString next = repo.createReminder("u", "biz", at(2024, 3, 22, 10), QString(), QStringLiteral("zakat:1445:11"));
  // Sits exactly on the third slot's time, but its tag names no year or day, so it cannot stand
  // for that slot and is replaced.
  const QString bare = repo.createReminder("u", "biz", at(2024, 3, 31, 10), QString(), QStringLiteral("zakat"));
  EXPECT_EQ(ensure(true, now), 9 - 1);
  EXPECT_TRUE(isZakatReminder(*db, same));
  // This one has been cancelled by now. It is still recognised, because the check goes by the
  // row's tag and not by whether it is pending.
  EXPECT_TRUE(isZakatReminder(*db, bare));
  EXPECT_FALSE(isZakatReminder(*db, "nope"));
  QStringList ids;
  for (const auto& r : pendingZakatReminders(*db, "biz")) ids << r.id();
  EXPECT_TRUE(ids.contains(same));
  EXPECT_FALSE(ids.contains(next));
  EXPECT_FALSE(ids.contains(bare));
}

}  // namespace
}  // namespace qirvane
