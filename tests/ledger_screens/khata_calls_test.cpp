// Follow-up calls: the words of the call history, which next calls still stand, the
// "When to call again?" sheet and what it writes, and the ways in for one khata and
// for a customer's owed khatas.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "core/format/money_format.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/call_repo.h"
#include "core/util/time_util.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/khata/khata_calls.h"
#include "ledger_screens_fixture.h"
#include "support/refused_writes.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

// Checks follow-up calls from the pure wording and timing functions up to what the sheets write in
// the database. The first tests feed hand-built rows and rules to free functions; the fixture
// tests open a sheet on a window, tap its chips, then press Done or leave, and read the call_logs
// rows back. Sheets run asynchronously, so a test settles the event loop after opening or pressing
// before it looks at the result. The fixture's clock decides what today is, and expected times are
// built as local dates around 5 March 2024.
db::CallLog callRow(const char* id, std::optional<QString> khata, QString outcome, std::optional<QDateTime> next,
                    int minute = 0) {
  const QDateTime at(QDate(2024, 3, 5), QTime(10, minute));
  return db::CallLog(QString::fromUtf8(id), at, QStringLiteral("owner"), at, std::nullopt, std::nullopt, std::nullopt,
                     QStringLiteral("biz"), QStringLiteral("p1"), khata, std::nullopt, QStringLiteral("call"), outcome,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, next, at, std::nullopt);
}

TEST(KhataCallWords, OutcomesAndWhenLabels) {
  // The expected labels are local clock times, so the zone is pinned; otherwise the result could
  // depend on the machine that runs the test.
  test::ScopedTimeZone zone("Asia/Karachi");
  const Strings& s = stringsFor(AppLanguage::en);
  const std::pair<const char*, const char*> outcomes[] = {{"promised", "Promised to pay"},
                                                          {"paying_now", "Paying now"},
                                                          {"due_date_changed", "Due date changed"},
                                                          {"other_person", "Someone else picked up"},
                                                          {"no_answer", "No answer"},
                                                          {"hung_up", "No answer"}};
  // An outcome can share its words with another: hung_up reads "No answer" just as no_answer does.
  for (const auto& [value, label] : outcomes) EXPECT_EQ(callOutcomeLabel(s, QString::fromUtf8(value)), label) << value;
  // Midnight stands for a whole day without a time, so its label is the date alone. The hour and
  // minute decide this and seconds do not: 00:00:30 gives "5 Mar", while 00:05 already gives "5
  // Mar 12:05 AM".
  const std::pair<QTime, const char*> whens[] = {{QTime(0, 0, 30), "5 Mar"},
                                                 {QTime(0, 5), "5 Mar 12:05 AM"},
                                                 {QTime(12, 0), "5 Mar 12:00 PM"},
                                                 {QTime(13, 30), "5 Mar 1:30 PM"},
                                                 {QTime(23, 9), "5 Mar 11:09 PM"}};
  for (const auto& [time, text] : whens) EXPECT_EQ(callWhenLabel(QDateTime(QDate(2024, 3, 5), time)), text) << text;
}

// A next call stands only if it sits on the newest call of its khata. In the first case a2 and b2
// are the first rows met for ka and kb, so a1 and b1 no longer count although they carry a next
// call too. A newest call without a next call still replaces the older one, which is why the
// second case expects an empty set.
TEST(KhataCallWords, OnlyTheLatestCallOfEachKhataStands) {
  const QDateTime next(QDate(2024, 3, 9), QTime(0, 0));
  struct Case {
    const char* name;
    QList<db::CallLog> rows;  // newest first
    QSet<QString> current;
  } cases[] = {
      {"two khatas, each latest stands",
       {callRow("a2", QString("ka"), "promised", next, 9), callRow("b2", QString("kb"), "no_answer", next, 8),
        callRow("a1", QString("ka"), "promised", next, 7), callRow("b1", QString("kb"), "no_answer", next, 6)},
       {"a2", "b2"}},
      {"a latest call without a next call leaves none standing",
       {callRow("a2", QString("ka"), "no_answer", std::nullopt, 9), callRow("a1", QString("ka"), "promised", next, 7)},
       {}},
      {"a call without a khata is its own group",
       {callRow("p", std::nullopt, "promised", next, 9), callRow("a1", QString("ka"), "promised", next, 7),
        callRow("p0", std::nullopt, "promised", next, 5)},
       {"p", "a1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(currentNextCalls(c.rows), c.current) << c.name;
}

// Hours run from the moment of the press: opened at 17:00 and pressed at 17:07, two hours give
// 19:07. Days and picked dates land on local midnight instead, so one day after 5 March is 6 March
// 00:00 and not 17:07.
TEST(KhataCallWords, NextCallTimesAndTheDismissRule) {
  test::ScopedTimeZone zone("Asia/Karachi");
  const QDateTime opened(QDate(2024, 3, 5), QTime(17, 0));
  const QDateTime pressed = opened.addSecs(7 * 60);
  struct Case {
    NextCallRule rule;
    QDateTime at;
  } cases[] = {
      {{NextCallRule::Kind::hours, 2, {}}, pressed.addSecs(2 * 3600)},
      {{NextCallRule::Kind::days, 1, {}}, QDateTime(QDate(2024, 3, 6), QTime(0, 0))},
      {{NextCallRule::Kind::days, 7, {}}, QDateTime(QDate(2024, 3, 12), QTime(0, 0))},
      {{NextCallRule::Kind::day, 0, QDate(2024, 4, 1)}, QDateTime(QDate(2024, 4, 1), QTime(0, 0))},
  };
  for (const auto& c : cases) EXPECT_EQ(nextCallTime(c.rule, opened, pressed), c.at) << c.at.toString(Qt::ISODate).toStdString();
  // A rule left at its defaults means no time was chosen, and the result is empty rather than some
  // fallback time.
  EXPECT_FALSE(nextCallTime({}, opened, pressed));
  // Leaving the sheet saves only when a time is chosen and the note has more than blanks in it.
  // Two spaces count as no note, and a note without a time is not enough either.
  EXPECT_TRUE(saveOnSheetDismiss(true, " rice "));
  EXPECT_FALSE(saveOnSheetDismiss(true, "  "));
  EXPECT_FALSE(saveOnSheetDismiss(false, "rice"));
  // The ten reasons and what they are saved as.
  const auto reasons = callReasons(stringsFor(AppLanguage::en));
  // Reasons are addressed by their position here and in the sheet tests below, so a change in
  // their order or number shifts what tapReason(0), tapReason(8) and tapReason(9) mean.
  ASSERT_EQ(reasons.size(), 10);
  EXPECT_EQ(reasons[0].label, "Said he will pay today");
  EXPECT_EQ(reasons[0].outcome, "promised");
  EXPECT_EQ(reasons[8].outcome, "other_person");
  EXPECT_EQ(reasons[9].label, "Says he already paid");
  // A customer who says he already paid has promised nothing, so this reason is stored as
  // no_answer and opens no promise.
  EXPECT_EQ(reasons[9].outcome, "no_answer");
}

// Adds to the shared ledger fixture a khata k1 that owes 50000 paisa, and helpers to open, leave
// and inspect the call sheets. The helpers look widgets up afresh on each use, because a sheet is
// replaced whenever it is opened again.
class KhataCallsTest : public test::LedgerScreensFixture {
 protected:
  void SetUp() override {
    LedgerScreensFixture::SetUp();
    owe("k1", 50000);
  }
  // Sets the balance straight in the table, without any entries behind it, as these tests need
  // only the amount owed.
  void owe(const QString& khataId, qint64 paisa) { run("UPDATE khatas SET balance_paisa = ? WHERE id = ?", paisa, khataId); }
  // Numbering starts at k2 beside the fixture's k1, so moreKhatas(2) adds k2 and k3. The loop
  // number is also the updated_at value, which makes the highest number the most recently updated.
  // The ids repeat from call to call, so a test that has already made k2 deletes it before calling
  // this again.
  void moreKhatas(int n, qint64 paisa = 10000) {
    for (int i = 2; i < 2 + n; ++i) {
      const QString id = QStringLiteral("k%1").arg(i);
      khata(id, QStringLiteral("p1"), i + 10);
      owe(id, paisa);
      run("UPDATE khatas SET updated_at = ? WHERE id = ?", qint64(i), id);
    }
  }
  // Null when no next call sheet is open, which tests use to prove that a sheet was refused or has
  // closed.
  NextCallSheet* sheet() { return window->findChild<NextCallSheet*>(); }
  KhataScopeSheet* scope() { return window->findChild<KhataScopeSheet*>(); }
  // Searches inside the open sheet and dereferences it, so it may be called only while a sheet
  // stands.
  FilterChip* chip(const char* name) { return sheet()->findChild<FilterChip*>(QString::fromUtf8(name)); }
  // The returned handle stays not done while the sheet is open; its value arrives once the sheet
  // has been saved, left or refused. Settling here lets the sheet appear before the caller touches
  // it.
  std::shared_ptr<test::Started<bool>> openFor(QStringList khatas) {
    auto got = test::start(showNextCallSheet(base, *container, khatas, QStringLiteral("p1")));
    test::settle();
    return got;
  }
  // Leaves a sheet by popping its page instead of pressing Done, so the rule for a dismissed sheet
  // applies: a chosen time together with a note is still saved.
  void dismiss(QWidget* content) {
    NavStack::of(content)->pop();
    test::settle();
  }
  struct Saved {
    QString outcome;
    std::optional<QString> note, promiseStatus;
    std::optional<qint64> promiseDate, nextCallAt;
  };
  // Soft-deleted calls are left out, so an undone call counts as gone whether its row was marked
  // or removed. Ordering by khata_id makes the rows predictable when one press writes for several
  // khatas.
  QList<Saved> saved() {
    return query::queryMapped<Saved>(
        db->connection(),
        QStringLiteral("SELECT outcome, note, promise_status, promise_date, next_call_at FROM call_logs "
                       "WHERE deleted_at IS NULL ORDER BY khata_id"),
        [](const sqlite::Statement& st) {
          // The indexes follow the column order of the SELECT above, and the fields are filled in
          // the order Saved declares them, so all three must change together.
          return Saved{st.text(0), st.optText(1), st.optText(2), st.optI64(3), st.optI64(4)};
        });
  }
  // Gives the whole seconds that call_logs stores for a local date and time; without a time it is
  // midnight, the form used for day and date choices.
  static qint64 at(QDate d, QTime t = QTime(0, 0)) { return QDateTime(d, t).toSecsSinceEpoch(); }
};

TEST_F(KhataCallsTest, ReasonAndTomorrowSaveAPromiseAndUndoRemovesIt) {
  auto got = openFor({QStringLiteral("k1")});
  ASSERT_TRUE(sheet());
  EXPECT_FALSE(sheet()->doneButton()->isEnabled());
  sheet()->tapTime(2);  // Tomorrow
  EXPECT_TRUE(sheet()->doneButton()->isEnabled());
  sheet()->tapTime(2);  // the same chip again clears it
  EXPECT_FALSE(sheet()->doneButton()->isEnabled());
  // Tapping a reason writes its label into the note as well as selecting its chip, and the label
  // is then saved as the note.
  sheet()->tapReason(0);
  EXPECT_EQ(sheet()->noteField()->toPlainText(), "Said he will pay today");
  EXPECT_TRUE(chip("callReason:0")->isSelected());
  sheet()->tapTime(2);
  test::click(sheet()->doneButton());
  test::settle();
  ASSERT_TRUE(got->done);
  EXPECT_TRUE(*got->value);
  const auto rows = saved();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].outcome, "promised");
  EXPECT_EQ(rows[0].note, "Said he will pay today");
  EXPECT_EQ(rows[0].promiseStatus, "open");
  // For a promise the next call and the promised date are the same moment. Tomorrow, seen from the
  // fixture's 5 March, is 6 March at midnight.
  EXPECT_EQ(rows[0].nextCallAt, at(QDate(2024, 3, 6)));
  EXPECT_EQ(rows[0].promiseDate, at(QDate(2024, 3, 6)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id = 'k1' AND called_by = 'offline' AND business_id = 'biz'"), 1);
  EXPECT_EQ(outbox("call_logs"), 1);
  EXPECT_EQ(snackText(), "Next call: 6 Mar");
  auto* host = SnackBarHost::of(window.get());
  // The snack's action takes the call back. The saved() helper ignores soft-deleted rows, so this
  // checks that no live call is left.
  test::click(host->current()->actionButton());
  test::settle();
  EXPECT_TRUE(saved().isEmpty());
}

TEST_F(KhataCallsTest, WhatTheNoteAndReasonSaveAs) {
  struct Case {
    const char* name;
    int reason;           // -1: none
    const char* typed;    // appended to the note after the reason
    bool clearNote;
    const char* outcome;
    std::optional<QString> note;
  } cases[] = {
      {"reason then more words keeps the reason's outcome", 8, " - his son", false, "other_person",
       QString("Someone else picked up - his son")},
      {"typed note without a reason is a promise", -1, "will pay on Friday", false, "promised", QString("will pay on Friday")},
      {"nothing typed and no reason", -1, "", false, "no_answer", std::nullopt},
      {"clearing the note clears the reason's outcome", 0, "", true, "no_answer", std::nullopt},
      {"says he already paid", 9, "", false, "no_answer", QString("Says he already paid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is emptied for each case so that the single row read below belongs to this case.
    run("DELETE FROM call_logs");
    auto got = openFor({QStringLiteral("k1")});
    ASSERT_TRUE(sheet());
    if (c.reason >= 0) sheet()->tapReason(c.reason);
    auto* note = sheet()->noteField();
    if (*c.typed) {
      // The reason has just filled the note, so the cursor goes to the end first; the typed words
      // then follow the label, giving "Someone else picked up - his son".
      note->moveCursor(QTextCursor::End);
      note->insertPlainText(QString::fromUtf8(c.typed));
    }
    // Editing the filled note unselects the reason's chip but keeps its outcome, so the row is
    // still other_person. Only clearing the note drops the outcome, as the reason 0 case shows by
    // ending as no_answer instead of promised.
    if (c.reason >= 0 && *c.typed) {
      EXPECT_FALSE(chip(QStringLiteral("callReason:%1").arg(c.reason).toUtf8().constData())->isSelected());
    }
    if (c.clearNote) note->clear();
    sheet()->tapTime(0);
    sheet()->pressDone();
    test::settle();
    ASSERT_TRUE(got->done);
    const auto rows = saved();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].outcome, c.outcome);
    EXPECT_EQ(rows[0].note, c.note);
    // A promise status is present exactly when the outcome is promised; the other outcomes must
    // leave the column null.
    EXPECT_EQ(rows[0].promiseStatus.has_value(), QString(c.outcome) == "promised");
  }
}

// The note is an outlined field labelled "What is this about?" (a label, not a placeholder
// that goes once the reason fills the note), two lines high: the outline turns to the
// accent colour while the note has the focus.
TEST_F(KhataCallsTest, TheNoteIsAnOutlinedFieldLabelledWithItsQuestion) {
  auto got = openFor({QStringLiteral("k1")});
  ASSERT_TRUE(sheet());
  QPlainTextEdit* note = sheet()->noteField();
  auto* box = qobject_cast<OutlinedNoteField*>(note->parentWidget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->label(), QStringLiteral("What is this about?"));
  EXPECT_EQ(note->accessibleName(), QStringLiteral("What is this about?"));
  EXPECT_TRUE(note->placeholderText().isEmpty());
  const int line = QFontMetrics(note->font()).lineSpacing();
  // Two full lines must fit while a third must not, with the line height taken from the note's own
  // font so that the check holds for whatever font is in use.
  EXPECT_GE(note->height(), 2 * line);
  EXPECT_LT(note->height(), 3 * line);
  // A point of the outline's left edge, halfway down: the line colour, the accent once focused.
  const auto edge = [&] {
    const QImage shot = box->grab().toImage();
    return shot.pixelColor(0, shot.height() / 2);
  };
  // Compares by the summed difference of the three colour channels, so slight blending at the edge
  // does not matter: differences of 10, 20 and 20 add up to 50 and still match, while 60 or more
  // does not.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
  };
  EXPECT_FALSE(box->focusedLook());
  EXPECT_FALSE(near(edge(), sky().primary));
  // A widget reports focus only when its window is the active one, so the window is activated
  // before the note is given the focus.
  box->window()->activateWindow();
  note->setFocus(Qt::OtherFocusReason);
  test::settle();
  ASSERT_TRUE(note->hasFocus());
  EXPECT_TRUE(box->focusedLook());
  EXPECT_TRUE(near(edge(), sky().primary)) << edge().name().toStdString();
  dismiss(sheet());
}

TEST_F(KhataCallsTest, TwoHoursCountFromThePressAndDismissSavesOnlyWithANote) {
  auto got = openFor({QStringLiteral("k1")});
  sheet()->tapTime(0);
  // Seven minutes pass between choosing "two hours" and pressing Done. Counted from the tap, the
  // saved time would be 420 seconds earlier than the one expected below.
  clock.advance(7 * 60 * 1000);
  sheet()->pressDone();
  sheet()->pressDone();  // a second press is ignored
  test::settle();
  ASSERT_EQ(saved().size(), 1);
  EXPECT_EQ(saved()[0].nextCallAt, QDateTime::fromMSecsSinceEpoch(clock.nowMs()).addSecs(7200).toSecsSinceEpoch());
  run("DELETE FROM call_logs");
  // Dragged away with Tomorrow chosen: saved with a note, not without.
  for (bool withNote : {true, false}) {
    auto again = openFor({QStringLiteral("k1")});
    sheet()->tapTime(2);
    if (withNote) sheet()->noteField()->setPlainText(QStringLiteral("rice money"));
    dismiss(sheet());
    ASSERT_TRUE(again->done);
    EXPECT_EQ(*again->value, withNote);
    EXPECT_EQ(saved().size(), 1) << withNote;
  }
  // The remaining row comes from the pass with a note: typed words without a reason are stored as
  // a promise.
  EXPECT_EQ(saved()[0].outcome, "promised");
}

// A next call the database refuses to write (a full disk) shows the error and brings the
// sheet back with the typed note and the chosen time; pressing Done again saves it. A sheet
// dragged away whose save fails only shows the error.
TEST_F(KhataCallsTest, ARefusedWriteBringsTheSheetBackWithTheNote) {
  // The trigger aborts each insert into call_logs until it is dropped, which stands in for a full
  // disk without touching the rest of the database.
  run("CREATE TRIGGER refuse_calls BEFORE INSERT ON call_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  auto got = openFor({QStringLiteral("k1")});
  sheet()->noteField()->setPlainText(QStringLiteral("rice money on Friday"));
  sheet()->tapTime(2);  // Tomorrow
  sheet()->pressDone();
  test::settle();
  // The caller's result stays open through the failure. It is answered only when the retry
  // succeeds, so one opening of the sheet yields one answer.
  EXPECT_FALSE(got->done);
  EXPECT_TRUE(saved().isEmpty());
  auto* host = SnackBarHost::of(window.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_TRUE(host->current()->isError());
  EXPECT_EQ(snackText(), "Something went wrong");
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->noteField()->toPlainText(), "rice money on Friday");
  EXPECT_TRUE(chip("callTime:2")->isSelected());
  EXPECT_TRUE(sheet()->doneButton()->isEnabled());
  // From here inserts work again, and the second press must succeed with what the sheet restored,
  // as the test types and chooses nothing anew.
  run("DROP TRIGGER refuse_calls");
  sheet()->pressDone();
  test::settle();
  ASSERT_TRUE(got->done);
  EXPECT_TRUE(*got->value);
  ASSERT_EQ(saved().size(), 1);
  EXPECT_EQ(saved()[0].note, "rice money on Friday");
  EXPECT_EQ(saved()[0].nextCallAt, at(QDate(2024, 3, 6)));

  run("DELETE FROM call_logs");
  run("CREATE TRIGGER refuse_calls BEFORE INSERT ON call_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  auto dragged = openFor({QStringLiteral("k1")});
  sheet()->noteField()->setPlainText(QStringLiteral("rice money"));
  sheet()->tapTime(2);
  dismiss(sheet());
  // With no Done press to go back to, the result is finished with false at once and the sheet
  // stays closed.
  ASSERT_TRUE(dragged->done);
  EXPECT_FALSE(*dragged->value);
  EXPECT_FALSE(sheet());
  EXPECT_EQ(snackText(), "Something went wrong");
  EXPECT_TRUE(saved().isEmpty());
}

// Both refusals finish with false and leave no sheet open: an empty list of khatas, and a user who
// lacks the log_calls right. The list is tried first, while the right is still granted, so the two
// reasons stay apart.
TEST_F(KhataCallsTest, RefusedWithoutTheRightOrKhatas) {
  auto none = openFor({});
  EXPECT_TRUE(none->done);
  EXPECT_FALSE(*none->value);
  denied.insert(QStringLiteral("log_calls"));
  auto refused = openFor({QStringLiteral("k1")});
  EXPECT_TRUE(refused->done);
  EXPECT_FALSE(*refused->value);
  EXPECT_FALSE(sheet());
}

TEST_F(KhataCallsTest, APickedDateAndThreeKhatasAtOnce) {
  moreKhatas(2);
  auto got = openFor({QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")});
  sheet()->tapDate();
  test::settle();
  auto* dialog = window->findChild<QDialog*>(QStringLiteral("datePickDialog"));
  ASSERT_TRUE(dialog);
  dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 3, 20));
  dialog->accept();
  test::settle();
  EXPECT_EQ(chip("callTimeDate")->label(), "20 Mar");
  EXPECT_TRUE(chip("callTimeDate")->isSelected());
  sheet()->tapTime(0);  // another chip: the date chip keeps its date but is not chosen
  EXPECT_EQ(chip("callTimeDate")->label(), "20 Mar");
  EXPECT_FALSE(chip("callTimeDate")->isSelected());
  // Tapping the date chip opens the calendar again even though the chip still shows a date, so the
  // date has to be accepted once more before it is the chosen time.
  sheet()->tapDate();
  test::settle();
  dialog = window->findChild<QDialog*>(QStringLiteral("datePickDialog"));
  dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 3, 20));
  dialog->accept();
  test::settle();
  sheet()->pressDone();
  test::settle();
  const auto rows = saved();
  ASSERT_EQ(rows.size(), 3);
  for (const auto& r : rows) EXPECT_EQ(r.nextCallAt, at(QDate(2024, 3, 20)));
  // The number at the end is how many khatas got the call. It appears for several khatas, whereas
  // a single one gives just "Next call: 6 Mar".
  EXPECT_EQ(snackText(), QString::fromUtf8("Next call: 20 Mar \u00B7 3"));
  // One press of the action takes back the calls of all three khatas together.
  test::click(SnackBarHost::of(window.get())->current()->actionButton());
  test::settle();
  EXPECT_TRUE(saved().isEmpty());
}

// One khata of three trashed or removed while the sheet stood: the call is written for
// the other two and the snack says the gone one took none; all three gone writes nothing
// and says so.
TEST_F(KhataCallsTest, AKhataGoneWhileTheSheetStoodTakesNoCallAndTheOthersDo) {
  const QString gone = QStringLiteral("This was deleted. You can find it in Trash.");
  struct Case {
    const char* name;
    const char* sql;  // on the khatas that go
    QStringList going;
    qint64 written;
    QString said;
  };
  const Case cases[] = {
      {"one trashed by a pull", "UPDATE khatas SET deleted_at = 1718460000 WHERE id = ?", {QStringLiteral("k2")}, 2,
       QString::fromUtf8("Next call: 20 Mar \u00B7 2 \u00B7 ") + gone},
      {"one removed for good", "DELETE FROM khatas WHERE id = ?", {QStringLiteral("k3")}, 2,
       QString::fromUtf8("Next call: 20 Mar \u00B7 2 \u00B7 ") + gone},
      {"all three trashed", "UPDATE khatas SET deleted_at = 1718460000 WHERE id = ?",
       {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}, 0, gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("DELETE FROM call_logs");
    // Puts back what the case before changed: k2 and k3 are removed so that moreKhatas can insert
    // them anew, and k1 is taken out of the trash.
    run("DELETE FROM khatas WHERE id IN ('k2', 'k3')");
    run("UPDATE khatas SET deleted_at = NULL WHERE id = 'k1'");
    moreKhatas(2);
    // The cases share one window, so snacks from the case before are hidden; otherwise the text
    // read at the end could be an old one.
    test::hideShownSnacks();
    auto got = openFor({QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")});
    ASSERT_TRUE(sheet());
    sheet()->tapDate();
    test::settle();
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("datePickDialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 3, 20));
    dialog->accept();
    test::settle();
    // The khatas go after the sheet was opened with all three and before Done, so the list the
    // sheet holds is out of date when it saves. With k2 gone, two rows are written and the snack
    // gives the count 2 followed by the deleted message.
    for (const QString& k : c.going) run(c.sql, k);
    db->announce({QStringLiteral("khatas")});
    sheet()->pressDone();
    test::settle();
    EXPECT_EQ(saved().size(), c.written);
    EXPECT_EQ(snackText(), c.said);
  }
}

TEST_F(KhataCallsTest, HistoryListsNewestFirstAndMarksWhatStands) {
  auto shown = test::startVoid(showCallHistory(base, *container, QStringLiteral("p1")));
  test::settle();
  auto* history = window->findChild<CallHistorySheet*>();
  ASSERT_TRUE(history);
  EXPECT_TRUE(history->findChild<QLabel*>(QStringLiteral("callHistoryEmpty"))->isVisible());
  CallRepo& calls = container->read(callRepoProvider);
  const QDateTime first(QDate(2024, 3, 7), QTime(0, 0));
  calls.showLater("owner", "biz", {"k1"}, QString("will pay"), "promised", "p1", first);
  // Moves the clock on a minute so that the second call is clearly the newer one; the order of the
  // list and the choice of the standing call both depend on it.
  clock.advance(60'000);
  calls.showLater("owner", "biz", {"k1"}, std::nullopt, "no_answer", "p1", QDateTime(QDate(2024, 3, 8), QTime(13, 30)));
  test::settle();
  // The sheet was opened on an empty history, so these rows show that it follows the database
  // while it is open.
  ASSERT_EQ(history->rows().size(), 2);
  EXPECT_EQ(history->rows()[0].outcome(), "no_answer");
  EXPECT_EQ(history->current(), QSet<QString>{history->rows()[0].id()});
  EXPECT_FALSE(history->findChild<QLabel*>(QStringLiteral("callHistoryEmpty"))->isVisible());
  QStringList lines;
  for (auto* l : history->findChildren<QLabel*>(QStringLiteral("callNextCurrent"))) lines << l->text();
  EXPECT_EQ(lines, QStringList{"Next call 8 Mar 1:30 PM"});
  lines.clear();
  for (auto* l : history->findChildren<QLabel*>(QStringLiteral("callNextChanged"))) lines << l->text();
  // The replaced promise stays in the list under a different label. Its time is midnight, so only
  // the date is shown, while the standing call at 13:30 shows its time too.
  EXPECT_EQ(lines, QStringList{"Promised for 7 Mar"});
  dismiss(history);
  EXPECT_TRUE(shown->done);
}

TEST_F(KhataCallsTest, CustomerEntryPicksTheOwedKhatas) {
  // One owed khata (and a settled one): the sheet opens at once, without a scope line.
  moreKhatas(1, 0);
  auto one = test::start(openNextCallForParty(base, *container, QStringLiteral("p1")));
  test::settle();
  ASSERT_TRUE(sheet());
  EXPECT_FALSE(scope());
  EXPECT_FALSE(sheet()->findChild<QWidget*>(QStringLiteral("nextCallScope")));
  dismiss(sheet());
  // Leaving the sheet without a choice gives false. The cases with nothing to call about, below,
  // give true, so the caller can tell a cancelled choice from a finished one.
  EXPECT_FALSE(*one->value);
  // The only owed khata sits in a hidden group, or nothing is owed: told so, and done.
  run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('g', 'biz', 'Old', 1, 0, 0)");
  run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) "
      "VALUES ('m', 'biz', 'g', 'k1', 0, 0)");
  // The hidden pass must come first: it needs k1 to owe money inside the hidden group. The second
  // pass then removes the membership and settles the balance, so only the missing debt is left as
  // the cause.
  for (bool hidden : {true, false}) {
    if (!hidden) {
      run("DELETE FROM khata_group_members");
      owe("k1", 0);
    }
    auto none = test::start(openNextCallForParty(base, *container, QStringLiteral("p1")));
    test::settle();
    EXPECT_TRUE(*none->value) << hidden;
    EXPECT_FALSE(sheet()) << hidden;
    EXPECT_EQ(snackText(), "No khata of this customer has money left.") << hidden;
  }
  // Three owed: all ticked; unticking one counts 2 and the sheet says so.
  run("DELETE FROM khatas WHERE id = 'k2'");
  owe("k1", 50000);
  moreKhatas(2);
  auto three = test::start(openNextCallForParty(base, *container, QStringLiteral("p1")));
  test::settle();
  ASSERT_TRUE(scope());
  EXPECT_EQ(scope()->picked().size(), 3);
  // Three khatas are few enough to show without a search field.
  EXPECT_FALSE(scope()->searchField());
  EXPECT_EQ(scope()->button()->text(), QString::fromUtf8("Next call  \u00B7  3"));
  EXPECT_EQ(scope()->allBox()->text(), "All khatas with money (3)");
  scope()->findChild<QCheckBox*>(QStringLiteral("khataScope:k3"))->click();
  EXPECT_EQ(scope()->button()->text(), QString::fromUtf8("Next call  \u00B7  2"));
  EXPECT_FALSE(scope()->allBox()->isChecked());
  test::click(scope()->button());
  test::settle();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("nextCallScopeText"))->text(), "Applies to 2 khatas");
  sheet()->tapTime(3);
  sheet()->pressDone();
  test::settle();
  EXPECT_TRUE(*three->value);
  // The call goes to the khatas left ticked and to no other, so k3, unticked above, must have no
  // row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id IN ('k1', 'k2')"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id = 'k3'"), 0);
}

// A ticked row's title, the number and the khata's name, stays on one line of the sheet
// and ends in an ellipsis with the whole title as tooltip, in each language names come in.
TEST_F(KhataCallsTest, AScopeRowsTitleStaysOnOneLine) {
  run("DELETE FROM khatas WHERE id = 'k2'");
  moreKhatas(2);
  struct Case { const char* id; const char* name; };
  const Case cases[] = {{"k1", "Refrigerator with the double door and the ice maker on easy instalments"},
                        {"k2", "Bari fridge do darwazon wali aur barf ki machine ke saath qiston par"},
                        {"k3", "Double door wala fridge jo ice bhi banata hai aasaan kishton mein"}};
  for (const Case& c : cases) run("UPDATE khatas SET name = ? WHERE id = ?", QString::fromUtf8(c.name), QString::fromLatin1(c.id));
  const QList<db::Khata> khatas = owedOnly(Phase1Queries(*db).watchKhatasOfParty(QStringLiteral("p1"))->value());
  // Built directly on the list of khatas instead of through the customer's entry, so its width can
  // be set to a narrow 360 for the long names.
  KhataScopeSheet sheet(khatas, QStringLiteral("PKR"), true);
  sheet.resize(360, 640);
  sheet.show();
  test::settle();
  for (const Case& c : cases) {
    QLabel* title = nullptr;
    // The visible text is cut short, so a row is recognised by its tooltip, which holds the full
    // title and ends with the khata's name.
    for (auto* l : sheet.findChildren<QLabel*>(QStringLiteral("khataScopeTitle")))
      if (l->toolTip().endsWith(QString::fromUtf8(c.name))) title = l;
    ASSERT_TRUE(title) << c.id;
    EXPECT_TRUE(title->toolTip().startsWith(QStringLiteral("#"))) << c.id;
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    // An ellipsis alone does not prove the fit, so the drawn width of the shortened text is also
    // measured against the room inside the label.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << c.id;
  }
  test::savePng(&sheet, QStringLiteral("khata_scope_long_names_360"));
}

TEST_F(KhataCallsTest, WhichKhatasTicksSearchAndTheAllRow) {
  // Eight more beside k1 make nine, one above the number at which the search field is still left
  // out: the sheet with eight has none and the sheet with nine has one.
  moreKhatas(8);
  run("UPDATE khatas SET name = 'Fridge' WHERE id = 'k4'");
  const QList<db::Khata> khatas = owedOnly(Phase1Queries(*db).watchKhatasOfParty(QStringLiteral("p1"))->value());
  ASSERT_EQ(khatas.size(), 9);
  EXPECT_EQ(khatas.first().id(), "k9");  // most recently updated first
  KhataScopeSheet eight(khatas.mid(0, 8), QStringLiteral("PKR"), true);
  EXPECT_FALSE(eight.searchField());
  eight.allBox()->click();  // untick all
  EXPECT_TRUE(eight.picked().isEmpty());
  EXPECT_FALSE(eight.button()->isEnabled());
  eight.allBox()->click();
  EXPECT_EQ(eight.picked().size(), 8);
  // The picked list keeps the order of ticking, not the order of the rows, so unticking and
  // ticking k2 moves it to the end.
  eight.setTicked(QStringLiteral("k2"), false);
  eight.setTicked(QStringLiteral("k2"), true);
  EXPECT_EQ(eight.picked().last(), "k2");  // re-ticked khatas go last

  KhataScopeSheet nine(khatas, QStringLiteral("PKR"), true);
  ASSERT_TRUE(nine.searchField());
  // All khatas start ticked, so this click unticks them. The search that follows must change only
  // which rows are shown.
  nine.allBox()->click();
  // Blanks around the words and the case of letters are ignored, so " fridge " finds the khata
  // named "Fridge".
  nine.searchField()->setText(QStringLiteral(" fridge "));
  ASSERT_EQ(nine.shown().size(), 1);
  EXPECT_EQ(nine.shown()[0].id(), "k4");
  nine.searchField()->setText(QStringLiteral("zzz"));
  test::settle();
  EXPECT_TRUE(nine.findChild<QLabel*>(QStringLiteral("khataScopeNoResults")));
  nine.searchField()->setText(QStringLiteral("9"));
  nine.allBox()->click();  // ticks all nine, also those the search hides
  EXPECT_EQ(nine.picked().size(), 9);
}

// The balances in "Which khatas?" show only to those who may see balances.
TEST_F(KhataCallsTest, WhichKhatasShowsBalancesOnlyWithTheRight) {
  moreKhatas(2);
  const QList<db::Khata> khatas = owedOnly(Phase1Queries(*db).watchKhatasOfParty(QStringLiteral("p1"))->value());
  ASSERT_FALSE(khatas.isEmpty());
  // Formats the balance with the app's own function and looks for a label with exactly that text,
  // so the check does not depend on how the amount is written.
  const QString amount = formatPaisa(khatas.first().balancePaisa(), QStringLiteral("PKR"));
  const auto shows = [&](const KhataScopeSheet& sheet) {
    for (auto* l : sheet.findChildren<QLabel*>())
      if (l->text() == amount) return true;
    return false;
  };
  EXPECT_TRUE(shows(KhataScopeSheet(khatas, QStringLiteral("PKR"), true)));
  EXPECT_FALSE(shows(KhataScopeSheet(khatas, QStringLiteral("PKR"), false)));
}

// Draws the next call sheet, the history and the khata choice in two themes, three languages and
// two widths: 12 rounds of three pictures. The two calls saved first give the history one replaced
// and one standing next call.
TEST_F(KhataCallsTest, Pictures) {
  moreKhatas(2);
  CallRepo& calls = container->read(callRepoProvider);
  calls.showLater("owner", "biz", {"k1"}, QString("will pay after the harvest"), "promised", "p1",
                  QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
  clock.advance(60'000);
  calls.showLater("owner", "biz", {"k1"}, std::nullopt, "no_answer", "p1", QDateTime(QDate(2024, 3, 8), QTime(13, 30)));
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      language.notifier().setValue(lang);
      for (int width : {1000, 390}) {
        window->resize(width, 760);
        test::settle();
        const QString name = QStringLiteral("khata_calls_%1_%2_%3").arg(dark ? "dark" : "light").arg(int(lang)).arg(width);
        auto next = test::start(showNextCallSheet(base, *container, {QStringLiteral("k1"), QStringLiteral("k2")},
                                                  QStringLiteral("p1"), QStringLiteral("Applies to 2 khatas")));
        test::settle();
        sheet()->tapReason(0);
        sheet()->tapTime(2);
        test::settle();
        test::savePng(window.get(), name + QStringLiteral("_next"));
        sheet()->tapTime(2);  // nothing chosen: leaving saves nothing
        // The reason's text is still in the note here, so the dismissal saves nothing only because
        // the time was cleared just before.
        dismiss(sheet());
        auto history = test::startVoid(showCallHistory(base, *container, QStringLiteral("p1")));
        test::settle();
        test::savePng(window.get(), name + QStringLiteral("_history"));
        dismiss(window->findChild<CallHistorySheet*>());
        auto pick = test::start(openNextCallForParty(base, *container, QStringLiteral("p1")));
        test::settle();
        test::savePng(window.get(), name + QStringLiteral("_which"));
        dismiss(scope());
      }
    }
  }
  language.notifier().setValue(AppLanguage::en);
  // Still only the two calls made at the start: opening and leaving the sheets in all rounds must
  // not write a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs"), 2);
}

}  // namespace
}  // namespace qirvane
