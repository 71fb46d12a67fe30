#pragma once
// What the stock history narrows, classifies and orders its rows by: the filter value
// with its movement groups, where a row came from and who the other side was, the
// test for goods that came in without a bill, and the three sort orders.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/phase5_queries.h"
#include "core/l10n/strings.h"

namespace qirvane {

enum class StockHistoryGroup { all, sale, purchase, loss, fix, transfer };
inline constexpr StockHistoryGroup kStockHistoryGroups[] = {StockHistoryGroup::all,  StockHistoryGroup::sale,
                                                            StockHistoryGroup::purchase, StockHistoryGroup::loss,
                                                            StockHistoryGroup::fix,  StockHistoryGroup::transfer};

// The movement reasons of a group; empty for `all` (no reason condition).
QStringList stockGroupReasons(StockHistoryGroup group);
// "All", "Sales", "Bought", "Loss", "Fixes", "Transfers" in the strings' language.
QString stockGroupLabel(const Strings& s, StockHistoryGroup group);

struct StockHistoryFilter {
  std::optional<QDate> from;
  std::optional<QDate> to;
  StockHistoryGroup group = StockHistoryGroup::all;
  QString query;
  QString sort = QStringLiteral("newest");  // "oldest", "biggest"

  bool active() const;
  // Dates (one or both) count once, then the group, the trimmed query and the sort.
  int activeCount() const;

  struct Changes {
    std::optional<std::optional<QDate>> from;
    std::optional<std::optional<QDate>> to;
    std::optional<StockHistoryGroup> group;
    std::optional<QString> query;
    std::optional<QString> sort;
    // Both dates go; a from or to given in the same change is ignored.
    bool clearDates = false;
  };
  StockHistoryFilter copyWith(const Changes& c) const;
  friend bool operator==(const StockHistoryFilter&, const StockHistoryFilter&) = default;
};

enum class StockProvenance { khata, counter, bill, transfer, loss, none };

StockProvenance provenanceOf(const StockHistoryRow& row);
// The other side's name as stored (untrimmed): the customer, the supplier or the
// counter sale's label; none for the other provenances.
std::optional<QString> personOf(const StockHistoryRow& row);
// Goods that came in by hand, linked to no bill, entry, sale, transfer or count.
bool isBareStockInMovement(const db::StockMovement& move);
bool isBillessStockIn(const StockHistoryRow& row);
// "oldest", "biggest" (absolute quantity, largest first), anything else newest first.
QList<StockHistoryRow> sortStockHistory(QList<StockHistoryRow> rows, const QString& sort);

// The short summary of a date range: "", "From 3 Mar", "To 3 Mar" or "3 Mar → 9 Mar".
QString dateRangeSummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to);

}  // namespace qirvane
