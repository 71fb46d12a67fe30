// Installment plans and payments, stock transfers, and payment confirmations.
#include "ledger_fixture.h"

#include "core/db/queries/installment_queries.h"
#include "core/repos/installment_repo.h"
#include "core/repos/payment_repo.h"
#include "core/repos/transfer_repo.h"
#include "core/util/errors.h"

namespace qirvane {
namespace {

// Runs the installment, transfer and payment repositories against the fixture's database, then
// reads back rows, balances, and the stock moves and approval offers that its ports record. Each
// test builds its arguments with a small helper, calls the repository, and checks what was written
// as well as the result code, because a refused or repeated call must leave no trace. The tests
// share db and ports from LedgerFixture, so that base must be set up before a derived fixture adds
// rows. Later steps in a test often depend on rows left by earlier ones, so their order matters.
class Installments : public test::LedgerFixture {
 protected:
  // The default three rows of 1000 fall on 5 April, 5 May and 5 June 2024 and add up to the 3000
  // principal. The total is 3000 plus the markup whatever the row count is.
  PlanArgs plan(qint64 markup, int rows = 3) {
    PlanArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.businessId = QStringLiteral("biz");
    a.khataId = QStringLiteral("k1");
    a.markupPaisa = markup;
    a.totalPaisa = 3000 + markup;
    for (int i = 1; i <= rows; ++i)
      a.rows << ScheduleRow{i, QDateTime(QDate(2024, 3 + i, 5), QTime(15, 0)), 1000};
    return a;
  }
  // Nets the markup still owed from live entries: profit entries add, entries settled as 'markup'
  // subtract, and others count as 0. With 900 booked, 900 reversed and 600 booked again it gives
  // 600. COALESCE turns the sum over an empty table into 0.
  qint64 standingMarkup() {
    return count("SELECT COALESCE(SUM(CASE WHEN note = 'Installment profit' THEN amount_paisa WHEN settlement = 'markup' "
                 "THEN -amount_paisa ELSE 0 END), 0) FROM entries WHERE deleted_at IS NULL");
  }
  OwnerPermissions owner;
  std::unique_ptr<InstallmentRepo> repo = nullptr;
};

TEST_F(Installments, PlanWithMarkupWritesItsEntryScheduleAndLog) {
  InstallmentRepo r(*db, ports);
  add(entry("gave", 3000));
  const PlanResult p = r.createPlan(owner, plan(900, 12));
  ASSERT_EQ(p.result, LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE note = 'Installment profit' AND amount_paisa = 900"), 1);
  // Neither the gave entry nor the plan with its markup may leave a notification behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE plan_id = ?", *p.planId), 12);
  // The schedule row was given as 15:00, but the stored due date is the start of that day, so the
  // time of day is dropped.
  EXPECT_EQ(count("SELECT due_date FROM installments WHERE seq = 1"), toUnixSeconds(QDate(2024, 4, 5).startOfDay()));
  const Payload log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE table_name = 'installment_plans'"));
  EXPECT_EQ(log.i64("count"), 12);
  // 3000 given plus the 900 markup entry. The twelve schedule rows only plan the repayment and add
  // nothing to the balance.
  EXPECT_EQ(khataBalance(), 3900);
}

TEST_F(Installments, PayingNeedsBothPermissionsAndPoursOverTheSchedule) {
  InstallmentRepo r(*db, ports);
  add(entry("gave", 3000));
  ASSERT_EQ(r.createPlan(owner, plan(0)).result, LedgerResult::Written);
  InstallmentPayment pay;
  pay.actorUserId = QStringLiteral("staff");
  pay.businessId = QStringLiteral("biz");
  pay.khataId = QStringLiteral("k1");
  pay.amountPaisa = 1500;
  pay.date = QDateTime(QDate(2024, 3, 5), QTime(11, 0));
  pay.legs = QList<WalletLeg>{{"cash", 1500}};
  // Each permission is tried alone first, so this fails if the repository ever accepts either one
  // in place of both. The same payment is reused for all three calls, which leaves the permissions
  // as the only difference.
  EXPECT_EQ(r.payInstallment(GrantedPermissions({perm::manageInstallments}), pay).result, LedgerResult::NoPermission);
  EXPECT_EQ(r.payInstallment(GrantedPermissions({perm::addEntry}), pay).result, LedgerResult::NoPermission);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE type = 'received'"), 0);
  const AddEntryResult paid = r.payInstallment(GrantedPermissions({perm::addEntry, perm::manageInstallments}), pay);
  ASSERT_EQ(paid.result, LedgerResult::Written);
  // The 1500 is poured in schedule order: the first row takes its full 1000 and is paid, the
  // second gets the remaining 500 and is partial, and the third is not reached.
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM installments WHERE seq = 1"), "paid");
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM installments WHERE seq = 2"), "partial");
  EXPECT_EQ(count("SELECT paid_paisa FROM installments WHERE seq = 2"), 500);
  EXPECT_EQ(walletBalance("cash"), 1500);
  // The installments' new state travels in the payment's own operation group.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE table_name IN ('entries', 'installments') "
                  "AND seq > (SELECT MIN(seq) FROM outbox WHERE row_id = ?)",
                  *paid.id),
            1);
  // Trashing the payment gives the installments back their unpaid state.
  ASSERT_EQ(entries->moveToTrash(*paid.id, "owner"), LedgerResult::Written);
  // All three rows must be pending again, the fully paid one included, so the schedule has to be
  // worked out anew from the payments that still stand.
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'pending'"), 3);
}

TEST_F(Installments, PlanChangesNeedManageInstallments) {
  InstallmentRepo r(*db, ports);
  GrantedPermissions clerk{{perm::addEntry}};
  EXPECT_EQ(r.createPlan(clerk, plan(900)).result, LedgerResult::NoPermission);
  // The refusal has to come before the markup is booked: a late check would already have left the
  // 900 profit entry here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  const PlanResult p = r.createPlan(owner, plan(900));
  EXPECT_EQ(r.cancelPlan(clerk, "owner", *p.planId), LedgerResult::NoPermission);
  const QString inst = query::scalar<QString>(db->connection(), "SELECT id FROM installments WHERE seq = 1");
  EXPECT_EQ(r.editInstallment(clerk, "staff", QDateTime(QDate(2024, 5, 1), QTime(9, 0)), inst), LedgerResult::NoPermission);
  // No amount is passed, which leaves the installment at its 1000. As in createPlan, the 9:00 is
  // cut to the start of the day.
  EXPECT_EQ(r.editInstallment(owner, "owner", QDateTime(QDate(2024, 5, 1), QTime(9, 0)), inst), LedgerResult::Written);
  EXPECT_EQ(count("SELECT due_date FROM installments WHERE id = ?", inst), toUnixSeconds(QDate(2024, 5, 1).startOfDay()));
  EXPECT_EQ(count("SELECT amount_paisa FROM installments WHERE id = ?", inst), 1000);
}

TEST_F(Installments, RemoveAndReplaceBookTheMarkupBackInOneTransaction) {
  InstallmentRepo r(*db, ports);
  // There is no gave entry here, so markup is the only money in the khata and a reversal that is
  // missing or doubled shows up directly in standingMarkup.
  const PlanResult first = r.createPlan(owner, plan(900));
  // replacePlan and removePlan take the plan's row and not its id, so each new plan is read back
  // before it is passed on.
  const db::InstallmentPlan p1 = *Phase3Queries(*db).getInstallmentPlan(*first.planId);
  const PlanResult second = r.replacePlan(owner, p1, plan(600));
  ASSERT_EQ(second.result, LedgerResult::Written);
  const db::InstallmentPlan p2 = *Phase3Queries(*db).getInstallmentPlan(*second.planId);
  const PlanResult third = r.replacePlan(owner, p2, plan(400));
  // The entries net to +900 -900 +600 -600 +400 = 400. Without the reversals, 1900 would stand.
  EXPECT_EQ(standingMarkup(), 400);
  // A replaced plan is both cancelled and trashed. Its installments go with it, so of the nine
  // written only the third plan's three are live.
  EXPECT_EQ(count("SELECT COUNT(*) FROM installment_plans WHERE status = 'cancelled' AND deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE deleted_at IS NULL"), 3);
  const db::InstallmentPlan p3 = *Phase3Queries(*db).getInstallmentPlan(*third.planId);
  EXPECT_EQ(r.removePlan(owner, "owner", p3), LedgerResult::Written);
  EXPECT_EQ(standingMarkup(), 0);
  // With no markup standing there is nothing to book back, and the call reports 0 instead of
  // writing a negative or second reversal.
  EXPECT_EQ(r.reverseMarkup("owner", "biz", "k1"), 0);
  // p3 was read before the first removal and still looks live, so the repeat has to be recognised
  // from the database and not from the row passed in.
  EXPECT_EQ(r.removePlan(owner, "owner", p3), LedgerResult::AlreadyTrashed);
  EXPECT_EQ(standingMarkup(), 0);
}

// A replaced plan's markup is booked back as a settlement; that is no payment, so the new
// plan's installments stay as paid as the customer's real payments make them.
TEST_F(Installments, AReplacedPlansMarkupReversalPaysNoInstallment) {
  InstallmentRepo r(*db, ports);
  add(entry("gave", 3000));
  const PlanResult first = r.createPlan(owner, plan(900));
  add(entry("received", 400));
  const db::InstallmentPlan p1 = *Phase3Queries(*db).getInstallmentPlan(*first.planId);
  const PlanResult second = r.replacePlan(owner, p1, plan(600));
  ASSERT_EQ(second.result, LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE settlement = 'markup' AND amount_paisa = 900 AND deleted_at IS NULL"), 1);
  // Only the real 400 is poured. If the 900 reversal counted as well, 1300 would be spread and the
  // first row of 1000 would show as paid.
  EXPECT_EQ(count("SELECT COALESCE(SUM(paid_paisa), 0) FROM installments WHERE plan_id = ?", *second.planId), 400);
  // The comparison itself is selected, so the query yields 1 or 0 and can be read through count.
  EXPECT_EQ(count("SELECT status = 'partial' FROM installments WHERE plan_id = ? AND seq = 1", *second.planId), 1);
  // A discount still counts as settled.
  AddEntryArgs discount = entry("received", 700);
  discount.settlement = QStringLiteral("discount");
  add(discount);
  // 400 paid plus 700 discount. The settlement value decides: 'discount' fills the schedule,
  // 'markup' does not.
  EXPECT_EQ(count("SELECT COALESCE(SUM(paid_paisa), 0) FROM installments WHERE plan_id = ?", *second.planId), 1100);
}

// Seeds a second business with its own product to receive stock, and a source pool whose figures
// agree: 10 on hand at an average of 500 makes a value of 5000.
class Transfers : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    run("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz2', 'owner', 'Branch', 0, 0)");
    run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('tea', 'biz', 'Tea', 0, 0)");
    run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('tea2', 'biz2', 'Tea', 0, 0)");
    run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('m0', 'biz', 'tea', 10, 'opening', 0, 0)");
    run("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, on_hand_value_paisa) "
        "VALUES ('biz|tea|', 'biz', 'tea', 500, 5000)");
  }
  // Builds a two-sided transfer; tests clear or change fields to get the other shapes. The blanks
  // around the note are there to show that it is trimmed.
  TransferArgsOut send(double qty) {
    TransferArgsOut a;
    a.actorUserId = QStringLiteral("owner");
    a.businessId = QStringLiteral("biz");
    a.destBusinessId = QStringLiteral("biz2");
    a.destProductId = QStringLiteral("tea2");
    a.qty = qty;
    a.note = QStringLiteral(" gift ");
    a.productId = QStringLiteral("tea");
    return a;
  }
};

TEST_F(Transfers, CarriedValueFollowsThePool) {
  struct Case {
    double qty;
    // The value the in leg must carry: 4 × 500 = 2000 for part of the pool, 5000 for all of it,
    // and still 5000 for 12, because a transfer cannot carry more value than the pool of 10 holds.
    qint64 carried;
  } cases[] = {{4, 2000}, {10, 5000}, {12, 5000}};
  for (const auto& c : cases) {
    run("UPDATE stock_movements SET deleted_at = 1 WHERE id <> 'm0'");  // each case from the same pool of 10
    TransferRepo(*db, ports).send(send(c.qty));
    // The recorded moves are not cleared between cases, so the newest one is this case's in leg,
    // while indexes 0 and 1 below belong to the first case.
    EXPECT_EQ(stock->moves.last().costValuePaisa, c.carried) << c.qty;
    EXPECT_EQ(stock->moves.last().reason, QStringLiteral("transfer_in"));
  }
  const StockMove out = stock->moves[0];
  // The out leg is stored as a negative quantity, while the approval summary shows the plain 4.
  EXPECT_EQ(out.qty, -4);
  EXPECT_EQ(out.unitCostPaisa, 500);
  EXPECT_EQ(out.note, QStringLiteral("gift"));
  EXPECT_EQ(stock->moves[1].note, QStringLiteral("Shop · gift"));
  EXPECT_EQ(approvals.offers[0].summary, QStringLiteral("Transfer — 4 × Tea → Branch"));
  // Nothing left on hand carries nothing, whatever the stored figures say; a pool never
  // costed carries no figure at all.
  const struct {
    const char* change;
    // An empty value here means the move must have no figure at all, which is not the same as a
    // cost of 0.
    std::optional<qint64> unit;
    std::optional<qint64> carried;
  } pools[] = {{"UPDATE stock_movements SET deleted_at = 1", 500, 0}, {"DELETE FROM product_costs", std::nullopt, std::nullopt}};
  // The changes are not undone between rounds. The first empties the stock but leaves the cost
  // row, so the unit cost stays 500 while the carried value is 0; the second then removes the cost
  // row too.
  for (const auto& p : pools) {
    run(p.change);
    TransferRepo(*db, ports).send(send(2));
    // Each send adds the out leg and then the in leg, so the out leg is the second newest.
    const StockMove& sent = stock->moves[stock->moves.size() - 2];
    EXPECT_EQ(sent.reason, QStringLiteral("transfer_out"));
    EXPECT_EQ(sent.unitCostPaisa, p.unit) << p.change;
    EXPECT_EQ(sent.costValuePaisa, p.carried) << p.change;
    EXPECT_EQ(stock->moves.last().costValuePaisa, p.carried) << "the in leg carries the same";
  }
}

TEST_F(Transfers, OneSidedAndRefused) {
  TransferRepo repo(*db, ports);
  TransferArgsOut a = send(2);
  a.destBusinessId.reset();
  a.destProductId.reset();
  a.destLabel = QStringLiteral(" Fair ");
  // An empty result does not mean failure. Without a destination business there is only one leg,
  // so there is no pair to return, yet the move is written.
  EXPECT_EQ(repo.send(a), std::nullopt);
  ASSERT_EQ(stock->moves.size(), 1);
  EXPECT_EQ(stock->moves[0].note, QStringLiteral("Fair · gift"));
  EXPECT_FALSE(stock->moves[0].transferPairId.has_value());
  // A quantity of 0 also returns empty but writes nothing; only the unchanged number of moves
  // tells it from a one-sided transfer.
  a.qty = 0;
  EXPECT_EQ(repo.send(a), std::nullopt);
  EXPECT_EQ(stock->moves.size(), 1);
  // A destination business without a product, or one equal to the sender, is a caller's mistake
  // and throws instead of returning empty.
  TransferArgsOut noProduct = send(1);
  noProduct.destProductId.reset();
  EXPECT_THROW(repo.send(noProduct), ArgumentError);
  TransferArgsOut self = send(1);
  self.destBusinessId = QStringLiteral("biz");
  EXPECT_THROW(repo.send(self), ArgumentError);
}

TEST_F(Transfers, TrashBothLegsWithOneStampAndRestoreThem) {
  TransferRepo repo(*db, ports);
  const auto pair = repo.send(send(3));
  ASSERT_TRUE(pair);
  // The trash is started from the in leg, so the out leg can only be reached through their shared
  // pair id.
  const QString in = query::scalar<QString>(db->connection(), "SELECT id FROM stock_movements WHERE reason = 'transfer_in'");
  const auto stamp = repo.trashLeg("owner", in);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE transfer_pair_id = ? AND deleted_at = ?", *pair,
                  toUnixSeconds(*stamp)),
            2);
  // The deletion is logged under the pair's id and not under the id of the leg that was passed in.
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT row_id FROM edit_logs WHERE action = 'delete'"), *pair);
  EXPECT_FALSE(repo.trashLeg("owner", in).has_value());
  // Restoring needs the stamp that trashLeg returned, so a caller has to keep it to undo the
  // trash.
  repo.restoreLeg("owner", in, *stamp);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE transfer_pair_id = ? AND deleted_at IS NULL", *pair), 2);
  EXPECT_FALSE(hasLivePieces(*db, "biz", "tea"));
}

class Payments : public test::LedgerFixture {};

TEST_F(Payments, ConfirmationRetriedAfterAFailureRecordsThePaymentOnce) {
  PaymentRepo repo(*db, ports);
  run("UPDATE parties SET linked_user_id = 'cust' WHERE id = 'p1'");
  SubmitPaymentArgs s;
  s.actorUserId = QStringLiteral("cust");
  s.amountPaisa = 1200;
  s.businessId = QStringLiteral("biz");
  s.partyId = QStringLiteral("p1");
  const QString sid = repo.submitPayment(s);
  // Read once and reused below, so it keeps saying the submission is open. A retry must be noticed
  // from the stored state.
  const db::PaymentSubmission sub = *query::queryOne<db::PaymentSubmissionsTable>(
      db->connection(), "SELECT * FROM payment_submissions WHERE id = ?", sid);

  // The first try fails after the entry: nothing of it stays.
  auto e = entry("received", 1200, QList<WalletLeg>{{"cash", 1200}});
  // The throw comes after confirmWithEntry has returned, so the outer action must also undo work
  // that the repository had already finished.
  EXPECT_THROW(db->asOneAction([&] {
    repo.confirmWithEntry(QStringLiteral("cust"), sub, e);
    throw AppError::withCode("offline");
  }),
               AppError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);

  const AddEntryResult first = repo.confirmWithEntry(QStringLiteral("cust"), sub, e);
  EXPECT_EQ(first.result, LedgerResult::Written);
  // The retry gives back the first entry's id, so a caller that lost the first answer can carry
  // on. A second booking would have put 2400 in the cash wallet.
  const AddEntryResult retry = repo.confirmWithEntry(QStringLiteral("cust"), sub, e);
  EXPECT_EQ(retry.result, LedgerResult::AlreadyRecorded);
  EXPECT_EQ(retry.id, first.id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
  EXPECT_EQ(walletBalance("cash"), 1200);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT confirmed_entry_id FROM payment_submissions"), *first.id);
  // The customer gets one notice for the confirmation and none on top for the entry it wrote.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_confirmed'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'entry_added'"), 0);
}

TEST_F(Payments, RejectWithABlankReason) {
  PaymentRepo repo(*db, ports);
  SubmitPaymentArgs s;
  s.actorUserId = QStringLiteral("cust");
  s.amountPaisa = 100;
  s.businessId = QStringLiteral("biz");
  s.partyId = QStringLiteral("p1");
  const QString sid = repo.submitPayment(s);
  const db::PaymentSubmission sub = *query::queryOne<db::PaymentSubmissionsTable>(
      db->connection(), "SELECT * FROM payment_submissions WHERE id = ?", sid);
  // A reason of blanks only counts as no reason: it is stored as NULL, and the notification falls
  // back to a fixed sentence.
  repo.reject(QStringLiteral("cust"), QStringLiteral("   "), sub);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payment_submissions WHERE status = 'rejected' AND rejection_reason IS NULL"), 1);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT body FROM notifications"), "Please check the details.");
}

}  // namespace
}  // namespace qirvane
