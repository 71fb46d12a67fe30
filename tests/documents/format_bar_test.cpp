// The format bar: the image button follows the PNG-support answer; pictures in both
// themes, wide and narrow, in the three languages.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <functional>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_present.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/documents/doc_format_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/ripple_button.h"
#include "support/await.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include "support/test_env.h"

using namespace qirvane;

namespace {

TEST(DocFormatBar, ImageButtonOnlyWherePagesCanBeRendered) {
  int pdf = 0, image = 0;
  for (bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (auto [lang, tag] : {std::pair{AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}}) {
      for (int width : {560, 300}) {
        DocFormatBar bar(QStringLiteral("Receipt for Green Valley Store, khata 101"), stringsFor(lang), [&] { ++pdf; }, [&] { ++image; },
                         [] {});
        bar.resize(width, bar.sizeHint().height());
        bar.show();
        test::savePng(&bar, QStringLiteral("doc_format_bar_%1_%2_%3").arg(dark ? "dark" : "light", QLatin1String(tag)).arg(width));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  DocFormatBar bar(QStringLiteral("Invoice"), stringsFor(AppLanguage::en), [&] { ++pdf; }, [&] { ++image; });
  bar.resize(400, 70);
  bar.show();
  EXPECT_TRUE(bar.imageButtonShown());
  const auto buttons = bar.findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2) << "no customise action given";
  buttons[0]->click();
  EXPECT_EQ(pdf, 1);
  pdf::DocPngSupport::instance().set(false);
  EXPECT_FALSE(bar.imageButtonShown());
  test::savePng(&bar, QStringLiteral("doc_format_bar_no_images"));
  pdf::DocPngSupport::instance().set(true);
}

// The buttons' tooltips in each language, the tune button's in the bar's own words.
TEST(DocFormatBar, TooltipsInEachLanguage) {
  const struct {
    AppLanguage lang;
    QStringList tips;
  } cases[] = {
      {AppLanguage::en, {"Send as PDF", "Send as image", "Customize"}},
      {AppLanguage::ur, {"PDF bhejein", "Image bhejein", "Apni marzi ka banayein"}},
      {AppLanguage::hi, {"PDF bhejein", "Image bhejein", "Apni marzi ka banayein"}},
  };
  for (const auto& c : cases) {
    DocFormatBar bar(QStringLiteral("Invoice"), stringsFor(c.lang), [] {}, [] {}, [] {});
    QStringList tips;
    for (QToolButton* b : bar.findChildren<QToolButton*>()) tips << b->toolTip();
    EXPECT_EQ(tips, c.tips);
  }
}

// Each of the bar's buttons eases its fill to a tint of the brand colour over 200 ms under
// the pointer (deeper while pressed, gone when the pointer leaves) and sends a ripple out
// from the press point; the ink follows the theme.
TEST(DocFormatBar, ButtonsTintAndRippleInTheBrandColour) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    int pdf = 0;
    DocFormatBar bar(QStringLiteral("Invoice"), stringsFor(AppLanguage::en), [&] { ++pdf; }, [] {}, [] {});
    bar.resize(400, 70);
    bar.show();
    const auto buttons = bar.findChildren<RippleButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (RippleButton* b : buttons) {
      EXPECT_EQ(b->ink(), sky().brand);
      EXPECT_EQ(b->tintAnimation()->duration(), 200);
      EXPECT_EQ(b->rippleStyle().radius, 14);
      EXPECT_EQ(b->tintOpacity(), 0.0);
    }
    RippleButton* b = buttons[0];
    const RippleButtonStyle& look = b->rippleStyle();
    struct Step {
      const char* name;
      std::function<void()> act;
      qreal tint;
    };
    const QPoint at(12, 30);
    const Step steps[] = {
        {"pointer over", [&] {
           const QPointF inside(at);
           QEnterEvent enter(inside, inside, b->mapToGlobal(inside));
           QApplication::sendEvent(b, &enter);
         }, look.hoverOpacity},
        {"pressed", [&] { QTest::mousePress(b, Qt::LeftButton, {}, at); }, look.pressOpacity},
        {"released over it", [&] { QTest::mouseRelease(b, Qt::LeftButton, {}, at); }, look.hoverOpacity},
        {"pointer gone", [&] {
           QEvent leave(QEvent::Leave);
           QApplication::sendEvent(b, &leave);
         }, 0.0},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      step.act();
      EXPECT_DOUBLE_EQ(b->tintOpacity(), step.tint);
      EXPECT_EQ(b->tintColour().rgb(), sky().brand.rgb());
      if (step.tint == look.pressOpacity)
        test::savePng(&bar, QStringLiteral("doc_format_bar_pressed_%1").arg(dark ? "dark" : "light"));
    }
    EXPECT_EQ(pdf, 1);
    // The press started a ripple at the press point; it has spread and faded.
    EXPECT_EQ(b->rippleCentre(), QPointF(at));
    EXPECT_DOUBLE_EQ(b->rippleProgress(), 1.0);
    EXPECT_GT(b->rippleAnimation()->duration(), 0);
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST(DocReadyDialog, ChoosingPrintOrClosing) {
  QWidget window;
  window.resize(500, 400);
  window.show();
  for (auto [index, expected] : {std::pair{1, pdf::DocChoice::Print}, {0, pdf::DocChoice::Download}, {-1, pdf::DocChoice::Dismissed}}) {
    auto task = docReadyDialog(&window, QStringLiteral("qirvane-Green-Valley-Store.pdf"), stringsFor(AppLanguage::ur));
    auto* dialog = window.findChild<DocReadyDialog*>();
    ASSERT_NE(dialog, nullptr);
    if (index == 1) test::savePng(dialog, QStringLiteral("doc_ready_dialog_ur"));
    if (index >= 0) dialog->findChildren<QPushButton*>()[index]->click();
    else dialog->reject();
    EXPECT_EQ(test::await(std::move(task)), expected);
    QApplication::processEvents();
  }
}

// Texts are sized in logical pixels (the controls' fontPx), as every screen's are: the
// bar's title 15.5 bold, the dialog's title 17 black over the file name at 12.5, its
// choices 15.5 bold. A font of the same number of typographic points is a third larger.
TEST(DocumentTexts, SizedInLogicalPixels) {
  DocFormatBar bar(QStringLiteral("Invoice"), stringsFor(AppLanguage::en), [] {}, [] {});
  QWidget window;
  DocReadyDialog dialog(&window, QStringLiteral("qirvane-Green-Valley-Store.pdf"), stringsFor(AppLanguage::en));
  const auto choices = dialog.findChildren<QPushButton*>();
  ASSERT_EQ(choices.size(), 2);
  const struct {
    const char* what;
    QFont font;
    qreal px;
    int weight;
  } cases[] = {
      {"format bar title", bar.font(), 15.5, 700},
      {"dialog title", dialog.findChild<QLabel*>(QStringLiteral("docReadyTitle"))->font(), 17, 900},
      {"file name", dialog.findChild<QLabel*>(QStringLiteral("docReadyFile"))->font(), 12.5, 400},
      {"Download", choices[0]->font(), 15.5, 700},
      {"Print", choices[1]->font(), 15.5, 700},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.font.pointSizeF(), c.px * 0.75) << c.what;
    EXPECT_EQ(c.font.weight(), c.weight) << c.what;
  }
}

}  // namespace
