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
#include "local_backend_fixture.h"

namespace qirvane {
namespace {

using test::await;

struct Device {
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<SyncEngine> engine;
  template <typename... Args>
  qint64 count(const QString& sql, const Args&... args) {
    return query::scalar<qint64>(db->connection(), sql, args...);
  }
};

enum class End { removed, turnedOff };

class MemberEndSyncTest : public test::LocalBackendTest, public ::testing::WithParamInterface<End> {
 protected:
  void SetUp() override {
    LocalBackendTest::SetUp();
    if (HasFatalFailure()) return;
    (void)takeAccessEnd();
    Payload shop = business(biz, ownerA);
    shop.set(QStringLiteral("created_at"), "2026-01-01T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-01T00:00:00Z");
    await(a->upsert(QStringLiteral("businesses"), {shop}));
    owner = device(QStringLiteral("owner"), QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  }
  void TearDown() override {
    (void)takeAccessEnd();
    for (Device* d : {&staff, &owner}) {
      d->engine.reset();
      d->db.reset();
      d->client.reset();
    }
  }
  Device device(const QString& name, const QString& login, const QString& password) {
    Device d;
    d.client = client(name + QStringLiteral("-device"));
    await(d.client->signInWithPassword(login, password));
    d.db = AppDb::openFile(dir.filePath(name + QStringLiteral(".sqlite")), name);
    d.engine = std::make_unique<SyncEngine>(*d.db, *d.client);
    d.engine->attemptLimitMs = 5000;
    return d;
  }
  static SyncReport settle(Device& d) {
    SyncReport r;
    for (int i = 0; i < 4; ++i) {
      r = await(d.engine->syncNow(), 60000);
      if (r.ok() && d.count(QStringLiteral("SELECT COUNT(*) FROM outbox")) == 0) break;
    }
    return r;
  }
  // A staff login that may add customers, signed in on its own device and synced.
  void makeStaff() {
    ASSERT_TRUE(settle(owner).ok());
    Payload perms;
    perms.set(QStringLiteral("add_customer"), "true").set(QStringLiteral("add_entry"), "true");
    Payload create;
    create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), biz).set(QStringLiteral("phone"), "0300 4444444");
    create.set(QStringLiteral("fullName"), "Asif").set(QStringLiteral("permissions"), perms);
    const Payload login = await(owner.client->invokeFunction(QStringLiteral("employee-auth"), {}, create));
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

  Device owner, staff;
  QString staffId, staffLogin, staffPassword;
  const QString biz = QStringLiteral("biz-a");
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
