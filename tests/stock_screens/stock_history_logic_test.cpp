// What the stock history narrows, classifies and orders its rows by, and the stock
// texts: tables of cases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "core/l10n/strings.h"
#include "core/stock/stock_history_filter.h"
#include "features/common/stock/stock_labels.h"

namespace qirvane {
namespace {

// Runs tables of cases over the rules behind the stock history, without a database or a screen.
// movement and packed build their records through fromJson, so an absent link or pack size is a
// key left out of the JSON, which Links marks with nullptr. row wraps a movement in a
// StockHistoryRow, whose other fields, such as purchaseId and supplierName, stay unset until a
// test fills them. The filter, provenance, sorting and label functions are then called on these
// values and compared with results worked out by hand.
struct Links {
  // An empty string differs from nullptr: it passes the pointer test in movement and is written as
  // an empty link, a case the provenance table uses.
  const char* entry = nullptr;
  const char* counter = nullptr;
  const char* pair = nullptr;
  const char* purchaseItem = nullptr;
  const char* count = nullptr;
  const char* saleItem = nullptr;
};

// The one time fills both createdAt and updatedAt. Tests that do not sort can leave it and the id
// at their defaults.
db::StockMovement movement(const char* reason, double qty, Links l = {}, const char* id = "m1", qint64 atMs = 1000) {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["createdAt"] = atMs;
  j["updatedAt"] = atMs;
  j["businessId"] = "biz";
  j["productId"] = "p";
  // A NaN quantity survives because the JSON stays in memory; written out as text it would become
  // null.
  j["qty"] = qty;
  j["reason"] = reason;
  if (l.entry) j["entryId"] = l.entry;
  if (l.counter) j["counterSaleId"] = l.counter;
  if (l.pair) j["transferPairId"] = l.pair;
  if (l.purchaseItem) j["purchaseItemId"] = l.purchaseItem;
  if (l.count) j["countId"] = l.count;
  if (l.saleItem) j["saleItemId"] = l.saleItem;
  return db::StockMovement::fromJson(j);
}

StockHistoryRow row(db::StockMovement m) { return StockHistoryRow{std::move(m)}; }

TEST(StockHistoryFilter, ActiveAndCount) {
  const QDate d(2024, 3, 4);
  StockHistoryFilter blanks;
  blanks.query = QStringLiteral("   ");
  StockHistoryFilter onlyTo;
  onlyTo.to = d;
  StockHistoryFilter all4;
  all4.from = d;
  all4.to = d.addDays(3);
  all4.group = StockHistoryGroup::loss;
  all4.query = QStringLiteral("rice");
  all4.sort = QStringLiteral("biggest");
  // The two dates count as one, so dates, group, query and sort make 4. A query of blanks counts
  // as none.
  const struct {
    const char* name;
    StockHistoryFilter f;
    int count;
  } cases[] = {{"default", {}, 0}, {"blank query", blanks, 0}, {"one date", onlyTo, 1}, {"everything", all4, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.f.activeCount(), c.count) << c.name;
    EXPECT_EQ(c.f.active(), c.count > 0) << c.name;
  }
  // Clearing dates wins over dates given in the same change.
  StockHistoryFilter::Changes ch;
  ch.clearDates = true;
  ch.from = std::optional<QDate>(d);
  ch.group = StockHistoryGroup::sale;
  const StockHistoryFilter cleared = all4.copyWith(ch);
  // The old end date goes as well, though the change did not name it.
  EXPECT_FALSE(cleared.from || cleared.to);
  EXPECT_EQ(cleared.group, StockHistoryGroup::sale);
  EXPECT_EQ(cleared.query, QStringLiteral("rice")) << "absent fields keep their values";
  // d is 4 March: an open start reads as "To", and five days on gives 9 March.
  EXPECT_EQ(dateRangeSummary(Strings::english(), std::nullopt, d), QStringLiteral("To 4 Mar"));
  EXPECT_EQ(dateRangeSummary(Strings::english(), d, d.addDays(5)), QStringLiteral("4 Mar \u2192 9 Mar"));
  EXPECT_EQ(dateRangeSummary(Strings::english(), std::nullopt, std::nullopt), QString());
}

TEST(StockHistoryFilter, GroupsAndLabels) {
  // The group for everything gives an empty list, so an empty list cannot be taken to mean that
  // nothing matches.
  EXPECT_TRUE(stockGroupReasons(StockHistoryGroup::all).isEmpty());
  EXPECT_EQ(stockGroupReasons(StockHistoryGroup::purchase), (QStringList{"restock", "opening"}));
  EXPECT_FALSE(stockGroupReasons(StockHistoryGroup::fix).contains("return")) << "a return belongs to no group";
  // Walks three languages against the listed groups, so a group added to kStockHistoryGroups
  // without words in one of them fails here.
  for (const Strings* s : {&Strings::english(), &Strings::romanUrdu(), &Strings::hinglish()})
    for (const StockHistoryGroup g : kStockHistoryGroups) EXPECT_FALSE(stockGroupLabel(*s, g).isEmpty());
  EXPECT_EQ(stockGroupLabel(Strings::english(), StockHistoryGroup::purchase), QStringLiteral("Bought"));
}

TEST(StockHistoryRows, ProvenanceAndBareStockIn) {
  // A sale with an entry link and a bill at once: the bill wins, and its supplier is the person.
  StockHistoryRow billAndEntry = row(movement("sale", -2, {.entry = "e1"}));
  billAndEntry.purchaseId = QStringLiteral("bill");
  billAndEntry.supplierName = QStringLiteral("Saleem");
  // Where two rules apply, the order shows: a pair id makes an adjust a transfer, and an entry
  // link makes damage a khata row before it is a loss. A transfer reason is enough without a pair.
  const struct {
    const char* name;
    StockHistoryRow r;
    StockProvenance want;
  } cases[] = {
      {"bill before entry", billAndEntry, StockProvenance::bill},
      {"transfer without a pair", row(movement("transfer_out", -1)), StockProvenance::transfer},
      {"transfer pair", row(movement("adjust", -1, {.pair = "t"})), StockProvenance::transfer},
      {"return", row(movement("return", 1)), StockProvenance::none},
      {"damage on an entry", row(movement("damage", -1, {.entry = "e"})), StockProvenance::khata},
      {"damage", row(movement("waste", -1)), StockProvenance::loss},
      {"counter sale", row(movement("sale", -1, {.counter = "c"})), StockProvenance::counter},
      {"empty link is no link", row(movement("restock", 1, {.entry = ""})), StockProvenance::none},
  };
  for (const auto& c : cases) EXPECT_EQ(provenanceOf(c.r), c.want) << c.name;
  EXPECT_EQ(personOf(billAndEntry), QStringLiteral("Saleem"));
  EXPECT_EQ(personOf(row(movement("waste", -1))), std::nullopt);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Bare means a restock or opening with a quantity above 0 and no count, purchase item or sale
  // item link. NaN > 0 is false, so NaN is not bare.
  const struct {
    const char* name;
    db::StockMovement m;
    bool bare;
  } bare[] = {
      {"restock +5", movement("restock", 5), true},
      {"opening +5", movement("opening", 5), true},
      {"counted", movement("restock", 5, {.count = "c"}), false},
      {"restock -5", movement("restock", -5), false},
      {"adjust +5", movement("adjust", 5), false},
      {"on a bill", movement("restock", 5, {.purchaseItem = "pi"}), false},
      {"sold item", movement("restock", 5, {.saleItem = "si"}), false},
      {"not a number", movement("restock", nan), false},
  };
  for (const auto& c : bare) EXPECT_EQ(isBareStockInMovement(c.m), c.bare) << c.name;
  // The movement by itself is bare, but the row knows its bill, and purchaseId alone turns the
  // answer.
  StockHistoryRow onBill = row(movement("restock", 5));
  onBill.purchaseId = QStringLiteral("bill");
  EXPECT_FALSE(isBillessStockIn(onBill));
  EXPECT_TRUE(isBillessStockIn(row(movement("restock", 5))));
}

TEST(StockHistoryRows, Sorts) {
  // a and c share the time 2000 to force a tie, b is the largest but negative, and d has the
  // earliest time and no usable quantity.
  const QList<StockHistoryRow> rows{row(movement("sale", 7, {}, "a", 2000)), row(movement("sale", -12, {}, "b", 1000)),
                                    row(movement("sale", 3, {}, "c", 2000)),
                                    row(movement("sale", std::numeric_limits<double>::quiet_NaN(), {}, "d", 500))};
  const auto ids = [](const QList<StockHistoryRow>& r) {
    QStringList out;
    for (const auto& x : r) out << x.move.id();
    return out;
  };
  EXPECT_EQ(ids(sortStockHistory(rows, "newest")), (QStringList{"c", "a", "b", "d"})) << "equal times: larger id first";
  // A sort name that is not known falls back to newest first.
  EXPECT_EQ(ids(sortStockHistory(rows, "anything")), (QStringList{"c", "a", "b", "d"}));
  // The exact reverse of newest, ties included: a now comes before c.
  EXPECT_EQ(ids(sortStockHistory(rows, "oldest")), (QStringList{"d", "b", "a", "c"}));
  // Size ignores the sign: 12, 7, 3. With b, a and c in the first three places, the NaN row can
  // only be last.
  EXPECT_EQ(ids(sortStockHistory(rows, "biggest")).mid(0, 3), (QStringList{"b", "a", "c"}));
  EXPECT_EQ(rows.first().move.id(), QStringLiteral("a")) << "the input is left as it was";
}

// A product counted in pieces. An absent size or pack name leaves its key out, which is not the
// same as a size of 0.
db::Product packed(std::optional<double> size, std::optional<QString> pack) {
  nlohmann::ordered_json j;
  j["id"] = "p";
  j["createdAt"] = 0;
  j["updatedAt"] = 0;
  j["businessId"] = "biz";
  j["name"] = "Eggs";
  j["unit"] = "piece";
  j["pricePaisa"] = 0;
  j["isVisibleInShowcase"] = false;
  j["stockCached"] = 0.0;
  j["imagesJson"] = "[]";
  j["extraJson"] = "[]";
  j["trackUnits"] = false;
  if (size) j["packSize"] = *size;
  if (pack) j["packUnit"] = pack->toStdString();
  return db::Product::fromJson(j);
}

TEST(StockTexts, PackQuantitiesAndReasons) {
  const db::Product dozen = packed(12, QStringLiteral(" dozen "));
  // The quantity splits into whole packs and a rest: 30 by 12 is 2 dozen and 6 pieces, 12.5 is 1
  // dozen and 0.5. A part that is zero is not written, and the minus is U+2212, not a hyphen.
  // Without a pack name, or with a pack of one, the quantity stays in the plain unit.
  const struct {
    const char* name;
    db::Product p;
    double qty;
    const char* want;
  } cases[] = {
      {"packs and loose", dozen, 30, "2 dozen 6 piece"},
      {"whole packs, negative", dozen, -24, "\u22122 dozen"},
      {"under one pack", dozen, 11, "11 piece"},
      {"one pack", dozen, 12, "1 dozen"},
      {"a half left", dozen, 12.5, "1 dozen 0.5 piece"},
      {"pack of one", packed(1, QStringLiteral("box")), 30, "30 piece"},
      {"no pack name", packed(12, std::nullopt), 30, "30 piece"},
  };
  for (const auto& c : cases) EXPECT_EQ(packQtyLabel(c.p, c.qty), QString::fromUtf8(c.want)) << c.name;
  // Two boxes of 12 and 3 loose: 2 x 12 + 3 = 27.
  EXPECT_EQ(packSumLabel(packed(12, QStringLiteral("box")), 2, 3), QStringLiteral("2 box + 3 piece = 27 piece"));
  EXPECT_TRUE(packSumLabel(packed(0.5, QStringLiteral("box")), 1, 0).has_value()) << "above 0, not above 1";
  // packQtyLabel is stricter than the sum above: it does not use a pack of 0.5 and stays in
  // pieces.
  EXPECT_EQ(packQtyLabel(packed(0.5, QStringLiteral("box")), 3), QStringLiteral("3 piece"));
  // Without a size there is nothing to multiply by, so no text comes back at all.
  EXPECT_FALSE(packSumLabel(packed(std::nullopt, QStringLiteral("box")), 1, 0));

  const Strings& en = Strings::english();
  // The sign matters for restock: stock taken away under it reads as a return. An unknown reason
  // gets the words of a count fix.
  const struct {
    const char* reason;
    double qty;
    const char* want;
  } reasons[] = {{"restock", -3, "Returned"}, {"restock", 3, "Stock in"}, {"broken", -1, "Broken"},
                 {"waste", -1, "Thrown away"}, {"adjust", 1, "Count fixed"}, {"whatever", 1, "Count fixed"},
                 {"transfer_out", -1, "Sent out"}};
  for (const auto& r : reasons) EXPECT_EQ(stockReasonLabel(en, r.reason, r.qty), QString::fromUtf8(r.want)) << r.reason;
  // Fails if Roman Urdu shows the English words for a sale.
  EXPECT_NE(stockReasonLabel(Strings::romanUrdu(), "sale", -1), stockReasonLabel(en, "sale", -1));
}

}  // namespace
}  // namespace qirvane
