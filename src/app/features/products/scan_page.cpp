/*
 * Runs the scanner page and the two coroutines that open it, one giving back a single code, the
 * other the number of hits. Codes from the camera, a picture, the manual dialog and a keyboard
 * scanner all end in handleCode, which closes the page with the code or asks the caller's handler
 * and reports its answer. Members hold the state and render draws it. The preview and its overlay
 * read the camera, aim box and miss flag from the page. Work that resumes after a wait or timer
 * first checks that the page still exists.
 */
#include "features/products/scan_page.h"

#include <QVariantAnimation>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "core/util/animation_speed.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/scan_camera.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

constexpr int kMaxToasts = 4;
constexpr qint64 kBuzzMs = 130;
constexpr qint64 kFlashMs = 420;
constexpr qint64 kSweepMs = 2600;
// Kept below kSweepMs on purpose of the strict age test: a sweep 2600 ms after a toast finds it
// older than 2500 ms and drops it. With a life longer than the sweep, the toast would stay for a
// second round.
constexpr qint64 kToastLifeMs = 2500;

QString scanPageText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

const QColor kHitGreen(0x15, 0x80, 0x3D);
const QColor kMissRed(0xDC, 0x26, 0x26);

}  // namespace

class ScanPreviewArea;

// The red flash and the aim box, drawn above the camera picture.
class ScanAimOverlay : public QWidget {
 public:
  ScanAimOverlay(BarcodeScannerScreen* page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("scanAimOverlay"));
    // The overlay covers the whole picture, so without this it would take the clicks meant for
    // what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    blend_ = new QVariantAnimation(this);
    blend_->setDuration(140);
    connect(blend_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      red_ = v.toDouble();
      setProperty("outlineRed", red_);  // how far the outline has turned red
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The outline turns red with the miss flash and back, over 140 ms each way.
    const qreal target = page_->missFlash() ? 1.0 : 0.0;
    // Painting is where a change of the miss flag is noticed. Comparing with the last target
    // starts one animation per change, not one per repaint. It starts from the present red_, so a
    // flash that ends halfway through the blend turns back without a jump. With a 420 ms flash the
    // outline is fully red at about 140 ms and white again at about 560 ms.
    if (target != target_) {
      target_ = target;
      blend_->stop();
      blend_->setStartValue(red_);
      blend_->setEndValue(target);
      AnimationSpeed::start(blend_);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint does not blend: it comes and goes with the flag, at an alpha of 56 out of 255. It
    // is drawn before the camera check, so a miss flashes even when there is no camera and no aim
    // box.
    if (page_->missFlash()) p.fillRect(rect(), QColor(220, 38, 38, int(0.22 * 255)));
    if (page_->camera() && page_->camera()->available()) {
      if (const auto box = page_->aimBox()) {
        p.setPen(QPen(lerpColor(QColor(Qt::white), kMissRed, red_), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(*box, 12, 12);
      }
    }
  }

 private:
  BarcodeScannerScreen* page_;
  QVariantAnimation* blend_;
  qreal red_ = 0;
  qreal target_ = 0;
};

// The camera picture (or the no-camera message) with the aim box drawn over it.
class ScanPreviewArea : public QWidget {
 public:
  explicit ScanPreviewArea(BarcodeScannerScreen* page) : QWidget(page), page_(page) {
    setObjectName(QStringLiteral("scanPreview"));
    setMinimumHeight(160);
    overlay_ = new ScanAimOverlay(page, this);
  }
  // The view is a later child than the overlay and would be stacked above it, hence the raise. A
  // null view is allowed and leaves the plain background.
  void setCameraView(QWidget* w) {
    view_ = w;
    if (w) w->setGeometry(rect());
    overlay_->raise();
  }
  QSizeF lastSize() const { return size_; }
  // Repaints the area and its aim box; the camera picture shows only while the camera is on.
  void refresh() {
    if (view_) view_->setVisible(page_->camera() && page_->camera()->available());
    update();
    overlay_->update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Stored before anything else because the page's aimBox() reads it through lastSize(). Set
    // later, the camera would be given the scan window of the previous size.
    size_ = QSizeF(size());
    if (view_) view_->setGeometry(rect());
    overlay_->setGeometry(rect());
    if (page_->camera()) page_->camera()->setScanWindow(page_->aimBox());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x0B, 0x12, 0x20));
    const bool camera = page_->camera() && page_->camera()->available();
    if (!camera) {
      // Icon and message are placed around the centre. In an area 400 by 600 the icon box runs
      // from y 236 to 284 and the text starts at y 292, 352 wide, leaving 24 at each side.
      const QRectF r = rect();
      IconRegistry::paint(&p, QRectF(r.center().x() - 24, r.center().y() - 64, 48, 48), QStringLiteral("outlined/no_photography"), 44,
                          QColor(255, 255, 255, 150));
      p.setPen(QColor(255, 255, 255, 220));
      QFont f = walletFont(14, 500);
      p.setFont(f);
      const QRectF textBox(r.left() + 24, r.center().y() - 8, r.width() - 48, 64);
      p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, scanPageText("scanNoCameraBody", "No camera available — use \"Enter manually\" below."));
    }
  }

 private:
  BarcodeScannerScreen* page_;
  ScanAimOverlay* overlay_ = nullptr;
  // Guarded because the camera supplies this widget and may delete it before the preview area
  // goes.
  QPointer<QWidget> view_;
  QSizeF size_;
};

// A page for a single code ignores the given feed and panel builder: it uses ScanFeed::find and
// has no extra panel. The camera is made before the preview area, the signals are connected before
// the camera starts, and the first render comes last, when each widget it touches exists.
BarcodeScannerScreen::BarcodeScannerScreen(ProviderContainer& container, bool continuous, ScanFeed feed, ScanHandler onCode,
                                           ScanPanelBuilder panelBuilder, QWidget* parent)
    : Screen(parent),
      container_(&container),
      continuous_(continuous),
      feed_(continuous ? feed : ScanFeed::find),
      onCode_(std::move(onCode)),
      panelBuilder_(continuous ? std::move(panelBuilder) : ScanPanelBuilder{}) {
  setObjectName(QStringLiteral("BarcodeScannerScreen"));
  setFocusPolicy(Qt::StrongFocus);
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  torch_ = bar_->addAction(QStringLiteral("scanTorch"), QStringLiteral("outlined/lightbulb"), QString());
  flip_ = bar_->addAction(QStringLiteral("scanFlip"), QStringLiteral("round/photo_camera"), QString());

  const ScanDevices& devices = container.read(scanDevicesProvider);
  // With no factory set, the page still gets a camera object, so the rest of the code can call
  // camera_ without a null check.
  camera_ = devices.makeCamera ? devices.makeCamera(this) : new NoScanCamera(this);

  preview_ = new ScanPreviewArea(this);
  // A camera may have no picture to show; then no view is placed and the area paints its own
  // background.
  if (QWidget* view = camera_->preview(preview_)) preview_->setCameraView(view);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("scanBottomPanel"));
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(16, 10, 16, 14);
  pl->setSpacing(8);
  toastBox_ = new QWidget(panel);
  toastBox_->setObjectName(QStringLiteral("scanToasts"));
  toastLayout_ = new QVBoxLayout(toastBox_);
  toastLayout_->setContentsMargins(0, 0, 0, 0);
  toastLayout_->setSpacing(6);
  pl->addWidget(toastBox_);
  aimHint_ = new QLabel(panel);
  aimHint_->setObjectName(QStringLiteral("scanAimHint"));
  aimHint_->setAlignment(Qt::AlignCenter);
  aimHint_->setWordWrap(true);
  pl->addWidget(aimHint_);
  auto* sources = new QHBoxLayout();
  sources->setSpacing(8);
  manual_ = new QPushButton(panel);
  manual_->setObjectName(QStringLiteral("scanEnterManually"));
  picture_ = new QPushButton(panel);
  picture_->setObjectName(QStringLiteral("scanFromPicture"));
  sources->addStretch(1);
  sources->addWidget(manual_);
  sources->addWidget(picture_);
  sources->addStretch(1);
  pl->addLayout(sources);
  if (panelBuilder_) {
    if (QWidget* own = panelBuilder_(panel)) {
      own->setObjectName(QStringLiteral("scanPanel"));
      pl->addWidget(own);
    }
  }
  strip_ = new QWidget(panel);
  strip_->setObjectName(QStringLiteral("scanContinuousStrip"));
  auto* sl = new QHBoxLayout(strip_);
  sl->setContentsMargins(10, 6, 10, 6);
  sl->setSpacing(8);
  stripTorch_ = new QToolButton(strip_);
  stripTorch_->setObjectName(QStringLiteral("scanStripTorch"));
  sound_ = new QToolButton(strip_);
  sound_->setObjectName(QStringLiteral("scanSoundToggle"));
  sound_->setCheckable(true);
  count_ = new QLabel(strip_);
  count_->setObjectName(QStringLiteral("scanRunningCount"));
  done_ = new QPushButton(strip_);
  done_->setObjectName(QStringLiteral("scanDone"));
  sl->addWidget(stripTorch_);
  sl->addWidget(sound_);
  sl->addWidget(count_, 1);
  sl->addWidget(done_);
  pl->addWidget(strip_);
  strip_->setVisible(continuous_);
  toastBox_->setVisible(continuous_);
  aimHint_->setVisible(!continuous_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  // The picture fills the page under the bar; the panel lies over its bottom edge.
  layout->addWidget(preview_, 1);
  // This layout holds the panel alone. The camera view and the overlay are sized by the preview's
  // resizeEvent instead, so they fill the area behind the panel. Adding the panel here also makes
  // it a child of the preview.
  auto* over = new QVBoxLayout(preview_);
  over->setContentsMargins(0, 0, 0, 0);
  over->addStretch(1);
  over->addWidget(panel);
  // Comes after setCameraView has raised the overlay; in the other order the overlay would be
  // drawn over the panel.
  panel->raise();

  QPointer<BarcodeScannerScreen> self(this);
  connect(torch_, &QToolButton::clicked, this, [this] { camera_->toggleTorch(); });
  connect(stripTorch_, &QToolButton::clicked, this, [this] { camera_->toggleTorch(); });
  connect(flip_, &QToolButton::clicked, this, [this] { camera_->switchCamera(); });
  connect(sound_, &QToolButton::clicked, this, [this] { toggleSound(); });
  connect(done_, &QPushButton::clicked, this, [this] { finish(); });
  connect(manual_, &QPushButton::clicked, this, [this] { spawn(enterManually(), this, QStringLiteral("scan manual entry")); });
  connect(picture_, &QPushButton::clicked, this, [this] { spawn(readPictureFile(), this, QStringLiteral("scan picture file")); });
  connect(camera_, &ScanCamera::captured, this, [this](const ScanCapture& c) { onCapture(c); });
  // The camera may become available or go away at any time, so both the picture and the buttons
  // that depend on it are brought up to date.
  connect(camera_, &ScanCamera::stateChanged, this, [this] {
    preview_->refresh();
    scheduleRender();
  });

  if (continuous_ && container_) {
    // Only a stored "0" turns the beep off. Nothing stored keeps the member's default, and other
    // text counts as on.
    const std::optional<QString> stored = container_->read(userPrefsProvider).get(QStringLiteral("scan_sound"));
    if (stored) soundOn_ = *stored != QStringLiteral("0");
  }
  // Started after the connections above, so a capture or state change sent during the start is not
  // lost.
  camera_->start();
  scheduleRender();
}

BarcodeScannerScreen::~BarcodeScannerScreen() {
  TimerSource& timers = TimerSource::current();
  // An id of 0 means no timer is waiting, which is why each callback sets its id back to 0 before
  // it goes on.
  for (TimerId id : {sweepTimer_, buzzTimer_, flashTimer_})
    if (id) timers.cancel(id);
}

// There is no box until the preview has had its first resize, as the box is worked out from that
// size.
std::optional<QRectF> BarcodeScannerScreen::aimBox() const {
  if (!preview_) return std::nullopt;
  const QSizeF view = preview_->lastSize();
  if (view.isEmpty()) return std::nullopt;
  return aimBoxFor(view, continuous_);
}

// Finds the point in the camera image that the aim box on screen stands for. When the camera
// reports landscape, width and height are swapped first: an image of 1280 by 720 is treated as 720
// by 1280.
std::optional<QPointF> BarcodeScannerScreen::aimFor(const ScanCapture& capture) const {
  QSizeF image = capture.imageSize;
  if (camera_ && camera_->landscape()) image.transpose();
  const QSizeF view = preview_ ? preview_->lastSize() : QSizeF();
  const std::optional<QRectF> box = view.isEmpty() ? std::nullopt : aimBoxFor(view, continuous_);
  return aimPointInImage(image, view, box);
}

void BarcodeScannerScreen::onCapture(const ScanCapture& capture) {
  // A frame may hold several codes; the aim point helps choose one. A frame that yields none is
  // dropped without a word, which is the usual case while the camera is moving.
  const std::optional<QString> code = pickAimedCode(capture.barcodes, aimFor(capture));
  if (!code) return;
  // Nobody waits on the camera path: a handler error is logged and scanning goes on.
  spawn(
      [](QPointer<BarcodeScannerScreen> self, QString c) -> QCoro::Task<> {
        // The page and the code come in as parameters, which are kept in the coroutine's own
        // frame. Captures would live in the lambda object, which is gone once the call to spawn is
        // over.
        if (!self) co_return;
        try {
          auto handling = self->handleCode(c);
          co_await handling;
        } catch (const std::exception& e) {
          logLine("scan", QStringLiteral("a scanned code's handler failed: ") + QString::fromUtf8(e.what()));
        }
      }(this, *code),
      this, QStringLiteral("scan handler"));
}

// The one entry for a code from any source. A single scan closes the page with the first code. A
// continuous scan passes the code to onCode_, one at a time: codes that arrive while an answer is
// pending are dropped, not queued. A handler's exception is thrown on to the caller after the
// page's state is restored.
QCoro::Task<> BarcodeScannerScreen::handleCode(QString code) {
  code = code.trimmed();
  if (code.isEmpty() || closed_) co_return;
  if (!continuous_) {
    if (popped_) co_return;
    // Set before closing, so another frame with a code cannot pop a second time while the page is
    // on its way out.
    popped_ = true;
    closeWith(QVariant(code));
    co_return;
  }
  if (busy_) co_return;
  if (!debounce_.accept(code, nowMs())) co_return;
  busy_ = true;
  scheduleRender();
  QPointer<BarcodeScannerScreen> self(this);
  std::exception_ptr failure;
  ScanAck ack;
  try {
    auto answering = onCode_(this, code);
    ack = co_await answering;
  } catch (...) {
    // Kept and not thrown at once, so that busy_ is cleared below first. Thrown from here, it
    // would leave busy_ set and every later code would be dropped.
    failure = std::current_exception();
  }
  // The handler may have taken long enough for the page to be destroyed. From here no member may
  // be touched, but its error is still passed on.
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  if (!failure && !closed_) {
    if (ack.hit) onHit(ack);
    else onMiss(ack);
  }
  // The code is stamped again with the time the answer came, so a slow handler does not use up the
  // debounce time while the same barcode is still in view. This happens after a failure too.
  debounce_.touch(code, nowMs());
  busy_ = false;
  scheduleRender();
  if (failure) std::rethrow_exception(failure);
}

void BarcodeScannerScreen::onHit(const ScanAck& ack) {
  buzz();
  if (soundOn_) QApplication::beep();
  ++hits_;
  // Hits and quantity are counted apart: two hits with quantities 3 and 2 make hits_ 2 and
  // qtyTotal_ 5.
  qtyTotal_ += ack.qty;
  if (ack.label) pushToast(*ack.label, true);
  scheduleRender();
  armToastSweep();
}

// A miss differs from a hit by a second buzz and a red flash, and it leaves both counts alone. The
// timers are restarted on each miss, so the effects run from the latest one.
void BarcodeScannerScreen::onMiss(const ScanAck& ack) {
  buzz();
  TimerSource& timers = TimerSource::current();
  if (buzzTimer_) timers.cancel(buzzTimer_);
  QPointer<BarcodeScannerScreen> self(this);
  // The second buzz follows 130 ms after the first. A new miss replaces one still waiting: misses
  // at 0 and 100 ms buzz at 0, 100 and 230 ms.
  buzzTimer_ = timers.start(kBuzzMs, this, [self] {
    if (!self || self->closed_) return;
    self->buzzTimer_ = 0;
    self->buzz();
  });
  missFlash_ = true;
  if (ack.label) pushToast(*ack.label, false);
  if (flashTimer_) timers.cancel(flashTimer_);
  // Misses at 0 and 300 ms keep the flash on until 720 ms. The callback must refresh the preview,
  // since the overlay sees the cleared flag only when it paints.
  flashTimer_ = timers.start(kFlashMs, this, [self] {
    if (!self || self->closed_) return;
    self->flashTimer_ = 0;
    self->missFlash_ = false;
    self->preview_->refresh();
    self->scheduleRender();
  });
  preview_->refresh();
  scheduleRender();
  armToastSweep();
}

// At most four toasts are kept; a fifth pushes out the oldest, whatever its age.
void BarcodeScannerScreen::pushToast(const QString& text, bool hit) {
  toasts_.append(Toast{text, hit, nowMs()});
  while (toasts_.size() > kMaxToasts) toasts_.removeFirst();
}

// One timer serves all toasts and restarts with each hit or miss. Toasts at 0 and 2000 ms are
// swept together at 4600 ms, where the cutoff is 2100, so the earlier one stays longer than its
// own life. If toasts remain after a sweep, another is armed.
void BarcodeScannerScreen::armToastSweep() {
  TimerSource& timers = TimerSource::current();
  if (sweepTimer_) timers.cancel(sweepTimer_);
  QPointer<BarcodeScannerScreen> self(this);
  sweepTimer_ = timers.start(kSweepMs, this, [self] {
    if (!self || self->closed_) return;
    self->sweepTimer_ = 0;
    const qint64 cutoff = nowMs() - kToastLifeMs;
    self->toasts_.removeIf([cutoff](const Toast& t) { return t.addedMs < cutoff; });
    self->scheduleRender();
    if (!self->toasts_.isEmpty()) self->armToastSweep();
  });
}

void BarcodeScannerScreen::toggleSound() {
  const bool next = !soundOn_;
  // The switch moves only once the choice is stored.
  if (container_ && !runUserWrite(this, [&] {
        container_->read(userPrefsProvider).set(QStringLiteral("scan_sound"), next ? QStringLiteral("1") : QStringLiteral("0"));
      }, QStringLiteral("scan sound switch")))
    return;
  soundOn_ = next;
  scheduleRender();
}

void BarcodeScannerScreen::finish() {
  if (!continuous_) return;
  // Gives back the number of hits, not the summed quantity.
  closeWith(QVariant(hits_));
}

// Hands the value to whoever waits on the page's result. Once closed_ is set, handleCode takes no
// more codes and the buzz, flash and sweep callbacks do nothing.
void BarcodeScannerScreen::closeWith(const QVariant& value) {
  if (NavStack* nav = NavStack::of(this)) nav->popPage(this, value);
  closed_ = true;
}

QCoro::Task<> BarcodeScannerScreen::enterManually() {
  QPointer<BarcodeScannerScreen> self(this);
  const Strings& s = currentStrings();
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("scanManualDialog"));
  dialog->setWindowTitle(s[Txt::barcode]);
  auto* l = new QVBoxLayout(dialog);
  auto* title = new QLabel(s[Txt::barcode], dialog);
  title->setFont(walletFont(17, 700));
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("scanManualField"));
  field->setPlaceholderText(scanPageText("scanCodeHint", "8901234567890"));
  auto* buttons = new QHBoxLayout();
  auto* cancel = new QPushButton(s[Txt::cancel], dialog);
  cancel->setObjectName(QStringLiteral("scanManualCancel"));
  auto* ok = new QPushButton(s[Txt::ok], dialog);
  ok->setObjectName(QStringLiteral("scanManualOk"));
  // Enter in the field does not submit: a code is confirmed with OK.
  cancel->setAutoDefault(false);
  ok->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  l->addWidget(title);
  l->addWidget(field);
  l->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  field->setFocus();
  // The dialog is a child of the page and can vanish with it during the wait. The field is a child
  // of the dialog, so it is read only while this guard still holds.
  QPointer<QDialog> guard(dialog);
  auto asking = runDialog(dialog);
  const int rc = co_await asking;
  const QString text = guard ? field->text().trimmed() : QString();
  if (guard) guard->deleteLater();
  if (!self || rc != QDialog::Accepted || text.isEmpty()) co_return;
  // A typed code takes the same path as a scanned one, so in a continuous scan it too is dropped
  // while busy or when the debounce refuses it.
  auto handling = self->handleCode(text);
  co_await handling;
}

QCoro::Task<> BarcodeScannerScreen::readPictureFile() {
  QPointer<BarcodeScannerScreen> self(this);
  if (!container_) co_return;
  // A copy, so the functions remain alive in this coroutine while it waits on the chooser and then
  // on the decoder.
  const ScanDevices devices = container_->read(scanDevicesProvider);
  if (!devices.pickImage || !devices.decodeFile) co_return;
  auto picking = devices.pickImage(scanPageText("scanFromPicture", "Read a picture file"));
  const QString path = co_await picking;
  if (!self || path.isEmpty()) co_return;
  QList<ScanResult> found;
  bool failed = false;
  try {
    auto reading = devices.decodeFile(path);
    found = co_await reading;
  } catch (const std::exception&) {
    failed = true;
  }
  if (!self) co_return;
  ScanCapture capture;
  // The barcodes carry text without a position, so the check below looks for a code with no aim
  // point.
  for (const ScanResult& r : found) capture.barcodes.append(ScanBarcode{r.text, {}});
  // Checked here because onCapture is silent when it finds no code, while a user who picked a
  // picture needs an answer. An unreadable file and one without a code get the same message.
  if (failed || !pickAimedCode(capture.barcodes, std::nullopt)) {
    showSnack(self, scanPageText("scanNoCodeInPicture", "No code found in this picture"), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  self->onCapture(capture);
}

// Keys gather in typed_ until Enter: 8, 9, 0, 1 and Enter hand over "8901" and empty the buffer.
// Enter on an empty buffer is taken as well but starts nothing.
void BarcodeScannerScreen::keyPressEvent(QKeyEvent* e) {
  // A keyboard scanner types the code and ends it with Enter.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    const QString code = typed_;
    typed_.clear();
    if (!code.trimmed().isEmpty()) spawn(handleCode(code), this, QStringLiteral("scan keyboard"));
    e->accept();
    return;
  }
  const QString t = e->text();
  // Shift is not in the list, so capital letters are collected. Keys with Ctrl, Alt or Meta, and
  // keys without printable text such as Escape, go to the base class and keep their usual effect.
  if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && t.at(0).isPrint()) {
    typed_ += t;
    e->accept();
    return;
  }
  Screen::keyPressEvent(e);
}

// Redraws everything from the members, so it can run at any time and in any number. Code that
// changes state schedules it and leaves the widgets' texts and visibility to it.
void BarcodeScannerScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const bool dark = t.brightness == Brightness::dark;
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(continuous_ ? scanPageText(scanFeedTitleKey(feed_), scanFeedTitleEnglish(feed_)) : s[Txt::scanBarcode]);
  torch_->setToolTip(scanPageText("scanTorch", "Torch"));
  torch_->setVisible(camera_->available());
  flip_->setToolTip(scanPageText("scanFlip", "Flip"));
  flip_->setVisible(camera_->available());
  // Holds the button down while the torch is on, following the camera's own state and not the last
  // click.
  torch_->setDown(camera_->torchOn());

  aimHint_->setText(scanPageText("scanAimHint", "Point the camera at a barcode"));
  aimHint_->setFont(walletFont(14, 500));
  QPalette hp = aimHint_->palette();
  hp.setColor(QPalette::WindowText, t.muted);
  aimHint_->setPalette(hp);
  aimHint_->setVisible(!continuous_ && camera_->available());
  manual_->setText(scanPageText("scanEnterManually", "Enter manually"));
  picture_->setText(scanPageText("scanFromPicture", "Read a picture file"));
  picture_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 18, t.ink, devicePixelRatioF())));
  manual_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/keyboard"), 18, t.ink, devicePixelRatioF())));
  manual_->setEnabled(!closed_);

  // Toasts, oldest first.
  while (QLayoutItem* item = toastLayout_->takeAt(0)) {
    // A layout item does not own its widget, so the label and the item are each freed. The labels
    // are then built anew from toasts_.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const Toast& toast : toasts_) {
    auto* pill = new QLabel(toast.text, toastBox_);
    pill->setObjectName(toast.hit ? QStringLiteral("scanToastHit") : QStringLiteral("scanToastMiss"));
    pill->setAlignment(Qt::AlignCenter);
    pill->setFont(walletFont(14, 700));
    pill->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 14px; padding: 6px 14px; background: %1; }")
                            .arg((toast.hit ? kHitGreen : kMissRed).name()));
    toastLayout_->addWidget(pill, 0, Qt::AlignHCenter);
  }
  toastBox_->setVisible(continuous_ && !toasts_.isEmpty());

  if (continuous_) {
    const QColor accent(scanFeedAccent(feed_, dark));
    strip_->setStyleSheet(QStringLiteral("#scanContinuousStrip { border: 2px solid %1; border-radius: 14px; background: %2; }")
                              .arg(accent.name(), t.card.name()));
    stripTorch_->setToolTip(scanPageText("scanTorch", "Torch"));
    stripTorch_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/lightbulb"), 20,
                                                    camera_->torchOn() ? accent : t.ink, devicePixelRatioF())));
    stripTorch_->setVisible(camera_->available());
    sound_->setToolTip(scanPageText("scanSound", "Beep"));
    sound_->setChecked(soundOn_);
    // A speaker sounding while it beeps, a struck-through one when silent.
    sound_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    sound_->setIcon(QIcon(IconRegistry::pixmap(soundOn_ ? QStringLiteral("outlined/volume_up") : QStringLiteral("outlined/volume_off"),
                                               20, t.ink, devicePixelRatioF())));
    sound_->setAccessibleName(scanPageText("scanSound", "Beep"));
    count_->setText(scanRunningCount(hits_, qtyTotal_));
    count_->setFont(walletFont(16, 700));
    QPalette cp = count_->palette();
    cp.setColor(QPalette::WindowText, t.ink);
    count_->setPalette(cp);
    done_->setText(scanPageText("scanDone", "Done"));
  }
  preview_->refresh();
}

BarcodeScannerScreen* newScannerPage(QWidget* context, bool continuous, ScanFeed feed, ScanHandler onCode,
                                     ScanPanelBuilder panelBuilder) {
  ProviderContainer* c = providerContainerOf(context);
  if (!c) return nullptr;
  return new BarcodeScannerScreen(*c, continuous, feed, std::move(onCode), std::move(panelBuilder));
}

namespace {

// Prefers the app's root stack, so the scanner covers the whole view, and falls back to the stack
// around the context. With no stack, the page belongs to nobody yet and is deleted here; a null
// page is fine, as deleting null does nothing.
std::shared_ptr<NavResultSlot> pushScanner(QWidget* context, BarcodeScannerScreen* page) {
  NavStack* root = AppRouter::instance().view();
  if (!root && context) root = NavStack::of(context);
  if (!root || !page) {
    delete page;
    return nullptr;
  }
  QPointer<BarcodeScannerScreen> p(page);
  auto slot = root->pushPage(page, QStringLiteral("BarcodeScannerScreen"));
  // Tells the page it is closed however its result came about, including when it was left without
  // closeWith.
  QObject::connect(slot.get(), &NavResultSlot::finished, page, [p] {
    if (p) p->markClosed();
  });
  // Key presses reach the page only with focus, and a keyboard scanner depends on them.
  page->setFocus();
  return slot;
}

}  // namespace

// Waits for one code. Gives none when the page could not be opened, was left without a value, or
// ended with something that is not text.
QCoro::Task<std::optional<QString>> scanBarcode(QWidget* context) {
  auto slot = pushScanner(context, newScannerPage(context, false, ScanFeed::find, {}, {}));
  if (!slot) co_return std::nullopt;
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  if (!r.value || !r.value->canConvert<QString>()) co_return std::nullopt;
  co_return r.value->toString();
}

// Waits until the page is closed and gives the number of hits passed by finish(). A page that
// could not be opened, or a result without a value, gives 0.
QCoro::Task<int> scanContinuous(QWidget* context, ScanFeed feed, ScanHandler onCode, ScanPanelBuilder panelBuilder) {
  auto slot = pushScanner(context, newScannerPage(context, true, feed, std::move(onCode), std::move(panelBuilder)));
  if (!slot) co_return 0;
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return r.value ? r.value->toInt() : 0;
}

}  // namespace qirvane
