// The staff money form and one pay record's page: signs of typed amounts, the account a
// new record starts with, the direction switch and chips, what a save stores (legs,
// remembered account, no legs for kinds that move no money), refusals that say why,
// the discard question; the record page's rows, accounts, basis, corrections, delete
// and rights; and how both look.
#include "wallets/wallet_fixture.h"

#include <QLabel>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/repos/employee_repo.h"
#include "core/util/async.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/money_form_base.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_money_screen.h"
#include "features/employees/employee_punches.h"
#include "features/employees/employee_txn_detail_screen.h"
#include "features/common/money/payment_split_card.h"
#include "core/repos/wallet_repo.h"
#include "features/wallets/wallet_tx_detail_screen.h"
#include "core/text/auto_field.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeTxn;
using K = EmployeeTxnKind;

// Each test drives real pages on a NavStack over the wallet fixture's database. Rights come from
// `denied_`: a permission is granted unless its key is in that set, so a test names just what it
// takes away.
class StaffMoney : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The container gets a shared pointer with an empty deleter, because `db` keeps ownership and
    // a second delete would crash. The permission lambda copies the `denied_` pointer, not the
    // set, so keys inserted later are seen the next time the provider is computed.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    registerEmployeeMoneyScreen(*container);
    stack_ = std::make_unique<NavStack>();
    setProviderContainer(stack_.get(), container.get());
    base_ = new QWidget;
    stack_->pushPage(base_, QStringLiteral("base"));
    stack_->resize(390, 844);
    stack_->show();
    NewEmployee e;
    e.name = QStringLiteral("Bilal Ahmed");
    e.id = QStringLiteral("e1");
    // Amounts in these tests are whole paisa, 100 to the rupee, so this salary is 25,000 rupees.
    e.salaryPaisa = 2'500'000;
    e.queueApproval = false;
    repo().createEmployee("u1", "biz", e);
  }
  // The stack goes first: its pages were given a raw pointer to the container, so they must be
  // gone before the base class tears down the rest.
  void TearDown() override {
    stack_.reset();
    WalletFixture::TearDown();
  }
  EmployeeRepo& repo() { return container->read(employeeRepoProvider); }
  // Reads the row afresh on each call, so a form or a write starts from the employee as stored at
  // that moment. The row must exist, since the optional is dereferenced unchecked.
  Employee bilal() { return *repo().getEmployee("e1"); }
  // Adding the key is not enough by itself: the provider holds the answer it computed earlier, and
  // invalidating it makes the next read look at the set again. Denials add up within a test.
  void deny(const QString& key) {
    denied_->insert(key);
    container->invalidate(hasPermProvider(key));
  }
  // Writes a record straight through the repository, without a form. `paisa` is stored with the
  // sign given, which matters for corrections. The returned id is dereferenced unchecked, so use
  // this only where the write must succeed; a refused write gives no id.
  QString add(K kind, qint64 paisa, QDate day, QList<WalletLeg> legs = {}, const QString& id = {}) {
    AddTxnArgs a;
    a.queueApproval = false;
    a.legs = legs;
    if (!id.isEmpty()) a.id = id;
    return *repo().addTxn("u1", paisa, "biz", bilal(), kind, QDateTime(day, QTime(0, 0)), a);
  }
  EmployeeTxn txn(const QString& id) { return *repo().getTxn(id); }
  // Opens the form over the base page; `saved` gets the form's answer when it closes.
  EmployeeMoneyScreen* form(K kind, std::optional<EmployeeTxn> existing = std::nullopt) {
    // Each form gets its own answer slot. A form opened earlier still holds the old one, so its
    // late answer cannot end a wait meant for this form.
    saved_ = std::make_shared<std::optional<bool>>();
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    spawn([](QPointer<QWidget> base, Employee e, K kind, std::optional<EmployeeTxn> existing,
             std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
      auto run = openEmployeeMoney(base, e, kind, existing);
      *out = co_await run;
    }(base_, bilal(), kind, existing, saved_), base_, "t");
    // The page is pushed from a coroutine, so the event loop has to run before it can be found.
    // The search starts at the top page, which keeps forms left open further down out of it. The
    // result is null when no form opened.
    settle();
    auto* s = stack_->top()->findChild<EmployeeMoneyScreen*>();
    if (s) s->renderNow();
    return s;
  }
  // Unlike the money form, which sits inside its discard guard, the record page is itself the top
  // of the stack, so a cast finds it. The page's answer is dropped; tests that care about closing
  // watch the page with a QPointer.
  EmployeeTxnDetailScreen* record(const QString& id) {
    spawn(openEmployeeTxnDetail(base_, bilal(), id), base_, "t");
    settle();
    auto* s = qobject_cast<EmployeeTxnDetailScreen*>(stack_->top());
    if (s) s->renderNow();
    return s;
  }
  // No error and an empty error both read as an empty string here, so a comparison with the
  // expected words fails plainly instead of dereferencing nothing.
  static QString amountError(EmployeeMoneyScreen* s) { return s->form().amountError().value_or(QString()); }
  static QString splitError(EmployeeMoneyScreen* s) { return s->form().splitError().value_or(QString()); }
  // Builds a split from wallet ids and paisa, keeping the order given. That order counts: on equal
  // legs the first account is the one remembered after a save. Each wallet must exist.
  PaymentSplit split(QList<std::pair<QString, qint64>> legs) {
    PaymentSplit out;
    for (const auto& l : legs) out.legs.append(PaymentLeg{*container->read(walletRepoProvider).getWallet(l.first), l.second});
    return out;
  }

  // Shared with the permission lambda inside the container, so a change made here reaches it
  // without rebuilding the container.
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
  std::unique_ptr<NavStack> stack_;
  QWidget* base_ = nullptr;
  // Two levels to read: `saved_->has_value()` says the form has closed, and `**saved_` says how,
  // true after a save and false after a discard.
  std::shared_ptr<std::optional<bool>> saved_ = std::make_shared<std::optional<bool>>();
};

TEST(StaffMoneyRules, TypedAmountsSignsAndHours) {
  // The sign survives for `adjust` and `opening` and is dropped for the other kinds shown. "
  // -1,250.5 " as a fine loses its spaces, comma and minus, leaving 1250.5 rupees, or 125050
  // paisa. Text without a number gives no amount rather than zero.
  const struct {
    const char* typed;
    K kind;
    std::optional<qint64> paisa;
  } cases[] = {{"-5", K::salaryPaid, 500},  {"-5", K::adjust, -500},  {"-5", K::opening, -500}, {" -1,250.5 ", K::fine, 125050},
               {"5", K::adjust, 500},       {"", K::advance, std::nullopt}, {"-", K::adjust, std::nullopt}, {"abc", K::fine, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(employeeTypedAmount(c.typed, c.kind), c.paisa) << c.typed;
  EXPECT_EQ(employeeMoneyCategories(true), (QList<K>{K::received}));
  EXPECT_EQ(employeeMoneyCategories(false), (QList<K>{K::salaryPaid, K::bonusPaid, K::advance}));
  const Strings& en = Strings::english();
  // A part that is zero is left out, except that zero minutes still reads "0m". For example 510 is
  // 8 × 60 + 30, so "8h 30m", while 480 has no minutes left and reads "8h".
  const struct {
    qint64 minutes;
    const char* word;
  } hours[] = {{0, "0m"}, {45, "45m"}, {480, "8h"}, {510, "8h 30m"}, {61, "1h 1m"}};
  for (const auto& h : hours) EXPECT_EQ(employeeHoursWord(en, h.minutes), h.word) << h.minutes;
}

// The case order matters: the setting stays in the database once written, so "nothing remembered"
// has to run before the cases that store an id.
TEST_F(StaffMoney, ANewMoneyRecordStartsOnTheRememberedLiveAccountElseCash) {
  bank("bankA", "Meezan");
  bank("old", "Old");
  // Archived by SQL after creation, so the wallet row still exists and its id can still be looked
  // up. The form must therefore check the archived flag and not just whether the wallet is found.
  db->connection().run(QStringLiteral("UPDATE wallets SET is_archived = 1 WHERE id = 'old'"));
  const struct {
    const char* what;
    std::optional<QString> remembered;
    std::optional<QString> expected;  // none: the cash chip
  } cases[] = {{"nothing remembered", std::nullopt, std::nullopt},
               {"a live wallet", QString("bankA"), QString("bankA")},
               {"an archived wallet", QString("old"), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.remembered) db->setSetting("employee.lastWalletId", *c.remembered);
    auto* s = form(K::salaryPaid);
    ASSERT_TRUE(s);
    // Even the cash start has one leg; its account is simply null. That is different from a kind
    // that moves no money, which has no legs.
    ASSERT_EQ(s->form().split().legs.size(), 1);
    const auto& account = s->form().split().legs[0].account;
    EXPECT_EQ(account ? std::optional<QString>(account->id()) : std::nullopt, c.expected);
    stack_->pop();
    settle();
  }
  // Kinds that move no money start with no account at all.
  auto* fine = form(K::fine);
  EXPECT_TRUE(fine->form().split().legs.isEmpty());
}

TEST_F(StaffMoney, DirectionChipsAndTheAccountCard) {
  bank("bankA", "Meezan");
  // Remembering a bank gives the form a real account to start on, so the later check that the
  // accounts survive a change of direction cannot pass on the cash default.
  db->setSetting("employee.lastWalletId", "bankA");
  auto* s = form(K::advance);
  EXPECT_EQ(s->kind(), K::advance);
  EXPECT_FALSE(s->form().cardHolder()->isVisibleTo(s));  // no amount yet
  s->form().setAmountText("5");
  s->renderNow();
  EXPECT_TRUE(s->form().cardHolder()->isVisibleTo(s));
  // Turning to "in" changes the kind as well, since `advance` is not among the kinds for money
  // received. The chips follow the direction: those of the other side are hidden, not removed.
  s->setDirection(true);
  s->renderNow();
  EXPECT_EQ(s->kind(), K::received);
  EXPECT_TRUE(s->isIn());
  ASSERT_EQ(s->form().split().legs.size(), 1);
  EXPECT_EQ(s->form().split().legs[0].account->id(), "bankA");  // the accounts stay
  EXPECT_TRUE(s->findChild<QPushButton*>("empChip_received")->isVisibleTo(s));
  EXPECT_FALSE(s->findChild<QPushButton*>("empChip_advance")->isVisibleTo(s));
  // Going back to "out" takes the first kind of that side's list, so the earlier choice is lost
  // and has to be made again with its chip.
  s->setDirection(false);
  EXPECT_EQ(s->kind(), K::salaryPaid);  // not the advance chosen before
  // Chips are named after the stored word of the kind, here `bonus_paid`, so renaming that word
  // also breaks this lookup.
  s->findChild<QPushButton*>("empChip_bonus_paid")->click();
  EXPECT_EQ(s->kind(), K::bonusPaid);
  // A kind that moves no money shows the employee card and never the account card.
  auto* fine = form(K::fine);
  // An amount is typed first because an empty amount hides the account card too. With one present,
  // the kind is what keeps the card hidden.
  fine->form().setAmountText("50");
  fine->renderNow();
  EXPECT_TRUE(fine->findChild<QWidget*>("empMoneyWho")->isVisibleTo(fine));
  EXPECT_FALSE(fine->findChild<QWidget*>("empMoneyDirection")->isVisibleTo(fine));
  EXPECT_FALSE(fine->form().cardHolder()->isVisibleTo(fine));
}

// The employee card's name keeps one line: cut with "…" at the card's width (the whole name
// as its tooltip) and whole again once the page is wide enough.
TEST_F(StaffMoney, TheEmployeeCardsNameIsCutAtItsWidthAndFollowsResizes) {
  const struct {
    const char* id;
    const char* name;
  } cases[] = {
      {"eEn", "Muhammad Abdul Rehman Siddiqui Qureshi the Senior Shop Assistant"},
      {"eUr", "Chaudhry Muhammad Usman Ghani Bhatti hamara naya salesman"},
      {"eHi", "Rajesh Kumar Venkataraman Subramaniam hamara purana counter wala"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewEmployee e;
    e.name = QString::fromUtf8(c.name);
    e.id = QString::fromLatin1(c.id);
    e.queueApproval = false;
    repo().createEmployee("u1", "biz", e);
    // Narrowed before the form opens, so the name must already be cut in the first layout and not
    // merely after a later resize.
    stack_->resize(300, 844);
    saved_ = std::make_shared<std::optional<bool>>();
    // Opened by hand because `form()` works on the fixture's own employee. The answer is not kept,
    // as nothing here is saved.
    spawn([](QPointer<QWidget> base, Employee who) -> QCoro::Task<> { co_await openEmployeeMoney(base, who, K::fine, std::nullopt); }(
              base_, *repo().getEmployee(*e.id)),
          base_, "t");
    settle();
    auto* s = stack_->top()->findChild<EmployeeMoneyScreen*>();
    ASSERT_TRUE(s);
    s->renderNow();
    // The label's final width is known only after layout has run, and the cut depends on it, so
    // events are processed once more before measuring.
    settle();
    auto* name = s->findChild<QLabel*>(QStringLiteral("empMoneyWhoName"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // Measured in the label's own font against its inner width: ending in "…" is not enough if the
    // shortened text still runs over the edge.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_EQ(name->toolTip(), e.name);
    EXPECT_FALSE(name->wordWrap());
    // One side is made a string_view so the characters are compared; two plain `const char*` would
    // compare addresses.
    if (c.id == std::string_view("eEn")) test::savePng(stack_.get(), QStringLiteral("employee_money_who_long_name_300"));
    // The same form is widened rather than opened again, so the full name must have been kept
    // somewhere other than in the shortened label text. The tooltip must go too once nothing is
    // cut.
    stack_->resize(1400, 844);
    settle();
    EXPECT_EQ(name->text(), e.name);
    EXPECT_TRUE(name->toolTip().isEmpty());
    stack_->popPage(stack_->top());
    settle();
  }
}

// "Received" sits on the left of a 54 px pill over a 46 px thumb; a click on either
// half, read back from what the save stored, records money going the way its label says.
TEST_F(StaffMoney, TheDirectionSwitchHasReceivedOnTheLeftAndEachHalfSavesItsWay) {
  bank("A", "Bank A");
  // Pressing the half that is already chosen must change nothing: `advance` with the right half
  // stays `advance`. Coming from `received`, the same half gives `salary_paid`, the first kind on
  // that side.
  const struct {
    K start;
    bool leftHalf;
    K kind;
    const char* direction;
  } cases[] = {{K::salaryPaid, true, K::received, "in"},
               {K::received, false, K::salaryPaid, "out"},
               {K::advance, false, K::advance, "out"},
               {K::received, true, K::received, "in"}};
  // Grows by 10000 before each save, giving 10000, 20000, 30000 and 40000. The amount is thus
  // unique per case and serves as the key that finds the case's record and wallet row.
  qint64 paisa = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(employeeTxnKindText(c.start).toStdString() + (c.leftHalf ? " left" : " right"));
    auto* s = form(c.start);
    auto* sw = s->findChild<MoneyDirectionSwitch*>("empMoneyDirection");
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->height(), 54);
    EXPECT_EQ(sw->thumbRect().height(), 46);
    EXPECT_EQ(sw->shape().inkMs, 180);
    // A quarter and three quarters of the width are the middles of the two halves, well away from
    // the boundary between them.
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(c.leftHalf ? sw->width() / 4 : sw->width() * 3 / 4, sw->height() / 2));
    s->renderNow();
    EXPECT_EQ(s->kind(), c.kind);
    // The thumb rests under the chosen half.
    EXPECT_EQ(sw->thumbRect().center().x() < sw->width() / 2.0, c.leftHalf);
    paisa += 10000;
    s->form().setAmountText(rupeesFromPaisa(paisa));
    s->form().setSplit(split({{"A", paisa}}));
    s->save();
    // The save finishes asynchronously; the database may be read only once the form has given its
    // answer.
    ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
    EXPECT_EQ(text(QStringLiteral("SELECT kind FROM employee_txns WHERE amount_paisa = %1").arg(paisa)), employeeTxnKindText(c.kind));
    // The wallet row points back to its record through `source_id`. Reading the direction there
    // checks what was really booked to the account, not just what the form displayed.
    EXPECT_EQ(text(QStringLiteral("SELECT w.direction FROM wallet_transactions w JOIN employee_txns e ON w.source_id = e.id "
                                  "WHERE w.source = 'employee' AND e.amount_paisa = %1")
                       .arg(paisa)),
              c.direction);
  }
}

TEST_F(StaffMoney, SavingAGivenSalaryOverTwoAccountsStoresLegsAndRemembersTheLargest) {
  bank("A", "Bank A");
  bank("B", "Bank B");
  auto* s = form(K::salaryPaid);
  // Zero is refused like a missing amount. The same form is used for all three tries, so a refusal
  // must leave it open and able to save again.
  for (const char* typed : {"", "abc", "0"}) {
    s->form().setAmountText(typed);
    s->save();
    EXPECT_EQ(amountError(s), "Write the amount") << typed;
  }
  // "-1,000" becomes 100000 paisa for this kind, while the legs make 30000 + 20000 = 50000. The
  // message names the full amount the parts have to reach.
  s->form().setAmountText("-1,000");  // the sign means nothing here
  s->form().setSplit(split({{"A", 30000}, {"B", 20000}}));
  s->save();
  EXPECT_EQ(splitError(s), "The parts must add up to " + formatPaisa(100000, u"PKR"));
  // With no legs at all the message asks for an account instead of speaking about a sum, so the
  // empty split has to be told apart from a wrong total.
  s->form().setSplit(PaymentSplit{});
  s->save();
  EXPECT_EQ(splitError(s), "Choose where it was paid from");
  // Counted after every refusal so far: none of them may have left a record behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);

  // Both legs are 50000, so neither is largest and the first one wins. B is put first on purpose:
  // choosing by name or by creation order would give A.
  s->form().setSplit(split({{"B", 50000}, {"A", 50000}}));
  s->setNote("  May salary ");
  // Turns null when the form is destroyed. The raw `s` must not be used after the save, because a
  // successful save closes the form.
  QPointer<EmployeeMoneyScreen> alive(s);
  s->save();
  ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
  EXPECT_TRUE(**saved_);
  EXPECT_FALSE(alive);
  // The note was typed with spaces around it and is stored trimmed; the equality in the query
  // fails if they are kept.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'salary_paid' AND amount_paisa = 100000 AND note = 'May salary'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'employee' AND direction = 'out' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(db->getSetting("employee.lastWalletId"), QString("B"));  // equal legs: the first
}

TEST_F(StaffMoney, KindsThatMoveNoMoneySaveWithoutLegsAndKeepTheirSign) {
  // "-50" is stored as 5000 for a fine but as -5000 for an opening balance or a correction, where
  // the sign says which side owes. No accounts exist in this test, so none of these saves may ask
  // for one.
  const struct {
    K kind;
    const char* typed;
    qint64 stored;
  } cases[] = {{K::fine, "-50", 5000}, {K::opening, "-50", -5000}, {K::adjust, "-50", -5000}, {K::salaryDue, "250", 25000},
               {K::bonusDue, "10", 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(employeeTxnKindText(c.kind).toStdString());
    auto* s = form(c.kind);
    s->form().setAmountText(c.typed);
    s->save();
    ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
    // Each kind is saved once, so picking the row by kind finds exactly the record just written.
    EXPECT_EQ(count(QStringLiteral("SELECT amount_paisa FROM employee_txns WHERE kind = '%1'").arg(employeeTxnKindText(c.kind))),
              c.stored);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
}

TEST_F(StaffMoney, EditsShowTheStoredFigureAndARefusalSaysWhy) {
  bank("A", "Bank A");
  const QString adj = add(K::adjust, -500, QDate(2025, 5, 3));
  // The caller passes `fine` although the record is a correction. Following the caller would drop
  // the minus and turn -500 into a positive figure.
  auto* s = form(K::fine, txn(adj));  // the stored kind wins
  EXPECT_EQ(s->kind(), K::adjust);
  EXPECT_EQ(s->form().amountText(), "-5");
  EXPECT_FALSE(s->dirty());  // an edit never asks
  // Deleted on another device while the form was open: said under the amount.
  db->connection().run(QStringLiteral("UPDATE employee_txns SET deleted_at = 5 WHERE id = ?"), adj);
  s->form().setAmountText("-7");
  s->save();
  EXPECT_EQ(amountError(s), "This entry was deleted");
  // The saving flag must be cleared on refusal as well; left set, it would make the form look busy
  // although the save is over.
  EXPECT_FALSE(s->saving());
  stack_->pop();
  settle();

  // For a kind that moves money the repository's refusal appears under the account card, while for
  // the correction above it appeared under the amount.
  const QString paid = add(K::salaryPaid, 40000, QDate(2025, 5, 4), {{"A", 40000}});
  auto* m = form(K::salaryPaid, txn(paid));
  ASSERT_EQ(m->form().split().legs.size(), 1);
  EXPECT_EQ(m->form().split().legs[0].account->id(), "A");
  db->connection().run(QStringLiteral("UPDATE employee_txns SET deleted_at = 5 WHERE id = ?"), paid);
  // Saved without changing anything, so the typed amount and the loaded split are both valid and
  // the refusal can come only from the deleted record.
  m->save();
  EXPECT_EQ(splitError(m), "This entry was deleted");
  stack_->pop();
  settle();

  // A trashed employee takes no new line, and the form says so.
  auto* n = form(K::fine);
  // Trashed after the form has opened, so the save itself has to notice it; the copy of the
  // employee held by the form still looks alive.
  db->connection().run(QStringLiteral("UPDATE employees SET deleted_at = 5 WHERE id = 'e1'"));
  n->form().setAmountText("5");
  n->save();
  EXPECT_EQ(amountError(n), "This employee was deleted, so the line was not saved.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'fine'"), 0);
}

// The repository must look the employee up again at write time, since the object passed in may be
// out of date. The same old copy is used for all four cases.
TEST_F(StaffMoney, TheRepositoryWritesOnlyOnALiveEmployeeOfTheBusiness) {
  bank("A", "Bank A");
  const Employee stale = bilal();  // read before the change, as a screen holds it
  struct Case {
    const char* name;
    const char* setup;  // run before the write
    const char* business;
    bool written;
  };
  // Setups are not undone between cases, so the order matters: the live write comes first, the
  // wrong business is tried while the employee is still alive, then he is trashed, and last his
  // row is removed.
  const Case cases[] = {
      {"live", "", "biz", true},
      {"other business", "", "biz2", false},
      {"in the trash", "UPDATE employees SET deleted_at = 5 WHERE id = 'e1'", "biz", false},
      {"gone", "DELETE FROM employees WHERE id = 'e1'", "biz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.setup) db->connection().exec(QString::fromLatin1(c.setup));
    AddTxnArgs a;
    a.queueApproval = false;
    a.legs = {{"A", 1000}};
    // The first case leaves its rows behind, so later cases compare counts before and after
    // instead of expecting an empty table.
    const qint64 before = count("SELECT COUNT(*) FROM employee_txns");
    const qint64 legsBefore = count("SELECT COUNT(*) FROM wallet_transactions");
    const auto id = repo().addTxn("u1", 1000, QString::fromLatin1(c.business), stale, K::advance,
                                  QDateTime(QDate(2025, 5, 3), QTime(0, 0)), a);
    EXPECT_EQ(id.has_value(), c.written);
    EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns") - before, c.written ? 1 : 0);
    // Record and wallet leg go together: both are written or neither is. A leg without its record
    // would change an account's balance with nothing to explain it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions") - legsBefore, c.written ? 1 : 0);
  }
}

TEST_F(StaffMoney, RightsBusinessAndTheDiscardQuestion) {
  auto* s = form(K::fine);
  EXPECT_FALSE(s->dirty());
  // On a new form a note alone counts as unsaved work, even with no amount typed.
  s->setNote("just a note");
  EXPECT_TRUE(s->dirty());
  // The page on the stack is the guard and the form lies inside it, which is why the form is
  // looked up as a child elsewhere.
  auto* guard = qobject_cast<DiscardGuard*>(stack_->top());
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->canPop());  // asks "Discard?"
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Discard?");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
  // Discarding still answers the opener, with false, so a caller waiting on the form is released
  // and knows nothing was stored.
  EXPECT_FALSE(**saved_);

  // No business: the save does nothing.
  auto* noBiz = form(K::fine);
  // Cleared only once the form is open: a business can go away under an open form, and the save
  // then has to stop before writing.
  container->read(activeBusinessIdProvider).clear();
  noBiz->form().setAmountText("5");
  noBiz->save();
  EXPECT_FALSE(noBiz->saving());
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);
  stack_->pop();
  settle();
  // Put back so that the locked form below refuses because of the missing right and not because
  // there is no business.
  container->read(activeBusinessIdProvider).setBusiness("biz");

  // Without "pay_employee" the form is locked and writes nothing.
  deny("pay_employee");
  auto* locked = form(K::fine);
  EXPECT_TRUE(locked->findChild<QLabel*>("empMoneyLock")->isVisibleTo(locked));
  // Sets the amount from code, going past whatever the lock does to the field. `save()` therefore
  // has to check the right itself; hiding or disabling controls would not be enough.
  locked->form().setAmountText("5");
  locked->save();
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);
}

TEST_F(StaffMoney, TheEmployeePageDoorsAreBound) {
  // The fixture's `registerEmployeeMoneyScreen` call runs before this read. Each door is a
  // callable that other pages use to open these screens, and an empty one would leave them nothing
  // to call.
  const EmployeeDoors& doors = container->read(employeeDoorsProvider);
  EXPECT_TRUE(bool(doors.money));
  EXPECT_TRUE(bool(doors.record));
}

TEST_F(StaffMoney, TheWalletEntryPageEditsAStaffLegInTheMoneyForm) {
  bank("A", "Bank A");
  const QString paid = add(K::bonusPaid, 30000, QDate(2025, 5, 3), {{"A", 30000}});
  // The wallet page is opened by the leg's id, not the record's, so the leg is first found through
  // the record it points back to.
  const QString leg = text(QStringLiteral("SELECT id FROM wallet_transactions WHERE source = 'employee' AND source_id = '%1'").arg(paid));
  auto* page = new WalletTxDetailScreen(*container, "A", leg, stack_.get());
  stack_->pushPage(page, QStringLiteral("WalletTxDetailScreen"));
  settle();
  page->renderNow();
  auto* edit = page->findChild<QPushButton*>("walletTxEdit");
  ASSERT_TRUE(edit && edit->isVisibleTo(page));
  edit->click();
  settle();
  // The edit must lead to the staff form with the whole record loaded: its kind, the editing state
  // and 30000 paisa shown as "300".
  auto* f = stack_->top()->findChild<EmployeeMoneyScreen*>();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->editing());
  EXPECT_EQ(f->kind(), K::bonusPaid);
  EXPECT_EQ(f->form().amountText(), "300");
}

// ---- one record's page ---------------------------------------------------------------

TEST(StaffRecordRules, BasisRowsAndBalances) {
  const Strings& en = Strings::english();
  // Flattens rows to "label=value", so one list comparison checks labels, values and order
  // together.
  const auto labels = [&](const QString& json) {
    QStringList out;
    for (const auto& r : employeeBasisRows(en, json, "PKR")) out << r.label + "=" + r.value;
    return out;
  };
  // Empty text, broken JSON and JSON that is not an object all give no rows, so a damaged basis
  // cannot break the page. Values of zero are skipped as well.
  EXPECT_TRUE(labels("").isEmpty());
  EXPECT_TRUE(labels("not json").isEmpty());
  EXPECT_TRUE(labels("[1,2]").isEmpty());
  EXPECT_TRUE(labels(R"({"rate_paisa":0,"absent":0})").isEmpty());
  // Rows come in a fixed order, not that of the JSON, where the cut stands near the front. 26.9
  // working days is cut to 26 rather than rounded to 27, and `period_days` gets no row.
  EXPECT_EQ(labels(R"({"kind":"monthly","deducted_paisa":1000,"working_days":26.9,"absent":2,"free_leaves":1,"unpaid_days":1,"period_days":30})"),
            (QStringList{"Absent=2", "Free leaves in a month=1", "Working days=26", "Days not paid=1",
                         "Cut=" + formatPaisa(1000, u"PKR")}));
  EXPECT_EQ(labels(R"({"kind":"hourly","rate_paisa":20000,"worked_minutes":510,"overtime_minutes":30})"),
            (QStringList{"Rate=" + formatPaisa(20000, u"PKR") + " / hour", "Hours=8h 30m", "overtime=30m"}));

  // Builds a record in memory, dated midnight in May 2025. Records on the same day thus tie on
  // time, which leaves the id to decide their order.
  const auto rec = [](const QString& id, const QString& kind, qint64 paisa, int day) {
    const QDateTime at(QDate(2025, 5, day), QTime(0, 0));
    return EmployeeTxn(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", "e1", kind, paisa, at,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
  };
  // Same day as the correction: earlier only when its id sorts first.
  const QList<EmployeeTxn> records{rec("c", "adjust", -300, 5), rec("b", "salary_due", 1000, 5), rec("d", "advance", 200, 5),
                                   rec("a", "salary_paid", 400, 9)};
  // The list is unsorted on purpose. Before "c" comes only "b", same day and smaller id, giving
  // 1000; "d" sorts after it and "a" is days later.
  EXPECT_EQ(employeeBalanceBefore(records, "c"), 1000);
  // Here dates play no part: everything except the correction counts, so 1000 - 200 - 400 = 400,
  // including the payment made later.
  EXPECT_EQ(employeeBalanceWithout(records, "c"), 1000 - 200 - 400);
}

TEST_F(StaffMoney, ARecordPageShowsItsAccountsAndItsRows) {
  bank("A", "Bank A");
  bank("B", "Bank B");
  const QString one = add(K::salaryPaid, 50000, QDate(2025, 5, 3), {{"A", 50000}});
  const QString two = add(K::salaryPaid, 50000, QDate(2025, 5, 4), {{"A", 30000}, {"B", 20000}});
  auto* p = record(one);
  ASSERT_TRUE(p && p->record());
  EXPECT_TRUE(p->rowTexts().contains("Account: " + walletOneLine(Strings::english(), *container->read(walletRepoProvider).getWallet("A"))));
  EXPECT_TRUE(p->rowTexts().contains("Written by: By hand"));
  EXPECT_TRUE(p->hasActions());
  stack_->pop();
  settle();
  p = record(two);
  QStringList legLabels;
  for (const QString& r : p->rowTexts())
    if (r.contains("Bank")) legLabels << r.section(':', 0, 0);
  // With two accounts each row is labelled with its leg's amount and the account moves to the
  // value. With one account, as above, the row is labelled "Account" since the amount is the
  // record's own.
  EXPECT_EQ(legLabels, (QStringList{formatPaisa(30000, u"PKR"), formatPaisa(20000, u"PKR")}));
  stack_->pop();
  settle();

  // An automatic written salary: period, "Written by the app", no account, its expense, its basis.
  AddTxnArgs a;
  a.queueApproval = false;
  a.autoPosted = true;
  a.periodStart = QDateTime(QDate(2025, 4, 1), QTime(0, 0));
  a.periodEnd = QDateTime(QDate(2025, 4, 30), QTime(0, 0));
  a.basis = Payload::parse(QStringLiteral(R"({"kind":"monthly","rate_paisa":2500000,"absent":1})"));
  // Goes to the repository directly because `add()` has no way to pass a period, a basis or the
  // automatic flag.
  const QString due = *repo().addTxn("u1", 2400000, "biz", bilal(), K::salaryDue, QDateTime(QDate(2025, 5, 1), QTime(0, 0)), a);
  p = record(due);
  const QStringList rows = p->rowTexts();
  EXPECT_TRUE(rows.contains("For: 01/04/2025 \u2014 30/04/2025"));
  EXPECT_TRUE(rows.contains("Written by: Written by the app"));
  EXPECT_TRUE(rows.contains("Account: This does not touch Cash & Bank"));
  EXPECT_TRUE(rows.contains("Expense: View"));
  EXPECT_TRUE(rows.contains("Absent: 1"));
  EXPECT_TRUE(p->findChild<QLabel*>("empTxnBasisTitle"));
}

TEST_F(StaffMoney, EachAccountRowOfARecordWearsItsAccountsMark) {
  // The drawer is a cash account of its own: its till, not the banknotes of cash.
  const struct {
    QString id;
    const char* kind;
    const char* icon;
  } cases[] = {{drawerWalletIdFor(QStringLiteral("biz")), "cash", "outlined/point_of_sale"},
               {QStringLiteral("hand"), "cash", "outlined/payments"},
               {QStringLiteral("meezan"), "bank", "outlined/account_balance"},
               {QStringLiteral("easy"), "mobile_wallet", "outlined/smartphone"}};
  // A second account makes every record here a two-leg one, so each account gets a leg row of its
  // own to carry the icon.
  bank(QStringLiteral("other"), QStringLiteral("Other"));
  for (const auto& c : cases) {
    // The drawer and "hand" are both stored as `cash`, so the kind alone cannot choose the icon;
    // the drawer is told apart by its id, which is derived from the business.
    bank(c.id, c.id, 0, QString::fromLatin1(c.kind));
    const QString id = add(K::salaryPaid, 1000, QDate(2025, 5, 3), {{c.id, 500}, {QStringLiteral("other"), 500}});
    auto* p = record(id);
    ASSERT_TRUE(p && p->record()) << c.kind;
    QStringList icons;
    // Leg rows are found by the start of their object name. The list also holds the other
    // account's icon, hence the check for containing rather than equality.
    for (auto* row : p->findChildren<QWidget*>())
      if (row->objectName().startsWith(QStringLiteral("empTxnLeg_"))) icons << row->property("iconName").toString();
    EXPECT_TRUE(icons.contains(QString::fromLatin1(c.icon))) << c.id.toStdString() << " " << icons.join(',').toStdString();
    stack_->pop();
    settle();
  }
}

TEST_F(StaffMoney, RightsDeleteAndEditOfARecord) {
  const QString fine = add(K::fine, 5000, QDate(2025, 5, 3));
  auto* p = record(fine);
  QPointer<EmployeeTxnDetailScreen> alive(p);
  // Removal asks first, so nothing may be deleted until the dialog has appeared and been answered.
  p->remove();
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this line?");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return !alive; }));
  // Deletion marks the row with `deleted_at`, so live records have to be counted by that column.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE deleted_at IS NULL"), 0);

  // Editing a normal record: cancelling the form leaves the page, saving closes it.
  bank("A", "Bank A");
  const QString adv = add(K::advance, 5000, QDate(2025, 5, 3), {{"A", 5000}});
  p = record(adv);
  alive = p;
  p->edit();
  settle();
  auto* f = stack_->top()->findChild<EmployeeMoneyScreen*>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind(), K::advance);
  // Leaving the form without saving gives no reason to close the record, and the same page must
  // then be able to open the form a second time.
  stack_->pop();
  settle();
  EXPECT_TRUE(alive);
  p->edit();
  settle();
  f = stack_->top()->findChild<EmployeeMoneyScreen*>();
  // Only the amount changes, from 50 to 70 rupees, and the split is left as loaded. The save still
  // passes its sum check, so a single account follows the amount.
  f->form().setAmountText("70");
  f->save();
  ASSERT_TRUE(test::waitFor([&] { return !alive; }));
  EXPECT_EQ(count("SELECT amount_paisa FROM employee_txns WHERE deleted_at IS NULL AND kind = 'advance'"), 7000);

  // Seeing money without paying: the record, no actions. Not seeing money: the hidden line.
  const QString due = add(K::salaryDue, 9000, QDate(2025, 5, 6));
  // The rights are taken in two steps and the first stays taken: without paying, the record shows
  // but its actions go; without seeing money, the record itself is withheld.
  deny("pay_employee");
  p = record(due);
  EXPECT_TRUE(p->record());
  EXPECT_FALSE(p->hasActions());
  stack_->pop();
  settle();
  deny("view_employee_money");
  p = record(due);
  EXPECT_FALSE(p->record());
  EXPECT_EQ(p->findChild<QLabel*>("empTxnMessage")->text(), "His salary and khata are hidden for you.");
}

// The money right given and taken away while a record's page is open: the record
// arrives, then hides again, without opening the page anew.
TEST_F(StaffMoney, ARecordPageFollowsTheMoneyRightWhileOpen) {
  const QString fine = add(K::fine, 5000, QDate(2025, 5, 3));
  deny("view_employee_money");
  auto* p = record(fine);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->record());
  // Granted first, because the page was opened without the right; then taken again, which must
  // also drop a record that has already been loaded.
  for (const bool granted : {true, false}) {
    SCOPED_TRACE(granted);
    if (granted) denied_->remove(QStringLiteral("view_employee_money"));
    else denied_->insert(QStringLiteral("view_employee_money"));
    // Restoring a right needs the same invalidation as `deny()`, and for the same reason: changing
    // the set does not tell the provider.
    container->invalidate(hasPermProvider(QStringLiteral("view_employee_money")));
    settle();
    p->renderNow();
    EXPECT_EQ(bool(p->record()), granted);
    // Record and message exclude each other, so a page that kept the old message beside a loaded
    // record would fail here.
    EXPECT_EQ(p->findChild<QLabel*>("empTxnMessage")->isVisibleTo(p), !granted);
  }
}

// A currency changed while a record's page is open shows on its amount at once.
TEST_F(StaffMoney, ARecordPageFollowsTheCurrencyWhileOpen) {
  const QString fine = add(K::fine, 5000, QDate(2025, 5, 3));
  auto* p = record(fine);
  ASSERT_TRUE(p);
  // Looks the label up each time it is called, so it still works if the page rebuilds its header
  // between polls.
  auto figure = [&] {
    auto* l = p->findChild<QLabel*>(QStringLiteral("empTxnAmount"));
    return l ? l->text() : QString();
  };
  // The first currency must be on screen before it is changed; otherwise the later wait could pass
  // on a page that merely loaded late and never followed a change.
  ASSERT_TRUE(test::waitFor([&] { return figure() == formatPaisa(5000, u"PKR"); })) << figure().toStdString();
  db->connection().run(QStringLiteral("INSERT OR REPLACE INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'INR', 0, 0)"));
  // The row was written by plain SQL, so the change to the table is announced by hand for the open
  // page to learn of it.
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return figure() == formatPaisa(5000, u"INR"); })) << figure().toStdString();
}

// A large amount on a narrow page is scaled down to fit its one line rather than
// widening the header card and losing digits at the edge.
TEST_F(StaffMoney, ARecordPagesLargeAmountShrinksToFit) {
  // This is 9,999,999,999.99 rupees, far wider than the 240 px page at the label's full font size.
  const QString fine = add(K::fine, 999'999'999'999, QDate(2025, 5, 3));
  auto* p = record(fine);
  ASSERT_TRUE(p);
  stack_->resize(240, 700);
  settle();
  auto* figure = p->findChild<QLabel*>(QStringLiteral("empTxnAmount"));
  ASSERT_TRUE(figure);
  // A label normally asks for at least the width of its text. A smaller minimum is what lets the
  // layout squeeze it, and without that the header would push the page wider.
  EXPECT_LT(figure->minimumSizeHint().width(), controls::textWidth(figure->text(), figure->font()));
  EXPECT_LE(figure->width(), p->width());
  test::savePng(stack_.get(), QStringLiteral("employee_record_large_amount_240"));
}

TEST_F(StaffMoney, EditingACorrectionWritesTargetMinusEveryOtherRecord) {
  add(K::salaryDue, 10000, QDate(2025, 5, 1));
  const QString adj = add(K::adjust, -2000, QDate(2025, 5, 2));
  add(K::advance, 3000, QDate(2025, 5, 9));  // later than the correction, still counted
  // Looks up the live correction each time instead of using `adj`, because an edit replaces the
  // record with one under a new id.
  const auto correct = [&](const QString& typed, bool positive) {
    auto* p = record(*query::scalarOpt<QString>(db->connection(),
                                                QStringLiteral("SELECT id FROM employee_txns WHERE kind = 'adjust' AND deleted_at IS NULL")));
    p->edit();
    CorrectBalanceSheet* sheet = nullptr;
    // The sheet is searched among all widgets of the application rather than on the page stack.
    // The visibility check skips a sheet from an earlier call that is closed but not yet
    // destroyed.
    EXPECT_TRUE(test::waitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) sheet = c;
      return sheet != nullptr;
    }));
    sheet->amountField()->setText(typed);
    // The starting direction depends on the balance the sheet opens with, so it is flipped only
    // when it differs from the one wanted.
    if (sheet->positive() != positive) sheet->flipDirection();
    sheet->save();
    settle();
  };
  // Others: 100 - 30 = 70.
  correct("10", false);  // an advance of 10: -10 - 70
  // The typed figure is the balance wanted, not the correction. Minus 1000 wanted, less 7000 from
  // the others, gives -8000. Leaving out the later advance would give -11000.
  ASSERT_TRUE(test::waitFor([&] {
    return count("SELECT amount_paisa FROM employee_txns WHERE kind = 'adjust' AND deleted_at IS NULL") == -8000;
  }));
  EXPECT_NE(*query::scalarOpt<QString>(db->connection(), QStringLiteral("SELECT id FROM employee_txns WHERE kind = 'adjust' AND deleted_at IS NULL")), adj);
  // The balance set to what the other records make (70): the correction goes, and the
  // balance is 70, not the -10 it was.
  correct("70", true);
  // Wanted 7000 less the others' 7000 is zero, and a correction of zero is not kept: the old one
  // is deleted and no new one takes its place.
  ASSERT_TRUE(test::waitFor([&] {
    return count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'adjust' AND deleted_at IS NULL") == 0;
  }));
  // Payments, advances and fines lower what the employee is owed and are stored as positive
  // amounts, so the query turns their sign. 10000 - 3000 leaves 7000.
  EXPECT_EQ(count("SELECT SUM(CASE WHEN kind IN ('salary_paid','bonus_paid','advance','fine') THEN -amount_paisa "
                  "ELSE amount_paisa END) FROM employee_txns WHERE deleted_at IS NULL"),
            7000);
}

// Checks nothing about the pixels; it saves pictures to look at. Two themes, three languages, two
// sizes and six pages make 72 images.
TEST_F(StaffMoney, Looks) {
  bank("A", "Meezan Bank");
  bank("B", "JazzCash", 0, "mobile_wallet");
  const QString paid = add(K::salaryPaid, 2000000, QDate(2025, 5, 4), {{"A", 1500000}, {"B", 500000}});
  AddTxnArgs a;
  a.queueApproval = false;
  a.autoPosted = true;
  a.periodStart = QDateTime(QDate(2025, 4, 1), QTime(0, 0));
  a.periodEnd = QDateTime(QDate(2025, 4, 30), QTime(0, 0));
  // The figures agree with each other: 3 days absent less 2 free leaves is 1 unpaid day, 2500000 /
  // 26 rounds to 96154, and 2500000 - 96154 is the 2403846 stored below.
  a.basis = Payload::parse(QStringLiteral(R"({"kind":"monthly","rate_paisa":2500000,"absent":3,"free_leaves":2,"working_days":26,"unpaid_days":1,"deducted_paisa":96154})"));
  const QString due = *repo().addTxn("u1", 2403846, "biz", bilal(), K::salaryDue, QDateTime(QDate(2025, 5, 1), QTime(0, 0)), a);
  const QString adj = add(K::adjust, -5000, QDate(2025, 5, 6));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // Language, theme and width all go into the file name, so no combination overwrites
        // another's picture.
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        stack_->resize(size);
        const struct {
          const char* name;
          K kind;
          std::optional<QString> existing;
        } forms[] = {{"employee_money_gave", K::salaryPaid, std::nullopt}, {"employee_money_fine", K::fine, std::nullopt},
                     {"employee_money_edit", K::salaryPaid, paid}};
        for (const auto& f : forms) {
          auto* s = form(f.kind, f.existing ? std::optional<EmployeeTxn>(txn(*f.existing)) : std::nullopt);
          if (!f.existing) s->form().setAmountText("1,500");
          s->renderNow();
          settle();
          test::savePng(stack_.get(), QString::fromLatin1(f.name) + suffix);
          // A new form with something typed counts as unsaved and would bring up the discard
          // question. Emptying it first lets the pop go through and the next page open on a clean
          // stack.
          s->setNote({});
          s->form().setAmountText({});
          stack_->pop();
          settle();
        }
        for (const auto& [name, id] : {std::pair{"employee_record_paid", paid}, std::pair{"employee_record_due", due},
                                       std::pair{"employee_record_correction", adj}}) {
          record(id);
          settle();
          test::savePng(stack_.get(), QString::fromLatin1(name) + suffix);
          stack_->pop();
          settle();
        }
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
