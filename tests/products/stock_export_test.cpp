// The stock report sheet: its count, order, columns stored with the business, the filter
// it shares with the board, and the rows the paper is made of.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/account/app_mode.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/repos/folder_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/pdf/pdf_present.h"
#include "core/util/async.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/snack_bar.h"
#include "core/util/clock.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "features/products/products_screen.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/documents/stock_report_doc.h"
#include "products/shop_fixture.h"
#include "products/stock_sheet_host.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::foldersOf;
using test::SheetHost;
using test::Shop;


// The flag stands for the right to see costs: without it there are eight orders, with it
// "stuckValue" is added at the end.
TEST(StockExport, OrderKeysAndTheColumnCount) {
  EXPECT_EQ(stockExportSorts(false).size(), 8);
  EXPECT_FALSE(stockExportSorts(false).contains("stuckValue"));
  EXPECT_EQ(stockExportSorts(true).last(), "stuckValue");
  pdf::PdfDocConfig c;
  // The four columns are switched off and the summary on, so a count of 0 shows that the summary
  // is left out; one column switched back on then gives 1.
  c.stkShowFolder = c.stkShowStock = c.stkShowSaleRate = c.stkShowCode = false;
  c.stkShowSummary = true;
  EXPECT_EQ(stockExportColumnsOn(c), 0) << "the summary block is not a column";
  c.stkShowCode = true;
  EXPECT_EQ(stockExportColumnsOn(c), 1);
}

// Follows one sheet through its whole use: opening, column choices, filter and order, and at last
// a filter that matches nothing. Each step starts from the state the one before it left.
TEST(StockExport, CountColumnsAndTheOrderOfThePaper) {
  Shop shop;
  shop.stock();
  // Gathers each filter the sheet passes back to the board, so that the number of calls can be
  // checked as well as their content.
  QList<ProductFilter> told;
  // The second argument is false, no right to see costs, which is what makes "stuckValue" refused
  // further down.
  StockExportSheet sheet(*shop.container, false, ProductFilter{}, foldersOf(shop), [&](const ProductFilter& f) { told << f; });
  sheet.resize(390, 700);
  sheet.show();
  Shop::settle();
  ASSERT_EQ(sheet.matchCount(), 5);
  EXPECT_EQ(sheet.countLine(), "5 items · PDF");
  EXPECT_EQ(sheet.filtersLine(), "Everything in stock");
  EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("stkExportNoMatch"))->isVisible());
  EXPECT_TRUE(sheet.brandingShown()) << "shopkeeper mode";

  // The columns are stored with the business, under the stock report's settings.
  const int before = stockExportColumnsOn(sheet.config());
  // writeCfg hands over the settings to be changed in place and stores them. They are read back
  // from the table below without settling, so the write must be complete on return.
  sheet.writeCfg([](pdf::PdfDocConfig& c) { c.stkShowFolder = !c.stkShowFolder; });
  const int after = stockExportColumnsOn(sheet.config());
  EXPECT_EQ(std::abs(after - before), 1);
  EXPECT_EQ(sheet.columnsLine(), QString::number(after) + " of 4 columns chosen");
  const QString stored = query::scalar<QString>(shop.db->connection(), "SELECT settings_json FROM businesses WHERE id = 'biz'");
  EXPECT_TRUE(stored.contains("\"stock_report\"")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("stk_show_folder")) << stored.toStdString();
  sheet.writeCfg([](pdf::PdfDocConfig& c) { c.stkShowSummary = !c.stkShowSummary; });
  EXPECT_EQ(stockExportColumnsOn(sheet.config()), after) << "the summary never changes the number";

  // The paper order stays until the filter page changes the sort.
  sheet.setSort(QStringLiteral("folder"));
  // The sort in this filter is still "name", as before, so takeFilter leaves the paper at
  // "folder".
  sheet.takeFilter(sheet.filter().copyWith({.stockStatus = QStringLiteral("out")}));
  Shop::settle();
  EXPECT_EQ(sheet.sort(), "folder");
  EXPECT_EQ(sheet.paperFilter().sort, "folder");
  EXPECT_EQ(sheet.filter().sort, "name") << "the board's own order is untouched";
  // One call, from takeFilter; setSort changes only the paper and tells the board nothing.
  ASSERT_EQ(told.size(), 1) << "the board hears of the filter at once";
  EXPECT_EQ(told.last().stockStatus, "out");
  EXPECT_EQ(sheet.matchCount(), 1) << "only the iron is out";
  // Here the filter's sort does change, from "name" to "priceHigh", and the paper takes it over in
  // place of "folder".
  sheet.takeFilter(sheet.filter().copyWith({.sort = QStringLiteral("priceHigh")}));
  EXPECT_EQ(sheet.sort(), "priceHigh");
  // An order that is not on offer is ignored and the present one stays.
  sheet.setSort(QStringLiteral("stuckValue"));
  EXPECT_EQ(sheet.sort(), "priceHigh") << "no stuck money without cost rights";

  // Nothing matches: the notice shows.
  sheet.takeFilter(sheet.filter().copyWith({.query = QStringLiteral("no such thing")}));
  Shop::settle();
  EXPECT_EQ(sheet.matchCount(), 0);
  EXPECT_EQ(sheet.countLine(), "0 items · PDF");
  EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("stkExportNoMatch"))->isVisible());
}

// The paper's column switches are the business's: only the owner's mode or a user who
// may edit the business changes them; anyone else sees the stored switches read-only.
TEST(StockExport, OnlyWhoMayEditTheBusinessChangesTheColumns) {
  // Each case opens a new sheet in the same shop, tries to flip one column and then looks at the
  // columns sheet. The stored settings carry over from case to case, so every check compares with
  // the value read just before.
  Shop shop;
  shop.stock();
  const auto employee = [&](const char* perms) {
    shop.db->connection().run(QStringLiteral("DELETE FROM business_members"));
    shop.db->connection().run(
        QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                       "VALUES ('m1', 'biz', 'owner-1', 'employee', ?, 0, 0)"),
        QString::fromLatin1(perms));
    shop.db->announce({QStringLiteral("business_members")});
    shop.container->read(appModeProvider).set(QStringLiteral("employee"));
    Shop::settle();
  };
  // Settings that were never stored are NULL; COALESCE turns that into empty text so that before
  // and after can be compared.
  const auto stored = [&] {
    return query::scalar<QString>(shop.db->connection(), "SELECT COALESCE(settings_json, '') FROM businesses WHERE id = 'biz'");
  };
  struct Case {
    const char* name;
    const char* perms;  // none: the owner's own mode
    bool may;
  };
  // The owner has to come first: with no rights given, the case relies on the mode the shop starts
  // in, and nothing in the loop switches back from employee.
  const QList<Case> cases{{"the owner", nullptr, true},
                          {"staff who may export only", R"({"view_products":"true","view_cost":"true"})", false},
                          {"staff who may edit the business", R"({"view_products":"true","edit_business":"true"})", true}};
  for (const Case& c : cases) {
    if (c.perms) employee(c.perms);
    SheetHost h(shop);
    QWidget& host = h.host;
    StockExportSheet* sheet = h.sheet;
    EXPECT_EQ(sheet->mayChangeColumns(), c.may) << c.name;
    EXPECT_EQ(sheet->brandingShown(), c.may) << c.name;
    const QString before = stored();
    const bool folderBefore = sheet->config().stkShowFolder;
    sheet->writeCfg([](pdf::PdfDocConfig& cfg) { cfg.stkShowFolder = !cfg.stkShowFolder; });
    // writeCfg is called even where it is not allowed, so the refusal must lie in the call itself
    // and not only in a disabled switch.
    EXPECT_EQ(sheet->config().stkShowFolder, c.may ? !folderBefore : folderBefore) << c.name;
    if (!c.may) {
      EXPECT_EQ(stored(), before) << c.name << ": nothing written";
    }
    // The columns sheet shows the stored switches, changeable or not.
    sheet->openColumns();
    QCheckBox* box = nullptr;
    // The columns sheet is not there as soon as openColumns() returns, so events are run until its
    // folder switch is found, at most 400 times. The name is looked up from the host, as the new
    // sheet is not part of this one.
    for (int i = 0; i < 400 && !box; ++i) {
      QCoreApplication::processEvents();
      box = host.findChild<QCheckBox*>(QStringLiteral("stkCol_folder"));
    }
    ASSERT_TRUE(box) << c.name;
    EXPECT_EQ(box->isChecked(), sheet->config().stkShowFolder) << c.name;
    EXPECT_EQ(box->isEnabled(), c.may) << c.name;
    // Lets the sheet finish opening before its picture is taken. The two cases that may edit share
    // the picture name ending in "open".
    Shop::settle();
    EXPECT_FALSE(test::savePng(&host, QStringLiteral("products_stock_columns_390_") + (c.may ? "open" : "readonly")).isEmpty());
  }
}

// Rights changed while the sheet is open: the branding row follows the right to edit the
// business, and the cost order goes when the right to see costs is taken.
TEST(StockExport, TheBrandingAndTheCostOrderFollowRightsWhileOpen) {
  // One sheet stays open while rights, stored settings and the database's readiness to write
  // change under it. It must follow each change without being opened again.
  Shop shop;
  shop.stock();
  // Starts with costs but without the right to edit the business, so "stuckValue" can be chosen
  // and the branding row is hidden.
  shop.asMember(QStringLiteral(R"({"view_products":"true","view_cost":"true"})"));
  SheetHost h(shop);
  StockExportSheet* sheet = h.sheet;
  auto* branding = sheet->findChild<QWidget*>(QStringLiteral("stkExportBranding"));
  ASSERT_TRUE(branding);
  sheet->setSort(QStringLiteral("stuckValue"));
  EXPECT_EQ(sheet->sort(), QStringLiteral("stuckValue"));
  EXPECT_FALSE(sheet->brandingShown());
  // Both rights change in one step: costs are taken and editing is given. The order must fall back
  // by itself, as nobody calls setSort.
  shop.asMember(QStringLiteral(R"({"view_products":"true","edit_business":"true"})"));
  ASSERT_TRUE(test::waitFor([&] { return sheet->sort() != QStringLiteral("stuckValue"); }, 2000)) << "the cost order is gone";
  EXPECT_TRUE(sheet->mayChangeColumns());
  EXPECT_TRUE(branding->isVisibleTo(sheet));
  sheet->setSort(QStringLiteral("stuckValue"));
  EXPECT_NE(sheet->sort(), QStringLiteral("stuckValue")) << "and cannot be chosen again";
  // A column choice stored from elsewhere shows in the columns row at once.
  const auto shownColumns = [&] {
    // Looks for the line among the texts inside the row, so the check covers what is on screen and
    // not just what columnsLine() returns.
    for (auto* l : sheet->findChild<QWidget*>(QStringLiteral("stkExportColumns"))->findChildren<AutoText*>())
      if (l->text() == sheet->columnsLine()) return true;
    return false;
  };
  ASSERT_TRUE(shownColumns());
  const QString before = sheet->columnsLine();
  {
    // A second sheet on the same shop makes the change and is gone at the end of the block. The
    // first can learn of it only through what was stored.
    SheetHost other(shop);
    other.sheet->writeCfg([](pdf::PdfDocConfig& cfg) { cfg.stkShowFolder = !cfg.stkShowFolder; });
  }
  Shop::settle();
  EXPECT_NE(sheet->columnsLine(), before);
  EXPECT_TRUE(shownColumns());
  // A column change that cannot be stored says so and keeps the stored value.
  shop.db->connection().run(QStringLiteral("CREATE TEMP TRIGGER no_writes BEFORE UPDATE ON businesses BEGIN SELECT RAISE(ABORT, 'full'); END"));
  // The trigger aborts every UPDATE on businesses, so the flip below cannot be stored. A temporary
  // trigger works only on the connection that created it, here the shop's own.
  const bool folderShown = sheet->config().stkShowFolder;
  sheet->writeCfg([](pdf::PdfDocConfig& cfg) { cfg.stkShowFolder = !cfg.stkShowFolder; });
  Shop::settle();
  EXPECT_EQ(sheet->config().stkShowFolder, folderShown);
  QStringList snacks;
  // The message is not looked for under the sheet; every widget of the application is searched.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = qobject_cast<SnackBar*>(w)) snacks << bar->message();
  EXPECT_TRUE(snacks.contains(QStringLiteral("Could not save. Please try again."))) << snacks.join(u'|').toStdString();
  // Removed so that the rest of the test has a database that can be written again.
  shop.db->connection().run(QStringLiteral("DROP TRIGGER no_writes"));
  // Last, the right to edit is taken too: the columns lock and the branding row hides while the
  // sheet is still open.
  shop.asMember(QStringLiteral(R"({"view_products":"true"})"));
  Shop::settle();
  EXPECT_FALSE(sheet->mayChangeColumns());
  EXPECT_FALSE(branding->isVisibleTo(sheet));
}

// The preview makes the paper's first page and shows it to read closely, closed by
// "Cancel"; while it is made the sheet is busy and the export button spins.
TEST(StockExport, ThePreviewShowsTheFirstPage) {
  // Where PDF pages cannot be turned into pictures the test is skipped, as no first page could
  // ever show.
  if (!pdf::docPngSupported()) GTEST_SKIP() << "no PDF pictures on this platform";
  Shop shop;
  shop.stock();
  SheetHost h(shop);
  QWidget& host = h.host;
  StockExportSheet* sheet = h.sheet;
  // Busy and spinning last only while the page is made, so they are sampled at every changed()
  // signal and remembered once seen. Reading them after the wait would miss them.
  bool busySeen = false, spinSeen = false;
  QObject::connect(sheet, &StockExportSheet::changed, sheet, [&] {
    busySeen = busySeen || sheet->busy();
    spinSeen = spinSeen || sheet->spinning();
  });
  // The preview is started and not waited for, so the loop below can turn events while it runs.
  spawn(sheet->preview(), sheet);
  PaperZoom* zoom = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    Shop::settle();
    // Searched from the window, because the page is shown over the sheet and not inside it. The
    // pointer is set by the poll that succeeds and used by the checks after it.
    zoom = host.window()->findChild<PaperZoom*>();
    return zoom != nullptr;
  }, 10000)) << "the first page is shown";
  EXPECT_TRUE(busySeen);
  EXPECT_TRUE(spinSeen);
  // Once the page is up the work has to be over, so both flags must already be down.
  EXPECT_FALSE(sheet->busy());
  EXPECT_FALSE(sheet->spinning());
  EXPECT_EQ(zoom->closeButton()->toolTip(), "Cancel");
  EXPECT_FALSE(zoom->image().isNull());
}

TEST(StockExport, AGoneFolderNarrowsNothingAndIsNamedUnknown) {
  Shop shop;
  shop.stock();
  // An id with no folder behind it gives an empty scope, and an empty scope means no narrowing, so
  // all five products match. The line still says a folder was asked for, with "?" as its name.
  StockExportSheet sheet(*shop.container, true, ProductFilter{}.copyWith({.folderId = QStringLiteral("nope")}), foldersOf(shop), {});
  Shop::settle();
  EXPECT_TRUE(sheet.scope().isEmpty());
  EXPECT_TRUE(sheet.filtersLine().startsWith("Folder: ?")) << sheet.filtersLine().toStdString();
  EXPECT_EQ(sheet.matchCount(), 5) << "the whole business within the other facets";

  // A known folder takes its sub-folders along: fk brings fp, so the kettle in the first and the
  // steel pot in the second make 2.
  StockExportSheet kitchen(*shop.container, true, ProductFilter{}.copyWith({.folderId = QStringLiteral("fk")}), foldersOf(shop), {});
  Shop::settle();
  EXPECT_EQ(kitchen.scope(), (QStringList{"fk", "fp"}));
  EXPECT_EQ(kitchen.matchCount(), 2);
  EXPECT_TRUE(kitchen.filtersLine().startsWith("Folder: Kitchen"));
}

// The filters row says what narrows the paper on at most two lines of the row's width,
// then an ellipsis, whatever language the folder is named in.
TEST(StockExport, TheFiltersLineKeepsToTwoLines) {
  Shop shop;
  shop.stock();
  for (const char* name : {"Kitchen steel utensils and the big copper pots from the old market",
                           "Rasoi ke bartan aur purane bazaar wali bari taambe ki degchiyan",
                           "Kitchen ka saara saamaan aur purane bazaar ke bade copper ke bartan"}) {
    // arg() fills both %1, so the name is doubled and sure to run past two lines at this width. It
    // goes into the SQL as text and so must hold no single quote. Nothing is announced: the sheet
    // below is new and gets folders read after this update.
    shop.db->connection().run(QStringLiteral("UPDATE product_folders SET name = '%1 %1' WHERE id = 'fk'").arg(QString::fromUtf8(name)));
    QWidget host;
    host.resize(390, 844);
    auto* l = new QVBoxLayout(&host);
    auto* stack = new NavStack(&host);
    l->addWidget(stack);
    auto* sheet = new StockExportSheet(*shop.container, true, ProductFilter{}.copyWith({.folderId = QStringLiteral("fk")}), foldersOf(shop), {});
    stack->replaceAll(sheet, QStringLiteral("sheet"));
    host.show();
    Shop::settle();
    auto* sub = sheet->findChild<QWidget*>(QStringLiteral("stkExportFilters"))->findChild<AutoText*>(QStringLiteral("stkRowSubtitle"));
    ASSERT_TRUE(sub) << name;
    EXPECT_EQ(sub->text(), sheet->filtersLine());
    // The text keeps the full name; only the lines that are drawn are cut short, which is why the
    // ellipsis is looked for in elidedLineText().
    EXPECT_TRUE(sub->text().contains(QString::fromUtf8(name))) << name;
    EXPECT_EQ(sub->item().lineCount(), 2) << name;
    EXPECT_TRUE(sub->item().isElided()) << name;
    EXPECT_TRUE(sub->item().elidedLineText().endsWith(QChar(0x2026))) << name;
    // One picture is enough for the three names.
    if (QString::fromUtf8(name).startsWith(QLatin1String("Rasoi"))) test::savePng(&host, QStringLiteral("stock_export_filters_390"));
  }
}

// Asks the row builder directly, with no sheet in between, for the names in the order the paper
// would list them.
TEST(StockExport, ThePaperHoldsTheBoardsSelectionInItsOrder) {
  Shop shop;
  shop.stock();
  const auto names = [&](const ProductFilter& f, const QStringList& folders) {
    QStringList out;
    for (const auto& r : stockReportRowsFor(shop.db->connection(), QStringLiteral("biz"), f, folders, {}, {}, true, false, now()))
      out << r.product.name;
    return out;
  };
  EXPECT_EQ(names(ProductFilter{}, {}), (QStringList{"Ceiling fan", "Iron", "Kettle", "Steel pot", "Table fan"}));
  // By price in paisa: 0, 90000, 150000, 250000, 450000, the reverse of the name order for some
  // and not for others, so the two cannot be confused.
  EXPECT_EQ(names(ProductFilter{}.copyWith({.sort = QStringLiteral("priceLow")}), {}),
            (QStringList{"Table fan", "Steel pot", "Kettle", "Iron", "Ceiling fan"}));
  // The iron, at stock 0, is the lowest. Only the first place is checked.
  EXPECT_EQ(names(ProductFilter{}.copyWith({.sort = QStringLiteral("stockLow")}), {}).first(), "Iron");
  EXPECT_EQ(names(ProductFilter{}.copyWith({.query = QStringLiteral("fan")}), {}), (QStringList{"Ceiling fan", "Table fan"}));
  // The folders come in as a separate list with the sub-folder already in it; the filter itself
  // names none.
  EXPECT_EQ(names(ProductFilter{}, {QStringLiteral("fk"), QStringLiteral("fp")}), (QStringList{"Kettle", "Steel pot"}));
}

TEST(StockExport, ExportClosesWithTheChoiceAndTheBoardOffersIt) {
  Shop shop;
  shop.stock();
  QWidget host;
  host.resize(390, 844);
  host.show();
  // Filled in when the builder below runs. A QPointer turns null if the sheet is deleted, so the
  // check after settling also shows that it is still alive.
  QPointer<StockExportSheet> sheet;
  const auto folders = foldersOf(shop);
  // The slot is the pending answer of the sheet. It is done when the sheet closes, and then holds
  // the value it closed with.
  auto slot = openAppSheet(&host, [&]() -> QWidget* {
    sheet = new StockExportSheet(*shop.container, false, ProductFilter{}.copyWith({.folderId = QStringLiteral("fk")}), folders, {});
    return sheet;
  });
  Shop::settle();
  ASSERT_TRUE(sheet);
  // The limit is 844 x 0.85 = 717.4, cut to 717. The next check sets the lower bound, so the sheet
  // can neither outgrow the window nor squeeze out its export button.
  EXPECT_LE(sheet->height(), int(844 * 0.85)) << "the sheet stays within 85 % of the window";
  EXPECT_GE(sheet->height(), sheet->findChild<QPushButton*>(QStringLiteral("stkExportNow"))->geometry().bottom())
      << "tall enough for its rows";
  EXPECT_FALSE(test::savePng(&host, QStringLiteral("products_stock_export_sheet_390")).isEmpty());
  // The filters row ends in "Change" and a drawn chevron, not a typed one.
  auto* change = sheet->findChild<QLabel*>(QStringLiteral("stkChangeLabel"));
  auto* mark = sheet->findChild<QLabel*>(QStringLiteral("stkChangeMark"));
  ASSERT_TRUE(change && mark);
  EXPECT_EQ(change->text(), "Change");
  EXPECT_FALSE(mark->pixmap().isNull());
  // The order is changed only on the paper, after the sheet was opened with the filter, so finding
  // it in the choice shows that it is merged in at export.
  sheet->setSort(QStringLiteral("priceLow"));
  sheet->exportNow();
  Shop::settle();
  ASSERT_TRUE(slot->isDone());
  // The value may be absent or of another type, so both are ruled out before it is unpacked.
  ASSERT_TRUE(slot->result().value && slot->result().value->canConvert<StockExportChoice>());
  const auto choice = slot->result().value->value<StockExportChoice>();
  EXPECT_FALSE(choice.asPng);
  EXPECT_EQ(choice.filter.sort, "priceLow") << "the paper order goes with the filter";
  // The choice carries the folders already worked out, sub-folder included, though the filter
  // named only fk.
  EXPECT_EQ(choice.folderIds, (QStringList{"fk", "fp"}));

  ProductsScreen board(*shop.container, {std::nullopt, true});
  QStringList keys;
  for (const SheetAction& a : board.menuActions()) keys << a.key;
  // The whole list is compared, in order, so an entry added to the board's menu or moved in it has
  // to be changed here too.
  EXPECT_EQ(keys, (QStringList{"productsSelect", "productsViewSettings", "productsOffers", "productsShowcasePreview",
                               "productsStockHistory", "productsImport", "productsStockReportRow"}));
}

// Saves 12 pictures, 2 themes x 3 languages x 2 sizes, with the "low" stock filter on so that the
// filters row has something to say. A picture only has to be saved to pass.
TEST(StockExport, Pictures) {
  Shop shop;
  shop.stock();
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(460, 800), QSize(390, 844)}) {
        StockExportSheet sheet(*shop.container, true, ProductFilter{}.copyWith({.stockStatus = QStringLiteral("low")}), foldersOf(shop), {});
        sheet.resize(size);
        sheet.show();
        Shop::settle();
        const QString name = QStringLiteral("products_stock_export_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&sheet, name).isEmpty());
      }
    }
  }
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  // The pointer leads to a notifier read from this shop's container, so it is cleared while the
  // shop still exists. The light theme is put back for the tests that follow in the same process.
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
