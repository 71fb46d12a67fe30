#pragma once
// A left click let go on a plain widget (a photo, a row of labels) runs an action; the
// widget shows the pointing hand. The click still reaches the widget.
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace qirvane {

class TapAction : public QObject {
 public:
  TapAction(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
    target->installEventFilter(this);
    target->setCursor(Qt::PointingHandCursor);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) onTap_();
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace qirvane
