/*
 * Paints a breakdown line and the total band under it by hand, so a line is a single widget with
 * no child labels. A caller fills an InsightRowData, passes it to an InsightPartRow and sets
 * onTap; the row's content is fixed from then on, so changed figures need a new row.
 * InsightNetBand is different: its set method can be called again with new values, and a child
 * AnimatedAmount shows the figure while the band paints the rest.
 */
#pragma once
// The breakdown rows and the closing band the profit and worth screens share.
#include <QColor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// One breakdown row: tinted icon tile, label and sub-line, amount, share and a chevron
// when it leads somewhere.
struct InsightRowData {
  QString objectName, label, sub, icon;
  QColor color;
  // Drawn as it stands, in paisa; a caller that shows direction by colour passes the size here and
  // the direction in `adds`.
  qint64 amount = 0;
  bool adds = true;
  int share = 0;
  // Empty when the row leads nowhere: no chevron, no hand cursor, and taps do nothing.
  QString route;
};
class InsightPartRow : public QWidget {
 public:
  // part_ is declared before share_, so it is already filled when share_ copies from it; the
  // `part` argument has been moved from by then.
  InsightPartRow(InsightRowData part, QString currency, QWidget* parent)
      : QWidget(parent), part_(std::move(part)), share_(part_.share), currency_(std::move(currency)) {
    setObjectName(part_.objectName);
    setFixedHeight(part_.sub.isEmpty() ? 40 : 50);
    if (!part_.route.isEmpty()) setCursor(Qt::PointingHandCursor);
  }
  std::function<void(const QString&)> onTap;

 protected:
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // the position check lets a user cancel by sliding off.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!part_.route.isEmpty() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap(part_.route);
  }
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A zero amount is drawn in neutral colours whichever way the part counts.
    const bool zero = part_.amount == 0;
    const QColor c = zero ? t.muted : part_.color;
    QColor tint = zero ? t.fill : part_.color;
    if (!zero) tint.setAlphaF(0.16);
    const QRectF tile(0, (height() - 28) / 2.0, 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 8, 8);
    p.drawPixmap(QPointF(tile.left() + 5, tile.top() + 5), IconRegistry::pixmap(part_.icon, 18, c, devicePixelRatioF()));
    // The row is measured from the right. At width 360 with a route, the chevron takes 18 and the
    // share 42, so `right` is 300; an amount box 80 wide then sits from 216 to 296 and the label
    // gets 38 to 208.
    const qreal chevron = part_.route.isEmpty() ? 0 : 18;
    const qreal shareW = 42;
    const QColor amountColor = zero ? t.muted : (part_.adds ? money().positive : money().negative);
    QFont af = walletFont(13.5, 800);
    const QString amount = formatPaisa(part_.amount, currency_);
    const qreal aw = QFontMetricsF(af).horizontalAdvance(amount) + 4;
    const qreal right = width() - chevron - shareW;
    p.setFont(af);
    p.setPen(amountColor);
    p.drawText(QRectF(right - aw - 4, 0, aw, height()), Qt::AlignRight | Qt::AlignVCenter, amount);
    QFont sf = walletFont(12, 600);
    p.setFont(sf);
    p.setPen(t.muted);
    p.drawText(QRectF(right, 0, shareW, height()), Qt::AlignRight | Qt::AlignVCenter, QString::number(share_) + QLatin1Char('%'));
    if (chevron > 0)
      p.drawPixmap(QPointF(width() - 16, (height() - 16) / 2.0),
                   IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 16, t.muted, devicePixelRatioF()));
    const qreal x = 38;
    const qreal lw = std::max<qreal>(0, right - aw - 12 - x);
    QFont lf = walletFont(13.5, 600);
    const qreal lh = QFontMetricsF(lf).height();
    const qreal sh = part_.sub.isEmpty() ? 0 : QFontMetricsF(walletFont(11.5)).height();
    qreal y = (height() - lh - sh) / 2;
    p.setFont(lf);
    p.setPen(t.ink);
    p.drawText(QRectF(x, y, lw, lh), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(lf).elidedText(part_.label, Qt::ElideRight, lw));
    if (!part_.sub.isEmpty()) {
      QFont subf = walletFont(11.5);
      p.setFont(subf);
      p.setPen(t.muted);
      p.drawText(QRectF(x, y + lh, lw, sh), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(subf).elidedText(part_.sub, Qt::ElideRight, lw));
    }
  }

 private:
  InsightRowData part_;
  int share_;
  QString currency_;
};


// A band with an icon, a label and the counting amount, green at 0 or more, red below.
class InsightNetBand : public QWidget {
 public:
  InsightNetBand(QString icon, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), amount_(new AnimatedAmount(0, 16, money().positive, this)) {
    setFixedHeight(46);
  }
  void set(const QString& label, qint64 paisa, const QString& currency) {
    label_ = label;
    paisa_ = paisa;
    amount_->setCurrency(currency);
    amount_->setColor(paisa >= 0 ? money().positive : money().negative);
    amount_->setAmount(paisa);
    // A new amount can need another width while the band keeps its size, in which case Qt sends no
    // resize. The handler does not look at its event, so null will do.
    resizeEvent(nullptr);
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // At width 300 an amount wanting 200 would take 208, but is held to half, 150, and placed from
    // 136 to 286; the label then keeps 38 to 128.
    const int w = std::min(amount_->sizeHint().width() + 8, width() / 2);
    amount_->setGeometry(width() - 14 - w, 0, w, height());
    amount_->setLayoutDirection(Qt::RightToLeft);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool gain = paisa_ >= 0;
    p.setPen(Qt::NoPen);
    p.setBrush(gain ? money().positiveSoft : money().negativeSoft);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const QColor c = gain ? money().positive : money().negative;
    p.drawPixmap(QPointF(12, (height() - 18) / 2.0), IconRegistry::pixmap(icon_, 18, c, devicePixelRatioF()));
    // The label takes up to two lines in the room the amount leaves, a longer one ending in an ellipsis.
    const QRectF room(38, 2, std::max<qreal>(0, amount_->geometry().left() - 8 - 38), height() - 4.0);
    controls::drawText(&p, room, label_, walletFont(14, 800), c, 2);
  }

 private:
  QString icon_;
  AnimatedAmount* amount_;
  QString label_;
  qint64 paisa_ = 0;
};


}  // namespace qirvane
