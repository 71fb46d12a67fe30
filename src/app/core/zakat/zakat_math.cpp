#include "core/zakat/zakat_math.h"

#include "core/repos/zakat_repo.h"

namespace qirvane {

namespace {
constexpr int kZakatRateBp = 250;
}

QString zakatRateLabel() {
  QString cents = QStringLiteral("%1").arg(kZakatRateBp % 100, 2, 10, QLatin1Char('0'));
  if (cents.endsWith(u'0')) cents.chop(1);
  return QString::number(kZakatRateBp / 100) + u'.' + cents + u'%';
}

ZakatToday zakatTodayOf(bool owner, const std::optional<qint64>& appWorth, bool customLoaded,
                        const std::optional<qint64>& custom) {
  if (!owner) return {0, false, 0, 0};
  ZakatToday t;
  t.appWorth = appWorth;
  if (!customLoaded) return t;
  t.custom = custom.has_value();
  t.shown = custom ? custom : appWorth;
  if (t.shown) t.zakat = zakatDueFor(*t.shown);
  return t;
}

std::optional<qint64> zakatWorthFrom(const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 v = stored->toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace qirvane
