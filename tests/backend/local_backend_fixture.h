#pragma once
// A local backend in-process on loopback (ephemeral port) with two owners, each with
// a business, and an HTTP client signed in for each.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "core/backend/http_backend_client.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "support/await.h"

namespace qirvane::test {


class LocalBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    o.hashIterations = 1000;  // slow hashes are for real accounts, not for every test
    storeOptions(o);
    store = std::make_unique<localbackend::BackendStore>(dir.filePath(QStringLiteral("backend.sqlite")), o);
    server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
    ASSERT_NE(server->start(0), 0);
    ownerA = store->createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"), QStringLiteral("0300 1111111"));
    ownerB = store->createOwner(QStringLiteral("b@shop.test"), QStringLiteral("password-b"));
    a = client(QStringLiteral("a"));
    b = client(QStringLiteral("b"));
    await(a->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    await(b->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b")));
    await(a->upsert(QStringLiteral("businesses"), {business(QStringLiteral("biz-a"), ownerA)}));
    await(b->upsert(QStringLiteral("businesses"), {business(QStringLiteral("biz-b"), ownerB)}));
  }

  // A fixture's own store options (a code sender, say).
  virtual void storeOptions(localbackend::StoreOptions&) {}

  std::unique_ptr<HttpBackendClient> client(const QString& name) {
    BackendSettings s;
    s.baseUrl = QUrl(server->baseUrl());
    s.apiKey = "test-public-key";
    s.sessionFile = dir.filePath(name + QStringLiteral("-session.json"));
    return std::make_unique<HttpBackendClient>(s);
  }

  static Payload business(const QString& id, const QString& owner) {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), QStringLiteral("Shop ") + id);
    return p;
  }
  static Payload party(const QString& id, const QString& biz, const QString& name) {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), biz).set(QStringLiteral("kind"), "customer");
    p.set(QStringLiteral("name"), name).set(QStringLiteral("opening_balance_paisa"), 0);
    return p;
  }
  static TableQuery query(const QString& table) {
    TableQuery q;
    q.table = table;
    return q;
  }
  // The code of the AppError the task throws ("" when it succeeds).
  template <typename T>
  static QString failure(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const AppError& e) {
      return e.code();
    }
    return {};
  }
  // The login name (what the token grant takes) of a login the shop made, whose reply
  // gives the phone as its username: by its user id, else the newest live customer
  // login of that phone (of the party, when given).
  QString loginName(const Payload& made, const QString& partyId = {}) {
    const bool staff = made.has(QStringLiteral("userId"));
    auto s = store->db().prepare(staff ? QStringLiteral("SELECT email FROM users WHERE id = ?1 AND ?2 = ''")
                                       : QStringLiteral("SELECT email FROM users WHERE kind = 'customer' AND disabled = 0 AND trim(phone) = ?1"
                                                        " AND (?2 = '' OR party_id = ?2) ORDER BY created_at DESC LIMIT 1"));
    s->bindAll(made.str(staff ? QStringLiteral("userId") : QStringLiteral("username")), staff ? QString() : partyId);
    const QString name = s->step() ? s->text(0) : QString();
    s->reset();
    return name;
  }
  qint64 storedRows(const QString& table) {
    auto s = store->db().prepare(QStringLiteral("SELECT count(*) FROM \"rest_%1\"").arg(table));
    s->step();
    qint64 n = s->i64(0);
    s->reset();
    return n;
  }

  QTemporaryDir dir;
  std::unique_ptr<localbackend::BackendStore> store;
  std::unique_ptr<localbackend::BackendServer> server;
  std::unique_ptr<HttpBackendClient> a, b;
  QString ownerA, ownerB;
};

}  // namespace qirvane::test
