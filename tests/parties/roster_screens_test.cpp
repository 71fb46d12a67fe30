/*
 * Drives the customer roster, its sort and group sheets, the filter body, the customers tab and a
 * customer's page as live widgets over a fixture database, and checks what they show, write and
 * route to. The usual path is to seed parties, build and show a widget, settle, act through a
 * controller or a click, and settle again before reading rows, labels or SQL. The RosterTest cases
 * share what their fixture holds, such as the container, database, window and virtual clock, while
 * the RosterRights tests build their own. Delayed behaviour, such as a typed search or the end of
 * an undo, is reached by advancing the clock.
 */
#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/home/home_layout.h"
#include "features/common/home/home_storage.h"
#include "features/common/people/party_balance_card.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/customers_screen.h"
#include "features/parties/parties_register.h"
#include "features/parties/party_filter_page.h"
#include "features/parties/party_roster.h"
#include "features/shell/shell_support.h"
#include "parties/party_screens_fixture.h"
#include "support/memory_language.h"
#include "support/event_wait.h"
#include "support/routed_stack.h"

namespace qirvane {
namespace {

using test::settle;

class RosterTest : public test::PartyScreensTest {
 protected:
  // Reads the names in the order the roster holds its rows, so one comparison covers both who is
  // listed and how they are sorted.
  QStringList names(PartyRosterBody* r) {
    QStringList out;
    for (const PartyListItem& i : r->rows()) out << i.party.name();
    return out;
  }
};

TEST_F(RosterTest, TheCustomersTabIsTheSecondHomeTab) {
  EXPECT_TRUE(hasHomeTab(*f.container, 1));
  // Tab indexes count from zero, so 1 is the second tab. The delete below takes the widget out of
  // its parent's child list, so the window does not destroy it a second time.
  QWidget* tab = makeHomeTab(f.container.get(), 1, &window);
  EXPECT_TRUE(qobject_cast<CustomersScreen*>(tab));
  delete tab;
}

TEST_F(RosterTest, TheCustomersTabLeadsHomeOnANarrowWindowWithoutTheBottomMenu) {
  struct Case {
    int width;
    bool footer;
    bool selecting;
    bool back;
  };
  // Columns are width, footer, selecting, back. The second and third rows each change one thing
  // from the first that hides the back button, and the last shows that selecting hides it even on
  // a narrow window without the bottom menu.
  const Case cases[] = {
      {390, false, false, true},    // the one way home
      {390, true, false, false},    // the bottom menu leads home
      {1280, false, false, false},  // the side menu leads home
      {390, false, true, false},    // while selecting, the bar leads with its Cancel
  };
  // One screen serves all the cases, so each pass must set its own layout and leave selection
  // again, or the next row would start from the previous one's state.
  CustomersScreen screen(*f.container);
  for (const Case& c : cases) {
    // A row with the footer clears the stored layout with nullopt, and the others store the
    // allinone preset. The value is written on each pass, so the third row is not left with the
    // second row's cleared layout.
    f.container->read(userPrefsProvider)
        .set(homeLayoutKey(QStringLiteral("b1")),
             c.footer ? std::nullopt : std::optional<QString>(homePreset(QStringLiteral("allinone"), {}).toJsonString()));
    if (c.selecting) screen.controller().startSelect();
    // Coming back to the tab (after the home editor, say) brings the bar up to date.
    screen.hide();
    screen.resize(c.width, 800);
    screen.show();
    settle();
    screen.renderNow();
    QToolButton* back = nullptr;
    // findChildren also returns hidden buttons, so finding one proves nothing. Only a button that
    // is visible relative to the screen counts, and back stays null when there is none.
    for (QToolButton* b : screen.findChildren<QToolButton*>(QStringLiteral("homeTabBack")))
      if (b->isVisibleTo(&screen)) back = b;
    const bool shown = back != nullptr;
    EXPECT_EQ(shown, c.back) << c.width << c.footer << c.selecting;
    if (shown) {
      // The tab is put on 1 first so that reading 0 afterwards can only come from the click. Had
      // it stood at 0 already, the check would pass with a dead button.
      f.container->read(homeTabProvider).set(1);
      back->click();
      EXPECT_EQ(f.container->read(homeTabProvider).value(), 0);
    }
    if (c.selecting) screen.controller().exitSelect();
    settle();
  }
}

// Out of selection the bar's tools are its centred title, shrunk together to fit a
// narrow bar; selecting, the count leads and the tools give way to its actions.
TEST_F(RosterTest, TheCustomersBarCentresItsToolsAndShrinksThemToFit) {
  // Without the bottom menu a narrow bar leads with the way home, which the tools clear.
  f.container->read(userPrefsProvider)
      .set(homeLayoutKey(QStringLiteral("b1")), homePreset(QStringLiteral("allinone"), {}).toJsonString());
  CustomersScreen screen(*f.container);
  // The tools' parent is the bar, and the positions below are mapped into its coordinates so that
  // the tools, the back button and the bar's width can be compared directly.
  auto* bar = screen.findChild<QWidget*>("custBarTools")->parentWidget();
  auto* tools = screen.findChild<QWidget*>("custBarTools");
  auto* title = screen.findChild<QLabel*>("custBarTitle");
  auto* sort = screen.findChild<QToolButton*>("custBarSort");
  // Measures the sort button's font once at 1280 wide, where nothing needs to shrink. This is the
  // reference for the comparison at the end of each pass.
  const int fullFont = [&] {
    screen.resize(1280, 800);
    screen.show();
    settle();
    screen.renderNow();
    settle();
    return sort->font().pixelSize();
  }();
  // 1280 has no back button and full-size tools, 390 has the back button and still full-size
  // tools, and 150 has the back button and shrunken tools. The same screen is resized down through
  // them.
  for (const int width : {1280, 390, 150}) {
    SCOPED_TRACE(width);
    screen.resize(width, 800);
    settle();
    screen.renderNow();
    settle();
    EXPECT_FALSE(title->isVisibleTo(&screen));
    ASSERT_TRUE(tools->isVisibleTo(&screen));
    const QRect r(tools->mapTo(bar, QPoint(0, 0)), tools->size());
    // Holds the right edge of the visible back button, or 0 when there is none. So from > 0
    // doubles as "the way home is shown", which is expected at 390 and 150 but not at 1280, and
    // the tools must start at or after this edge.
    int from = 0;
    for (QToolButton* b : screen.findChildren<QToolButton*>(QStringLiteral("homeTabBack")))
      if (b->isVisibleTo(&screen)) from = b->mapTo(bar, QPoint(b->width(), 0)).x();
    EXPECT_EQ(from > 0, width < 600);
    EXPECT_GE(r.left(), from);
    EXPECT_LE(r.right(), bar->width());
    if (width == 1280) {
      // The few pixels of play absorb integer rounding and small layout offsets: for a bar 1280
      // wide the middle is 640, so a centre from 636 to 644 passes.
      EXPECT_LE(std::abs(r.center().x() - bar->width() / 2), 4);
    }
    // Only the narrowest bar, its way home taken, is too short for the tools at full size.
    EXPECT_EQ(sort->font().pixelSize() < fullFont, width == 150) << bar->width() << " " << r.width();
  }
  screen.controller().startSelect();
  settle();
  screen.renderNow();
  EXPECT_TRUE(title->isVisibleTo(&screen));
  // Starting a selection picks nobody, so the title is the translated pattern with {n} filled by
  // 0. The text is built from the current strings rather than typed here, so it follows the
  // wording.
  EXPECT_EQ(title->text(), fill(currentStrings()[Txt::nSelected], {{QStringLiteral("{n}"), QStringLiteral("0")}}));
  EXPECT_FALSE(tools->isVisibleTo(&screen));
}

// The shop's currency changed on its row while the list and a customer's page are open
// shows on their amounts at once.
TEST_F(RosterTest, AmountsFollowTheShopsCurrencyWhileOpen) {
  const QString id = f.party("Zahid Khan");
  CustomersScreen list(*f.container);
  CustomerDetailScreen page(*f.container, id, std::nullopt, std::nullopt);
  list.resize(390, 800);
  list.show();
  page.show();
  // Finds the card anew on each call and tolerates a missing roster or card, because waitFor polls
  // this while the widgets may still be loading. Both the list's currency code and the sign on the
  // page's card must match.
  const auto shows = [&](const QString& code, const QString& sign) {
    auto* card = page.findChild<PartyBalanceCard*>();
    return list.roster() && list.roster()->currency() == code && card && card->amountText().contains(sign);
  };
  // Waiting for the rupee state first makes sure both widgets have loaded with the old currency,
  // so the second wait sees a real change and not a first load.
  ASSERT_TRUE(test::waitFor([&] { return shows("PKR", "Rs"); }));
  // The row is changed by plain SQL and then announced by table name. Neither widget is told to
  // reload here, so both have to pick the change up themselves.
  f.db->connection().run("UPDATE businesses SET currency = 'USD' WHERE id = 'b1'");
  f.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return shows("USD", "USD"); }));
}

TEST_F(RosterTest, ListsSearchesSelectsAndSelectsAll) {
  const QString zahid = f.party("zahid", "customer", {"03001112223"});
  f.party("Amna", "customer", {"03004445556"});
  f.party("Bilal", "guarantor");
  f.party("Supplies", "supplier");
  PartyRosterBody roster(*f.container, business(), "customer", nullptr, 16, &window);
  roster.resize(400, 700);
  roster.show();
  settle();
  EXPECT_EQ(names(&roster), (QStringList{"Amna", "Bilal", "zahid"}));  // A to Z, guarantors too, no suppliers
  EXPECT_EQ(roster.rowLimit(), 200);
  // A secondary click offers the row's menu; "Open" opens that row.
  QListView* list = roster.list();
  // Emits the list's signal directly at the centre of row 2, which is zahid in the order checked
  // above. That is why the route expected below ends in his id.
  emit list->customContextMenuRequested(list->visualRect(list->model()->index(2, 0)).center());
  QMenu* menu = nullptr;
  for (QMenu* m : window.findChildren<QMenu*>("actionMenu"))
    if (m->isVisible()) menu = m;
  ASSERT_TRUE(menu);
  ASSERT_TRUE(menu->findChild<QWidget*>("partyRowOpen"));
  EXPECT_TRUE(menu->findChild<QWidget*>("partyRowDetails"));
  test::click(menu->findChild<QWidget*>("partyRowOpen"));
  settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/customer/" + zahid);
  PartyRosterController& ctl = roster.controller();
  ctl.startSelect();
  // With selecting on, openRow puts the row into the selection, whereas the menu's Open above led
  // to the customer's page.
  roster.openRow(0);
  EXPECT_EQ(ctl.selected.size(), 1);
  // The same text with blanks keeps the selection; a new search empties it but keeps the mode.
  roster.onSearch(" ");
  // Typed searches take effect after a delay. Without moving the virtual clock the checks would
  // read the state from before the search.
  time.advance(300);
  settle();
  EXPECT_EQ(ctl.selected.size(), 1);
  // These digits begin Amna's number 03004445556 but do not occur in zahid's 03001112223, so the
  // search must look at phones as well as names and leave one row.
  roster.onSearch("0300444");
  time.advance(300);
  settle();
  EXPECT_TRUE(ctl.selected.isEmpty());
  EXPECT_TRUE(ctl.selecting);
  EXPECT_EQ(names(&roster), QStringList{"Amna"});
  // Select all takes every match, then clears when all are selected.
  roster.onSearch("");
  time.advance(300);
  settle();
  auto all = test::startVoid(roster.selectAllFiltered());
  settle();
  // Three are Amna, Bilal the guarantor and zahid; the supplier is not in this list. With all
  // three already selected, the second call takes the clearing branch.
  EXPECT_EQ(ctl.selected.size(), 3);
  auto again = test::startVoid(roster.selectAllFiltered());
  settle();
  EXPECT_TRUE(ctl.selected.isEmpty());
}

TEST_F(RosterTest, EmptyStatePermissionsAndSortFollowTheController) {
  f.perms.remove("delete_customer");
  PartyRosterBody guarantors(*f.container, business(), "guarantor", nullptr, 16, &window);
  guarantors.show();
  settle();
  guarantors.renderNow();
  EXPECT_TRUE(guarantors.findChild<QWidget*>("partyEmpty")->isVisible());
  EXPECT_EQ(guarantors.findChild<QPushButton*>("partyEmptyAdd")->text(), "Add guarantor");
  EXPECT_TRUE(guarantors.findChild<QLabel*>("partyEmptyIcon")->isVisible());
  {
    // Without the right to add, the message stands alone: no button, no picture.
    f.perms.remove("add_customer");
    // This roster is built after the right is removed and destroyed at the end of the block. The
    // right is put back inside the block, so the rest of the test runs with adding allowed again.
    PartyRosterBody bare(*f.container, business(), "guarantor", nullptr, 16, &window);
    bare.show();
    settle();
    bare.renderNow();
    EXPECT_FALSE(bare.findChild<QPushButton*>("partyEmptyAdd")->isVisible());
    EXPECT_FALSE(bare.findChild<QLabel*>("partyEmptyIcon")->isVisible());
    f.perms.insert("add_customer");
    settle();
  }
  // Deleting is off because its right was removed at the top of the test; grouping does not hang
  // on that right and stays on.
  EXPECT_FALSE(guarantors.canDelete());
  EXPECT_TRUE(guarantors.canGroup());
  f.party("B old");
  time.advance(10'000);
  f.party("A new");
  PartyRosterBody roster(*f.container, business(), "customer", nullptr, 16, &window);
  settle();
  EXPECT_EQ(names(&roster), (QStringList{"A new", "B old"}));
  roster.controller().setSort("newest");
  settle();
  EXPECT_EQ(names(&roster), (QStringList{"A new", "B old"}));
  roster.controller().setSort("az");
  // Neither party was given a balance, so both count as settled and hiding settled ones empties
  // the list.
  roster.controller().setHideSettled(true);
  settle();
  EXPECT_TRUE(names(&roster).isEmpty());
}

// The order sheet marks the order in force with a check at its row's end; a row
// chosen sets the roster's order.
TEST_F(RosterTest, TheSortSheetMarksTheOrderInForce) {
  f.party("B old");
  time.advance(10'000);
  f.party("A new");
  auto* roster = new PartyRosterBody(*f.container, business(), "customer", nullptr, 16);
  stack->pushPage(roster, "roster");
  settle();
  auto picking = test::startVoid(roster->pickSort());
  settle();
  // The sheet is searched for among all widgets, not under the roster, and must be visible, so
  // that a closed sheet of the same name is not taken for the open one.
  QWidget* sheet = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "partySortSheet" && w->isVisible()) sheet = w;
  ASSERT_TRUE(sheet);
  for (const char* key : {"az", "khatas", "newest"}) {
    auto* row = sheet->findChild<QPushButton*>(QString("partySort_") + key);
    ASSERT_TRUE(row) << key;
    // The mark has to be a label of its own inside the row. A check character within the button's
    // text would fail here, and the label may exist only on az, the order in force when the sheet
    // opens.
    EXPECT_FALSE(row->text().contains(QChar(0x2713))) << key;
    EXPECT_EQ(row->findChild<QLabel*>("partySortCheck") != nullptr, QString(key) == "az") << key;
  }
  sheet->findChild<QPushButton*>("partySort_newest")->click();
  settle();
  EXPECT_EQ(roster->controller().sort, "newest");
  EXPECT_EQ(names(roster), (QStringList{"A new", "B old"}));
}

// Grouping the selection: a blank new name makes nothing and keeps the selection; a
// typed name is made with a capital at each word, and a party already in the group
// gets no second membership.
TEST_F(RosterTest, AddToGroupMakesTheNamedGroupOnceAndSkipsMembers) {
  const QString a = f.party("Amna");
  const QString b = f.party("Bilal");
  auto* roster = new PartyRosterBody(*f.container, business(), "customer", nullptr, 16);
  stack->pushPage(roster, "roster");
  settle();
  PartyRosterController& ctl = roster->controller();
  ctl.startSelect();
  ctl.replaceSelection({a, b});
  // Counts only memberships that are not marked deleted, across all groups, so a duplicate
  // membership would raise the number.
  auto liveMemberships = [&] {
    return query::scalar<qint64>(f.db->connection(), "SELECT COUNT(*) FROM party_tags WHERE deleted_at IS NULL");
  };
  auto groupNames = [&] {
    return query::queryMapped<QString>(f.db->connection(), "SELECT name FROM tags ORDER BY name",
                                       [](const sqlite::Statement& st) { return st.text(0); });
  };
  struct Case {
    QString typed;
    QStringList groups;
    qint64 memberships;
    bool stillSelecting;
  };
  const Case cases[] = {
      {"   ", {}, 0, true},
      {"shop street", {"Shop Street"}, 2, false},
  };
  // The order of the cases matters. The blank name must leave both parties selected, because the
  // second case does not select them again and relies on them for its two memberships.
  for (const Case& c : cases) {
    auto grouping = test::startVoid(roster->addSelectedToGroup());
    settle();
    QWidget* sheet = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "partyGroupPicker" && w->isVisible()) sheet = w;
    ASSERT_TRUE(sheet) << c.typed.toStdString();
    sheet->findChild<QPushButton*>("partyGroupNew")->click();
    settle();
    // The name dialog may hang under the window or stand as a top-level widget, so both places are
    // tried before the test gives up.
    QDialog* dlg = window.findChild<QDialog*>("partyGroupNameDialog");
    if (!dlg)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "partyGroupNameDialog") dlg = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(dlg) << c.typed.toStdString();
    QTest::keyClicks(dlg->findChild<QLineEdit*>("partyGroupNameField"), c.typed);
    dlg->findChild<QPushButton*>("partyGroupNameSave")->click();
    settle();
    EXPECT_EQ(groupNames(), c.groups) << c.typed.toStdString();
    EXPECT_EQ(liveMemberships(), c.memberships) << c.typed.toStdString();
    EXPECT_EQ(ctl.selecting, c.stillSelecting) << c.typed.toStdString();
    EXPECT_EQ(ctl.selected.size(), c.stillSelecting ? 2 : 0) << c.typed.toStdString();
  }
  // The same group again for both, one of them already in it: one new membership only.
  const QString tag = query::scalar<QString>(f.db->connection(), "SELECT id FROM tags");
  // Chand is new and Amna is already in the group from the loop above. The total must go from 2 to
  // 3; a second membership for Amna would make it 4. The group's id was read without a filter,
  // which works because exactly one group exists by now.
  const QString c3 = f.party("Chand");
  ctl.startSelect();
  ctl.replaceSelection({a, c3});
  auto again = test::startVoid(roster->addSelectedToGroup());
  settle();
  QWidget* sheet = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "partyGroupPicker" && w->isVisible()) sheet = w;
  ASSERT_TRUE(sheet);
  sheet->findChild<QPushButton*>("partyGroup_" + tag)->click();
  settle();
  EXPECT_EQ(liveMemberships(), 3);
  EXPECT_FALSE(ctl.selecting);
}

// The search field's own clear mark shows while it holds text, and clearing lists everyone again.
TEST_F(RosterTest, TheSearchClearMarkEmptiesTheSearch) {
  f.party("Amna");
  f.party("Bilal");
  PartyRosterBody roster(*f.container, business(), "customer", nullptr, 16, &window);
  roster.resize(400, 700);
  roster.show();
  settle();
  auto* field = roster.findChild<QLineEdit*>("partySearch");
  QWidget* clear = roster.findChild<QWidget*>("searchClear");
  ASSERT_TRUE(field && clear);
  EXPECT_FALSE(clear->isVisible());
  field->setText("Amna");
  time.advance(300);
  settle();
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(names(&roster), QStringList{"Amna"});
  // Clearing goes through the same delayed search as typing does, so the clock has to move again
  // before the full list is back.
  test::click(clear);
  time.advance(300);
  settle();
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(names(&roster), (QStringList{"Amna", "Bilal"}));
}

TEST_F(RosterTest, FilterSheetClearUndoAndCustomDays) {
  // The filter body gets plain pointers to this controller and this field. They are declared
  // before it so that they outlive it, as locals are destroyed in reverse order.
  PartyRosterController ctl;
  QLineEdit days;
  days.setText("90");
  ctl.setNotBoughtDays(45);
  PartyFilterInputs in{"b1", "customer", &ctl, &days, "u1", {}, std::nullopt};
  PartyFilterBody sheet(*f.container, in);
  sheet.show();
  settle();
  EXPECT_TRUE(sheet.customMode());  // 45 is not a preset
  sheet.pickDays(60);
  EXPECT_FALSE(sheet.customMode());
  EXPECT_EQ(days.text(), "60");
  // With no day count set, pickCustom puts 90 in the controller, although the field read 60 a
  // moment ago.
  ctl.setNotBoughtDays(std::nullopt);
  sheet.pickCustom();
  EXPECT_EQ(ctl.notBoughtDays, 90);
  // Zero is not taken as a day count: even after the delay has passed, the controller keeps 90.
  sheet.typedDays("0");
  time.advance(300);
  EXPECT_EQ(ctl.notBoughtDays, 90);
  // Pins the typing delay to exactly 300 ms: at 299 the old 90 still holds, and one more
  // millisecond brings in 120.
  sheet.typedDays("120");
  time.advance(299);
  EXPECT_EQ(ctl.notBoughtDays, 90);
  time.advance(1);
  EXPECT_EQ(ctl.notBoughtDays, 120);

  // Clear with one filter on names it; with three, counts them.
  ctl.setNotBoughtDays(std::nullopt);
  ctl.setHideSettled(true);
  sheet.clearAll();
  EXPECT_EQ(sheet.undoMessage(), "Hide settled (Rs 0) turned off");
  EXPECT_FALSE(sheet.undoDetail());
  // Undo restores the filter and uses up its snapshot, so one Clear can be undone once.
  sheet.undo();
  EXPECT_TRUE(ctl.hideSettled);
  EXPECT_FALSE(sheet.undoSnapshot());
  ctl.setNotBoughtDays(45);
  ctl.setCreatedBy(QString("u1"));
  sheet.clearAll();
  EXPECT_FALSE(ctl.anyFilter());
  EXPECT_EQ(sheet.undoMessage(), "3 filters turned off");
  EXPECT_EQ(sheet.undoDetail(), QString("Hide settled (Rs 0) \u00B7 Has not bought in (days) \u00B7 Added by"));
  // Three seconds is still inside the undo's five, so all three filters come back. Custom mode
  // returns with them, because the restored 45 is not a preset.
  time.advance(3000);
  sheet.undo();
  EXPECT_TRUE(ctl.hideSettled);
  EXPECT_EQ(ctl.notBoughtDays, 45);
  EXPECT_EQ(ctl.createdBy, QString("u1"));
  EXPECT_TRUE(sheet.customMode());
  // Five seconds after a Clear the undo is gone.
  sheet.clearAll();
  time.advance(5000);
  EXPECT_FALSE(sheet.undoSnapshot());
  // With the snapshot expired, undo must change nothing, so the filters stay off.
  sheet.undo();
  EXPECT_FALSE(ctl.anyFilter());
  // Nothing on: Clear does nothing.
  const int counter = sheet.undoCounter();
  // No filter is on at this point. An unchanged counter shows that Clear did not start a new undo.
  sheet.clearAll();
  EXPECT_EQ(sheet.undoCounter(), counter);
  // No id stands for everyone, the id handed in as the sheet's own user reads as Me, and an id it
  // cannot name falls back to a dash.
  EXPECT_EQ(sheet.nameOf(std::nullopt), "All");
  EXPECT_EQ(sheet.nameOf(QString("u1")), "Me");
  EXPECT_EQ(sheet.nameOf(QString("stranger")), QString("\u2014"));
}

TEST_F(RosterTest, CustomerPageTabsAndTheMissingPlaceholder) {
  // No party has this id yet, so the page starts in its looking state. Six seconds of virtual time
  // are enough for it to give up and swap the ring for the gone message.
  CustomerDetailScreen missing(*f.container, "nobody", std::nullopt, std::nullopt, &window);
  missing.show();
  settle();
  EXPECT_FALSE(missing.givenUp());
  EXPECT_TRUE(missing.findChild<QWidget*>("custMissingSpinner"));  // looking: the ring turns
  time.advance(6000);
  settle();
  EXPECT_TRUE(missing.givenUp());
  EXPECT_TRUE(missing.findChild<QLabel*>("custGoneTitle"));
  EXPECT_TRUE(missing.findChild<QLabel*>("custGoneIcon"));
  // Checking again takes back the given-up state, which puts the page in the looking state when
  // the row is inserted below.
  missing.checkAgain();
  EXPECT_FALSE(missing.givenUp());
  // The party arriving replaces the placeholder.
  f.db->connection().run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('nobody', 'b1', 'customer', 'Late Comer', 0, 0)");
  settle();
  EXPECT_TRUE(missing.hasParty());
  // Passes the give-up time once more: a wait begun by checkAgain must not mark the page as given
  // up after the party has arrived.
  time.advance(6000);
  EXPECT_FALSE(missing.givenUp());

  const QString id = f.party("Zahid", "customer", {"03001234567"});
  // The tab asked for by name is remembered as 1, but this customer has no guarantees, so the page
  // falls back to tab 0 and makes no button for it. Requested and shown tab are therefore checked
  // apart.
  CustomerDetailScreen page(*f.container, id, std::nullopt, QString("guarantees"), &window);
  settle();
  EXPECT_EQ(page.tab(), 1);
  EXPECT_EQ(page.effectiveTab(), 0);  // guarantees nothing: the khatas tab
  EXPECT_FALSE(page.findChild<QPushButton*>("custTab1"));
}

TEST_F(RosterTest, Pictures) {
  // The seeds cover a positive, a negative and a zero balance and one party without a phone. An
  // empty phone becomes an empty list rather than a list holding one blank number.
  for (const auto& [name, phone, bal] : std::vector<std::tuple<QString, QString, qint64>>{
           {"Zahid Khan", "03001234567", 150000}, {"Amna Bibi", "03004445556", -2500}, {"Bilal Ahmed", "", 0},
           {QString::fromUtf8("\u0639\u0644\u06CC \u0631\u0636\u0627"), "03110000000", 78000}})
    f.party(name, "customer", phone.isEmpty() ? QStringList{} : QStringList{phone}, bal);
  const QString zahid = Phase1Queries(*f.db).homeList("b1", "customer", 1, "Zahid", {}).first().party.id();
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // Theme, language and width all go into the name, so the 2 x 3 x 2 = 12 combinations of
        // each screen do not overwrite one another. Each screen lives in its own block and is gone
        // before the theme and language scopes end.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width());
        {
          CustomersScreen screen(*f.container);
          screen.resize(size);
          screen.show();
          settle();
          screen.renderNow();
          if (screen.roster()) screen.roster()->renderNow();
          test::savePng(&screen, "customers_" + suffix);
        }
        {
          CustomerDetailScreen page(*f.container, zahid, std::nullopt, std::nullopt);
          page.resize(size);
          page.show();
          settle();
          page.setTab(2);
          settle();
          page.renderNow();
          test::savePng(&page, "customer_detail_" + suffix);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A member's roster follows the owner's change of rights while it is open: the search
// field, the count and the checklist come and go without another change to rebuild it.
// The search field carries its icon, and a press on the roster's background lets it go.
TEST(RosterRights, TheToolsFollowRightsWhileOpenAndABackgroundPressDropsFocus) {
  // Virtual time is installed before the fixture, so the fixture is set up under it and destroyed
  // before it is lifted.
  ScopedVirtualTime time;
  test::PartiesFixture f(QStringLiteral("staffroster"), true);
  f.party("Zahid");
  f.setStaffRights({"view_customers"});
  settle();
  // The result is dereferenced unchecked, so the fixture must already have created business b1.
  const auto biz = *query::queryOne<db::BusinessesTable>(f.db->connection(), "SELECT * FROM businesses WHERE id = 'b1'");
  QWidget window;
  window.resize(900, 700);
  auto* l = new QVBoxLayout(&window);
  auto* roster = new PartyRosterBody(*f.container, biz, "customer", nullptr, 16, &window);
  l->addWidget(roster);
  window.show();
  settle();
  // These pointers are fetched once and used through all the cases, so the roster has to show and
  // hide the same widgets when rights change, not rebuild them.
  auto* search = roster->findChild<QLineEdit*>("partySearch");
  auto* count = roster->findChild<QLabel*>("partyCount");
  auto* checklist = roster->findChild<QToolButton*>("partyChecklist");
  ASSERT_TRUE(search && count && checklist);
  struct Case {
    QStringList rights;
    bool search, count, checklist;
  };
  // The rights grow and then drop back to viewing alone, so the tools are seen to leave as well as
  // to appear. The checklist comes with the right to delete.
  for (const Case& c : {Case{{"view_customers", "search_customers"}, true, false, false},
                        Case{{"view_customers", "search_customers", "view_customer_count", "delete_customer"}, true, true, true},
                        Case{{"view_customers"}, false, false, false}}) {
    SCOPED_TRACE(c.rights.join(",").toStdString());
    f.setStaffRights(c.rights);
    settle();
    EXPECT_EQ(search->isVisible(), c.search);
    EXPECT_EQ(count->isVisible(), c.count);
    EXPECT_EQ(checklist->isVisible(), c.checklist);
  }
  f.setStaffRights({"view_customers", "search_customers"});
  settle();
  auto* icon = search->findChild<QAction*>("partySearchIcon");
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->icon().isNull());
  // A widget reports focus only in the active window. Without waiting for activation, the focus
  // assertion below could fail for reasons that have nothing to do with the roster.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  search->setFocus();
  settle();
  ASSERT_TRUE(search->hasFocus());
  // The click is sent to the roster itself, halfway across and two pixels below the field's bottom
  // edge, so it lands on background and not on the field.
  QTest::mouseClick(roster, Qt::LeftButton, {}, QPoint(roster->width() / 2, search->geometry().bottom() + 2));
  settle();
  EXPECT_FALSE(search->hasFocus());
}

// The customers tab and the guarantors page follow the rights of their bar tools and
// add buttons while open.
TEST(RosterRights, TheCustomersBarAndTheAddButtonsFollowRightsWhileOpen) {
  ScopedVirtualTime time;
  test::PartiesFixture f(QStringLiteral("staffcustomers"), true);
  f.party("Zahid");
  f.setStaffRights({"view_customers"});
  settle();
  CustomersScreen customers(*f.container);
  GuarantorsScreen guarantors(*f.container);
  customers.resize(900, 700);
  guarantors.resize(900, 700);
  customers.show();
  guarantors.show();
  settle();
  struct Case {
    QStringList rights;
    bool select, add;
  };
  // The first row turns selecting on by the right to delete and the second turns adding on by the
  // right to add, so each tool is seen to follow its own right. The last row takes both away.
  for (const Case& c : {Case{{"view_customers", "delete_customer"}, true, false},
                        Case{{"view_customers", "add_customer"}, false, true},
                        Case{{"view_customers"}, false, false}}) {
    SCOPED_TRACE(c.rights.join(",").toStdString());
    f.setStaffRights(c.rights);
    settle();
    ASSERT_TRUE(customers.findChild<QWidget*>("custBarSelect"));
    EXPECT_EQ(customers.findChild<QWidget*>("custBarSelect")->isVisible(), c.select);
    EXPECT_EQ(customers.findChild<QPushButton*>("custAddParty")->isVisible(), c.add);
    EXPECT_EQ(guarantors.findChild<QPushButton*>("guarantor_fab")->isVisible(), c.add);
    // The bottom padding follows the add button. With the right to add it grows from 16 to 150 on
    // the customers tab and from 16 to 96 on the guarantors page, and it must shrink again when
    // the right goes.
    EXPECT_EQ(customers.roster()->bottomPadding(), c.add ? 150 : 16);
    ASSERT_TRUE(guarantors.findChild<PartyRosterBody*>());
    EXPECT_EQ(guarantors.findChild<PartyRosterBody*>()->bottomPadding(), c.add ? 96 : 16);
  }
}

}  // namespace
}  // namespace qirvane
