#include "core/zakat/ramadan.h"

#include <QMutex>

#include <cmath>

namespace qirvane {

namespace {

constexpr double kDaysPerHijriYear = 354.367;
constexpr int kFirstTableYear = 1445;
constexpr int kLastTableYear = 1460;

const QDate kTable[] = {
    {2024, 3, 11}, {2025, 3, 1},   {2026, 2, 18},  {2027, 2, 8},   {2028, 1, 28},  {2029, 1, 16},
    {2030, 1, 5},  {2030, 12, 26}, {2031, 12, 15}, {2032, 12, 4},  {2033, 11, 23}, {2034, 11, 12},
    {2035, 11, 1}, {2036, 10, 21}, {2037, 10, 10}, {2038, 9, 29},
};

QMutex& overrideLock() {
  static QMutex m;
  return m;
}
QMap<int, QDate>& overrideMap() {
  static QMap<int, QDate> m;
  return m;
}

QDate tableDate(int year) { return kTable[year - kFirstTableYear]; }

}  // namespace

QString ZakatReminderSlot::tag() const {
  return QStringLiteral("zakat:") + QString::number(hijriYear) + u':' + QString::number(day);
}

QDate ramadanStart(int y) {
  {
    QMutexLocker lock(&overrideLock());
    const auto it = overrideMap().constFind(y);
    if (it != overrideMap().constEnd()) return *it;
  }
  if (y >= kFirstTableYear && y <= kLastTableYear) return tableDate(y);
  const int base = y <= kLastTableYear ? kFirstTableYear : kLastTableYear;
  const qint64 n = qint64(std::round((y - base) * kDaysPerHijriYear));  // halves away from zero
  return tableDate(base).addDays(n);
}

int nextRamadanYear(const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  for (int y = kFirstTableYear; y <= 1500; ++y)
    if (today < ramadanStart(y).addDays(30)) return y;
  return kLastTableYear;
}

std::optional<int> ramadanYearOn(const QDate& day) {
  if (!day.isValid()) return std::nullopt;
  for (int y = 1443; y <= 1480; ++y) {
    const QDate s = ramadanStart(y);
    if (s.year() > day.year() + 1) return std::nullopt;
    if (s.year() < day.year() - 1) continue;
    if (s <= day && day < s.addDays(30)) return y;
  }
  return std::nullopt;
}

QList<ZakatReminderSlot> upcomingZakatReminders(const QDateTime& now, int years) {
  QList<ZakatReminderSlot> out;
  const int first = nextRamadanYear(now);
  for (int y = first; y < first + years; ++y) {
    const QDate start = ramadanStart(y);
    for (int d : {1, 11, 21}) {
      const QDateTime due(start.addDays(d - 1), QTime(10, 0));
      if (due > now) out.append({d, due, y});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.dueAt < b.dueAt; });
  return out;
}

void setRamadanOverride(const Payload::Json& value) {
  QMap<int, QDate> next;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      bool ok = false;
      const int year = QString::fromStdString(it.key()).trimmed().toInt(&ok);
      if (!ok || year < 1440 || year > 1520) continue;
      const Payload::Json& v = it.value();
      const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>())
                                         : QString::fromStdString(v.dump());
      QDate date = QDate::fromString(text, Qt::ISODate);
      if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate).date();
      if (!date.isValid() || date.year() < 2020 || date.year() > 2100) continue;
      next.insert(year, date);
    }
  }
  QMutexLocker lock(&overrideLock());
  overrideMap() = std::move(next);
}

QMap<int, QDate> ramadanOverride() {
  QMutexLocker lock(&overrideLock());
  return overrideMap();
}

QString zakatRemindersPrefKey(const QString& businessId) { return QStringLiteral("zakat_reminders:") + businessId; }

bool zakatRemindersOnFrom(const std::optional<QString>& stored) { return !stored || *stored != QLatin1String("0"); }

bool isZakatTag(const std::optional<QString>& tag) {
  return tag && (*tag == QLatin1String("zakat") || tag->startsWith(QLatin1String("zakat:")));
}

}  // namespace qirvane
