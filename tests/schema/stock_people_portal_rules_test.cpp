// Rules of the stock and sales, people and capital, and portal tables beyond their
// columns: the ids every device derives alike and how readers take stored JSON texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"
#include "core/db/tables/portal_rules.h"
#include "core/db/tables/stock_sales_rules.h"

namespace qirvane {
namespace t678rules {

QString s(const char* t) { return QString::fromUtf8(t); }

// The seed text is what each helper is expected to hash, so a change in its prefix, part order or
// normalising gives a different id, and two devices would no longer agree on the same record.
TEST(DerivedIds, MatchTheNameBasedUuidsOfTheirSeedTexts) {
  // Expected values are UUID v5 (URL namespace) of the seed texts, computed independently.
  struct Case {
    // Printed when a case fails and not hashed here; it shows which text the expected id was
    // derived from.
    const char* seed;
    QString id;
    const char* expected;
  };
  // The inputs differ from their seeds where a helper normalises or selects. "  Mobiles " is
  // trimmed and lower-cased to mobiles, and QDate(2024, 3, 5) is written zero-padded as
  // 2024-03-05. With scope party both tag-3 and party-9 are passed, but just party-9 enters the
  // seed; scope all has no target, which leaves an empty part and so a double colon.
  const Case cases[] = {
      {"qirvane:vtype:colour:biz-1", variationTypeSeedId(s("colour"), s("biz-1")),
       "363030fd-33d0-5689-b022-413841bfb95d"},
      {"qirvane:vval:colour:red:biz-1", variationValueSeedId(s("colour"), s("red"), s("biz-1")),
       "3bc13835-67b6-5545-ade3-55361e765306"},
      {"qirvane:pfolder:mobiles:biz-1", legacyFolderId(s("  Mobiles "), s("biz-1")),
       "b26682af-1a50-5938-ba8a-97bc7464445d"},
      {"qirvane:attendance:emp-1:2024-03-05", attendanceIdFor(s("emp-1"), QDate(2024, 3, 5)),
       "fdc4a3f9-a96c-5bd2-9647-315453caf2e3"},
      {"qirvane:autosalary:emp-1:2024-03-01", autoSalaryTxnId(s("emp-1"), QDate(2024, 3, 1)),
       "103f966b-ec8e-5cda-93fc-3dfe19b49bbf"},
      {"qirvane:conv:biz-1:party-9", conversationIdFor(s("biz-1"), s("party-9")),
       "37159c45-3eda-5ca5-8805-2ec13b32b63e"},
      {"qirvane:cvs:biz-1:party:party-9:show_item",
       visibilitySettingIdFor(s("biz-1"), s("party"), s("tag-3"), s("party-9"), s("show_item")),
       "df6677b0-3280-5174-bd12-57cb55f0d8a2"},
      {"qirvane:cvs:biz-1:all::alert_payments",
       visibilitySettingIdFor(s("biz-1"), s("all"), std::nullopt, std::nullopt, s("alert_payments")),
       "7f1b7728-635f-5c23-a005-4df6911581ef"},
      {"qirvane:cvs:biz-1:tag:tag-3:show_products",
       visibilitySettingIdFor(s("biz-1"), s("tag"), s("tag-3"), std::nullopt, s("show_products")),
       "ab42c493-794e-5d78-a488-970e5dd2bd53"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id, s(c.expected)) << c.seed;
  // Every spelling of one legacy category lands in the same folder.
  EXPECT_EQ(legacyFolderId(s("MOBILES"), s("biz-1")), legacyFolderId(s("mobiles"), s("biz-1")));
  // The business is part of the seed, so equal category names in two businesses keep separate
  // folders.
  EXPECT_NE(legacyFolderId(s("mobiles"), s("biz-1")), legacyFolderId(s("mobiles"), s("biz-2")));
}

TEST(CostPools, IdJoinsBusinessProductAndVariant) {
  // A missing variant still leaves its separator, so the id keeps three parts and a product's own
  // pool differs from that of its variants.
  EXPECT_EQ(productCostPoolId(s("b"), s("p"), std::nullopt), s("b|p|"));
  EXPECT_EQ(productCostPoolId(s("b"), s("p"), s("v")), s("b|p|v"));
}

TEST(ProductPhotos, FallBackToTheCoverForOlderRows) {
  struct Case {
    const char* images;
    std::optional<QString> photoUrl;
    QStringList expected;
  };
  // The cover stands in whenever the JSON gives no usable list. One item that is not text rejects
  // the whole list, so ["a",3] gives old and not a. An empty cover counts like a missing one and
  // gives an empty list.
  const Case cases[] = {
      {"[\"a\",\"b\"]", s("a"), {s("a"), s("b")}},
      {"[]", s("old"), {s("old")}},
      {"not json", s("old"), {s("old")}},
      {"[\"a\",3]", s("old"), {s("old")}},
      {"{\"a\":1}", s("old"), {s("old")}},
      {"[]", std::nullopt, {}},
      {"[]", s(""), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(productPhotos(s(c.images), c.photoUrl), c.expected) << c.images;
}

TEST(ProductExtraFields, SkipBlankEntriesAndDefaultToText) {
  const auto fields = productExtraFields(
      s("[{\"label\":\"Size\",\"value\":\"XL\"},{\"label\":\"Pic\",\"value\":\"k1\",\"type\":\"photo\"},"
        "{\"label\":\" \",\"value\":\"x\"},{\"label\":\"Empty\",\"value\":\"  \"},7]"));
  // The blank label, the blank value and the bare 7 are dropped, while Size has no type and so
  // reads as text.
  const QList<ProductExtraField> expected = {{s("Size"), s("XL"), s("text")}, {s("Pic"), s("k1"), s("photo")}};
  EXPECT_EQ(fields, expected);
  EXPECT_TRUE(productExtraFields(s("{bad")).isEmpty());
}

TEST(VariantOptions, ReadInStoredOrderAndCompareLoosely) {
  const VariantOptions opts = variantOptions(s("{\"Size\":\"M\",\"Colour\":\"Red\",\"Pack\":6}"));
  // The number 6 is turned into the text 6, and the pairs keep the order of the stored object, not
  // alphabetical order.
  const VariantOptions expected = {{s("Size"), s("M")}, {s("Colour"), s("Red")}, {s("Pack"), s("6")}};
  EXPECT_EQ(opts, expected);
  for (const char* none : {"{}", "[\"M\"]", "oops", ""}) EXPECT_TRUE(variantOptions(s(none)).isEmpty()) << none;

  // Key order, letter case and outer spaces are ignored in both names and values.
  EXPECT_TRUE(sameVariantOptions(s("{\"Size\":\"M\",\"Colour\":\"Red\"}"), s("{\" colour \":\"RED\",\"size\":\"m \"}")));
  EXPECT_FALSE(sameVariantOptions(s("{\"Size\":\"M\"}"), s("{\"Size\":\"L\"}")));
  EXPECT_FALSE(sameVariantOptions(s("{\"Size\":\"M\"}"), s("{\"Size\":\"M\",\"Colour\":\"Red\"}")));
  // Both texts read as no options at all, which makes them equal.
  EXPECT_TRUE(sameVariantOptions(s("[]"), s("{}")));
}

TEST(FolderColours, ReadAsOpaqueRgb) {
  struct Case {
    std::optional<QString> stored;
    std::optional<quint32> expected;
  };
  // The hash sign is optional, and of eight digits the leading pair is dropped: FF0EA5E9 gives
  // 0x0EA5E9.
  const Case cases[] = {
      {s("0EA5E9"), 0x0EA5E9u}, {s("#0ea5e9"), 0x0EA5E9u}, {s("FF0EA5E9"), 0x0EA5E9u},
      {std::nullopt, std::nullopt}, {s(""), std::nullopt}, {s("zz"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(folderColour(c.stored), c.expected) << c.stored.value_or(s("null")).toStdString();
}

TEST(ComplaintPhotos, KeepOnlyTextItemsOfAnArray) {
  // Unlike productPhotos, a wrong item costs just itself: the 2 is dropped and both texts stay.
  EXPECT_EQ(complaintPhotos(s("[\"k1\",2,\"k2\"]")), (QStringList{s("k1"), s("k2")}));
  for (const char* none : {"", "{}", "\"k1\"", "nope"}) EXPECT_TRUE(complaintPhotos(s(none)).isEmpty()) << none;
}

TEST(PulledNotifications, AreKeptOnlyForTheSignedInUser) {
  using Json = nlohmann::ordered_json;
  const Json mine = {{"id", "n1"}, {"user_id", "u1"}};
  const Json theirs = {{"id", "n2"}, {"user_id", "u2"}};
  // A row without user_id does not match a known user, so it is refused like another user's row.
  const Json nobody = {{"id", "n3"}};
  EXPECT_TRUE(keepPulledNotification(mine, s("u1")));
  EXPECT_FALSE(keepPulledNotification(theirs, s("u1")));
  EXPECT_FALSE(keepPulledNotification(nobody, s("u1")));
  // With no user known every row is kept (a row without user_id then fails its mapping).
  EXPECT_TRUE(keepPulledNotification(theirs, std::nullopt));
  EXPECT_TRUE(keepPulledNotification(nobody, std::nullopt));
}

}  // namespace t678rules
}  // namespace qirvane
