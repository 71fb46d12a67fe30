// Expenses paid from wallets: add, edit (legs rewritten only when the money moved),
// trash and restore with the same leg rows, derived expenses and healing; recurring
// templates and their booking.
#include "money_fixture.h"

#include "core/repos/expense_repo.h"
#include "core/repos/recurring_expense_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"

namespace qirvane {
namespace {

// Gives the tests two repositories over one database and the bank wallets A and B, so that a
// change made through one repository is seen by the other.
class ExpenseRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    wallets = std::make_unique<WalletRepo>(*db);
    expenses = std::make_unique<ExpenseRepo>(*db);
    addBankWalletsAB(*wallets);
  }
  // Sorted by id, so two reads can be compared as whole lists. By default trashed legs are left
  // out, which makes an empty list mean that the expense moves no money now.
  QStringList legIds(const QString& expenseId, bool liveOnly = true) {
    return query::queryMapped<QString>(
        db->connection(),
        QString("SELECT id FROM wallet_transactions WHERE source_id = ?") + (liveOnly ? " AND deleted_at IS NULL" : "") +
            " ORDER BY id",
        [](const sqlite::Statement& s) { return s.text(0); }, expenseId);
  }
  // Builds an edit that repeats the stored expense, with the status fixed to paid. The legs stay
  // unset: such an edit brings no split of its own, and the stored one is kept even when it covers
  // two wallets.
  ExpenseEdit sameAs(const db::Expense& e) {
    ExpenseEdit x;
    x.amountPaisa = e.amountPaisa();
    x.categoryId = e.categoryId();
    x.expenseDate = e.expenseDate();
    x.note = e.note();
    x.status = "paid";
    x.walletId = e.walletId();
    return x;
  }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<ExpenseRepo> expenses;
};

// Two forms of refusal: missing legs, a trashed wallet or a zero amount give an empty result,
// while a leg list that is present but empty is a caller's error and throws. The row count at the
// end shows that none of them left an expense behind.
TEST_F(ExpenseRepoTest, AddRefusals) {
  EXPECT_FALSE(expenses->add("u", 1000, "biz", std::nullopt, day(2024, 3, 5), std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt));
  EXPECT_THROW(expenses->add("u", 1000, "biz", std::nullopt, day(2024, 3, 5), std::nullopt, QList<WalletLeg>{},
                             std::nullopt, std::nullopt, std::nullopt),
               ArgumentError);
  ASSERT_TRUE(wallets->deleteWalletCascade("B", "u"));
  // The wallet id is known but its wallet is in the trash, so no money may be booked on it.
  EXPECT_FALSE(expenses->add("u", 1000, "biz", std::nullopt, day(2024, 3, 5), std::nullopt,
                             QList<WalletLeg>{{"B", 1000}}, std::nullopt, std::nullopt, std::nullopt));
  // Wallet A is live here, so it is the figures that are refused: a total of 0 against a leg of 1.
  EXPECT_FALSE(expenses->add("u", 0, "biz", std::nullopt, day(2024, 3, 5), std::nullopt, QList<WalletLeg>{{"A", 1}},
                             std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
}

TEST_F(ExpenseRepoTest, EditRewritesLegsOnlyWhenMoneyMoves) {
  const auto id = expenses->add("u", 1000, "biz", std::nullopt, day(2024, 3, 5), std::nullopt,
                                QList<WalletLeg>{{"A", 600}, {"B", 400}}, QString("tea"), std::nullopt, std::nullopt);
  ASSERT_TRUE(id);
  // An expense split over two wallets still names one of its own: here A, the first and larger
  // leg.
  EXPECT_EQ(expenses->get(*id)->walletId(), QString("A"));
  EXPECT_EQ(balanceOf("A") + balanceOf("B"), -1000);
  const QStringList first = legIds(*id);
  // Only the note changes: the same legs, no leg written.
  const qint64 legRowsQueued = outboxRows("wallet_transactions");
  auto e = sameAs(*expenses->get(*id));
  e.note = QString("milk tea");
  ASSERT_TRUE(expenses->edit(*id, "u", e));
  EXPECT_EQ(legIds(*id), first);
  // Equal ids alone would not prove much, since a rewrite could reuse them. The unchanged outbox
  // count shows that no leg was queued for sync.
  EXPECT_EQ(outboxRows("wallet_transactions"), legRowsQueued);
  // The same split on another day: old legs trashed, new ids on the new day.
  e.expenseDate = day(2024, 3, 6);
  // The split is the same as before, so the day alone causes the rewrite. Leg ids depend on the
  // date, which is why no old id may turn up among the new ones.
  e.legs = QList<WalletLeg>{{"A", 600}, {"B", 400}};
  ASSERT_TRUE(expenses->edit(*id, "u", e));
  const QStringList second = legIds(*id);
  EXPECT_EQ(second.size(), 2);
  for (const auto& l : second) EXPECT_FALSE(first.contains(l));
  // To due: legs gone, paid stamps cleared, due date from the expense date.
  e.status = "due";
  // Drops the split set for the previous edit, because an unpaid expense takes nothing from a
  // wallet.
  e.legs.reset();
  ASSERT_TRUE(expenses->edit(*id, "u", e));
  EXPECT_TRUE(legIds(*id).isEmpty());
  const auto due = expenses->get(*id);
  EXPECT_FALSE(due->paidAt());
  EXPECT_FALSE(due->paidBy());
  EXPECT_EQ(due->dueDate()->date(), QDate(2024, 3, 6));
  // The 600 and 400 have returned to their wallets, so the sum goes from -1000 back to 0.
  EXPECT_EQ(balanceOf("A") + balanceOf("B"), 0);
  // Back to paid on a trashed wallet: refused, nothing changed.
  ASSERT_TRUE(wallets->deleteWalletCascade("B", "u"));
  e.status = "paid";
  // The whole amount is put on the trashed wallet. The edit must fail as a unit: had the status
  // been written before the wallet check, the expense would read as paid with no leg behind it.
  e.legs = QList<WalletLeg>{{"B", 1000}};
  EXPECT_FALSE(expenses->edit(*id, "u", e));
  EXPECT_EQ(expenses->get(*id)->status(), QString("due"));
}

TEST_F(ExpenseRepoTest, TrashAndRestoreBringBackTheSameLegRows) {
  const auto id = expenses->add("u", 1000, "biz", std::nullopt, day(2024, 3, 5), std::nullopt,
                                QList<WalletLeg>{{"A", 600}, {"B", 400}}, std::nullopt, std::nullopt, std::nullopt);
  const QStringList legs = legIds(*id);
  ASSERT_TRUE(expenses->trash(*id, "u"));
  // Counted after the first trash, so the comparison below covers the second one alone. A repeated
  // trash is refused and must queue nothing more for sync.
  const qint64 queued = totalOutbox();
  EXPECT_FALSE(expenses->trash(*id, "u"));
  EXPECT_EQ(totalOutbox(), queued);
  EXPECT_TRUE(legIds(*id).isEmpty());
  ASSERT_TRUE(expenses->restore(*id, "u"));
  EXPECT_EQ(legIds(*id), legs);
  // This count includes trashed rows. Two in all means that restore revived the original legs and
  // did not insert copies beside them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 2);
  // A wallet trashed meanwhile keeps the expense in the trash.
  ASSERT_TRUE(expenses->trash(*id, "u"));
  ASSERT_TRUE(wallets->deleteWalletCascade("B", "u"));
  // Wallet A could take its 600 back, but B cannot take its 400. Restore is all or nothing, so the
  // expense stays in the trash and not half paid.
  EXPECT_FALSE(expenses->restore(*id, "u"));
  EXPECT_TRUE(expenses->get(*id)->deletedAt());
}

// A derived expense takes its id from the record that caused it, so a second booking for the same
// source meets the first. The cases go through what blocks a booking: a live row, a zero amount, a
// tombstone and a trashed row.
TEST_F(ExpenseRepoTest, DerivedExpensesAreWrittenOnce) {
  const auto first = expenses->addStockLoss("u", 500, "biz", std::nullopt, day(2024, 3, 5), "m1", QString("Rice"));
  // The id follows from m1 alone, with no random part, which is what lets the repeat below be
  // recognised.
  ASSERT_EQ(first, stockLossExpenseIdFor("m1"));
  const qint64 queued = totalOutbox();
  EXPECT_FALSE(expenses->addStockLoss("u", 500, "biz", std::nullopt, day(2024, 3, 5), "m1", QString("Rice")));
  EXPECT_EQ(totalOutbox(), queued);
  EXPECT_FALSE(expenses->addLoanLoss("u", 0, "biz", std::nullopt, day(2024, 3, 5), std::nullopt, "l1"));
  // Leaves only a tombstone for the id, with no expense row. The booking must still be refused, or
  // a row deleted for good would come back.
  db->connection().run("INSERT INTO deleted_rows (id, business_id, table_name, row_id) VALUES ('t', 'biz', 'expenses', ?)",
                       khataLossExpenseIdFor("s1"));
  EXPECT_FALSE(expenses->addKhataLoss("u", 500, "biz", std::nullopt, day(2024, 3, 5), "s1", std::nullopt));
  ASSERT_TRUE(expenses->trash(*first, "u", false));
  // A trashed row still holds its id. The repeat neither adds a row nor revives the old one, so
  // the user's delete stands.
  EXPECT_FALSE(expenses->addStockLoss("u", 500, "biz", std::nullopt, day(2024, 3, 5), "m1", std::nullopt));
  EXPECT_TRUE(expenses->get(*first)->deletedAt());
  const auto pay = expenses->addWrittenPayKharcha("u", 700, "biz", std::nullopt, "emp", day(2024, 3, 5), std::nullopt, "p1");
  // Reads the after-image from the edit log, where the note that was not given must read as null.
  const auto log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE row_id = ?", *pay));
  EXPECT_TRUE(log.isNull("note"));
  EXPECT_EQ(expenses->get(*pay)->employeeId(), QString("emp"));
}

TEST_F(ExpenseRepoTest, HealRecreatesLegsWhenTheWalletComesBack) {
  const auto one = expenses->add("u", 800, "biz", std::nullopt, day(2024, 3, 5), std::nullopt,
                                 QList<WalletLeg>{{"B", 800}}, std::nullopt, std::nullopt, std::nullopt);
  const QStringList legs = legIds(*one);
  ASSERT_TRUE(wallets->deleteWalletCascade("B", "u"));
  // The leg is lost otherwise (say, trashed by hand with the wallet later restored plainly).
  db->connection().run("UPDATE wallet_transactions SET deleted_at = 1 WHERE source_id = ?", *one);
  // Healing is handed to the wallet restore as a callback. Without it the restore would have no
  // path to the expense repository, which knows what the leg of each expense should be.
  WalletHeal heal = [this](const QString& w, const QString& a) { expenses->healExpenseLegsForWallet(w, a); };
  wallets->restoreWallet("B", "u", heal);
  // The leg returns under its old id, so wherever rows meet by id it is the same debit and not a
  // second one. The 800 is out of B again.
  EXPECT_EQ(legIds(*one), legs);
  EXPECT_EQ(balanceOf("B"), -800);
}

class RecurringTest : public ExpenseRepoTest {
 protected:
  void SetUp() override {
    ExpenseRepoTest::SetUp();
    // Booking is done for the business owner only, so the business row must exist and name u as
    // its owner.
    db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', "
                         "'u', 0, 0)");
    db->setCursor("recurring_expenses", QDateTime::currentDateTime());
    db->setCursor("expenses", QDateTime::currentDateTime());
    repo = std::make_unique<RecurringExpenseRepo>(*db);
  }
  // Sets the clock to 09:00 local time on the given day; the booking tests move through time by
  // calling it again.
  void setToday(int y, int m, int d) { clock.setNow(QDateTime(QDate(y, m, d), QTime(9, 0)).toMSecsSinceEpoch()); }
  std::unique_ptr<RecurringExpenseRepo> repo;
};

TEST_F(RecurringTest, DueDates) {
  using R = RecurringExpenseRepo;
  // The month is given for yearly rows and the weekday for weekly ones, where 1 is Monday.
  struct Case {
    int day;
    const char* freq;
    QDate today;
    std::optional<int> month, weekday;
    QDate want;
  };
  // A day the month lacks falls back to its last day: 31 gives 28 February 2023. A day already
  // past moves on a period: the 5th, asked on 15 February, gives 5 March. Today itself still
  // counts: Monday 4 March is due the same day, while Tuesday 5 March waits until the 11th.
  const Case cases[] = {
      {31, "monthly", QDate(2023, 3, 15), {}, {}, QDate(2023, 3, 31)},
      {31, "monthly", QDate(2023, 2, 15), {}, {}, QDate(2023, 2, 28)},
      {5, "monthly", QDate(2023, 2, 15), {}, {}, QDate(2023, 3, 5)},
      {29, "yearly", QDate(2023, 1, 10), 2, {}, QDate(2023, 2, 28)},
      {29, "yearly", QDate(2024, 1, 10), 2, {}, QDate(2024, 2, 29)},
      {1, "weekly", QDate(2024, 3, 4), {}, 1, QDate(2024, 3, 4)},
      {1, "weekly", QDate(2024, 3, 5), {}, 1, QDate(2024, 3, 11)},
      {1, "daily", QDate(2024, 3, 5), {}, {}, QDate(2024, 3, 5)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(R::firstDue(c.day, QString(c.freq), QDateTime(c.today, QTime(9, 0)), c.month, c.weekday), c.want)
        << c.freq << " " << c.day;
  // A missing frequency is read as monthly. The period text goes into the id of the booked
  // expense, so a change of its format would give a period already booked a new id.
  EXPECT_EQ(R::periodOf(std::nullopt, QDate(2024, 3, 5)), "2024-03");
  EXPECT_EQ(R::periodOf(QString("weekly"), QDate(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(R::periodOf(QString("yearly"), QDate(2024, 3, 5)), "2024");
  // A month past 12 rolls into the next year: month 13 of 2023 is January 2024.
  EXPECT_EQ(R::dueDateFor(2023, 13, 31), QDate(2024, 1, 31));
}

TEST_F(RecurringTest, MonthlyStepsRestartFromTheTemplateDay) {
  setToday(2023, 2, 15);
  RecurringTemplate t{1000, std::nullopt, 31, QString("monthly"), "Rent", std::nullopt, std::nullopt, QString("A"), std::nullopt};
  const auto id = repo->create("u", "biz", t);
  const auto row = repo->get(*id);
  EXPECT_EQ(row->nextDueDate().date(), QDate(2023, 2, 28));
  // The step starts again from the template's day 31, not from the 28 that February forced.
  // Stepping from the previous date would stay on the 28th for good; this way it gives 31 March
  // and then 30 April.
  EXPECT_EQ(RecurringExpenseRepo::step(*row, QDate(2023, 2, 28)), QDate(2023, 3, 31));
  EXPECT_EQ(RecurringExpenseRepo::step(*row, QDate(2023, 3, 31)), QDate(2023, 4, 30));
}

TEST_F(RecurringTest, BookingCatchesUpTwelvePeriodsOnce) {
  setToday(2024, 1, 1);
  RecurringTemplate t{250, std::nullopt, 1, QString("daily"), "  Tea  ", std::nullopt, QString("office"), QString("A"),
                      std::nullopt};
  const auto id = repo->create("u", "biz", t);
  setToday(2024, 2, 9);  // 40 days later
  const auto r = repo->materialize("biz", "u");
  // From 1 January to 9 February 40 daily periods are due, but one run books 12 at most here: 12
  // times 250 is the 3000 taken from A.
  ASSERT_EQ(r.created.size(), 12);
  EXPECT_EQ(r.created.first().label, "Tea");
  // The next due date moves past today, not just past the booked periods. The other 28 are thereby
  // given up, and the second run finds nothing to do.
  EXPECT_EQ(repo->get(*id)->nextDueDate().date(), QDate(2024, 2, 10));
  EXPECT_EQ(balanceOf("A"), -3000);
  EXPECT_TRUE(repo->materialize("biz", "u").created.isEmpty());
  // Not the owner: nothing.
  EXPECT_TRUE(repo->materialize("biz", "someone").created.isEmpty());
}

TEST_F(RecurringTest, TwoDevicesBookingOnePeriodDebitTheWalletOnce) {
  setToday(2024, 3, 1);
  RecurringTemplate t{900, std::nullopt, 1, QString("monthly"), "Rent", std::nullopt, std::nullopt, QString("A"), std::nullopt};
  const auto id = repo->create("u", "biz", t);
  repo->materialize("biz", "u");
  const auto legs = query::queryMapped<QString>(db->connection(), "SELECT id FROM wallet_transactions WHERE business_id = ?",
                                                [](const sqlite::Statement& s) { return s.text(0); }, QString("biz"));
  ASSERT_EQ(legs.size(), 1);
  // The other device books the same period: its expense and leg ids are the same, so
  // after sync the rows meet as one (an upsert by id), never as a second debit.
  const QString expenseId = recurringExpenseIdFor(*id, "2024-03");
  // The date in the leg id is the due day at midnight, not the 09:00 of the booking. With the
  // booking time in it, devices that book at different hours would derive different ids.
  EXPECT_EQ(legs.first(), derivedLegId("expense", expenseId,
                                       legGenFor(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "out", {{"A", 900}}), "A"));
  EXPECT_EQ(balanceOf("A"), -900);
}

TEST_F(RecurringTest, WalletFallbackAndSkips) {
  setToday(2024, 3, 1);
  // An archived wallet cannot pay, and the business has no cash wallet yet to step in.
  db->connection().run("UPDATE wallets SET is_archived = 1 WHERE id = 'A'");
  RecurringTemplate t{900, std::nullopt, 1, QString("monthly"), "Rent", std::nullopt, std::nullopt, QString("A"), std::nullopt};
  const auto id = repo->create("u", "biz", t);
  auto r = repo->materialize("biz", "u");
  EXPECT_EQ(r.skippedLabels, QStringList{"Rent"});
  // A skipped period keeps its due date. Moving it on would lose the March rent, which is booked
  // below once a wallet can pay.
  EXPECT_EQ(repo->get(*id)->nextDueDate().date(), QDate(2024, 3, 1));
  db->setCursor("wallets", QDateTime::currentDateTime());
  ASSERT_TRUE(wallets->ensureCashWallet("biz", "u"));
  r = repo->materialize("biz", "u");
  ASSERT_EQ(r.created.size(), 1);
  // The template still names A, but the debit lands on the cash wallet.
  EXPECT_EQ(balanceOf(cashWalletIdFor("biz")), -900);
}

}  // namespace
}  // namespace qirvane
