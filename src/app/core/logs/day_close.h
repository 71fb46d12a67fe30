#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace qirvane {

// Money in and out through khata entries over a period, and how many changes made it.
struct DayCloseTotals {
  qint64 receivedPaisa = 0;
  qint64 givenPaisa = 0;
  int count = 0;
  qint64 netPaisa() const { return receivedPaisa - givenPaisa; }
  bool operator==(const DayCloseTotals&) const = default;
};

// One edit log as stored: its action and the entry's JSON before and after the change.
struct EditLogTexts {
  QString action;
  std::optional<QString> afterJson;
  std::optional<QString> beforeJson;
};

// One edit log with its states decoded (none when missing, not JSON, or not an object).
struct DayCloseRecord {
  QString action;
  std::optional<nlohmann::json> after;
  std::optional<nlohmann::json> before;
};

std::optional<nlohmann::json> decodeLogState(const std::optional<QString>& text);
DayCloseTotals foldDayClose(const std::vector<DayCloseRecord>& records);
DayCloseTotals dayCloseFromLogs(const std::vector<EditLogTexts>& logs);

// The periods of the change history, by position.
enum class LogPeriod { all, today, yesterday, thisWeek, thisMonth, custom };

// A time range [from, to); none is unbounded on that side.
struct LogRange {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  bool contains(const QDateTime& t) const { return (!from || *from <= t) && (!to || t < *to); }
};

// The range of a period in the shop's days (the computer's local days, as on every
// page). A custom period with either date missing is the whole history.
LogRange rangeFor(LogPeriod period, const QDateTime& now, const std::optional<QDate>& customStart = std::nullopt,
                  const std::optional<QDate>& customEnd = std::nullopt);

}  // namespace qirvane
