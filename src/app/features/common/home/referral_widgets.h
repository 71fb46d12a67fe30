#pragma once
// Small pieces the referral pages share: a wrapped label in the page's type, a flat
// text button, a full-width filled button, and the hero's gift drawing.
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace qirvane {

class WalletSaveButton;

QLabel* refLabel(QWidget* parent, const QString& text, qreal px, int weight, const QColor& color, const char* name,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QPushButton* refTextButton(QWidget* parent, const QString& text, const char* name);
// A filled button; disabled, it is drawn in the muted colour.
WalletSaveButton* refFilledButton(QWidget* parent, const QString& text, const char* name, bool enabled = true);

// A still gift box with ribbons, a bow and two sparkle rings.
class GiftArt : public QWidget {
 public:
  GiftArt(const QColor& color, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {96, 96}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_;
};

}  // namespace qirvane
