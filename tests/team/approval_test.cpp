// Approval requests, decisions, the undo of every catalogue action, the collapse
// rules and the document gate.
#include "team_fixture.h"

#include <QSet>

#include "core/db/queries/social_queries.h"
#include "core/repos/approval_repo.h"
#include "core/repos/call_repo.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/tag_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

// Ledger and stock ports that record each call and make its effect on the rows the
// approval side reads (the trash marks), so that a rolled-back rejection shows.
class FakePorts : public LedgerUndoPort, public StockUndoPort {
 public:
  // Keeps only a reference, so the database must outlive this object. In the fixture the base
  // class owns the database, and the ports, held by the derived class, are destroyed before it.
  explicit FakePorts(AppDb& db) : db_(db) {}
  // Entries have the form "name:id" and stand in the order of the calls. A refused call is listed
  // as well, because call() appends before it looks at the refusal set.
  QStringList calls;
  QSet<QString> refuse;  // ids whose restore or edit is refused

  // Writes the trash mark on the same connection the approval repo uses, so rolling back the
  // surrounding transaction takes the mark back too. The result is true whether or not a row
  // matched, which lets it stand last in an && chain after call().
  bool mark(const char* table, const QString& id, bool deleted) {
    // A table name cannot be a bound parameter, so it is put into the text; the id is bound. A
    // trashed row gets deleted_at = 1, a restored one NULL.
    db_.connection().run(QStringLiteral("UPDATE %1 SET deleted_at = %2 WHERE id = ?")
                             .arg(QLatin1String(table), deleted ? QStringLiteral("1") : QStringLiteral("NULL")),
                         id);
    return true;
  }
  // Records first and then answers whether the operation is accepted. A false result stops the &&
  // chains below before mark() runs, so a refused row keeps its state. The refusal set is compared
  // with the whole id text given here, which for group calls is "g1/k1" and not "g1".
  bool call(const QString& what, const QString& id) {
    calls.append(what + ":" + id);
    return !refuse.contains(id);
  }
  bool trashEntry(const QString& id, const QString&) override { return call("trashEntry", id) && mark("entries", id, true); }
  bool restoreEntry(const QString& id, const QString&) override {
    return call("restoreEntry", id) && mark("entries", id, false);
  }
  // Recorded under names of its own, so a test can tell this way of setting the mark from
  // trashEntry and restoreEntry, although the effect on the row is the same.
  bool setEntryDeleted(const QString& id, const QString&, bool deleted) override {
    return call(deleted ? "settleTrash" : "settleRestore", id) && mark("entries", id, deleted);
  }
  // The entries row is left as it is; only the amount is kept, so a test must look at
  // lastEntryAmount to see which values the undo passed on.
  bool editEntryBack(const QString& id, const QString&, const EntryEditBack& back) override {
    lastEntryAmount = back.amountPaisa;
    return call("editEntry", id);
  }
  // The void operations cannot report a refusal. With the id in the refusal set, the only sign is
  // that the row stays unmarked while the call is still listed.
  void trashKhata(const QString& id, const QString&) override { call("trashKhata", id) && mark("khatas", id, true); }
  void restoreKhata(const QString& id, const QString&) override { call("restoreKhata", id) && mark("khatas", id, false); }
  void trashParty(const QString& id, const QString&) override { call("trashParty", id) && mark("parties", id, true); }
  void restoreParty(const QString& id, const QString&) override { call("restoreParty", id) && mark("parties", id, false); }
  // The group and its khatas become one text, such as "addKhatas:g1/k1"; several khatas are joined
  // with commas in the order given. No membership row is written.
  void addKhatasToGroup(const QString&, const QString& g, const QString&, const QStringList& k) override {
    call("addKhatas", g + "/" + k.join(','));
  }
  void removeKhatasFromGroup(const QString& g, const QStringList& k, const QString&) override {
    call("removeKhatas", g + "/" + k.join(','));
  }
  // The comma operator records the call, drops its answer and returns 0. The stored balance is not
  // touched, so a test can tell a requested recomputation from a balance that was written
  // directly.
  qint64 recomputeKhata(const QString& id) override { return call("recomputeKhata", id), 0; }
  qint64 recomputeParty(const QString& id, const QString&) override { return call("recomputeParty", id), 0; }
  void trashProduct(const QString& id, const QString&) override { call("trashProduct", id) && mark("products", id, true); }
  void restoreProduct(const QString& id, const QString&) override {
    call("restoreProduct", id) && mark("products", id, false);
  }
  // The stock reversals only leave a trace in the call list; the stock_movements rows stay
  // unchanged. A later case can therefore use the same movement again.
  void reverseByCountId(const QString& id, const QString&) override { call("reverseCount", id); }
  void reverseMovementsByIds(const QString&, const QStringList& ids) override { call("reverseMovements", ids.join(',')); }
  void trashTransferLeg(const QString&, const QString& id) override { call("trashTransfer", id); }
  void trashPurchase(const QString& id, const QString&) override { call("trashPurchase", id); }
  bool restorePurchase(const QString& id, const QString&) override { return call("restorePurchase", id); }
  void trashPayment(const QString& id, const QString&) override { call("trashPayment", id); }
  bool restorePayment(const QString& id, const QString&) override { return call("restorePayment", id); }
  // Shows the target supplier after ">", as in "moveBill:bill1>s9". A bill moved to no supplier is
  // listed with "market" in that place.
  bool changePurchaseSupplier(const QString& id, const QString&, const std::optional<QString>& s) override {
    return call("moveBill", id + ">" + s.value_or("market"));
  }
  bool editPurchaseBack(const QString& id, const QString&, const PurchaseEditBack&) override {
    return call("editPurchase", id);
  }
  bool editPaymentBack(const QString& id, const QString&, const PaymentEditBack&) override {
    return call("editPayment", id);
  }
  // Starts at -1 to stand apart from the amounts the tests use. Clearing the call list does not
  // reset it, so it holds the amount of the latest entry edit for the life of the fixture.
  qint64 lastEntryAmount = -1;

 private:
  AppDb& db_;
};

// Sets an approval repo on top of recording ports. Requests are mostly inserted as plain rows, so
// a test can also give the repo combinations of action, table and undo text that its own queueing
// would not write.
class ApprovalTest : public test::TeamFixture {
 protected:
  // The base set-up has to run first, since the ports and the repo both take the database from it.
  // One object serves as ledger and stock port, which puts the calls of both kinds into a single
  // ordered list.
  void SetUp() override {
    TeamFixture::SetUp();
    ports = std::make_unique<FakePorts>(*db);
    repo = std::make_unique<ApprovalRepo>(*db, ApprovalPorts{ports.get(), ports.get(), nullptr});
  }
  // A pending request as it would arrive through sync.
  QString request(const QString& action, const QString& table, const QString& rowId,
                  const std::optional<QString>& undo = std::nullopt, const QString& business = "biz") {
    // The status is left out of the insert and comes from the column default, which the tests read
    // as "pending". The requesting member is always 'm', and an absent undo text is stored as
    // NULL.
    const QString id = uuidV7();
    // Created times are stored in whole seconds (nowMs() / 1000). Moving the clock before each
    // insert gives requests made in a row different times, so a group has a clear oldest and
    // newest.
    clock.advance(1000);
    run("INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
        "summary, undo_json, created_at, updated_at) VALUES (?, ?, 'm', ?, ?, ?, 'Did it', ?, ?, ?)",
        id, business, action, table, rowId, undo ? QVariant(*undo) : QVariant(), clock.nowMs() / 1000,
        clock.nowMs() / 1000);
    return id;
  }
  QString status(const QString& id) { return text("SELECT status FROM action_approvals WHERE id = ?", id); }
  // A trashed entry is one whose deleted_at is not NULL; the value 1 is just a mark. The amount is
  // fixed at 100, so an undo that passes on another amount is recognisable.
  void entry(const QString& id, bool trashed = false, const QString& business = "biz") {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
        "deleted_at) VALUES (?, ?, 'k', 'given', 100, 0, 0, 0, ?)",
        id, business, trashed ? QVariant(1) : QVariant());
  }
  // The repo holds raw pointers to the ports. Members are destroyed in reverse order of
  // declaration, so the ports must stay declared before the repo to outlive it.
  std::unique_ptr<FakePorts> ports;
  std::unique_ptr<ApprovalRepo> repo;
};

// The permission counts only as the JSON text "true"; the boolean true queues nothing, and neither
// does a list instead of an object. Some actions look under another key: stock_in_plain follows
// approve_supplier_purchase_add, so approve_stock_in_plain has no effect on it.
TEST_F(ApprovalTest, RequestIsWrittenOnlyForTheTextTrueOfAnActiveMember) {
  struct Case {
    const char* permissions;
    bool active;
    const char* user;
    const char* action;
    bool expected;
  };
  const Case cases[] = {
      {R"({"approve_expense_add":"true"})", true, "m", "expense_add", true},
      {R"({"approve_expense_add":true})", true, "m", "expense_add", false},
      {R"({"approve_expense_add":"false"})", true, "m", "expense_add", false},
      {R"({"approve_expense_add":"true"})", false, "m", "expense_add", false},
      {R"({"approve_expense_add":"true"})", true, "o", "expense_add", false},
      {R"(["approve_expense_add"])", true, "m", "expense_add", false},
      {R"({"approve_supplier_purchase_add":"true"})", true, "m", "stock_in_plain", true},
      {R"({"approve_stock_in_plain":"true"})", true, "m", "stock_in_plain", false},
      {R"({"approve_group_customer":"true"})", true, "m", "group_customer_remove", true},
  };
  for (const auto& c : cases) {
    // Starts every case with an empty table, so the count of 0 or 1 below belongs to this case
    // alone.
    run("DELETE FROM action_approvals");
    member(c.permissions, c.active);
    db->transaction([&] {
      // The target table is "expenses" in every case, even for the stock and group actions.
      // Whether a request is written therefore hangs on the user, the activity and the permission
      // key, not on the table.
      repo->maybeQueueApproval({c.user, "biz", c.action, "expenses", "x1", "Sum", Payload().set("k", "v")});
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), c.expected ? 1 : 0) << c.permissions << c.user << c.action;
  }
  // The last case is one that writes a request, so the newest outbox row is its request. A new
  // request goes out as pending, with equal created and updated times.
  const Payload sent = lastOutbox("action_approvals");
  EXPECT_EQ(sent.str("status"), "pending");
  EXPECT_EQ(sent.str("created_at"), sent.str("updated_at"));
  EXPECT_EQ(sent.str("employee_id"), "m");
}

// For group actions the key drops the "_remove" ending, so one permission covers more than one
// action, whereas entry_edit keeps its full name. Document kinds are folded in the same way:
// statement_person is governed by approve_doc_statement, and statement_wallets by a separate key.
TEST_F(ApprovalTest, KeysOfActionsAndDocuments) {
  EXPECT_EQ(ApprovalAction::permKey("group_khata_remove"), "approve_group_khata");
  EXPECT_EQ(ApprovalAction::permKey("entry_edit"), "approve_entry_edit");
  EXPECT_EQ(ApprovalAction::docPermKey("statement_person"), "approve_doc_statement");
  EXPECT_EQ(ApprovalAction::docPermKey("statement_wallets"), "approve_doc_statement_wallet");
  EXPECT_EQ(ApprovalAction::docPermKey("entry_invoice"), "approve_doc_invoice");
}

// Every catalogue action that acts through the ledger and stock repositories: the
// rejection calls the owning operation and marks the request rejected.
TEST_F(ApprovalTest, RejectUndoesEachLedgerAndStockAction) {
  // One live and one trashed entry: undoing an add needs something to trash, undoing a deletion
  // something to restore.
  entry("e1");
  entry("e2", true);
  run("INSERT INTO khatas (id, business_id, party_id, created_at, updated_at) VALUES ('k1', 'biz', 'p1', 0, 0)");
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at, deleted_at) VALUES "
      "('p1', 'biz', 'customer', 'Ali', 0, 0, NULL), ('p2', 'biz', 'customer', 'Bo', 0, 0, 1)");
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('pr1', 'biz', 'Soap', 0, 0)");
  // Only mv1 carries a count id. The stock_take_apply request names that count, c1, as its target
  // row and not a movement, so the repo has to find the movements through count_id.
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, count_id, created_at, updated_at) "
      "VALUES ('mv1', 'biz', 'pr1', 1, 'count', 'c1', 0, 0), ('mv2', 'biz', 'pr1', 1, 'in', NULL, 0, 0)");
  // sp1 is in the trash for the undo of a deletion; sp2 is live for the undo of an add and of an
  // edit. The fake does not mark payments, so sp2 is still live when its edit is rejected.
  run("INSERT INTO supplier_payments (id, business_id, payment_date, amount_paisa, created_at, updated_at, deleted_at) "
      "VALUES ('sp1', 'biz', 0, 500, 0, 0, 1), ('sp2', 'biz', 0, 500, 0, 0, NULL)");
  run("INSERT INTO supplier_purchases (id, business_id, purchase_date, amount_paisa, created_at, updated_at) "
      "VALUES ('bill1', 'biz', 0, 900, 0, 0)");
  run("INSERT INTO khata_groups (id, business_id, name, created_at, updated_at) VALUES ('g1', 'biz', 'G', 0, 0)");
  struct Case {
    const char* action;
    const char* table;
    const char* row;
    const char* undo;
    const char* call;
  };
  // The order matters, because the fake marks rows. Rejecting khata_add trashes k1, which gives
  // the khata_delete case a trashed row to restore; product_add and product_delete work on pr1 in
  // the same way. stock_out has no undo text, so its movement id comes from the target row.
  const Case cases[] = {
      {"entry_add", "entries", "e1", nullptr, "trashEntry:e1"},
      {"entry_delete", "entries", "e2", nullptr, "restoreEntry:e2"},
      {"entry_edit", "entries", "e1", R"({"amount_paisa":700,"entry_date":"2024-03-01"})", "editEntry:e1"},
      {"khata_add", "khatas", "k1", nullptr, "trashKhata:k1"},
      {"khata_delete", "khatas", "k1", nullptr, "restoreKhata:k1"},
      {"customer_add", "parties", "p1", nullptr, "trashParty:p1"},
      {"customer_delete", "parties", "p2", nullptr, "restoreParty:p2"},
      {"product_add", "products", "pr1", nullptr, "trashProduct:pr1"},
      {"product_delete", "products", "pr1", nullptr, "restoreProduct:pr1"},
      {"stock_in_plain", "stock_movements", "mv2", R"({"movement_ids":["mv2"]})", "reverseMovements:mv2"},
      {"stock_out", "stock_movements", "mv2", nullptr, "reverseMovements:mv2"},
      {"stock_damage", "stock_movements", "mv2", R"({"movement_ids":["mv2"]})", "reverseMovements:mv2"},
      {"stock_transfer", "stock_movements", "mv2", R"({"movement_ids":["mv2"]})", "trashTransfer:mv2"},
      {"stock_take_apply", "stock_movements", "c1", nullptr, "reverseCount:c1"},
      {"supplier_payment_add", "supplier_payments", "sp2", nullptr, "trashPayment:sp2"},
      {"supplier_payment_delete", "supplier_payments", "sp1", R"({"payment_id":"sp1","undo_restore":true})",
       "restorePayment:sp1"},
      {"supplier_payment_edit", "supplier_payments", "sp2", R"({"amount_paisa":300})", "editPayment:sp2"},
      {"supplier_purchase_add", "supplier_purchases", "bill1", nullptr, "trashPurchase:bill1"},
      {"supplier_purchase_edit", "supplier_purchases", "bill1", R"({"amount_paisa":800,"supplier_party_id":"s9"})",
       "moveBill:bill1>s9"},
      {"group_khata_add", "khata_group_members", "g1", R"({"business_id":"biz","group_id":"g1","khata_ids":["k1"]})",
       "removeKhatas:g1/k1"},
      {"group_khata_remove", "khata_group_members", "g1", R"({"business_id":"biz","group_id":"g1","khata_ids":["k1"]})",
       "addKhatas:g1/k1"},
  };
  for (const auto& c : cases) {
    // Without this, a call left from an earlier case could satisfy the check below, for instance
    // one of the three cases that expect reverseMovements:mv2.
    ports->calls.clear();
    const QString id = request(c.action, c.table, c.row, c.undo ? std::optional<QString>(c.undo) : std::nullopt);
    EXPECT_TRUE(repo->reject(id, "o", std::nullopt)) << c.action;
    // Checks that the call is in the list and not that it is the only one, so an undo may make
    // further calls around it.
    EXPECT_TRUE(ports->calls.contains(c.call)) << c.action << " " << ports->calls.join(' ').toStdString();
    EXPECT_EQ(status(id), "rejected") << c.action;
  }
  // The 700 comes from amount_paisa in the undo text of the entry_edit case; the entry itself was
  // inserted with 100. This shows that the old value reached the port and not the current one.
  EXPECT_EQ(ports->lastEntryAmount, 700);
}

// Uses the real repositories on both sides: the member's action queues its request through them,
// and the rejection must then reverse the rows they wrote. The requests are found by action type,
// so each type may occur only once in this test.
TEST_F(ApprovalTest, RejectOfMoneyStaffCallAndGroupActionsChangesTheRows) {
  // Built without the approval repo, so setting up the wallet cannot queue a request. The
  // repositories that act for the member below are given the repo.
  WalletRepo wallets(*db);
  NewWallet w;
  w.actorUserId = "o";
  w.businessId = "biz";
  w.kind = "bank";
  w.name = "Bank";
  w.id = QString("W");
  wallets.createWallet(w);
  // approve_expense_delete is switched on although the member deletes nothing here. Undoing the
  // expense trashes it, and with this permission set the final pending count would show a request
  // queued by that undo.
  member(R"({"approve_expense_add":"true","approve_wallet_txn":"true","approve_employee_add":"true",
             "approve_next_call":"true","approve_group_customer":"true","approve_expense_delete":"true"})");
  ExpenseRepo expenses(*db, repo.get());
  const auto exp = expenses.add("m", 5000, "biz", std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                                QList<WalletLeg>{{"W", 5000}}, std::nullopt, std::nullopt, QString("Tea"));
  ASSERT_TRUE(exp);
  const QString expReq = text("SELECT id FROM action_approvals WHERE action_type = 'expense_add'");
  EXPECT_TRUE(repo->reject(expReq, "o", QString("No")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE id = ? AND deleted_at IS NOT NULL", *exp), 1);
  // The expense's description serves as the summary, and a reason given with the rejection is
  // joined to it: "Tea" and "No" become "Tea — No".
  EXPECT_EQ(lastOutbox("notifications").str("body"), "Tea — No");

  WalletRepo memberWallets(*db, repo.get());
  const QString tx = memberWallets.addManual("m", 2500, "biz", "in", std::nullopt, QDateTime::currentDateTime(), "W");
  const QString txReq = text("SELECT id FROM action_approvals WHERE action_type = 'wallet_txn'");
  ASSERT_FALSE(txReq.isEmpty());
  EXPECT_TRUE(repo->reject(txReq, "o", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE id = ? AND deleted_at IS NOT NULL", tx), 1);

  EmployeeRepo employees(*db, repo.get());
  NewEmployee ne;
  ne.name = "Zed";
  const QString emp = employees.createEmployee("m", "biz", ne);
  const QString empReq = text("SELECT id FROM action_approvals WHERE action_type = 'employee_add'");
  ASSERT_FALSE(empReq.isEmpty());
  EXPECT_TRUE(repo->reject(empReq, "o", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE id = ? AND deleted_at IS NOT NULL", emp), 1);

  CallRepo calls(*db, repo.get());
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'P', 0, 0)");
  run("INSERT INTO khatas (id, business_id, party_id, created_at, updated_at) VALUES ('k1', 'biz', 'p1', 0, 0), "
      "('k2', 'biz', 'p1', 0, 0)");
  // One action on two khatas writes two call logs but is covered by one request. Rejecting that
  // request must trash both logs, hence the count of 2.
  const QStringList logs = calls.showLater("m", "biz", {"k1", "k2"}, std::nullopt, "no_answer", "p1",
                                          QDateTime::currentDateTime());
  const QString callReq = text("SELECT id FROM action_approvals WHERE action_type = 'next_call'");
  EXPECT_TRUE(repo->reject(callReq, "o", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE deleted_at IS NOT NULL"), 2);

  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
      "('A', 'biz', 'customer', 'A', 0, 0), ('B', 'biz', 'customer', 'B', 0, 0), ('C', 'biz', 'customer', 'C', 0, 0)");
  TagRepo tags(*db, repo.get());
  // The owner puts C into the group, then the member replaces the whole list with A and B. That
  // adds two and removes one, which the summary shows as (+2 / -1). The undo has to go both ways:
  // A and B leave, and C comes back.
  const QString tag = tags.create("biz", "o", "VIP");
  tags.addMember("biz", tag, "C", "o", false);
  tags.setMembers("biz", tag, "m", {"A", "B"});
  const QString tagReq = text("SELECT id FROM action_approvals WHERE action_type = 'group_customer_add'");
  EXPECT_EQ(text("SELECT summary FROM action_approvals WHERE id = ?", tagReq), "Added 2 customers to group VIP (+2 / -1)");
  EXPECT_TRUE(repo->reject(tagReq, "o", std::nullopt));
  EXPECT_EQ(text("SELECT group_concat(party_id) FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL", tag), "C");
  // Counts across the whole table, so it also proves that none of the earlier rejections in this
  // test left a request open.
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending'"), 0);  // the undo asked nothing
}

TEST_F(ApprovalTest, GroupOfAddAndEditsIsUndoneOnceAndOnlyTheClickedIsNotified) {
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('P', 'biz', 'Soap', 0, 0)");
  request("product_add", "products", "P");
  request("product_edit", "products", "P", R"({"id":"P","name":"Old"})");
  // The newest edit is the one clicked. Its own snapshot would set the name to "Older", but the
  // group contains the add, so the product is trashed and no edit is put back.
  const QString last = request("product_edit", "products", "P", R"({"id":"P","name":"Older"})");
  // The pending list the approvals screen reads shows the three as one card.
  EXPECT_EQ(Phase4ReportQueries(*db).watchPendingApprovals("biz")->value().size(), 1);
  EXPECT_TRUE(repo->reject(last, "o", std::nullopt));
  // Compares the whole list: a second trash, or an edit undone beside it, would fail here.
  EXPECT_EQ(ports->calls, QStringList{"trashProduct:P"});
  // All three requests are decided although one was clicked, but the member gets a single notice.
  // Deciding only the clicked one would leave requests pending for a product already in the trash.
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals WHERE status = 'rejected'"), 3);
  EXPECT_EQ(outboxRows("notifications"), 1);
  EXPECT_EQ(lastOutbox("notifications").str("body"), "Did it was rejected and undone.");
}

TEST_F(ApprovalTest, ApproveDecidesTheBulkGroupInOneGoWithoutNotice) {
  // The shared bulk id ties requests for different products together, so approving P1's request
  // also decides the one for P2.
  const QString bulk = R"({"bulk":"b1"})";
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('P1', 'biz', 'A', 0, 0), "
      "('P2', 'biz', 'B', 0, 0)");
  const QString a = request("product_delete", "products", "P1", bulk);
  request("product_delete", "products", "P2", bulk);
  repo->approve(a, "o");
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals WHERE status = 'approved' AND decided_by = 'o'"), 2);
  EXPECT_EQ(outboxRows("notifications"), 0);
  // Approval leaves the member's change standing, so no ledger or stock operation is run.
  EXPECT_TRUE(ports->calls.isEmpty());
  // A true result therefore does not prove that the request was rejected; a caller who needs the
  // outcome has to read the status.
  EXPECT_TRUE(repo->reject(a, "o", std::nullopt));  // decided already: nothing changes
  EXPECT_EQ(status(a), "approved");
}

// An undo that fails part-way leaves nothing of its earlier steps: the rejection,
// its undo and the status change are one transaction.
TEST_F(ApprovalTest, UndoFailingMidWayLeavesNothingChanged) {
  entry("e1", true);
  entry("e2", true);
  const QString bulk = R"({"bulk":"b7"})";
  const QString a = request("entry_delete", "entries", "e1", bulk);
  const QString b = request("entry_delete", "entries", "e2", bulk);
  // The group is undone oldest first, so e1 is already restored when e2 is refused. Refusing e1
  // instead would stop the undo before there was anything to roll back.
  ports->refuse.insert("e2");
  // Taken after the requests are in place. An equal count afterwards shows that rows queued for
  // sync during the failed undo are rolled back together with the data.
  const qint64 outboxBefore = totalOutbox();
  EXPECT_FALSE(repo->reject(b, "o", std::nullopt));
  // This list lives in memory and is not rolled back, so it proves that e1 was really restored
  // before the failure and did not merely stay untouched.
  EXPECT_EQ(ports->calls, (QStringList{"restoreEntry:e1", "restoreEntry:e2"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NOT NULL"), 2);  // e1 trashed again
  EXPECT_EQ(status(a), "pending");
  EXPECT_EQ(status(b), "pending");
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals WHERE decided_at IS NOT NULL"), 0);
  EXPECT_EQ(totalOutbox(), outboxBefore);

  // A khata close whose second marker entry no longer exists.
  entry("m1");
  run("INSERT INTO khatas (id, business_id, party_id, status, created_at, updated_at) VALUES "
      "('K', 'biz', 'p', 'closed', 0, 0)");
  // The snapshot would reopen the khata and trash the entries that marked its closing. No entry
  // with the id "gone" exists, so the whole undo is refused: m1 must still be live and the khata
  // still closed.
  const QString close =
      request("khata_edit", "khatas", "K", R"({"id":"K","status":"open","close_marker_ids":["m1","gone"]})");
  EXPECT_FALSE(repo->reject(close, "o", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = 'm1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(text("SELECT status FROM khatas WHERE id = 'K'"), "closed");
  EXPECT_EQ(status(close), "pending");
}

TEST_F(ApprovalTest, ExpenseRestoreRefusedKeepsTheRequestPending) {
  WalletRepo wallets(*db);
  NewWallet w{"o", "biz", "bank", "Bank"};
  w.id = QString("W");
  wallets.createWallet(w);
  ExpenseRepo expenses(*db);
  const auto exp = expenses.add("o", 1000, "biz", std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                                QList<WalletLeg>{{"W", 1000}}, std::nullopt, std::nullopt, std::nullopt);
  // This repo has no approval repo, so trashing the expense queues nothing; the request is
  // inserted by hand below.
  expenses.trash(*exp, "m", false);
  // Trashes the wallet behind the repository's back. The expense has a leg of 1000 on it, so
  // bringing the expense back would put money on a trashed wallet; the rejection is refused
  // instead.
  run("UPDATE wallets SET deleted_at = 1 WHERE id = 'W'");
  const QString id = request("expense_delete", "expenses", *exp, R"({"undo_restore":true})");
  EXPECT_FALSE(repo->reject(id, "o", std::nullopt));
  EXPECT_EQ(status(id), "pending");
}

// A supplier payment comes back out of the trash only onto a wallet that can take its
// leg; otherwise the rejection is refused and nothing is restored.
TEST_F(ApprovalTest, ASupplierPaymentRestoreNeedsAWalletThatCanTakeTheLeg) {
  run("INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at, deleted_at) VALUES "
      "('live', 'biz', 'bank', 'Bank', 0, 0, NULL), ('gone', 'biz', 'bank', 'Old bank', 0, 0, 1)");
  struct Case {
    const char* wallet;  // nullptr: paid without a wallet
    bool restored;
  };
  const Case cases[] = {{"live", true}, {nullptr, true}, {"gone", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallet ? c.wallet : "none");
    ports->calls.clear();
    // Each case gets a payment of its own, so the rejected request of one case cannot touch the
    // payment of the next.
    const QString pay = uuidV7();
    run("INSERT INTO supplier_payments (id, business_id, payment_date, amount_paisa, wallet_id, created_at, updated_at, "
        "deleted_at) VALUES (?, 'biz', 0, 500, ?, 0, 0, 1)",
        pay, c.wallet ? QVariant(QString::fromLatin1(c.wallet)) : QVariant());
    const QString id = request("supplier_payment_delete", "supplier_payments", pay,
                               QStringLiteral(R"({"payment_id":"%1","undo_restore":true})").arg(pay));
    EXPECT_EQ(repo->reject(id, "o", std::nullopt), c.restored);
    // With the trashed wallet the restore does not even reach the port. The approval side checks
    // the wallet itself and does not rely on the port to refuse.
    EXPECT_EQ(ports->calls.contains("restorePayment:" + pay), c.restored);
    EXPECT_EQ(status(id), c.restored ? "rejected" : "pending");
  }
}

// Requests come through sync from any team member: only catalogue tables and
// actions, and only rows of the request's own business, are acted on.
TEST_F(ApprovalTest, RequestsOutsideTheCatalogueOrTheBusinessAreRefused) {
  // A live entry of the right business, so the first three cases can fail only because of their
  // table or action.
  entry("mine");
  entry("theirs", false, "other");
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Ali', 0, 0)");
  run("INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at) VALUES ('WO', 'other', 'bank', 'X', 0, 0)");
  run("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, source, tx_date, "
      "created_at, updated_at) VALUES ('tx9', 'other', 'WO', 'in', 100, 'manual', 0, 0, 0)");
  struct Case {
    const char* action;
    const char* table;
    const char* row;
    const char* undo;
  };
  // Checking the target row alone is not enough, since the undo text names rows as well. The
  // wallet_delete case reaches for tx9 of another business through tx_ids, and one customer_edit
  // carries the snapshot of p-other while its target p1 is valid. A name that is a number or null
  // is refused too, not converted.
  const Case cases[] = {
      {"entry_add", "app_settings", "mine", nullptr},        // a table outside the catalogue
      {"entry_add", "wallets", "mine", nullptr},             // the action's table is another
      {"drop_everything", "entries", "mine", nullptr},       // no such action
      {"entry_add", "entries", "theirs", nullptr},           // a row of another business
      {"wallet_delete", "wallet_transactions", "x", R"({"tx_ids":["tx9"],"undo_restore":true})"},
      {"customer_edit", "parties", "p1", R"({"id":"p-other","name":"X"})"},  // a snapshot of another row
      {"group_customer_add", "party_tags", "t1", R"({"business_id":"other","tag_id":"t1","added":["A"]})"},
      {"customer_edit", "parties", "p1", R"({"id":"p1","name":5})"},  // a snapshot of the wrong form
      {"customer_edit", "parties", "p1", R"({"id":"p1","name":null})"},
  };
  for (const auto& c : cases) {
    const QString id = request(c.action, c.table, c.row, c.undo ? std::optional<QString>(c.undo) : std::nullopt);
    EXPECT_FALSE(repo->reject(id, "o", std::nullopt)) << c.action << " " << c.table;
    EXPECT_EQ(status(id), "pending");
  }
  // The refusals come before any port is called, so nothing has to be taken back. The checks after
  // it confirm that tx9 stays live, the name stays "Ali" and no party is queued for sync.
  EXPECT_TRUE(ports->calls.isEmpty()) << ports->calls.join(' ').toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(text("SELECT name FROM parties WHERE id = 'p1'"), "Ali");
  EXPECT_EQ(outboxRows("parties"), 0);
}

TEST_F(ApprovalTest, EditSnapshotPutsBackEditableFieldsAndKeepsTodaysState) {
  run("INSERT INTO parties (id, business_id, kind, name, is_archived, balance_paisa, created_at, updated_at) "
      "VALUES ('p1', 'biz', 'customer', 'New name', 1, 4200, 0, 0)");
  // The snapshot is older than today's row in three more fields: not archived, balance 0 and
  // deleted. Only the name may be taken from it; applying the rest would unarchive the customer,
  // wipe the balance and trash the row.
  const QString id = request("customer_edit", "parties", "p1",
                             R"({"id":"p1","business_id":"biz","kind":"customer","name":"Old name",)"
                             R"("is_archived":false,"balance_paisa":0,"deleted_at":"2024-01-01T00:00:00Z"})");
  EXPECT_TRUE(repo->reject(id, "o", std::nullopt));
  EXPECT_EQ(text("SELECT name FROM parties WHERE id = 'p1'"), "Old name");
  EXPECT_EQ(count("SELECT is_archived FROM parties WHERE id = 'p1'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = 'p1' AND deleted_at IS NULL"), 1);
  const Payload sent = lastOutbox("parties");
  EXPECT_EQ(sent.str("name"), "Old name");
  EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p1'"), 4200);
  // The balance is worked out anew after an edit is undone, not copied from the snapshot. The fake
  // writes nothing, so the 4200 above shows that the snapshot's 0 was not applied.
  EXPECT_TRUE(ports->calls.contains("recomputeParty:p1"));
}

// A product or khata snapshot puts back what the member edited; today's stock, hidden
// flags and the fields the snapshot lacks stay, on this device and in what is pushed.
TEST_F(ApprovalTest, ProductAndKhataSnapshotsKeepTodaysStockFlagsAndMissingFields) {
  run("INSERT INTO products (id, business_id, name, stock_cached, track_units, product_no_suffix, created_at, updated_at) "
      "VALUES ('pr1', 'biz', 'New tea', 7.5, 1, 'X', 0, 0)");
  run("INSERT INTO khatas (id, business_id, party_id, name, khata_no, khata_no_suffix, hidden_for_customer, "
      "in_hidden_group, balance_paisa, created_at, updated_at) VALUES ('k1', 'biz', 'p1', 'New', 4, 'B', 1, 1, 0, 0, 0)");
  // The kept-value queries have no WHERE clause, so they rely on this test having a single row in
  // each of the two tables.
  struct Case {
    const char* action;
    const char* table;
    const char* row;
    const char* snapshot;
    const char* nameColumn;
    const char* oldName;
    const char* keptSql;  // a value today's row keeps
    const char* kept;
    const char* wireKey;  // and the pushed row carries
    const char* wireKept;
  };
  // For the product, 7.5/1/X means that the snapshot's stock of 99 and its false track_units were
  // ignored, and that the suffix it lacks was not cleared. For the khata, B/1/1 shows the same for
  // the missing suffix and the two hidden flags.
  const Case cases[] = {
      {"product_edit", "products", "pr1",
       R"({"id":"pr1","business_id":"biz","name":"Old tea","stock_cached":99,"track_units":false})", "name",
       "Old tea", "SELECT stock_cached || '/' || track_units || '/' || product_no_suffix FROM products", "7.5/1/X",
       "stock_cached", "7.5"},
      {"khata_edit", "khatas", "k1",
       R"({"id":"k1","business_id":"biz","party_id":"p1","name":"Old","khata_no":4,"hidden_for_customer":false,"in_hidden_group":false})",
       "name", "Old",
       "SELECT khata_no_suffix || '/' || hidden_for_customer || '/' || in_hidden_group FROM khatas", "B/1/1",
       "khata_no_suffix", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const QString id = request(c.action, c.table, c.row, QString::fromUtf8(c.snapshot));
    ASSERT_TRUE(repo->reject(id, "o", std::nullopt));
    EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(c.nameColumn, c.table), c.row), c.oldName);
    EXPECT_EQ(text(c.keptSql), c.kept);
    const Payload sent = lastOutbox(c.table);
    EXPECT_EQ(sent.str(c.nameColumn), c.oldName);
    // Stops the test here if the key is absent, since at() below would throw instead of giving a
    // readable failure.
    ASSERT_TRUE(sent.json().contains(c.wireKey));
    const auto& wire = sent.json().at(c.wireKey);
    // The pushed value is a number for stock and a text for the suffix. Both are brought to text
    // for the comparison, so 7.5 becomes "7.5"; a null would throw in the string conversion.
    EXPECT_EQ(wire.is_number() ? QString::number(wire.get<double>()) : QString::fromStdString(wire.get<std::string>()),
              c.wireKept);
  }
}

// An action outside the catalogue has no undo and cannot be rejected. A document request names the
// document kind in place of a table and changed no data, so it is rejected without an undo, and
// its notice leaves out "and undone".
TEST_F(ApprovalTest, UnknownActionAndDocumentRequests) {
  const QString odd = request("entry_merge", "entries", "e1");
  EXPECT_FALSE(repo->reject(odd, "o", std::nullopt));
  const QString doc = request("document_generate", "statement_khata", "k1");
  EXPECT_TRUE(repo->reject(doc, "o", std::nullopt));
  EXPECT_EQ(lastOutbox("notifications").str("body"), "Did it was rejected.");
}

// The staff member reads the decision in one notice, for the clicked request only.
TEST_F(ApprovalTest, DecisionNoticesCarryTheirTitleAndBody) {
  struct Case {
    const char* name;
    const char* action;
    bool approve;
    bool withSummary;
    std::optional<QString> reason;
    const char* title;  // nullptr: no notice
    const char* body;
  };
  const Case cases[] = {
      {"rejected with a reason", "entry_add", false, true, QString("Wrong khata"), "Rejected", "Did it — Wrong khata"},
      {"rejected without one", "entry_add", false, true, std::nullopt, "Rejected", "Did it was rejected and undone."},
      {"rejected, no summary", "entry_add", false, false, std::nullopt, "Rejected", " was rejected and undone."},
      {"document rejected", "document_generate", false, true, std::nullopt, "Rejected", "Did it was rejected."},
      {"document approved, no summary", "document_generate", true, false, std::nullopt, "Approved",
       "Your document was approved — you can generate it now."},
      {"action approved", "entry_add", true, true, std::nullopt, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool document = QLatin1String(c.action) == QLatin1String("document_generate");
    // A fresh target id keeps the request from being grouped with one of an earlier case. No entry
    // with that id exists, so this also shows that rejecting an add whose row is missing counts as
    // undone.
    const QString id = request(c.action, document ? "statement_khata" : "entries", uuidV7());
    // Without a summary the rejection text starts with a bare space, while an approved document
    // falls back to "Your document". Both texts are fixed by the table above.
    if (!c.withSummary) run("UPDATE action_approvals SET summary = NULL WHERE id = ?", id);
    const qint64 notices = count("SELECT COUNT(*) FROM notifications");
    ASSERT_TRUE(c.approve ? repo->approve(id, "o") : repo->reject(id, "o", c.reason));
    EXPECT_EQ(status(id), c.approve ? "approved" : "rejected");
    // Approving an ordinary action tells the member nothing, so the count must stay the same. An
    // approval is announced only for a document, which the member still has to generate.
    if (!c.title) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), notices);
      continue;
    }
    ASSERT_EQ(count("SELECT COUNT(*) FROM notifications"), notices + 1);
    const Payload n = lastOutbox("notifications");
    EXPECT_EQ(n.str("title"), c.title);
    EXPECT_EQ(n.str("body"), c.body);
    EXPECT_EQ(n.str("kind"), "approval_decided");
    EXPECT_EQ(n.str("user_id"), "m");
  }
}

// An approved document request opens the gate once across the member's devices: its
// use is queued on the request ("approved" becomes "consumed") besides the device's own
// record, so a device without that record does not open it again.
TEST_F(ApprovalTest, DocumentGateOpensOnceAndTheUseTravelsWithTheRequest) {
  member(R"({"approve_doc_statement":"true"})");
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_khata", QString("Statement"), "k1"), DocGenGate::requested);
  // Asking again while the request is pending writes no second one, which is why the id can be
  // read below without a condition.
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_khata", QString("Statement"), "k1"), DocGenGate::waiting);
  // Passes when the pushed request has no undo_json at all or has it as null: a document request
  // has nothing to undo.
  EXPECT_FALSE(lastOutbox("action_approvals").has("undo_json") && !lastOutbox("action_approvals").isNull("undo_json"));
  const QString req = text("SELECT id FROM action_approvals");
  repo->approve(req, "o");
  EXPECT_EQ(lastOutbox("notifications").str("body"), "Statement was approved — you can generate it now.");
  // Another kind sharing the key does not carry the approval over.
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_person", std::nullopt, "k1"), DocGenGate::requested);
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_khata", std::nullopt, "k1"), DocGenGate::allow);
  EXPECT_EQ(count("SELECT COUNT(*) FROM doc_gen_consumed"), 1);
  EXPECT_EQ(text("SELECT status FROM action_approvals WHERE id = ?", req), "consumed");
  // Looks at what will be synced, not just at the local row. The use goes out as an update of the
  // same request, which is how the member's other devices learn of it.
  const Payload queued = lastOutbox("action_approvals");
  EXPECT_EQ(queued.str("id"), req);
  EXPECT_EQ(queued.str("status"), "consumed");
  // Used: the next document of the same kind and row asks again.
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_khata", std::nullopt, "k1"), DocGenGate::requested);
  // A device without its own record (another one, or this one wiped) finds it spent too.
  run("DELETE FROM action_approvals WHERE status = 'pending' AND target_table = 'statement_khata'");
  run("DELETE FROM doc_gen_consumed");
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "statement_khata", std::nullopt, "k1"), DocGenGate::requested);
  // The owner and a member without the key are let through, nothing written.
  const qint64 before = count("SELECT COUNT(*) FROM action_approvals");
  EXPECT_EQ(repo->docGenApprovalGate("o", "biz", "invoice", std::nullopt, "x"), DocGenGate::allow);
  EXPECT_EQ(repo->docGenApprovalGate("m", "biz", "entry_invoice", std::nullopt, "x"), DocGenGate::allow);
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), before);
}

// ---- collapse rules ----

db::ActionApproval row(const QString& id, const QString& type, const QString& table, const QString& target,
                       const std::optional<QString>& undo = std::nullopt, const QString& employee = "m") {
  // All times are the same epoch second, so the order of the rows comes only from the list a test
  // passes in, which has to be newest first.
  return db::ActionApproval(id, QDateTime::fromSecsSinceEpoch(0), employee, QDateTime::fromSecsSinceEpoch(0),
                            std::nullopt, std::nullopt, std::nullopt, "biz", employee, type, table, target, "s " + id,
                            undo, "pending", std::nullopt, std::nullopt, std::nullopt);
}

TEST(ApprovalCollapse, GroupsFoldIntoOneCard) {
  // newest first
  auto out = collapsePendingApprovals({row("3", "product_edit", "products", "P", R"({"n":2})"),
                                       row("2", "product_edit", "products", "P", R"({"n":1})"),
                                       row("1", "product_add", "products", "P")});
  ASSERT_EQ(out.size(), 1);
  // The card keeps the id of the newest request, so that is the one a click decides, but it takes
  // its action from the add. Its undo text is empty because undoing an add means trashing the row,
  // not restoring a snapshot.
  EXPECT_EQ(out[0].id(), "3");
  EXPECT_EQ(out[0].actionType(), "product_add");
  EXPECT_FALSE(out[0].undoJson());

  out = collapsePendingApprovals({row("3", "khata_edit", "khatas", "K", "c"), row("2", "khata_edit", "khatas", "K", "b"),
                                  row("1", "khata_edit", "khatas", "K", "a")});
  ASSERT_EQ(out.size(), 1);
  // With edits alone, the oldest snapshot wins: "a" holds the state before the first edit, while
  // "c" would bring back only the state before the last.
  EXPECT_EQ(out[0].undoJson(), "a");

  out = collapsePendingApprovals({row("2", "customer_delete", "parties", "C"), row("1", "customer_edit", "parties", "C", "x")});
  EXPECT_EQ(out[0].actionType(), "customer_delete");

  const auto bulk1 = row("2", "product_delete", "products", "P1", R"({"bulk":"b"})");
  const auto bulk2 = row("1", "product_delete", "products", "P2", R"({"bulk":"b"})");
  out = collapsePendingApprovals({bulk1, bulk2});
  ASSERT_EQ(out.size(), 1);
  // Bulk rows are grouped by the bulk id and not by their target, so P1 and P2 share a card. The
  // rows of a group come back oldest first, the reverse of the list given in.
  EXPECT_TRUE(approvalGroupKey(bulk1).endsWith("bulk:b"));
  EXPECT_EQ(approvalGroupRows({bulk1, bulk2}, bulk1).first().id(), "1");

  // A blank id and broken JSON give no bulk id. Neither does the valid object with a space after
  // the brace, so whoever writes the marker must keep to the compact form {"bulk":"b"}.
  EXPECT_FALSE(approvalBulkId(row("x", "product_delete", "products", "P", R"({"bulk":"  "})")));
  EXPECT_FALSE(approvalBulkId(row("x", "product_delete", "products", "P", R"({"bulk":"b)")));
  EXPECT_FALSE(approvalBulkId(row("x", "product_delete", "products", "P", R"({ "bulk":"b"})")));

  for (const char* t : {"party_tags", "khata_group_members", "call_logs", "stock_movements"})
    EXPECT_EQ(collapsePendingApprovals({row("2", "x_add", t, "T"), row("1", "x_add", t, "T")}).size(), 2) << t;
  // Same khata and same action, but two members: their edits stay on separate cards, so one
  // decision does not settle the work of both.
  EXPECT_EQ(collapsePendingApprovals({row("2", "khata_edit", "khatas", "K", "a", "m"),
                                      row("1", "khata_edit", "khatas", "K", "a", "n")})
                .size(),
            2);
  EXPECT_TRUE(collapsePendingApprovals({}).isEmpty());
}

TEST(ApprovalCollapse, OnePassGroupsMatchEachCardsGroup) {
  // newest first: two records' edits interleaved, a bulk, another member's edit of the
  // same khata, and rows that never merge
  const QList<db::ActionApproval> list{row("9", "khata_edit", "khatas", "K", "c"),
                                       row("8", "entry_edit", "entries", "E", "e2"),
                                       row("7", "product_delete", "products", "P1", R"({"bulk":"b"})"),
                                       row("6", "khata_edit", "khatas", "K", "x", "n"),
                                       row("5", "x_add", "call_logs", "T"),
                                       row("4", "khata_edit", "khatas", "K", "b"),
                                       row("3", "product_delete", "products", "P2", R"({"bulk":"b"})"),
                                       row("2", "entry_edit", "entries", "E", "e1"),
                                       row("1", "x_add", "call_logs", "T")};
  const auto groups = approvalGroupsOf(list);
  // Reduces the rows to their ids in the order given, so the comparisons below check the order
  // within a group as well as its content.
  const auto ids = [](const QList<db::ActionApproval>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.id();
    return out;
  };
  // Row 8 stands between the two and row 6 edits the same khata, but for another member; neither
  // may slip in. The list is newest first, the group oldest first, hence 4 before 9.
  EXPECT_EQ(ids(groups.value(approvalGroupKey(list[0]))), QStringList({"4", "9"}));
  EXPECT_EQ(ids(groups.value(approvalGroupKey(list[2]))), QStringList({"3", "7"}));
  // Every card, merged ones included, finds the group the per-card search gives.
  for (const auto& card : collapsePendingApprovals(list)) {
    // The two call_logs rows share a target but never merge, so they appear as two cards and have
    // no entry in the map. Code that looks up a card must check this before it expects a group.
    if (!approvalCollapsible(card)) {
      EXPECT_FALSE(groups.contains(approvalGroupKey(card))) << card.id().toStdString();
      continue;
    }
    // A merged card mixes fields: the one for khata K has id 9 but the undo text "b" of row 4. Its
    // key must still equal that of the rows it came from, or the lookup would give an empty group.
    EXPECT_EQ(ids(groups.value(approvalGroupKey(card))), ids(approvalGroupRows(list, card))) << card.id().toStdString();
  }
}

}  // namespace
}  // namespace qirvane
