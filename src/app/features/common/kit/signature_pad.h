#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace qirvane {

// The white pad a signature is drawn on, 2:1, with its border; strokes in dark ink
// whatever the theme.
class SignatureCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit SignatureCanvas(QWidget* parent = nullptr);
  const QList<QList<QPointF>>& strokes() const { return strokes_; }
  void clear();
  // The pad (background, border and strokes) at three image pixels per point.
  QImage render3x() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w / 2; }
  QSize sizeHint() const override { return {400, 200}; }

 signals:
  void changed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void paintPad(QPainter& p, const QRectF& area) const;
  QList<QList<QPointF>> strokes_;
  std::optional<QPointF> pressAt_;
  bool dragging_ = false;
};

class SignatureDialog : public QDialog {
  Q_OBJECT
 public:
  SignatureDialog(QWidget* parent, const QString& title, const QString& clearLabel, const QString& saveLabel);
  SignatureCanvas* canvas() const { return canvas_; }
  QPushButton* saveButton() const { return save_; }
  // The PNG of the pad, kept when "save" closes the dialog.
  const std::optional<QByteArray>& saved() const { return saved_; }

 private:
  void save();
  SignatureCanvas* canvas_;
  QPushButton* save_;
  std::optional<QByteArray> saved_;
};

// Opens the pad; answers the drawing as PNG bytes, or nothing when the user gives up.
QCoro::Task<std::optional<QByteArray>> drawSignature(QWidget* context, QString clearLabel, QString saveLabel,
                                                     QString title);

}  // namespace qirvane
