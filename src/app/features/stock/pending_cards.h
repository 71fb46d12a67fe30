#pragma once
// The cards of the "Pending products" list: one per product, its pending stock-in
// lines under a header, each line with its quantity, supplier, bill, date, amount and
// status. What the cards show is decided here without widgets; the delegate paints.
#include <QHash>
#include <QImage>
#include <QList>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "core/db/queries/phase5_queries.h"
#include "core/l10n/strings.h"
#include "core/stock/pending_filter.h"
#include "db/tables/products.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/stock/stock_in_line.h"

namespace qirvane {

struct PendingGoodsCard {
  db::Product product;
  QList<PendingIntakeRow> lines;  // the lines that pass the filter
  friend bool operator==(const PendingGoodsCard&, const PendingGoodsCard&) = default;
};

// The cards in product order. While the filter names a supplier or a date a product
// with no passing line is left out; without one every product gets its card.
QList<PendingGoodsCard> pendingCards(const QList<db::Product>& products, const QHash<QString, QList<PendingIntakeRow>>& lines,
                                const PendingFilter& filter);
// "1 pending" or "{n} pending"; empty for none.
QString pendingChipText(const Strings& s, int lines);
// The quantity (whole numbers without decimals) and its unit, then the supplier or
// "Bazaar" when the viewer may see supplier names; joined by " · ".
QString pendingEntryFirstLine(const PendingIntakeRow& line, bool showSupplier, const QString& bazaarWord);
// "#" and the bill number, the date (dd/MM/yyyy), and the amount when the viewer may
// see costs and it is above 0; joined by " · ".
QString pendingEntrySecondLine(const PendingIntakeRow& line, const QString& currency, bool showCost);
// The status's label from the business's list, else the trimmed status; empty for none.
QString pendingStatusText(const Strings& s, const QList<StockInStatus>& statuses, const std::optional<QString>& status);

// What the cards show, set by the page on every render.
struct PendingGoodsLook {
  QString currency = QStringLiteral("PKR");
  bool showSupplier = false;
  bool showCost = false;
  QList<StockInStatus> statuses;
  // The stored photo's picture when it is at hand (none: the box sign).
  std::function<std::optional<QImage>(const QString& ref)> photo;
};

class PendingGoodsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 76;
  static constexpr int kEntryHeight = 58;

  PendingGoodsDelegate(const WatchedListModel<PendingGoodsCard>* model, const PendingGoodsLook* look, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Where a click in a card of `lines` entries landed: -1 the header, else the entry's
  // index; none outside the card.
  static std::optional<int> hitAt(const QRect& rect, int lines, const QPoint& pos);

 private:
  const WatchedListModel<PendingGoodsCard>* model_;
  const PendingGoodsLook* look_;
};

}  // namespace qirvane
