/*
 * Assembles SQL pieces together with their bound values and turns local calendar days into
 * Unix-second bounds.
 */
#include "core/db/queries/sql.h"

#include "core/util/time_util.h"

namespace qirvane::sql {

Sql join(const QList<Sql>& parts, const QString& sep) {
  Sql out;
  bool first = true;
  for (const Sql& p : parts) {
    // An empty piece adds neither text nor separator, so a caller can pass an unused condition as
    // an empty piece.
    if (p.isEmpty()) continue;
    if (!first) out.text += sep;
    out += p;
    first = false;
  }
  return out;
}

Sql allOf(const QList<Sql>& parts) {
  Sql out = join(parts, QStringLiteral(" AND "));
  return out.isEmpty() ? Sql("1") : out;
}

QString prefixedColumns(const schema::TableDef& table, const QString& ref, const QString& prefix) {
  QString out;
  for (const auto& c : table.columns) {
    if (!out.isEmpty()) out += QStringLiteral(", ");
    const QString name = QString::fromLatin1(c.sqlName);
    out += ref + QStringLiteral(".\"") + name + QStringLiteral("\" AS \"") + prefix + QLatin1Char('.') + name + QLatin1Char('"');
  }
  return out;
}

qint64 dayStart(const QDateTime& t) { return toUnixSeconds(localMidnight(t)); }

qint64 nextDayStart(const QDateTime& t) { return dayStartPlus(t, 1); }

qint64 dayStartPlus(const QDateTime& t, int days) {
  // Adds days to the calendar date, not multiples of 86400 seconds, so the result stays on a local
  // midnight across a clock change.
  return toUnixSeconds(localMidnight(t.toLocalTime().date().addDays(days)));
}

}  // namespace qirvane::sql
