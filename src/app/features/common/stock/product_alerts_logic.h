#pragma once
// The rules of the products' "Needs attention" cards and of the board's alerts dot.
#include <QList>
#include <QString>

#include <optional>

#include "core/db/queries/product_queries.h"
#include "core/l10n/strings.h"

namespace qirvane {

// The rights the cards and the dot read.
struct AlertRights {
  bool manageStock = false;
  bool seeBuyList = false;
  bool manageShowcase = false;
  bool viewCost = false;
};

// One card of the screen: a kind of alert, or the buy list (no kind).
struct AlertCard {
  std::optional<ProductAlertKind> kind;
  std::optional<qint64> count;  // none: the buy-list card shows no count
  friend bool operator==(const AlertCard&, const AlertCard&) = default;
};

// The cards in their order; the no-count buy-list card comes last. Nothing while the
// counts are unknown except that card.
QList<AlertCard> alertCards(const std::optional<ProductAlertCounts>& counts, const AlertRights& rights, qint64 buyCount);
// Whether the board's alerts door carries a dot.
bool productAlertsDot(const ProductAlertCounts& counts, const AlertRights& rights, qint64 buyCount);
QString alertTitle(const Strings& s, ProductAlertKind kind);
QString alertWhy(const Strings& s, ProductAlertKind kind);

}  // namespace qirvane
