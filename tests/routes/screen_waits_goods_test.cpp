// Goods actions that wait and then write, run through the table of waits: products and
// folders moved to Trash from the board's selection, products filed into a folder picked
// from the picker, a folder deleted or moved from its menu, each with the world moved
// while the question or the picker stands.
#include "screen_waits.h"

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/folder_repo.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/text/auto_text.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/products/product_folder_menu.h"
#include "features/products/product_variations_manager_screen.h"
#include "features/products/products_screen.h"
#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/suppliers/supplier_detail_menu.h"
#include "features/suppliers/supplier_purchase_screen.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_form_screen.h"

namespace qirvane {
namespace {

class GoodsScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // A second folder, beside the first.
    run(u"INSERT INTO product_folders (id, business_id, name, created_at, updated_at) VALUES ('folder-2', '%1', 'Irons', 0, 0)"_s.arg(
        biz.businessId));
    // A kind of variation of the shop's own.
    run(u"INSERT INTO variation_types (id, business_id, name, hidden, position, created_at, updated_at) "
        "VALUES ('vt-size', '%1', 'Size', 0, 1, 0, 0)"_s.arg(biz.businessId));
    // A kind of the first product, with nothing in stock.
    run(u"INSERT INTO product_variants (id, business_id, product_id, name, created_at, updated_at) "
        "VALUES ('var-blue', '%1', 'product-000000', 'Blue', 0, 0)"_s.arg(biz.businessId));
  }
};

// The board selecting these products and folders.
ProductsScreen* selecting(QWidget* p, const QStringList& products, const QStringList& folders = {}) {
  auto* board = ScreenWaits::page<ProductsScreen>(p);
  board->enterSelect();
  for (const QString& id : products) board->toggleSelect(id);
  for (const QString& id : folders) board->toggleFolderSelect(id);
  settle();
  return board;
}

void bulkDelete(ProductsScreen* board) {
  spawn([](QPointer<ProductsScreen> b) -> QCoro::Task<> {
    if (b) co_await b->bulkDelete();
  }(board), board);
  ScreenWaits::confirmShows();
}

// Opens the first folder in the picker and chooses it, when the picker is still there.
void chooseFirstFolder(ScreenWaits&) {
  if (auto* picker = ScreenWaits::shownScreen<ProductFolderPicker>()) {
    picker->openLevel(u"folder-1"_s);
    picker->chooseShown();
  }
  settle();
}

bool pickerShows() {
  return ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<ProductFolderPicker>() != nullptr; });
}

// The second folder's menu arguments, as the board gives them.
ProductFolderMenuArgs secondFolderMenu(ScreenWaits& t) {
  FolderRepo repo(t.app().read(dbProvider));
  return {*repo.get(u"folder-2"_s), repo.liveFolders(t.biz.businessId), t.biz.businessId, {}};
}

void moveSecondFolder(ScreenWaits& t, QWidget* p) {
  spawn([](QPointer<QWidget> board, QPointer<ProviderContainer> c, ProductFolderMenuArgs args) -> QCoro::Task<> {
    co_await moveProductFolder(board, c, args);
  }(ScreenWaits::page<ProductsScreen>(p), &t.app(), secondFolderMenu(t)), p);
  ASSERT_TRUE(pickerShows()) << "the picker shows";
}

QString parentOf(ScreenWaits& t, const QString& folder) {
  return t.value(u"SELECT COALESCE(parent_id, '') FROM product_folders WHERE id = ?"_s, folder);
}

db::VariationType sizeKind(ScreenWaits& t) { return *OptionLibraryRepo(t.app().read(dbProvider)).getType(u"vt-size"_s); }

std::vector<WaitingAction> goodsWaitingActions() {
  return {
      {"products_bulk_delete", "/products", "products", "product-000000",
       [](ScreenWaits&, QWidget* p) { bulkDelete(selecting(p, {u"product-000000"_s})); }, ScreenWaits::yes, {},
       "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", "name", "Ceiling fan 56 inch"},
      {"products_bulk_delete_folder", "/products", "product_folders", "folder-1",
       [](ScreenWaits&, QWidget* p) { bulkDelete(selecting(p, {}, {u"folder-1"_s})); }, ScreenWaits::yes, {},
       "UPDATE product_folders SET name = 'Ceiling fans', updated_at = 1718460000 WHERE id = ?", "name", "Ceiling fans"},
      // Filed into the folder picked: one trashed while the picker stood takes nothing in,
      // one renamed gives the products the name it has now.
      {"products_bulk_move", "/products", "product_folders", "folder-1",
       [](ScreenWaits&, QWidget* p) {
         auto* board = selecting(p, {u"product-000000"_s});
         spawn([](QPointer<ProductsScreen> b) -> QCoro::Task<> {
           if (b) co_await b->bulkMoveToFolder();
         }(board), board);
         ASSERT_TRUE(pickerShows()) << "the picker shows";
       },
       chooseFirstFolder, {u"1 product moved"_s}, "UPDATE product_folders SET name = 'Ceiling fans', updated_at = 1718460000 WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(folder_id, '') || '/' || COALESCE(category, '') FROM products WHERE id = ?"_s,
                           u"product-000000"_s),
                   u"folder-1/Ceiling fans"_s)
             << "filed under the folder's name as it now reads";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(folder_id, '') FROM products WHERE id = ?"_s, u"product-000000"_s), QString())
             << "nothing filed into a folder that went";
       }},
      {"product_folder_delete", "/products", "product_folders", "folder-1",
       [](ScreenWaits& t, QWidget* p) {
         const db::ProductFolder folder = *FolderRepo(t.app().read(dbProvider)).get(u"folder-1"_s);
         spawn([](QPointer<QWidget> board, QPointer<ProviderContainer> c, db::ProductFolder f) -> QCoro::Task<> {
           co_await deleteProductFolder(board, c, f);
         }(ScreenWaits::page<ProductsScreen>(p), &t.app(), folder), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Folder moved to Trash. Its products are back on the main page."_s},
       "UPDATE product_folders SET name = 'Ceiling fans', updated_at = 1718460000 WHERE id = ?", "name", "Ceiling fans"},
      // The second folder moved into the first: the folder moved going meanwhile, and the
      // folder it goes into going meanwhile.
      {"product_folder_move", "/products", "product_folders", "folder-2", moveSecondFolder, chooseFirstFolder, {},
       "UPDATE product_folders SET name = 'Steam irons', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM product_folders WHERE id = ?"_s, u"folder-2"_s), u"Steam irons"_s);
         EXPECT_EQ(parentOf(t, u"folder-2"_s), u"folder-1"_s) << "the move is made";
       }},
      {"product_folder_move_into", "/products", "product_folders", "folder-1", moveSecondFolder, chooseFirstFolder, {},
       "UPDATE product_folders SET name = 'Ceiling fans', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM product_folders WHERE id = ?"_s, u"folder-1"_s), u"Ceiling fans"_s);
         EXPECT_EQ(parentOf(t, u"folder-2"_s), u"folder-1"_s) << "the move is made";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(parentOf(t, u"folder-2"_s), QString()) << "nothing moved into a folder that went";
         EXPECT_EQ(t.value(u"SELECT COALESCE(deleted_by, '') FROM product_folders WHERE id = ?"_s, u"folder-2"_s), QString());
       }},
      // Shown in the showcase from the board's sheet of actions, the sheet open while the
      // world moves.
      {"products_bulk_showcase", "/products", "products", "product-000000",
       [](ScreenWaits& t, QWidget* p) {
         t.app().read(dbProvider).connection().exec(u"UPDATE products SET is_visible_in_showcase = 0 WHERE id = 'product-000000'"_s);
         auto* board = selecting(p, {u"product-000000"_s});
         spawn([](QPointer<ProductsScreen> b) -> QCoro::Task<> {
           if (b) co_await b->openBulkSheet();
         }(board), board);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<ActionSheetRow>(u"bulkShow"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* row = findShown<ActionSheetRow>(u"bulkShow"_s)) row->choose();
         settle();
       },
       {}, "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", "name", "Ceiling fan 56 inch",
       {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COALESCE(is_visible_in_showcase, 0) FROM products WHERE id = ?"_s, u"product-000000"_s), 0)
             << "a product that went is not shown";
       }},
      // A kind of the product deleted from its stock-in page: one gone meanwhile is said to
      // be in the trash, never shown as kept by its stock.
      {"stock_in_variant_delete", "/products", "product_variants", "var-blue",
       [](ScreenWaits& t, QWidget* p) {
         StockInItemScreen* item = openFirstProductStockIn(t.app(), t.biz.businessId, p);
         ASSERT_TRUE(item);
         const auto blue = ProductVariantQueries(t.app().read(dbProvider)).getVariant(u"var-blue"_s);
         ASSERT_TRUE(blue);
         spawn(item->killVariant(*blue), item);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE product_variants SET name = 'Sky blue', updated_at = 1718460000 WHERE id = ?", "name", "Sky blue",
       {}, {},
       [](ScreenWaits&, const QString&) {
         EXPECT_EQ(findShown<QWidget>(u"variantTrashBlockedSheet"_s), nullptr) << "no stock keeps a kind that went";
       }},
      {"variation_kind_delete", "/products/variations", "variation_types", "vt-size",
       [](ScreenWaits& t, QWidget* p) {
         auto* manager = ScreenWaits::page<ProductVariationsManagerScreen>(p);
         spawn(manager->remove(sizeKind(t)), manager);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE variation_types SET hidden = 1, updated_at = 1718460000 WHERE id = ?", "hidden", "1"},
      {"variation_kind_rename", "/products/variations", "variation_types", "vt-size",
       [](ScreenWaits& t, QWidget* p) {
         auto* manager = ScreenWaits::page<ProductVariationsManagerScreen>(p);
         spawn(manager->rename(sizeKind(t)), manager);
         ScreenWaits::namePromptShows();
       },
       ScreenWaits::answerName(u"Shoe size"_s), {}, "UPDATE variation_types SET hidden = 1, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name || '/' || hidden FROM variation_types WHERE id = ?"_s, u"vt-size"_s), u"Shoe size/1"_s)
             << "renamed, the change that arrived kept";
       },
       [](ScreenWaits&, const QString& said) { EXPECT_EQ(said, kRowGoneWords) << "the rename says where the kind went"; }},
      // A reminder to pay the supplier, for a day picked from his menu.
      {"supplier_remind", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits& t, QWidget* p) {
         const auto party = Phase1Queries(t.app().read(dbProvider)).getParty(t.placed(u"{supplier}"_s));
         ASSERT_TRUE(party);
         for (const SheetAction& a : supplierMenuActions(p, &t.app(), *party, false, true))
           if (a.key == u"supMenuRemind") a.onSelect();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       ScreenWaits::pickDayBefore, {u"Reminder set"_s}, "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?",
       nullptr, nullptr, u"This belongs to a deleted supplier \u2014 restore the supplier first"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(group_concat(note), '') FROM reminders WHERE kind = 'self' AND id <> ?"_s, u"rem-own"_s),
                   u"Pay Asif Traders"_s)
             << "the reminder names the supplier as he is now";
       }},
      // Goods put on the shelf with no bill, made a bill: the bill takes the stock-in as it
      // stands at the yes.
      {"stock_in_make_bill", "/products/stock-in/movement/move-bare", "stock_movements", "move-bare",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<BareStockInScreen>(p)->makeBill();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE stock_movements SET note = 'Second lot', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(sup.note, '') FROM stock_movements m JOIN purchase_items pi ON pi.id = m.purchase_item_id "
                           "JOIN supplier_purchases sup ON sup.id = pi.purchase_id WHERE m.id = ?"_s,
                           u"move-bare"_s),
                   u"Second lot"_s)
             << "the bill carries the stock-in as it now reads";
       }},
      {"wallet_opening_sheet", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<WalletDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"walOpenEditRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"walOpenAmount"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* amount = findShown<QLineEdit>(u"walOpenAmount"_s)) {
           amount->setText(u"500"_s);
           findShown<QPushButton>(u"walOpenSave"_s)->click();
         }
         settle();
       },
       {u"Starting balance saved"_s}, "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr,
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), u"Meezan bank"_s) << "the change that arrived is kept";
         EXPECT_EQ(t.count(u"SELECT opening_paisa FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), 50000) << "the balance typed is written";
       }},
  };
}

TEST_P(GoodsScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, GoodsScreenWaits, ::testing::ValuesIn(waitCasesOf(goodsWaitingActions())), waitCaseName);

// Two products and a folder chosen for Trash; one of the products goes to the trash by a
// pull while the question stands. The yes trashes the rest together, leaves the one that
// went as it went, and says nothing went wrong.
TEST_F(GoodsScreenWaits, ABulkTrashTakesTheRowsStillThereTogether) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/products"_s);
  ASSERT_TRUE(settle());
  bulkDelete(selecting(AppRouter::instance().view()->top(), {u"product-000000"_s, u"product-000001"_s}, {u"folder-1"_s}));
  test::hideShownSnacks();
  trash(u"products"_s, u"product-000000"_s);
  yes(*this);
  ASSERT_TRUE(settle());
  EXPECT_EQ(test::shownSnack(/*errorsOnly=*/true), QString());
  EXPECT_EQ(value(u"SELECT COALESCE(deleted_by, '') FROM products WHERE id = ?"_s, u"product-000000"_s), u"other-device"_s)
      << "the one that went stands as it went";
  for (const auto& [table, id] : {std::pair{"products", "product-000001"}, {"product_folders", "folder-1"}})
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = ? AND deleted_at IS NOT NULL AND deleted_by <> 'other-device'"_s.arg(
                        QLatin1String(table)),
                    QString::fromLatin1(id)),
              1)
        << id << " goes to the trash with the yes";
}

// A drawer asked for with a starting balance typed; another device's drawer arrives while
// "Make drawer" asks. The typed start would not be used, so the question is asked again
// with the words that say so, and the drawer that arrived keeps its own start.
TEST_F(GoodsScreenWaits, ADrawerMadeElsewhereWhileItsQuestionStandsIsAskedAbout) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/wallets/new?kind=drawer"_s);
  ASSERT_TRUE(settle());
  auto* opening = findShown<QLineEdit>(u"walletOpeningEdit"_s);
  ASSERT_TRUE(opening);
  opening->setText(u"300"_s);
  page<WalletFormScreen>(AppRouter::instance().view()->top())->save();
  confirmShows();
  const auto question = [] {
    QDialog* d = shownDialog(u"confirmDialog"_s);
    auto* body = d ? d->findChild<AutoText*>(u"confirmMessage"_s) : nullptr;
    return body ? body->text() : QString();
  };
  ASSERT_TRUE(question().startsWith(u"After you make the drawer"_s)) << question().toStdString();
  const QString drawer = drawerWalletIdFor(biz.businessId);
  pulled(u"wallets"_s,
         u"INSERT INTO wallets (id, business_id, name, kind, opening_paisa, created_at, updated_at) "
         "VALUES (?, '%1', 'Cash in drawer', 'cash', 10000, 1718460000, 1718460000)"_s.arg(biz.businessId),
         drawer);
  yes(*this);
  ASSERT_TRUE(waitShown([&] { return question().startsWith(u"This drawer already exists"_s); })) << "asked again: " << question().toStdString();
  yes(*this);
  EXPECT_EQ(count(u"SELECT opening_paisa FROM wallets WHERE id = ?"_s, drawer), 10000) << "the drawer that arrived keeps its start";
  EXPECT_EQ(shownScreen<WalletFormScreen>(), nullptr) << "the form closes on the second yes";
}

// A bill's payment made with it is taken off in the bill's edit; while "Remove this
// payment?" asks, a pull trashes that payment. The yes saves the bill without it (the
// payment is where it was asked to go), never refusing every later Save.
TEST_F(GoodsScreenWaits, ABillsPaymentGoneWhileItsRemovalIsAskedLeavesTheBillSaved) {
  run(u"INSERT INTO supplier_payments (id, business_id, supplier_party_id, purchase_id, payment_date, amount_paisa, wallet_id, "
      "created_at, updated_at) VALUES ('spay-born', '%1', '%2', 'pur-1', 1718000000, 100000, 'wallet-cash', 0, 0)"_s.arg(
          biz.businessId, supplierId));
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  const QString location = u"/supplier/%1/purchase/pur-1"_s.arg(supplierId);
  AppRouter::instance().pushLocation(location);
  ASSERT_TRUE(settle());
  auto* form = page<SupplierPurchaseScreen>(AppRouter::instance().view()->top());
  form->setPaidNow(false);
  form->save();
  confirmShows();
  trash(u"supplier_payments"_s, u"spay-born"_s);
  yes(*this);
  ASSERT_TRUE(settle());
  EXPECT_EQ(test::shownSnack(/*errorsOnly=*/true), QString());
  EXPECT_NE(AppRouter::instance().currentLocation(), location) << "the bill is saved and its page closes";
  EXPECT_EQ(value(u"SELECT COALESCE(deleted_by, '') FROM supplier_payments WHERE id = ?"_s, u"spay-born"_s), u"other-device"_s)
      << "the payment's trash stands as it went";
}

}  // namespace
}  // namespace qirvane
