/*
 * Checks the functions behind the reminder list: placing rows in day buckets, wording times,
 * repeats and headlines, reading stored photo keys, and narrowing rows with a filter. No screen or
 * database takes part. Rows are built from R, where a case sets only the fields it is about, and
 * the present time is passed in as an argument, so the results do not hang on the computer's
 * clock. Most checks are tables of cases whose label is printed when one fails.
 */
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "core/reminders/reminder_list.h"
#include "core/reminders/reminder_rules.h"
#include "support/time_zone.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

QDateTime at(int y, int mo, int d, int h = 9, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime); }

// Stands in for a stored row with usable defaults. The tests name fields with designated
// initializers, which C++ accepts only in the order of declaration, so moving a field here can
// break the cases below.
struct R {
  QString id = u"r"_s;
  // The same instant as kNow, so a row that sets no due time falls in today.
  QDateTime due = at(2025, 6, 10);
  bool noDue = false;
  QString status = u"pending"_s;
  std::optional<QString> title;
  std::optional<QString> note;
  std::optional<QString> party;
  std::optional<QString> repeat;
  QString images = u"[]"_s;
  QDateTime created = at(2025, 6, 1);
  // The row's constructor takes its values by position, so the order here has to follow the
  // table's columns.
  db::Reminder row() const {
    return db::Reminder(id, created, u"u1"_s, created, std::nullopt, std::nullopt, std::nullopt, u"b1"_s, party,
                        u"self"_s, due, note, status, std::nullopt, std::nullopt, title, images, noDue, repeat,
                        std::nullopt);
  }
};

const QDateTime kNow = at(2025, 6, 10, 9, 0);

TEST(ReminderBuckets, AtTheMinuteAndAcrossDays) {
  struct Case {
    const char* what;
    QDateTime due;
    QDateTime now;
    ReminderBucket want;
  };
  // Lateness goes by the exact instant, and a reminder due right now is not yet late. Days ahead
  // go by calendar date: 17 June 23:59 is seven days from the 10th and still in the week, while
  // one minute later is the eighth day.
  const Case cases[] = {
      {"due 09:00, now 09:01", at(2025, 6, 10, 9), at(2025, 6, 10, 9, 1), ReminderBucket::late},
      {"due 09:00, now 08:59", at(2025, 6, 10, 9), at(2025, 6, 10, 8, 59), ReminderBucket::today},
      {"due this instant", at(2025, 6, 10, 9), at(2025, 6, 10, 9), ReminderBucket::today},
      {"yesterday 23:00", at(2025, 6, 9, 23), kNow, ReminderBucket::late},
      {"tomorrow 00:05", at(2025, 6, 11, 0, 5), kNow, ReminderBucket::tomorrow},
      {"seven days ahead", at(2025, 6, 17, 23, 59), kNow, ReminderBucket::week},
      {"eight days ahead", at(2025, 6, 18, 0, 0), kNow, ReminderBucket::later},
      {"two days ahead", at(2025, 6, 12, 0, 0), kNow, ReminderBucket::week},
  };
  for (const Case& c : cases) EXPECT_EQ(reminderBucket(R{.due = c.due}.row(), c.now), c.want) << c.what;
  // The marker alone (flag not set) still means no date.
  EXPECT_EQ(reminderBucket(R{.due = kNoDueAt()}.row(), kNow), ReminderBucket::noDate);
  // The flag is enough by itself too, even though the due time still holds the default of 10 June.
  EXPECT_EQ(reminderBucket(R{.noDue = true}.row(), kNow), ReminderBucket::noDate);
}

TEST(ReminderBuckets, ADaylightSavingDayStillCountsAsADay) {
  // The zone is set before any local time is made, since at() reads its date and hour in the zone
  // of the moment.
  test::ScopedTimeZone london("Europe/London");  // clocks go forward on 30 March 2025
  // The clocks skip an hour in between, so 09:00 is 20 real hours after noon the day before and
  // not 21. Bucket and label both go by the date.
  EXPECT_EQ(reminderBucket(R{.due = at(2025, 3, 30, 9)}.row(), at(2025, 3, 29, 12)), ReminderBucket::tomorrow);
  EXPECT_EQ(reminderWhenLabel(Strings::english(), R{.due = at(2025, 3, 30, 9)}.row(), at(2025, 3, 29, 12), true),
            u"Tomorrow, 09:00"_s);
}

TEST(ReminderBuckets, GroupingKeepsOrderAndSkipsEmptyBuckets) {
  // The undated row is given first but its group comes out last: groups follow the order of the
  // buckets, and rows inside a group keep the order they came in.
  const QList<db::Reminder> list = {R{.id = u"a"_s, .noDue = true}.row(), R{.id = u"b"_s, .due = at(2025, 6, 11)}.row(),
                                    R{.id = u"c"_s, .due = at(2025, 6, 11, 10)}.row()};
  const auto groups = groupReminders(list, kNow);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].first, ReminderBucket::tomorrow);
  ASSERT_EQ(groups[0].second.size(), 2);
  EXPECT_EQ(groups[0].second[0].id(), u"b"_s);
  EXPECT_EQ(groups[0].second[1].id(), u"c"_s);
  EXPECT_EQ(groups[1].first, ReminderBucket::noDate);
}

TEST(ReminderLabels, WhenDateAndRepeat) {
  const Strings& en = Strings::english();
  // The last argument chooses the clock: false gives 3:05 PM, true gives 15:05.
  EXPECT_EQ(reminderWhenLabel(en, R{.due = at(2025, 6, 10, 15, 5)}.row(), kNow, false), u"Today, 3:05 PM"_s);
  EXPECT_EQ(reminderWhenLabel(en, R{.due = at(2025, 6, 9, 15, 5)}.row(), kNow, true), u"Yesterday, 15:05"_s);
  // A date in the present year is written without the year; 2 January 2026 is seen from 2025, so
  // the year is added.
  EXPECT_EQ(reminderWhenLabel(en, R{.due = at(2025, 6, 20, 8)}.row(), kNow, true), u"20 Jun, 08:00"_s);
  EXPECT_EQ(reminderWhenLabel(en, R{.due = at(2026, 1, 2, 8)}.row(), kNow, true), u"2 Jan 2026, 08:00"_s);
  EXPECT_EQ(reminderWhenLabel(en, R{.due = kNoDueAt()}.row(), kNow, true), u"No date"_s);
  // This label never says today or tomorrow here: 5 March of the same year is day and month, and a
  // date in another year turns to figures with the year.
  EXPECT_EQ(reminderDateLabel(at(2025, 3, 5, 7), kNow, false), u"5 Mar, 7:00 AM"_s);
  EXPECT_EQ(reminderDateLabel(at(2024, 3, 5, 7), kNow, true), u"05/03/2024, 07:00"_s);
  EXPECT_EQ(reminderRepeatLabel(en, u"weekly"_s), u"Every week"_s);
  // A rule that is not known gives no label at all, the same as no rule.
  EXPECT_FALSE(reminderRepeatLabel(en, u"hourly"_s));
  EXPECT_FALSE(reminderRepeatLabel(en, std::nullopt));
  EXPECT_EQ(reminderRepeatLabel(stringsFor(AppLanguage::ur), u"daily"_s), u"Har roz"_s);
}

TEST(ReminderLabels, HeadlineCut) {
  const Strings& en = Strings::english();
  // 80 characters is the longest headline shown whole; with 81 the text is cut to 79 so that the
  // ellipsis makes it 80 again.
  const QString eighty(80, u'x');
  const QString eightyOne(81, u'y');
  struct Case {
    const char* what;
    std::optional<QString> title;
    std::optional<QString> note;
    QString want;
  };
  // The topic is trimmed and comes first. A blank one gives way to the first line of the details,
  // and when both are blank a fixed text is shown.
  const Case cases[] = {
      {"topic wins", u"  Call Ali "_s, u"note"_s, u"Call Ali"_s},
      {"blank topic, first line of note", u"  "_s, u"  first\nsecond"_s, u"first"_s},
      {"80 shown whole", std::nullopt, eighty, eighty},
      {"81 cut to 79 and an ellipsis", std::nullopt, eightyOne + u"\nmore"_s, QString(79, u'y') + u"…"_s},
      {"nothing", std::nullopt, u"   "_s, u"My reminders"_s},
  };
  for (const Case& c : cases) EXPECT_EQ(reminderHeadline(en, R{.title = c.title, .note = c.note}.row()), c.want) << c.what;
  // Faces outside the basic plane take two code units each: the cut counts 79 faces
  // and never splits one.
  QString faces;
  for (int i = 0; i < 90; ++i) faces += u"😀"_s;
  // 79 faces of two code units each are 158 units, which is where left() has to cut.
  EXPECT_EQ(reminderHeadline(en, R{.note = faces}.row()), faces.left(158) + u"…"_s);
}

TEST(ReminderPhotos, DecodeNeverFails) {
  EXPECT_TRUE(decodeReminderImages(QString()).isEmpty());
  // Valid JSON that is not a list counts as no photos, just like text that cannot be parsed.
  EXPECT_TRUE(decodeReminderImages(u"{\"a\":1}"_s).isEmpty());
  EXPECT_TRUE(decodeReminderImages(u"not json"_s).isEmpty());
  // An entry that is not a string is passed over and the rest of the list is kept.
  EXPECT_EQ(decodeReminderImages(u"[1,\"k.jpg\"]"_s), QStringList{u"k.jpg"_s});
  EXPECT_EQ(decodeReminderImages(encodeReminderImages({u"a"_s, u"b"_s})), (QStringList{u"a"_s, u"b"_s}));
}

TEST(ReminderFilterValue, GroupsReplaceEachOther) {
  ReminderFilter f;
  f = f.copyWith({.dueFrom = QDate(2025, 3, 1), .dueTo = QDate(2025, 3, 31)});
  // Both ends of the due range count as one active group.
  EXPECT_EQ(f.activeCount(), 1);
  // A bucket and a due range both speak about the due time, so setting one drops the other, in
  // either direction.
  f = f.copyWith({.bucket = ReminderBucket::tomorrow});
  EXPECT_FALSE(f.dueFrom);
  EXPECT_FALSE(f.dueTo);
  EXPECT_EQ(f.bucket, ReminderBucket::tomorrow);
  EXPECT_EQ(f.activeCount(), 1);
  f = f.copyWith({.dueTo = QDate(2025, 4, 1)});
  EXPECT_FALSE(f.bucket);
  f = f.copyWith({.query = u"ali"_s, .repeating = false, .personId = u"p"_s, .hasPerson = false, .withPhotos = true});
  f = f.copyWith({.done = true, .madeFrom = QDate(2025, 1, 1)});
  // The five are due date, repeat, person, photos and the date made. The search text and the done
  // switch are not counted, and personId with hasPerson counts once.
  EXPECT_EQ(f.activeCount(), 5);
  // Clearing empties the counted groups but keeps the list being looked at and the search text.
  const ReminderFilter c = f.cleared();
  EXPECT_EQ(c.activeCount(), 0);
  EXPECT_TRUE(c.done);
  EXPECT_EQ(c.query, u"ali"_s);
  // An absent value keeps the old one; only the flag clears.
  EXPECT_EQ(f.copyWith({}).repeating, std::optional<bool>(false));
  // False is a choice of its own, meaning one time only, so "no choice" needs a separate flag.
  EXPECT_FALSE(f.copyWith({.clearRepeat = true}).repeating);
}

TEST(ReminderFilterValue, AppliesEveryGroup) {
  // Each row differs in what the groups look at. "gone" points to a party whose name can no longer
  // be found, and "cancel" must not turn up under any case.
  const QList<db::Reminder> all = {
      R{.id = u"late"_s, .due = at(2025, 6, 9), .title = u"Rent"_s, .party = u"p1"_s, .repeat = u"monthly"_s,
        .images = u"[\"a\"]"_s}
          .row(),
      R{.id = u"nodate"_s, .noDue = true, .note = u"buy rice"_s}.row(),
      R{.id = u"gone"_s, .due = at(2025, 6, 12), .title = u"Call"_s, .party = u"deleted"_s}.row(),
      R{.id = u"done"_s, .due = at(2025, 6, 1), .status = u"done"_s, .title = u"Rent paid"_s}.row(),
      R{.id = u"cancel"_s, .status = u"cancelled"_s}.row(),
      R{.id = u"old"_s, .due = at(2025, 7, 30), .title = u"x"_s, .created = at(2025, 1, 2)}.row(),
  };
  // Only p1 has a name; any other id gives an empty one, which must not match a search.
  const PartyNameOf names = [](const QString& id) { return id == u"p1" ? u"Ali Traders"_s : QString(); };
  const auto ids = [&](const ReminderFilter& f) {
    QStringList out;
    // The ids are joined in the order returned, so the cases also check that filtering keeps the
    // list's order.
    for (const auto& r : applyReminderFilter(all, f, names, kNow)) out << r.id();
    return out.join(u',');
  };
  struct Case {
    const char* what;
    ReminderFilter filter;
    QString want;
  };
  const ReminderFilter none;
  // Ranges include both end days and may be open at one end: from 1 June on also takes in 30 July.
  // A row created at 09:00 on 2 January still falls within "made up to 2 January". "gone" is
  // missing from "about nobody", since its party id is set even though it has no name.
  const Case cases[] = {
      {"pending only", none, u"late,nodate,gone,old"_s},
      {"done only", none.copyWith({.done = true}), u"done"_s},
      {"search finds the party name", none.copyWith({.query = u" ALI "_s}), u"late"_s},
      {"search in details", none.copyWith({.query = u"rice"_s}), u"nodate"_s},
      {"unknown party is not matched by empty name", none.copyWith({.query = u"call"_s}), u"gone"_s},
      {"bucket", none.copyWith({.bucket = ReminderBucket::late}), u"late"_s},
      {"due range skips no-date", none.copyWith({.dueFrom = QDate(2025, 6, 1)}), u"late,gone,old"_s},
      {"due range inclusive", none.copyWith({.dueFrom = QDate(2025, 6, 9), .dueTo = QDate(2025, 6, 12)}),
       u"late,gone"_s},
      {"made range", none.copyWith({.madeTo = QDate(2025, 1, 2)}), u"old"_s},
      {"repeating", none.copyWith({.repeating = true}), u"late"_s},
      {"one time", none.copyWith({.repeating = false}), u"nodate,gone,old"_s},
      {"person id wins over has-person", none.copyWith({.personId = u"p1"_s, .hasPerson = false}), u"late"_s},
      {"about nobody", none.copyWith({.hasPerson = false}), u"nodate,old"_s},
      {"with photos", none.copyWith({.withPhotos = true}), u"late"_s},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.filter), c.want) << c.what;
}

TEST(ReminderFilterValue, MonthsAndRangeTexts) {
  // Both ends belong to the month, so the second is its last day: the 29th for February 2024, and
  // December stays within its own year.
  EXPECT_EQ(monthRange(2025, 3), std::make_pair(QDate(2025, 3, 1), QDate(2025, 3, 31)));
  EXPECT_EQ(monthRange(2024, 2).second, QDate(2024, 2, 29));
  EXPECT_EQ(monthRange(2025, 12).second, QDate(2025, 12, 31));
  // Only a range that covers a whole month is written by name. Starting one day later gives both
  // dates, and an open end gives a single date with a sign.
  EXPECT_EQ(reminderRangeText(QDate(2025, 3, 1), QDate(2025, 3, 31)), u"March 2025"_s);
  EXPECT_EQ(reminderRangeText(QDate(2025, 3, 2), QDate(2025, 3, 31)), u"02/03/2025 – 31/03/2025"_s);
  EXPECT_EQ(reminderRangeText(std::nullopt, QDate(2025, 3, 31)), u"≤ 31/03/2025"_s);
  EXPECT_EQ(reminderRangeText(QDate(2025, 3, 2), std::nullopt), u"≥ 02/03/2025"_s);
  EXPECT_EQ(reminderRangeText(std::nullopt, std::nullopt), QString());
}

}  // namespace
}  // namespace qirvane
