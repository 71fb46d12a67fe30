/*
 * Classifies, counts and orders stock history rows already in memory. provenanceOf decides where a
 * row came from and personOf builds on it to choose the matching name; isBillessStockIn adds the
 * row's bill link to the test on the movement alone. The loss reasons are one list used by both
 * the group filter and provenanceOf, so a change there moves both. Sorting looks at quantity, or
 * at time and id, and never at provenance.
 */
#include "core/stock/stock_history_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format/date_format.h"

namespace qirvane {

namespace {
// A link stored as empty text counts as no link, just like null.
bool unsetText(const std::optional<QString>& v) { return !v || v->isEmpty(); }
const QStringList& lossReasons() {
  static const QStringList r{QStringLiteral("damage"), QStringLiteral("lost"), QStringLiteral("broken"), QStringLiteral("waste")};
  return r;
}
// A quantity that is not a number ranks as zero, so the order stays a strict one.
double magnitude(double q) { return std::isnan(q) ? 0.0 : std::abs(q); }
// Noon, because in some time zones midnight is skipped on the day the clocks go forward.
QString shortDate(const QDate& d) { return formatDateShort(QDateTime(d, QTime(12, 0))); }
}  // namespace

QStringList stockGroupReasons(StockHistoryGroup group) {
  switch (group) {
    case StockHistoryGroup::all: return {};
    case StockHistoryGroup::sale: return {QStringLiteral("sale")};
    case StockHistoryGroup::purchase: return {QStringLiteral("restock"), QStringLiteral("opening")};
    case StockHistoryGroup::loss: return lossReasons();
    case StockHistoryGroup::fix: return {QStringLiteral("adjust"), QStringLiteral("stock_take"), QStringLiteral("revalue")};
    case StockHistoryGroup::transfer: return {QStringLiteral("transfer_out"), QStringLiteral("transfer_in")};
  }
  return {};
}

QString stockGroupLabel(const Strings& s, StockHistoryGroup group) {
  const auto keyed = [&](const char* key) { return textOr(s.extraTexts(), QString::fromLatin1(key), QString()); };
  switch (group) {
    case StockHistoryGroup::all: return s[Txt::pAll];
    case StockHistoryGroup::sale: return keyed("phFilterSale");
    case StockHistoryGroup::purchase: return keyed("phFilterPurchase");
    case StockHistoryGroup::loss: return keyed("phFilterLoss");
    case StockHistoryGroup::fix: return keyed("phFilterFix");
    case StockHistoryGroup::transfer: return keyed("phFilterTransfer");
  }
  return {};
}

bool StockHistoryFilter::active() const { return activeCount() > 0; }

// Both dates with sort "oldest" give 2; a query of blanks adds nothing.
int StockHistoryFilter::activeCount() const {
  int n = 0;
  if (from || to) ++n;
  if (group != StockHistoryGroup::all) ++n;
  if (!query.trimmed().isEmpty()) ++n;
  if (sort != u"newest") ++n;
  return n;
}

StockHistoryFilter StockHistoryFilter::copyWith(const Changes& c) const {
  StockHistoryFilter f = *this;
  if (c.clearDates) {
    f.from.reset();
    f.to.reset();
  } else {
    // The outer optional says whether the date changes, the inner one what it becomes: an outer
    // value holding nullopt clears this date and leaves the other alone.
    if (c.from) f.from = *c.from;
    if (c.to) f.to = *c.to;
  }
  if (c.group) f.group = *c.group;
  if (c.query) f.query = *c.query;
  if (c.sort) f.sort = *c.sort;
  return f;
}

// The order of the tests is the rule: links come before reasons, and a row with both a bill and an
// entry is a bill. The reason test for transfers catches those without a pair id.
StockProvenance provenanceOf(const StockHistoryRow& row) {
  const db::StockMovement& m = row.move;
  if (!unsetText(row.purchaseId)) return StockProvenance::bill;
  if (!unsetText(m.entryId()) || !unsetText(row.khataId)) return StockProvenance::khata;
  if (!unsetText(m.counterSaleId())) return StockProvenance::counter;
  if (!unsetText(m.transferPairId())) return StockProvenance::transfer;
  if (m.reason() == u"transfer_out" || m.reason() == u"transfer_in") return StockProvenance::transfer;
  if (lossReasons().contains(m.reason())) return StockProvenance::loss;
  return StockProvenance::none;
}

// No other name is tried: a bill row without a supplier name gives none, even if it has a customer
// name.
std::optional<QString> personOf(const StockHistoryRow& row) {
  switch (provenanceOf(row)) {
    case StockProvenance::khata: return row.customerName;
    case StockProvenance::bill: return row.supplierName;
    case StockProvenance::counter: return row.counterLabel;
    default: return std::nullopt;
  }
}

bool isBareStockInMovement(const db::StockMovement& m) {
  if (!(m.qty() > 0)) return false;  // NaN is not above zero either
  if (!unsetText(m.purchaseItemId()) || !unsetText(m.entryId()) || !unsetText(m.saleItemId()) || !unsetText(m.counterSaleId()) ||
      !unsetText(m.transferPairId()) || !unsetText(m.countId()))
    return false;
  // A positive quantity without links is not enough; an "adjust" upwards is not goods coming in.
  return m.reason() == u"restock" || m.reason() == u"opening";
}

bool isBillessStockIn(const StockHistoryRow& row) {
  // The row's own bill id is tested apart from the movement's purchase item id; either one rules
  // the row out.
  if (!unsetText(row.purchaseId)) return false;
  return isBareStockInMovement(row.move);
}

QList<StockHistoryRow> sortStockHistory(QList<StockHistoryRow> rows, const QString& sort) {
  if (sort == u"biggest") {
    // Stable, so equal sizes keep the order they came in: -5, 3, 5 becomes -5, 5, 3.
    std::stable_sort(rows.begin(), rows.end(), [](const StockHistoryRow& a, const StockHistoryRow& b) {
      return magnitude(a.move.qty()) > magnitude(b.move.qty());
    });
    return rows;
  }
  // Each row's time is read once: two local date-times are converted on every comparison,
  // which on a few thousand rows costs more than the sort itself.
  struct Key {
    qint64 at;
    qsizetype row;
  };
  // Another name for rows, not a copy. The keys hold positions in it, so rows must not change
  // until the result is built.
  const QList<StockHistoryRow>& in = rows;
  std::vector<Key> keys;
  keys.reserve(size_t(in.size()));
  for (qsizetype i = 0; i < in.size(); ++i) keys.push_back({in[i].move.createdAt().toMSecsSinceEpoch(), i});
  const bool oldest = sort == u"oldest";
  std::stable_sort(keys.begin(), keys.end(), [&in, oldest](const Key& a, const Key& b) {
    if (a.at != b.at) return oldest ? a.at < b.at : a.at > b.at;
    // The id settles equal times, so the result does not depend on the incoming order. It runs in
    // the same direction as the time, which makes newest the exact reverse of oldest when ids
    // differ.
    const QString& ia = in[a.row].move.id();
    const QString& ib = in[b.row].move.id();
    return oldest ? ia < ib : ia > ib;
  });
  bool same = true;
  // Positions still reading 0, 1, 2 and so on mean the rows were already in order, and the list
  // goes back without being rebuilt.
  for (qsizetype i = 0; same && i < in.size(); ++i) same = keys[size_t(i)].row == i;
  if (same) return rows;
  QList<StockHistoryRow> out;
  out.reserve(in.size());
  for (const Key& k : keys) out.append(in[k.row]);
  return out;
}

QString dateRangeSummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  // A range of a single day still shows both ends, as in "3 Mar → 3 Mar".
  if (from && to) return shortDate(*from) + QStringLiteral(" \u2192 ") + shortDate(*to);
  if (from) return s[Txt::expFrom] + QLatin1Char(' ') + shortDate(*from);
  if (to) return s[Txt::expTo] + QLatin1Char(' ') + shortDate(*to);
  return {};
}

}  // namespace qirvane
