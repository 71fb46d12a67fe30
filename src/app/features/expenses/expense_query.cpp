/*
 * Hashes a string set so that iteration order cannot matter.
 */
#include "features/expenses/expense_query.h"

namespace qirvane {

size_t expenseSetHash(const QSet<QString>& set) {
  size_t h = 17;
  for (const QString& s : set) h ^= qHash(s);
  return h;
}

}  // namespace qirvane
