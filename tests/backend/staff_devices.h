#pragma once
// Staff logins of owner A's shop ("biz-a") on the local backend of the fixture, made by
// the owner as the employee form makes them. StaffLoginsTest signs each in on a client
// of its own and tries the store as that caller; StaffDevicesTest signs the owner and a
// staff member in on devices of their own (database, client, sync engine) that sync.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/sync_engine.h"
#include "local_backend_fixture.h"

namespace qirvane::test {

// Rights as the employee form sends them: each one named "true".
inline Payload staffRights(std::initializer_list<const char*> rights) {
  Payload perms;
  for (const char* r : rights) perms.set(QString::fromLatin1(r), "true");
  return perms;
}

// A staff login the owner's client makes for the shop: the reply, with its userId and password.
inline Payload makeStaffLogin(HttpBackendClient& ownerClient, const QString& biz, const QString& phone, const Payload& rights,
                              const QString& fullName = QStringLiteral("Staff")) {
  Payload create;
  create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), biz).set(QStringLiteral("phone"), phone);
  create.set(QStringLiteral("fullName"), fullName).set(QStringLiteral("permissions"), rights);
  return await(ownerClient.invokeFunction(QStringLiteral("employee-auth"), {}, create));
}

// Sets a staff login's rights in the shop as the owner's client saves them from the employee form.
inline void setStaffLoginRights(HttpBackendClient& ownerClient, const QString& biz, const QString& userId, const Payload& rights) {
  Payload set;
  set.set(QStringLiteral("action"), "set_perms").set(QStringLiteral("businessId"), biz).set(QStringLiteral("userId"), userId);
  set.set(QStringLiteral("permissions"), rights);
  await(ownerClient.invokeFunction(QStringLiteral("employee-auth"), {}, set));
}

class StaffLoginsTest : public LocalBackendTest {
 protected:
  // A login made by the shop (a staff or a customer login), signed in on a client of its
  // own named name: the caller the store sees.
  localbackend::Identity signIn(const Payload& made, const QString& name) {
    clients.push_back(client(name));
    await(clients.back()->signInWithPassword(loginName(made), made.str(QStringLiteral("password"))));
    return store->authenticate(clients.back()->currentSession()->accessToken.toUtf8());
  }
  // A staff member of "biz-a" with these rights, signed in.
  localbackend::Identity member(const QString& phone, std::initializer_list<const char*> rights) {
    return signIn(makeStaffLogin(*a, QStringLiteral("biz-a"), phone, staffRights(rights)), QStringLiteral("staff-") + phone.right(4));
  }

  // A row of the business with these fields.
  static Payload row(const QString& id, std::initializer_list<std::pair<const char*, Payload::Json>> fields, const char* biz = "biz-a") {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), biz);
    for (const auto& [k, v] : fields) p.json()[k] = v;
    return p;
  }
  // The HTTP status the store answers the caller's write of the row: 201, or the refusal's.
  int write(const localbackend::Identity& who, const char* table, const Payload& r) {
    try {
      store->upsert(who, QString::fromLatin1(table), r, {}, false);
      return 201;
    } catch (const BackendError& e) {
      return e.status();
    }
  }

  std::vector<std::unique_ptr<HttpBackendClient>> clients;  // in the order signed in
};

// One device: its client, its database and its sync engine. A device with repositories
// of its own derives from it, makes them in wire() and ends them in close() before
// calling SyncedDevice::close().
struct SyncedDevice {
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<SyncEngine> engine;

  void wire() {}
  // Ends the device: its engine and database before its client.
  void close() {
    engine.reset();
    db.reset();
    client.reset();
  }
  template <typename... Args>
  qint64 count(const QString& sql, const Args&... args) {
    return query::scalar<qint64>(db->connection(), sql, args...);
  }
  template <typename... Args>
  QStringList texts(const QString& sql, const Args&... args) {
    return query::queryMapped<QString>(db->connection(), sql, [](const sqlite::Statement& s) { return s.text(0); }, args...);
  }
  // What the backend refused of this device's pushes: "table/row: error" each.
  QStringList refusals() { return texts(QStringLiteral("SELECT table_name || '/' || row_id || ': ' || error FROM sync_refusals")); }
};

// The shop's row as the app writes it (with its times, so that devices keep it) and the
// owner's device signed in, not synced yet; staff is for the test's staff device.
template <class Device = SyncedDevice>
class StaffDevicesTest : public StaffLoginsTest {
 protected:
  void SetUp() override {
    StaffLoginsTest::SetUp();
    if (HasFatalFailure()) return;
    Payload shop = business(biz, ownerA);
    shop.set(QStringLiteral("created_at"), "2026-01-01T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-01T00:00:00Z");
    await(a->upsert(QStringLiteral("businesses"), {shop}));
    owner = device(QStringLiteral("owner"), QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  }
  void TearDown() override {
    staff.close();
    owner.close();
  }

  // A device of its own named name, signed in with the login and password.
  Device device(const QString& name, const QString& login, const QString& password) {
    Device d;
    d.client = client(name + QStringLiteral("-device"));
    await(d.client->signInWithPassword(login, password));
    d.db = AppDb::openFile(dir.filePath(name + QStringLiteral(".sqlite")), name);
    d.engine = std::make_unique<SyncEngine>(*d.db, *d.client);
    d.engine->attemptLimitMs = 5000;
    d.wire();
    return d;
  }
  // A staff login's device (the reply the owner got when he made it), signed in.
  Device device(const QString& name, const Payload& login) { return device(name, loginName(login), login.str(QStringLiteral("password"))); }
  // A staff login the owner makes with these rights.
  Payload newStaffLogin(const QString& phone, const Payload& rights, const QString& fullName = QStringLiteral("Staff")) {
    return makeStaffLogin(*owner.client, biz, phone, rights, fullName);
  }

  // Syncs until a run is clean and the outbox is empty (a few runs at most).
  static SyncReport settle(Device& d) {
    SyncReport r;
    for (int i = 0; i < 4; ++i) {
      r = await(d.engine->syncNow(), 60000);
      if (r.ok() && d.count(QStringLiteral("SELECT COUNT(*) FROM outbox")) == 0) break;
    }
    return r;
  }

  Device owner, staff;
  const QString biz = QStringLiteral("biz-a");
};

}  // namespace qirvane::test
