/*
 * Holds plain values that compare field by field; the filter and the scope can also be hashed. A
 * filter is changed by handing a Changes to copyWith, which returns a new filter and leaves the
 * old one as it was. The totals have equality only, enough to tell whether a fresh result differs
 * from the last.
 */
#pragma once
// The expense list's filter and the resolved search scope; both key cached queries.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace qirvane {

struct ExpenseFilter {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  QString periodKey;
  // Equality compares this list in order, so {b, a} and {a, b} are different keys until
  // normalized() has run. Assigning the field directly skips that step.
  QStringList categoryIds;  // unique, ascending
  std::optional<QString> walletId;
  std::optional<QString> paidBy;
  std::optional<QString> createdBy;
  QString status = QStringLiteral("all");
  std::optional<qint64> minPaisa;
  std::optional<qint64> maxPaisa;
  bool includePersonal = false;
  QString sort = QStringLiteral("newest");
  QString query;

  // Sorts the category ids and drops repeats.
  ExpenseFilter normalized() const;

  // An unset optional keeps the present value, so it cannot ask for a field to be emptied; the
  // clear flags do that.
  struct Changes {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<QString> periodKey;
    std::optional<QStringList> categoryIds;
    std::optional<QString> walletId;
    std::optional<QString> paidBy;
    std::optional<QString> createdBy;
    std::optional<qint64> minPaisa;
    std::optional<qint64> maxPaisa;
    std::optional<bool> includePersonal;
    std::optional<QString> sort;
    std::optional<QString> query;
    bool clearDates = false;
    bool clearCategories = false;
    bool clearWallet = false;
    bool clearPaidBy = false;
    bool clearCreatedBy = false;
    bool clearAmounts = false;
  };
  ExpenseFilter copyWith(const Changes& c) const;
  bool active() const;
  int activeCount() const;
  friend bool operator==(const ExpenseFilter&, const ExpenseFilter&) = default;
  friend size_t qHash(const ExpenseFilter& f, size_t seed = 0) { return f.hash(seed); }
  size_t hash(size_t seed) const;
};

struct ExpenseSearchScope {
  QSet<QString> categoryIds;
  QSet<QString> walletIds;
  QSet<QString> memberIds;
  QList<std::pair<QDateTime, QDateTime>> dayRanges;  // start inclusive, end exclusive
  friend bool operator==(const ExpenseSearchScope&, const ExpenseSearchScope&) = default;
  friend size_t qHash(const ExpenseSearchScope& s, size_t seed = 0) { return s.hash(seed); }
  size_t hash(size_t seed) const;
};

struct ExpenseTotals {
  qint64 count = 0;
  qint64 duePaisa = 0;
  qint64 paidPaisa = 0;
  qint64 personalPaisa = 0;
  friend bool operator==(const ExpenseTotals&, const ExpenseTotals&) = default;
};

}  // namespace qirvane
