#include "core/util/time_util.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <ctime>

#include "core/util/local_zone.h"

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
  // The usual case by arithmetic from the instant: one conversion to the epoch and no
  // UTC copy of the date-time (every pushed time goes through here).
  if (t.isValid()) {
    const qint64 ms = t.toMSecsSinceEpoch();
    qint64 days = ms / 86400000;
    qint64 rem = ms % 86400000;
    if (rem < 0) {
      rem += 86400000;
      --days;
    }
    const QDate d = QDate::fromJulianDay(days + 2440588);  // 1970-01-01
    if (d.year() >= 0 && d.year() <= 9999) {
      char buf[24];
      auto put = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) buf[at + i] = char('0' + value % 10);
      };
      const int msOfDay = int(rem);
      put(0, d.year(), 4);
      buf[4] = '-';
      put(5, d.month(), 2);
      buf[7] = '-';
      put(8, d.day(), 2);
      buf[10] = 'T';
      put(11, msOfDay / 3600000, 2);
      buf[13] = ':';
      put(14, msOfDay / 60000 % 60, 2);
      buf[16] = ':';
      put(17, msOfDay / 1000 % 60, 2);
      buf[19] = '.';
      put(20, msOfDay % 1000, 3);
      buf[23] = 'Z';
      return QString::fromLatin1(buf, 24);
    }
  }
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
QDate dayOfStoredMidnight(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  if (local == local.date().startOfDay()) return local.date();
  return t.toUTC().addSecs(12 * 3600).date();
}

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
  // Qt takes offsets up to 14 hours; past that the time would be invalid and read as
  // the epoch, so such a text is not a time.
  const QDateTime zoned(day, time, QTimeZone(sign * (zh * 3600 + zm * 60)));
  if (!zoned.isValid()) return std::nullopt;
  return zoned;
}

std::optional<qint64> isoZonedMillis(std::string_view s) {
  // yyyy-MM-ddTHH:mm is 16 characters; the shortest zone is one more.
  if (s.size() < 17) return std::nullopt;
  size_t i = 0;
  auto digits = [&](size_t n, int& out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
      const char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    i += n;
    return true;
  };
  auto sep = [&](char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  };
  int y, mo, d, hh, mm, ss = 0, ms = 0;
  if (!digits(4, y) || !sep('-') || !digits(2, mo) || !sep('-') || !digits(2, d)) return std::nullopt;
  if (i >= s.size() || (s[i] != 'T' && s[i] != 't' && s[i] != ' ')) return std::nullopt;
  ++i;
  if (!digits(2, hh) || !sep(':') || !digits(2, mm)) return std::nullopt;
  if (sep(':')) {
    if (!digits(2, ss)) return std::nullopt;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      const size_t from = i;
      int scale = 100;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (scale > 0) ms += (s[i] - '0') * scale;  // milliseconds: the first three digits
        scale /= 10;
        ++i;
      }
      if (i == from) return std::nullopt;
    }
  }
  if (i >= s.size()) return std::nullopt;  // no zone: local time
  int offset = 0;
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
  } else if (s[i] == '+' || s[i] == '-') {
    const int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int zh = 0, zm = 0;
    if (!digits(2, zh)) return std::nullopt;
    if (i < s.size()) {
      sep(':');
      if (!digits(2, zm)) return std::nullopt;
    }
    if (zh > 23 || zm > 59 || zh * 60 + zm > 14 * 60) return std::nullopt;  // as the lenient parser
    offset = sign * (zh * 3600 + zm * 60);
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;  // 24:00 and the like: the lenient parser
  const QDate date(y, mo, d);
  if (!date.isValid()) return std::nullopt;
  const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
  return ((days * 24 + hh) * 60 + mm) * 60000 + qint64(ss) * 1000 + ms - qint64(offset) * 1000;
}

qint64 toUnixSeconds(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  // floor, not truncate: -500 ms is -1 s
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime fromUnixSeconds(qint64 s) { return QDateTime::fromSecsSinceEpoch(s).toLocalTime(); }

void readLocalZoneOnce() {
#if defined(__GLIBC__)
  if (qEnvironmentVariableIsSet("TZ")) return;
  if (!QFileInfo::exists(QStringLiteral("/etc/localtime"))) return;
  qputenv("TZ", ":/etc/localtime");
  tzset();
#endif
}

}  // namespace qirvane
