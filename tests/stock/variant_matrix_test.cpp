// Option keys, decoding of stored options, the variant matrix and the display names.
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "core/repos/variant_matrix.h"

namespace qirvane {
namespace {

// Checks the pure helpers behind product variants, with no database. Options given by the user are
// trimmed and compared without regard to case, both in the key that identifies a combination and
// in the matrix that multiplies the option types out. The display names fall back from the user's
// own text to a translated key, and then to the raw key.
TEST(VariantMatrix, OptionsKey) {
  // The pairs are sorted by option name, so Size given before Colour yields the same key as the
  // other order.
  EXPECT_EQ(variantOptionsKey({{"Size", "M"}, {"Colour", "Red"}}), "colour=red|size=m");
  EXPECT_EQ(variantOptionsKey({{" colour ", " red "}, {"SIZE", "m"}}), "colour=red|size=m");
  EXPECT_EQ(variantOptionsKey({}), "");
}

TEST(VariantMatrix, Decoding) {
  // Input that is not a JSON object decodes to no options instead of failing.
  for (const char* bad : {"", "[1]", "not json", "null"}) EXPECT_TRUE(decodeVariantOptions(bad).isEmpty()) << bad;
  EXPECT_EQ(decodeVariantOptions(R"({"Size":"M","Qty":2,"x":null})"),
            (OptionMap{{"Size", "M"}, {"Qty", "2"}, {"x", "null"}}));
  EXPECT_EQ(decodeVariantOptions(R"({"b":"1","a":"2"})"), (OptionMap{{"b", "1"}, {"a", "2"}})) << "document order";
}

TEST(VariantMatrix, Combinations) {
  // " s" is trimmed, "m" repeats "M" and the empty colour is dropped, which leaves 2 x 2 = 4. The
  // last type varies fastest.
  const auto combos = generateVariantMatrix({{"Size", {" s", "M", "m"}}, {"Colour", {"Red", "", "Blue"}}});
  QStringList names;
  for (const auto& c : combos) names.append(c.name);
  EXPECT_EQ(names, (QStringList{QString::fromUtf8("s \u00b7 Red"), QString::fromUtf8("s \u00b7 Blue"),
                                QString::fromUtf8("M \u00b7 Red"), QString::fromUtf8("M \u00b7 Blue")}));
  EXPECT_EQ(combos.first().options, (OptionMap{{"Size", "s"}, {"Colour", "Red"}}));

  QStringList ten;
  for (int i = 0; i < 10; ++i) ten.append(QString::number(i));
  const auto capped = generateVariantMatrix({{"A", ten}, {"B", ten}, {"C", ten}, {"D", ten}});
  EXPECT_EQ(capped.size(), 200);
  // The fourth type is left out, and 10 x 10 x 10 is cut at 200. Each value of A covers 100
  // combinations, so the last one kept has A = "1".
  EXPECT_EQ(capped.last().options.first().second, "1");
  EXPECT_EQ(capped.first().options.size(), 3);
  // The type with a blank name and the type with only a blank value drop out; the three spellings
  // of M count once.
  EXPECT_EQ(generateVariantMatrix({{" ", {"x"}}, {"A", {" "}}, {"B", {"M", " m", "M "}}}).size(), 1);
  EXPECT_TRUE(generateVariantMatrix({}).isEmpty());
}

TEST(VariantMatrix, DisplayNames) {
  // The own name is blank, so it counts as missing and the key "size" is translated.
  const db::VariationType cleared("t", {}, {}, {}, {}, {}, {}, "biz", QString("size"), QString("  "), false, 0);
  EXPECT_EQ(variationTypeName(Strings::romanUrdu(), cleared), "Naap");
  EXPECT_EQ(variationTypeName(Strings::english(), cleared), "Size");
  const db::VariationType bare("t", {}, {}, {}, {}, {}, {}, "biz", std::nullopt, std::nullopt, false, 0);
  EXPECT_EQ(variationTypeName(Strings::english(), bare), "");
  const db::VariationValue own("v", {}, {}, {}, {}, {}, {}, "biz", "t", QString("red"), QString(" Maroon "), 0);
  EXPECT_EQ(variationValueName(Strings::english(), own, QString("colour")), "Maroon");
  const db::VariationValue keyed("v", {}, {}, {}, {}, {}, {}, "biz", "t", QString("red"), std::nullopt, 0);
  EXPECT_EQ(variationValueName(Strings::romanUrdu(), keyed, QString("colour")), "Laal");
  // The key has no translation, so it is shown as stored.
  const db::VariationValue odd("v", {}, {}, {}, {}, {}, {}, "biz", "t", QString("teal"), std::nullopt, 0);
  EXPECT_EQ(variationValueName(Strings::english(), odd, QString("colour")), "teal");
}

}  // namespace
}  // namespace qirvane
