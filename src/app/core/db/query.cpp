/*
 * Builds the parameter marks for an IN list of a given length.
 */
#include "core/db/query.h"

namespace qirvane::query {

QString placeholders(qsizetype n) {
  if (n <= 0) return QStringLiteral("NULL");
  QString out;
  // Three characters a value: n = 3 reserves 9 and uses 7.
  out.reserve(n * 3);
  for (qsizetype i = 0; i < n; ++i) {
    if (i) out += QStringLiteral(", ");
    out += QLatin1Char('?');
  }
  return out;
}

}  // namespace qirvane::query
