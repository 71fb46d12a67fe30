#pragma once
// The item page's rules without widgets: the last buying rate under the rate box and
// what the status chips lead to (the shelf switch and its note).
#include <QList>
#include <QString>

#include <optional>

#include "core/stock/cost_facts.h"
#include "core/stock/stock_facts.h"

namespace qirvane {

// The pool's last cost, else its average cost, else (for a viewer who may see buying
// rates) the product's own buying rate; per pack on a packed line; none below 1 paisa.
std::optional<qint64> stockInLastBuyingRate(const std::optional<CostFacts>& facts, const std::optional<qint64>& buyRatePaisa,
                                            bool mayViewBuyRate, bool packed, double packSize);

struct StockInStatusView {
  bool listed = true;     // the status is one of the business's
  bool onShelf = true;    // it puts goods on the shelf
  bool showShelf = false;  // the "Add to stock now" switch
  enum class Note { none, pending, shelvedAnyway } note = Note::none;
  friend bool operator==(const StockInStatusView&, const StockInStatusView&) = default;
};
// statusOnShelf is what an unlisted (stored, since removed) status counts as.
StockInStatusView stockInStatusView(const QList<StockInStatus>& statuses, const QString& status, bool statusOnShelf, bool toShelf,
                                    bool isReturn);

// The list without the status of that key; the built-ins stay.
QList<StockInStatus> withoutStockInStatus(const QList<StockInStatus>& statuses, const QString& key);
bool isBuiltInStockInStatus(const QString& key);

}  // namespace qirvane
