/*
 * Adds a fixed clock, the owner's mode and row-writing helpers to the wallet fixture. The helpers
 * insert with plain SQL, and screens learn of new rows through an announcement: staff() and
 * asEmployee() make it themselves, while log() leaves it to announceLogs(), so several rows can go
 * in before one refresh. Tear-down waits for background reads first, then lets go of the clock,
 * then tears down the base.
 */
#pragma once
// The wallet screens' account (business "biz", user "u1") in the owner's mode, with a
// pinned clock (Wednesday 11 June 2025, 12:00 in Karachi) and helpers that write
// edit-log rows, staff members and approval requests.
#include "wallets/wallet_fixture.h"

#include <QListView>
#include <QTest>

#include "core/account/app_mode.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "support/background_reads.h"

namespace qirvane::test {

using namespace Qt::StringLiterals;

class HistoryFixture : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // With today fixed at 11 June, at(10, 9) is yesterday at 09:00.
    clock_.setNow(QDateTime(QDate(2025, 6, 11), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
  void TearDown() override {
    // Reads still running could use the clock and the database, so they finish before either goes
    // away.
    waitReads();
    Clock::setCurrent(nullptr);
    WalletFixture::TearDown();
  }
  static void waitReads() {
    EXPECT_TRUE(test::settleBackgroundReads());
    settle();
  }
  // One edit-log row at a local time.
  QString log(const QString& table, const QString& action, const std::optional<QString>& before,
              const std::optional<QString>& after, const QDateTime& at, const QString& actor = u"u1"_s,
              const QString& rowId = QString(), const std::optional<QString>& entryId = std::nullopt) {
    // Also serves as the row id when none is given, and is returned so that a test can read the
    // row back.
    const QString id = uuidV7();
    db->connection().run(u"INSERT INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, "
                         "before_json, after_json, at, client_created_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         id, table, rowId.isEmpty() ? id : rowId, entryId ? QVariant(*entryId) : QVariant(), actor, action,
                         before ? QVariant(*before) : QVariant(), after ? QVariant(*after) : QVariant(),
                         at.toSecsSinceEpoch(), at.toSecsSinceEpoch());
    return id;
  }
  void announceLogs() { db->announce({u"edit_logs"_s}); }
  QDateTime at(int day, int h, int m = 0) { return QDateTime(QDate(2025, 6, day), QTime(h, m), Qt::LocalTime); }
  // Makes u1 a staff member of "biz" with these permissions, in the employee mode.
  void asEmployee(const QString& permsJson) {
    db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                         "created_at, updated_at) VALUES ('me', 'biz', 'u1', 'employee', ?, 1, 0, 0)"_s,
                         permsJson);
    db->announce({u"business_members"_s});
    // The mode changes after the membership row is in place and announced.
    container->read(appModeProvider).set(appmode::kEmployee);
    settle();
  }
  void staff(const QString& userId, const QString& name) {
    // The name is placed into the JSON as it stands, so use names without quotes or backslashes.
    db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                         "created_at, updated_at) VALUES (?, 'biz', ?, 'employee', ?, 1, 0, 0)"_s,
                         u"m-"_s + userId, userId, u"{\"_name\":\""_s + name + u"\"}"_s);
    db->announce({u"business_members"_s});
  }
  VirtualTime clock_;
};

}  // namespace qirvane::test
