#pragma once
// The buy list ("What to buy") without widgets: its filter value, the hide moments,
// the quantity stepper, the rows shown (the list's own, then the ones added by hand),
// their groups by supplier, the money of rows, and the text a group is shared as.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/product_queries.h"

namespace qirvane {

enum class BuyArm { all, out, low };
enum class BuySort { shortest, name, costly };
QString buyArmKey(BuyArm a);    // "all", "out", "low"
QString buySortKey(BuySort s);  // "short", "name", "costly"

struct BuyListFilter {
  BuyArm arm = BuyArm::all;
  bool hideNoAlert = false;
  std::optional<QString> supplierId;
  bool bazaarOnly = false;
  BuySort sort = BuySort::shortest;
  bool showHidden = false;

  // Anything but the default.
  bool active() const;
  // The changed groups, 0 to 5 (a supplier and the open market together count once).
  int activeCount() const;
  struct Change {
    std::optional<BuyArm> arm;
    std::optional<bool> bazaarOnly;
    bool clearSupplier = false;
    std::optional<bool> hideNoAlert;
    std::optional<bool> showHidden;
    std::optional<BuySort> sort;
    std::optional<QString> supplierId;
  };
  // Absent fields keep their value; clearSupplier drops the supplier and the open market.
  BuyListFilter copyWith(const Change& c) const;
  friend bool operator==(const BuyListFilter&, const BuyListFilter&) = default;
};
size_t qHash(const BuyListFilter& f, size_t seed = 0);

// `days` times 24 hours after `nowMs`.
qint64 buyHideUntilMillis(qint64 nowMs, int days);

// The stepper: minus 1 or plus 1; below 1 becomes 1, otherwise two decimals.
double stepBuyQty(double qty, int delta);
// A whole quantity without decimals, otherwise the shortest text that reads back.
QString buyQtyText(double qty);

// Rows as a user without the cost right gets them: no last cost, no value.
QList<ReorderRow> maskReorderCosts(QList<ReorderRow> rows, bool mayViewCost);

// The query of the list's own rows for a filter, a search and the hidden ids.
ReorderQuery reorderQueryFor(const QString& businessId, const BuyListFilter& f, const QString& search, const QStringList& hiddenIds);

// The list's rows, then each hand-added product's row that the list does not hold
// and that the search finds (name or barcode, any case).
QList<ReorderRow> displayedBuyRows(const QList<ReorderRow>& main, const QList<ReorderRow>& extra,
                                   const QStringList& extraIds, const QString& search);

// One block of the list: a supplier's rows, the untitled block of rows whose supplier
// may not be shown (first) or the open market's rows (last).
struct BuyGroup {
  std::optional<QString> supplierPartyId;
  QString title;
  std::optional<QString> phone;
  bool openMarket = false;
  QList<ReorderRow> rows;
  friend bool operator==(const BuyGroup&, const BuyGroup&) = default;
};
QList<BuyGroup> groupBuyRows(const QList<ReorderRow>& rows, const QString& openMarketTitle, bool bySupplier,
                             const QHash<QString, QString>& phones);

// The quantity of a row: the user's, else the suggested one.
double buyRowQty(const ReorderRow& row, const QHash<QString, double>& overrides);
// Quantity x last cost, halves away from zero; 0 without a cost.
qint64 buyRowCost(const ReorderRow& row, const QHash<QString, double>& overrides);
qint64 buyRowsCost(const QList<ReorderRow>& rows, const QHash<QString, double>& overrides);

// "What to buy — Supplier A", then "• Sugar — 5 kg" per row.
QString buyGroupText(const QString& heading, const QString& title, const QList<ReorderRow>& rows,
                     const QHash<QString, double>& overrides);

// Picked lines summed per product (a variant's line counts for its product; 0 or
// less counts 1), in the order first picked.
struct BuyPick {
  QString productId;
  double qty = 0;
};
QList<BuyPick> sumBuyPicks(const QList<BuyPick>& lines);

}  // namespace qirvane
