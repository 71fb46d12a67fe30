/*
 * Holds the pure rules behind the buy list: a filter becomes a query, the rows that come back are
 * joined with hand-added ones, split into blocks, priced and written out as text. Nothing here
 * touches the database or keeps state, so each result depends on the arguments alone. The user's
 * quantities travel beside the rows as a map by product id, and price and text both read them
 * through buyRowQty, so they agree.
 */
#include "core/stock/buy_list.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/util/rounding.h"

namespace qirvane {

QString buyArmKey(BuyArm a) {
  switch (a) {
    case BuyArm::out: return QStringLiteral("out");
    case BuyArm::low: return QStringLiteral("low");
    case BuyArm::all: break;
  }
  // Outside the switch, so a value cast from an unknown number also gets the default key.
  return QStringLiteral("all");
}

QString buySortKey(BuySort s) {
  switch (s) {
    case BuySort::name: return QStringLiteral("name");
    case BuySort::costly: return QStringLiteral("costly");
    case BuySort::shortest: break;
  }
  return QStringLiteral("short");
}

bool BuyListFilter::active() const { return *this != BuyListFilter{}; }

// Low stock only, plus a supplier, plus bazaarOnly gives 2: the last two share one place in the
// count.
int BuyListFilter::activeCount() const {
  return int(hideNoAlert) + int(arm != BuyArm::all) + int(supplierId.has_value() || bazaarOnly) +
         int(sort != BuySort::shortest) + int(showHidden);
}

BuyListFilter BuyListFilter::copyWith(const Change& c) const {
  BuyListFilter f = *this;
  if (c.arm) f.arm = *c.arm;
  if (c.hideNoAlert) f.hideNoAlert = *c.hideNoAlert;
  if (c.showHidden) f.showHidden = *c.showHidden;
  if (c.sort) f.sort = *c.sort;
  // Clearing wins over a supplierId or bazaarOnly given in the same change. Without it an absent
  // supplierId means unchanged, so this flag is the one way to get back to none.
  if (c.clearSupplier) {
    f.supplierId.reset();
    f.bazaarOnly = false;
  } else {
    if (c.supplierId) f.supplierId = c.supplierId;
    if (c.bazaarOnly) f.bazaarOnly = *c.bazaarOnly;
  }
  return f;
}

size_t qHash(const BuyListFilter& f, size_t seed) {
  // Takes in the same fields that equality compares; a field added to the filter belongs here too.
  // has_value() keeps no supplier apart from an empty supplier id.
  return qHashMulti(seed, int(f.arm), f.hideNoAlert, f.supplierId.value_or(QString()), f.supplierId.has_value(), f.bazaarOnly,
                    int(f.sort), f.showHidden);
}

qint64 buyHideUntilMillis(qint64 nowMs, int days) { return nowMs + qint64(days) * 86'400'000LL; }

// 1.25 minus 1 is 0.25 and becomes 1; 2.5 plus 1 gives 3.5. Rounding to hundredths stops binary
// remainders from piling up over repeated steps.
double stepBuyQty(double qty, int delta) {
  const double next = qty + delta;
  if (next < 1) return 1;
  return std::round(next * 100.0) / 100.0;
}

QString buyQtyText(double qty) {
  // Below 1e15 a whole double converts to an integer exactly; larger, infinite or NaN values take
  // the general format, where the cast could overflow.
  if (std::isfinite(qty) && qty == std::floor(qty) && std::abs(qty) < 1e15) return QString::number(qint64(qty));
  return QString::number(qty, 'g', QLocale::FloatingPointShortest);
}

QList<ReorderRow> maskReorderCosts(QList<ReorderRow> rows, bool mayViewCost) {
  if (mayViewCost) return rows;
  for (auto& r : rows) {
    r.lastCostPaisa.reset();
    r.valuePaisa = 0;
  }
  return rows;
}

ReorderQuery reorderQueryFor(const QString& businessId, const BuyListFilter& f, const QString& search,
                             const QStringList& hiddenIds) {
  ReorderQuery a;
  a.businessId = businessId;
  a.limit = 500;
  a.arm = buyArmKey(f.arm);
  a.bazaarOnly = f.bazaarOnly;
  a.excludeIds = hiddenIds;
  a.onlyWithAlert = f.hideNoAlert;
  a.query = search;
  a.sort = buySortKey(f.sort);
  a.supplierId = f.supplierId;
  return a;
}

// The rows of the list keep their order and are not searched again, as the query has done that;
// hand-added ones follow in the order of extraIds. An id without a row in extra is skipped.
QList<ReorderRow> displayedBuyRows(const QList<ReorderRow>& main, const QList<ReorderRow>& extra,
                                   const QStringList& extraIds, const QString& search) {
  QList<ReorderRow> out = main;
  QSet<QString> shown;
  for (const auto& r : main) shown.insert(r.product.id());
  // Pointers into extra, valid because it outlives the call and is not changed. If a product comes
  // twice, its later row wins.
  QHash<QString, const ReorderRow*> byId;
  for (const auto& r : extra) byId.insert(r.product.id(), &r);
  const QString q = search.toLower();
  for (const QString& id : extraIds) {
    const auto it = byId.constFind(id);
    if (it == byId.constEnd() || shown.contains(id)) continue;
    const ReorderRow& r = **it;
    if (!q.isEmpty() && !r.product.name().toLower().contains(q) && !r.product.barcode().value_or(QString()).toLower().contains(q))
      continue;
    // Also stops an id that stands twice in extraIds from adding its row twice.
    shown.insert(id);
    out << r;
  }
  return out;
}

// With bySupplier off, rows that have a supplier go to the untitled block, which tells them from
// open market rows without naming anyone. A supplier's title comes from its first row, and empty
// blocks are left out.
QList<BuyGroup> groupBuyRows(const QList<ReorderRow>& rows, const QString& openMarketTitle, bool bySupplier,
                             const QHash<QString, QString>& phones) {
  QList<BuyGroup> suppliers;
  QHash<QString, int> index;
  BuyGroup plain, market;
  market.title = openMarketTitle;
  market.openMarket = true;
  for (const auto& r : rows) {
    if (r.supplierPartyId && bySupplier) {
      const QString id = *r.supplierPartyId;
      if (!index.contains(id)) {
        // Positions rather than pointers, since the list may move its blocks as it grows. They
        // hold only until the sort below.
        index.insert(id, int(suppliers.size()));
        BuyGroup g;
        g.supplierPartyId = id;
        g.title = r.supplierName.value_or(QString());
        if (phones.contains(id)) g.phone = phones.value(id);
        suppliers << g;
      }
      suppliers[index.value(id)].rows << r;
    } else if (r.supplierPartyId) {
      plain.rows << r;
    } else {
      market.rows << r;
    }
  }
  // Stable, so suppliers whose titles differ only in case stay in the order first met.
  std::stable_sort(suppliers.begin(), suppliers.end(),
                   [](const BuyGroup& a, const BuyGroup& b) { return a.title.toLower() < b.title.toLower(); });
  QList<BuyGroup> out;
  if (!plain.rows.isEmpty()) out << plain;
  out << suppliers;
  if (!market.rows.isEmpty()) out << market;
  return out;
}

double buyRowQty(const ReorderRow& row, const QHash<QString, double>& overrides) {
  return overrides.value(row.product.id(), row.suggestedQty);
}

qint64 buyRowCost(const ReorderRow& row, const QHash<QString, double>& overrides) {
  if (!row.lastCostPaisa) return 0;
  // Rounded per row, so a total is the sum of the row amounts: 2.5 x 1001 = 2502.5 gives 2503.
  return roundHalfAwayPaisa(buyRowQty(row, overrides) * double(*row.lastCostPaisa));
}

qint64 buyRowsCost(const QList<ReorderRow>& rows, const QHash<QString, double>& overrides) {
  qint64 sum = 0;
  for (const auto& r : rows) sum += buyRowCost(r, overrides);
  return sum;
}

QString buyGroupText(const QString& heading, const QString& title, const QList<ReorderRow>& rows,
                     const QHash<QString, double>& overrides) {
  QStringList lines{title.isEmpty() ? heading : heading + QStringLiteral(" \u2014 ") + title};
  for (const auto& r : rows)
    lines << QStringLiteral("\u2022 ") + r.product.name() + QStringLiteral(" \u2014 ") + buyQtyText(buyRowQty(r, overrides)) +
                 QLatin1Char(' ') + r.product.unit();
  return lines.join(QLatin1Char('\n'));
}

// A 2, B 0, A 1.5 gives A 3.5, B 1: the hash keeps each product's position in the result.
QList<BuyPick> sumBuyPicks(const QList<BuyPick>& lines) {
  QList<BuyPick> out;
  QHash<QString, int> at;
  for (const auto& l : lines) {
    const double q = l.qty > 0 ? l.qty : 1;
    if (const auto it = at.constFind(l.productId); it != at.constEnd()) {
      out[*it].qty += q;
    } else {
      at.insert(l.productId, int(out.size()));
      out << BuyPick{l.productId, q};
    }
  }
  return out;
}

}  // namespace qirvane
