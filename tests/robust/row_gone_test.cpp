// A row that goes while its form is open (trashed on another page or another device and
// pulled, or removed for good by the server) is never written onto: each edit form and
// each form that adds under a parent, opened on a live row, then pressed after the row
// went, writes nothing, queues nothing, says what it says for a gone row and never
// reports success. Beneath the forms, every repository edit and add-under-a-parent
// refuses in a typed way.
#include "history/history_fixture.h"
#include "support/refused_writes.h"
#include "support/event_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include "core/db/query.h"
#include "core/khata/khata_form.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/offer_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/payment_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/tag_repo.h"
#include "core/text/auto_field.h"
#include "core/util/async.h"
#include "db/tables/khata_groups.h"
#include "db/tables/reminders.h"
#include "db/tables/sections.h"
#include "db/tables/tags.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/money_form_base.h"
#include "features/common/money/wallet_controls.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/expenses/expense_category_form_screen.h"
#include "features/loans/loan_form_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/payments/payment_methods_screen.h"
#include "features/products/product_form_screen.h"
#include "features/reminders/reminder_form_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/tools/investor_money_screen.h"
#include "features/wallets/wallet_form_screen.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// How the row went: into the trash (deleted_at set, as a pull of another device's
// delete writes it), or removed for good (a server tombstone, a trash purge).
enum class Gone { trashed, removed };

// Forms run here as in the app: pushed on a real NavStack in a shown window, with the fixture's
// container and database behind them. The helpers make a live row, take it away with plain SQL,
// and measure what a later press left in the database.
class RowGoneTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // Every row the tests make belongs to this business and is written by u1, so it has to exist
    // before any repository call. Plain SQL tells nobody of the change, hence the announce that
    // follows.
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"_s);
    db->announce({u"businesses"_s});
    // The investor money case opens its page through openInvestorMoney instead of constructing it,
    // so the page is registered before any test body runs.
    registerInvestorMoneyScreen(*container);
    window = std::make_unique<QWidget>();
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    // The window owns the stack as its Qt parent, so this raw pointer is good until TearDown
    // resets the window and must not be deleted by hand.
    stack = new NavStack(window.get());
    setProviderContainer(stack, container.get());
    l->addWidget(stack);
    AppRouter::instance().setView(stack);
    // A blank first page stays at the bottom of the stack. popToFirst comes back to it after each
    // case, so no form is left open under the next one.
    stack->pushPage(new QWidget, u"/"_s);
    window->resize(1100, 800);
    // QWidget::isVisible is true only when the window around the widget is shown too. Without this
    // the checks that a form stays would fail for every case.
    window->show();
  }
  void TearDown() override {
    // The order matters. The router is a singleton that outlives the window, so it must let go of
    // the stack first; the pages were built on the container, so they go before the fixture takes
    // its own parts down.
    AppRouter::instance().setView(nullptr);
    window.reset();
    HistoryFixture::TearDown();
  }
  void run(const QString& sql) { db->connection().run(sql); }
  // The row goes as a pull (or a purge) takes it away, and the open pages hear of it.
  void goAway(const QString& table, const QString& id, Gone how) {
    // The trash stamp is set by u2, not by u1 who later presses Save, and updated_at is left
    // alone. Neither statement goes through a repository, so the loss of the row adds nothing of
    // its own to what the press is judged by.
    if (how == Gone::trashed)
      db->connection().run(u"UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s.arg(table), id);
    else
      db->connection().run(u"DELETE FROM %1 WHERE id = ?"_s.arg(table), id);
    db->announce({table});
    // The reads started by the announcement are finished here, so the press that follows meets
    // pages that have already had the news.
    waitReads();
  }
  // Everything a write leaves behind: its outbox rows (the edit log queues its own).
  qint64 written() { return count(u"SELECT COUNT(*) FROM outbox"_s) + count(u"SELECT COUNT(*) FROM edit_logs"_s); }
  // The row is where the pull left it: still in the trash with the same stamp, or absent.
  void expectStillGone(const QString& table, const QString& id, Gone how, const QString& stamp) {
    // A removed row has no stamp to compare. What can go wrong is a save that inserts it again
    // under the same id, and a count of 0 rules that out.
    if (how == Gone::removed) {
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = '%2'"_s.arg(table, id)), 0) << "not brought back";
      return;
    }
    // Two checks, as each catches a different mistake: a save that clears deleted_at would restore
    // the row, while a save that changes a column and leaves the row in the trash would show as a
    // new updated_at.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = '%2' AND deleted_at IS NOT NULL"_s.arg(table, id)), 1);
    EXPECT_EQ(text(u"SELECT updated_at FROM %1 WHERE id = '%2'"_s.arg(table, id)), stamp) << "not written onto";
  }
  QString stampOf(const QString& table, const QString& id) {
    // Read after the row went and before the press, so the comparison covers the press alone. For
    // a removed row the value does not matter, since expectStillGone returns before using it.
    return text(u"SELECT COALESCE(updated_at, '') FROM %1 WHERE id = '%2'"_s.arg(table, id));
  }
  template <typename S>
  S* push(S* screen) {
    // The page is handed back with its first reads done and drawn. Forms that need more turns to
    // fill their fields are followed by waitOn in the case itself.
    stack->pushPage(screen, screen->objectName());
    waitReads();
    screen->renderNow();
    return screen;
  }
  template <typename S, typename F>
  static bool waitOn(S* s, F done) {
    // Polls until done() holds: each turn runs the pending events, which carry the loaded data,
    // and then draws the page, since fields may be filled only on a draw. It answers false when
    // the limit of 5000 runs out, so callers wrap it in EXPECT_TRUE.
    return test::waitFor([&] {
      QApplication::processEvents();
      s->renderNow();
      return done();
    }, 5000);
  }
  // The snack shown now on any window, error or not; empty when none.
  static QString snack() { return test::shownSnack(/*errorsOnly=*/false); }
  static void hideSnacks() { test::hideShownSnacks(); }
  QString customer(const QString& name) {
    PartyFields f;
    f.name = name;
    return container->read(partyRepoProvider).createParty(u"u1"_s, u"biz"_s, u"customer"_s, f, false);
  }
  // Makes a live khata under the given party and answers its id. A refused create gives an empty
  // string here, which would surface later as a row that cannot be found.
  QString khataOf(const QString& partyId) {
    CreateKhataArgs a;
    a.actorUserId = u"u1"_s;
    a.businessId = u"biz"_s;
    a.partyId = partyId;
    a.name = u"Main"_s;
    a.openedAt = at(10, 9);
    return container->read(khataRepoProvider).createKhata(OwnerPermissions(), a).id.value_or(QString());
  }

  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
};

// Each case runs once for each way, with its own new row. The trashed row of the first run is
// still in its table during the second, so cases find their row by id.
const Gone kBothWays[] = {Gone::trashed, Gone::removed};

const char* goneName(Gone how) { return how == Gone::trashed ? "trashed meanwhile" : "removed for good meanwhile"; }

// One form: the live row it opens on, how it is opened with a change typed, its own
// Save, and what it shows once the row went.
struct GoneFormCase {
  const char* name;
  // The table of the row that goes, which is not always the table the form writes to: the investor
  // money case loses the investor and would have added a line under it.
  const char* table;
  // Called once per run and answers the id of a row that is live at that moment. An id shared
  // between runs would already be in the trash on the second.
  std::function<QString()> make;
  // The widget answered here is the one press and shows receive and the one that must stay
  // visible. It need not be the pushed page: the payment method case answers the editor opened
  // from it.
  std::function<QWidget*(const QString& id)> open;
  // Runs after the row went. It must see the save through or leave it to the waitReads that
  // follows, because the counts are taken straight after that.
  std::function<void(QWidget*)> press;
  std::function<void(QWidget*)> shows;  // the form's words for its row gone, and what was typed
  const char* snack;                    // the snack it shows ("" for none)
};

// The table below holds only closures, so nothing is made or opened until the loop at the end of
// the test walks it. A new form is covered by adding a case, with no change to the loop.
TEST_F(RowGoneTest, AFormWhoseRowWentSavesNothingAndNeverSaysItWorked) {
  const GoneFormCase cases[] = {
      {"loan person's Save", "loan_people",
       [this] { return container->read(loanRepoProvider).createPerson(u"u1"_s, u"biz"_s, u"Bilal"_s); },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new LoanFormScreen(*container, id));
         // The stored name has to stand in the field before the change is typed. That proves the
         // form opened on a live row, and a load that finished later could otherwise replace the
         // typed text. The other edit cases wait for the same reason.
         EXPECT_TRUE(waitOn(f, [&] { return f->field(u"loanName"_s)->text() == u"Bilal"; }));
         f->field(u"loanName"_s)->setText(u"Bilal Khan"_s);
         return f;
       },
       [](QWidget* w) { QTest::mouseClick(w->findChild<QWidget*>(u"loanSaveBtn"_s), Qt::LeftButton); },
       [](QWidget* w) {
         auto* f = static_cast<LoanFormScreen*>(w);
         // A refused save must also end: a form still busy would leave the user unable to try
         // again or to copy what was typed.
         EXPECT_FALSE(f->busy());
         EXPECT_EQ(f->field(u"loanName"_s)->text(), u"Bilal Khan"_s);
       },
       ""},
      {"investor's Save", "investors",
       [this] {
         InvestorDetails d;
         d.name = u"Hamid"_s;
         return container->read(investorRepoProvider).createInvestor(u"u1"_s, u"biz"_s, d);
       },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new InvestorFormScreen(*container, id));
         EXPECT_TRUE(waitOn(f, [&] { return f->nameField()->text() == u"Hamid"; }));
         f->nameField()->setText(u"Hamid Ali"_s);
         return f;
       },
       [](QWidget* w) { EXPECT_FALSE(static_cast<InvestorFormScreen*>(w)->save()); },
       [](QWidget* w) {
         auto* f = static_cast<InvestorFormScreen*>(w);
         f->renderNow();
         // Unlike the loan form, the page itself turns into a deleted page, so it is drawn first
         // and then asked. With the page saying it, no snack is expected.
         EXPECT_TRUE(f->notFound());
         auto* deleted = f->findChild<QWidget*>(u"invFormDeleted"_s);
         // isVisibleTo asks whether the label is shown within the form, whatever the state of the
         // widgets above the form.
         EXPECT_TRUE(deleted && deleted->isVisibleTo(f)) << "the page says Deleted";
         EXPECT_EQ(f->nameField()->text(), u"Hamid Ali"_s);
       },
       ""},
      {"investor's new money line", "investors",
       [this] {
         bank(u"bankA"_s, u"Meezan"_s);
         // The test picks no account in the form, so the last used one is set beforehand. The
         // account stays live, which leaves the investor as the one thing gone.
         db->setSetting(u"investor.lastWalletId"_s, u"bankA"_s);
         InvestorDetails d;
         d.name = u"Hamid"_s;
         d.amountPaisa = 100000;
         return container->read(investorRepoProvider).createInvestor(u"u1"_s, u"biz"_s, d);
       },
       [this](const QString& id) -> QWidget* {
         const db::Investor who = *container->read(investorRepoProvider).getInvestor(id);
         // The page and the investor are passed as parameters, not captured. Parameters are kept
         // in the coroutine's frame, while the captures of a lambda used once would be gone by the
         // time the coroutine resumes. The QPointer turns null if the page is deleted meanwhile.
         spawn([](QPointer<QWidget> base, db::Investor who) -> QCoro::Task<> {
           auto opening = openInvestorMoney(base, who, InvestorTxnKind::investIn, std::nullopt);
           co_await opening;
         }(stack->top(), who), stack->top(), "investor money");
         waitReads();
         // The money form may be a child of the top page or be the top page itself, so both are
         // tried.
         auto* s = stack->top()->findChild<InvestorMoneyScreen*>();
         if (!s) s = qobject_cast<InvestorMoneyScreen*>(stack->top());
         EXPECT_TRUE(s);
         // The failure is already recorded by the line above. Some widget is still answered, so
         // that the loop can go on; press and its qobject_cast then simply do nothing on it.
         if (!s) return stack->top();
         s->renderNow();
         s->form().setAmountText(u"500"_s);
         s->renderNow();
         return s;
       },
       [](QWidget* w) {
         if (auto* s = qobject_cast<InvestorMoneyScreen*>(w)) s->save();
         waitReads();
       },
       [this](QWidget* w) {
         EXPECT_TRUE(w->isVisible()) << "the form stays";
         // Both counts here are of whole tables, not of a difference. They hold because the cases
         // before this one move no money and the investor's starting amount makes no invest_in
         // line. A case that does either has to come later in the table, or these must become
         // before and after counts.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions"_s), 0) << "no money moved";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investor_txns WHERE kind = 'invest_in'"_s), 0) << "no line added";
       },
       "Something went wrong"},
      {"payment method's Save", "payment_methods",
       [this] {
         SaveMethodArgs a;
         a.actorUserId = u"u1"_s;
         a.businessId = u"biz"_s;
         a.label = u"JazzCash"_s;
         return container->read(paymentRepoProvider).saveMethod(a);
       },
       [this](const QString& id) -> QWidget* {
         auto* screen = push(new PaymentMethodsScreen(*container));
         // The id selects the method to edit; the editor is a widget of its own, looked for next.
         screen->openEditor(id);
         // The editor opened on this method (an earlier one may still stand in its sheet).
         PaymentMethodEditor* editor = nullptr;
         EXPECT_TRUE(test::waitFor([&] {
           // The search covers the whole window and goes by the stored label. An editor left from
           // the first run reads JazzCash Biz by then, so it does not match JazzCash and only the
           // one just opened is taken.
           for (auto* e : window->findChildren<PaymentMethodEditor*>())
             if (e->findChild<QLineEdit*>(u"methodLabel"_s)->text() == u"JazzCash") editor = e;
           return editor != nullptr;
         }, 3000));
         if (!editor) return screen;
         editor->findChild<QLineEdit*>(u"methodLabel"_s)->setText(u"JazzCash Biz"_s);
         return editor;
       },
       [](QWidget* w) {
         QTest::mouseClick(w->findChild<QPushButton*>(u"methodSave"_s), Qt::LeftButton);
         // The click starts the save, and settle gives it its turn before the loop counts
         // anything.
         settle();
       },
       [](QWidget* w) {
         EXPECT_TRUE(w->isVisible()) << "the editor stays open";
         EXPECT_EQ(w->findChild<QLineEdit*>(u"methodLabel"_s)->text(), u"JazzCash Biz"_s);
       },
       "This was deleted. You can find it in Trash."},
      {"customer's Save", "parties", [this] { return customer(u"Asad"_s); },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new PartyFormScreen(*container, u"customer"_s, id));
         // Looked up once and then used across several draws, which relies on the form keeping the
         // same field object while it loads.
         auto* name = f->findChild<AutoFormField*>(u"partyField_name"_s);
         EXPECT_TRUE(waitOn(f, [&] { return name->text() == u"Asad"; }));
         name->setText(u"Asad Ali"_s);
         return f;
       },
       [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(u"partyFormSave"_s), Qt::LeftButton); },
       [](QWidget* w) {
         auto* f = static_cast<PartyFormScreen*>(w);
         // The save has ended and the typed name is still there, so the refusal costs the user
         // none of the work.
         EXPECT_FALSE(f->isSaving());
         EXPECT_EQ(f->findChild<AutoFormField*>(u"partyField_name"_s)->text(), u"Asad Ali"_s);
       },
       "This was deleted. You can find it in Trash."},
      {"product's Save", "products",
       [this] {
         NewProduct p;
         p.actorUserId = u"u1"_s;
         p.businessId = u"biz"_s;
         p.name = u"Kettle"_s;
         p.pricePaisa = 150000;
         return container->read(productRepoProvider).createProduct(p);
       },
       [this](const QString& id) -> QWidget* {
         ProductFormArgs args;
         args.id = id;
         auto* f = push(new ProductFormScreen(*container, args));
         EXPECT_TRUE(waitOn(f, [&] { return f->nameField()->text() == u"Kettle"; }));
         f->nameField()->setText(u"Steel kettle"_s);
         return f;
       },
       [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(u"productFormSave"_s), Qt::LeftButton); },
       [](QWidget* w) { EXPECT_EQ(static_cast<ProductFormScreen*>(w)->nameField()->text(), u"Steel kettle"_s); },
       "This was deleted. You can find it in Trash."},
      {"expense category's Save", "expense_categories",
       [this] {
         return container->read(expenseCategoryRepoProvider)
             .create(u"u1"_s, u"biz"_s, std::nullopt, std::nullopt, u"Wifi"_s)
             .value_or(QString());
       },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new ExpenseCategoryFormScreen(*container, id, std::nullopt));
         EXPECT_TRUE(waitOn(f, [&] { return f->nameBox()->edit()->text() == u"Wifi"; }));
         f->nameBox()->edit()->setText(u"Wifi home"_s);
         return f;
       },
       [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(u"categoryFormSave"_s), Qt::LeftButton); },
       [](QWidget* w) {
         auto* f = static_cast<ExpenseCategoryFormScreen*>(w);
         f->renderNow();
         // The button is found and asked, not expected to be missing: the page hides Save and
         // keeps the object. The name box beside it is kept the same way, so the typed name can
         // still be read.
         EXPECT_FALSE(f->findChild<QPushButton*>(u"categoryFormSave"_s)->isVisibleTo(f)) << "the deleted page has no Save";
         EXPECT_EQ(f->nameBox()->edit()->text(), u"Wifi home"_s);
       },
       ""},
      {"reminder's Save", "reminders",
       [this] {
         return container->read(reminderRepoProvider)
             .createMine(u"u1"_s, u"biz"_s, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, u"Call Asad"_s);
       },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new ReminderFormScreen(*container, id));
         EXPECT_TRUE(waitOn(f, [&] { return f->topic()->text() == u"Call Asad"; }));
         f->topic()->setText(u"Call Asad today"_s);
         return f;
       },
       // Save pressed as the row goes, before the page has hidden it.
       [](QWidget* w) { static_cast<ReminderFormScreen*>(w)->save(); },
       [](QWidget* w) {
         auto* f = static_cast<ReminderFormScreen*>(w);
         f->renderNow();
         // The page replaces its body with a message of its own, which is why this case expects no
         // snack at all.
         EXPECT_TRUE(f->message()->isVisibleTo(f));
         EXPECT_EQ(f->message()->text(), u"This reminder is not here any more."_s);
         EXPECT_FALSE(f->findChild<QPushButton*>(u"reminderSave"_s)->isVisibleTo(f)) << "the gone page has no Save";
       },
       ""},
      {"account's Save after an extra field", "wallets",
       [this] { return bank(uuidV7(), u"Alfalah"_s, 0, u"other"_s); },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new WalletFormScreen(*container, id, false));
         // The box does not exist until the form has loaded, so it is tested for null before its
         // text is read.
         EXPECT_TRUE(waitOn(f, [&] { return f->box(u"name"_s) && f->box(u"name"_s)->edit()->text() == u"Alfalah"; }));
         // An added field is state held only by the form until Save. It is added next to a changed
         // name to show that a refusal drops neither, which the row count of 1 checks afterwards.
         f->addField(NewFieldChoice{u"IBAN"_s, u"text"_s, false});
         f->box(u"name"_s)->edit()->setText(u"Alfalah current"_s);
         return f;
       },
       [](QWidget* w) {
         auto* f = static_cast<WalletFormScreen*>(w);
         f->save();
         waitReads();
       },
       [](QWidget* w) {
         auto* f = static_cast<WalletFormScreen*>(w);
         EXPECT_FALSE(f->saving());
         EXPECT_EQ(f->box(u"name"_s)->edit()->text(), u"Alfalah current"_s);
         EXPECT_EQ(f->rowCount(), 1) << "the extra field stays";
       },
       "This account was deleted"},
      {"employee's Save in the bottom bar", "employees",
       [this] {
         NewEmployee e;
         e.name = u"Kashif"_s;
         e.queueApproval = false;
         return container->read(employeeRepoProvider).createEmployee(u"u1"_s, u"biz"_s, e);
       },
       [this](const QString& id) -> QWidget* {
         auto* f = push(new EmployeeProfileFormScreen(*container, id));
         // The name field may be missing until the body is drawn, hence the null test inside the
         // wait.
         EXPECT_TRUE(waitOn(f, [&] { return f->nameField() && f->nameField()->text() == u"Kashif"; }));
         f->nameField()->setText(u"Kashif Ali"_s);
         return f;
       },
       [](QWidget* w) {
         // The form draws its body anew: the button pressed is the one shown now.
         auto* f = static_cast<EmployeeProfileFormScreen*>(w);
         f->renderNow();
         // Qt deletes widgets given to deleteLater only when the deferred delete event is
         // delivered. Sending those events now clears away buttons of earlier bodies, which would
         // otherwise still turn up in findChildren.
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         QWidget* save = nullptr;
         for (QWidget* b : f->findChildren<QWidget*>(u"empSave"_s))
           if (b->isVisible()) save = b;
         // Inside a lambda a failed ASSERT leaves the lambda alone, not the test. The loop goes on
         // with its own checks and its clean-up.
         ASSERT_TRUE(save);
         QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
         // This save finishes over several turns, so the press waits for it; otherwise the counts
         // could be taken while it was still running.
         EXPECT_TRUE(waitOn(f, [&] { return !f->saving(); }));
       },
       [](QWidget* w) {
         auto* f = static_cast<EmployeeProfileFormScreen*>(w);
         EXPECT_FALSE(f->saving());
         EXPECT_EQ(f->nameField()->text(), u"Kashif Ali"_s);
       },
       "This was deleted. You can find it in Trash."},
  };
  // One run is: make the row, open the form on it and type, take the row away, note the state,
  // press, and compare. The state is noted after the row went, so neither the making nor the going
  // is counted against the form.
  for (const GoneFormCase& c : cases) {
    for (Gone how : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + ", " + goneName(how));
      const QString table = QString::fromLatin1(c.table);
      const QString id = c.make();
      waitReads();
      // A QPointer, because a form that believes it saved may close and be deleted. It then reads
      // as null and is reported below, where a plain pointer would dangle.
      QPointer<QWidget> form(c.open(id));
      ASSERT_TRUE(form);
      goAway(table, id, how);
      const QString stamp = stampOf(table, id);
      // Making the row may itself queue rows. If 3 stand in the outbox and the edit log together
      // at this point, 3 must stand there after the press.
      const qint64 before = written();
      c.press(form);
      waitReads();
      EXPECT_EQ(written(), before) << "nothing written, nothing queued";
      expectStillGone(table, id, how, stamp);
      // Compared whole, so a success message fails the case as surely as a missing refusal. An
      // empty string in the table means that no snack may show.
      EXPECT_EQ(snack(), QString::fromUtf8(c.snack));
      if (!form) {
        // Recorded without leaving the test, so the page is still popped and the snack still
        // hidden for the next run.
        ADD_FAILURE() << "the form closed as if it had saved";
      } else {
        EXPECT_TRUE(form->isVisible()) << "the form stays";
        c.shows(form);
      }
      stack->popToFirst();
      // A snack left showing would be read by the next case as its own answer.
      hideSnacks();
      waitReads();
    }
  }
}

// The khata forms' own saves: the edit of a khata that went, and a new khata for a
// customer who went, write nothing and answer so.
TEST_F(RowGoneTest, TheKhataFormsRefuseARowThatWent) {
  // The functions behind the form's Save take the repositories as arguments, so they are called
  // directly, with no screen or window involved.
  khata::KhataRepos repos{*db, container->read(entryRepoProvider), container->read(khataRepoProvider),
                          container->read(partyRepoProvider), container->read(installmentRepoProvider)};
  const OwnerPermissions owner;
  // A complete, valid form: one item line of 2 at 50, which comes to 100. With nothing else to
  // object to, a refusal can only come from the row that went.
  const auto form = [](const QString& partyId) {
    khata::KhataForm f;
    f.kind = khata::KhataKind::FullPayment;
    f.actorUserId = u"u1"_s;
    f.businessId = u"biz"_s;
    f.deviceId = u"dev1"_s;
    f.partyId = partyId;
    f.openedAt = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
    khata::ItemLine l;
    l.name = u"Fan"_s;
    l.qty = u"2"_s;
    l.rate = u"50"_s;
    f.lines = {l};
    return f;
  };
  // Stands in for the payment choice: the whole amount asked for goes on a single leg of the cash
  // wallet. An amount of 100 gives one leg of 100.
  const auto cash = [](qint64 a) { return khata::ResolvedLegs{QList<WalletLeg>{{u"cash"_s, a}}, u"cash"_s}; };
  // The wallet is live throughout, so it cannot be what the save is refused for.
  bank(u"cash"_s, u"Cash"_s);
  for (Gone how : kBothWays) {
    SCOPED_TRACE(goneName(how));
    // A new khata whose customer went while it was being written.
    const QString asad = customer(u"Asad"_s);
    goAway(u"parties"_s, asad, how);
    qint64 before = written();
    // The create reports a gone customer by throwing, whereas the edit further down answers with
    // an outcome. Callers have to handle both.
    EXPECT_THROW(khata::createKhataFromForm(repos, form(asad), owner, cash), RowGone);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM khatas WHERE party_id = '%1'"_s.arg(asad)), 0);
    // A create writes a khata and its payment, so both tables are checked. A whole count works
    // because nothing in this test ever moves money.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions"_s), 0);

    // The edit of a khata that went while its form was open.
    const QString bilal = customer(u"Bilal"_s);
    const QString k = khataOf(bilal);
    // Filled by hand with what an open form would hold: the ids read while the khata was live, and
    // amounts that may not be changed.
    khata::LoadedKhata loaded;
    loaded.khataId = k;
    loaded.partyId = bilal;
    loaded.amountsLocked = true;
    goAway(u"khatas"_s, k, how);
    const QString stamp = stampOf(u"khatas"_s, k);
    // Taken again, because the second customer and khata made above have added rows of their own
    // since the first count.
    before = written();
    khata::KhataForm edit = form(bilal);
    edit.name = u"Blue fan"_s;
    EXPECT_EQ(khata::updateKhataFromForm(repos, edit, loaded, owner, cash, true), khata::UpdateOutcome::Gone);
    EXPECT_EQ(written(), before);
    expectStillGone(u"khatas"_s, k, how, stamp);
  }
}

// One repository write a form makes: the live row it needs (made here, read as the form
// holds it) and the write, answering whether it was refused.
struct GoneRepoCase {
  const char* name;
  const char* table;  // the table of the row that goes
  // Makes the row and answers its id with a write that has not run yet. Whatever the write needs
  // is read here and kept in the closure, so it runs later with a copy that is out of date, just
  // as an open form would.
  std::function<std::pair<QString, std::function<bool()>>()> prepare;
};

// The typed refusal of a write that throws it: true.
bool refusedAsGone(const std::function<bool()>& write) {
  try {
    // A write that answers by value turns its refusal into true itself. One that answers nothing
    // ends in return false, so it passes only by throwing RowGone; getting to its end means the
    // row was written onto. Any other exception is not caught and fails the test.
    return write();
  } catch (const RowGone&) {
    return true;
  }
}

TEST_F(RowGoneTest, EveryEditAndAddUnderAParentRefusesARowThatWent) {
  // One live account serves all the money cases, so a refusal there is about the person or
  // investor, not the wallet.
  bank(u"bankA"_s, u"Meezan"_s);
  const OwnerPermissions owner;
  const GoneRepoCase cases[] = {
      {"loan person edit", "loan_people",
       [this] {
         // The reference names a repository kept by the container, so the write may still use it
         // after this function has returned. Rows and ids, in contrast, are locals here and have
         // to be captured by value.
         LoanRepo& r = container->read(loanRepoProvider);
         const QString id = r.createPerson(u"u1"_s, u"biz"_s, u"Bilal"_s);
         // The dereference relies on the row just made being found; the copy is then carried into
         // the write unchanged by what happens to the table.
         const db::LoanPerson p = *r.getPerson(id);
         return std::pair{id, std::function<bool()>([&r, p] {
                            db::LoanPeopleCompanion c;
                            c.name = u"Bilal Khan"_s;
                            r.updatePerson(u"u1"_s, c, Payload(), p);
                            return false;
                          })};
       }},
      {"loan line for a person", "loan_people",
       [this] {
         LoanRepo& r = container->read(loanRepoProvider);
         const QString id = r.createPerson(u"u1"_s, u"biz"_s, u"Bilal"_s);
         const db::LoanPerson p = *r.getPerson(id);
         return std::pair{id, std::function<bool()>([this, &r, p] {
                            LoanTxnArgs a;
                            // The leg equals the amount of the line, 50000 paisa or 500 rupees, so
                            // there is no mismatch to refuse. An empty optional is how addTxn says
                            // no.
                            a.legs = {WalletLeg{u"bankA"_s, 50000}};
                            return !r.addTxn(u"u1"_s, 50000, u"biz"_s, u"given"_s, p, at(11, 10), a).has_value();
                          })};
       }},
      {"investor edit", "investors",
       [this] {
         InvestorRepo& r = container->read(investorRepoProvider);
         InvestorDetails d;
         d.name = u"Hamid"_s;
         const QString id = r.createInvestor(u"u1"_s, u"biz"_s, d);
         const db::Investor row = *r.getInvestor(id);
         // The details are captured by value and changed inside the write, which is what mutable
         // allows. The name must differ, or a save that skips unchanged values could look like a
         // refusal.
         return std::pair{id, std::function<bool()>([&r, row, d]() mutable {
                            d.name = u"Hamid Ali"_s;
                            r.updateInvestor(row, d);
                            return false;
                          })};
       }},
      {"investor money line", "investors",
       [this] {
         InvestorRepo& r = container->read(investorRepoProvider);
         InvestorDetails d;
         d.name = u"Hamid"_s;
         d.amountPaisa = 100000;
         const QString id = r.createInvestor(u"u1"_s, u"biz"_s, d);
         const db::Investor row = *r.getInvestor(id);
         return std::pair{id, std::function<bool()>([this, &r, row] {
                            r.addTxn(u"u1"_s, 50000, u"biz"_s, row, InvestorTxnKind::investIn, at(11, 10),
                                     {WalletLeg{u"bankA"_s, 50000}}, std::nullopt);
                            return false;
                          })};
       }},
      {"khata details", "khatas",
       [this, &owner] {
         // The customer above the khata stays live. Only the khata goes, so it is the khata's own
         // state that must stop the edit.
         const QString k = khataOf(customer(u"Asad"_s));
         return std::pair{k, std::function<bool()>([this, k, &owner] {
                            KhataDetails d;
                            d.actorUserId = u"u1"_s;
                            d.name = u"Blue"_s;
                            d.openedAt = at(10, 9);
                            // Any result other than Written counts as a refusal here; the counts
                            // in the loop confirm that nothing was stored behind it.
                            return container->read(khataRepoProvider).updateDetails(owner, k, d) != LedgerResult::Written;
                          })};
       }},
      {"khata for a customer", "parties",
       [this, &owner] {
         const QString p = customer(u"Asad"_s);
         return std::pair{p, std::function<bool()>([this, p, &owner] {
                            CreateKhataArgs a;
                            a.actorUserId = u"u1"_s;
                            a.businessId = u"biz"_s;
                            a.partyId = p;
                            a.name = u"Main"_s;
                            a.openedAt = at(10, 9);
                            // At this level the gone customer comes back as a result, while
                            // createKhataFromForm in the test above throws RowGone for the same
                            // situation.
                            return container->read(khataRepoProvider).createKhata(owner, a).result != LedgerResult::Written;
                          })};
       }},
      {"entry edit", "entries",
       [this] {
         AddEntryArgs a;
         a.actorUserId = u"u1"_s;
         a.amountPaisa = 100000;
         a.businessId = u"biz"_s;
         a.date = at(10, 10);
         // The entry stands on a live khata of a live customer, so the entry alone is gone when
         // the edit is tried.
         a.khataId = khataOf(customer(u"Asad"_s));
         a.type = u"gave"_s;
         a.notify = false;
         const QString e = container->read(entryRepoProvider).addEntry(a).id.value_or(QString());
         return std::pair{e, std::function<bool()>([this, e] {
                            EditEntryArgs x;
                            x.actorUserId = u"u1"_s;
                            // A real change, from 1,000 to 1,500 rupees, so an edit that got
                            // through would have something to write.
                            x.amountPaisa = 150000;
                            x.date = at(10, 10);
                            x.entryId = e;
                            return container->read(entryRepoProvider).editEntry(x) != LedgerResult::Written;
                          })};
       }},
      {"customer edit", "parties",
       [this] {
         const QString p = customer(u"Asad"_s);
         return std::pair{p, std::function<bool()>([this, p] {
                            PartyFields f;
                            f.name = u"Asad Ali"_s;
                            return container->read(partyRepoProvider).updateParty(u"u1"_s, p, f) != LedgerResult::Written;
                          })};
       }},
      {"product edit", "products",
       [this] {
         NewProduct n;
         n.actorUserId = u"u1"_s;
         n.businessId = u"biz"_s;
         n.name = u"Kettle"_s;
         const QString id = container->read(productRepoProvider).createProduct(n);
         return std::pair{id, std::function<bool()>([this, id] {
                            ProductUpdate u;
                            u.actorUserId = u"u1"_s;
                            u.productId = id;
                            u.name = u"Steel kettle"_s;
                            container->read(productRepoProvider).updateProduct(u);
                            return false;
                          })};
       }},
      {"payment method edit", "payment_methods",
       [this] {
         SaveMethodArgs a;
         a.actorUserId = u"u1"_s;
         a.businessId = u"biz"_s;
         a.label = u"JazzCash"_s;
         const QString id = container->read(paymentRepoProvider).saveMethod(a);
         return std::pair{id, std::function<bool()>([this, a, id]() mutable {
                            // The same arguments with an id filled in turn the create into an
                            // edit, so one function is tried on a row it made itself.
                            a.id = id;
                            a.label = u"JazzCash Biz"_s;
                            container->read(paymentRepoProvider).saveMethod(a);
                            return false;
                          })};
       }},
      {"employee edit", "employees",
       [this] {
         EmployeeRepo& r = container->read(employeeRepoProvider);
         NewEmployee e;
         e.name = u"Kashif"_s;
         e.queueApproval = false;
         const QString id = r.createEmployee(u"u1"_s, u"biz"_s, e);
         const db::Employee row = *r.getEmployee(id);
         return std::pair{id, std::function<bool()>([&r, row] {
                            db::EmployeesCompanion c;
                            c.name = u"Kashif Ali"_s;
                            return !r.updateEmployee(u"u1"_s, c, row, std::nullopt, false).ok();
                          })};
       }},
      {"reminder edit", "reminders",
       [this] {
         ReminderRepo& r = container->read(reminderRepoProvider);
         const QString id =
             r.createMine(u"u1"_s, u"biz"_s, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, u"Call Asad"_s);
         // Read with a plain query into the typed row that updateMine takes. The tag, section and
         // khata group cases below do the same for rename.
         const db::Reminder row =
             *query::queryOne<db::RemindersTable>(db->connection(), u"SELECT * FROM reminders WHERE id = ?"_s, id);
         return std::pair{id, std::function<bool()>([&r, row] {
                            r.updateMine(u"u1"_s, std::nullopt, {}, std::nullopt, std::nullopt, row, std::nullopt,
                                         u"Call Asad today"_s);
                            return false;
                          })};
       }},
      {"customer group rename", "tags",
       [this] {
         TagRepo& r = container->read(tagRepoProvider);
         const QString id = r.create(u"biz"_s, u"u1"_s, u"VIP"_s);
         const db::Tag row = *query::queryOne<db::TagsTable>(db->connection(), u"SELECT * FROM tags WHERE id = ?"_s, id);
         return std::pair{id, std::function<bool()>([&r, row] {
                            // rename is handed a row that still looks live, so it cannot go by
                            // that copy and has to find out from the database that the row went.
                            r.rename(row, u"Gold"_s);
                            return false;
                          })};
       }},
      {"section rename", "sections",
       [this] {
         SectionRepo& r = container->read(sectionRepoProvider);
         const QString id = r.create(u"biz"_s, u"u1"_s, u"Street 4"_s);
         const db::Section row =
             *query::queryOne<db::SectionsTable>(db->connection(), u"SELECT * FROM sections WHERE id = ?"_s, id);
         return std::pair{id, std::function<bool()>([&r, row] {
                            r.rename(row, u"Street 5"_s);
                            return false;
                          })};
       }},
      {"khata group rename", "khata_groups",
       [this] {
         KhataGroupRepo& r = container->read(khataGroupRepoProvider);
         const QString id = r.create(u"biz"_s, u"u1"_s, u"Committee"_s);
         const db::KhataGroup row =
             *query::queryOne<db::KhataGroupsTable>(db->connection(), u"SELECT * FROM khata_groups WHERE id = ?"_s, id);
         return std::pair{id, std::function<bool()>([&r, row] {
                            r.rename(row, u"Committee 2"_s);
                            return false;
                          })};
       }},
      {"offer edit", "offers",
       [this] {
         OfferRepo& r = container->read(offerRepoProvider);
         const QString id = r.create(u"u1"_s, u"biz"_s, u"10%"_s, std::nullopt, std::nullopt, std::nullopt, u"Eid sale"_s);
         // Only the id is passed here, with no row held from before, and the answer comes back as
         // a result to be asked for ok().
         return std::pair{id, std::function<bool()>([&r, id] {
                            return !r.update(u"15%"_s, std::nullopt, true, id, std::nullopt, std::nullopt, u"Eid sale"_s).ok();
                          })};
       }},
      {"expense category edit", "expense_categories",
       [this] {
         ExpenseCategoryRepo& r = container->read(expenseCategoryRepoProvider);
         const QString id = r.create(u"u1"_s, u"biz"_s, std::nullopt, std::nullopt, u"Wifi"_s).value_or(QString());
         return std::pair{id, std::function<bool()>([&r, id] {
                            return !r.edit(id, u"u1"_s, false, true, std::nullopt, std::nullopt, u"Wifi home"_s, std::nullopt);
                          })};
       }},
  };
  for (const GoneRepoCase& c : cases) {
    for (Gone how : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + ", " + goneName(how));
      const QString table = QString::fromLatin1(c.table);
      // Called anew for each way, so both runs start from a live row and a write bound to that
      // row.
      auto [id, write] = c.prepare();
      goAway(table, id, how);
      const QString stamp = stampOf(table, id);
      const qint64 before = written();
      // Noted before the write and compared as a difference, so these cases may come in any order,
      // whatever money earlier ones moved.
      const qint64 legs = count(u"SELECT COUNT(*) FROM wallet_transactions"_s);
      EXPECT_TRUE(refusedAsGone(write)) << "refused";
      // A refusal alone is not enough: a repository could queue or log its change and refuse
      // afterwards, and this would show it.
      EXPECT_EQ(written(), before) << "nothing written, nothing queued";
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions"_s), legs) << "no money moved";
      expectStillGone(table, id, how, stamp);
    }
  }
}

}  // namespace
}  // namespace qirvane
