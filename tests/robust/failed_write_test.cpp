// A write the database refuses (a full disk, a locked file, a refusing trigger) never
// ends the program: each form's own button, pressed with its table refusing inserts and
// updates, leaves the program running, the form open with what was entered, nothing
// written, and the error snack shown.
#include "history/history_fixture.h"
#include "support/refused_writes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/account/resume_session.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_field.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/social_repos.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/money/wallet_controls.h"
#include "features/comms/dispute_screen.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/reply_box.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/employees/attendance_day_list.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/expenses/expense_category_form_screen.h"
#include "features/expenses/expense_form_screen.h"
#include "features/loans/loan_form_screen.h"
#include "features/history/approvals_screen.h"
#include "features/home/home_editor_screens.h"
#include "features/journal/roznamcha_day_page.h"
#include "features/parties/party_form_screen.h"
#include "features/wallets/wallet_form_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/tools/investor_detail_screen.h"
#include "features/tools/investor_profit_screen.h"
#include "features/tools/investor_txn_detail_screen.h"
#include "features/tools/profit_post_sheet.h"
#include "features/tools/profit_split_screens.h"
#include "features/common/kit/action_sheet.h"
#include "core/repos/investor_repo.h"
#include "core/tools/investor_math.h"
#include "features/common/kit/calc_kit.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/insights/insight_customize_screens.h"
#include "features/payments/payment_methods_screen.h"
#include "features/products/product_folder_form_screen.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_variations_manager_screen.h"
#include "features/products/scan_page.h"
#include "features/reminders/reminder_form_screen.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_screen.h"
#include "features/stock/stock_movement_sheet.h"
#include "features/tools/zakat_screen.h"
#include "features/business/business_profile_screen.h"
#include "features/business/create_business_screen.h"
#include "features/common/account/business_form.h"
#include "features/team/customer_settings_screens.h"
#include "features/team/employee_form_screen.h"
#include "features/settings/recovery_sheet.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The owner signed in at a backend whose login calls all answer, as the program's
// client while it lives.
struct OwnerOnBackend {
  OwnerOnBackend() {
    // An empty payload is enough of an answer for the login calls made in these cases.
    backend.setFunction(u"employee-auth"_s, [](const Payload&) { return Payload(); });
    BackendSession session;
    session.accessToken = u"t"_s;
    session.user.id = u"u1"_s;
    // The session belongs to u1, the same user who owns the business and acts in the repository
    // calls of this test.
    backend.restoreSession(session);
    setBackendClient(&backend);
  }
  ~OwnerOnBackend() {
    // The destructor's body runs before the members are destroyed, so the program's client pointer
    // is cleared while backend still exists.
    setBackendClient(nullptr);
    // Later cases go on in the same test without a backend, so u1 is set as the last known user
    // for them.
    setLastKnownUserId(u"u1"_s);
  }
  // The program holds the address of this object's backend; a copy would register nothing, and its
  // destructor would still clear the client.
  OwnerOnBackend(const OwnerOnBackend&) = delete;
  OwnerOnBackend& operator=(const OwnerOnBackend&) = delete;
  test::FakeBackendClient backend;
};

// Gives each test one business, 'biz', and a shown window whose NavStack holds the screens.
// Failure is made inside SQLite: refuse() puts triggers on a table and allow() takes them off, so
// the screens and repositories run their normal code up to the refused statement. Database, window
// and stack last for a whole test, so cases in one test see the rows that earlier ones left.
class FailedWriteTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    // The base comes first: the insert below already needs its database.
    HistoryFixture::SetUp();
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"_s);
    // The row was written by plain SQL, so the change is announced by hand for whatever watches
    // the table.
    db->announce({u"businesses"_s});
    window = std::make_unique<QWidget>();
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(window.get());
    l->addWidget(stack);
    // Navigation through the router now lands in the stack that the tests inspect with top().
    AppRouter::instance().setView(stack);
    // An empty bottom page. popToFirst() returns to it between cases, and sheets are opened over
    // it.
    stack->pushPage(new QWidget, u"/"_s);
    window->resize(1100, 800);
    // Qt calls a widget visible only when its ancestors are shown, so the isVisible() checks need
    // the window on screen.
    window->show();
  }
  void TearDown() override {
    // The router lets go of the stack before the window that owns it is destroyed.
    AppRouter::instance().setView(nullptr);
    // Deletes the stack and its pages while the fixture's container and database still exist,
    // because the screens were built on that container.
    window.reset();
    HistoryFixture::TearDown();
  }
  void run(const QString& sql) { db->connection().run(sql); }
  // From here on the table refuses every insert and update, as a full disk would.
  void refuse(const QString& table) {
    // For "products" this makes refuse_products_INSERT and refuse_products_UPDATE. ABORT undoes
    // the statement and raises an error; reads and real DELETEs still work. Rows are deleted in
    // these screens by setting deleted_at, which is an update and so is refused. Creating a
    // trigger that exists is an error, so a table already refused must be allowed before it is
    // refused again.
    for (const char* op : {"INSERT", "UPDATE"})
      run(u"CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s.arg(table, QLatin1String(op)));
  }
  void allow(const QString& table) {
    // IF EXISTS lets it be called on a table that is not refused.
    for (const char* op : {"INSERT", "UPDATE"}) run(u"DROP TRIGGER IF EXISTS refuse_%1_%2"_s.arg(table, QLatin1String(op)));
  }
  template <typename S>
  S* push(S* screen) {
    // Once this returns, the first reads have been waited for and the page is drawn. Screens that
    // fill themselves later still need waitOn().
    stack->pushPage(screen, screen->objectName());
    waitReads();
    screen->renderNow();
    return screen;
  }
  // Waits until `done` holds, drawing the screen meanwhile.
  template <typename S, typename F>
  static bool waitOn(S* s, F done) {
    // Events run and the screen is drawn before each test of the condition, so `done` may look at
    // widgets as well as state. It gives up after 5000 ms, and callers assert on the answer.
    return test::waitFor([&] {
      QApplication::processEvents();
      s->renderNow();
      return done();
    }, 5000);
  }
  // Clicks the point of a painted list row where `hit` answers true.
  template <typename F>
  static bool clickInRow(QListView* list, int row, F hit) {
    // The row is painted, with no child widgets to find, so its area is searched on a grid of 3
    // pixels; a target smaller than that could be missed. An index that does not exist has an
    // empty rectangle, which ends in false.
    const QRect r = list->visualRect(list->model()->index(row, 0));
    for (int y = r.top(); y <= r.bottom(); y += 3)
      for (int x = r.left(); x <= r.right(); x += 3)
        if (hit(r, QPoint(x, y))) {
          // The rectangle is in viewport coordinates, so the click goes to the viewport. The
          // search stops here, otherwise every matching point would press the button again.
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, y));
          return true;
        }
    return false;
  }
  // The error snack shown on any window (a sheet's own window too); empty when none.
  static QString errorSnack() { return test::shownSnack(); }
  static void hideSnacks() { test::hideShownSnacks(); }
  // The widget of that kind shown now on any window (a sheet's own window too).
  template <typename W>
  static W* shownAnywhere() {
    // A search from the test's window would miss a sheet that is a window of its own, so all
    // widgets of the application are looked through. The answer is null when none of that type is
    // visible.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) return x;
    return nullptr;
  }
  // Adds a waiting approval from employee s1, whom the test creates beforehand, and returns its
  // id. The table must accept inserts at that moment.
  QString request() {
    const QString id = uuidV7();
    db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
                         "summary, status, created_at, updated_at) VALUES (?, 'biz', 's1', 'entry_add', 'entries', 'e1', "
                         "'Added Rs 500', 'pending', 0, 0)"_s,
                         id);
    db->announce({u"action_approvals"_s});
    return id;
  }
  // Builds what a dispute rests on, in order: the customer, his khata, an entry of 500 rupees
  // (50000 paisa), then the dispute that user 'cust' raises against that entry. Returns what
  // raise() gives as the id.
  QString dispute() {
    run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Asad', 0, 0)"_s);
    run(u"INSERT INTO khatas (id, business_id, party_id, name, created_at, updated_at) VALUES ('k1', 'biz', 'p1', 'Main', 0, 0)"_s);
    AddEntryArgs a;
    a.actorUserId = u"u1"_s;
    a.amountPaisa = 50000;
    a.businessId = u"biz"_s;
    a.date = at(5, 10);
    a.khataId = u"k1"_s;
    a.type = u"gave"_s;
    a.notify = false;
    // When no id comes back, the empty string is passed on to raise().
    const QString entry = container->read(entryRepoProvider).addEntry(a).id.value_or(QString());
    return container->read(disputeRepoProvider)
        .raise(u"cust"_s, u"biz"_s, entry, u"u1"_s, u"p1"_s, std::nullopt, u"I paid less"_s, std::nullopt);
  }

  // Chooses the row `key` of the action sheet shown now; false when it never showed.
  static bool chooseAction(const QString& key) {
    // Set from inside the wait's lambda, and still null when the time runs out.
    ActionSheetRow* row = nullptr;
    const bool shown = test::waitFor([&] {
      // Sheets may be windows of their own, so the row is looked for among all widgets, by object
      // name. It must also be visible, because a closed sheet may still wait for its deletion.
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == key && w->isVisible()) row = qobject_cast<ActionSheetRow*>(w);
      return row != nullptr;
    }, 3000);
    // Chosen only when found. The caller asserts on the result, so a missing menu line fails the
    // case at that point.
    if (shown) row->choose();
    settle();
    return shown;
  }
  InvestorRepo& investors() { return container->read(investorRepoProvider); }
  // An investor with his opening line.
  QString investor(const QString& name, qint64 openingPaisa) {
    // Writes both the investor and his first line, so investors and investor_txns must both accept
    // writes when this is called.
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = openingPaisa;
    return investors().createInvestor(u"u1"_s, u"biz"_s, d);
  }
  // A saved profit split of `profitPaisa` among those investors.
  QString split(const QStringList& ids, qint64 profitPaisa) {
    QList<InvestorStake> stakes;
    for (const QString& id : ids) {
      // Dereferenced unchecked: each id must be of an investor that exists.
      const db::Investor i = *investors().getInvestor(id);
      // The stake is the capital stored now, so a change of capital before the call changes the
      // split.
      stakes << InvestorStake{id, i.name(), std::nullopt, i.amountPaisa()};
    }
    return investors().saveSplit(u"u1"_s, u"biz"_s, std::nullopt, splitInvestorProfit(stakes, profitPaisa));
  }

  std::unique_ptr<QWidget> window;
  // Owned by the window; it dangles once TearDown has reset that.
  NavStack* stack = nullptr;
  // A QPointer turns null when the sheet is deleted, so a case can assert that its sheet is still
  // there before it touches it.
  QPointer<QWidget> sheet;  // a sheet a case leaves open for its `close`
};

// One form: what it needs, the table its write goes to, how its button is pressed and
// what must be as it was afterwards.
struct FormCase {
  const char* name;
  // Refused by the loop before press runs. A case that needs rows in this table first calls
  // allow(), writes them and calls refuse() again.
  const char* table;
  // Fills the form, presses its button and checks that nothing moved. An ASSERT in it returns from
  // this function alone, so the loop still cleans up and goes on to the next case.
  std::function<void()> press;
  // The error snack it shows: a form with words of its own for a failed save names them;
  // empty for a form that says it on its own error line instead.
  const char* snack = "Something went wrong";
  // Closes what the case left open once its snack was read (a sheet in its own window).
  std::function<void()> close = {};
};

// Runs the cases one after another on one database and one window. Order matters: several cases
// count zero rows in a table that a later case fills, so a new case that leaves rows behind must
// not come before a case that counts them.
TEST_F(FailedWriteTest, EveryFormKeepsItsInputAndShowsTheError) {
  // The employee s1 behind the approval that request() adds.
  staff(u"s1"_s, u"Bilal"_s);
  const FormCase cases[] = {
      {"new reminder's Save", "reminders",
       [this] {
         auto* form = push(new ReminderFormScreen(*container, std::nullopt));
         form->topic()->setText(u"Call Asad"_s);
         form->details()->setPlainText(u"About the fan"_s);
         auto* save = form->findChild<QPushButton*>(u"reminderSave"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         form->renderNow();
         // A form that had taken the save for done would have left the stack, so being on top
         // shows that it stayed.
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->topic()->text(), u"Call Asad"_s);
         EXPECT_EQ(form->details()->toPlainText(), u"About the fan"_s);
         EXPECT_TRUE(save->isEnabled()) << "the form can be used again";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM reminders"_s), 0);
       }},
      {"edited reminder's Save", "reminders",
       [this] {
         // The old reminder has to be stored first, so the loop's refusal is lifted for the
         // insert.
         allow(u"reminders"_s);
         const QString id = container->read(reminderRepoProvider)
                                .createMine(u"u1"_s, u"biz"_s, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt,
                                            u"Old topic"_s);
         refuse(u"reminders"_s);
         auto* form = push(new ReminderFormScreen(*container, id));
         // Waits until the stored topic has filled the box. Typing earlier could be overwritten by
         // that fill, and the case would then fail for the wrong reason.
         ASSERT_TRUE(waitOn(form, [&] { return form->topic()->text() == u"Old topic"; }));
         form->topic()->setText(u"New topic"_s);
         QTest::mouseClick(form->findChild<QPushButton*>(u"reminderSave"_s), Qt::LeftButton);
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->topic()->text(), u"New topic"_s);
         EXPECT_EQ(text(u"SELECT title FROM reminders"_s), u"Old topic"_s);
       }},
      {"approval's Keep", "action_approvals",
       [this] {
         allow(u"action_approvals"_s);
         const QString id = request();
         refuse(u"action_approvals"_s);
         auto* screen = push(new ApprovalsScreen(*container, false));
         QListView* list = screen->list();
         // The list's model is known to be of this type; the cast is not checked at run time.
         const auto* cards = static_cast<const WatchedListModel<ApprovalCardItem>*>(list->model());
         ASSERT_TRUE(waitOn(screen, [&] { return cards->rowCount() == 1; }));
         const auto* d = static_cast<ApprovalCardDelegate*>(list->itemDelegate());
         // Held by value, so the click below may refresh the list without pulling the card from
         // under the hit test.
         const ApprovalCardItem card = cards->rowAt(0);
         // Asks the delegate itself where Keep lies, so the test follows the painted layout
         // without pixel numbers of its own.
         ASSERT_TRUE(clickInRow(list, 0, [&](const QRect& r, QPoint p) { return d->hitAt(card, r, p) == ApprovalCardDelegate::Hit::keep; }));
         waitReads();
         screen->renderNow();
         EXPECT_EQ(cards->rowCount(), 1) << "the request still waits";
         EXPECT_EQ(text(u"SELECT status FROM action_approvals"_s), u"pending"_s);
       }},
      {"khata profit switch", "businesses",
       [this] {
         auto* s = push(new SettingsScreen(*container));
         // The row is hidden until it is known to apply, so the click waits for it.
         ASSERT_TRUE(waitOn(s, [&] { return !s->row(u"khataProfitSwitch"_s)->isHidden(); }));
         auto* sw = s->findChild<QCheckBox*>(u"khataProfitSwitchSwitch"_s);
         // It must start checked, or finding it checked at the end would prove nothing.
         ASSERT_TRUE(sw->isChecked());
         QTest::mouseClick(s->row(u"khataProfitSwitch"_s), Qt::LeftButton);
         s->renderNow();
         EXPECT_TRUE(sw->isChecked());
         // The business was inserted without settings, so '{}' is the untouched value.
         EXPECT_EQ(text(u"SELECT settings_json FROM businesses"_s), u"{}"_s);
       }},
      {"resume switch", "user_settings",
       [this] {
         auto* s = push(new SettingsScreen(*container));
         QTest::mouseClick(s->row(u"rowResume"_s), Qt::LeftButton);
         s->renderNow();
         // The screen's state, the switch as drawn and the stored setting must agree. A switch
         // that flipped before its write failed would show up here.
         EXPECT_FALSE(s->resumeOn());
         EXPECT_FALSE(s->findChild<QCheckBox*>(u"rowResumeSwitch"_s)->isChecked());
         EXPECT_FALSE(container->read(resumeEnabledProvider).value());
       }},
      {"zakat's Use the app's number", "user_settings",
       [this] {
         auto* z = push(new ZakatScreen(*container));
         // A worth of one's own has to be stored before "Use the app's number" has anything to
         // take away.
         allow(u"user_settings"_s);
         z->applyWorthText(u"5,000"_s);
         // The button is looked for as well as the state, because it appears only with a later
         // draw.
         ASSERT_TRUE(waitOn(z, [&] { return z->today().custom && z->findChild<QWidget*>(u"zakatUseApp"_s); }));
         refuse(u"user_settings"_s);
         QTest::mouseClick(z->findChild<QWidget*>(u"zakatUseApp"_s), Qt::LeftButton);
         waitReads();
         z->renderNow();
         EXPECT_TRUE(z->today().custom);
         // The 5,000 rupees typed above, in paisa: 5,000 × 100 = 500'000.
         EXPECT_EQ(z->today().shown, 500'000);
       }},
      {"profit part switch", "user_settings",
       [this] {
         auto* c = push(new ProfitCustomizeScreen(*container));
         // switchOf() can give null until the switches are drawn, so it is tested before
         // isChecked().
         ASSERT_TRUE(waitOn(c, [&] { return c->switchOf(u"discount"_s) && c->switchOf(u"discount"_s)->isChecked(); }));
         QTest::mouseClick(c->switchOf(u"discount"_s), Qt::LeftButton);
         c->renderNow();
         EXPECT_TRUE(c->switchOf(u"discount"_s)->isChecked());
         EXPECT_TRUE(c->shown().contains(u"discount"_s));
       }},
      {"payment method's Save", "payment_methods",
       [this] {
         auto* screen = push(new PaymentMethodsScreen(*container));
         screen->openEditor(std::nullopt);
         PaymentMethodEditor* editor = nullptr;
         // The lambda assigns the editor it finds, so the wait ends with the pointer set.
         ASSERT_TRUE(test::waitFor([&] { return (editor = window->findChild<PaymentMethodEditor*>()); }, 3000));
         editor->findChild<QLineEdit*>(u"methodLabel"_s)->setText(u"JazzCash"_s);
         editor->findChild<QLineEdit*>(u"methodAccountNumber"_s)->setText(u"0300 7654321"_s);
         // A save that went through would close and delete the editor. The guarded pointer is
         // asserted first, so the raw one is not read after such a deletion.
         QPointer<PaymentMethodEditor> alive(editor);
         QTest::mouseClick(editor->findChild<QPushButton*>(u"methodSave"_s), Qt::LeftButton);
         settle();
         ASSERT_TRUE(alive) << "the editor stays open";
         EXPECT_TRUE(editor->isVisible());
         EXPECT_EQ(editor->findChild<QLineEdit*>(u"methodLabel"_s)->text(), u"JazzCash"_s);
         EXPECT_EQ(editor->findChild<QLineEdit*>(u"methodAccountNumber"_s)->text(), u"0300 7654321"_s);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM payment_methods"_s), 0);
       }},
      // The products, folders, variations and stock forms.
      {"new product's Save", "products",
       [this] {
         auto* form = push(new ProductFormScreen(*container, {}));
         form->nameField()->setText(u"Steel kettle"_s);
         form->saleRateField()->setText(u"1500"_s);
         auto* save = form->findChild<QPushButton*>(u"productFormSave"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->nameField()->text(), u"Steel kettle"_s);
         EXPECT_EQ(form->saleRateField()->text(), u"1500"_s);
         // Save must come back to life after the failure, or the user could not try again without
         // typing everything anew.
         EXPECT_TRUE(save->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 0);
       },
       "Could not save. Please try again."},
      {"new folder's Save", "product_folders",
       [this] {
         auto* form = push(new ProductFolderFormScreen(*container, std::nullopt, std::nullopt));
         // The box wraps the line edit, so the text is set on, and read from, the edit inside it.
         form->nameBox()->edit()->setText(u"Kitchen"_s);
         auto* save = form->findChild<QPushButton*>(u"folderFormSave"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->nameBox()->edit()->text(), u"Kitchen"_s);
         EXPECT_TRUE(save->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_folders"_s), 0);
       },
       "That did not work. Please try again."},
      {"new variation kind's Save", "variation_types",
       [this] {
         auto* form = push(new ProductVariationTypeFormScreen(*container, std::nullopt));
         form->findChild<QLineEdit*>(u"varTypeName"_s)->setText(u"Colour"_s);
         auto* save = form->findChild<QPushButton*>(u"varTypeSave"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->findChild<QLineEdit*>(u"varTypeName"_s)->text(), u"Colour"_s);
         EXPECT_TRUE(save->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM variation_types"_s), 0);
       },
       "Could not save. Please try again."},
      {"damage sheet's Save", "stock_movements",
       [this] {
         allow(u"stock_movements"_s);
         // Only the movements table is refused, so the stock figure on the product could still
         // change. That is what makes the check of 40 at the end worth something.
         run(u"INSERT INTO products (id, business_id, name, unit, price_paisa, stock_cached, created_at, updated_at) "
             "VALUES ('p1', 'biz', 'Basmati rice', 'kg', 0, 40, 0, 0)"_s);
         db->announce({u"products"_s});
         refuse(u"stock_movements"_s);
         const db::Product rice = *Phase5Queries(*db).getProduct(u"p1"_s);
         // The lambda captures nothing and takes everything as parameters: those are copied into
         // the coroutine's frame, while captures would die with the temporary lambda at the first
         // wait. The task is spawned because it ends only when the sheet closes.
         spawn([](QPointer<QWidget> at, ProviderContainer* c, db::Product p) -> QCoro::Task<> {
           co_await showStockMovementSheet(at, *c, p, StockMoveDoor::damage);
         }(stack->top(), container.get(), rice), stack->top());
         StockMovementSheet* sheet = nullptr;
         // Found is not enough: the sheet must also be visible before anything is typed or
         // clicked.
         ASSERT_TRUE(test::waitFor([&] { return (sheet = window->findChild<StockMovementSheet*>()) && sheet->isVisible(); }, 3000));
         sheet->looseField()->setText(u"3"_s);
         QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
         // The save runs over several turns of the event loop, so its end is waited for before the
         // form is judged.
         ASSERT_TRUE(test::waitFor([&] { return !sheet->saving(); }, 3000));
         EXPECT_TRUE(sheet->isVisible());
         EXPECT_EQ(sheet->looseField()->text(), u"3"_s);
         // The sheet reports on its own line, which is why the case expects an empty snack.
         EXPECT_EQ(sheet->errorLine()->text(), u"Could not save. Try once more."_s);
         EXPECT_TRUE(sheet->saveButton()->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
         // 40 went in and reads back as 40.0, because the column holds a real number. The 3 that
         // were typed have not been taken off.
         EXPECT_EQ(text(u"SELECT stock_cached FROM products"_s), u"40.0"_s);
         // Closes the sheet so that the next case does not find it.
         if (NavStack* nav = NavStack::of(sheet)) nav->pop();
       },
       ""},
      {"variation value's Add", "variation_values",
       [this] {
         // Kinds live in another table than values, so this write is accepted while
         // variation_values refuses. The result is dereferenced: the kind must have been made.
         const QString kind = *OptionLibraryRepo(*db).createType(u"u1"_s, u"biz"_s, u"Colour"_s);
         auto* form = push(new ProductVariationTypeFormScreen(*container, kind));
         auto* value = form->findChild<QLineEdit*>(u"varValueInput"_s);
         value->setText(u"Maroon"_s);
         QTest::mouseClick(form->findChild<QPushButton*>(u"varValueAdd"_s), Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(value->text(), u"Maroon"_s) << "the typed value stays in its box";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM variation_values"_s), 0);
       },
       "Could not save. Please try again."},
      {"scanner's sound switch", "user_settings",
       [this] {
         auto* page = push(new BarcodeScannerScreen(*container, true, ScanFeed::count, {}, {}));
         // Sound must start on, so that a switch still on after the click means the change was
         // dropped.
         ASSERT_TRUE(page->soundOn());
         QTest::mouseClick(page->findChild<QToolButton*>(u"scanSoundToggle"_s), Qt::LeftButton);
         EXPECT_TRUE(page->soundOn()) << "the switch shows what is stored";
         // No row at all for the key: the screen fell back on its default and stored nothing.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM user_settings WHERE key = 'scan_sound'"_s), 0);
       }},
      // The expenses, employees and loans forms.
      {"new expense's Save", "expenses",
       [this] {
         // The rent category and the account must exist for the form to be complete; neither is
         // written to the refused table.
         container->read(expenseCategoryRepoProvider).ensureSeeded(u"biz"_s, u"u1"_s);
         bank(u"wa"_s, u"Alfalah"_s, 100'000'000);
         ExpenseFormArgs args;
         // The id is worked out from the business and the category's key, so it needs no query.
         args.categoryId = expCatIdFor(u"biz"_s, u"rent"_s);
         args.walletId = u"wa"_s;
         auto* form = push(new ExpenseFormScreen(*container, args));
         form->amountField()->setText(u"1200"_s);
         form->findChild<QPlainTextEdit*>()->setPlainText(u"June rent"_s);
         QTest::mouseClick(form->saveButton(), Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->saved());
         EXPECT_EQ(form->amountField()->text(), u"1200"_s);
         EXPECT_EQ(form->findChild<QPlainTextEdit*>()->toPlainText(), u"June rent"_s);
         EXPECT_TRUE(form->saveButton()->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM expenses"_s), 0);
         // The wallet table accepts writes here, so a zero shows that the account was not charged
         // for an expense that was never stored.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense'"_s), 0);
       }},
      {"new expense category's Save", "expense_categories",
       [this] {
         auto* form = push(new ExpenseCategoryFormScreen(*container, std::nullopt, std::nullopt));
         form->nameBox()->edit()->setText(u"Wifi"_s);
         auto* save = form->findChild<QPushButton*>(u"categoryFormSave"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->saving());
         EXPECT_EQ(form->nameBox()->edit()->text(), u"Wifi"_s);
         // Counted by name, because the expense case has already seeded categories into this
         // table.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM expense_categories WHERE name = 'Wifi'"_s), 0);
       }},
      {"new employee's Save", "employees",
       [this] {
         auto* form = push(new EmployeeProfileFormScreen(*container, std::nullopt));
         // The fields are built after the page is pushed, so the first one is waited for.
         ASSERT_TRUE(waitOn(form, [&] { return form->nameField() != nullptr; }));
         form->nameField()->setText(u"Bilal Khan"_s);
         form->phoneField()->setText(u"0300 1234567"_s);
         // The form draws its body anew: the button is the one shown now.
         const auto shownSave = [&] {
           form->renderNow();
           // Deletes now the widgets of the former body that wait for deleteLater(). Without it an
           // old button of the same name could be found next to the new one.
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
           for (QWidget* w : form->findChildren<QWidget*>(u"empSave"_s))
             if (w->isVisible()) return w;
           return static_cast<QWidget*>(nullptr);
         };
         QWidget* save = shownSave();
         ASSERT_TRUE(save);
         // The button is a plain QWidget here, clicked at its centre.
         QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
         ASSERT_TRUE(waitOn(form, [&] { return !form->saving(); }));
         waitReads();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->nameField()->text(), u"Bilal Khan"_s);
         EXPECT_EQ(form->phoneField()->text(), u"0300 1234567"_s);
         // Fetched again: the draws since the click may have deleted the button the old pointer
         // names.
         save = shownSave();
         ASSERT_TRUE(save);
         EXPECT_TRUE(save->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM employees"_s), 0);
       }},
      {"attendance mark", "employee_attendance",
       [this] {
         NewEmployee e;
         e.id = u"emp-a"_s;
         e.name = u"Asad"_s;
         e.queueApproval = false;
         // This employee stays in the table. The case before counts zero employees, so it has to
         // run first.
         container->read(employeeRepoProvider).createEmployee(u"u1"_s, u"biz"_s, e);
         auto* page = push(new AttendanceScreen(*container));
         // The chip has a rectangle only once the day is loaded and the row laid out, and that
         // rectangle is dereferenced just below.
         ASSERT_TRUE(waitOn(page, [&] { return page->dayReady() && page->partRect(u"emp-a"_s, AttPart::chip, u"absent"_s); }));
         // Chips are painted in the list, so the click is aimed at the viewport, in the middle of
         // the "absent" chip.
         QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->partRect(u"emp-a"_s, AttPart::chip, u"absent"_s)->center());
         waitReads();
         page->renderNow();
         EXPECT_FALSE(page->busy()) << "the marks can be tapped again";
         // The employee has no mark for the day: the tap was not kept on screen either.
         EXPECT_FALSE(page->rowOf(u"emp-a"_s));
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM employee_attendance"_s), 0);
       }},
      {"new loan person's Save", "loan_people",
       [this] {
         auto* form = push(new LoanFormScreen(*container, std::nullopt));
         form->field(u"loanName"_s)->setText(u"Bilal"_s);
         form->field(u"loanAddress"_s)->setText(u"Anarkali, Lahore"_s);
         auto* save = form->findChild<QWidget*>(u"loanSaveBtn"_s);
         QTest::mouseClick(save, Qt::LeftButton);
         // The save may finish on a later turn of the event loop, so pending work is let through
         // before the form is checked.
         waitReads();
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->busy());
         EXPECT_EQ(form->field(u"loanName"_s)->text(), u"Bilal"_s);
         EXPECT_EQ(form->field(u"loanAddress"_s)->text(), u"Anarkali, Lahore"_s);
         EXPECT_TRUE(save->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM loan_people"_s), 0);
       }},
      // The customers, accounts and home editor.
      {"new customer's Save", "parties",
       [this] {
         auto* form = push(new PartyFormScreen(*container, u"customer"_s, std::nullopt));
         // Looks the field up by name at each use, so no pointer is kept across the redraw.
         const auto field = [form](const char* key) {
           return form->findChild<AutoFormField*>(u"partyField_"_s + QLatin1String(key));
         };
         field("name")->setText(u"Ali Raza"_s);
         field("phone0")->setText(u"0300-1234567"_s);
         QTest::mouseClick(form->findChild<QPushButton*>(u"partyFormSave"_s), Qt::LeftButton);
         waitReads();
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->isSaving());
         EXPECT_EQ(field("name")->text(), u"Ali Raza"_s);
         // Exactly as typed, dash included: a failed save must not leave a rewritten number in the
         // box.
         EXPECT_EQ(field("phone0")->text(), u"0300-1234567"_s);
         EXPECT_TRUE(form->findChild<QPushButton*>(u"partyFormSave"_s)->isEnabled());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties"_s), 0);
       },
       "Could not save. Nothing was changed; please try again."},
      {"new account's Save", "wallets",
       [this] {
         auto* form = push(new WalletFormScreen(*container, std::nullopt, false));
         // The kind is chosen first, since it decides which boxes the form shows.
         form->setKind(u"other"_s);
         form->box(u"name"_s)->edit()->setText(u"Meezan current"_s);
         auto* save = form->findChild<WalletSaveButton*>();
         QTest::mouseClick(save, Qt::LeftButton);
         waitReads();
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->saving());
         EXPECT_EQ(form->box(u"name"_s)->edit()->text(), u"Meezan current"_s);
         EXPECT_TRUE(save->isEnabled());
         // Counted by name, because accounts that other cases made are in the table.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallets WHERE name = 'Meezan current'"_s), 0);
       }},
      {"account's Add extra field for every account", "custom_field_defs",
       [this] {
         auto* form = push(new WalletFormScreen(*container, std::nullopt, false));
         form->setKind(u"other"_s);
         form->box(u"name"_s)->edit()->setText(u"Meezan current"_s);
         // Taken before the field is added, so the check does not depend on how many rows the form
         // starts with.
         const int rows = form->rowCount();
         form->addField(NewFieldChoice{u"IBAN"_s, u"text"_s, true});
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->rowCount(), rows) << "no row for a field that was not saved";
         EXPECT_EQ(form->box(u"name"_s)->edit()->text(), u"Meezan current"_s);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM custom_field_defs"_s), 0);
       }},
      {"new investor's Save", "investors",
       [this] {
         auto* form = push(new InvestorFormScreen(*container, std::nullopt));
         form->nameField()->setText(u"Hamid"_s);
         // Typed without a comma; the field groups the digits itself, so 5,000 is what must still
         // stand there below.
         form->startField()->setText(u"5000"_s);
         QTest::mouseClick(form->findChild<CalcSaveButton*>(), Qt::LeftButton);
         waitReads();
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->nameField()->text(), u"Hamid"_s);
         EXPECT_EQ(form->startField()->text(), u"5,000"_s);
         // Zero holds only while no earlier case has made an investor. The cases below do, so they
         // come after this one.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investors"_s), 0);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions WHERE source <> 'manual'"_s), 0) << "no money half moved";
       }},
      // The investors' pages and the profit split.
      {"investor page's mending line", "investor_txns",
       [this] {
         allow(u"investor_txns"_s);
         // Writes an opening line of 10'000, so its table is opened for a moment.
         const QString id = investor(u"Sana"_s, 10'000);
         refuse(u"investor_txns"_s);
         // The stored capital drifts from his lines (a pulled row).
         run(u"UPDATE investors SET amount_paisa = 15000 WHERE id = '%1'"_s.arg(id));
         auto* screen = push(new InvestorDetailScreen(*container, id));
         // The gap is the stored capital less the sum of his lines: 15000 − 10000 = 5000. It must
         // be seen before the mending is tried.
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded() && screen->mismatch() == 5000; }));
         screen->writeMissingLine();
         waitReads();
         screen->renderNow();
         EXPECT_EQ(stack->top(), screen);
         EXPECT_EQ(screen->mismatch(), 5000);
         // Just the opening line; a mending line shown before it was stored would make two.
         EXPECT_EQ(screen->lines().size(), 1);
         EXPECT_NE(screen->findChild<QWidget*>(u"invDriftBanner"_s), nullptr) << "the line can be written again";
       }},
      {"investor khata line's Delete", "investor_txns",
       [this] {
         allow(u"investor_txns"_s);
         const QString id = investor(u"Sana"_s, 10'000);
         refuse(u"investor_txns"_s);
         auto* screen = push(new InvestorDetailScreen(*container, id));
         ASSERT_TRUE(waitOn(screen, [&] { return screen->lines().size() == 1; }));
         screen->openLineMenu(screen->lines().first());
         ASSERT_TRUE(chooseAction(u"invLineDelete"_s));
         // The question may open a moment after the menu closes, so the answer is tried until
         // there is something to answer.
         ASSERT_TRUE(test::waitFor([&] { return answer(true); }, 3000));
         // The deletion runs on after the answer, so the snack itself is the sign that it has
         // failed.
         ASSERT_TRUE(waitOn(screen, [&] { return !errorSnack().isEmpty(); }));
         EXPECT_EQ(stack->top(), screen);
         EXPECT_EQ(screen->lines().size(), 1);
         // A deleted line keeps its row and gets a deleted_at, so the check is for a row without
         // one.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investor_txns WHERE investor_id = '%1' AND deleted_at IS NULL"_s.arg(id)), 1);
       }},
      {"investor page's Delete", "investors",
       [this] {
         allow(u"investors"_s);
         const QString id = investor(u"Sana"_s, 10'000);
         refuse(u"investors"_s);
         auto* screen = push(new InvestorDetailScreen(*container, id));
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded(); }));
         screen->openMenu();
         ASSERT_TRUE(chooseAction(u"invMenuDelete"_s));
         ASSERT_TRUE(test::waitFor([&] { return answer(true); }, 3000));
         ASSERT_TRUE(waitOn(screen, [&] { return !errorSnack().isEmpty(); }));
         EXPECT_EQ(stack->top(), screen);
         // The page would leave once its investor is gone, so it must not believe that he is.
         EXPECT_FALSE(screen->gone());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investors WHERE id = '%1' AND deleted_at IS NULL"_s.arg(id)), 1);
         // The lines' table accepts writes here, so a deletion that marked them outside the
         // refused transaction would show as 0.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investor_txns WHERE investor_id = '%1' AND deleted_at IS NULL"_s.arg(id)), 1)
             << "nothing half deleted";
       }},
      {"investor line page's Delete", "investor_txns",
       [this] {
         allow(u"investor_txns"_s);
         const QString id = investor(u"Sana"_s, 10'000);
         // A fresh investor has just his opening line, so the query has one row to give.
         const QString line = text(u"SELECT id FROM investor_txns WHERE investor_id = '%1'"_s.arg(id));
         refuse(u"investor_txns"_s);
         auto* page = push(new InvestorTxnDetailScreen(*container, *investors().getInvestor(id), line));
         // The page reads its line after it opens; Delete needs it loaded.
         ASSERT_TRUE(waitOn(page, [&] { return page->line().has_value(); }));
         QTest::mouseClick(page->findChild<QPushButton*>(u"invLineDeleteButton"_s), Qt::LeftButton);
         ASSERT_TRUE(test::waitFor([&] { return answer(true); }, 3000));
         ASSERT_TRUE(waitOn(page, [&] { return !page->busy(); }));
         EXPECT_EQ(stack->top(), page);
         EXPECT_TRUE(page->line().has_value());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investor_txns WHERE id = '%1' AND deleted_at IS NULL"_s.arg(line)), 1);
       }},
      {"profit split's Save", "profit_splits",
       [this] {
         // Investors are stored in other tables than splits, so this works while profit_splits
         // refuses.
         const QString a = investor(u"Asad"_s, 1'000'000);
         auto* screen = push(new InvestorProfitScreen(*container));
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded() && !screen->shownInvestors().isEmpty(); }));
         // Investors left by earlier cases are listed too; this one is picked by his id.
         screen->toggle(a);
         screen->profitField()->setText(u"5,000"_s);
         // An empty text means there was no complaint about the input, so a result is ready to be
         // saved.
         ASSERT_TRUE(screen->calculate().isEmpty());
         // The save answers at once, so its failure is read from the return value without a wait.
         EXPECT_FALSE(screen->save());
         EXPECT_EQ(stack->top(), screen);
         EXPECT_TRUE(screen->shownResult()) << "the result stays";
         EXPECT_EQ(screen->profitField()->text(), u"5,000"_s);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM profit_splits"_s), 0);
       }},
      {"profit split's Delete", "profit_splits",
       [this] {
         allow(u"profit_splits"_s);
         // A split has to be stored before it can be deleted, so the table is opened for it.
         const QString id = split({investor(u"Asad"_s, 1'000'000)}, 80'000);
         refuse(u"profit_splits"_s);
         auto* screen = push(new ProfitSplitDetailScreen(*container, id));
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded(); }));
         screen->deleteSplit();
         ASSERT_TRUE(test::waitFor([&] { return answer(true); }, 3000));
         // The flag falls when the deletion has ended, whether it worked or not, so the checks
         // below judge a finished attempt.
         ASSERT_TRUE(waitOn(screen, [&] { return !screen->deleting(); }));
         EXPECT_EQ(stack->top(), screen);
         EXPECT_FALSE(screen->gone());
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM profit_splits WHERE id = '%1' AND deleted_at IS NULL"_s.arg(id)), 1);
       }},
      {"profit post sheet's Add", "investor_txns",
       [this] {
         allow(u"investor_txns"_s);
         const QString id = split({investor(u"Asad"_s, 1'000'000), investor(u"Bilal"_s, 3'000'000)}, 80'000);
         refuse(u"investor_txns"_s);
         auto* screen = push(new ProfitSplitDetailScreen(*container, id));
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded(); }));
         screen->post();
         PostProfitSheet* post = nullptr;
         // The sheet is searched for on every window, and the wait ends with the pointer set.
         ASSERT_TRUE(test::waitFor([&] { return (post = shownAnywhere<PostProfitSheet>()); }, 3000));
         // Kept in the fixture for two uses: it turns null if the sheet is deleted, and `close`
         // finds the sheet through it.
         sheet = post;
         QTest::mouseClick(post->button(), Qt::LeftButton);
         settle();
         // Comes before the reads through `post`, which would dangle had the sheet closed.
         ASSERT_TRUE(sheet) << "the sheet stays open";
         EXPECT_TRUE(post->isVisible());
         EXPECT_TRUE(post->button()->isEnabled()) << "it can be tried again";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add'"_s), 0);
       },
       "Something went wrong",
       [this] {
         // Does nothing when the sheet is already gone. It runs after the loop has read the snack,
         // so closing cannot hide it first.
         if (NavStack* nav = sheet ? NavStack::of(sheet) : nullptr) nav->pop();
         settle();
       }},
      {"account's money in", "wallet_transactions",
       [this] {
         allow(u"wallet_transactions"_s);
         // The account is made while the table still accepts rows, so that its own money lines do
         // not fail the set-up.
         bank(u"wa"_s, u"Alfalah"_s);
         refuse(u"wallet_transactions"_s);
         auto* form = push(new WalletMoveScreen(*container, u"wa"_s, u"in"_s, std::nullopt, std::nullopt));
         form->amountField()->setText(u"500"_s);
         form->noteField()->setPlainText(u"Till money"_s);
         QTest::mouseClick(form->findChild<WalletSaveButton*>(), Qt::LeftButton);
         form->renderNow();
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->saving());
         // The form must not count itself as saved, even though the attempt is over.
         EXPECT_FALSE(form->saved());
         EXPECT_EQ(form->amountField()->text(), u"500"_s);
         EXPECT_EQ(form->noteField()->toPlainText(), u"Till money"_s);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'manual'"_s), 0);
       }},
      {"home editor's change", "user_settings",
       [this] {
         auto* editor = push(new HomeLayoutScreen(*container));
         const HomeLayout start = editor->current();
         // Flips whatever stands now, so the case does not depend on the default.
         editor->setFooter(!start.footer);
         // The editor saves a little later and not within the call. A pending save here proves
         // that the change was taken up, and the wait below is for its end.
         ASSERT_TRUE(editor->savePending());
         ASSERT_TRUE(waitOn(editor, [&] { return !editor->savePending(); }));
         // The footer is back to its first value, since the refused layout was not stored.
         EXPECT_EQ(editor->current().footer, start.footer) << "the editor shows what is stored";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM user_settings WHERE key LIKE 'home_layout%'"_s), 0);
       }},
      // The business, staff and customer-permission screens.
      {"business profile's Save", "businesses",
       [this] {
         auto* screen = push(new BusinessProfileScreen(*container));
         // The form is filled from the stored business; typing before that could be overwritten.
         ASSERT_TRUE(waitOn(screen, [&] { return screen->loaded(); }));
         screen->form()->field(u"bizName"_s)->setText(u"Madina Store"_s);
         QTest::mouseClick(screen->findChild<QPushButton*>(u"profileSave"_s), Qt::LeftButton);
         screen->renderNow();
         EXPECT_EQ(stack->top(), screen);
         EXPECT_EQ(screen->form()->field(u"bizName"_s)->text(), u"Madina Store"_s);
         EXPECT_EQ(text(u"SELECT name FROM businesses WHERE id = 'biz'"_s), u"Shop"_s);
       }},
      {"new business's Create", "businesses",
       [this] {
         auto* screen = push(new CreateBusinessScreen(*container, false));
         screen->form()->field(u"bizName"_s)->setText(u"Ali Traders"_s);
         screen->form()->field(u"bizAddress"_s)->setText(u"Main Bazar"_s);
         screen->form()->field(u"bizWhatsapp"_s)->setText(u"0300-1234567"_s);
         screen->form()->field(u"bizPhone1"_s)->setText(u"0300-1234567"_s);
         auto* create = screen->findChild<QPushButton*>(u"createBusinessButton"_s);
         QTest::mouseClick(create, Qt::LeftButton);
         screen->renderNow();
         EXPECT_EQ(stack->top(), screen);
         EXPECT_EQ(screen->form()->field(u"bizName"_s)->text(), u"Ali Traders"_s);
         EXPECT_TRUE(create->isEnabled());
         // The one row is the fixture's own 'biz'.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM businesses"_s), 1);
         // The program must not have switched to a business that was never stored.
         EXPECT_EQ(container->read(activeBusinessIdProvider).value(), u"biz"_s);
       }},
      {"customer permissions' Save", "customer_visibility_settings",
       [this] {
         auto* screen = push(new CustomerSettingsScreen(*container));
         QList<QCheckBox*> switches;
         // The list is emptied and filled again on each try, because a draw may replace the check
         // boxes. Two switches are needed, to show that more than one change is kept.
         ASSERT_TRUE(waitOn(screen, [&] {
           switches.clear();
           for (QCheckBox* b : screen->findChildren<QCheckBox*>())
             if (b->objectName().startsWith(u"cvsSwitch_"_s) && b->isVisible()) switches << b;
           return switches.size() >= 2;
         }));
         const QList<QCheckBox*> two{switches[0], switches[1]};
         // A check box answers clicks on its box and label, not on the empty space beside them, so
         // the click goes near the left edge.
         for (QCheckBox* b : two) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
         screen->renderNow();
         auto* save = screen->findChild<QPushButton*>(u"cvsSave"_s);
         // Enabled means that the changes were noticed; a click on a disabled button would test
         // nothing.
         ASSERT_TRUE(save->isEnabled());
         QTest::mouseClick(save, Qt::LeftButton);
         screen->renderNow();
         EXPECT_TRUE(save->isEnabled()) << "both changes still wait for Save";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM customer_visibility_settings"_s), 0);
       },
       "Could not save. Try again."},
      {"employee's Delete employee after the server ended his login", "business_members",
       [this] {
         // His login is ended at the server first; the local removal is then refused.
         const OwnerOnBackend backend;
         allow(u"business_members"_s);
         // An active member with a login of his own, put in while the table is open.
         run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
             "VALUES ('m-del', 'biz', 'u-del', 'employee', '{\"_name\":\"Kashif\"}', 1, 0, 0)"_s);
         refuse(u"business_members"_s);
         const db::BusinessMember member = *query::queryOne<db::BusinessMembersTable>(
             db->connection(), u"SELECT * FROM business_members WHERE id = 'm-del'"_s);
         auto* form = push(new EmployeeFormScreen(*container, member));
         form->openAccountSheet();
         QPushButton* del = nullptr;
         // The sheet's button may exist before it is shown, so the wait asks for both.
         ASSERT_TRUE(waitOn(form, [&] { return (del = window->findChild<QPushButton*>(u"accountDelete"_s)) && del->isVisible(); }));
         QTest::mouseClick(del, Qt::LeftButton);
         settle();
         ASSERT_TRUE(answer(true));
         ASSERT_TRUE(waitOn(form, [&] { return !errorSnack().isEmpty(); }));
         EXPECT_EQ(stack->top(), form);
         // Busy while his login is switched on again at the backend, then free.
         EXPECT_TRUE(waitOn(form, [&] { return !form->state().busy; })) << "the account's actions can be used again";
         EXPECT_FALSE(form->left());
         // Neither deleted nor switched off here, in step with the login that was given back.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM business_members WHERE id = 'm-del' AND deleted_at IS NULL AND is_active = 1"_s), 1);
       }},
      {"employee's Save after the server took it", "member_tag_assignments",
       [this] {
         // The server takes the new permissions; the customers and groups he may see
         // are then written together or not at all.
         const OwnerOnBackend backend;
         allow(u"member_tag_assignments"_s);
         run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
             "VALUES ('m-s', 'biz', 'u-s', 'employee', '{\"_name\":\"Bilal\",\"view_customers\":\"assigned\"}', 1, 0, 0)"_s);
         // He starts with one customer and one group. Saving him with the view "all" would take
         // both away, each in its own table.
         run(u"INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, updated_at) "
             "VALUES ('pa-1', 'biz', 'p-1', 'u-s', 0, 0)"_s);
         run(u"INSERT INTO member_tag_assignments (id, business_id, assigned_user_id, tag_id, created_at, updated_at) "
             "VALUES ('ta-1', 'biz', 'u-s', 't-1', 0, 0)"_s);
         // Refuses just the group half. The customer half could still be written, which is what
         // makes the checks below tell.
         refuse(u"member_tag_assignments"_s);
         const db::BusinessMember member = *query::queryOne<db::BusinessMembersTable>(
             db->connection(), u"SELECT * FROM business_members WHERE id = 'm-s'"_s);
         auto* form = push(new EmployeeFormScreen(*container, member));
         // Goes from "assigned", as stored above, to "all": this is the change that touches both
         // tables.
         form->setViewMode(u"all"_s);
         QTest::mouseClick(form->findChild<QPushButton*>(u"formSave"_s), Qt::LeftButton);
         ASSERT_TRUE(waitOn(form, [&] { return !errorSnack().isEmpty(); }));
         EXPECT_EQ(stack->top(), form);
         EXPECT_FALSE(form->state().busy);
         EXPECT_EQ(form->state().viewMode, u"all"_s);
         // If the two halves were not in one transaction, the customer's assignment would be
         // deleted by now and this would count 0.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM party_assignments WHERE deleted_at IS NULL"_s), 1) << "nothing half written";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM member_tag_assignments WHERE deleted_at IS NULL"_s), 1);
       }},
      // The sheets that write on their own Save.
      {"complaint status sheet's Save", "complaint_updates",
       [this] {
         // Opening a complaint is done with its updates table open, so the set-up does not meet
         // the refusal.
         allow(u"complaint_updates"_s);
         run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p-c', 'biz', 'customer', 'Asad', 0, 0)"_s);
         const QString id = container->read(complaintRepoProvider)
                                .open(u"u1"_s, u"The fan is noisy"_s, u"biz"_s, {}, u"p-c"_s, std::nullopt);
         refuse(u"complaint_updates"_s);
         const db::Complaint k = *query::queryOne<db::ComplaintsTable>(
             db->connection(), u"SELECT * FROM complaints WHERE id = ?"_s, id);
         // The task is held and not awaited: it ends when the sheet closes, and the case has to go
         // on while the sheet is open.
         auto opening = showComplaintStatusSheet(stack->top(), *container, k);
         settle();
         auto* status = shownAnywhere<ComplaintStatusSheet>();
         ASSERT_TRUE(status);
         // Tells `close` which sheet to shut, and turns null if the sheet deletes itself.
         sheet = status;
         status->choose(u"solving"_s);
         status->noteField()->setPlainText(u"Technician on the way"_s);
         QTest::mouseClick(status->saveButton(), Qt::LeftButton);
         settle();
         ASSERT_TRUE(sheet) << "the sheet stays open";
         EXPECT_TRUE(status->isVisible());
         EXPECT_EQ(status->selected(), u"solving"_s);
         EXPECT_EQ(status->noteField()->toPlainText(), u"Technician on the way"_s);
         // The complaints table is not refused, so a status of "solving" here would mean it was
         // written without its update line.
         EXPECT_EQ(text(u"SELECT status FROM complaints"_s), u"pending"_s) << "nothing half written";
       },
       "Something went wrong",
       [this] {
         if (NavStack* nav = sheet ? NavStack::of(sheet) : nullptr) nav->pop();
         settle();
       }},
      {"quick product sheet's Save", "products",
       [this] {
         // The name is given from outside, so the rate is all that is left to type.
         auto opening = showRapidAddSheet(stack->top(), *container, RapidAddArgs{.businessId = u"biz"_s, .name = u"Rice"_s});
         settle();
         auto* quick = shownAnywhere<RapidAddSheet>();
         ASSERT_TRUE(quick);
         sheet = quick;
         quick->rateField()->setText(u"250"_s);
         QTest::mouseClick(quick->findChild<QPushButton*>(u"rapidAddSave"_s), Qt::LeftButton);
         settle();
         ASSERT_TRUE(sheet) << "the sheet stays open";
         EXPECT_TRUE(quick->isVisible());
         EXPECT_FALSE(quick->saving()) << "Save can be pressed again";
         EXPECT_EQ(quick->nameField()->text(), u"Rice"_s);
         EXPECT_EQ(quick->rateField()->text(), u"250"_s);
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM products WHERE name = 'Rice'"_s), 0);
       },
       "Could not save. Please try again.",
       [this] {
         // What was typed is still guarded: closing asks "Discard?" first.
         if (NavStack* nav = sheet ? NavStack::of(sheet) : nullptr) nav->maybePop();
         settle();
         EXPECT_TRUE(answer(true)) << "Discard? is asked";
         EXPECT_FALSE(sheet && sheet->isVisible());
       }},
      {"recovery sheet's PIN", "profiles",
       [this] {
         auto* sheet = new RecoverySheet(*container, std::nullopt);
         stack->pushPage(sheet, u"recovery"_s);
         sheet->keepCurrentEmail();
         // The PIN is entered and then repeated. The two match, so the second entry goes on to the
         // write, which is refused.
         for (const char* pin : {"1234", "1234"}) sheet->pinChanged(QString::fromLatin1(pin));
         EXPECT_EQ(stack->top(), sheet);
         // Still at the repeat step, so the user need not start again with the first entry.
         EXPECT_TRUE(sheet->confirming()) << "the last digit can be entered again";
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM profiles WHERE backup_pin_hash IS NOT NULL"_s), 0);
       },
       "Could not save the PIN \u2014 try again"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In force before the screen is even opened, so a case whose set-up writes to this table must
    // lift it itself.
    refuse(QString::fromLatin1(c.table));
    // A throw is reported here and goes no further, so the lines below still run and the next case
    // starts clean.
    EXPECT_NO_THROW(c.press());
    // Read before `close`, since closing a sheet may take its snack away.
    EXPECT_EQ(errorSnack(), QString::fromUtf8(c.snack));
    if (c.close) c.close();
    // After `close`, so that a sheet is still shut under refusal; and in any case before the next
    // case, which may refuse the same table again.
    allow(QString::fromLatin1(c.table));
    // Removes the screen of this case, so that later searches by name do not find its widgets.
    stack->popToFirst();
    // A snack left standing would be read as the next case's own.
    hideSnacks();
    waitReads();
  }
}

// "Fix it" and "Keep as is" of a dispute whose answer cannot be written: it stays open.
TEST_F(FailedWriteTest, ADisputeStaysOpenWhenItsAnswerCannotBeWritten) {
  // Raised before the table is refused. One dispute serves both answers, which works because the
  // first attempt must leave it open.
  const QString id = dispute();
  for (const DisputeAnswer answer : {DisputeAnswer::keep, DisputeAnswer::fix}) {
    SCOPED_TRACE(int(answer));
    // Inside the loop, to match the allow() at its end; twice in a row would fail on triggers that
    // exist.
    refuse(u"disputes"_s);
    auto* screen = push(new DisputesScreen(*container));
    ASSERT_TRUE(waitOn(screen, [&] { return screen->rows().size() == 1; }));
    QListView* list = screen->list();
    const auto* d = static_cast<DisputeCardDelegate*>(list->itemDelegate());
    const DisputeRow row = screen->rows().first();
    bool clicked = false;
    EXPECT_NO_THROW(clicked = clickInRow(list, 0, [&](const QRect& r, QPoint p) {
      // Each entry pairs an answer with its rectangle, and a point counts when it lies in the
      // rectangle of the answer on trial.
      for (const auto& b : d->buttons(row, r))
        if (b.first == answer && b.second.contains(p)) return true;
      return false;
    }));
    // If no button was found, the checks on the stored row would pass without anything having been
    // tried.
    ASSERT_TRUE(clicked);
    waitReads();
    // The database still says open, and the list below still shows the card, so the dispute can be
    // answered again.
    EXPECT_EQ(text(u"SELECT status FROM disputes WHERE id = '%1'"_s.arg(id)), u"open"_s);
    EXPECT_EQ(screen->rows().size(), 1);
    EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
    allow(u"disputes"_s);
    stack->popToFirst();
    hideSnacks();
  }
}

// A day the database cannot read (the file lost a table under it) says so in the
// program's words; the database's own message is kept for the log only.
TEST_F(FailedWriteTest, ADayThatCannotBeReadShowsTheProgramsWords) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  // The name the reads ask for no longer exists, so the query itself fails, which the refusing
  // triggers cannot bring about.
  run(u"ALTER TABLE wallets RENAME TO wallets_gone"_s);
  // Set right after the rename, so the table gets its name back even when an ASSERT below returns
  // early, and before TearDown runs.
  const auto restore = qScopeGuard([this] { run(u"ALTER TABLE wallets_gone RENAME TO wallets"_s); });
  auto* page = new JournalDayPage(*container);
  // Pushed directly: the page has no day yet, and its reading is started by setDay().
  stack->pushPage(page, u"day"_s);
  page->setDay(QDate::currentDate(), true);
  // A day that failed counts as loaded too, so the wait ends in either case and the result tells
  // which it was.
  ASSERT_TRUE(test::waitFor([&] { return page->loaded(); }, 5000));
  auto* problem = page->findChild<QLabel*>(u"rozProblemText"_s);
  // The pointer is asserted before its text is read; without a message on the page the label might
  // not exist.
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->text(), u"Something went wrong"_s);
  EXPECT_FALSE(page->result().error.isEmpty()) << "the reason is kept for the log";
}

}  // namespace
}  // namespace qirvane
