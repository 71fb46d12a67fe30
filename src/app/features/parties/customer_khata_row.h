#pragma once
// One khata on a customer's page: a status tile, the title over a muted subtitle,
// the amount at the end (when the user may see it) and a chevron. The whole row is
// one tap target; its text (title, subtitle and amount, one per line) is what
// assistive tools read.
#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

namespace qirvane {

struct CustomerKhataRowView {
  QString icon;
  QString title;
  QString subtitle;
  std::optional<QString> amount;  // none: amounts are not shown
  QColor amountColor;
};

class CustomerKhataRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CustomerKhataRow(CustomerKhataRowView view, QWidget* parent = nullptr);
  const CustomerKhataRowView& view() const { return view_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The pixel size the amount is drawn at for the current width (it shrinks to fit,
  // never wraps).
  int amountPixelSize() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  struct Geometry {
    QRect card, tile, text, amount, chevron;
  };
  Geometry geometry() const;
  CustomerKhataRowView view_;
  bool hovered_ = false;
};

}  // namespace qirvane
