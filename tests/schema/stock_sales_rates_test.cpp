// Product rates as a sale line takes them: the live row of the product itself or of the
// variant asked for, never the other, never a trashed one, and the lowest rate warning
// only for a typed price below a lowest rate above zero.
#include <gtest/gtest.h>

#include "core/khata/item_lines.h"
#include "core/khata/khata_lines_load.h"
#include "stock_queries/fixture.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

class RateRows : public StockDb {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};

  void rate(const char* id, const char* product, std::optional<const char*> variant, std::optional<qint64> min,
            bool trashed = false) {
    ins("product_rates", {{"id", s(id)}, {"business_id", s("b")}, {"product_id", s(product)},
                          {"variant_id", variant ? QVariant(s(*variant)) : QVariant()},
                          {"min_price_paisa", min ? QVariant(*min) : QVariant()},
                          {"deleted_at", trashed ? QVariant(qint64(5)) : QVariant()}});
  }
};

TEST_F(RateRows, ALineTakesTheLowestRateOfItsOwnRowAndWarnsOnlyBelowIt) {
  rate("own", "p", std::nullopt, 1000);
  rate("red", "p", "red", 800);
  rate("old", "q", std::nullopt, 1500, true);
  rate("zero", "z", std::nullopt, 0);
  rate("unset", "u", std::nullopt, std::nullopt);
  rate("vonly", "w", "blue", 700);

  struct Case {
    const char* name;
    const char* product;
    std::optional<QString> variant;
    std::optional<qint64> lowest;
    const char* typed;
    bool warns;
  };
  const Case cases[] = {
      {"the product's own row, below", "p", std::nullopt, 1000, "9.99", true},
      {"the product's own row, equal", "p", std::nullopt, 1000, "10", false},
      {"the product's own row, empty price", "p", std::nullopt, 1000, " ", false},
      {"the variant's row, not the product's", "p", QString("red"), 800, "9", false},
      {"the variant's row, below", "p", QString("red"), 800, "7.5", true},
      {"a variant without a row of its own", "p", QString("green"), std::nullopt, "1", false},
      {"a trashed row", "q", std::nullopt, std::nullopt, "1", false},
      {"a lowest rate of 0", "z", std::nullopt, 0, "1", false},
      {"no lowest rate", "u", std::nullopt, std::nullopt, "1", false},
      {"only a variant's row, asked without one", "w", std::nullopt, std::nullopt, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    khata::ItemLine line;
    line.productId = s(c.product);
    line.variantId = c.variant;
    line.rate = s(c.typed);
    line.minPricePaisa = khata::lowestRateOf(*db, line.productId.value(), c.variant);
    EXPECT_EQ(line.minPricePaisa, c.lowest);
    EXPECT_EQ(line.belowMinRate(), c.warns);
  }
}

}  // namespace
}  // namespace qirvane::test
