#pragma once
// A fresh account database per test, a pinned clock and small readers of what a
// write left behind (rows, outbox rows, edit logs).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/wallet_repo.h"
#include "core/util/clock.h"
#include "core/util/payload.h"
#include "support/test_env.h"

namespace qirvane::test {

class MoneyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/money.sqlite"), QStringLiteral("money"));
  }
  void TearDown() override {
    if (db) db->close();
  }

  qint64 count(const QString& sql) {
    auto st = db->connection().prepare(sql);
    const qint64 v = st->step() ? st->i64(0) : 0;
    st->reset();
    return v;
  }
  template <typename... A>
  qint64 count(const QString& sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), sql, args...);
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
  qint64 balanceOf(const QString& walletId) {
    return count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), walletId);
  }
  // Two bank wallets "A" and "B" (ids and names alike) that the money tests pay from.
  void addBankWalletsAB(WalletRepo& wallets) {
    for (const char* id : {"A", "B"}) {
      NewWallet w;
      w.actorUserId = "u";
      w.businessId = "biz";
      w.kind = "bank";
      w.name = id;
      w.id = QString(id);
      wallets.createWallet(w);
    }
  }
  QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 30)); }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  std::unique_ptr<AppDb> db;
};

}  // namespace qirvane::test
