// Writes the program makes outside a form's Save (leaving the window, a switch of a
// customize page, a timer, the upkeep of a page being opened), each met by a trigger that
// refuses its table or its setting keys: the program goes on, a state that guards
// something stays closed, a page shows what is stored, and two writes that belong
// together are both there or neither is.
#include "history/history_fixture.h"
#include "support/refused_writes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <functional>

#include "core/account/danger_service.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/phase1_queries.h"
#include "core/khata/khata_draft.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/option_library_repo.h"
#include "core/db/tables/stock_sales_rules.h"
#include "core/zakat/ramadan.h"
#include "core/zakat/zakat_reminders.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/visibility_repo.h"
#include "core/stock/label_spec.h"
#include "core/util/async.h"
#include "features/common/account/lock_service.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/home/home_storage.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/customer_visibility.h"
#include "features/common/people/party_form_settings.h"
#include "features/common/stock/product_form_settings.h"
#include "features/employees/employee_form_layout.h"
#include "features/expenses/expense_form_screen.h"
#include "features/home/home_balances.h"
#include "features/home/home_editor_screens.h"
#include "features/lock/lock_overlay.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/products/label_screen.h"
#include "features/tools/zakat_support.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Each test gets its own window, page stack and router view over a database that holds the shop
// "biz" and the customer "p1". A refusal is a trigger put on by refuse() and taken off by
// allowAll(). The cases of one test share that database and window one after another, so a setting
// or row a case leaves behind is seen by the next one; that is why many cases end by putting
// values back.
class RefusedUpkeepTest : public test::HistoryFixture {
 protected:
  // The base runs first because run() and announce() need its open database. The timer source is
  // replaced before a page is built, so that timers taken from it follow clock_ and move when a
  // test calls advance() instead of with real time.
  void SetUp() override {
    HistoryFixture::SetUp();
    TimerSource::setCurrent(&clock_);
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"_s);
    run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Asad', 0, 0)"_s);
    // The two rows went in by plain SQL, past the repos, so the changed tables are named here by
    // hand.
    db->announce({u"businesses"_s, u"parties"_s});
    window = std::make_unique<QWidget>();
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    // The window is the parent and deletes the stack, which is why the member is a bare pointer;
    // it dangles once window is reset.
    stack = new NavStack(window.get());
    l->addWidget(stack);
    AppRouter::instance().setView(stack);
    stack->pushPage(new QWidget, u"/"_s);
    window->resize(1100, 800);
    window->show();
  }
  // The order matters: refusals go first so that closing pages can write, the router lets go of
  // the stack before the window deletes it, and the clock is taken away only when no page is left.
  // The base comes last because the steps above still use its database.
  void TearDown() override {
    allowAll();
    AppRouter::instance().setView(nullptr);
    window.reset();
    TimerSource::setCurrent(nullptr);
    HistoryFixture::TearDown();
  }
  void run(const QString& sql) { db->connection().run(sql); }
  // From here on the table refuses to be written (test::refuseWrites).
  void refuse(const QString& table, const QString& keys = {}) { test::refuseWrites(db->connection(), table, keys); }
  void allowAll() { test::allowAllWrites(db->connection()); }
  std::optional<QString> setting(const QString& key) { return db->getSetting(key); }
  // Reads the user's preferences, a different store from setting(): cases that check this one
  // refuse user_settings, cases that check setting() refuse app_settings. Refusing the wrong table
  // would let the write through and prove nothing.
  std::optional<QString> pref(const QString& key) { return container->read(userPrefsProvider).get(key); }
  // Waits for the page's first reads before returning, so a refusal set afterwards meets the
  // change under test and not the page's opening. A case about the opening itself calls refuse()
  // before push().
  template <typename S>
  S* push(S* page, const QString& name) {
    stack->pushPage(page, name);
    waitReads();
    return page;
  }
  static QString errorSnack() { return test::shownSnack(); }
  static void hideSnacks() { test::hideShownSnacks(); }
  // Looks through the widgets of the whole application, since a sheet may be a window of its own
  // and not a child of `window`. Hidden widgets with the same name are passed over, and null means
  // not there yet, so a caller can poll with it.
  template <typename T>
  static T* shown(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible())
        if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
  }
  // Each case runs with its own refusals and leaves none behind.
  struct Case {
    // Shown as the trace of a failure. The pointer is kept as it is, so the text must outlive the
    // case; string literals do.
    const char* name;
    std::function<void()> run;
  };
  // An exception fails its own case and the loop goes on. A failed ASSERT inside a case returns
  // from that lambda only, skipping the case's own clean-up, so the shared clean-up stands here.
  // Refusals are lifted before the pages are popped, so that a write made on closing is not
  // refused and carried into the next case.
  void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_NO_THROW(c.run());
      allowAll();
      stack->popToFirst();
      hideSnacks();
      waitReads();
    }
  }

  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
};

// The app lock, owner mode and "hide balances" guard the books; none of them opens when
// its setting cannot be written.
TEST_F(RefusedUpkeepTest, AGuardingStateStaysClosedWhenItsWriteIsRefused) {
  LockService& lock = container->read(lockServiceProvider);
  LockedNotifier& locked = container->read(lockedProvider);
  // Minimises the window and brings it back `awayMs` later; `refuseAt` 0 refuses the settings
  // before leaving, 1 while away.
  auto leaveAndReturn = [&](int lockAfter, qint64 awayMs, int refuseAt) {
    // The PIN and the delay are stored before a refusal is set, so only the writes of leaving and
    // returning can meet it.
    lock.setPin(u"1234"_s);
    lock.setLockAfter(lockAfter);
    auto* overlay = new LockOverlay(stack, *container);
    // One overlay per call: without the guard the overlays of earlier cases would stay under the
    // stack and react to the same minimise, and a lock could come from the wrong one.
    const auto drop = qScopeGuard([overlay] { delete overlay; });
    QWidget& w = *window;
    if (refuseAt == 0) refuse(u"app_settings"_s);
    w.showMinimized();
    settle();
    if (refuseAt == 0) {
      // With a delay of 0 the lock must already be on while the window is minimised; with 60 it
      // must still be off here, so that a lock found after the return comes from the return
      // itself.
      EXPECT_EQ(locked.value(), lockAfter < 1) << "locked on leaving when it locks at once";
    }
    if (refuseAt == 1) refuse(u"app_settings"_s);
    // The delay is in seconds and the clock in milliseconds: 120'000 is two minutes against a
    // delay of 60 seconds, so the return is past the limit by a clear margin.
    clock_.advance(awayMs);
    w.showNormal();
    settle();
    // Taken before the unlock below, which puts the shared notifier back to open for the next
    // case.
    const bool wasLocked = locked.value();
    allowAll();
    locked.unlock();
    settle();
    return wasLocked;
  };
  const std::vector<Case> cases = {
      {"lock at once, the leave time refused", [&] { EXPECT_TRUE(leaveAndReturn(0, 1000, 0)); }},
      {"lock after a minute, away two, the leave time refused",
       [&] { EXPECT_TRUE(leaveAndReturn(60, 120'000, 0)) << "a leave that could not be stored counts as away too long"; }},
      {"lock after a minute, away two, clearing the leave time refused",
       [&] { EXPECT_TRUE(leaveAndReturn(60, 120'000, 1)); }},
      {"hide balances, the setting refused",
       [&] {
         BalancesHiddenNotifier& hidden = container->read(balancesHiddenProvider);
         ASSERT_FALSE(hidden.value());
         refuse(u"app_settings"_s);
         // The toggle goes from shown to hidden, so the value in memory has to change although
         // nothing could be stored. Hiding is the closed side; falling back to the stored value
         // would put the figures on the screen again.
         test::await(toggleBalancesHidden(window.get(), container.get()));
         EXPECT_TRUE(hidden.value()) << "the figures stay hidden";
         EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
         allowAll();
         hidden.set(false);
       }},
  };
  // Owner mode from employee mode: u1 works for "emp" without rights and owns "biz".
  run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('emp', 'Employer', 'u9', 'PKR', 0, 0)"_s);
  // The empty permissions and the foreign owner "u9" make the later check mean something: were the
  // mode or the active shop taken wrongly, delete_entry could come out as allowed.
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('m-emp', 'emp', 'u1', 'employee', '{}', 1, 0, 0)"_s);
  db->announce({u"businesses"_s, u"business_members"_s});
  std::vector<Case> all = cases;
  for (const char* keys : {"active_business_id", "app_mode"}) {
    // Entering owner mode changes two settings, the shop and the mode, and each is refused in its
    // own case so that a failure at either one is tried. `keys` is captured by value because the
    // lambda runs after the loop has ended.
    all.push_back({keys, [&, keys] {
                     container->read(activeBusinessIdProvider).setBusiness(u"emp"_s);
                     container->read(appModeProvider).set(appmode::kEmployee);
                     settle();
                     refuse(u"app_settings"_s, QString::fromLatin1(keys));
                     EXPECT_ANY_THROW(test::await(enterMode(nullptr, container.get(), appmode::kShopkeeper)));
                     settle();
                     const auto mode = container->read(appModeProvider).value();
                     const auto active = container->read(activeBusinessIdProvider).value();
                     // Either outcome is accepted for each value as long as memory and storage
                     // agree; the one pair ruled out is shopkeeper mode with "emp" active, which
                     // would give u1 an owner's rights over a shop owned by u9.
                     EXPECT_EQ(mode, setting(u"app_mode"_s)) << "the mode shown is the mode stored";
                     EXPECT_EQ(active, setting(u"active_business_id"_s));
                     EXPECT_FALSE(mode == appmode::kShopkeeper && active == u"emp") << "owner mode on the employer's shop";
                     // Drops a permission worked out earlier, so the answer below is computed from
                     // the mode and shop as they are after the failure.
                     container->invalidate(hasPermProvider(u"delete_entry"_s));
                     EXPECT_FALSE(container->read(hasPermProvider(u"delete_entry"_s)));
                     allowAll();
                     container->read(appModeProvider).set(appmode::kShopkeeper);
                     container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
                   }});
  }
  runCases(all);
}

// A customize page, the board's saved views and the labels page show, after a refused
// change, what is stored, read the way the screens that use it read it.
TEST_F(RefusedUpkeepTest, APageShowsWhatIsStoredAfterARefusedChange) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  // The newer layout wins when it holds more than blanks; otherwise the layout is seeded from the
  // older key. With only the older key set to Barcode off, a reader of the newer key alone would
  // see no choice and show Barcode on.
  auto storedCreateLayout = [&] {
    const auto newer = prefs.get(productFormCreateLayoutKey(u"biz"_s));
    if (newer && !newer->trimmed().isEmpty()) return parseProductFormLayout(newer, true);
    return seedProductFormCreateLayout(prefs.get(productFormCreateLayoutV1Key(u"biz"_s)));
  };
  auto entry = [](const ProductFormLayout& rows, const QString& id) {
    for (const LayoutEntry& e : rows)
      if (e.id == id) return e.on;
    // A section missing from the list counts as on, so a check for false passes only when the
    // layout lists the section and has it off.
    return true;
  };
  // Opens the page on the stored layout, refuses the store, then switches one section off. The
  // caller passes a section other than the one it checks, so it also sees whether going back to
  // the stored layout kept earlier choices or fell to the defaults.
  auto createPage = [&](const QString& section) {
    auto* page = push(new ProductFormCustomizePage(*container, u"biz"_s, storedCreateLayout(), true), u"pfc"_s);
    refuse(u"user_settings"_s);
    page->setOn(section, false);
    EXPECT_EQ(page->rows(), storedCreateLayout());
    return page->rows();
  };
  auto presets = [&] {
    PresetsSheetPorts ports;
    ports.prefs = &prefs;
    ports.ready = true;
    ports.capture = [](const QString& id, const QString& name) {
      KbExportTemplate t;
      t.id = id;
      t.name = name;
      return t;
    };
    return ports;
  };
  // A second model built from the same preferences serves as the stored truth. It can be built
  // while writes are refused because it only has to read.
  auto sameAsStored = [&](const PresetsModel& shown) {
    const PresetsModel fresh(presets());
    EXPECT_EQ(shown.saved().size(), fresh.saved().size());
    EXPECT_EQ(shown.hidden(), fresh.hidden());
  };
  const std::vector<Case> cases = {
      {"product create page, its own layout with Variations off",
       [&] {
         ProductFormLayout rows = defaultProductFormCreateLayout();
         for (LayoutEntry& e : rows)
           if (e.id == u"variations") e.on = false;
         setProductFormLayout(prefs, u"biz"_s, true, rows);
         EXPECT_FALSE(entry(createPage(u"description"_s), u"variations"_s));
         allowAll();
         // Must follow allowAll(), as this is a write to the refused table. Left in place, the
         // newer layout would win in the next case and its older layout would not be looked at.
         prefs.set(productFormCreateLayoutKey(u"biz"_s), std::nullopt);
       }},
      {"product create page, only the older layout (Barcode off)",
       [&] {
         prefs.set(productFormCreateLayoutV1Key(u"biz"_s), u"[{\"id\":\"barcode\",\"on\":false}]"_s);
         ASSERT_FALSE(entry(storedCreateLayout(), u"barcode"_s));
         EXPECT_FALSE(entry(createPage(u"description"_s), u"barcode"_s)) << "as the form shows it";
         allowAll();
         prefs.set(productFormCreateLayoutV1Key(u"biz"_s), std::nullopt);
       }},
      {"customer form page",
       [&] {
         auto* page = push(new PartyFormCustomizePage(*container, u"biz"_s, u"customer"_s, defaultPartyFormLayout(u"customer"_s)),
                           u"partyCustomize"_s);
         refuse(u"user_settings"_s);
         page->setOn(u"cnic"_s, false);
         EXPECT_EQ(page->rows(), parsePartyFormLayout(prefs.get(partyFormLayoutKey(u"customer"_s, u"biz"_s)), u"customer"_s));
       }},
      {"employee form page",
       [&] {
         auto* page = push(new EmployeeFormCustomizePage(*container, u"biz"_s, defaultEmployeeFormLayout()), u"empCustomize"_s);
         refuse(u"user_settings"_s);
         page->setOn(u"cnic"_s, false);
         EXPECT_EQ(page->rows(), parseEmployeeFormLayout(prefs.get(employeeFormLayoutKey(u"biz"_s))));
       }},
      {"board views: save, delete an own one, hide a ready-made one, reset",
       [&] {
         PresetsModel model(presets());
         ASSERT_TRUE(model.saveNew(u"Mine"_s));
         const QString own = model.saved().first().id;
         QString readyMade;
         // There is no break, so the last visible ready-made view is taken; which one it is does
         // not matter, only that its removal hides it where removing an own view deletes it.
         for (const KbExportTemplate& v : model.visible(currentStrings()))
           if (isDefaultPreset(v.id)) readyMade = v.id;
         ASSERT_FALSE(readyMade.isEmpty());
         refuse(u"user_settings"_s);
         // The same model goes through all four refused changes, so each starts from what the
         // failure before it left. A change kept in memory only would show up as a difference from
         // the fresh model.
         EXPECT_ANY_THROW(model.saveNew(u"Second"_s));
         sameAsStored(model);
         EXPECT_ANY_THROW(model.remove(own));
         sameAsStored(model);
         EXPECT_ANY_THROW(model.remove(readyMade));
         sameAsStored(model);
         EXPECT_ANY_THROW(model.reset());
         sameAsStored(model);
         allowAll();
         model.reset();
       }},
      {"labels page's paper",
       [&] {
         auto* page = push(new LabelsScreen(*container, {}), u"labels"_s);
         // The page loads its data after it is pushed, so the paper is changed only once loaded()
         // is true; otherwise the late load could overwrite the choice and hide what the refusal
         // did.
         ASSERT_TRUE(test::waitFor([&] { return page->loaded(); }, 5000));
         refuse(u"app_settings"_s);
         page->choosePaper(u"a5"_s);
         EXPECT_EQ(page->spec().pageKey, LabelSpec::decode(setting(labelSpecKey(u"biz"_s))).pageKey);
         EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
       }},
  };
  runCases(cases);
}

// Two writes that belong together: both stored, or neither, when the later is refused.
TEST_F(RefusedUpkeepTest, TwoWritesThatBelongTogetherAreNeverHalfStored) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  const std::vector<Case> cases = {
      {"Follow shop settings, the customers table refused",
       [&] {
         container->read(visibilityRepoProvider)
             .setVisibility(u"u1"_s, u"biz"_s, u"show_item"_s, u"party"_s, false, u"p1"_s);
         container->read(partyRepoProvider).setAlertPrefs(u"p1"_s, {{u"payment"_s, false}});
         // Counts live rules only, so a rule marked with deleted_at is seen as lost just like a
         // removed row.
         const auto ownRules = [&] {
           return count(u"SELECT COUNT(*) FROM customer_visibility_settings WHERE party_id = 'p1' AND deleted_at IS NULL"_s);
         };
         ASSERT_EQ(ownRules(), 1);
         spawn(openCustomerVisibilitySheet(window.get(), *container, *Phase1Queries(*db).getParty(u"p1"_s)), window.get());
         QPushButton* follow = nullptr;
         ASSERT_TRUE(test::waitFor([&] { return (follow = shown<QPushButton>(u"custVisFollowShop"_s)) != nullptr; }, 5000));
         // Only the customer's row is refused; the visibility table still takes writes. If the
         // rule went in a transaction of its own, ownRules() would drop from 1 to 0 while
         // alert_prefs kept its value.
         refuse(u"parties"_s);
         follow->click();
         settle();
         EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
         EXPECT_EQ(ownRules(), 1) << "his own rule stays with his own alert choice";
         EXPECT_EQ(text(u"SELECT alert_prefs FROM parties WHERE id = 'p1'"_s), u"{\"payment\":false}"_s);
         // Closes the sheet and anything else it opened, so that it does not lie over the next
         // case or answer a later search by name.
         for (QWidget* w : QApplication::topLevelWidgets())
           if (w != window.get() && w->isVisible()) w->close();
         settle();
       }},
      {"Same design in all shops, the layouts refused",
       [&] {
         run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz2', 'Second', 'u1', 'PKR', 1, 1)"_s);
         db->announce({u"businesses"_s});
         auto* editor = push(new HomeLayoutScreen(*container), u"home-layout"_s);
         editor->renderNow();
         const bool footer = editor->current().footer;
         editor->setFooter(!footer);
         // The edit is still waiting for its timer here. This is the state under test: switching
         // to all shops has to deal with an unsaved edit, and a failure there must not lose it.
         ASSERT_TRUE(editor->savePending());
         // Narrowed to the layout keys, so another key of user_settings could still be stored.
         // Refusing the whole table would stop the choice as well and would not show that the two
         // go together.
         refuse(u"user_settings"_s, u"home_layout:%"_s);
         auto* all = editor->findChild<QCheckBox*>(u"hlAllShops"_s);
         ASSERT_TRUE(all);
         all->setChecked(true);
         settle();
         ASSERT_TRUE(answer(true));
         settle();
         EXPECT_FALSE(homeLayoutAllShops(pref(kHomeLayoutAllKey))) << "no choice stored without its layouts";
         // The file lets go before the edit's own timer: the edit is stored for this shop.
         allowAll();
         clock_.advance(1000);
         settle();
         EXPECT_FALSE(editor->savePending());
         EXPECT_EQ(editor->current().footer, !footer);
         EXPECT_TRUE(pref(homeLayoutKey(u"biz"_s)).has_value()) << "the edit was not dropped";
         prefs.set(homeLayoutKey(u"biz"_s), std::nullopt);
       }},
      {"the home period and its dates",
       [&] {
         // Leaves the dates of January behind before the month is chosen. If the later save stored
         // "custom" and then failed on the dates, a restore could read custom without the February
         // range that was asked for; the period must stay month.
         persistHomePeriod(prefs, {HomePeriod::custom, HomeDayRange{QDate(2024, 1, 1), QDate(2024, 1, 10)}});
         persistHomePeriod(prefs, {HomePeriod::month, std::nullopt});
         refuse(u"user_settings"_s, u"home_custom%"_s);
         EXPECT_ANY_THROW(
             persistHomePeriod(prefs, {HomePeriod::custom, HomeDayRange{QDate(2024, 2, 1), QDate(2024, 2, 29)}}));
         EXPECT_EQ(restoreHomePeriod(prefs).period, HomePeriod::month) << "not a custom range nobody chose";
       }},
      {"the one-time repair of retired categories, its mark refused",
       [&] {
         ExpenseCategoryRepo& cats = container->read(expenseCategoryRepoProvider);
         db->setCursor(u"expense_categories"_s, QDateTime::currentDateTimeUtc());
         // Adds a category whose key and icon are among the dropped ones, so that the repair has
         // something to hide.
         const auto id = cats.addSuggested(u"biz"_s, u"u1"_s, droppedExpCatIcon(u"marketing"_s), u"marketing"_s);
         ASSERT_TRUE(id);
         const auto hiddenNow = [&] { return cats.get(*id)->hidden(); };
         refuse(u"user_settings"_s, u"expense.seedTrim%"_s);
         EXPECT_ANY_THROW(cats.retireDroppedSeeds(u"biz"_s, u"u1"_s, prefs));
         EXPECT_FALSE(hiddenNow()) << "nothing done without its mark";
         allowAll();
         cats.retireDroppedSeeds(u"biz"_s, u"u1"_s, prefs);
         ASSERT_TRUE(hiddenNow());
         cats.setHidden(*id, false, u"u1"_s);
         // The third run is the reason for the mark. The first failed and must leave no mark, the
         // second hides the category and stores it, and this one must find it and leave the
         // owner's unhiding alone.
         cats.retireDroppedSeeds(u"biz"_s, u"u1"_s, prefs);
         EXPECT_FALSE(hiddenNow()) << "the owner's choice stands";
       }},
      {"the tea-and-food icon's one-off refresh, its mark refused",
       [&] {
         ExpenseCategoryRepo& cats = container->read(expenseCategoryRepoProvider);
         db->setCursor(u"expense_categories"_s, QDateTime::currentDateTimeUtc());
         const QString id = expCatIdFor(u"biz"_s, u"tea_food"_s);
         // The id is derived the way the repo derives it, so the repair finds this row; OR REPLACE
         // covers a row with that id already being there.
         run(u"INSERT OR REPLACE INTO expense_categories (id, business_id, key, name, icon, hidden, position, created_at, "
             "updated_at) VALUES ('%1', 'biz', 'tea_food', 'Tea', 'local_cafe', 0, 0, 0, 0)"_s.arg(id));
         const auto icon = [&] { return query::scalar<QString>(db->connection(), u"SELECT icon FROM expense_categories WHERE id = ?"_s, id); };
         refuse(u"user_settings"_s, u"expense.teaSplit%"_s);
         EXPECT_ANY_THROW(cats.refreshTeaFoodIcon(u"biz"_s, u"u1"_s, prefs));
         EXPECT_EQ(icon(), u"local_cafe"_s) << "nothing changed without its mark";
         allowAll();
         cats.refreshTeaFoodIcon(u"biz"_s, u"u1"_s, prefs);
         ASSERT_EQ(icon(), u"restaurant"_s);
         // Puts the old icon back by plain SQL, as if the owner had chosen it. The row now looks
         // just as it did before the repair, so only the stored mark can tell the two apart.
         run(u"UPDATE expense_categories SET icon = 'local_cafe' WHERE id = '%1'"_s.arg(id));
         cats.refreshTeaFoodIcon(u"biz"_s, u"u1"_s, prefs);
         EXPECT_EQ(icon(), u"local_cafe"_s) << "the owner's choice stands";
       }},
      {"the retired variation types, their mark refused",
       [&] {
         OptionLibraryRepo lib(*db);
         db->setCursor(u"variation_types"_s, QDateTime::currentDateTimeUtc());
         const QString id = variationTypeSeedId(u"size"_s, u"biz"_s);
         run(u"INSERT OR REPLACE INTO variation_types (id, business_id, key, hidden, position, created_at, updated_at) "
             "VALUES ('%1', 'biz', 'size', 0, 0, 0, 0)"_s.arg(id));
         const auto hiddenNow = [&] { return query::scalar<qint64>(db->connection(), u"SELECT hidden FROM variation_types WHERE id = ?"_s, id) == 1; };
         // This repair is given no preferences object, yet its mark lies in user_settings too, so
         // the refusal is set on that table and not on variation_types.
         refuse(u"user_settings"_s, u"varseeds.retire%"_s);
         EXPECT_ANY_THROW(lib.retireDroppedSeeds(u"biz"_s, u"u1"_s));
         EXPECT_FALSE(hiddenNow()) << "nothing hidden without its mark";
         allowAll();
         lib.retireDroppedSeeds(u"biz"_s, u"u1"_s);
         ASSERT_TRUE(hiddenNow());
         lib.setTypeHidden(id, false, u"u1"_s);
         lib.retireDroppedSeeds(u"biz"_s, u"u1"_s);
         EXPECT_FALSE(hiddenNow()) << "the owner's choice stands";
       }},
      {"the zakat switch turned off, its reminders refused",
       [&] {
         const auto label = [](int day) { return QStringLiteral("Zakat day %1").arg(day); };
         setZakatRemindersOn(*container, true, label);
         const qint64 pending = pendingZakatReminders(*db, u"biz"_s).size();
         // With no reminders to begin with, the comparisons below would hold even if the switch
         // did nothing.
         ASSERT_GT(pending, 0);
         refuse(u"reminders"_s);
         EXPECT_ANY_THROW(setZakatRemindersOn(*container, false, label));
         allowAll();
         EXPECT_TRUE(zakatRemindersOnFrom(prefs.get(zakatRemindersPrefKey(u"biz"_s)))) << "the switch stays with its reminders";
         EXPECT_EQ(pendingZakatReminders(*db, u"biz"_s).size(), pending);
         setZakatRemindersOn(*container, false, label);
         EXPECT_FALSE(zakatRemindersOnFrom(prefs.get(zakatRemindersPrefKey(u"biz"_s))));
         EXPECT_EQ(pendingZakatReminders(*db, u"biz"_s).size(), 0);
       }},
      {"a business the server deleted, its local removal refused",
       [&] {
         test::FakeBackendClient backend;
         // The server agrees at once, so what fails afterwards is the local removal alone.
         backend.setFunction(u"account-danger/delete-business"_s, [](const Payload&) { return Payload().set("ok", true); });
         BackendSession session;
         session.accessToken = u"t"_s;
         session.user.id = u"u1"_s;
         backend.restoreSession(session);
         DangerService danger(*db, &backend);
         refuse(u"app_settings"_s);
         // Set only by the one expected exception. Success leaves it false and fails the check,
         // and another exception leaves the case and is reported by runCases().
         bool pending = false;
         try {
           test::await(danger.deleteBusiness(u"biz"_s, u"123456"_s));
         } catch (const DangerLocalPending&) {
           pending = true;
         }
         EXPECT_TRUE(pending) << "reported as done online, finished at the next start";
         allowAll();
         ASSERT_TRUE(DangerService::hasPendingLocalRemovals(*db));
         EXPECT_EQ(test::await(DangerService::finishLocalRemovals(*db)), 0);
         // The customer "p1" is gone from here on, so a case that needs the shop's rows has to
         // stand before this one in the list.
         EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE business_id = 'biz' AND deleted_at IS NULL"_s), 0);
         EXPECT_FALSE(DangerService::hasPendingLocalRemovals(*db));
         setLastKnownUserId(u"u1"_s);
       }},
  };
  runCases(cases);
}

// Leaving the window with a new khata open, and opening a new expense, while their
// upkeep cannot be written: the program goes on and the page is there.
TEST_F(RefusedUpkeepTest, NoLifecycleSlotOrUpkeepEndsTheProgramOrThePage) {
  const std::vector<Case> cases = {
      {"a lifecycle slot that throws",
       [&] {
         // A local object, so it is destroyed with the case, before the later cases emit the same
         // signal.
         QObject owner(window.get());
         onApplicationState(&owner, [](Qt::ApplicationState) { throw AppError::withMessage(u"disk full"_s); });
         // As the window system does: outside the application's delivery of events.
         EXPECT_NO_THROW(emit qApp->applicationStateChanged(Qt::ApplicationInactive));
         EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
       }},
      {"a new khata when the window loses the focus",
       [&] {
         auto* form = push(new NewKhataScreen(*container, {u"p1"_s, {}, {}}), u"new-khata"_s);
         form->findChild<QLineEdit*>(u"khTotal"_s)->setText(u"1000"_s);
         refuse(u"app_settings"_s);
         EXPECT_NO_THROW(emit qApp->applicationStateChanged(Qt::ApplicationInactive));
         EXPECT_NO_THROW(emit qApp->lastWindowClosed());
         settle();
         EXPECT_EQ(stack->top(), form);
         EXPECT_EQ(form->findChild<QLineEdit*>(u"khTotal"_s)->text(), u"1000"_s);
         EXPECT_EQ(errorSnack(), u"Something went wrong"_s);
         // Once the file lets go, the next leave stores the draft.
         allowAll();
         emit qApp->applicationStateChanged(Qt::ApplicationInactive);
         // Nothing is waited for between the signal and this check: the draft has to be written
         // within the slot, as the program may get no further turn after it is left.
         EXPECT_TRUE(khata::KhataDraftStore::hasFresh(*db, u"u1"_s, Clock::current().now()));
         khata::KhataDraftStore::clear(*db);
       }},
      {"the start asks for a fresh draft while a stale one cannot be dropped",
       [&] {
         khata::KhataDraft stale;
         stale.userId = u"u1"_s;
         stale.partyId = u"p1"_s;
         stale.savedAt = Clock::current().now().addDays(-30);
         khata::KhataDraftStore::write(*db, stale);
         refuse(u"app_settings"_s);
         // Starts as true so that the check below proves an answer was returned; had the call
         // thrown, the value would still be true.
         bool fresh = true;
         EXPECT_NO_THROW(fresh = khata::KhataDraftStore::hasFresh(*db, u"u1"_s, Clock::current().now()));
         EXPECT_FALSE(fresh);
         allowAll();
         khata::KhataDraftStore::clear(*db);
       }},
      {"a new expense while its templates cannot be taken over",
       [&] {
         db->setCursor(u"user_settings"_s, QDateTime::currentDateTimeUtc());
         // The templates are put under the old setting, in app_settings, which stays writable;
         // only their new place is refused.
         db->setSetting(u"expense.templates"_s, u"[{\"name\":\"Tea\",\"amount_paisa\":5000}]"_s);
         refuse(u"user_settings"_s);
         // Stays null if building the page throws, and the comparison with the top of the stack
         // then fails.
         ExpenseFormScreen* form = nullptr;
         EXPECT_NO_THROW(form = push(new ExpenseFormScreen(*container, {}), u"expense-form"_s));
         EXPECT_EQ(stack->top(), form);
         allowAll();
         // Building the form is enough to take the templates over, so it is deleted at once
         // without being shown. The mark and the shop's own list are both checked, since a mark
         // without the list would lose the templates.
         delete new ExpenseFormScreen(*container, {});
         EXPECT_EQ(pref(u"expense.templates.adopted"_s), u"1"_s) << "taken over once the file lets go";
         EXPECT_TRUE(pref(u"expense.templates:biz"_s).has_value());
       }},
  };
  runCases(cases);
}

}  // namespace
}  // namespace qirvane
