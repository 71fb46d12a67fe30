#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <ZXing/ReadBarcode.h>

#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/access_gate.h"
#include "entry/app_root.h"
#include "features/shell/home_shell.h"
#include "features/shell/shell_support.h"
#include "features/shell/wide_home_shell.h"
#include "support/memory_language.h"
#include "support/test_env.h"

using namespace qirvane;

namespace shell_defects {

// WCAG contrast ratio of two colours.
double luminance(QColor c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The strongest contrast any pixel of the image has with the background colour:
// that of the label's and the icon's ink.
double inkContrast(const QImage& img, QColor background) {
  double best = 1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) best = std::max(best, contrast(img.pixelColor(x, y), background));
  return best;
}

struct Theme {
  explicit Theme(bool dark) { ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight()); }
  ~Theme() { ThemeController::instance().setTheme(buildQirvaneThemeLight()); }
};

struct Shell {
  QWidget window;
  ProviderContainer container;
  HomeShell* shell;
  Shell(int w, int h, const ShellFeeds& feeds) {
    window.resize(w, h);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(createRootWidget(&window, &container));
    AppRouter::instance().go(QStringLiteral("/"));  // the root opens the splash first
    shell = qobject_cast<HomeShell*>(AppRouter::instance().view()->top());
    shell->setFeeds(feeds);
    window.show();
    QApplication::processEvents();
    shell->renderNow();
    QApplication::processEvents();
  }
  ~Shell() { AppRouter::instance().setView(nullptr); }
  QAbstractButton* tile(const char* key) {
    return shell->wideShell()->sidebar()->findChild<QAbstractButton*>(QString::fromLatin1(key));
  }
};

ShellFeeds shopFeeds() {
  ShellFeeds f;
  f.businessId = QStringLiteral("b1");
  f.businessName = QStringLiteral("Madina Traders");
  f.businessCount = 1;
  f.access.appMode = QStringLiteral("shopkeeper");
  f.sidebarIds = {QStringLiteral("home"), QStringLiteral("confirmations"), QStringLiteral("more")};
  return f;
}

// The customer block screen filling a shown window of the given size.
DesktopCustomerBlockScreen* showBlockScreen(QWidget& window, QSize size) {
  window.resize(size);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* screen = new DesktopCustomerBlockScreen(&window);
  l->addWidget(screen);
  window.show();
  QApplication::processEvents();
  return screen;
}

}  // namespace shell_defects

using namespace shell_defects;

// The selected sidebar tile and phone-bar item draw in the primary ink, the others
// in the muted ink: both readable on their background in either theme.
TEST(ShellDefects, NavigationInkIsReadableInBothThemes) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Theme theme(dark);
    {
      Shell s(1280, 800, shopFeeds());
      for (const char* key : {"navHome", "navConfirmations"}) {
        QAbstractButton* t = s.tile(key);
        ASSERT_TRUE(t);
        const QImage img = t->grab().toImage();
        // Inside the rounded tile, left of the icon: the tile's own background.
        const QColor bg = img.pixelColor(int(12 * img.devicePixelRatio()), img.height() / 2);
        EXPECT_GE(inkContrast(img, bg), 4.0) << key;
      }
      // The rule over the profile tile is the strip's own border line, not the text ink.
      QWidget* strip = s.shell->wideShell()->sidebar();
      QWidget* rule = strip->findChild<QWidget*>(QStringLiteral("sidebarDivider"));
      ASSERT_TRUE(rule);
      const QImage side = strip->grab().toImage();
      const QImage line = rule->grab().toImage();
      EXPECT_EQ(line.pixelColor(line.width() / 2, 0), side.pixelColor(side.width() - 1, side.height() / 2));
      test::savePng(&s.window, dark ? QStringLiteral("shell_defects_sidebar_dark") : QStringLiteral("shell_defects_sidebar_light"));
    }
    {
      Shell s(390, 844, shopFeeds());
      for (const char* key : {"navHome", "navCustomers"}) {
        auto* b = s.shell->findChild<QAbstractButton*>(QString::fromLatin1(key));
        ASSERT_TRUE(b);
        const QImage img = b->grab().toImage();
        EXPECT_GE(inkContrast(img, img.pixelColor(1, 1)), 4.0) << key;
      }
      test::savePng(&s.window, dark ? QStringLiteral("shell_defects_phone_dark") : QStringLiteral("shell_defects_phone_light"));
    }
  }
}

// A tile without a badge keeps no room for one: its label gets the width a badge
// would take.
TEST(ShellDefects, LabelWithoutBadgeIsNotCut) {
  auto shown = [](std::optional<int> pending) {
    ShellFeeds feeds = shopFeeds();
    feeds.pendingConfirmations = pending;
    Shell s(1280, 800, feeds);
    QAbstractButton* t = s.tile("navConfirmations");
    EXPECT_TRUE(t);
    if (!t) return QString();
    t->repaint();
    EXPECT_EQ(t->property("badge").toString(), pending ? QString::number(*pending) : QString());
    return t->property("shownLabel").toString();
  };
  const QString withBadge = shown(7);
  const QString without = shown(std::nullopt);
  ASSERT_FALSE(withBadge.isEmpty());
  EXPECT_GT(without.size(), withBadge.size()) << without.toStdString() << " / " << withBadge.toStdString();
}

TEST(ShellDefects, SearchKeyCapNamesThePlatformsKey) {
  Shell s(1280, 800, shopFeeds());
  auto* cap = s.shell->findChild<QLabel*>(QStringLiteral("sidebarSearchKey"));
  ASSERT_TRUE(cap);
#ifdef Q_OS_MACOS
  EXPECT_EQ(cap->text(), QStringLiteral("\u2318K"));
#else
  EXPECT_EQ(cap->text(), QStringLiteral("Ctrl+K"));
#endif
}

// The block screen: icons (not text bullets), a filled open button, a QR code that
// reads back as the site's address, and a column that fits a 390 px window.
TEST(ShellDefects, BlockScreenDrawsItsIconsButtonCodeAndFitsNarrowWindows) {
  for (bool dark : {false, true}) {
    Theme theme(dark);
    for (int width : {390, 1280}) {
      QWidget window;
      auto* screen = showBlockScreen(window, QSize(width, 844));
      EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("gateFeatureIcon")).size(), 3);
      for (QLabel* label : screen->findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("\u2022"));
      auto* open = screen->findChild<QPushButton*>(QStringLiteral("gateOpen"));
      ASSERT_TRUE(open);
      EXPECT_EQ(open->property("qirvaneButton").toString(), QStringLiteral("filled"));
      auto* qr = screen->findChild<QLabel*>(QStringLiteral("gateQrBox"));
      ASSERT_TRUE(qr);
      const QImage code = qr->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
      ASSERT_FALSE(code.isNull());
      // Pad with a white quiet zone, as a printed code would have.
      QImage padded(code.width() + 40, code.height() + 40, QImage::Format_Grayscale8);
      padded.fill(255);
      for (int y = 0; y < code.height(); ++y)
        memcpy(padded.scanLine(y + 20) + 20, code.constScanLine(y), size_t(code.width()));
      const ZXing::ImageView view(padded.constBits(), padded.width(), padded.height(), ZXing::ImageFormat::Lum,
                                  int(padded.bytesPerLine()));
      const ZXing::Result r = ZXing::ReadBarcode(view);
      ASSERT_TRUE(r.isValid());
      EXPECT_EQ(QString::fromStdWString(r.text()), productSiteUrl().toString());
      QWidget* column = screen->findChild<QWidget*>(width < 900 ? QStringLiteral("gateColumn") : QStringLiteral("gateWideCard"));
      ASSERT_TRUE(column);
      EXPECT_LE(column->geometry().right(), screen->width());
      EXPECT_GE(column->geometry().left(), 0);
      if (width == 390) {
        EXPECT_LE(column->width(), 390 - 32);
      } else {
        // The wide card's open button is at least 186 wide, wider for a longer label.
        EXPECT_GE(open->width(), 186);
      }
      test::savePng(&window, QStringLiteral("shell_defects_block_%1_%2").arg(width).arg(dark ? u"dark" : u"light"));
    }
  }
}

// The block screen's body and feature texts keep their taller lines (1.45 and 1.3 times
// their size) on the column and on the wide card, and still read as their plain words.
TEST(ShellDefects, BlockScreenTextsKeepTheirLineHeights) {
  for (int width : {390, 1280}) {
    SCOPED_TRACE(width);
    QWidget window;
    auto* screen = showBlockScreen(window, QSize(width, 1000));
    struct Case {
      const char* name;
      double lineHeight;
    };
    for (const Case& c : {Case{"gateBody", 1.45}, Case{"gateFeatureText", 1.3}}) {
      SCOPED_TRACE(c.name);
      auto* label = screen->findChild<QLabel*>(QLatin1String(c.name));
      ASSERT_TRUE(label);
      const QString plain = label->accessibleName();
      EXPECT_FALSE(plain.isEmpty());
      EXPECT_FALSE(plain.contains(u'<'));
      // The same words at the font's own spacing, for comparison.
      QLabel own(plain);
      own.setWordWrap(true);
      own.setFont(label->font());
      const int w = label->width();
      const int lines = std::max(1, int(std::lround(own.heightForWidth(w) / QFontMetricsF(label->font()).lineSpacing())));
      const double px = QFontInfo(label->font()).pixelSize();
      EXPECT_NEAR(label->heightForWidth(w), lines * std::lround(c.lineHeight * px), lines * 2.0 + 2);
    }
  }
}

// A short phone-sized window: the page shrinks as a whole, the QR box with it, so the code
// never covers its caption or the open button; the open button carries the phone icon.
TEST(ShellDefects, BlockScreenQrBoxShrinksWithTheColumn) {
  for (bool dark : {false, true}) {
    Theme theme(dark);
    QWidget window;
    auto* screen = showBlockScreen(window, QSize(390, 540));
    auto* open = screen->findChild<QPushButton*>(QStringLiteral("gateOpen"));
    auto* qr = screen->findChild<QLabel*>(QStringLiteral("gateQrBox"));
    ASSERT_TRUE(open && qr);
    EXPECT_FALSE(open->icon().isNull());
    QLabel* caption = nullptr;
    for (QLabel* label : screen->findChildren<QLabel*>())
      if (label->text() == shellText(ShellText::blockQrCaption)) caption = label;
    ASSERT_TRUE(caption);
    EXPECT_LT(qr->width(), 138);
    EXPECT_LE(qr->geometry().bottom(), caption->geometry().top());
    EXPECT_LE(caption->geometry().bottom(), open->geometry().top());
    test::savePng(&window, QStringLiteral("shell_defects_block_390x540_%1").arg(dark ? u"dark" : u"light"));
  }
}
