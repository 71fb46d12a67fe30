// Supplier bills: lines and their stock (pack units in exact paisa), the edit that
// re-posts stock in its old place in the cost history, cost corrections (returns as
// outflows), a bill saved with its payment as one action, trash (with the payments made
// with it) and restore.
#include "stock_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/repos/approval_seam.h"
#include "db/tables/stock_movements.h"

namespace qirvane {
namespace {

// The rate is paisa for one of the given unit, so a line in boxes carries the price of a box.
// Without a unit the quantity is in pieces, and without a quantity the line posts no stock.
PurchaseLine line(const QString& product, std::optional<double> qty, qint64 rate,
                  std::optional<QString> unit = std::nullopt) {
  PurchaseLine l;
  l.productId = product;
  l.itemName = "Item " + product;
  l.qty = qty;
  l.ratePaisa = rate;
  l.unit = unit;
  return l;
}

// Keeps the offers in the order the repository makes them, so a test can compare their summaries.
// The repository is given a pointer to it, so declare it before the repository and let it outlive
// that.
class RecordingApprovals : public ApprovalQueue {
 public:
  void maybeQueueApproval(const ApprovalOffer& offer) override { offers.append(offer); }
  QList<ApprovalOffer> offers;
};

class SupplierBillTest : public test::StockFixture {
 protected:
  // The bill's amount is the sum of its lines, so it agrees with them unless a test changes it
  // afterwards. An empty supplier makes it an open-market bill.
  NewPurchase bill(QList<PurchaseLine> lines, const QString& kind = "purchase", std::optional<QString> supplier = QString("S")) {
    NewPurchase p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.lines = lines;
    p.date = clockNow();
    p.supplierPartyId = supplier;
    p.kind = kind;
    for (const auto& l : lines) p.amountPaisa += l.amountPaisa();
    return p;
  }
  // Unwraps the id, so a refused bill ends the test here with an exception and not later with an
  // odd count.
  QString add(QList<PurchaseLine> lines, const QString& kind = "purchase") { return repo->addPurchase(bill(lines, kind)).value(); }
  // An edit carries the full new list of lines, not a difference, and its amount is summed from
  // that list. A line left out of it is a line taken off the bill.
  PurchaseEdit edit(const QString& id, QList<PurchaseLine> lines) {
    PurchaseEdit e;
    e.purchaseId = id;
    e.actorUserId = "u";
    e.date = clockNow();
    e.items = lines;
    for (const auto& l : lines) e.amountPaisa += l.amountPaisa();
    return e;
  }
  // Movements replaced by an edit are trashed and so left out. The id settles the order of rows
  // created at the same time, which keeps the list stable between two reads.
  QList<db::StockMovement> liveMovements() {
    return query::queryList<db::StockMovementsTable>(
        db->connection(), "SELECT * FROM stock_movements WHERE deleted_at IS NULL ORDER BY created_at, id");
  }
  qint64 corrections() { return count("SELECT COUNT(*) FROM cost_corrections"); }
  // Needs an account row to exist. It still works after the bill is trashed or moved away, because
  // the account stays and its balance falls to 0.
  qint64 owed(const QString& party = "S") { return repo->accountOf("biz", party).value().owedPaisa(); }
};

TEST_F(SupplierBillTest, LineStockInBaseUnitsAndExactPaisa) {
  // The unit word is trimmed and compared without case, so " Box " is the pack unit: 2 boxes of 12
  // are 24 pieces, 1200 a box is 100 a piece, and the value is 2400. An unknown word leaves 2
  // pieces at 1200. For a return the quantity alone carries the sign; the value stays positive.
  const struct {
    const char* name;
    PurchaseLine line;
    const char* kind;
    std::optional<double> qty;  // none: no movement
    std::optional<qint64> unit;
    std::optional<qint64> value;
  } cases[] = {
      {"two boxes of twelve", line("BOX", 2, 1200, QString(" Box ")), "purchase", 24, 100, 2400},
      {"another unit word counts as one", line("BOX", 2, 1200, QString("piece")), "purchase", 2, 1200, 2400},
      {"a returned box goes out", line("BOX", 2, 1200, QString("box")), "return", -24, 100, 2400},
      {"rate zero posts no cost", line("P", 3, 0), "purchase", 3, std::nullopt, std::nullopt},
      {"no quantity posts nothing", line("P", std::nullopt, 500), "purchase", std::nullopt, {}, {}},
      // Rs 1,782 a box of twelve is Rs 148.50 a piece, never rounded to whole rupees.
      {"pack rate kept to the paisa", line("BOX", 1, 178200, QString("box")), "purchase", 12, 14850, 178200},
      {"uneven pack rate keeps the exact line value", line("BOX", 1, 1000, QString("box")), "purchase", 12, 83, 1000},
  };
  for (const auto& c : cases) {
    // Clearing the ledger leaves one movement per case, which the size check relies on. The pool
    // read after the loop therefore reflects the last case alone.
    db->connection().run("DELETE FROM stock_movements");
    add({c.line}, c.kind);
    const auto moves = liveMovements();
    if (!c.qty) {
      EXPECT_TRUE(moves.isEmpty()) << c.name;
      continue;
    }
    ASSERT_EQ(moves.size(), 1) << c.name;
    EXPECT_EQ(moves[0].qty(), *c.qty) << c.name;
    EXPECT_EQ(moves[0].unitCostPaisa(), c.unit) << c.name;
    EXPECT_EQ(moves[0].costValuePaisa(), c.value) << c.name;
  }
  // The pool holds the exact line value: 1,000 paisa for twelve pieces, not 12 x 83.
  EXPECT_EQ(pool("BOX").onHandValuePaisa(), 1000);
}

TEST_F(SupplierBillTest, BillRowsAccountAndSkippedLines) {
  // A line with just spaces for a name and no product is dropped, so three lines give two items.
  PurchaseLine blankLine;
  blankLine.itemName = "   ";
  PurchaseLine freeText;
  freeText.itemName = "  Loose NAILS ";
  freeText.qty = 1;
  freeText.ratePaisa = 300;
  const QString id = add({line("P", 5, 100), blankLine, freeText});
  const auto items = repo->itemsOf(id);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[1].itemName(), "Loose NAILS");
  // The name keeps its case and loses its outer spaces; the key is also put in lower case, so
  // spellings that differ in case share one key.
  EXPECT_EQ(items[1].itemKey(), "loose nails");
  EXPECT_TRUE(items[0].stockMoved());
  EXPECT_FALSE(items[1].stockMoved());
  // The free-text line counts towards the debt though it moves no stock: 5 times 100 plus 300 is
  // 800.
  EXPECT_EQ(owed(), 800);
  EXPECT_EQ(cached("P"), 5);
  // The stock line is queued once, already marked as moved.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'purchase_items' AND row_id = ?", items[0].id()), 1);
  // The flag is read from the queued payload, not from the table. Were the row queued before its
  // stock was posted, the payload would still say 0 while the table said 1.
  EXPECT_EQ(count("SELECT json_extract(payload_json, '$.stock_moved') FROM outbox WHERE table_name = 'purchase_items' AND row_id = ?",
                  items[0].id()),
            1);
}

// The pools of a bill's products are folded once, after its last line: a product on
// two lines, its variant and another product end as a fold of the whole ledger does.
TEST_F(SupplierBillTest, PoolsOfABillMatchTheWholeLedger) {
  // This stock comes before the bill, so the bill's fold has to continue from an existing pool and
  // not start from an empty one.
  move("P", 4, "restock", 50, 200);
  move("P", -1, "sale");
  step(1);
  PurchaseLine red = line("P", 2, 300);
  red.variantId = QString("V");
  add({line("P", 3, 100), line("BOX", 1, 1200, QString("box")), red, line("P", 2, 160)});
  // Joins the cost columns of each row into one string, so a difference in any of them fails the
  // comparison. The watermark is among them, so both ways must also end on the same movement. The
  // two COALESCE calls matter because in SQL a null joined to text makes the whole string null.
  const auto pools = [&] {
    return query::queryMapped<QString>(
        db->connection(),
        "SELECT id || ' ' || avg_cost_paisa || ' ' || on_hand_value_paisa || ' ' || pool_qty || ' ' || pool_value_paisa || ' ' || "
        "COALESCE(last_cost_paisa, '') || ' ' || COALESCE(watermark_id, '') FROM product_costs ORDER BY id",
        [](const sqlite::Statement& st) { return st.text(0); });
  };
  const QStringList saved = pools();
  // The three rows are P, its variant V and BOX: a variant has a pool of its own.
  ASSERT_EQ(saved.size(), 3);
  db->transaction([&] { rebuildAllProductCosts(db->connection(), "biz"); });
  EXPECT_EQ(saved, pools());
  // The pool of P leaves out the variant: 4 - 1 + 3 + 2 is 8. The stock cache below includes the
  // variant's 2 pieces, so it shows 10.
  EXPECT_EQ(pool("P").poolQty(), 8);
  EXPECT_EQ(cached("P"), 10);
}

// An edit that changes nothing leaves the cost history as it was, even when other
// stock moved after the bill: the re-posted movements keep their old place.
TEST_F(SupplierBillTest, EditRepostsMovementsInTheirOldPlace) {
  const QString id = add({line("P", 10, 100), line("BOX", 12, 50)});
  const auto before = liveMovements();
  step(60);
  move("P", 10, "restock", 200);
  step(60);
  move("P", -5, "sale");
  // The ten at 100 and ten at 200 average 150, and after the sale 15 pieces are worth 2250. Posted
  // at the time of the edit instead, the bill would join 5 pieces at 200 and bring the value to
  // 2000.
  const auto valueBefore = pool("P").onHandValuePaisa();
  const auto avgBefore = pool("P").avgCostPaisa();
  step(60);
  ASSERT_TRUE(repo->editPurchase(edit(id, {line("P", 10, 100), line("BOX", 12, 50)})));
  EXPECT_EQ(pool("P").onHandValuePaisa(), valueBefore);
  EXPECT_EQ(pool("P").avgCostPaisa(), avgBefore);
  EXPECT_EQ(corrections(), 0);
  const auto after = liveMovements();
  // The two extra rows are the loose restock and the sale; the bill still has one live movement
  // for each line.
  ASSERT_EQ(after.size(), before.size() + 2);
  for (const auto& old : before) {
    const auto replaced = std::find_if(after.begin(), after.end(), [&](const db::StockMovement& m) {
      // The item link rules out the loose restock of the same product, and the id check rules out
      // the original row. What is left is the movement the edit posted anew.
      return m.productId() == old.productId() && m.purchaseItemId() && m.id() != old.id();
    });
    // Stops the test before the iterator is read, as the end of the list must not be dereferenced.
    ASSERT_NE(replaced, after.end());
    EXPECT_EQ(replaced->createdAt(), old.createdAt()) << old.productId().toStdString();
  }
}

// Movements written in one second fold in the order they were written, a bill's line
// among them: its average is the same folded at once after each write and from scratch.
TEST_F(SupplierBillTest, OneSecondsBillAndSaleFoldInTheOrderWritten) {
  addProduct("Q");
  addProduct("R");
  const QStringList products{"P", "Q", "R"};
  const struct {
    const char* name;
    bool billFirst;
    // Bought first: 10 at 100 and 20 at 130 make 3600 over 30 pieces, so 120, and the sale leaves
    // that average alone. Sold first: 5 at 100 and 20 at 130 make 3100 over 25, so 124. A wrong
    // order thus shows as the other case's figure.
    qint64 avg;  // 10 at Rs 100 on hand; 20 bought at Rs 130, 5 sold
  } cases[] = {
      {"bought, then sold", true, 120},
      {"sold, then bought", false, 124},
  };
  for (const auto& c : cases) {
    // All five tables are cleared, as a cost row left from the first case would feed its pool into
    // the second.
    for (const char* t : {"stock_movements", "purchase_items", "supplier_purchases", "cost_corrections", "product_costs"})
      db->connection().exec(QString("DELETE FROM ") + t);
    step(60);
    for (const QString& p : products) move(p, 10, "restock", 100, 1000);
    // The opening stock gets an earlier time of its own. The bill and the sale that follow share
    // one, so nothing but the order of writing separates them.
    step(60);
    auto sell = [&] {
      for (const QString& p : products) move(p, -5, "sale");
    };
    if (!c.billFirst) sell();
    add({line("P", 20, 130), line("Q", 20, 130), line("R", 20, 130)});
    if (c.billFirst) sell();
    for (const QString& p : products) EXPECT_EQ(pool(p).avgCostPaisa(), c.avg) << c.name << " " << p.toStdString();
    // The rebuild ignores what each write had folded and reads the ledger again. It must find the
    // written order from the rows alone, as their times are equal.
    db->transaction([&] { rebuildAllProductCosts(db->connection(), "biz"); });
    for (const QString& p : products) {
      EXPECT_EQ(pool(p).avgCostPaisa(), c.avg) << c.name << " " << p.toStdString() << ", folded from scratch";
      // Both orders end with 10 + 20 - 5 = 25 pieces, so the value is 3000 when bought first and
      // 3100 when sold first.
      EXPECT_EQ(pool(p).onHandValuePaisa(), 25 * c.avg) << c.name << " " << p.toStdString();
    }
  }
}

// A correction covers just the pieces already sold. Raising 100 to 120 with four sold adds 20 to
// the cost of each, recorded as -80. The six on hand take the new rate through the pool, so with
// nothing sold there is no correction row.
TEST_F(SupplierBillTest, CostCorrectionCases) {
  const struct {
    const char* name;
    const char* kind;
    qint64 oldRate;
    qint64 newRate;
    double sold;
    std::optional<qint64> correction;  // none: no correction
  } cases[] = {
      {"rate raised with four of ten sold", "purchase", 100, 120, 4, -80},
      {"rate raised with all on hand", "purchase", 100, 120, 0, std::nullopt},
      {"unchanged rate", "purchase", 100, 100, 4, std::nullopt},
      // A return takes stock out at the average cost: its rate moves no stock value.
      {"rate changed on a return", "return", 90, 95, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    for (const char* t : {"stock_movements", "purchase_items", "supplier_purchases", "cost_corrections", "product_costs"})
      db->connection().exec(QString("DELETE FROM ") + t);
    step(60);
    QString id;
    if (QString(c.kind) == "return") {
      // The return needs stock to send back, so a purchase comes first. The edit below then
      // targets the return and not this purchase.
      add({line("P", 10, 100)});
      step(60);
      id = add({line("P", 2, c.oldRate)}, "return");
    } else {
      id = add({line("P", 10, c.oldRate)});
    }
    step(60);
    if (c.sold > 0) move("P", -c.sold, "sale");
    step(60);
    // The quantity stays what the bill had, 2 for a return and 10 for a purchase, so the rate is
    // the one thing that changes.
    ASSERT_TRUE(repo->editPurchase(edit(id, {line("P", QString(c.kind) == "return" ? 2 : 10, c.newRate)}))) << c.name;
    if (!c.correction) {
      EXPECT_EQ(corrections(), 0) << c.name;
      continue;
    }
    // Exactly one row is required before the reads below, because they pick no particular row.
    ASSERT_EQ(corrections(), 1) << c.name;
    EXPECT_EQ(count("SELECT amount_paisa FROM cost_corrections"), *c.correction) << c.name;
    EXPECT_EQ(count("SELECT old_unit_cost_paisa FROM cost_corrections"), c.oldRate) << c.name;
    EXPECT_EQ(count("SELECT new_unit_cost_paisa FROM cost_corrections"), c.newRate) << c.name;
  }
}

TEST_F(SupplierBillTest, BillAndPaymentAreOneAction) {
  NewPayment pay;
  pay.actorUserId = "u";
  pay.amountPaisa = 600;
  pay.businessId = "biz";
  pay.legs = QList<WalletLeg>{{"W1", 400}, {"W2", 200}};
  pay.date = clockNow();
  pay.supplierPartyId = QString("S");
  // The bill owes 1000 and the payment takes off 600, split into legs of 400 and 200 that must add
  // up to it. The payment is tied to the bill by this call; the test sets no bill id on it.
  const auto saved = repo->addPurchaseWithPayment(bill({line("P", 10, 100)}), pay);
  ASSERT_TRUE(saved);
  EXPECT_EQ(owed(), 1000 - 600);
  EXPECT_EQ(repo->paymentsBornWith(saved->purchaseId).size(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ?", *saved->paymentId), 2);
  // Counted over the whole outbox: the bill, its stock, the account and the payment are queued
  // under one group.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox"), 1);

  // A payment that cannot be saved takes the bill down with it.
  const qint64 outboxBefore = totalOutbox();
  pay.supplierPartyId = QString("S2");
  // Trashes the supplier with plain SQL, which queues nothing, so the outbox count taken above
  // stays a fair baseline.
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S2'");
  // The bill itself is for a live supplier and could be saved; the payment is what gets refused.
  // Here the answer is empty, while the legs of 400 against 600 further down throw. Both ways must
  // leave nothing behind.
  EXPECT_FALSE(repo->addPurchaseWithPayment(bill({line("P", 10, 100)}), pay)) << "refused as an answer";
  pay.supplierPartyId = QString("S");
  pay.legs = QList<WalletLeg>{{"W1", 400}};
  EXPECT_ANY_THROW(repo->addPurchaseWithPayment(bill({line("P", 10, 100)}), pay)) << "legs do not add up";
  // The counts are those of the first save: one bill, one movement and ten pieces.
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_purchases"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements"), 1);
  EXPECT_EQ(cached("P"), 10);
  EXPECT_EQ(totalOutbox(), outboxBefore);
}

TEST_F(SupplierBillTest, TrashAndRestore) {
  const QString id = add({line("P", 10, 100)});
  step(5);
  move("P", -4, "sale");
  // Edited and trashed within the same second: the trash takes the next free second.
  ASSERT_TRUE(repo->editPurchase(edit(id, {line("P", 8, 100)})));
  ASSERT_TRUE(repo->trashPurchase(id, "u"));
  // The bill's stock is gone but the sale stays, so the cache goes below zero and is not held at
  // 0.
  EXPECT_EQ(cached("P"), -4);
  EXPECT_EQ(owed(), 0);
  EXPECT_FALSE(repo->trashPurchase(id, "u"));
  ASSERT_TRUE(repo->restorePurchase(id, "u"));
  EXPECT_FALSE(repo->restorePurchase(id, "u"));
  EXPECT_EQ(cached("P"), 4) << "only the last version's line comes back";
  EXPECT_EQ(repo->itemsOf(id).size(), 1);
  EXPECT_EQ(owed(), 800);
  // The 8 restored pieces less the 4 sold leave 4 at 100 paisa. The sale lies between the bill and
  // its restore, yet the value is as if the bill had never left.
  EXPECT_EQ(pool("P").onHandValuePaisa(), 400);

  // A bill of a trashed supplier stays in the trash.
  ASSERT_TRUE(repo->trashPurchase(id, "u"));
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S'");
  EXPECT_FALSE(repo->restorePurchase(id, "u"));
}

TEST_F(SupplierBillTest, TrashWithItsPayments) {
  RecordingApprovals approvals;
  SupplierRepo withApprovals(*db, &approvals);
  // These bills go through the second repository, as the fixture's own one was built without an
  // approval queue.
  const QString id = withApprovals.addPurchase(bill({line("P", 10, 100)})).value();
  const QString other = withApprovals.addPurchase(bill({line("P", 1, 100)})).value();
  for (const qint64 amount : {300, 250}) {
    NewPayment pay;
    pay.actorUserId = "u";
    pay.amountPaisa = amount;
    pay.businessId = "biz";
    pay.walletId = QString("W1");
    pay.date = clockNow();
    pay.purchaseId = id;
    pay.supplierPartyId = QString("S");
    ASSERT_TRUE(withApprovals.addPayment(pay));
  }
  // The two bills come to 1100 and the payments of 300 and 250 take off 550.
  EXPECT_EQ(owed(), 1100 - 550);
  // Drops the offers made by saving the bills and payments, so the list compared below holds those
  // of the trash alone.
  approvals.offers.clear();

  // The result is the number of payments trashed with the bill, not counting the bill.
  ASSERT_EQ(withApprovals.trashPurchaseWithPayments(id, "u"), 2);
  QStringList summaries;
  for (const auto& o : approvals.offers) summaries.append(o.actionType + ": " + o.summary);
  // The payments are offered before their bill. The amounts are paisa shown as rupees: 300 reads
  // Rs 3 without decimals and 250 reads Rs 2.50.
  EXPECT_EQ(summaries, QStringList({"supplier_payment_delete: Deleted with bill: payment Rs 3",
                                    "supplier_payment_delete: Deleted with bill: payment Rs 2.50",
                                    "supplier_purchase_delete: Deleted purchase Rs 10"}));
  EXPECT_EQ(owed(), 100) << "the bill and both its payments leave the account";
  EXPECT_EQ(cached("P"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL AND wallet_id = 'W1'"), 0);

  // A trashed bill is refused with nothing written; a bill without payments counts none.
  const qint64 outboxBefore = totalOutbox();
  EXPECT_FALSE(withApprovals.trashPurchaseWithPayments(id, "u"));
  EXPECT_FALSE(withApprovals.trashPurchaseWithPayments("missing", "u"));
  EXPECT_EQ(totalOutbox(), outboxBefore);
  // A zero is a success: the bill was trashed and had no payments. A refusal, as in the two calls
  // above, is an empty answer, so callers must not treat the two alike.
  EXPECT_EQ(withApprovals.trashPurchaseWithPayments(other, "u"), 0);

  // The restore brings back the bill and its stock, not the payments.
  ASSERT_TRUE(withApprovals.restorePurchase(id, "u"));
  // The other bill is in the trash by now and the payments have not come back, so the full 1000 of
  // this bill is owed again.
  EXPECT_EQ(owed(), 1000);
  EXPECT_EQ(cached("P"), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"), 0);
}

TEST_F(SupplierBillTest, SupplierChangeAndApprovals) {
  RecordingApprovals approvals;
  SupplierRepo withApprovals(*db, &approvals);
  NewPurchase p = bill({line("P", 2, 750)});
  const QString id = withApprovals.addPurchase(p).value();
  // Two pieces at 750 paisa make 1500, shown as Rs 15.
  EXPECT_EQ(approvals.offers.last().summary, "Purchase Rs 15");
  // Moving a bill to the supplier it already has is refused, and so is the second move to the open
  // market at the end.
  EXPECT_FALSE(withApprovals.changePurchaseSupplier(id, "u", QString("S")));
  ASSERT_TRUE(withApprovals.changePurchaseSupplier(id, "u", std::nullopt));
  EXPECT_TRUE(approvals.offers.last().summary.endsWith(" to Bazaar"));
  // The supplier's account row stays in place with nothing owed.
  EXPECT_EQ(owed(), 0);
  EXPECT_FALSE(withApprovals.changePurchaseSupplier(id, "u", std::nullopt));
}

TEST_F(SupplierBillTest, RateChangeHitsSoldStock) {
  const QString id = add({line("P", 10, 100)});
  // A question only: it compares the given lines with the saved bill and changes nothing. The
  // answer is yes when the rate differs and some of the bill's stock has been sold; the other two
  // checks each lack one of these.
  EXPECT_FALSE(repo->rateChangeHitsSoldStock(id, {line("P", 10, 120)})) << "all ten on hand";
  move("P", -4, "sale");
  EXPECT_TRUE(repo->rateChangeHitsSoldStock(id, {line("P", 10, 120)}));
  EXPECT_FALSE(repo->rateChangeHitsSoldStock(id, {line("P", 10, 100)}));
  EXPECT_TRUE(repo->purchaseMovedStock(id));
}

TEST_F(SupplierBillTest, ConvertBareStockIn) {
  const auto opening = move("P", 5, "opening", 200);
  // Makes a bill around a movement that is already in the ledger. Its amount comes from the
  // movement, 5 pieces at 200, so 1000.
  const auto billId = repo->convertBareStockIn("u", *opening);
  ASSERT_TRUE(billId);
  EXPECT_EQ(Phase1Queries(*db).getSupplierPurchase(*billId)->amountPaisa(), 1000);
  const auto items = repo->itemsOf(*billId);
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(items[0].stockMoved());
  // The existing movement is linked to the new item. A second movement would have raised the cache
  // to 10.
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT purchase_item_id FROM stock_movements WHERE id = ?", *opening),
            items[0].id());
  EXPECT_EQ(cached("P"), 5) << "no new stock";
  EXPECT_FALSE(repo->convertBareStockIn("u", *opening)) << "already on a bill";
  // A sale takes stock out, so there is no stock-in to turn into a bill.
  EXPECT_FALSE(repo->convertBareStockIn("u", *move("P", -1, "sale")));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(SupplierBillTest, TrashedBillsListedWithTheirSupplier) {
  const QString withSupplier = add({line("P", 1, 100)});
  const QString bazaar = repo->addPurchase(bill({line("P", 1, 100)}, "purchase", std::nullopt)).value();
  ASSERT_TRUE(repo->trashPurchase(withSupplier, "u"));
  // Gives the two trashed bills different stamps; with equal ones the newest-first order would be
  // undecided.
  step(1);
  ASSERT_TRUE(repo->trashPurchase(bazaar, "u"));
  auto watch = repo->watchTrashedPurchasesNamed("biz");
  auto listed = watch->value();
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0].row.id(), bazaar) << "newest trash first";
  EXPECT_FALSE(listed[0].supplierName);
  EXPECT_EQ(listed[1].supplierName, QString("Saleem"));
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S'");
  // The list is asked for anew after the plain SQL update. What remains is the open-market bill,
  // which has no supplier to be trashed.
  EXPECT_EQ(repo->watchTrashedPurchasesNamed("biz")->value().size(), 1) << "bills of a trashed supplier are left out";
  // The open-market list holds live bills, and the one such bill here is in the trash.
  EXPECT_TRUE(repo->watchBazaarPurchases("biz", 10)->value().isEmpty());
}

}  // namespace
}  // namespace qirvane
