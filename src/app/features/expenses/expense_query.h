#pragma once
// The key of the expense lists and totals: two screens that build equal queries share
// one read. Sets compare and hash without regard to the order they were filled in.
#include <QSet>
#include <QString>

#include "core/repos/expense_filter.h"

namespace qirvane {

// 17 XOR the hash of every member: the same for the same members in any order.
size_t expenseSetHash(const QSet<QString>& set);

struct ExpenseQuery {
  QString bizId;
  ExpenseFilter filter;
  int limit = 50;
  QSet<QString> personalIds;
  QSet<QString> hideIds;
  ExpenseSearchScope scope;
  friend bool operator==(const ExpenseQuery&, const ExpenseQuery&) = default;
  friend size_t qHash(const ExpenseQuery& q, size_t seed = 0) {
    return qHashMulti(seed, q.bizId, q.filter, q.limit, expenseSetHash(q.personalIds), expenseSetHash(q.hideIds),
                      q.scope);
  }
};

}  // namespace qirvane
