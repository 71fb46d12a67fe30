/*
 * Turns alert counts, the user's rights and the size of the buy list into an ordered list of
 * cards, a yes or no for the dot, and the words for each kind. alertCards() and productAlertsDot()
 * apply the same rights and thresholds separately, so a rule changed in one must be changed in the
 * other.
 */
#include "features/common/stock/product_alerts_logic.h"

namespace qirvane {

QString alertTitle(const Strings& s, ProductAlertKind kind) {
  switch (kind) {
    case ProductAlertKind::outOfStock: return keyedText(s, "alertsOutTitle", "Out of stock");
    case ProductAlertKind::noCost: return keyedText(s, "alertsNoCostTitle", "No buying rate");
    case ProductAlertKind::noBarcode: return keyedText(s, "alertsNoBarcodeTitle", "No barcode");
    case ProductAlertKind::noPhoto: return keyedText(s, "alertsNoPhotoTitle", "No photo");
    case ProductAlertKind::pending: return keyedText(s, "alertsPendingTitle", "Pending products");
  }
  // The switch has no default, so a compiler that checks enum switches can point out a kind
  // without words.
  return {};
}

QString alertWhy(const Strings& s, ProductAlertKind kind) {
  switch (kind) {
    case ProductAlertKind::outOfStock: return keyedText(s, "alertsOutWhy", "Nothing left to sell \u2014 order these first.");
    case ProductAlertKind::noCost: return keyedText(s, "alertsNoCostWhy", "Profit will not be counted \u2014 add a Stock in bill.");
    case ProductAlertKind::noBarcode: return keyedText(s, "alertsNoBarcodeWhy", "Can't be scanned at the counter.");
    case ProductAlertKind::noPhoto: return keyedText(s, "alertsNoPhotoWhy", "Looks empty to customers in your showcase.");
    case ProductAlertKind::pending: return keyedText(s, "alertsPendingWhy", "You marked these Pending on a stock-in bill.");
  }
  return {};
}

QList<AlertCard> alertCards(const std::optional<ProductAlertCounts>& counts, const AlertRights& rights, qint64 buyCount) {
  QList<AlertCard> out;
  if (counts) {
    const auto add = [&](bool when, ProductAlertKind kind, qint64 n) {
      // A kind with a zero count gets no card, even when the right is there.
      if (when && n >= 1) out << AlertCard{kind, n};
    };
    add(rights.manageStock, ProductAlertKind::outOfStock, counts->outOfStock);
    add(rights.manageStock, ProductAlertKind::pending, counts->pending);
    // With 3 entries the buy list sits here among the alerts, with its count; with none it moves
    // to the end without one.
    if (rights.seeBuyList && buyCount >= 1) out << AlertCard{std::nullopt, buyCount};
    add(rights.viewCost, ProductAlertKind::noCost, counts->noCost);
    // The barcode card needs no right.
    add(true, ProductAlertKind::noBarcode, counts->noBarcode);
    add(rights.manageShowcase, ProductAlertKind::noPhoto, counts->noPhoto);
  }
  if (rights.seeBuyList && buyCount < 1) out << AlertCard{std::nullopt, std::nullopt};
  return out;
}

bool productAlertsDot(const ProductAlertCounts& c, const AlertRights& r, qint64 buyCount) {
  // An empty buy list still has a card but does not light the dot.
  return (r.manageStock && c.outOfStock >= 1) || (r.seeBuyList && buyCount >= 1) || (r.viewCost && c.noCost >= 1) ||
         c.noBarcode >= 1 || (r.manageStock && c.pending >= 1) || (r.manageShowcase && c.noPhoto >= 1);
}

}  // namespace qirvane
