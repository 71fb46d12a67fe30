/*
 * Drives the home shell in its phone and wide forms, the sidebar catalogue and editor, the access
 * gate and the shell texts through real widgets and the app-wide router. The usual path is to
 * build a ShellFixture from a ShellFeeds value, click or go back, call settle() and then read
 * widgets or providers. Two tests put a database file under the root instead and check that the
 * shell follows its rows. The router's view and shellActions() are global, so a test that sets
 * them without the fixture has to reset them itself. Animations are expected to be instant, and a
 * test that needs them running must switch that back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "features/products/label_screen.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/history/ready_docs_screen.h"
#include "features/common/home/insight_providers.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "core/nav/app_router.h"
#include "core/util/animation_speed.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/access_gate.h"
#include "entry/app_root.h"
#include "features/shell/desktop_shortcuts.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/shell/home_shell.h"
#include "features/shell/sidebar_editor.h"
#include "features/shell/wide_home_shell.h"
#include "features/splash/update_required_screen.h"
#include "features/backup/media_job_banner.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "qt_print.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "shell_fixture.h"
#include "support/event_wait.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/documents/doc_preview_hooks.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/more/more_hooks.h"
#include "features/portal/customer_gates.h"

using namespace qirvane;

namespace {

using qirvane::test::shopFeeds;
using qirvane::test::ShellFixture;

// Follows the order of back steps on the phone: another tab goes to tab 0, a tab number without a
// page is put back to 0, and only then does back open the exit question. The fixture's exitApp
// just counts, so a confirmed exit raises exits from 0 to 1 and the test can go on.
TEST(PhoneShell, TabsBarAndBackRules) {
  ShellFixture f(390, 844);
  ASSERT_FALSE(f.shell->showsWideShell());
  auto* bar = f.shell->findChild<QWidget*>(QStringLiteral("phoneNavBar"));
  ASSERT_TRUE(bar && bar->isVisible());
  // Kept from before the switch, to be compared after the round trip. A page that was rebuilt on
  // the way would be a different object.
  QWidget* customersPage = f.shell->tabs()->widget(1);
  QTest::mouseClick(f.shell->findChild<QAbstractButton*>(QStringLiteral("navCustomers")), Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.tab(), 1);
  EXPECT_EQ(f.shell->visibleTab(), 1);
  // Back from another tab returns to Home without asking; tabs stay alive.
  AppRouter::instance().back();
  f.settle();
  EXPECT_EQ(f.tab(), 0);
  EXPECT_EQ(f.shell->tabs()->widget(1), customersPage);
  EXPECT_EQ(f.exitDialog(), nullptr);
  // Out-of-range tabs show Home with Home highlighted; back sets 0 without asking.
  f.setTab(5);
  // visibleTab() is the page on show and tab() the provider's value. With 5 set, the page falls
  // back to 0, and the back step below brings the provider to 0 too.
  EXPECT_EQ(f.shell->visibleTab(), 0);
  EXPECT_TRUE(f.shell->findChild<QAbstractButton*>(QStringLiteral("navHome"))->isChecked());
  AppRouter::instance().back();
  // No settle() is needed before this: tab() reads the provider itself, and back must have changed
  // it by the time it returns.
  EXPECT_EQ(f.tab(), 0);
  EXPECT_EQ(f.exitDialog(), nullptr);
  // Back on Home asks; Cancel keeps the app open, OK leaves.
  AppRouter::instance().back();
  ASSERT_TRUE(f.exitDialog());
  EXPECT_EQ(f.exitDialog()->windowTitle(), QStringLiteral("Exit app?"));
  f.exitDialog()->findChild<QPushButton*>(QStringLiteral("confirmNo"))->click();
  // Gives the dialog a turn of the event loop to close. exitDialog() returns visible dialogs only,
  // so one that is hidden but not yet deleted already reads as none.
  QApplication::processEvents();
  EXPECT_EQ(f.exits, 0);
  EXPECT_EQ(f.exitDialog(), nullptr);
  AppRouter::instance().back();
  ASSERT_TRUE(f.exitDialog());
  f.exitDialog()->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
  QApplication::processEvents();
  EXPECT_EQ(f.exits, 1);
  test::savePng(&f.window, QStringLiteral("phone_shell_390x844"));
}

// footerOn takes away the bar and nothing else: tabs can still be changed through the provider.
// The second half runs with real animations, because a switch without the bar has an effect of its
// own that can be interrupted.
TEST(PhoneShell, FooterOffHidesTheBar) {
  ShellFeeds feeds = shopFeeds();
  feeds.footerOn = false;
  ShellFixture f(390, 844, feeds);
  EXPECT_FALSE(f.shell->findChild<QWidget*>(QStringLiteral("phoneNavBar"))->isVisible());
  f.setTab(2);
  EXPECT_EQ(f.shell->visibleTab(), 2);

  // Without the bar a switch fades and lifts the new tab in; a second switch while the
  // first still runs puts the earlier tab back as it was.
  AnimationSpeed::setInstant(false);
  auto* tabs = f.shell->findChild<QStackedWidget*>(QStringLiteral("homeTabs"));
  f.setTab(1);
  // This is the page whose entrance gets cut short. When tab 3 is chosen, the effect must come off
  // and the page must return to (0, 0), or it would still be faded or shifted the next time it is
  // shown.
  QWidget* first = tabs->widget(1);
  EXPECT_NE(first->graphicsEffect(), nullptr);
  f.setTab(3);
  EXPECT_EQ(first->graphicsEffect(), nullptr);
  EXPECT_EQ(first->pos(), QPoint(0, 0));
  EXPECT_NE(tabs->widget(3)->graphicsEffect(), nullptr);
  // Polls for the end of the fade, for 5 seconds at most, so the test does not depend on how long
  // the animation lasts.
  EXPECT_TRUE(test::waitFor([&] { return tabs->widget(3)->graphicsEffect() == nullptr; }, 5000));
  EXPECT_EQ(tabs->widget(3)->pos(), QPoint(0, 0));
  // The setting is global. Left off, it would make later tests that count on instant animations,
  // such as the one for the highlight pulse, look at a half-played state.
  AnimationSpeed::setInstant(true);
}

// The sign-out screen replaces the phone shell as well as the wide one, so the same steps run at
// 390 and 1280. Clearing the flag must bring the normal shell back in the same window, without a
// restart.
TEST(PhoneShell, DeactivatedEmployeeSeesOnlyTheSignOutScreen) {
  ShellFeeds feeds = shopFeeds();
  feeds.deactivated = true;
  for (int width : {390, 1280}) {
    ShellFixture f(width, 800, feeds);
    EXPECT_TRUE(f.shell->showsDeactivated());
    // The message at 16, the way out a filled button.
    EXPECT_DOUBLE_EQ(f.shell->findChild<QLabel*>(QStringLiteral("deactivatedText"))->font().pointSizeF(),
                     controls::fontPx(16).pointSizeF());
    EXPECT_EQ(f.shell->findChild<QPushButton*>(QStringLiteral("deactivatedSignOut"))->property("qirvaneButton"),
              QStringLiteral("filled"));
    f.settle();
    if (width == 390) test::savePng(f.shell, QStringLiteral("phone_shell_deactivated_390"));
    int signOuts = 0;
    // Replaces the action for this round only. The lambda refers to a counter local to the loop
    // body, and the fixture's destructor puts the default actions back, so it is not left behind
    // in the global object.
    shellActions().signOut = [&](QWidget*) { ++signOuts; };
    QTest::mouseClick(f.shell->findChild<QPushButton*>(QStringLiteral("deactivatedSignOut")), Qt::LeftButton);
    EXPECT_EQ(signOuts, 1);
    feeds.deactivated = false;
    f.shell->setFeeds(feeds);
    f.settle();
    EXPECT_FALSE(f.shell->showsDeactivated());
    // feeds lives outside the loop and was changed just above. The fixture for the next width has
    // to start deactivated again.
    feeds.deactivated = true;
  }
}

// The chosen tab is held in homeTabProvider, outside both layouts. Going from 1280 to 390
// therefore swaps the layout and leaves tab 3 chosen.
TEST(PhoneShell, TheTabSurvivesCrossingTheBreakpoint) {
  ShellFixture f(1280, 800);
  EXPECT_TRUE(f.shell->showsWideShell());
  f.setTab(3);
  f.window.resize(390, 844);
  f.settle();
  EXPECT_FALSE(f.shell->showsWideShell());
  EXPECT_EQ(f.shell->visibleTab(), 3);
}

// A sidebar tile leads to one of three kinds of place. Messages sets a destination shown inside
// the shell and adds no router location; Stock sets tab 3 and clears that destination; Add
// customer pushes a route of its own. The checks after each click tell the three apart.
TEST(DesktopShell, SidebarItemsOpenTabsDestinationsOrRoutes) {
  ShellFixture f(1280, 800);
  ASSERT_TRUE(f.shell->showsWideShell());
  EXPECT_EQ(f.shell->wideShell()->sidebar()->width(), 236);
  EXPECT_EQ(f.shell->wideShell()->sidebar()->tileKeys(),
            (QStringList{"navHome", "navCustomers", "navKhatas", "navStock", "navLearn", "navMessages", "navLogs",
                         "navApprovals", "navMore"}));
  test::savePng(&f.window, QStringLiteral("desktop_shell_1280x800"));

  QTest::mouseClick(f.tile("navMessages"), Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.dest(), QStringLiteral("/chat-inbox"));
  EXPECT_EQ(f.shell->wideShell()->shownDest(), QStringLiteral("/chat-inbox"));
  EXPECT_EQ(AppRouter::instance().locations().size(), 1);  // shown inside the shell
  EXPECT_TRUE(f.tileSelected("navMessages"));
  EXPECT_FALSE(f.tileSelected("navHome"));
  test::savePng(&f.window, QStringLiteral("desktop_shell_messages_1280x800"));

  QTest::mouseClick(f.tile("navStock"), Qt::LeftButton);
  f.settle();
  EXPECT_FALSE(f.dest().has_value());
  EXPECT_EQ(f.tab(), 3);

  ShellFeeds feeds = shopFeeds();
  // The running shell gets another choice of items and must exchange its tiles. The id
  // new_customer is found as navNew_customer: only its first letter is raised and the underscore
  // stays.
  feeds.sidebarIds = {QStringLiteral("home"), QStringLiteral("new_customer"), QStringLiteral("more")};
  f.shell->setFeeds(feeds);
  f.settle();
  QTest::mouseClick(f.tile("navNew_customer"), Qt::LeftButton);
  // Add customer opens a page on top of the place the user is in, so its tile is not marked as the
  // current place, unlike the Messages tile above.
  EXPECT_FALSE(f.tileSelected("navNew_customer"));
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/party/new?kind=customer"));
  // Entry 0 is the shell, the single location counted earlier, and entry 1 the page just pushed.
  // In the wide window that page opens as a panel.
  EXPECT_TRUE(AppRouter::instance().view()->isPanel(1));
}

// On a short window (1024x600) the tiles scroll, and "More", which ends the sidebar, stays
// in sight below them.
TEST(DesktopShell, MoreStaysInSightOnAShortWindow) {
  ShellFixture f(1024, 600);
  ASSERT_TRUE(f.shell->showsWideShell());
  NavSidebar* sidebar = f.shell->wideShell()->sidebar();
  EXPECT_EQ(sidebar->tileKeys().last(), QStringLiteral("navMore"));
  QWidget* more = f.tile("navMore");
  ASSERT_NE(more, nullptr);
  // A widget's own geometry is relative to its direct parent, which need not be the sidebar.
  // Mapping the corner into sidebar coordinates makes the comparison with the sidebar's rectangle
  // meaningful.
  const QRect inSidebar(more->mapTo(sidebar, QPoint(0, 0)), more->size());
  EXPECT_TRUE(more->isVisible());
  EXPECT_TRUE(sidebar->rect().contains(inSidebar)) << "More lies below the sidebar's edge";
  // isVisible() stays true for a widget that is scrolled or clipped out of view. Only the visible
  // region tells whether some part of the tile can be seen.
  EXPECT_FALSE(more->visibleRegion().isEmpty());
  QTest::mouseClick(more, Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.tab(), 4);
}

// Each back step takes off one layer: the docked panel, then the destination /logs, then tab 2,
// and with nothing left it asks about leaving. A step must not touch the layers beneath it, which
// is why dest() and tab() are checked in between.
TEST(DesktopShell, BackClosesThePanelThenTheDestinationThenGoesHomeThenAsks) {
  ShellFixture f(1280, 800);
  f.setTab(2);
  f.container.read(wideDestProvider).set(QStringLiteral("/logs"));
  f.settle();
  DockPanelHost* dock = f.shell->wideShell()->dockHost();
  // The sheet is opened from the shell's current content, and in the wide window it lands in the
  // dock. The returned handle stays usable after closing, so isDone() can tell that the panel has
  // ended.
  auto panel = openAppSheet(f.shell->wideShell()->currentContent(), [] { return new QWidget; });
  ASSERT_TRUE(dock->isOpen());
  AppRouter::instance().back();
  // Read without settle(): the panel has to finish within the back call itself, with the
  // destination still in place.
  EXPECT_TRUE(panel->isDone());
  EXPECT_EQ(f.dest(), QStringLiteral("/logs"));
  AppRouter::instance().back();
  f.settle();
  EXPECT_FALSE(f.dest().has_value());
  EXPECT_EQ(f.tab(), 2);
  AppRouter::instance().back();
  f.settle();
  EXPECT_EQ(f.tab(), 0);
  EXPECT_EQ(f.exitDialog(), nullptr);
  AppRouter::instance().back();
  EXPECT_NE(f.exitDialog(), nullptr);
}

// A docked panel goes with the page it was opened from. Changing the tab must both finish the
// panel's handle, so that whoever waits on it gets an answer, and empty the dock; hiding the panel
// would not be enough.
TEST(DesktopShell, ChangingTabOrDestinationClosesTheDockedPanel) {
  ShellFixture f(1280, 800);
  auto panel = openAppSheet(f.shell->wideShell()->currentContent(), [] { return new QWidget; });
  ASSERT_TRUE(f.shell->wideShell()->dockHost()->isOpen());
  f.setTab(1);
  EXPECT_TRUE(panel->isDone());
  EXPECT_FALSE(f.shell->wideShell()->dockHost()->hasPanel());
}

// Another shop made active while a panel is docked: the panel, opened on the shop
// left, closes with the pages pushed inside it; a new name for the same shop leaves
// it open.
TEST(DesktopShell, AnotherShopClosesTheDockedPanel) {
  ShellFeeds feeds = shopFeeds();
  ShellFixture f(1280, 800, feeds);
  DockPanelHost* dock = f.shell->wideShell()->dockHost();
  auto panel = openAppSheet(f.shell->wideShell()->currentContent(), [] { return new QWidget; });
  ASSERT_TRUE(dock->isOpen());
  // Puts a second page into the panel's own stack, so the change of shop has to close a panel that
  // has gone deeper than its first page.
  dock->panelStack()->pushPage(new QWidget, QStringLiteral("inner"));
  f.settle();
  // The business id decides, not the name. b1 under a new name keeps the panel open, while b2 a
  // few lines on closes it.
  feeds.businessName = QStringLiteral("Renamed shop");
  f.shell->setFeeds(feeds);
  f.settle();
  EXPECT_TRUE(dock->isOpen()) << "the same shop renamed";
  feeds.businessId = QStringLiteral("b2");
  feeds.businessName = QStringLiteral("Second shop");
  f.shell->setFeeds(feeds);
  f.settle();
  EXPECT_TRUE(panel->isDone());
  EXPECT_FALSE(dock->isOpen());
}

// The same five ids are chosen from start to end. What changes is the mode, the permissions and
// the number of businesses, and these decide which of the ids get a tile and which rows the
// profile menu has.
TEST(DesktopShell, BadgesProfileMenuAndAccess) {
  ShellFeeds feeds = shopFeeds();
  feeds.sidebarIds = {QStringLiteral("home"), QStringLiteral("approvals"), QStringLiteral("confirmations"),
                      QStringLiteral("logs"), QStringLiteral("more")};
  // 150 does not fit the badge and is shown as "99+", while a count of 0 shows no badge instead of
  // a zero.
  feeds.pendingApprovals = 150;
  feeds.pendingConfirmations = 0;
  ShellFixture f(1280, 800, feeds);
  EXPECT_EQ(f.tile("navApprovals")->property("badge").toString(), QStringLiteral("99+"));
  EXPECT_EQ(f.tile("navConfirmations")->property("badge").toString(), QString());
  NavSidebar* sidebar = f.shell->wideShell()->sidebar();
  QMenu* menu = sidebar->buildProfileMenu();
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->objectName();
  EXPECT_EQ(entries, (QStringList{"settings", "syncNow", "switch", "logout"}));
  // Every row is an icon and its label.
  for (QAction* a : menu->actions()) EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
  // The first row is "settings". Like the Messages tile, it sets a destination inside the shell.
  menu->actions().first()->trigger();
  EXPECT_EQ(f.dest(), QStringLiteral("/settings"));

  // With a second business the menu gains the "business" row after "settings"; with one business
  // it has four rows and no such choice.
  feeds.businessCount = 2;
  feeds.access.appMode = QStringLiteral("employee");  // no "view_logs", and approvals are owner-only
  f.shell->setFeeds(feeds);
  f.settle();
  entries.clear();
  // The menu is built again because the feeds have changed since the first one was made, and its
  // rows are to reflect the new state.
  for (QAction* a : sidebar->buildProfileMenu()->actions()) entries << a->objectName();
  EXPECT_EQ(entries, (QStringList{"settings", "business", "syncNow", "switch", "logout"}));
  EXPECT_EQ(sidebar->tileKeys(), (QStringList{"navHome", "navMore"}));

  // confirm_payments brings back the confirmations tile and view_logs the history tile. Approvals
  // stay out, since these two rights do not make an employee the owner.
  feeds.access.permissions = {QStringLiteral("confirm_payments"), QStringLiteral("view_logs")};
  f.shell->setFeeds(feeds);
  f.settle();
  EXPECT_EQ(sidebar->tileKeys(), (QStringList{"navHome", "navConfirmations", "navLogs", "navMore"}));
}

// A sync run that notes whether the busy pointer showed while it ran.
QCoro::Task<SyncNowOutcome> shellTestSyncRun(bool* busyWhileRunning, QStringList errors) {
  *busyWhileRunning = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
  // Suspends the run so that it ends in a later turn of the event loop, as a real sync would.
  // Everything before this point has run by the time the caller's trigger() returns, the note
  // about the busy pointer included.
  auto tick = QCoro::sleepFor(std::chrono::milliseconds(1));
  co_await tick;
  SyncNowOutcome outcome;
  // errors is a by-value parameter, so the coroutine frame has its own copy, which is still there
  // after the suspension.
  outcome.errors = errors;
  co_return outcome;
}

// "Sync now" in the account menu shows that it runs (the busy pointer) and says how the
// run went, in the texts of a refresh.
TEST(DesktopShell, SyncNowFromTheMenuSaysHowItWent) {
  ShellFixture f(1280, 800);
  struct Case {
    QStringList errors;
    QString snack;
  };
  // A run without errors gives the success text. A single error is enough for the failure text,
  // which does not show the error itself.
  const Case cases[] = {{{}, QStringLiteral("Synced just now")},
                        {{QStringLiteral("push: timeout")}, QStringLiteral("Sync failed. Will retry.")}};
  SnackBarHost* host = SnackBarHost::of(f.shell->wideShell());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snack.toStdString());
    bool busy = false;
    const QStringList errors = c.errors;
    // Puts the test run in place of the real sync. busy can be captured by reference because it is
    // written before the run first suspends, which is still inside trigger(). errors is captured
    // by value, as the run hands it on.
    f.container.read(syncNowSeamProvider).run = [&busy, errors] { return shellTestSyncRun(&busy, errors); };
    QMenu* menu = f.shell->wideShell()->sidebar()->buildProfileMenu();
    QAction* sync = nullptr;
    for (QAction* a : menu->actions())
      if (a->objectName() == QStringLiteral("syncNow")) sync = a;
    ASSERT_TRUE(sync);
    sync->trigger();
    // Checked straight after trigger(), with no event loop turn in between: the pointer must be
    // set before the sync starts, not at some point while it runs.
    EXPECT_TRUE(busy);
    EXPECT_TRUE(test::waitFor([&] { return host->current() && host->current()->message() == c.snack; }, 3000));
    // Override cursors form a stack, and null means it is empty. One that was not restored would
    // keep the busy pointer over the whole program after the run, in the failing case too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    host->hideCurrent();
  }
}

// Default feeds carry no business id, so no tile is made. The strip keeps the same 236 pixels it
// has with a business, so the content beside it does not shift when one becomes active.
TEST(DesktopShell, SidebarIsAnEmptyStripWithoutABusiness) {
  ShellFeeds feeds;
  ShellFixture f(1280, 800, feeds);
  NavSidebar* sidebar = f.shell->wideShell()->sidebar();
  EXPECT_EQ(sidebar->width(), 236);
  EXPECT_TRUE(sidebar->tileKeys().isEmpty());
}

// A missing "home" is put first, and "more" is moved or added to the end. Unknown ids alone, an
// empty list or text that is not a JSON array give the defaults. One element that is not a string
// spoils the whole list: ["customers",3] gives the defaults, not customers alone. Duplicates stay,
// and a "home" already present keeps its place, so logs, logs, home only gains "more".
TEST(SidebarCatalog, StoredChoiceIsNormalised) {
  struct Case {
    std::optional<QString> stored;
    QStringList expected;
  };
  const QStringList defaults = defaultSidebarIds();
  const Case cases[] = {
      {std::nullopt, defaults},
      {QStringLiteral(R"(["customers","khatas"])"), {"home", "customers", "khatas", "more"}},
      {QStringLiteral(R"(["more","customers"])"), {"home", "customers", "more"}},
      {QStringLiteral(R"(["nope","zilch"])"), defaults},
      {QStringLiteral("[]"), defaults},
      {QStringLiteral("customers"), defaults},
      {QStringLiteral(R"({"a":1})"), defaults},
      {QStringLiteral(R"(["customers",3])"), defaults},
      {QStringLiteral(R"(["logs","logs","home"])"), {"logs", "logs", "home", "more"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(parseSidebarIds(c.stored), c.expected);
  }
  // A list already in its normal form must survive the way to JSON and back unchanged. "home"
  // stands second here, to show that it is not pulled to the front.
  EXPECT_EQ(parseSidebarIds(sidebarIdsToJson({"khatas", "home", "more"})), (QStringList{"khatas", "home", "more"}));
  // The business id is part of the key, so each business has a sidebar choice of its own.
  EXPECT_EQ(sidebarPrefKey(QStringLiteral("b1")), QStringLiteral("sidebar_items:b1"));
  // No count and a count of 0 look the same in the badge: both give empty text. 99 is still
  // written out as a number.
  EXPECT_EQ(badgeText(std::nullopt), QString());
  EXPECT_EQ(badgeText(0), QString());
  EXPECT_EQ(badgeText(99), QStringLiteral("99"));
  EXPECT_EQ(badgeText(150), QStringLiteral("99+"));
}

// The editor works on the list without "more": selection() leaves it out, and Done adds it at the
// end again. pushPage() returns a slot that receives the page's result. Leaving by back finishes
// the page with no value, which lets the caller tell it from a choice that was confirmed.
TEST(SidebarEditor, DoneReturnsTheChoiceWithMoreLastAndBackReturnsNothing) {
  ShellFixture f(1280, 800);
  auto* editor = new SidebarEditorScreen(QStringLiteral("b1"), {"home", "customers", "khatas", "more"});
  auto slot = AppRouter::instance().view()->pushPage(editor, QStringLiteral("sidebar-editor"));
  EXPECT_EQ(editor->selection(), (QStringList{"home", "customers", "khatas"}));
  EXPECT_FALSE(editor->findChild<QToolButton*>(QStringLiteral("remove_home"))->isEnabled());
  // The target 3 is the gap after the last item, counted while home is still in the list. So home,
  // customers, khatas becomes customers, khatas, home. Adding trash and removing customers then
  // leaves khatas, home, trash, to which Done adds more.
  editor->move(0, 3);  // dragging the first chosen item to the end
  editor->add(QStringLiteral("trash"));
  editor->remove(QStringLiteral("customers"));
  QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorDone")), Qt::LeftButton);
  ASSERT_TRUE(slot->isDone());
  EXPECT_EQ(slot->result().value->toStringList(), (QStringList{"khatas", "home", "trash", "more"}));

  auto* second = new SidebarEditorScreen(QStringLiteral("b1"), {"home", "more"});
  auto back = AppRouter::instance().view()->pushPage(second, QStringLiteral("sidebar-editor"));
  second->remove(QStringLiteral("home"));  // locked, and the only one
  // The refused removal leaves the selection as it was, so the editor cannot be brought to an
  // empty list this way.
  EXPECT_EQ(second->selection(), QStringList{"home"});
  AppRouter::instance().back();
  EXPECT_FALSE(back->result().hasValue());
}

// Finds the parts of a row by object names made from a prefix and the item's id: remove_ and drag_
// for chosen rows, icon_ and add_ for the others. These names are a contract with the editor, and
// a renamed widget shows up here as a null pointer.
TEST(SidebarEditor, RowsCarryTheirIconsInCardsUnderMutedHeadings) {
  ShellFixture f(1280, 800);
  auto* editor = new SidebarEditorScreen(QStringLiteral("b1"), {"home", "customers", "khatas", "more"});
  AppRouter::instance().view()->pushPage(editor, QStringLiteral("sidebar-editor"));
  f.settle();
  auto* chosen = editor->findChild<QListWidget*>(QStringLiteral("editorChosen"));
  ASSERT_NE(chosen, nullptr);
  // Each chosen row: the item's icon, its label, the remove button and a drag handle.
  for (int i = 0; i < chosen->count(); ++i) {
    // The row carries its id in Qt::UserRole. The label is translated text, so it could not be
    // used to build the object names.
    const QString key = chosen->item(i)->data(Qt::UserRole).toString();
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(chosen->item(i)->icon().isNull());
    EXPECT_NE(editor->findChild<QToolButton*>("remove_" + key), nullptr);
    auto* handle = editor->findChild<QLabel*>("drag_" + key);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(handle->pixmap().isNull());
  }
  // The More row: its icon, its label (without an emoji) and a lock icon.
  auto* more = editor->findChild<QLabel*>(QStringLiteral("editorMore"));
  EXPECT_EQ(more->text(), QStringLiteral("More"));
  EXPECT_FALSE(editor->findChild<QLabel*>(QStringLiteral("editorMoreLock"))->pixmap().isNull());
  // Items in the More tab: each with its icon and an add button.
  for (const QString key : {"trash", "logs", "approvals"}) {
    SCOPED_TRACE(key.toStdString());
    auto* icon = editor->findChild<QLabel*>("icon_" + key);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_NE(editor->findChild<QToolButton*>("add_" + key), nullptr);
  }
  // Three sections, each a card; the two headings in the muted colour.
  EXPECT_EQ(editor->findChildren<QFrame*>(QStringLiteral("editorCard")).size(), 3);
  // Counts the headings the loop has found. Without the count, a changed wording would match no
  // label and the test would pass with nothing checked.
  int muted = 0;
  // The headings are matched in capitals, as the editor shows them, although the shell's own text
  // for the first one is "On sidebar".
  for (auto* label : editor->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("ON SIDEBAR") || label->text() == QStringLiteral("IN THE MORE TAB")) {
      EXPECT_EQ(label->palette().color(QPalette::WindowText), sky().muted);
      EXPECT_DOUBLE_EQ(label->font().pointSizeF(), controls::fontPx(12).pointSizeF()) << "12 px";
      EXPECT_EQ(label->font().weight(), QFont::ExtraBold);
      ++muted;
    }
  EXPECT_EQ(muted, 2);
  // The way back is an icon, as on every page.
  auto* back = editor->findChild<QToolButton*>(QStringLiteral("editorBack"));
  EXPECT_TRUE(back->text().isEmpty());
  EXPECT_FALSE(back->icon().isNull());
  test::savePng(&f.window, QStringLiteral("sidebar_editor_1280x800"));
}

// The phone shell can be found under the home shell in a wide window too, so both bands are
// checked at one size. findChild() does not ask whether a widget is visible.
TEST(HomeShells, ThePhotoJobBandStandsAboveTheContentOfBothShells) {
  ShellFixture f(1280, 800);
  WideHomeShell* wide = f.shell->wideShell();
  auto* band = wide->findChild<MediaJobBanner*>();
  ASSERT_NE(band, nullptr);
  // Not inside the tabs' holder, so a messages or settings page keeps it.
  EXPECT_FALSE(wide->findChild<QWidget*>(QStringLiteral("wideContent"))->isAncestorOf(band));
  auto* phone = f.shell->findChild<QWidget*>(QStringLiteral("phoneShell"));
  auto* phoneBand = phone->findChild<MediaJobBanner*>();
  ASSERT_NE(phoneBand, nullptr);
  auto* column = phone->layout();
  // On the phone too the band comes first, above the content and the bar.
  EXPECT_EQ(column->indexOf(phoneBand), 0);
}

// The card begins at exactly 900: at 899 the screen still shows the column. The window has no
// layout, so setGeometry() alone sets the screen's width and the border can be tested to the
// pixel.
TEST(AccessGate, CardOrColumnByWidthAndBlockTexts) {
  QWidget window;
  window.resize(1280, 800);
  auto* screen = new DesktopCustomerBlockScreen(&window);
  screen->setGeometry(0, 0, 899, 800);
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(screen->scaffold()->showsWideCard());
  screen->setGeometry(0, 0, 900, 800);
  QApplication::processEvents();
  EXPECT_TRUE(screen->scaffold()->showsWideCard());
  screen->setGeometry(0, 0, 1280, 800);
  QApplication::processEvents();
  int signOuts = 0;
  // No fixture stands behind this test, so nothing restores the action by itself. The last line
  // does it, before a later test could call a lambda that refers to this local counter.
  shellActions().signOut = [&](QWidget*) { ++signOuts; };
  QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("gateSecondary")), Qt::LeftButton);
  EXPECT_EQ(signOuts, 1);
  EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("gateSecondary"))->text(), QStringLiteral("Sign out"));
  test::savePng(&window, QStringLiteral("access_blocked_1280x800"));
  shellActions() = ShellActions{};
}

// The gate's and the sidebar's texts take their sizes as given, in the program's own
// measure (logical pixels), not a little larger.
TEST(AccessGate, TextsTakeTheirSizesAsGiven) {
  struct Case {
    int width;
    QString text;
    double px;
  };
  // Of the four texts only the caption differs between the layouts: 11.5 on the card at 1280 and
  // 12 in the column at 600. The other three have the same size in both.
  const Case cases[] = {
      {1280, shellText(ShellText::blockTitle), 22},          {1280, shellText(ShellText::blockBody), 14},
      {1280, shellText(ShellText::blockFeatureChat), 13.5}, {1280, shellText(ShellText::blockQrCaption), 11.5},
      {600, shellText(ShellText::blockTitle), 22},           {600, shellText(ShellText::blockBody), 14},
      {600, shellText(ShellText::blockFeatureChat), 13.5},  {600, shellText(ShellText::blockQrCaption), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.text).arg(c.width).toStdString());
    QWidget window;
    window.resize(c.width, 1400);  // room enough: nothing is shrunk
    auto* screen = new DesktopCustomerBlockScreen(&window);
    screen->setGeometry(0, 0, c.width, 1400);
    window.show();
    QApplication::processEvents();
    // The page can shrink as a whole to fit its window, and the font sizes are compared as given,
    // unscaled. At any other scale the comparison below would mean nothing, so the test stops
    // here.
    ASSERT_DOUBLE_EQ(screen->scaffold()->scale(), 1.0);
    // A label may keep its plain words in accessibleName() while text() holds them in another
    // form, so a match on either one counts.
    QLabel* found = nullptr;
    for (QLabel* l : screen->findChildren<QLabel*>())
      if (l->text() == c.text || l->accessibleName() == c.text) found = l;
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->font().pointSizeF(), controls::fontPx(c.px).pointSizeF());
  }
  ShellFixture f(1280, 800);
  ASSERT_TRUE(f.shell->showsWideShell());
  NavSidebar* sidebar = f.shell->wideShell()->sidebar();
  EXPECT_DOUBLE_EQ(sidebar->findChild<QLabel*>(QStringLiteral("sidebarTitle"))->font().pointSizeF(),
                   controls::fontPx(18).pointSizeF());
  // The business name is an AutoText, not a QLabel, so the size it was given is read from the
  // style of its content.
  EXPECT_DOUBLE_EQ(sidebar->findChild<AutoText*>(QStringLiteral("sidebarBusinessName"))->content().style.font->pointSizeF(),
                   controls::fontPx(14).pointSizeF());
}

// The curve starts at 0.55, reaches 1 at 0.04, dips to 0.7 at 0.17, is back at 1 at 0.56 and ends
// at 0. The eased point lies at 0.04 + 0.13 * 0.25 = 0.0725. A straight line would give 1 - 0.3 *
// 0.25 = 0.925 there; the ease-in-out has covered only 0.12916 of the way, so about 0.961 is
// expected.
TEST(HighlightPulse, IntensityCurveAndInertAfterPlaying) {
  EXPECT_NEAR(highlightIntensityAt(0), 0.55, 1e-9);
  EXPECT_NEAR(highlightIntensityAt(0.04), 1.0, 1e-9);
  EXPECT_NEAR(highlightIntensityAt(0.17), 0.7, 1e-9);
  // A quarter into the first dip, on the standard ease-in-out (0.42, 0, 0.58, 1).
  EXPECT_NEAR(highlightIntensityAt(0.04 + 0.13 * 0.25), 1.0 - 0.3 * 0.12916, 2e-4);
  EXPECT_NEAR(highlightIntensityAt(0.56), 1.0, 1e-9);
  EXPECT_NEAR(highlightIntensityAt(1.0), 0.0, 1e-9);
  QWidget host;
  auto* pulse = new HighlightPulse(new QPushButton(QStringLiteral("row")), 8, &host);
  pulse->resize(300, 40);
  host.show();
  pulse->setActive(true);  // instant animations in tests: it plays to its end at once
  EXPECT_TRUE(pulse->isDone());
  // The mark layer belongs to the highlight and not to the row's work. It must be gone once the
  // pulse has played, and mouse events have to pass through it to the wrapped button.
  EXPECT_FALSE(pulse->markLayer()->isVisible());
  EXPECT_TRUE(pulse->markLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace

#include "unbuilt_fixture.h"

namespace {

// Compares the fixture's lists with the program in both directions. A listed provider or screen
// that exists fails, and so does a shared provider or routed screen that is neither listed nor
// present. Home tabs are checked one way: a listed tab must not be registered.
TEST(UnbuiltFixture, NothingListedIsBuiltAndEverythingElseIs) {
  const QStringList declared = declaredProviderNames();
  QSet<QString> unbuilt;
  for (const char* p : test::kUnbuiltProviders) {
    unbuilt.insert(QString::fromLatin1(p));
    EXPECT_FALSE(declared.contains(QString::fromLatin1(p))) << p << " is built: remove it from the fixture";
  }
  for (const char* p : test::kAllSharedProviders)
    if (!unbuilt.contains(QString::fromLatin1(p))) {
      EXPECT_TRUE(declared.contains(QString::fromLatin1(p))) << p;
    }

  ProviderContainer container;
  // This single call has to register the screens and also bind the hooks read further down.
  // Nothing else in the test registers anything in this container.
  registerShellScreens(container);
  QSet<QString> unbuiltScreens;
  for (const char* s : test::kUnbuiltScreens) {
    unbuiltScreens.insert(QString::fromLatin1(s));
    EXPECT_FALSE(hasScreen(container, QString::fromLatin1(s))) << s << " is registered: remove it";
  }
  for (const RouteDef& r : routeTable())
    if (!unbuiltScreens.contains(r.screenId)) {
      EXPECT_TRUE(hasScreen(container, r.screenId)) << r.screenId.toStdString();
    }
  for (int tab : test::kUnbuiltHomeTabs) EXPECT_FALSE(hasHomeTab(container, tab)) << tab;

  // The hooks one area lends another are bound once every area is registered.
  const ProductHooks& product = container.read(productHooksProvider);
  // A hook that was not bound converts to false. These checks ask only whether a hook is there and
  // do not call it; generateUniqueEan13 is the one that is also run, at the end of the test.
  EXPECT_TRUE(product.printLabels && product.scanBarcode && product.generateUniqueEan13 && product.stockOut);
  EXPECT_TRUE(container.read(productFolderLabelHooksProvider).labelsForProducts);
  EXPECT_TRUE(container.read(stockInHooksProvider).pickSupplier);
  const StockMoveHooks& moves = container.read(stockMoveHooksProvider);
  EXPECT_TRUE(moves.pickSupplier && moves.pickItemInShop);
  const StockInHooks& stockIn = container.read(stockInHooksProvider);
  EXPECT_TRUE(stockIn.scanItems && stockIn.scanNotFound && stockIn.newProduct);
  EXPECT_TRUE(container.read(itemScanHookProvider).scan);
  EXPECT_TRUE(moves.openReturnBill && moves.pickBuyItems);
  EXPECT_TRUE(moves.pickVariant && moves.distributeToVariants && moves.openPurchase);
  EXPECT_TRUE(moves.addItemInShop);
  const ReadyDocMakers& readyMakers = container.read(readyDocMakersProvider);
  // value() gives a default maker for a kind that is not in the map, so a missing kind reads as
  // false here and does not crash.
  EXPECT_TRUE(readyMakers.byKind.value(QStringLiteral("stock_report")) && readyMakers.byKind.value(QStringLiteral("buy_list")));
  EXPECT_TRUE(stockIn.pickPhoto && stockIn.resolvePhoto);
  EXPECT_TRUE(container.read(reminderPersonPickerProvider).pick);
  EXPECT_TRUE(container.read(worthOutsideHooksProvider).loans);
  EXPECT_TRUE(container.read(worthOutsideHooksProvider).investorCapital);
  const CustomerGateHooks& gates = container.read(customerGateHooksProvider);
  EXPECT_TRUE(gates.adGate && gates.rateAskGate);
  const MoreHubHooks& more = container.read(moreHubHooksProvider);
  EXPECT_TRUE(more.learnEnabled && more.learnHasUnseen && more.referralAllowed && more.referralTitle && more.referralSubtitle &&
              more.watch);
  EXPECT_TRUE(container.read(labelItemPickerProvider).pick);
  EXPECT_TRUE(stockIn.unitsFromLots);
  EXPECT_TRUE(container.read(groupMessageHooksProvider).openSheet && container.read(groupMessageHooksProvider).openForParties);
  const DocPreviewHooks& previews = container.read(docPreviewHooksProvider);
  EXPECT_TRUE(previews.handles && previews.build);
  // Every made number is 13 digits and free by the given test.
  const std::optional<QString> code = product.generateUniqueEan13([](const QString& c) { return !c.endsWith('0'); });
  // The test function above accepts a code unless it ends in 0. A generator that ignored the
  // answer would return such a code now and then, which the last check is there to catch.
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), 13);
  EXPECT_FALSE(code->endsWith('0'));
}

}  // namespace

#include <QEvent>

#include "core/l10n/strings.h"

namespace {

// Changes the language behind the shell's back and then sends the LanguageChange event by hand.
// The button is looked up once and kept, so the test also shows that its text is replaced in place
// and the button is not made anew. "Home" is the same word in both tables.
TEST(PhoneShell, ALanguageChangeReRendersWithTheNewTable) {
  ShellFixture f(390, 844);
  auto* khatas = f.shell->findChild<QAbstractButton*>(QStringLiteral("navKhatas"));
  EXPECT_EQ(khatas->text(), Strings::english()[Txt::khatas]);
  // Must come before the event: the shell reads the current table when it renders, and with the
  // old language still in place the text would not change.
  test::MemoryLanguage urdu(AppLanguage::ur);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(f.shell, &change);
  f.settle();
  EXPECT_EQ(khatas->text(), Strings::romanUrdu()[Txt::khatas]);
  EXPECT_EQ(f.shell->findChild<QAbstractButton*>(QStringLiteral("navHome"))->text(), QStringLiteral("Home"));
}

}  // namespace

#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "features/common/account/sidebar_prefs.h"

namespace {

// Runs the shell on an SQLite file, from the rows of the database to the tiles, and back from the
// editor to the stored setting. The choice is stored per business, so the test uses a second one
// to see that the right key is read.
TEST(DesktopShell, FollowsTheAccountDatabaseAndStoresTheSidebarChoice) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/shell.sqlite"), QStringLiteral("shell"));
  db->connection().exec(QStringLiteral(
      "INSERT INTO businesses (id, created_at, updated_at, owner_id, name) VALUES ('b1', 0, 0, 'u', 'Zed Store'), "
      "('b2', 0, 0, 'u', 'Alpha Mart')"));
  // Stored before the shell exists, and with neither "home" nor "more". The tiles expected later
  // are the normalised list: home, khatas, more.
  UserPrefs(*db).set(sidebarPrefKey(QStringLiteral("b2")), QStringLiteral(R"(["khatas"])"));

  QWidget window;
  window.resize(1280, 800);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  // The empty deleter leaves the database with db, which is declared first and is therefore
  // destroyed after the window and the container.
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  l->addWidget(createRootWidget(&window, &container));
  AppRouter::instance().go(QStringLiteral("/"));  // the root opens the splash first
  auto* shell = qobject_cast<HomeShell*>(AppRouter::instance().view()->top());
  window.show();
  QApplication::processEvents();
  shell->renderNow();
  NavSidebar* sidebar = shell->wideShell()->sidebar();
  EXPECT_TRUE(sidebar->tileKeys().isEmpty());  // no active business yet

  // Chooses the business that was inserted second. The name "Alpha Mart" then shows that the
  // active id picks the row, and not the order of insertion.
  container.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b2"));
  QApplication::processEvents();
  shell->renderNow();
  EXPECT_EQ(shell->state().feeds.businessName, QStringLiteral("Alpha Mart"));
  EXPECT_EQ(shell->state().feeds.businessCount, 2);
  EXPECT_EQ(sidebar->tileKeys(), (QStringList{"navHome", "navKhatas", "navMore"}));

  // The editor's "Done" stores the choice, and the sidebar follows it.
  QTest::mouseClick(sidebar->findChild<QToolButton*>(QStringLiteral("sidebarCustomize")), Qt::LeftButton);
  auto* editor = qobject_cast<SidebarEditorScreen*>(AppRouter::instance().view()->top());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->selection(), (QStringList{"home", "khatas"}));
  editor->add(QStringLiteral("trash"));
  editor->finish();
  // Lets the event loop run for a moment, so the stored choice and the notice of its change can
  // arrive before the render is forced.
  QTest::qWait(20);
  shell->renderNow();
  // The normalised list is what gets written: the former ["khatas"] now has "home" and "more" in
  // it as well.
  EXPECT_EQ(UserPrefs(*db).get(sidebarPrefKey(QStringLiteral("b2"))), QStringLiteral(R"(["home","khatas","trash","more"])"));
  EXPECT_EQ(sidebar->tileKeys(), (QStringList{"navHome", "navKhatas", "navTrash", "navMore"}));

  // A refused write (a full disk) shows the error snack; the stored choice and the
  // sidebar stay as they were, and the program goes on.
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER refuse_settings BEFORE UPDATE ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  QTest::mouseClick(sidebar->findChild<QToolButton*>(QStringLiteral("sidebarCustomize")), Qt::LeftButton);
  editor = qobject_cast<SidebarEditorScreen*>(AppRouter::instance().view()->top());
  ASSERT_TRUE(editor);
  // The trigger above refuses updates only. That is enough, because the setting for b2 exists by
  // now and saving the shorter list has to update its row.
  editor->remove(QStringLiteral("trash"));
  editor->finish();
  QTest::qWait(20);
  shell->renderNow();
  // trash is still there in the setting as well as in the tiles. The sidebar follows what is
  // stored, not what the editor last showed, so the two cannot drift apart after a failed write.
  EXPECT_EQ(UserPrefs(*db).get(sidebarPrefKey(QStringLiteral("b2"))), QStringLiteral(R"(["home","khatas","trash","more"])"));
  EXPECT_EQ(sidebar->tileKeys(), (QStringList{"navHome", "navKhatas", "navTrash", "navMore"}));
  SnackBar* snack = SnackBarHost::of(&window)->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(snack->message(), currentStrings()[Txt::somethingWentWrong]);
  // Without the fixture the test must take the view from the router itself, as the view belongs to
  // the local window and the router lives on.
  AppRouter::instance().setView(nullptr);
}

}  // namespace

#include <QLabel>

#include "core/l10n/language_notifier.h"
#include "core/l10n/settings_string_store.h"
#include "core/theme/icons.h"
#include "features/common/kit/control_support.h"

namespace {

// Works on the notifier the root widget has made for itself, the one the program uses, and not on
// one put in its place by the test. One setValue() must reach the tiles, the search hint, the
// common strings and the settings.
TEST(DesktopShell, TheRootLanguageSwitchesEveryTextAtOnce) {
  ShellFixture f(1280, 800);
  LanguageNotifier* language = rootLanguageOf(f.root);
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->value(), AppLanguage::en);
  struct Case {
    AppLanguage language;
    const char* khatas;
    const char* more;
    const char* search;
  };
  // Urdu comes first and English last, so the switch is tried both ways. As the choice is stored,
  // ending on English also leaves the setting at the language a fresh root is expected to start
  // with.
  for (const Case& c : {Case{AppLanguage::ur, "Khatay", "Mazeed", "Talash karein"},
                        Case{AppLanguage::en, "Khatas", "More", "Search"}}) {
    SCOPED_TRACE(appLanguageName(c.language).toStdString());
    language->setValue(c.language);
    f.settle();
    EXPECT_EQ(f.tile("navKhatas")->text(), QString::fromLatin1(c.khatas));
    EXPECT_EQ(f.tile("navMore")->text(), QString::fromLatin1(c.more));
    EXPECT_EQ(f.tile("navHome")->text(), QStringLiteral("Home"));
    EXPECT_EQ(f.shell->findChild<QLabel*>(QStringLiteral("sidebarSearchHint"))->text(), QString::fromLatin1(c.search));
    // The common controls read the same language, and the choice is kept for the next start.
    EXPECT_EQ(currentStrings()[Txt::khatas], QString::fromLatin1(c.khatas));
    // Reads the setting through a new store and not from the notifier, so it checks what was
    // written and not what the notifier remembers.
    EXPECT_EQ(SettingsFileStringStore().stringSetting(QString::fromLatin1(LanguageNotifier::kSettingKey)),
              appLanguageName(c.language));
  }
}

// Icons are looked up by name at run time, so a misspelt name in the catalogue would still
// compile. Both forms of each item, plain and selected, have to be in the registry.
TEST(SidebarCatalog, EveryItemDrawsAVendoredIcon) {
  for (const SidebarItem& item : sidebarCatalog()) {
    SCOPED_TRACE(item.key.toStdString());
    EXPECT_TRUE(IconRegistry::has(item.icon)) << item.icon.toStdString();
    EXPECT_TRUE(IconRegistry::has(item.selectedIcon)) << item.selectedIcon.toStdString();
  }
}

}  // namespace

namespace {

// Every language's wording of the sidebar catalogue, the editor, the profile menu
// and the block screen, item by item.
TEST(ShellTexts, EachLanguageUsesTheShellsOwnWording) {
  struct Case {
    const char* key;  // a catalogue key, or a text of the shells
    const char* en;
    const char* ur;
    const char* hi;
  };
  // The rows stand in catalogue order, since they are paired with sidebarCatalog() by index. A new
  // catalogue item needs its row at the same position, and the comparison of the keys points to a
  // row that has slipped.
  const Case labels[] = {
      {"home", "Home", "Home", "Home"},
      {"customers", "Customers", "Gahak", "Customers"},
      {"khatas", "Khatas", "Khatay", "Khaate"},
      {"products", "Stock", "Stock", "Stock"},
      {"learn", "Learn", "Seekho", "Seekho"},
      {"messages", "Messages", "Messages", "Message"},
      {"logs", "History", "Tafseel", "History"},
      {"approvals", "Approvals", "Manzoori", "Manzooriyan"},
      {"more", "More", "Mazeed", "More"},
      {"new_customer", "Add customer", "Naya gahak", "Customer jodein"},
      {"users", "Users", "Users", "Users"},
      {"tags", "Groups", "Groups", "Group"},
      {"guarantors", "Guarantors", "Zamin", "Guarantor"},
      {"offers", "Offers", "Offers", "Offers"},
      {"confirmations", "Payment confirmations", "Adaigi tasdeeq", "Payment ki pushti"},
      {"payment_methods", "Payment methods", "Adaigi ke tareeqe", "Payment ke tareeke"},
      {"broadcast", "Broadcast", "Broadcast", "Broadcast"},
      {"document_settings", "Customize documents", "Kaghaz set karein", "Documents customize karein"},
      {"business_profile", "Business profile", "Karobar ki profile", "Dukaan ki profile"},
      {"trash", "Trash", "Trash", "Trash"},
  };
  // These texts are identified by their ShellText value, so the key of the Case is left empty and
  // only the three wordings are used.
  const std::pair<ShellText, Case> texts[] = {
      {ShellText::customizeSidebar, {"", "Customize sidebar", "Sidebar tarteeb dein", "Sidebar customize karein"}},
      {ShellText::done, {"", "Done", "Ho gaya", "Ho gaya"}},
      {ShellText::onSidebar, {"", "On sidebar", "Sidebar par", "Sidebar par"}},
      {ShellText::inMoreTab, {"", "In the More tab", "More tab me", "More tab me"}},
      {ShellText::search, {"", "Search", "Talash karein", "Talash karein"}},
      {ShellText::switchView, {"", "Switch view", "View badlein", "View badlein"}},
      {ShellText::signOut, {"", "Sign out", "Logout", "Log out"}},
      {ShellText::settings, {"", "Settings", "Settings", "Settings"}},
      {ShellText::exitTitle, {"", "Exit app?", "App band karein?", "Exit app?"}},
      {ShellText::exitMessage,
       {"", "Are you sure you want to exit Qirvane?", "Kya aap waqai Qirvane se bahar jana chahte hain?",
        "Are you sure you want to exit Qirvane?"}},
      {ShellText::ok, {"", "OK", "OK", "OK"}},
      {ShellText::cancel, {"", "Cancel", "Cancel", "Cancel"}},
      {ShellText::deactivated,
       {"", "Your access has been turned off. Contact the shop owner.",
        "Aap ka access band kar diya gaya. Dukaan maalik se rabta karein.",
        "Aapka access band kar diya gaya hai. Shop owner se contact karein."}},
      {ShellText::blockTitle,
       {"", "Use the Qirvane app on your phone", "Qirvane app phone par istemal karein",
        "Qirvane app phone par istemal karein"}},
      {ShellText::blockFeatureKhatas,
       {"", "See your khatas & balances", "Apne khaate aur balance dekhein", "Apne khate aur balance dekhein"}},
      {ShellText::blockFeatureChat, {"", "Chat with the shop", "Dukan se chat karein", "Shop se chat karein"}},
      {ShellText::blockFeaturePay,
       {"", "Pay and share receipts", "Payment karein aur receipts share karein",
        "Payment karein aur receipts share karein"}},
      {ShellText::getMobileApp, {"", "Get the mobile app", "Mobile app hasil karein", "Mobile app lein"}},
  };
  const QList<SidebarItem> catalog = sidebarCatalog();
  // Stops the test if the numbers differ, because the loop below uses catalogue positions as
  // indexes into labels and would read past its end if the catalogue were longer.
  ASSERT_EQ(catalog.size(), qsizetype(std::size(labels)));
  // The numbers 0, 1 and 2 are cast to AppLanguage and also pick the en, ur and hi columns. Both
  // uses rely on the enum keeping that order.
  for (int lang = 0; lang < 3; ++lang) {
    // shellText() takes no language and reads the current one, so each round puts its own in place
    // for as long as it lasts.
    test::MemoryLanguage language(static_cast<AppLanguage>(lang));
    auto pick = [lang](const Case& c) { return QString::fromUtf8(lang == 0 ? c.en : lang == 1 ? c.ur : c.hi); };
    for (qsizetype i = 0; i < catalog.size(); ++i) {
      SCOPED_TRACE(std::string(labels[i].key) + " lang " + std::to_string(lang));
      EXPECT_EQ(catalog[i].key, QString::fromLatin1(labels[i].key));  // catalogue order
      EXPECT_EQ(shellText(catalog[i].label), pick(labels[i]));
    }
    for (const auto& [text, c] : texts) {
      SCOPED_TRACE(pick(c).toStdString());
      EXPECT_EQ(shellText(text), pick(c));
    }
  }
  test::MemoryLanguage hinglish(AppLanguage::hi);
  EXPECT_TRUE(shellText(ShellText::blockBody).startsWith(QStringLiteral("Yeh customer account hai. Qirvane customer app aapke phone")));
}

}  // namespace

#include "core/account/app_mode.h"
#include "features/common/home/home_storage.h"

namespace {

// With the account's database the shell reads the mode, the rights, the bottom bar
// and both badge counts from their providers and follows their changes.
TEST(DesktopShell, FollowsTheModeTheBottomBarAndTheBadgeCounts) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/shell-feeds.sqlite"), QStringLiteral("shell-feeds"));
  db->connection().exec(QStringLiteral(
      "INSERT INTO businesses (id, created_at, updated_at, owner_id, name) VALUES ('b1', 0, 0, 'u', 'Zed Store')"));
  // No status is given, so the column's default has to count as undecided: the two rows make a
  // badge of 2.
  db->connection().exec(QStringLiteral(
      "INSERT INTO action_approvals (id, created_at, updated_at, business_id, employee_id, action_type, target_table, "
      "target_row_id) VALUES ('a1', 0, 0, 'b1', 'e', 'create', 'entries', 'x'), ('a2', 1, 1, 'b1', 'e', 'create', 'entries', 'y')"));
  db->connection().exec(QStringLiteral(
      "INSERT INTO payment_submissions (id, created_at, updated_at, business_id, party_id, amount_paisa) "
      "VALUES ('s1', 0, 0, 'b1', 'p', 100)"));
  // The second argument of copyWith() is the bottom bar. false stores a layout without it, and
  // true further down brings it back.
  UserPrefs(*db).set(homeLayoutKey(QStringLiteral("b1")), HomeLayout::classic({}).copyWith(std::nullopt, false).toJsonString());

  QWidget window;
  window.resize(390, 844);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  l->addWidget(createRootWidget(&window, &container));
  AppRouter::instance().go(QStringLiteral("/"));
  auto* shell = qobject_cast<HomeShell*>(AppRouter::instance().view()->top());
  window.show();
  // Mode and business are set after the window is shown. The shell has to take them up as changes,
  // not only read them while it is being built.
  container.read(appModeProvider).set(appmode::kShopkeeper);
  container.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  QApplication::processEvents();
  shell->renderNow();
  const ShellFeeds& feeds = shell->state().feeds;
  EXPECT_EQ(feeds.access.appMode, std::optional<QString>(appmode::kShopkeeper));
  EXPECT_TRUE(feeds.access.permissions.contains(QStringLiteral("confirm_payments")));
  EXPECT_FALSE(feeds.deactivated);
  // The layout and the confirmation count may reach the shell after the first render, so they are
  // waited for. renderNow() then brings the widgets up to the state before the bar is looked at.
  EXPECT_TRUE(test::waitFor([&] { return !shell->state().feeds.footerOn; }, 2000));
  shell->renderNow();
  EXPECT_FALSE(shell->findChild<QWidget*>(QStringLiteral("phoneShell"))->findChild<QWidget*>(QStringLiteral("navHome"))->isVisible());
  EXPECT_EQ(feeds.pendingApprovals, std::optional<int>(2));
  EXPECT_TRUE(test::waitFor([&] { return shell->state().feeds.pendingConfirmations == std::optional<int>(1); }, 3000));

  // A decided request leaves the count; the layout's bar comes back.
  db->connection().exec(QStringLiteral("UPDATE action_approvals SET status = 'approved' WHERE id = 'a1'"));
  // Tells the watchers which table has changed. a1 is now approved, so a2 alone still counts and
  // the badge goes from 2 to 1.
  db->announce({QStringLiteral("action_approvals")});
  UserPrefs(*db).set(homeLayoutKey(QStringLiteral("b1")), HomeLayout::classic({}).copyWith(std::nullopt, true).toJsonString());
  ASSERT_TRUE(test::waitFor([&] { return shell->state().feeds.pendingApprovals == std::optional<int>(1); }, 2000));
  EXPECT_TRUE(test::waitFor([&] { return shell->state().feeds.footerOn; }, 2000));

  // Without a business there is nothing to count.
  container.read(activeBusinessIdProvider).clear();
  QApplication::processEvents();
  // The feeds go back to having no value, which is not the same as a count of 0, even though
  // badgeText() gives an empty badge for both.
  EXPECT_FALSE(shell->state().feeds.pendingApprovals.has_value());
  EXPECT_FALSE(shell->state().feeds.pendingConfirmations.has_value());
  AppRouter::instance().setView(nullptr);
}

}  // namespace
