/*
 * Pins down the rules behind the party screens: which alerts apply, what a reminder says, which
 * business a user may act in, how the roster selects and trashes, and what name an employee row
 * shows. The alert, reminder and label checks feed plain values to free functions, while the rest
 * run on rows in a fresh PartiesFixture, whose business is b1 and whose acting user is u1. Rows
 * the repositories are not needed for are written with plain SQL, so each test states the exact
 * owner, role or deletion mark it depends on. The expected texts are English.
 */
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/repos/visibility_repo.h"
#include "features/parties/customer_detail_logic.h"
#include "features/common/people/party_alerts.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/party_roster.h"
#include "parties/parties_fixture.h"

namespace qirvane {
namespace {

using test::PartiesFixture;

TEST(PartyAlerts, OwnChoiceThenGroupsThenAllCustomersThenOn) {
  PartyAlertRules rules;
  // With no rule at all an alert is on, so a new customer gets alerts without any setup.
  EXPECT_TRUE(inheritedAlert(rules, "p", "payments"));
  rules.all.insert("payments", false);
  rules.groups["g1"].insert("payments", true);
  rules.groups["g2"];  // a group without a rule for the kind
  rules.groups["g3"].insert("reminders", true);
  rules.groups["g4"].insert("reminders", false);
  // p is in g1, which says on, and g2, which has no payments rule. The silent group must not count
  // as off, or p would lose the alert.
  rules.partyGroups["p"] = {"g1", "g2"};
  rules.partyGroups["q"] = {"g3", "g4"};
  EXPECT_TRUE(inheritedAlert(rules, "p", "payments"));    // a group rule comes before the all-customers rule
  EXPECT_FALSE(inheritedAlert(rules, "x", "payments"));   // no group: the all-customers rule
  EXPECT_FALSE(inheritedAlert(rules, "q", "reminders"));  // groups disagree: off wins
  // There are rules for other kinds, but none for messages, so the default of on still holds.
  EXPECT_TRUE(inheritedAlert(rules, "x", "messages"));
  QMap<QString, bool> own{{"payments", false}};
  // The own choice of off beats the on that p inherits from g1.
  EXPECT_FALSE(effectiveAlert(rules, own, "p", "payments"));
  // Switching to the inherited value drops the own choice.
  own = withAlertChoice(own, rules, "p", "payments", true);
  EXPECT_TRUE(own.isEmpty());
  // q inherits off for reminders, so choosing on differs from the inherited value and has to be
  // stored.
  own = withAlertChoice(own, rules, "q", "reminders", true);
  EXPECT_EQ(own.value("reminders"), true);
  // Counts only the entries that are off: payments and reminders make 2, and messages, being on,
  // adds nothing.
  EXPECT_EQ(ownAlertsOff({{"payments", false}, {"reminders", false}, {"messages", true}}), 2);
  EXPECT_EQ(ownAlertsOff({}), 0);
}

TEST(PartyAlerts, PrefsAndRulesAreReadForgivingly) {
  EXPECT_TRUE(decodePartyAlertPrefs(QString("nonsense")).isEmpty());
  EXPECT_TRUE(decodePartyAlertPrefs(std::nullopt).isEmpty());
  // The text "no" is not a boolean, so that one entry is dropped while its two neighbours survive.
  const auto m = decodePartyAlertPrefs(QString(R"({"payments":false,"reminders":"no","messages":true})"));
  EXPECT_EQ(m.size(), 2);
  // The fallback is true on purpose: if the key had been lost, value() would return true and the
  // check would fail.
  EXPECT_FALSE(m.value("payments", true));
  PartiesFixture f;
  const QString p = f.party("Ali");
  const QString tag = f.container->read(tagRepoProvider).create("b1", "u1", "VIP");
  // The tag acts as the group here, so the party has to be a member before the tag's rule can
  // reach it.
  f.container->read(tagRepoProvider).addMember("b1", tag, p, "u1");
  VisibilityRepo& vis = f.container->read(visibilityRepoProvider);
  // Alert rules are kept as visibility rows under alertKey: one for all customers that says off,
  // then one for the tag that says on. Loading must keep the two scopes apart, so the tagged party
  // gets on and anyone else gets off.
  vis.setVisibility("u1", "b1", VisibilityRepo::alertKey("payments"), "all", false);
  vis.setVisibility("u1", "b1", VisibilityRepo::alertKey("payments"), "tag", true, std::nullopt, tag);
  const PartyAlertRules rules = loadPartyAlertRules(*f.db, "b1");
  EXPECT_FALSE(rules.isEmpty());
  EXPECT_TRUE(inheritedAlert(rules, p, "payments"));
  EXPECT_FALSE(inheritedAlert(rules, "someone-else", "payments"));
}

TEST(CustomerReminder, NothingOwedSendsNothing) {
  const Strings& s = currentStrings();
  struct Case {
    CustomerHomeSummary sum;
    QString expected;  // empty: no reminder
  };
  // Amounts are in paisa, 100 to the rupee. The rows show the order of choice: an overdue 50000
  // gives "Rs 500" even though 20000 is also due, a due 20000 gives "Rs 200" even though the
  // balance is 120000, and the whole balance is named only when neither is set. A zero or negative
  // balance gives no reminder.
  const QList<Case> cases = {
      {{0, 0, 0, 0, 0}, ""},
      {{-50000, 0, 0, 0, 1}, ""},
      {{120000, 0, 50000, 20000, 1}, "Your payment of Rs 500 is overdue. Please clear your balance at the earliest."},
      {{120000, 0, 0, 20000, 1}, "You have a pending balance of Rs 200. Please clear it at your convenience."},
      {{120000, 0, 0, 0, 1}, "You have a pending balance of Rs 1,200. Please clear it at your convenience."},
  };
  // No reminder comes back as an empty optional, which value_or turns into the empty text used in
  // the table.
  for (const Case& c : cases) EXPECT_EQ(reminderBody(s, c.sum, "PKR").value_or(QString()), c.expected);
  // The business currency, not a default one.
  EXPECT_TRUE(reminderBody(s, {100000, 0, 0, 0, 1}, "INR")->contains(QStringLiteral("\u20B9")));
}

TEST(CustomerTransfer, OnlyABusinessTheUserMayWriteInto) {
  PartiesFixture f;
  auto& c = f.db->connection();
  // Each business differs in one respect: b2 is owned by u1, b3 belongs to someone else, b4 is
  // owned but deleted, and b5 belongs to someone else but has u1 on its staff.
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b2', 'u1', 'Second', 'PKR', 0, 0)");
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b3', 'u9', 'Other', 'PKR', 0, 0)");
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at, deleted_at) VALUES ('b4', 'u1', 'Gone', 'PKR', 0, 0, 5)");
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b5', 'u9', 'Staffed', 'PKR', 0, 0)");
  c.run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES ('m1', 'b5', 'u1', 'employee', 0, 0)");
  EXPECT_TRUE(mayActInBusiness(*f.db, "u1", "b2"));
  EXPECT_FALSE(mayActInBusiness(*f.db, "u1", "b3"));
  EXPECT_FALSE(mayActInBusiness(*f.db, "u1", "b4"));
  EXPECT_TRUE(mayActInBusiness(*f.db, "u1", "b5"));
  // The membership row stays and only its flag changes, so the check must read is_active and not
  // just look for a row.
  c.run("UPDATE business_members SET is_active = 0 WHERE id = 'm1'");
  EXPECT_FALSE(mayActInBusiness(*f.db, "u1", "b5"));
  // An empty user id must not pass as an owner, even for a business that exists.
  EXPECT_FALSE(mayActInBusiness(*f.db, "", "b2"));
}

TEST(PartyRosterRules, ControllerSortLabelsAndBulkTrash) {
  PartyRosterController ctl;
  EXPECT_EQ(ctl.sort, "az");
  EXPECT_FALSE(ctl.selecting);
  // Counts the changed signals. Three toggles, one start and one exit make the 5 expected below,
  // so starting notifies too, although the selection stays the same.
  int notes = 0;
  QObject::connect(&ctl, &PartyRosterController::changed, [&] { ++notes; });
  ctl.toggle("a");
  ctl.toggle("b");
  // Toggling a second time takes the id out again, which leaves only b.
  ctl.toggle("a");
  EXPECT_EQ(ctl.selected, QStringList{"b"});
  ctl.startSelect();
  EXPECT_EQ(ctl.selected, QStringList{"b"});  // starting keeps the selection
  ctl.exitSelect();
  EXPECT_TRUE(ctl.selected.isEmpty());
  EXPECT_EQ(notes, 5);
  const Strings& s = currentStrings();
  EXPECT_EQ(partySortLabel("khatas", s), "Most khatas");
  EXPECT_EQ(partySortLabel("newest", s), "Newest first");
  // An unknown sort key falls back to the label of the name order.
  EXPECT_EQ(partySortLabel("other", s), QStringLiteral("Name (A\u2013Z)"));

  PartiesFixture f;
  const QString a = f.party("A"), b = f.party("B");
  // The missing id stands between two real ones to show that a failure is counted and the loop
  // goes on to b.
  const BulkTrashResult r = trashParties(f.container->read(partyRepoProvider), {a, "missing", b}, "u1");
  EXPECT_EQ(r.ok, 2);
  EXPECT_EQ(r.failed, 1);
  // The total in the message is ok plus failed, 2 + 1 = 3. Without failures the message is just
  // "Done".
  EXPECT_EQ(bulkTrashMessage(s, r), "Deleted 2 of 3. Please try the rest again.");
  EXPECT_EQ(bulkTrashMessage(s, {3, 0}), "Done");
  // Trashing only sets deleted_at, so the rows can still be counted afterwards.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL"), 2);
}

TEST(PartyRosterRules, EmployeeNames) {
  PartiesFixture f;
  auto& c = f.db->connection();
  // Four shapes of permissions_json: a name with spaces around it, a phone alone, an array where
  // an object is expected, and an empty object.
  c.run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) VALUES "
        "('m1','b1','u2','employee','{\"_name\":\" Sana \"}',0,0), ('m2','b1','u3','employee','{\"_phone\":\"0300\"}',0,0), "
        "('m3','b1','u4','employee','[1]',0,0), ('m4','b1','u5','employee','{}',0,0)");
  // The order by id ties rows[0] to rows[3] to m1 to m4; without it the checks below could look at
  // the wrong row.
  const auto rows = query::queryList<db::BusinessMembersTable>(c, "SELECT * FROM business_members ORDER BY id");
  ASSERT_EQ(rows.size(), 4);
  // The name is trimmed, the phone stands in when there is no name, and with neither the result is
  // empty, not an empty string.
  EXPECT_EQ(employeeName(rows[0]), QString("Sana"));
  EXPECT_EQ(employeeName(rows[1]), QString("0300"));
  EXPECT_FALSE(employeeName(rows[2]));
  EXPECT_FALSE(employeeName(rows[3]));
}

}  // namespace
}  // namespace qirvane
