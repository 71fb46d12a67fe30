// Papers, sizes, presets, the stored label settings, paging and the label's layout.
#include <gtest/gtest.h>

#include "core/stock/label_spec.h"

namespace qirvane {
namespace {

// Checks how a label choice becomes printable pages: paper and size keys resolve to a preset, the
// preset gives the page and its grid, and runs of labels fill that grid, or take one page each on
// a roll. LabelSpec carries the keys through its stored text, and an unknown size key ends at the
// A4 default once the preset is resolved. The helper here builds the runs for paging and passes
// the count on as given, so zero and negative counts reach the code under test. The tests share no
// state.
LabelRun run(int count, const QString& name = QStringLiteral("Tea")) { return LabelRun{LabelItem{name, 100, name, {}}, count}; }

TEST(LabelSpecs, Millimetres) {
  EXPECT_EQ(labelMm(21.2), QStringLiteral("21.2"));
  EXPECT_EQ(labelMm(50.0), QStringLiteral("50"));
  EXPECT_EQ(labelMm(215.9, true), QStringLiteral("216"));
  // The double nearest 38.15 lies just below it, so an exact conversion to one decimal would give
  // 38.1. Getting 38.2 means rounding in tenths: 38.15 × 10 comes out as 381.5, which rounds to
  // 382.
  EXPECT_EQ(labelMm(38.15), QStringLiteral("38.2"));
  EXPECT_EQ(labelPageOrNull(QStringLiteral("letter"))->label(), QStringLiteral("US Letter · 216 × 279 mm"));
  EXPECT_EQ(labelPageOrNull(QStringLiteral("a4"))->label(), QStringLiteral("A4 · 210 × 297 mm"));
  EXPECT_EQ(labelPageOrNull(QStringLiteral("roll_50"))->label(), QStringLiteral("Roll · 50 mm"));
  EXPECT_EQ(labelPages().size(), 16);
}

TEST(LabelSpecs, SizesPerPaper) {
  EXPECT_EQ(labelSizesForPage(QStringLiteral("a4")).size(), 23);
  EXPECT_EQ(labelSizesForPage(QStringLiteral("a4")).first().key, QStringLiteral("a4_65"));
  // A4 lists five sizes before this free size, and 23 − 5 = 18 matches the number A5 offers below.
  EXPECT_EQ(labelSizesForPage(QStringLiteral("a4"))[5].key, QStringLiteral("lbl_22x12"));
  EXPECT_EQ(labelSizesForPage(QStringLiteral("a5")).size(), 18);
  const QList<LabelSize> r57 = labelSizesForPage(QStringLiteral("roll_57"));
  ASSERT_EQ(r57.size(), 2);
  EXPECT_EQ(r57[0].key, QStringLiteral("roll_57x30"));
  EXPECT_EQ(r57[1].key, QStringLiteral("roll_57x40"));
  EXPECT_EQ(labelSizesForPage(QStringLiteral("nope")).size(), 23);  // falls back to A4
}

TEST(LabelSpecs, Presets) {
  struct Case {
    const char* page;
    const char* size;
    const char* key;
    const char* pageKey;
    const char* label;
    int cols, rows;
  };
  // A free size follows the given paper, or A4 when that is empty: 50 × 25 fits 2 × 8 = 16 on A5
  // and 4 × 11 = 44 on A4. A size tied to one paper overrides the paper asked for, and an unknown
  // size, roll-like or not, gives a4_65.
  const Case cases[] = {
      {"", "a4_65", "a4_65", "a4", "65 labels · 38.1 × 21.2 mm", 5, 13},
      {"a5", "lbl_50x25", "lbl_50x25", "a5", "50 × 25 mm · 16 per sheet", 2, 8},
      {"", "lbl_50x25", "lbl_50x25", "a4", "50 × 25 mm · 44 per sheet", 4, 11},
      {"", "lbl_22x12", "lbl_22x12", "a4", "22 × 12 mm · 216 per sheet", 9, 24},
      {"a5", "a4_65", "a4_65", "a4", "65 labels · 38.1 × 21.2 mm", 5, 13},
      {"a5", "nothing", "a4_65", "a4", "65 labels · 38.1 × 21.2 mm", 5, 13},
      {"", "roll_50x25", "roll_50x25", "roll_50", "Roll · 50 × 25 mm", 1, 1},
      {"", "roll_60x40", "a4_65", "a4", "65 labels · 38.1 × 21.2 mm", 5, 13},
  };
  for (const Case& c : cases) {
    const LabelPreset p = resolveLabelPreset(QString::fromUtf8(c.page), QString::fromUtf8(c.size));
    EXPECT_EQ(p.key, QString::fromUtf8(c.key)) << c.page << " " << c.size;
    EXPECT_EQ(p.pageKey, QString::fromUtf8(c.pageKey)) << c.size;
    EXPECT_EQ(p.label, QString::fromUtf8(c.label)) << c.size;
    EXPECT_EQ(p.cols, c.cols) << c.size;
    EXPECT_EQ(p.rows, c.rows) << c.size;
  }
  const LabelPreset free = resolveLabelPreset(QString(), QStringLiteral("lbl_50x25"));
  // The grid is centred on A4: 4 × 50 = 200 leaves (210 − 200) / 2 = 5 at the left, and 11 × 25 =
  // 275 leaves (297 − 275) / 2 = 11 at the top.
  EXPECT_DOUBLE_EQ(free.marginLeftMm, 5);
  EXPECT_DOUBLE_EQ(free.marginTopMm, 11);
  const LabelPreset roll = resolveLabelPreset(QString(), QStringLiteral("roll_50x25"));
  EXPECT_TRUE(roll.isRoll);
  // On a roll the page is the sticker itself, which is why its grid is 1 × 1.
  EXPECT_DOUBLE_EQ(roll.pageWidthMm, 50);
  EXPECT_DOUBLE_EQ(roll.pageHeightMm, 25);
  EXPECT_DOUBLE_EQ(labelInsetMm(roll), 1.5);
  EXPECT_DOUBLE_EQ(labelInsetMm(free), 1.4);
}

TEST(LabelSpecs, Decoding) {
  const LabelSpec def;
  for (const std::optional<QString>& text :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("  ")), std::optional<QString>(QStringLiteral("[1,2]")),
        std::optional<QString>(QStringLiteral("{broken")), std::optional<QString>(QStringLiteral("{}"))})
    EXPECT_EQ(LabelSpec::decode(text), def);
  // The exact text is pinned because settings already stored on a device are read back by these
  // key names and values.
  EXPECT_EQ(def.encode(), QStringLiteral(R"({"size":"a4_65","page":"","src":"saved","sym":"bar","shop":true,"name":true,"rate":true,"digits":true})"));
  EXPECT_EQ(LabelSpec::decode(QStringLiteral(R"({"size":5})")).presetKey, QStringLiteral("a4_65"));
  // The match is case-sensitive, so "QR" counts as unknown and leaves the default.
  EXPECT_EQ(LabelSpec::decode(QStringLiteral(R"({"sym":"QR"})")).symbology, LabelSymbology::bar);
  // A bad value in one field does not discard the others: "sym" is still read beside a "rate" of
  // the wrong type.
  EXPECT_EQ(LabelSpec::decode(QStringLiteral(R"({"sym":"qr","src":"apna","shop":false,"rate":"no"})")).symbology, LabelSymbology::qr);

  struct Case {
    const char* stored;
    const char* size;
    const char* page;
    const char* presetPage;
  };
  // The stored page and the preset's page can differ: a4_65 keeps "a5" as the choice but prints on
  // A4. An unknown size keeps its key, loses its page and resolves to A4.
  const Case cases[] = {
      {R"({"size":"lbl_50x25","page":"a5"})", "lbl_50x25", "a5", "a5"},
      {R"({"size":"a4_65","page":"a5"})", "a4_65", "a5", "a4"},
      {R"({"size":"odd","page":"a5"})", "odd", "", "a4"},
  };
  for (const Case& c : cases) {
    const LabelSpec s = LabelSpec::decode(QString::fromUtf8(c.stored));
    EXPECT_EQ(s.presetKey, QString::fromUtf8(c.size));
    EXPECT_EQ(s.pageKey, QString::fromUtf8(c.page)) << c.stored;
    EXPECT_EQ(s.preset().pageKey, QString::fromUtf8(c.presetPage)) << c.stored;
  }
  LabelSpec round = def;
  round.presetKey = QStringLiteral("roll_50x25");
  round.symbology = LabelSymbology::qr;
  round.showShop = false;
  EXPECT_EQ(LabelSpec::decode(round.encode()), round);
}

TEST(LabelSpecs, Paging) {
  LabelSpec sheet;
  const QList<LabelRun> runs{run(3, QStringLiteral("A")), run(0), run(-2)};
  // Counts below one add nothing rather than subtract, so 3, 0 and −2 total 3, not 1.
  EXPECT_EQ(labelTotalCount(runs), 3);
  auto pages = labelSheetPages(runs, sheet);
  ASSERT_EQ(pages.size(), 1);
  // A sheet page always has all 65 cells, and the unused ones are empty optionals, so a cell's
  // index gives its place on the sheet.
  ASSERT_EQ(pages[0].size(), 65);
  EXPECT_TRUE(pages[0][2].has_value());
  EXPECT_FALSE(pages[0][3].has_value());
  EXPECT_EQ(labelSheetCount(runs, sheet), 1);
  pages = labelSheetPages({run(66)}, sheet);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[1][0].has_value());
  EXPECT_FALSE(pages[1][1].has_value());
  EXPECT_EQ(labelSheetCount({run(66)}, sheet), 2);
  LabelSpec roll;
  roll.presetKey = QStringLiteral("roll_50x25");
  EXPECT_EQ(labelSheetPages(runs, roll).size(), 3);
  EXPECT_EQ(labelSheetCount(runs, roll), 3);
  EXPECT_TRUE(labelSheetPages({}, sheet).isEmpty());
  EXPECT_EQ(labelSheetCount({}, sheet), 0);
}

TEST(LabelSpecs, Layout) {
  LabelSpec bars;
  // The a4_65 label inside its insets with an EAN-13 and three texts.
  const LabelLayout l = labelLayoutFor(95, QStringLiteral("2012345678903"), QStringLiteral("Tea"), QStringLiteral("Rs 100"),
                                       QStringLiteral("Shop"), bars, 18.4, 35.3);
  // 35.3 is the 38.1 mm label less a 1.4 inset on both sides. It is shared by 115 modules, the 95
  // of the code plus 20 of blank margin, so one module is about 0.307 mm.
  EXPECT_NEAR(l.codeWidthMm / 95, 35.3 / 115, 1e-9);
  EXPECT_FALSE(l.tooSmall);
  // This is 0.42 of the 18.4 mm inner height.
  EXPECT_NEAR(l.codeHeightMm, 7.728, 1e-9);
  EXPECT_NEAR(l.gapMm, 1.5885, 1e-9);
  ASSERT_EQ(l.lines.size(), 3);
  EXPECT_TRUE(l.lines[0].muted);
  EXPECT_TRUE(l.lines[1].bold);
  ASSERT_TRUE(l.digitsLine);
  EXPECT_NEAR(l.digitsLine->sizeMm, 1.7, 1e-9);
  // Modules 0 on bars counts as 95.
  const LabelLayout zero = labelLayoutFor(0, {}, {}, {}, {}, bars, 18.4, 35.3);
  EXPECT_NEAR(zero.codeWidthMm, l.codeWidthMm, 1e-9);
  // No texts: no lines, no gap.
  EXPECT_TRUE(zero.lines.isEmpty());
  EXPECT_EQ(zero.lineGapMm, 0);
  // QR on the smallest sticker is too small to scan.
  LabelSpec qr;
  qr.symbology = LabelSymbology::qr;
  const LabelLayout q = labelLayoutFor(25, {}, QStringLiteral("Tea"), {}, {}, qr, 9.2, 19.2);
  // 33 is the 25 modules plus 4 quiet ones on each side. 9.12 is 0.475 × 19.2, just under the 9.2
  // height, so a module is about 0.276 mm.
  EXPECT_NEAR(q.codeWidthMm / 25, 9.12 / 33, 1e-9);
  EXPECT_TRUE(q.tooSmall);
  EXPECT_NEAR(q.quietMm, 4 * 9.12 / 33, 1e-9);
  EXPECT_GE(q.textWidthMm, 0);
  // Every length stays at zero or above on a sticker too small for anything.
  const LabelLayout tiny = labelLayoutFor(95, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), bars, 1, 1);
  EXPECT_GE(tiny.textWidthMm, 0);
  EXPECT_GE(tiny.textHeightMm, 0);
}

}  // namespace
}  // namespace qirvane
