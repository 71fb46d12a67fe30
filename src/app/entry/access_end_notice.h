#pragma once
// The notice of a member whose place in the shop ended while he was signed in (removed
// or turned off by the owner): "Your access has been turned off. Contact the shop
// owner." and how many of this device's changes never reached the shop; one "OK".
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "core/auth/access_end.h"

class QWidget;

namespace qirvane {

// Shows the notice over the window of `context`; completes when it is closed (or the
// window goes away).
QCoro::Task<> showAccessEndNotice(QPointer<QWidget> context, AccessEnd end);

}  // namespace qirvane
