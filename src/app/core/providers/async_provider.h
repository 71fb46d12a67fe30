#pragma once
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "core/util/async.h"

namespace qirvane {

// A stream provider yields an AsyncCell<T> that its create function feeds (it
// connects its sources with ref.lifetime() as the context, so a rebuild or disposal
// cuts them off).
template <typename T>
using StreamProvider = Provider<AsyncCell<T>>;

namespace providers_detail {
template <typename T>
QCoro::Task<> feedCell(QPointer<AsyncCell<T>> cell, QCoro::Task<T> task) {
  try {
    QCoro::Task<T> running = std::move(task);
    T value = co_await running;
    if (cell) cell->setData(std::move(value));
  } catch (const std::exception& e) {
    if (cell) cell->setError(e);
  }
}
}  // namespace providers_detail

// The value of a future provider: loading until the task ends, then its value or its
// error. The result of a task whose provider was rebuilt or disposed is dropped.
template <typename T>
std::shared_ptr<AsyncCell<T>> futureCell(Ref& ref, QCoro::Task<T> task) {
  auto cell = std::make_shared<AsyncCell<T>>();
  spawn(providers_detail::feedCell<T>(QPointer<AsyncCell<T>>(cell.get()), std::move(task)), ref.lifetime(),
        QStringLiteral("future provider"));
  return cell;
}

}  // namespace qirvane
