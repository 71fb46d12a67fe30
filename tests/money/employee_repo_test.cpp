// Staff pay records (legs, salary expenses, the older-dues rule), the edit that
// replaces a record in one transaction, attendance tallies, automatic salary and the
// employee cascade.
#include "money_fixture.h"

#include "core/repos/employee_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"

namespace qirvane {
namespace {

// Sets up a business "biz" owned by "u" with two bank wallets, A and B. The balance checks read as
// plain sums of the movements a test makes, with money out counted as negative.
class EmployeeRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', "
                         "'u', 0, 0)");
    // These tables must count as pulled before the repositories are used; without a cursor on
    // expense_categories, for one, seeding the categories writes nothing.
    for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"})
      db->setCursor(t, QDateTime::currentDateTime());
    wallets = std::make_unique<WalletRepo>(*db);
    repo = std::make_unique<EmployeeRepo>(*db);
    addBankWalletsAB(*wallets);
  }
  // Writes the row straight into the table, past the repository, and applies extra as raw SQL
  // assignments for columns the insert leaves out. The returned employee is a copy read at that
  // moment, so later changes to the row do not show in it.
  db::Employee employee(const QString& id, const QString& kind = "monthly", qint64 salary = 30000,
                        const QString& extra = {}) {
    db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, created_at, updated_at) "
                         "VALUES (?, 'biz', ?, ?, ?, 0, 0)",
                         id, "Emp " + id, kind, salary);
    if (!extra.isEmpty()) db->connection().exec("UPDATE employees SET " + extra + " WHERE id = '" + id + "'");
    return *repo->getEmployee(id);
  }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<EmployeeRepo> repo;
};

TEST_F(EmployeeRepoTest, DuesWriteTheirExpenseUnderTheSalaryCategory) {
  struct Case {
    const char* salaryKind;
    EmployeeTxnKind kind;
    const char* categoryKey;
  };
  // The category depends on both the pay record's kind and the employee's salary kind: a salary
  // due goes to "salary" for a monthly employee but to "salary_dihari" for a daily one, while a
  // bonus has its own category.
  const Case cases[] = {{"monthly", EmployeeTxnKind::salaryDue, "salary"},
                        {"daily", EmployeeTxnKind::salaryDue, "salary_dihari"},
                        {"monthly", EmployeeTxnKind::bonusDue, "salary_bonus"}};
  int n = 0;
  for (const auto& c : cases) {
    const auto e = employee(QString("e%1").arg(n++), c.salaryKind);
    const auto id = repo->addTxn("u", 10000, "biz", e, c.kind, day(2024, 3, 5));
    ASSERT_TRUE(id);
    const auto txn = repo->getTxn(*id);
    ASSERT_TRUE(txn->expenseId());
    // The expense id is computed from the record's id, so a record can be matched to its expense
    // from its own id alone.
    EXPECT_EQ(*txn->expenseId(), salaryDueExpenseIdFor(*id));
    const auto expense = repo->expenses().get(*txn->expenseId());
    EXPECT_EQ(expense->amountPaisa(), 10000);
    EXPECT_EQ(expense->categoryId(), expCatIdFor("biz", c.categoryKey)) << c.categoryKey;
  }
  const auto e = employee("plain");
  AddTxnArgs noMint;
  // With this off the due is stored without an expense, which is the state
  // OlderDuesAreBookedWhenPaid starts from.
  noMint.mintDueKharcha = false;
  EXPECT_FALSE(repo->getTxn(*repo->addTxn("u", 100, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 5), noMint))
                   ->expenseId());
}

TEST_F(EmployeeRepoTest, LegsAndSigns) {
  const auto e = employee("e");
  AddTxnArgs split;
  // The record names one wallet even when several legs pay: here B, whose 3000 is more than A's
  // 2000. Both wallets still move, by 5000 in total.
  split.legs = {{"B", 3000}, {"A", 2000}};
  const auto advance = repo->addTxn("u", 5000, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), split);
  EXPECT_EQ(repo->getTxn(*advance)->walletId(), QString("B"));
  EXPECT_EQ(balanceOf("A") + balanceOf("B"), -5000);
  AddTxnArgs even;
  // With equal legs the record names A although B is listed first, so the first leg does not
  // simply win a tie.
  even.legs = {{"B", 2500}, {"A", 2500}};
  EXPECT_EQ(repo->getTxn(*repo->addTxn("u", 5000, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), even))->walletId(),
            QString("A"));
  AddTxnArgs one;
  // The same leg is used for two kinds. A fine moves no money, so the leg is ignored and no wallet
  // row is written; money received writes one movement with direction "in".
  one.legs = {{"A", 700}};
  const auto fine = repo->addTxn("u", 700, "biz", e, EmployeeTxnKind::fine, day(2024, 3, 5), one);
  EXPECT_FALSE(repo->getTxn(*fine)->walletId());
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ?", *fine), 0);
  const auto received = repo->addTxn("u", 700, "biz", e, EmployeeTxnKind::received, day(2024, 3, 5), one);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND direction = 'in'", *received), 1);
  // The sign rule depends on the kind: an adjustment may be negative, an advance may not. A fine
  // of zero is refused too, and refusal means an empty result, not an exception.
  EXPECT_TRUE(repo->addTxn("u", -2000, "biz", e, EmployeeTxnKind::adjust, day(2024, 3, 5)));
  EXPECT_FALSE(repo->addTxn("u", -2000, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5)));
  EXPECT_FALSE(repo->addTxn("u", 0, "biz", e, EmployeeTxnKind::fine, day(2024, 3, 5)));
}

TEST_F(EmployeeRepoTest, OlderDuesAreBookedWhenPaid) {
  const auto e = employee("e");
  AddTxnArgs noMint;
  noMint.mintDueKharcha = false;
  // This due of 30000 has no expense yet, so the payments have to book the cost, up to that
  // amount. The first payment books its full 20000, the second books 10000 of its 15000 because
  // 30000 - 20000 = 10000 is left, and the third books nothing and carries no expense id.
  repo->addTxn("u", 30000, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 1), noMint);
  AddTxnArgs pay;
  pay.legs = {{"A", 20000}};
  const auto first = repo->addTxn("u", 20000, "biz", e, EmployeeTxnKind::salaryPaid, day(2024, 3, 2), pay);
  EXPECT_EQ(repo->expenses().get(*repo->getTxn(*first)->expenseId())->amountPaisa(), 20000);
  // The legs are replaced together with the amount, since legs that do not add up to it make the
  // call throw.
  pay.legs = {{"A", 15000}};
  const auto second = repo->addTxn("u", 15000, "biz", e, EmployeeTxnKind::salaryPaid, day(2024, 3, 3), pay);
  EXPECT_EQ(repo->expenses().get(*repo->getTxn(*second)->expenseId())->amountPaisa(), 10000);
  const auto third = repo->addTxn("u", 15000, "biz", e, EmployeeTxnKind::salaryPaid, day(2024, 3, 4), pay);
  EXPECT_FALSE(repo->getTxn(*third)->expenseId());
}

TEST_F(EmployeeRepoTest, EditReplacesTheRecord) {
  const auto e = employee("e");
  AddTxnArgs pay;
  pay.legs = {{"A", 5000}};
  const auto id = repo->addTxn("u", 5000, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), pay);
  // An edit trashes the old record and writes a new one under a new id. The wallets show both
  // halves: A returns from -5000 to 0 and B goes to -6000.
  const auto newId = repo->editTxn("u", 6000, e, QString("more"), day(2024, 3, 6), *repo->getTxn(*id),
                                   std::nullopt, {{"B", 6000}});
  ASSERT_TRUE(newId);
  EXPECT_NE(*newId, *id);
  EXPECT_TRUE(repo->getTxn(*id)->deletedAt());
  EXPECT_EQ(balanceOf("A"), 0);
  EXPECT_EQ(balanceOf("B"), -6000);
  // Into a kind that refuses the amount: nothing changes.
  EXPECT_FALSE(repo->editTxn("u", -100, e, std::nullopt, day(2024, 3, 6), *repo->getTxn(*newId), EmployeeTxnKind::advance));
  EXPECT_FALSE(repo->getTxn(*newId)->deletedAt());
}

TEST_F(EmployeeRepoTest, AFailedReplacementLeavesTheOldRecordLive) {
  const auto e = employee("e");
  AddTxnArgs pay;
  pay.legs = {{"A", 5000}};
  const auto id = repo->addTxn("u", 5000, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), pay);
  const qint64 outbox = totalOutbox();
  struct Case {
    const char* name;
    QList<WalletLeg> legs;
    bool throws;
  };
  // The two failures surface differently. Legs of 100 against an amount of 6000 throw an
  // ArgumentError, while a leg on a wallet id that is neither A nor B gives an empty result. The
  // old record has to survive both.
  const Case cases[] = {
      {"legs that do not add up", {{"B", 100}}, true},
      {"a trashed wallet", {{"gone", 6000}}, false},
  };
  for (const auto& c : cases) {
    if (c.throws) {
      EXPECT_THROW(repo->editTxn("u", 6000, e, std::nullopt, day(2024, 3, 6), *repo->getTxn(*id), std::nullopt, c.legs),
                   ArgumentError)
          << c.name;
    } else {
      EXPECT_FALSE(repo->editTxn("u", 6000, e, std::nullopt, day(2024, 3, 6), *repo->getTxn(*id), std::nullopt, c.legs))
          << c.name;
    }
    EXPECT_FALSE(repo->getTxn(*id)->deletedAt()) << c.name;
    EXPECT_EQ(balanceOf("A"), -5000) << c.name;
    // The count includes trashed rows, so 1 shows that the replacement was never kept, not even as
    // a trashed record.
    EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 1) << c.name;
    EXPECT_EQ(totalOutbox(), outbox) << c.name;
  }
}

TEST_F(EmployeeRepoTest, DeleteAndRestoreRecord) {
  const auto e = employee("e");
  const auto id = repo->addTxn("u", 10000, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 5));
  const auto expenseId = *repo->getTxn(*id)->expenseId();
  repo->deleteTxn(*repo->getTxn(*id), "u");
  EXPECT_TRUE(repo->getTxn(*id)->deletedAt());
  EXPECT_TRUE(repo->expenses().get(expenseId)->deletedAt());
  const qint64 outbox = totalOutbox();
  // Deleting a record that is already trashed must queue nothing more, so the outbox total is
  // compared before and after. The record is read again first, so the call sees its trashed state.
  repo->deleteTxn(*repo->getTxn(*id), "u");
  EXPECT_EQ(totalOutbox(), outbox);
  EXPECT_TRUE(repo->restoreTxn(*repo->getTxn(*id), "u"));
  EXPECT_FALSE(repo->getTxn(*id)->deletedAt());
  EXPECT_FALSE(repo->expenses().get(expenseId)->deletedAt());
}

// A restore is one action with its checks read inside it: a failure at its last step
// leaves every row as it was, not an employee or person back without his records.
TEST_F(EmployeeRepoTest, ARestoreThatFailsPartWayLeavesNothingBehind) {
  const auto e = employee("e");
  // The setup gives the restores something in each table they touch: an advance with a wallet
  // movement, a due with an expense, an attendance day, and a loan with a movement on the other
  // wallet.
  AddTxnArgs pay;
  pay.legs = {{"A", 500}};
  const auto advance = repo->addTxn("u", 500, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), pay);
  const auto due = repo->addTxn("u", 10000, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 5));
  repo->markDay("u", day(2024, 3, 5), e, {"present", {}, {}, {}, {}, {}, {}});
  LoanRepo loans(*db);
  // The fixture's SetUp does not set cursors for the loan tables, so they are marked as pulled
  // here before the loan repository writes.
  db->setCursor("loan_people", QDateTime::currentDateTime());
  db->setCursor("loan_txns", QDateTime::currentDateTime());
  const QString person = loans.createPerson("u", "biz", "Bilal");
  LoanTxnArgs lent;
  lent.legs = {{"B", 700}};
  const auto line = loans.addTxn("u", 700, "biz", "given", *loans.getPerson(person), day(2024, 3, 5), lent);
  ASSERT_TRUE(advance && due && line);
  clock.advance(2000);
  repo->deleteEmployee(*repo->getEmployee("e"), "u");
  loans.deletePerson(*loans.getPerson(person), "u");
  clock.advance(2000);
  const qint64 outbox = totalOutbox();
  struct Case {
    const char* what;
    const char* trigger;  // fails the restore's last step
    std::function<void()> restore;
  };
  const Case cases[] = {
      {"employee", "BEFORE UPDATE ON employee_attendance", [&] { (void)repo->restoreEmployee("e", "u"); }},
      {"pay record", "BEFORE UPDATE ON expenses", [&] { (void)repo->restoreTxn(*repo->getTxn(*due), "u"); }},
      {"loan person", "BEFORE INSERT ON edit_logs WHEN NEW.table_name = 'loan_people'",
       [&] { (void)loans.restorePerson(person, "u"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RAISE(ABORT) undoes only the statement that fired the trigger. Whatever the restore wrote
    // before that goes away only if the repository rolls back its whole transaction, which is what
    // the checks below prove.
    db->connection().exec(QStringLiteral("CREATE TEMP TRIGGER boom ") + c.trigger +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    EXPECT_ANY_THROW(c.restore());
    // The trigger has to go before the next case, which creates one with the same name, and before
    // the final restores, which must succeed.
    db->connection().exec(QStringLiteral("DROP TRIGGER boom"));
    // The same rows are checked after each case, including those the failed restore had no
    // business with, so a change that leaks into another record is caught as well.
    EXPECT_TRUE(repo->getEmployee("e")->deletedAt());
    EXPECT_TRUE(repo->getTxn(*advance)->deletedAt());
    EXPECT_TRUE(repo->getTxn(*due)->deletedAt());
    EXPECT_TRUE(repo->expenses().get(*repo->getTxn(*due)->expenseId())->deletedAt());
    EXPECT_TRUE(loans.getPerson(person)->deletedAt());
    EXPECT_TRUE(loans.getTxn(*line)->deletedAt());
    // Trashed records do not count towards a balance. If the advance's movement had come back
    // alone, A would stand at -500 here.
    EXPECT_EQ(balanceOf("A"), 0);
    EXPECT_EQ(balanceOf("B"), 0);
    EXPECT_EQ(totalOutbox(), outbox);
  }
  // Without the failure each comes back whole.
  EXPECT_TRUE(repo->restoreEmployee("e", "u"));
  EXPECT_TRUE(loans.restorePerson(person, "u"));
  EXPECT_FALSE(repo->getTxn(*due)->deletedAt());
  EXPECT_FALSE(loans.getTxn(*line)->deletedAt());
  EXPECT_EQ(balanceOf("A"), -500);
  EXPECT_EQ(balanceOf("B"), -700);
}

// An edit of an employee whose row is gone is refused, not passed off as saved.
TEST_F(EmployeeRepoTest, AnEditOfAMissingEmployeeIsRefused) {
  const auto e = employee("e");
  db::EmployeesCompanion changes;
  changes.showKhata = false;
  // The same change is accepted while the row exists, so the later refusal can only come from the
  // missing row.
  EXPECT_TRUE(repo->updateEmployee("u", changes, e).ok());
  db->connection().run("DELETE FROM employees WHERE id = 'e'");
  const qint64 outbox = totalOutbox();
  // The employee passed in is still the copy read before the deletion and looks valid, so the
  // repository has to check the table itself. An update that matched no row must come back as
  // "not_found" and queue nothing.
  const WriteResult missing = repo->updateEmployee("u", changes, e);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.refusal(), "not_found");
  EXPECT_FALSE(repo->setWeekOffs("u", {5}, e).ok());
  EXPECT_EQ(totalOutbox(), outbox);
}

TEST_F(EmployeeRepoTest, AttendanceTally) {
  const auto e = employee("e");
  // In these positional values the fifth is the worked minutes and the sixth the overtime minutes.
  // The status "odd" counts as neither present, half nor absent, but its minutes still do: 480 +
  // 60 = 540.
  repo->markDay("u", day(2024, 3, 1), e, {"present", {}, {}, {}, 480, {}, {}});
  repo->markDay("u", day(2024, 3, 2), e, {"half", {}, {}, {}, {}, 30, {}});
  repo->markDay("u", day(2024, 3, 3), e, {"odd", {}, {}, {}, 60, {}, {}});
  repo->markDay("u", day(2024, 3, 4), e, {"absent", {}, {}, {}, {}, {}, {}});
  // Clearing the day takes the "absent" mark back, which is why the tally shows no absence.
  repo->clearDay("u", day(2024, 3, 4), e);
  const auto t = repo->tallyFor("e", QDate(2024, 3, 1), QDate(2024, 3, 4));
  EXPECT_EQ(t.present, 1);
  EXPECT_EQ(t.half, 1);
  EXPECT_EQ(t.absent, 0);
  EXPECT_EQ(t.workedMinutes, 540);
  EXPECT_EQ(t.overtimeMinutes, 30);
  // Both ends of the range are included, so a range of a single day still finds that day.
  EXPECT_EQ(repo->tallyFor("e", QDate(2024, 3, 2), QDate(2024, 3, 2)).half, 1);
}

TEST_F(EmployeeRepoTest, AutoSalaryPostsEachDuePeriodOnce) {
  // Which periods are due depends on the current time, so the clock is fixed before anything is
  // posted.
  clock.setNow(QDateTime(QDate(2024, 4, 30), QTime(9, 0)).toMSecsSinceEpoch());
  const auto monthly = employee("m", "monthly", 30000,
                                "auto_add = 1, pay_day = 31, joining_date = " +
                                    QString::number(toUnixSeconds(QDateTime(QDate(2024, 2, 15), QTime(0, 0)))));
  (void)monthly;
  auto r = repo->postAutoSalary("biz", "u");
  ASSERT_EQ(r.created.size(), 1);  // March, due 30 April; February began before the start
  const auto txn = repo->getTxn(r.created.first().txnId);
  EXPECT_EQ(txn->txDate().date(), QDate(2024, 4, 30));
  EXPECT_EQ(txn->periodStart()->date(), QDate(2024, 3, 1));
  // The id is built from the employee and the start of the period, so a second run meets the same
  // id instead of posting March again.
  EXPECT_EQ(txn->id(), autoSalaryIdFor("m", QDate(2024, 3, 1)));
  EXPECT_TRUE(txn->auto_());
  EXPECT_EQ(Payload::parse(*txn->basisJson()).str("kind"), "monthly");
  EXPECT_TRUE(repo->postAutoSalary("biz", "u").created.isEmpty());
  // Trashing the record does not free its period: the next run still creates nothing, so a salary
  // the owner removed does not return.
  repo->deleteTxn(*txn, "u");
  EXPECT_TRUE(repo->postAutoSalary("biz", "u").created.isEmpty());
  EXPECT_TRUE(repo->postAutoSalary("biz", "staff").created.isEmpty());
}

TEST_F(EmployeeRepoTest, AutoSalaryDailyNeedsAttendance) {
  clock.setNow(QDateTime(QDate(2024, 4, 30), QTime(9, 0)).toMSecsSinceEpoch());
  const auto daily = employee("d", "daily", 1000,
                              "auto_add = 1, joining_date = " +
                                  QString::number(toUnixSeconds(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))));
  // A daily salary is posted per day and needs a "present" mark. Here 29 April earns one day's
  // 1000, while the day marked absent earns nothing.
  repo->markDay("u", day(2024, 4, 29), daily, {"present", {}, {}, {}, {}, {}, {}});
  repo->markDay("u", day(2024, 4, 28), daily, {"absent", {}, {}, {}, {}, {}, {}});
  const auto r = repo->postAutoSalary("biz", "u");
  ASSERT_EQ(r.created.size(), 1);
  EXPECT_EQ(r.created.first().amountPaisa, 1000);
  // The employee joined on 1 January, yet only 11 days are reported as skipped, so the run looks
  // back over a limited stretch and not to the joining date. The name is listed once, however many
  // of his days were skipped.
  EXPECT_EQ(r.skipped.size(), 11);
  EXPECT_EQ(r.skippedNames, QStringList{"Emp d"});
}

TEST_F(EmployeeRepoTest, EmployeeCascade) {
  const auto e = employee("e");
  AddTxnArgs pay;
  pay.legs = {{"A", 500}};
  const auto a = repo->addTxn("u", 500, "biz", e, EmployeeTxnKind::advance, day(2024, 3, 5), pay);
  const auto due = repo->addTxn("u", 10000, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 5));
  const auto gone = repo->addTxn("u", 200, "biz", e, EmployeeTxnKind::fine, day(2024, 3, 5));
  // The fine is trashed on its own before the employee is, and the clock then moves on so the two
  // deletions carry different times. The restore below has to leave this record in the trash while
  // it brings back those that went with the employee.
  repo->deleteTxn(*repo->getTxn(*gone), "u");
  clock.advance(2000);
  repo->markDay("u", day(2024, 3, 5), e, {"present", {}, {}, {}, {}, {}, {}});
  repo->deleteEmployee(*repo->getEmployee("e"), "u");
  const auto log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE row_id = ? AND action = 'delete'", QString("e")));
  EXPECT_EQ(log.i64("lines"), 3);
  EXPECT_EQ(balanceOf("A"), 0);
  // The due's expense goes to the trash with it, and the restore below has to bring both back,
  // together with the wallet movement and the attendance day.
  EXPECT_TRUE(repo->expenses().get(*repo->getTxn(*due)->expenseId())->deletedAt());
  EXPECT_TRUE(repo->restoreEmployee("e", "u"));
  EXPECT_FALSE(repo->getTxn(*a)->deletedAt());
  EXPECT_FALSE(repo->getTxn(*due)->deletedAt());
  EXPECT_TRUE(repo->getTxn(*gone)->deletedAt());
  EXPECT_EQ(balanceOf("A"), -500);
  EXPECT_FALSE(repo->expenses().get(*repo->getTxn(*due)->expenseId())->deletedAt());
  EXPECT_TRUE(repo->dayFor("e", day(2024, 3, 5)));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(EmployeeRepoTest, CreateWithOpeningAndProfiles) {
  NewEmployee e;
  e.name = "Asif";
  // A non-zero opening amount becomes a pay record of kind "opening" with its sign kept; zero
  // writes no record at all, as the second employee shows.
  e.openingPaisa = -5000;
  e.joiningDate = QDateTime(QDate(2024, 2, 3), QTime(14, 30));
  const QString id = repo->createEmployee("u", "biz", e);
  // The joining date keeps the day and drops the time, so 14:30 is stored as midnight.
  EXPECT_EQ(repo->getEmployee(id)->joiningDate()->time(), QTime(0, 0));
  const auto lines = repo->liveTxnsOf(id);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines.first().kind(), "opening");
  EXPECT_EQ(lines.first().amountPaisa(), -5000);
  e.name = "No opening";
  e.openingPaisa = 0;
  EXPECT_TRUE(repo->liveTxnsOf(repo->createEmployee("u", "biz", e)).isEmpty());

  // The id comes from the member's id alone, before any member row exists, and has the length and
  // first dash of a UUID in text form.
  const QString memberId = employeeIdForMember("m1");
  EXPECT_EQ(memberId.size(), 36);
  EXPECT_EQ(memberId[8], QLatin1Char('-'));
  struct Case {
    const char* member;
    const char* json;
    const char* name;
    std::optional<QString> phone;
  };
  // The name falls back step by step: the trimmed "_name" if there is one, then the trimmed phone,
  // so " 0300 " gives "0300", and last the word "Employee". Permissions that cannot be parsed
  // count as having neither and do not stop the profile from being made.
  const Case cases[] = {{"m1", R"({"_phone":" 0300 "})", "0300", QString("0300")},
                        {"m2", "not json", "Employee", std::nullopt},
                        {"m3", R"({"_name":" Bilal "})", "Bilal", std::nullopt}};
  for (const auto& c : cases) {
    db->connection().run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, "
                         "updated_at) VALUES (?, 'biz', ?, 'employee', ?, 0, 0)",
                         QString(c.member), QString("user-") + c.member, QString(c.json));
    const auto member = *query::queryOne<db::BusinessMembersTable>(
        db->connection(), "SELECT * FROM business_members WHERE id = ?", QString(c.member));
    const auto profile = repo->ensureProfileForMember("u", member);
    ASSERT_EQ(profile, employeeIdForMember(c.member));
    EXPECT_EQ(repo->getEmployee(*profile)->name(), c.name);
    EXPECT_EQ(repo->getEmployee(*profile)->phone(), c.phone);
    const qint64 outbox = totalOutbox();
    // A second call finds the profile under its derived id, returns the same id and queues
    // nothing, so it can be repeated freely.
    EXPECT_EQ(repo->ensureProfileForMember("u", member), profile);
    EXPECT_EQ(totalOutbox(), outbox);
  }
}

// A record trashed on its own whose expense was then brought back from the trash: the
// employee's trash takes that expense too, so it stops counting as a cost.
TEST_F(EmployeeRepoTest, TrashingTheEmployeeTakesTheExpenseOfAnEarlierTrashedRecord) {
  const auto e = employee("e");
  const auto due = repo->addTxn("u", 10000, "biz", e, EmployeeTxnKind::salaryDue, day(2024, 3, 5));
  const QString expenseId = *repo->getTxn(*due)->expenseId();
  repo->deleteTxn(*repo->getTxn(*due), "u");
  // The second restore is tried only if the first returns false. Either way the test needs a live
  // expense whose pay record is still in the trash.
  ASSERT_TRUE(repo->expenses().restoreLeglessKharcha(expenseId, "u") || repo->expenses().restore(expenseId, "u"));
  ASSERT_FALSE(repo->expenses().get(expenseId)->deletedAt());
  clock.advance(2000);
  // The due is already trashed at this point, so a cascade that walked only the live records would
  // miss its expense.
  repo->deleteEmployee(*repo->getEmployee("e"), "u");
  EXPECT_TRUE(repo->expenses().get(expenseId)->deletedAt());
}

}  // namespace
}  // namespace qirvane
