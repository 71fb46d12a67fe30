// Installment reconciliation: received payments less the down payment poured over
// the schedule in order; statuses derived from what was poured and the calendar day.
#include <gtest/gtest.h>

#include "core/db/queries/installment_queries.h"
#include "core/db/query.h"
#include "core/util/payload.h"
#include "queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// The reconcile starts from storedStatus with a paid amount of 0, so a case can begin from an
// outdated "paid" or "overdue" and show what becomes of it.
struct Inst {
  // Goes through midnight(), so the installment falls due at the start of that day: -1 is
  // yesterday, 0 is today.
  int dueOffset;  // days from today
  qint64 amount;
  const char* storedStatus;
};
// Matched to the schedule by index, so a case lists one Want for each Inst.
struct Want {
  qint64 paid;
  const char* status;
};
struct PourCase {
  const char* name;
  qint64 received;
  // Comes off the received sum before pouring. If it is the larger of the two, nothing pours and
  // the paid amount stays 0 instead of going negative.
  qint64 down;
  // Puts the khata in a hidden group, where a late installment is not newly marked overdue but a
  // stored "overdue" stays.
  bool hidden;
  std::vector<Inst> schedule;
  std::vector<Want> want;
};

class Pouring : public QueriesTest, public ::testing::WithParamInterface<PourCase> {};

// Worked through for future_schedule: 25000 received less 10000 down leaves 15000; the first
// installment takes 10000 and is paid, the second gets the remaining 5000 and is partial, the
// third gets 0 and stays pending.
TEST_P(Pouring, FillsInScheduleOrder) {
  const PourCase& c = GetParam();
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"));
  if (c.hidden) db->connection().run(QStringLiteral("UPDATE khatas SET in_hidden_group = 1 WHERE id = 'k1'"));
  // Given money must not pour. Counted by mistake, 100000 would fill the schedule of each case.
  ledger->entry(QStringLiteral("g"), QStringLiteral("k1"), QStringLiteral("gave"), 100000, day(-60));
  // Received in two parts, one a settlement: every received entry pours.
  ledger->entry(QStringLiteral("r1"), QStringLiteral("k1"), QStringLiteral("received"), c.received - c.received / 5, day(-50));
  // The first part is received minus this quotient, so the two add up exactly despite integer
  // division: 25000 splits into 20000 and 5000.
  ledger->entry(QStringLiteral("r2"), QStringLiteral("k1"), QStringLiteral("received"), c.received / 5, day(-49), QStringLiteral("discount"));
  // Large enough to fill any schedule below, so a reconcile that counted trashed entries would
  // show at once.
  ledger->entry(QStringLiteral("rx"), QStringLiteral("k1"), QStringLiteral("received"), 99999, day(-48));
  ledger->trash("entries", QStringLiteral("rx"));
  ledger->plan(QStringLiteral("pl"), QStringLiteral("k1"), c.down);
  // The sequence number starts at 1 while the ids start at i0; the loop further down relies on the
  // rows coming back in this sequence.
  for (size_t i = 0; i < c.schedule.size(); ++i)
    ledger->installment(QStringLiteral("i%1").arg(i), QStringLiteral("pl"), qint64(i + 1), midnight(c.schedule[i].dueOffset),
                        c.schedule[i].amount, 0, QString::fromLatin1(c.schedule[i].storedStatus));

  Phase3Queries q(*db);
  db->transaction([&] { q.reconcileInstallmentsForKhata(QStringLiteral("k1")); });

  const auto rows = q.installmentsOfPlan(QStringLiteral("pl"));
  // Stops the test on a wrong count, since the loop below indexes rows by the length of want.
  ASSERT_EQ(rows.size(), qsizetype(c.want.size()));
  for (size_t i = 0; i < c.want.size(); ++i) {
    EXPECT_EQ(rows[i].paidPaisa(), c.want[i].paid) << "installment " << i;
    EXPECT_EQ(rows[i].status(), QString::fromLatin1(c.want[i].status)) << "installment " << i;
  }

  // Running again the same day writes nothing.
  const qint64 queued = query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
  // The first pass has already stored the right amounts and statuses, so this one finds nothing to
  // change. Rewriting equal rows would queue them for sync again on each run.
  db->transaction([&] { q.reconcileInstallmentsForKhata(QStringLiteral("k1")); });
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), queued);
}

// The status follows the poured amount first, then the day. A full installment is paid even when
// late, and an amount of 0 counts as full. A short one is overdue once its day is past, though not
// on the day itself; otherwise it is partial or pending. In the hidden case 1500 fills the first
// 1000 and leaves 500, which reads partial although five days late. In the last case 1000 covers
// 800 and then 200, so a stored "paid" falls back to partial.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pouring,
    ::testing::Values(
        PourCase{"future_schedule", 25000, 10000, false, {{5, 10000, "pending"}, {35, 10000, "pending"}, {65, 10000, "pending"}},
                 {{10000, "paid"}, {5000, "partial"}, {0, "pending"}}},
        PourCase{"past_days_are_overdue", 25000, 10000, false, {{-40, 10000, "pending"}, {-10, 10000, "pending"}, {-1, 10000, "pending"}},
                 {{10000, "paid"}, {5000, "overdue"}, {0, "overdue"}}},
        PourCase{"due_today_is_not_overdue", 0, 0, false, {{0, 500, "pending"}, {-1, 500, "pending"}}, {{0, "pending"}, {0, "overdue"}}},
        PourCase{"down_payment_larger_than_received", 5000, 8000, false, {{-3, 1000, "pending"}, {3, 1000, "pending"}},
                 {{0, "overdue"}, {0, "pending"}}},
        PourCase{"zero_amount_is_paid", 0, 0, false, {{-3, 0, "pending"}}, {{0, "paid"}}},
        PourCase{"hidden_group_never_newly_overdue", 1500, 0, true, {{-9, 1000, "pending"}, {-5, 1000, "pending"}, {-2, 1000, "overdue"}},
                 {{1000, "paid"}, {500, "partial"}, {0, "overdue"}}},
        PourCase{"paid_back_to_partial_when_less_received", 1000, 0, false, {{-9, 800, "paid"}, {5, 800, "paid"}},
                 {{800, "paid"}, {200, "partial"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 300 received reaches only the first installment, so exactly one row changes and one is
// queued. The setup rows written through the ledger helper queue nothing, or they would turn up in
// the outbox here.
TEST_F(QueriesTest, ReconcileQueuesTheWireFormUnderTheActionsGroup) {
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"));
  ledger->entry(QStringLiteral("r1"), QStringLiteral("k1"), QStringLiteral("received"), 300, day(-1));
  ledger->plan(QStringLiteral("pl"), QStringLiteral("k1"));
  ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(4), 1000);
  ledger->installment(QStringLiteral("i2"), QStringLiteral("pl"), 2, midnight(30), 1000);
  std::optional<QString> group;
  db->asOneAction([&] {
    // Read inside the action, while its group is the current one, to compare with the queued row
    // afterwards.
    group = AppDb::currentOpGroup();
    Phase3Queries(*db).reconcileInstallmentsForKhata(QStringLiteral("k1"));
  });
  auto s = db->connection().prepare(QStringLiteral("SELECT table_name, row_id, payload_json, op_group FROM outbox"));
  ASSERT_TRUE(s->step());
  EXPECT_EQ(s->text(0), QStringLiteral("installments"));
  EXPECT_EQ(s->text(1), QStringLiteral("i1"));
  EXPECT_EQ(s->optText(3), group);
  // Taken before the next step(), which moves the statement off this row.
  const Payload p = Payload::parse(s->text(2));
  EXPECT_FALSE(s->step()) << "the unchanged second installment queues nothing";
  // The list comparison covers order as well as names: the whole row is sent, in this key order,
  // not just the changed columns.
  EXPECT_EQ(p.keys(), (QStringList{"id", "business_id", "plan_id", "seq", "due_date", "amount_paisa", "paid_paisa", "status",
                                   "created_at", "created_by", "updated_at", "deleted_at", "deleted_by"}));
  // A plain calendar date on the wire. midnight(4) gives 19 June because the fixture's today is 15
  // June 2024; moving that day changes this literal.
  EXPECT_EQ(p.str(QStringLiteral("due_date")), QStringLiteral("2024-06-19"));
  EXPECT_EQ(p.i64(QStringLiteral("paid_paisa")), 300);
  EXPECT_EQ(p.str(QStringLiteral("status")), QStringLiteral("partial"));
  EXPECT_TRUE(p.isNull(QStringLiteral("deleted_at")));
}

// Pouring from a partial set of entries would understate what was paid, so the reconcile skips a
// khata until its history is known to be complete.
TEST_F(QueriesTest, ReconcileLeavesTheScheduleWhenEntriesMayBeMissing) {
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"));
  ledger->entry(QStringLiteral("r1"), QStringLiteral("k1"), QStringLiteral("received"), 1000, day(-1));
  ledger->plan(QStringLiteral("pl"), QStringLiteral("k1"));
  ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(4), 1000);
  // A cursor on khatas marks them as pulled from elsewhere, so this database may hold a khata
  // without all its entries.
  db->setCursor(QStringLiteral("khatas"), day(-1));
  Phase3Queries q(*db);
  q.reconcileAllInstallmentPlans();
  EXPECT_EQ(q.getInstallment(QStringLiteral("i1"))->paidPaisa(), 0) << "pulled khatas, neither the khata's nor the whole history";
  // Once the khata itself is marked complete, the same call pours the full 1000, with the cursor
  // still in place.
  db->connection().run(QStringLiteral("UPDATE khatas SET entries_local_complete = 1"));
  q.reconcileAllInstallmentPlans();
  EXPECT_EQ(q.getInstallment(QStringLiteral("i1"))->paidPaisa(), 1000);
}

// The two newest plans are ruled out for different reasons, one by its status (30) and one by
// being trashed (40). Of the rest, created_at 20 beats 10.
TEST_F(QueriesTest, PlanInForceIsTheNewestNotCancelled) {
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"));
  db->connection().run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) VALUES "
                                      "('old', 'b1', 'k1', 'active', 10, 0), ('new', 'b1', 'k1', 'active', 20, 0), "
                                      "('cancelled', 'b1', 'k1', 'cancelled', 30, 0), ('trashed', 'b1', 'k1', 'active', 40, 0)"));
  // Its status stays 'active', so the trash mark alone must keep it from being the plan in force.
  ledger->trash("installment_plans", QStringLiteral("trashed"));
  Phase3Queries q(*db);
  EXPECT_EQ(q.planForKhata(QStringLiteral("k1"))->id(), QStringLiteral("new"));
  // A read by id still finds a trashed plan.
  EXPECT_TRUE(q.getInstallmentPlan(QStringLiteral("trashed")).has_value());
}

}  // namespace
