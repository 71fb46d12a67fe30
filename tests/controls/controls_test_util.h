#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/theme/qirvane_theme.h"
#include "support/background_reads.h"
#include "support/test_env.h"

namespace qirvane::test {

// Runs a task to its first suspension; `done` tells whether it finished, `value`
// what it answered. The running coroutine shares the record, so a task that
// completes after the test (its owner destroyed at teardown) writes into memory
// that is still alive. The record does not hold the coroutine: a finished
// coroutine frees itself and with it its share of the record.
template <typename T>
struct Started {
  std::optional<T> value;
  bool done = false;
};

namespace detail {
template <typename T>
QCoro::Task<> storeInto(QCoro::Task<T> t, std::shared_ptr<Started<T>> out) {
  T v = co_await t;
  out->value = std::move(v);
  out->done = true;
}

inline QCoro::Task<> storeVoid(QCoro::Task<> t, std::shared_ptr<Started<bool>> out) {
  co_await t;
  out->value = true;
  out->done = true;
}
}  // namespace detail

template <typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> t) {
  auto s = std::make_shared<Started<T>>();
  // Dropping the handle lets the coroutine run on and free itself when it ends.
  auto runner = detail::storeInto(std::move(t), s);
  return s;
}

inline std::shared_ptr<Started<bool>> startVoid(QCoro::Task<> t) {
  auto s = std::make_shared<Started<bool>>();
  auto runner = detail::storeVoid(std::move(t), s);
  return s;
}

// Turns the event loop until nothing is pending: no posted event of these turns, no
// background read asked for, running or delivering (and none that a delivery asked
// for in turn).
inline void settle(int rounds = 5) {
  for (int pass = 0; pass < 100; ++pass) {
    for (int i = 0; i < rounds; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lists read off the UI thread deliver a little later.
    if (BackgroundWatchBase::runsPending() == 0) return;
    settleBackgroundReads();
  }
}

inline void click(QWidget* w, QPoint at = {-1, -1}, Qt::MouseButton b = Qt::LeftButton) {
  QTest::mouseClick(w, b, {}, at == QPoint(-1, -1) ? w->rect().center() : at);
}

// Clicks whatever widget lies at `pos` inside `parent`, as a real pointer would.
inline void clickAt(QWidget* parent, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
  QWidget* w = parent->childAt(pos);
  if (!w) w = parent;
  QTest::mouseClick(w, b, {}, w->mapFrom(parent, pos));
}

// Sets the light or dark theme for the test and back to light afterwards.
struct ThemeScope {
  explicit ThemeScope(bool dark) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
  }
  ~ThemeScope() { ThemeController::instance().setTheme(buildQirvaneThemeLight()); }
};

}  // namespace qirvane::test
