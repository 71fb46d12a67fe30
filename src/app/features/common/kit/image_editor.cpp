/*
 * Edits a photo full-window and returns the finished bytes to a caller that awaits them.
 * maybeEditImage opens the page and waits on its result slot, which is completed by leave() or,
 * failing that, by the destructor. The page keeps the untouched bytes apart from the working ones;
 * rotation rewrites the working bytes, while the ratio, frame and filter stay plain choices until
 * the user confirms. Confirming cuts the frame in the crop view, then bakes the filter if one is
 * chosen, then leaves. Decoding, cutting and encoding run on worker threads, and the page's and
 * crop view's coroutines check that their object still exists before touching it again.
 */
#include "features/common/kit/image_editor.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/shine_sweep.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"

namespace qirvane {

namespace {

const QirvaneTheme& editorTheme() { return buildQirvaneThemeDark(); }
QColor editorBackground() { return editorTheme().scheme.background; }
QColor editorAccent() { return editorTheme().scheme.primary; }

// Logical pixels kept free round the photo on each side. imageRect() uses the constant, but
// paintEvent() insets the backdrop by a literal 16, so change both together or the photo jumps
// when it replaces the backdrop.
constexpr int kEditorStageMargin = 16;
constexpr int kEditorPreviewWidth = 128;

// A width of 0 decodes at full size; otherwise the height follows the photo's shape, so 4000x3000
// at width 128 gives 128x96. The scaling applies to the stored pixels, before the orientation tag
// turns them, so a photo tagged as lying on its side comes out 96x128. Undecodable bytes give a
// null image.
QImage editorDecodeFirstFrame(const QByteArray& bytes, int width = 0) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAutoTransform(true);
  if (width > 0) {
    const QSize size = reader.size();
    // A format that can't tell its size in advance is decoded unscaled. The minimum of 1 covers
    // extreme strips: 10000x20 at width 128 would round to height 0.
    if (size.isValid() && size.width() > 0)
      reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
  }
  return reader.read();
}

// An L bracket from the handle's centre towards the inside of the frame.
class EditorCornerHandle : public QWidget {
 public:
  EditorCornerHandle(CropCorner corner, QWidget* parent) : QWidget(parent), corner_(corner) {
    // Presses fall through to the crop view, which finds the corner itself with cropCornerAt(), so
    // the handles only draw.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kSize, kSize);
  }
  static constexpr int kSize = 48;
  CropCorner corner() const { return corner_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    // The two flags flip the arms inwards: topLeft draws to (+21, 0) and (0, +21) from the centre,
    // bottomRight to (-21, 0) and (0, -21).
    const bool right = corner_ == CropCorner::topRight || corner_ == CropCorner::bottomRight;
    const bool bottom = corner_ == CropCorner::bottomLeft || corner_ == CropCorner::bottomRight;
    const double arm = 21;
    QPainterPath path;
    path.moveTo(c + QPointF(right ? -arm : arm, 0));
    path.lineTo(c);
    path.lineTo(c + QPointF(0, bottom ? -arm : arm));
    QColor shade(Qt::black);
    shade.setAlphaF(0.45);
    // The wide dark stroke goes first and the accent over it, which leaves a rim of (7.5 - 4) / 2
    // = 1.75 px on each side, so the bracket stands out on bright photos too.
    for (const auto& [colour, penWidth] : {std::pair{shade, 7.5}, std::pair{editorAccent(), 4.0}}) {
      p.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(path);
    }
  }

 private:
  CropCorner corner_;
};

QString editorCornerName(CropCorner c) {
  switch (c) {
    case CropCorner::topLeft:
      return QStringLiteral("topLeft");
    case CropCorner::topRight:
      return QStringLiteral("topRight");
    case CropCorner::bottomLeft:
      return QStringLiteral("bottomLeft");
    case CropCorner::bottomRight:
      return QStringLiteral("bottomRight");
  }
  return {};
}

QToolButton* editorRoundButton(const QString& icon, const QString& label, bool highlighted, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setFixedSize(42, 42);
  b->setIconSize(QSize(22, 22));
  b->setToolTip(label);
  b->setAccessibleName(label);
  const QColor fg = highlighted ? editorTheme().scheme.onPrimary : editorTheme().scheme.onSurface;
  b->setIcon(IconRegistry::pixmap(icon, 22, fg, parent ? parent->devicePixelRatioF() : 1.0));
  const QColor bg = highlighted ? editorAccent() : editorTheme().scheme.surface.lighter(130);
  // The radius of 21 is half the fixed size of 42, which makes the button a circle; the two
  // numbers have to change together.
  b->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:21px;background:%1;}"
                                  "QToolButton:disabled{background:%2;}")
                       .arg(bg.name(), bg.darker(160).name()));
  return b;
}

// A tool of the action row: an icon over a small label.
QToolButton* editorToolButton(const QString& icon, const QString& label, qreal fontPx, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setToolButtonStyle(icon.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
  if (!icon.isEmpty()) b->setIcon(IconRegistry::pixmap(icon, 22, editorTheme().scheme.onSurface));
  b->setText(label);
  QFont f = b->font();
  // Font pixel sizes are whole numbers above 0, so a requested 10.5 becomes 11 and 8.75 becomes 9.
  f.setPixelSize(std::max(1, int(std::lround(fontPx))));
  b->setFont(f);
  b->setMinimumSize(56, 48);
  b->setStyleSheet(QStringLiteral("QToolButton{border:none;color:%1;} QToolButton:disabled{color:%2;}")
                       .arg(editorTheme().scheme.onSurface.name(), editorTheme().scheme.outline.name()));
  return b;
}

// A filter's tile: the preview through the filter, its name under it.
class EditorFilterTile : public QWidget {
 public:
  EditorFilterTile(QString name, ColorMatrix matrix, QWidget* parent)
      : QWidget(parent), name_(std::move(name)), matrix_(matrix) {
    setFixedSize(64, 80);
    setCursor(Qt::PointingHandCursor);
  }
  // Scales the preview to cover 56x56 rather than fit in it: 128x96 becomes 74x56, and
  // paintEvent() then takes the middle 56 px, leaving out 9 px on either side. The matrix runs on
  // this small copy, once per call and not on each paint. A null preview leaves just the plain
  // box.
  void setPreview(const QImage& preview) {
    tile_ = preview.isNull() ? QImage()
                             : applyColorMatrix(preview.scaled(56, 56, Qt::KeepAspectRatioByExpanding,
                                                               Qt::SmoothTransformation),
                                                matrix_);
    update();
  }
  // The accent border fades in or out over 160 ms, at once under reduced motion.
  void setSelected(bool on) {
    if (on == selected_) return;
    selected_ = on;
    if (shineReducedMotion()) {
      shown_ = on ? 1.0 : 0.0;
      update();
      return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(160);
    // Starting from the opacity now on screen, not from 0 or 1, keeps the border from jumping when
    // the choice changes in the middle of a fade.
    anim->setStartValue(shown_);
    anim->setEndValue(on ? 1.0 : 0.0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      shown_ = v.toReal();
      update();
    });
    AnimationSpeed::start(anim, true);
  }
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(4, 0, 56, 56);
    QPainterPath clip;
    clip.addRoundedRect(box, 10, 10);
    p.fillPath(clip, editorTheme().scheme.surface.lighter(140));
    if (!tile_.isNull()) {
      p.save();
      p.setClipPath(clip);
      const QRectF src((tile_.width() - 56) / 2.0, (tile_.height() - 56) / 2.0, 56, 56);
      p.drawImage(box, tile_, src);
      p.restore();
    }
    if (shown_ > 0) {
      QColor accent = editorAccent();
      accent.setAlphaF(accent.alphaF() * shown_);
      p.setPen(QPen(accent, 2));
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 10, 10);
    }
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(selected_);
    p.setFont(f);
    p.setPen(editorTheme().scheme.onSurface);
    p.drawText(QRectF(0, 58, width(), 20), Qt::AlignCenter, name_);
  }
  // The tap counts on release and only inside the tile, so sliding off before letting go cancels
  // it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (isEnabled() && rect().contains(e->pos()) && onTap) onTap();
  }

 private:
  QString name_;
  ColorMatrix matrix_;
  QImage tile_;
  bool selected_ = false;
  qreal shown_ = 0;
};

// A spinner that turns for as long as `widget` keeps painting it.
void editorPaintSpinner(QPainter& p, QWidget* widget, const QPointF& centre, qreal size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(centre.x() - size / 2, centre.y() - size / 2, size, size);
  paintTurningArc(p, widget, r, 3, editorAccent());
  p.restore();
}

}  // namespace

// ---------------------------------------------------------------------------------

PhotoCropView::PhotoCropView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("photoCropView"));
  setMouseTracking(false);
  // This order of corners is repeated in the array in placeHandles(), which matches handles to
  // points by index alone.
  for (CropCorner c : {CropCorner::topLeft, CropCorner::topRight, CropCorner::bottomLeft, CropCorner::bottomRight}) {
    auto* handle = new EditorCornerHandle(c, this);
    handle->setObjectName(QStringLiteral("editCorner-") + editorCornerName(c));
    handle->hide();
    handles_ << handle;
  }
}

// Starts over with new bytes and forgets the old frame and any drag. Raising the generation first
// makes a decode or cut still under way drop its result when it comes back.
void PhotoCropView::load(const QByteArray& bytes, std::optional<double> aspect) {
  ++generation_;
  bytes_ = bytes;
  aspect_ = aspect;
  source_ = QImage();
  display_ = QImage();
  grabbed_.reset();
  moveFrom_.reset();
  crop_ = QRectF(0, 0, 1, 1);
  setStatus(Status::loading);
  // setStatus() returns early when the view was loading already, so the handles and the picture
  // are brought up to date here as well.
  placeHandles();
  update();
  spawn(decode(QPointer<PhotoCropView>(this), bytes, generation_), this, QStringLiteral("photo crop"));
}

// The view may be destroyed or given another photo while the worker decodes. The coroutine
// therefore holds its own copy of the bytes and looks at self and the generation before it touches
// the view.
QCoro::Task<> PhotoCropView::decode(QPointer<PhotoCropView> self, QByteArray bytes, int generation) {
  QFuture<QImage> reading = QtConcurrent::run([bytes] { return editorDecodeFirstFrame(bytes); });
  const QImage image = co_await reading;
  if (!self || generation != self->generation_) co_return;
  if (image.isNull()) {
    self->setStatus(Status::loading);
    co_return;
  }
  // source_ has to be set before imageRect() is asked, since without a source that rectangle is
  // empty and setCropRect() would ignore the first frame.
  self->source_ = image;
  self->refreshDisplay();
  // The first frame: the whole photo, or the largest centred frame of the aspect.
  const QRectF shown = self->imageRect();
  self->setCropRect(initialCropRect(shown, self->aspect_));
  // Last on purpose: the signal reaches the page at once, and with a confirmation waiting the page
  // calls crop() from inside it, which must find the finished frame.
  self->setStatus(Status::ready);
}

// Changes only what is shown; crop() cuts from the unfiltered source and the page bakes the filter
// in afterwards. The early return matters because the page's refresh() calls this each time, and
// refreshDisplay() rescales the whole photo.
void PhotoCropView::setFilter(const ColorMatrix& matrix) {
  if (matrix == filter_) return;
  filter_ = matrix;
  refreshDisplay();
}

void PhotoCropView::setBackdrop(const QImage& image) {
  backdrop_ = image;
  update();
}

// The photo's place in the view, fitted inside the margin and centred; small photos are enlarged.
// In a 432x432 view, a 4000x3000 photo gets a 400x400 box, so it is shown 400x300 at (16, 66).
// Empty without a source or when the view is no larger than its margins.
QRectF PhotoCropView::imageRect() const {
  if (source_.isNull()) return {};
  const QRectF box = QRectF(rect()).adjusted(kEditorStageMargin, kEditorStageMargin, -kEditorStageMargin, -kEditorStageMargin);
  if (box.isEmpty()) return {};
  QSizeF size = QSizeF(source_.size()).scaled(box.size(), Qt::KeepAspectRatio);
  QRectF r(QPointF(), size);
  r.moveCenter(box.center());
  return r;
}

// crop_ holds fractions of the photo, not pixels, so the frame survives a resize and carries over
// to the full-size source. With the photo at (16, 66) and 400x300, a crop_ of (0.25, 0, 0.5, 1)
// gives a 200x300 frame at (116, 66).
QRectF PhotoCropView::cropRect() const {
  const QRectF image = imageRect();
  if (image.isEmpty()) return {};
  return QRectF(image.left() + crop_.left() * image.width(), image.top() + crop_.top() * image.height(),
                crop_.width() * image.width(), crop_.height() * image.height());
}

// Takes view coordinates and stores them as fractions, the reverse of cropRect(). The frame is
// clipped to the photo first; one that misses the photo, or comes while there is no photo area,
// leaves the old frame in place.
void PhotoCropView::setCropRect(const QRectF& rect) {
  const QRectF image = imageRect();
  if (image.isEmpty()) return;
  const QRectF r = rect.intersected(image);
  if (r.isEmpty()) return;
  crop_ = QRectF((r.left() - image.left()) / image.width(), (r.top() - image.top()) / image.height(),
                 r.width() / image.width(), r.height() / image.height());
  placeHandles();
  update();
}

// Cuts the frame from the full-size source on a worker thread and answers with cropped or
// cropFailed. A call before the photo is ready, or during another cut, fails at once. If load()
// runs meanwhile, the result is dropped without either signal.
void PhotoCropView::crop() {
  if (status_ != Status::ready || source_.isNull()) {
    emit cropFailed();
    return;
  }
  // Leaving ready hides the handles and makes the mouse handlers ignore presses and moves, so the
  // frame on screen stays the one being cut.
  setStatus(Status::cropping);
  // Fractions times source size: (0.25, 0, 0.5, 1) of 4000x3000 is 2000x3000 at (1000, 0). Uneven
  // edges round outwards, 10.4 to 10 and 20.2 to 21, and the intersection stops that rounding from
  // reaching past the image.
  const QRect pixels = QRectF(crop_.left() * source_.width(), crop_.top() * source_.height(),
                              crop_.width() * source_.width(), crop_.height() * source_.height())
                           .toAlignedRect()
                           .intersected(source_.rect());
  QPointer<PhotoCropView> self(this);
  // The lambda captures nothing and gets its data as arguments, because arguments live in the
  // coroutine's frame, while captures would be gone with the temporary lambda once it first
  // suspends.
  spawn(
      [](QPointer<PhotoCropView> view, QImage source, QRect cut, bool jpeg, int generation) -> QCoro::Task<> {
        QFuture<QByteArray> cutting =
            QtConcurrent::run([source, cut, jpeg] { return encodeEdited(source.copy(cut), jpeg); });
        const QByteArray bytes = co_await cutting;
        if (!view || generation != view->generation_) co_return;
        // Back to ready before the outcome is signalled, so that a listener told of a failure can
        // ask for another cut straight away.
        view->setStatus(Status::ready);
        if (bytes.isEmpty())
          emit view->cropFailed();
        else
          emit view->cropped(bytes);
      }(self, source_, pixels, isJpegBytes(bytes_), generation_),
      this, QStringLiteral("photo crop"));
}

// The signal goes out last, because a listener may call crop() from inside it and so re-enter this
// method with the next status; by then the fields and handles already agree.
void PhotoCropView::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  placeHandles();
  update();
  emit statusChanged(status);
}

// Builds the picture that paintEvent() draws, in device pixels: an area of 400x300 at a pixel
// ratio of 2 needs 800x600. Scaling comes before the filter so that the matrix works on the
// smaller copy. The aspect ratio can be ignored here because imageRect() has already kept it.
void PhotoCropView::refreshDisplay() {
  const QRectF image = imageRect();
  if (source_.isNull() || image.isEmpty()) {
    display_ = QImage();
  } else {
    const qreal dpr = devicePixelRatioF();
    const QImage scaled = source_.scaled((image.size() * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    display_ = applyColorMatrix(scaled, filter_);
  }
  placeHandles();
  update();
}

void PhotoCropView::placeHandles() {
  const QRectF r = cropRect();
  const bool show = status_ == Status::ready && !r.isEmpty();
  // Same order as the handles were created in. Each handle is moved back by half its size, so a
  // corner at (116, 66) puts its widget at (92, 42) with the bracket's bend on the corner.
  const QPointF at[] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
  for (int i = 0; i < handles_.size(); ++i) {
    handles_[i]->setVisible(show);
    if (show) handles_[i]->move((at[i] - QPointF(EditorCornerHandle::kSize / 2.0, EditorCornerHandle::kSize / 2.0)).toPoint());
  }
}

void PhotoCropView::resizeEvent(QResizeEvent*) { refreshDisplay(); }

void PhotoCropView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF image = imageRect();
  // Until the photo is decoded, the page's small preview stands in, through the current filter and
  // with a spinner on top.
  if (display_.isNull()) {
    if (!backdrop_.isNull()) {
      QSizeF size = QSizeF(backdrop_.size()).scaled(QRectF(rect()).adjusted(16, 16, -16, -16).size(), Qt::KeepAspectRatio);
      QRectF r(QPointF(), size);
      r.moveCenter(QRectF(rect()).center());
      p.drawImage(r, applyColorMatrix(backdrop_, filter_));
    }
    editorPaintSpinner(p, this, QRectF(rect()).center(), 28);
    return;
  }
  p.drawImage(image, display_);
  const QRectF frame = cropRect();
  QColor mask = editorBackground();
  mask.setAlphaF(0.62);
  QPainterPath outside;
  outside.addRect(image);
  QPainterPath inside;
  inside.addRect(frame);
  // Subtracting the frame from the photo's rectangle dims just the part that will be cut away.
  p.fillPath(outside.subtracted(inside), mask);
  p.setPen(QPen(QColor(255, 255, 255, 200), 1));
  p.drawRect(frame);
  if (status_ == Status::cropping) editorPaintSpinner(p, this, frame.center(), 28);
}

// A corner wins over the frame's inside, since the area round a corner overlaps it. moveFrom_ is
// what marks a drag: a press that hits neither leaves it empty, and mouseMoveEvent() then does
// nothing.
void PhotoCropView::mousePressEvent(QMouseEvent* e) {
  if (status_ != Status::ready || !isEnabled()) return;
  const QRectF frame = cropRect();
  grabbed_ = cropCornerAt(frame, e->position());
  if (!grabbed_ && frame.contains(e->position())) moveFrom_ = e->position();
  if (grabbed_) moveFrom_ = e->position();
}

void PhotoCropView::mouseMoveEvent(QMouseEvent* e) {
  if (!moveFrom_ || status_ != Status::ready) return;
  // Measured from the previous move event, not from the press, as moveFrom_ advances at the end.
  // The frame as it stands is therefore the starting point of each step, and a drag pushed past
  // the edge turns back as soon as the pointer does.
  const QPointF delta = e->position() - *moveFrom_;
  const QRectF frame = cropRect();
  const QRectF image = imageRect();
  if (frame.isEmpty() || image.isEmpty()) return;
  if (grabbed_) {
    setCropRect(moveCropCorner(frame, *grabbed_, delta, image, aspect_));
  } else {
    QRectF moved = frame.translated(delta);
    // The upper limit leaves room for the frame's own width: with the photo from 16 to 416 and a
    // frame 200 wide, left stays within 16 to 216. Without the clamp, setCropRect() would clip the
    // frame and shrink it at the edge.
    moved.moveLeft(std::clamp(moved.left(), image.left(), image.right() - moved.width()));
    moved.moveTop(std::clamp(moved.top(), image.top(), image.bottom() - moved.height()));
    setCropRect(moved);
  }
  moveFrom_ = e->position();
}

void PhotoCropView::mouseReleaseEvent(QMouseEvent*) {
  grabbed_.reset();
  moveFrom_.reset();
}

// ---------------------------------------------------------------------------------

ImageEditorPage::ImageEditorPage(QWidget* window, QByteArray bytes, Retake onRetake)
    : QWidget(window),
      slot_(std::make_shared<NavResultSlot>()),
      onRetake_(std::move(onRetake)),
      origin_(bytes),
      working_(std::move(bytes)) {
  setObjectName(QStringLiteral("imageEditorPage"));
  setFocusPolicy(Qt::StrongFocus);
  // Tells Qt not to clear the background first, which obliges paintEvent() to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setPalette(editorTheme().palette());
  setAutoFillBackground(true);
  const Strings& s = currentStrings();

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(this);
  column_->setMaximumWidth(720);
  outer->addWidget(column_);
  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(12, 8, 12, 0);
  col->setSpacing(10);

  // Top bar.
  auto* bar = new QHBoxLayout;
  cancel_ = editorRoundButton(QStringLiteral("round/close"), QStringLiteral("Cancel"), false, column_);
  cancel_->setObjectName(QStringLiteral("editorCancel"));
  connect(cancel_, &QToolButton::clicked, this, [this] { leave(std::nullopt); });
  bar->addWidget(cancel_);
  if (onRetake_) {
    retakeButton_ = editorRoundButton(QStringLiteral("round/replay"), s[Txt::retake], false, column_);
    retakeButton_->setObjectName(QStringLiteral("editorRetake"));
    connect(retakeButton_, &QToolButton::clicked, this, [this] { retake(); });
    bar->addWidget(retakeButton_);
  }
  auto* title = new QLabel(s[Txt::editPhoto], column_);
  title->setObjectName(QStringLiteral("editorTitle"));
  title->setAlignment(Qt::AlignCenter);
  QFont tf = title->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title->setFont(tf);
  bar->addWidget(title, 1);
  // With a retake button there are two buttons to the left of the title and one to the right; this
  // gap of one button and one spacing balances them so that the title stays centred.
  if (onRetake_) bar->addSpacing(42 + bar->spacing());
  useTop_ = editorRoundButton(QStringLiteral("round/check"), s[Txt::usePhoto], true, column_);
  useTop_->setObjectName(QStringLiteral("editorUseTop"));
  connect(useTop_, &QToolButton::clicked, this, [this] { confirm(); });
  bar->addWidget(useTop_);
  col->addLayout(bar);

  // Stage.
  stage_ = new QWidget(column_);
  stage_->setObjectName(QStringLiteral("editorStage"));
  auto* stageLayout = new QVBoxLayout(stage_);
  stageLayout->setContentsMargins(0, 0, 0, 0);
  crop_ = new PhotoCropView(stage_);
  stageLayout->addWidget(crop_);
  // Lies over the crop view while the page is busy and so keeps the mouse off the photo. It is in
  // no layout, which is why refresh() and eventFilter() set its geometry by hand.
  veil_ = new QWidget(stage_);
  veil_->setObjectName(QStringLiteral("editorVeil"));
  veil_->hide();
  veil_->installEventFilter(this);
  // The stage, the veil and the deck are plain widgets whose backgrounds are painted by the page's
  // eventFilter().
  stage_->installEventFilter(this);
  col->addWidget(stage_, 1);
  connect(crop_, &PhotoCropView::statusChanged, this, &ImageEditorPage::onStatus);
  connect(crop_, &PhotoCropView::cropped, this, &ImageEditorPage::onCropped);
  connect(crop_, &PhotoCropView::cropFailed, this, [this] {
    if (leaving_) return;
    confirmPending_ = false;
    setBusy(false);
  });

  // Deck.
  auto* deck = new QWidget(column_);
  deck->setObjectName(QStringLiteral("editorDeck"));
  deck->installEventFilter(this);
  auto* deckLayout = new QVBoxLayout(deck);
  deckLayout->setContentsMargins(12, 12, 12, 12);
  deckLayout->setSpacing(10);
  ratios_ = new QWidget(deck);
  ratios_->setObjectName(QStringLiteral("photoEditorRatios"));
  auto* ratioRow = new QHBoxLayout(ratios_);
  ratioRow->setContentsMargins(0, 0, 0, 0);
  ratioRow->setSpacing(6);
  const auto& presets = ratioPresets();
  // Drawn in the editor's own dark colours, whatever the app's theme.
  const auto& scheme = editorTheme().scheme;
  const QString chipStyle =
      QStringLiteral("QPushButton{border:1px solid %1;border-radius:16px;padding:4px 14px;background:transparent;color:%2;}"
                     "QPushButton:checked{background:%3;color:%4;border-color:%3;}"
                     "QPushButton:disabled{color:%1;}")
          .arg(scheme.outline.name(), scheme.onSurface.name(), scheme.primaryContainer.name(),
               scheme.onPrimaryContainer.name());
  for (int i = 0; i < int(presets.size()); ++i) {
    auto* chip = new QPushButton(presets[size_t(i)].label, ratios_);
    // refresh() finds the chosen chip by this name and index, so the format must stay the same in
    // both places.
    chip->setObjectName(QStringLiteral("ratio-") + QString::number(i));
    chip->setCheckable(true);
    chip->setMinimumHeight(32);
    chip->setStyleSheet(chipStyle);
    connect(chip, &QPushButton::clicked, this, [this, i] { pickRatio(i); });
    ratioRow->addWidget(chip);
  }
  ratioRow->addStretch(1);
  auto* ratioScroll = new QScrollArea(deck);
  ratioScroll->setFrameShape(QFrame::NoFrame);
  ratioScroll->setWidgetResizable(true);
  ratioScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ratioScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ratioScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
  ratioScroll->viewport()->setStyleSheet(QStringLiteral("background:transparent;"));
  ratios_->setStyleSheet(QStringLiteral("QWidget#photoEditorRatios{background:transparent;}"));
  ratioScroll->setFixedHeight(36);
  ratioScroll->setWidget(ratios_);
  deckLayout->addWidget(ratioScroll);

  filters_ = new QWidget(deck);
  filters_->setObjectName(QStringLiteral("photoEditorFilters"));
  auto* filterRow = new QHBoxLayout(filters_);
  filterRow->setContentsMargins(0, 0, 0, 0);
  filterRow->setSpacing(6);
  const auto& filters = photoFilters();
  for (int i = 0; i < int(filters.size()); ++i) {
    auto* tile = new EditorFilterTile(filters[size_t(i)].name, filters[size_t(i)].matrix, filters_);
    // refresh() looks tiles up by this name and casts the result to EditorFilterTile without a
    // check, so no other widget under filters_ may be given such a name.
    tile->setObjectName(QStringLiteral("filter-") + QString::number(i));
    tile->onTap = [this, i] { pickFilter(i); };
    filterRow->addWidget(tile);
  }
  filterRow->addStretch(1);
  deckLayout->addWidget(filters_);

  auto* actions = new QHBoxLayout;
  // The two tools share one label size: 10.5 px, smaller when the wider label would
  // pass 50 px.
  const QString rotateText = s[Txt::rotate];
  const QString resetText = QStringLiteral("Reset");
  QFont measured = font();
  measured.setPixelSize(21);  // measured at twice the size, then halved
  const QFontMetricsF fm(measured);
  const qreal wider = std::max(fm.horizontalAdvance(rotateText), fm.horizontalAdvance(resetText)) / 2.0;
  // A wider label of 60 px gives 10.5 * 50 / 60 = 8.75, which editorToolButton() rounds to 9.
  const qreal toolPx = wider > 50 ? 10.5 * 50 / wider : 10.5;
  rotateButton_ = editorToolButton(QStringLiteral("round/rotate_right"), rotateText, toolPx, deck);
  rotateButton_->setObjectName(QStringLiteral("editorRotate"));
  connect(rotateButton_, &QToolButton::clicked, this, [this] { rotate(); });
  resetButton_ = editorToolButton(QString(), resetText, toolPx, deck);
  resetButton_->setObjectName(QStringLiteral("editorReset"));
  connect(resetButton_, &QToolButton::clicked, this, [this] { reset(); });
  use_ = new QPushButton(s[Txt::usePhoto], deck);
  use_->setObjectName(QStringLiteral("editorUse"));
  use_->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:24px;background:%1;color:%2;font-weight:600;}"
                                     "QPushButton:disabled{background:%3;}")
                          .arg(editorTheme().sky.brand.name(), editorTheme().sky.onBrand.name(),
                               editorTheme().sky.brand.darker(170).name()));
  use_->setFixedHeight(48);
  connect(use_, &QPushButton::clicked, this, [this] { confirm(); });
  actions->addWidget(rotateButton_);
  actions->addWidget(resetButton_);
  actions->addWidget(use_, 1);
  deckLayout->addLayout(actions);
  col->addWidget(deck);

  // The page sits in no layout of the window; watching the window's resizes is what keeps it
  // covering the whole area.
  window->installEventFilter(this);
  setGeometry(window->rect());
  // These calls need all the widgets above to exist. The full photo and the small preview are
  // decoded independently, so either may arrive first.
  rebuildCrop();
  loadPreview();
  refresh();
}

// Covers a page destroyed without leave(), for instance along with its window: the slot is
// completed as cancelled so that maybeEditImage() does not wait forever. The shared pointer keeps
// the slot alive after the page has gone.
ImageEditorPage::~ImageEditorPage() {
  ++previewGeneration_;
  if (!slot_->isDone()) {
    // Completed on a later turn: the awaiting code must not resume inside a destructor.
    std::shared_ptr<NavResultSlot> slot = slot_;
    QMetaObject::invokeMethod(
        qApp, [slot] { slot->complete({true, std::nullopt}); }, Qt::QueuedConnection);
  }
}

// Index 0 means no filter and the starting ratio. The photo is compared by its bytes, not its
// looks, so turning it full circle still counts as a change unless the encoded bytes come out
// identical. A frame that was merely dragged does not count.
bool ImageEditorPage::dirty() const { return filter_ != 0 || ratio_ != 0 || working_ != origin_; }

void ImageEditorPage::setBusy(bool busy) {
  busy_ = busy;
  refresh();
}

// Brings the controls in line with the fields, so the other methods set their fields first and
// then call this. The cancel button is left out on purpose: the user can leave while work is
// running, and the coroutines check leaving_ for that reason.
void ImageEditorPage::refresh() {
  if (retakeButton_) retakeButton_->setEnabled(!busy_);
  useTop_->setEnabled(!busy_);
  use_->setEnabled(!busy_);
  rotateButton_->setEnabled(!busy_);
  resetButton_->setEnabled(dirty() && !busy_);
  ratios_->setEnabled(!busy_);
  filters_->setEnabled(!busy_);
  const auto chips = ratios_->findChildren<QPushButton*>();
  // setChecked() does not emit clicked, so this does not lead back into pickRatio().
  for (QPushButton* chip : chips) chip->setChecked(chip->objectName() == QStringLiteral("ratio-") + QString::number(ratio_));
  for (int i = 0; i < int(photoFilters().size()); ++i)
    if (auto* tile = static_cast<EditorFilterTile*>(filters_->findChild<QWidget*>(QStringLiteral("filter-") + QString::number(i)))) {
      tile->setSelected(i == filter_);
      tile->setPreview(preview_);
    }
  crop_->setFilter(photoFilters()[size_t(filter_)].matrix);
  crop_->setBackdrop(preview_);
  veil_->setVisible(busy_);
  veil_->raise();
  veil_->setGeometry(stage_->rect());
}

// Reloads the crop view with the working bytes, which also puts the frame back to its starting
// shape. ready_ is cleared here because a view that is still loading sends no status change to do
// it. aspect_ may be unknown so far; runPreview() calls this again if the ratio depends on it.
void ImageEditorPage::rebuildCrop() {
  ++cropKey_;
  ready_ = false;
  const std::optional<double> aspect = presetAspect(ratioPresets()[size_t(ratio_)], aspect_);
  crop_->load(working_, aspect);
}

void ImageEditorPage::loadPreview() {
  const int generation = ++previewGeneration_;
  spawn(runPreview(QPointer<ImageEditorPage>(this), working_, generation), this, QStringLiteral("photo preview"));
}

QCoro::Task<> ImageEditorPage::runPreview(QPointer<ImageEditorPage> self, QByteArray bytes, int generation) {
  QFuture<QImage> reading = QtConcurrent::run([bytes] { return editorDecodeFirstFrame(bytes, kEditorPreviewWidth); });
  const QImage preview = co_await reading;
  if (!self || self->leaving_ || generation != self->previewGeneration_) co_return;
  self->preview_ = preview;
  std::optional<double> aspect;
  if (!preview.isNull() && preview.height() > 0) aspect = double(preview.width()) / preview.height();
  // True when the aspect appears, disappears or moves by more than rounding noise. After a turn, a
  // 128x96 preview becomes 128x171, so 1.333 changes to about 0.749. The first test also guards
  // the second, which reads both values.
  const bool changed = aspect.has_value() != self->aspect_.has_value() ||
                       (aspect && std::abs(*aspect - *self->aspect_) > 1e-6);
  self->aspect_ = aspect;
  // Among the presets only the original ratio follows the photo's own shape, so just that one
  // needs a new frame.
  if (ratioPresets()[size_t(self->ratio_)].kind == RatioPreset::Kind::original && changed) self->rebuildCrop();
  self->refresh();
}

void ImageEditorPage::onStatus(PhotoCropView::Status status) {
  if (leaving_) return;
  ready_ = status == PhotoCropView::Status::ready;
  if (ready_ && confirmPending_) {
    // Cleared before the cut, because the view returns to ready afterwards and this method would
    // otherwise start a second one.
    confirmPending_ = false;
    crop_->crop();
  }
}

// Leaves the frame as the user set it, unlike pickRatio(), because a filter changes colours only.
void ImageEditorPage::pickFilter(int index) {
  if (busy_ || index == filter_ || index < 0 || index >= int(photoFilters().size())) return;
  filter_ = index;
  refresh();
}

void ImageEditorPage::pickRatio(int index) {
  if (busy_ || index == ratio_ || index < 0 || index >= int(ratioPresets().size())) {
    // Clicking a checkable button flips it before this runs, so a click on the chip already chosen
    // would leave it unchecked; refresh() checks it again.
    refresh();
    return;
  }
  ratio_ = index;
  rebuildCrop();
  refresh();
}

void ImageEditorPage::rotate() {
  if (busy_ || leaving_) return;
  ready_ = false;
  setBusy(true);
  spawn(runRotate(QPointer<ImageEditorPage>(this), working_), this, QStringLiteral("photo rotate"));
}

// Bakes the turn into the working bytes, so repeated turns add up while origin_ stays as it was
// for reset(). No matrix is passed: the filter remains a choice and is applied once at the end. An
// empty result keeps the previous bytes.
QCoro::Task<> ImageEditorPage::runRotate(QPointer<ImageEditorPage> self, QByteArray bytes) {
  QFuture<QByteArray> turning = QtConcurrent::run([bytes] { return bakeImage(bytes, std::nullopt, 1); });
  const QByteArray turned = co_await turning;
  if (!self || self->leaving_) co_return;
  if (!turned.isEmpty()) self->working_ = turned;
  // Before the controls are enabled again, so that ready_ is already false and an early
  // confirmation waits for the turned photo.
  self->rebuildCrop();
  self->setBusy(false);
  self->loadPreview();
}

void ImageEditorPage::reset() {
  if (busy_ || !dirty()) return;
  // Compared before working_ is overwritten. If only the filter or ratio had changed, the preview
  // still fits and is not decoded again.
  const bool reload = working_ != origin_;
  working_ = origin_;
  filter_ = 0;
  ratio_ = 0;
  rebuildCrop();
  if (reload) loadPreview();
  refresh();
}

void ImageEditorPage::retake() {
  if (!onRetake_ || busy_ || leaving_) return;
  setBusy(true);
  spawn(runRetake(QPointer<ImageEditorPage>(this)), this, QStringLiteral("photo retake"));
}

// A standard exception, no value and empty bytes all mean that no new photo came, and the current
// one stays with its edits.
QCoro::Task<> ImageEditorPage::runRetake(QPointer<ImageEditorPage> self) {
  std::optional<QByteArray> fresh;
  try {
    auto taking = self->onRetake_();
    fresh = co_await taking;
  } catch (const std::exception&) {
    fresh.reset();
  }
  if (!self || self->leaving_) co_return;
  if (!fresh || fresh->isEmpty()) {
    self->setBusy(false);
    co_return;
  }
  // The new photo also becomes the origin, so a later reset returns to it and not to the one it
  // replaced.
  self->origin_ = *fresh;
  self->working_ = *fresh;
  self->filter_ = 0;
  self->ratio_ = 0;
  self->rebuildCrop();
  self->setBusy(false);
  self->loadPreview();
}

// Confirming before the photo is decoded is allowed: the page goes busy, and onStatus() starts the
// cut once the view is ready.
void ImageEditorPage::confirm() {
  if (busy_ || leaving_) return;
  setBusy(true);
  if (ready_)
    crop_->crop();
  else
    confirmPending_ = true;
}

// Without a filter the cut bytes are the result as they are, which spares a second encoding. The
// filter can't change in the meantime, since pickFilter() refuses while the page is busy.
void ImageEditorPage::onCropped(QByteArray bytes) {
  if (leaving_) return;
  if (filter_ == 0) {
    leave(bytes);
    return;
  }
  spawn(runFinish(QPointer<ImageEditorPage>(this), std::move(bytes), filter_), this, QStringLiteral("photo filter"));
}

QCoro::Task<> ImageEditorPage::runFinish(QPointer<ImageEditorPage> self, QByteArray bytes, int filter) {
  const ColorMatrix matrix = photoFilters()[size_t(filter)].matrix;
  QFuture<QByteArray> baking = QtConcurrent::run([bytes, matrix] { return bakeImage(bytes, matrix, 0); });
  const QByteArray baked = co_await baking;
  if (!self || self->leaving_) co_return;
  // A failed bake returns to the editor with the choices intact, so the user can confirm again or
  // cancel.
  if (baked.isEmpty()) {
    self->setBusy(false);
    co_return;
  }
  self->leave(baked);
}

// The way out for cancel and success alike; no value means cancelled. leaving_ lets just the first
// call through, so Escape during a last encoding wins and the late result is dropped. Deletion is
// deferred so that the page still exists while the slot is being completed and the calling handler
// returns.
void ImageEditorPage::leave(std::optional<QByteArray> bytes) {
  if (leaving_) return;
  leaving_ = true;
  confirmPending_ = false;
  ++previewGeneration_;
  hide();
  NavResult result;
  result.cancelled = !bytes;
  if (bytes) result.value = QVariant(*bytes);
  slot_->complete(result);
  deleteLater();
}

void ImageEditorPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), editorBackground());
}

// Works while the page is busy too. It needs the keyboard focus, which maybeEditImage() gives the
// page after showing it.
void ImageEditorPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
    leave(std::nullopt);
    return;
  }
  QWidget::keyPressEvent(e);
}

bool ImageEditorPage::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  if (o == stage_ && e->type() == QEvent::Resize) veil_->setGeometry(stage_->rect());
  if (e->type() == QEvent::Paint && (o == stage_ || o == veil_ || o->objectName() == QLatin1String("editorDeck"))) {
    auto* w = static_cast<QWidget*>(o);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    if (o == stage_) {
      QPainterPath path;
      path.addRoundedRect(QRectF(w->rect()), 18, 18);
      p.fillPath(path, editorTheme().scheme.surface.darker(140));
    } else if (o == veil_) {
      QColor veil = editorBackground();
      veil.setAlphaF(0.55);
      p.fillRect(w->rect(), veil);
      editorPaintSpinner(p, w, QRectF(w->rect()).center(), 32);
    } else {
      QPainterPath path;
      const QRectF r(w->rect());
      // The shape reaches 22 px below the widget, so the lower rounded corners are cut off and
      // only the top ones show.
      path.addRoundedRect(r.adjusted(0, 0, 0, 22), 22, 22);
      p.fillPath(path, editorTheme().scheme.surface);
    }
    // The veil's own paint event is swallowed, as it is fully drawn here. For the stage and deck
    // it goes on to the widget as usual.
    return o == veil_;
  }
  return QWidget::eventFilter(o, e);
}

// Opens the editor over the window of context and waits for the outcome; nullopt stands for a
// cancelled edit, a null context or a page destroyed early.
QCoro::Task<std::optional<QByteArray>> maybeEditImage(QWidget* context, QByteArray bytes,
                                                      ImageEditorPage::Retake onRetake) {
  if (!context) co_return std::nullopt;
  auto* page = new ImageEditorPage(context->window(), std::move(bytes), std::move(onRetake));
  QPointer<ImageEditorPage> guard(page);
  // If the widget that asked goes away while the editor is open, the edit ends as cancelled. With
  // page as the receiver, the connection ends along with the page.
  QObject::connect(context, &QObject::destroyed, page, [guard] {
    if (guard) guard->leave(std::nullopt);
  });
  page->show();
  page->raise();
  page->setFocus();
  auto waiting = awaitNavResult(page->slot());
  // The page may have been deleted by the time this resumes, so only the result is used from here
  // on.
  const NavResult result = co_await waiting;
  if (result.cancelled || !result.value) co_return std::nullopt;
  co_return result.value->toByteArray();
}

}  // namespace qirvane
