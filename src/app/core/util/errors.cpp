/*
 * Maps an exception to a code by its dynamic type; an AppError built from a plain message carries
 * no code and yields "message".
 */
#include "core/util/errors.h"

namespace qirvane {

QString errorCode(const std::exception& e) {
  if (auto* a = dynamic_cast<const AppError*>(&e)) return a->hasCode() ? a->code() : QStringLiteral("message");
  if (dynamic_cast<const ArgumentError*>(&e)) return QStringLiteral("argument");
  return QStringLiteral("unknown");
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace qirvane
