#include "core/logs/day_close.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/util/calendar.h"

namespace qirvane {

namespace day_close_detail {

bool hasSettlement(const std::optional<nlohmann::json>& state) {
  if (!state) return false;
  auto it = state->find("settlement");
  return it != state->end() && !it->is_null();
}

struct Money {
  bool received = false;
  qint64 amount = 0;
};

Money readMoney(const std::optional<nlohmann::json>& state) {
  Money m;
  if (!state) return m;
  auto type = state->find("type");
  m.received = type != state->end() && type->is_string() && type->get_ref<const std::string&>() == "received";
  auto amount = state->find("amount_paisa");
  if (amount != state->end()) {
    if (amount->is_number_unsigned()) {
      // Beyond the signed range an amount is not a real one; like an out-of-range real, 0.
      const auto u = amount->get<std::uint64_t>();
      if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) m.amount = qint64(u);
    } else if (amount->is_number_integer()) {
      m.amount = amount->get<qint64>();
    }
    else if (amount->is_number_float()) {
      const double v = amount->get<double>();
      if (std::isfinite(v) && std::fabs(v) < 9.2e18) m.amount = qint64(std::trunc(v));
    }
  }
  return m;
}

// Adds or takes the amount, saturating at the ends of the range: the logs come from
// other devices, and no stored amount may make the sum overflow.
void apply(DayCloseTotals& t, const Money& m, int sign) {
  qint64& total = m.received ? t.receivedPaisa : t.givenPaisa;
  qint64 result = 0;
  const bool overflow = sign > 0 ? __builtin_add_overflow(total, m.amount, &result)
                                 : __builtin_sub_overflow(total, m.amount, &result);
  if (!overflow) total = result;
  else total = (sign > 0) == (m.amount > 0) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace day_close_detail

std::optional<nlohmann::json> decodeLogState(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QByteArray utf8 = text->toUtf8();
  auto j = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

DayCloseTotals foldDayClose(const std::vector<DayCloseRecord>& records) {
  DayCloseTotals t;
  for (const auto& r : records) {
    if (day_close_detail::hasSettlement(r.after) || day_close_detail::hasSettlement(r.before)) continue;
    const auto& primary = r.after ? r.after : r.before;
    if (r.action == u"create" || r.action == u"restore") {
      day_close_detail::apply(t, day_close_detail::readMoney(primary), +1);
    } else if (r.action == u"delete") {
      day_close_detail::apply(t, day_close_detail::readMoney(primary), -1);
    } else if (r.action == u"edit") {
      day_close_detail::apply(t, day_close_detail::readMoney(r.before), -1);
      day_close_detail::apply(t, day_close_detail::readMoney(r.after), +1);
    }
    ++t.count;
  }
  return t;
}

DayCloseTotals dayCloseFromLogs(const std::vector<EditLogTexts>& logs) {
  std::vector<DayCloseRecord> records;
  records.reserve(logs.size());
  for (const auto& l : logs) records.push_back({l.action, decodeLogState(l.afterJson), decodeLogState(l.beforeJson)});
  return foldDayClose(records);
}

LogRange rangeFor(LogPeriod period, const QDateTime& now, const std::optional<QDate>& customStart,
                  const std::optional<QDate>& customEnd) {
  // The shop's days, the same the Day Book and the other pages count in; each bound is
  // a day's own start, so a day across a clock change is still one day.
  const QDate today = calendar::shopDay(now);
  const auto start = [](const QDate& d) { return calendar::shopDayStart(d); };
  switch (period) {
    case LogPeriod::all: return {};
    case LogPeriod::today: return {start(today), start(today.addDays(1))};
    case LogPeriod::yesterday: return {start(today.addDays(-1)), start(today)};
    case LogPeriod::thisWeek: return {start(today.addDays(-6)), start(today.addDays(1))};
    case LogPeriod::thisMonth: return {start(today.addDays(-29)), start(today.addDays(1))};
    case LogPeriod::custom:
      if (!customStart || !customEnd) return {};
      return {start(*customStart), start(customEnd->addDays(1))};
  }
  return {};
}

}  // namespace qirvane
