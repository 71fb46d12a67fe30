#pragma once
// The scanner page: one code (scanBarcode) or a continuous run (scanContinuous) in
// which every code that passes the repeat guard goes to the caller's handler, whose
// answer is fed back at once (click, toast, red flash) and counted. Codes come from the
// camera when there is one, a chosen picture file, the "Enter manually" dialog, or a
// keyboard scanner typing into the page and ending with Enter.
#include <QElapsedTimer>
#include <QPointer>
#include <QSizeF>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/nav/screen.h"
#include "core/stock/scan_feedback.h"
#include "core/util/clock.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class ScanCamera;
class WalletAppBar;
class ScanPreviewArea;

// The caller's work for one code, answered with a ScanAck. The page is the context.
using ScanHandler = std::function<QCoro::Task<ScanAck>(QWidget* context, QString code)>;
// The caller's live panel shown above the scan strip.
using ScanPanelBuilder = std::function<QWidget*(QWidget* parent)>;

class BarcodeScannerScreen : public Screen {
  Q_OBJECT
 public:
  BarcodeScannerScreen(ProviderContainer& container, bool continuous, ScanFeed feed, ScanHandler onCode,
                       ScanPanelBuilder panelBuilder, QWidget* parent = nullptr);
  ~BarcodeScannerScreen() override;

  struct Toast {
    QString text;
    bool hit = false;
    qint64 addedMs = 0;
  };

  bool continuous() const { return continuous_; }
  ScanFeed feed() const { return feed_; }
  int hits() const { return hits_; }
  double qtyTotal() const { return qtyTotal_; }
  bool busy() const { return busy_; }
  bool soundOn() const { return soundOn_; }
  bool missFlash() const { return missFlash_; }
  const QList<Toast>& toasts() const { return toasts_; }
  ScanCamera* camera() const { return camera_; }
  std::optional<QRectF> aimBox() const;

  // One camera frame: the aimed code goes to handleCode without waiting for it.
  void onCapture(const ScanCapture& capture);
  // One code from any source. Single-shot: the first closes the page with it.
  // Continuous: dropped while busy or inside the repeat window; otherwise the handler
  // runs and its answer is fed back. A handler error passes to the awaiting caller
  // after busy is cleared and the code's time recorded.
  QCoro::Task<> handleCode(QString code);
  // The "Enter manually" dialog; a non-empty answer goes through handleCode.
  QCoro::Task<> enterManually();
  // A chosen picture file read as one capture.
  QCoro::Task<> readPictureFile();
  void toggleSound();
  // Closes with the hit count ("Done").
  void finish();
  // The page has been taken off its stack; later feedback is skipped.
  void markClosed() { closed_ = true; }
  bool closed() const { return closed_; }

 protected:
  void render() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void closeWith(const QVariant& value);
  void onHit(const ScanAck& ack);
  void onMiss(const ScanAck& ack);
  void pushToast(const QString& text, bool hit);
  void armToastSweep();
  void buzz() {}  // no vibration on the desktop
  std::optional<QPointF> aimFor(const ScanCapture& capture) const;

  QPointer<ProviderContainer> container_;
  bool continuous_;
  ScanFeed feed_;
  ScanHandler onCode_;
  ScanPanelBuilder panelBuilder_;

  ScanCamera* camera_ = nullptr;
  bool popped_ = false;
  bool closed_ = false;
  ScanDebounce debounce_;
  bool busy_ = false;
  int hits_ = 0;
  double qtyTotal_ = 0;
  bool soundOn_ = true;
  QList<Toast> toasts_;
  bool missFlash_ = false;
  TimerId sweepTimer_ = 0;
  TimerId buzzTimer_ = 0;
  TimerId flashTimer_ = 0;
  QString typed_;  // a keyboard scanner's characters until Enter

  WalletAppBar* bar_ = nullptr;
  QToolButton* torch_ = nullptr;
  QToolButton* flip_ = nullptr;
  ScanPreviewArea* preview_ = nullptr;
  QWidget* toastBox_ = nullptr;
  QVBoxLayout* toastLayout_ = nullptr;
  QLabel* aimHint_ = nullptr;
  QPushButton* manual_ = nullptr;
  QPushButton* picture_ = nullptr;
  QWidget* strip_ = nullptr;
  QToolButton* stripTorch_ = nullptr;
  QToolButton* sound_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Opens the page for one code; the code, or none when the user went back.
QCoro::Task<std::optional<QString>> scanBarcode(QWidget* context);
// Opens the page for a continuous run; the hit count on "Done", 0 when left by back.
QCoro::Task<int> scanContinuous(QWidget* context, ScanFeed feed, ScanHandler onCode, ScanPanelBuilder panelBuilder = {});
// Builds the page without pushing it (tests and the two openers).
BarcodeScannerScreen* newScannerPage(QWidget* context, bool continuous, ScanFeed feed, ScanHandler onCode,
                                     ScanPanelBuilder panelBuilder);

}  // namespace qirvane
