/*
 * Runs a backend store and server in-process and signs two devices in to it as the same owner,
 * each with its own database and session file. Local writes go through OutboxTx and stay on their
 * device until its engine runs. converge drives both engines until the outboxes are empty, and
 * expectSameRows then compares the two databases. SetUp has to start the server before it makes a
 * client, since the client takes its address from the running server.
 */
#pragma once
// Two devices of one owner, each with its own account database, client and sync
// engine, syncing through a local backend in-process on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/schema/registry.h"
#include "core/repos/repo_base.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_engine.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "support/await.h"

namespace qirvane::test {

// The engine is built on references to the other two, so it is declared last and destroyed first.
// Moving a Device moves only the pointers, so those references stay valid.
struct Device {
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<SyncEngine> engine;
};

class TwoDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    store = std::make_unique<localbackend::BackendStore>(dir.filePath(QStringLiteral("backend.sqlite")), o);
    server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
    // Port 0 lets the system pick a free port.
    ASSERT_NE(server->start(0), 0);
    owner = store->createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    other = store->createOwner(QStringLiteral("b@shop.test"), QStringLiteral("password-b"));
    one = device(QStringLiteral("one"));
    two = device(QStringLiteral("two"));
    // The business is made on device one and reaches the backend with its first run.
    one.db->transaction([&] {
      OutboxTx(*one.db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert(biz, owner, QStringLiteral("Shop")));
    });
    // Owner b's business, for rows that owner a may not write.
    auto bClient = client(QStringLiteral("b"));
    await(bClient->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b")));
    Payload b;
    // This row goes straight to the backend under b's own session, so it passes through neither
    // device's outbox.
    b.set(QStringLiteral("id"), foreignBiz).set(QStringLiteral("owner_id"), other).set(QStringLiteral("name"), "B");
    await(bClient->upsert(QStringLiteral("businesses"), {b}));
  }

  std::unique_ptr<HttpBackendClient> client(const QString& name) {
    BackendSettings s;
    s.baseUrl = QUrl(server->baseUrl());
    s.apiKey = "test-public-key";
    // Both devices sign in as the same owner, so the name keeps their sessions apart: "one" gives
    // one-session.json beside one.sqlite.
    s.sessionFile = dir.filePath(name + QStringLiteral("-session.json"));
    return std::make_unique<HttpBackendClient>(s);
  }

  Device device(const QString& name) {
    Device d;
    d.client = client(name);
    await(d.client->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    d.db = AppDb::openFile(dir.filePath(name + QStringLiteral(".sqlite")), name);
    d.engine = std::make_unique<SyncEngine>(*d.db, *d.client);
    d.engine->attemptLimitMs = 2000;
    return d;
  }

  // Runs both devices until a whole round is clean (or gives up after six rounds).
  void converge() {
    for (int round = 0; round < 6; ++round) {
      // Device one runs on both sides of device two, so what two sends in this round can still
      // reach one within it.
      const SyncReport r1 = await(one.engine->syncNow(), 60000);
      const SyncReport r2 = await(two.engine->syncNow(), 60000);
      const SyncReport r3 = await(one.engine->syncNow(), 60000);
      if (r1.ok() && r2.ok() && r3.ok() && outboxRows(one) == 0 && outboxRows(two) == 0) return;
    }
    // This failure is not fatal, so the calling test carries on with its own checks.
    ADD_FAILURE() << "the devices did not settle";
  }

  static qint64 outboxRows(Device& d) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
  }
  static qint64 rowsOf(Device& d, const QString& table) { return d.db->localRowCount(table); }

  // Every synchronised table of both databases, row by row in its wire form.
  void expectSameRows() {
    for (const sync::SyncTableEntry& tbl : sync::syncTables()) {
      // There is no filter on deleted_at, so rows marked deleted must match too. The ordering
      // makes the texts comparable whatever order the rows were written in.
      const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(tbl.table, tbl.idColumn());
      auto rowsIn = [&](Device& d) {
        QStringList out;
        auto st = d.db->connection().prepareUncached(sql);
        while (st.step()) out << fromStd(tbl.def->ops->rowWire(st).dump());
        return out;
      };
      const QStringList a = rowsIn(one), b = rowsIn(two);
      EXPECT_EQ(a.join(QLatin1Char('\n')).toStdString(), b.join(QLatin1Char('\n')).toStdString()) << tbl.table.toStdString();
    }
  }

  // An empty business means biz; pass foreignBiz for a row the backend should refuse.
  QString party(Device& d, const QString& id, const QString& name, const QString& business = {}) {
    d.db->transaction([&] {
      OutboxTx(*d.db).insert<db::PartiesTable>(
          db::PartiesCompanion::insert(id, business.isEmpty() ? biz : business, QStringLiteral("customer"), name));
    });
    return id;
  }

  // Members are destroyed from the bottom up: the devices first, then the server, then the store
  // it refers to, and last the directory holding their files.
  QTemporaryDir dir;
  std::unique_ptr<localbackend::BackendStore> store;
  std::unique_ptr<localbackend::BackendServer> server;
  QString owner, other;
  const QString biz = QStringLiteral("biz-1");
  const QString foreignBiz = QStringLiteral("biz-b");
  Device one, two;
};

}  // namespace qirvane::test
