#pragma once
#include <QList>
#include <QPointer>
#include <QString>

class QScrollArea;
class QWidget;

namespace qirvane {

// A form that rebuilds its controls when a switch or choice changes keeps the control
// under the pointer where it stood. Taken before the old controls go:
//  - a rebuilt control that holds the focus lets it go first, so hiding it does not hand
//    the focus on to the next control and scroll the page to that one;
//  - the scroll position is remembered.
// Given back after the new controls stand: the control of the same name takes the focus
// again, the layout settles and the page is scrolled back where it was. Widgets named in
// `kept` live on across the rebuild and keep their focus themselves.
class RebuildPlace {
 public:
  RebuildPlace(QScrollArea* scroll, QWidget* body, const QList<QWidget*>& kept = {});
  void restore();

 private:
  QPointer<QScrollArea> scroll_;
  QPointer<QWidget> body_;
  QString focusName_;
  int scrolledTo_ = 0;
};

}  // namespace qirvane
