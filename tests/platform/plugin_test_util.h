#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/util/errors.h"
#include "support/await.h"

namespace qirvane::test {

// The AppError code a call fails with; "none" when it succeeds.
template <typename T>
QString failureCode(QCoro::Task<T> task) {
  try {
    qirvane::test::await(std::move(task));
  } catch (const AppError& e) {
    return e.code();
  }
  return QStringLiteral("none");
}

}  // namespace qirvane::test
