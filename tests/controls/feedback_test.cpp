/*
 * Exercises the short messages and the questions that a window shows: how long a message stays,
 * and which answer a dialog gives for each way of closing it. One fixture pairs a window with a
 * virtual clock, so a message ages only as a test advances the time; the other keeps its window on
 * the heap, so a test can destroy it under an open question. Questions are coroutines: a test
 * starts one, settles the event loop, finds the dialog under the window, acts on it, and settles
 * again before it reads the answer from the shared record.
 */
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/repos/repo_base.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "features/common/kit/confirm_choice.h"
#include "features/common/kit/confirm_danger.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/signature_pad.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/stock/post_stock_question.h"
#include "features/home/home_balances.h"
#include "features/wallets/wallet_form_screen.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::settle;

// The clock is declared before the window and so outlives it: snacks, as children of the window,
// are gone before the virtual time is taken away.
class SnackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 620);
    window.show();
  }
  // Null once the snack has hidden, so a test that expects one must show or assert it before using
  // the result.
  SnackBar* shown() { return SnackBarHost::of(&window)->current(); }
  // Counts the widgets themselves instead of asking the host, so a second snack left on screen
  // would be found. Hidden ones are skipped, since they may still exist as children of the window.
  QList<SnackBar*> visibleSnacks() {
    QList<SnackBar*> out;
    for (auto* s : window.findChildren<SnackBar*>())
      if (s->isVisible()) out << s;
    return out;
  }
  ScopedVirtualTime time;
  QWidget window;
};

TEST_F(SnackTest, NewSnackReplacesTheShownOneAndNeverQueues) {
  showSnack(&window, QStringLiteral("First"));
  showSnack(&window, QStringLiteral("Second"), {.actionLabel = std::nullopt, .error = true, .onAction = {}});
  // No turn of the event loop lies between the two calls, so the first snack must already be
  // hidden when the second call returns.
  ASSERT_EQ(visibleSnacks().size(), 1);
  EXPECT_EQ(shown()->message(), QStringLiteral("Second"));
  EXPECT_TRUE(shown()->isError());
  time.advance(4000);
  settle();
  EXPECT_TRUE(visibleSnacks().isEmpty()) << "the second hides after its own 4 s; nothing was queued behind it";
}

TEST_F(SnackTest, ActionNeedsLabelAndCallbackAndDoesNotExtendTheTime) {
  int tapped = 0;
  struct Case {
    std::optional<QString> label;
    bool callback;
    bool hasAction;
  };
  // The button appears only with both parts: a label without a callback and a callback without a
  // label each give none.
  for (const Case& c : {Case{QStringLiteral("Undo"), false, false}, Case{std::nullopt, true, false},
                        Case{QStringLiteral("Undo"), true, true}}) {
    SnackOptions o;
    o.actionLabel = c.label;
    if (c.callback) o.onAction = [&tapped] { ++tapped; };
    showSnack(&window, QStringLiteral("Saved"), o);
    EXPECT_EQ(shown()->hasAction(), c.hasAction);
  }
  // Each call in the loop replaced the snack before it without any virtual time passing, so these
  // 3999 ms count for the last one, which has the action. One more millisecond makes the full 4 s.
  time.advance(3999);
  ASSERT_NE(shown(), nullptr);
  time.advance(1);
  EXPECT_EQ(shown(), nullptr) << "an action never keeps the snack longer than 4 s";

  // The callback records when it ran: it adds 10 if the snack is already gone and 1 if it still
  // shows. Starting from 0, a total of 10 means one run after hiding, 1 a run too early and 20 two
  // runs.
  showSnack(&window, QStringLiteral("Deleted"), {.actionLabel = QStringLiteral("Undo"), .error = false,
                                                 .onAction = [&] { tapped += shown() == nullptr ? 10 : 1; }});
  // The action's label is heavy, at the message's size, whatever the buttons around use.
  EXPECT_EQ(shown()->actionButton()->font().weight(), QFont::ExtraBold);
  // The style's size is turned into points by the factor 0.75, so a size of 16 would expect 12
  // points. The small tolerance is for floating point.
  EXPECT_NEAR(shown()->actionButton()->font().pointSizeF(), SnackBar::style().messageSize * 0.75, 0.01);
  shown()->actionButton()->click();
  EXPECT_EQ(tapped, 10) << "the snack is hidden before the action runs";
}

TEST_F(SnackTest, LongMessageShowsThreeLinesWithEllipsisAndWidthFollowsWindow) {
  // The line breaks alone make five lines, so the limit of three is passed however the first line
  // wraps.
  showSnack(&window, QStringLiteral("one two three four five six seven eight nine ten eleven twelve\n2\n3\n4\n5"));
  settle();
  const AutoTextItem& item = shown()->messageText()->item();
  EXPECT_EQ(item.lineCount(), 3);
  EXPECT_TRUE(item.isElided());
  // The width does not simply shrink with the window: it is 440 in a window of 900, but 476 in one
  // of 500, where it follows the window less 24. Taking the smaller of the two values would break
  // the second check.
  EXPECT_EQ(shown()->width(), 440);
  EXPECT_EQ(shown()->geometry().center().x(), window.rect().center().x());
  window.resize(500, 620);
  settle();
  EXPECT_EQ(shown()->width(), 500 - 24);
}

// The window is a raw pointer so that a test can delete it early. Such a test must set the pointer
// to null or to a new window, as TearDown deletes whatever it holds; deleting null does nothing.
class ConfirmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new QWidget;
    window->resize(900, 620);
    window->show();
  }
  void TearDown() override { delete window; }
  // Searches by object name among the window's children. An answered dialog can linger until its
  // deferred deletion runs, so settle before looking for the next one.
  QDialog* dialog() { return window->findChild<QDialog*>(QStringLiteral("confirmDialog")); }
  QWidget* window;
};

TEST_F(ConfirmTest, TrueOnlyFromTheConfirmButton) {
  struct Case {
    const char* how;
    bool expected;
  };
  for (const Case& c : {Case{"confirm", true}, Case{"no", false}, Case{"escape", false}, Case{"reject", false},
                        Case{"outside", false}}) {
    // The coroutine runs up to the open question and is suspended there, so the record stays
    // unfinished until one of the actions below closes the dialog.
    auto run = test::start(confirmDialog(window, QStringLiteral("Delete this entry?"), QStringLiteral("Delete"),
                                         QStringLiteral("Delete")));
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(run->done);
    const std::string how = c.how;
    if (how == "confirm") dialog()->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
    if (how == "no") dialog()->findChild<QPushButton*>(QStringLiteral("confirmNo"))->click();
    if (how == "escape") QTest::keyClick(dialog(), Qt::Key_Escape);
    if (how == "reject") dialog()->reject();
    if (how == "outside") {
      // Through the window system, as a real pointer: a click inside the dialog keeps
      // it; a click beside it (on a button of the window) closes it and stops there.
      QTest::mouseClick(dialog()->windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
      settle();
      EXPECT_FALSE(run->done) << "a click inside the dialog is no way out";
      // Made after the dialog opened, and placed under the point (10, 10) clicked below. It is
      // destroyed at the end of this block, while its parent still lives, so the window never
      // deletes it a second time.
      QPushButton beneath(window);
      beneath.setGeometry(0, 0, 40, 40);
      beneath.show();
      int clicked = 0;
      QObject::connect(&beneath, &QPushButton::clicked, [&clicked] { ++clicked; });
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
      settle();
      EXPECT_EQ(clicked, 0) << "the closing click does not reach the window";
    }
    // Needed by all five ways: it lets the coroutine store its answer, and it runs the deferred
    // deletions so that the next pass does not find this dialog again.
    settle();
    ASSERT_TRUE(run->done) << c.how;
    EXPECT_EQ(*run->value, c.expected) << c.how;
  }
}

// The confirm button's look: the accent fill by default, the theme's error colour when
// asked for (without the danger question's warning sign), and both for the danger question.
TEST_F(ConfirmTest, TheConfirmButtonWearsTheLookItWasAskedFor) {
  struct Case {
    const char* name;
    // A function and not a running task, because every row is asked twice, once in each theme, and
    // each asking needs a new dialog.
    std::function<QCoro::Task<bool>(QWidget*)> ask;
    const char* look;
    bool warningSign;
  };
  const QString body = QStringLiteral("This deletes every preset you saved yourself.");
  const QString title = QStringLiteral("Reset to default");
  const Case cases[] = {
      {"plain", [&](QWidget* w) { return confirmDialog(w, body, title, title); }, "filled", false},
      {"error look", [&](QWidget* w) { return confirmDialog(w, body, title, title, QStringLiteral("Cancel"), ConfirmButtonLook::error); },
       "danger", false},
      {"danger question", [&](QWidget* w) { return confirmDangerDialog(w, body, title, title); }, "danger", true},
  };
  for (bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const Case& c : cases) {
      auto run = test::start(c.ask(window));
      settle();
      ASSERT_NE(dialog(), nullptr) << c.name;
      auto* yes = dialog()->findChild<QPushButton*>(QStringLiteral("confirmYes"));
      ASSERT_NE(yes, nullptr);
      // The error look and the danger question give the button the same property value, "danger".
      // Only the warning sign, checked next, tells the two apart.
      EXPECT_EQ(yes->property("qirvaneButton").toString(), QLatin1String(c.look)) << c.name;
      EXPECT_EQ(dialog()->findChild<QWidget*>(QStringLiteral("confirmWarning")) != nullptr, c.warningSign) << c.name;
      if (std::string(c.name) == "error look")
        test::savePng(dialog(), QStringLiteral("confirm_error_look_") + QString::fromLatin1(dark ? "dark" : "light"));
      // The look must not change the answer: in all three rows this button still means yes.
      yes->click();
      settle();
      ASSERT_TRUE(run->done);
      EXPECT_TRUE(*run->value) << c.name;
    }
  }
  // The controller is one shared instance and the last pass left it dark, so the light theme is
  // put back for whatever runs next.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST_F(ConfirmTest, ALongQuestionWrapsWhole) {
  const QString message = QStringLiteral(
      "3 changes have not uploaded yet. They stay saved on this phone and will upload when you sign in with this "
      "account again on this phone. Better: wait for the upload to finish. Sign out anyway?");
  // One width with plenty of room and one where the dialog's minimum width decides.
  for (const int windowWidth : {900, 390}) {
    window->resize(windowWidth, 620);
    auto run = test::start(confirmDialog(window, message, QStringLiteral("Sign out"), QStringLiteral("Sign out")));
    settle();
    ASSERT_NE(dialog(), nullptr);
    auto* body = dialog()->findChild<AutoText*>(QStringLiteral("confirmMessage"));
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->item().lineCount(), 2) << windowWidth;
    EXPECT_FALSE(body->item().isElided()) << "the whole question shows, its end included";
    // The label must be at least as tall as its text needs at its present width; otherwise the
    // last lines would be clipped even though nothing is elided.
    EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    // For 900 the upper limit is 868. For 390 it is max(360, 358) = 360, and with the lower limit
    // below, the dialog must then be exactly 360 wide.
    EXPECT_LE(dialog()->width(), std::max(360, windowWidth - 32)) << "never wider than the window asking";
    EXPECT_GE(dialog()->width(), 360);
    test::savePng(dialog(), QStringLiteral("confirm_long_question_") + QString::number(windowWidth));
    dialog()->reject();
    settle();
    ASSERT_TRUE(run->done);
  }
}

TEST_F(ConfirmTest, DefaultsAndEmptyNoAndOwnerGoingAway) {
  auto run = test::start(confirmDialog(window, QStringLiteral("Body"), QStringLiteral("Title"), QStringLiteral("OK")));
  settle();
  EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("confirmNo"))->text(), QStringLiteral("Cancel"));
  // The dialog goes down with its window while the question is still open. The waiting coroutine
  // must then end with false and not stay suspended for good.
  delete window;
  // Cleared at once, so that TearDown has nothing to delete if a check fails before the new window
  // is made.
  window = nullptr;
  settle();
  ASSERT_TRUE(run->done);
  EXPECT_FALSE(*run->value);

  window = new QWidget;
  window->show();
  // An explicit empty label is not the same as leaving the argument out: the first half got
  // "Cancel" by default, while here the button must still exist and still answer false.
  auto run2 = test::start(confirmDialog(window, QStringLiteral("Body"), QStringLiteral("Title"), QStringLiteral("OK"),
                                        QString()));
  settle();
  auto* no = dialog()->findChild<QPushButton*>(QStringLiteral("confirmNo"));
  ASSERT_NE(no, nullptr) << "an empty refusing button still exists";
  no->click();
  settle();
  EXPECT_FALSE(*run2->value);
}

// Every question of the program goes through one of these builders; each row asks as
// its callers do (the last through the dialog runner of the questions built apart). Enter, as the dialog opens, answers with its main button (the filled
// confirm, or the refusing one when the confirm is the red button of an act that
// destroys); Tab then Enter answers with the other button; Escape dismisses.
QCoro::Task<std::optional<bool>> answerOf(QCoro::Task<bool> asking) {
  // A plain bool cannot tell a refusal from a dismissal, so through this adapter Escape comes out
  // as false. Only the questions that return an optional themselves can give an empty answer.
  const bool yes = co_await asking;
  co_return yes;
}

// The dialogs that answer with what was typed, picked or drawn: each is filled as soon as
// it opens, and its answer reads true when it is what was filled in.
QCoro::Task<std::optional<bool>> newWalletFieldAnswer(QWidget* w) {
  // The task runs at once up to its first suspension, so the dialog is already open when this
  // returns and its field can be filled. Awaiting right here would suspend before anything was
  // typed.
  auto asking = askNewWalletField(w);
  w->findChild<QLineEdit*>(QStringLiteral("walletFieldName"))->setText(QStringLiteral("  IBAN "));
  const std::optional<NewFieldChoice> choice = co_await asking;
  if (!choice) co_return std::nullopt;
  // The name was typed with blanks around it and must come back trimmed. The type was never
  // touched, so "text" is the one the dialog starts with.
  co_return choice->name == QLatin1String("IBAN") && choice->type == QLatin1String("text");
}

QCoro::Task<std::optional<bool>> pickedDateAnswer(QWidget* w) {
  // Nothing is filled in: the starting day, which lies inside the allowed range, must come back
  // unchanged when Enter is pressed.
  const std::optional<QDate> day = co_await pickDate(w, QDate(2026, 5, 14), QDate(2020, 1, 1), QDate(2030, 1, 1));
  if (!day) co_return std::nullopt;
  co_return *day == QDate(2026, 5, 14);
}

// Its two dates as they stand: Enter takes them.
QCoro::Task<std::optional<bool>> homeDayRangeAnswer(QWidget* w) {
  const HomeDayRange shown{QDate(2026, 4, 1), QDate(2026, 4, 30)};
  // Shared between the callback and this coroutine, so a late call writes into memory that still
  // exists. It stays empty if the dialog closes without a choice.
  auto picked = std::make_shared<std::optional<HomeDayRange>>();
  QDialog* d = pickHomeDayRange(w, shown, [picked](const HomeDayRange& r) { *picked = r; });
  auto closed = std::make_shared<NavResultSlot>();
  // This picker returns the dialog and reports through a callback, so there is no task to await;
  // the dialog's destruction is turned into one. The wait therefore ends only when the dialog is
  // really deleted, for which the event loop must run deferred deletions, as settle does.
  QObject::connect(d, &QObject::destroyed, closed.get(), [closed] { closed->complete(NavResult{true, std::nullopt}); });
  auto waiting = awaitNavResult(closed);
  co_await waiting;
  if (!*picked) co_return std::nullopt;
  co_return **picked == shown;
}

// Two equal choices, no main one: Enter takes the first, Download (a popup, it opens
// with no control holding the keys).
QCoro::Task<std::optional<bool>> docReadyAnswer(QWidget* w) {
  const pdf::DocChoice choice = co_await docReadyDialog(w, QStringLiteral("khata.pdf"), currentStrings());
  // Three outcomes become an optional bool: dismissed is empty, Download is true, and any other
  // choice is false.
  if (choice == pdf::DocChoice::Dismissed) co_return std::nullopt;
  co_return choice == pdf::DocChoice::Download;
}

QCoro::Task<std::optional<bool>> drawnSignatureAnswer(QWidget* w) {
  // Opened first and awaited last, so that a stroke can be drawn in between.
  auto asking = drawSignature(w, QStringLiteral("Clear"), QStringLiteral("Save"), QStringLiteral("Signature"));
  SignatureCanvas* pad = w->findChild<SignatureDialog*>()->canvas();
  const QPoint from(20, 40), to(150, 70);
  QTest::mousePress(pad, Qt::LeftButton, {}, from);
  // A move has no button of its own, hence NoButton, but it must list the left one as held to
  // count as part of a drag. sendEvent delivers it before returning, so it falls between the press
  // and the release.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), pad->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(pad, &move);
  QTest::mouseRelease(pad, Qt::LeftButton, {}, to);
  const std::optional<QByteArray> png = co_await asking;
  if (!png) co_return std::nullopt;
  // An image that cannot be decoded is null and has width 0, so this is true only if the bytes are
  // a readable PNG.
  co_return QImage::fromData(*png, "PNG").width() > 0;
}

TEST_F(ConfirmTest, EnterAnswersWithTheMainButtonAndEscapeDismisses) {
  const Strings& s = currentStrings();
  struct Case {
    const char* name;
    std::function<QCoro::Task<std::optional<bool>>(QWidget*)> ask;
    // The answers expected for each way of closing; an empty one means the question was dismissed
    // without a choice. In rows that leave out the Tab step, onTabEnter is not read.
    std::optional<bool> onEnter, onTabEnter, onEscape;
    // A dialog that opens on a field leaves the Tab step out: Tab walks its fields.
    bool tabs = true;
  };
  const Case cases[] = {
      {"app access after a new customer",
       [&](QWidget* w) {
         return answerOf(confirmIconDialog(w, QStringLiteral("round/qr_code"), s[Txt::ptyAppAccessBody],
                                           s[Txt::ptyGiveAppAccess], s[Txt::ptyCreateLogin], s[Txt::skipForNow]));
       },
       true, false, false},
      {"sign out with changes waiting",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, QStringLiteral("3 changes have not uploaded yet. Sign out anyway?"),
                                       s[Txt::signOut], s[Txt::signOut], QStringLiteral("Cancel")));
       },
       true, false, false},
      {"notice with an empty refusing button",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, QStringLiteral("You can delete up to 5 at a time."), QStringLiteral("Delete"),
                                       QStringLiteral("OK"), QString()));
       },
       true, false, false},
      {"unsaved khata: continue or start fresh",
       [&](QWidget* w) {
         // This question returns an optional itself, so its three outcomes stay apart: continue is
         // true, start fresh is false and Escape is empty.
         return confirmChoice(w, s[Txt::unsavedKhataHelp], s[Txt::continueUnsavedKhata], QStringLiteral("Continue"),
                              QStringLiteral("Start fresh"));
       },
       true, false, std::nullopt},
      // A confirm that deletes, removes or discards answers Enter with the safe button,
      // whatever its look: its words say what it throws away.
      {"delete a customer and his khatas",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, QStringLiteral("Move this customer and all their khatas to Trash?"),
                                       QStringLiteral("Delete customer"), s[Txt::deleteAction], s[Txt::cancel]));
       },
       false, true, false},
      {"move to trash, in Roman Urdu",
       [&](QWidget* w) {
         // The confirm label is taken from another language's table while the question text is
         // only "?", so the destroying act has to be recognised by a label that is not English.
         return answerOf(confirmDialog(w, QStringLiteral("?"), QStringLiteral("Trash"),
                                       stringsFor(AppLanguage::ur)[Txt::moveToTrash], stringsFor(AppLanguage::ur)[Txt::cancel]));
       },
       false, true, false},
      {"remove a guarantor",
       [&](QWidget* w) {
         // No refusing label is passed here, so the default button is the one that Enter must
         // press.
         return answerOf(confirmDialog(w, s[Txt::removeGuarantorQ], s[Txt::removeGuarantor], s[Txt::removeGuarantor]));
       },
       false, true, false},
      {"write off what is left",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, QStringLiteral("Rs 500 will be written off."), QStringLiteral("Write off?"),
                                       QStringLiteral("Write off")));
       },
       false, true, false},
      {"discard a typed form (the discard guard's words)",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, s[Txt::loseWhatEntered], s[Txt::discardQ], s[Txt::discard], s[Txt::cancel]));
       },
       false, true, false},
      {"reset the presets (error look)",
       [&](QWidget* w) {
         return answerOf(confirmDialog(w, s[Txt::resetPresetsWarn], s[Txt::resetToDefault], s[Txt::resetToDefault],
                                       QStringLiteral("Cancel"), ConfirmButtonLook::error));
       },
       false, true, false},
      {"delete forever (danger)",
       [&](QWidget* w) {
         return answerOf(confirmDangerDialog(w, QStringLiteral("This will PERMANENTLY delete 2 entries."),
                                             QStringLiteral("Delete forever?"), QStringLiteral("Delete forever"),
                                             QStringLiteral("Cancel")));
       },
       false, true, false},
      // A question of its own build, run as a dialog, whose main button is its filled one.
      {"post the stock of an edited bill", [](QWidget* w) { return askPostStock(w); }, true, false, std::nullopt},
      // Dialogs their callers open themselves.
      {"add an extra field to an account", newWalletFieldAnswer, true, std::nullopt, std::nullopt, false},
      {"pick a date", pickedDateAnswer, true, std::nullopt, std::nullopt, false},
      {"draw a signature", drawnSignatureAnswer, true, std::nullopt, std::nullopt, false},
      {"pick the home's own day range", homeDayRangeAnswer, true, std::nullopt, std::nullopt, false},
      {"document ready: download or print", docReadyAnswer, true, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // A key press ends the dialog, so each way of answering asks the question again from the
    // start.
    for (const char* how : {"enter", "tab enter", "escape"}) {
      if (!c.tabs && std::string(how) == "tab enter") continue;
      auto run = test::start(c.ask(window));
      settle();
      QDialog* d = nullptr;  // the one showing: an answered one may wait for its deletion
      for (QDialog* shown : window->findChildren<QDialog*>())
        if (shown->isVisible()) d = shown;
      ASSERT_NE(d, nullptr) << c.name;
      const std::string keys = how;
      if (keys == "tab enter") {
        // focusWidget() names the control that has the focus within the dialog, even if the dialog
        // is not the active window. When there is none, the key goes to the dialog itself.
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Tab);
        settle();
      }
      // The keys go where the window system sends them: the dialog's focused control,
      // else the dialog itself.
      QWidget* target = d->focusWidget() ? d->focusWidget() : d;
      QTest::keyClick(target, keys == "escape" ? Qt::Key_Escape : Qt::Key_Return);
      settle();
      ASSERT_TRUE(run->done) << c.name << " / " << how;
      const std::optional<bool> expected = keys == "enter" ? c.onEnter : keys == "tab enter" ? c.onTabEnter : c.onEscape;
      // The record's value is an optional around the answer, which is itself an optional. The star
      // removes the outer one, filled once the task is done, so an empty inner answer still
      // compares as a dismissal.
      EXPECT_EQ(*run->value, expected) << c.name << " / " << how;
      settle();
    }
  }
}

}  // namespace
}  // namespace qirvane

#include "features/common/kit/control_support.h"

namespace qirvane {
namespace {

// Keeps settings in a hash for the length of one test. For an unknown key it returns an optional
// holding a null QString, not an empty optional, so a caller sees a value without text.
class MemoryStore : public StringSettingStore {
 public:
  std::optional<QString> stringSetting(const QString& key) const override { return values.value(key); }
  void setStringSetting(const QString& key, const QString& value) override { values[key] = value; }
  QHash<QString, QString> values;
};

// The refusing button reads "Cancel" in every language, from the text table.
TEST_F(ConfirmTest, RefusingButtonReadsCancelInEveryLanguage) {
  // Declared before the notifier, which holds a pointer to it, and so destroyed after it.
  MemoryStore store;
  auto notifier = std::make_unique<LanguageNotifier>(&store);
  notifier->setValue(AppLanguage::ur);
  // Only a raw pointer is handed over. The test keeps the ownership and decides when the notifier
  // goes.
  setCurrentLanguage(notifier.get());
  // The refusing label is left out, so it comes from the default while a language other than
  // English is in force.
  auto run = test::start(confirmDialog(window, QStringLiteral("Body"), QStringLiteral("Title"), QStringLiteral("OK")));
  settle();
  EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("confirmNo"))->text(), QStringLiteral("Cancel"));
  dialog()->reject();
  settle();
  notifier.reset();
  // Compares addresses, not words: with the notifier destroyed, the lookup must return the very
  // same English table and not follow a dead pointer.
  EXPECT_EQ(&currentStrings(), &Strings::english()) << "English once the notifier is gone";
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A refusal worded for the user shows its own words; a row that went meanwhile says it
// was deleted; a coded error or any other throw shows the plain failure text, never the
// internal detail.
TEST_F(SnackTest, ARefusalShowsItsOwnWordsAndAnythingElseThePlainFailure) {
  struct Case {
    // Each row really throws, so the exception arrives through a catch clause with its true type,
    // as it would from a failed write.
    std::function<void()> raise;
    QString shown;
  };
  const QString plain = currentStrings()[Txt::somethingWentWrong];
  const Case cases[] = {
      {[] { throw AppError::withMessage(QStringLiteral("This account no longer exists")); },
       QStringLiteral("This account no longer exists")},
      {[] { throw RowGone(QStringLiteral("investors"), QStringLiteral("inv-1")); },
       currentStrings()[Txt::deletedFindInTrash]},
      {[] { throw AppError::withCode(QStringLiteral("sqlite_full"), QStringLiteral("disk I/O error")); }, plain},
      {[] { throw std::runtime_error("database is locked"); }, plain},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& e) {
      // Caught and passed on as a reference to the base class, which keeps the derived type for
      // the helper to tell apart; a copy of the base would lose it. A type not derived from
      // std::exception would escape this clause and fail the test.
      showRefusalOrFailure(&window, e, QStringLiteral("save"));
    }
    // No time is advanced between the rows, so from the second one on the earlier snack is still
    // up and has to be replaced by the new one.
    ASSERT_TRUE(shown()) << c.shown.toStdString();
    EXPECT_EQ(shown()->message(), c.shown);
    EXPECT_TRUE(shown()->isError());
  }
}

}  // namespace
}  // namespace qirvane
