// The end of a pull removes a business this user owned that the server no longer lists,
// with every row of it, and nothing of a business of another owner, nor of one the
// server still lists, nor of one still waiting to go out.
#include "sync/two_devices.h"

#include "core/db/query.h"
#include "support/await.h"

namespace qirvane::test {
namespace {

TEST_F(TwoDevicesTest, OnlyAStaleBusinessOfThisOwnerIsWipedWithItsRows) {
  converge();
  auto& c = one.db->connection();
  const struct {
    const char* id;
    bool ownedByMe;
    bool wiped;
  } cases[] = {{"biz-gone", true, true}, {"biz-theirs-gone", false, false}};
  for (const auto& k : cases) {
    const QString id = QString::fromLatin1(k.id);
    // As a pull left it: stamped by the server, nothing of it pending.
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, ?, 'Old shop', 0, 0)"), id,
          k.ownedByMe ? owner : other);
    c.run(QStringLiteral("UPDATE businesses SET server_updated_at = (SELECT server_updated_at FROM businesses WHERE id = ?) WHERE id = ?"),
          biz, id);
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, ?, 'customer', 'Asad', 0, 0)"),
          id + QStringLiteral("-p"), id);
  }
  ASSERT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE server_updated_at IS NULL")), 0);
  const SyncReport report = await(one.engine->syncNow());
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const QString id = QString::fromLatin1(k.id);
    const qint64 left = k.wiped ? 0 : 1;
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), id), left);
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = ?"), id), left);
    EXPECT_EQ(report.errors.contains(QStringLiteral("wiped stale local business ") + id), k.wiped);
  }
  // The business the server lists keeps everything.
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), biz), 1);
}

}  // namespace
}  // namespace qirvane::test
