/*
 * Builds a tappable row from a push button whose words and marks are child labels laid over it.
 * set() keeps the full words, and fit() works out the shown ones from them at each new width, so a
 * cut title grows back when the row widens. paintMarks() renders the pixmaps and text colours from
 * the current theme and runs again when the palette or style changes. paintEvent() draws the box
 * by hand from the pressed, hovered and focused state.
 */
#include "features/new_khata/nk_action_row.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/widget_tint.h"

namespace qirvane {

NkActionRow::NkActionRow(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  // Has Qt repaint the row as the mouse enters and leaves, which the hover tint in paintEvent()
  // needs.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 12, 10);
  row->setSpacing(12);
  icon_ = new QLabel(this);
  icon_->setFixedSize(kIcon, kIcon);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  title_ = new QLabel(this);
  title_->setObjectName(objectName + QStringLiteral("Title"));
  title_->setFont(controls::fontPx(15, 700));
  sub_ = new QLabel(this);
  sub_->setObjectName(objectName + QStringLiteral("Sub"));
  sub_->setFont(controls::fontPx(11.5));
  for (QLabel* l : {title_, sub_}) {
    // The row, not its words, decides the width: a long title is cut, never the row widened.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setWordWrap(false);
    words->addWidget(l);
  }
  row->addLayout(words, 1);
  chevron_ = new QLabel(this);
  chevron_->setFixedSize(20, 20);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  // The labels cover the button, so they let the mouse through and a click anywhere presses the
  // row.
  for (QLabel* l : {icon_, title_, sub_, chevron_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NkActionRow::set(const QString& icon, const QString& title, const QString& subtitle, bool primary) {
  iconName_ = icon;
  fullTitle_ = title;
  fullSub_ = subtitle;
  primary_ = primary;
  // The button's own text stays empty, or it could show beside the labels. The accessible name
  // carries both lines in full, even while the shown ones are cut.
  setText(QString());
  setAccessibleName(title + QStringLiteral(", ") + subtitle);
  paintMarks();
  fit();
  update();
}

// The button is made at the first call; later calls rename and return the same one, so connecting
// it at each call would stack up connections.
QToolButton* NkActionRow::trailingButton(const QString& objectName) {
  if (!trailing_) {
    trailing_ = new QToolButton(this);
    trailing_->setAutoRaise(true);
    static_cast<QHBoxLayout*>(layout())->addWidget(trailing_, 0, Qt::AlignVCenter);
    chevron_->hide();
  }
  trailing_->setObjectName(objectName);
  return trailing_;
}

// Adds up the margins, both lines and the 2 pixels between them: with lines of 20 and 15 that is
// 10 + 10 + 20 + 2 + 15 = 57, just over the floor of 56.
QSize NkActionRow::sizeHint() const {
  const QMargins m = layout()->contentsMargins();
  const int words = title_->sizeHint().height() + 2 + sub_->sizeHint().height();
  return {layout()->minimumSize().width(), std::max(kMinHeight, m.top() + m.bottom() + words)};
}

QSize NkActionRow::minimumSizeHint() const { return sizeHint(); }

void NkActionRow::paintMarks() {
  const SkyTokens& t = sky();
  icon_->setPixmap(IconRegistry::pixmap(iconName_, kIcon, primary_ ? t.accent : t.muted, devicePixelRatioF()));
  chevron_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, devicePixelRatioF()));
  tint(title_, QPalette::WindowText, t.ink);
  tint(sub_, QPalette::WindowText, t.muted);
}

void NkActionRow::fit() {
  const auto cut = [](QLabel* l, const QString& full) {
    // Without a width yet there is nothing to fit into, so the full text stands until the first
    // resize.
    const int room = l->width();
    const QString shown = room > 0 ? l->fontMetrics().elidedText(full, Qt::ElideRight, room) : full;
    if (l->text() != shown) l->setText(shown);
    return shown == full;
  };
  // Both lines are fitted, whichever is cut.
  const bool titleWhole = cut(title_, fullTitle_);
  const bool subWhole = cut(sub_, fullSub_);
  const bool whole = titleWhole && subWhole;
  setToolTip(whole ? QString() : fullTitle_ + QStringLiteral(" \u00B7 ") + fullSub_);
}

void NkActionRow::resizeEvent(QResizeEvent* e) {
  QPushButton::resizeEvent(e);
  // The labels take their new widths from the layout first.
  if (layout()) layout()->activate();
  fit();
}

void NkActionRow::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) paintMarks();
}

void NkActionRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, so a one-pixel border fills whole pixels and is not clipped at the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  QColor fill = primary_ ? controls::withAlpha(t.accent, 0.10) : t.card;
  if (isDown()) fill = lerpColor(fill, t.accent, 0.12);
  else if (underMouse()) fill = lerpColor(fill, t.accent, 0.05);
  p.fillPath(path, fill);
  const QColor border = hasFocus() ? t.accent : primary_ ? controls::withAlpha(t.accent, 0.28) : t.line;
  p.setPen(QPen(border, hasFocus() ? 1.5 : 1));
  p.drawPath(path);
}

}  // namespace qirvane
