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

#include <functional>
#include <memory>

#include "features/common/home/insight_widgets.h"
#include "features/common/home/learn_controls.h"
#include "features/common/kit/tab_slide.h"
#include "features/reminders/time_wheel.h"
#include "support/live_animations.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// One animated widget in a window: what sets it moving, and the value it shows.
struct Moving {
  std::function<void()> move;
  std::function<double()> shown;
};

struct Site {
  const char* name;
  int ms;
  double end;
  std::function<Moving(QWidget& window)> build;
};

QVariantAnimation* runningIn(QWidget& window) {
  for (auto* a : window.findChildren<QVariantAnimation*>())
    if (a->state() == QAbstractAnimation::Running) return a;
  return nullptr;
}

const Site kSites[] = {
    {"learn pulse dot, from its first showing", 1100, 1.0,
     [](QWidget& window) {
       auto* dot = new LearnPulseDot(&window);
       return Moving{[&window] { window.show(); },
                     [dot] {
                       QVariantAnimation* a = dot->animation();
                       return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : 1.0;
                     }};
     }},
    {"insight card pressed", 110, 0.97,
     [](QWidget& window) {
       auto* card = new InsightRowCard(QStringLiteral("outlined/insights"), false, &window);
       card->resize(300, 78);
       window.show();
       return Moving{[card] { QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20)); },
                     [card] { return double(card->pressScale()); }};
     }},
    {"tab body slides in, then the slide goes", TabSlide::kMs, 1.0,
     [](QWidget& window) {
       auto* body = new QWidget(&window);
       body->resize(300, 200);
       window.resize(300, 200);
       window.show();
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
     }},
};

TEST(AnimationSpeed, AtOnceEachWidgetShowsItsEndAndAtSpeedItTakesItsOwnTime) {
  for (const Site& site : kSites) {
    SCOPED_TRACE(site.name);
    {
      QWidget window;
      const Moving m = site.build(window);
      m.move();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_DOUBLE_EQ(m.shown(), site.end);
      EXPECT_EQ(runningIn(window), nullptr);
    }
    {
      test::LiveAnimations live;
      QWidget window;
      const Moving m = site.build(window);
      m.move();
      QVariantAnimation* a = runningIn(window);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->duration(), site.ms);
      EXPECT_NE(m.shown(), site.end);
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
  dot->animation()->setCurrentTime(dot->animation()->duration());
  EXPECT_NE(dot->animation()->state(), QAbstractAnimation::Running) << "hidden, it does not turn round again";
  window.show();
  EXPECT_EQ(dot->animation()->state(), QAbstractAnimation::Running);
}

}  // namespace
}  // namespace qirvane
