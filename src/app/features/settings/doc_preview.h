#pragma once
// The live preview area of the document settings page: a card above the form on
// narrow windows, a pane beside it on wide ones; the hint when there is nothing to
// draw from, the page skeleton while the first picture is made, the picture otherwise.
#include <QByteArray>
#include <QWidget>

#include "core/pdf/pdf_preview.h"

class QToolButton;

namespace qirvane {

// Width over height of a PNG from its header; A4's 210/297 when unreadable.
double docPngAspect(const QByteArray& png);
// Receipts, slips and the account card grow with their content rather than a page.
bool docContentHeight(const QString& docType, const QString& paperSize);
// The grey box of such previews on narrow windows: 40 % of the window, 300 to 460.
int docReceiptBoxHeight(int windowHeight);

class DocPreviewView : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { hint, skeleton, image };

  explicit DocPreviewView(QWidget* parent = nullptr);
  void setPane(bool pane);
  bool isPane() const { return pane_; }
  void setState(const QByteArray& png, bool busy, pdf::PreviewMiss miss, bool contentHeight);
  Shows shows() const;
  // The line shown in place of a picture when there is nothing to preview.
  QString hintText() const;
  bool busy() const { return busy_; }
  QToolButton* zoomButton() const { return zoom_; }
  // The rectangle the picture is drawn in (empty without a picture).
  QRectF imageRect() const;

  bool hasHeightForWidth() const override { return !pane_; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void zoomRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QRect bodyRect() const;
  int bodyHeight(int width) const;
  int windowHeight() const;
  void paintSkeleton(QPainter& p, const QRectF& box);

  bool pane_ = false;
  QByteArray png_;
  QImage image_;
  bool busy_ = false;
  pdf::PreviewMiss miss_ = pdf::PreviewMiss::none;
  bool contentHeight_ = false;
  QToolButton* zoom_;
};

}  // namespace qirvane
