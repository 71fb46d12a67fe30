/*
 * One static handler receives Qt's messages and finds the living object through shared pointers
 * guarded by one mutex. Info messages end in its list; others go on to the handler installed
 * before it.
 */
#include "support/log_lines.h"

#include <QMutex>

namespace qirvane::test {

namespace {
QMutex& takerMutex() {
  static QMutex m;
  return m;
}
LogLines*& taker() {
  static LogLines* t = nullptr;
  return t;
}
QtMessageHandler& passOn() {
  static QtMessageHandler h = nullptr;
  return h;
}
}  // namespace

LogLines::LogLines(std::function<void(const QString&)> each) : each_(std::move(each)) {
  {
    QMutexLocker lock(&takerMutex());
    // Set before the handler is installed, so the first info message already finds its taker.
    taker() = this;
  }
  previous_ = qInstallMessageHandler(&LogLines::take);
  QMutexLocker lock(&takerMutex());
  passOn() = previous_;
}

LogLines::~LogLines() {
  qInstallMessageHandler(previous_);
  // Waits for a take() still using this object on another thread.
  QMutexLocker lock(&takerMutex());
  taker() = nullptr;
}

QStringList LogLines::lines() const {
  QMutexLocker lock(&takerMutex());
  return lines_;
}

void LogLines::take(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QtMessageHandler next = nullptr;
  {
    QMutexLocker lock(&takerMutex());
    if (type == QtInfoMsg && taker()) {
      taker()->lines_ << message;
      // Runs under the non-recursive lock, so the function must not call lines().
      if (taker()->each_) taker()->each_(message);
      return;
    }
    next = passOn();
  }
  if (next) next(type, context, message);
}

}  // namespace qirvane::test
