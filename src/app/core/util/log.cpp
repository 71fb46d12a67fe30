#include "core/util/log.h"

#include <QMutex>
#include <cstdio>

namespace qirvane {

namespace {
QMutex& sinkMutex() {
  static QMutex m;
  return m;
}
std::function<void(const QString&)>& sink() {
  static std::function<void(const QString&)> s;
  return s;
}
}  // namespace

void logLine(const char* prefix, const QString& message) {
  const QString line = QString::fromUtf8(prefix) + message;
  QMutexLocker lock(&sinkMutex());
  if (sink()) {
    sink()(line);
    return;
  }
  const QByteArray utf8 = line.toUtf8();
  std::fprintf(stderr, "%s\n", utf8.constData());
}

void setLogSink(std::function<void(const QString&)> s) {
  QMutexLocker lock(&sinkMutex());
  sink() = std::move(s);
}

}  // namespace qirvane
