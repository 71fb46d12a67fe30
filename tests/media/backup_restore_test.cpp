// A backup collected on one device and restored there: only the user's own data is
// collected, rows that reached the cloud after the backup are deleted there too, the
// other device follows, and every refusal leaves the data as it was.
#include <gtest/gtest.h>

#include "core/backup/backup_service.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/db/query.h"
#include "core/providers/shared_providers.h"
#include "core/util/payload.h"
#include "sync/two_devices.h"

namespace qirvane::test {
namespace {

using backup::Json;

class BackupRestoreTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    setLastKnownUserId(owner);
    party(one, QStringLiteral("p-keep"), QStringLiteral("Kept"));
    converge();
  }
  void TearDown() override { forgetLastKnownUserId(); }
  backup::BackupService service(Device& d) { return backup::BackupService(*d.db, d.engine.get()); }
  backup::ParsedBackup collect(Device& d) {
    const Json doc = await(service(d).collectServer(owner), 30000);
    return backup::parseBackupDocument(backup::encodeBackup(doc, false));
  }
  static qint64 live(Device& d, const QString& id) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ? AND deleted_at IS NULL"), id);
  }
  QString restoreRefusal(Device& d, backup::ParsedBackup parsed) {
    try {
      await(service(d).applyRestore(std::move(parsed), owner, {}), 60000);
    } catch (const backup::BackupError& e) {
      return e.message();
    }
    return QStringLiteral("(restored)");
  }
};

TEST_F(BackupRestoreTest, CollectsOnlyOwnDataAndRestoreDeletesNewerCloudRows) {
  // Another owner's business this user only sees (as staff), its party and photo, the
  // user's notification about it and another user's notification: none of it belongs
  // in this user's backup, and none of it makes the backup another account's.
  one.db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, logo_url) VALUES ('biz-x', 'someone', 'X', 'biz/biz-x/logo/a1.jpg')"));
  one.db->connection().run(QStringLiteral("UPDATE businesses SET logo_url = 'biz/biz-1/logo/b2.jpg' WHERE id = 'biz-1'"));
  one.db->connection().run(
      QStringLiteral("INSERT INTO parties (id, business_id, kind, name) VALUES ('p-x', 'biz-x', 'customer', 'Foreign')"));
  one.db->connection().run(QStringLiteral(
      "INSERT INTO notifications (id, user_id, business_id, kind, title, body) VALUES ('n1', 'someone', 'biz-1', 'k', 't', 'b'),"
      " ('n2', ?1, 'biz-1', 'k', 't', 'b'), ('n3', ?1, 'biz-x', 'k', 'staff', 'b')"), owner);
  backup::ParsedBackup parsed = collect(one);
  EXPECT_EQ(parsed.summary.businessIds, (QStringList{biz}));
  EXPECT_EQ(parsed.summary.allBusinessIds, (QStringList{biz}));
  EXPECT_EQ(parsed.tables.value(QStringLiteral("parties")).size(), 1u);
  ASSERT_EQ(parsed.tables.value(QStringLiteral("notifications")).size(), 1u);
  EXPECT_EQ(parsed.tables.value(QStringLiteral("notifications")).front().value("id", Json()), "n2");
  EXPECT_FALSE(backup::BackupService::accountMismatchReason(parsed.summary, owner));
  EXPECT_EQ(await(service(one).imageKeys(owner)), (QSet<QString>{QStringLiteral("biz/biz-1/logo/b2.jpg")}));
  one.db->connection().run(QStringLiteral("DELETE FROM parties WHERE id = 'p-x'"));
  one.db->connection().run(QStringLiteral("DELETE FROM businesses WHERE id = 'biz-x'"));

  // After the backup: one party reaches the cloud, one stays unsent until the restore's
  // own first sync sends it.
  party(one, QStringLiteral("p-cloud"), QStringLiteral("Newer"));
  converge();
  party(one, QStringLiteral("p-late"), QStringLiteral("Late"));
  QStringList labels;
  const backup::RestoreResult r = await(
      service(one).applyRestore(parsed, owner, [&labels](const QString& l, int, int) { labels << l; }), 60000);
  EXPECT_EQ(labels, (QStringList{"Checking latest data", "Replacing your data", "Uploading to cloud"}));
  EXPECT_TRUE(r.cloudSaved);
  EXPECT_EQ(r.removed, 2);  // p-cloud and p-late had both reached the cloud
  EXPECT_EQ(r.skipped, 0);
  EXPECT_EQ(r.activeBusinessId, biz);
  EXPECT_FALSE(one.engine->restoring());
  EXPECT_EQ(live(one, QStringLiteral("p-keep")), 1);
  EXPECT_EQ(live(one, QStringLiteral("p-cloud")), 0);
  EXPECT_EQ(outboxRows(one), 0);
  // The user's notification comes back, here and on the other device.
  const QString notices = QStringLiteral("SELECT IFNULL(GROUP_CONCAT(id), '') FROM notifications WHERE deleted_at IS NULL");
  EXPECT_EQ(query::scalar<QString>(one.db->connection(), notices), "n2");
  converge();
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), notices), "n2");
  EXPECT_EQ(live(two, QStringLiteral("p-keep")), 1);
  EXPECT_EQ(live(two, QStringLiteral("p-cloud")), 0);
  EXPECT_EQ(live(two, QStringLiteral("p-late")), 0);
}

TEST_F(BackupRestoreTest, RefusalsLeaveTheDataAsItWas) {
  backup::ParsedBackup own = collect(one);
  auto withOwner = [&](const QString& ownerId) {
    Json d = {{"app", "qirvane"}, {"format", "server"}};
    d["businesses"] = Json::array({{{"id", toStd(biz)}, {"name", "Shop"}}});
    if (!ownerId.isEmpty()) d["businesses"][0]["owner_id"] = toStd(ownerId);
    return d;
  };
  Json stray = withOwner(owner);
  stray["parties"] = Json::array({{{"id", "p9"}, {"business_id", "biz-elsewhere"}}});
  Json empty = {{"app", "qirvane"}, {"format", "server"}};
  struct Case {
    const char* what;
    Json doc;
    QString message;
  };
  const std::vector<Case> cases = {
      {"other owner", withOwner(other), QString::fromUtf8(backup::kOtherAccount)},
      {"no owner", withOwner(QString()), QString::fromUtf8(backup::kOtherAccount)},
      {"stray business", stray, QString::fromUtf8(backup::kOtherAccount)},
      {"empty", empty, QString::fromUtf8(backup::kEmptyBackup)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(restoreRefusal(one, backup::parseBackupDocument(backup::encodeBackup(c.doc, false))), c.message) << c.what;
  EXPECT_EQ(backup::BackupService::accountMismatchReason(own.summary, std::nullopt), QString::fromUtf8(backup::kSignInToRestore));

  // A second owned business missing from the backup; a deleted one does not count.
  one.db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name) VALUES ('biz-2', ?, 'Second')"), owner);
  one.db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, deleted_at) VALUES ('biz-3', ?, 'Gone', 1)"), owner);
  EXPECT_EQ(service(one).businessesMissingFromBackup(own, owner), (QStringList{"Second"}));
  one.db->connection().run(QStringLiteral("DELETE FROM businesses WHERE id IN ('biz-2', 'biz-3')"));

  // A change queued after the restore's first check, as the wipe is about to start (a
  // due salary written by the start-up, the user): the restore refuses, the change stays.
  QString refusal;
  try {
    await(service(one).applyRestore(own, owner,
                                    [&](const QString& label, int, int) {
                                      if (label == QLatin1String("Replacing your data"))
                                        party(one, QStringLiteral("p-between"), QStringLiteral("Between"));
                                    }),
          60000);
  } catch (const backup::BackupError& e) {
    refusal = e.message();
  }
  EXPECT_EQ(refusal, QString::fromUtf8(backup::kUnsentChanges));
  EXPECT_EQ(live(one, QStringLiteral("p-between")), 1);
  EXPECT_EQ(outboxRows(one), 1);
  EXPECT_FALSE(one.engine->restoring());
  converge();

  // Unsent changes that the pre-restore push cannot send refuse the restore.
  party(one, QStringLiteral("p-offline"), QStringLiteral("Offline"));
  server.reset();
  EXPECT_EQ(restoreRefusal(one, own), QString::fromUtf8(backup::kUnsentChanges));
  EXPECT_EQ(live(one, QStringLiteral("p-offline")), 1);
  EXPECT_GT(outboxRows(one), 0);
  EXPECT_FALSE(one.engine->restoring());
}

TEST_F(BackupRestoreTest, OfflineRestoreWithoutAnEngineCompletesLocally) {
  one.db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id) VALUES ('k1', ?, 'p-keep')"), biz);
  one.db->connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date) VALUES "
                                          "('e1', ?1, 'k1', 'given', 7000, '2024-05-01'), ('e2', ?1, 'k1', 'received', 2000, '2024-05-02')"),
                           biz);
  backup::ParsedBackup own = collect(one);
  one.db->connection().run(QStringLiteral("UPDATE parties SET name = 'Changed' WHERE id = 'p-keep'"));
  one.db->setSetting(QStringLiteral("active_business_id"), QStringLiteral("biz-none"));
  backup::BackupService local(*one.db, nullptr);
  const backup::RestoreResult r = await(local.applyRestore(own, owner, {}), 60000);
  EXPECT_TRUE(r.cloudSaved);
  EXPECT_EQ(r.activeBusinessId, biz);
  EXPECT_EQ(query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p-keep'")), "Kept");
  // The balances the backup does not carry are worked out again from the entries.
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = 'k1'")), 5000);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT balance_paisa FROM parties WHERE id = 'p-keep'")), 5000);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT lena_paisa FROM businesses WHERE id = ?"), biz), 5000);
  // Every restored row waits in the outbox, in one operation group.
  EXPECT_EQ(outboxRows(one), r.restored);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(DISTINCT op_group) FROM outbox")), 1);
}

// A restore pressed again while one runs (a backup screen opened anew makes a service
// of its own) is asked to wait, not told that changes are unsent: the first one's own
// rows are what it would find queued. Once the first ended, a restore runs again.
TEST_F(BackupRestoreTest, ASecondRestoreWhileOneRunsIsAskedToWait) {
  backup::ParsedBackup own = collect(one);
  party(one, QStringLiteral("p-cloud"), QStringLiteral("Newer"));
  converge();
  QCoro::Task<backup::RestoreResult> first = service(one).applyRestore(own, owner, {});
  EXPECT_TRUE(service(one).restoreRunning());
  EXPECT_EQ(restoreRefusal(one, own), QString::fromUtf8(backup::kRestoreRunning));
  const backup::RestoreResult r = await(std::move(first), 60000);
  EXPECT_TRUE(r.cloudSaved);
  EXPECT_EQ(r.removed, 1);
  EXPECT_EQ(live(one, QStringLiteral("p-cloud")), 0);
  EXPECT_FALSE(service(one).restoreRunning());
  EXPECT_FALSE(backup::BackupService(*two.db, nullptr).restoreRunning()) << "another database restores on its own";
  EXPECT_EQ(restoreRefusal(one, own), QStringLiteral("(restored)"));
}

// The wallets' and suppliers' cached balances are worked out again from the restored
// rows, whatever figures the backup's copies of those accounts carried.
TEST_F(BackupRestoreTest, WalletAndSupplierBalancesFollowTheRestoredRows) {
  sqlite::Connection& c = one.db->connection();
  c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, opening_paisa, balance_paisa) "
                       "VALUES ('w1', ?, 'bank', 'Meezan', 1000, 99999)"),
        biz);
  c.run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                       "source) VALUES ('t1', ?1, 'w1', 'in', 500, 1709251200, 'manual'), "
                       "('t2', ?1, 'w1', 'out', 200, 1709251200, 'manual')"),
        biz);
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name) VALUES ('s1', ?, 'supplier', 'Ali Traders')"), biz);
  const QString account = supplierAccountIdFor(biz, QStringLiteral("s1"));
  c.run(QStringLiteral("INSERT INTO supplier_accounts (id, business_id, party_id, opening_owed_paisa, owed_paisa) "
                       "VALUES (?, ?, 's1', 300, 777)"),
        account, biz);
  c.run(QStringLiteral("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, "
                       "amount_paisa) VALUES ('b1', ?, 's1', 'purchase', 1709251200, 4000)"),
        biz);
  c.run(QStringLiteral("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, payment_date, "
                       "amount_paisa) VALUES ('m1', ?, 's1', 'out', 1709251200, 1500)"),
        biz);
  backup::ParsedBackup own = collect(one);
  backup::BackupService local(*one.db, nullptr);
  await(local.applyRestore(own, owner, {}), 60000);
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = 'w1'")), 1300);
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT owed_paisa FROM supplier_accounts WHERE id = ?"), account), 2800);
}

// The balances are worked out in the restore's own transaction: when that fails, the
// data stays as it was and the restore reports the failure.
TEST_F(BackupRestoreTest, AFailedBalanceRebuildLeavesTheDataAsItWas) {
  backup::ParsedBackup own = collect(one);
  one.db->connection().run(QStringLiteral("UPDATE parties SET name = 'Changed' WHERE id = 'p-keep'"));
  one.db->connection().run(QStringLiteral("CREATE TRIGGER refuse_totals BEFORE UPDATE OF lena_paisa ON businesses "
                                          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  backup::BackupService local(*one.db, nullptr);
  bool failed = false;
  try {
    await(local.applyRestore(own, owner, {}), 60000);
  } catch (const std::exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p-keep'")), "Changed");
  EXPECT_EQ(outboxRows(one), 0);
}

}  // namespace
}  // namespace qirvane::test
