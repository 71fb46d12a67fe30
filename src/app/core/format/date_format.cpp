/*
 * Builds each text from the date and time fields directly, padding through one two-digit helper,
 * so the system locale has no say except in formatSystemClock. The short forms give an empty text
 * for an invalid date, while formatDate writes zeros.
 */
#include "core/format/date_format.h"

#include <QLocale>
#include <QRegularExpression>

namespace qirvane {

namespace date_format_detail {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Expects 0 to 99: 5 gives "05". A larger value would not yield a digit in the tens place.
void put2(QString& out, int v) {
  out += QChar(u'0' + v / 10);
  out += QChar(u'0' + v % 10);
}

}  // namespace date_format_detail

QString formatDate(const QDateTime& time) {
  const QDate d = time.date();
  QString out;
  out.reserve(10);
  date_format_detail::put2(out, d.day());
  out += u'/';
  date_format_detail::put2(out, d.month());
  out += u'/';
  out += QString::number(d.year()).rightJustified(4, u'0');
  return out;
}

QString formatDateShort(const QDateTime& time) {
  const QDate d = time.date();
  // An invalid date has month 0: it has no short form.
  if (!d.isValid()) return {};
  return QString::number(d.day()) + u' ' + QLatin1String(date_format_detail::kMonths[d.month() - 1]);
}

QString formatDateShortYear(const QDateTime& time) {
  if (!time.date().isValid()) return {};
  return formatDateShort(time) + u' ' + QString::number(time.date().year()).rightJustified(4, u'0');
}

QString formatClock(const QDateTime& time, bool twentyFourHour) {
  const QTime t = time.time();
  QString out;
  out.reserve(8);
  if (twentyFourHour) {
    date_format_detail::put2(out, t.hour());
    out += u':';
    date_format_detail::put2(out, t.minute());
    return out;
  }
  // Hours 0 and 12 both show as 12: 0:05 is "12:05 AM", 12:05 is "12:05 PM" and 15:05 is "3:05
  // PM".
  const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  out += QString::number(h12);
  out += u':';
  date_format_detail::put2(out, t.minute());
  out += t.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM");
  return out;
}

QString formatSystemClock(const QTime& time) {
  const QLocale system = QLocale::system();
  QString format = system.timeFormat(QLocale::ShortFormat);
  // Takes the separator along with the seconds, so "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP"
  // becomes "h:mm AP".
  static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}(\\.z+)?"));
  format.remove(seconds);
  return system.toString(time, format.trimmed());
}

}  // namespace qirvane
