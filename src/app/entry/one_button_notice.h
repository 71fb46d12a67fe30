#pragma once
// A notice the user only acknowledges: modal, a message (under an optional title) and
// one "OK"; a click beside it does not close it. Its parts are named after `name`:
// "<name>Notice", "<name>Title", "<name>Message", "<name>Ok".
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace qirvane {

struct OneButtonNotice {
  QString name;
  QString title;  // empty: the message alone, in the ink colour
  QString message;
};

// Shows the notice centred over the window of `context`; completes when it is closed
// (or the window goes away).
QCoro::Task<> showOneButtonNotice(QPointer<QWidget> context, OneButtonNotice notice);

}  // namespace qirvane
