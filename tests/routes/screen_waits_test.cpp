// Screen actions that read, wait (a question, a sheet, a date picker) and then write,
// through the program's own root, router and container: while the action waits the
// world moves. The row is put in the trash as a pull writes it, another device's change
// to it arrives, the page that started the action goes, or midnight passes. The write
// takes what stands at its own moment: nothing is written from the stale read, the user
// is told the row went (or sees it as it now is), no success is shown for a write that
// did not happen, and a change that arrived is never overwritten with what was read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/db/tables/portal_rules.h"
#include "core/l10n/strings.h"
#include "core/repos/employee_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_field.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/action_sheet.h"
#include "features/comms/chat_messaging.h"
#include "features/comms/chat_screen.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/comms/complaint_new_screen.h"
#include "features/employees/employee_detail_logic.h"
#include "features/employees/employee_detail_screen.h"
#include "features/expenses/expense_categories_screen.h"
#include "features/expenses/expense_template_screens.h"
#include "features/expenses/expenses_screen.h"
#include "features/loans/loan_detail_screen.h"
#include "features/parties/customer_detail_screen.h"
#include "features/products/product_detail_screen.h"
#include "features/reminders/reminder_detail_screen.h"
#include "features/common/kit/snack_bar.h"
#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/stock/stock_movement_detail.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/suppliers/supplier_payment_view_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/wallets/wallet_transfer_screen.h"
#include "route_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::findShown;
using test::settle;

// How the world moves while the action waits.
enum class Moved { trashed, changed, closed, midnight };

const char* movedName(Moved m) {
  switch (m) {
    case Moved::trashed: return "trashed";
    case Moved::changed: return "changed";
    case Moved::closed: return "closed";
    case Moved::midnight: return "midnight";
  }
  return "";
}

class ScreenWaits;

// One action that waits: the page it starts on, the row it acts on, how it is started
// (it returns once the wait shows) and answered as the user means to go on, the words
// it shows when it did what was asked, and another device's change to its row.
struct WaitingAction {
  const char* what;
  const char* location;  // "{supplier}" stands for the fixture's supplier
  const char* table;
  const char* rowId;
  std::function<void(ScreenWaits&, QWidget* page)> start;
  std::function<void(ScreenWaits&)> answer;
  QStringList success;
  const char* change = nullptr;  // SQL of the change, on the row `?`
  const char* changedColumn = nullptr;
  const char* changedValue = nullptr;
  QString goneWords = {};  // the action's own words for a row that went
  // What must hold after the change arrived, when it is more than the changed column.
  std::function<void(ScreenWaits&)> changeKept = {};
  // What must hold after the row went, beyond nothing written and no success shown.
  std::function<void(ScreenWaits&, const QString& said)> goneKept = {};
  // For an action that takes a day: what it wrote when midnight passed during the wait,
  // given the day the action started on.
  std::function<void(ScreenWaits&, const QDate& startDay)> dayKept = {};
  // The wait is a snack's action: it stays shown across the move.
  bool waitsOnSnack = false;
};

struct WaitCase {
  WaitingAction action;
  Moved moved;
};

class ScreenWaits : public test::RouteFixture, public ::testing::WithParamInterface<WaitCase> {
 public:
  void SetUp() override {
    RouteFixture::SetUp();
    // A reminder of the owner's own, as his reminder pages show.
    run(u"INSERT INTO reminders (id, business_id, party_id, kind, title, due_at, note, created_by, created_at, updated_at) "
        "VALUES ('rem-own', '%1', NULL, 'self', 'Bank', 1718450000, 'Call the bank', 'owner', 0, 0)"_s.arg(biz.businessId));
    // Goods put on the shelf with no bill.
    run(u"INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('move-bare', '%1', 'product-000000', 12, 'restock', 1718000000, 1718000000)"_s.arg(biz.businessId));
    // Goods sent to another place.
    run(u"INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('move-sent', '%1', 'product-000001', -4, 'transfer_out', 1718000000, 1718000000)"_s.arg(biz.businessId));
    // A correction of the supplier's balance.
    run(u"INSERT INTO supplier_corrections (id, business_id, supplier_party_id, was_paisa, target_paisa, delta_paisa, corrected_on, "
        "created_at, updated_at) VALUES ('fix-1', '%1', '%2', 0, 50000, 50000, 1718000000, 0, 0)"_s.arg(biz.businessId, supplierId));
    // The customer's chat with the shop.
    run(u"INSERT INTO conversations (id, business_id, party_id, created_at, updated_at) VALUES ('%3', '%1', '%2', 0, 0)"_s.arg(
        biz.businessId, customerParty, conversationIdFor(biz.businessId, customerParty)));
  }
  void TearDown() override {
    test::hideShownSnacks();
    time_.reset();
    RouteFixture::TearDown();
  }
  using RouteFixture::biz;
  using RouteFixture::customerParty;
  using RouteFixture::window;
  ProviderContainer& app() { return *container; }
  QString rowId(const WaitingAction& a) {
    return placed(QString::fromLatin1(a.rowId));
  }
  // A location or id with the fixture's supplier and customer put in.
  QString placed(QString text) {
    return text.replace(u"{supplier}"_s, supplierId).replace(u"{customer}"_s, customerParty).replace(u"{biz}"_s, biz.businessId);
  }
  qint64 count(const QString& sql, const QString& arg) { return query::scalar<qint64>(db->connection(), sql, arg); }
  QString value(const QString& sql, const QString& arg) { return query::scalar<QString>(db->connection(), sql, arg); }
  // The row's outbox rows and edit-log lines: what a write of it leaves behind.
  qint64 writtenFor(const QString& id) {
    return count(u"SELECT COUNT(*) FROM outbox WHERE row_id = ?"_s, id) + count(u"SELECT COUNT(*) FROM edit_logs WHERE row_id = ?"_s, id);
  }
  qint64 outbox() { return query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM outbox"_s); }

  // Another device's write arrives as the pull stores it, and the open pages hear of it.
  void pulled(const QString& table, const QString& sql, const QString& id) {
    db->connection().run(sql, id);
    db->announce({table});
    settle();
  }
  void trash(const QString& table, const QString& id) {
    pulled(table, u"UPDATE %1 SET deleted_at = 1718460000, deleted_by = 'other-device', updated_at = 1718460000 WHERE id = ?"_s.arg(table), id);
  }

  // ---- answering the waits ----
  static QDialog* shownDialog(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
    return nullptr;
  }
  static bool waitShown(const std::function<bool()>& shown) { return test::runUntil(shown); }
  static void confirmShows() { ASSERT_TRUE(waitShown([] { return shownDialog(u"confirmDialog"_s) != nullptr; })) << "the question shows"; }
  // Says yes to the question, when it is still there.
  static void yes(ScreenWaits&) {
    if (QDialog* d = shownDialog(u"confirmDialog"_s)) d->findChild<QPushButton*>(u"confirmYes"_s)->click();
    settle();
  }
  // Picks the day before the one the picker shows, when it is still there.
  static void pickDayBefore(ScreenWaits&) {
    if (QDialog* d = shownDialog(u"datePickDialog"_s)) {
      auto* calendar = d->findChild<QCalendarWidget*>(u"datePickCalendar"_s);
      calendar->setSelectedDate(calendar->selectedDate().addDays(-1));
      d->accept();
    }
    settle();
  }
  static void chooseRow(const QString& key) {
    ActionSheetRow* row = nullptr;
    ASSERT_TRUE(waitShown([&] {
      row = findShown<ActionSheetRow>(key);
      return row != nullptr;
    })) << key.toStdString();
    row->choose();
    settle();
  }
  // The shown widget of that class, of any name.
  template <class S>
  static S* shownScreen() {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (S* w : top->findChildren<S*>())
        if (w->isVisible()) return w;
    return nullptr;
  }
  static QDate localDay(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs).toLocalTime().date(); }
  // The e-mailed code: sent and taken by a backend that says yes.
  void codesAnswerYes() {
    auto& codes = app().read(emailCodeSeamProvider);
    codes.sendOtp = [](QString) -> QCoro::Task<> { co_return; };
    codes.verifyOtp = [](QString, QString) -> QCoro::Task<> { co_return; };
  }
  static void chooseParty(const QString& id) {
    if (auto* picker = shownScreen<RichPartyPicker>()) picker->choose(id);
    settle();
  }
  template <class S>
  static S* page(QWidget* w) {
    auto* s = qobject_cast<S*>(w);
    if (!s && w) s = w->findChild<S*>();
    if (!s) throw std::runtime_error(std::string("the route opens no ") + S::staticMetaObject.className() + " but a " +
                                     (w ? w->metaObject()->className() : "nothing"));
    return s;
  }

  // Virtual time from ten seconds before tonight's midnight: a picker opened now stays
  // open across it.
  void beforeMidnight() {
    const QDateTime now = Clock::current().now().toLocalTime();
    time_.emplace(QDateTime(now.date(), QTime(23, 59, 50)).toMSecsSinceEpoch());
  }
  void midnight() {
    time_->advance(20'000);
    settle();
  }

  std::optional<ScopedVirtualTime> time_;
};

const QString kRowGoneWords = u"This was deleted. You can find it in Trash."_s;

std::vector<WaitingAction> waitingActions() {
  return {
      {"reminder_delete", "/reminder/rem-own", "reminders", "rem-own",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ReminderDetailScreen>(p)->confirmDelete();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Reminder deleted"_s}, "UPDATE reminders SET note = 'Call the bank at noon', updated_at = 1718460000 WHERE id = ?",
       "note", "Call the bank at noon"},
      {"expense_delete", "/expenses", "expenses", "exp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ExpensesScreen>(p)->deleteRow(u"exp-1"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE expenses SET note = 'June rent', updated_at = 1718460000 WHERE id = ?", "note", "June rent",
       u"This expense was deleted"_s},
      // Hiding an expense category: a category that went meanwhile is said to have gone,
      // not to be the one that always stays.
      {"expense_category_delete", "/expenses/categories", "expense_categories", "ecat-1",
       [](ScreenWaits& w, QWidget* p) {
         const auto category = w.app().read(expenseCategoryRepoProvider).get(u"ecat-1"_s);
         ASSERT_TRUE(category);
         ScreenWaits::page<ExpenseCategoriesScreen>(p)->deleteCategory(*category);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE expense_categories SET name = 'Shop rent', updated_at = 1718460000 WHERE id = ?", "name",
       "Shop rent"},
      {"investor_delete", "/tools/investor/inv-1/edit", "investors", "inv-1",
       [](ScreenWaits&, QWidget* p) {
         spawn(ScreenWaits::page<InvestorFormScreen>(p)->deleteInvestor(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE investors SET phone = '03001112223', updated_at = 1718460000 WHERE id = ?", "phone",
       "03001112223"},
      {"complaint_delete", "/complaint/complaint-1", "complaints", "complaint-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ComplaintDetailScreen>(p)->deleteComplaint();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE complaints SET title = 'Fan noise', updated_at = 1718460000 WHERE id = ?", "title", "Fan noise"},
      {"complaint_status_sheet", "/complaint/complaint-1", "complaints", "complaint-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ComplaintDetailScreen>(p)->changeStatus();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<ComplaintStatusSheet>(u"complaintStatusSheet"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* sheet = findShown<ComplaintStatusSheet>(u"complaintStatusSheet"_s)) {
           sheet->choose(u"solving"_s);
           sheet->save();
         }
         settle();
       },
       {u"Status updated"_s}, "UPDATE complaints SET title = 'Fan noise', updated_at = 1718460000 WHERE id = ?", "title", "Fan noise"},
      {"supplier_payment_delete", "/supplier/{supplier}/payment/spay-1", "supplier_payments", "spay-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SupplierPaymentViewScreen>(p)->deletePayment();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Payment moved to Trash"_s}, "UPDATE supplier_payments SET note = 'Paid at the shop', updated_at = 1718460000 WHERE id = ?",
       "note", "Paid at the shop", u"This payment was deleted"_s},
      {"product_delete", "/product/product-000000", "products", "product-000000",
       [](ScreenWaits&, QWidget* p) {
         spawn([](QPointer<ProductDetailScreen> s) -> QCoro::Task<> {
           if (s) co_await s->deleteProduct();
         }(ScreenWaits::page<ProductDetailScreen>(p)), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", "name",
       "Ceiling fan 56 inch"},
      {"employee_correct_balance", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuCorrect"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"correctBalanceSheet"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* amount = findShown<AutoField>(u"balFixAmount"_s)) {
           amount->setText(u"500"_s);
           findShown<QPushButton>(u"balFixSave"_s)->click();
         }
         settle();
       },
       {u"Balance corrected"_s},
       // His advance, written on another device, arrives while the sheet is open.
       "INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
       "SELECT 'etx-pulled', business_id, id, 'advance', 20000, 1718000000, 1718460000, 1718460000 FROM employees WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         const qint64 balance = employeeFigures(t.app().read(employeeRepoProvider).liveTxnsOf(u"emp-1"_s)).totals.balancePaisa;
         EXPECT_EQ(balance, 50000) << "the balance is what was typed, the advance that arrived counted";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         const qint64 day = t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM employee_txns WHERE employee_id = ? AND kind = 'adjust'"_s,
                                    u"emp-1"_s);
         EXPECT_EQ(ScreenWaits::localDay(day), startDay) << "the correction takes the day the sheet showed";
       }},
      {"employee_left_job", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuLeft"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Done"_s}, "UPDATE employees SET phone = '03009998887', updated_at = 1718460000 WHERE id = ?", "phone",
       "03009998887"},
      {"employee_delete", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE employees SET phone = '03009998887', updated_at = 1718460000 WHERE id = ?", "phone",
       "03009998887"},
      {"customer_delete", "/customer/{customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         spawn(ScreenWaits::page<CustomerDetailScreen>(p)->deleteParty(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE parties SET address = 'Block 4, Main Bazar', updated_at = 1718460000 WHERE id = ?", "address",
       "Block 4, Main Bazar"},
      {"loan_correct_balance", "/loan/loan-1", "loan_people", "loan-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanDetailScreen>(p)->correctBalance();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"correctBalanceSheet"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* amount = findShown<AutoField>(u"balFixAmount"_s)) {
           amount->setText(u"500"_s);
           findShown<QPushButton>(u"balFixSave"_s)->click();
         }
         settle();
       },
       {u"Balance corrected"_s},
       // A line given on another device arrives while the sheet is open.
       "INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, created_at, updated_at) "
       "SELECT 'ltx-pulled', business_id, id, 'given', 30000, 1718000000, 1718460000, 1718460000 FROM loan_people WHERE id = ?",
       nullptr, nullptr, u"This person was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.app().read(loanRepoProvider).balanceOf(u"loan-1"_s), 50000) << "the balance is what was typed";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         const qint64 day = t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM loan_txns WHERE loan_person_id = ? AND kind = 'adjust'"_s,
                                    u"loan-1"_s);
         EXPECT_EQ(ScreenWaits::localDay(day), startDay) << "the correction takes the day the sheet showed";
       }},
      {"loan_delete", "/loan/loan-1", "loan_people", "loan-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanDetailScreen>(p)->deletePerson();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE loan_people SET phone = '03004445556', updated_at = 1718460000 WHERE id = ?", "phone", "03004445556"},
      {"supplier_opening_date", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SupplierDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"supOpenDateRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       ScreenWaits::pickDayBefore, {u"Starting balance saved"_s}, nullptr, nullptr, nullptr, {}, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         const qint64 asOf = t.count(u"SELECT COALESCE(opening_as_of, 0) FROM supplier_accounts WHERE party_id = ? AND deleted_at IS NULL"_s,
                                     t.placed(u"{supplier}"_s));
         EXPECT_EQ(ScreenWaits::localDay(asOf), startDay.addDays(-1)) << "the day picked, counted from the day the picker opened on";
       }},
      {"supplier_opening_remove", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SupplierDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"supOpenDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Starting balance removed"_s}},
      {"wallet_opening_date", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<WalletDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"walOpenDateRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       ScreenWaits::pickDayBefore, {u"Starting balance saved"_s},
       "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         const qint64 asOf = t.count(u"SELECT COALESCE(opening_as_of, 0) FROM wallets WHERE id = ?"_s, u"wallet-bank"_s);
         EXPECT_EQ(ScreenWaits::localDay(asOf), startDay.addDays(-1)) << "the day picked, counted from the day the picker opened on";
       }},
      {"wallet_opening_remove", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<WalletDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"walOpenDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Starting balance removed"_s},
       "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s},
      {"bare_stock_in_delete", "/products/stock-in/movement/move-bare", "stock_movements", "move-bare",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<BareStockInScreen>(p)->deleteStockIn();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE stock_movements SET note = 'From the godown', updated_at = 1718460000 WHERE id = ?", "note",
       "From the godown"},
      // Many lines: the question asks for the code e-mailed to the owner.
      {"wallet_delete_with_code", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits& t, QWidget* p) {
         t.codesAnswerYes();
         ScreenWaits::page<WalletDetailScreen>(p)->trash();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"emailCodeDialog"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* d = qobject_cast<EmailCodeDialog*>(ScreenWaits::shownDialog(u"emailCodeDialog"_s))) {
           d->codeField()->setText(u"123456"_s);
           d->confirm();
         }
         settle();
       },
       {}, "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), u"Meezan bank"_s) << "the new name is kept";
         EXPECT_NE(t.count(u"SELECT COALESCE(deleted_at, 0) FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), 0)
             << "the account is deleted once the code is taken";
       },
       [](ScreenWaits&, const QString& said) { EXPECT_FALSE(said.isEmpty()) << "the code taken, the user is told the account went"; }},
      // Money put in by hand, its day picked while the account goes.
      {"wallet_move", "/wallet/wallet-easypaisa/move", "wallets", "wallet-easypaisa",
       [](ScreenWaits&, QWidget*) {
         auto* tile = findShown<QWidget>(u"walletMoveDate"_s);
         ASSERT_TRUE(tile);
         QTest::mouseClick(tile, Qt::LeftButton);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       [](ScreenWaits& t) {
         ScreenWaits::pickDayBefore(t);
         if (auto* form = ScreenWaits::shownScreen<WalletMoveScreen>()) {
           form->amountField()->setText(u"700"_s);
           form->save();
         }
         settle();
       },
       {}, "UPDATE wallets SET name = 'Easypaisa shop', updated_at = 1718460000 WHERE id = ?", "name", "Easypaisa shop",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-easypaisa"_s), u"Easypaisa shop"_s);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND source = 'manual' AND amount_paisa = 70000"_s,
                           u"wallet-easypaisa"_s),
                   1)
             << "the money put in is written";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         EXPECT_EQ(ScreenWaits::localDay(t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM wallet_transactions WHERE wallet_id = ? "
                                                 "AND source = 'manual'"_s, u"wallet-easypaisa"_s)),
                   startDay.addDays(-1))
             << "the day picked, counted from the day the form opened on";
       }},
      // A transfer, the account it goes to picked while that account goes.
      {"wallet_transfer_pick", "/wallet/wallet-bank/transfer", "wallets", "wallet-easypaisa",
       [](ScreenWaits&, QWidget* p) {
         auto* form = ScreenWaits::page<WalletTransferScreen>(p);
         form->amountField()->setText(u"900"_s);
         form->pick(false);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<AccountPickerSheet>() != nullptr; }));
       },
       [](ScreenWaits& t) {
         if (auto* picker = ScreenWaits::shownScreen<AccountPickerSheet>()) {
           if (const auto w = t.app().read(walletRepoProvider).getWallet(u"wallet-easypaisa"_s)) picker->choose(*w);
         }
         settle();
         if (auto* form = ScreenWaits::shownScreen<WalletTransferScreen>()) form->save();
         settle();
       },
       {}, "UPDATE wallets SET name = 'Easypaisa shop', updated_at = 1718460000 WHERE id = ?", "name", "Easypaisa shop",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-easypaisa"_s), u"Easypaisa shop"_s);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND source = 'transfer' AND amount_paisa = 90000"_s,
                           u"wallet-easypaisa"_s),
                   1)
             << "the transfer is written to the account picked";
       }},
      {"supplier_correction_remove", "/supplier/{supplier}", "supplier_corrections", "fix-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<SupplierDetailScreen>(p);
         const QList<SupplierTimelineRow> rows = screen->shownRows();
         const auto card = std::find_if(rows.begin(), rows.end(), [](const SupplierTimelineRow& r) {
           return r.card.kind == SupplierTimelineCard::Kind::correction;
         });
         ASSERT_NE(card, rows.end()) << "the correction shows";
         screen->tapRow(int(card - rows.begin()));
         ScreenWaits::chooseRow(u"supFixDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE supplier_corrections SET note = 'Counted again', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted again"},
      // A transfer taken back; its "Undo" pressed after another device restored it and
      // took it back again, or sent a change of it.
      {"stock_transfer_undo", "/products/stock-in/history", "stock_movements", "move-sent",
       [](ScreenWaits& t, QWidget* p) {
         // The snack's own time stands still while the world moves.
         t.time_.emplace(Clock::current().now().toMSecsSinceEpoch());
         auto* history = ScreenWaits::page<StockHistoryScreen>(p);
         history->goTab(1);
         settle();
         const QList<StockHistoryRow> rows = history->shownRows(1);
         const auto sent = std::find_if(rows.begin(), rows.end(), [](const StockHistoryRow& r) { return r.move.id() == u"move-sent"; });
         ASSERT_NE(sent, rows.end()) << "the transfer shows";
         history->openRow(1, int(sent - rows.begin()));
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<StockMovementDetail>() != nullptr; }));
         ScreenWaits::shownScreen<StockMovementDetail>()->takeBackButton()->click();
         ScreenWaits::confirmShows();
         ScreenWaits::yes(t);
         ASSERT_TRUE(ScreenWaits::waitShown([p] {
           SnackBarHost* host = SnackBarHost::of(p->window());
           return host && host->current() && host->current()->actionButton();
         })) << "the take-back offers its undo";
       },
       [](ScreenWaits& t) {
         SnackBarHost* host = SnackBarHost::of(t.window.get());
         if (host && host->current() && host->current()->actionButton()) host->current()->actionButton()->click();
         settle();
       },
       {}, "UPDATE stock_movements SET deleted_at = NULL, deleted_by = NULL, note = 'Sent back', updated_at = 1718460000 WHERE id = ?",
       "note", "Sent back", {}, {}, {}, {}, true},
      {"supplier_correction_edit", "/supplier/{supplier}", "supplier_corrections", "fix-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<SupplierDetailScreen>(p);
         const QList<SupplierTimelineRow> rows = screen->shownRows();
         const auto card = std::find_if(rows.begin(), rows.end(), [](const SupplierTimelineRow& r) {
           return r.card.kind == SupplierTimelineCard::Kind::correction;
         });
         ASSERT_NE(card, rows.end()) << "the correction shows";
         screen->tapRow(int(card - rows.begin()));
         ScreenWaits::chooseRow(u"supFixEditRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"correctBalanceSheet"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* amount = findShown<AutoField>(u"balFixAmount"_s)) {
           amount->setText(u"800"_s);
           findShown<QPushButton>(u"balFixSave"_s)->click();
         }
         settle();
       },
       {u"Balance corrected"_s}, "UPDATE supplier_corrections SET note = 'Counted again', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted again"},
      // The customer goes while the shop's side blocks the chat; the customer blocks it
      // from his side meanwhile.
      {"chat_block", "/chat?biz={biz}&party={customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ChatScreen>(p)->toggleBlock();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {},
       "UPDATE conversations SET blocked_by_party_at = 1718460000, updated_at = 1718460000 WHERE party_id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         const QString id = conversationIdFor(t.biz.businessId, t.customerParty);
         EXPECT_NE(t.count(u"SELECT COALESCE(blocked_by_party_at, 0) FROM conversations WHERE id = ?"_s, id), 0)
             << "the customer's block stands";
         EXPECT_NE(t.count(u"SELECT COALESCE(blocked_by_staff_at, 0) FROM conversations WHERE id = ?"_s, id), 0)
             << "the shop's block is written";
       }},
      {"chat_delete", "/chat?biz={biz}&party={customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ChatScreen>(p)->deleteChat();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Chat deleted."_s}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM app_settings WHERE key = ?"_s,
                           u"chat_clear:"_s + conversationIdFor(t.biz.businessId, t.customerParty)) +
                       t.count(u"SELECT COUNT(*) FROM user_settings WHERE key = ?"_s,
                               u"chat_clear:"_s + conversationIdFor(t.biz.businessId, t.customerParty)),
                   0)
             << "no clear marker for the chat of a customer who went";
       }},
      // The customer of a new complaint, picked as he goes.
      {"complaint_party_pick", "/complaint-new", "parties", "{customer}",
       [](ScreenWaits&, QWidget*) {
         auto* tile = findShown<QPushButton>(u"complaintCustomer"_s);
         ASSERT_TRUE(tile);
         tile->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) {
         ScreenWaits::chooseParty(t.customerParty);
         if (auto* form = ScreenWaits::shownScreen<ComplaintNewScreen>()) {
           if (auto* body = form->findChild<QTextEdit*>(u"complaintBodyField"_s)) body->setPlainText(u"The fan is noisy"_s);
           form->save();
         }
         settle();
       },
       {}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM complaints WHERE party_id = ? AND id <> 'complaint-1'"_s, t.customerParty), 0)
             << "no complaint for the customer who went";
       }},
      // A new chat, its customer picked as he goes.
      {"chat_party_pick", "/chat-inbox", "parties", "{customer}",
       [](ScreenWaits& t, QWidget* p) {
         spawn(newChatMessage(p, t.app(), t.biz.businessId), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) { ScreenWaits::chooseParty(t.customerParty); },
       {}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString& said) {
         const QString conversation = conversationIdFor(t.biz.businessId, t.customerParty);
         for (QWidget* top : QApplication::topLevelWidgets())
           for (ChatScreen* chat : top->findChildren<ChatScreen*>())
             EXPECT_FALSE(chat->isVisible() && chat->conversationId() == conversation) << "no chat opened with a customer who went";
         EXPECT_EQ(said, kRowGoneWords) << "the user is told he went";
       }},
  };
}

std::vector<WaitCase> waitCases() {
  std::vector<WaitCase> out;
  for (const WaitingAction& a : waitingActions()) {
    out.push_back({a, Moved::trashed});
    if (a.change) out.push_back({a, Moved::changed});
    out.push_back({a, Moved::closed});
  }
  // An action that takes a day: midnight passes while it waits.
  for (const WaitingAction& a : waitingActions())
    if (a.dayKept) out.push_back({a, Moved::midnight});
  return out;
}

TEST_P(ScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) {
  const WaitCase& c = GetParam();
  const WaitingAction& a = c.action;
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  const QString id = rowId(a);
  const QString table = QString::fromLatin1(a.table);
  const QString location = placed(QString::fromLatin1(a.location));
  AppRouter::instance().pushLocation(location);
  ASSERT_TRUE(settle());
  ASSERT_EQ(AppRouter::instance().currentLocation(), location);
  QWidget* page = AppRouter::instance().view()->top();
  if (c.moved == Moved::midnight) beforeMidnight();
  const QDate startDay = Clock::current().now().toLocalTime().date();
  a.start(*this, page);
  if (HasFatalFailure()) return;
  if (!a.waitsOnSnack) test::hideShownSnacks();
  // Counted once the wait shows: what led to it (a take-back before its undo) is not
  // the write that waits.
  const qint64 before = writtenFor(id);
  const qint64 outboxBefore = outbox();
  switch (c.moved) {
    case Moved::trashed: trash(table, id); break;
    case Moved::changed: pulled(table, QString::fromLatin1(a.change), id); break;
    case Moved::closed:
      AppRouter::instance().pop();
      settle();
      break;
    case Moved::midnight: midnight(); break;
  }
  a.answer(*this);
  ASSERT_TRUE(settle());
  const QString said = test::shownSnack(/*errorsOnly=*/false);

  switch (c.moved) {
    case Moved::trashed:
      EXPECT_EQ(writtenFor(id), before) << "nothing written onto the row that went";
      EXPECT_EQ(outbox(), outboxBefore) << "nothing queued from the stale read";
      EXPECT_EQ(value(u"SELECT COALESCE(deleted_by, '') FROM %1 WHERE id = ?"_s.arg(table), id), u"other-device"_s) << "the trash stands";
      EXPECT_FALSE(a.success.contains(said)) << "success shown: " << said.toStdString();
      EXPECT_TRUE(said.isEmpty() || said == kRowGoneWords || (!a.goneWords.isEmpty() && said == a.goneWords)) << "said: " << said.toStdString();
      if (a.goneKept) a.goneKept(*this, said);
      break;
    case Moved::changed:
      if (a.changeKept) {
        a.changeKept(*this);
        break;
      }
      EXPECT_EQ(value(u"SELECT COALESCE(%1, '') FROM %2 WHERE id = ?"_s.arg(QLatin1String(a.changedColumn), table), id),
                QString::fromLatin1(a.changedValue))
          << "the change that arrived is kept";
      break;
    case Moved::closed: {
      // Finished whole and said, or not done: never half, never success for nothing.
      const bool done = writtenFor(id) > before;
      if (!done) {
        EXPECT_FALSE(a.success.contains(said)) << "success shown: " << said.toStdString();
      }
      break;
    }
    case Moved::midnight: {
      EXPECT_EQ(Clock::current().now().toLocalTime().date(), startDay.addDays(1));
      if (!a.success.isEmpty()) {
        EXPECT_TRUE(a.success.contains(said)) << "said: " << said.toStdString();
      }
      a.dayKept(*this, startDay);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, ScreenWaits, ::testing::ValuesIn(waitCases()),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                           return std::string(info.param.action.what) + "_" + movedName(info.param.moved);
                         });

// Deleting a prefilled expense while another device's list arrives: the delete takes the
// list as it is stored when the user says yes, so what came meanwhile is kept, and the
// open list shows it.
class TemplateDeleteWaits : public test::RouteFixture {};

TEST_F(TemplateDeleteWaits, TheListStoredWhenTheUserSaysYesIsTheOneWritten) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  UserPrefs& prefs = container->read(userPrefsProvider);
  const std::optional<QString> shop = biz.businessId;
  const auto made = [](const char* id, const char* name) {
    ExpenseTemplate t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(name);
    t.amountPaisa = 50000;
    return t;
  };
  saveExpenseTemplates(prefs, shop, {made("tpl-rent", "Rent"), made("tpl-tea", "Tea")});
  AppRouter::instance().pushLocation(u"/expenses/templates"_s);
  ASSERT_TRUE(settle());
  auto* screen = qobject_cast<ExpenseTemplatesScreen*>(AppRouter::instance().view()->top());
  if (!screen) screen = AppRouter::instance().view()->top()->findChild<ExpenseTemplatesScreen*>();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->templates().size(), 2);
  screen->deleteTemplate(screen->templates().at(1));
  ASSERT_TRUE(test::runUntil([] {
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QDialog*>(w) && w->objectName() == u"confirmDialog"_s && w->isVisible()) return true;
    return false;
  }));
  // Another device's list arrives while the question stands: one more, and Rent renamed.
  ExpenseTemplate rent = made("tpl-rent", "Shop rent");
  saveExpenseTemplates(prefs, shop, {rent, made("tpl-tea", "Tea"), made("tpl-fuel", "Fuel")});
  settle();
  QDialog* question = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == u"confirmDialog"_s && d->isVisible()) question = d;
  ASSERT_TRUE(question);
  question->findChild<QPushButton*>(u"confirmYes"_s)->click();
  ASSERT_TRUE(settle());
  QStringList stored;
  for (const ExpenseTemplate& t : loadExpenseTemplates(*db, prefs, shop)) stored << t.id + u':' + t.name;
  EXPECT_EQ(stored, (QStringList{u"tpl-rent:Shop rent"_s, u"tpl-fuel:Fuel"_s}));
  QStringList shown;
  for (const ExpenseTemplate& t : screen->templates()) shown << t.id + u':' + t.name;
  EXPECT_EQ(shown, stored) << "the open list shows what is stored";
}

// The look sheet's switch, its write refused (a full disk, a locked file): the switch
// shows the stored choice again, and the theme stays.
class LookSheetRefused : public test::RouteFixture {};

TEST_F(LookSheetRefused, TheThemeSwitchShowsTheStoredChoiceAgain) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/home-layout"_s);
  ASSERT_TRUE(settle());
  auto* look = findShown<QAbstractButton>(u"hlLookBtn"_s);
  ASSERT_TRUE(look);
  look->click();
  ASSERT_TRUE(test::runUntil([] { return findShown<QPushButton>(u"hlLook_dark"_s) != nullptr; }));
  auto* light = findShown<QPushButton>(u"hlLook_light"_s);
  auto* dark = findShown<QPushButton>(u"hlLook_dark"_s);
  ASSERT_TRUE(light->isChecked());
  test::refuseWrites(db->connection(), u"app_settings"_s, u"theme_mode"_s);
  QTest::mouseClick(dark, Qt::LeftButton);
  settle();
  EXPECT_TRUE(light->isChecked()) << "the stored choice shows";
  EXPECT_FALSE(dark->isChecked());
  EXPECT_EQ(container->read(themeModeProvider).value(), ThemeMode::light);
  EXPECT_EQ(test::shownSnack(), currentStrings()[Txt::somethingWentWrong]);
  test::allowAllWrites(db->connection());
}

}  // namespace
}  // namespace qirvane
