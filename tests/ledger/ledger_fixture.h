/*
 * Gives each test a database file seeded with plain SQL and an entry repository wired to two
 * recording ports. An entry helper fills in usual arguments, add() sends them through the
 * repository, and what follows can be checked in two places: in the tables through count() and its
 * relatives, and in the lists the ports keep in memory. Setup fixes the time zone first, then
 * opens the database, then builds the stock port, the ports struct and the repository, as each
 * needs the one before. Teardown releases the repository before closing the database.
 */
#pragma once
// A shop with one customer, one khata and three wallets (cash, bank, mobile), a
// pinned clock and time zone, a stock port that writes plain movement rows and
// records what it was asked, and an approval queue that records its offers.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/approval_seam.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "support/test_env.h"

namespace qirvane::test {

// An offer ends up in this list and nowhere else; no request row is written, so tests that need a
// real pending request must use another queue.
struct RecordingApprovals : ApprovalQueue {
  QList<ApprovalOffer> offers;
  void maybeQueueApproval(const ApprovalOffer& o) override { offers << o; }
};

// Movements as plain rows (no caches, no costs): enough to see what the ledger asked.
struct PlainStockPort : LedgerStockPort {
  // Holds a reference, so the database object has to outlive the port.
  explicit PlainStockPort(AppDb& db) : db(db) {}
  AppDb& db;
  QList<StockMove> moves;
  QStringList sold;  // lot ids marked sold
  QStringList inStock;  // lot ids a quote finds
  // The request is remembered as it came, then stored under a fresh id that is returned to the
  // caller. The product's cached stock is not touched.
  std::optional<QString> addMovementInTx(const StockMove& m) override {
    moves << m;
    const QString id = uuidV7();
    db.connection().run(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, "
                                       "sale_item_id, transfer_pair_id, note, unit_cost_paisa, cost_value_paisa, created_at, "
                                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                        id, m.businessId, m.productId, m.qty, m.reason, m.entryId, m.saleItemId, m.transferPairId, m.note,
                        m.unitCostPaisa, m.costValuePaisa);
    return id;
  }
  // Removal stamps the live rows of the entry, and restoring clears just the rows with that same
  // stamp. A movement removed at 100 therefore stays removed when a removal made at 200 is undone.
  // The stamp is read in both directions, so the caller must always pass one.
  void reverseEntryMovements(const QString& entryId, const QString&, bool restore,
                             const std::optional<QDateTime>& stamp) override {
    if (restore)
      db.connection().run(QStringLiteral("UPDATE stock_movements SET deleted_at = NULL WHERE entry_id = ? AND deleted_at = ?"),
                          entryId, toUnixSeconds(*stamp));
    else
      db.connection().run(QStringLiteral("UPDATE stock_movements SET deleted_at = ? WHERE entry_id = ? AND deleted_at IS NULL"),
                          toUnixSeconds(*stamp), entryId);
  }
  void reverseMovementGroup(const QString&, const QString& column, bool restore, const std::optional<QDateTime>& stamp,
                            const QString& value) override {
    // The SQL below is fixed to this column, so a request for any other has to show up as a
    // failure.
    EXPECT_EQ(column, QStringLiteral("transfer_pair_id"));
    if (restore)
      db.connection().run(QStringLiteral("UPDATE stock_movements SET deleted_at = NULL WHERE transfer_pair_id = ? AND deleted_at = ?"),
                          value, toUnixSeconds(*stamp));
    else
      db.connection().run(QStringLiteral("UPDATE stock_movements SET deleted_at = ? WHERE transfer_pair_id = ? AND deleted_at IS NULL"),
                          toUnixSeconds(*stamp), value);
  }
  void reverseMovementsByIds(const QString&, const QStringList& ids, bool restore,
                             const std::optional<QDateTime>& stamp) override {
    for (const auto& id : ids)
      db.connection().run(restore ? QStringLiteral("UPDATE stock_movements SET deleted_at = NULL WHERE id = ?")
                                  : QStringLiteral("UPDATE stock_movements SET deleted_at = ? WHERE id = ?"),
                          toUnixSeconds(*stamp), id);
  }
  // Ids not listed in inStock are silently left out, so a caller learns of a missing lot by
  // comparing the returned ids with those it asked for.
  LotQuote quoteUnits(const QString&, const QStringList& lotIds, const QString&, const std::optional<QString>&) override {
    LotQuote q;
    for (const auto& id : lotIds)
      if (inStock.contains(id)) q.lotIds << id;
    // Each lot costs a flat 1000. Two found out of three asked give a total of 2000 and an average
    // of 1000; none found gives 0 and no average.
    q.totalCostPaisa = 1000 * q.lotIds.size();
    q.avgCostPaisa = q.lotIds.isEmpty() ? std::nullopt : std::optional<qint64>(1000);
    return q;
  }
  // Just notes the ids. The lots stay in inStock, so a later quote still finds them.
  void sellUnits(const QString&, const QString&, const QStringList& lotIds, const QString&,
                 const std::optional<QString>&) override {
    sold << lotIds;
  }
};

class LedgerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    // The C library picks up the changed TZ variable here. Local dates used by the tests, such as
    // midnight of an entry's day, depend on it.
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/ledger.sqlite"), QStringLiteral("ledger"));
    stock = std::make_unique<PlainStockPort>(*db);
    // The third port is left null. The stock port is passed as a raw pointer and stays owned by
    // the fixture.
    ports = {&approvals, stock.get(), nullptr};
    entries = std::make_unique<EntryRepo>(*db, ports);
    run("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'owner', 'Shop', 0, 0)");
    party("p1", "Ali");
    khata("k1", "p1", 7);
    wallet("cash", "Cash", true);
    wallet("bank", "Bank", false);
    wallet("mobile", "Mobile", false);
  }
  void TearDown() override {
    entries.reset();
    // The database may be missing if setup stopped early, because teardown runs even then.
    if (db) db->close();
  }

  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  qint64 count(const char* sql, const A&... args) {
    // Reads any single integer, not just counts; the balance helpers use it for a column value.
    return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql), args...);
  }
  void party(const QString& id, const QString& name, const std::optional<QString>& linkedUser = std::nullopt) {
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
        "VALUES (?, 'biz', 'customer', ?, ?, 0, 0)",
        id, name, linkedUser);
  }
  // The khata is marked as having all its entries on this device.
  void khata(const QString& id, const QString& partyId, qint64 no) {
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, 1, 0, 0, 0)",
        id, partyId, no);
  }
  // The kind is "bank" for all wallets, cash included; is_cash_default alone tells the cash wallet
  // apart.
  void wallet(const QString& id, const QString& name, bool cash) {
    run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
        "VALUES (?, 'biz', 'bank', ?, ?, 0, 0)",
        id, name, cash);
  }
  qint64 outbox(const QString& table) {
    return count("SELECT COUNT(*) FROM outbox WHERE table_name = ?", table);
  }
  qint64 khataBalance(const QString& id = QStringLiteral("k1")) { return count("SELECT balance_paisa FROM khatas WHERE id = ?", id); }
  qint64 walletBalance(const QString& id) { return count("SELECT balance_paisa FROM wallets WHERE id = ?", id); }
  qint64 liveLegs(const QString& entryId) {
    return count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL", entryId);
  }

  // The date is 10:00 shop time, seven hours before the pinned clock, on the same day. Without
  // legs the entry names no wallet.
  AddEntryArgs entry(const QString& type, qint64 amount, std::optional<QList<WalletLeg>> legs = std::nullopt) {
    AddEntryArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.amountPaisa = amount;
    a.businessId = QStringLiteral("biz");
    a.sourceDeviceId = QStringLiteral("dev1");
    a.date = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    a.khataId = QStringLiteral("k1");
    a.type = type;
    a.legs = std::move(legs);
    return a;
  }
  // A failed write is reported but does not stop the test, and the empty id returned then matches
  // no row in later checks.
  QString add(const AddEntryArgs& a) {
    const AddEntryResult r = entries->addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }

  // 12:00 UTC is 17:00 in Karachi, so it is 5 March in both zones. Being declared first, the clock
  // is in force before setup and is released after the other members.
  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  // Declared before the stock port and the repository, which refer to it, so it is destroyed after
  // them.
  std::unique_ptr<AppDb> db;
  RecordingApprovals approvals;
  std::unique_ptr<PlainStockPort> stock;
  LedgerPorts ports;
  std::unique_ptr<EntryRepo> entries;
};

}  // namespace qirvane::test
