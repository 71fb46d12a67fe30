// The insight cards' shadows fall outside the cards (the headline card's in its own
// colour, red at a loss; the row's in the light theme only), the trend keeps inside the
// rounded corners, and the ring chart blends
// into a new set of slices even when slices come or go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "core/theme/qirvane_theme.h"
#include "features/common/home/insight_widgets.h"
#include "support/test_env.h"
#include "support/painted_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

int distance(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)); }

TEST(InsightCards, ShadowsFallOutsideTheCards) {
  setInsightReducedMotion(true);
  const struct {
    bool dark;
    qint64 amount;
    bool rowShadow;
  } cases[] = {{false, 100, true}, {false, -1, true}, {true, 100, false}, {true, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dark ? "dark " : "light ") + std::to_string(c.amount));
    ThemeController::instance().setTheme(c.dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(440, 360);
    auto* hero = new InsightHeroCard(&page);
    hero->setTitle(QStringLiteral("Profit"));
    hero->setAmount(c.amount);
    hero->setGeometry(40, 30, 360, hero->heightForWidth(360));
    auto* row = new InsightRowCard(QStringLiteral("outlined/pie_chart"), true, &page);
    row->setTitle(QStringLiteral("Expenses"));
    row->setGeometry(40, 250, 360, 78);
    page.show();
    QApplication::processEvents();
    const QImage shot = page.grab().toImage();
    const QRgb ground = shot.pixel(2, 2);
    // Beside the headline card and under its own rectangle: the shadow is there.
    const QRgb beside = shot.pixel(hero->x() - 6, hero->y() + hero->height() / 2 + 10);
    const QRgb below = shot.pixel(hero->x() + hero->width() / 2, hero->geometry().bottom() + 6);
    EXPECT_GT(distance(beside, ground), 6);
    EXPECT_GT(distance(below, ground), 12);
    if (c.amount < 0) {
      EXPECT_GT(qRed(below) - qGreen(below), qRed(ground) - qGreen(ground) + 8);
    }
    const QRgb underRow = shot.pixel(row->x() + row->width() / 2, row->geometry().bottom() + 4);
    EXPECT_EQ(distance(underRow, ground) > 2, c.rowShadow) << distance(underRow, ground);
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  setInsightReducedMotion(std::nullopt);
}

// A flat trend runs 3 above the card's bottom edge: its ends stay inside the rounded corners.
TEST(InsightCards, TheTrendStaysInsideTheRoundedCorners) {
  setInsightReducedMotion(true);
  QWidget page;
  page.setAutoFillBackground(true);
  page.resize(440, 260);
  auto* hero = new InsightHeroCard(&page);
  hero->setTitle(QStringLiteral("Worth"));
  hero->setAmount(100);
  hero->setSparkline({5, 5, 5}, Qt::white);
  hero->setGeometry(40, 20, 360, hero->heightForWidth(360));
  page.show();
  QApplication::processEvents();
  const QImage shot = page.grab().toImage();
  const auto* spark = hero->findChild<InsightSparkline*>();
  ASSERT_NE(spark, nullptr);
  const int y = hero->y() + spark->geometry().bottom() - 3;
  const QRgb middle = shot.pixel(hero->x() + 180, y);
  const QRgb corner = shot.pixel(hero->x() + 2, y);
  const QRgb ground = shot.pixel(2, 2);
  EXPECT_GT(qGreen(middle), 200);  // the line, white, across the card
  EXPECT_LT(distance(corner, ground), 40) << "the line crosses the rounded corner: " << std::hex << corner << " " << ground;
  setInsightReducedMotion(std::nullopt);
}

TEST(InsightCards, TheRingBlendsWhenSlicesComeAndGo) {
  setInsightReducedMotion(false);
  InsightDonut donut;
  donut.setSlices({{Qt::red, "a", 100}, {Qt::blue, "b", 100}}, "200", {});
  donut.show();
  QApplication::processEvents();
  // A third slice arrives: it grows from nothing while the others give way.
  donut.setSlices({{Qt::red, "a", 100}, {Qt::blue, "b", 100}, {Qt::green, "c", 200}}, "400", {});
  const auto first = donut.shownSweeps();
  ASSERT_EQ(first.size(), 2);
  EXPECT_NEAR(first[0].second, 180, 0.5);
  ASSERT_TRUE(test::waitFor([&] { return donut.shownSweeps().size() == 3 && donut.shownSweeps()[2].second == 180; }, 2000));
  // Then one goes: it shrinks to nothing instead of vanishing at once.
  donut.setSlices({{Qt::red, "a", 100}}, "100", {});
  EXPECT_EQ(donut.shownSweeps().size(), 3);
  ASSERT_TRUE(test::waitFor([&] { return donut.shownSweeps().size() == 1 && donut.shownSweeps()[0].second == 360; }, 2000));
  setInsightReducedMotion(std::nullopt);
}

// The headline card's texts at their sizes in logical pixels, halves kept (13.5 is not 14).
TEST(InsightCards, TextsPaintedAtTheirSizes) {
  setInsightReducedMotion(true);
  InsightHeroCard hero;
  hero.setTitle(QStringLiteral("Profit"));
  hero.setLabel(QStringLiteral("This month"));
  hero.setAmount(100);
  hero.resize(360, hero.heightForWidth(360));
  test::PaintedTexts device(hero.size());
  device.record(&hero);
  const struct {
    QString text;
    qreal px;
    int weight;
  } cases[] = {{QStringLiteral("Profit"), 13.5, 700}, {QStringLiteral("This month"), 11.5, 700}};
  for (const auto& c : cases) {
    ASSERT_TRUE(device.painted(c.text)) << c.text.toStdString() << " among " << device.texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(test::PaintedTexts::pxOf(device.fontOf(c.text)), c.px) << c.text.toStdString();
    EXPECT_EQ(device.fontOf(c.text).weight(), c.weight) << c.text.toStdString();
  }
  setInsightReducedMotion(std::nullopt);
}

}  // namespace
}  // namespace qirvane
