// The reminder form: preset times, the repeat only with a time, saving new and
// edited reminders (no date, details only, nothing written), photos up to six,
// the owner-only gate, the date-and-time sheet and the wheels' turning.
#include "reminders/reminder_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTableView>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/account/app_mode.h"
#include "core/nav/nav_stack.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/text/auto_text.h"
#include "features/common/account/local_media.h"
#include "support/await.h"
#include "support/memory_language.h"
#include "support/event_wait.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/reminders/reminder_form_logic.h"
#include "features/reminders/reminder_form_screen.h"
#include "features/reminders/time_wheel.h"
using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

using ReminderFormTest = test::ReminderFixture;

QDateTime loc(int y, int mo, int d, int h, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime); }

TEST(ReminderFormTimes, PresetsAndWheels) {
  // The default is nine o'clock on the next day, so half past eleven on New Year's Eve crosses
  // into the new year.
  EXPECT_EQ(reminderDefaultWhen(loc(2025, 12, 31, 23, 30)), loc(2026, 1, 1, 9));
  // The evening slot lies strictly ahead: at 17:59 it is still today's 18:00, but at 18:00 exactly
  // it moves to tomorrow's.
  EXPECT_EQ(reminderEveningSlot(loc(2025, 6, 11, 17, 59)), loc(2025, 6, 11, 18));
  EXPECT_EQ(reminderEveningSlot(loc(2025, 6, 11, 18, 0)), loc(2025, 6, 12, 18));
  EXPECT_EQ(reminderEveningSlot(loc(2025, 2, 28, 19, 0)), loc(2025, 3, 1, 18));
  // Seconds are ignored, so 09:00:30 matches 09:00, while a missing time does not match a real
  // one.
  EXPECT_TRUE(reminderSameMinute(loc(2025, 1, 1, 9).addSecs(30), loc(2025, 1, 1, 9)));
  EXPECT_FALSE(reminderSameMinute(std::nullopt, loc(2025, 1, 1, 9)));
  // From 23 to 9 on a 24-item wheel: forward 10 rather than back 14; minutes 55 to 0: forward 5.
  EXPECT_EQ(wheelSpinSteps(23, 9, 24), 10);
  EXPECT_EQ(wheelSpinSteps(55, 0, 60), 5);
  // Back 2 beats forward 10, and a negative count means turning back.
  EXPECT_EQ(wheelSpinSteps(11, 9, 12), -2);
  EXPECT_EQ(wheelSpinSteps(0, 6, 12), 6);  // half a turn goes forward
  // A target past the end is wrapped first: 61 on 60 items is item 1, one step back from 2.
  EXPECT_EQ(wheelSpinSteps(2, 61, 60), -1);
  // Item 0 of the twelve-hour wheel reads "12", so it means hour 0 in the morning half and hour 12
  // in the other.
  EXPECT_EQ(hourFromTwelveHourWheel(0, 0), 0);    // "12" AM
  EXPECT_EQ(hourFromTwelveHourWheel(0, 12), 12);  // "12" PM
  // Only the half of the day changes: 15 becomes 3 for AM (0), and 3 becomes 15 for PM (1).
  EXPECT_EQ(hourFromAmPm(15, 0), 3);
  EXPECT_EQ(hourFromAmPm(3, 1), 15);
  // Only a JSON false under this key counts as switched off. The number 0, text that is not JSON
  // and a null string all leave alerts on.
  EXPECT_TRUE(reminderAlertsOff(u"{\"promise_reminders\": false}"_s));
  EXPECT_FALSE(reminderAlertsOff(u"{\"promise_reminders\": true}"_s));
  EXPECT_FALSE(reminderAlertsOff(u"{\"promise_reminders\": 0}"_s));
  EXPECT_FALSE(reminderAlertsOff(u"not json"_s));
  EXPECT_FALSE(reminderAlertsOff(QString()));
}

TEST_F(ReminderFormTest, NewFormPresetsRepeatAndNoDate) {
  ReminderFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  form.renderNow();
  // With the clock at noon on 11 June, a new form starts at 09:00 on the 12th, which is also what
  // the "tomorrow" preset means.
  EXPECT_EQ(form.when(), at(12, 9));
  EXPECT_EQ(form.selectedPresets(), QStringList{u"tomorrow"_s});
  EXPECT_EQ(form.statusText(), u"You will get a notification at this time."_s);
  EXPECT_TRUE(form.repeatShown());
  form.setRepeat(u"weekly"_s);
  form.pickPreset(u"tonight"_s);
  // Noon is before 18:00, so tonight is still the 11th.
  EXPECT_EQ(form.when(), at(11, 18));
  EXPECT_EQ(form.repeat(), std::optional<QString>(u"weekly"_s));  // presets keep the repeat
  form.pickPreset(u"noDate"_s);
  form.renderNow();
  EXPECT_FALSE(form.repeatShown());
  // Taking the date away clears the weekly rule itself and does not merely hide its row, so
  // nothing is left to be saved with an undated reminder.
  EXPECT_FALSE(form.repeat());
  // The outer spaces are there to show that saving trims the details.
  form.details()->setPlainText(u"  Buy a ledger book  "_s);
  form.save();
  ASSERT_TRUE(form.lastSavedId());
  const db::Reminder r = row(*form.lastSavedId());
  // An undated reminder carries both the flag and the marker time kNoDueAt(), so its due time
  // still holds a value.
  EXPECT_TRUE(r.noDue());
  EXPECT_EQ(r.dueAt(), kNoDueAt());
  EXPECT_FALSE(r.repeatRule());
  EXPECT_FALSE(r.title());  // details alone, no topic
  EXPECT_EQ(r.note(), std::optional<QString>(u"Buy a ledger book"_s));
}

TEST_F(ReminderFormTest, NothingWrittenWithoutText_PastTimesAllowed) {
  QWidget window;
  window.resize(390, 844);
  // The form is a child of the window because the message is looked up through the window's
  // SnackBarHost.
  auto* form = new ReminderFormScreen(*container, std::nullopt, &window);
  window.show();
  // Topic and details are both empty here, so the save stops with a message and the table stays
  // empty.
  form->save();
  EXPECT_FALSE(form->lastSavedId());
  ASSERT_TRUE(SnackBarHost::of(&window)->current());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Write a topic first"_s);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM reminders"_s), 0);
  // 08:00 on the 10th is more than a day behind the pinned clock. The form says so but still lets
  // the reminder be saved.
  form->setWhen(at(10, 8));
  form->renderNow();
  EXPECT_EQ(form->statusText(), u"This time has already gone."_s);
  form->topic()->setText(u"Late one"_s);
  form->setRepeat(u"daily"_s);
  form->save();
  ASSERT_TRUE(form->lastSavedId());
  const db::Reminder r = row(*form->lastSavedId());
  EXPECT_EQ(r.dueAt().toLocalTime(), at(10, 8));
  EXPECT_EQ(r.repeatRule(), std::optional<QString>(u"daily"_s));
  // The first due time is also stored as the repeat's anchor, even when it has passed.
  EXPECT_EQ(r.repeatAnchorAt().value_or(QDateTime()).toLocalTime(), at(10, 8));
}

// A second Save while the new reminder's page is on its way out makes nothing more.
TEST_F(ReminderFormTest, ASecondSaveWhileThePageLeavesMakesNoSecondReminder) {
  QWidget window;
  window.resize(1280, 800);
  auto* stack = new NavStack(&window);
  stack->resize(window.size());
  // A plain page lies beneath, so the form is not the only page on the stack.
  stack->pushPage(new QWidget, u"/reminders"_s);
  auto* form = new ReminderFormScreen(*container, std::nullopt);
  stack->pushPage(form, u"/reminder/new"_s, 420);
  window.show();
  QApplication::processEvents();
  form->topic()->setText(u"Call the supplier"_s);
  // The guarded pointer turns null if the page is deleted, which lets the test stop before it
  // calls save() on a form that is gone.
  QPointer<ReminderFormScreen> alive(form);
  form->save();
  ASSERT_TRUE(alive) << "the page is still sliding out";
  // No events are processed between the two saves, so the second reaches the form while it is
  // still leaving. The count below must stay at one.
  form->save();
  QApplication::processEvents();
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM reminders"_s), 1);
}

TEST_F(ReminderFormTest, PickedPhotosKeepTheChoosersSize) {
  // A 2000 px picture comes back 1600 px wide, whatever the photo is for; a narrow one
  // keeps its width.
  struct Case {
    int width;
    const char* kind;
    int kept;
  };
  // The three kinds at 2000 px share one expected width, which shows that the limit does not
  // depend on the kind. The 800 px case shows that small pictures are not enlarged.
  for (const Case c : {Case{2000, "reminder_photo", 1600}, Case{2000, "complaint_photo", 1600},
                       Case{2000, "entry_photo", 1600}, Case{800, "reminder_photo", 800}}) {
    SCOPED_TRACE(c.kind);
    const QString picture = test::testDir() + u"/wide-%1.png"_s.arg(c.width);
    QImage image(c.width, 60, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    PluginRegistry registry;
    // Stands in for the platform's file chooser: "openFiles" answers at once with the picture just
    // written, so no dialog opens.
    registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [picture](const QVariantMap&) -> QVariant {
      return QStringList{picture};
    });
    // The registry lives for one turn of the loop, so each case installs its own and binds the
    // media seams again after it.
    PluginRegistry::setInstance(&registry);
    bindLocalMedia(*container);
    bindPartyImageSeam(*container);
    QWidget context;
    const std::optional<PartyImagePick> got =
        test::await(container->read(partyImageSeamProvider).pick(&context, u"biz"_s, QString::fromLatin1(c.kind)));
    // Taken out before the assertion, because a failed ASSERT returns at once and would leave the
    // instance pointing at a destroyed local.
    PluginRegistry::setInstance(nullptr);
    ASSERT_TRUE(got);
    QImage staged;
    // The width is read from the encoded bytes that were handed back, so it is the size that would
    // really be stored.
    ASSERT_TRUE(staged.loadFromData(got->bytes));
    EXPECT_EQ(staged.width(), c.kept);
  }
}

TEST_F(ReminderFormTest, EditFillsOnceAndSaves_PhotosUpToSix) {
  int staged = 0;
  container->read(partyImageSeamProvider).pick = [&staged](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
    EXPECT_EQ(kind, u"reminder_photo"_s);
    co_return PartyImagePick{QByteArray("x"), u"biz/b/reminder_photo/%1.jpg"_s.arg(++staged)};
  };
  // Five photos are one short of the limit, so a single addition is enough to reach it.
  const QString id = add(u"Rent"_s, at(20, 9), u"monthly"_s, std::nullopt, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s});
  ReminderFormScreen form(*container, id);
  form.resize(390, 844);
  form.show();
  // The stored row arrives after the form is shown. Typing or checking before the topic is filled
  // would race with that load.
  ASSERT_TRUE(test::waitFor([&] { return form.topic()->text() == u"Rent"_s; }));
  form.renderNow();
  EXPECT_EQ(form.when(), at(20, 9));
  EXPECT_EQ(form.repeat(), std::optional<QString>(u"monthly"_s));
  EXPECT_TRUE(form.addPhotoShown());
  // The sixth photo fills the form and the add button goes; removing one brings it back.
  form.addPhoto(u"f"_s);
  form.renderNow();
  EXPECT_FALSE(form.addPhotoShown());
  form.removePhoto(u"a"_s);
  form.renderNow();
  EXPECT_TRUE(form.addPhotoShown());
  // A change of the row elsewhere does not overwrite what is being typed.
  form.topic()->setText(u"Rent for June"_s);
  // Ticking changes the stored row behind the open form. After settle() has let the news through,
  // the typed topic must still stand, because the form fills from the row only once.
  reminders().tickDone(row(id));
  settle();
  form.renderNow();
  EXPECT_EQ(form.topic()->text(), u"Rent for June"_s);
  form.save();
  const db::Reminder r = row(id);
  EXPECT_EQ(r.title(), std::optional<QString>(u"Rent for June"_s));
  // The photos keep their order: "a" was taken out of the front and "f" joined at the end, leaving
  // five.
  EXPECT_EQ(decodeReminderImages(r.imagesJson()), (QStringList{u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}));
}

// A tap on the chosen person's card opens the picker again and takes the new pick; the
// card's close mark only clears the person.
TEST_F(ReminderFormTest, ThePersonCardReopensThePicker) {
  db->connection().run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
                       "('p1', 'biz', 'customer', 'Asad', 0, 0), ('p2', 'biz', 'supplier', 'Bilal Traders', 0, 0)"_s);
  // The rows were put in with raw SQL, so the change to the table is announced by hand for
  // whatever watches it.
  db->announce({u"parties"_s});
  // The counter is shared with the replaced picker, which sits in the container and so does not
  // lean on a local of this test.
  auto asked = std::make_shared<int>(0);
  container->read(reminderPersonPickerProvider).pick = [asked](QWidget*, QString) -> QCoro::Task<std::optional<ReminderPersonPick>> {
    ++*asked;
    co_return ReminderPersonPick{u"p2"_s, u"Bilal Traders"_s};
  };
  ReminderFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  form.setPerson(u"p1"_s, u"Asad"_s);
  // Card and name are looked up afresh on every call, because drawing the form may replace them.
  // An empty string stands for no card.
  const auto cardName = [&form]() -> QString {
    QWidget* card = form.findChild<QWidget*>(u"reminderPersonCard"_s);
    if (!card) return {};
    auto* name = card->findChild<AutoText*>(u"reminderPersonCardName"_s);
    return name ? name->text() : QString();
  };
  ASSERT_TRUE(test::waitFor([&] {
    form.renderNow();
    return cardName() == u"Asad";
  }, 5000));
  QWidget* card = form.findChild<QWidget*>(u"reminderPersonCard"_s);
  // The click lands near the left edge at half height, on the card itself and clear of its close
  // mark.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, card->height() / 2));
  EXPECT_TRUE(test::waitFor([&] {
    form.renderNow();
    return cardName() == u"Bilal Traders";
  }, 5000));
  // One tap asks once; the same count after the close mark proves that clearing does not go
  // through the picker.
  EXPECT_EQ(*asked, 1);
  QTest::mouseClick(form.findChild<QPushButton*>(u"reminderPersonClear"_s), Qt::LeftButton);
  EXPECT_TRUE(test::waitFor([&] {
    form.renderNow();
    return !form.findChild<QWidget*>(u"reminderPersonCard"_s);
  }, 5000));
  EXPECT_EQ(*asked, 1) << "the close mark does not pick";
}

// A long name stays on one line in the person card and ends in an ellipsis; the card
// keeps to the form's width.
TEST_F(ReminderFormTest, ALongPersonNameStaysOnOneLine) {
  db->connection().run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
                       "('p1', 'biz', 'customer', 'Muhammad Abdul Rehman Qureshi and Sons General Store Wholesale "
                       "Traders', 0, 0)"_s);
  db->announce({u"parties"_s});
  ReminderFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  form.setPerson(u"p1"_s, u"Muhammad Abdul Rehman Qureshi and Sons General Store Wholesale Traders"_s);
  // Set inside the wait, so the checks below use the label found by the last drawing and not an
  // earlier one.
  AutoText* name = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    form.renderNow();
    name = form.findChild<AutoText*>(u"reminderPersonCardName"_s);
    return name && name->isVisible();
  }, 5000));
  // The first two checks read what the label was asked to do, the next two what the layout made of
  // it: one line, really cut short.
  EXPECT_EQ(name->content().maxLines, 1);
  EXPECT_EQ(name->content().overflow, TextOverflow::ellipsis);
  EXPECT_EQ(name->item().lineCount(), 1);
  EXPECT_TRUE(name->item().isElided());
  EXPECT_LE(form.findChild<QWidget*>(u"reminderPersonCard"_s)->width(), 390);
  test::savePng(&form, u"reminder_form_long_person_390"_s);
}

TEST_F(ReminderFormTest, AlertsSwitchedOffAreSaid) {
  // The preference is stored before the form is made, but the form reads it in its own time, hence
  // the wait on the status text.
  db->connection().exec(u"INSERT INTO profiles (user_id, notification_prefs) VALUES "
                        "('u1', '{\"promise_reminders\": false}')"_s);
  ReminderFormScreen form(*container, std::nullopt);
  form.show();
  ASSERT_TRUE(test::waitFor([&] {
    form.renderNow();
    return form.statusText().startsWith(u"Reminder alerts are switched off"_s);
  }));
}

TEST_F(ReminderFormTest, GateAndGoneRow) {
  const QString id = add(u"Rent"_s, at(20, 9));
  // The reminder existed and was then removed, so the form is opened with an id that no longer
  // leads to a reminder.
  reminders().remove(row(id), u"u1"_s);
  ReminderFormScreen gone(*container, id);
  gone.show();
  ASSERT_TRUE(test::waitFor([&] {
    gone.renderNow();
    return !gone.message()->text().isEmpty();
  }));
  EXPECT_EQ(gone.message()->text(), u"This reminder is not here any more."_s);
  // Employee mode is set before the second form is made. Its refusal is there at the first
  // drawing, with no wait as for the removed row.
  container->read(appModeProvider).set(appmode::kEmployee);
  ReminderFormScreen blocked(*container, std::nullopt);
  blocked.show();
  blocked.renderNow();
  EXPECT_EQ(blocked.message()->text(), u"You don't have access to this"_s);
}

TEST_F(ReminderFormTest, WhenSheetClampsAndWarns) {
  const QDateTime first = loc(2024, 1, 1, 0);
  const QDateTime last = loc(2035, 1, 1, 0);
  ReminderWhenSheet early(first, loc(2020, 5, 5, 7, 45), last, true);
  // Only the date is moved to the first allowed day; the time of 07:45 is kept.
  EXPECT_EQ(early.picked(), loc(2024, 1, 1, 7, 45));
  ReminderWhenSheet late(first, loc(2040, 5, 5, 7, 45), last, true);
  // The same at the far end: a day in May 2040 comes back as the last allowed day.
  EXPECT_EQ(late.day(), QDate(2035, 1, 1));
  ReminderWhenSheet twelve(first, loc(2025, 6, 11, 0, 30), last, false);
  // Half past midnight is hour 0, which the twelve-hour wheel shows as "12" with AM beside it.
  EXPECT_EQ(twelve.findChild<TimeWheel*>(u"whenHour"_s)->label(), u"12"_s);
  EXPECT_EQ(twelve.headerText(), u"11/06/2025  ·  12:30 AM"_s);
  // A quick time on today that has passed is kept and called gone.
  twelve.setTime(9);
  EXPECT_EQ(twelve.picked(), loc(2025, 6, 11, 9));
  EXPECT_EQ(twelve.statusText(), u"This time has already gone."_s);
  // No events run between the two quick times, so the wheels may still be turning towards 9 AM
  // when they are sent to 9 PM.
  twelve.setTime(21);
  EXPECT_EQ(twelve.statusText(), u"Pick date & time"_s);
  // The wheels spin to the quick time and the items they pass keep it.
  auto* hour = twelve.findChild<TimeWheel*>(u"whenHour"_s);
  auto* ampm = twelve.findChild<TimeWheel*>(u"whenAmPm"_s);
  ASSERT_TRUE(test::waitFor([&] { return !hour->spinning() && !ampm->spinning(); }));
  // 21:00 is "9" on the hour wheel and "PM" on the other, so both have to be at rest before their
  // labels are read.
  EXPECT_EQ(hour->label(), u"9"_s);
  EXPECT_EQ(ampm->label(), u"PM"_s);
  EXPECT_EQ(twelve.picked(), loc(2025, 6, 11, 21));
  test::savePng(&twelve, u"reminder_when_sheet"_s);
}

// A day chosen on the calendar with the keyboard is the day the sheet answers.
TEST_F(ReminderFormTest, WhenSheetTakesADayChosenByKeyboard) {
  ReminderWhenSheet sheet(loc(2024, 1, 1, 0), loc(2025, 6, 11, 9), loc(2035, 1, 1, 0), true);
  sheet.show();
  auto* calendar = sheet.findChild<QCalendarWidget*>(u"whenCalendar"_s);
  ASSERT_TRUE(calendar);
  // The calendar's day grid is a table view inside QCalendarWidget, and it is the grid that takes
  // the arrow keys.
  QWidget* grid = calendar->findChild<QTableView*>();
  ASSERT_TRUE(grid);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Down);
  // Right goes from the 11th to the 12th and Down goes one week on, to the 19th. The time of 09:00
  // is untouched.
  EXPECT_EQ(sheet.picked(), loc(2025, 6, 19, 9));
}

// The time caption, in capitals, reads in the language chosen while the sheet is open.
TEST_F(ReminderFormTest, WhenSheetCaptionFollowsTheLanguageWhileOpen) {
  test::MemoryLanguage language(AppLanguage::en);
  ReminderWhenSheet sheet(loc(2024, 1, 1, 0), loc(2025, 6, 11, 9), loc(2035, 1, 1, 0), true);
  auto* caption = sheet.findChild<QLabel*>(u"whenTimeLabel"_s);
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), u"TIME"_s);
  // Hindi shows the same caption as English, so Urdu comes both before and after it: each step has
  // to change the text, and a caption that stayed put would be noticed.
  for (auto [to, shown] : {std::pair{AppLanguage::ur, "WAQT"}, std::pair{AppLanguage::hi, "TIME"},
                           std::pair{AppLanguage::ur, "WAQT"}, std::pair{AppLanguage::en, "TIME"}}) {
    language.notifier().setValue(to);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the caption can be read on the next line without
    // waiting.
    QCoreApplication::sendEvent(&sheet, &change);
    EXPECT_EQ(caption->text(), QString::fromLatin1(shown)) << appLanguageName(to).toStdString();
  }
}

// The computer's clock turning between 12 and 24 hours while the sheet is open remakes
// the hour wheel and the header; the chosen time stays.
TEST_F(ReminderFormTest, WhenSheetFollowsTheClockSettingWhileOpen) {
  ReminderWhenSheet sheet(loc(2024, 1, 1, 0), loc(2025, 6, 11, 15, 30), loc(2035, 1, 1, 0), false);
  sheet.show();
  auto* hour = sheet.findChild<TimeWheel*>(u"whenHour"_s);
  auto* ampm = sheet.findChild<TimeWheel*>(u"whenAmPm"_s);
  ASSERT_TRUE(hour && ampm);
  struct Step {
    bool h24;
    const char* hourLabel;
    bool ampmShown;
  };
  // 15:30 reads "15" on the 24-hour wheel and "3" with PM on the other. Going there and back shows
  // that neither change loses the afternoon.
  for (const Step& step : {Step{true, "15", false}, Step{false, "3", true}, Step{true, "15", false}}) {
    SCOPED_TRACE(step.h24);
    sheet.setTwentyFourHour(step.h24);
    EXPECT_EQ(hour->label(), QString::fromLatin1(step.hourLabel));
    // isVisibleTo asks whether the wheel would show within the sheet, whatever the state of the
    // window on the screen.
    EXPECT_EQ(ampm->isVisibleTo(&sheet), step.ampmShown);
    EXPECT_EQ(sheet.picked(), loc(2025, 6, 11, 15, 30));
    EXPECT_EQ(sheet.headerText().endsWith(u"15:30"_s), step.h24) << sheet.headerText().toStdString();
  }
  // Turning the hour wheel afterwards reads the new clock's items.
  sheet.setTwentyFourHour(false);
  // Item 11 of the twelve-hour wheel is 11 o'clock, and with PM still set that makes 23. Read as a
  // 24-hour item it would be 11 in the morning.
  hour->spinTo(11);
  ASSERT_TRUE(test::waitFor([&] { return !hour->spinning(); }));
  EXPECT_EQ(sheet.picked().time().hour(), 23);
  EXPECT_NE(sheet.findChild<QLabel*>(u"whenHeaderIcon"_s), nullptr);
  EXPECT_NE(sheet.findChild<QLabel*>(u"whenTimeIcon"_s), nullptr);
  EXPECT_GE(sheet.findChild<QCalendarWidget*>(u"whenCalendar"_s)->minimumHeight(), 340);
}

TEST(TimeWheels, SpinTheShortWayLoopAndSnap) {
  QStringList hours;
  for (int i = 0; i < 24; ++i) hours << QString::number(i);
  struct Case {
    int from, to;
    double end;  // the raw position: past the last item on a looping wheel
  };
  // The raw position runs on past the ends: 23 to 9 goes forward 10 and rests at 33, 9 to 23 goes
  // back 10 and rests at -1. Half a turn, 0 to 12, goes forward.
  const Case cases[] = {{23, 9, 33}, {9, 23, -1}, {0, 12, 12}, {5, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    TimeWheel w(hours, true, 68);
    w.jumpTo(c.from);
    QList<int> passed;
    // Connected after jumpTo, so that only the spin's own announcements are collected.
    QObject::connect(&w, &TimeWheel::itemChanged, &w, [&passed](int i) { passed << i; });
    w.spinTo(c.to);
    ASSERT_TRUE(test::waitFor([&] { return !w.spinning(); }));
    EXPECT_EQ(w.position(), c.end);
    // item() brings the raw position back into the list: 33 is item 9 and -1 is item 23.
    EXPECT_EQ(w.item(), c.to);
    // Frames may skip items on the way, but never more than the way holds, and the last one
    // announced is the target.
    EXPECT_LE(passed.size(), std::abs(int(c.end) - c.from));
    // A spin to the item already shown covers no distance and announces nothing, so there is no
    // last item to compare.
    if (c.from != c.to) {
      EXPECT_EQ(passed.value(passed.size() - 1, -1), c.to);
    }
  }
  // Dragged up two items and let go between items: it snaps; a wheel that does not loop
  // stops at its ends.
  TimeWheel w(hours, true, 68);
  w.show();
  w.jumpTo(22);
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(30, 100));
  // The drag covers 2.4 item heights, from 22 to 24.4. Letting go settles on the nearest whole
  // item, 24, which is item 0 of 24.
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 100 - 2.4 * TimeWheel::kItemHeight), w.mapToGlobal(QPointF(30, 20)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(30, 9));
  ASSERT_TRUE(test::waitFor([&] { return !w.spinning(); }));
  EXPECT_EQ(w.item(), 0);  // 22 + 2 round the end
  TimeWheel ampm({u"AM"_s, u"PM"_s}, false, 72);
  ampm.spinTo(1);
  ASSERT_TRUE(test::waitFor([&] { return !ampm.spinning(); }));
  // An angle of -360 is three notches downwards. This wheel does not loop and already stands on
  // its last item, so it has nowhere to go.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&ampm, &down);
  ASSERT_TRUE(test::waitFor([&] { return !ampm.spinning(); }));
  EXPECT_EQ(ampm.position(), 1);
}

TEST_F(ReminderFormTest, Looks) {
  // The picker answers with nothing, so no chooser can open while the pictures are made.
  container->read(partyImageSeamProvider).pick = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<PartyImagePick>> {
    co_return std::nullopt;
  };
  // The form is built anew for each look, and the suffix keeps the saved pictures apart. Nothing
  // is compared here.
  eachLook([&](const QString& suffix, QSize size) {
    ReminderFormScreen form(*container, std::nullopt);
    form.resize(size);
    form.show();
    form.topic()->setText(u"Call Ali about the payment"_s);
    form.setRepeat(u"monthly"_s);
    form.renderNow();
    settle();
    test::savePng(&form, u"reminder_form"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
