/*
 * Works out the last buying rate to show, the shelf switch and note that a status leads to, and
 * the status list after a removal, all from the arguments alone.
 */
#include "features/stock/stock_in_item_logic.h"

#include <cmath>

#include "features/common/stock/stock_in_line.h"

namespace qirvane {

std::optional<qint64> stockInLastBuyingRate(const std::optional<CostFacts>& facts, const std::optional<qint64>& buyRatePaisa,
                                            bool mayViewBuyRate, bool packed, double packSize) {
  std::optional<qint64> last;
  if (facts) last = facts->lastCostPaisa ? facts->lastCostPaisa : facts->avgCostPaisa;
  if (!last && mayViewBuyRate) last = buyRatePaisa;
  // A recorded cost of 0 ends here with no rate; it does not fall through to the average or to the
  // product's own rate.
  if (!last || *last < 1) return std::nullopt;
  // Costs are per piece: 1250 paisa with a pack of 12 gives 15000.
  if (packed && packSize > 0) return qint64(std::llround(double(*last) * packSize));
  return last;
}

StockInStatusView stockInStatusView(const QList<StockInStatus>& statuses, const QString& status, bool statusOnShelf, bool toShelf,
                                    bool isReturn) {
  StockInStatusView v;
  const std::optional<StockInStatus> found = stockInStatusFor(statuses, status);
  v.listed = found.has_value();
  v.onShelf = found ? found->intoStock : statusOnShelf;
  // A return leaves here with no switch and no note, whatever its status.
  if (isReturn) return v;
  v.showShelf = !v.onShelf || !v.listed;
  // Pending wins over shelvedAnyway: the latter needs toShelf set with a status that keeps goods
  // off the shelf.
  if (!toShelf) v.note = StockInStatusView::Note::pending;
  else if (!v.onShelf) v.note = StockInStatusView::Note::shelvedAnyway;
  return v;
}

bool isBuiltInStockInStatus(const QString& key) { return key == u"received" || key == u"pending"; }

QList<StockInStatus> withoutStockInStatus(const QList<StockInStatus>& statuses, const QString& key) {
  QList<StockInStatus> out;
  for (const auto& s : statuses)
    if (s.key != key || isBuiltInStockInStatus(key)) out << s;
  return out;
}

}  // namespace qirvane
