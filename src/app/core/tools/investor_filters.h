#pragma once
// The investor area's two filters: the ledger lines of one investor (date window, kind
// group, amount range, order) and the investors themselves (working or sleeping,
// status, order, and the window of the period figures), with the figures of the lines
// inside a window. Pure values: no database, no clock.
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace qirvane {

enum class InvestorKindGroup { all, investment, profit, moneyIn, moneyOut };

// Whether a stored kind belongs to the group; `all` takes unknown kinds too.
bool investorKindInGroup(const QString& kind, InvestorKindGroup group);
// Local calendar days, both ends included; an absent bound admits everything.
bool investorInWindow(const QDateTime& date, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

struct InvestorTxnFilterChanges {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  std::optional<InvestorKindGroup> group;
  std::optional<qint64> minPaisa;
  std::optional<qint64> maxPaisa;
  std::optional<QString> sort;
  bool clearDates = false;    // empties both dates (before `from`/`to` above apply)
  bool clearAmounts = false;  // empties both amounts (before `minPaisa`/`maxPaisa` apply)
};

struct InvestorTxnFilter {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  InvestorKindGroup group = InvestorKindGroup::all;
  std::optional<qint64> minPaisa;
  std::optional<qint64> maxPaisa;
  QString sort = QStringLiteral("newest");

  InvestorTxnFilter copyWith(const InvestorTxnFilterChanges& c) const;
  bool active() const;
  // A kind group or an amount bound; dates and order do not count.
  bool narrowed() const;
  // One each for a date window, a kind group, an amount range and an order other than newest.
  int activeCount() const;
  bool operator==(const InvestorTxnFilter&) const = default;
};

struct InvestorFilterLine {
  QString kind;
  qint64 amountPaisa = 0;
  QDateTime date;
  std::optional<QString> note;
};

struct InvestorPeriod {
  qint64 moneyInPaisa = 0;
  qint64 moneyOutPaisa = 0;
  qint64 profitAddedPaisa = 0;
  qint64 lineCount = 0;
  bool operator==(const InvestorPeriod&) const = default;
};

// The figures of all the lines given (callers keep the window's lines first).
InvestorPeriod investorPeriodOf(const QList<InvestorFilterLine>& lines);

bool investorTxnPasses(const InvestorFilterLine& line, const InvestorTxnFilter& filter);
// Whether `a` comes before `b` in the filter's order.
bool investorTxnBefore(const InvestorFilterLine& a, const InvestorFilterLine& b, const QString& sort);

template <typename T>
QList<T> applyInvestorTxnFilter(const QList<T>& items, const InvestorTxnFilter& filter,
                                const std::function<InvestorFilterLine(const T&)>& lineOf) {
  QList<std::pair<InvestorFilterLine, T>> kept;
  for (const T& item : items) {
    InvestorFilterLine line = lineOf(item);
    if (investorTxnPasses(line, filter)) kept.append({std::move(line), item});
  }
  std::stable_sort(kept.begin(), kept.end(), [&filter](const auto& a, const auto& b) {
    return investorTxnBefore(a.first, b.first, filter.sort);
  });
  QList<T> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.append(std::move(k.second));
  return out;
}

enum class InvestorListStatus { all, owed, hasMoney, settled };

struct InvestorListFilterChanges {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  std::optional<std::optional<bool>> workingOnly;  // set to none: both kinds of partner
  std::optional<InvestorListStatus> status;
  std::optional<QString> sort;
  bool clearDates = false;
};

struct InvestorListFilter {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  std::optional<bool> workingOnly;
  InvestorListStatus status = InvestorListStatus::all;
  QString sort = QStringLiteral("name");

  InvestorListFilter copyWith(const InvestorListFilterChanges& c) const;
  bool active() const;
  // One each for a date window, a kind of partner, a status and an order other than name.
  int activeCount() const;
  bool operator==(const InvestorListFilter&) const = default;
};

// What the list filter reads of one investor.
struct InvestorFilterRow {
  QString name;
  bool working = false;
  qint64 capitalPaisa = 0;
  qint64 duePaisa = 0;
  QDateTime createdAt;
};

bool investorRowPasses(const InvestorFilterRow& row, const InvestorListFilter& filter);
bool investorRowBefore(const InvestorFilterRow& a, const InvestorFilterRow& b, const QString& sort);

template <typename T>
QList<T> applyInvestorListFilter(const QList<T>& items, const InvestorListFilter& filter,
                                 const std::function<InvestorFilterRow(const T&)>& rowOf) {
  QList<std::pair<InvestorFilterRow, T>> kept;
  for (const T& item : items) {
    InvestorFilterRow row = rowOf(item);
    if (investorRowPasses(row, filter)) kept.append({std::move(row), item});
  }
  std::stable_sort(kept.begin(), kept.end(), [&filter](const auto& a, const auto& b) {
    return investorRowBefore(a.first, b.first, filter.sort);
  });
  QList<T> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.append(std::move(k.second));
  return out;
}

}  // namespace qirvane
