/*
 * Runs the progress dialog and the sync refresh button through whole tasks under virtual time,
 * mostly with work that is kept waiting until the test releases it. For the dialog, runInto starts
 * a task and records its end in a shared Outcome; completing the gate makes the task return or
 * throw, and settle() lets that reach the dialog and the caller. Ticks, fades and the hold on the
 * finished state are checked by advancing the clock a known number of milliseconds. The button
 * tests use the same kind of gate to look at the busy state before the sync ends.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::settle;

// A task the test ends: with a value, or with a failure when the value is negative.
QCoro::Task<int> heldTask(std::shared_ptr<NavResultSlot> gate) {
  // The gate comes in by value, so the coroutine's frame keeps its own share of it while
  // suspended, even after a test has put another gate in the fixture.
  auto waiting = awaitNavResult(gate);
  const NavResult r = co_await waiting;
  // A result without a value counts as 0, which is a normal end; a failure needs an explicit
  // negative number such as -1.
  const int v = r.value ? r.value->toInt() : 0;
  if (v < 0) throw AppError::withCode(QStringLiteral("task_failed"));
  co_return v;
}

// How a run ended, as its caller saw it. done is set after success and after an AppError alike, so
// done with an empty value means failure, and done still false means the caller is waiting.
struct Outcome {
  bool done = false;
  std::optional<int> value;
  QString error;
};
// Stands in for a caller of runWithProgress. The widget pointer is used before the wait and not
// after it, which is what lets a test destroy the window while this coroutine is suspended. The
// shared Outcome stays valid for the late write.
QCoro::Task<> runInto(QWidget* w, std::shared_ptr<NavResultSlot> gate, bool hold, std::optional<QStringList> steps,
                      std::shared_ptr<Outcome> out) {
  try {
    std::function<QCoro::Task<int>()> task = [gate] { return heldTask(gate); };
    auto run = runWithProgress<int>(w, task, QStringLiteral("Making statement"), hold, steps);
    out->value = co_await run;
  } catch (const AppError& e) {
    // An AppError thrown in the task comes out of the co_await above; catching it here keeps its
    // code for the test and still lets done be set below.
    out->error = e.code();
  }
  out->done = true;
}

// Fixture with one window, one gate and one outcome. A test calls open(), looks at the dialog,
// then calls end() and reads out; with hold on, it must also advance the clock before out is
// filled.
class ProgressTest : public ::testing::Test {
 protected:
  void open(int width, bool hold = true, std::optional<QStringList> steps = std::nullopt) {
    window.resize(width, 760);
    window.show();
    settle();
    // The returned task object goes away when open() returns, yet the run goes on: the suspended
    // coroutine is resumed later, when end() completes the gate.
    auto r = runInto(&window, gate, hold, steps, out);
    settle();
  }
  // Looks the dialog up afresh on each call, so it gives null once the dialog has been deleted. A
  // pointer kept from an earlier call would dangle instead.
  LoginProgressDialog* dialog() { return window.findChild<LoginProgressDialog*>(QStringLiteral("progressDialog")); }
  // Completes the gate and lets the waiting coroutines run. A value of 0 or more becomes the
  // task's result, a negative one makes heldTask throw.
  void end(int v) {
    gate->complete(NavResult{false, QVariant(v)});
    settle();
  }
  // Declared before the window so that it is destroyed after it: the dialog and its timers are
  // gone by the time the virtual clock ends.
  ScopedVirtualTime time;
  QWidget window;
  std::shared_ptr<NavResultSlot> gate = std::make_shared<NavResultSlot>();
  std::shared_ptr<Outcome> out = std::make_shared<Outcome>();
};

// Calls the step function directly, without a dialog or clock. The first step is 4.5 % of the
// distance to 0.92 plus a fixed 0.003: from 0.03 that is 0.89 * 0.045 + 0.003 = 0.04305, giving
// 0.07305. The fixed part lets the value reach 0.92 instead of merely nearing it.
TEST(ProgressCreep, SlowsTowardsNinetyTwoAndNeverReachesTheEnd) {
  double p = 0.03;
  double last = p;
  for (int i = 0; i < 2000; ++i) {
    p = LoginProgressDialog::nextProgress(p);
    // Equality is allowed because the value may stand still once it has arrived at its ceiling.
    EXPECT_GE(p, last);
    last = p;
  }
  EXPECT_GE(p, 0.92);
  EXPECT_LT(p, 0.93);
  // The first tick moves quickly.
  EXPECT_NEAR(LoginProgressDialog::nextProgress(0.03), 0.03 + 0.89 * 0.045 + 0.003, 1e-12);
}

TEST_F(ProgressTest, StopsAtNinetyTwoWithTheLastStepCurrentThenHoldsDone) {
  test::ThemeScope theme(false);
  open(390);
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->steps(), defaultProgressSteps());
  test::savePng(dialog(), QStringLiteral("progress_running_compact_light"));
  // At 90 ms a tick this is 333 ticks, ample for the bar to come to rest while the task is still
  // waiting.
  time.advance(30'000);
  settle();
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("92%"));
  // Steps count from 0, so 2 is the third.
  EXPECT_EQ(dialog()->currentStep(), 2);
  EXPECT_FALSE(dialog()->isDone());
  // Escape and a close request leave it open.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog(), &esc);
  dialog()->close();
  // Settling before the lookup gives a deletion caused by the close request time to happen;
  // without it the check below could pass on a dialog about to vanish.
  settle();
  ASSERT_TRUE(dialog());
  EXPECT_FALSE(out->done);

  // The task has its value now, but the caller doesn't get it until the hold is over, so out->done
  // must still be false further down.
  end(42);
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(dialog()->isDone());
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("Done"));
  EXPECT_DOUBLE_EQ(dialog()->progress(), 1.0);
  test::savePng(dialog(), QStringLiteral("progress_done_compact_light"));
  // 400 ms is just short of the 420 ms hold; the 30 ms that follow bring it to 430 and past the
  // end.
  time.advance(400);
  settle();
  EXPECT_TRUE(dialog()) << "the finished state is held 420 ms";
  EXPECT_FALSE(out->done);
  time.advance(30);
  settle();
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, 42);
}

// With hold off, the dialog goes and the caller gets its value in the same settle(), without the
// clock being advanced.
TEST_F(ProgressTest, WithoutHoldClosesAtOnce) {
  open(390, false);
  end(7);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(out->done);
  EXPECT_EQ(out->value, 7);
}

// The window the dialog stands on goes (the program closing its window) while the task
// runs or while "Done" is held: the caller still gets what the task came to, and its
// work ends instead of waiting for a dialog that is gone.
TEST(ProgressWindowGone, TheCallerStillGetsHowTheTaskEnded) {
  // taskEnded picks the moment the window goes: false destroys it before the gate is completed,
  // true after the result is in but before the hold has run out.
  struct Case {
    const char* when;
    bool taskEnded;
  };
  for (const Case& c : {Case{"while the task runs", false}, Case{"while Done is held", true}}) {
    SCOPED_TRACE(c.when);
    ScopedVirtualTime time;
    // Held by pointer, unlike the fixture's window, because the test has to destroy it halfway
    // through.
    auto window = std::make_unique<QWidget>();
    window->resize(390, 760);
    window->show();
    settle();
    auto gate = std::make_shared<NavResultSlot>();
    auto out = std::make_shared<Outcome>();
    auto r = runInto(window.get(), gate, true, std::nullopt, out);
    settle();
    ASSERT_TRUE(window->findChild<LoginProgressDialog*>(QStringLiteral("progressDialog")));
    if (c.taskEnded) {
      gate->complete(NavResult{false, QVariant(5)});
      settle();
      ASSERT_TRUE(window->findChild<LoginProgressDialog*>(QStringLiteral("progressDialog"))) << "Done is held";
    }
    // Takes the dialog with it, as a child of the window. The clock isn't advanced anywhere in
    // this test, so in the second case the end of the 420 ms hold can't be what releases the
    // caller.
    window.reset();
    settle();
    if (!c.taskEnded) {
      // Losing the window doesn't cancel the task: the caller goes on waiting for the real result,
      // which arrives when the gate is completed.
      EXPECT_FALSE(out->done) << "the task still runs";
      gate->complete(NavResult{false, QVariant(5)});
      settle();
    }
    ASSERT_TRUE(out->done) << "the caller's work ended";
    EXPECT_EQ(out->value, 5);
  }
}

// The dialog is opened with hold on, which shows that a failure skips the hold rather than that
// none was asked for.
TEST_F(ProgressTest, AFailureClosesWithoutDoneAndRethrows) {
  test::ThemeScope theme(true);
  open(390, true, QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  time.advance(900);  // ten ticks
  settle();
  const double reached = dialog()->progress();
  EXPECT_GT(reached, 0.03);
  test::savePng(dialog(), QStringLiteral("progress_running_compact_dark"));
  // A QPointer turns null when its object is deleted, so the check after end(-1) proves that the
  // dialog is gone and not just hidden.
  QPointer<LoginProgressDialog> d = dialog();
  end(-1);
  EXPECT_TRUE(d.isNull()) << "no hold after a failure";
  ASSERT_TRUE(out->done);
  EXPECT_FALSE(out->value);
  EXPECT_EQ(out->error, QStringLiteral("task_failed"));
}

TEST_F(ProgressTest, WideWindowsShowACompactCardAndEmptyStepsShowNoRows) {
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    // The round before has already completed its gate and marked its outcome done, so each theme
    // starts with fresh ones; otherwise the second task would find its answer waiting.
    gate = std::make_shared<NavResultSlot>();
    out = std::make_shared<Outcome>();
    open(1200, false, QStringList{});
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->showsWideCard());
    EXPECT_TRUE(dialog()->steps().isEmpty());
    // With no steps there is no row to point at, and the index stays at 0.
    EXPECT_EQ(dialog()->currentStep(), 0);
    test::savePng(dialog(), dark ? QStringLiteral("progress_wide_dark") : QStringLiteral("progress_wide_light"));
    end(1);
    EXPECT_TRUE(out->done);
  }
}

// The pill cross-fades from its old text each time the percentage passes a multiple
// of 5 and at "Done", for 250 ms; within a five it changes silently.
TEST_F(ProgressTest, PercentPillFadesAtEachFive) {
  open(390);
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("3%"));
  EXPECT_FALSE(dialog()->fadingPillText());
  // From 0.03 one tick leads to 0.07305, shown as 7%. That passes 5, so the pill starts to fade
  // and 3% is the text it fades from.
  time.advance(90);  // one tick: 3 % to 7 %
  settle();
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("7%"));
  EXPECT_EQ(dialog()->fadingPillText(), QStringLiteral("3%"));
  // Long enough for the bar to rest at 92 % and for the last fade, begun at 90, to have run out.
  time.advance(30'000);
  settle();
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("92%"));
  EXPECT_FALSE(dialog()->fadingPillText());
  end(1);
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->percentText(), QStringLiteral("Done"));
  EXPECT_EQ(dialog()->fadingPillText(), QStringLiteral("92%"));
  test::savePng(dialog(), QStringLiteral("progress_pill_fading"));
  // 240 ms lies inside the 250 ms fade, and the next 20 ms make it 260, just past its end.
  time.advance(240);
  settle();
  EXPECT_EQ(dialog()->fadingPillText(), QStringLiteral("92%"));
  time.advance(20);
  settle();
  EXPECT_FALSE(dialog()->fadingPillText());
  // The held "Done" ends and the task with it.
  time.advance(200);
  settle();
  // 240 + 20 + 200 = 460 ms have passed since the task ended, more than the 420 ms hold.
  EXPECT_TRUE(out->done);
}

// On a wide window the compact card stands on a blurred picture of the window beneath:
// a sharp black and white edge under it turns into a soft grey ramp.
TEST_F(ProgressTest, WideCardStandsOnTheWindowBeneathBlurred) {
  window.resize(1200, 760);
  // Two halves of 600 px fill the 1200 px window, black on the left and white on the right. They
  // are made before open() shows the window, since children added to a visible parent stay hidden
  // until shown themselves.
  for (const auto& [colour, left] : {std::pair{QColor(Qt::black), 0}, std::pair{QColor(Qt::white), 600}}) {
    auto* half = new QWidget(&window);
    half->setAutoFillBackground(true);
    QPalette fill = half->palette();
    fill.setColor(QPalette::Window, colour);
    half->setPalette(fill);
    half->setGeometry(left, 0, 600, 760);
  }
  open(1200, false, QStringList{});
  ASSERT_TRUE(dialog());
  ASSERT_TRUE(dialog()->showsWideCard());
  const QImage back = dialog()->backdrop();
  ASSERT_FALSE(back.isNull());
  // Picture pixels per logical pixel, taken from the widths. With a picture 2400 wide on a 1200
  // wide dialog it is 2, and x = 8 reads pixel 16.
  const qreal dpr = qreal(back.width()) / dialog()->width();
  const int y = int(back.height() / 2);
  const auto grayAt = [&](int x) { return qGray(back.pixel(int(x * dpr), y)); };
  const int mid = dialog()->width() / 2;  // the edge lies under the card's middle
  // Grey runs from 0 for black to 255 for white. Near the sides the blur must leave the colours
  // almost pure; at the middle it must give something clearly between them.
  EXPECT_LT(grayAt(8), 30);
  EXPECT_GT(grayAt(dialog()->width() - 8), 225);
  EXPECT_GT(grayAt(mid), 60);
  EXPECT_LT(grayAt(mid), 195);
  // Six logical pixels across the edge may differ by less than 80, where an unblurred edge would
  // jump by 255.
  EXPECT_LT(grayAt(mid + 3) - grayAt(mid - 3), 80) << "a soft ramp, not the sharp edge";
  // And it shows through the card.
  const QImage shot = dialog()->grab().toImage();
  const qreal sdpr = shot.devicePixelRatio();
  const auto shown = [&](int x) { return qGray(shot.pixel(int(x * sdpr), int(dialog()->height() / 2 * sdpr))); };
  // The left must be more than 10 levels darker than the right in the painted dialog too, so the
  // backdrop is really drawn and not just kept.
  EXPECT_LT(shown(8) + 10, shown(dialog()->width() - 8));
  test::savePng(dialog(), QStringLiteral("progress_wide_blurred_backdrop"));
  end(1);
}

TEST_F(ProgressTest, LoginProgressUsesItsFixedTexts) {
  window.resize(390, 760);
  window.show();
  // The gate is a member, which a lambda can't capture by its plain name; the init capture copies
  // the shared pointer and so doesn't tie the task to the fixture.
  std::function<QCoro::Task<int>()> task = [g = gate] { return heldTask(g); };
  auto run = test::start(runWithLoginProgress<int>(&window, task));
  settle();
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->steps(), (QStringList{"Checking details", "Creating secure login", "Linking to your account",
                                            "Finishing up"}));
  end(3);
  // Exactly 420 ms is enough for the caller to have its result.
  time.advance(420);
  settle();
  EXPECT_TRUE(run->done);
  EXPECT_EQ(run->value, 3);
}

// Tasks that end inside the dialog's own show(): nothing to wait for, or a failure
// before the first wait. The window under the dialog must take real input afterwards.
QCoro::Task<int> instantTask(bool fail) {
  // There is no co_await here, so the coroutine never suspends. The throw is kept in the task and
  // comes out where the task is awaited.
  if (fail) throw AppError::withCode(QStringLiteral("task_failed"));
  co_return 5;
}
QCoro::Task<> runInstant(QWidget* w, bool hold, bool fail, std::shared_ptr<Outcome> out) {
  try {
    std::function<QCoro::Task<int>()> task = [fail] { return instantTask(fail); };
    auto run = runWithProgress<int>(w, task, QStringLiteral("Signing out"), hold, QStringList{});
    out->value = co_await run;
  } catch (const AppError& e) {
    out->error = e.code();
  }
  out->done = true;
}

// Covers the four combinations of hold and failure. The danger is a modal dialog that ends while
// it is still being shown and leaves its window blocked, which typing into the field reveals.
TEST_F(ProgressTest, ATaskThatEndsAtOnceLeavesTheWindowTakingInput) {
  for (const bool hold : {false, true})
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(testing::Message() << "hold " << hold << " fail " << fail);
      QWidget win;
      auto* field = new QLineEdit(&win);
      field->setObjectName(QStringLiteral("afterField"));
      win.resize(390, 300);
      win.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
      field->setFocus();
      settle();
      auto result = std::make_shared<Outcome>();
      auto r = runInstant(&win, hold, fail, result);
      // Longer than the 420 ms hold, so one wait serves both settings of hold.
      time.advance(500);
      ASSERT_TRUE(test::waitFor([&] { return result->done; }, 2000));
      settle();
      EXPECT_EQ(result->error, fail ? QStringLiteral("task_failed") : QString());
      EXPECT_EQ(win.findChild<LoginProgressDialog*>(), nullptr);
      // Typed through the window, as the keyboard would: a blocked window drops it.
      field->setFocus();
      // The keys go to the native window, where modal blocking applies; sent straight to the field
      // they would arrive even if the window were blocked.
      QTest::keyClick(win.windowHandle(), Qt::Key_A);
      QTest::keyClick(win.windowHandle(), Qt::Key_B);
      settle();
      EXPECT_EQ(field->text(), QStringLiteral("ab"));
    }
}

// ---- The sync refresh button ----------------------------------------------------

QCoro::Task<SyncNowOutcome> heldSync(std::shared_ptr<NavResultSlot> gate, SyncNowOutcome outcome) {
  auto waiting = awaitNavResult(gate);
  // The gate gives the moment of the end and nothing else: its content is dropped and the outcome
  // passed in is returned.
  co_await waiting;
  co_return outcome;
}

TEST(SyncRefreshButton, ReportsWhatTheRunCameTo) {
  struct Case {
    SyncNowOutcome outcome;
    Txt text;
    bool error;  // a failure has the error look, never the check mark
  };
  // A run that took place but lists an error counts as failed, so the status alone doesn't decide
  // the message. Paused and signed out are plain notices, while unavailable has the error look.
  const Case cases[] = {
      {{SyncNowOutcome::Status::ran, {}}, Txt::syncedJustNow, false},
      {{SyncNowOutcome::Status::ran, {QStringLiteral("push failed")}}, Txt::syncFailed, true},
      {{SyncNowOutcome::Status::paused, {}}, Txt::syncPausedNotRun, false},
      {{SyncNowOutcome::Status::signedOut, {}}, Txt::syncSignInToRun, false},
      {{SyncNowOutcome::Status::unavailable, {}}, Txt::syncNotAvailable, true},
  };
  for (const Case& c : cases) {
    ScopedVirtualTime time;
    ProviderContainer container;
    auto gate = std::make_shared<NavResultSlot>();
    int runs = 0;
    // The outcome's case is captured by copy and the counter by reference; runs outlives the
    // container's use of it within this round.
    container.read(syncNowSeamProvider).run = [gate, c, &runs] {
      ++runs;
      return heldSync(gate, c.outcome);
    };
    QWidget window;
    window.resize(390, 300);
    auto* button = new SyncRefreshButton(container, &window);
    window.show();
    settle();
    EXPECT_EQ(button->text(), currentStrings()[Txt::refresh]);
    test::click(button);
    settle();
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
    // Called directly because a click wouldn't get through to a disabled button; the count below
    // shows that press() itself refuses a second run.
    button->press();  // ignored while busy
    EXPECT_EQ(runs, 1);
    gate->complete(NavResult{false, std::nullopt});
    settle();
    EXPECT_FALSE(button->isBusy());
    ASSERT_TRUE(SnackBarHost::of(&window)->current());
    EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), currentStrings()[c.text]);
    EXPECT_EQ(SnackBarHost::of(&window)->current()->isError(), c.error) << currentStrings()[c.text].toStdString();
  }
}

TEST(SyncRefreshButton, UnboundOrWithoutAnEngineSaysSoAndGoneButtonShowsNoSnack) {
  ScopedVirtualTime time;
  ProviderContainer container;
  {
    QWidget unbound;
    auto* first = new SyncRefreshButton(container, &unbound);
    unbound.show();
    // Nothing has been put in the seam yet, so the press must end with a message instead of
    // staying busy.
    first->press();
    settle();
    EXPECT_FALSE(first->isBusy());
    ASSERT_TRUE(SnackBarHost::of(&unbound)->current());
    EXPECT_EQ(SnackBarHost::of(&unbound)->current()->message(), currentStrings()[Txt::syncNotAvailable]);
  }
  // Bound over a container without a sync engine: the same.
  bindSyncNowSeam(container);
  EXPECT_EQ(test::await(container.read(syncNowSeamProvider).runNow()).status, SyncNowOutcome::Status::unavailable);
  QWidget window;
  auto* button = new SyncRefreshButton(container, &window);
  window.show();

  auto gate = std::make_shared<NavResultSlot>();
  container.read(syncNowSeamProvider).run = [gate] { return heldSync(gate, SyncNowOutcome{}); };
  button->press();
  EXPECT_TRUE(button->isBusy());
  test::savePng(&window, QStringLiteral("sync_refresh_busy"));
  // The sync is still waiting on the gate. When it ends, its continuation must notice that the
  // button is gone; the window is still alive, so a snack shown by mistake would be found there.
  delete button;
  gate->complete(NavResult{false, std::nullopt});
  settle();
  EXPECT_EQ(SnackBarHost::of(&window)->current(), nullptr);
}

}  // namespace
}  // namespace qirvane
