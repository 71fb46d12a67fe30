// Folder icons, their search, the colours a folder is drawn in, the board's query key
// and the worth roll-up.
#include <gtest/gtest.h>

#include <QSet>

#include "core/l10n/strings.h"
#include "core/stock/product_board_query.h"
#include "core/theme/icons.h"
#include "features/common/stock/product_folder_glyph.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_folder_providers.h"
#include "folders/folder_rows.h"

namespace qirvane {
namespace {

using test::folderRow;
// Pins the lookups and sums behind a folder's looks, without a database or a shown widget: icon
// keys to glyphs, the grouped icon search, colours with their fallbacks, the equality of board
// queries, the roll-up of worth and the proportions of the drawn folder. The tests share no state
// and can run in any order. Many expectations are exact counts or sequences, so a change to the
// icon tables has to be matched here. Labels are compared in English, the language a default
// AppLanguage gives.
const Strings& english() { return stringsFor(AppLanguage{}); }

TEST(FolderIcons, TablesGlyphsAndFallbacks) {
  EXPECT_EQ(productFolderIconKeys().size(), 66);
  const QStringList claimed = productClaimedIcons();
  EXPECT_EQ(claimed.size(), 118);
  EXPECT_EQ(QSet<QString>(claimed.cbegin(), claimed.cend()).size(), 118) << "no key in two groups";
  EXPECT_EQ(claimed.mid(0, 2), (QStringList{"smartphone", "phone_android"}));
  // Every group key draws a vendored glyph: its own, or the expense set's.
  for (const QString& k : claimed) EXPECT_TRUE(IconRegistry::has(folderIconOf(k))) << k.toStdString();

  // Three outcomes follow: no key or an empty one draws the plain folder, a known key draws its
  // glyph, and a key that is not known draws the category sign.
  EXPECT_EQ(folderIconOf(std::nullopt), "outlined/folder");
  EXPECT_EQ(folderIconOf(QString()), "outlined/folder");
  EXPECT_EQ(folderIconOf(QStringLiteral("piano")), "outlined/piano");
  // A key and its glyph file need not share a name.
  EXPECT_EQ(folderIconOf(QStringLiteral("work")), "outlined/work_outline");
  EXPECT_EQ(folderIconOf(QStringLiteral("kitchen")), "outlined/kitchen") << "from the expense set";
  EXPECT_EQ(folderIconOf(QStringLiteral("brush")), "outlined/category");
  EXPECT_EQ(folderIconOf(QStringLiteral(" piano")), "outlined/category") << "keys are not trimmed";
  // The folder table has no entry of its own for kitchen, so this lookup is empty although a
  // product group claims the key; folderIconOf is the one that goes on to the expense set.
  EXPECT_EQ(productFolderIconOf(QStringLiteral("kitchen")), std::nullopt);
  EXPECT_TRUE(claimed.contains(QStringLiteral("kitchen")));

  EXPECT_EQ(productIconGroupLabel(english(), QStringLiteral("household")), "Home & kitchen");
  EXPECT_EQ(productIconGroupLabel(english(), QStringLiteral("anything")), "Other");
}

QStringList keysOf(const QList<FolderIconPickGroup>& groups) {
  QStringList out;
  for (const auto& g : groups) out << g.entryKey;
  return out;
}

TEST(FolderIcons, PickerGroupsAndSearch) {
  const auto all = folderIconPickGroups(english(), QString());
  ASSERT_EQ(all.size(), 14);
  QList<qsizetype> sizes;
  QStringList every;
  for (const auto& g : all) {
    sizes << g.icons.size();
    every << g.icons;
  }
  // The sizes add up to the 215 checked next. The first seven alone make 118, the number of
  // claimed product icons.
  EXPECT_EQ(sizes, (QList<qsizetype>{21, 16, 18, 17, 14, 18, 14, 14, 22, 8, 4, 12, 17, 20}));
  EXPECT_EQ(every.size(), 215);
  EXPECT_EQ(QSet<QString>(every.cbegin(), every.cend()).size(), 215) << "no key listed twice";
  EXPECT_EQ(all.first().entryKey, "p_electronics");
  EXPECT_EQ(all.last().entryKey, "__other__");
  EXPECT_EQ(all.last().label, "Other");

  struct Case {
    const char* query;
    QStringList groups;
    QStringList firstIcons;
  };
  // The words need not occur in an icon key: "chawal" and "kapre" are Urdu and Hindi words in
  // Latin letters, and they match although the English strings are passed in.
  const Case cases[] = {
      {"fon", {"p_electronics"}, {"smartphone", "phone_android"}},
      {"mobile phone", {"p_electronics"}, {"smartphone", "phone_android"}},
      {"chawal", {"p_grocery"}, {"grain", "rice_bowl"}},
      {"kapre", {"p_clothes"}, {"checkroom", "dry_cleaning", "iron", "local_laundry_service", "woman", "man"}},
      {"zzzz", {}, {}},
  };
  for (const Case& c : cases) {
    const auto groups = folderIconPickGroups(english(), QString::fromUtf8(c.query));
    EXPECT_EQ(keysOf(groups), c.groups) << c.query;
    // "zzzz" leaves no group, and first() must not be called on an empty list.
    if (!groups.isEmpty()) {
      EXPECT_EQ(groups.first().icons, c.firstIcons) << c.query;
    }
  }
  // Only the first group is checked, as "bag" may match in later groups too. The order of its
  // icons counts.
  const auto bag = folderIconPickGroups(english(), QStringLiteral("bag"));
  ASSERT_FALSE(bag.isEmpty());
  EXPECT_EQ(bag.first().entryKey, "p_clothes");
  EXPECT_EQ(bag.first().icons, (QStringList{"shopping_bag", "backpack", "work", "luggage"}));
}

TEST(FolderLooks, ColoursOfAFolder) {
  const SkyTokens& dark = SkyTokens::dark();
  const SkyTokens& light = SkyTokens::light();
  const auto plain = folderRow("f1");
  // The hex values are alpha first, so the leading FF means fully opaque; the pair is foreground,
  // then background.
  EXPECT_EQ(folderLook(dark, plain), std::make_pair(QColor::fromRgba(0xFF82B7D5), QColor::fromRgba(0xFF123E58)));
  EXPECT_EQ(folderGlyphColor(plain, true), QColor::fromRgba(0xFF4B93DB));
  EXPECT_EQ(folderGlyphColor(plain, false), QColor::fromRgba(0xFF55A5F0));

  const auto green = folderRow("f2", std::nullopt, QString(), std::nullopt, QStringLiteral("#10b981"));
  EXPECT_EQ(folderColor(green), QColor(0x10, 0xB9, 0x81));
  EXPECT_EQ(folderGlyphColor(green, false), QColor(0x10, 0xB9, 0x81));
  const auto [fg, bg] = folderLook(light, green);
  EXPECT_EQ(fg, QColor(0x10, 0xB9, 0x81));
  // The background is the folder's own colour at about 16 percent opacity, with a small tolerance
  // for the rounding of the stored alpha.
  EXPECT_NEAR(bg.alphaF(), 0.16, 0.01);

  const auto bad = folderRow("f3", std::nullopt, QString(), std::nullopt, QStringLiteral("not hex"));
  EXPECT_EQ(folderLook(light, bad).first, folderColorOf(std::nullopt, QStringLiteral("f3"))) << "the id's palette entry";
  EXPECT_EQ(folderGlyphColor(bad, false), QColor::fromRgba(0xFF55A5F0)) << "the glyph keeps the default blue";
}

TEST(FolderProviders, BoardQueryKeysAndWorth) {
  const auto q = [](QStringList folders, std::optional<QStringList> in) {
    return ProductBoardQuery::make(QStringLiteral("b"), ProductFilter{}, std::move(folders), std::move(in), std::nullopt);
  };
  // The folder list is put in order and rid of doubles, so b, a, b and a, b make one key. Equal
  // keys must also hash alike, or a hash would keep the same query twice.
  EXPECT_EQ(q({"b", "a", "b"}, std::nullopt), q({"a", "b"}, std::nullopt));
  EXPECT_EQ(qHash(q({"b", "a", "b"}, std::nullopt)), qHash(q({"a", "b"}, std::nullopt)));
  EXPECT_NE(q({}, std::nullopt), q({}, QStringList{})) << "no restriction is not an empty list";

  const QList<db::ProductFolder> folders{folderRow("a"), folderRow("b", QStringLiteral("a")), folderRow("e")};
  const QHash<QString, qint64> buy{{"b", 700}}, sale{{"b", 1000}, {"a", 5}};
  const QHash<QString, double> qty{{"b", 2.5}};
  const auto seen = rollUpFolderWorth(folders, buy, sale, qty, true);
  // Folder a has no purchase worth of its own and takes 700 from b; its sale worth is 5 + 1000 =
  // 1005, and the quantity 2.5 comes from b alone.
  EXPECT_EQ(seen.value(QStringLiteral("a")), (FolderWorthRecord{700, 1005, 2.5}));
  EXPECT_EQ(seen.value(QStringLiteral("e")), (FolderWorthRecord{0, 0, 0})) << "a folder with nothing below still has a record";
  // With the last argument false the purchase worth is absent rather than 0, so it cannot be
  // mistaken for a real zero; the sale worth and quantity stay.
  const auto hidden = rollUpFolderWorth(folders, buy, sale, qty, false);
  EXPECT_EQ(hidden.value(QStringLiteral("a")), (FolderWorthRecord{std::nullopt, 1005, 2.5}));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST(FolderGlyphGeometry, SideHundred) {
  // A side of 100 lets the numbers be read as percentages. The width 78 is centred, leaving (100 -
  // 78) / 2 = 11 at the left and ending at 89. The body starts one tab rise below the top, 17.2304
  // + 9.126 = 26.3564, and ends at 17.2304 + 60.84 = 78.0704. The tab reaches down to 41.9564, so
  // it overlaps the body and no gap shows between them.
  const FolderGeom g{100};
  EXPECT_NEAR(g.w(), 78, 1e-9);
  EXPECT_NEAR(g.h(), 60.84, 1e-9);
  EXPECT_NEAR(g.left(), 11, 1e-9);
  EXPECT_NEAR(g.top(), 17.2304, 1e-9);
  EXPECT_NEAR(g.tabRise(), 9.126, 1e-9);
  EXPECT_NEAR(g.r(), 7.8, 1e-9);
  EXPECT_NEAR(g.tab().right(), 44.54, 1e-9);
  EXPECT_NEAR(g.tab().bottom(), 41.9564, 1e-9);
  EXPECT_NEAR(g.body().top(), 26.3564, 1e-9);
  EXPECT_NEAR(g.body().bottom(), 78.0704, 1e-9);
  EXPECT_NEAR(g.body().right(), 89, 1e-9);
  EXPECT_NEAR(g.iconSize(), 40.56, 1e-9);
  EXPECT_NEAR(g.body().center().y(), 52.2134, 1e-9);
}

}  // namespace
}  // namespace qirvane
