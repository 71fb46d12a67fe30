/*
 * Shows photos by reference, from memory where possible and by a fetch otherwise. R2Image peeks in
 * the image seam's cache, then spawns fetchInto, which hands its result to fetchEnded.
 * UploadableImage wraps it: while the upload tracker calls the reference a token it paints the
 * waiting bytes itself, otherwise an R2Image child does, and a marks widget lies on top. Both read
 * the seam and tracker from the container anew at each refresh or rebuild, so those can be
 * repeated freely.
 */
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"

namespace qirvane {

const SeamProvider<ImageSourceSeam> imageSourceSeamProvider{QStringLiteral("imageSourceSeamProvider")};
// Starts with its functions empty, so rebuild tests each one before calling it.
const Provider<UploadTracker> uploadTrackerProvider{QStringLiteral("uploadTrackerProvider"),
                                                    [](Ref&) { return std::make_shared<UploadTracker>(); }};

std::optional<QImage> peekStoredImage(ProviderContainer& container, const QString& ref) {
  if (ref.isEmpty()) return std::nullopt;
  const ImageSourceSeam& seam = container.read(imageSourceSeamProvider);
  if (!seam.peekImage) return std::nullopt;
  std::optional<QByteArray> bytes = seam.peekImage(ref, true);
  // Only a missing thumbnail leads to the full picture; thumbnail bytes that do not decode end in
  // none.
  if (!bytes) bytes = seam.peekImage(ref, false);
  if (!bytes) return std::nullopt;
  QImage image = QImage::fromData(*bytes);
  if (image.isNull()) return std::nullopt;
  return image;
}

namespace {
// Wait after a failed fetch. No timer runs: the time is checked when refresh is next called, for
// instance by a resize.
constexpr qint64 kRetryMs = 8000;

QImage decodeAt(const QByteArray& bytes, int width) {
  QImage img = QImage::fromData(bytes);
  // Only ever scales down. A photo 4000 wide for a box of 100 at pixel ratio 2 is kept at 200; one
  // 150 wide stays as it is, and width 0 keeps the full size.
  if (img.isNull() || width <= 0 || img.width() <= width) return img;
  return img.scaledToWidth(width, Qt::SmoothTransformation);
}

// The marks over an uploading photo: a veil and spinner, or the failed cloud mark.
class UploadMarks : public QWidget {
 public:
  explicit UploadMarks(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uploadMarks"));
    // Lets clicks pass through to the picture underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("uploadMarks"));
  }
  bool veil = false;
  bool failed = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The veil wins when both flags are set; with neither, nothing is drawn.
    if (veil) {
      p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.25)));
      const QPointF c = QRectF(rect()).center();
      paintTurningArc(p, this, QRectF(c.x() - 10, c.y() - 10, 20, 20), 2, Qt::white);  // 22 points with its stroke
      return;
    }
    if (failed) {
      // 13 px of icon with 3 px of padding, 3 px in from the bottom-right corner.
      const QRectF circle(width() - 3 - 19, height() - 3 - 19, 19, 19);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
      p.drawEllipse(circle);
      p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF c = circle.center();
      QPainterPath cloud;
      cloud.addRoundedRect(QRectF(c.x() - 6, c.y() - 2, 12, 6), 3, 3);
      p.drawPath(cloud);
      p.drawLine(QPointF(c.x(), c.y() + 2), QPointF(c.x(), c.y() - 5));
      p.drawPolyline(QPolygonF{QPointF(c.x() - 2.5, c.y() - 2.5), QPointF(c.x(), c.y() - 5), QPointF(c.x() + 2.5, c.y() - 2.5)});
    }
  }
};

// The parameters are values because they must live in the coroutine across the wait. The widget
// may be deleted meanwhile; the QPointer is then null and the result is dropped. An exception
// counts as no bytes, so fetchEnded still runs and ends the loading state.
QCoro::Task<> fetchInto(QPointer<R2Image> target, QString key, QCoro::Task<std::optional<QByteArray>> fetch) {
  std::optional<QByteArray> bytes;
  try {
    bytes = co_await fetch;
  } catch (...) {
    bytes.reset();
  }
  if (target) target->fetchEnded(key, bytes);
}
}  // namespace

void paintImagePlaceholder(QPainter* p, const QRectF& box) {
  const bool dark = sky().brightness == Brightness::dark;
  p->fillRect(box, dark ? QColor(0xFF14384E) : QColor(0xFFEBF3F7));
  // Half the shorter side, at most 24: a 40 by 30 box gets an icon of 15.
  const qreal s = std::min<qreal>(24, std::min(box.width(), box.height()) * 0.5);
  IconRegistry::paint(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                      QStringLiteral("outlined/image"), s, dark ? QColor(0xFF7E8C92) : QColor(0xFF8FA1AB));
}

void paintImageBytes(QPainter* p, const QRectF& box, const QImage& image, ImageFit fit) {
  if (image.isNull()) return paintImagePlaceholder(p, box);
  // A 200 by 100 picture in a 50 by 50 box becomes 100 by 50 for cover, centred with 25 cut off at
  // either side, and 50 by 25 for contain, with the bands above and below left unpainted.
  const QSizeF size = image.size().scaled(box.size().toSize(), fit == ImageFit::cover ? Qt::KeepAspectRatioByExpanding
                                                                                        : Qt::KeepAspectRatio);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
  p->save();
  p->setClipRect(box);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->drawImage(target, image);
  p->restore();
}

// Loads nothing yet: the first resize event calls refresh, when the box size that chooses between
// thumbnail and full picture is known. The container is held by address and must outlive the
// widget.
R2Image::R2Image(ProviderContainer& container, QString ref, ImageFit fit, std::optional<bool> thumb, QWidget* parent)
    : QWidget(parent), container_(&container), ref_(std::move(ref)), fit_(fit), thumb_(thumb) {
  setObjectName(QStringLiteral("r2Image"));
}

void R2Image::setRef(const QString& ref) {
  if (ref == ref_) return;
  ref_ = ref;
  refresh();
}

bool R2Image::wantsThumb() const {
  if (thumb_) return *thumb_;
  // Both sides must fit: a box of 129 by 40 asks for the full picture.
  return width() <= 128 && height() <= 128;
}

// A new size can change the choice of thumbnail or full picture, and the bytes are decoded for the
// current width.
void R2Image::resizeEvent(QResizeEvent*) { refresh(); }

void R2Image::showBytes(const std::optional<QByteArray>& bytes) {
  // The previous picture stays until a new one has decoded.
  if (bytes) {
    const QImage next = decodeAt(*bytes, int(std::ceil(width() * devicePixelRatioF())));
    image_ = next;  // undecodable bytes show the placeholder
  } else {
    image_ = QImage();
  }
  // Left empty when no picture is held, so refresh can tell whose picture image_ is.
  shownRef_ = image_.isNull() ? QString() : ref_;
  update();
}

void R2Image::refresh() {
  if (ref_.isEmpty()) return showBytes(std::nullopt);
  const bool thumb = wantsThumb();
  const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
  // The memory cache first: a cached photo shows in the first frame.
  if (seam.peekImage) {
    std::optional<QByteArray> peeked = seam.peekImage(ref_, thumb);
    if (!peeked && thumb) peeked = seam.peekImage(ref_, false);
    if (peeked) return showBytes(peeked);
  }
  // The size is part of the key, so a box growing past 128 starts a request of its own for the
  // same photo.
  const QString key = ref_ + u'|' + (thumb ? QStringLiteral("true") : QStringLiteral("false"));
  // Forgetting the key makes the next test treat this as a new request. After a failure at 1000 a
  // refresh at 9000 still shows the held result; one at 9001 fetches again.
  if (requestKey_ == key && failedAt_ && nowMs() - *failedAt_ > kRetryMs) requestKey_.reset();
  if (requestKey_ != key) {
    requestKey_ = key;
    fetched_.reset();
    auto fetchFn = thumb ? seam.thumbBytes : seam.imageBytes;
    if (fetchFn) {
      // Key and flag are set before the spawn: if the fetch ends before spawn returns, fetchEnded
      // needs the key to match, and its cleared flag must not be overwritten.
      fetching_ = true;
      ++fetches_;
      spawn(fetchInto(QPointer<R2Image>(this), key, fetchFn(ref_)), this, QStringLiteral("stored image"));
    } else {
      fetching_ = false;
      // Without a function to call, this counts as a failure and is tried again after the wait. A
      // bound seam can still lack thumbBytes, which bound() does not check.
      failedAt_ = nowMs();
    }
  }
  if (!fetching_) return showBytes(fetched_);
  // While the fetch runs: the placeholder for a thumbnail, else what the memory
  // cache holds, else the placeholder.
  if (!thumb && seam.peekImage) {
    std::optional<QByteArray> cached = seam.peekImage(ref_, true);
    if (!cached) cached = seam.peekImage(ref_, false);
    if (cached) return showBytes(cached);
  }
  // The picture held is kept only while it is this reference's (a new size of the same
  // photo); another reference's picture never stands in for this one.
  if (image_.isNull() || shownRef_ != ref_) showBytes(std::nullopt);
}

void R2Image::fetchEnded(const QString& key, std::optional<QByteArray> bytes) {
  // Takes only the answer to the latest request. Once "b|false" has been requested, a late answer
  // for "a|false" is dropped.
  if (key != requestKey_) return;
  fetching_ = false;
  if (bytes) {
    failedAt_.reset();
  } else {
    failedAt_ = nowMs();
    // A missing full image gives way to its cached thumbnail.
    const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
    // failedAt_ stays set even when the thumbnail fills in, so the full picture is still tried
    // again later.
    if (!key.endsWith(QLatin1String("|true")) && seam.cachedThumb) bytes = seam.cachedThumb(ref_);
  }
  fetched_ = bytes;
  showBytes(fetched_);
}

void R2Image::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (cornerRadius_ > 0) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.setClipPath(clip);
  }
  if (image_.isNull() && placeholder_) return placeholder_(&p, QRectF(rect()));
  paintImageBytes(&p, rect(), image_, fit_);
}

UploadableImage::UploadableImage(ProviderContainer& container, QString ref, ImageFit fit, std::optional<bool> thumb,
                                 QWidget* parent)
    : QWidget(parent), container_(&container), ref_(std::move(ref)), fit_(fit), thumb_(thumb) {
  setObjectName(QStringLiteral("uploadableImage"));
  connect(&container.read(uploadTrackerProvider), &UploadTracker::changed, this, &UploadableImage::rebuild);
  // The failed mark's tooltip follows the language while the picture is shown.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    setToolTip(failedMark_ ? currentStrings()[Txt::cuWaitingToUpload] : QString());
  });
  rebuild();
}

void UploadableImage::resizeEvent(QResizeEvent*) {
  // Resizing the child makes it refresh itself; the rebuild then decodes waiting bytes for the new
  // width.
  if (stored_) stored_->setGeometry(rect());
  rebuild();
}

// Works out the whole state again from the tracker, at construction, on each change it signals and
// on each resize.
void UploadableImage::rebuild() {
  const UploadTracker& up = container_->read(uploadTrackerProvider);
  token_ = up.isToken && up.isToken(ref_);
  if (token_) {
    // A fetch still running for the deleted child finds its QPointer null and ends quietly.
    delete stored_;
    stored_ = nullptr;
    const std::optional<QByteArray> bytes = up.bytesFor ? up.bytesFor(ref_) : std::nullopt;
    // A token without bytes leaves a null image, which paints as the placeholder.
    local_ = bytes ? decodeAt(*bytes, int(std::ceil(width() * devicePixelRatioF()))) : QImage();
  } else {
    local_ = QImage();
    if (!stored_) {
      stored_ = new R2Image(*container_, ref_, fit_, thumb_, this);
      stored_->setAttribute(Qt::WA_TransparentForMouseEvents);
      stored_->setGeometry(rect());
      // A child added to a parent already on screen stays hidden until shown.
      stored_->show();
    }
  }
  veil_ = up.isUploading && up.isUploading(ref_);
  // Uploading hides an earlier failure, so a retry shows the spinner and no tooltip.
  failedMark_ = !veil_ && up.failed && up.failed(ref_);
  setToolTip(failedMark_ ? currentStrings()[Txt::cuWaitingToUpload] : QString());
  if (stored_) stored_->lower();
  // Found by name: the class has no meta-object of its own, so a cast by type would
  // take the stored picture for it.
  auto* marks = static_cast<UploadMarks*>(findChild<QWidget*>(QStringLiteral("uploadMarks"), Qt::FindDirectChildrenOnly));
  if (!marks) marks = new UploadMarks(this);
  marks->veil = veil_;
  marks->failed = failedMark_;
  marks->setGeometry(rect());
  // The stored picture may have been created after the marks and would otherwise cover them.
  marks->raise();
  marks->show();
  marks->update();
  update();
}

void UploadableImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without a token there is nothing to paint here, as the child draws the stored photo.
  if (token_) paintImageBytes(&p, rect(), local_, fit_);
}

}  // namespace qirvane
