// The permission catalogue, its dependency map and the checks of the signed-in member.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/auth/permissions.h"
#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "support/test_env.h"
#include "core/repos/approval_undo_ports.h"
#include "db/tables/business_members.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Builds member m1, user u1 of business b1, with its times at the epoch, so that cases differ only
// in role, permissions, active flag and deletion. Deletion is a timestamp of its own, independent
// of the active flag: a row can be active and deleted at once.
db::BusinessMember permRow(const QString& role, const QString& json, bool active = true, bool deleted = false) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
  return db::BusinessMember(u"m1"_s, t, std::nullopt, t, std::nullopt,
                            deleted ? std::optional<QDateTime>(t) : std::nullopt, std::nullopt, u"b1"_s, u"u1"_s, role,
                            json, active, std::nullopt);
}

TEST(PermissionCatalogue, SizesAndUniqueKeys) {
  EXPECT_EQ(kPermissionAreas().size(), 12);
  EXPECT_EQ(kApprovalAreas().size(), 8);
  EXPECT_EQ(kAllPermKeys().size(), 124);
  EXPECT_EQ(kAllApprovalKeys().size(), 46);
  QSet<QString> all;
  // Looks each key up before inserting it, so a repeated key is reported by name. Both lists share
  // one set, which also rules out a key that is a permission and an approval at once: 124 + 46 =
  // 170.
  for (const auto& k : kAllPermKeys() + kAllApprovalKeys()) { EXPECT_FALSE(all.contains(k)) << k.toStdString(); all.insert(k); }
  EXPECT_EQ(all.size(), 170);
  EXPECT_EQ(kAllPermKeys().first(), u"add_entry"_s);
  EXPECT_EQ(kAllPermKeys().last(), u"handle_complaints"_s);
  EXPECT_EQ(kAllApprovalKeys().last(), u"approve_doc_history"_s);
  // Areas are addressed by position here, so reordering the catalogue fails this test as well as
  // renaming an area does.
  EXPECT_EQ(kPermissionAreas()[3].id, u"wallets"_s);
  EXPECT_EQ(kPermissionAreas()[3].titleEn, u"Cash & Bank"_s);
  EXPECT_EQ(kApprovalAreas().last().id, u"documents"_s);
  int groupKeys = 0;
  // Counts the keys area by area, so a key present in the flat list but in no area, or the
  // reverse, shows up as a difference.
  for (const auto& a : kPermissionAreas()) groupKeys += a.keys().size();
  EXPECT_EQ(groupKeys, 124);
}

TEST(PermissionCatalogue, DependenciesResolveTransitively) {
  const QStringList startEnd = resolvePermDependencies(u"view_roznamcha_start_end"_s);
  for (const auto& k : {u"view_roznamcha"_s, u"view_wallets"_s, u"view_wallet_balances"_s,
                        u"view_wallet_other_accounts"_s, u"view_wallet_drawer_balance"_s, u"view_wallet_drawer"_s,
                        u"view_wallet_cash_balance"_s, u"view_wallet_cash"_s})
    EXPECT_TRUE(startEnd.contains(k)) << k.toStdString();
  // The result lists what a key needs, without the key itself.
  EXPECT_FALSE(startEnd.contains(u"view_roznamcha_start_end"_s));
  // Several paths may lead to the same key, for example to view_wallets; the list must still name
  // it once.
  EXPECT_EQ(startEnd.size(), QSet<QString>(startEnd.begin(), startEnd.end()).size());
  EXPECT_TRUE(resolvePermDependencies(u"view_wallets"_s).isEmpty());
  // An unknown key gives the same empty answer as a known key that depends on nothing.
  EXPECT_TRUE(resolvePermDependencies(u"no_such_key"_s).isEmpty());
  const QStringList del = resolvePermDependencies(u"delete_expense"_s);
  // The sets are compared whole, so an extra dependency fails here too, whereas the first case
  // only asks that certain keys be present.
  EXPECT_EQ(QSet<QString>(del.begin(), del.end()),
            (QSet<QString>{u"view_expenses"_s, u"manage_expenses"_s, u"access_trash"_s, u"view_wallets"_s}));
}

TEST(PermissionCatalogue, Labels) {
  // This approval key has no label of its own, so the key itself comes back in each language.
  for (const auto lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi})
    EXPECT_EQ(permLabel(u"approve_entry_add"_s, lang), u"approve_entry_add"_s);
  EXPECT_EQ(permLabel(u"add_entry"_s, AppLanguage::ur), u"Entry shamil karein"_s);
  EXPECT_EQ(permLabel(u"add_entry"_s, AppLanguage::en), u"Add entry"_s);
  // For this key Hindi gives the English text, while Urdu has its own wording in Latin letters.
  EXPECT_EQ(permLabel(u"add_entry"_s, AppLanguage::hi), u"Add entry"_s);
  EXPECT_EQ(permLabel(u"view_buy_list"_s, AppLanguage::en), u"See the \"What to buy\" list"_s);
}

// One row per (mode, member) case: what hasPerm answers for a granted key and for
// one that is not granted.
TEST(PermissionChecks, HasPermTable) {
  // Three shapes of value: the text "true", the text "false" and a JSON boolean. Only the text
  // "true" is a grant.
  const QString grantedJson = uR"({"add_entry":"true","edit_entry":"false","delete_entry":true})"_s;
  struct Case {
    const char* name;
    std::optional<QString> mode;
    std::optional<db::BusinessMember> row;
    bool addEntry, editEntry, deleteEntry, absentKey;
  };
  const std::optional<QString> emp = u"employee"_s;
  // The four flags answer for add_entry, edit_entry, delete_entry and view_cost, in that order.
  // Mode is looked at first: a shopkeeper passes with no row, and a customer is refused despite
  // the granted key. In employee mode the row decides: an owner row passes with empty permissions,
  // while a missing, inactive or unreadable one grants nothing.
  const Case cases[] = {
      {"shopkeeper", u"shopkeeper"_s, std::nullopt, true, true, true, true},
      {"customer", u"customer"_s, permRow(u"customer"_s, grantedJson), false, false, false, false},
      {"no mode", std::nullopt, permRow(u"employee"_s, grantedJson), false, false, false, false},
      {"employee, no row yet", emp, std::nullopt, false, false, false, false},
      {"owner row in employee mode", emp, permRow(u"owner"_s, u"{}"_s), true, true, true, true},
      {"employee granted", emp, permRow(u"employee"_s, grantedJson), true, false, false, false},
      {"employee inactive", emp, permRow(u"employee"_s, grantedJson, false), false, false, false, false},
      {"employee broken json", emp, permRow(u"employee"_s, u"{not json"_s), false, false, false, false},
  };
  for (const auto& c : cases) {
    // A missing row is passed as a null pointer; otherwise the pointer refers into the case table,
    // which outlives the loop.
    const db::BusinessMember* m = c.row ? &*c.row : nullptr;
    EXPECT_EQ(hasPerm(c.mode, m, u"add_entry"_s), c.addEntry) << c.name;
    EXPECT_EQ(hasPerm(c.mode, m, u"edit_entry"_s), c.editEntry) << c.name;
    EXPECT_EQ(hasPerm(c.mode, m, u"delete_entry"_s), c.deleteEntry) << c.name;  // boolean true is no grant
    EXPECT_EQ(hasPerm(c.mode, m, u"view_cost"_s), c.absentKey) << c.name;
  }
}

TEST(PermissionChecks, MemberHasPerm) {
  // memberHasPerm takes no mode, so the answer rests on the row alone: its role, its permissions,
  // and whether it is active and not deleted.
  const QString json = uR"({"manage_stock":"true"})"_s;
  EXPECT_TRUE(memberHasPerm(permRow(u"employee"_s, json), u"manage_stock"_s));
  EXPECT_FALSE(memberHasPerm(permRow(u"employee"_s, json), u"view_cost"_s));
  EXPECT_FALSE(memberHasPerm(permRow(u"employee"_s, json, false), u"manage_stock"_s));
  EXPECT_FALSE(memberHasPerm(permRow(u"employee"_s, json, true, true), u"manage_stock"_s));
  EXPECT_TRUE(memberHasPerm(permRow(u"owner"_s, u"{}"_s), u"manage_stock"_s));
  // Deletion outranks the owner role: the row one line above passes, and the same row with a
  // deletion time does not.
  EXPECT_FALSE(memberHasPerm(permRow(u"owner"_s, u"{}"_s, true, true), u"manage_stock"_s));
}

TEST(PermissionChecks, CustomerScopeAndFilter) {
  const std::optional<QString> emp = u"employee"_s, shop = u"shopkeeper"_s;
  const auto assigned = permRow(u"employee"_s, uR"({"view_customers":"assigned"})"_s);
  const auto all = permRow(u"employee"_s, uR"({"view_customers":"all"})"_s);
  // The owner's row asks for "assigned" on purpose, to show that the role wins over the stored
  // scope.
  const auto owner = permRow(u"owner"_s, uR"({"view_customers":"assigned"})"_s);
  EXPECT_EQ(customerScope(shop, nullptr), u"all"_s);
  // Until the employee's row is there, the narrower scope applies, while a shopkeeper without a
  // row sees all customers.
  EXPECT_EQ(customerScope(emp, nullptr), u"assigned"_s);
  EXPECT_EQ(customerScope(emp, &owner), u"all"_s);
  EXPECT_EQ(customerScope(emp, &assigned), u"assigned"_s);
  EXPECT_EQ(customerScope(emp, &all), u"all"_s);
  EXPECT_EQ(assignedFilterUserId(emp, &assigned, u"u1"_s), u"u1"_s);
  // No value means no filter, so the list is not narrowed; a user id limits it to the customers
  // assigned to that user.
  EXPECT_EQ(assignedFilterUserId(emp, &all, u"u1"_s), std::nullopt);
  EXPECT_EQ(assignedFilterUserId(shop, &assigned, u"u1"_s), std::nullopt);
}

TEST(PermissionChecks, KeyPresentWalletsAlertsDeactivation) {
  const std::optional<QString> emp = u"employee"_s, shop = u"shopkeeper"_s, cust = u"customer"_s;
  // The wallet list is untidy on purpose. Splitting " w1 ,, w2," at the commas gives padded and
  // empty pieces; trimming and dropping the empty ones leaves w1 and w2.
  const auto m = permRow(u"employee"_s,
                        uR"({"view_cost":"false","wallet_scope":"picked","wallet_ids":" w1 ,, w2,","view_alerts":"true"})"_s);
  // Presence is about the key, not its value: view_cost is stored as "false" and still counts as
  // present.
  EXPECT_TRUE(permKeyPresent(emp, &m, u"view_cost"_s));
  EXPECT_FALSE(permKeyPresent(emp, &m, u"view_profit"_s));
  EXPECT_TRUE(permKeyPresent(shop, &m, u"view_profit"_s));
  // With no row yet a key counts as present, the opposite of hasPerm, which answers false in that
  // state.
  EXPECT_TRUE(permKeyPresent(emp, nullptr, u"view_profit"_s));

  EXPECT_EQ(allowedWalletIds(emp, &m), (QSet<QString>{u"w1"_s, u"w2"_s}));
  // An empty set and no value differ: the empty set allows no wallet at all, while no value, as
  // for the shopkeeper below, means no restriction.
  EXPECT_EQ(allowedWalletIds(emp, nullptr), QSet<QString>{});
  EXPECT_EQ(allowedWalletIds(shop, &m), std::nullopt);
  const auto owner = permRow(u"owner"_s, m.permissionsJson());
  EXPECT_EQ(allowedWalletIds(emp, &owner), std::nullopt);
  // Without a wallet_scope of "picked" the stored ids have no effect, and the employee is not
  // restricted to w1.
  const auto unscoped = permRow(u"employee"_s, uR"({"wallet_ids":"w1"})"_s);
  EXPECT_EQ(allowedWalletIds(emp, &unscoped), std::nullopt);

  EXPECT_TRUE(canSeeAlerts(shop, nullptr));
  EXPECT_FALSE(canSeeAlerts(cust, nullptr));
  EXPECT_FALSE(canSeeAlerts(emp, nullptr));
  EXPECT_TRUE(canSeeAlerts(emp, &m));
  // An employee needs the view_alerts grant, which this row lacks; the inactive row below has the
  // grant but loses it with its active flag.
  EXPECT_FALSE(canSeeAlerts(emp, &unscoped));
  const auto inactive = permRow(u"employee"_s, m.permissionsJson(), false);
  EXPECT_FALSE(canSeeAlerts(emp, &inactive));

  EXPECT_TRUE(employeeDeactivated(emp, &inactive));
  EXPECT_FALSE(employeeDeactivated(emp, &m));
  EXPECT_FALSE(employeeDeactivated(shop, &inactive));
  const auto inactiveOwner = permRow(u"owner"_s, u"{}"_s, false);
  // Neither an inactive owner nor a missing row counts as deactivated; it takes an inactive
  // employee row in employee mode.
  EXPECT_FALSE(employeeDeactivated(emp, &inactiveOwner));
  EXPECT_FALSE(employeeDeactivated(emp, nullptr));
}

// The ledger's permission seam read from a member row.
TEST(PermissionSeams, MemberPermissionsFollowTheRow) {
  const QString json = uR"({"add_khata":"true","add_entry":true})"_s;
  const MemberPermissions employee(permRow(u"employee"_s, json));
  // Asked through the base type, as code that knows just the ledger's interface would ask it.
  const LedgerPermissions& perms = employee;
  EXPECT_TRUE(perms.has(perm::addKhata));
  EXPECT_FALSE(perms.has(perm::addEntry));
  EXPECT_FALSE(MemberPermissions(permRow(u"employee"_s, json, false)).has(perm::addKhata));
  EXPECT_FALSE(MemberPermissions(permRow(u"employee"_s, json, true, true)).has(perm::addKhata));
  // The owner's permissions are empty, so this right comes from the role.
  EXPECT_TRUE(MemberPermissions(permRow(u"owner"_s, u"{}"_s)).has(perm::editKhata));
}

// The approval queue's stored reading asks approval exactly where the catalogue's
// decoding finds the text "true".
TEST(PermissionSeams, StoredApprovalRightsReadTheCatalogueDecoding) {
  const StoredApprovalRights rights;
  const QString json = uR"({"approve_entry_add":"true","approve_entry_edit":"false","approve_entry_delete":true})"_s;
  EXPECT_TRUE(rights.asksApproval(json, u"approve_entry_add"_s));
  EXPECT_FALSE(rights.asksApproval(json, u"approve_entry_edit"_s));
  EXPECT_FALSE(rights.asksApproval(json, u"approve_entry_delete"_s));
  EXPECT_FALSE(rights.asksApproval(json, u"approve_khata_add"_s));
  // Valid JSON that is not an object, and text that is not JSON, both read as holding no approval
  // keys and do not throw.
  EXPECT_FALSE(rights.asksApproval(u"[1,2]"_s, u"approve_entry_add"_s));
  EXPECT_FALSE(rights.asksApproval(u"not json"_s, u"approve_entry_add"_s));
}

// The providers follow the signed-in member's live row and the app mode.
TEST(PermissionProviders, FollowTheMembershipRow) {
  auto db = AppDb::openFile(test::testDir() + u"/perm.sqlite"_s, u"perm"_s);
  ProviderContainer container(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // User, mode and business together pick the member row the providers watch, so they are set
  // before the first read. That read is false because the row does not exist yet.
  setLastKnownUserId(u"u1"_s);
  container.read(appModeProvider).set(u"employee"_s);
  container.read(activeBusinessIdProvider).setBusiness(u"b1"_s);
  EXPECT_FALSE(container.read(hasPermProvider(u"add_entry"_s)));
  db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, "
                       "updated_at) VALUES ('m1', 'b1', 'u1', 'employee', ?, 0, 0)"_s,
                       uR"({"add_entry":"true","view_customers":"assigned"})"_s);
  // The row was written with plain SQL on the connection, so the change to the table is announced
  // by hand for the providers to pick it up.
  db->announce({u"business_members"_s});
  // The new row arrives through the event loop, so events are processed until the grant shows, for
  // at most 20 rounds; the check after the loop decides the result.
  for (int i = 0; i < 20 && !container.read(hasPermProvider(u"add_entry"_s)); ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(container.read(hasPermProvider(u"add_entry"_s)));
  EXPECT_FALSE(container.read(hasPermProvider(u"view_cost"_s)));
  EXPECT_EQ(container.read(assignedFilterUserIdProvider), u"u1"_s);
  // Nothing changes in the table here: the mode alone lifts both the missing grant and the
  // customer filter.
  container.read(appModeProvider).set(u"shopkeeper"_s);
  EXPECT_TRUE(container.read(hasPermProvider(u"view_cost"_s)));
  EXPECT_EQ(container.read(assignedFilterUserIdProvider), std::nullopt);
  // The last known user is kept outside the container, so it is cleared for the tests that follow.
  forgetLastKnownUserId();
}

}  // namespace
}  // namespace qirvane
