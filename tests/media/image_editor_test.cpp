// The photo editor: the pixel work (filters, turns, encoding), the crop frame's
// geometry, and the page's flow from open to "Use photo" or cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/media/image_bake.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/image_editor.h"
#include "support/await.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Left half red, right half blue, so turns and crops can be told apart.
QByteArray editorTestPhoto(int w, int h, const char* format = "PNG") {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? qRgb(220, 40, 30) : qRgb(30, 60, 210));
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format, 92);
  return out;
}

// Noise, which a JPEG holds in fewer bytes than a PNG.
QByteArray editorTestNoisy(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      img.setPixel(x, y, 0xFF000000u | (seed >> 8));
    }
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", 85);
  return out;
}

QImage editorTestDecode(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image;
}

TEST(ImageBake, EnhanceIsSaturationThenContrastAndTheFiltersAreInOrder) {
  const ColorMatrix expected{1.185197,  -0.113717, -0.01148, 0, -3.68, -0.033803, 1.105283, -0.01148, 0, -3.68,
                             -0.033803, -0.113717, 1.20752,  0, -3.68, 0,         0,        0,        1, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(enhanceColorMatrix()[i], expected[i], 1e-5) << i;
  QStringList names;
  for (const PhotoFilter& f : photoFilters()) names << f.name;
  EXPECT_EQ(names, (QStringList{"Original", "Enhance", "B&W", "Warm", "Cool"}));

  QImage pixel(1, 1, QImage::Format_ARGB32);
  pixel.setPixel(0, 0, qRgba(200, 100, 50, 255));
  struct Case {
    int filter;
    QRgb want;
  };
  // B&W: 0.2126*200 + 0.7152*100 + 0.0722*50 = 117.6; warm 212/100/47; cool 192/100/53.
  for (const Case& c : {Case{0, qRgba(200, 100, 50, 255)}, Case{2, qRgba(118, 118, 118, 255)},
                        Case{3, qRgba(212, 100, 47, 255)}, Case{4, qRgba(192, 100, 53, 255)}})
    EXPECT_EQ(applyColorMatrix(pixel, photoFilters()[size_t(c.filter)].matrix).pixel(0, 0), c.want) << c.filter;
  // Offsets and products past the colour range are clamped.
  QImage white(1, 1, QImage::Format_ARGB32);
  white.fill(Qt::white);
  EXPECT_EQ(qRed(applyColorMatrix(white, enhanceColorMatrix()).pixel(0, 0)), 255);
}

TEST(ImageBake, QuarterTurnsAndTheShorterEncoding) {
  const QByteArray png = editorTestPhoto(40, 20);
  struct Case {
    int turns;
    QSize size;
    QRgb topLeft;
  };
  // A clockwise turn brings the red left half to the top.
  for (const Case& c : {Case{0, {40, 20}, qRgb(220, 40, 30)}, Case{1, {20, 40}, qRgb(220, 40, 30)},
                        Case{2, {40, 20}, qRgb(30, 60, 210)}, Case{3, {20, 40}, qRgb(30, 60, 210)},
                        Case{4, {40, 20}, qRgb(220, 40, 30)}}) {
    const QImage turned = editorTestDecode(bakeImage(png, std::nullopt, c.turns));
    EXPECT_EQ(turned.size(), c.size) << c.turns;
    EXPECT_EQ(turned.pixel(0, 0) & 0xFFFFFF, c.topLeft & 0xFFFFFF) << c.turns;
  }
  // A PNG stays PNG; a JPEG photo comes back as JPEG when that is shorter.
  EXPECT_FALSE(isJpegBytes(bakeImage(png, std::nullopt, 1)));
  const QByteArray photo = editorTestNoisy(600, 400);
  ASSERT_TRUE(isJpegBytes(photo));
  const QByteArray turned = bakeImage(photo, std::nullopt, 1);
  EXPECT_TRUE(isJpegBytes(turned));
  EXPECT_EQ(editorTestDecode(turned).size(), QSize(400, 600));
  EXPECT_FALSE(isJpegBytes(QByteArray("\xFF\xD8\xFF", 3)));
  EXPECT_TRUE(bakeImage("not a picture").isEmpty());
}

TEST(CropFrame, GrabRadiusCornersAndCornerMoves) {
  struct Radius {
    double side;
    double r;
  };
  for (const Radius& c : {Radius{20, 8}, Radius{60, 16}, Radius{100, 22}, Radius{200, 44}, Radius{300, 44}})
    EXPECT_NEAR(cropGrabRadius(QRectF(0, 0, c.side, c.side * 2)), c.r, 1e-9) << c.side;

  const QRectF frame(100, 100, 300, 300);
  EXPECT_EQ(cropCornerAt(frame, {110, 110}), CropCorner::topLeft);
  EXPECT_EQ(cropCornerAt(frame, {395, 398}), CropCorner::bottomRight);
  EXPECT_FALSE(cropCornerAt(frame, {250, 250}));
  EXPECT_FALSE(cropCornerAt(frame, {100, 150}));  // 50 px down from the corner: beyond 44
  EXPECT_FALSE(cropCornerAt(QRectF(), {0, 0}));

  const QRectF bound(0, 0, 1000, 600);
  // Free: the corner follows, inside the bound and never under 40 px.
  EXPECT_EQ(moveCropCorner(frame, CropCorner::topLeft, {-30, -20}, bound, std::nullopt), QRectF(70, 80, 330, 320));
  EXPECT_EQ(moveCropCorner(frame, CropCorner::bottomRight, {-400, -400}, bound, std::nullopt), QRectF(100, 100, 40, 40));
  EXPECT_EQ(moveCropCorner(frame, CropCorner::topLeft, {-500, -500}, bound, std::nullopt), QRectF(0, 0, 400, 400));
  // With a ratio the larger delta leads and the frame stays inside the bound.
  EXPECT_EQ(moveCropCorner(frame, CropCorner::bottomRight, {100, 10}, bound, 1.0), QRectF(100, 100, 400, 400));
  const QRectF wide = moveCropCorner(frame, CropCorner::bottomRight, {0, 400}, bound, 2.0);
  EXPECT_NEAR(wide.width() / wide.height(), 2.0, 1e-9);
  EXPECT_LE(wide.bottom(), bound.bottom() + 1e-9);
  EXPECT_LE(wide.right(), bound.right() + 1e-9);

  EXPECT_EQ(initialCropRect(QRectF(0, 0, 400, 200), std::nullopt), QRectF(0, 0, 400, 200));
  EXPECT_EQ(initialCropRect(QRectF(0, 0, 400, 200), 1.0), QRectF(100, 0, 200, 200));
}

class ImageEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    window->show();
  }
  ImageEditorPage* open(const QByteArray& bytes, ImageEditorPage::Retake retake = {}) {
    auto* page = new ImageEditorPage(window.get(), bytes, std::move(retake));
    page->show();
    return page;
  }
  static bool ready(ImageEditorPage* page) {
    return page->cropView()->status() == PhotoCropView::Status::ready && page->hasPreview() && !page->busy();
  }
  std::optional<QByteArray> result(ImageEditorPage* page) {
    const NavResult r = test::await(awaitNavResult(page->slot()), 15000);
    if (r.cancelled || !r.value) return std::nullopt;
    return r.value->toByteArray();
  }
  std::unique_ptr<QWidget> window;
};

TEST_F(ImageEditorTest, UsePhotoAtOnceCropsTheWholePhotoOnceTheFrameIsReady) {
  // Pressed while the crop control decodes the photo (a large one takes a while; the
  // decode may still win the race on an idle machine, and then crops at once).
  ImageEditorPage* page = open(editorTestPhoto(2400, 1600));
  page->confirm();
  EXPECT_TRUE(page->busy());
  const std::optional<QByteArray> got = result(page);
  ASSERT_TRUE(got);
  EXPECT_EQ(editorTestDecode(*got).size(), QSize(2400, 1600));
}

// Until its photo is decoded the crop control shows a spinner that turns.
TEST(PhotoCropViewLoading, ItsSpinnerTurns) {
  PhotoCropView view;
  view.resize(300, 300);
  ASSERT_EQ(view.status(), PhotoCropView::Status::loading);
  const QImage first = view.grab().toImage();
  QTest::qWait(120);
  EXPECT_NE(view.grab().toImage(), first);
}

TEST_F(ImageEditorTest, TurnsRatiosFiltersAndReset) {
  ImageEditorPage* page = open(editorTestNoisy(400, 200));
  ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
  auto* reset = page->findChild<QToolButton*>("editorReset");
  ASSERT_TRUE(reset);
  EXPECT_FALSE(reset->isEnabled());
  ASSERT_TRUE(page->workingAspect());
  EXPECT_NEAR(*page->workingAspect(), 2.0, 0.02);

  // "Original" on a turned photo takes the new aspect and builds the frame anew.
  page->pickRatio(1);
  ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
  page->rotate();
  // Still turning, or, on a loaded machine, turned before the call returned.
  EXPECT_TRUE(page->busy() || (page->workingAspect() && *page->workingAspect() < 1));
  ASSERT_TRUE(test::waitFor([&] { return ready(page) && page->workingAspect() && *page->workingAspect() < 1; }));
  EXPECT_NEAR(*page->workingAspect(), 0.5, 0.02);
  EXPECT_TRUE(isJpegBytes(page->working()));
  const QRectF frame = page->cropView()->cropRect();
  EXPECT_NEAR(frame.width() / frame.height(), 0.5, 0.02);
  EXPECT_TRUE(reset->isEnabled());

  // Three more turns give the starting size back.
  for (int i = 0; i < 3; ++i) {
    page->rotate();
    ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
  }
  EXPECT_EQ(editorTestDecode(page->working()).size(), QSize(400, 200));

  page->pickFilter(2);
  EXPECT_EQ(page->filterIndex(), 2);
  reset->click();
  EXPECT_EQ(page->filterIndex(), 0);
  EXPECT_EQ(page->ratioIndex(), 0);
  EXPECT_FALSE(page->dirty());
  EXPECT_FALSE(reset->isEnabled());
  page->leave(std::nullopt);
}

TEST_F(ImageEditorTest, ACornerDraggedWithTheMouseCropsAndTheFilterIsBakedIn) {
  ImageEditorPage* page = open(editorTestPhoto(400, 400));
  ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
  page->pickFilter(2);  // B&W
  PhotoCropView* view = page->cropView();
  const QRectF image = view->imageRect();
  ASSERT_FALSE(image.isEmpty());
  // Grab the top-right corner a little inside and drag it to the middle: the left half.
  const QPoint from = (image.topRight() + QPointF(-5, 5)).toPoint();
  const QPoint to = QPointF(image.center().x() - 5, image.top() + 5).toPoint();
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  QTest::mouseMove(view, to);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  EXPECT_NEAR(view->cropRect().width(), image.width() / 2, 2);
  EXPECT_NEAR(view->cropRect().height(), image.height(), 1);
  // A press in the middle moves the frame, not a corner.
  const QRectF before = view->cropRect();
  EXPECT_FALSE(cropCornerAt(before, before.center()));

  page->findChild<QPushButton*>("editorUse")->click();
  const std::optional<QByteArray> got = result(page);
  ASSERT_TRUE(got);
  const QImage out = editorTestDecode(*got);
  EXPECT_NEAR(out.width(), 200, 3);
  EXPECT_EQ(out.height(), 400);
  // Red through B&W: every colour channel the same.
  const QRgb p = out.pixel(out.width() / 2, out.height() / 2);
  EXPECT_EQ(qRed(p), qGreen(p));
  EXPECT_EQ(qGreen(p), qBlue(p));
}

TEST_F(ImageEditorTest, CancelEscapeAndRetake) {
  ImageEditorPage* cancelled = open(editorTestPhoto(100, 100));
  EXPECT_FALSE(cancelled->findChild<QToolButton*>("editorRetake"));
  cancelled->findChild<QToolButton*>("editorCancel")->click();
  EXPECT_FALSE(result(cancelled));

  ImageEditorPage* escaped = open(editorTestPhoto(100, 100));
  QTest::keyClick(escaped, Qt::Key_Escape);
  EXPECT_FALSE(result(escaped));

  // A retake that gives nothing keeps the photo; one that gives bytes starts over.
  int asks = 0;
  QByteArray next;
  ImageEditorPage* page = open(editorTestPhoto(100, 100), [&]() -> QCoro::Task<std::optional<QByteArray>> {
    ++asks;
    if (next.isEmpty()) co_return std::nullopt;
    co_return QByteArray(next);  // a copy: GCC moves from a captured name in co_return
  });
  ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
  const QByteArray first = page->working();
  page->pickFilter(3);
  page->findChild<QToolButton*>("editorRetake")->click();
  ASSERT_TRUE(test::waitFor([&] { return asks == 1 && !page->busy(); }));
  EXPECT_EQ(page->working(), first);
  EXPECT_EQ(page->filterIndex(), 3);
  next = editorTestPhoto(50, 80);
  page->retake();
  ASSERT_TRUE(test::waitFor([&] { return asks == 2 && ready(page); }));
  EXPECT_EQ(page->working(), next);
  EXPECT_EQ(page->filterIndex(), 0);
  EXPECT_FALSE(page->dirty());
  page->confirm();
  EXPECT_EQ(editorTestDecode(result(page).value_or(QByteArray())).size(), QSize(50, 80));
}

TEST_F(ImageEditorTest, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        window->resize(size);
        ImageEditorPage* page = open(editorTestPhoto(900, 600, "JPEG"));
        ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
        page->pickFilter(1);
        page->pickRatio(2);
        ASSERT_TRUE(test::waitFor([&] { return ready(page); }));
        const QString name = QStringLiteral("image_editor_%1_%2_%3")
                                 .arg(appLanguageName(lang), dark ? "dark" : "light")
                                 .arg(size.width());
        EXPECT_GT(QFileInfo(test::savePng(window.get(), name)).size(), 0);
        page->leave(std::nullopt);
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
