// Expense lists and totals under the filter: the filter value, day bounds, status,
// search by amount digits, personal and hidden categories, groups and day totals.
#include "money_fixture.h"

#include "core/repos/expense_repo.h"
#include "core/util/time_util.h"

namespace qirvane {
namespace {

// Pins how the filter counts its own changes: a sort counts as one, while a search query alone
// leaves the filter inactive.
TEST(ExpenseFilterTest, Values) {
  const ExpenseFilter def;
  EXPECT_FALSE(def.active());
  EXPECT_EQ(def.activeCount(), 0);
  ExpenseFilter::Changes c;
  c.sort = QString("biggest");
  EXPECT_EQ(def.copyWith(c).activeCount(), 1);
  ExpenseFilter::Changes q;
  q.query = QString("tea");
  EXPECT_FALSE(def.copyWith(q).active());
  ExpenseFilter::Changes cats;
  // The repeated b and the reversed order must vanish, so that b, a, b equals a, b. The hashes are
  // compared too, because equal values with different hashes would miss each other as hash keys.
  cats.categoryIds = QStringList{"b", "a", "b"};
  ExpenseFilter::Changes ab;
  ab.categoryIds = QStringList{"a", "b"};
  EXPECT_EQ(def.copyWith(cats), def.copyWith(ab));
  EXPECT_EQ(qHash(def.copyWith(cats)), qHash(def.copyWith(ab)));
  ExpenseFilter::Changes clear;
  clear.from = QDateTime::currentDateTime();
  clear.periodKey = QString("month");
  // The clear flag wins over a date and a period set in the same change, so both come out empty.
  clear.clearDates = true;
  EXPECT_FALSE(def.copyWith(clear).from);
  EXPECT_TRUE(def.copyWith(clear).periodKey.isEmpty());
  ExpenseSearchScope a{{"x", "y"}, {}, {}, {}};
  ExpenseSearchScope b{{"y", "x"}, {}, {}, {}};
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
}

class ExpenseReadsTest : public test::MoneyFixture {
 protected:
  // Inserts straight into the table and not through the repository, so a test can store shapes
  // such as an empty status. Dates go in as Unix seconds, and a missing due date is stored as
  // NULL.
  void add(const QString& id, qint64 amount, const QDateTime& date, std::optional<QString> category = std::nullopt,
           QString status = "paid", std::optional<QDateTime> due = std::nullopt, std::optional<QString> note = {},
           std::optional<QString> wallet = {}) {
    db->connection().run("INSERT INTO expenses (id, business_id, amount_paisa, expense_date, category_id, status, "
                         "due_date, note, wallet_id, created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                         id, amount, toUnixSeconds(date), category, status,
                         due ? std::optional<qint64>(toUnixSeconds(*due)) : std::nullopt, note, wallet);
  }
  // Keeps the order in which the watch delivers the rows, so comparisons check the sorting as well
  // as the selection.
  QStringList ids(const ExpenseFilter& f, const QSet<QString>& hide = {}) {
    QStringList out;
    const auto watch = ExpenseRepo(*db).watchExpenses("biz", f, 100, hide);
    for (const auto& e : watch->value()) out << e.id();
    return out;
  }
};

TEST_F(ExpenseReadsTest, ConditionsAndTotals) {
  // Today is fixed at 10 March, which places one due date on today and the other a day behind it.
  clock.setNow(QDateTime(QDate(2024, 3, 10), QTime(9, 0)).toMSecsSinceEpoch());
  add("late", 500, QDateTime(QDate(2024, 3, 5), QTime(23, 59)), QString("rent"), "paid", {}, QString("note 500"),
      QString("A"));
  add("next", 5000, QDateTime(QDate(2024, 3, 6), QTime(0, 0)), QString("personal"));
  add("dueToday", 50000, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), std::nullopt, "due",
      QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
  add("overdue", 700, QDateTime(QDate(2024, 3, 1), QTime(18, 30)), std::nullopt, "due",
      QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
  db->connection().run("UPDATE expenses SET status = NULL WHERE id = 'next'");
  // An empty status counts as paid, like a missing one.
  add("blank", 300, QDateTime(QDate(2024, 3, 4), QTime(12, 0)), QString("rent"), "");
  ExpenseFilter to;
  // Only the day of the upper bound counts, not its 08:00: the row of 5 March 23:59 is in and the
  // one of 6 March 00:00 is out. The rest come newest first.
  to.to = QDateTime(QDate(2024, 3, 5), QTime(8, 0));
  EXPECT_EQ(ids(to), (QStringList{"late", "blank", "overdue", "dueToday"}));
  ExpenseFilter overdue;
  // Both unpaid rows are stored as due. Overdue is worked out from the due date, so 9 March
  // qualifies and 10 March, today, does not.
  overdue.status = "overdue";
  EXPECT_EQ(ids(overdue), QStringList{"overdue"});
  ExpenseFilter paid;
  paid.status = "paid";
  EXPECT_EQ(ids(paid), (QStringList{"next", "late", "blank"}));
  ExpenseFilter search;
  // The digits are looked for inside the paisa amount: 500 occurs in 5000, 500 and 50000, but not
  // in 700 or 300.
  search.query = "500";
  EXPECT_EQ(ids(search), (QStringList{"next", "late", "dueToday"}));
  search.query = "Rs 5";
  EXPECT_EQ(ids(search), (QStringList{"next", "late", "dueToday"}));
  EXPECT_EQ(ids({}, {"personal"}), (QStringList{"late", "blank", "overdue", "dueToday"}));
  ExpenseRepo repo(*db);
  const QSet<QString> personal{"personal"};
  auto totals = repo.watchExpenseTotals("biz", {}, personal)->value();
  // Five rows are counted, the personal one included. Due is 50000 + 700, paid is 500 + 300, and
  // the personal 5000 stands apart from paid.
  EXPECT_EQ(totals, (ExpenseTotals{5, 50700, 800, 5000}));
  ExpenseFilter withPersonal;
  withPersonal.includePersonal = true;
  // Asking for personal rows moves their 5000 into paid: 800 + 5000.
  EXPECT_EQ(repo.watchExpenseTotals("biz", withPersonal, personal)->value().paidPaisa, 5800);
  const auto byWallet = repo.watchExpenseGroupTotals("biz", withPersonal, "wallet", personal)->value();
  EXPECT_EQ(byWallet.value("A"), 500);
  // Paid rows without a wallet gather under the empty key: 5000 + 300. The unpaid 50700 is in
  // neither group.
  EXPECT_EQ(byWallet.value(""), 5300);
  EXPECT_FALSE(repo.watchExpenseGroupTotals("biz", {}, "category", personal)->value().contains("personal"));
  const auto days = repo.watchExpenseDayTotals("biz", {}, {}, {}, {})->value();
  // Day totals take unpaid rows too: 50000 + 700 on 1 March.
  EXPECT_EQ(days.value(QDate(2024, 3, 1)), 50700);
  EXPECT_EQ(days.value(QDate(2024, 3, 5)), 500);
  EXPECT_EQ(days.value(QDate(2024, 3, 4)), 300);
}

}  // namespace
}  // namespace qirvane
