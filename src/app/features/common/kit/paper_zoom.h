#pragma once
// A document or paper picture over the whole window, to read it closely: a white sheet
// on a dark veil, zoomed from 0.8x to 6x by the wheel (or + and -) and panned by
// dragging; a tap on the veil or the close button closes it, a tap on the sheet does not.
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QToolButton;
class QVariantAnimation;

namespace qirvane {

class NavResultSlot;

class PaperZoom : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.8;
  static constexpr double kMaxZoom = 6.0;
  static constexpr int kMargin = 12;
  static constexpr int kFadeMs = 200;
  static constexpr qreal kVeil = 0.92;

  // Over `window`, showing `image`; "Close" when closeLabel is empty.
  PaperZoom(QWidget* window, QImage image, QString closeLabel = {});
  ~PaperZoom() override;

  // A new picture in place of the shown one, with no blank frame between; the zoom stays.
  void setImage(QImage image);
  const QImage& image() const { return image_; }
  double scale() const { return scale_; }
  void setScale(double scale, std::optional<QPointF> around = std::nullopt);
  // Where the sheet stands now.
  QRectF sheetRect() const;
  QToolButton* closeButton() const { return close_; }
  // Completed when it closes, or goes with its window.
  std::shared_ptr<NavResultSlot> slot() const { return slot_; }
  void close();

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QRectF fitted() const;
  void placeClose();
  QImage image_;
  std::shared_ptr<NavResultSlot> slot_;
  QToolButton* close_;
  double scale_ = 1;
  QPointF pan_;
  qreal fade_ = 0;
  std::optional<QPointF> pressAt_;
  QPointF panAtPress_;
  bool dragged_ = false;
  bool closing_ = false;
};

// Opens the zoom over the context's window; the view, or none without a context.
PaperZoom* openPaperZoom(QWidget* context, QImage image, QString closeLabel = {});
// The same, completing when it closes.
QCoro::Task<> showPaperZoom(QWidget* context, QImage image, QString closeLabel = {});

}  // namespace qirvane
