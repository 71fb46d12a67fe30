// The product filter page: each tap goes to the caller at once, Clear keeps the
// search text, the footer counts, which tiles show, the folder label, and the sheet.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/filter_kit.h"
#include "products/filter_taps.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/stock/product_folder_picker.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Gives both timestamps the epoch and leaves the optional fields empty, so folders built here
// differ in id and name alone and a check can't depend on the clock.
db::ProductFolder folderOf(const QString& id, const QString& name) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::ProductFolder(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"), std::nullopt, name,
                           std::nullopt, std::nullopt, 0, std::nullopt);
}


TEST(ProductFilterPage, EveryTapReachesTheCallerAtOnce) {
  // Declared before the page because the callback holds a reference to it; the list has to outlive
  // the page that calls back into it.
  QList<ProductFilter> seen;
  ProductFilter start;
  start.query = QStringLiteral("fan");
  ProductFilterPage page(start, {folderOf("k", "Kitchen")}, [&](const ProductFilter& f) { seen << f; }, {});
  page.resize(390, 800);
  page.show();
  QCoreApplication::processEvents();
  // The page starts with the query "fan" set, so these two checks also show that search text
  // doesn't count as a filter and gives Clear nothing to do.
  EXPECT_FALSE(page.clearShown());
  EXPECT_TRUE(page.footerText().isEmpty());

  test::tapFilterChip(page, QStringLiteral("pfStock_low"));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen.last().stockStatus, "low");
  EXPECT_EQ(page.footerText(), "1 filter");
  EXPECT_TRUE(page.clearShown());

  QCoreApplication::processEvents();  // the old chips go
  test::tapFilterChip(page, QStringLiteral("pfSort_recent"));
  // Builds on the page's current filter, so the earlier choices survive. The footer then counts
  // three: stock "low", sort "recent" and folder "k".
  page.set(page.filter().copyWith({.folderId = QStringLiteral("k")}));
  EXPECT_EQ(seen.last().sort, "recent");
  EXPECT_EQ(page.footerText(), "3 filters");
  // Delivers pending deletions explicitly, so the lookup by name below can't find a tile that has
  // been replaced but is still waiting to be deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* sortTile = page.findChild<FilterTile*>(QStringLiteral("pfTile_sort"));
  ASSERT_TRUE(sortTile);
  EXPECT_TRUE(sortTile->isActive());
  EXPECT_EQ(sortTile->state().summary, "Newest first");

  // A selected chip tapped again sets the same value again.
  QCoreApplication::processEvents();
  // Counts from the present size, so the check is about this one tap: the caller hears of it even
  // though the value stays "recent", and the second tap doesn't switch the sort off.
  const int before = seen.size();
  test::tapFilterChip(page, QStringLiteral("pfSort_recent"));
  EXPECT_EQ(seen.size(), before + 1);
  EXPECT_EQ(seen.last().sort, "recent");

  page.clear();
  // Comparing whole filters covers the stock, sort and folder choices together: everything except
  // the query must be back at its default.
  EXPECT_EQ(seen.last(), ProductFilter{}.copyWith({.query = QStringLiteral("fan")})) << "Clear keeps the search text";
  EXPECT_FALSE(page.clearShown());
  EXPECT_TRUE(page.footerText().isEmpty());
}

TEST(ProductFilterPage, TilesFollowTheOptions) {
  // List equality includes order, so these checks fix the sequence of the tiles as well as which
  // ones are present.
  const QStringList all{"stock", "folder", "goods", "insight", "rate", "showcase", "sort"};
  ProductFilter withSupplier;
  withSupplier.supplierId = QStringLiteral("s1");
  withSupplier.supplierName = QStringLiteral("Ali Traders");
  {
    ProductFilterPage page(withSupplier, {folderOf("k", "Kitchen")}, {}, {});
    EXPECT_EQ(page.tileKeys(), all) << "no supplier chooser, no supplier tile, even with a supplier set";
  }
  {
    ProductFilterPageOptions o;
    // Answers without suspending and names a different supplier from the starting "s1", so the
    // checks below can tell a stored answer from the old value.
    o.onPickSupplier = [](QWidget*) -> QCoro::Task<std::optional<PickedSupplier>> { co_return PickedSupplier{"Bilal", "s2"}; };
    ProductFilterPage page(withSupplier, {}, {}, o);
    EXPECT_EQ(page.tileKeys(), (QStringList{"stock", "goods", "supplier", "insight", "rate", "showcase", "sort"}))
        << "no folders: no folder tile";
    bool done = false;
    // The page and flag go in as parameters, not captures: parameters are kept in the coroutine's
    // frame, while captures would die with the temporary lambda if the coroutine suspended.
    spawn([](ProductFilterPage* p, bool* flag) -> QCoro::Task<> {
      co_await p->chooseSupplier();
      *flag = true;
    }(&page, &done), &page);
    for (int i = 0; i < 20 && !done; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    EXPECT_EQ(page.filter().supplierId, "s2");
    EXPECT_EQ(page.filter().supplierName, "Bilal");
  }
  {
    ProductFilterPageOptions o;
    // Turning this off removes goods, insight, rate and showcase, leaving three of the seven tiles
    // listed above.
    o.showRootGroups = false;
    ProductFilter f;
    f.goods = QStringLiteral("pending");
    ProductFilterPage page(f, {folderOf("k", "Kitchen")}, {}, o);
    EXPECT_EQ(page.tileKeys(), (QStringList{"stock", "folder", "sort"}));
    EXPECT_EQ(page.filter().goods, "pending") << "hidden facets keep their values";
  }
  // A folder that is not among the given folders.
  ProductFilter lost;
  lost.folderId = QStringLiteral("gone");
  EXPECT_EQ(productFilterFolderLabel(lost.folderId, {folderOf("k", "Kitchen")}), "No folder");
  ProductFilterPage page(lost, {folderOf("k", "Kitchen")}, {}, {});
  auto* pick = page.findChild<FilterChip*>(QStringLiteral("pfFolderPick"));
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->label(), "No folder");
}

TEST(ProductFilterPage, TheSheetAnswersFalseHoweverClosed) {
  QWidget window;
  window.resize(390, 844);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  auto* home = new QWidget;
  stack->replaceAll(home, QStringLiteral("home"));
  window.show();
  // Becomes null by itself when the page is destroyed, which lets the next round wait for the old
  // sheet to go. Otherwise the search by type could return the closed page instead of the new one.
  // In the first round it is null and the wait is skipped.
  QPointer<ProductFilterPage> previous;
  for (const char* how : {"productFilterDone", "productFilterBack"}) {
    for (int i = 0; i < 200 && previous; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_FALSE(previous) << "the closed page goes";
    // Empty means the sheet hasn't answered yet, which keeps "still open" apart from an answer of
    // false.
    std::optional<bool> result;
    ProductFilter last;
    spawn([](QWidget* ctx, std::optional<bool>* out, ProductFilter* seen) -> QCoro::Task<> {
      *out = co_await showProductFilterPage(ctx, ProductFilter{}, {}, [seen](const ProductFilter& f) { *seen = f; });
    }(home, &result, &last), home);
    ProductFilterPage* page = nullptr;
    // The sheet is opened by a coroutine, so it is looked for while events run. The limit on
    // rounds turns a sheet that never appears into a failure instead of a hang.
    for (int i = 0; i < 200 && !page; ++i) {
      QCoreApplication::processEvents();
      page = window.findChild<ProductFilterPage*>();
    }
    ASSERT_TRUE(page);
    previous = page;
    page->set(page->filter().copyWith({.stockStatus = QStringLiteral("low")}));
    page->findChild<QPushButton*>(QString::fromLatin1(how))->click();
    for (int i = 0; i < 400 && !result; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(result.has_value()) << how;
    // False doesn't mean the choice was dropped: the callback has already delivered it, whichever
    // button closed the sheet.
    EXPECT_FALSE(*result);
    EXPECT_EQ(last.stockStatus, "low") << "the caller keeps what was chosen";
  }
}

// The folder chip opens the shared folder picker; its answer sets or clears the folder,
// and a picker closed without a choice changes nothing.
TEST(ProductFilterPage, TheFolderChipAsksTheFolderPicker) {
  QWidget window;
  window.resize(390, 844);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  QList<ProductFilter> seen;
  // The second name is 300 letters long and its folder is the one selected at the start, so the
  // chip has to shorten its label.
  QList<db::ProductFolder> folders{folderOf("k", "Kitchen"), folderOf("m", QString(300, QChar(u'M')))};
  ProductFilter start;
  start.folderId = QStringLiteral("m");
  auto* page = new ProductFilterPage(start, folders, [&](const ProductFilter& f) { seen << f; }, {});
  stack->replaceAll(page, QStringLiteral("filters"));
  window.show();
  QCoreApplication::processEvents();

  // A long folder name is cut: the chip's label stays within 240.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* chip = page->findChild<FilterChip*>(QStringLiteral("pfFolderPick"));
  ASSERT_TRUE(chip);
  const FilterChipStyle& st = FilterChip::style();
  // The widest chip allowed is the label limit plus padding on both sides, the icon and the gap
  // beside it.
  EXPECT_LE(chip->width(), ProductFilterPage::kChipLabelMax + 2 * st.paddingH + st.iconSize + st.iconGap);
  // For this window the limit is 725, since 844 * 0.86 = 725.84 and the conversion drops the
  // fraction.
  EXPECT_LE(page->sizeHint().height(), int(844 * 0.86)) << "the sheet stays within 86 % of the window";

  // Opens the picker through the page, lets the given function act on it, and returns whether
  // chooseFolder finished. It uses EXPECT with an early return because ASSERT macros can't be used
  // in a function that returns a value.
  const auto pick = [&](const std::function<void(ProductFolderPicker*)>& answer) {
    bool done = false;
    spawn([](ProductFilterPage* p, bool* flag) -> QCoro::Task<> {
      co_await p->chooseFolder();
      *flag = true;
    }(page, &done), page);
    ProductFolderPicker* picker = nullptr;
    for (int i = 0; i < 400 && !picker; ++i) {
      QCoreApplication::processEvents();
      picker = window.findChild<ProductFolderPicker*>();
    }
    EXPECT_TRUE(picker);
    if (!picker) return false;
    EXPECT_EQ(picker->title(), "Choose folder");
    EXPECT_EQ(picker->rowIds(), (QStringList{"k", "m"}));
    answer(picker);
    for (int i = 0; i < 400 && !done; ++i) QCoreApplication::processEvents();
    // Waits for the old picker to be destroyed, so that the next call finds its own picker and not
    // this one.
    for (int i = 0; i < 50 && window.findChild<ProductFolderPicker*>(); ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done;
  };
  ASSERT_TRUE(pick([](ProductFolderPicker* p) {
    // Tapping the row doesn't finish the choice; the second call takes the folder now shown, "k".
    p->tapRow(QStringLiteral("k"));
    p->chooseShown();
  }));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen.last().folderId, "k");
  ASSERT_TRUE(pick([](ProductFolderPicker* p) { p->chooseShown(); })) << "the top level's button is the no-folder choice";
  ASSERT_EQ(seen.size(), 2);
  // No folder is stored as an absent value, not as an empty id.
  EXPECT_FALSE(seen.last().folderId.has_value());
  // The coroutine must still finish when the picker is popped, or pick would return false here.
  ASSERT_TRUE(pick([](ProductFolderPicker* p) { NavStack::of(p)->pop(); })) << "closed without a choice";
  EXPECT_EQ(seen.size(), 2) << "nothing changes";
  EXPECT_FALSE(page->filter().folderId.has_value());
}

TEST(ProductFilterPage, Pictures) {
  ProductFilter f;
  f.stockStatus = QStringLiteral("low");
  f.sort = QStringLiteral("priceHigh");
  f.folderId = QStringLiteral("k");
  ProductFilterPageOptions o;
  // Having a chooser is enough to make the supplier tile appear in the pictures; nothing here taps
  // it.
  o.onPickSupplier = [](QWidget*) -> QCoro::Task<std::optional<PickedSupplier>> { co_return std::nullopt; };
  o.showStuckValueSort = true;
  test::MemoryLanguage languages(AppLanguage::en);
  // Two themes, three languages and two sizes give twelve pictures. The page is built afresh for
  // each, after the theme and language are set.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      languages.notifier().setValue(lang);
      for (const QSize size : {QSize(460, 800), QSize(390, 844)}) {
        ProductFilterPage page(f, {folderOf("k", "Kitchen"), folderOf("m", "Masala")}, {}, o);
        page.resize(size);
        page.show();
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("product_filter_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        // Checks that a picture was saved, not how it looks; the pixels aren't compared with
        // anything.
        EXPECT_FALSE(test::savePng(&page, name).isEmpty());
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is put back for tests
  // that run later.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
