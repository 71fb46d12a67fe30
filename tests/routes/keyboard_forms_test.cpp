// A form used by keyboard alone, through the program's own root, router and container:
// the account a payment comes from is reached by Tab where it stands, opened with Enter
// and chosen with the arrows, and each form opens with the keys in the field filled first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "core/employees/employee_ledger.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/async.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/people/employee_doors.h"
#include "features/common/people/quick_employee_login.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class KeyboardForms : public test::RouteFixture {
 public:
  ProviderContainer& shop() { return *container; }
  // The app over the shop with `location` pushed as a link pushes it.
  QWidget* open(const QString& location) {
    boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    window->activateWindow();
    AppRouter::instance().pushLocation(location);
    EXPECT_TRUE(settle());
    EXPECT_EQ(AppRouter::instance().currentLocation(), location);
    return AppRouter::instance().view()->top();
  }

  template <class T = QWidget>
  T* find(const QString& name) {
    return test::findShown<T>(name);
  }
  template <class T>
  T* findAny() {
    return test::findShown<T>(QString());
  }
  // The text box of a field (an amount field's own line) or the widget itself.
  static QWidget* keysOf(QWidget* w) {
    if (!w || qobject_cast<QLineEdit*>(w)) return w;
    auto* edit = w->findChild<QLineEdit*>();
    return edit ? edit : w;
  }
  static QString nameOf(const QWidget* w) {
    return w ? w->objectName() + u" ("_s + QString::fromLatin1(w->metaObject()->className()) + u')' : u"nothing"_s;
  }
  void type(const QString& field, const QString& text) {
    QWidget* w = keysOf(find(field));
    ASSERT_TRUE(w) << field.toStdString();
    w->setFocus();
    QTest::keyClicks(w, text);
  }
  void tap(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    ASSERT_TRUE(b) << name.toStdString();
    b->click();
  }
  // The staff member's money form for an advance, as his page's doors open it.
  void openStaffMoney(QWidget* page) {
    const auto employee = shop().read(employeeRepoProvider).getEmployee(u"emp-1"_s);
    ASSERT_TRUE(employee);
    spawn(shop().read(employeeDoorsProvider).money(page, *employee, EmployeeTxnKind::advance, std::nullopt), page,
          u"staff money"_s);
  }
  void key(Qt::Key k) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f) << "no widget holds the keys";
    QTest::keyClick(f, k);
  }
};

// The forms that take a payment with an account card: Tab from the control laid out
// before "Paid from" lands on its first chip, the next Tab on the account chip; Enter
// opens the account sheet, Down and Enter choose the second account it lists, and the
// row the form saves (read back from the database) holds that account.
struct PaidFromCase {
  const char* name;
  QString location;
  QString amount;  // the amount field typed into
  QString before;  // the control laid out right before the card
  QString save;
  QString savedWallet;  // the account of the row just saved (%1: the last wallet leg before)
  std::function<void(KeyboardForms&, QWidget* page)> prepare = {};  // what the form needs first
};

TEST_F(KeyboardForms, ThePaymentsAccountIsChosenByKeyboardWhereItStands) {
  const QString kNewLeg = u"SELECT wallet_id FROM wallet_transactions WHERE rowid > %1 ORDER BY rowid DESC LIMIT 1"_s;
  const QList<PaidFromCase> cases{
      {"expense", u"/expense/new"_s, u"expenseFormAmount"_s, u"expenseFormCategory"_s, u"expenseFormSave"_s,
       u"SELECT wallet_id FROM expenses WHERE id <> 'exp-1' AND deleted_at IS NULL"_s},
      {"recurring expense", u"/expenses/recurring/new"_s, u"expenseRecurringAmount"_s, u"expenseRecurringCategory"_s,
       u"expenseRecurringSave"_s, u"SELECT wallet_id FROM recurring_expenses WHERE id <> 'rexp-1'"_s},
      {"loan money", u"/loan/loan-1/money"_s, u"loanMoneyAmount"_s, u"loanMoneyAmount"_s, u"loanMoneySave"_s,
       u"SELECT wallet_id FROM loan_txns WHERE id <> 'ltx-1'"_s},
      {"supplier payment", u"/supplier/%1/pay"_s, u"supPayAmount"_s, u"supPayAmount"_s, u"supPaySave"_s,
       u"SELECT wallet_id FROM supplier_payments WHERE id NOT IN ('spay-1', 'spay-bazaar')"_s},
      {"payment on a khata", u"/ledger/khata-000000"_s, u"entryAmount"_s, u"entryAmount"_s, u"entrySave"_s, kNewLeg,
       [](KeyboardForms& f, QWidget*) { f.tap(u"ledgerChipReceived"_s); }},
      {"purchase paid now", u"/supplier/%1/purchase/new"_s, u"purPaidAmount"_s, u"purPaidAmount"_s, u"purSave"_s, kNewLeg,
       [](KeyboardForms& f, QWidget*) {
         f.type(u"purAmount"_s, u"500"_s);
         f.tap(u"purPaidNow"_s);
       }},
      {"advance of a new khata", u"/new-khata?party=%2"_s, u"khAdvance"_s, u"khAdvance"_s, u"khSave"_s, kNewLeg,
       [](KeyboardForms& f, QWidget*) {
         f.tap(u"khTypeCredit"_s);
         f.tap(u"khAddLine"_s);
         ASSERT_TRUE(settle());
         f.type(u"khLineName0"_s, u"Fan"_s);
         f.type(u"khLineRate0"_s, u"1000"_s);
       }},
      {"staff money", u"/employee/emp-1"_s, u"empMoneyAmount"_s, u"empMoneyAmount"_s, u"empMoneySave"_s, kNewLeg,
       [](KeyboardForms& f, QWidget* page) { f.openStaffMoney(page); }},
  };
  // Each case in a function of its own: one that stops early leaves the others to run.
  const auto run = [&](const PaidFromCase& c) {
    // The category the expense forms need is the one they remember.
    db->setSetting(u"expense.lastCategoryId"_s, u"ecat-1"_s);
    const qint64 lastLeg = query::scalar<qint64>(db->connection(), u"SELECT COALESCE(MAX(rowid), 0) FROM wallet_transactions"_s);
    QWidget* page = open(QString(c.location).replace(u"%1"_s, supplierId).replace(u"%2"_s, customerParty));
    ASSERT_TRUE(page);
    if (c.prepare) c.prepare(*this, page);
    ASSERT_TRUE(settle());
    type(c.amount, u"500"_s);
    ASSERT_TRUE(settle());
    // A form that also asks for a name gets one.
    if (QWidget* name = keysOf(find(c.amount.chopped(6) + u"Name"_s))) {
      name->setFocus();
      QTest::keyClicks(name, u"Shop rent"_s);
    }
    QWidget* before = keysOf(find(c.before));
    ASSERT_TRUE(before) << c.before.toStdString();
    before->setFocus();
    ASSERT_TRUE(settle());
    key(Qt::Key_Tab);
    QWidget* firstStop = QApplication::focusWidget();
    ASSERT_TRUE(firstStop && qobject_cast<PayChip*>(firstStop)) << "Tab went to " << nameOf(firstStop).toStdString();
    EXPECT_EQ(firstStop->objectName(), u"payCashChip"_s);
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), find(u"payAccountChip"_s)) << nameOf(QApplication::focusWidget()).toStdString();
    key(Qt::Key_Return);
    AccountPickerSheet* sheet = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (sheet = findAny<AccountPickerSheet>()) != nullptr; }, 3000));
    ASSERT_TRUE(settle());
    QList<WalletCard*> cards;
    for (WalletCard* card : sheet->findChildren<WalletCard*>())
      if (card->isVisible()) cards << card;
    std::sort(cards.begin(), cards.end(),
              [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    ASSERT_GE(cards.size(), 2);
    const QString chosen = cards[1]->wallet().id();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return !findAny<AccountPickerSheet>(); }, 3000));
    ASSERT_TRUE(settle());
    auto* save = find<QPushButton>(c.save);
    ASSERT_TRUE(save) << c.save.toStdString();
    save->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(first(c.savedWallet.contains(u"%1") ? c.savedWallet.arg(lastLeg) : c.savedWallet), chosen);
  };
  for (const PaidFromCase& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}


// Each form opened as the program opens it (its route, its button, its sheet) has the
// keys in the field filled first once the event loop settles: "12" typed without a
// click lands there.
struct FirstFieldCase {
  const char* name;
  QString location;
  std::function<void(KeyboardForms&, QWidget* page)> openForm;  // none: the route is the form
  QString field;
};

TEST_F(KeyboardForms, EachFormOpensWithTheKeysInItsFirstField) {
  const auto tap = [](const QString& button) { return [button](KeyboardForms& f, QWidget*) { f.tap(button); }; };
  const QList<FirstFieldCase> cases{
      {"new business", u"/create-business"_s, {}, u"bizName"_s},
      {"new employee", u"/employee/new"_s, {}, u"empName"_s},
      {"add employee with a login", u"/team"_s,
       [](KeyboardForms& f, QWidget* page) {
         spawn(showQuickAddEmployee(page, &f.shop(), u"emp-1"_s, QString(), std::nullopt), page,
               u"quick employee"_s);
       },
       u"quickName"_s},
      {"staff money entry", u"/employee/emp-1"_s, [](KeyboardForms& f, QWidget* page) { f.openStaffMoney(page); },
       u"empMoneyAmount"_s},
      {"payment method", u"/payment-methods"_s, tap(u"methodsAdd"_s), u"methodLabel"_s},
      {"new khata's new item", u"/new-khata"_s, tap(u"khAddLine"_s), u"khLineName0"_s},
      {"money into a wallet", u"/wallet/wallet-cash/move"_s, {}, u"walletAmount"_s},
      {"new purchase", u"/supplier/%1/purchase/new"_s, {}, u"purAmount"_s},
  };
  const auto run = [&](const FirstFieldCase& c) {
    QWidget* page = open(c.location.contains(u"%1") ? c.location.arg(supplierId) : c.location);
    ASSERT_TRUE(page);
    if (c.openForm) c.openForm(*this, page);
    ASSERT_TRUE(settle());
    QWidget* field = keysOf(find(c.field));
    ASSERT_TRUE(field) << c.field.toStdString();
    QWidget* holder = QApplication::focusWidget();
    ASSERT_TRUE(holder) << "no widget holds the keys";
    QTest::keyClicks(holder, u"12"_s);
    ASSERT_TRUE(settle());
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_TRUE(edit) << nameOf(field).toStdString();
    EXPECT_TRUE(edit->text().endsWith(u"12"_s))
        << "the keys were in " << nameOf(holder).toStdString() << "; " << c.field.toStdString() << " holds \""
        << edit->text().toStdString() << '"';
  };
  for (const FirstFieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

// "Add customer" pressed by the keys on the customer list, the form filled and saved by
// the keys alone (the app login offered for a phone skipped by its button): once the
// form has gone the keys are back on "Add customer", the form a side panel
// on a wide window and a page of its own on a narrow one.
TEST_F(KeyboardForms, SavingANewCustomerGivesTheKeysBackToAddCustomer) {
  struct Case {
    const char* name;
    QSize size;
    bool dismiss;  // the login question left with Escape, not with "Skip for now"
  };
  const QList<Case> cases{
      {"wide, login skipped", {1280, 800}, false},
      {"wide, login question dismissed", {1280, 800}, true},
      {"narrow, login skipped", {480, 800}, false},
      {"narrow, login question dismissed", {480, 800}, true},
  };
  const auto press = [](QWidget* w, Qt::Key k) {
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, k);
  };
  int added = 0;
  const auto run = [&](const Case& c) {
    boot(c.size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* tab = find(u"navCustomers"_s);
    ASSERT_TRUE(tab);
    press(tab, Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([&] { return find(u"custAddParty"_s) != nullptr; }));
    ASSERT_TRUE(settle());
    QPointer<QWidget> add = find(u"custAddParty"_s);
    press(add, Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([] {
      QWidget* f = QApplication::focusWidget();
      return f && f->objectName() == u"partyField_name"_s;
    })) << "the keys are on " << nameOf(QApplication::focusWidget()).toStdString();
    const QString name = u"Keys Customer %1"_s.arg(++added);
    QTest::keyClicks(QApplication::focusWidget(), name);
    QWidget* phone = keysOf(find(u"partyField_phone0"_s));
    ASSERT_TRUE(phone);
    phone->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(phone, u"0300111%1"_s.arg(added, 4, 10, QChar(u'0')));
    auto* save = find<QPushButton>(u"partyFormSave"_s);
    ASSERT_TRUE(save);
    press(save, Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return find(u"confirmNo"_s) != nullptr; })) << "no login was offered";
    press(find(u"confirmNo"_s), c.dismiss ? Qt::Key_Escape : Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([&] { return find(u"partyFormSave"_s) == nullptr; })) << "the form stayed";
    ASSERT_TRUE(settle());
    EXPECT_EQ(first(u"SELECT COUNT(*) FROM parties WHERE name = '%1' AND deleted_at IS NULL"_s.arg(name)), u"1"_s);
    ASSERT_TRUE(add) << "the list's Add customer went";
    // The control the window gives the keys to: the test platform may leave its activation
    // on the question, a pop-up, after it has gone, where a desktop hands it back.
    EXPECT_EQ(window->focusWidget(), add.data()) << "the keys are on " << nameOf(window->focusWidget()).toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

}  // namespace
}  // namespace qirvane
