/*
 * Takes over a push button's paint event through an event filter and draws bevel, label and focus
 * frame with the button's own style. Only the label's rect differs from the button's usual
 * drawing, so the style's centring has no spare room to move it.
 */
#include "features/common/kit/button_text_align.h"

#include <QEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace qirvane {

namespace {

// Paints the button as its style does, with the label drawn in a rect as wide as the
// label itself at the left: the style centres it there, which puts it at the left.
class LeftLabelPainter : public QObject {
 public:
  // The button is also the parent, so the filter is deleted with it and needs no other owner.
  LeftLabelPainter(QPushButton* button, int padding) : QObject(button), button_(button), padding_(padding) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != button_ || e->type() != QEvent::Paint) return false;
    QStylePainter p(button_);
    QStyleOptionButton o;
    o.initFrom(button_);
    // The style sees only what is set here: a feature or state left out would not be drawn.
    o.features = QStyleOptionButton::None;
    if (button_->isFlat()) o.features |= QStyleOptionButton::Flat;
    if (button_->menu()) o.features |= QStyleOptionButton::HasMenu;
    if (button_->autoDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
    if (button_->isDefault()) o.features |= QStyleOptionButton::DefaultButton;
    if (button_->isDown()) o.state |= QStyle::State_Sunken;
    else if (!button_->isFlat()) o.state |= QStyle::State_Raised;
    if (button_->isChecked()) o.state |= QStyle::State_On;
    o.text = button_->text();
    o.icon = button_->icon();
    o.iconSize = button_->iconSize();
    p.drawControl(QStyle::CE_PushButtonBevel, o);
    QStyleOptionButton label = o;
    QRect r = button_->style()->subElementRect(QStyle::SE_PushButtonContents, &o, button_);
    // The padding is a minimum from the widget's edge, not added to the style's inset: an inset of
    // 6 with padding 4 stays 6, with padding 12 becomes 12.
    r.setLeft(std::max(r.left(), padding_));
    int w = o.fontMetrics.horizontalAdvance(o.text);
    if (!o.icon.isNull()) w += o.iconSize.width() + (o.text.isEmpty() ? 0 : 4);
    // A 60 px text with a 16 px icon gives 60 + 16 + 4, plus 2 spare: 82 px, capped at the
    // contents' width.
    label.rect = QRect(r.left(), r.top(), std::min(w + 2, r.width()), r.height());
    p.drawControl(QStyle::CE_PushButtonLabel, label);
    if (button_->hasFocus()) {
      QStyleOptionFocusRect f;
      f.initFrom(button_);
      f.rect = button_->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &o, button_);
      p.drawPrimitive(QStyle::PE_FrameFocusRect, f);
    }
    // Consuming the event keeps the button's own paint from drawing the centred label on top.
    return true;
  }

 private:
  QPushButton* button_;
  int padding_;
};

}  // namespace

void alignButtonTextLeft(QPushButton* button, int padding) {
  if (!button) return;
  button->installEventFilter(new LeftLabelPainter(button, padding));
}

}  // namespace qirvane
