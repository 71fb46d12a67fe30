// Every animated widget takes its time from the program's one animation speed: at once
// (tests, the user's reduced motion) it shows its end the moment it is asked to move; at
// normal speed it moves over its own duration, read back from the animation and stepped
// by hand rather than waited for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include <QEasingCurve>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "features/common/home/home_charts.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/home/learn_controls.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/tab_slide.h"
#include "features/reminders/time_wheel.h"
#include "support/live_animations.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// One animated widget in a window: what sets it moving, and the value it shows.
struct Moving {
  // Called once, after build; starts the change under test.
  std::function<void()> move;
  // Reads the widget anew at each call, so the same function serves right after the start and at
  // the end.
  std::function<double()> shown;
};

// One line of the table. The widgets that build makes belong to the window it is given, so the
// returned functions may be used only while that window lives.
struct Site {
  const char* name;
  int ms;
  // Must differ from the value shown right after move() at normal speed, or the check that the
  // movement is still under way fails.
  double end;
  std::function<Moving(QWidget& window)> build;
  std::optional<QEasingCurve> curve = std::nullopt;  // read back where the look follows the animation's own curve
};

// Two curves are the same when they give the same progress along the way.
bool sameCurve(const QEasingCurve& a, const QEasingCurve& b) {
  // Compares progress at five points between start and end, so curves built in different ways
  // still match if they run alike.
  for (double t : {0.1, 0.3, 0.5, 0.7, 0.9})
    if (std::abs(a.valueForProgress(t) - b.valueForProgress(t)) > 1e-6) return false;
  return true;
}

// Finds animations at any depth below the window, but only those with a parent there. It returns
// the first running one, so a site should set just one going.
QVariantAnimation* runningIn(QWidget& window) {
  for (auto* a : window.findChildren<QVariantAnimation*>())
    if (a->state() == QAbstractAnimation::Running) return a;
  return nullptr;
}

// Each entry brings its widget to rest first and leaves the one triggering step to move.
const Site kSites[] = {
    {"learn pulse dot, from its first showing", 1100, 1.0,
     [](QWidget& window) {
       auto* dot = new LearnPulseDot(&window);
       return Moving{[&window] { window.show(); },
                     [dot] {
                       QVariantAnimation* a = dot->animation();
                       // A stopped animation counts as arrived. That covers the at-once case,
                       // where nothing may be running after the window is shown.
                       return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : 1.0;
                     }};
     }},
    {"insight card pressed", 110, 0.97,
     [](QWidget& window) {
       auto* card = new InsightRowCard(QStringLiteral("outlined/insights"), false, &window);
       card->resize(300, 78);
       window.show();
       // The button is pressed and not released, so the card stays at its pressed scale.
       return Moving{[card] { QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20)); },
                     [card] { return double(card->pressScale()); }};
     },
     controls::easeOut()},
    {"tab body slides in, then the slide goes", TabSlide::kMs, 1.0,
     [](QWidget& window) {
       auto* body = new QWidget(&window);
       body->resize(300, 200);
       window.resize(300, 200);
       window.show();
       // The slide is made only in move, so both functions share one pointer. It turns null when
       // the slide is deleted, which is read as 1.0; before move it is null too, so shown means
       // something only afterwards.
       auto slide = std::make_shared<QPointer<TabSlide>>();
       return Moving{[&window, body, slide] { *slide = new TabSlide(&window, body, true); },
                     [slide] { return *slide ? 0.0 : 1.0; }};
     }},
    {"time wheel spins to an item", TimeWheel::kSpinMs, 5.0,
     [](QWidget& window) {
       QStringList hours;
       for (int h = 1; h <= 12; ++h) hours << QString::number(h);
       auto* wheel = new TimeWheel(hours, true, 60, &window);
       window.show();
       return Moving{[wheel] { wheel->spinTo(5); }, [wheel] { return wheel->position(); }};
     },
     controls::easeOut()},
    {"amount counts up", 650, 5000,
     [](QWidget& window) {
       auto* amount = new AnimatedAmount(0, 17, Qt::black, &window);
       window.show();
       return Moving{[amount] { amount->setAmount(5000); }, [amount] { return double(amount->shown()); }};
     },
     QEasingCurve(QEasingCurve::OutCubic)},
    {"sparkline draws itself in when first shown", 900, 1.0,
     [](QWidget& window) {
       auto* line = new InsightSparkline(&window);
       line->resize(200, 42);
       // The values go in before the window is shown, since it is the first showing that starts
       // the drawing.
       line->setValues({100, 500, 300}, Qt::blue);
       return Moving{[&window] { window.show(); }, [line] { return double(line->reveal()); }};
     },
     QEasingCurve(QEasingCurve::OutCubic)},
    {"month bar grows to its new height", 250, 86,
     [](QWidget& window) {
       // January starts as the low bar and February as the high one. Swapping the amounts makes
       // the first bar, the one read back, grow to 86.
       auto* bars = new MonthBars({{"Jan", QDate(2024, 1, 1), 100}, {"Feb", QDate(2024, 2, 1), 1000}}, &window);
       window.show();
       return Moving{[bars] { bars->setBars({{"Jan", QDate(2024, 1, 1), 1000}, {"Feb", QDate(2024, 2, 1), 100}}); },
                     [bars] { return double(bars->drawnHeights().value(0)); }};
     },
     controls::easeOut()},
    {"filter tile blinks once", FilterPulse::kMs, 1.0,
     [](QWidget& window) {
       auto* pulse = new FilterPulse(0, new QWidget, &window);
       window.show();
       return Moving{[pulse] { pulse->setTrigger(1); }, [pulse] { return pulse->value(); }};
     },
     QEasingCurve(QEasingCurve::Linear)},
};

// Runs each site twice in a fresh window: first at the tests' own speed, where the end shows at
// once, then at normal speed.
TEST(AnimationSpeed, AtOnceEachWidgetShowsItsEndAndAtSpeedItTakesItsOwnTime) {
  for (const Site& site : kSites) {
    SCOPED_TRACE(site.name);
    {
      QWidget window;
      const Moving m = site.build(window);
      m.move();
      // Objects released with deleteLater() go only when their event is delivered. The tab slide
      // is read as finished once it is gone, so the events are sent by hand.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_DOUBLE_EQ(m.shown(), site.end);
      EXPECT_EQ(runningIn(window), nullptr);
    }
    {
      // Declared before the window so that normal speed still holds while the window is destroyed.
      test::LiveAnimations live;
      QWidget window;
      const Moving m = site.build(window);
      m.move();
      QVariantAnimation* a = runningIn(window);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->duration(), site.ms);
      if (site.curve) {
        EXPECT_TRUE(sameCurve(a->easingCurve(), *site.curve));
      }
      EXPECT_NE(m.shown(), site.end);
      // Jumps to the end instead of waiting. Reaching the end also stops an animation that does
      // not loop, which sets off whatever follows it.
      a->setCurrentTime(a->duration());
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_DOUBLE_EQ(m.shown(), site.end);
    }
  }
}

// The dot breathes only while it is shown: not when built, and no more once hidden.
TEST(AnimationSpeed, ThePulseDotRunsOnlyWhileShown) {
  test::LiveAnimations live;
  QWidget window;
  auto* dot = new LearnPulseDot(&window);
  EXPECT_NE(dot->animation()->state(), QAbstractAnimation::Running);
  window.show();
  EXPECT_EQ(dot->animation()->state(), QAbstractAnimation::Running);
  window.hide();
  EXPECT_NE(dot->animation()->state(), QAbstractAnimation::Running);
  // The end of a run is where another could begin, so the hidden dot is stepped there to show that
  // it stays still.
  dot->animation()->setCurrentTime(dot->animation()->duration());
  EXPECT_NE(dot->animation()->state(), QAbstractAnimation::Running) << "hidden, it does not turn round again";
  window.show();
  EXPECT_EQ(dot->animation()->state(), QAbstractAnimation::Running);
}

}  // namespace
}  // namespace qirvane
