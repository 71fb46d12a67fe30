/*
 * Joins prefix and message into one info line, without Qt's quoting.
 */
#include "core/util/log.h"

#include <QDebug>

namespace qirvane {

void logLine(const char* prefix, const QString& message) {
  qInfo().noquote() << QString::fromUtf8(prefix) + message;
}

}  // namespace qirvane
