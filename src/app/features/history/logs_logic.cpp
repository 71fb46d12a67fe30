/*
 * Turns a LogsFilters value into what the history page shows and asks for: a time window, the
 * feed's arguments, label text and the day-close totals. logsRange is the one source of the
 * window, so the list and the totals cover the same days. The caller passes the current time in,
 * and only entryLogTotalsOn touches a database, on the connection it is given.
 */
#include "features/history/logs_logic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/util/calendar.h"
#include "core//format/date_format.h"
#include "l10n/text_fields.h"

namespace qirvane {

// The match is exact and case-sensitive: "last7" gives thisWeek, while "Today" gives none.
std::optional<LogPeriod> logPeriodFromName(const QString& name) {
  if (name == u"all") return LogPeriod::all;
  if (name == u"today") return LogPeriod::today;
  if (name == u"yesterday") return LogPeriod::yesterday;
  if (name == u"last7") return LogPeriod::thisWeek;
  if (name == u"last30") return LogPeriod::thisMonth;
  if (name == u"custom") return LogPeriod::custom;
  return std::nullopt;
}

std::pair<QDate, QDate> logsRangeFromFields(const std::optional<QDate>& from, const std::optional<QDate>& to,
                                            const QDate& today) {
  const QDate start = from.value_or(QDate(2020, 1, 1));
  QDate end = to.value_or(today);
  // With no start and an end of 5 March 2019, the start is 1 January 2020 and the result is that
  // single day, never a reversed range.
  if (end < start) end = start;
  return {start, end};
}

QDate logsShopToday(const QDateTime& now) { return calendar::shopDay(now); }

LogRange logsRange(const LogsFilters& f, const QDateTime& now) {
  // customRange decides the window, not the two picked dates, which can be set while customRange
  // is empty, as after logsClearedFilters.
  if (f.customRange) return rangeFor(f.period, now, f.customRange->first, f.customRange->second);
  return rangeFor(f.period, now);
}

namespace {
QString logsDateText(const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); }
}  // namespace

// Reads the picked dates rather than customRange, so the label still names them after the strip
// has been cleared.
QString logsCustomLabel(const Strings& s, const LogsFilters& f) {
  if (f.customFrom && f.customTo) return logsDateText(*f.customFrom) + QStringLiteral(" – ") + logsDateText(*f.customTo);
  if (f.customFrom) return s[Txt::ledFrom] + QLatin1Char(' ') + logsDateText(*f.customFrom);
  if (f.customTo) return s[Txt::ledTo] + QLatin1Char(' ') + logsDateText(*f.customTo);
  return s[Txt::perCustom];
}

QString logsPeriodLabel(const Strings& s, const LogsFilters& f, LogPeriod period) {
  switch (period) {
    case LogPeriod::all: return s[Txt::pAll];
    case LogPeriod::today: return s[Txt::perToday];
    case LogPeriod::yesterday: return s[Txt::perYesterday];
    case LogPeriod::thisWeek: return s[Txt::perThisWeek];
    case LogPeriod::thisMonth: return s[Txt::perThisMonth];
    case LogPeriod::custom: return logsCustomLabel(s, f);
  }
  return {};
}

QString logsActionLabel(const Strings& s, const QString& action) {
  if (action == u"create") return s[Txt::apAdded];
  if (action == u"edit") return s[Txt::edited];
  if (action == u"delete") return s[Txt::apDeleted];
  if (action == u"restore") return s[Txt::restored];
  return action;
}

bool logsFiltersActive(const LogsFilters& f) {
  // Kept custom dates do not count as a filter on their own, and neither does an empty table list.
  return f.period != LogPeriod::all || f.actorUserId || f.action || f.party || (f.tables && !f.tables->isEmpty());
}

QString logsStripText(const Strings& s, const LogsFilters& f, const std::optional<QString>& me,
                      const QHash<QString, QString>& names) {
  QStringList parts;
  if (f.period != LogPeriod::all) parts << logsPeriodLabel(s, f, f.period);
  if (f.action) parts << logsActionLabel(s, *f.action);
  if (f.tables && f.tables->contains(QStringLiteral("cost_corrections")))
    parts << keyedText(s, "logOnlyRateFix", "Rate corrections");
  if (f.actorUserId) {
    if (me && *me == *f.actorUserId) parts << s[Txt::me];
    else {
      // An id missing from the map, for instance before the employees have been read, gives an
      // empty name and so the dash.
      const QString name = names.value(*f.actorUserId);
      parts << (name.isEmpty() ? QStringLiteral("—") : name);
    }
  }
  if (f.party) parts << f.party->name();
  return parts.join(QStringLiteral(" · "));
}

LogsFilters logsClearedFilters(const LogsFilters& f) {
  // Starting from a default value means a field added to LogsFilters is cleared unless it is
  // copied here.
  LogsFilters out;
  out.customFrom = f.customFrom;
  out.customTo = f.customTo;
  return out;
}

EditLogFeedArgs logsFeedArgs(const LogsFilters& f, const QDateTime& now, int limit, bool includeSuppliers) {
  EditLogFeedArgs a;
  const LogRange range = logsRange(f, now);
  a.from = range.from;
  a.to = range.to;
  a.action = f.action;
  a.actorUserId = f.actorUserId;
  // A customer without known entry ids gives an empty list, not none, because none would mean no
  // customer filter.
  if (f.party) a.entryIds = f.partyEntryIds.value_or(QStringList());
  a.targetTables = f.tables;
  a.includeSuppliers = includeSuppliers;
  a.limit = limit;
  return a;
}

QString logsMemberName(const db::BusinessMember& member) {
  const QJsonDocument doc = QJsonDocument::fromJson(member.permissionsJson().toUtf8());
  // Malformed JSON gives a null document instead of an exception, so it ends here too.
  if (!doc.isObject()) return QStringLiteral("—");
  const QJsonObject o = doc.object();
  const QJsonValue name = o.value(QStringLiteral("_name"));
  if (name.isString() && !name.toString().trimmed().isEmpty()) return name.toString().trimmed();
  const QJsonValue phone = o.value(QStringLiteral("_phone"));
  if (phone.isString()) return phone.toString();
  return QStringLiteral("—");
}

QStringList logsSelectAll(const QStringList& selected, const QStringList& filteredIds) {
  const QSet<QString> have(selected.begin(), selected.end());
  const QSet<QString> all(filteredIds.begin(), filteredIds.end());
  // With rows a, b, c, a selection of c, a, b is cleared, while a, b, x is replaced by a, b, c
  // although the counts match.
  if (!all.isEmpty() && have == all) return {};
  return filteredIds;
}

DayCloseTotals entryLogTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QString>& actorUserId,
                                const std::optional<QStringList>& entryIds, const std::optional<QDateTime>& from,
                                const std::optional<QDateTime>& to) {
  // A customer with no entries has zero totals; answering here also keeps an empty IN list out of
  // the SQL.
  if (entryIds && entryIds->isEmpty()) return dayCloseFromLogs({});
  query::Binds b;
  // Each condition added below appends its bind values at the same moment, so the values stay in
  // the order of the question marks.
  QString sql = QStringLiteral("SELECT action, after_json, before_json FROM edit_logs WHERE business_id = ? AND table_name = 'entries'");
  b.values << businessId;
  if (from) {
    sql += QStringLiteral(" AND at >= ?");
    b.values << from->toSecsSinceEpoch();
  }
  if (to) {
    // The end is exclusive: a log written exactly at midnight falls in the window that starts
    // there, not also in the one before.
    sql += QStringLiteral(" AND at < ?");
    b.values << to->toSecsSinceEpoch();
  }
  if (actorUserId) {
    sql += QStringLiteral(" AND actor_user_id = ?");
    b.values << *actorUserId;
  }
  if (entryIds) {
    sql += QStringLiteral(" AND entry_id IN (") + query::placeholders(entryIds->size()) + QLatin1Char(')');
    for (const QString& id : *entryIds) b.values << id;
  }
  std::vector<EditLogTexts> texts;
  const QList<EditLogTexts> rows = query::queryMapped<EditLogTexts>(
      c, sql, [](const sqlite::Statement& s) { return EditLogTexts{s.text(0), s.optText(1), s.optText(2)}; }, b);
  texts.assign(rows.begin(), rows.end());
  return dayCloseFromLogs(texts);
}

LogsSelection logsSelectAllFrom(const QStringList& selected, const QStringList& filteredIds) {
  LogsSelection out;
  out.ids = logsSelectAll(selected, filteredIds);
  out.set = QSet<QString>(out.ids.begin(), out.ids.end());
  return out;
}

}  // namespace qirvane
