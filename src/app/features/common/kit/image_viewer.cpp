/*
 * Shows photos over the whole window, either one alone or a gallery that turns pages, with a row
 * of actions beneath. The shared frame owns the close button, the action strip and the result slot
 * that the entry points wait on; the preview and the gallery add a zoom view and fill the strip.
 * Bytes come in through the installed loader, are decoded by the zoom view, and each change of
 * photo rebuilds the actions. Coroutines hold the widgets by QPointer, because a viewer can be
 * closed while a load, a save or a caller's editor is still running.
 */
#include "features/common/kit/image_viewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/platform/facades.h"
#include "core/providers/declared_doors.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// Empty until setImageBytesLoader() runs. As a function's static it is built on first use, so it
// doesn't depend on the order in which global objects start.
ImageBytesLoader& loaderSlot() {
  static ImageBytesLoader loader;
  return loader;
}
const ImageViewerStyle& viewerStyle() {
  static ImageViewerStyle s;
  return s;
}
// "Change", "Download" and "Saved to gallery" read the same in every language.
const QString& fixedEnglish(Txt field) { return Strings::english()[field]; }
const QString& extraText(const QString& key) {
  // Static because the function returns a reference, which must outlive the call.
  static const QString none;
  return textOr(currentStrings().extraTexts(), key, none);
}
}  // namespace

void setImageBytesLoader(ImageBytesLoader loader) { loaderSlot() = std::move(loader); }

namespace {
// Reports whether a loader has been installed; without one, loadImageBytes() answers none and a
// viewer opened by key shows the broken-picture icon.
const DoorDeclaration imageViewerLoaderDoor{QStringLiteral("setImageBytesLoader"),
                                            [](ProviderContainer&) { return bool(loaderSlot()); }};
}  // namespace

QCoro::Task<std::optional<QByteArray>> loadImageBytes(QString key) {
  // The copy stays in the coroutine's frame, so installing another loader during the wait doesn't
  // destroy the callable that is still running.
  ImageBytesLoader loader = loaderSlot();
  if (!loader) co_return std::nullopt;
  auto loading = loader(key);
  std::optional<QByteArray> bytes = co_await loading;
  co_return bytes;
}

// ---- Zoom view -------------------------------------------------------------------

ZoomImageView::ZoomImageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zoomImage"));
  setFocusPolicy(Qt::StrongFocus);
}

// Empty or undecodable bytes leave a null image, which clears the photo shown before. Zoom and pan
// start over, and check() announces the end of a zoom if there was one.
void ZoomImageView::setBytes(const QByteArray& bytes) {
  image_ = QImage::fromData(bytes);
  scale_ = 1;
  pan_ = {};
  check();
  update();
}

// The photo's place at scale 1, centred and touching two opposite edges; a small photo is enlarged
// to fit. A 1600 x 1200 photo in an 800 x 800 view gives 800 x 600 at (0, 100).
QRectF ZoomImageView::fitted() const {
  if (image_.isNull()) return {};
  QSizeF s = image_.size().scaled(size(), Qt::KeepAspectRatio);
  return {(width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()};
}

// Lets the photo move only as far as it overhangs the view on each side. With 800 x 600 fitted
// into 800 x 800 at scale 2, the overhang is (1600 - 800) / 2 = 400 across and (1200 - 800) / 2 =
// 200 down. A side that fits gets 0, which keeps it centred.
void ZoomImageView::clampPan() {
  const QRectF f = fitted();
  const double mx = std::max(0.0, (f.width() * scale_ - width()) / 2);
  const double my = std::max(0.0, (f.height() * scale_ - height()) / 2);
  pan_.setX(std::clamp(pan_.x(), -mx, mx));
  pan_.setY(std::clamp(pan_.y(), -my, my));
}

void ZoomImageView::setScale(double scale, std::optional<QPointF> around) {
  const auto& st = viewerStyle();
  // The upper bound is never below minZoom, because std::clamp needs its bounds in order, even
  // when a caller sets a smaller maximum.
  const double next = std::clamp(scale, st.minZoom, std::max(st.minZoom, maxZoom_.value_or(st.maxZoom)));
  if (around) {
    // Keep the point under the pointer still while zooming.
    const QPointF c = QPointF(width() / 2.0, height() / 2.0) + pan_;
    // `rel` is the pointer's distance from the photo's centre in unscaled pixels, so it must be
    // divided by the old scale. In a view 800 wide at scale 1 without pan, a pointer at x = 600
    // gives rel = 200; at scale 2 the pan becomes 600 - 400 - 400 = -200, and the point is again
    // at 200 + 400 = 600.
    const QPointF rel = (*around - c) / scale_;
    pan_ = *around - rel * next - QPointF(width() / 2.0, height() / 2.0);
  }
  scale_ = next;
  // Comes after the new scale is stored, since the limits depend on it; zooming out thus pulls a
  // photo that was moved aside back towards the centre.
  clampPan();
  check();
  update();
}

// Signals only when the scale crosses the threshold, not on each step, so listeners hear one
// change per zoom in or out.
void ZoomImageView::check() {
  const bool z = scale_ > viewerStyle().zoomedAbove;
  if (z == zoomed_) return;
  zoomed_ = z;
  emit zoomChanged(z);
}

void ZoomImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF f = fitted();
  const QSizeF s = f.size() * scale_;
  const QPointF c = QPointF(width() / 2.0, height() / 2.0) + pan_;
  p.drawImage(QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()), image_);
}

void ZoomImageView::wheelEvent(QWheelEvent* e) {
  // A usual wheel notch is 120 units, and the power makes steps add up evenly: two notches zoom by
  // 1.25 x 1.25 = 1.5625, and half a notch from a trackpad by about 1.118. A purely sideways
  // scroll gives 0 and is left alone.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  setScale(scale_ * std::pow(1.25, steps), e->position());
}

void ZoomImageView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = e->position();
  panAtPress_ = pan_;
}

void ZoomImageView::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_ || !zoomed_) return;
  // Reckoned from the press rather than from the last move, so a drag pushed past the limit
  // doesn't drift: bringing the pointer back to the start restores the starting pan.
  pan_ = panAtPress_ + (e->position() - *pressAt_);
  clampPan();
  update();
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  const QPointF d = e->position() - *pressAt_;
  pressAt_.reset();
  // A zoomed photo pans instead of turning the page.
  if (!zoomed_ && swipeEnabled_ && std::abs(d.x()) >= viewerStyle().swipeDistance && std::abs(d.x()) > std::abs(d.y()))
    emit swiped(d.x() < 0 ? 1 : -1);
}

// Plus and equals share a key on many keyboards, so zooming in needs no Shift. Other keys go to
// the base class, which passes them on to the parent; that is how Escape and the arrows reach the
// frame while this view has the focus.
void ZoomImageView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal) return setScale(scale_ * 1.25);
  if (e->key() == Qt::Key_Minus) return setScale(scale_ / 1.25);
  if (e->key() == Qt::Key_0) return setScale(1);
  QWidget::keyPressEvent(e);
}

// ---- Actions -----------------------------------------------------------------------

ImageViewerAction::ImageViewerAction(QString icon, QString label, std::function<void()> onPressed, bool tight,
                                     QWidget* parent, QColor tint)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), onPressed_(std::move(onPressed)),
      box_(tight ? ImageViewerActionStyle::tight() : ImageViewerActionStyle{}), tint_(tint) {
  // An action without a callback counts as disabled: it keeps the plain cursor, is painted faded
  // and ignores clicks.
  if (onPressed_) setCursor(Qt::PointingHandCursor);
}

void ImageViewerAction::trigger() {
  if (onPressed_) onPressed_();
}

QSize ImageViewerAction::sizeHint() const {
  const auto& st = viewerStyle();
  const QFont f = fontPx(st.actionLabelSize);
  const int ph = box_.paddingH;
  const int pv = box_.paddingV;
  // The wider of icon and label sets the width, but never below minWidth. With an icon of 24, a
  // label 40 wide and a paddingH of 8, that is 40 + 16 = 56. The 2 in the height is the gap
  // between icon and label and must match the one in paintEvent().
  const int w = std::max<int>(st.actionIconSize, int(controls::textWidth(label_, f))) + 2 * ph;
  const int h = st.actionIconSize + 2 + int(std::ceil(QFontMetricsF(f).height())) + 2 * pv;
  return {std::max(w, box_.minWidth), h};
}

void ImageViewerAction::paintEvent(QPaintEvent*) {
  const auto& st = viewerStyle();
  QPainter p(this);
  const QColor c = onPressed_ ? tint_ : withAlpha(tint_, st.disabledOpacity);
  const int pv = box_.paddingV;
  IconRegistry::paint(&p, QRectF(0, pv, width(), st.actionIconSize), icon_, st.actionIconSize, c);
  const QFont f = fontPx(st.actionLabelSize);
  controls::drawText(&p, QRectF(0, pv + st.actionIconSize + 2, width(), QFontMetricsF(f).height()), label_, f, c, 1,
                     Qt::AlignHCenter);
}

void ImageViewerAction::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release and only inside the action, so a press can be taken back by dragging off it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) trigger();
}

// ---- Frame ---------------------------------------------------------------------------

namespace {
// The frame's strip that holds the actions' row.
QScrollArea* viewerStripOf(const QWidget* frame) {
  // Finds the strip by the name the constructor gives it, which the style sheet there uses as
  // well; change all of them together. Layout and painting rely on finding it.
  return frame->findChild<QScrollArea*>(QStringLiteral("viewerBarStrip"), Qt::FindDirectChildrenOnly);
}

class CloseButton : public QWidget {
 public:
  CloseButton(QWidget* parent, std::function<void()> onTap) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("viewerClose"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(viewerStyle().closeSize, viewerStyle().closeSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    IconRegistry::paint(&p, rect(), QStringLiteral("round/close"), viewerStyle().closeIconSize, Qt::white);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};
}  // namespace

ImageViewerFrame::ImageViewerFrame(QWidget* window) : QWidget(window), slot_(std::make_shared<NavResultSlot>()) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt won't clear the background before painting, so paintEvent() has to fill the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  closeButton_ = new CloseButton(this, [this] { close(); });
  // The actions' row, in a strip that scrolls sideways when a gallery's actions are
  // wider than the window.
  auto* strip = new QScrollArea(this);
  strip->setObjectName(QStringLiteral("viewerBarStrip"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(false);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->viewport()->setAutoFillBackground(false);
  strip->setStyleSheet(QStringLiteral("QScrollArea#viewerBarStrip { background: transparent; }"));
  bar_ = new QWidget;
  bar_->setObjectName(QStringLiteral("viewerBar"));
  // The scroll area takes ownership of the row. As it is not resizable, resizeEvent() has to set
  // the row's size by hand.
  strip->setWidget(bar_);
  // The frame is in no layout, so it watches the window's resize events to keep covering it.
  window->installEventFilter(this);
  setGeometry(window->rect());
}

// Completes the slot here too, so a caller waiting on it goes on when the window is destroyed
// without close(). After an ordinary close this is a second completion of the same slot.
ImageViewerFrame::~ImageViewerFrame() { slot_->complete({}); }

void ImageViewerFrame::close() {
  hide();
  slot_->complete({});
  // Deletion is deferred because close() is often reached from a handler of one of the frame's own
  // children, such as the close button or an action, which must live until that handler returns.
  deleteLater();
}

ImageViewerAction* ImageViewerFrame::action(const QString& objectName) const {
  return bar_->findChild<ImageViewerAction*>(objectName);
}

void ImageViewerFrame::setActions(QList<ImageViewerAction*> actions, bool scrolling) {
  // The old actions leave the row at once but are freed later: the one whose press led
  // here is still running its callback.
  for (ImageViewerAction* old : bar_->findChildren<ImageViewerAction*>()) {
    old->hide();
    // Leaving the row now also keeps action() from finding an old action under a name that a new
    // one uses again.
    old->setParent(nullptr);
    old->deleteLater();
  }
  // A widget holds one layout at a time, so the old one must go before the new row can be
  // installed. Deleting a layout doesn't delete the widgets in it.
  delete bar_->layout();
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(0);
  // The row spreads its actions evenly and keeps each at its size; a scrolling row
  // that does not fit moves sideways (wheel, trackpad or its scroll bar).
  if (QScrollArea* strip = viewerStripOf(this))
    strip->setHorizontalScrollBarPolicy(scrolling ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  for (auto* a : actions) {
    a->setParent(bar_);
    // One stretch before each action and one after the last share the free width equally. Four
    // actions of 60 in a row 400 wide leave 400 - 8 - 240 = 152, about 30 for each of the five
    // gaps.
    row->addStretch(1);
    row->addWidget(a);
    a->show();
  }
  row->addStretch(1);
  // The new row may have another height while the frame keeps its size, so Qt would send no resize
  // event. This call reaches layoutContent(), so a subclass must create its zoom view before it
  // first sets actions.
  resizeEvent(nullptr);
}

void ImageViewerFrame::resizeEvent(QResizeEvent*) {
  const auto& st = viewerStyle();
  closeButton_->move(st.closeInset, st.closeInset);
  const int rowH = bar_->layout() ? bar_->layout()->sizeHint().height() : 0;
  const int rowW = bar_->layout() ? bar_->layout()->sizeHint().width() : 0;
  auto* strip = viewerStripOf(this);
  // The scroll bar, when the row is wider than the window and may scroll, sits under it.
  const bool scrolls = rowW > width() && strip->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  const int barH = rowH + (scrolls ? strip->horizontalScrollBar()->sizeHint().height() : 0);
  // The row is at least as wide as the window, so the stretches have room to spread. A row of 520
  // in a window of 400 stays 520 and scrolls by 120.
  bar_->resize(std::max(width(), rowW), rowH);
  strip->setGeometry(0, height() - barH, width(), barH);
  layoutContent(QRect(0, 0, width(), height() - barH));
  // The content starts at the top edge and would otherwise cover the button.
  closeButton_->raise();
  strip->raise();
}

void ImageViewerFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.fillRect(viewerStripOf(this)->geometry(), withAlpha(Qt::black, viewerStyle().barOpacity));
}

void ImageViewerFrame::paintStatus(QPainter& p, const QRect& area, bool loading) {
  const auto& st = viewerStyle();
  if (loading) {
    p.setRenderHint(QPainter::Antialiasing);
    paintTurningArc(p, this, QRectF(area.center().x() - 16, area.center().y() - 16, 32, 32), 3, Qt::white);
    return;
  }
  IconRegistry::paint(&p, area, QStringLiteral("round/broken_image"), st.brokenIconSize,
                      withAlpha(Qt::white, st.brokenOpacity));
}

void ImageViewerFrame::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) return close();
  QWidget::keyPressEvent(e);
}

bool ImageViewerFrame::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Never consumes the event, so the window still handles its own resize.
  return false;
}

// ---- Share and save -------------------------------------------------------------------

QCoro::Task<> shareImageBytes(QPointer<QWidget> context, QByteArray bytes, PluginRegistry* registry) {
  // Any failure, whatever its type, ends as the same message. A share that works shows nothing,
  // since `failed` is the only reason for a snack here.
  bool failed = false;
  try {
    Share share(registry);
    auto sharing = share.shareFile(bytes, QStringLiteral("photo.jpg"));
    co_await sharing;
  } catch (...) {
    failed = true;
  }
  if (failed && context) showSnack(context, currentStrings()[Txt::noInternetTryAgain], {.error = true});
}

QCoro::Task<> downloadImageBytes(QPointer<QWidget> context, QByteArray bytes, PluginRegistry* registry) {
  bool failed = false;
  try {
    GallerySaver saver(registry);
    // The time in milliseconds gives photos saved at different moments different names.
    auto saving = saver.saveImage(bytes, QStringLiteral("qirvane_") + QString::number(nowMs()));
    co_await saving;
  } catch (...) {
    failed = true;
  }
  // The viewer may have been closed while the save ran; the save still finishes, but its outcome
  // is not shown.
  if (!context) co_return;
  if (failed) showSnack(context, currentStrings()[Txt::noInternetTryAgain], {.error = true});
  else showSnack(context, fixedEnglish(Txt::savedToGallery));
}

// ---- Preview -------------------------------------------------------------------------

ImagePreview::ImagePreview(QWidget* window, std::optional<QByteArray> bytes, std::optional<QString> objectKey,
                           std::function<void()> onChange, std::function<void()> onDelete)
    : ImageViewerFrame(window), onChange_(std::move(onChange)), onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("imagePreview"));
  view_ = new ZoomImageView(this);
  view_->setSwipeEnabled(false);
  // Bytes in hand win over a key. With a key alone, the actions are set first, download and share
  // still disabled, and the load fills them in; with neither, the broken-picture icon shows at
  // once.
  if (bytes) {
    showBytes(bytes);
  } else if (objectKey) {
    rebuildActions();
    spawn(load(this, *objectKey), this, QStringLiteral("image preview"));
  } else {
    showBytes(std::nullopt);
  }
}

QCoro::Task<> ImagePreview::load(QPointer<ImagePreview> self, QString key) {
  auto loading = loadImageBytes(key);
  std::optional<QByteArray> bytes = co_await loading;
  if (self) self->showBytes(bytes);
}

void ImagePreview::showBytes(std::optional<QByteArray> bytes) {
  loading_ = false;
  // Missing or empty bytes leave bytes_ unset, which keeps download and share disabled and makes
  // paintEvent() draw the broken-picture icon.
  if (bytes && !bytes->isEmpty()) {
    bytes_ = bytes;
    view_->setBytes(*bytes);
  }
  rebuildActions();
  update();
}

void ImagePreview::rebuildActions() {
  QList<ImageViewerAction*> list;
  QPointer<ImagePreview> self = this;
  // Closes the preview before running the caller's callback, so whatever that opens isn't covered
  // by it. The callback is copied into the action, which outlives close() because deletion is
  // deferred.
  auto closeThen = [self](std::function<void()> f) {
    return [self, f] {
      if (self) self->close();
      if (f) f();
    };
  };
  if (onChange_) {
    list << new ImageViewerAction(QStringLiteral("round/edit"), fixedEnglish(Txt::change), closeThen(onChange_), false);
    list.last()->setObjectName(QStringLiteral("viewerChange"));
  }
  if (onDelete_) {
    list << new ImageViewerAction(QStringLiteral("round/delete"), currentStrings()[Txt::deleteAction],
                                  closeThen(onDelete_), false);
    list.last()->setObjectName(QStringLiteral("viewerDelete"));
  }
  // Both stay empty until there are bytes. The actions are added anyway, faded, so the row keeps
  // its shape when the photo arrives.
  std::function<void()> download, share;
  if (bytes_) {
    const QByteArray b = *bytes_;
    download = [self, b] {
      if (self) spawn(downloadImageBytes(self.data(), b, self->registry), self, QStringLiteral("save photo"));
    };
    share = [self, b] {
      if (self) spawn(shareImageBytes(self.data(), b, self->registry), self, QStringLiteral("share photo"));
    };
  }
  list << new ImageViewerAction(QStringLiteral("round/download"), fixedEnglish(Txt::download), download, false);
  list.last()->setObjectName(QStringLiteral("viewerDownload"));
  list << new ImageViewerAction(QStringLiteral("round/share"), currentStrings()[Txt::share], share, false);
  list.last()->setObjectName(QStringLiteral("viewerShare"));
  setActions(list, false);
}

void ImagePreview::layoutContent(const QRect& area) { view_->setGeometry(area); }

void ImagePreview::paintEvent(QPaintEvent* e) {
  ImageViewerFrame::paintEvent(e);
  // The status is painted on the frame beneath the zoom view and shows through, as that view
  // paints nothing without an image. Bytes that can't be decoded also end here.
  if (bytes_ && view_->hasImage()) return;
  QPainter p(this);
  paintStatus(p, view_->geometry(), loading_);
}

// ---- Gallery -------------------------------------------------------------------------

ImageGallery::ImageGallery(QWidget* window, QStringList keys, int initialIndex, GalleryCallbacks callbacks)
    : ImageViewerFrame(window), index_(initialIndex), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("imageGallery"));
  int id = 0;
  // The id stays with its page when the list is reordered, unlike its position, and is unique even
  // when two pages have the same key.
  for (const QString& k : keys) pages_.push_back(Page{k, std::nullopt, false, false, ++id});
  view_ = new ZoomImageView(this);
  if (callbacks_.maxZoom) view_->setMaxZoom(*callbacks_.maxZoom);
  connect(view_, &ZoomImageView::zoomChanged, this, [this](bool z) {
    if (z != zoomed_) zoomed_ = z;
    // While zoomed, a drag moves the photo, so swiping is off; goTo() refuses to turn the page as
    // well.
    view_->setSwipeEnabled(!zoomed_);
  });
  connect(view_, &ZoomImageView::swiped, this, [this](int d) { goTo(index_ + d); });
  if (!callbacks_.caption.isEmpty()) {
    caption_ = new QLabel(callbacks_.caption, this);
    caption_->setObjectName(QStringLiteral("galleryCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->setFont(fontPx(15, 600));
    QPalette cp = caption_->palette();
    cp.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(cp);
  }
  if (!callbacks_.closeLabel.isEmpty()) {
    closeText_ = new QPushButton(callbacks_.closeLabel, this);
    closeText_->setObjectName(QStringLiteral("galleryClose"));
    closeText_->setFlat(true);
    closeText_->setCursor(Qt::PointingHandCursor);
    closeText_->setProperty("qirvaneOwnFont", true);
    closeText_->setFont(fontPx(15, 700));
    closeText_->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;padding:6px 18px;}"
                                             "QPushButton:hover{background:rgba(255,255,255,40);border-radius:10px;}"));
    connect(closeText_, &QPushButton::clicked, this, &ImageViewerFrame::close);
  }
  // The shown page is requested first, then its neighbours, so the next turn is likely to find its
  // photo ready. load() ignores positions past either end. The view, caption and button must exist
  // by now, because a finished load can call refresh().
  load(index_);
  load(index_ + 1);
  load(index_ - 1);
  refresh();
}

QString ImageGallery::counterText() const {
  return QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(count());
}

void ImageGallery::load(int i) {
  // Each page is requested once: `requested` stays set after a failed load, so returning to that
  // page doesn't ask again.
  if (i < 0 || i >= count() || pages_[size_t(i)].requested) return;
  pages_[size_t(i)].requested = true;
  spawn(loadPage(this, i, pages_[size_t(i)].key), this, QStringLiteral("gallery page"));
}

QCoro::Task<> ImageGallery::loadPage(QPointer<ImageGallery> self, int i, QString key) {
  auto loading = loadImageBytes(key);
  std::optional<QByteArray> bytes = co_await loading;
  if (!self) co_return;
  // The list may have changed meanwhile: find the page by its key.
  for (int j = 0; j < self->count(); ++j) {
    Page& p = self->pages_[size_t(j)];
    // With a key listed twice, each answer fills the first page still waiting for it, so both get
    // their photo. A page that replace() has filled meanwhile is already done, and the late answer
    // doesn't overwrite the new photo.
    if (p.key == key && p.requested && !p.done) {
      p.bytes = bytes;
      p.done = true;
      // Refreshing starts the zoom over, so a neighbour that finishes loading must not disturb the
      // page being looked at.
      if (j == self->index_) self->refresh();
      break;
    }
  }
  Q_UNUSED(i);
}

void ImageGallery::goTo(int index) {
  if (index < 0 || index >= count() || zoomed_) return;
  if (index == index_) return;
  index_ = index;
  zoomed_ = false;
  load(index_);
  load(index_ + 1);
  load(index_ - 1);
  refresh();
}

// Brings the view and the actions in line with index_, which must be a valid position. Each change
// of page, order or photo ends here.
void ImageGallery::refresh() {
  const Page& p = pages_[size_t(index_)];
  if (p.bytes && !p.bytes->isEmpty()) view_->setBytes(*p.bytes);
  else view_->setBytes({});
  zoomed_ = false;
  view_->setSwipeEnabled(true);

  const auto& st = viewerStyle();
  const Strings& s = currentStrings();
  QPointer<ImageGallery> self = this;
  QList<ImageViewerAction*> list;
  const bool hasBytes = p.bytes && !p.bytes->isEmpty();
  if (callbacks_.onMakeMain) {
    if (index_ == 0) {
      // The first page is already the main one, so it gets a label without a callback instead of a
      // button.
      list << new ImageViewerAction(QStringLiteral("round/star"), extraText(QStringLiteral("mainPhoto")), {}, true,
                                    nullptr, st.amber);
      list.last()->setObjectName(QStringLiteral("galleryMainTag"));
    } else {
      list << new ImageViewerAction(QStringLiteral("round/star_outline"), extraText(QStringLiteral("makeMain")),
                                    [self] { if (self) self->makeMain(); }, true);
      list.last()->setObjectName(QStringLiteral("galleryMakeMain"));
    }
  }
  if (callbacks_.onReplace) {
    // Keeping the position is enough here, because turning, reordering and deleting all rebuild
    // the actions with the new one.
    const int at = index_;
    list << new ImageViewerAction(QStringLiteral("round/edit"), fixedEnglish(Txt::change),
                                  hasBytes ? std::function<void()>([self, at] {
                                    if (self) spawn(replace(self, at), self, QStringLiteral("replace photo"));
                                  })
                                           : std::function<void()>(),
                                  true);
    list.last()->setObjectName(QStringLiteral("galleryChange"));
  }
  if (callbacks_.onDelete) {
    list << new ImageViewerAction(QStringLiteral("round/delete"), s[Txt::deleteAction],
                                  [self] { if (self) self->deleteCurrent(); }, true);
    list.last()->setObjectName(QStringLiteral("galleryDelete"));
  }
  std::function<void()> download, share;
  if (hasBytes) {
    const QByteArray b = *p.bytes;
    download = [self, b] {
      if (self) spawn(downloadImageBytes(self.data(), b, self->registry), self, QStringLiteral("save photo"));
    };
    share = [self, b] {
      if (self) spawn(shareImageBytes(self.data(), b, self->registry), self, QStringLiteral("share photo"));
    };
  }
  list << new ImageViewerAction(QStringLiteral("round/download"), fixedEnglish(Txt::download), download, true);
  list.last()->setObjectName(QStringLiteral("galleryDownload"));
  list << new ImageViewerAction(QStringLiteral("round/share"), s[Txt::share], share, true);
  list.last()->setObjectName(QStringLiteral("galleryShare"));
  if (callbacks_.onAddMore) {
    // Copied, since the gallery and its callbacks may be gone while the caller's picker is open.
    // For the same reason the task below is given no owner.
    auto onAddMore = callbacks_.onAddMore;
    list << new ImageViewerAction(QStringLiteral("round/add_photo_alternate"), extraText(QStringLiteral("addMorePhotos")),
                                  [self, onAddMore] {
                                    // The gallery goes first; the caller's picker runs without it.
                                    if (self) self->close();
                                    spawn(addMore(onAddMore), nullptr, QStringLiteral("add photos"));
                                  },
                                  true);
    list.last()->setObjectName(QStringLiteral("galleryAddMore"));
  }
  setActions(list, true);
  update();
}

// Taking the callback by value keeps it in the coroutine's frame until its task has finished.
QCoro::Task<> ImageGallery::addMore(std::function<QCoro::Task<>()> onAddMore) {
  auto adding = onAddMore();
  co_await adding;
}

void ImageGallery::makeMain() {
  const int i = index_;
  // The caller is told the old position, before the list moves. From a, b, c, d with c shown, it
  // gets 2, the list becomes c, a, b, d and position 0 is shown.
  if (callbacks_.onMakeMain) callbacks_.onMakeMain(i);
  Page moved = pages_[size_t(i)];
  pages_.erase(pages_.begin() + i);
  pages_.insert(pages_.begin(), moved);
  index_ = 0;
  refresh();
}

void ImageGallery::deleteCurrent() {
  const int i = index_;
  if (callbacks_.onDelete) callbacks_.onDelete(i);
  if (count() <= 1) {
    close();
    return;
  }
  pages_.erase(pages_.begin() + i);
  // The following page slides into the freed position; only after deleting the last one does the
  // index step back. With three pages and the third deleted, index 2 becomes 1.
  if (index_ >= count()) index_ = count() - 1;
  // After several deletions in a row, the page that moves up may never have been a neighbour, and
  // so not yet requested.
  load(index_);
  refresh();
}

QCoro::Task<> ImageGallery::replace(QPointer<ImageGallery> self, int i) {
  auto onReplace = self->callbacks_.onReplace;
  // The photo is the page shown when asked: the list may be reordered or shortened
  // while the caller's editor is open, so the answer goes to that page, not to
  // whatever sits at the old position by then.
  const int id = self->pages_[size_t(i)].id;
  auto replacing = onReplace(i);
  std::optional<QByteArray> bytes = co_await replacing;
  // None means the caller's editor was cancelled, and the page keeps its photo.
  if (!self || !bytes) co_return;
  for (int j = 0; j < self->count(); ++j) {
    Page& p = self->pages_[size_t(j)];
    if (p.id != id) continue;
    p.bytes = bytes;
    // Marks the page as loaded, so no load is started for it and an answer still on its way is
    // ignored.
    p.requested = true;
    p.done = true;
    if (j == self->index_) self->refresh();
    break;
  }
}

void ImageGallery::layoutContent(const QRect& area) {
  // The caption and the Close button stand under the photos.
  QRect photos = area;
  const int captionH = caption_ ? caption_->heightForWidth(std::max(1, area.width() - 48)) : 0;
  const int closeH = closeText_ ? closeText_->sizeHint().height() : 0;
  // Each part takes its height plus 8, split into 4 above and 4 below. A caption of 40 and a
  // button of 34 make 48 + 42 = 90, so an area 600 high leaves 510 for the photo.
  const int footer = (caption_ ? captionH + 8 : 0) + (closeText_ ? closeH + 8 : 0);
  photos.setBottom(area.bottom() - footer);
  view_->setGeometry(photos);
  int y = photos.bottom() + 1;
  if (caption_) {
    caption_->setGeometry(area.left() + 24, y + 4, std::max(1, area.width() - 48), captionH);
    y += captionH + 8;
  }
  if (closeText_) {
    const int w = closeText_->sizeHint().width();
    closeText_->setGeometry(area.left() + (area.width() - w) / 2, y + 4, w, closeH);
  }
}

void ImageGallery::paintEvent(QPaintEvent* e) {
  ImageViewerFrame::paintEvent(e);
  QPainter p(this);
  const auto& st = viewerStyle();
  const Page& page = pages_[size_t(index_)];
  // A page not yet done shows the spinner; one that is done but has no image shows the
  // broken-picture icon.
  if (!view_->hasImage()) paintStatus(p, view_->geometry(), !page.done);
  // The same margin on both sides keeps the counter centred in the window while leaving room for
  // the close button.
  controls::drawText(&p, QRectF(st.counterClear, st.closeInset, width() - 2 * st.counterClear, st.closeSize),
                     counterText(), fontPx(st.counterSize, st.counterWeight), Qt::white, 1, Qt::AlignHCenter);
}

void ImageGallery::keyPressEvent(QKeyEvent* e) {
  // In a right-to-left layout the arrows swap, so the left one leads to the next page.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (e->key() == Qt::Key_Right) return goTo(index_ + (rtl ? -1 : 1));
  if (e->key() == Qt::Key_Left) return goTo(index_ + (rtl ? 1 : -1));
  ImageViewerFrame::keyPressEvent(e);
}

// ---- Entry points ----------------------------------------------------------------------

QCoro::Task<> showImagePreview(QWidget* context, std::optional<QByteArray> bytes, std::optional<QString> objectKey,
                               std::function<void()> onChange, std::function<void()> onDelete) {
  if (!context) co_return;
  auto* preview = new ImagePreview(context->window(), std::move(bytes), std::move(objectKey), std::move(onChange),
                                   std::move(onDelete));
  // The viewer belongs to the window, not to the context, so it has to be closed explicitly when
  // the context goes away. Closing completes the slot and lets the wait below end.
  QObject::connect(context, &QObject::destroyed, preview, &ImageViewerFrame::close);
  preview->show();
  preview->raise();
  preview->setFocus();
  auto waiting = awaitNavResult(preview->slot());
  co_await waiting;
}

QCoro::Task<> showImageGallery(QWidget* context, QStringList keys, int initialIndex, GalleryCallbacks callbacks) {
  if (!context || keys.isEmpty()) co_return;
  // Brings a position out of range to the nearest page: 7 with three keys opens the third. The
  // check for an empty list must come first, as the bounds would otherwise be 0 and -1.
  const int start = std::clamp(initialIndex, 0, int(keys.size()) - 1);
  auto* gallery = new ImageGallery(context->window(), keys, start, std::move(callbacks));
  QObject::connect(context, &QObject::destroyed, gallery, &ImageViewerFrame::close);
  gallery->show();
  gallery->raise();
  gallery->setFocus();
  auto waiting = awaitNavResult(gallery->slot());
  co_await waiting;
}

}  // namespace qirvane
