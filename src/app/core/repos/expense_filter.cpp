/*
 * Turns a filter into the stable value that equality and hashing need, lays partial changes onto
 * it and counts the settings that differ from the defaults. copyWith ends in normalized, so
 * filters with the same categories picked in another order compare equal and hash alike. The
 * search scope hashes its sets without regard to order, but its day ranges in sequence.
 */
#include "core/repos/expense_filter.h"

#include <QHash>

#include <algorithm>

namespace qirvane {

ExpenseFilter ExpenseFilter::normalized() const {
  ExpenseFilter f = *this;
  f.categoryIds.sort();
  f.categoryIds.removeDuplicates();
  return f;
}

// Clears run after the values are set, so a clear wins when a change carries both. Status has no
// entry in Changes and is carried over.
ExpenseFilter ExpenseFilter::copyWith(const Changes& c) const {
  ExpenseFilter f = *this;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.periodKey) f.periodKey = *c.periodKey;
  if (c.categoryIds) f.categoryIds = *c.categoryIds;
  if (c.walletId) f.walletId = c.walletId;
  if (c.paidBy) f.paidBy = c.paidBy;
  if (c.createdBy) f.createdBy = c.createdBy;
  if (c.minPaisa) f.minPaisa = c.minPaisa;
  if (c.maxPaisa) f.maxPaisa = c.maxPaisa;
  if (c.includePersonal) f.includePersonal = *c.includePersonal;
  if (c.sort) f.sort = *c.sort;
  if (c.query) f.query = *c.query;
  if (c.clearDates) {
    f.from.reset();
    f.to.reset();
    f.periodKey.clear();
  }
  if (c.clearCategories) f.categoryIds.clear();
  if (c.clearWallet) f.walletId.reset();
  if (c.clearPaidBy) f.paidBy.reset();
  if (c.clearCreatedBy) f.createdBy.reset();
  if (c.clearAmounts) {
    f.minPaisa.reset();
    f.maxPaisa.reset();
  }
  return f.normalized();
}

bool ExpenseFilter::active() const { return activeCount() > 0; }

// The dates count once as a pair, and so do the amounts: from, to and minPaisa set give 2. The
// query is not counted.
int ExpenseFilter::activeCount() const {
  return int(from || to) + int(!categoryIds.isEmpty()) + int(walletId.has_value()) + int(paidBy.has_value()) +
         int(createdBy.has_value()) + int(status != QLatin1String("all")) + int(minPaisa || maxPaisa) +
         int(includePersonal) + int(sort != QLatin1String("newest"));
}

size_t ExpenseFilter::hash(size_t seed) const {
  auto ms = [](const std::optional<QDateTime>& t) { return t ? t->toMSecsSinceEpoch() : qint64(-1); };
  return qHashMulti(seed, ms(from), ms(to), periodKey, categoryIds.join(QLatin1Char('\x1f')), walletId.value_or(QString()),
                    paidBy.value_or(QString()), createdBy.value_or(QString()), status, minPaisa.value_or(-1),
                    maxPaisa.value_or(-1), includePersonal, sort, query);
}

size_t ExpenseSearchScope::hash(size_t seed) const {
  // QSet leaves its walking order open, and equal sets must hash alike; XOR gives the same result
  // in whichever order the values come.
  auto setHash = [](const QSet<QString>& s) {
    size_t h = 17;
    for (const auto& v : s) h ^= qHash(v);
    return h;
  };
  size_t ranges = 0;
  for (const auto& [a, b] : dayRanges) ranges = qHashMulti(ranges, a.toMSecsSinceEpoch(), b.toMSecsSinceEpoch());
  return qHashMulti(seed, setHash(categoryIds), setHash(walletIds), setHash(memberIds), ranges);
}

}  // namespace qirvane
