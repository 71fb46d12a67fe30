// Money and people, end to end (an expense and a loan): the owner (device A) pays an
// expense of Rs 1,200 and lends Rs 5,000 from the cash drawer and gets Rs 2,000 back, and is killed with SIGKILL right after the
// repayment shows. Started again, the loan and the drawer still hold both; device B
// signs in and shows the same balance; both databases then hold the same rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QTest>

#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "features/wallets/wallet_controls.h"
#include "road_support.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace money_road {

const QString kShop = QStringLiteral("Faisal Hardware");
const QString kBorrower = QStringLiteral("Naveed Akhtar");
constexpr qint64 kLent = 500000;
constexpr qint64 kRepaid = 200000;
constexpr qint64 kSpent = 120000;

qint64 cashMoved(RoadDevice& d) {
  return d.count(
      QStringLiteral("SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN amount_paisa ELSE -amount_paisa END), 0) "
                     "FROM wallet_transactions WHERE deleted_at IS NULL"));
}

// A money line on the open loan page: "given" or "taken".
void loanMoney(RoadDevice& d, const QString& kind, const QString& rupees, const QString& step) {
  d.click(QStringLiteral("loanBtn_") + kind);
  WalletAmountField* amount = nullptr;
  ASSERT_TRUE(until([&] { return (amount = d.find<WalletAmountField>(QStringLiteral("loanMoneyAmount"))) != nullptr; }));
  QTest::mouseClick(amount->edit(), Qt::LeftButton);
  amount->edit()->selectAll();
  QTest::keyClicks(amount->edit(), rupees);
  RoadDevice::settle();
  d.shot(step);
  d.click(QStringLiteral("loanMoneySave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanMoneySave")) == nullptr; }));
}

void ownerLends(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;

  // An expense of Rs 1,200 from the cash drawer: Expenses from the home's door, "+", the
  // amount and a category.
  d.openDoor(QStringLiteral("kharche"));
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("expensesAdd"));
  WalletAmountField* amount = nullptr;
  ASSERT_TRUE(until([&] { return (amount = d.find<WalletAmountField>(QStringLiteral("expenseFormAmount"))) != nullptr; }));
  QTest::mouseClick(amount->edit(), Qt::LeftButton);
  QTest::keyClicks(amount->edit(), QStringLiteral("1200"));
  RoadDevice::settle();
  d.tap(QStringLiteral("expenseFormCategory"));
  const QString category = d.text(QStringLiteral("SELECT id FROM expense_categories WHERE deleted_at IS NULL ORDER BY id LIMIT 1"));
  ASSERT_FALSE(category.isEmpty());
  d.tap(QStringLiteral("categoryRow-") + category);
  if (d.find(QStringLiteral("expenseCategoryPickerDone"))) d.click(QStringLiteral("expenseCategoryPickerDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseCategoryPicker")) == nullptr; }));
  d.shot(QStringLiteral("06_expense_filled"));
  d.click(QStringLiteral("expenseFormSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 120000")) == 1; }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("expenseFormSave")) == nullptr; }));
  ASSERT_TRUE(until([&] { return cashMoved(d) == -kSpent; })) << cashMoved(d);
  until([] { return false; }, 300);
  d.shot(QStringLiteral("07_expenses"));
  d.click(QStringLiteral("walletBack"));
  ASSERT_TRUE(until([] { return AppRouter::instance().currentLocation() == QStringLiteral("/"); }))
      << AppRouter::instance().currentLocation().toStdString();

  // Loans from the home's door, then a new person.
  d.openDoor(QStringLiteral("loans"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanAddBtn")) != nullptr; }));
  d.shot(QStringLiteral("10_loans_empty"));
  d.click(QStringLiteral("loanAddBtn"));
  d.type(QStringLiteral("loanName"), kBorrower);
  d.type(QStringLiteral("loanPhone"), QStringLiteral("03009998877"));
  d.shot(QStringLiteral("11_loan_person"));
  d.click(QStringLiteral("loanSaveBtn"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM loan_people")) == 1; }));
  // The person's page: opened by the save, or from the list.
  if (!until([&] { return d.find(QStringLiteral("loanBtn_given")) != nullptr; }, 3000)) {
    QListView* list = nullptr;
    ASSERT_TRUE(until([&] {
      list = d.find<QListView>(QStringLiteral("loanList"));
      return list && list->model() && list->model()->rowCount() == 1;
    }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    RoadDevice::settle();
    ASSERT_TRUE(until([&] { return d.find(QStringLiteral("loanBtn_given")) != nullptr; }));
  }
  d.shot(QStringLiteral("12_loan_page"));
  loanMoney(d, QStringLiteral("given"), QStringLiteral("5000"), QStringLiteral("13_loan_given"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")) == kLent; }))
      << d.count(QStringLiteral("SELECT balance_paisa FROM loan_people"));
  loanMoney(d, QStringLiteral("taken"), QStringLiteral("2000"), QStringLiteral("14_loan_repaid"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")) == kLent - kRepaid; }))
      << d.count(QStringLiteral("SELECT balance_paisa FROM loan_people"));
  // Out of the drawer and back into it.
  EXPECT_EQ(cashMoved(d), kRepaid - kLent - kSpent);
  until([] { return false; }, 300);
  d.shot(QStringLiteral("15_loan_page_after"));
  tell(QStringLiteral("shown"));
  until([] { return false; }, 120000);
  FAIL() << "not killed";
}

void afterKill(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM loan_txns WHERE deleted_at IS NULL")), 2);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 120000")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")), kLent - kRepaid);
  EXPECT_EQ(cashMoved(d), kRepaid - kLent - kSpent);
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void secondDevice(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  d.landing({QStringLiteral("/login")});
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM loan_txns")) == 2; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM loan_people")) == kLent - kRepaid; }, 60000))
      << d.count(QStringLiteral("SELECT balance_paisa FROM loan_people"));
  ASSERT_TRUE(until([&] { return cashMoved(d) == kRepaid - kLent - kSpent; }, 60000)) << cashMoved(d);
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  d.shot(QStringLiteral("02_second_device"));
}

void lastPull(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  until([] { return false; }, 3000);
}

TEST(MoneyRoadDevice, DISABLED_Run) {
  const QString home = qEnvironmentVariable(kHomeVar);
  const QString phase = qEnvironmentVariable(kPhaseVar);
  if (home.isEmpty()) GTEST_SKIP() << "started by MoneyRoad only";
  RoadDevice d(home, qEnvironmentVariable(kDeviceVar), QStringLiteral("road_money"));
  ASSERT_TRUE(d.hasBackend());
  if (phase == QLatin1String("lend"))
    ownerLends(d);
  else if (phase == QLatin1String("after-kill"))
    afterKill(d);
  else if (phase == QLatin1String("second"))
    secondDevice(d);
  else if (phase == QLatin1String("last-pull"))
    lastPull(d);
  else
    FAIL() << "unknown phase " << phase.toStdString();
  if (!::testing::Test::HasFailure()) tell(QStringLiteral("done"));
}

class MoneyRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("MoneyRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
};

TEST_F(MoneyRoad, AnExpenseAndALoanPartRepaidSurviveAKillAndReachTheSecondDevice) {
  const Run lend = device(QStringLiteral("a"), QStringLiteral("lend"), QStringLiteral("shown"));
  ASSERT_TRUE(lend.output.contains(QStringLiteral("ROAD:shown"))) << lend.output.toStdString();
  EXPECT_EQ(lend.status, QProcess::CrashExit) << lend.output.toStdString();
  const Run again = device(QStringLiteral("a"), QStringLiteral("after-kill"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  const Run second = device(QStringLiteral("b"), QStringLiteral("second"));
  ASSERT_TRUE(second.done()) << second.output.toStdString();
  const Run last = device(QStringLiteral("a"), QStringLiteral("last-pull"));
  ASSERT_TRUE(last.done()) << last.output.toStdString();

  auto a = databaseOf(QStringLiteral("a"));
  auto b = databaseOf(QStringLiteral("b"));
  ASSERT_TRUE(a && b);
  for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("loan_people"), QStringLiteral("loan_txns"),
                               QStringLiteral("wallets"), QStringLiteral("wallet_transactions"), QStringLiteral("expenses")}) {
    const QStringList ra = rowsOf(*a, table), rb = rowsOf(*b, table);
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rb.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace money_road
}  // namespace qirvane::test
