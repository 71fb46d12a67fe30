// Deleting a business, resetting its data and wiping synchronised data: exactly the
// listed rows go, in one transaction, announced on the UI thread.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <set>

#include "core/db/app_db.h"
#include "core/db/bulk_delete.h"
#include "core/db/migrations.h"
#include "core/db/schema/registry.h"
#include "support/await.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Two businesses; the first id holds LIKE wildcards, so a pattern match on it would
// also hit the second.
const QString kA = QStringLiteral("b%");
const QString kB = QStringLiteral("b2");

// The tables that keep a deleted business's rows.
const std::set<QString> kKeptOnDelete{QStringLiteral("deleted_rows"), QStringLiteral("home_snoozes")};
const std::set<QString> kSetupTables{QStringLiteral("member_tag_assignments"), QStringLiteral("customer_visibility_settings"),
                                     QStringLiteral("custom_field_defs"), QStringLiteral("payment_methods"), QStringLiteral("tags"),
                                     QStringLiteral("khata_groups"), QStringLiteral("sections"), QStringLiteral("agreement_templates"),
                                     QStringLiteral("notifications"), QStringLiteral("business_members")};

class Bulk : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/bulk.sqlite"), QStringLiteral("bulk"));
    db->transaction([&] {
      for (const QString& biz : {kA, kB}) seedBusiness(biz);
      auto& c = db->connection();
      for (const char* payload : {R"({"id":"x1","business_id":"b%"})", R"({"id":"x2","business_id":"b2"})", "not json",
                                  R"({"id":"x3","note":"\"business_id\":\"b%\""})"})
        c.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('tags', 'x', ?)"), QString::fromUtf8(payload));
      for (const QString& biz : {kA, kB})
        c.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('businesses', ?, '{}')"), biz);
      db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral(R"([{"id":"s1"},{"id":""},3,{"id":5},{"id":"s1"}])"));
      db->setSetting(QStringLiteral("products.razerNudge.v1:") + kA, QStringLiteral("1"));
      db->setSetting(QStringLiteral("products.razer.units.v1:s1"), QStringLiteral("u"));
      db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kB, QStringLiteral("[]"));
      db->setSetting(QStringLiteral("products.other"), QStringLiteral("keep"));
      db->setSetting(QStringLiteral("active_business_id"), kA);
      db->setSetting(QStringLiteral("sync_biz_complete_v1"), QStringLiteral("[]"));
      db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("{}"));
      db->setSetting(QStringLiteral("last_user_id"), QStringLiteral("u1"));
      c.run(QStringLiteral("INSERT INTO sync_refusals (table_name, row_id, payload_json, error) VALUES ('t', 'r', '{}', 'e')"));
      db->setCursor(QStringLiteral("parties"), QDateTime::currentDateTime());
    });
  }

  // One row in every described table with a business column, and the business row.
  void seedBusiness(const QString& biz) {
    auto& c = db->connection();
    for (const auto* t : schema::tables()) {
      const bool owned = t->column("business_id") != nullptr;
      const bool isBusiness = std::string_view(t->sqlName) == "businesses";
      if (!owned && !isBusiness) continue;
      QStringList cols, marks;
      std::vector<QVariant> values;
      for (const auto& col : t->columns) {
        const QString name = QString::fromLatin1(col.sqlName);
        QVariant v;
        if (name == QStringLiteral("business_id") || (isBusiness && name == QStringLiteral("id"))) v = biz;
        else if (name == QStringLiteral("id")) v = biz + QLatin1Char('-') + QString::fromLatin1(t->sqlName);
        else if (name == QStringLiteral("lena_paisa") || name == QStringLiteral("dena_paisa")) v = qint64(700);
        else if (col.requiredOnInsert() || col.primaryKey) v = col.kind == schema::Kind::Text ? QVariant(biz + name) : QVariant(qint64(0));
        else continue;
        cols << QLatin1Char('"') + name + QLatin1Char('"');
        marks << QStringLiteral("?");
        values.push_back(v);
      }
      auto s = c.prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(QString::fromLatin1(t->sqlName), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
      for (size_t i = 0; i < values.size(); ++i) s.bind(int(i) + 1, values[i]);
      s.run();
    }
  }

  qint64 count(const QString& sqlText, const QString& arg = {}) {
    auto s = db->connection().prepareUncached(sqlText);
    if (!arg.isNull()) s.bind(1, arg);
    s.step();
    return s.i64(0);
  }
  qint64 rowsOf(const char* table, const QString& biz) {
    return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2 = ?")
                     .arg(QLatin1String(table), std::string_view(table) == "businesses" ? QStringLiteral("id") : QStringLiteral("business_id")),
                 biz);
  }
  std::set<QString> outboxPayloads() {
    std::set<QString> out;
    auto s = db->connection().prepareUncached(QStringLiteral("SELECT table_name || ':' || row_id || ':' || payload_json FROM outbox"));
    while (s.step()) out.insert(s.text(0));
    return out;
  }
  bool hasSetting(const QString& key) { return db->getSetting(key).has_value(); }

  std::unique_ptr<AppDb> db;
  QObject ctx;
};

TEST_F(Bulk, StockCountSessionIds) {
  // The seeded draft row of each business carries the session id "<business>session_id".
  const QStringList fromDrafts = isSchemaTable(QStringLiteral("stock_count_drafts")) ? QStringList{kA + QStringLiteral("session_id")} : QStringList{};
  EXPECT_EQ(db->razerSessionIdsOf(kA), QStringList{QStringLiteral("s1")} + fromDrafts);
  if (!fromDrafts.isEmpty()) {
    // A session id both listed and drafted yields one id.
    db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral(R"([{"id":"%1"}])").arg(fromDrafts.front()));
    EXPECT_EQ(db->razerSessionIdsOf(kA), fromDrafts);
  }
  db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral("{not json"));
  EXPECT_EQ(db->razerSessionIdsOf(kA), fromDrafts) << "unreadable settings give no ids; the drafts still count";
  EXPECT_TRUE(db->razerSessionIdsOf(QStringLiteral("none")).isEmpty());
}

TEST_F(Bulk, DeleteBusinessRemovesExactlyItsRowsAndAnnouncesThem) {
  auto parties = db->watch<qint64>([this] { return count(QStringLiteral("SELECT COUNT(*) FROM parties")); });
  std::vector<qint64> seen;
  parties->listen(&ctx, [&](const qint64& n) { seen.push_back(n); });

  test::await(db->deleteBusinessLocal(kA));

  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    if (!t->column("business_id") && name != QStringLiteral("businesses")) continue;
    EXPECT_EQ(rowsOf(t->sqlName, kA), kKeptOnDelete.count(name) ? 1 : 0) << t->sqlName;
    EXPECT_EQ(rowsOf(t->sqlName, kB), 1) << t->sqlName;
  }
  const std::set<QString> wantOutbox{QStringLiteral(R"(tags:x:{"id":"x2","business_id":"b2"})"), QStringLiteral("tags:x:not json"),
                                     QStringLiteral(R"(tags:x:{"id":"x3","note":"\"business_id\":\"b%\""})"),
                                     QStringLiteral("businesses:b2:{}")};
  EXPECT_EQ(outboxPayloads(), wantOutbox);
  EXPECT_FALSE(hasSetting(QStringLiteral("products.razer.sessions.v1:") + kA));
  EXPECT_FALSE(hasSetting(QStringLiteral("products.razerNudge.v1:") + kA));
  EXPECT_FALSE(hasSetting(QStringLiteral("products.razer.units.v1:s1")));
  EXPECT_TRUE(hasSetting(QStringLiteral("products.razer.sessions.v1:") + kB));
  EXPECT_EQ(db->getSetting(QStringLiteral("active_business_id")), std::optional<QString>(kA)) << "the caller picks another";

  for (int i = 0; i < 5 && seen.size() < 2; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<qint64>{2, 1})) << "watched reads hear of the job's tables";
}

TEST_F(Bulk, ResetKeepsTheBusinessItsTeamAndSetupLists) {
  test::await(db->resetBusinessDataLocal(kA));
  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    if (!t->column("business_id")) continue;
    const bool kept = kKeptOnDelete.count(name) || kSetupTables.count(name);
    EXPECT_EQ(rowsOf(t->sqlName, kA), kept ? 1 : 0) << t->sqlName;
    EXPECT_EQ(rowsOf(t->sqlName, kB), 1) << t->sqlName;
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ? AND lena_paisa = 0 AND dena_paisa = 0"), kA), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = 'b2' AND lena_paisa = 700")), 1);
  const std::set<QString> wantOutbox{QStringLiteral(R"(tags:x:{"id":"x2","business_id":"b2"})"), QStringLiteral("tags:x:not json"),
                                     QStringLiteral(R"(tags:x:{"id":"x3","note":"\"business_id\":\"b%\""})"),
                                     QStringLiteral("businesses:b%:{}"), QStringLiteral("businesses:b2:{}")};
  EXPECT_EQ(outboxPayloads(), wantOutbox);
}

TEST_F(Bulk, WipeEmptiesSyncedDataAndKeepsDeviceSettings) {
  test::await(db->wipeSyncedData());
  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    const bool kept = name == QStringLiteral("home_snoozes") || name == QStringLiteral("doc_gen_consumed") ||
                      name == QStringLiteral("app_settings");
    if (kept) continue;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name)), 0) << t->sqlName;
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM home_snoozes")), 2);
  for (const char* gone : {"sync_biz_complete_v1", "resume_last_place", "products.razer.units.v1:s1", "products.razer.sessions.v1:b2"})
    EXPECT_FALSE(hasSetting(QLatin1String(gone))) << gone;
  for (const char* kept : {"products.other", "products.razerNudge.v1:b%", "last_user_id", "active_business_id", "whats_new_last_seen_version"})
    EXPECT_TRUE(hasSetting(QLatin1String(kept))) << kept;
}

TEST_F(Bulk, WipeInsideAFailingTransactionLeavesNothingAndAFailedDeleteChangesNothing) {
  const auto before = outboxPayloads();
  EXPECT_THROW(db->transaction([&] {
    bulk::wipeSyncedData(db->connection());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    throw std::runtime_error("restore failed");
  }), std::runtime_error);
  EXPECT_EQ(outboxPayloads(), before);
  EXPECT_EQ(rowsOf("parties", kA), 1);

  db->connection().exec(QStringLiteral("CREATE TRIGGER keep_business BEFORE DELETE ON businesses BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_THROW(test::await(db->deleteBusinessLocal(kA)), std::exception);
  EXPECT_EQ(rowsOf("parties", kA), 1);
  EXPECT_EQ(rowsOf("businesses", kA), 1);
  EXPECT_EQ(outboxPayloads(), before);
  EXPECT_TRUE(hasSetting(QStringLiteral("products.razer.units.v1:s1")));
}

}  // namespace
