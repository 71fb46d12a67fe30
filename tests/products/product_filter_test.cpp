// The product filter value, its id arms, ranking, stock line and labels.
#include <gtest/gtest.h>

#include <QSet>

#include "core/l10n/strings.h"
#include "core/stock/product_filter.h"

using namespace qirvane;

namespace {

// The ranking reads ids through a function it is given, so a row with nothing but an id is enough
// to test it.
struct Row {
  QString id;
};
QStringList idsOf(const QList<Row>& rows) {
  QStringList out;
  for (const Row& r : rows) out << r.id;
  return out;
}

TEST(ProductFilterValue, CountsEqualityAndCopies) {
  const ProductFilter def;
  EXPECT_EQ(def.activeCount(), 0);
  const ProductFilter queried = def.copyWith({.query = QStringLiteral("fan")});
  EXPECT_EQ(queried.activeCount(), 0) << "the search text is not a facet";
  EXPECT_FALSE(queried.active());
  EXPECT_NE(queried, def);
  // A sort other than the default counts as a facet, unlike the search text.
  EXPECT_EQ(def.copyWith({.sort = QStringLiteral("recent")}).activeCount(), 1);

  const ProductFilter all = def.copyWith({.stockStatus = QStringLiteral("low"),
                                          .showcase = QStringLiteral("yes"),
                                          .folderId = QStringLiteral("f1"),
                                          .sort = QStringLiteral("priceLow"),
                                          .goods = QStringLiteral("pending"),
                                          .supplierId = QStringLiteral("s1"),
                                          .supplierName = QStringLiteral("Ali"),
                                          .insight = QStringLiteral("top"),
                                          .noRate = true});
  // Nine fields are set but the count is 8, because supplierId and supplierName together are one
  // facet.
  EXPECT_EQ(all.activeCount(), 8);
  // Goods is "pending" and insight is "top", so the caller has to supply both id lists before the
  // arms can be worked out.
  EXPECT_TRUE(all.needsPendingIds());
  EXPECT_TRUE(all.needsTopIds());

  // Every field changes equality and the hash; equal values hash alike.
  const QList<ProductFilter> singles{
      def.copyWith({.stockStatus = QStringLiteral("out")}), def.copyWith({.showcase = QStringLiteral("no")}),
      def.copyWith({.folderId = QStringLiteral("f")}),      def.copyWith({.folderId = QString()}),
      def.copyWith({.sort = QStringLiteral("recent")}),     def.copyWith({.query = QStringLiteral("q")}),
      def.copyWith({.goods = QStringLiteral("received")}),  def.copyWith({.supplierId = QStringLiteral("s")}),
      def.copyWith({.supplierName = QStringLiteral("n")}),  def.copyWith({.insight = QStringLiteral("noSale7")}),
      def.copyWith({.noRate = true})};
  // Starts with the default's hash, so the 11 filters must bring the set to 12. A field left out
  // of the hash would repeat the default's and leave the set short. An unset folder and an empty
  // folder id must also hash apart, as they are different filters.
  QSet<size_t> hashes{qHash(def)};
  for (const ProductFilter& f : singles) {
    EXPECT_NE(f, def);
    EXPECT_EQ(f, f.copyWith({}));
    EXPECT_EQ(qHash(f), qHash(f.copyWith({})));
    hashes.insert(qHash(f));
  }
  EXPECT_EQ(hashes.size(), singles.size() + 1);

  // The clear flag wins over the new value, so the folder is unset rather than "f2".
  const ProductFilter noFolder = all.copyWith({.folderId = QStringLiteral("f2"), .clearFolder = true});
  EXPECT_FALSE(noFolder.folderId.has_value());
  // One flag drops both the id and the name; a name left without its id would make an inconsistent
  // filter.
  const ProductFilter noSupplier = all.copyWith({.supplierId = QStringLiteral("s2"), .clearSupplier = true});
  EXPECT_FALSE(noSupplier.supplierId.has_value());
  EXPECT_FALSE(noSupplier.supplierName.has_value());

  // Clearing resets every facet, the sort included, but keeps what the user typed in the search.
  const ProductFilter cleared = all.copyWith({.query = QStringLiteral("tea")}).cleared();
  EXPECT_EQ(cleared, def.copyWith({.query = QStringLiteral("tea")}));
}

TEST(ProductFilterValue, IdArmsByGoodsAndInsight) {
  const ProductFilter def;
  // A set has no fixed order, yet the cases expect "p1" before "p2", so ids taken from it must
  // come out sorted.
  const QSet<QString> pending{QStringLiteral("p2"), QStringLiteral("p1")};
  const QStringList top{QStringLiteral("t1"), QStringLiteral("p2")};
  struct Case {
    const char* name;
    QString goods;
    QString insight;
    QSet<QString> pending;
    // Ids to leave out. Unset means no such condition, while an empty list means it was asked for
    // but removes nothing.
    std::optional<QStringList> idsOut;
    // Ids to keep. Unset lets every product through, but an empty list lets none through, so the
    // two must never be mixed up.
    std::optional<QStringList> idsIn;
  };
  // "pending" fills idsIn and "received" fills idsOut from the same pending set. With "top" added,
  // pending narrows to the ids in both: {p1, p2} and [t1, p2] give [p2]. Received uses both arms
  // instead, and the top list keeps its own order, t1 before p2.
  const QList<Case> cases{
      {"nothing asked", "any", "any", pending, std::nullopt, std::nullopt},
      {"pending", "pending", "any", pending, std::nullopt, QStringList{"p1", "p2"}},
      {"received", "received", "any", pending, QStringList{"p1", "p2"}, std::nullopt},
      {"pending with none pending selects nothing", "pending", "any", {}, std::nullopt, QStringList{}},
      {"received with none pending removes nothing", "received", "any", {}, QStringList{}, std::nullopt},
      {"top alone", "any", "top", pending, std::nullopt, top},
      {"pending and top intersect", "pending", "top", pending, std::nullopt, QStringList{"p2"}},
      {"pending and top without overlap", "pending", "top", {QStringLiteral("x")}, std::nullopt, QStringList{}},
      {"received and top", "received", "top", pending, QStringList{"p1", "p2"}, top},
  };
  for (const Case& c : cases) {
    // The top list is passed in every case, so the cases with insight "any" also prove that it is
    // ignored unless asked for.
    const ProductIdArms arms = productIdArms(def.copyWith({.goods = c.goods, .insight = c.insight}), c.pending, top);
    EXPECT_EQ(arms.idsOut, c.idsOut) << c.name;
    EXPECT_EQ(arms.idsIn, c.idsIn) << c.name;
  }
}

TEST(ProductFilterValue, RanksStockLinesAndLabels) {
  const QList<Row> rows{{"a"}, {"c"}, {"b"}};
  const auto id = [](const Row& r) { return r.id; };
  // Ranked rows come first in the order of the ids; "c" has no rank and goes to the end.
  EXPECT_EQ(idsOf(productsByRank(rows, {"b", "a"}, id)), (QStringList{"b", "a", "c"}));
  // The second "c" at index 2 replaces its rank of 0, so "a" at index 1 leads, and the unranked
  // "b" comes last.
  EXPECT_EQ(idsOf(productsByRank(rows, {"c", "a", "c"}, id)), (QStringList{"a", "c", "b"})) << "a repeated id keeps its last place";

  const Strings& en = stringsFor(AppLanguage::en);
  struct Line {
    double stock;
    std::optional<double> threshold;
    QString unit;
    QString text;
  };
  // Zero or less is out of stock whatever the threshold. The threshold itself still counts as low:
  // 5 of 5 is low, 5.5 is not, and without a threshold nothing is low. Whole numbers print without
  // decimals.
  const QList<Line> lines{{0, 5, "kg", "Out of stock"},      {-2, std::nullopt, "kg", "Out of stock"},
                          {3, std::nullopt, "kg", "3 kg"},     {2.5, 5, "kg", "2.5 kg · low"},
                          {5, 5, "piece", "5 piece · low"},  {5.5, 5, "piece", "5.5 piece"}};
  for (const Line& l : lines) EXPECT_EQ(productStockLine(l.stock, l.unit, l.threshold, en), l.text) << l.text.toStdString();

  EXPECT_EQ(productInsightLabel(en, "noSale30"), "No sale in 30 days");
  EXPECT_EQ(productInsightLabel(en, "top"), "Most selling");
  // An unknown key gets the default's label instead of failing; an unknown sort below likewise
  // reads as the name order.
  EXPECT_EQ(productInsightLabel(en, "weird"), "Any");
  EXPECT_EQ(productSortLabel(en, "stuckValue"), "Stuck money");
  EXPECT_EQ(productSortLabel(en, "other"), "Name (A–Z)");
  EXPECT_EQ(productGoodsLabel(en, "pending"), "Pending");
  EXPECT_EQ(productShowcaseLabel(en, "no"), "Hidden");
  EXPECT_EQ(productStockLabel(en, "low"), "Low stock");
  EXPECT_EQ(productRateLabel(en), "No selling rate");
  // Every label exists in each language.
  for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    const Strings& s = stringsFor(lang);
    for (const char* sort : {"name", "priceLow", "priceHigh", "stockLow", "stockHigh", "recent", "stuckValue", "supplier", "folder"})
      EXPECT_FALSE(productSortLabel(s, sort).isEmpty()) << sort;
    // The label is built from a text with a place for the number of days, and each translation
    // must have it filled in.
    EXPECT_FALSE(productInsightLabel(s, "noSale7").contains("{n}"));
  }
}

}  // namespace
