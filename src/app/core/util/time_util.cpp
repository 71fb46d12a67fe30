#include "core/util/time_util.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace qirvane {

namespace {
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString formatUtc(const QDateTime& utc, int fractionMicros, bool micros) {
  const QDate d = utc.date();
  const QTime t = utc.time();
  QString year = d.year() >= 0 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0'))
                               : QLatin1Char('-') + QString::number(-d.year()).rightJustified(6, QLatin1Char('0'));
  QString s = year + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day()) + QLatin1Char('T') +
              two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second()) + QLatin1Char('.');
  const int ms = fractionMicros / 1000;
  s += QString::number(ms).rightJustified(3, QLatin1Char('0'));
  if (micros && fractionMicros % 1000 != 0) s += QString::number(fractionMicros % 1000).rightJustified(3, QLatin1Char('0'));
  s += QLatin1Char('Z');
  return s;
}
}  // namespace

QString isoUtc(const QDateTime& t) {
  const QDateTime u = t.toUTC();
  return formatUtc(u, u.time().msec() * 1000, false);
}

QString isoUtcMicros(qint64 unixMicros) {
  qint64 secs = unixMicros / 1000000;
  qint64 rem = unixMicros % 1000000;
  if (rem < 0) {
    rem += 1000000;
    --secs;
  }
  const QDateTime u = QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
  return formatUtc(u, int(rem), true);
}

QString dateOnly(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString dateOnly(const QDateTime& t) { return dateOnly(t.toLocalTime().date()); }

QDateTime localMidnight(const QDate& d) { return d.startOfDay(); }
QDateTime localMidnight(const QDateTime& t) { return t.toLocalTime().date().startOfDay(); }

std::optional<QDateTime> parseIsoLenient(const QString& input) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*([+-]?\d{4,6})-(\d{1,2})-(\d{1,2})(?:[Tt ](\d{1,2})(?::(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
  const auto m = re.match(input);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  const int hh = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
  const int mm = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
  const int ss = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  int msec = 0;
  if (!m.captured(7).isEmpty()) msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
  // 24:00:00 is the end of the day.
  bool nextDay = false;
  if (hh == 24 && mm == 0 && ss == 0 && msec == 0) nextDay = true;
  const QTime time(nextDay ? 0 : hh, mm, ss, msec);
  if (!time.isValid()) return std::nullopt;
  const QDate day = nextDay ? date.addDays(1) : date;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return QDateTime(day, time);  // local
  if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) return QDateTime(day, time, QTimeZone::utc());
  const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
  QString digits = zone.mid(1);
  digits.remove(QLatin1Char(':'));
  const int zh = digits.left(2).toInt();
  const int zm = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
  if (zh > 23 || zm > 59) return std::nullopt;
  return QDateTime(day, time, QTimeZone(sign * (zh * 3600 + zm * 60)));
}

qint64 toUnixSeconds(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  // floor, not truncate: -500 ms is -1 s
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime fromUnixSeconds(qint64 s) { return QDateTime::fromSecsSinceEpoch(s).toLocalTime(); }

}  // namespace qirvane
