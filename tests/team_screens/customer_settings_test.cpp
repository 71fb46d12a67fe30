// What customers see and which alerts reach them: saved values by audience, pending
// changes, saving through the rules table, follow-All, and the discard question.
#include "team_screens_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include "core/repos/visibility_repo.h"
#include "features/common/people/party_alerts.h"
#include "features/team/customer_settings_screens.h"

namespace qirvane {
namespace {

using test::TeamScreensFixture;

// Drives the customer permission and alert pages on a test window and database: a test flips a
// switch, lets the page settle, saves, then compares the page with the rows of
// customer_visibility_settings. Groups and rules are seeded before a page is built, so it finds
// them when it opens. A value comes from the group's own rule first, then from the rule for all
// customers, and is on when neither exists. One test also deletes a group under an open page and
// checks that the page falls back to all customers.
class CustomerSettingsTest : public TeamScreensFixture {
 protected:
  // Writes the row straight through the connection and announces nothing, so call it before the
  // page that has to know the group is built.
  void tag(const QString& id, const QString& name) {
    db->connection().run(QStringLiteral("INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES (?, 'biz', ?, 0, 0)"),
                         id, name);
  }
  VisibilityRepo repo() { return VisibilityRepo(*db); }
  // Gives null when the page draws no switch for the key; the group test relies on that to show
  // that a key is not offered.
  static QCheckBox* box(QWidget* s, const QString& key) { return s->findChild<QCheckBox*>(QStringLiteral("cvsSwitch_") + key); }
  // An absent row or label gives an empty text, so a comparison fails with a readable message
  // instead of a crash.
  static QString sub(QWidget* s, const QString& key) {
    QWidget* row = s->findChild<QWidget*>(QStringLiteral("cvsRow_") + key);
    QLabel* l = row ? row->findChild<QLabel*>(QStringLiteral("cvsRowSub")) : nullptr;
    return l ? l->text() : QString();
  }
  // Counts live rows of every scope, alert rules included, so 0 means that neither a group nor all
  // customers has a rule left.
  qint64 rules() { return count(QStringLiteral("SELECT COUNT(*) FROM customer_visibility_settings WHERE deleted_at IS NULL")); }
};

TEST_F(CustomerSettingsTest, SavedValuesFollowTheAudienceOrder) {
  QList<db::CustomerVisibilitySetting> none;
  // With no rows at all the answer is on: a rule is needed to switch something off.
  EXPECT_TRUE(cvsSavedFor(none, "tag", QString("t1"), "show_products"));
  repo().setVisibility("u1", "biz", "show_products", "all", false);
  repo().setVisibility("u1", "biz", "show_item", "tag", false, std::nullopt, QString("t1"));
  const auto rows = query::queryList<db::CustomerVisibilitySettingsTable>(db->connection(),
                                                                           "SELECT * FROM customer_visibility_settings");
  EXPECT_FALSE(cvsSavedFor(rows, "all", std::nullopt, "show_products"));
  EXPECT_FALSE(cvsSavedFor(rows, "tag", QString("t1"), "show_products")) << "a group follows All customers";
  // The rule of t1 stays with t1: all customers and t2 have no rule for show_item, so both still
  // read on.
  EXPECT_FALSE(cvsSavedFor(rows, "tag", QString("t1"), "show_item"));
  EXPECT_TRUE(cvsSavedFor(rows, "all", std::nullopt, "show_item"));
  EXPECT_TRUE(cvsSavedFor(rows, "tag", QString("t2"), "show_item"));
  // Having a value is not having a rule. For t1 both keys read off, but show_products is only
  // inherited, so it does not count as the group's own.
  EXPECT_TRUE(cvsHasOwnRule(rows, "tag", QString("t1"), "show_item"));
  EXPECT_FALSE(cvsHasOwnRule(rows, "tag", QString("t1"), "show_products"));
  // The flag takes one key away, 10 down to 9; the group test below finds show_settled_guarantees
  // without a switch on a group's page.
  EXPECT_EQ(customerVisibilityKeys(false).size(), 10);
  EXPECT_EQ(customerVisibilityKeys(true).size(), 9);
  EXPECT_EQ(partyAlertLabel(Strings::english(), "anything"), "Messages & offers");
}

TEST_F(CustomerSettingsTest, AllCustomersSwitchesSaveAndTurningBackIsClean) {
  auto* screen = host(new CustomerSettingsScreen(*container));
  settle();
  EXPECT_FALSE(screen->findChild<QRadioButton*>("cvsGroup")->isEnabled()) << "no groups yet";
  EXPECT_TRUE(screen->findChild<QLabel*>("cvsNoGroups"));
  EXPECT_EQ(screen->alertsSummary(), "All on");
  ASSERT_TRUE(box(screen, "show_settled_guarantees"));
  EXPECT_TRUE(box(screen, "show_products")->isChecked());
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    screen->renderNow();
    test::savePng(window.get(), QStringLiteral("customer_permissions") + suffix);
  });
  window->resize(1100, 860);
  box(screen, "show_products")->setChecked(false);
  settle();
  EXPECT_TRUE(screen->dirty());
  // Dirty compares the switches with the saved values and does not count touches: on, off, on ends
  // where it began, so there is nothing to save.
  box(screen, "show_products")->setChecked(true);
  settle();
  EXPECT_FALSE(screen->dirty());
  EXPECT_FALSE(screen->saveButton()->isEnabled());
  // Switched off once more, because the save button is disabled while the page is clean.
  box(screen, "show_products")->setChecked(false);
  settle();
  screen->saveButton()->click();
  settle();
  EXPECT_EQ(snack(), "Saved");
  EXPECT_FALSE(screen->dirty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_visibility_settings WHERE scope = 'all' AND setting_key = 'show_products' "
                  "AND value = 0"),
            1);
  EXPECT_FALSE(box(screen, "show_products")->isChecked());
}

TEST_F(CustomerSettingsTest, GroupRulesFollowAllAndTheDiscardQuestion) {
  tag("t1", "Wholesale");
  // Two rules are seeded for the group. The second is for a key that has no switch on a group's
  // page, so only the database can show later whether it was removed.
  repo().setVisibility("u1", "biz", VisibilityRepo::alertKey("payments"), "tag", false, std::nullopt, QString("t1"));
  repo().setVisibility("u1", "biz", "show_settled_guarantees", "tag", false, std::nullopt, QString("t1"));
  auto* screen = host(new CustomerSettingsScreen(*container));
  settle();
  auto* groupChoice = screen->findChild<QRadioButton*>("cvsGroup");
  ASSERT_TRUE(groupChoice);
  EXPECT_FALSE(groupChoice->icon().isNull()) << "the group choice carries the group mark";
  // Leaves one change unsaved, which is what makes the switch of audience ask.
  box(screen, "show_item")->setChecked(false);
  settle();
  // Switching with unsaved changes asks; keeping them keeps the audience too.
  screen->switchAudience("tag", QString("t1"));
  ASSERT_TRUE(until([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Discard changes?");
  answer(false);
  EXPECT_EQ(screen->scope(), "all");
  EXPECT_TRUE(screen->dirty());
  // The refusal kept the change waiting, so the same step asks again; this time the change is
  // given up.
  screen->switchAudience("tag", QString("t1"));
  ASSERT_TRUE(until([] { return !dialogText("confirmTitle").isEmpty(); }));
  answer(true);
  settle();
  EXPECT_EQ(screen->scope(), "tag");
  EXPECT_FALSE(screen->dirty());
  EXPECT_FALSE(box(screen, "show_settled_guarantees")) << "not offered for a group";
  EXPECT_TRUE(screen->findChild<QRadioButton*>("cvsGroup")->isChecked());
  EXPECT_TRUE(screen->findChild<QRadioButton*>("cvsTag_t1")->isChecked());
  EXPECT_FALSE(screen->findChild<QRadioButton*>("cvsAll")->isChecked());
  EXPECT_EQ(sub(screen, "show_item"), "same as All customers");
  // The one off is the seeded payments rule of the group; with no rules the same summary reads
  // "All on".
  EXPECT_EQ(screen->alertsSummary(), "1 off");
  test::savePng(window.get(), QStringLiteral("customer_permissions_group_en_light_1100"));
  // A group change writes a group rule.
  box(screen, "show_item")->setChecked(false);
  settle();
  screen->save();
  settle();
  EXPECT_EQ(sub(screen, "show_item"), "set for this group");
  // Follow All removes every rule of the group, alert rules included.
  auto* follow = screen->findChild<QPushButton*>("cvsFollowAll");
  ASSERT_TRUE(follow);
  follow->click();
  settle();
  EXPECT_EQ(snack(), "This group follows All customers now");
  // Three live rules stood before the click: payments, show_settled_guarantees and the show_item
  // just saved. Removing only the keys with a switch on this page would leave the second one.
  EXPECT_EQ(rules(), 0);
  EXPECT_FALSE(screen->findChild<QPushButton*>("cvsFollowAll"));
}

// The group being set is deleted on another device while the page is open: its
// waiting changes are never stored for it, and the page falls back to all customers.
TEST_F(CustomerSettingsTest, AGroupDeletedWhileOpenIsNeverSavedFor) {
  tag("t1", "Wholesale");
  tag("t2", "Retail");
  // Both pages go through the same steps, and each round begins with t1 live and no rules stored.
  for (const bool alerts : {false, true}) {
    SCOPED_TRACE(alerts ? "alerts page" : "permissions page");
    CustomerRulesScreen* screen = nullptr;
    if (alerts) screen = new CustomerAlertSettingsScreen(*container, "tag", QString("t1"));
    else screen = new CustomerSettingsScreen(*container);
    host(screen);
    settle();
    if (!alerts) {
      // The alerts page takes its group in the constructor, the permissions page has to be
      // switched to it. Nothing is unsaved yet, so no question comes up.
      static_cast<CustomerSettingsScreen*>(screen)->switchAudience("tag", QString("t1"));
      settle();
    }
    ASSERT_EQ(screen->scope(), "tag");
    const QString key = alerts ? QStringLiteral("alert_reminders") : QStringLiteral("show_item");
    box(screen, key)->setChecked(false);
    settle();
    ASSERT_TRUE(screen->dirty());
    db->connection().run(QStringLiteral("UPDATE tags SET deleted_at = 5 WHERE id = 't1'"));
    // The row is changed first and announced after, so whoever reads the table on the announcement
    // already finds the group deleted.
    db->announce({QStringLiteral("tags")});
    ASSERT_TRUE(until([&] {
      settle();
      return screen->scope() == "all";
    }));
    EXPECT_FALSE(screen->tagId());
    EXPECT_FALSE(screen->dirty()) << "nothing waits to be stored for a group that is gone";
    EXPECT_TRUE(box(screen, key)->isChecked()) << "the switch shows all customers' value";
    // Called directly and not through the button, so the check holds for the save itself: even
    // then no rule is written.
    screen->save();
    settle();
    EXPECT_EQ(rules(), 0);
    // Brings the group back for the second round; without this the permissions page would have no
    // t1 to switch to.
    db->connection().run(QStringLiteral("UPDATE tags SET deleted_at = NULL WHERE id = 't1'"));
    delete screen;
    settle();
  }
}

// A long group name in the audience line gives way at the row's width with an
// ellipsis, also when the window narrows after the screen was drawn.
TEST_F(CustomerSettingsTest, ALongAudienceNameEndsInAnEllipsisAtTheRowsWidth) {
  tag("t1", "Wholesale buyers of the old city market and the villages beyond the canal");
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    // Declared before the page and so released after it: the page lives its whole life in one
    // language.
    Language scope(*container, lang);
    window->resize(420, 844);
    auto* screen = host(new CustomerAlertSettingsScreen(*container, "tag", QString("t1")));
    settle();
    screen->renderNow();
    window->resize(300, 844);
    settle();
    auto* row = screen->findChild<QWidget*>("cvsAudienceRow");
    auto* name = screen->findChild<AutoText*>("cvsAudienceName");
    ASSERT_TRUE(row && name) << appLanguageName(lang).toStdString();
    EXPECT_TRUE(name->text().startsWith("Wholesale buyers"));
    // One line alone would also pass for a name that fits, so the ellipsis is checked as well.
    EXPECT_EQ(name->item().lineCount(), 1) << appLanguageName(lang).toStdString();
    EXPECT_TRUE(name->item().isElided()) << appLanguageName(lang).toStdString();
    EXPECT_LE(name->geometry().right(), row->width()) << appLanguageName(lang).toStdString();
    // The name was measured against its row; here the row's right edge is taken in window
    // coordinates, so the row itself must fit into the 300 pixels.
    EXPECT_LE(row->mapTo(window.get(), QPoint(row->width(), 0)).x(), window->width());
    test::savePng(window.get(), QStringLiteral("customer_alerts_long_group_%1_300").arg(appLanguageName(lang)));
    delete screen;
    settle();
  }
}

TEST_F(CustomerSettingsTest, AlertScreenShowsGroupLinesAndTreatsOddScopesAsAll) {
  tag("t1", "Wholesale");
  repo().setVisibility("u1", "biz", VisibilityRepo::alertKey("payments"), "all", false);
  auto* screen = host(new CustomerAlertSettingsScreen(*container, "tag", QString("t1")));
  settle();
  EXPECT_EQ(screen->audienceLine(), "Apply to: Wholesale");
  // The line carries the group mark and keeps to one line.
  auto* mark = screen->findChild<QLabel*>("cvsAudienceIcon");
  ASSERT_TRUE(mark);
  EXPECT_FALSE(mark->pixmap().isNull());
  EXPECT_FALSE(screen->findChild<QLabel*>("cvsAudience")->wordWrap());
  // The group has no rule of its own: the off comes from the rule for all customers, and the line
  // below the switch says both the value and where it comes from.
  EXPECT_FALSE(box(screen, "alert_payments")->isChecked());
  EXPECT_EQ(sub(screen, "alert_payments"), "Off · same as All customers");
  EXPECT_EQ(sub(screen, "alert_reminders"), "On · same as All customers");
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    screen->renderNow();
    test::savePng(window.get(), QStringLiteral("customer_alerts") + suffix);
  });
  box(screen, "alert_reminders")->setChecked(false);
  settle();
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  box(screen, "alert_reminders")->setChecked(true);
  settle();
  EXPECT_FALSE(screen->saveButton()->isEnabled());

  // "party" is not an audience this page serves, so it drops the tag id too and works for all
  // customers. The scope is decided in the constructor; the page is not hosted, so the test
  // deletes it.
  auto* odd = new CustomerAlertSettingsScreen(*container, "party", QString("t1"));
  EXPECT_EQ(odd->scope(), "all");
  EXPECT_FALSE(odd->tagId());
  delete odd;
}

}  // namespace
}  // namespace qirvane
