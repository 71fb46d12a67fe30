#pragma once
// The business history's filters and the rules around them, without widgets: the
// period window in the shop's days, the labels of the filter strip, the feed's query,
// the member names and "Select all".
#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/social_queries.h"
#include "core/l10n/strings.h"
#include "core/logs/day_close.h"
#include "db/tables/business_members.h"
#include "db/tables/parties.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

struct LogsFilters {
  LogPeriod period = LogPeriod::all;
  std::optional<std::pair<QDate, QDate>> customRange;
  std::optional<QDate> customFrom, customTo;  // the dates picked, kept when the strip clears
  std::optional<QString> actorUserId;
  std::optional<QString> action;
  std::optional<QStringList> tables;
  std::optional<db::Party> party;
  std::optional<QStringList> partyEntryIds;
  bool operator==(const LogsFilters&) const = default;
};

// "all", "today", "yesterday", "last7", "last30", "custom"; none for any other text.
std::optional<LogPeriod> logPeriodFromName(const QString& name);
// A custom range: from (or 1 January 2020) to `to` (or today); an end before the
// start is the start day alone.
std::pair<QDate, QDate> logsRangeFromFields(const std::optional<QDate>& from, const std::optional<QDate>& to,
                                            const QDate& today);
// The shop's day at `now` (the computer's local day), the day the windows count in,
// as on every other page.
QDate logsShopToday(const QDateTime& now);
// The window the list shows (the shop's days).
LogRange logsRange(const LogsFilters& f, const QDateTime& now);
QString logsCustomLabel(const Strings& s, const LogsFilters& f);
QString logsPeriodLabel(const Strings& s, const LogsFilters& f, LogPeriod period);
// "Added", "Edited", "Deleted", "Restored"; any other action as it is.
QString logsActionLabel(const Strings& s, const QString& action);
bool logsFiltersActive(const LogsFilters& f);
// The strip's text: period · action · rate corrections · employee · customer.
QString logsStripText(const Strings& s, const LogsFilters& f, const std::optional<QString>& me,
                      const QHash<QString, QString>& names);
// The strip's close: every filter off, the picked dates kept.
LogsFilters logsClearedFilters(const LogsFilters& f);
// The feed's query for these filters.
EditLogFeedArgs logsFeedArgs(const LogsFilters& f, const QDateTime& now, int limit, bool includeSuppliers);
// A member's display name: "_name" trimmed, else "_phone", else "—".
QString logsMemberName(const db::BusinessMember& member);
// "Select all": when the selection already holds exactly the filtered rows, none;
// otherwise the filtered rows' ids in feed order. Sets of ids are compared, not counts.
QStringList logsSelectAll(const QStringList& selected, const QStringList& filteredIds);

// The day-close totals of the entry logs of a window, an employee and a customer's entry
// ids (none: every entry; empty: nothing), read on a given connection (a background
// read's): only the action and the two states of each row are read.
DayCloseTotals entryLogTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QString>& actorUserId,
                                const std::optional<QStringList>& entryIds, const std::optional<QDateTime>& from,
                                const std::optional<QDateTime>& to);

// "Select all" worked out off the UI thread: the new selection in feed order and as a set.
struct LogsSelection {
  QStringList ids;
  QSet<QString> set;
  bool operator==(const LogsSelection&) const = default;
};
LogsSelection logsSelectAllFrom(const QStringList& selected, const QStringList& filteredIds);

}  // namespace qirvane
