// The stock-in line's arithmetic (packs, loose units, rates, exact amounts), the extras
// format of a purchase item and the business's own stock-in statuses.
#include <gtest/gtest.h>

#include "core/db/queries/phase5_queries.h"
#include "features/common/stock/stock_in_line.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;

StockInLine lineOf(StockShop& shop, const char* id) {
  return StockInLine(*Phase5Queries(*shop.db).getProduct(QString::fromLatin1(id)));
}

TEST(StockInLine, PacksLooseAndRates) {
  StockShop shop;
  shop.product("g1", "Sugar", "g", "kg", 1000);
  // base counts base units and rate is rupees for a whole pack. p2 comes by the dozen: 30 pieces
  // are 2 packs and 6 loose, so the line is written in pieces at 600 / 12 = Rs 50, or 5000 paisa,
  // and comes to 150000. 24 pieces leave nothing loose and are written as 2 dozen at 60000.
  const struct {
    const char* name;
    const char* product;
    double base;
    const char* rate;
    const char* packs;
    const char* loose;
    double qty;
    const char* unit;
    qint64 ratePaisa;
    qint64 amount;
  } cases[] = {
      {"packs and loose", "p2", 30, "600", "2", "6", 30, "piece", 5000, 150000},
      {"whole packs", "p2", 24, "600", "2", "", 2, "dozen", 60000, 120000},
      {"loose only in a packed product", "p2", 5, "600", "", "5", 5, "piece", 5000, 25000},
      {"not packed", "p1", 2.5, "120", "", "2.5", 2.5, "kg", 12000, 30000},
      {"nothing", "p2", 0, "600", "", "", 0, "piece", 0, 0},
      // 1 kg 500 g at Rs 99 a kg is Rs 148.50, not 1500 g at a rounded 10 paisa.
      {"a rounded unit rate keeps the exact amount", "g1", 1500, "99", "1", "500", 1500, "g", 10, 14850},
  };
  for (const auto& c : cases) {
    StockInLine l = lineOf(shop, c.product);
    l.setBase(c.base);
    l.rateText = QString::fromLatin1(c.rate);
    EXPECT_EQ(l.packsText, QString::fromLatin1(c.packs)) << c.name;
    EXPECT_EQ(l.looseText, QString::fromLatin1(c.loose)) << c.name;
    const PurchaseLine p = l.toPurchaseLine();
    // The -1 keeps a missing quantity apart from a real 0, which the empty case expects.
    EXPECT_DOUBLE_EQ(p.qty.value_or(-1), c.qty) << c.name;
    EXPECT_EQ(p.unit.value_or(QString()), QString::fromLatin1(c.unit)) << c.name;
    EXPECT_EQ(p.ratePaisa, c.ratePaisa) << c.name;
    // The amount may not be worked out from the rounded rate: Rs 99 a kg is 9.9 paisa a gram, kept
    // as 10, and 1500 times 10 would give 15000 instead of 14850.
    EXPECT_EQ(p.amountPaisa(), c.amount) << c.name;
    EXPECT_EQ(l.totalPaisa(), c.amount) << c.name;
  }
  // A blank pack unit is no pack, whatever the size.
  shop.product("b1", "Wire", "m", "  ", 50);
  StockInLine wire = lineOf(shop, "b1");
  EXPECT_FALSE(wire.packed());
  // If the size of 50 counted, this would be 2 packs and 20 loose.
  wire.setBase(120);
  EXPECT_EQ(wire.looseText, "120");
  StockInLine bump = lineOf(shop, "p2");
  bump.bumpOne();
  EXPECT_EQ(bump.packsText, "1");
  EXPECT_DOUBLE_EQ(bump.baseQty(), 12);
}

TEST(StockInLine, ExtrasFormat) {
  // Leaves the type out unless one is given, so the encoder's own default of text comes to light.
  const auto m = [](const char* label, const char* value, std::optional<const char*> type = {}) {
    QVariantMap e{{"label", QString::fromUtf8(label)}, {"value", QString::fromUtf8(value)}};
    if (type) e.insert("type", QString::fromLatin1(*type));
    return e;
  };
  EXPECT_EQ(encodeStockInExtras({m("Batch", "  ")}), "[]");
  EXPECT_EQ(encodeStockInExtras({m(" Colour ", " red ")}), R"([{"label":"Colour","type":"text","value":"red"}])");
  EXPECT_EQ(encodeStockInExtras({m("  ", "x"), m("Slip", "r2/k9", "photo")}), R"([{"label":"Slip","type":"photo","value":"r2/k9"}])");
  for (const char* bad : {"", "{", "{}", "[1, 2]", "null"}) EXPECT_TRUE(decodeStockInExtras(QString::fromLatin1(bad)).isEmpty()) << bad;
  // Of four entries two survive: the blank label and the bare 7 are dropped, while the number and
  // the boolean turn into text.
  const auto back = decodeStockInExtras(R"([{"label":"A","value":5},{"label":" ","value":"x"},7,{"label":"B","type":"number","value":true}])");
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[0].value("value").toString(), "5");
  EXPECT_EQ(back[0].value("type").toString(), "text");
  EXPECT_EQ(back[1].value("label").toString(), "B");
  EXPECT_EQ(back[1].value("value").toString(), "true");
}

TEST(StockInLine, Statuses) {
  // Writes a list as one string, with a plus after each status that goes into stock.
  const auto keys = [](const QList<StockInStatus>& l) {
    QStringList k;
    for (const auto& s : l) k << s.key + (s.intoStock ? "+" : "-");
    return k.join(',');
  };
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "received+,pending-"},
      {"not json", "received+,pending-"},
      {R"([{"key":"ordered","name":"Ordered","on_shelf":false},{"key":"ordered","name":"Again"}])", "received+,pending-,ordered-"},
      {R"([{"key":"pending","name":"Mine"}])", "received+,pending-"},
      {R"([{"key":"a"},{"key":"b","on_shelf":0},{"key":"c","on_shelf":"no"}])", "received+,pending-,a+,b+,c+"},
      {R"([{"key":" "},5])", "received+,pending-"},
  };
  // The two built-in statuses come first and cannot be redefined, and the first of two equal keys
  // wins. Only a JSON false in on_shelf keeps a status out of stock; 0, "no" and a missing field
  // do not.
  for (const auto& c : cases) EXPECT_EQ(keys(parseStockInStatuses(QString::fromUtf8(c.text))), c.want) << c.text;
  const auto parsed = parseStockInStatuses(R"([{"key":"ordered","name":"Ordered","on_shelf":false}])");
  // The built-in statuses are left out when the list is written.
  EXPECT_EQ(encodeStockInStatuses(parsed), R"([{"key":"ordered","name":"Ordered","on_shelf":false}])");
  EXPECT_FALSE(stockInStatusFor(parsed, QStringLiteral(" ")));
  EXPECT_EQ(stockInStatusFor(parsed, QStringLiteral("ordered"))->name, "Ordered");
}

}  // namespace
}  // namespace qirvane
