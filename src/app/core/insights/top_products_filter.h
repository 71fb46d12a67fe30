#pragma once
// Which sales the top products screen looks at and how it ranks them: the window,
// the ranking measure, a folder or supplier narrowing and the list length. A value
// type: it keys the cached top-sales figures, so it compares and hashes by value.
// Also the window a filter covers and the earlier window it is compared with.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/db/queries/insight_queries.h"

namespace qirvane {

enum class TopRank { money, qty, profit };
// The order text the top-products read takes: "money", "qty", "profit".
QString topRankOrder(TopRank rank);

struct TopSalesFilter {
  QString period = QStringLiteral("month");  // "today", "week", "month", "all", "custom"
  std::optional<QDate> customFrom;
  std::optional<QDate> customTo;
  TopRank rank = TopRank::money;
  std::optional<QString> folderId;
  std::optional<QString> folderName;
  QStringList folderIds;  // the folder and every folder beneath it
  std::optional<QString> supplierId;
  std::optional<QString> supplierName;
  bool bazaarOnly = false;  // wins over supplierId
  int limit = 25;

  // Absent fields keep their value; the two flags empty their group whatever else is
  // passed for it (the folder's id, name and ids; the supplier's id, name and bazaar).
  struct Changes {
    std::optional<QString> period;
    std::optional<QDate> customFrom, customTo;
    std::optional<TopRank> rank;
    std::optional<QString> folderId, folderName;
    std::optional<QStringList> folderIds;
    std::optional<QString> supplierId, supplierName;
    std::optional<bool> bazaarOnly;
    std::optional<int> limit;
    bool clearFolder = false;
    bool clearSupplier = false;
  };
  TopSalesFilter copyWith(const Changes& c) const;
  // The parts that differ from the default: period, rank, folder, supplier or bazaar
  // (one together), limit.
  int activeCount() const;
  bool active() const { return activeCount() > 0; }
  // Period "month" without custom dates; the narrowing, rank and limit kept.
  TopSalesFilter narrowOnly() const;
  // What the sale-line reads are narrowed by.
  TopSalesNarrowing narrowing() const;

  // The names take no part.
  friend bool operator==(const TopSalesFilter& a, const TopSalesFilter& b) {
    return a.period == b.period && a.customFrom == b.customFrom && a.customTo == b.customTo && a.rank == b.rank &&
           a.folderId == b.folderId && a.folderIds == b.folderIds && a.supplierId == b.supplierId &&
           a.bazaarOnly == b.bazaarOnly && a.limit == b.limit;
  }
};
size_t qHash(const TopSalesFilter& f, size_t seed = 0);

// The first and last day a filter covers (both included), for `today`.
std::pair<QDate, QDate> topWindow(const TopSalesFilter& f, const QDate& today);
// The window compared with: this year so far against the same days of the year
// before, a month so far against the same days of the month before (the whole month
// against the whole month before), else as many days just before.
std::pair<QDate, QDate> topPrevWindow(const std::pair<QDate, QDate>& window);

}  // namespace qirvane
