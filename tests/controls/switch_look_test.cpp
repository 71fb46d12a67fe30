// The on/off switch on a card: off, it is outlined in the text colour on the card
// colour, so its knob shows in the dark theme as in the light one; on, the accent track
// with a white knob. A shown switch is painted again when the theme changes.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/qirvane_theme.h"
#include "features/common/kit/product_page_aids.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The centre of the knob's place at the start of the track, and a point of the track
// past the knob (the switch lays its 42 x 24 track against its end).
QPoint knobAtStart(const QWidget& w) { return {w.width() - 32, w.height() / 2}; }
QPoint trackPastKnob(const QWidget& w) { return {w.width() - 12, w.height() / 2}; }
QPoint knobAtEnd(const QWidget& w) { return {w.width() - 14, w.height() / 2}; }

TEST(SwitchLook, OffIsOutlinedInkOnCardInEitherThemeAndFollowsAThemeChange) {
  QWidget card;
  auto* column = new QVBoxLayout(&card);
  auto* off = new ProductSwitch(QStringLiteral("Show to customers"), &card);
  auto* on = new ProductSwitch(QStringLiteral("Show to customers"), &card);
  on->setChecked(true);
  column->addWidget(off);
  column->addWidget(on);
  card.setAutoFillBackground(true);
  card.resize(360, 100);

  struct Look {
    const QirvaneTheme& theme;
    const char* name;
  };
  for (const Look& look : {Look{buildQirvaneThemeLight(), "light"}, Look{buildQirvaneThemeDark(), "dark"}}) {
    SCOPED_TRACE(look.name);
    ThemeController::instance().setTheme(look.theme);
    QPalette pal = card.palette();
    pal.setColor(QPalette::Window, look.theme.sky.card);
    card.setPalette(pal);
    const QImage offShot = off->grab().toImage();
    const QImage onShot = on->grab().toImage();
    EXPECT_EQ(offShot.pixelColor(knobAtStart(*off)), look.theme.sky.ink);
    EXPECT_EQ(offShot.pixelColor(trackPastKnob(*off)), look.theme.sky.card);
    EXPECT_EQ(onShot.pixelColor(knobAtEnd(*on)), QColor(Qt::white));
    EXPECT_EQ(onShot.pixelColor(knobAtStart(*on)), look.theme.sky.accent);
    test::savePng(&card, QStringLiteral("switch_on_card_") + QString::fromLatin1(look.name));
  }

  // Shown in the dark theme, then the light one: the switch paints itself again.
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  PaintCounter counter;
  off->installEventFilter(&counter);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  EXPECT_TRUE(test::waitFor([&] { return counter.paints > 0; }, 2000));
  off->removeEventFilter(&counter);
}

}  // namespace
}  // namespace qirvane
