// The stock supplier picker (search, rights, the open market, answers after the boot
// or the shop went) and the type picker the program binds for the stock sheets.
#include <QFontInfo>

#include <functional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "core/format/money_format.h"
#include "core/text/auto_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/transfer_repo.h"
#include "core/util/async.h"
#include "entry/feature_hooks.h"
#include "features/stock/stock_history_screen.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/stock/stock_movement_detail.h"
#include "features/stock/stock_movement_sheet.h"
#include "features/stock/stock_out_sheet.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/common/stock/variant_picker.h"
#include "core/repos/expense_repo.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "stock_screens/stock_in_write.h"
#include "support/keyboard.h"
#include "stock_screens/shown_sheet.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;
using test::shown;

TEST(StockSupplierPicker, SearchChoiceAndTheOpenMarket) {
  test::StockShop shop;
  shop.run("INSERT INTO parties (id, business_id, kind, name, whatsapp, photo_url, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Mill', '0300', NULL, 0, 0), ('s2', 'biz', 'supplier', 'Dairy', NULL, 'biz/party/d.jpg', 0, 0)");
  StockSupplierPicker picker(*shop.container);
  shop.settle();
  EXPECT_TRUE(picker.rowNames().contains(QStringLiteral("supplier-s1")));
  // Each supplier's row carries his own avatar: his stored photo, else his initial.
  for (const auto& [id, initial, photo] : {std::tuple<const char*, const char*, std::optional<QString>>{"s1", "M", std::nullopt},
                                           {"s2", "D", QStringLiteral("biz/party/d.jpg")}}) {
    auto* row = picker.findChild<QPushButton*>(QStringLiteral("supplier-") + QLatin1String(id));
    ASSERT_TRUE(row);
    auto* avatar = row->findChild<AvatarCircle*>(QStringLiteral("supplierAvatar"));
    ASSERT_TRUE(avatar) << id;
    EXPECT_EQ(avatar->initial(), QLatin1String(initial));
    EXPECT_EQ(avatar->photoKey(), photo);
  }
  EXPECT_EQ(picker.queries(), 0);
  picker.searchField()->setText(QStringLiteral("  Mill "));
  picker.applySearch();
  shop.settle();
  EXPECT_EQ(picker.query(), QStringLiteral("Mill"));
  EXPECT_EQ(picker.rowNames(), QStringList{QStringLiteral("supplier-s1")});
  picker.searchField()->setText(QStringLiteral("Mill  "));
  picker.applySearch();
  EXPECT_EQ(picker.queries(), 1) << "a change that trims to the same text does not read again";

  // Through the sheet: the open market is a choice, not a dismissal.
  auto result = std::make_shared<std::optional<std::optional<StockSupplierChoice>>>();
  spawn([](QPointer<QWidget> at, ProviderContainer* c, decltype(result) out) -> QCoro::Task<> {
    *out = co_await showStockSupplierPicker(at, *c);
  }(shop.base, shop.container.get(), result), shop.base);
  shop.settle();
  auto* sheet = shown<StockSupplierPicker>();
  ASSERT_TRUE(sheet);
  sheet->findChild<QPushButton*>(QStringLiteral("supplierBazaar"))->click();
  shop.settle();
  ASSERT_TRUE(result->has_value());
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(*result->value(), StockSupplierChoice{});
}

TEST(StockSupplierPicker, WithoutRightsOnlyTheOpenMarket) {
  test::StockShop shop(QSet<QString>{QStringLiteral("manage_stock")});
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', 'Mill', 0, 0)");
  StockSupplierPicker picker(*shop.container);
  shop.settle();
  EXPECT_TRUE(picker.rowNames().isEmpty());
  EXPECT_FALSE(picker.searchField()->isVisibleTo(&picker));
  EXPECT_TRUE(picker.findChild<QPushButton*>(QStringLiteral("supplierBazaar")));
}

// Rights given or taken while the picker is open show or hide the list, the search,
// "Add supplier" and the phones at once.
TEST(StockSupplierPicker, TheListFollowsRightsChangedWhileOpen) {
  test::StockShop shop(QSet<QString>{QStringLiteral("manage_stock")});
  shop.run("INSERT INTO parties (id, business_id, kind, name, whatsapp, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Mill', '0300', 0, 0)");
  StockSupplierPicker picker(*shop.container);
  shop.settle();
  const auto phoneShown = [&] {
    auto* row = picker.findChild<QPushButton*>(QStringLiteral("supplier-s1"));
    return row && row->findChild<QLabel*>(QStringLiteral("pickerRowSub"));
  };
  struct Step {
    const char* name;
    QStringList rights;
    bool rows, add, phone;
  };
  const QList<Step> steps{
      {"may see and manage", {QStringLiteral("view_suppliers"), QStringLiteral("manage_suppliers")}, true, true, true},
      {"may only pick", {QStringLiteral("pick_supplier")}, true, false, false},
      {"nothing", {}, false, false, false},
  };
  for (const Step& st : steps) {
    QSet<QString> rights{QStringLiteral("manage_stock")};
    for (const QString& r : st.rights) rights.insert(r);
    shop.granted = rights;
    for (const char* key : {"view_suppliers", "pick_supplier", "manage_suppliers"})
      shop.container->invalidate(hasPermProvider(QString::fromLatin1(key)));
    shop.settle();
    EXPECT_EQ(picker.rowNames().contains(QStringLiteral("supplier-s1")), st.rows) << st.name;
    EXPECT_EQ(picker.searchField()->isVisibleTo(&picker), st.rows) << st.name;
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("supplierAdd"))->isVisibleTo(&picker), st.add) << st.name;
    EXPECT_EQ(phoneShown(), st.phone) << st.name;
  }
}

// The supplier picker as a shopkeeper sees it: the search field with its sign, "Add
// supplier", the open market set apart by a line, then each supplier with his avatar.
TEST(StockSupplierPicker, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    shop.run("INSERT INTO parties (id, business_id, kind, name, whatsapp, created_at, updated_at) VALUES "
             "('s1', 'biz', 'supplier', 'Madina Mills', '03001234567', 0, 0), ('s2', 'biz', 'supplier', 'Bilal Dairy', NULL, 0, 0)");
    spawn([](QPointer<QWidget> at, ProviderContainer* c) -> QCoro::Task<> { co_await showStockSupplierPicker(at, *c); }(
              shop.base, shop.container.get()),
          shop.base);
    shop.settle();
    auto* sheet = shown<StockSupplierPicker>();
    ASSERT_TRUE(sheet);
    auto* rule = sheet->findChild<QFrame*>(QStringLiteral("supplierDivider"));
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->isVisible());
    auto* bazaar = sheet->findChild<QPushButton*>(QStringLiteral("supplierBazaar"));
    EXPECT_GT(rule->geometry().top(), bazaar->geometry().top());
    // Each row's second line (the open market's note, a supplier's number) is the muted one.
    for (const char* name : {"supplierBazaar", "supplier-s1"}) {
      auto* row = sheet->findChild<QPushButton*>(QLatin1String(name));
      ASSERT_TRUE(row) << name;
      auto* head = row->findChild<QLabel*>(QStringLiteral("pickerRowTitle"));
      auto* line = row->findChild<QLabel*>(QStringLiteral("pickerRowSub"));
      ASSERT_TRUE(head && line) << name;
      EXPECT_EQ(line->palette().color(QPalette::WindowText), sky().muted) << name;
      EXPECT_LT(QFontInfo(line->font()).pixelSize(), QFontInfo(head->font()).pixelSize()) << name;
      EXPECT_LT(head->geometry().bottom(), line->geometry().top()) << name;
    }
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_supplier_picker_") + tail).isEmpty());
    closeWalletPage(sheet);
    shop.settle();
  });
}

// A supplier form that stays open until the test answers it: a sheet over the picker
// that closes with the new supplier's id.
QCoro::Task<std::optional<QString>> supplierFormStandIn(QWidget* over) {
  auto sheet = showAppSheet(over, [] {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("supplierFormStandIn"));
    return w;
  });
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// The world moves while the picker is open: the boot closes (a sign-out) or another
// shop is made active. Whatever the picker is answered with then (a supplier, the open
// market, the new supplier's form), the opener gets nothing and nothing reads the
// closed boot.
TEST(StockSupplierPicker, AnAnswerAfterTheBootOrTheShopWentGivesNothing) {
  enum class Move { closeBoot, switchShop };
  enum class Answer { supplier, bazaar, newSupplier };
  struct Case {
    const char* name;
    Move move;
    Answer answer;
  };
  const Case cases[] = {
      {"boot closed, a supplier chosen", Move::closeBoot, Answer::supplier},
      {"boot closed, the open market chosen", Move::closeBoot, Answer::bazaar},
      {"shop switched, a supplier chosen", Move::switchShop, Answer::supplier},
      {"shop switched, the open market chosen", Move::switchShop, Answer::bazaar},
      {"shop switched, the new supplier's form answers", Move::switchShop, Answer::newSupplier},
  };
  StockShop shop;
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Mill', 0, 0), ('s2', 'biz', 'supplier', 'Dairy', 0, 0)");
  const auto picker = [] { return shown<StockSupplierPicker>(); };
  const auto form = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("supplierFormStandIn") && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A boot of its own over the shop's database, so that it can close under the picker.
    auto boot = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(shop.db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([](Ref&, const QString&) { return std::make_shared<bool>(true); })});
    boot->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    boot->read(partyCreateSeamProvider).openForm = [](QWidget* over, QString) { return supplierFormStandIn(over); };
    auto result = std::make_shared<std::optional<std::optional<StockSupplierChoice>>>();
    spawn([](QWidget* at, ProviderContainer* b, decltype(result) out) -> QCoro::Task<> {
      *out = co_await showStockSupplierPicker(at, *b);
    }(shop.base, boot.get(), result), shop.base);
    shop.settle();
    ASSERT_TRUE(picker());
    ASSERT_TRUE(picker()->rowNames().contains(QStringLiteral("supplier-s1")));
    if (c.answer == Answer::newSupplier) {
      picker()->addSupplier();
      shop.settle();
      ASSERT_TRUE(form());
    }
    if (c.move == Move::closeBoot) boot.reset();
    else boot->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
    shop.settle();
    // Answered as the user would, with whatever is still on the screen.
    ASSERT_TRUE(picker());
    switch (c.answer) {
      case Answer::supplier: picker()->findChild<QPushButton*>(QStringLiteral("supplier-s1"))->click(); break;
      case Answer::bazaar: picker()->findChild<QPushButton*>(QStringLiteral("supplierBazaar"))->click(); break;
      case Answer::newSupplier:
        ASSERT_TRUE(form());
        NavStack::of(form())->pop(QVariant(QStringLiteral("s2")));
        break;
    }
    shop.settle();
    if (StockSupplierPicker* left = picker()) closeWalletPage(left);
    shop.settle();
    ASSERT_TRUE(result->has_value());
    EXPECT_FALSE(result->value());
    EXPECT_FALSE(picker());
  }
}

QCoro::Task<> askForType(StockMoveHooks hooks, QPointer<QWidget> at, db::Product product,
                         std::shared_ptr<std::optional<std::optional<db::ProductVariant>>> answer, bool outNote = true) {
  auto picking = hooks.pickVariant(at, std::move(product), outNote);
  *answer = co_await picking;
}

// The type picker the program binds for the stock sheets opens from a widget whose
// parents carry no container (a sheet shown over a page), with the container it was
// bound with; before, it found none there and answered "no type" without showing.
TEST(StockMoveHooks, TheBoundTypePickerOpensFromAWidgetWithoutAContainer) {
  StockShop shop;
  shop.run("INSERT INTO product_variants (id, business_id, product_id, name, stock_cached, created_at, updated_at) "
           "VALUES ('v1', 'biz', 'p1', '5 kg', 3, 0, 0)");
  bindFeatureHooks(*shop.container);
  const StockMoveHooks hooks = shop.container->read(stockMoveHooksProvider);
  ASSERT_TRUE(hooks.pickVariant);
  QWidget stray;
  stray.resize(400, 300);
  stray.show();
  auto answer = std::make_shared<std::optional<std::optional<db::ProductVariant>>>();
  spawn(askForType(hooks, &stray, *Phase5Queries(*shop.db).getProduct(QStringLiteral("p1")), answer), &stray);
  QWidget* types = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    types = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = top->findChild<QWidget*>(QStringLiteral("variantPickList")); found && found->isVisible()) types = found;
    return types && types->height() > 30;
  })) << "no picker shown";
  EXPECT_FALSE(answer->has_value()) << "the picker waits for a tap";
  QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() / 2, 31));
  ASSERT_TRUE(test::waitFor([&] { return answer->has_value(); }));
  ASSERT_TRUE(answer->value().has_value());
  EXPECT_EQ(answer->value()->id(), QStringLiteral("v1"));
}

// The bound picker writes the note under a finished type only when its caller asks.
TEST(StockMoveHooks, TheBoundTypePickerNotesFinishedTypesWhenAsked) {
  for (const bool note : {false, true}) {
    SCOPED_TRACE(note);
    StockShop shop;
    shop.run("INSERT INTO product_variants (id, business_id, product_id, name, stock_cached, position, created_at, updated_at) "
             "VALUES ('v1', 'biz', 'p1', '5 kg', 3, 0, 0, 0), ('v2', 'biz', 'p1', '10 kg', 0, 1, 0, 0)");
    bindFeatureHooks(*shop.container);
    const StockMoveHooks hooks = shop.container->read(stockMoveHooksProvider);
    auto answer = std::make_shared<std::optional<std::optional<db::ProductVariant>>>();
    spawn(askForType(hooks, shop.base, *Phase5Queries(*shop.db).getProduct(QStringLiteral("p1")), answer, note), shop.base);
    VariantPicker* picker = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = top->findChild<VariantPicker*>(); found && found->isVisible()) picker = found;
      return picker && picker->rowIds().size() == 2;
    })) << "no picker shown";
    EXPECT_EQ(picker->rowHasOutNote(QStringLiteral("v2")), note);
    EXPECT_FALSE(picker->rowHasOutNote(QStringLiteral("v1"))) << "a type in stock never has it";
    picker->tapRow(QStringLiteral("v2"));
    ASSERT_TRUE(test::waitFor([&] { return answer->has_value(); }));
    ASSERT_TRUE(answer->value().has_value()) << "a finished type can still be chosen";
    EXPECT_EQ(answer->value()->id(), QStringLiteral("v2"));
  }
}

}  // namespace
}  // namespace qirvane
