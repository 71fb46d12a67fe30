// The rows of the money writes: accounts and their lines, expenses, staff, loans,
// investors and zakat.
#include "robust/repo_writes.h"

#include "core/repos/employee_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/recurring_expense_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/zakat_repo.h"
#include "core/util/uuid.h"
#include "db/tables/zakat_records.h"

namespace qirvane::test {

namespace {

// Lists the money writes as rows of a table, each pairing a write's name with a function that
// readies the database and hands back the write itself as a closure. The helpers at the top make
// the people, staff, categories and lines the rows start from, and several closures call those
// helpers as the write under test. Records captured by a closure were read during setup, so they
// show the state at that time and not at the moment of the write. The rows share nothing but the
// fixture passed in, and assume that it already knows u1, biz and bankA.
QString person(RepoWritesTest& t) { return t.repo(loanRepoProvider).createPerson(u"u1"_s, u"biz"_s, u"Bilal"_s); }
// A line of the person as the caller read him (read again at the write, a person gone
// meanwhile would be no row at all).
QString loanLine(RepoWritesTest& t, const db::LoanPerson& who) {
  LoanTxnArgs a;
  // The single leg carries the full amount of the line, 50000 against 50000. If one of the two
  // numbers changes, the other has to follow, or the legs no longer add up to the line.
  a.legs = {WalletLeg{u"bankA"_s, 50000}};
  return t.repo(loanRepoProvider).addTxn(u"u1"_s, 50000, u"biz"_s, u"given"_s, who, t.at(11, 10), a).value_or(QString());
}
// Reads the person by id and dereferences the answer unchecked, so it fits setup code, where the
// person has just been created. The addTxn closure takes the overload above instead, with a record
// it already holds.
QString loanLine(RepoWritesTest& t, const QString& personId) { return loanLine(t, *t.repo(loanRepoProvider).getPerson(personId)); }
// Returns the new id straight from the repo. The createInvestor row tests it for emptiness, while
// the other investor rows use it at once to read the investor back.
QString investor(RepoWritesTest& t) {
  InvestorDetails d;
  d.name = u"Hamid"_s;
  d.amountPaisa = 100000;
  return t.repo(investorRepoProvider).createInvestor(u"u1"_s, u"biz"_s, d);
}
QString employee(RepoWritesTest& t) {
  NewEmployee e;
  e.name = u"Kashif"_s;
  e.queueApproval = false;
  return t.repo(employeeRepoProvider).createEmployee(u"u1"_s, u"biz"_s, e);
}
// Takes the employee as a record, so that the addTxn row can write with what it read during setup.
// When the repo gives no value the result is an empty string, which that row turns into false.
QString payLine(RepoWritesTest& t, const db::Employee& who) {
  AddTxnArgs a;
  a.legs = {WalletLeg{u"bankA"_s, 20000}};
  a.queueApproval = false;
  return t.repo(employeeRepoProvider).addTxn(u"u1"_s, 20000, u"biz"_s, who, EmployeeTxnKind::advance, t.at(11, 10), a)
      .value_or(QString());
}
// The lookup is dereferenced without a check, so the employee must exist. The rows call this
// during setup, right after creating him.
QString payLine(RepoWritesTest& t, const QString& employeeId) {
  return payLine(t, *t.repo(employeeRepoProvider).getEmployee(employeeId));
}
// An empty string stands for a category that was not created, and it passes on into whatever the
// caller does next. The name is fixed, so rows that need a second category create it themselves
// under another name.
QString category(RepoWritesTest& t) {
  return t.repo(expenseCategoryRepoProvider).create(u"u1"_s, u"biz"_s, std::nullopt, std::nullopt, u"Wifi"_s).value_or(QString());
}
// Pays 30000 in full from bankA, the one leg matching the amount. The category has to exist first,
// so callers pass an id that came from category.
QString expense(RepoWritesTest& t, const QString& categoryId) {
  return t.repo(expenseRepoProvider).add(u"u1"_s, 30000, u"biz"_s, categoryId, t.at(11, 10), std::nullopt,
                                         QList<WalletLeg>{WalletLeg{u"bankA"_s, 30000}}, u"Bill"_s, std::nullopt, std::nullopt)
      .value_or(QString());
}
// The addManual row uses this as the write itself, while the update, delete and restore rows call
// it in setup to have a line to work on.
QString manualLine(RepoWritesTest& t) {
  return t.repo(walletRepoProvider).addManual(u"u1"_s, 10000, u"biz"_s, u"in"_s, u"Cash in"_s, t.at(11, 10), u"bankA"_s);
}
// Builds the template in memory; nothing is stored until a row passes it to the repo. The edit row
// can therefore build the same template again and change just the amount, so 500000 becomes 550000
// with the day, label and wallet as before.
RecurringTemplate monthlyRent(const QString& categoryId) {
  RecurringTemplate r;
  r.amountPaisa = 500000;
  r.categoryId = categoryId;
  r.dayOfMonth = 5;
  r.label = u"Rent"_s;
  r.walletId = u"bankA"_s;
  return r;
}

// clang-format off
const WriteRow kMoneyRows[] = {
    {"WalletRepo::createWallet", [](RepoWritesTest& t) {
       // The id is made inside the closure, so each run asks for a new wallet and does not repeat
       // an id fixed at setup. The fixture is captured by reference here and in the other rows, so
       // it has to outlive the closure.
       return Readied([&t] { return !t.bank(uuidV7(), u"HBL"_s).isEmpty(); });
     }, WriteRow::alone},
    {"WalletRepo::updateWallet", [](RepoWritesTest& t) {
       // Nothing is readied here, because the wallet being changed is the fixture's own bankA.
       return Readied([&t] {
         WalletUpdate u;
         u.walletId = u"bankA"_s;
         u.actorUserId = u"u1"_s;
         u.kind = u"bank"_s;
         u.name = u"Meezan Bank"_s;
         return t.repo(walletRepoProvider).updateWallet(u);
       });
     }},
    {"WalletRepo::saveOrder", [](RepoWritesTest& t) {
       // Adds a wallet next to bankA, so that the list has more than one entry and reversing it
       // gives an order that differs from the one just read.
       t.bank(uuidV7(), u"HBL"_s);
       QList<db::Wallet> order = t.repo(walletRepoProvider).listWallets(u"biz"_s);
       std::reverse(order.begin(), order.end());
       // The list is captured by value because the local one is gone once the setup function
       // returns. The closing true says only that the call came back without throwing; rows
       // written this way pass on nothing the repo may have answered.
       return Readied([&t, order] { t.repo(walletRepoProvider).saveOrder(order); return true; });
     }},
    {"WalletRepo::trashWallet", [](RepoWritesTest& t) {
       const QString w = t.bank(uuidV7(), u"HBL"_s);
       return Readied([&t, w] { return t.repo(walletRepoProvider).trashWallet(w, u"u1"_s); });
     }},
    {"WalletRepo::deleteWalletCascade", [](RepoWritesTest& t) {
       const QString w = t.bank(uuidV7(), u"HBL"_s);
       // Puts a line of 10000 on the wallet, so that the cascade has something beneath the wallet
       // to act on.
       t.repo(walletRepoProvider).addManual(u"u1"_s, 10000, u"biz"_s, u"in"_s, std::nullopt, t.at(11, 10), w);
       return Readied([&t, w] { return t.repo(walletRepoProvider).deleteWalletCascade(w, u"u1"_s); });
     }},
    {"WalletRepo::restoreWallet", [](RepoWritesTest& t) {
       const QString w = t.bank(uuidV7(), u"HBL"_s);
       // The wallet has to be in the trash before the closure runs, or the restore would have
       // nothing to bring back.
       t.repo(walletRepoProvider).trashWallet(w, u"u1"_s);
       return Readied([&t, w] { return t.repo(walletRepoProvider).restoreWallet(w, u"u1"_s); });
     }},
    {"WalletRepo::addManual", [](RepoWritesTest& t) {
       return Readied([&t] { return !manualLine(t).isEmpty(); });
     }},
    {"WalletRepo::updateTransaction", [](RepoWritesTest& t) {
       const QString tx = manualLine(t);
       return Readied([&t, tx] {
         // The amount goes from 10000 to 15000 and the text changes, while the direction stays
         // "in" and the time is the one the line was made with.
         return t.repo(walletRepoProvider).updateTransaction(u"u1"_s, 15000, u"in"_s, u"Cash in, counted"_s, t.at(11, 10), tx);
       });
     }},
    {"WalletRepo::deleteTransaction", [](RepoWritesTest& t) {
       const QString tx = manualLine(t);
       return Readied([&t, tx] { return t.repo(walletRepoProvider).deleteTransaction(tx, u"u1"_s); });
     }},
    {"WalletRepo::restoreTransaction", [](RepoWritesTest& t) {
       const QString tx = manualLine(t);
       // Deletes through the same repo, so the restore meets the state that a normal delete leaves
       // behind.
       t.repo(walletRepoProvider).deleteTransaction(tx, u"u1"_s);
       return Readied([&t, tx] { return t.repo(walletRepoProvider).restoreTransaction(tx, u"u1"_s); });
     }},
    {"WalletRepo::transferBetween", [](RepoWritesTest& t) {
       const QString w = t.bank(uuidV7(), u"HBL"_s);
       return Readied([&t, w] {
         t.repo(walletRepoProvider).transferBetween(u"u1"_s, 5000, u"biz"_s, u"bankA"_s, std::nullopt, w, t.at(11, 10));
         return true;
       });
     }},
    {"WalletRepo::updateTransfer", [](RepoWritesTest& t) {
       const QString w = t.bank(uuidV7(), u"HBL"_s);
       t.repo(walletRepoProvider).transferBetween(u"u1"_s, 5000, u"biz"_s, u"bankA"_s, std::nullopt, w, t.at(11, 10));
       // Finds the transfer by its line on the new wallet. That wallet was created a moment ago
       // and has taken part in one transfer, so the filter on wallet and source cannot pick up a
       // different one. With a shared wallet such as bankA it could.
       const QString tx = query::scalar<QString>(t.db->connection(), u"SELECT id FROM wallet_transactions WHERE wallet_id = ? AND source = 'transfer'"_s, w);
       return Readied([&t, w, tx] {
         // The amount rises from 5000 to 7000 between the same two wallets, and the transfer is
         // named by the id of its line on w.
         return t.repo(walletRepoProvider).updateTransfer(u"u1"_s, 7000, u"bankA"_s, std::nullopt, w, t.at(11, 10), tx);
       });
     }},
    {"ExpenseRepo::add", [](RepoWritesTest& t) {
       const QString c = category(t);
       return Readied([&t, c] { return !expense(t, c).isEmpty(); });
     }},
    {"ExpenseRepo::edit", [](RepoWritesTest& t) {
       const QString x = expense(t, category(t));
       // Copied out before the closure, which takes the category from this copy and does not read
       // the expense again at the write.
       const db::Expense row = *t.repo(expenseRepoProvider).get(x);
       return Readied([&t, x, row] {
         ExpenseEdit e;
         e.amountPaisa = 35000;
         e.categoryId = row.categoryId();
         e.expenseDate = t.at(11, 10);
         // The leg is raised together with the amount, from 30000 to 35000. Left at 30000 it would
         // fall 5000 short of the expense.
         e.legs = QList<WalletLeg>{WalletLeg{u"bankA"_s, 35000}};
         e.queueApproval = false;
         return t.repo(expenseRepoProvider).edit(x, u"u1"_s, e);
       });
     }},
    {"ExpenseRepo::trash", [](RepoWritesTest& t) {
       const QString x = expense(t, category(t));
       return Readied([&t, x] { return t.repo(expenseRepoProvider).trash(x, u"u1"_s, false); });
     }},
    {"ExpenseRepo::restore", [](RepoWritesTest& t) {
       const QString x = expense(t, category(t));
       // The expense is trashed in setup, so the closure holds the restore alone and its answer is
       // about that step only.
       t.repo(expenseRepoProvider).trash(x, u"u1"_s, false);
       return Readied([&t, x] { return t.repo(expenseRepoProvider).restore(x, u"u1"_s); });
     }},
    {"ExpenseCategoryRepo::create", [](RepoWritesTest& t) {
       const QString parent = category(t);
       // The parent already exists when the closure runs, so the write under test is the child
       // alone, placed beneath a category that may have changed since.
       return Readied([&t, parent] {
         return t.repo(expenseCategoryRepoProvider).create(u"u1"_s, u"biz"_s, std::nullopt, std::nullopt, u"Fibre"_s, parent).has_value();
       });
     }},
    {"ExpenseCategoryRepo::edit", [](RepoWritesTest& t) {
       const QString c = category(t);
       return Readied([&t, c] {
         return t.repo(expenseCategoryRepoProvider).edit(c, u"u1"_s, false, true, std::nullopt, std::nullopt, u"Wifi home"_s, std::nullopt);
       });
     }},
    {"ExpenseCategoryRepo::setHidden", [](RepoWritesTest& t) {
       const QString c = category(t);
       return Readied([&t, c] { return t.repo(expenseCategoryRepoProvider).setHidden(c, true, u"u1"_s); });
     }},
    {"ExpenseCategoryRepo::restore", [](RepoWritesTest& t) {
       const QString c = category(t);
       // Marks the category as deleted with plain SQL and not through the repo, so the statement
       // itself sets just these two columns. The table and column names sit in a string, where the
       // compiler cannot check them against the schema.
       t.db->connection().run(u"UPDATE expense_categories SET deleted_at = 1749600000, deleted_by = 'u1' WHERE id = ?"_s, c);
       return Readied([&t, c] { return t.repo(expenseCategoryRepoProvider).restore(c, u"u1"_s); });
     }},
    {"ExpenseCategoryRepo::reorder", [](RepoWritesTest& t) {
       // A braced list is evaluated from left to right, so ids[0] is the one from category and
       // ids[1] is Gas. The closure sends them as ids[1], ids[0], the reverse of the order they
       // were created in.
       const QStringList ids{category(t), t.repo(expenseCategoryRepoProvider).create(u"u1"_s, u"biz"_s, std::nullopt, std::nullopt, u"Gas"_s).value_or(QString())};
       return Readied([&t, ids] { t.repo(expenseCategoryRepoProvider).reorder({ids[1], ids[0]}); return true; });
     }},
    {"RecurringExpenseRepo::create", [](RepoWritesTest& t) {
       const QString c = category(t);
       return Readied([&t, c] { return t.repo(recurringExpenseRepoProvider).create(u"u1"_s, u"biz"_s, monthlyRent(c)).has_value(); });
     }, WriteRow::alone},
    {"RecurringExpenseRepo::edit", [](RepoWritesTest& t) {
       const QString c = category(t);
       // If the create gives no value, r is an empty string and the failure shows up only when the
       // closure tries to edit it.
       const QString r = t.repo(recurringExpenseRepoProvider).create(u"u1"_s, u"biz"_s, monthlyRent(c)).value_or(QString());
       return Readied([&t, c, r] {
         RecurringTemplate x = monthlyRent(c);
         x.amountPaisa = 550000;
         return t.repo(recurringExpenseRepoProvider).edit(r, u"u1"_s, x);
       });
     }},
    {"RecurringExpenseRepo::setActive", [](RepoWritesTest& t) {
       const QString r = t.repo(recurringExpenseRepoProvider).create(u"u1"_s, u"biz"_s, monthlyRent(category(t))).value_or(QString());
       return Readied([&t, r] { return t.repo(recurringExpenseRepoProvider).setActive(r, false, u"u1"_s); });
     }},
    {"RecurringExpenseRepo::trash", [](RepoWritesTest& t) {
       const QString r = t.repo(recurringExpenseRepoProvider).create(u"u1"_s, u"biz"_s, monthlyRent(category(t))).value_or(QString());
       return Readied([&t, r] { return t.repo(recurringExpenseRepoProvider).trash(r, u"u1"_s); });
     }},
    {"LoanRepo::createPerson", [](RepoWritesTest& t) {
       return Readied([&t] { return !person(t).isEmpty(); });
     }, WriteRow::alone},
    {"LoanRepo::updatePerson", [](RepoWritesTest& t) {
       const db::LoanPerson p = *t.repo(loanRepoProvider).getPerson(person(t));
       return Readied([&t, p] {
         db::LoanPeopleCompanion c;
         // The phone is the one column assigned on the companion. The person goes in beside it as
         // he was read at setup.
         c.phone = u"03001234567"_s;
         t.repo(loanRepoProvider).updatePerson(u"u1"_s, c, Payload(), p);
         return true;
       });
     }},
    {"LoanRepo::deletePerson", [](RepoWritesTest& t) {
       const db::LoanPerson p = *t.repo(loanRepoProvider).getPerson(person(t));
       return Readied([&t, p] { t.repo(loanRepoProvider).deletePerson(p, u"u1"_s); return true; });
     }},
    {"LoanRepo::restorePerson", [](RepoWritesTest& t) {
       const QString id = person(t);
       // The delete takes the whole record while the restore takes an id, so the closure needs to
       // keep the id alone.
       t.repo(loanRepoProvider).deletePerson(*t.repo(loanRepoProvider).getPerson(id), u"u1"_s);
       return Readied([&t, id] { return t.repo(loanRepoProvider).restorePerson(id, u"u1"_s); });
     }},
    {"LoanRepo::addTxn", [](RepoWritesTest& t) {
       const db::LoanPerson who = *t.repo(loanRepoProvider).getPerson(person(t));
       return Readied([&t, who] { return !loanLine(t, who).isEmpty(); });
     }},
    {"LoanRepo::editTxn", [](RepoWritesTest& t) {
       const QString p = person(t);
       const db::LoanTxn old = *t.repo(loanRepoProvider).getTxn(loanLine(t, p));
       // Read after the line was added, so the record is no older than the line that the closure
       // edits.
       const db::LoanPerson who = *t.repo(loanRepoProvider).getPerson(p);
       return Readied([&t, old, who] {
         LoanTxnArgs a;
         // The leg and the amount passed below move together from 50000 to 60000.
         a.legs = {WalletLeg{u"bankA"_s, 60000}};
         return t.repo(loanRepoProvider).editTxn(u"u1"_s, 60000, std::nullopt, who, t.at(11, 10), old, std::nullopt, a).has_value();
       });
     }},
    {"LoanRepo::deleteTxn", [](RepoWritesTest& t) {
       const db::LoanTxn line = *t.repo(loanRepoProvider).getTxn(loanLine(t, person(t)));
       return Readied([&t, line] { t.repo(loanRepoProvider).deleteTxn(line, u"u1"_s); return true; });
     }},
    {"LoanRepo::restoreTxn", [](RepoWritesTest& t) {
       const db::LoanTxn line = *t.repo(loanRepoProvider).getTxn(loanLine(t, person(t)));
       t.repo(loanRepoProvider).deleteTxn(line, u"u1"_s);
       // Fetched again after the delete, because line still holds the state from before it. The
       // lookup has to find deleted lines too, since its answer is dereferenced.
       const db::LoanTxn trashed = *t.repo(loanRepoProvider).getTxn(line.id());
       return Readied([&t, trashed] { return t.repo(loanRepoProvider).restoreTxn(trashed, u"u1"_s); });
     }},
    {"LoanRepo::writeOff", [](RepoWritesTest& t) {
       const QString p = person(t);
       // Called for its effect alone: something must be owed before it can be written off. The
       // person was given 50000 and the closure writes off 50000, which is the whole of it.
       loanLine(t, p);
       const db::LoanPerson who = *t.repo(loanRepoProvider).getPerson(p);
       return Readied([&t, who] {
         return t.repo(loanRepoProvider).writeOff(u"u1"_s, u"biz"_s, std::nullopt, who, 50000, t.at(11, 10)).has_value();
       });
     }},
    {"LoanRepo::setClosed", [](RepoWritesTest& t) {
       // The person is new and has no lines, so no amount is open when he is closed.
       const db::LoanPerson who = *t.repo(loanRepoProvider).getPerson(person(t));
       return Readied([&t, who] { return t.repo(loanRepoProvider).setClosed(who, u"u1"_s, true); });
     }},
    {"InvestorRepo::createInvestor", [](RepoWritesTest& t) {
       return Readied([&t] { return !investor(t).isEmpty(); });
     }, WriteRow::alone},
    {"InvestorRepo::updateInvestor", [](RepoWritesTest& t) {
       const db::Investor row = *t.repo(investorRepoProvider).getInvestor(investor(t));
       return Readied([&t, row] {
         InvestorDetails d;
         // The details start out as a new object, so the name is carried over from the record.
         // Without this line the update would be sent with whatever a new InvestorDetails holds as
         // its name.
         d.name = row.name();
         d.phone = u"03001234567"_s;
         t.repo(investorRepoProvider).updateInvestor(row, d);
         return true;
       });
     }},
    {"InvestorRepo::deleteInvestor", [](RepoWritesTest& t) {
       const db::Investor row = *t.repo(investorRepoProvider).getInvestor(investor(t));
       return Readied([&t, row] { t.repo(investorRepoProvider).deleteInvestor(row, u"u1"_s); return true; });
     }},
    {"InvestorRepo::addTxn", [](RepoWritesTest& t) {
       const db::Investor row = *t.repo(investorRepoProvider).getInvestor(investor(t));
       return Readied([&t, row] {
         return !t.repo(investorRepoProvider).addTxn(u"u1"_s, 50000, u"biz"_s, row, InvestorTxnKind::investIn, t.at(11, 10),
                                                     {WalletLeg{u"bankA"_s, 50000}}).isEmpty();
       });
     }},
    {"InvestorRepo::updateTxn", [](RepoWritesTest& t) {
       const db::Investor row = *t.repo(investorRepoProvider).getInvestor(investor(t));
       const QString tx = t.repo(investorRepoProvider).addTxn(u"u1"_s, 50000, u"biz"_s, row, InvestorTxnKind::investIn, t.at(11, 10),
                                                              {WalletLeg{u"bankA"_s, 50000}});
       // updateTxn wants the whole line and addTxn returned only its id, so the line is read back
       // through the fixture. The closure then raises both amount and leg from 50000 to 60000.
       const db::InvestorTxn line = t.read<db::InvestorTxnsTable>(tx);
       return Readied([&t, row, line] {
         return t.repo(investorRepoProvider).updateTxn(u"u1"_s, 60000, row, InvestorTxnKind::investIn, {WalletLeg{u"bankA"_s, 60000}},
                                                       std::nullopt, t.at(11, 10), line);
       });
     }},
    {"InvestorRepo::deleteTxn", [](RepoWritesTest& t) {
       const db::Investor row = *t.repo(investorRepoProvider).getInvestor(investor(t));
       const QString tx = t.repo(investorRepoProvider).addTxn(u"u1"_s, 50000, u"biz"_s, row, InvestorTxnKind::investIn, t.at(11, 10),
                                                              {WalletLeg{u"bankA"_s, 50000}});
       const db::InvestorTxn line = t.read<db::InvestorTxnsTable>(tx);
       return Readied([&t, row, line] { t.repo(investorRepoProvider).deleteTxn(line, row, u"u1"_s); return true; });
     }},
    {"EmployeeRepo::createEmployee", [](RepoWritesTest& t) {
       return Readied([&t] { return !employee(t).isEmpty(); });
     }, WriteRow::alone},
    {"EmployeeRepo::updateEmployee", [](RepoWritesTest& t) {
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, row] {
         db::EmployeesCompanion c;
         c.phone = u"03001234567"_s;
         return t.repo(employeeRepoProvider).updateEmployee(u"u1"_s, c, row, std::nullopt, false).ok();
       });
     }},
    {"EmployeeRepo::updateEmployeeAs", [](RepoWritesTest& t) {
       // Sends the same phone change as the row before, but through updateEmployeeAs, which is
       // called without the two trailing arguments.
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, row] {
         db::EmployeesCompanion c;
         c.phone = u"03001234567"_s;
         return t.repo(employeeRepoProvider).updateEmployeeAs(u"u1"_s, c, row).ok();
       });
     }},
    {"EmployeeRepo::deleteEmployee", [](RepoWritesTest& t) {
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, row] { t.repo(employeeRepoProvider).deleteEmployee(row, u"u1"_s, false); return true; });
     }},
    {"EmployeeRepo::restoreEmployee", [](RepoWritesTest& t) {
       const QString e = employee(t);
       t.repo(employeeRepoProvider).deleteEmployee(*t.repo(employeeRepoProvider).getEmployee(e), u"u1"_s, false);
       return Readied([&t, e] { return t.repo(employeeRepoProvider).restoreEmployee(e, u"u1"_s); });
     }},
    {"EmployeeRepo::addTxn", [](RepoWritesTest& t) {
       const db::Employee who = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, who] { return !payLine(t, who).isEmpty(); });
     }},
    {"EmployeeRepo::editTxn", [](RepoWritesTest& t) {
       const QString e = employee(t);
       const db::EmployeeTxn line = *t.repo(employeeRepoProvider).getTxn(payLine(t, e));
       // Read once the pay line exists, so the employee and the line that go into the edit belong
       // to the same state.
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(e);
       return Readied([&t, row, line] {
         // The amount and its leg both go from 20000 to 25000, and the time stays the one the line
         // was made with.
         return t.repo(employeeRepoProvider).editTxn(u"u1"_s, 25000, row, std::nullopt, t.at(11, 10), line, std::nullopt,
                                                     {WalletLeg{u"bankA"_s, 25000}}).has_value();
       });
     }},
    {"EmployeeRepo::deleteTxn", [](RepoWritesTest& t) {
       const db::EmployeeTxn line = *t.repo(employeeRepoProvider).getTxn(payLine(t, employee(t)));
       return Readied([&t, line] { t.repo(employeeRepoProvider).deleteTxn(line, u"u1"_s, false); return true; });
     }},
    {"EmployeeRepo::restoreTxn", [](RepoWritesTest& t) {
       const db::EmployeeTxn line = *t.repo(employeeRepoProvider).getTxn(payLine(t, employee(t)));
       t.repo(employeeRepoProvider).deleteTxn(line, u"u1"_s, false);
       // As with the loan lines, the record is fetched a second time so that restoreTxn is given
       // the deleted state and not the copy taken before it.
       const db::EmployeeTxn trashed = *t.repo(employeeRepoProvider).getTxn(line.id());
       return Readied([&t, trashed] { return t.repo(employeeRepoProvider).restoreTxn(trashed, u"u1"_s); });
     }},
    {"EmployeeRepo::markDay", [](RepoWritesTest& t) {
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, row] {
         AttendanceMark m;
         m.status = u"present"_s;
         // markDay answers with text, and an empty one counts as a failed write.
         return !t.repo(employeeRepoProvider).markDay(u"u1"_s, t.at(11, 9), row, m).isEmpty();
       });
     }},
    {"EmployeeRepo::clearDay", [](RepoWritesTest& t) {
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       AttendanceMark m;
       m.status = u"present"_s;
       // A day has to be marked before there is something to clear. The mark and the clear both
       // use t.at(11, 9), so they meet on the same day; with different days the mark would stay.
       t.repo(employeeRepoProvider).markDay(u"u1"_s, t.at(11, 9), row, m);
       return Readied([&t, row] { t.repo(employeeRepoProvider).clearDay(u"u1"_s, t.at(11, 9), row); return true; });
     }},
    {"EmployeeRepo::setWeekOffs", [](RepoWritesTest& t) {
       const db::Employee row = *t.repo(employeeRepoProvider).getEmployee(employee(t));
       return Readied([&t, row] { return t.repo(employeeRepoProvider).setWeekOffs(u"u1"_s, {5}, row).ok(); });
     }},
    {"ZakatRepo::save", [](RepoWritesTest& t) {
       return Readied([&t] { return !t.repo(zakatRepoProvider).save(u"u1"_s, u"biz"_s, true, 1000000).isEmpty(); });
     }, WriteRow::alone},
    {"ZakatRepo::setNote", [](RepoWritesTest& t) {
       // save answers with an id, so the record is read back at once. This row and the setPaid and
       // remove rows each hand the record itself to the repo.
       const db::ZakatRecord z = t.read<db::ZakatRecordsTable>(t.repo(zakatRepoProvider).save(u"u1"_s, u"biz"_s, true, 1000000));
       return Readied([&t, z] { t.repo(zakatRepoProvider).setNote(z, u"Paid to the madrassa"_s); return true; });
     }},
    {"ZakatRepo::setPaid", [](RepoWritesTest& t) {
       const db::ZakatRecord z = t.read<db::ZakatRecordsTable>(t.repo(zakatRepoProvider).save(u"u1"_s, u"biz"_s, true, 1000000));
       return Readied([&t, z] { t.repo(zakatRepoProvider).setPaid(z, true); return true; });
     }},
    {"ZakatRepo::remove", [](RepoWritesTest& t) {
       const db::ZakatRecord z = t.read<db::ZakatRecordsTable>(t.repo(zakatRepoProvider).save(u"u1"_s, u"biz"_s, true, 1000000));
       return Readied([&t, z] { t.repo(zakatRepoProvider).remove(z, u"u1"_s); return true; });
     }},
};
// clang-format on

}  // namespace

// The span points at an array with static storage, so it stays valid after the call and copies no
// rows. Its length comes from the array, so a new row is picked up without a count to update.
std::span<const WriteRow> moneyWriteRows() { return kMoneyRows; }

}  // namespace qirvane::test
