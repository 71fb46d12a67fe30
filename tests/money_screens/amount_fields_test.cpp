// What an amount field shows is what its save reads. Each case types (or pastes) a
// text into the real field of its screen, as the user would, and compares the figure
// a person reads in the field with the one the screen's save reads from it.
#include "wallets/wallet_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/account/app_mode.h"
#include "core/format/money_format.h"
#include "db/tables/products.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/products/product_form_screen.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/stock/stock_movement_sheet.h"
#include "features/suppliers/supplier_purchase_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/tools/investor_profit_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The paisa a person reads in a field's text: grouping commas aside, an optional
// minus, digits and at most two decimals. Anything else cannot be read as one figure.
std::optional<qint64> readAsShown(QString text) {
  text.remove(u',');
  if (text.isEmpty() || text == QStringLiteral("-")) return 0;
  static const QRegularExpression figure(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]{0,2}))?$"));
  const auto m = figure.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const qint64 whole = m.captured(2).toLongLong();
  const qint64 cents = m.captured(3).leftJustified(2, u'0').toLongLong();
  const qint64 v = whole * 100 + cents;
  return m.captured(1).isEmpty() ? v : -v;
}

// A quantity as shown: plain digits, at most one point; nothing else reads as one.
std::optional<double> quantityAsShown(const QString& text) {
  if (text.isEmpty()) return 0;
  static const QRegularExpression figure(QStringLiteral("^[0-9]*\\.?[0-9]*$"));
  if (!figure.match(text).hasMatch()) return std::nullopt;
  return text == QStringLiteral(".") ? 0 : text.toDouble();
}

db::Product tea() {
  nlohmann::ordered_json j;
  j["id"] = "p-tea";
  j["createdAt"] = 0;
  j["updatedAt"] = 0;
  j["businessId"] = "biz";
  j["name"] = "Tea";
  j["unit"] = "piece";
  j["pricePaisa"] = 0;
  j["isVisibleInShowcase"] = false;
  j["stockCached"] = 0.0;
  j["imagesJson"] = "[]";
  j["extraJson"] = "[]";
  j["trackUnits"] = false;
  return db::Product::fromJson(j);
}

struct Typed {
  const char* input;
  bool paste;
};
const Typed kInputs[] = {{"1e15", false}, {"-500", false}, {"abc", false}, {"12.345", false},
                         {"500..", false}, {"2x50", true},   {"inf", false}};

class AmountFieldsTest : public test::WalletFixture {
 protected:
  void enter(QLineEdit* field, const Typed& t) {
    field->clear();
    field->setFocus();
    if (t.paste) {
      QGuiApplication::clipboard()->setText(QString::fromLatin1(t.input));
      field->paste();
    } else {
      QTest::keyClicks(field, QString::fromLatin1(t.input));
    }
    settle();
  }
};

TEST_F(AmountFieldsTest, WhatIsSavedIsWhatTheFieldShows) {
  // Each money field with the reader its save uses.
  struct Field {
    const char* name;
    std::function<QWidget*()> open;
    std::function<QLineEdit*(QWidget*)> field;
    std::function<qint64(const QString&)> read;
  };
  auto& c = *container;
  c.read(appModeProvider).set(appmode::kShopkeeper);
  const auto byName = [](const char* n) {
    return [n](QWidget* w) { return w->findChild<QLineEdit*>(QString::fromLatin1(n)); };
  };
  const auto paisa = [](const QString& t) { return paisaFromText(t); };
  const std::vector<Field> fields{
      {"product sale rate", [&] { return new ProductFormScreen(c, {}); }, byName("pfSaleRate"), paisa},
      {"product buying rate", [&] { return new ProductFormScreen(c, {}); }, byName("pfBuyRate"), paisa},
      {"quick-add rate", [&] { return new RapidAddSheet(c, {QStringLiteral("biz"), QStringLiteral("Tea")}); },
       [](QWidget* w) { return static_cast<RapidAddSheet*>(w)->rateField(); }, paisa},
      {"quick-add buying rate", [&] { return new RapidAddSheet(c, {QStringLiteral("biz"), QStringLiteral("Tea")}); },
       [](QWidget* w) { return static_cast<RapidAddSheet*>(w)->kharidField(); }, paisa},
      {"stock movement rate", [&] { return new StockMovementSheet(c, tea(), StockMoveDoor::stockIn); },
       [](QWidget* w) { return static_cast<StockMovementSheet*>(w)->rateField(); }, paisa},
      {"supplier purchase paid", [&] { return new SupplierPurchaseScreen(c, {}); }, byName("purPaidAmount"), paisa},
      {"salary rate", [&] { return new EmployeeProfileFormScreen(c, std::nullopt); }, byName("empRate"), paisa},
      {"investor starting money", [&] { return new InvestorFormScreen(c, std::nullopt); }, byName("invStart"), paisa},
      {"investor work share amount",
       [&] {
         auto* f = new InvestorFormScreen(c, std::nullopt);
         f->setWorking(true);
         f->setWorkShareKind(WorkShareKind::amount);
         return f;
       },
       byName("invWorkShare"), paisa},
      // The profit keeps its sign: a loss is divided too.
      {"profit to divide", [&] { return new InvestorProfitScreen(c); }, byName("profitInput"),
       [](const QString& t) { return profitInputPaisa(t); }},
  };
  for (const Field& f : fields) {
    std::unique_ptr<QWidget> screen(f.open());
    screen->resize(1100, 860);
    screen->show();
    if (auto* s = qobject_cast<Screen*>(screen.get())) s->renderNow();
    settle();
    QLineEdit* field = nullptr;
    // The field as the user meets it: shown by the screen's first drawing.
    (void)test::waitFor([&] {
      if (auto* s = qobject_cast<Screen*>(screen.get())) s->renderNow();
      settle();
      field = f.field(screen.get());
      return field && field->isVisible();
    }, 3000);
    ASSERT_TRUE(field) << f.name;
    for (const Typed& t : kInputs) {
      SCOPED_TRACE(testing::Message() << f.name << ", typed \"" << t.input << "\"");
      enter(field, t);
      const QString shown = field->text();
      const auto seen = readAsShown(shown);
      ASSERT_TRUE(seen) << "the field shows \"" << shown.toStdString() << "\"";
      EXPECT_EQ(f.read(shown), *seen) << "shown \"" << shown.toStdString() << "\"";
    }
  }
}

// The new khata's quantity: at most 3 digits before the point and 2 after, nothing else.
TEST_F(AmountFieldsTest, TheNewKhataQuantityTakesItsRuleOnly) {
  NewKhataScreen screen(*container, {});
  screen.resize(1100, 860);
  screen.show();
  screen.addManualLine();
  screen.renderNow();
  settle();
  auto* qty = screen.findChild<QLineEdit*>(QStringLiteral("khLineQty0"));
  ASSERT_TRUE(qty);
  struct Case {
    const char* input;
    const char* shown;
  };
  for (const Case& k : {Case{"-2", "2"}, Case{"2 pcs", "2"}, Case{"1e3", "13"}, Case{"1234", "123"},
                        Case{"1.255", "1.25"}, Case{"2..5", "2.5"}, Case{"inf", ""}}) {
    SCOPED_TRACE(k.input);
    QLineEdit* field = screen.findChild<QLineEdit*>(QStringLiteral("khLineQty0"));
    ASSERT_TRUE(field);
    enter(field, Typed{k.input, false});
    field = screen.findChild<QLineEdit*>(QStringLiteral("khLineQty0"));
    EXPECT_EQ(field->text(), QString::fromLatin1(k.shown));
    EXPECT_TRUE(quantityAsShown(field->text()));
  }
}

// A quantity typed as "inf" never counts as one: the stock alert stays unset.
TEST_F(AmountFieldsTest, TheStockAlertRefusesInf) {
  ProductFormScreen form(*container, {});
  form.resize(1100, 860);
  form.show();
  form.renderNow();
  settle();
  auto* alert = form.findChild<QLineEdit*>(QStringLiteral("pfAlert"));
  ASSERT_TRUE(alert);
  enter(alert, Typed{"inf", false});
  EXPECT_EQ(alert->text(), QString());
  enter(alert, Typed{"2.5", false});
  EXPECT_EQ(alert->text(), QStringLiteral("2.5"));
}

}  // namespace
}  // namespace qirvane
