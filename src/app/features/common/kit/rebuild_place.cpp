#include "features/common/kit/rebuild_place.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace qirvane {

RebuildPlace::RebuildPlace(QScrollArea* scroll, QWidget* body, const QList<QWidget*>& kept) : scroll_(scroll), body_(body) {
  if (scroll) scrolledTo_ = scroll->verticalScrollBar()->value();
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !body || !body->isAncestorOf(focused)) return;
  for (QWidget* k : kept)
    if (k && (k == focused || k->isAncestorOf(focused))) return;
  focusName_ = focused->objectName();
  focused->clearFocus();
}

void RebuildPlace::restore() {
  if (!body_) return;
  // The old controls may still wait for their deletion: the shown one of the name is the new.
  if (!focusName_.isEmpty())
    for (QWidget* again : body_->findChildren<QWidget*>(focusName_))
      if (again->isVisibleTo(body_)) {
        again->setFocus(Qt::OtherFocusReason);
        break;
      }
  if (!scroll_) return;
  // What stands above the control is built the same, so the page stays where it was.
  if (QLayout* l = body_->layout()) l->activate();
  if (QWidget* inner = scroll_->widget()) {
    if (QLayout* l = inner->layout()) l->activate();
    QCoreApplication::sendPostedEvents(inner, QEvent::LayoutRequest);
  }
  scroll_->verticalScrollBar()->setValue(scrolledTo_);
}

}  // namespace qirvane
