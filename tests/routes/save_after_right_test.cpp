// A form a staff member has typed into, whose right goes while it is open: through the
// program's own root, router and container, each form that writes is opened by a staff
// member holding every right, typed into, and then the right it needs is taken away,
// or his membership ends. Its Save then writes nothing, says why in the form's words
// and keeps what was typed; with the rights kept the same Save writes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>

#include "core/auth/permissions.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/l10n/language_notifier.h"
#include "db/tables/entries.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"
#include "features/comms/complaint_new_screen.h"
#include "features/stock/stock_in_screen.h"
#include "features/wallets/wallet_transfer_screen.h"
#include "features/common/khata/ledger_texts.h"
#include "features/ledger/entry_screen.h"
#include "staff_rights_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;
using test::visibleTexts;

const QString& kClerk = test::kStaffMember;

enum class RightChange { kept, rightTaken, membershipEnded };

struct RightFormCase {
  const char* name;
  QString right;      // what the form's write needs
  QString table;      // where it writes
  QString fieldName;  // the field typed into (empty: the first editable one)
  QString saveName;
  bool ledgerWords;   // refused in the ledger's words, else "You don't have access to this"
};

// A form of the router and every right that grants its write.
struct RouteRightCase {
  QString location;    // "%1": the fixture's customer, "%2": its supplier
  QStringList rights;  // every key that grants the form's write
  QString saveName;    // empty: the page's visible button named "...Save"
  QString fieldName;   // empty: the first editable line
  QString words = {};  // the form's own refusal; empty: "You don't have access to this"
  // What else the form needs before its Save writes, after the field is typed into.
  std::function<void(QWidget* form)> fill = {};
  // The widget that holds the form when the page opens it itself (a sheet); empty: the page.
  std::function<QWidget*(QWidget* page)> open = {};
  // A question Save asks before it writes, answered yes.
  bool asks = false;
};

// The line of that name on the page, or the line inside the control of that name.
QLineEdit* lineNamed(QWidget* page, const QString& name) {
  QWidget* w = page->findChild<QWidget*>(name);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return w ? w->findChild<QLineEdit*>() : nullptr;
}

// The screen of that class: the page itself or the screen it holds.
template <class T>
T* screenIn(QWidget* page) {
  if (auto* s = qobject_cast<T*>(page)) return s;
  return page->findChild<T*>();
}

// Types into the page's line of that name, key by key.
void typeInto(QWidget* page, const QString& name, const QString& text) {
  QLineEdit* e = lineNamed(page, name);
  ASSERT_TRUE(e) << name.toStdString();
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

class SaveAfterRightTest : public test::StaffRightsFixture {
 protected:
  // Opens the form as the staff member and answers its page.
  QWidget* open(const QString& form) {
    if (form.startsWith(u"entry"_s))
      return openEntryForm(form == u"entryReceived"_s ? u"received"_s : u"gave"_s, form == u"entryEdit"_s);
    AppRouter::instance().pushLocation(form);
    if (!settle()) return nullptr;
    return AppRouter::instance().view()->top();
  }

  static QLineEdit* fieldOf(QWidget* page, const QString& name) {
    if (!name.isEmpty()) return lineNamed(page, name);
    for (auto* e : page->findChildren<QLineEdit*>())
      if (e->isVisibleTo(page) && e->isEnabled() && !e->isReadOnly()) return e;
    return nullptr;
  }

  // The form at the case's location, typed into, its right changed as Save is pressed.
  void check(const RouteRightCase& f, RightChange change) {
    const QString location = QString(f.location).replace(u"%1"_s, customerParty).replace(u"%2"_s, supplierId);
    db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
    grant(kAllPermKeys());
    boot(QSize(1280, 800), kClerk, appmode::kEmployee, u"/"_s);
    AppRouter::instance().pushLocation(location);
    ASSERT_TRUE(settle());
    QPointer<QWidget> page = AppRouter::instance().view()->top();
    ASSERT_EQ(AppRouter::instance().currentLocation(), location);
    QPointer<QWidget> form = f.open ? f.open(page) : page.data();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(form) << visibleTexts(page).join(u" | "_s).toStdString();
    QPointer<QLineEdit> field = fieldOf(form, f.fieldName);
    ASSERT_TRUE(field) << visibleTexts(form).join(u" | "_s).toStdString();
    field->setFocus();
    QTest::keyClicks(field, u"432"_s);
    if (f.fill) f.fill(form);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(form && field);
    const QString typed = field->text();
    QWidget* save = nullptr;
    for (auto* b : form->findChildren<QWidget*>())
      if (b->isVisibleTo(form) && (f.saveName.isEmpty() ? qobject_cast<QPushButton*>(b) && b->objectName().endsWith(u"Save"_s)
                                                          : b->objectName() == f.saveName))
        save = b;
    ASSERT_TRUE(save) << visibleTexts(form).join(u" | "_s).toStdString();
    test::hideShownSnacks();
    const qint64 outboxBefore = count(u"SELECT COUNT(*) FROM outbox"_s);
    QStringList keys = kAllPermKeys();
    if (change == RightChange::rightTaken)
      for (const QString& k : f.rights) keys.removeAll(k);
    if (change != RightChange::kept) grant(keys, change == RightChange::membershipEnded);
    if (auto* button = qobject_cast<QAbstractButton*>(save)) button->click();
    else QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(settle());
    if (f.asks) {
      auto* yes = test::findShown<QPushButton>(u"confirmYes"_s);
      ASSERT_TRUE(yes) << "Save asks first";
      yes->click();
      ASSERT_TRUE(settle());
    }
    const qint64 written = count(u"SELECT COUNT(*) FROM outbox"_s) - outboxBefore;
    if (change == RightChange::kept) {
      EXPECT_GE(written, 1) << "the control writes; shown: " << test::shownSnack().toStdString() << " / "
                            << (form ? visibleTexts(form).join(u" | "_s).toStdString() : std::string("form gone"));
      return;
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(test::shownSnack(), f.words.isEmpty() ? currentStrings()[Txt::noAccessToThis] : f.words);
    ASSERT_TRUE(page && form && field) << "the form is kept: page " << bool(page) << ", form " << bool(form);
    EXPECT_EQ(AppRouter::instance().view()->top(), page.data()) << "the form is kept";
    EXPECT_EQ(field->text(), typed);
  }
};

TEST_F(SaveAfterRightTest, AFormSavedAfterItsRightWentWritesNothingAndKeepsWhatWasTyped) {
  // Payment accounts off: the entry alone is written.
  const test::KhataWalletsOff walletsOff;
  const QList<RightFormCase> forms = {
      {"entryReceived", u"add_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"entryGave", u"add_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"entryEdit", u"edit_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"/business-profile", u"edit_business"_s, u"businesses"_s, {}, u"profileSave"_s, false},
      {"/stamp-maker", u"edit_business"_s, u"businesses"_s, u"stampName"_s, u"stampSave"_s, false},
      {"/expense/exp-1/edit", u"manage_expenses"_s, u"expenses"_s, u"expenseFormAmount"_s, u"expenseFormSave"_s, false},
  };
  for (const RightFormCase& f : forms) {
    for (const RightChange change : {RightChange::rightTaken, RightChange::membershipEnded, RightChange::kept}) {
      SCOPED_TRACE(std::string(f.name) + (change == RightChange::kept ? " kept" : change == RightChange::rightTaken ? " right taken" : " ended"));
      db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
      grant(kAllPermKeys());
      boot(QSize(1280, 800), kClerk, appmode::kEmployee, u"/"_s);
      QPointer<QWidget> page = open(QString::fromLatin1(f.name));
      ASSERT_TRUE(page);
      QLineEdit* field = fieldOf(page, f.fieldName);
      ASSERT_TRUE(field);
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, u"432"_s);
      ASSERT_TRUE(settle());
      const QString typed = field->text();

      QStringList keys = kAllPermKeys();
      if (change == RightChange::rightTaken) keys.removeAll(f.right);
      grant(keys, change == RightChange::membershipEnded);
      ASSERT_TRUE(settle());
      ASSERT_EQ(AppRouter::instance().view()->top(), page.data()) << "the form with typed input is kept";
      test::hideShownSnacks();

      const qint64 outboxBefore = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = '%1'"_s.arg(f.table));
      auto* save = page->findChild<QPushButton*>(f.saveName);
      ASSERT_TRUE(save);
      save->click();
      ASSERT_TRUE(settle());
      const qint64 written = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = '%1'"_s.arg(f.table)) - outboxBefore;
      if (change == RightChange::kept) {
        EXPECT_GE(written, 1);
        continue;
      }
      EXPECT_EQ(written, 0);
      const QString words = f.ledgerWords ? ledgerRefusalText(currentStrings(), LedgerResult::NoPermission, false)
                                          : currentStrings()[Txt::noAccessToThis];
      EXPECT_EQ(test::shownSnack(), words);
      ASSERT_TRUE(page);
      EXPECT_EQ(AppRouter::instance().view()->top(), page.data());
      EXPECT_EQ(field->text(), typed);
    }
  }
}

// Every form of the router that writes, with the right going in the very turn its Save
// is pressed: the page has had no chance to follow, so only the write itself can tell.
TEST_F(SaveAfterRightTest, EveryFormThatWritesRefusesWhenTheRightGoesAsSaveIsPressed) {
  // The shop's built-in Cash account is on the device, the money forms remember it, and
  // the repeating expense pays from it.
  db->connection().run(u"INSERT INTO wallets (id, business_id, name, kind, is_cash_default, created_at, updated_at) "
                       "VALUES (?, ?, 'Cash', 'cash', 1, 0, 0)"_s,
                       cashWalletIdFor(biz.businessId), biz.businessId);
  db->setSetting(u"loan.lastWalletId"_s, u"wallet-cash"_s);
  db->connection().run(u"UPDATE recurring_expenses SET wallet_id = 'wallet-cash' WHERE id = 'rexp-1'"_s);
  const QStringList walletRights = {u"wallet_manual_txn"_s, u"manage_wallets"_s, u"loan_money"_s,
                                    u"pay_suppliers"_s,     u"pay_employee"_s,   u"manage_expenses"_s};
  const QList<RouteRightCase> forms = {
      {u"/new-khata?party=%1"_s, {u"add_khata"_s}, u"khSave"_s, {}, u"You may not open khatas — ask the owner"_s},
      {u"/khata/khata-000000/edit"_s, {u"edit_khata"_s, u"close_khata"_s, u"manage_installments"_s}, u"khSave"_s, {},
       u"You may not change khatas — ask the owner"_s},
      {u"/party/%1/edit"_s, {u"edit_customer"_s, u"rate_customer"_s, u"add_khata"_s, u"edit_khata"_s}, u"partyFormSave"_s, {}},
      {u"/product/new"_s, {u"add_product"_s}, u"productFormSave"_s, {}},
      {u"/product/product-000000/edit"_s, {u"edit_product"_s}, u"productFormSave"_s, {}},
      {u"/loan/new"_s, {u"manage_loans"_s, u"loan_money"_s}, u"loanSaveBtn"_s, {}},
      {u"/loan/loan-1/edit"_s, {u"manage_loans"_s}, u"loanSaveBtn"_s, {}},
      {u"/offer/new"_s, {u"manage_offers"_s}, u"offerSave"_s, {}},
      {u"/offer/offer-1/edit"_s, {u"manage_offers"_s}, u"offerSave"_s, {}},
      {u"/wallets/new"_s, {u"manage_wallets"_s}, u"walletSave"_s, {}},
      {u"/wallet/wallet-cash/edit"_s, {u"manage_wallets"_s}, u"walletSave"_s, {}},
      {u"/wallet/wallet-cash/move"_s, walletRights, {}, {}},
      {u"/expenses/categories/new"_s, {u"manage_expense_categories"_s}, {}, {}},
      {u"/expenses/categories/ecat-1/edit"_s, {u"manage_expense_categories"_s}, {}, {}},
      {u"/products/folders/new"_s, {u"add_product"_s, u"edit_product"_s}, {}, {}},
      {u"/products/folders/folder-1/edit"_s, {u"edit_product"_s}, {}, {}},
      {u"/party/new?kind=customer"_s, {u"add_customer"_s, u"add_khata"_s, u"edit_customer"_s}, u"partyFormSave"_s,
       u"partyField_name"_s, {}, [](QWidget* form) {
         static int made = 0;  // a number of its own each time: no other customer has it
         typeInto(form, u"partyField_phone0"_s, u"0345123%1"_s.arg(4000 + made++));
       }},
      {u"/employee/new"_s, {u"manage_employees"_s}, u"empSave"_s, {}},
      {u"/employee/emp-1/edit"_s, {u"manage_employees"_s}, u"empSave"_s, {}},
      {u"/loan/loan-1/money"_s, {u"loan_money"_s}, u"loanMoneySave"_s, u"loanMoneyAmount"_s},
      {u"/loan/loan-1/dead"_s, {u"write_off_loan"_s, u"loan_money"_s}, u"loanDeadSave"_s, u"loanAdjustAmount"_s, {},
       [](QWidget* form) { typeInto(form, u"loanAdjustAmount"_s, u"500"_s); }, {}, true},
      {u"/loan/loan-1/fix"_s, {u"loan_money"_s, u"edit_loan_money"_s}, u"loanFixSave"_s, u"loanAdjustAmount"_s, {},
       [](QWidget* form) {
         static int made = 0;  // a balance of its own each time: never the one already there
         typeInto(form, u"loanAdjustAmount"_s, QString::number(500 + made++));
       }},
      {u"/expense/new?cat=ecat-1&wallet=wallet-cash"_s, {u"manage_expenses"_s}, u"expenseFormSave"_s, u"expenseFormAmount"_s},
      {u"/expenses/recurring/new"_s, {u"manage_recurring_expenses"_s}, u"expenseRecurringSave"_s, u"expenseRecurringName"_s, {},
       [](QWidget* form) { typeInto(form, u"expenseRecurringAmount"_s, u"1500"_s); }},
      {u"/expenses/recurring/rexp-1/edit"_s, {u"manage_recurring_expenses"_s}, u"expenseRecurringSave"_s,
       u"expenseRecurringName"_s},
      {u"/supplier/%2/purchase/new"_s, {u"record_purchase"_s}, u"purSave"_s, u"purAmount"_s},
      {u"/supplier/%2/pay"_s, {u"pay_suppliers"_s}, {}, {}},
      {u"/supplier/%2/receive"_s, {u"pay_suppliers"_s}, {}, {}},
      {u"/products/stock-in"_s, {u"manage_stock"_s, u"record_purchase"_s}, u"stockInSave"_s, {}, {},
       [this](QWidget* form) {
         auto* screen = screenIn<StockInScreen>(form);
         ASSERT_TRUE(screen);
         const auto product = query::queryOne<db::ProductsTable>(
             db->connection(), u"SELECT * FROM products WHERE id = 'product-000000'"_s);
         ASSERT_TRUE(product);
         screen->addScanned(*product, std::nullopt);
       }},
      {u"/wallets/transfer"_s, walletRights, {}, {}, {}, [this](QWidget* form) {
         auto* screen = screenIn<WalletTransferScreen>(form);
         ASSERT_TRUE(screen);
         screen->setTo(query::scalar<QString>(
             db->connection(), u"SELECT id FROM wallets WHERE id <> 'wallet-cash' AND deleted_at IS NULL ORDER BY id LIMIT 1"_s));
       }},
      {u"/complaint-new"_s, {u"handle_complaints"_s}, {}, {}, {}, [this](QWidget* form) {
         auto* screen = screenIn<ComplaintNewScreen>(form);
         ASSERT_TRUE(screen);
         const auto party = query::queryOne<db::PartiesTable>(db->connection(), u"SELECT * FROM parties WHERE id = ?"_s,
                                                              customerParty);
         ASSERT_TRUE(party);
         screen->setCustomer(*party);
         auto* body = form->findChild<QTextEdit*>(u"complaintBodyField"_s);
         ASSERT_TRUE(body);
         body->setFocus();
         QTest::keyClicks(body, u"The fan is noisy"_s);
       }},
      {u"/payment-methods"_s, {u"manage_payment_methods"_s}, u"methodSave"_s, u"methodLabel"_s, {}, {},
       [](QWidget* page) -> QWidget* {
         auto* add = page->findChild<QPushButton*>(u"methodsAdd"_s);
         if (!add) return nullptr;
         add->click();
         if (!settle()) return nullptr;
         return test::findShown(u"paymentMethodEditor"_s);
       }},
  };
  for (const RouteRightCase& f : forms)
    for (const RightChange change : {RightChange::kept, RightChange::rightTaken, RightChange::membershipEnded}) {
      SCOPED_TRACE(QString(f.location).replace(u"%1"_s, customerParty).replace(u"%2"_s, supplierId).toStdString() + (change == RightChange::kept ? " kept" : change == RightChange::rightTaken ? " right taken" : " ended"));
      check(f, change);
    }
}

}  // namespace
}  // namespace qirvane
