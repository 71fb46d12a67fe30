// Sheets and panels over the app, through the program's own root, router and container:
// Tab goes round the open sheet and never reaches the page behind it, a typed form is
// not thrown away by Escape without a question, and a form a sheet opens stands above
// that sheet until it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/db/queries/phase1_queries.h"
#include "core/util/async.h"
#include "features/common/people/party_picker.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/stock_in_picker.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class SheetsOverPages : public test::RouteFixture {
 public:
  void open(QSize size) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    window->activateWindow();
  }
  QWidget* home() { return AppRouter::instance().view()->top(); }
  ProviderContainer* shop() { return container.get(); }
  QString shopId() const { return biz.businessId; }
  template <class T = QWidget>
  T* find(const QString& name) {
    return test::findShown<T>(name);
  }
  // Whether `w` is what a click at its centre reaches: nothing stands over it.
  bool onTop(QWidget* w) {
    const QPoint at = w->mapTo(window.get(), w->rect().center());
    QWidget* hit = window->childAt(at);
    return hit && (hit == w || w->isAncestorOf(hit));
  }
  static QString nameOf(const QWidget* w) {
    return w ? w->objectName() + u" ("_s + QString::fromLatin1(w->metaObject()->className()) + u')' : u"nothing"_s;
  }
  // The new product form, opened with a click from the item picker of a sale.
  QWidget* openProductForm();
  // The customer picker as a new khata opens it.
  QWidget* openCustomerPicker();
  // The quick product sheet as a sold line opens it (its name, rate and quantity given).
  QWidget* openQuickProduct(std::shared_ptr<std::optional<std::optional<db::Product>>> out = {});
};

QCoro::Task<> pickItems(QPointer<QWidget> context, ProviderContainer* c, QString businessId) {
  ItemPickConfig config;
  config.businessId = businessId;
  config.selling = true;
  auto picking = openItemPicker(context, *c, config);
  co_await picking;
}

QCoro::Task<> pickCustomer(QPointer<QWidget> context, ProviderContainer* c, QString businessId,
                           std::shared_ptr<std::optional<std::optional<db::Party>>> out) {
  auto picking = showRichPartyPickerSingle(context, *c, businessId, u"customer"_s);
  *out = co_await picking;
}

QCoro::Task<> quickAdd(QPointer<QWidget> context, ProviderContainer* c, RapidAddArgs args,
                       std::shared_ptr<std::optional<std::optional<db::Product>>> out) {
  auto adding = showRapidAddSheet(context, *c, std::move(args));
  *out = co_await adding;
}

QWidget* SheetsOverPages::openProductForm() {
  spawn(pickItems(home(), shop(), shopId()), home(), u"items"_s);
  EXPECT_TRUE(settle());
  auto* fab = find<QPushButton>(u"pickNewProductFab"_s);
  if (!fab) return nullptr;
  QTest::mouseClick(fab, Qt::LeftButton);
  EXPECT_TRUE(settle());
  return find(u"ProductFormGuard"_s);
}

QWidget* SheetsOverPages::openCustomerPicker() {
  auto out = std::make_shared<std::optional<std::optional<db::Party>>>();
  spawn(pickCustomer(home(), shop(), shopId(), out), home(), u"customer"_s);
  EXPECT_TRUE(settle());
  return find(u"richPartyPicker"_s);
}

QWidget* SheetsOverPages::openQuickProduct(std::shared_ptr<std::optional<std::optional<db::Product>>> out) {
  if (!out) out = std::make_shared<std::optional<std::optional<db::Product>>>();
  RapidAddArgs args;
  args.businessId = shopId();
  args.name = u"Sugar"_s;
  args.pricePaisa = 12000;
  args.qty = 2;
  spawn(quickAdd(home(), shop(), args, out), home(), u"quick add"_s);
  EXPECT_TRUE(settle());
  return find<RapidAddSheet>(u"RapidAddSheet"_s);
}

// Each kind of sheet, opened as its callers open it: Tab and Shift+Tab, many times over
// from its first control, keep the keys inside it.
TEST_F(SheetsOverPages, TabGoesRoundTheOpenSheetOnly) {
  struct Case {
    const char* name;
    QSize size;
    std::function<QWidget*(SheetsOverPages&)> openSheet;  // opens it; the widget that holds it
  };
  const Case cases[] = {
      {"product form over the item picker (panel)", {1280, 800}, [](SheetsOverPages& t) { return t.openProductForm(); }},
      {"product form over the item picker (page)", {390, 844}, [](SheetsOverPages& t) { return t.openProductForm(); }},
      {"customer picker (floating)", {1280, 800}, [](SheetsOverPages& t) { return t.openCustomerPicker(); }},
      {"customer picker (bottom sheet)", {390, 844}, [](SheetsOverPages& t) { return t.openCustomerPicker(); }},
      {"quick product (floating)", {1280, 800}, [](SheetsOverPages& t) { return t.openQuickProduct(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.size);
    QWidget* sheet = c.openSheet(*this);
    ASSERT_TRUE(sheet);
    auto* first = sheet->findChild<QLineEdit*>();
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    for (const Qt::KeyboardModifier mod : {Qt::NoModifier, Qt::ShiftModifier}) {
      for (int i = 0; i < 60; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f) << "no widget holds the keys after " << i << " presses";
        QTest::keyClick(f, Qt::Key_Tab, mod);
        QWidget* now = QApplication::focusWidget();
        if (now && sheet->isAncestorOf(now)) continue;
        ADD_FAILURE() << (mod == Qt::ShiftModifier ? "Shift+" : "") << "Tab " << i + 1 << " went to "
                      << nameOf(now).toStdString();
        break;
      }
    }
  }
}

// The quick product sheet as a sold line opens it (its name, rate and quantity given):
// left as it opened, Escape closes it at once; changed, Escape and a click beside it ask
// first, a dismissed question keeps what was typed, and "Discard" closes it with nothing.
TEST_F(SheetsOverPages, TheQuickProductSheetAsksBeforeTypedValuesGo) {
  struct Case {
    const char* name;
    std::function<void(QLineEdit* name, QLineEdit* rate)> change;  // none: left as it opened
    const char* way;  // "escape" or "beside"
  };
  const Case cases[] = {
      {"untouched", {}, "escape"},
      {"name typed", [](QLineEdit* n, QLineEdit*) { QTest::keyClicks(n, u" 1kg"_s); }, "escape"},
      {"rate typed", [](QLineEdit*, QLineEdit* r) { r->selectAll(); QTest::keyClicks(r, u"135"_s); }, "beside"},
  };
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << size.width());
      open(size);
      auto out = std::make_shared<std::optional<std::optional<db::Product>>>();
      auto* sheet = qobject_cast<RapidAddSheet*>(openQuickProduct(out));
      ASSERT_TRUE(sheet);
      sheet->nameField()->setFocus(Qt::TabFocusReason);
      sheet->nameField()->end(false);
      if (c.change) c.change(sheet->nameField(), sheet->rateField());
      const QString typedName = sheet->nameField()->text();
      const QString typedRate = sheet->rateField()->text();
      const auto leave = [&] {
        if (std::string(c.way) == "escape") {
          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        } else {
          // On the dimmed layer beside the sheet, as a pointer would press it.
          QWidget* layer = window->childAt(QPoint(8, 8));
          ASSERT_TRUE(layer && !sheet->isAncestorOf(layer));
          QTest::mouseClick(layer, Qt::LeftButton, {}, layer->mapFrom(window.get(), QPoint(8, 8)));
        }
        ASSERT_TRUE(settle());
      };
      leave();
      if (!c.change) {
        EXPECT_FALSE(find<QDialog>(u"confirmDialog"_s));
        ASSERT_TRUE(out->has_value()) << "an untouched sheet closes at once";
        EXPECT_FALSE(**out);
        continue;
      }
      auto* question = find<QDialog>(u"confirmDialog"_s);
      ASSERT_TRUE(question) << "changed values are not dropped without a word";
      EXPECT_FALSE(out->has_value());
      QTest::keyClick(question->focusWidget() ? question->focusWidget() : question, Qt::Key_Escape);
      ASSERT_TRUE(settle());
      ASSERT_EQ(find<RapidAddSheet>(u"RapidAddSheet"_s), sheet) << "a dismissed question keeps the sheet";
      EXPECT_EQ(sheet->nameField()->text(), typedName);
      EXPECT_EQ(sheet->rateField()->text(), typedRate);
      leave();
      question = find<QDialog>(u"confirmDialog"_s);
      ASSERT_TRUE(question);
      QTest::mouseClick(question->findChild<QPushButton*>(u"confirmYes"_s), Qt::LeftButton);
      ASSERT_TRUE(settle());
      ASSERT_TRUE(out->has_value()) << "Discard closes the sheet";
      EXPECT_FALSE(**out) << "with nothing made";
    }
  }
}

// "Create new" in the customer picker, clicked: the new customer's form stands above
// the picker (what a click at its middle reaches), the picker giving way; the form
// saved, the picker's caller holds the new customer. Closed without a save, the
// picker is back with the keys.
TEST_F(SheetsOverPages, CreateNewInThePickerOpensTheFormOnTop) {
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    for (const bool saves : {true, false}) {
      SCOPED_TRACE(testing::Message() << size.width() << (saves ? " saved" : " closed"));
      open(size);
      auto out = std::make_shared<std::optional<std::optional<db::Party>>>();
      spawn(pickCustomer(home(), shop(), shopId(), out), home(), u"customer"_s);
      ASSERT_TRUE(settle());
      auto* create = find<QPushButton>(u"partyPickerCreate"_s);
      ASSERT_TRUE(create);
      QTest::mouseClick(create, Qt::LeftButton);
      ASSERT_TRUE(settle());
      QWidget* form = find(u"PartyFormScreen"_s);
      ASSERT_TRUE(form) << "the form opened";
      EXPECT_TRUE(onTop(form)) << "a click on the form reaches the form, not the picker";
      EXPECT_FALSE(find(u"richPartyPicker"_s)) << "the picker gave way";
      if (!saves) {
        QTest::mouseClick(find<QAbstractButton>(u"partyFormBack"_s), Qt::LeftButton);
        ASSERT_TRUE(settle());
        QWidget* picker = find(u"richPartyPicker"_s);
        ASSERT_TRUE(picker) << "the picker is back";
        EXPECT_TRUE(onTop(picker));
        EXPECT_TRUE(QApplication::focusWidget() && picker->window() == QApplication::focusWidget()->window() &&
                    (picker->isAncestorOf(QApplication::focusWidget()) ||
                     QApplication::focusWidget()->isAncestorOf(picker)))
            << "with the keys: " << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_FALSE(out->has_value());
        continue;
      }
      QWidget* field = form->findChild<QWidget*>(u"partyField_name"_s);
      ASSERT_TRUE(field);
      auto* name = qobject_cast<QLineEdit*>(field);
      if (!name) name = field->findChild<QLineEdit*>();
      ASSERT_TRUE(name);
      name->setFocus(Qt::MouseFocusReason);
      // A name and a phone of their own on each window, the shop's book being the same.
      const QString newName = u"Naveed Traders %1"_s.arg(size.width());
      QTest::keyClicks(name, newName);
      auto* phone = form->findChild<QLineEdit*>(u"partyField_phone0"_s);
      ASSERT_TRUE(phone);
      phone->setFocus(Qt::MouseFocusReason);
      QTest::keyClicks(phone, u"0300123%1"_s.arg(size.width(), 4, 10, QLatin1Char('0')));
      auto* save = form->findChild<QAbstractButton*>(u"partyFormSave"_s);
      ASSERT_TRUE(save);
      QTest::mouseClick(save, Qt::LeftButton);
      // A new customer with a phone is offered an app login (once the save has gone
      // through, which may take a few turns): not now.
      ASSERT_TRUE(test::runUntil([&] { return out->has_value() || find<QDialog>(u"confirmDialog"_s); }, 5000));
      if (auto* offer = find<QDialog>(u"confirmDialog"_s)) {
        QTest::mouseClick(offer->findChild<QPushButton*>(u"confirmNo"_s), Qt::LeftButton);
        ASSERT_TRUE(test::runUntil([&] { return out->has_value(); }, 5000));
      }
      ASSERT_TRUE(settle());
      ASSERT_TRUE(out->has_value()) << "the picker answered";
      ASSERT_TRUE(**out) << "with a party";
      EXPECT_EQ((**out)->name(), newName);
      EXPECT_FALSE(find(u"richPartyPicker"_s));
    }
  }
}

}  // namespace
}  // namespace qirvane
