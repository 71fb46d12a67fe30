#pragma once
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"

namespace qirvane {

// The photo caches and fetches of the upload service, bound by the media queue.
struct ImageSourceSeam : ServiceSeam {
  // The bytes in the memory cache, at once (the thumbnail's when asked for).
  std::function<std::optional<QByteArray>(const QString& ref, bool thumb)> peekImage;
  std::function<QCoro::Task<std::optional<QByteArray>>(QString ref)> thumbBytes;
  std::function<QCoro::Task<std::optional<QByteArray>>(QString ref)> imageBytes;
  std::function<std::optional<QByteArray>(const QString& ref)> cachedThumb;
  bool bound() const override { return peekImage && imageBytes; }
};
extern const SeamProvider<ImageSourceSeam> imageSourceSeamProvider;

// A stored photo as the device already holds it (its thumbnail, else the full picture),
// read without waiting for a download; none when it is not here or does not decode.
std::optional<QImage> peekStoredImage(ProviderContainer& container, const QString& ref);

// The tracker of photos whose upload may still be running.
class UploadTracker : public QObject {
  Q_OBJECT
 public:
  std::function<bool(const QString& ref)> isToken;
  std::function<std::optional<QByteArray>(const QString& token)> bytesFor;
  std::function<bool(const QString& ref)> isUploading;
  std::function<bool(const QString& ref)> failed;
  void notify() { emit changed(); }
 signals:
  void changed();
};
extern const Provider<UploadTracker> uploadTrackerProvider;

enum class ImageFit { cover, contain };

// Draws a picture from bytes into a box with the fit, or the placeholder.
void paintImageBytes(QPainter* p, const QRectF& box, const QImage& image, ImageFit fit);
void paintImagePlaceholder(QPainter* p, const QRectF& box);

// The photo of one stored key: at once from the memory cache, otherwise after a
// fetch, with the placeholder until then and when it cannot be had.
class R2Image : public QWidget {
  Q_OBJECT
 public:
  R2Image(ProviderContainer& container, QString ref, ImageFit fit = ImageFit::cover,
          std::optional<bool> thumb = std::nullopt, QWidget* parent = nullptr);
  void setRef(const QString& ref);
  // Whether the box asks for the thumbnail (up to 128 by 128, unless set).
  bool wantsThumb() const;
  bool showsPicture() const { return !image_.isNull(); }
  int fetchCount() const { return fetches_; }
  // Runs the steps of a layout: peek, retry after 8 s, fetch.
  void refresh();
  // Drawn instead of the standard placeholder while the picture is missing or loading.
  void setPlaceholder(std::function<void(QPainter*, const QRectF&)> paint) { placeholder_ = std::move(paint); }
  // Rounds the box's corners (0, the default: square).
  void setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
  }
  qreal cornerRadius() const { return cornerRadius_; }
  void fetchEnded(const QString& key, std::optional<QByteArray> bytes);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void showBytes(const std::optional<QByteArray>& bytes);
  ProviderContainer* container_;
  QString ref_;
  ImageFit fit_;
  std::optional<bool> thumb_;
  std::optional<QString> requestKey_;
  std::optional<qint64> failedAt_;
  bool fetching_ = false;
  std::optional<QByteArray> fetched_;
  QImage image_;
  QString shownRef_;  // the reference whose picture image_ holds
  int fetches_ = 0;
  qreal cornerRadius_ = 0;
  std::function<void(QPainter*, const QRectF&)> placeholder_;
};

// A photo whose upload may be under way: the waiting bytes of an upload token, or
// the stored photo; a veil and spinner while uploading, a cloud mark when it failed.
class UploadableImage : public QWidget {
  Q_OBJECT
 public:
  UploadableImage(ProviderContainer& container, QString ref, ImageFit fit = ImageFit::cover,
                  std::optional<bool> thumb = std::nullopt, QWidget* parent = nullptr);
  bool showsVeil() const { return veil_; }
  bool showsFailedMark() const { return failedMark_; }
  bool showsLocalBytes() const { return !local_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  ProviderContainer* container_;
  QString ref_;
  ImageFit fit_;
  std::optional<bool> thumb_;
  R2Image* stored_ = nullptr;
  QImage local_;
  bool token_ = false;
  bool veil_ = false;
  bool failedMark_ = false;
};

}  // namespace qirvane
