// The board's folder section: cell heights shared with product tiles, what each row
// says, when ready-made folders are offered, and what a tap, a long press and a
// suggestion do.
#include <gtest/gtest.h>

#include <QTest>

#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/product_folder_section.h"
#include "folders/folder_rows.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::folderRow;

// Each case is one call and the height it must give. The struct keeps width, columns, reserve flag
// and scale beside the expected result, so a new case is one more entry.
TEST(FolderSection, GridCellsShareTheProductTileHeight) {
  struct Case {
    double width;
    int cols;
    bool reserve;
    double scale;
    double height;
  };
  // The edge cases sit beside plain ones: a scale of 0.5 gives the same 142 as 1.0, so small text
  // does not shrink a cell, and 0 columns gives the same 357 as 1 column instead of dividing by
  // zero.
  for (const Case& c : {Case{370, 4, false, 1.0, 142}, Case{370, 4, true, 2.0, 202.5}, Case{370, 4, false, 0.5, 142},
                        Case{300, 1, false, 1.0, 357}, Case{300, 0, false, 1.0, 357}}) {
    EXPECT_DOUBLE_EQ(folderGridCellHeight(c.width, c.cols, c.reserve, c.scale), c.height) << c.width << " " << c.cols;
  }
}

// Both flags must be true and the folder list empty before anything is offered; the three isEmpty
// checks each break one of these conditions and leave the other two met.
TEST(FolderSection, ReadyFoldersOnlyAtTheTopOfAShopWithoutFolders) {
  const QList<db::ProductFolder> none;
  const QList<db::ProductFolder> one{folderRow("a")};
  EXPECT_EQ(boardFolderSuggestions(true, true, none).size(), 6);
  EXPECT_TRUE(boardFolderSuggestions(false, true, none).isEmpty());
  EXPECT_TRUE(boardFolderSuggestions(true, false, none).isEmpty());
  EXPECT_TRUE(boardFolderSuggestions(true, true, one).isEmpty());
  EXPECT_EQ(folderSuggestionLabel(readyFolderSuggestions().first()), "Grocery");
  // A label key without a text comes back as the key itself, so an unknown suggestion still has
  // something to show.
  EXPECT_EQ(folderSuggestionLabel({QStringLiteral("noSuchKey"), QStringLiteral("x")}), "noSuchKey");

  // With no folders and nothing to offer the section is nothing at all.
  ProductFolderSection section;
  FolderSectionLook look;
  // Suggestions are passed in here, yet canManage is false, so they do not count as content. The
  // height must then be exactly 0, or an empty strip would stay on the board.
  look.canManage = false;
  section.setContent({}, {}, std::nullopt, readyFolderSuggestions(), look);
  EXPECT_TRUE(section.isEmptySection());
  EXPECT_EQ(section.heightForWidth(370), 0);
  look.canManage = true;
  section.setContent({}, {}, std::nullopt, readyFolderSuggestions(), look);
  EXPECT_FALSE(section.isEmptySection());
  QStringList chips;
  // placed() works out the keys and rectangles for a given width, so the chips can be counted on a
  // section that was never resized or shown.
  for (const auto& [key, rect] : section.placed(370))
    if (key.startsWith("folderSuggest_")) chips << key;
  EXPECT_EQ(chips.size(), 6);
  QString suggested;
  section.onSuggest = [&](const FolderSuggestion& s) { suggested = s.iconKey; };
  // The part after "folderSuggest_" is the suggestion's label key, while the callback receives the
  // whole suggestion, here checked by its icon key.
  section.tap(QStringLiteral("folderSuggest_folderSuggestMobile"));
  EXPECT_EQ(suggested, "smartphone");
}

TEST(FolderSection, RowsSayCountAndStockAndTapsOpen) {
  ProductFolderSection section;
  section.resize(370, 400);
  FolderSectionLook look;
  look.showCount = true;
  look.showStock = true;
  look.canManage = true;
  // The third number is the stock shown in the row. Record "b" is there to trap a lookup that cuts
  // "b_2" at its underscore: such a row would find stock 0 instead of no record.
  QHash<QString, FolderWorthRecord> worth{{"a", {std::nullopt, 500, 3.5}}, {"b", {100, 200, 0}}};
  // The counts hold "a" alone, so "b_2" has to fall back to "0 items", and without a worth record
  // its stock part is left out altogether.
  section.setContent({folderRow("a", std::nullopt, "Shoes"), folderRow("b_2", std::nullopt, "Bags")}, {{"a", 12}}, worth, {}, look);
  EXPECT_EQ(section.rowSubline("a"), "12 items \u00B7 Stock 3.5");
  EXPECT_EQ(section.rowSubline("b_2"), "0 items") << "no stock record counts as none";
  look.showCount = false;
  section.setContent({folderRow("a", std::nullopt, "Shoes")}, {{"a", 12}}, worth, {}, look);
  // With the count off the stock stands alone, with no separating dot left in front.
  EXPECT_EQ(section.rowSubline("a"), "Stock 3.5");

  // The second row is put back because the clicks below aim at it.
  section.setContent({folderRow("a", std::nullopt, "Shoes"), folderRow("b_2", std::nullopt, "Bags")}, {{"a", 12}}, worth, {}, look);
  QString opened, menu;
  section.onOpen = [&](const QString& id) { opened = id; };
  section.onMenu = [&](const QString& id) { menu = id; };
  section.show();
  QRectF second;
  // The rectangles are asked for at the section's real width, so that they match where the rows
  // lie when the mouse events arrive.
  for (const auto& [key, rect] : section.placed(section.width()))
    if (key == "folderRow_b_2") second = rect;
  // If the row were not found, the centre of the empty rectangle would be 0,0 and the click would
  // land on something else.
  ASSERT_FALSE(second.isEmpty());
  QTest::mouseClick(&section, Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_EQ(opened, "b_2") << "an id with an underscore opens whole";
  // The button is pressed and not released, so the wait runs events while the press is held, until
  // the menu callback has set its id.
  QTest::mousePress(&section, Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_TRUE(test::waitFor([&] { return !menu.isEmpty(); }, 2000));
  // The earlier click left "b_2" in opened. It must be cleared before the release, or the last
  // check could not tell an old opening from a new one.
  opened.clear();
  QTest::mouseRelease(&section, Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_TRUE(opened.isEmpty()) << "a held press opens the menu, not the folder";
}

// Nothing is asserted; the test saves pictures to look at. Two themes, three languages and two
// widths give 12 rounds of three pictures, 36 in all, and the loop values in the names keep them
// apart.
TEST(FolderSection, Looks) {
  // The three folders differ on purpose: one has an icon, one an icon, a colour and a long name,
  // and one neither.
  const QList<db::ProductFolder> folders{folderRow("a", std::nullopt, "Shoes", QStringLiteral("checkroom")),
                                         folderRow("b", std::nullopt, "Mobile phones and covers", QStringLiteral("smartphone"), QStringLiteral("E53935")),
                                         folderRow("c", std::nullopt, "Loose")};
  // The records cover a full one, one with its first value unknown and one of zeros; "c" also has
  // no count.
  const QHash<QString, FolderWorthRecord> worth{{"a", {120000, 180000, 14}}, {"b", {std::nullopt, 950000, 3}}, {"c", {0, 0, 0}}};
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {1280, 390}) {
        for (const bool grid : {true, false}) {
          ProductFolderSection section;
          FolderSectionLook look;
          look.grid = grid;
          look.cols = width > 600 ? 6 : 3;
          look.showWorth = look.showStock = look.showCount = look.showBuy = true;
          look.selecting = grid;
          look.selectedIds = {QStringLiteral("a")};
          section.setContent(folders, {{"a", 12}, {"b", 4}}, worth, {}, look);
          // The height depends on the content as well as the width, so it is asked for after
          // setContent and at the same width the section gets. The picture's name carries 1280 or
          // 390, not the section's own 760 or 366.
          section.resize(width == 1280 ? 760 : 366, section.heightForWidth(width == 1280 ? 760 : 366));
          section.setAutoFillBackground(true);
          test::savePng(&section, QStringLiteral("folder_section_%1_%2_%3_%4")
                                      .arg(grid ? "grid" : "rows", appLanguageName(lang), dark ? "dark" : "light")
                                      .arg(width));
        }
        ProductFolderSection ready;
        FolderSectionLook look;
        look.canManage = true;
        ready.setContent({}, {}, std::nullopt, readyFolderSuggestions(), look);
        ready.resize(width == 1280 ? 760 : 366, ready.heightForWidth(width == 1280 ? 760 : 366));
        ready.setAutoFillBackground(true);
        test::savePng(&ready, QStringLiteral("folder_section_ready_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(width));
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is put back for the
  // tests that run later.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
