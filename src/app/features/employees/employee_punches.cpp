/*
 * Turns the stored text of a day's in and out times into sessions and back, and works out minutes
 * and display words from them. parsePunches and encodePunches are a pair: a session written by one
 * is read by the other, with times as local wall time to the millisecond. The total counts only
 * sessions that have an out, so a day still running adds nothing for its open stretch.
 */
#include "features/employees/employee_punches.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/l10n/strings.h"

namespace qirvane {

namespace {
std::optional<QDateTime> punchTime(const QJsonValue& v) {
  QString text;
  if (v.isString()) text = v.toString();
  else if (v.isDouble()) text = QString::number(v.toDouble());
  else if (v.isBool()) text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  else return std::nullopt;
  text = text.trimmed();
  // Fractions longer than milliseconds are cut to them.
  static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
  text.replace(fraction, QStringLiteral("\\1"));
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) return std::nullopt;
  return at.toLocalTime();
}
// Carries no zone offset, so punchTime reads the text back as local time.
QString punchText(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
}  // namespace

QList<PunchSession> parsePunches(const std::optional<QString>& text, const std::optional<QDateTime>& inAt,
                                 const std::optional<QDateTime>& outAt) {
  QList<PunchSession> out;
  if (text && !text->trimmed().isEmpty()) {
    const QJsonDocument doc = QJsonDocument::fromJson(text->trimmed().toUtf8());
    if (doc.isArray())
      for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        const auto in = punchTime(o.value(QLatin1String("i")));
        if (!in) continue;
        out.append({*in, punchTime(o.value(QLatin1String("o")))});
      }
  }
  // The fallback also serves a list whose elements were all unreadable; one readable session is
  // enough to ignore `inAt` and `outAt`.
  if (!out.isEmpty() || !inAt) return out;
  return {PunchSession{inAt->toLocalTime(), outAt ? std::optional<QDateTime>(outAt->toLocalTime()) : std::nullopt}};
}

std::optional<QString> encodePunches(const QList<PunchSession>& sessions) {
  if (sessions.isEmpty()) return std::nullopt;
  QJsonArray a;
  for (const PunchSession& p : sessions) {
    QJsonObject o;
    o.insert(QStringLiteral("i"), punchText(p.in));
    // An open session has no "o" key at all, which punchTime reads back as none.
    if (p.out) o.insert(QStringLiteral("o"), punchText(*p.out));
    a.append(o);
  }
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

PunchTotal totalOfPunches(const QList<PunchSession>& sessions, qint64 dailyMinutes) {
  qint64 sum = 0;
  // Each stretch is cut to whole minutes before adding: two of 90 seconds give 2 minutes, not 3.
  for (const PunchSession& p : sessions)
    if (p.out) sum += p.in.secsTo(*p.out) / 60;
  if (dailyMinutes < 1) dailyMinutes = 480;
  if (sum < 0) sum = 0;
  // With 480 daily minutes, 540 gives 480 regular and 60 overtime.
  return {qMin(sum, dailyMinutes), sum > dailyMinutes ? sum - dailyMinutes : 0};
}

// In at 22:00 and out at 06:00 the same day moves the out to the next morning; equal times stay as
// they are.
QDateTime closePunchAt(const QDateTime& in, const QDateTime& out) {
  return out < in ? out.addSecs(86400) : out;
}

QString punchHhmm(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("HH:mm")); }

QString employeeHoursWord(const Strings& s, qint64 minutes) {
  const qint64 hours = minutes / 60;
  qint64 rest = minutes % 60;
  if (rest < 0) rest = -rest;
  const QString unit = keyedText(s, "empHoursShort", "h");
  if (hours == 0) return QString::number(rest) + QLatin1Char('m');
  if (rest == 0) return QString::number(hours) + unit;
  return QString::number(hours) + unit + QLatin1Char(' ') + QString::number(rest) + QLatin1Char('m');
}

}  // namespace qirvane
