#include "features/common/khata/khata_filter_chips.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;

namespace {

// One pill: the label in the accent colour and a close mark, or the muted clear-all.
class ActiveChipPill : public QWidget {
 public:
  ActiveChipPill(QString label, bool clearAll, std::function<void()> tap, double scale, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), clearAll_(clearAll), tap_(std::move(tap)), scale_(scale) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(clearAll ? QStringLiteral("activeChipClearAll") : QStringLiteral("activeChip"));
  }
  QString label() const { return label_; }
  QSize sizeHint() const override {
    const QFontMetricsF fm(fontPx(11.5 * scale_, 700));
    const double w = 10 * scale_ + fm.horizontalAdvance(label_) + (clearAll_ ? 0 : (5 + 13) * scale_) + 10 * scale_;
    return {int(std::ceil(w)), int(std::round(26 * scale_))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = sky();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 9, 9);
    if (!clearAll_) p.fillPath(path, t.fill);
    if (down_) {
      QColor ink = t.ink;
      ink.setAlphaF(0.08);
      p.fillPath(path, ink);
    }
    const QColor c = clearAll_ ? t.muted : t.primary;
    p.setPen(c);
    p.setFont(fontPx(11.5 * scale_, 700));
    const double pad = 10 * scale_;
    if (clearAll_) {
      p.drawText(r, Qt::AlignCenter, label_);
      return;
    }
    const double icon = 13 * scale_;
    p.drawText(QRectF(r.left() + pad, r.top(), r.width() - 2 * pad - icon - 5 * scale_, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               label_);
    IconRegistry::paint(&p, QRectF(r.right() - pad - icon, r.center().y() - icon / 2, icon, icon), QStringLiteral("round/close"), icon, c);
  }
  void mousePressEvent(QMouseEvent*) override {
    down_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    down_ = false;
    update();
    if (rect().contains(e->position().toPoint()) && tap_) tap_();
  }

 private:
  QString label_;
  bool clearAll_;
  std::function<void()> tap_;
  double scale_;
  bool down_ = false;
};

}  // namespace

ActiveFilterChips::ActiveFilterChips(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("activeFilterChips"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  rebuild();
}

double ActiveFilterChips::textScale() const { return std::clamp(textScale_.value_or(controls::textScale()), 1.0, 2.0); }

int ActiveFilterChips::rowHeight() const { return int(std::round(32 * textScale())); }

void ActiveFilterChips::setTextScale(double scale) {
  textScale_ = scale;
  rebuild();
}

void ActiveFilterChips::setChips(QList<ActiveFilterChip> chips, QString clearAllLabel, std::function<void()> clearAll) {
  chips_ = std::move(chips);
  clearAllLabel_ = std::move(clearAllLabel);
  clearAll_ = std::move(clearAll);
  rebuild();
}

void ActiveFilterChips::rebuild() {
  if (chips_.isEmpty()) {
    // Nothing on: no row, no padding, no height.
    setFixedHeight(0);
    setVisible(false);
    if (QWidget* old = takeWidget()) old->deleteLater();
    return;
  }
  const double scale = textScale();
  auto* row = new QWidget;
  row->setAutoFillBackground(false);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(16, 2, 16, 4);
  l->setSpacing(7);
  for (const ActiveFilterChip& c : chips_) l->addWidget(new ActiveChipPill(c.label, false, c.clear, scale, row));
  if (chips_.size() >= 2) l->addWidget(new ActiveChipPill(clearAllLabel_, true, clearAll_, scale, row));
  l->addStretch(1);
  if (QWidget* old = takeWidget()) old->deleteLater();
  setWidget(row);
  setFixedHeight(rowHeight() + 6 + (horizontalScrollBar()->isVisible() ? 0 : 0));
  setVisible(true);
}

}  // namespace qirvane
