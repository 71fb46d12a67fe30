#include "core/db/change_bus.h"

#include <QPointer>

namespace qirvane {

void ChangeBus::announce(const TableSet& tables) {
  if (tables.isEmpty()) return;
  if (into_) {
    into_->unite(tables);
    return;
  }
  emit committed(tables);
}

void ChangeBus::post(const TableSet& tables) {
  if (tables.isEmpty()) return;
  QMetaObject::invokeMethod(this, [this, tables] { announce(tables); }, Qt::QueuedConnection);
}

}  // namespace qirvane
