#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/db/watch.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// A provider cell fed by a watched read: loading until the first result, then the
// mapped value of every new result (an equal mapped value is not announced again).
// A read that fails before it ever gave a value makes the cell an error; a later
// failure keeps the last value. The watch lives as long as the provider's value, and
// its listener ends with it (a rebuild or disposal cuts it off).
//
//   const StreamProvider<QList<db::Business>> businessesProvider{..., [](Ref& ref) {
//     return watchCell(ref, ref.watch(dbProvider).watchBusinesses(),
//                      [](const QList<db::Business>& rows) { return rows; });
//   }};
template <typename T, typename Map>
auto watchCell(Ref& ref, std::shared_ptr<Watch<T>> watch, Map map)
    -> std::shared_ptr<AsyncCell<std::decay_t<std::invoke_result_t<Map&, const T&>>>> {
  using U = std::decay_t<std::invoke_result_t<Map&, const T&>>;
  auto cell = std::make_shared<AsyncCell<U>>();
  AsyncCell<U>* raw = cell.get();
  watch->listen(ref.lifetime(), [raw, map = std::move(map)](const T& value) mutable { raw->setData(map(value)); });
  if (!cell->value().hasValue() && !watch->lastError().isEmpty()) cell->setError(watch->lastError());
  ref.onDispose([watch] {});  // the watched read lives as long as the value
  return cell;
}

// The same without a mapping: the cell holds the watched value itself.
template <typename T>
std::shared_ptr<AsyncCell<T>> watchCell(Ref& ref, std::shared_ptr<Watch<T>> watch) {
  return watchCell(ref, std::move(watch), [](const T& value) { return value; });
}

}  // namespace qirvane
