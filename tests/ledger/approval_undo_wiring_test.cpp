// Rejecting a staff member's action through the real ledger and stock
// repositories: the entry, its stock and the balances go back together, a product
// comes back from the trash, and a group whose undo is refused half-way changes
// nothing.
#include "ledger/ledger_fixture.h"

#include "core/repos/approval_repo.h"
#include "core/repos/approval_undo_wiring.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/product_repo.h"
#include "core/repos/stock_ops.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/cost_engine.h"

namespace qirvane::test {
namespace {

// Rejects a staff member's requests through the real repositories and checks that the entry, the
// stock and the khata balance move back together. The fixture wires an ApprovalRepo to ledger and
// stock undo objects that share one database, one stock port and one supplier repository. Each
// test makes its change, writes the matching request row by hand and then calls reject() as the
// owner. Stock starts at 10 units of rice, and the expected figures follow from that.
class RejectThroughRepos : public LedgerFixture {
 protected:
  // The base fixture goes first because everything here is built on its database. Objects are then
  // made in the order they are needed, since later ones receive pointers or references to earlier
  // ones.
  void SetUp() override {
    LedgerFixture::SetUp();
    port = std::make_unique<StockLedgerPort>(*db);
    // Built with the stock port, so that a sale written through entries also moves stock.
    entries = std::make_unique<EntryRepo>(*db, LedgerPorts{&approvals, port.get(), nullptr});
    suppliers = std::make_unique<SupplierRepo>(*db);
    ledgerUndo = std::make_unique<RepoLedgerUndo>(*db, port.get(), suppliers.get());
    stockUndo = std::make_unique<RepoStockUndo>(*db, *suppliers);
    repo = std::make_unique<ApprovalRepo>(*db, ApprovalPorts{ledgerUndo.get(), stockUndo.get(), nullptr});
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
        "VALUES ('bm-o', 'biz', 'owner', 'owner', 0, 0)");
    // The employee who makes the changes holds the rights to add, edit and delete entries and to
    // delete products.
    run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
        "updated_at) VALUES ('bm-m', 'biz', 'm', 'employee', "
        "'{\"add_entry\":\"true\",\"edit_entry\":\"true\",\"delete_entry\":\"true\",\"delete_product\":\"true\"}', 1, 0, 0)");
    run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('rice', 'biz', 'Rice', 0, 0)");
    // Opening stock: 10 units at 150 paisa each, so the value is 1500.
    MovementArgs in;
    in.actorUserId = "owner";
    in.businessId = "biz";
    in.productId = "rice";
    in.reason = "purchase";
    in.qty = 10;
    in.unitCostPaisa = 150;
    in.costValuePaisa = 1500;
    // The movement is written inside a transaction opened here by the caller.
    db->transaction([&] { StockOps(*db).addMovementInTx(in); });
  }
  // Takes the objects down before those they point to: the approval repository first, then the
  // undo objects, then the suppliers and the port, and the database's fixture last.
  void TearDown() override {
    repo.reset();
    stockUndo.reset();
    ledgerUndo.reset();
    entries.reset();
    suppliers.reset();
    port.reset();
    LedgerFixture::TearDown();
  }
  // A credit sale of rice at 400 each by the employee; the entry amount must equal the line total,
  // so 2 units give 800.
  QString sale(const QString& khataId, double qty) {
    auto a = entry("gave", qint64(qty * 400));
    a.khataId = khataId;
    a.actorUserId = "m";
    a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), qty, 400}};
    return add(a);
  }
  // Writes the request straight into the table, without going through the repository. No status is
  // given, so the column's default applies, which the group test reads as pending.
  QString request(const QString& action, const QString& table, const QString& rowId,
                  const std::optional<QString>& undo = std::nullopt) {
    const QString id = uuidV7();
    // A full second passes, because the row stores its times in seconds; two requests thus get
    // different times.
    clock.advance(1000);
    run("INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
        "summary, undo_json, created_at, updated_at) VALUES (?, 'biz', 'm', ?, ?, ?, 'Did it', ?, ?, ?)",
        id, action, table, rowId, undo ? QVariant(*undo) : QVariant(), clock.nowMs() / 1000, clock.nowMs() / 1000);
    return id;
  }
  QString status(const QString& id) {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT status FROM action_approvals WHERE id = ?"), id);
  }
  double stockOf(const QString& product) {
    return query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), product);
  }
  qint64 totalOutbox() { return count("SELECT COUNT(*) FROM outbox"); }

  std::unique_ptr<StockLedgerPort> port;
  std::unique_ptr<SupplierRepo> suppliers;
  std::unique_ptr<RepoLedgerUndo> ledgerUndo;
  std::unique_ptr<RepoStockUndo> stockUndo;
  std::unique_ptr<ApprovalRepo> repo;
};

TEST_F(RejectThroughRepos, RejectingAnEntryAddTakesTheSaleItsStockAndBalanceBack) {
  const QString e = sale("k1", 2);
  ASSERT_DOUBLE_EQ(stockOf("rice"), 8);
  ASSERT_EQ(khataBalance(), 800);
  const QString req = request("entry_add", "entries", e);
  ASSERT_TRUE(repo->reject(req, "owner", std::nullopt));
  EXPECT_EQ(status(req), "rejected");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NOT NULL", e), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL", e), 0);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  // The cost pool is kept apart from the cached stock figure, so both have to return to 10.
  EXPECT_DOUBLE_EQ(readProductCost(db->connection(), "biz", "rice", std::nullopt)->poolQty(), 10);
  EXPECT_EQ(khataBalance(), 0);
  // The undo queued no new request.
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), 1);
}

TEST_F(RejectThroughRepos, RejectingAProductTrashBringsTheProductBack) {
  ProductRepo(*db).moveToTrash("rice", "m");
  ASSERT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'rice' AND deleted_at IS NOT NULL"), 1);
  const QString req = request("product_delete", "products", "rice");
  ASSERT_TRUE(repo->reject(req, "owner", std::nullopt));
  EXPECT_EQ(status(req), "rejected");
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'rice' AND deleted_at IS NULL"), 1);
  // Trashing and restoring the product leaves its 10 units as they were.
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
}

TEST_F(RejectThroughRepos, RejectingAnEditWhoseEntryIsGoneCompletes) {
  const QString e = sale("k1", 2);
  const QString req = request("entry_edit", "entries", e, QStringLiteral(R"({"amount_paisa":500})"));
  // The entry went for good meanwhile (a pull removed it): nothing is left to put back.
  run("DELETE FROM sale_items WHERE entry_id = ?", e);
  run("DELETE FROM entries WHERE id = ?", e);
  // A missing entry does not count as a refusal; otherwise this request could never leave the
  // pending state.
  EXPECT_TRUE(repo->reject(req, "owner", std::nullopt));
  EXPECT_EQ(status(req), "rejected");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ?", e), 0) << "nothing written back";
}

TEST_F(RejectThroughRepos, AGroupWhoseUndoIsRefusedHalfWayChangesNothing) {
  party("p2", "Bilal");
  khata("k2", "p2", 8);
  const QString e1 = sale("k1", 2);
  const QString e2 = sale("k2", 3);
  clock.advance(60 * 1000);
  ASSERT_EQ(entries->moveToTrash(e1, "m"), LedgerResult::Written);
  ASSERT_EQ(entries->moveToTrash(e2, "m"), LedgerResult::Written);
  // The sales took 2 and 3 units, leaving 5, and trashing both entries brought the stock back to
  // 10.
  ASSERT_DOUBLE_EQ(stockOf("rice"), 10);
  // The second khata is closed meanwhile: its entry cannot come back.
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k2'");
  // The same bulk tag on both requests ties them together, so rejecting one decides the other as
  // well.
  const QString bulk = R"({"bulk":"b7"})";
  const QString a = request("entry_delete", "entries", e1, bulk);
  const QString b = request("entry_delete", "entries", e2, bulk);
  // Taken after the setup, so that a row queued by the refused attempt would show as a difference.
  const qint64 outboxBefore = totalOutbox();

  // The entry on k1 could come back by itself, but k2 is closed. The checks below make sure no
  // part of the first undo survives: both requests, both entries, the stock movements, the balance
  // and the outbox stay as they were.
  EXPECT_FALSE(repo->reject(b, "owner", std::nullopt));
  EXPECT_EQ(status(a), "pending");
  EXPECT_EQ(status(b), "pending");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'sale' AND deleted_at IS NULL"), 0);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  EXPECT_EQ(khataBalance(), 0);
  EXPECT_EQ(totalOutbox(), outboxBefore);

  // Once the khata is open again both come back, with their stock.
  run("UPDATE khatas SET status = 'open' WHERE id = 'k2'");
  // The refused attempt left both requests pending, so the same call can be repeated.
  EXPECT_TRUE(repo->reject(b, "owner", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"), 2);
  // Both sales count again: 10 - 2 - 3 = 5.
  EXPECT_DOUBLE_EQ(stockOf("rice"), 5);
  // Only the 800 of the first sale; the 1200 of the second belongs to k2.
  EXPECT_EQ(khataBalance(), 800);
}

}  // namespace
}  // namespace qirvane::test
