// Money and people, end to end. The owner (device A) adds a bank account, pays an
// expense of Rs 1,200 split over the shop's cash and the bank, sets up a monthly rent
// due today, lends Rs 5,000 from the cash and gets Rs 2,000 back, takes on a staff
// member paid by attendance and marks his last month day by day, takes Rs 100,000 of
// capital from one investor and a starting Rs 50,000 from another and splits a profit
// between them; then it is killed with SIGKILL. Started again, everything is still there,
// the start-up books the rent and writes the month's salary, which the owner pays; the
// day's Day Book is saved as a PDF and read back. Device B signs in and holds the same
// figures, its Day Book showing the same day; both databases then hold the same rows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QListView>
#include <QPdfDocument>
#include <QPushButton>
#include <QTest>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/nav/app_router.h"
#include "features/employees/attendance_screen.h"
#include "features/journal/roznamcha_day_page.h"
#include "features/common/kit/calc_kit.h"
#include "features/tools/investor_profit_screen.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "road_support.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace money_road {

const QString kShop = QStringLiteral("Faisal Hardware");
const QString kBank = QStringLiteral("Meezan Bank");
const QString kBorrower = QStringLiteral("Naveed Akhtar");
const QString kStaff = QStringLiteral("Sajid Ali");
const QString kInvestor = QStringLiteral("Tariq Mehmood");
const QString kPartner = QStringLiteral("Usman Ghani");
constexpr qint64 kLent = 500000;
constexpr qint64 kRepaid = 200000;
constexpr qint64 kSpent = 120000;     // Rs 700 from the cash, Rs 500 from the bank
constexpr qint64 kFromBank = 50000;
constexpr qint64 kRent = 1500000;     // the monthly rent, booked by the start-up
constexpr qint64 kCapital = 10000000;  // Tariq's Rs 100,000 into the cash
constexpr qint64 kStarting = 5000000;  // Usman's starting Rs 50,000, no money moved today
constexpr qint64 kProfit = 3000000;    // split by capital
constexpr qint64 kMonthlyPay = 2500000;  // a day's pay is not whole rupees in any month
// The days of last month he is marked absent (0-based); every other day he is present.
const QList<int> kAbsentDays = {9, 19};

QDate today() { return QDate::currentDate(); }
QDate lastMonth() { return QDate(today().year(), today().month(), 1).addMonths(-1); }

// Last month's salary of an attendance-paid monthly employee who loses one day's pay per
// absent day: the month's rate less a day's rate (the rate over the month's days,
// rounded) per absent day.
qint64 monthSalary() {
  const qint64 days = lastMonth().daysInMonth();
  return kMonthlyPay - kAbsentDays.size() * ((kMonthlyPay + days / 2) / days);
}

qint64 cashMoved(RoadDevice& d) {
  return d.count(
      QStringLiteral("SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN amount_paisa ELSE -amount_paisa END), 0) "
                     "FROM wallet_transactions WHERE deleted_at IS NULL"));
}
qint64 movedBeforeTheKill() { return kRepaid - kLent - kSpent + kCapital; }
qint64 movedAtTheEnd() { return movedBeforeTheKill() - kRent - monthSalary(); }
// What the Day Book of the road's day shows in and out (every account started at 0).
qint64 dayIn() { return kRepaid + kCapital; }
qint64 dayOut() { return kSpent + kLent + kRent + monthSalary(); }

// Types into a field as a person does, for fields that group the digits as they come.
void keys(RoadDevice& d, const QString& name, const QString& text) {
  QLineEdit* e = nullptr;
  ASSERT_TRUE(until([&] { return (e = d.find<QLineEdit>(name)) != nullptr; }, 10000)) << name.toStdString();
  QTest::mouseClick(e, Qt::LeftButton);
  e->selectAll();
  QTest::keyClicks(e, text);
  RoadDevice::settle();
}

void amountInto(RoadDevice& d, const QString& name, const QString& rupees) {
  WalletAmountField* amount = nullptr;
  ASSERT_TRUE(until([&] { return (amount = d.find<WalletAmountField>(name)) != nullptr; })) << name.toStdString();
  QTest::mouseClick(amount->edit(), Qt::LeftButton);
  amount->edit()->selectAll();
  QTest::keyClicks(amount->edit(), rupees);
  RoadDevice::settle();
}

// A switch of a form turned on (a form may rebuild itself after the toggle).
void switchOn(RoadDevice& d, const QString& name) {
  QCheckBox* box = nullptr;
  ASSERT_TRUE(until([&] { return (box = d.find<QCheckBox>(name)) != nullptr; })) << name.toStdString();
  if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return (box = d.find<QCheckBox>(name)) && box->isChecked(); })) << name.toStdString();
}

// The calendar the date rows open: the day chosen, then "OK".
void pickOnCalendar(RoadDevice& d, const QDate& day) {
  QCalendarWidget* calendar = nullptr;
  ASSERT_TRUE(until([&] { return (calendar = d.find<QCalendarWidget>(QStringLiteral("datePickCalendar"))) != nullptr; }));
  calendar->setSelectedDate(day);
  ASSERT_EQ(calendar->selectedDate(), day);
  QPushButton* ok = nullptr;
  for (QPushButton* b : calendar->window()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("OK")) ok = b;
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("datePickCalendar")) == nullptr; }));
}

// Row `row` of a painted list, clicked.
void clickRow(RoadDevice& d, const QString& list, int row, int rows) {
  QListView* view = nullptr;
  ASSERT_TRUE(until([&] {
    view = d.find<QListView>(list);
    return view && view->model() && view->model()->rowCount() == rows;
  })) << list.toStdString();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
  RoadDevice::settle();
}

// Back through the pages' own back arrows to the home.
void backHome(RoadDevice& d) {
  for (int i = 0; i < 6 && AppRouter::instance().currentLocation() != QStringLiteral("/"); ++i) {
    const QString at = AppRouter::instance().currentLocation();
    d.click(QStringLiteral("walletBack"));
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return AppRouter::instance().currentLocation() != at; })) << at.toStdString();
  }
  ASSERT_EQ(AppRouter::instance().currentLocation().toStdString(), "/");
}

// A money line on the open loan page: "given" or "taken".
void loanMoney(RoadDevice& d, const QString& kind, const QString& rupees, const QString& step) {
  d.click(QStringLiteral("loanBtn_") + kind);
  amountInto(d, QStringLiteral("loanMoneyAmount"), rupees);
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(step);
  d.click(QStringLiteral("loanMoneySave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanMoneySave")) == nullptr; }));
}

// ---------------------------------------------------------------------------------
// The road's steps on device A.

// Cash & Bank, "+", a bank account.
void addBank(RoadDevice& d) {
  d.openDoor(QStringLiteral("cash"));
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("walletsAdd"));
  d.click(QStringLiteral("walletKind_bank"));
  d.type(QStringLiteral("walletProviderNameEdit"), kBank);
  d.type(QStringLiteral("walletHolderEdit"), QStringLiteral("Faisal Iqbal"));
  d.click(QStringLiteral("walletSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM wallets WHERE kind = 'bank'")) == 1; }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("walletSave")) == nullptr && d.find(QStringLiteral("walletsAdd")); }));
  backHome(d);
}

// Expenses, "+", Rs 1,200 in a category, split: Rs 700 from the cash, Rs 500 from the bank.
// Then the menu's "Repeating expenses": the shop's rent, every month on today's date.
void expenses(RoadDevice& d) {
  d.openDoor(QStringLiteral("kharche"));
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("expensesAdd"));
  amountInto(d, QStringLiteral("expenseFormAmount"), QStringLiteral("1200"));
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("expenseFormCategory"));
  const QString category = d.text(QStringLiteral("SELECT id FROM expense_categories WHERE deleted_at IS NULL ORDER BY id LIMIT 1"));
  ASSERT_FALSE(category.isEmpty());
  d.tap(QStringLiteral("categoryRow-") + category);
  if (d.find(QStringLiteral("expenseCategoryPickerDone"))) d.click(QStringLiteral("expenseCategoryPickerDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseCategoryPicker")) == nullptr; }));
  // The card is drawn again once the category is in: the chip of the new one.
  RoadDevice::settle();
  d.tap(QStringLiteral("paySplitOpen"));
  const QString bankId = d.text(QStringLiteral("SELECT id FROM wallets WHERE kind = 'bank'"));
  // The account picker: the bank's card.
  WalletCard* bankCard = nullptr;
  ASSERT_TRUE(until([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* sheet = qobject_cast<AccountPickerSheet*>(w); sheet && sheet->isVisible())
        for (WalletCard* c : sheet->findChildren<WalletCard*>())
          if (c->isVisible() && c->wallet().id() == bankId) bankCard = c;
    return bankCard != nullptr;
  }));
  savePng(bankCard->window(), QStringLiteral("road_money_a_06_account_picker"));
  QTest::mouseClick(bankCard, Qt::LeftButton, {}, bankCard->rect().center());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("paySplitAmt-1")) != nullptr; }));
  d.type(QStringLiteral("paySplitAmt-0"), QStringLiteral("700"));
  d.type(QStringLiteral("paySplitAmt-1"), QStringLiteral("500"));
  EXPECT_EQ(d.find(QStringLiteral("paySplitLeft")), nullptr);
  d.shot(QStringLiteral("06_expense_split"));
  d.click(QStringLiteral("expenseFormSave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseFormSave")) == nullptr; }));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 120000")) == 1; }));
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = '%1'").arg(bankId)), -kFromBank);
  EXPECT_EQ(cashMoved(d), -kSpent);

  d.click(QStringLiteral("expensesMore"));
  d.tap(QStringLiteral("expensesMenuRecurring"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseRecurringAdd")) != nullptr; }));
  d.click(QStringLiteral("expenseRecurringAdd"));
  WalletTextBox* name = nullptr;
  ASSERT_TRUE(until([&] { return (name = d.find<WalletTextBox>(QStringLiteral("expenseRecurringName"))) != nullptr; }));
  QTest::mouseClick(name->edit(), Qt::LeftButton);
  QTest::keyClicks(name->edit(), QStringLiteral("Shop rent"));
  amountInto(d, QStringLiteral("expenseRecurringAmount"), QStringLiteral("15000"));
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("recurringFreq-monthly"));
  d.tap(QStringLiteral("recurringDay"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("recurringDayCellSheet")) != nullptr; }));
  d.click(QStringLiteral("recurringDayCell") + QString::number(today().day() - 1));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("recurringDayCellSheet")) == nullptr; }));
  d.shot(QStringLiteral("07_repeating_rent"));
  d.click(QStringLiteral("expenseRecurringSave"));
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM recurring_expenses WHERE label = 'Shop rent' AND frequency = 'monthly' "
                                  "AND amount_paisa = %1 AND day_of_month = %2")
                       .arg(kRent)
                       .arg(today().day())) == 1;
  }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseRecurringSave")) == nullptr; }));
  d.idle();
  d.shot(QStringLiteral("08_repeating_list"));
  // Booked by the start-up, not by the form.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM expenses")), 1);
  backHome(d);
}

// Loans, a new person, Rs 5,000 given and Rs 2,000 taken back.
void loan(RoadDevice& d) {
  d.openDoor(QStringLiteral("loans"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanAddBtn")) != nullptr; }));
  d.click(QStringLiteral("loanAddBtn"));
  d.type(QStringLiteral("loanName"), kBorrower);
  d.type(QStringLiteral("loanPhone"), QStringLiteral("03009998877"));
  d.shot(QStringLiteral("10_loan_person"));
  d.click(QStringLiteral("loanSaveBtn"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM loan_people")) == 1; }));
  // The person's page: opened by the save, or from the list.
  if (!until([&] { return d.find(QStringLiteral("loanBtn_given")) != nullptr; }, 3000)) {
    clickRow(d, QStringLiteral("loanList"), 0, 1);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanBtn_given")) != nullptr; }));
  }
  loanMoney(d, QStringLiteral("given"), QStringLiteral("5000"), QStringLiteral("11_loan_given"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")) == kLent; }))
      << d.count(QStringLiteral("SELECT balance_paisa FROM loan_people"));
  loanMoney(d, QStringLiteral("taken"), QStringLiteral("2000"), QStringLiteral("12_loan_repaid"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")) == kLent - kRepaid; }))
      << d.count(QStringLiteral("SELECT balance_paisa FROM loan_people"));
  EXPECT_EQ(cashMoved(d), kRepaid - kLent - kSpent);
  d.idle();
  d.shot(QStringLiteral("13_loan_page_after"));
  backHome(d);
}

// Employees, "+": a monthly Rs 25,000 paid by attendance, a day's pay cut per absent day,
// the salary written by itself, joined on the first of last month. Then Attendance: that
// month day by day, "Everyone present" on each day but two, marked absent on his card.
void staffMonth(RoadDevice& d) {
  d.openDoor(QStringLiteral("staff"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("empAddButton")) != nullptr; }));
  d.click(QStringLiteral("empAddButton"));
  d.type(QStringLiteral("empName"), kStaff);
  keys(d, QStringLiteral("empRate"), QStringLiteral("25000"));
  switchOn(d, QStringLiteral("empAutoAddSwitch"));
  switchOn(d, QStringLiteral("empAttBasedSwitch"));
  switchOn(d, QStringLiteral("empAbsentCutSwitch"));
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("empJoiningRow"));
  pickOnCalendar(d, lastMonth());
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("20_staff_form"));
  d.tap(QStringLiteral("empSave"));
  // No app login for him.
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("confirmNo")) != nullptr; }));
  d.click(QStringLiteral("confirmNo"));
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM employees WHERE name = '%1' AND salary_paisa = %2 AND auto_add = 1 AND "
                                  "attendance_based = 1 AND absent_deduct = 1 AND joining_date IS NOT NULL")
                       .arg(kStaff)
                       .arg(kMonthlyPay)) == 1;
  })) << d.text(QStringLiteral("SELECT salary_paisa || ' ' || auto_add || attendance_based || absent_deduct FROM employees")).toStdString();
  const QString staffId = d.text(QStringLiteral("SELECT id FROM employees"));

  d.click(QStringLiteral("empAttendanceButton"));
  AttendanceScreen* att = nullptr;
  ASSERT_TRUE(until([&] { return (att = d.findOf<AttendanceScreen>()) && att->dayReady(); }));
  d.tap(QStringLiteral("attDayLabel"));
  pickOnCalendar(d, lastMonth());
  if (::testing::Test::HasFatalFailure()) return;
  const int days = lastMonth().daysInMonth();
  for (int i = 0; i < days; ++i) {
    const QDate day = lastMonth().addDays(i);
    // The day changes at once; the slide to it is only drawn. The card's chip is tapped
    // once the card stands still.
    const bool still = kAbsentDays.contains(i);
    ASSERT_TRUE(until([&] { return att->day() == day && (!still || !att->animating()) && att->dayReady() && !att->busy(); }))
        << day.toString(Qt::ISODate).toStdString() << " shows " << att->day().toString(Qt::ISODate).toStdString();
    if (still) {
      std::optional<QRect> chip;
      ASSERT_TRUE(until([&] { return (chip = att->partRect(staffId, AttPart::chip, QStringLiteral("absent"))).has_value(); }));
      QTest::mouseClick(att->list()->viewport(), Qt::LeftButton, {}, chip->center());
      RoadDevice::settle();
    } else {
      // The button shows once the staff list has come in, which may be after the day's marks.
      ASSERT_TRUE(until([&] {
        auto* all = d.find<QAbstractButton>(QStringLiteral("attAllPresent"));
        return all && all->isEnabled();
      })) << day.toString(Qt::ISODate).toStdString();
      d.click(QStringLiteral("attAllPresent"));
    }
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM employee_attendance WHERE deleted_at IS NULL")) == i + 1; }))
        << day.toString(Qt::ISODate).toStdString();
    if (i == kAbsentDays.first()) d.shot(QStringLiteral("21_attendance_absent"));
    if (i + 1 < days) d.click(QStringLiteral("attNextDay"));
  }
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM employee_attendance WHERE status = 'absent'")), kAbsentDays.size());
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM employee_attendance WHERE status = 'present'")), days - kAbsentDays.size());
  // The month's salary is written by the next start, not by the marks.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM employee_txns")), 0);
  backHome(d);
}

// Investors: Tariq puts Rs 100,000 into the cash ("Received" on his page); Usman is
// added with a starting Rs 50,000. Then the profit split: both ticked, Rs 30,000 of
// profit, "Calculate", and the shares added to their khatas.
void investors(RoadDevice& d) {
  d.openDoor(QStringLiteral("investors"));
  if (::testing::Test::HasFatalFailure()) return;
  for (const QString& who : {kInvestor, kPartner}) {
    d.click(QStringLiteral("invAddButton"));
    d.type(QStringLiteral("invName"), who);
    if (who == kPartner) keys(d, QStringLiteral("invStart"), QStringLiteral("50000"));
    d.shot(who == kPartner ? QStringLiteral("31_partner_form") : QStringLiteral("30_investor_form"));
    d.tap(QStringLiteral("calcSaveButton"));
    ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM investors WHERE name = '%1'").arg(who)) == 1; }));
    ASSERT_TRUE(until([&] { return d.find(QStringLiteral("invAddButton")) != nullptr; }));
  }
  // Usman's starting money is his opening line.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM investor_txns")), kStarting);
  const QString tariq = d.text(QStringLiteral("SELECT id FROM investors WHERE name = '%1'").arg(kInvestor));
  const QString usman = d.text(QStringLiteral("SELECT id FROM investors WHERE name = '%1'").arg(kPartner));
  QListView* list = nullptr;
  int row = -1;
  ASSERT_TRUE(until([&] {
    list = d.find<QListView>(QStringLiteral("invList"));
    if (!list || !list->model()) return false;
    for (int i = 0; i < list->model()->rowCount(); ++i)
      if (list->model()->index(i, 0).data(Qt::AccessibleTextRole).toString() == kInvestor) row = i;
    return row >= 0 && list->model()->rowCount() == 2;
  }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("invBtnReceived")) != nullptr; }));
  d.click(QStringLiteral("invBtnReceived"));
  amountInto(d, QStringLiteral("invMoneyAmount"), QStringLiteral("100000"));
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("32_capital"));
  d.click(QStringLiteral("invMoneySave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("invMoneySave")) == nullptr; }));
  ASSERT_TRUE(until([&] { return cashMoved(d) == movedBeforeTheKill(); })) << cashMoved(d);
  d.idle();
  d.shot(QStringLiteral("33_investor_page"));
  d.click(QStringLiteral("walletBack"));
  ASSERT_TRUE(until([] { return AppRouter::instance().currentLocation() == QStringLiteral("/tools/investors"); }))
      << AppRouter::instance().currentLocation().toStdString();

  d.click(QStringLiteral("invSplitButton"));
  InvestorProfitScreen* split = nullptr;
  ASSERT_TRUE(until([&] { return (split = d.findOf<InvestorProfitScreen>()) && split->loaded(); }));
  for (const QString& id : {tariq, usman}) {
    // A tap on the investor's card ticks him.
    CalcCard* card = nullptr;
    ASSERT_TRUE(until([&] {
      QWidget* pills = d.find(QStringLiteral("profitPills_") + id);
      for (QWidget* w = pills; w && !card; w = w->parentWidget()) card = qobject_cast<CalcCard*>(w);
      return card != nullptr;
    }));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 22));
    RoadDevice::settle();
    ASSERT_TRUE(until([&] { return split->ticked().contains(id); })) << id.toStdString();
  }
  keys(d, QStringLiteral("profitInput"), QStringLiteral("30000"));
  d.click(QStringLiteral("profitCalculate"));
  ASSERT_TRUE(until([&] { return split->shownResult().has_value(); }));
  d.idle();
  d.shot(QStringLiteral("34_profit_split"));
  d.click(QStringLiteral("invPostProfitBtn"));
  d.type(QStringLiteral("splitNameField"), QStringLiteral("This month"));
  d.click(QStringLiteral("splitNameSave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("postProfitButton")) != nullptr; }));
  d.shot(QStringLiteral("35_profit_post"));
  d.click(QStringLiteral("postProfitButton"));
  const auto profitOf = [&](const QString& id) {
    return d.count(QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM investor_txns WHERE kind = 'profit_add' AND "
                                  "investor_id = '%1' AND deleted_at IS NULL")
                       .arg(id));
  };
  // By capital: Rs 100,000 against Rs 50,000.
  const qint64 tariqShare = kProfit * kCapital / (kCapital + kStarting);
  ASSERT_TRUE(until([&] { return profitOf(tariq) == tariqShare && profitOf(usman) == kProfit - tariqShare; }))
      << profitOf(tariq) << " " << profitOf(usman);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM profit_splits")), 1);
  // A profit on the khata moves no money.
  EXPECT_EQ(cashMoved(d), movedBeforeTheKill());
  d.idle();
  d.shot(QStringLiteral("36_profit_added"));
}

void ownerRoad(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  for (void (*step)(RoadDevice&) : {addBank, expenses, loan, staffMonth, investors}) {
    if (::testing::Test::HasFatalFailure()) return;
    step(d);
  }
  if (::testing::Test::HasFatalFailure()) return;
  waitToBeKilled();
}

// Started again: what was written before the kill is there; the start-up booked the
// rent and wrote last month's salary; the owner pays it and saves the Day Book.
void afterKill(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM loan_txns WHERE deleted_at IS NULL")), 2);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 120000")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")), kLent - kRepaid);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM employee_attendance")), lastMonth().daysInMonth());
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM investor_txns WHERE deleted_at IS NULL")), 4);
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE recurring_id IS NOT NULL AND amount_paisa = %1").arg(kRent)) == 1;
  }));
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM employee_txns WHERE kind = 'salary_due' AND deleted_at IS NULL")) == 1;
  }));
  EXPECT_EQ(d.count(QStringLiteral("SELECT amount_paisa FROM employee_txns WHERE kind = 'salary_due'")), monthSalary());
  EXPECT_EQ(cashMoved(d), movedBeforeTheKill() - kRent);

  // His page, "Gave": the month's salary paid from the cash.
  d.openDoor(QStringLiteral("staff"));
  if (::testing::Test::HasFatalFailure()) return;
  clickRow(d, QStringLiteral("empList"), 0, 1);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("empBtnGave")) != nullptr; }));
  d.idle();
  d.shot(QStringLiteral("40_staff_salary_due"));
  d.click(QStringLiteral("empBtnGave"));
  amountInto(d, QStringLiteral("empMoneyAmount"), rupeesFromPaisa(monthSalary()));
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("41_salary_paid"));
  d.click(QStringLiteral("empMoneySave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("empMoneySave")) == nullptr; }));
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM employee_txns WHERE kind = 'salary_paid' AND amount_paisa = %1").arg(monthSalary())) == 1;
  }));
  ASSERT_TRUE(until([&] { return cashMoved(d) == movedAtTheEnd(); })) << cashMoved(d);
  d.idle();
  d.shot(QStringLiteral("42_staff_paid"));
  backHome(d);
  if (::testing::Test::HasFatalFailure()) return;

  // The Day Book of today, shared as a PDF and saved.
  d.openDoor(QStringLiteral("daybook"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("rozShare")) != nullptr; }));
  d.idle();
  d.shot(QStringLiteral("43_day_book"));
  d.click(QStringLiteral("rozShare"));
  d.tap(QStringLiteral("actionRow"));
  const QString path = qEnvironmentVariable(kHomeVar) + QStringLiteral("/day-book.pdf");
  downloadReadyDocument(d, path, QStringLiteral("road_money_a_44_document_ready"));
  if (::testing::Test::HasFatalFailure()) return;
  QPdfDocument doc;
  ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
  QString text;
  for (int i = 0; i < doc.pageCount(); ++i) text += doc.getAllText(i).text();
  // The first page, for review.
  const QSizeF page = doc.pagePointSize(0);
  QImage sheet(page.toSize(), QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter(&sheet).drawImage(0, 0, doc.render(0, page.toSize()));
  sheet.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/road_money_a_45_day_book_pdf.png"));
  // Every sum that moved today, each on its line, and the day's totals in and out.
  for (const qint64 paisa : {kSpent - kFromBank, kFromBank, kRent, kLent, kRepaid, kCapital, monthSalary(), dayIn(), dayOut()})
    EXPECT_TRUE(text.contains(formatPaisaAscii(paisa, u"PKR"))) << formatPaisaAscii(paisa, u"PKR").toStdString() << " not in\n"
                                                                 << text.toStdString();
  EXPECT_TRUE(text.contains(kStaff)) << text.toStdString();
  tell(QStringLiteral("day book ") + path);
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void secondDevice(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  d.landing({QStringLiteral("/login")});
  const struct {
    QString sql;
    qint64 want;
  } arriving[] = {
      {QStringLiteral("SELECT COUNT(*) FROM loan_txns"), 2},
      {QStringLiteral("SELECT balance_paisa FROM loan_people"), kLent - kRepaid},
      // The split one, the rent and the salary written (a salary due is booked as an expense).
      {QStringLiteral("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL"), 3},
      {QStringLiteral("SELECT COUNT(*) FROM recurring_expenses"), 1},
      {QStringLiteral("SELECT COUNT(*) FROM employee_attendance WHERE status = 'absent'"), kAbsentDays.size()},
      {QStringLiteral("SELECT COUNT(*) FROM employee_attendance"), lastMonth().daysInMonth()},
      {QStringLiteral("SELECT COUNT(*) FROM employee_txns WHERE deleted_at IS NULL"), 2},
      {QStringLiteral("SELECT COUNT(*) FROM investor_txns WHERE deleted_at IS NULL"), 4},
  };
  for (const auto& a : arriving)
    ASSERT_TRUE(until([&] { return d.count(a.sql) == a.want; }, 60000)) << a.sql.toStdString() << ": " << d.count(a.sql);
  ASSERT_TRUE(until([&] { return cashMoved(d) == movedAtTheEnd(); }, 60000)) << cashMoved(d);
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  d.shot(QStringLiteral("02_second_device"));
  // The same day in its Day Book here.
  d.openDoor(QStringLiteral("daybook"));
  if (::testing::Test::HasFatalFailure()) return;
  JournalDayPage* page = nullptr;
  QString board;
  ASSERT_TRUE(until([&] {
    if (!(page = d.findOf<JournalDayPage>()) || !page->loaded()) return false;
    board = page->boardTexts().join(QLatin1Char('|'));
    return board.contains(formatPaisa(dayIn())) && board.contains(formatPaisa(dayOut())) &&
           board.contains(formatPaisa(dayIn() - dayOut()));
  })) << board.toStdString();
  d.idle();
  d.shot(QStringLiteral("03_day_book"));
}

void lastPull(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  // The run at start pulls what the other device sent: a run awaited to its end has it.
  ASSERT_TRUE(d.pulled());
}

TEST(MoneyRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("road_money"), {
      {"owner", ownerRoad},
      {"after-kill", afterKill},
      {"second", secondDevice},
      {"last-pull", lastPull},
  });
}

class MoneyRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("MoneyRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
};

TEST_F(MoneyRoad, ExpensesLoansStaffAndInvestorsSurviveAKillAndReachTheSecondDevice) {
  const Run owner = device(QStringLiteral("a"), QStringLiteral("owner"), QStringLiteral("shown"));
  ASSERT_TRUE(owner.output.contains(QStringLiteral("ROAD:shown"))) << owner.output.toStdString();
  EXPECT_EQ(owner.status, QProcess::CrashExit) << owner.output.toStdString();
  const Run again = device(QStringLiteral("a"), QStringLiteral("after-kill"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  const Run second = device(QStringLiteral("b"), QStringLiteral("second"));
  ASSERT_TRUE(second.done()) << second.output.toStdString();
  const Run last = device(QStringLiteral("a"), QStringLiteral("last-pull"));
  ASSERT_TRUE(last.done()) << last.output.toStdString();

  auto a = databaseOf(QStringLiteral("a"));
  auto b = databaseOf(QStringLiteral("b"));
  ASSERT_TRUE(a && b);
  for (const QString& table :
       {QStringLiteral("businesses"), QStringLiteral("loan_people"), QStringLiteral("loan_txns"), QStringLiteral("wallets"),
        QStringLiteral("wallet_transactions"), QStringLiteral("expenses"), QStringLiteral("recurring_expenses"),
        QStringLiteral("employees"), QStringLiteral("employee_attendance"), QStringLiteral("employee_txns"),
        QStringLiteral("investors"), QStringLiteral("investor_txns"), QStringLiteral("profit_splits"),
        QStringLiteral("profit_split_shares")}) {
    const QStringList ra = rowsOf(*a, table), rb = rowsOf(*b, table);
    EXPECT_FALSE(ra.isEmpty()) << table.toStdString();
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rb.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace money_road
}  // namespace qirvane::test
