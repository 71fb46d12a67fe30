/*
 * Builds changed copies of a top-sales filter, counts how far it departs from the defaults, hashes
 * it and turns its period into dates. topWindow resolves the period text against the today it is
 * given. topPrevWindow sees just the two dates, so it recognises a year or a month by the window's
 * shape, not by the period. No function here reads the clock or changes a filter in place.
 */
#include "core/insights/top_products_filter.h"

#include <QHash>

#include <algorithm>

namespace qirvane {

QString topRankOrder(TopRank rank) {
  switch (rank) {
    case TopRank::qty:
      return QStringLiteral("qty");
    case TopRank::profit:
      return QStringLiteral("profit");
    case TopRank::money:
      break;
  }
  return QStringLiteral("money");
}

TopSalesFilter TopSalesFilter::copyWith(const Changes& c) const {
  TopSalesFilter f = *this;
  if (c.period) f.period = *c.period;
  // An absent date means "keep", so a custom date can be replaced here but not removed; narrowOnly
  // removes both.
  if (c.customFrom) f.customFrom = c.customFrom;
  if (c.customTo) f.customTo = c.customTo;
  if (c.rank) f.rank = *c.rank;
  if (c.folderId) f.folderId = c.folderId;
  if (c.folderName) f.folderName = c.folderName;
  if (c.folderIds) f.folderIds = *c.folderIds;
  if (c.supplierId) f.supplierId = c.supplierId;
  if (c.supplierName) f.supplierName = c.supplierName;
  if (c.bazaarOnly) f.bazaarOnly = *c.bazaarOnly;
  if (c.limit) f.limit = *c.limit;
  // The clear flags come after the assignments, so that clearing wins over a value passed in the
  // same call.
  if (c.clearFolder) {
    f.folderId.reset();
    f.folderName.reset();
    f.folderIds.clear();
  }
  if (c.clearSupplier) {
    f.supplierId.reset();
    f.supplierName.reset();
    f.bazaarOnly = false;
  }
  return f;
}

// Custom dates, names and folderIds are not counted by themselves. Period "week", bazaarOnly
// together with a supplierId, and limit 50 make 3.
int TopSalesFilter::activeCount() const {
  int n = 0;
  if (period != u"month") ++n;
  if (rank != TopRank::money) ++n;
  if (folderId) ++n;
  if (bazaarOnly || supplierId) ++n;
  if (limit != 25) ++n;
  return n;
}

TopSalesFilter TopSalesFilter::narrowOnly() const {
  TopSalesFilter f = *this;
  f.period = QStringLiteral("month");
  f.customFrom.reset();
  f.customTo.reset();
  return f;
}

TopSalesNarrowing TopSalesFilter::narrowing() const {
  TopSalesNarrowing n;
  n.bazaarOnly = bazaarOnly;
  n.folderIds = folderIds;
  n.supplierId = supplierId;
  return n;
}

// Must take in no field that operator== ignores, or equal filters could hash apart; hence no
// names. The has_value flags tell an absent id from an empty one.
size_t qHash(const TopSalesFilter& f, size_t seed) {
  return qHashMulti(seed, f.period, f.customFrom.value_or(QDate()), f.customFrom.has_value(), f.customTo.value_or(QDate()),
                    f.customTo.has_value(), int(f.rank), f.folderId.value_or(QString()), f.folderId.has_value(), f.folderIds,
                    f.supplierId.value_or(QString()), f.supplierId.has_value(), f.bazaarOnly, f.limit);
}

std::pair<QDate, QDate> topWindow(const TopSalesFilter& f, const QDate& today) {
  if (f.period == u"all") return {QDate(2015, 1, 1), today};
  if (f.period == u"today") return {today, today};
  // dayOfWeek is 1 on Monday, so a Wednesday (3) goes back two days to its Monday.
  if (f.period == u"week") return {today.addDays(-(today.dayOfWeek() - 1)), today};
  if (f.period == u"custom") return {f.customFrom.value_or(today), f.customTo.value_or(today)};
  // "month" and any unknown period text end here.
  return {QDate(today.year(), today.month(), 1), today};
}

std::pair<QDate, QDate> topPrevWindow(const std::pair<QDate, QDate>& window) {
  const auto& [from, to] = window;
  // Tested before the month case because a window within January fits both: 1 to 20 January is
  // compared with last January, not with December.
  if (from.month() == 1 && from.day() == 1 && from.year() == to.year()) {
    const int year = to.year() - 1;
    // 29 February 2024 becomes 28 February 2023.
    const int day = std::min(to.day(), QDate(year, to.month(), 1).daysInMonth());
    return {QDate(year, 1, 1), QDate(year, to.month(), day)};
  }
  if (from.day() == 1 && from.year() == to.year() && from.month() == to.month()) {
    const QDate prev = from.addMonths(-1);
    const int p = prev.daysInMonth();
    // A full month maps to a full month whatever the lengths: 1 to 30 April gives 1 to 31 March,
    // while 1 to 29 April gives 1 to 29 March.
    const int last = to.day() == to.daysInMonth() ? p : std::min(p, to.day());
    return {prev, QDate(prev.year(), prev.month(), last)};
  }
  // Both ends count, hence the 1: the 10th to the 16th is 7 days and is compared with the 3rd to
  // the 9th.
  const qint64 n = from.daysTo(to) + 1;
  return {from.addDays(-n), from.addDays(-1)};
}

}  // namespace qirvane
