// The end of a pull removes a business this user owned that the server no longer lists,
// with every row of it, and nothing of a business of another owner, nor of one the
// server still lists, nor of one still waiting to go out. A stored row that assigns
// this user something pulls the scope again from its start, so a business the user
// was let into meanwhile comes down and is back-filled, never wiped.
#include "sync/two_devices.h"

#include "core/db/queries/deletion_queries.h"
#include "core/db/query.h"
#include "db/tables/party_assignments.h"
#include "support/await.h"

namespace qirvane::test {
namespace {

TEST_F(TwoDevicesTest, OnlyAStaleBusinessOfThisOwnerIsWipedWithItsRows) {
  converge();
  auto& c = one.db->connection();
  enum class Kind { stale, waiting, neverSent };
  const struct {
    const char* id;
    bool ownedByMe;
    Kind kind;
    bool wiped;
  } cases[] = {
      {"biz-gone", true, Kind::stale, true},
      {"biz-theirs-gone", false, Kind::stale, false},
      // Pulled once, then renamed here: the rename has not gone out yet.
      {"biz-renamed-offline", true, Kind::waiting, false},
      // Made here and never sent.
      {"biz-never-sent", true, Kind::neverSent, false},
  };
  for (const auto& k : cases) {
    const QString id = QString::fromLatin1(k.id);
    const QString who = k.ownedByMe ? owner : other;
    if (k.kind == Kind::neverSent) {
      one.db->transaction([&] {
        OutboxTx(*one.db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert(id, who, QStringLiteral("New shop")));
      });
    } else {
      // As a pull left it: stamped by the server, nothing of it pending.
      c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, ?, 'Old shop', 0, 0)"), id, who);
      c.run(QStringLiteral("UPDATE businesses SET server_updated_at = (SELECT server_updated_at FROM businesses WHERE id = ?) WHERE id = ?"),
            biz, id);
    }
    if (k.kind == Kind::waiting) {
      one.db->transaction([&] {
        db::BusinessesCompanion rename;
        rename.id = id;
        rename.name = QStringLiteral("Renamed shop");
        OutboxTx(*one.db).update<db::BusinessesTable>(rename);
      });
    }
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, ?, 'customer', 'Asad', 0, 0)"),
          id + QStringLiteral("-p"), id);
  }
  ASSERT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE server_updated_at IS NULL")), 1);
  ASSERT_EQ(DeletionQueries(*one.db).pendingOutboxRowIds(QStringLiteral("businesses")).size(), 2);
  // A pull on its own, as a realtime change starts it: what waits in the outbox is still there.
  const SyncReport report = await(one.engine->pull(), 60000);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const QString id = QString::fromLatin1(k.id);
    const qint64 left = k.wiped ? 0 : 1;
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), id), left);
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = ?"), id), left);
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM outbox WHERE row_id = ?"), id),
              k.kind == Kind::stale ? 0 : 1);
    EXPECT_EQ(report.errors.contains(QStringLiteral("wiped stale local business ") + id), k.wiped);
  }
  // The business the server lists keeps everything.
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), biz), 1);
}

TEST_F(TwoDevicesTest, AnAssignmentForThisUserPullsTheScopeAgainAndItsNewBusinessIsBackfilled) {
  converge();
  // Owner b lets this user into their business: the business row itself is older than
  // device one's cursor, so a pull of what changed since never brings it.
  store->db().run(QStringLiteral("INSERT INTO rest_business_members (row_id, business_id, user_id, server_updated_at, body) "
                                 "VALUES ('m-a-in-b', ?1, ?2, '2026-01-01T00:00:00.000Z', json_object('id', 'm-a-in-b', "
                                 "'business_id', ?1, 'user_id', ?2, 'role', 'staff', 'permissions', '{}', 'is_active', json('true'), "
                                 "'created_at', '2026-01-01T00:00:00.000Z', 'updated_at', '2026-01-01T00:00:00.000Z', "
                                 "'server_updated_at', '2026-01-01T00:00:00.000Z'))"),
                  foreignBiz, owner);
  // Owner b's row as the backend keeps a business made in the app, its stamp unchanged.
  store->db().run(QStringLiteral("UPDATE rest_businesses SET body = json_set(body, '$.created_at', '2026-01-01T00:00:00.000Z', "
                                 "'$.updated_at', '2026-01-01T00:00:00.000Z') WHERE row_id = ?"),
                  foreignBiz);
  auto b = client(QStringLiteral("b2"));
  await(b->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b")));
  Payload theirs;
  theirs.set(QStringLiteral("id"), "p-of-b").set(QStringLiteral("business_id"), foreignBiz).set(QStringLiteral("kind"), "customer");
  theirs.set(QStringLiteral("name"), "Bilal").set(QStringLiteral("created_at"), "2026-01-01T00:00:00.000Z");
  theirs.set(QStringLiteral("updated_at"), "2026-01-01T00:00:00.000Z");
  await(b->upsert(QStringLiteral("parties"), {theirs}));

  auto& c = one.db->connection();
  auto hasForeign = [&] { return query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), foreignBiz); };
  const QString assigned = party(two, QStringLiteral("p-assigned"), QStringLiteral("Asad"));
  const struct {
    const char* name;
    bool toMe;
    bool withdrawn;
    bool grants;
  } cases[] = {
      {"for another user", false, false, false},
      {"for this user, withdrawn", true, true, false},
      {"for this user", true, false, true},
  };
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    two.db->transaction([&] {
      db::PartyAssignmentsCompanion others;
      if (k.withdrawn) others.deletedAt = std::optional<QDateTime>(QDateTime::currentDateTimeUtc());
      OutboxTx(*two.db).insert<db::PartyAssignmentsTable>(db::PartyAssignmentsCompanion::insert(
          QStringLiteral("pa-%1").arg(++n), biz, assigned, k.toMe ? owner : other, others));
    });
    ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    const SyncReport pass = await(one.engine->syncNow(), 60000);
    ASSERT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE id = ?"), QStringLiteral("pa-%1").arg(n)),
              1);
    EXPECT_EQ(hasForeign(), k.grants ? 1 : 0);
    EXPECT_FALSE(pass.errors.contains(QStringLiteral("wiped stale local business ") + foreignBiz));
  }
  // The business came down alone; the next pass fills in its rows and keeps it.
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = 'p-of-b'")), 0);
  const SyncReport next = await(one.engine->syncNow(), 60000);
  EXPECT_EQ(hasForeign(), 1);
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = 'p-of-b'")), 1);
  EXPECT_FALSE(next.errors.contains(QStringLiteral("wiped stale local business ") + foreignBiz));
}

}  // namespace
}  // namespace qirvane::test
