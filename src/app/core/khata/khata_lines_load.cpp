#include "core/khata/khata_lines_load.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/installment_schedule.h"
#include "core/repos/lot_repo.h"
#include "core/util/rounding.h"

namespace qirvane::khata {

namespace {

// "Fridge × 2" → ("Fridge", 2); a note without a quantity part → (note, none).
struct NoteItem {
  QString name;
  std::optional<double> qty;
};
NoteItem splitItemNote(const QString& note) {
  static const QRegularExpression quantity(QStringLiteral("^(.*?)\\s*\u00D7\\s*([0-9.]+)$"));
  const QString trimmed = note.trimmed();
  const QRegularExpressionMatch m = quantity.match(trimmed);
  if (!m.hasMatch()) return {trimmed, std::nullopt};
  bool ok = false;
  const double q = m.captured(2).toDouble(&ok);
  return {m.captured(1).trimmed(), ok && std::isfinite(q) ? std::optional<double>(q) : std::nullopt};
}

QString loadedRateText(qint64 paisa) { return paisa > 0 ? paisaToRupees(paisa) : QString(); }

QList<ItemLine> fromSaleItems(AppDb& db, const QList<db::SaleItem>& items, bool viewBuyRate) {
  QList<ItemLine> out;
  Phase5Queries products(db);
  LotRepo lots(db);
  for (const db::SaleItem& s : items) {
    ItemLine line;
    std::optional<db::Product> product;
    if (s.productId() && !s.productId()->isEmpty()) product = products.getProduct(*s.productId());
    if (product) {
      line.productId = product->id();
      line.variantId = s.variantId();
      line.trackUnits = product->trackUnits();
      line.minPricePaisa = lowestRateOf(db, product->id(), s.variantId());
    }
    line.name = s.name();
    double qty = s.qty();
    if (s.costSource() == QStringLiteral("unit")) {
      const QList<db::StockLot> units = lots.unitsOnSaleLine(s.id());
      for (const auto& u : units) line.lotIds << u.id();
      // A line that gave a unit up to a sale made first on another device keeps its
      // quantity beside the units it holds.
      if (!units.isEmpty()) qty = std::max(double(units.size()), s.qty());
    }
    line.qty = formatQty(qty);
    line.rate = loadedRateText(s.unitPricePaisa());
    if (s.costSource() == QStringLiteral("manual") && s.unitCostPaisa()) {
      if (viewBuyRate) {
        line.cost = paisaToRupees(*s.unitCostPaisa());
        line.costOpen = true;
      } else {
        line.hiddenCostPaisa = s.unitCostPaisa();
      }
    }
    const qint64 off = std::max<qint64>(0, roundHalfAwayPaisa(double(s.unitPricePaisa()) * s.qty()) - s.amountPaisa());
    if (off > 0) {
      line.discount = paisaToRupees(off);
      line.discountOpen = true;
    }
    out << line;
  }
  return out;
}

}  // namespace

std::optional<qint64> lowestRateOf(AppDb& db, const QString& productId, const std::optional<QString>& variantId) {
  const auto rate = ProductVariantQueries(db).rateFor(productId, variantId);
  return rate ? rate->minPricePaisa() : std::nullopt;
}

QList<ItemLine> openingSaleLines(AppDb& db, const db::Entry& gave, bool viewBuyRate) {
  RedesignHomeQueries queries(db);
  const QList<db::SaleItem> items = queries.entrySaleItems(gave.id());
  if (!items.isEmpty()) return fromSaleItems(db, items, viewBuyRate);

  const QString note = gave.note().value_or(QString());
  const QList<SaleProductLine> moved = queries.entrySaleProductLines(gave.id());
  if (!moved.isEmpty()) {
    // The entry sold through stock movements only: a line for each product it moved. One
    // product takes the entry's whole amount; several share it in shares nothing stored
    // tells, so their lines carry no rate and stay as stored (never written again, which
    // would reverse and resell their stock).
    const bool one = moved.size() == 1;
    Phase5Queries products(db);
    QList<ItemLine> lines;
    for (const SaleProductLine& m : moved) {
      const std::optional<db::Product> product = products.getProduct(m.productId);
      ItemLine line;
      line.productId = m.productId;
      line.variantId = m.variantId;
      line.trackUnits = product && product->trackUnits();
      line.qty = formatQty(m.qty);
      if (one) line.rate = loadedRateText(m.qty > 0 ? roundHalfAwayPaisa(double(gave.amountPaisa()) / m.qty) : 0);
      line.keptAsStored = !one;
      QString name = m.name.value_or(QString()).trimmed();
      if (name.isEmpty() && one) name = splitItemNote(note).name;
      if (name.isEmpty() && product) name = product->name();
      if (name.isEmpty() && one) name = note;
      line.name = name;
      lines << line;
    }
    if (one) applyTypedTotal(lines, gave.amountPaisa());  // a rate rounded from the amount keeps the amount
    return lines;
  }

  if (note.trimmed().isEmpty()) return {};
  // Neither: the item the note names, as a free line.
  const NoteItem item = splitItemNote(note);
  const double qty = item.qty.value_or(1.0);
  ItemLine line;
  line.name = item.name;
  line.qty = formatQty(qty);
  line.rate = loadedRateText(qty > 0 ? roundHalfAwayPaisa(double(gave.amountPaisa()) / qty) : gave.amountPaisa());
  QList<ItemLine> lines{line};
  applyTypedTotal(lines, gave.amountPaisa());
  return lines;
}

bool openingSaleKeptAsStored(AppDb& db, const QString& gaveEntryId) {
  RedesignHomeQueries queries(db);
  return queries.entrySaleItems(gaveEntryId).isEmpty() && queries.entrySaleProductLines(gaveEntryId).size() > 1;
}

}  // namespace qirvane::khata
