// The complaint pieces every complaint screen shares: statuses, day labels, stored
// photo lists, the filter and its matching, the hidden test, the chip, the strip and
// the status sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/complaints.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/reply_thread_page.h"
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// The one moment fills both time arguments, and the photo list is the empty JSON array, so a test
// varies just what the filter looks at.
db::Complaint complaintAt(const QString& id, const QDateTime& at, const QString& status, std::optional<QString> title,
                          const QString& body, const QString& party = u"p1"_s) {
  return db::Complaint(id, at, u"u1"_s, at, std::nullopt, std::nullopt, std::nullopt, u"biz"_s, party, title, body,
                       u"[]"_s, status, std::nullopt);
}

TEST(ComplaintPieces, StatusLabelsAndColoursReadUnknownValuesAsPending) {
  const Strings& s = currentStrings();
  const QirvaneTheme light = buildQirvaneThemeLight();
  const QirvaneTheme dark = buildQirvaneThemeDark();
  struct Case {
    QString stored, label, light, dark;
  };
  // The last two rows, 'closed' and a null string, are outside the three known statuses. They must
  // take Pending's word and its colour in both themes, so that a strange stored value still shows
  // something readable.
  const Case cases[] = {
      {u"pending"_s, u"Pending"_s, u"#b45309"_s, u"#fbbf24"_s},
      {u"solving"_s, u"Working on it"_s, u"#0369a1"_s, u"#82b7d5"_s},
      {u"solved"_s, u"Done"_s, u"#15803d"_s, u"#3bd89c"_s},
      {u"closed"_s, u"Pending"_s, u"#b45309"_s, u"#fbbf24"_s},
      {QString(), u"Pending"_s, u"#b45309"_s, u"#fbbf24"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    EXPECT_EQ(complaintStatusLabel(s, c.stored), c.label);
    EXPECT_EQ(complaintStatusColor(light, c.stored).name(), c.light);
    EXPECT_EQ(complaintStatusColor(dark, c.stored).name(), c.dark);
  }
}

TEST(ComplaintPieces, DayLabelsByLocalCalendarDay) {
  const Strings& s = currentStrings();
  // Half past midnight tells calendar days from 24-hour spans. 23:59 on the 10th is 31 minutes
  // back and already Yesterday; 00:00 on the 10th is 24 h 30 min back and still Yesterday; one
  // minute earlier, 23:59 on the 9th, gets its date. A coming day also gets its date.
  const QDateTime now(QDate(2025, 6, 11), QTime(0, 30), Qt::LocalTime);
  struct Case {
    QDateTime at;
    QString label;
  };
  const Case cases[] = {
      {QDateTime(QDate(2025, 6, 11), QTime(0, 0), Qt::LocalTime), u"Today"_s},
      {QDateTime(QDate(2025, 6, 10), QTime(23, 59), Qt::LocalTime), u"Yesterday"_s},
      {QDateTime(QDate(2025, 6, 10), QTime(0, 0), Qt::LocalTime), u"Yesterday"_s},
      {QDateTime(QDate(2025, 6, 9), QTime(23, 59), Qt::LocalTime), u"09/06/2025"_s},
      {QDateTime(QDate(2025, 6, 12), QTime(8, 0), Qt::LocalTime), u"12/06/2025"_s},
  };
  for (const Case& c : cases) EXPECT_EQ(complaintDayLabel(s, c.at, now), c.label) << c.at.toString().toStdString();
}

TEST(ComplaintPieces, PhotoKeysNeverFail) {
  struct Case {
    QString json;
    QStringList keys;
  };
  // Null text, broken JSON and JSON that is not a list all decode to no keys. Inside a list, items
  // that are not strings are skipped and the rest keep their order, so ["a",3,"b"] gives a and b.
  const Case cases[] = {
      {QString(), {}},
      {u"[]"_s, {}},
      {u"{\"a\":1}"_s, {}},
      {u"not json"_s, {}},
      {u"[1,2]"_s, {}},
      {u"\"a\""_s, {}},
      {u"[\"a\",3,\"b\"]"_s, {u"a"_s, u"b"_s}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeImageKeys(c.json), c.keys) << c.json.toStdString();
  EXPECT_EQ(decodeImageKeys(encodeImageKeys({u"x/1.jpg"_s, u"y"_s})), (QStringList{u"x/1.jpg"_s, u"y"_s}));
}

TEST(ComplaintPieces, FilterCopyAndActiveCount) {
  const ComplaintListFilter none;
  EXPECT_EQ(none.activeCount(), 0);
  EXPECT_EQ(none.copyWith({.query = u"ali"_s}).activeCount(), 0);
  // The count is by group, not by field: status is one and the two dates together are one. Status
  // with a to day makes 2, and adding a from day leaves it at 2. The search text is not counted.
  const ComplaintListFilter two = none.copyWith({.status = u"solving"_s, .to = QDate(2025, 6, 1)});
  EXPECT_EQ(two.activeCount(), 2);
  EXPECT_EQ(two.copyWith({.from = QDate(2025, 5, 1)}).activeCount(), 2);
  // A clear flag wins over a value given with it.
  EXPECT_FALSE(two.copyWith({.status = u"solved"_s, .clearStatus = true}).status);
  // clearDates empties both ends, including the from day handed over in the same call, and leaves
  // the status alone.
  const ComplaintListFilter cleared = two.copyWith({.from = QDate(2025, 1, 1), .clearDates = true});
  EXPECT_FALSE(cleared.from);
  EXPECT_FALSE(cleared.to);
  EXPECT_EQ(cleared.status, u"solving"_s);
  EXPECT_EQ(two.copyWith({.query = u"x"_s}).status, u"solving"_s);
}

TEST(ComplaintPieces, MatchingByStatusDaysTextAndParty) {
  // tzset makes the C library read TZ again, so this must come before the local times below are
  // built.
  qputenv("TZ", "Asia/Karachi");
  tzset();
  const auto at = [](int d, int h, int m) { return QDateTime(QDate(2025, 6, d), QTime(h, m), Qt::LocalTime); };
  // c1 and c2 are one minute apart on either side of midnight, which is what the two day cases
  // need. c2 has no title and c3 an empty one, so the text search meets both.
  const QList<db::Complaint> all{
      complaintAt(u"c1"_s, at(10, 23, 59), u"pending"_s, u"Broken Fan"_s, u"It stopped"_s, u"p1"_s),
      complaintAt(u"c2"_s, at(11, 0, 0), u"solving"_s, std::nullopt, u"Wrong bill amount"_s, u"p2"_s),
      complaintAt(u"c3"_s, at(9, 12, 0), u"solved"_s, u""_s, u"late delivery"_s, u"p3"_s),
  };
  // Stands in for the customers' names and phones, already in lower case. p3 answers an empty
  // string, as a customer with nothing to search by.
  const PartySearchText party = [](const QString& id) {
    if (id == u"p1"_s) return u"ali khan 03001234567"_s;
    if (id == u"p2"_s) return u"sara  0321999"_s;
    return QString();
  };
  const auto ids = [&](const ComplaintListFilter& f) {
    QStringList out;
    for (const auto& c : applyComplaintFilter(all, f, party)) out << c.id();
    return out;
  };
  struct Case {
    const char* what;
    ComplaintListFilter filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"nothing set", {}, {u"c1"_s, u"c2"_s, u"c3"_s}},
      {"status", ComplaintListFilter{}.copyWith({.status = u"solving"_s}), {u"c2"_s}},
      {"to day keeps 23:59 and drops the next midnight", ComplaintListFilter{}.copyWith({.to = QDate(2025, 6, 10)}),
       {u"c1"_s, u"c3"_s}},
      {"from day", ComplaintListFilter{}.copyWith({.from = QDate(2025, 6, 11)}), {u"c2"_s}},
      {"title word in other case", ComplaintListFilter{}.copyWith({.query = u"  fan "_s}), {u"c1"_s}},
      {"body word", ComplaintListFilter{}.copyWith({.query = u"BILL"_s}), {u"c2"_s}},
      {"customer name", ComplaintListFilter{}.copyWith({.query = u"ALI"_s}), {u"c1"_s}},
      {"customer phone digits", ComplaintListFilter{}.copyWith({.query = u"0321"_s}), {u"c2"_s}},
      {"nothing matches", ComplaintListFilter{}.copyWith({.query = u"zzz"_s}), {}},
      {"status and text together", ComplaintListFilter{}.copyWith({.status = u"pending"_s, .query = u"bill"_s}), {}},
  };
  // The search text is trimmed and its case ignored: "  fan " finds "Broken Fan". Status and text
  // must both hold: 'pending' leaves c1, while "bill" is found just in c2, so the last case is
  // empty.
  for (const Case& c : cases) EXPECT_EQ(ids(c.filter), c.expected) << c.what;
}

// The set names what is hidden, despite the wording of its keys: holding 'show_complaints' hides
// the complaints. No set at all means the settings are not read yet, and that hides them too, so
// nothing flashes up before it is known to be allowed.
TEST(ComplaintPieces, HiddenUntilLoaded) {
  EXPECT_TRUE(complaintsHidden(std::nullopt));
  EXPECT_FALSE(complaintsHidden(QSet<QString>{}));
  EXPECT_FALSE(complaintsHidden(QSet<QString>{u"show_balance"_s}));
  EXPECT_TRUE(complaintsHidden(QSet<QString>{u"show_complaints"_s}));
}

TEST(ComplaintPieces, StatusSheetEnablesSaveOnlyForAnotherStatus) {
  ComplaintStatusSheet sheet(u"solving"_s);
  EXPECT_EQ(sheet.selected(), u"solving"_s);
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  sheet.choose(u"solved"_s);
  EXPECT_TRUE(sheet.saveButton()->isEnabled());
  // Save compares the choice with the status the sheet opened on, so going back to that one
  // disables it again.
  sheet.choose(u"solving"_s);
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  // An unknown stored status: nothing chosen, no save until one of the three is.
  ComplaintStatusSheet odd(u"archived"_s);
  EXPECT_FALSE(odd.selected());
  EXPECT_FALSE(odd.saveButton()->isEnabled());
  odd.choose(u"pending"_s);
  EXPECT_TRUE(odd.saveButton()->isEnabled());
  odd.noteField()->setPlainText(u"   "_s);
  // The result is a list with the status first and the note second. A note of spaces comes back
  // empty.
  EXPECT_EQ(odd.result().toList().value(1).toString(), QString());
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The status note and the group message grow with their text inside their own line
// ranges (then scroll), and Enter starts a new line there instead of sending.
TEST(ComplaintPieces, NoteAndMessageFieldsGrowWithinTheirLines) {
  struct Case {
    int minLines, maxLines;
  };
  for (const Case c : {Case{1, 3}, Case{2, 5}}) {
    SCOPED_TRACE(c.maxLines);
    ReplyBox box(c.minLines, c.maxLines, nullptr);
    // 300 pixels leave the short word on one line, so the line count grows by Return and not by
    // wrapping.
    box.resize(300, box.height());
    box.show();
    EXPECT_EQ(box.shownLines(), c.minLines);
    int submitted = 0;
    QObject::connect(&box, &ReplyBox::submitted, [&submitted] { ++submitted; });
    const int rest = box.height();
    // Eight rounds leave eight line breaks, so nine lines, which is past both upper limits. The
    // box must then stop at 3 or 5 shown lines while its text keeps them all.
    for (int i = 0; i < 8; ++i) {
      QTest::keyClicks(&box, u"line"_s);
      QTest::keyClick(&box, Qt::Key_Return);
    }
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(box.toPlainText().count(u'\n'), 8);
    EXPECT_EQ(box.shownLines(), c.maxLines);
    EXPECT_GT(box.height(), rest);
  }
  ComplaintStatusSheet sheet(u"solving"_s);
  EXPECT_EQ(sheet.findChild<QLabel*>(u"complaintStatusNoteLabel"_s)->text(), u"Note (optional)"_s);
  EXPECT_EQ(sheet.noteField()->shownLines(), 1);
}

}  // namespace
}  // namespace qirvane
