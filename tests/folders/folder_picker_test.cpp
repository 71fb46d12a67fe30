// The folder picker: which level opens, what a search finds and where, what the bottom
// bar chooses, and how the sheet answers its opener.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/stock/product_folder_picker.h"
#include "folders/folder_rows.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::folderRow;

// shop ─ shoes ─ kids; shop ─ bags; lone (top); orphan's parent is gone; under-orphan
// sits below orphan.
QList<db::ProductFolder> tree() {
  // The order of these rows matters, because the tests expect levels and hits in the same order.
  // "Loose SHOES" is spelt in capitals for the search in any case.
  return {folderRow("shop", std::nullopt, "Shop"),
          folderRow("shoes", QStringLiteral("shop"), "Shoes"),
          folderRow("kids", QStringLiteral("shoes"), "Kids shoes"),
          folderRow("bags", QStringLiteral("shop"), "Bags"),
          folderRow("lone", std::nullopt, "Loose SHOES"),
          folderRow("orphan", QStringLiteral("gone"), "Orphan"),
          folderRow("under", QStringLiteral("orphan"), "Under orphan")};
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the contents.
QStringList ids(const QList<db::ProductFolder>& folders) {
  QStringList out;
  for (const auto& f : folders) out << f.id();
  return out;
}

TEST(FolderPicker, OpensAtTheSelectedFoldersLevelWithItsCrumbs) {
  struct Case {
    std::optional<QString> selected;
    std::optional<QString> level;
    QStringList levelIds;
    QStringList crumbs;
  };
  // The picker opens on the level that holds the selected folder, not inside it: kids opens shoes,
  // and the crumbs lead down to shoes. An id that is not in the list opens the top, as no
  // selection does. The top also lists orphan and under, whose chains never reach a top folder, so
  // they stay reachable.
  const QList<Case> cases{
      {QStringLiteral("kids"), QStringLiteral("shoes"), {"kids"}, {"shop", "shoes"}},
      {QStringLiteral("shoes"), QStringLiteral("shop"), {"shoes", "bags"}, {"shop"}},
      {QStringLiteral("nowhere"), std::nullopt, {"shop", "lone", "orphan", "under"}, {}},
      {std::nullopt, std::nullopt, {"shop", "lone", "orphan", "under"}, {}},
  };
  for (const Case& c : cases) {
    FolderPickerInput in;
    in.folders = tree();
    in.selectedId = c.selected;
    const FolderPickerLogic logic(in);
    SCOPED_TRACE(c.selected.value_or("none").toStdString());
    EXPECT_EQ(logic.shownLevel(), c.level);
    EXPECT_EQ(ids(logic.levelFolders()), c.levelIds);
    EXPECT_EQ(logic.crumbChain(), c.crumbs);
  }
}

TEST(FolderPicker, SearchFindsInAnyCaseAndNamesWhereEachHitSits) {
  FolderPickerInput in;
  in.folders = tree();
  FolderPickerLogic logic(in);
  // The blanks around the word are dropped and the match may sit anywhere in the name, so "Kids
  // shoes" and "Loose SHOES" are found while "Shop" is not.
  logic.setSearchText(QStringLiteral("  Shoes "));
  EXPECT_TRUE(logic.searching());
  EXPECT_EQ(ids(logic.hits()), (QStringList{"shoes", "kids", "lone"}));
  EXPECT_EQ(logic.hitLocation("lone"), "");  // top level: no second line
  EXPECT_EQ(logic.hitLocation("shoes"), "Shop");
  EXPECT_EQ(logic.hitLocation("kids"), "Shop \u203A Shoes");
  // A missing parent: listed at the top, no location; the folder under it is listed at
  // the top too, yet its location names the part of its chain that was reached.
  EXPECT_EQ(logic.hitLocation("orphan"), "");
  EXPECT_EQ(logic.hitLocation("under"), "Orphan");
  logic.setSearchText(QStringLiteral("zzz"));
  EXPECT_TRUE(logic.hits().isEmpty());
}

TEST(FolderPicker, MovingAFolderLeavesItAndItsSubtreeOut) {
  FolderPickerInput in;
  in.folders = tree();
  in.excludeSubtreeOf = QStringLiteral("shoes");
  FolderPickerLogic logic(in);
  // Seven folders less shoes and its child kids leave five.
  EXPECT_EQ(ids(logic.all()), (QStringList{"shop", "bags", "lone", "orphan", "under"}));
  logic.openLevel(QStringLiteral("shoes"));  // unreachable: shows the top
  EXPECT_EQ(logic.shownLevel(), std::nullopt);
  logic.openLevel(QStringLiteral("shop"));
  EXPECT_EQ(ids(logic.levelFolders()), (QStringList{"bags"}));
  logic.setSearchText(QStringLiteral("shoes"));
  // The left-out folders do not come back through the search either: of the three names with
  // "shoes" in them only the one outside the subtree is found.
  EXPECT_EQ(ids(logic.hits()), (QStringList{"lone"}));
}

TEST(FolderPicker, TheSheetWalksLevelsAndChoosesThroughItsBottomBar) {
  FolderPickerInput in;
  in.folders = tree();
  in.counts = {{"shop", 12}, {"shoes", 5}};
  in.selectedId = QStringLiteral("kids");
  ProductFolderPicker picker(in);
  picker.resize(460, 700);
  picker.show();
  auto* select = picker.findChild<QPushButton*>(QStringLiteral("folderPickSelect"));
  auto* none = picker.findChild<QPushButton*>(QStringLiteral("folderPickNone"));
  // The first crumb stands for the top, so index 0 leads out of every folder.
  EXPECT_EQ(picker.crumbTexts(), (QStringList{"All", "Shop", "Shoes"}));
  EXPECT_EQ(picker.rowKeys(), (QStringList{"folderPickRow_kids"}));
  EXPECT_EQ(select->text(), "Choose this folder");
  EXPECT_TRUE(none->isVisible());

  picker.tapCrumb(0);
  EXPECT_EQ(picker.rowIds(), (QStringList{"shop", "lone", "orphan", "under"}));
  // At the top the select button itself answers "no folder", and the separate button for that
  // answer is hidden.
  EXPECT_EQ(select->text(), "No folder");
  EXPECT_FALSE(none->isVisible());
  picker.tapRow(QStringLiteral("shop"));  // a level row opens, it does not choose
  EXPECT_FALSE(picker.choice().has_value());
  EXPECT_EQ(picker.rowIds(), (QStringList{"shoes", "bags"}));
  picker.goUp();
  EXPECT_EQ(picker.logic().shownLevel(), std::nullopt);

  // Searching hides the crumbs, the new row and the bar; clearing brings the level back.
  picker.openLevel(QStringLiteral("shoes"));
  // The word is in both "Orphan" and "Under orphan". Rows carry another key prefix while
  // searching, Hit instead of Row, which tells the two kinds apart here.
  picker.setSearch(QStringLiteral("orphan"));
  EXPECT_FALSE(picker.findChild<QPushButton*>(QStringLiteral("folderPickNew"))->isVisible());
  EXPECT_FALSE(select->isVisible());
  EXPECT_EQ(picker.rowKeys(), (QStringList{"folderPickHit_orphan", "folderPickHit_under"}));
  EXPECT_EQ(picker.rowSubtitle("under"), "Orphan");
  picker.setSearch(QStringLiteral("nothing like it"));
  EXPECT_TRUE(picker.showsEmptyBlock());
  EXPECT_EQ(picker.emptyText(), "No folder found");
  auto* sign = picker.findChild<QLabel*>(QStringLiteral("folderPickEmptyIcon"));
  ASSERT_TRUE(sign);
  EXPECT_FALSE(sign->isHidden()) << "the empty block has its sign";
  // Kept for the comparison at the end, where an empty level must show a different picture.
  const QImage searchOff = sign->pixmap().toImage();
  EXPECT_FALSE(searchOff.isNull());
  picker.setSearch(QString());
  EXPECT_TRUE(sign->isHidden());
  // The level opened before the search is still the shown one, so the choice below answers with
  // shoes.
  EXPECT_EQ(picker.logic().shownLevel(), QStringLiteral("shoes"));
  picker.chooseShown();
  ASSERT_TRUE(picker.choice().has_value());
  EXPECT_EQ(*picker.choice(), QStringLiteral("shoes"));

  // This sheet is never shown, so its parts are asked with isHidden: isVisible would be false for
  // them whatever their own state.
  ProductFolderPicker empty({});
  EXPECT_EQ(empty.emptyText(), "No folder inside this one");
  auto* folderSign = empty.findChild<QLabel*>(QStringLiteral("folderPickEmptyIcon"));
  ASSERT_TRUE(folderSign);
  EXPECT_FALSE(folderSign->isHidden());
  EXPECT_NE(folderSign->pixmap().toImage(), searchOff) << "a folder sign, not the search one";
}

// The sheet on a page stack: the opener's future tells a choice of "no folder" from a
// sheet closed without a choice, and a folder made from the sheet is chosen at once.
TEST(FolderPicker, TheOpenerGetsNoFolderAChosenFolderOrNothing) {
  NavStack stack;
  stack.resize(390, 844);
  auto* page = new QWidget;
  stack.pushPage(page, QStringLiteral("page"));
  stack.show();
  const auto open = [&](FolderPickerInput in, std::function<void(ProductFolderPicker*)> act) {
    // Each layer answers one question: the outer one whether the opener was answered at all, the
    // middle one whether a choice was made, the inner one which folder. Choosing bags fills all
    // three, choosing no folder leaves the inner one empty, and closing the sheet leaves the
    // middle one empty.
    std::optional<std::optional<std::optional<QString>>> got;
    // The values go in as parameters, which a coroutine copies into its own frame. Captures would
    // live in the lambda object, which is gone after this statement while the coroutine still
    // waits for the sheet.
    spawn([](QWidget* ctx, FolderPickerInput input, std::optional<std::optional<std::optional<QString>>>* out) -> QCoro::Task<> {
      *out = co_await showProductFolderPicker(ctx, std::move(input));
    }(page, std::move(in), &got), page);
    ProductFolderPicker* picker = nullptr;
    EXPECT_TRUE(test::waitFor([&] { return (picker = stack.window()->findChild<ProductFolderPicker*>()) != nullptr; }));
    // The lambda returns a value, so a fatal assertion cannot be used in it; a sheet that never
    // came is guarded against here instead.
    if (picker) act(picker);
    EXPECT_TRUE(test::waitFor([&] { return got.has_value(); }));
    return got.value_or(std::nullopt);
  };
  FolderPickerInput in;
  in.folders = tree();
  const auto none = open(in, [](ProductFolderPicker* p) { p->chooseShown(); });
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  const auto dismissed = open(in, [](ProductFolderPicker* p) { NavStack::of(p)->pop(); });
  EXPECT_FALSE(dismissed.has_value());
  const auto hit = open(in, [](ProductFolderPicker* p) {
    // A tap on a search hit chooses at once, unlike a tap on a level row, which opens the folder.
    p->setSearch(QStringLiteral("bags"));
    p->tapRow(QStringLiteral("bags"));
  });
  ASSERT_TRUE(hit && *hit);
  EXPECT_EQ(**hit, QStringLiteral("bags"));
  // A starting value that is neither empty nor a folder id shows whether the callback ran: a call
  // without a parent would leave it empty instead.
  std::optional<QString> askedParent = QStringLiteral("unset");
  const auto made = open(in, [&](ProductFolderPicker* p) {
    p->openLevel(QStringLiteral("shop"));
    p->setCreateFolder([&](QWidget*, std::optional<QString> parent) -> QCoro::Task<std::optional<QString>> {
      askedParent = parent;
      co_return QStringLiteral("fresh");
    });
    // The level open at this moment, shop, is handed over as the parent, and the returned id
    // becomes the choice without a further tap.
    p->createNew();
  });
  EXPECT_EQ(askedParent, QStringLiteral("shop"));
  ASSERT_TRUE(made && *made);
  EXPECT_EQ(**made, QStringLiteral("fresh"));
  // Unescaped, the & would end the parent at "a" and start another parameter, and the # would cut
  // off the rest.
  EXPECT_EQ(newFolderRoute(QStringLiteral("a&b=c#d")), "/products/folders/new?parent=a%26b%3Dc%23d");
  EXPECT_EQ(newFolderRoute(std::nullopt), "/products/folders/new");
}

TEST(FolderPicker, AGivenTitleKeepsToOneLineCutAtTheSheetsWidth) {
  for (const char* title : {"Move Pure cotton embroidered wedding kurta with golden thread work to a folder",
                            "Khalis soot ka kadhai wala shaadi ka kurta kis folder mein rakhna hai",
                            "Pure cotton ka embroidered shaadi wala kurta kis folder mein daalna hai", "Move"}) {
    FolderPickerInput in;
    in.folders = tree();
    in.title = QString::fromUtf8(title);
    ProductFolderPicker picker(in);
    picker.resize(320, 600);
    picker.show();
    // The title is cut to the width the label really gets, so the pending layout has to run before
    // it is measured.
    QCoreApplication::processEvents();
    auto* label = picker.findChild<QLabel*>(QStringLiteral("folderPickTitle"));
    ASSERT_TRUE(label) << title;
    const bool cut = in.title != "Move";
    EXPECT_FALSE(label->text().contains(u'\n')) << title;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << title;
    EXPECT_EQ(label->text().endsWith(QChar(0x2026)), cut) << label->text().toStdString();
    // The full title stays readable in the tooltip when it was cut; an uncut title gets none.
    EXPECT_EQ(label->toolTip(), cut ? in.title : QString()) << title;
    // A widget cannot be resized below its minimum, so a title that demanded its full length would
    // push the sheet wider than 320.
    EXPECT_LE(picker.width(), 320);
    if (in.title.startsWith(u"Khalis")) test::savePng(&picker, QStringLiteral("folder_picker_long_title_320"));
  }
}

// Light and dark, wide and narrow, three languages.
TEST(FolderPicker, Looks) {
  FolderPickerInput in;
  in.folders = tree();
  in.counts = {{"shop", 12}, {"shoes", 5}, {"kids", 2}, {"bags", 3}};
  in.selectedId = QStringLiteral("kids");
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {1280, 390}) {
        ProductFolderPicker picker(in);
        // The number in the picture's name is the window width it stands for: 1280 gives a sheet
        // of 460, 390 one that fills the width.
        picker.resize(width == 390 ? 390 : 460, 640);
        picker.show();
        QCoreApplication::processEvents();
        test::savePng(&picker, QStringLiteral("folder_picker_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(width));
        picker.setSearch(QStringLiteral("sho"));
        QCoreApplication::processEvents();
        test::savePng(&picker, QStringLiteral("folder_picker_search_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(width));
      }
    }
  }
  // The theme is shared by the whole process, so light is put back for the tests that run after
  // this one.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
