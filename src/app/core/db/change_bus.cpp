/*
 * Routes each non-empty set of changed tables to one place: the active diversion, else a holder
 * that takes it, else the committed signal.
 */
#include "core/db/change_bus.h"

#include <QPointer>

namespace qirvane {

void ChangeBus::announce(const TableSet& tables) {
  if (tables.isEmpty()) return;
  if (into_) {
    into_->unite(tables);
    return;
  }
  if (offer_ && offer_(tables)) return;
  emit committed(tables);
}

void ChangeBus::announceKept(const TableSet& tables) {
  if (tables.isEmpty()) return;
  if (into_) {
    into_->unite(tables);
    return;
  }
  emit committed(tables);
}

void ChangeBus::offerTo(const void* owner, std::function<bool(const TableSet&)> take) {
  offerOwner_ = owner;
  offer_ = std::move(take);
}

void ChangeBus::stopOffering(const void* owner) {
  // A holder already replaced by a later offerTo must not clear its successor's offer.
  if (offerOwner_ != owner) return;
  offerOwner_ = nullptr;
  offer_ = nullptr;
}

void ChangeBus::post(const TableSet& tables) {
  if (tables.isEmpty()) return;
  // Queued even from the bus's own thread, so a diversion open now does not catch it.
  QMetaObject::invokeMethod(this, [this, tables] { announce(tables); }, Qt::QueuedConnection);
}

}  // namespace qirvane
