#pragma once
// The soft shadow under the insight cards, blurred like a gaussian, and the one effect
// that draws it beyond the card's own rectangle together with a block's entrance (a
// fade while it rises into place).
#include <QColor>
#include <QGraphicsEffect>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace qirvane {

// A shadow of the rounded rectangle `face`, moved by `offset`; `blur` is the blur radius
// (a gaussian of sigma blur x 0.57735 + 0.5). A transparent colour draws nothing.
struct CardShadow {
  QColor color = Qt::transparent;
  QPointF offset;
  qreal blur = 0;
  qreal radius = 0;
  // The card's face inside the widget: the room the widget keeps around it.
  QMarginsF inset;
  bool none() const { return color.alpha() == 0; }
};

qreal shadowSigma(qreal blur);
// How far the shadow reaches past its rectangle on every side.
qreal shadowReach(qreal blur);
void paintSoftShadow(QPainter& p, const QRectF& face, qreal radius, const QColor& color, qreal blur);

class InsightCardEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  // `shadow` is asked at every paint, so the colour follows the theme and the figure.
  explicit InsightCardEffect(std::function<CardShadow()> shadow, QObject* parent = nullptr);
  // How far an entrance lowers its block at most.
  static constexpr qreal kMaxRise = 16;
  void setEntrance(qreal opacity, qreal rise);
  qreal opacity() const { return opacity_; }
  qreal rise() const { return rise_; }
  bool hasShadow() const { return bool(shadow_); }
  CardShadow shadow() const { return shadow_ ? shadow_() : CardShadow{}; }
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  std::function<CardShadow()> shadow_;
  qreal opacity_ = 1;
  qreal rise_ = 0;
};

}  // namespace qirvane
