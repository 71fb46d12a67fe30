// The scanner page with a scripted camera on virtual time: the aim, the repeat guard,
// dropped codes while busy, toasts and flash, the count, single-shot and manual entry.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/stock/scan_feedback.h"
#include "core/util/async.h"
#include "features/common/kit/scan_camera.h"
#include "features/products/scan_page.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Drives the scanner page with a scripted camera while the shop's virtual clock decides what
// counts as a repeat. The camera factory goes into the shop's container before a page opens, so
// the page builds a FakeCamera and the rig keeps a pointer to it. A test calls see() to feed a
// code, settle() to let the coroutines run, and then reads the page and the codes the handler
// logged. The number a continuous run ends with lands in the rig's result once the page closes.
// The geometry and repeat-guard tests call their functions directly, without a page.
class FakeCamera : public ScanCamera {
 public:
  using ScanCamera::ScanCamera;
  bool available() const override { return true; }
  void start() override { started = true; }
  bool torchOn() const override { return torch; }
  void toggleTorch() override {
    torch = !torch;
    // Sent after the flip, so a listener that asks torchOn() from the signal reads the new state.
    emit stateChanged();
  }
  void switchCamera() override { ++switches; }
  // One frame with one code and no corner points, so aiming plays no part in the page tests that
  // use it.
  void see(const QString& code) { emit captured(ScanCapture{{ScanBarcode{code, {}}}, QSizeF(1280, 720)}); }
  bool started = false;
  bool torch = false;
  int switches = 0;
};

struct ScanRig {
  // With camera false the shop's own device setup stays in place, which is how the no-camera page
  // is reached.
  explicit ScanRig(bool camera = true, QSize size = QSize(1000, 760)) : shop(std::nullopt, size) {
    if (camera)
      shop.container->read(scanDevicesProvider).makeCamera = [this](QObject* parent) -> ScanCamera* {
        // The parent is passed on to the camera; cam only points at the latest one made and must
        // not be deleted here.
        cam = new FakeCamera(parent);
        return cam;
      };
  }
  // Opens a continuous run whose handler answers from `answer` and counts its calls.
  void openContinuous(ScanFeed feed = ScanFeed::count) {
    ScanHandler handler = [this](QWidget*, QString code) -> QCoro::Task<ScanAck> {
      // Logged before the hold and the throw, so a call that waits or fails still shows up in
      // calls.
      calls << code;
      if (holdHandler) {
        // A slow handler: done only once the test lets it.
        auto wait = awaitNavResult(gate);
        co_await wait;
      }
      if (throwNext) {
        // Cleared before throwing, so exactly one call fails and the next one answers normally.
        throwNext = false;
        throw std::runtime_error("handler failed");
      }
      co_return answer(code);
    };
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, while the closure is gone when this statement ends. The result
    // stays -1 until the page closes.
    spawn(
        [](QPointer<QWidget> ctx, ScanFeed f, ScanHandler h, int* out) -> QCoro::Task<> {
          auto scanning = scanContinuous(ctx, f, h);
          *out = co_await scanning;
        }(shop.base, feed, handler, &result),
        shop.base);
    shop.settle();
    // The cast gives null if something other than the scanner is on top, which is why tests assert
    // page before using it.
    page = qobject_cast<BarcodeScannerScreen*>(shop.stack->top());
  }
  // Lets a held handler finish. The flag drops first so later calls do not wait, and a fresh gate
  // is in place before the old one completes; otherwise the next held call would wait on a slot
  // that is already complete.
  void release() {
    holdHandler = false;
    auto done = gate;
    gate = std::make_shared<NavResultSlot>();
    done->complete({});
    shop.settle();
  }
  QStringList toastTexts() const {
    QStringList out;
    for (const auto& t : page->toasts()) out << t.text;
    return out;
  }

  StockShop shop;
  FakeCamera* cam = nullptr;
  BarcodeScannerScreen* page = nullptr;
  QStringList calls;
  bool holdHandler = false;
  bool throwNext = false;
  std::shared_ptr<NavResultSlot> gate = std::make_shared<NavResultSlot>();
  // Starts at a value no run returns, so a run left by Back, which gives 0, differs from one that
  // has not ended.
  int result = -1;
  // The default answer is a hit of quantity 1 labelled with the code itself, except for the code
  // MISS.
  std::function<ScanAck(const QString&)> answer = [](const QString& code) {
    return ScanAck{code != QStringLiteral("MISS"), code, 1};
  };
};

TEST(ScanPage, AimGeometry) {
  // The expected box is 68 % of the width and 52 % of that in height: 400 gives 272, and 272 gives
  // 141.44. With the flag true its centre sits at 45 % of the height, 360 of 800.
  const auto box = aimBoxFor(QSizeF(400, 800), true);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->width(), 272, 1e-9);
  EXPECT_NEAR(box->height(), 141.44, 1e-9);
  EXPECT_EQ(box->center(), QPointF(200, 360));
  // 68 % of 1200 would be 816, so the width stops at 280 and the height follows at 145.6. With the
  // flag false the box is centred, at 350 of 700.
  const auto wide = aimBoxFor(QSizeF(1200, 700), false);
  EXPECT_NEAR(wide->width(), 280, 1e-9);
  EXPECT_NEAR(wide->height(), 145.6, 1e-9);
  EXPECT_EQ(wide->center(), QPointF(600, 350));
  // A zero or infinite view has no usable aim, so there is no box.
  EXPECT_FALSE(aimBoxFor(QSizeF(0, 800), true));
  EXPECT_FALSE(aimBoxFor(QSizeF(qInf(), 800), true));
  // The picture fills the view and is cropped: the scale is the larger of 400/1280 and 800/720,
  // about 1.11. The box centre lies 40 above the view's centre, which is 36 image pixels, so y is
  // 360 - 36 = 324.
  const auto p = aimPointInImage(QSizeF(1280, 720), QSizeF(400, 800), box);
  EXPECT_NEAR(p->x(), 640, 1e-9);
  EXPECT_NEAR(p->y(), 324, 1e-9);
  // Without a box the aim falls back to the middle of the image.
  EXPECT_EQ(*aimPointInImage(QSizeF(1280, 720), QSizeF(400, 800), std::nullopt), QPointF(640, 360));
  EXPECT_FALSE(aimPointInImage(QSizeF(0, 720), QSizeF(400, 800), box));

  auto code = [](const char* v, QList<QPointF> corners) { return ScanBarcode{QString::fromLatin1(v), corners}; };
  // Centred on (640, 320), 4 pixels from the aim point; the far code is centred on (20, 20).
  const QList<QPointF> near{{600, 300}, {680, 300}, {680, 340}, {600, 340}};
  const QList<QPointF> far{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  EXPECT_EQ(pickAimedCode({code("FAR", far), code("NEAR", near)}, QPointF(640, 324)), QStringLiteral("NEAR"));
  // At equal distance the code listed first wins.
  EXPECT_EQ(pickAimedCode({code("A", near), code("B", near)}, QPointF(640, 324)), QStringLiteral("A"));
  // An empty code is passed over even when it lies on the aim, and among codes without corners the
  // first is taken.
  EXPECT_EQ(pickAimedCode({code("", near), code("X", {}), code("Y", {})}, QPointF(640, 324)), QStringLiteral("X"));
  EXPECT_EQ(pickAimedCode({ScanBarcode{std::nullopt, near}, code("", far)}, QPointF(1, 1)), std::nullopt);
  // Hits first, then the summed quantity, with two decimals only when it is not whole.
  EXPECT_EQ(scanRunningCount(3, 2.5), QStringLiteral("3 · 2.50"));
  EXPECT_EQ(scanRunningCount(3, 3), QStringLiteral("3 · 3"));
}

TEST(ScanPage, RepeatGuard) {
  ScanDebounce d;
  EXPECT_TRUE(d.accept(QStringLiteral("A"), 1000));
  EXPECT_FALSE(d.accept(QStringLiteral("A"), 1500));
  // 2200 is 1200 ms after the accepted scan but only 700 ms after the refusal at 1500, so it is
  // refused too.
  EXPECT_FALSE(d.accept(QStringLiteral("A"), 2200));  // each refusal restarts the wait
  EXPECT_TRUE(d.accept(QStringLiteral("A"), 3000));   // exactly 800 ms
  // The guard compares with the last code, so a different one passes 1 ms later.
  EXPECT_TRUE(d.accept(QStringLiteral("B"), 3001));
}

TEST(ScanPage, HeldCodeIsTakenOnceAndAgainAfterAPause) {
  ScanRig rig;
  rig.openContinuous();
  ASSERT_TRUE(rig.page);
  EXPECT_TRUE(rig.cam->started);
  // Six sightings 300 ms apart span 1500 ms, yet each comes within 800 ms of the one before and
  // keeps the guard closed.
  for (int i = 0; i < 6; ++i) {
    rig.cam->see(QStringLiteral("111"));
    rig.shop.settle();
    rig.shop.clock.advance(300);
  }
  EXPECT_EQ(rig.calls, QStringList{QStringLiteral("111")});
  // The last sighting is now 1300 ms old, past the 800 ms wait.
  rig.shop.clock.advance(1000);
  rig.cam->see(QStringLiteral("111"));
  rig.shop.settle();
  EXPECT_EQ(rig.calls.size(), 2);
  // A different code right after the handler finished is taken at once.
  rig.cam->see(QStringLiteral("222"));
  rig.shop.settle();
  EXPECT_EQ(rig.calls.size(), 3);
  EXPECT_EQ(rig.page->hits(), 3);
}

TEST(ScanPage, CodesSeenWhileBusyAreDroppedAndDoNotDelayThemselves) {
  ScanRig rig;
  rig.openContinuous();
  // Set once the page is open; the handler looks at the flag on each call.
  rig.holdHandler = true;
  rig.cam->see(QStringLiteral("AAA"));
  rig.shop.settle();
  EXPECT_TRUE(rig.page->busy());
  rig.cam->see(QStringLiteral("BBB"));  // dropped, its time not recorded
  rig.shop.settle();
  rig.release();
  EXPECT_FALSE(rig.page->busy());
  // The clock has not moved since the dropped sighting. Had that one been recorded, this would be
  // a repeat after 0 ms and would be refused.
  rig.cam->see(QStringLiteral("BBB"));
  rig.shop.settle();
  EXPECT_EQ(rig.calls, (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB")}));
}

TEST(ScanPage, ToastsFlashAndCount) {
  ScanRig rig;
  rig.openContinuous();
  // Five different codes, so the repeat guard lets them through at 100 ms apart. At most four
  // toasts are kept and the oldest, C1, makes room.
  for (int i = 1; i <= 5; ++i) {
    rig.cam->see(QStringLiteral("C%1").arg(i));
    rig.shop.settle();
    rig.shop.clock.advance(100);
  }
  EXPECT_EQ(rig.toastTexts(), (QStringList{QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4"), QStringLiteral("C5")}));
  EXPECT_EQ(rig.page->findChild<QLabel*>(QStringLiteral("scanRunningCount"))->text(), QStringLiteral("5 · 5"));
  // A hit without a label counts but shows nothing new.
  rig.answer = [](const QString&) { return ScanAck{true, std::nullopt, 0.5}; };
  rig.cam->see(QStringLiteral("C6"));
  rig.shop.settle();
  EXPECT_EQ(rig.page->hits(), 6);
  EXPECT_EQ(rig.toastTexts().size(), 4);
  rig.shop.settle();
  EXPECT_EQ(rig.page->findChild<QLabel*>(QStringLiteral("scanRunningCount"))->text(), QStringLiteral("6 · 5.50"));
  // A miss: red toast and flash, gone after 420 ms; no hit counted.
  rig.answer = [](const QString&) { return ScanAck{false, QStringLiteral("Not in stock"), 0}; };
  // The code text does not matter here, since the replaced answer makes every code a miss.
  rig.cam->see(QStringLiteral("MISS"));
  rig.shop.settle();
  EXPECT_TRUE(rig.page->missFlash());
  EXPECT_FALSE(rig.page->toasts().last().hit);
  EXPECT_EQ(rig.page->hits(), 6);
  // The aim box's outline turns red with the flash and white again after it.
  auto* overlay = rig.page->findChild<QWidget*>(QStringLiteral("scanAimOverlay"));
  ASSERT_TRUE(overlay);
  const auto outline = [&] { return overlay->property("outlineRed").toDouble(); };
  // Polled for up to two seconds, because the outline reaches its colour some time after the flash
  // is set.
  EXPECT_TRUE(test::waitFor([&] { return outline() == 1.0; }, 2000)) << outline();
  // One step before and one step onto the 420 ms limit, so a change of the duration in either
  // direction fails.
  rig.shop.clock.advance(419);
  EXPECT_TRUE(rig.page->missFlash());
  rig.shop.clock.advance(1);
  EXPECT_FALSE(rig.page->missFlash());
  EXPECT_TRUE(test::waitFor([&] { return outline() == 0.0; }, 2000)) << outline();
  // 2600 ms after the last answer every toast is gone.
  rig.shop.clock.advance(2600);
  rig.shop.settle();
  EXPECT_TRUE(rig.page->toasts().isEmpty());
  // "Done" returns the hits; a handler error is swallowed on the camera path and scanning goes on.
  rig.throwNext = true;
  rig.cam->see(QStringLiteral("ERR"));
  rig.shop.settle();
  EXPECT_FALSE(rig.page->busy());
  rig.answer = [](const QString& c) { return ScanAck{true, c, 1}; };
  rig.cam->see(QStringLiteral("AFTER"));
  rig.shop.settle();
  // Six hits before plus AFTER; the code whose handler threw adds nothing.
  EXPECT_EQ(rig.page->hits(), 7);
  rig.page->findChild<QPushButton*>(QStringLiteral("scanDone"))->click();
  rig.shop.settle();
  EXPECT_EQ(rig.result, 7);
}

TEST(ScanPage, BackReturnsZeroAndSoundFollowsThePreference) {
  ScanRig rig;
  // Stored before the page opens, so the page must start silent; the toggle then has to write 1
  // back.
  rig.shop.container->read(userPrefsProvider).set(QStringLiteral("scan_sound"), QStringLiteral("0"));
  rig.openContinuous();
  EXPECT_FALSE(rig.page->soundOn());
  rig.page->findChild<QToolButton*>(QStringLiteral("scanSoundToggle"))->click();
  EXPECT_TRUE(rig.page->soundOn());
  EXPECT_EQ(rig.shop.container->read(userPrefsProvider).get(QStringLiteral("scan_sound")), QStringLiteral("1"));
  for (const char* c : {"X1", "X2", "X3"}) {
    rig.cam->see(QString::fromLatin1(c));
    rig.shop.settle();
  }
  EXPECT_EQ(rig.page->hits(), 3);
  rig.shop.stack->maybePop();
  rig.shop.settle();
  // Three hits were counted, but leaving by Back reports 0; only Done hands over the count.
  EXPECT_EQ(rig.result, 0);
}

TEST(ScanPage, SingleShotTakesTheFirstCodeOnly) {
  ScanRig rig;
  // Filled beforehand so that a scan that never finishes cannot be mistaken for one that returned
  // nothing.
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
  EXPECT_FALSE(page->continuous());
  // Both codes arrive before the page gets a chance to settle, so the second meets a page that
  // already has its answer. The blanks around the first are trimmed.
  rig.cam->see(QStringLiteral(" 890123 "));
  rig.cam->see(QStringLiteral("SECOND"));
  rig.shop.settle();
  EXPECT_EQ(got, QStringLiteral("890123"));
  EXPECT_EQ(rig.shop.stack->top(), rig.shop.base);
}

TEST(ScanPage, NoCameraManualEntryAndKeyboardScanner) {
  ScanRig rig(false);
  rig.openContinuous(ScanFeed::sell);
  ASSERT_TRUE(rig.page);
  EXPECT_FALSE(rig.page->camera()->available());
  EXPECT_FALSE(rig.page->findChild<QPushButton*>(QStringLiteral("scanEnterManually"))->icon().isNull())
      << "the manual door carries its keyboard sign";
  // Manual entry: blanks around are dropped; a blank entry does nothing.
  for (const QString& typed : {QStringLiteral("  4006381333931 "), QStringLiteral("   ")}) {
    // The dialog is opened again for each text, so the second round also shows that the first one
    // left the button working.
    rig.page->findChild<QPushButton*>(QStringLiteral("scanEnterManually"))->click();
    rig.shop.settle();
    QDialog* dialog = rig.page->findChild<QDialog*>(QStringLiteral("scanManualDialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit*>(QStringLiteral("scanManualField"))->setText(typed);
    dialog->findChild<QPushButton*>(QStringLiteral("scanManualOk"))->click();
    rig.shop.settle();
  }
  // Two confirmed entries but one call: the blank text never reached the handler.
  EXPECT_EQ(rig.calls, QStringList{QStringLiteral("4006381333931")});
  // A keyboard scanner types into the page and ends with Enter.
  rig.page->setFocus();
  QTest::keyClicks(rig.page, QStringLiteral("96385074"));
  QTest::keyClick(rig.page, Qt::Key_Return);
  rig.shop.settle();
  EXPECT_EQ(rig.calls.last(), QStringLiteral("96385074"));
  // A picture file read as one capture; one without a code says so.
  ScanDevices& dev = rig.shop.container->read(scanDevicesProvider);
  // Picking and decoding are both replaced, so no file of this name has to exist.
  dev.pickImage = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("/tmp/shelf.png"); };
  QList<ScanResult> found{ScanResult{QStringLiteral("PIC-1"), QStringLiteral("EAN-13")}};
  // The list is captured by reference, so clearing it below changes what the next picture yields.
  dev.decodeFile = [&found](QString) -> QCoro::Task<QList<ScanResult>> { co_return found; };
  rig.page->findChild<QPushButton*>(QStringLiteral("scanFromPicture"))->click();
  rig.shop.settle();
  EXPECT_EQ(rig.calls.last(), QStringLiteral("PIC-1"));
  found.clear();
  rig.page->findChild<QPushButton*>(QStringLiteral("scanFromPicture"))->click();
  rig.shop.settle();
  EXPECT_EQ(rig.shop.snackText(), QStringLiteral("No code found in this picture"));
}

TEST(ScanPage, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    // No camera.
    {
      spawn([](QPointer<QWidget> ctx) -> QCoro::Task<> {
        auto scanning = scanBarcode(ctx);
        co_await scanning;
      }(shop.base), shop.base);
      shop.settle();
      EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("scanner_nocamera_") + tail).isEmpty());
      // Closed before the camera factory is set below, so the next page is the first to get a
      // camera.
      shop.stack->maybePop();
      shop.settle();
    }
    // A continuous run with toasts, a miss flashing.
    FakeCamera* cam = nullptr;
    shop.container->read(scanDevicesProvider).makeCamera = [&cam](QObject* parent) -> ScanCamera* {
      cam = new FakeCamera(parent);
      return cam;
    };
    ScanHandler h = [](QWidget*, QString code) -> QCoro::Task<ScanAck> {
      if (code == QStringLiteral("MISS")) co_return ScanAck{false, QStringLiteral("Not in your shop"), 0};
      co_return ScanAck{true, QStringLiteral("+1 ") + code, 1};
    };
    spawn([](QPointer<QWidget> ctx, ScanHandler handler) -> QCoro::Task<> {
      auto scanning = scanContinuous(ctx, ScanFeed::sell, handler);
      co_await scanning;
    }(
              shop.base, h),
          shop.base);
    shop.settle();
    // MISS comes last and the clock is not advanced afterwards, so the flash and the toasts are
    // still showing when the picture is saved.
    for (const char* c : {"Basmati rice", "Eggs", "MISS"}) {
      cam->see(QString::fromUtf8(c));
      shop.settle();
    }
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("scanner_camera_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
