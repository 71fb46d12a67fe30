// Stock-in and variation actions that wait and then write, run through the table of
// waits: a stock-in deleted from its page, a variant's barcode changed from the stock-in
// item page, kinds picked for the item and for the product's own page, a value of a
// saved variation renamed or deleted from its kind's page, and a supplier's balance
// corrected, each with the world moved while its picker, sheet or question stands. Then
// the stock-in page's questions with the user's right taken away while they stand.
#include "screen_waits.h"

#include <QToolButton>

#include "core/auth/permissions.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/responsive/app_sheet.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/products/product_detail_screen.h"
#include "features/products/product_variations_manager_screen.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "staff_rights_fixture.h"

namespace qirvane {
namespace {

class StockInScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // A kind of variation of the shop's own, with two values.
    run(u"INSERT INTO variation_types (id, business_id, name, hidden, position, created_at, updated_at) "
        "VALUES ('vt-size', '%1', 'Size', 0, 1, 0, 0)"_s.arg(biz.businessId));
    for (const auto& [id, value, at] : {std::tuple{"vv-small", "S", 0}, {"vv-medium", "M", 1}})
      run(u"INSERT INTO variation_values (id, business_id, type_id, value, position, created_at, updated_at) "
          "VALUES ('%2', '%1', 'vt-size', '%3', %4, 0, 0)"_s.arg(biz.businessId, QLatin1String(id), QLatin1String(value))
              .arg(at));
    // A kind of the first product, with its own code and nothing in stock.
    run(u"INSERT INTO product_variants (id, business_id, product_id, name, barcode, created_at, updated_at) "
        "VALUES ('var-blue', '%1', 'product-000000', 'Blue', '4000000000017', 0, 0)"_s.arg(biz.businessId));
  }
};

// The stock-in item page of the first product, over the page shown.
StockInItemScreen* siItemPage(ScreenWaits& t, QWidget* p) { return openFirstProductStockIn(t.app(), t.biz.businessId, p); }

db::ProductVariant siBlue(ScreenWaits& t) { return *ProductVariantQueries(t.app().read(dbProvider)).getVariant(u"var-blue"_s); }

// The blue kind's barcode sheet, opened from the item page.
void siEditBlueBarcode(ScreenWaits& t, QWidget* p) {
  StockInItemScreen* item = siItemPage(t, p);
  ASSERT_TRUE(item);
  spawn(item->editVariantBarcode(siBlue(t)), item);
  ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"siiVarBarcodeBox"_s) != nullptr; })) << "the sheet shows";
}

// Saves the barcode sheet, when it is still there, with `code` typed (none: as shown).
void siSaveBarcode(const std::optional<QString>& code) {
  if (auto* box = findShown<QLineEdit>(u"siiVarBarcodeBox"_s)) {
    if (code) box->setText(*code);
    findShown<QPushButton>(u"siiVarBarcodeSave"_s)->click();
  }
  settle();
}

bool siPickerShows() {
  return ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<VariationPickerSheet>() != nullptr; });
}

// Picks the small size in the picker and presses Done, when it is still there.
void siPickSmall(ScreenWaits&) {
  if (auto* picker = ScreenWaits::shownScreen<VariationPickerSheet>()) {
    picker->tapValue(u"vt-size"_s, u"S"_s);
    picker->done();
  }
  settle();
}

// The first product's live variants but the blue one.
QString siMadeVariants(ScreenWaits& t) {
  return t.value(u"SELECT COALESCE(group_concat(name), '') FROM product_variants WHERE product_id = ? AND id <> 'var-blue' "
                 "AND deleted_at IS NULL"_s,
                 u"product-000000"_s);
}

// Kinds picked while the product was renamed elsewhere: the rename stands, the kind is made.
void siKindMadeForTheRenamedProduct(ScreenWaits& t) {
  EXPECT_EQ(t.value(u"SELECT name FROM products WHERE id = ?"_s, u"product-000000"_s), u"Ceiling fan 56 inch"_s);
  EXPECT_EQ(siMadeVariants(t), u"S"_s) << "the kind picked is made";
}

// The size kind's page over the list of kinds, and the small value's menu opened on it.
void siOpenSmallValueMenu(ScreenWaits& t, QWidget* p, const QString& row) {
  auto* form = new ProductVariationTypeFormScreen(t.app(), u"vt-size"_s);
  spawn([](QPointer<QWidget> at, QWidget* page) -> QCoro::Task<> { co_await pushDeskPanel(at, page, u"variationType"_s); }(p, form), p);
  QToolButton* menu = nullptr;
  ASSERT_TRUE(ScreenWaits::waitShown([&] { return (menu = findShown<QToolButton>(u"varValueMenu_vv-small"_s)) != nullptr; }))
      << "the kind's page shows its values";
  menu->click();
  ScreenWaits::chooseRow(row);
}

QString siSmallValue(ScreenWaits& t) {
  return t.value(u"SELECT COALESCE(value, '') || '/' || position FROM variation_values WHERE id = ?"_s, u"vv-small"_s);
}

void siSaysTheRowWent(ScreenWaits&, const QString& said) { EXPECT_EQ(said, kRowGoneWords) << "the action says where its row went"; }

void siNoKindForTheProductGone(ScreenWaits& t, const QString& said) {
  siSaysTheRowWent(t, said);
  EXPECT_EQ(siMadeVariants(t), QString()) << "no kind is made for a product that went";
}

std::vector<WaitingAction> stockInWaitingActions() {
  return {
      // Made a bill on another device while the question stands: the goods are the bill's
      // now and stay on the shelf with it.
      {"stock_in_delete", "/products/stock-in/movement/move-bare", "stock_movements", "move-bare",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<BareStockInScreen>(p)->deleteStockIn();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE stock_movements SET purchase_item_id = 'pi-elsewhere', updated_at = 1718460000 WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(deleted_at, '') || '/' || COALESCE(purchase_item_id, '') FROM stock_movements WHERE id = ?"_s,
                           u"move-bare"_s),
                   u"/pi-elsewhere"_s)
             << "the bill's goods are not taken off the shelf";
       }},
      // A code typed over the one shown: a code another device gave meanwhile is not
      // written over unseen.
      {"stock_in_variant_barcode", "/products", "product_variants", "var-blue",
       siEditBlueBarcode,
       [](ScreenWaits&) { siSaveBarcode(u"8964000000019"_s); }, {},
       "UPDATE product_variants SET barcode = '5000000000015', updated_at = 1718460000 WHERE id = ?", "barcode", "5000000000015", {}, {},
       siSaysTheRowWent},
      // Saved as shown: nothing is written, and the code another device gave stays.
      {"stock_in_variant_barcode_as_shown", "/products", "product_variants", "var-blue",
       siEditBlueBarcode,
       [](ScreenWaits&) { siSaveBarcode(std::nullopt); }, {},
       "UPDATE product_variants SET barcode = '5000000000015', updated_at = 1718460000 WHERE id = ?", "barcode", "5000000000015"},
      // Kinds picked for the item while its product goes: none is made, and said.
      {"stock_in_variation_pick", "/products", "products", "product-000000",
       [](ScreenWaits& t, QWidget* p) {
         StockInItemScreen* item = siItemPage(t, p);
         ASSERT_TRUE(item);
         spawn(item->openVarPicker(), item);
         ASSERT_TRUE(siPickerShows()) << "the picker shows";
       },
       siPickSmall, {}, "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       siKindMadeForTheRenamedProduct, siNoKindForTheProductGone},
      {"product_add_variations", "/product/product-000000", "products", "product-000000",
       [](ScreenWaits&, QWidget* p) {
         auto* detail = ScreenWaits::page<ProductDetailScreen>(p);
         spawn(detail->addVariations(), detail);
         ASSERT_TRUE(siPickerShows()) << "the picker shows";
       },
       siPickSmall, {}, "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       siKindMadeForTheRenamedProduct, siNoKindForTheProductGone},
      // A value renamed on its kind's page: one that went while its name was asked is said
      // to be in the trash; one moved meanwhile keeps its place and takes the name.
      {"variation_value_rename", "/products/variations", "variation_values", "vv-small",
       [](ScreenWaits& t, QWidget* p) {
         siOpenSmallValueMenu(t, p, u"varValueRename"_s);
         ScreenWaits::namePromptShows();
       },
       ScreenWaits::answerName(u"Small"_s),
       {}, "UPDATE variation_values SET position = 5, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) { EXPECT_EQ(siSmallValue(t), u"Small/5"_s) << "renamed, the change that arrived kept"; }, siSaysTheRowWent},
      {"variation_value_delete", "/products/variations", "variation_values", "vv-small",
       [](ScreenWaits& t, QWidget* p) {
         siOpenSmallValueMenu(t, p, u"varValueDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE variation_values SET position = 5, updated_at = 1718460000 WHERE id = ?", "position", "5", {}, {},
       siSaysTheRowWent},
      // The balance still owed to the supplier, reached from his account as it stands, on
      // the day the sheet opened on.
      {"supplier_correct_balance", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SupplierDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"supOpenCorrectRow"_s);
         ScreenWaits::balanceSheetShows();
       },
       ScreenWaits::correctBalanceTo(u"500"_s),
       {u"Balance corrected"_s}, "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?", "name", "Asif Traders",
       u"This belongs to a deleted supplier \u2014 restore the supplier first"_s, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM supplier_corrections WHERE supplier_party_id = ? AND id <> 'fix-1'"_s, t.placed(u"{supplier}"_s)),
                   0)
             << "no correction for a supplier who went";
       },
       [](ScreenWaits& t, const QDate& startDay) {
         const qint64 day = t.count(u"SELECT COALESCE(MAX(corrected_on), 0) FROM supplier_corrections WHERE supplier_party_id = ? "
                                    "AND id <> 'fix-1'"_s,
                                    t.placed(u"{supplier}"_s));
         EXPECT_EQ(ScreenWaits::localDay(day), startDay) << "the correction takes the day the sheet showed";
       }},
  };
}

TEST_P(StockInScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, StockInScreenWaits, ::testing::ValuesIn(waitCasesOf(stockInWaitingActions())), waitCaseName);

// ---- the right taken away while the question stands ----

enum class StockInRightMoved { kept, taken, membershipEnded };

struct StockInRightCase {
  const char* what;
  QString right;  // the right the action needs that goes while it asks
  bool makesBill;  // "Make it a bill", else the delete
};

class StockInRightWaits : public test::StaffRightsFixture {
 protected:
  void SetUp() override {
    StaffRightsFixture::SetUp();
    run(u"INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('move-bare', '%1', 'product-000000', 12, 'restock', 1718000000, 1718000000)"_s.arg(biz.businessId));
  }
  void TearDown() override {
    test::hideShownSnacks();
    StaffRightsFixture::TearDown();
  }
  // The shop's size kind, with a small value.
  void addSizeKind() {
    run(u"INSERT INTO variation_types (id, business_id, name, hidden, position, created_at, updated_at) "
        "VALUES ('vt-size', '%1', 'Size', 0, 1, 0, 0)"_s.arg(biz.businessId));
    run(u"INSERT INTO variation_values (id, business_id, type_id, value, position, created_at, updated_at) "
        "VALUES ('vv-small', '%1', 'vt-size', 'S', 0, 0, 0)"_s.arg(biz.businessId));
  }
  // With the picker shown, the right to add products is taken away; the small size picked
  // then makes no kind and is refused in the words for no access.
  void pickedAfterTheRightToAddWent() {
    ASSERT_TRUE(siPickerShows()) << "the picker shows";
    test::hideShownSnacks();
    QStringList keys = kAllPermKeys();
    keys.removeAll(u"add_product"_s);
    grant(keys);
    ASSERT_TRUE(settle());
    auto* picker = ScreenWaits::shownScreen<VariationPickerSheet>();
    ASSERT_TRUE(picker) << "the picker stands while the right goes";
    picker->tapValue(u"vt-size"_s, u"S"_s);
    picker->done();
    ASSERT_TRUE(settle());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_variants WHERE product_id = 'product-000000' AND deleted_at IS NULL"_s), 0);
    EXPECT_EQ(test::shownSnack(/*errorsOnly=*/false), currentStrings()[Txt::noAccessToThis]);
  }
  QString movement() {
    return query::scalar<QString>(db->connection(), u"SELECT COALESCE(deleted_at, '') || '/' || COALESCE(purchase_item_id, '') "
                                                    "FROM stock_movements WHERE id = 'move-bare'"_s);
  }
};

// A staff member holding every right asks to delete a stock-in or make it a bill; the
// right it needs is taken away (or his membership ends) while the question stands. The
// yes writes nothing and says he has no access; with the rights kept the yes does it.
TEST_F(StockInRightWaits, AStockInQuestionAnsweredAfterItsRightWentWritesNothing) {
  const QList<StockInRightCase> cases = {
      {"delete", u"manage_stock"_s, false},
      {"make a bill", u"manage_stock"_s, true},
      {"make a bill", u"record_purchase"_s, true},
  };
  for (const StockInRightCase& c : cases) {
    for (const StockInRightMoved moved : {StockInRightMoved::taken, StockInRightMoved::membershipEnded, StockInRightMoved::kept}) {
      SCOPED_TRACE(std::string(c.what) + " / " + c.right.toStdString() +
                   (moved == StockInRightMoved::kept ? " kept" : moved == StockInRightMoved::taken ? " taken" : " membership ended"));
      run(u"UPDATE stock_movements SET deleted_at = NULL, deleted_by = NULL, purchase_item_id = NULL WHERE id = 'move-bare'"_s);
      db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
      grant(kAllPermKeys());
      boot(QSize(1280, 800), test::kStaffMember, appmode::kEmployee, u"/"_s);
      // The page held by the test, not by the router: an access change builds the
      // router's pages anew (their questions going with them), so this one stands for a
      // page that stays while its question asks.
      auto page = std::make_unique<BareStockInScreen>(*container, u"move-bare"_s);
      page->resize(1024, 700);
      page->show();
      ASSERT_TRUE(settle());
      if (c.makesBill) {
        page->makeBill();
      } else {
        page->deleteStockIn();
      }
      ScreenWaits::confirmShows();
      test::hideShownSnacks();
      const qint64 outboxBefore = count(u"SELECT COUNT(*) FROM outbox"_s);
      QStringList keys = kAllPermKeys();
      if (moved == StockInRightMoved::taken) keys.removeAll(c.right);
      if (moved != StockInRightMoved::kept) grant(keys, moved == StockInRightMoved::membershipEnded);
      ASSERT_TRUE(settle());
      QDialog* question = ScreenWaits::shownDialog(u"confirmDialog"_s);
      if (question) question->findChild<QPushButton*>(u"confirmYes"_s)->click();
      ASSERT_TRUE(settle());
      if (moved == StockInRightMoved::taken) {
        ASSERT_TRUE(question) << "the question stands while the right goes";
      }
      if (moved == StockInRightMoved::kept) {
        EXPECT_NE(movement(), u"/"_s) << "the yes does what was asked";
        continue;
      }
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM outbox"_s), outboxBefore) << "nothing queued";
      EXPECT_EQ(movement(), u"/"_s) << "the stock-in stands as it was";
      const QString said = test::shownSnack(/*errorsOnly=*/false);
      if (moved == StockInRightMoved::taken) {
        EXPECT_EQ(said, currentStrings()[Txt::noAccessToThis]);
      } else {
        EXPECT_TRUE(said.isEmpty() || said == currentStrings()[Txt::noAccessToThis]) << "said: " << said.toStdString();
      }
    }
  }
}

// Kinds picked on a product's page by a staff member whose right to add products is taken
// away while the picker stands: none is made, and he is told he has no access, not that
// something failed.
TEST_F(StockInRightWaits, KindsPickedAfterTheRightToAddWentAreRefusedInItsWords) {
  addSizeKind();
  grant(kAllPermKeys());
  boot(QSize(1280, 800), test::kStaffMember, appmode::kEmployee, u"/"_s);
  // Held by the test, as the stock-in page above: the router would build its page anew.
  auto page = std::make_unique<ProductDetailScreen>(*container, ProductDetailArgs{u"product-000000"_s, std::nullopt, std::nullopt});
  page->resize(1024, 700);
  page->show();
  ASSERT_TRUE(settle());
  spawn(page->addVariations(), page.get());
  pickedAfterTheRightToAddWent();
}

// The same on the stock-in item page: the kinds picked for the item after the right went
// are refused in its words, and none is put on the page.
TEST_F(StockInRightWaits, KindsPickedForAStockInItemAfterTheRightWentAreRefusedInItsWords) {
  addSizeKind();
  grant(kAllPermKeys());
  boot(QSize(1280, 800), test::kStaffMember, appmode::kEmployee, u"/"_s);
  AppRouter::instance().pushLocation(u"/products"_s);
  ASSERT_TRUE(settle());
  StockInItemScreen* item = openFirstProductStockIn(*container, biz.businessId, AppRouter::instance().view()->top());
  ASSERT_TRUE(item);
  spawn(item->openVarPicker(), item);
  pickedAfterTheRightToAddWent();
}

}  // namespace
}  // namespace qirvane
