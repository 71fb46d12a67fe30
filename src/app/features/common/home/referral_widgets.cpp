/*
 * Builds the labels, buttons and gift drawing that referral screens put together. The three
 * functions each return a widget made under the given parent, with its object name and text set,
 * and leave layout and click handling to the caller. GiftArt paints a fixed 96 by 96 picture from
 * one colour at two strengths.
 */
#include "features/common/home/referral_widgets.h"

#include <QPainter>

#include "core/theme/qirvane_theme.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

QLabel* refLabel(QWidget* parent, const QString& text, qreal px, int weight, const QColor& color, const char* name,
                 Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->setAlignment(align);
  l->setFont(walletFont(px, weight));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

QPushButton* refTextButton(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(walletFont(14, 700));
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, sky().brand);
  b->setPalette(pal);
  b->setMinimumHeight(40);
  return b;
}

WalletSaveButton* refFilledButton(QWidget* parent, const QString& text, const char* name, bool enabled) {
  auto* b = new WalletSaveButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setLabel(text);
  b->setMinimumHeight(48);
  b->setEnabled(enabled);
  // The fill is chosen once, from the argument; a later setEnabled() on the button does not come
  // through here.
  if (!enabled) b->setFill(sky().muted);
  return b;
}

GiftArt::GiftArt(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
  setObjectName(QStringLiteral("refGiftArt"));
  setFixedSize(96, 96);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GiftArt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c = color_;
  c.setAlphaF(0.35);
  // The origin moves to (48, 54) before the turn, so the shapes below are placed around that point
  // and tilt together. The lid ends at -12 and the box starts at -14; in the shared strip of 2 the
  // translucent colour is laid twice and looks stronger.
  p.translate(width() / 2.0, height() / 2.0 + 6);
  p.rotate(-12);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(-28, -14, 56, 38), 6, 6);  // box
  p.drawRoundedRect(QRectF(-32, -26, 64, 14), 5, 5);  // lid
  QColor ribbon = color_;
  ribbon.setAlphaF(0.55);
  p.setBrush(ribbon);
  p.drawRect(QRectF(-5, -26, 10, 50));
  QPen bow(ribbon, 4);
  p.setPen(bow);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(-18, -40, 16, 14));
  p.drawEllipse(QRectF(2, -40, 16, 14));
  QPen ring(c, 2);
  p.setPen(ring);
  p.drawEllipse(QRectF(30, -44, 10, 10));
  p.drawEllipse(QRectF(-44, 8, 7, 7));
}

}  // namespace qirvane
