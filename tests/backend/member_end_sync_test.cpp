// A staff member's place in the shop ends while his device holds an unsent change:
// the owner removes him, or turns his access off, and syncs; the staff device syncs
// after. Through the local backend with an owner's and a staff device: what the staff
// device is left with (its sign-in, the notice it holds for him with the changes it
// never sent), what a fresh sign-in with his password meets, and what reaches the
// owner. And the rule served to him: his own membership rows, whatever their state.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <memory>

#include "core/auth/access_end.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/party_repo.h"
#include "core/repos/team_repos.h"
#include "core/sync/sync_engine.h"
#include "db/tables/business_members.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;

using Device = test::SyncedDevice;

enum class End { removed, turnedOff };

class MemberEndSyncTest : public test::StaffDevicesTest<>, public ::testing::WithParamInterface<End> {
 protected:
  void SetUp() override {
    StaffDevicesTest::SetUp();
    if (HasFatalFailure()) return;
    (void)takeAccessEnd();
  }
  void TearDown() override {
    (void)takeAccessEnd();
    StaffDevicesTest::TearDown();
  }
  // A staff login that may add customers, signed in on its own device and synced.
  void makeStaff() {
    ASSERT_TRUE(settle(owner).ok());
    const Payload login = newStaffLogin(QStringLiteral("0300 4444444"), test::staffRights({"add_customer", "add_entry"}), QStringLiteral("Asif"));
    staffId = login.str(QStringLiteral("userId"));
    staffLogin = loginName(login);
    staffPassword = login.str(QStringLiteral("password"));
    staff = device(QStringLiteral("staff"), staffLogin, staffPassword);
    ASSERT_TRUE(settle(staff).ok());
    ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM business_members WHERE user_id = ?"), staffId), 1);
  }
  // The owner ends the membership the way his screens do, and syncs.
  void endMembership(End end) {
    ASSERT_TRUE(settle(owner).ok());
    if (end == End::removed) {
      const auto row = query::queryOne<db::BusinessMembersTable>(
          owner.db->connection(), QStringLiteral("SELECT * FROM business_members WHERE user_id = ?"), staffId);
      ASSERT_TRUE(row);
      TeamRepo(*owner.db).deleteEmployee(ownerA, *row);
    } else {
      Payload off;
      off.set(QStringLiteral("action"), "deactivate").set(QStringLiteral("businessId"), biz).set(QStringLiteral("userId"), staffId);
      await(owner.client->invokeFunction(QStringLiteral("employee-auth"), {}, off));
    }
    const SyncReport r = settle(owner);
    ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  }
  QString offlineCustomer() {
    PartyFields f;
    f.name = QStringLiteral("Offline Omar");
    return PartyRepo(*staff.db).createParty(staffId, biz, QStringLiteral("customer"), f, false);
  }

  QString staffId, staffLogin, staffPassword;
};

TEST_P(MemberEndSyncTest, TheStaffDeviceIsToldAndHisLoginEnds) {
  const End end = GetParam();
  const bool removed = end == End::removed;
  makeStaff();
  if (HasFatalFailure()) return;
  const QString party = offlineCustomer();
  const qint64 unsent = unsentChanges(*staff.db);
  ASSERT_GE(unsent, 1);
  endMembership(end);
  if (HasFatalFailure()) return;

  // The staff device's next sync meets the end: it is signed out, and the notice for
  // him names the end and the changes never sent.
  (void)await(staff.engine->syncNow(), 60000);
  EXPECT_FALSE(staff.client->currentSession().has_value());
  const auto notice = pendingAccessEnd();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(*notice, (AccessEnd{staffId, removed, unsent}));
  EXPECT_TRUE(accessEndText(*notice).contains(QString::number(unsent))) << accessEndText(*notice).toStdString();

  // No fresh sign-in with his password, and the refusal names the end.
  auto fresh = client(QStringLiteral("fresh"));
  const QString code = failure(fresh->signInWithPassword(staffLogin, staffPassword));
  EXPECT_EQ(code, removed ? QStringLiteral("member_removed") : QStringLiteral("member_deactivated"));

  // The owner never got the change made after the end.
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ?"), party), 0);

  // His own membership row is served to him whatever its state.
  localbackend::Identity who;
  who.userId = staffId;
  who.kind = QStringLiteral("staff");
  who.businessId = biz;
  const QList<Payload> own = store->select(who, QStringLiteral("business_members"), QUrlQuery());
  ASSERT_EQ(own.size(), 1);
  EXPECT_EQ(own[0].str(QStringLiteral("user_id")), staffId);
  EXPECT_EQ(own[0].optStr(QStringLiteral("deleted_at")).has_value(), removed);
}

// Turned on again, the login signs in again and the kept change goes to the shop.
class MemberTurnedOnAgainTest : public MemberEndSyncTest {};

TEST_F(MemberTurnedOnAgainTest, TheLoginSignsInAndSendsWhatItKept) {
  makeStaff();
  if (HasFatalFailure()) return;
  const QString party = offlineCustomer();
  endMembership(End::turnedOff);
  if (HasFatalFailure()) return;
  (void)await(staff.engine->syncNow(), 60000);
  ASSERT_FALSE(staff.client->currentSession().has_value());
  Payload on;
  on.set(QStringLiteral("action"), "reactivate").set(QStringLiteral("businessId"), biz).set(QStringLiteral("userId"), staffId);
  await(owner.client->invokeFunction(QStringLiteral("employee-auth"), {}, on));
  await(staff.client->signInWithPassword(staffLogin, staffPassword));
  const SyncReport r = settle(staff);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ?"), party), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, MemberEndSyncTest, ::testing::Values(End::removed, End::turnedOff),
                         [](const ::testing::TestParamInfo<End>& i) {
                           return i.param == End::removed ? std::string("Removed") : std::string("TurnedOff");
                         });

}  // namespace
}  // namespace qirvane
