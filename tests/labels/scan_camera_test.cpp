// The camera reader over a scripted frame source: codes decoded from real pictures off
// the UI thread, the scan window, frames skipped while one is read, torch and switch,
// a lost camera, and the scanner page taking a code from a frame.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstring>

#include "core/util/async.h"
#include "features/common/kit/scan_frames.h"
#include "features/products/scan_page.h"
#include "stock_screens/stock_shop.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::StockShop;

class ScriptedFrames : public ScanFrameSource {
 public:
  using ScanFrameSource::ScanFrameSource;
  bool open() override {
    ++opens;
    return present;
  }
  bool hasTorch() const override { return torchFitted; }
  void setTorch(bool on) override { torchCalls << on; }
  void nextCamera() override { ++switches; }
  void show(const QImage& image) { emit frame(image); }
  void unplug() { emit lost(); }

  bool present = true;
  bool torchFitted = true;
  int opens = 0;
  int switches = 0;
  QList<bool> torchCalls;
};

// A picture of `text` as the given symbology, drawn at `at` on a pale shelf.
QImage codePicture(ZXing::BarcodeFormat format, const std::string& text, QSize picture = QSize(640, 480),
                   QPoint at = QPoint(170, 140), QSize code = QSize(300, 200)) {
  const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, code.width(), code.height());
  const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
  QImage symbol(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < matrix.height(); ++y) std::memcpy(symbol.scanLine(y), matrix.data() + y * matrix.width(), size_t(matrix.width()));
  QImage out(picture, QImage::Format_RGB32);
  out.fill(QColor(0xD8, 0xD2, 0xC4));
  QPainter p(&out);
  p.drawImage(at, symbol);
  return out;
}

TEST(ScanFrames, DecodesCodesWithCornersFromAPicture) {
  struct Case {
    const char* name;
    ZXing::BarcodeFormat format;
    std::string text;
  };
  const Case cases[] = {
      {"ean13", ZXing::BarcodeFormat::EAN13, "4006381333931"},
      {"code128", ZXing::BarcodeFormat::Code128, "LOT-77/A"},
      {"qr", ZXing::BarcodeFormat::QRCode, "https://example.test/p/42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage picture = codePicture(c.format, c.text);
    const ScanCapture found = decodeScanFrame(picture);
    EXPECT_EQ(found.imageSize, QSizeF(640, 480));
    ASSERT_EQ(found.barcodes.size(), 1);
    EXPECT_EQ(found.barcodes[0].rawValue, QString::fromStdString(c.text));
    ASSERT_EQ(found.barcodes[0].corners.size(), 4);
    // The centre lies on the drawn symbol, not somewhere else in the picture.
    const QPointF centre = *barcodeCentre(found.barcodes[0]);
    EXPECT_TRUE(QRectF(170, 140, 300, 200).contains(centre)) << centre.x() << "," << centre.y();
  }
  QImage blank(320, 240, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_TRUE(decodeScanFrame(blank).barcodes.isEmpty());
  EXPECT_TRUE(decodeScanFrame(QImage()).imageSize.isEmpty());
}

TEST(ScanFrames, ScanWindowKeepsCodesWhoseCentreIsInside) {
  // A 1280x720 picture covering a 400x800 view: scale 800/720, 511 px cut on each side.
  auto at = [](const char* v, QPointF c) {
    return ScanBarcode{QString::fromLatin1(v), {c - QPointF(10, 5), c + QPointF(10, -5), c + QPointF(10, 5), c + QPointF(-10, 5)}};
  };
  const ScanCapture capture{{at("MIDDLE", QPointF(640, 360)), at("EDGE", QPointF(100, 360)), ScanBarcode{QStringLiteral("BARE"), {}}},
                            QSizeF(1280, 720)};
  const QRectF window(64, 330, 272, 140);
  struct Case {
    const char* name;
    QSizeF view;
    std::optional<QRectF> window;
    QStringList kept;
  };
  const Case cases[] = {
      {"window", QSizeF(400, 800), window, {"MIDDLE", "BARE"}},
      {"no window", QSizeF(400, 800), std::nullopt, {"MIDDLE", "EDGE", "BARE"}},
      {"no view yet", QSizeF(), window, {"MIDDLE", "EDGE", "BARE"}},
      {"window off the middle", QSizeF(400, 800), QRectF(0, 0, 100, 100), {"BARE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList kept;
    for (const ScanBarcode& b : codesInWindow(capture, c.view, c.window)) kept << b.rawValue.value_or(QString());
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(ScanFrames, ReadsOneFrameAtATimeAndReportsCodes) {
  auto* source = new ScriptedFrames;
  FrameScanCamera camera(source);
  QList<ScanCapture> captures;
  QObject::connect(&camera, &ScanCamera::captured, &camera, [&captures](const ScanCapture& c) { captures << c; });
  EXPECT_FALSE(camera.available());
  source->show(codePicture(ZXing::BarcodeFormat::EAN13, "4006381333931"));
  EXPECT_FALSE(camera.reading());  // frames before start are ignored
  camera.start();
  ASSERT_TRUE(camera.available());

  const QImage shelf = codePicture(ZXing::BarcodeFormat::EAN13, "4006381333931");
  source->show(shelf);
  EXPECT_TRUE(camera.reading());
  source->show(shelf);  // still reading the first: skipped
  source->show(shelf);
  EXPECT_EQ(camera.framesSkipped(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !camera.reading(); }, 5000));
  ASSERT_EQ(captures.size(), 1);
  EXPECT_EQ(captures[0].barcodes.value(0).rawValue, QStringLiteral("4006381333931"));
  EXPECT_EQ(camera.lastFrame().size(), QSize(640, 480));

  // A frame without a code reports nothing.
  QImage bare(320, 240, QImage::Format_RGB32);
  bare.fill(Qt::gray);
  source->show(bare);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !camera.reading(); }, 5000));
  EXPECT_EQ(captures.size(), 1);
}

TEST(ScanFrames, TorchSwitchAndALostCamera) {
  auto* source = new ScriptedFrames;
  FrameScanCamera camera(source);
  camera.toggleTorch();  // not open yet
  EXPECT_TRUE(source->torchCalls.isEmpty());
  camera.start();
  camera.toggleTorch();
  camera.toggleTorch();
  EXPECT_EQ(source->torchCalls, (QList<bool>{true, false}));
  camera.toggleTorch();
  EXPECT_TRUE(camera.torchOn());
  camera.switchCamera();  // a new camera starts with its torch off
  EXPECT_EQ(source->switches, 1);
  EXPECT_FALSE(camera.torchOn());

  source->torchFitted = false;
  camera.toggleTorch();
  EXPECT_FALSE(camera.torchOn());

  source->show(codePicture(ZXing::BarcodeFormat::QRCode, "late"));
  source->unplug();
  EXPECT_FALSE(camera.available());
  // A read finishing after the camera went away reports nothing.
  int captured = 0;
  QObject::connect(&camera, &ScanCamera::captured, &camera, [&captured] { ++captured; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !camera.reading(); }, 5000));
  EXPECT_EQ(captured, 0);
  EXPECT_TRUE(camera.lastFrame().isNull());
}

struct FrameRig {
  explicit FrameRig(bool present = true, QSize size = QSize(1000, 760)) : shop(std::nullopt, size) {
    shop.container->read(scanDevicesProvider).makeCamera = [this, present](QObject* parent) -> ScanCamera* {
      frames = new ScriptedFrames;
      frames->present = present;
      return new FrameScanCamera(frames, parent);
    };
  }
  StockShop shop;
  ScriptedFrames* frames = nullptr;
};

TEST(ScanFrames, ScannerPageTakesTheCodeFromACameraFrame) {
  FrameRig rig;
  std::optional<QString> got = QStringLiteral("unset");
  spawn(
      [](QPointer<QWidget> ctx, std::optional<QString>* out) -> QCoro::Task<> {
        auto scanning = scanBarcode(ctx);
        *out = co_await scanning;
      }(rig.shop.base, &got),
      rig.shop.base);
  rig.shop.settle();
  auto* page = qobject_cast<BarcodeScannerScreen*>(rig.shop.stack->top());
  ASSERT_TRUE(page);
  ASSERT_TRUE(rig.frames);
  EXPECT_EQ(rig.frames->opens, 1);
  EXPECT_TRUE(page->camera()->available());
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("scanCameraView"))->isVisible());
  // The code sits in the middle of the picture, under the aim box.
  rig.frames->show(codePicture(ZXing::BarcodeFormat::EAN13, "4006381333931", QSize(640, 480), QPoint(170, 140), QSize(300, 200)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return got != QStringLiteral("unset"); }, 5000));
  EXPECT_EQ(got, QStringLiteral("4006381333931"));
  EXPECT_EQ(rig.shop.stack->top(), rig.shop.base);
}

TEST(ScanFrames, NoCameraFoundShowsTheMessageAndHidesCameraButtons) {
  FrameRig rig(false);
  spawn([](QPointer<QWidget> ctx) -> QCoro::Task<> {
    auto scanning = scanBarcode(ctx);
    co_await scanning;
  }(rig.shop.base), rig.shop.base);
  rig.shop.settle();
  auto* page = qobject_cast<BarcodeScannerScreen*>(rig.shop.stack->top());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->camera()->available());
  EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("scanCameraView"))->isVisible());
  EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("scanTorch"))->isVisible());
  EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("scanFlip"))->isVisible());
}

TEST(ScanFrames, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    ScriptedFrames* frames = nullptr;
    shop.container->read(scanDevicesProvider).makeCamera = [&frames](QObject* parent) -> ScanCamera* {
      frames = new ScriptedFrames;
      return new FrameScanCamera(frames, parent);
    };
    ScanHandler h = [](QWidget*, QString code) -> QCoro::Task<ScanAck> { co_return ScanAck{true, QStringLiteral("+1 ") + code, 1}; };
    spawn([](QPointer<QWidget> ctx, ScanHandler handler) -> QCoro::Task<> {
      auto scanning = scanContinuous(ctx, ScanFeed::sell, handler);
      co_await scanning;
    }(shop.base, h), shop.base);
    shop.settle();
    ASSERT_TRUE(frames);
    auto* page = qobject_cast<BarcodeScannerScreen*>(shop.stack->top());
    ASSERT_TRUE(page);
    frames->show(codePicture(ZXing::BarcodeFormat::EAN13, "4006381333931"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hits() == 1; }, 5000));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("scanner_frames_") + tail).isEmpty());
    shop.stack->maybePop();
    shop.settle();
  });
}

}  // namespace
}  // namespace qirvane
