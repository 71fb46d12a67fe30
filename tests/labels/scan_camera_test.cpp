// The camera reader over a scripted frame source: codes decoded from real pictures off
// the UI thread, the scan window, frames skipped while one is read, torch and switch,
// a lost camera, and the scanner page taking a code from a frame.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util/async.h"
#include "features/common/kit/scan_frames.h"
#include "features/products/scan_page.h"
#include "labels/label_pictures.h"
#include "stock_screens/stock_shop.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Plays the part of the camera hardware so that the reading path can be driven frame by frame. A
// test calls show or unplug, FrameScanCamera takes the signal, decodes one picture at a time in
// the background and emits captured, and the scanner page turns that capture into a result.
// Because the read finishes later, tests wait for reading() to drop or for a visible outcome
// before they check anything. Other tests call decodeScanFrame and codesInWindow directly, with
// drawn pictures or made-up corners and no camera at all.
class ScriptedFrames : public ScanFrameSource {
 public:
  using ScanFrameSource::ScanFrameSource;
  bool open() override {
    // Counted even when the open fails, so a test can tell how often the camera was tried.
    ++opens;
    return present;
  }
  bool hasTorch() const override { return torchFitted; }
  void setTorch(bool on) override { torchCalls << on; }
  void nextCamera() override { ++switches; }
  void show(const QImage& image) { emit frame(image); }
  void unplug() { emit lost(); }

  // The defaults describe a camera that opens and has a torch. Tests change these fields directly,
  // also after the camera has started.
  bool present = true;
  bool torchFitted = true;
  int opens = 0;
  int switches = 0;
  // Keeps the order of the calls, so a test can tell on-then-off from two equal calls.
  QList<bool> torchCalls;
};

// A picture of `text` as the given symbology, drawn at `at` on a pale shelf.
QImage codePicture(ZXing::BarcodeFormat format, const std::string& text, QSize picture = QSize(640, 480),
                   QPoint at = QPoint(170, 140), QSize code = QSize(300, 200)) {
  // The margin is the blank border that readers need around a symbol. Without it the bars would
  // touch the darker background drawn below.
  const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, code.width(), code.height());
  const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
  QImage symbol(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
  // Copied row by row because QImage pads each scan line to a multiple of four bytes while the
  // matrix is packed. One copy of the whole block would skew the picture whenever the width is not
  // a multiple of four.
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
    // The corners are in pixels of this full picture, so its size has to travel with them for
    // later mapping to a view.
    EXPECT_EQ(found.imageSize, QSizeF(640, 480));
    ASSERT_EQ(found.barcodes.size(), 1);
    EXPECT_EQ(found.barcodes[0].rawValue, QString::fromStdString(c.text));
    // Also guards the next step, which dereferences the centre without a check.
    ASSERT_EQ(found.barcodes[0].corners.size(), 4);
    // The centre lies on the drawn symbol, not somewhere else in the picture.
    const QPointF centre = *barcodeCentre(found.barcodes[0]);
    EXPECT_TRUE(QRectF(170, 140, 300, 200).contains(centre)) << centre.x() << "," << centre.y();
  }
  QImage blank(320, 240, QImage::Format_RGB32);
  blank.fill(Qt::white);
  // A picture without a code is a normal result with an empty list, and a null image gives an
  // empty size instead of failing.
  EXPECT_TRUE(decodeScanFrame(blank).barcodes.isEmpty());
  EXPECT_TRUE(decodeScanFrame(QImage()).imageSize.isEmpty());
}

TEST(ScanFrames, ScanWindowKeepsCodesWhoseCentreIsInside) {
  // A 1280x720 picture covering a 400x800 view: scale 800/720, 511 px cut on each side.
  auto at = [](const char* v, QPointF c) {
    // The four offsets cancel out, so the centre of the corners is exactly c.
    return ScanBarcode{QString::fromLatin1(v), {c - QPointF(10, 5), c + QPointF(10, -5), c + QPointF(10, 5), c + QPointF(-10, 5)}};
  };
  // MIDDLE lands at x = 640 × 1.111 − 511 = 200 and y = 360 × 1.111 = 400, inside the window. EDGE
  // lands at x = 111 − 511 = −400, outside the view altogether. BARE has no corners and so no
  // centre to test.
  const ScanCapture capture{{at("MIDDLE", QPointF(640, 360)), at("EDGE", QPointF(100, 360)), ScanBarcode{QStringLiteral("BARE"), {}}},
                            QSizeF(1280, 720)};
  const QRectF window(64, 330, 272, 140);
  struct Case {
    const char* name;
    QSizeF view;
    std::optional<QRectF> window;
    QStringList kept;
  };
  // A code without corners is kept in every case, since its place is unknown. With an empty view
  // size there is nothing to map to, so the window is not applied. The last window ends at 100,
  // short of MIDDLE at (200, 400).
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
  // The three frames are shown back to back with no return to the event loop, and the test relies
  // on the first read still counting as running throughout.
  EXPECT_TRUE(camera.reading());
  source->show(shelf);  // still reading the first: skipped
  source->show(shelf);
  // Skipped frames are dropped, not queued: three were shown, two are counted here and a single
  // capture follows.
  EXPECT_EQ(camera.framesSkipped(), 2);
  ASSERT_TRUE(test::waitFor([&] { return !camera.reading(); }, 5000));
  ASSERT_EQ(captures.size(), 1);
  // value(0) gives a default barcode for an empty list, so a missed read fails the comparison
  // instead of ending the run.
  EXPECT_EQ(captures[0].barcodes.value(0).rawValue, QStringLiteral("4006381333931"));
  EXPECT_EQ(camera.lastFrame().size(), QSize(640, 480));

  // A frame without a code reports nothing.
  QImage bare(320, 240, QImage::Format_RGB32);
  bare.fill(Qt::gray);
  source->show(bare);
  // The wait matters: checked straight after show, the unchanged count would prove nothing because
  // the read had not finished.
  ASSERT_TRUE(test::waitFor([&] { return !camera.reading(); }, 5000));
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
  // The toggle made before start left no entry, so the first recorded call is the one that turns
  // the torch on.
  EXPECT_EQ(source->torchCalls, (QList<bool>{true, false}));
  // Leaves the torch on, as otherwise the check after the switch would hold without any reset.
  camera.toggleTorch();
  EXPECT_TRUE(camera.torchOn());
  camera.switchCamera();  // a new camera starts with its torch off
  EXPECT_EQ(source->switches, 1);
  EXPECT_FALSE(camera.torchOn());

  source->torchFitted = false;
  // With no torch fitted the toggle must leave the state off, or the page would show a light that
  // is not there.
  camera.toggleTorch();
  EXPECT_FALSE(camera.torchOn());

  source->show(codePicture(ZXing::BarcodeFormat::QRCode, "late"));
  // The camera goes away while the frame just shown is still being read.
  source->unplug();
  EXPECT_FALSE(camera.available());
  // A read finishing after the camera went away reports nothing.
  int captured = 0;
  // Connected before the event loop runs again, so a late report would be counted.
  QObject::connect(&camera, &ScanCamera::captured, &camera, [&captured] { ++captured; });
  // reading() still has to drop after the loss. A flag left on would make every later frame count
  // as skipped.
  ASSERT_TRUE(test::waitFor([&] { return !camera.reading(); }, 5000));
  EXPECT_EQ(captured, 0);
  EXPECT_TRUE(camera.lastFrame().isNull());
}

// Puts a scripted camera into the shop before any page opens. The pointer to the frames stays null
// until the page asks for its camera, so tests open the page first and then check it. The factory
// holds this object's address, so a rig must stay where it was built and outlive the page.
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
  // A third state beside "a code" and "no code": scanning may end with an empty optional, so the
  // wait below needs a start value that neither outcome produces.
  std::optional<QString> got = QStringLiteral("unset");
  // The lambda takes its data as parameters because those are copied into the coroutine frame.
  // Captures would live in the temporary lambda, which is gone by the time the coroutine resumes.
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
  // The result arrives after the read, the window check and the closing of the page, so it is
  // awaited rather than read at once.
  ASSERT_TRUE(test::waitFor([&] { return got != QStringLiteral("unset"); }, 5000));
  EXPECT_EQ(got, QStringLiteral("4006381333931"));
  // Taking a code closes the scanner, which brings the page beneath back to the top.
  EXPECT_EQ(rig.shop.stack->top(), rig.shop.base);
}

TEST(ScanFrames, NoCameraFoundShowsTheMessageAndHidesCameraButtons) {
  // The source refuses to open, yet the scanner page itself still has to come up to show its
  // message.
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
    // Local to one look. The factory below keeps a reference to it, so the scanner page has to be
    // closed before this callback returns.
    ScriptedFrames* frames = nullptr;
    shop.container->read(scanDevicesProvider).makeCamera = [&frames](QObject* parent) -> ScanCamera* {
      frames = new ScriptedFrames;
      return new FrameScanCamera(frames, parent);
    };
    // Accepts every code with a count of 1, standing in for the sell page's own handler.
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
    // In continuous mode the page stays open after a code, so its hit count, not a returned value,
    // shows that the frame was taken.
    ASSERT_TRUE(test::waitFor([&] { return page->hits() == 1; }, 5000));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("scanner_frames_") + tail).isEmpty());
    shop.stack->maybePop();
    // Lets the pop and the waiting coroutine finish while the shop and the local frames pointer
    // still exist.
    shop.settle();
  });
}

// The program's own labels as webcams see them, from far off to held against the lens, one
// or several equal ones in view. Read in a child process: a read that ends the process is
// a failed case here instead of the end of the run.
TEST(ScanFrames, OwnLabelsAtWebcamSizesAreReadAndTheProgramLives) {
  // This style starts the test program afresh for the child instead of carrying on from a bare
  // fork, where locks held by other threads could stay locked for good.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    QSize frame;
    QSizeF symbol;
    int labels;
    double turn;
    bool soft;
  };
  const Case cases[] = {
      {"640x480 far", QSize(640, 480), QSizeF(220, 110), 1, 0, false},
      {"640x480 near", QSize(640, 480), QSizeF(520, 260), 1, 0, false},
      {"640x480 two equal labels", QSize(640, 480), QSizeF(240, 120), 2, 0, false},
      {"1280x720 far", QSize(1280, 720), QSizeF(260, 130), 1, 0, false},
      {"1280x720 near", QSize(1280, 720), QSizeF(600, 300), 1, 0, false},
      {"1280x720 against the lens", QSize(1280, 720), QSizeF(1100, 500), 1, 0, false},
      {"1280x720 tilted", QSize(1280, 720), QSizeF(600, 300), 1, 12, false},
      {"1280x720 upright", QSize(1280, 720), QSizeF(500, 300), 1, 90, false},
      {"1280x720 two equal labels", QSize(1280, 720), QSizeF(500, 250), 2, 0, false},
      {"1920x1080 far", QSize(1920, 1080), QSizeF(300, 150), 1, 0, false},
      {"1920x1080 near", QSize(1920, 1080), QSizeF(1400, 600), 1, 0, false},
      {"1920x1080 near and soft", QSize(1920, 1080), QSizeF(900, 450), 1, 0, true},
      {"1920x1080 three equal labels", QSize(1920, 1080), QSizeF(500, 250), 3, 0, false},
  };
  // The first holds letters and needs Code 128, the second is a valid EAN-13. Each goes through
  // all 13 cases, which makes 26 reads.
  const QString codes[] = {QStringLiteral("Item-12345"), QStringLiteral("2012345678903")};
  // The block runs in the child, so its results cannot reach this process through variables. The
  // exit code carries the verdict, and a crash also differs from a clean exit with 0.
  EXPECT_EXIT(
      {
        int failed = 0;
        for (const QString& code : codes) {
          const LabelCodeKind kind = labelCodeKindFor(code, false);
          for (const Case& c : cases) {
            const QImage label = test::labelSymbolPicture(kind, code, c.symbol);
            const ScanCapture got = decodeScanFrame(test::labelFrame(label, c.frame, c.labels, c.turn, c.soft));
            QStringList read;
            for (const ScanBarcode& b : got.barcodes) read << b.rawValue.value_or(QStringLiteral("(none)"));
            // Compares with the code repeated once per label: three equal labels must give three
            // entries, so equal codes in different places are not merged and nothing extra may be
            // read.
            if (read != QStringList(qsizetype(c.labels), code)) {
              // Counts instead of stopping, so one run prints every failing case.
              ++failed;
              fprintf(stderr, "%s %s: read [%s]\n", qPrintable(code), c.name, qPrintable(read.join(QLatin1Char(','))));
            }
          }
        }
        std::_Exit(failed == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Different codes in one frame are each reported once, so the aim box can choose.
TEST(ScanFrames, EveryDifferentCodeInAFrameIsReportedOnce) {
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(0xD8, 0xD2, 0xC4));
  QPainter p(&frame);
  p.drawImage(QPoint(40, 60), test::labelSymbolPicture(LabelCodeKind::code128, QStringLiteral("ABC-1"), QSizeF(320, 160)));
  p.drawImage(QPoint(700, 60), test::labelSymbolPicture(LabelCodeKind::code128, QStringLiteral("XYZ-99"), QSizeF(360, 160)));
  p.drawImage(QPoint(40, 400), test::labelSymbolPicture(LabelCodeKind::ean13, QStringLiteral("2012345678903"), QSizeF(300, 200)));
  p.drawImage(QPoint(900, 400), test::labelSymbolPicture(LabelCodeKind::qr, QStringLiteral("QR-7"), QSizeF(150, 150)));
  // Painting has to be finished before the frame is read.
  p.end();
  QStringList read;
  for (const ScanBarcode& b : decodeScanFrame(frame).barcodes) read << b.rawValue.value_or(QString());
  // Sorted because the order in which codes are found is not part of the rule. Comparing the whole
  // joined list also catches a missing, doubled or extra code.
  read.sort();
  EXPECT_EQ(read.join(QLatin1Char(',')).toStdString(), "2012345678903,ABC-1,QR-7,XYZ-99");
}

}  // namespace
}  // namespace qirvane
