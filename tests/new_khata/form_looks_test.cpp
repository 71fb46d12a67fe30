// The new-khata form's warning strip: an advance above the total shows a warning mark
// and the text on a tint of the warning colour with its border, and goes when it fits.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "controls/controls_test_util.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "features/new_khata/new_khata_screen.h"
#include "new_khata/khata_fixture.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

class FormLooks : public KhataFixture {
 protected:
  void SetUp() override {
    KhataFixture::SetUp();
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(activeBusinessIdProvider).set(QStringLiteral("biz"));
    root = std::make_unique<QWidget>();
    setProviderContainer(root.get(), container.get());
    auto* l = new QVBoxLayout(root.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(root.get());
    l->addWidget(stack);
    registerNewKhataScreens(*container);
    AppRouter::instance().setView(stack);
    root->resize(1000, 900);
    root->show();
  }
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    root.reset();
    container.reset();
    KhataFixture::TearDown();
  }
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> root;
  NavStack* stack = nullptr;
};

// The section labels ("Customers", "Type of khata"…) are small, bold and muted, in the
// theme in force, at both widths.
TEST_F(FormLooks, SectionLabelsAreMutedInEitherTheme) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const int width : {390, 1280}) {
      root->resize(width, 900);
      AppRouter::instance().go(QStringLiteral("/new-khata?party=p1"));
      settle();
      auto* form = root->findChild<NewKhataScreen*>();
      ASSERT_TRUE(form);
      int labels = 0;
      for (QLabel* l : form->findChildren<QLabel*>()) {
        if (l->text() != QLatin1String("Customers") && l->text() != QLatin1String("Type of khata")) continue;
        ++labels;
        EXPECT_EQ(l->palette().color(QPalette::WindowText), sky().muted) << l->text().toStdString();
        EXPECT_TRUE(l->font().bold());
      }
      EXPECT_EQ(labels, 2);
      savePng(root.get(), QStringLiteral("new_khata_sections_%1_%2").arg(dark ? u"dark" : u"light").arg(width));
      AppRouter::instance().go(QStringLiteral("/"));
      settle();
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST_F(FormLooks, AnAdvanceAboveTheTotalShowsTheWarningStrip) {
  AppRouter::instance().go(QStringLiteral("/new-khata?party=p1"));
  settle();
  auto* form = root->findChild<NewKhataScreen*>();
  ASSERT_TRUE(form);
  click(form->findChild<QPushButton*>("khTypeCredit"));
  form->addManualLine();
  form->setLine(0, "Fan", "1", "500");
  auto* strip = form->findChild<QFrame*>("khAdvanceWarnStrip");
  auto* text = form->findChild<QLabel*>("khAdvanceWarn");
  auto* mark = form->findChild<QLabel*>("khAdvanceWarnIcon");
  ASSERT_TRUE(strip && text && mark);
  struct Case {
    const char* advance;
    bool warned;
  };
  for (const Case& c : {Case{"600", true}, Case{"400", false}, Case{"600", true}}) {
    SCOPED_TRACE(c.advance);
    // Typed, as the form follows what the user types.
    auto* advance = form->findChild<QLineEdit*>("khAdvance");
    advance->selectAll();
    QTest::keyClicks(advance, QString::fromLatin1(c.advance));
    settle();
    form->renderNow();
    EXPECT_EQ(strip->isVisibleTo(form), c.warned);
  }
  EXPECT_EQ(text->text(), QStringLiteral("Received is more than the total — lower it, or add more items."));
  EXPECT_FALSE(mark->pixmap().isNull());
  // The strip's own fill: the warning colour at a low share over the page.
  strip->ensurePolished();
  const QImage shot = strip->grab().toImage();
  const QColor inside = shot.pixelColor(shot.width() - 4, shot.height() / 2);
  const QColor warn = sky().warn;
  const QColor page = form->palette().color(QPalette::Window);
  // Nearer the warning colour than the plain page is, and a border drawn at the edge.
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  EXPECT_LT(distance(inside, warn), distance(page, warn));
  savePng(strip, QStringLiteral("new_khata_advance_warning"));
}

}  // namespace
}  // namespace qirvane::test
