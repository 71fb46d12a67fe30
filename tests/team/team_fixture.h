#pragma once
// A fresh account database per test with one business ("biz", owner "o") and one
// team member ("m"), a pinned clock, and small readers of what a write left behind.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/auth/permissions.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/payload.h"
#include "support/test_env.h"

namespace qirvane::test {

class TeamFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/team.sqlite"), QStringLiteral("team"));
    run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'o', 0, 0)");
    run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('other', 'Else', 'x', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
        "VALUES ('bm-o', 'biz', 'o', 'owner', 0, 0)");
    member("{}");
  }
  void TearDown() override {
    if (db) db->close();
  }
  // The team member's approvals (and any rights named): a member holds every right the
  // JSON does not name, so that what he does is written and only his approvals are asked.
  void member(const QString& permissionsJson, bool active = true) {
    const QJsonDocument doc = QJsonDocument::fromJson(permissionsJson.toUtf8());
    QString json = permissionsJson;
    if (doc.isObject()) {
      QJsonObject perms = doc.object();
      for (const QString& k : kAllPermKeys())
        if (!perms.contains(k)) perms.insert(k, QStringLiteral("true"));
      json = QString::fromUtf8(QJsonDocument(perms).toJson(QJsonDocument::Compact));
    }
    db->connection().run(
        "INSERT OR REPLACE INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
        "created_at, updated_at) VALUES ('bm-m', 'biz', 'm', 'employee', ?, ?, 0, 0)",
        json, qint64(active ? 1 : 0));
  }
  void run(const QString& sql) { db->connection().run(sql); }
  template <typename... A>
  void run(const QString& sql, const A&... args) {
    db->connection().run(sql, args...);
  }
  template <typename... A>
  qint64 count(const QString& sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), sql, args...);
  }
  template <typename... A>
  QString text(const QString& sql, const A&... args) {
    return query::scalar<QString>(db->connection(), sql, args...);
  }
  qint64 outboxRows(const QString& table) {
    return count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = ?"), table);
  }
  qint64 totalOutbox() { return count(QStringLiteral("SELECT COUNT(*) FROM outbox")); }
  Payload lastOutbox(const QString& table) {
    return Payload::parse(query::scalar<QString>(
        db->connection(), QStringLiteral("SELECT payload_json FROM outbox WHERE table_name = ? ORDER BY seq DESC LIMIT 1"),
        table));
  }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  std::unique_ptr<AppDb> db;
};

}  // namespace qirvane::test
