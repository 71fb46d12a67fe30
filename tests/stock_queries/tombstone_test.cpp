// Server tombstones, the subtree delete and the guards.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "core/db/queries/hard_delete.h"
#include "stock_queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;
namespace hd = qirvane::harddelete;

namespace {

// Ids grow by suffix from the party id, so a test can name any seeded row without looking it up:
// p1 gives khata p1-k, entries p1-k-e1 and p1-k-e2, and the first entry's leg p1-k-e1-w. Renaming
// a suffix breaks the literal ids and LIKE patterns used in the tests below.
class Tombstones : public StockDb {
 protected:
  // A party with one khata of two entries, each entry with a leg, a sale line and a
  // movement, and rows hanging from the party and the khata.
  void seedParty(const QString& biz, const QString& p) {
    ins("parties", {{"id", p}, {"business_id", biz}, {"name", p}});
    const QString k = p + s("-k");
    ins("khatas", {{"id", k}, {"business_id", biz}, {"party_id", p}});
    for (const QString& e : {k + s("-e1"), k + s("-e2")}) {
      ins("entries", {{"id", e}, {"business_id", biz}, {"khata_id", k}});
      // A leg has no entry_id here; it points at its entry through source plus source_id, so a
      // delete has to match on that pair to find it.
      ins("wallet_transactions", {{"id", e + s("-w")}, {"business_id", biz}, {"source", s("entry")}, {"source_id", e}});
      ins("sale_items", {{"id", e + s("-si")}, {"business_id", biz}, {"entry_id", e}});
      ins("stock_movements", {{"id", e + s("-sm")}, {"business_id", biz}, {"entry_id", e}});
      ins("entry_private_notes", {{"id", e + s("-pn")}, {"business_id", biz}, {"entry_id", e}});
    }
    ins("installment_plans", {{"id", k + s("-ip")}, {"business_id", biz}, {"khata_id", k}});
    // An installment names its plan and not the khata, so it can be reached only by way of the
    // plan's id, one level deeper than the other khata rows.
    ins("installments", {{"id", k + s("-i1")}, {"business_id", biz}, {"plan_id", k + s("-ip")}});
    ins("khata_private_notes", {{"id", k + s("-kn")}, {"business_id", biz}, {"khata_id", k}});
    ins("party_phones", {{"id", p + s("-ph")}, {"business_id", biz}, {"party_id", p}});
    ins("reminders", {{"id", p + s("-r")}, {"business_id", biz}, {"party_id", p}});
    ins("party_tags", {{"id", p + s("-t")}, {"business_id", biz}, {"party_id", p}});
  }
};

TEST_F(Tombstones, NothingToApplyReturnsZero) {
  seedParty(s("b1"), s("p1"));
  // Same table and row id as the seeded party but a different business, so the business has to be
  // part of the match. The next tombstone has the right business but names no existing row.
  tombstone(s("b2"), "parties", s("p1"));  // another business
  tombstone(s("b1"), "parties", s("gone"));
  EXPECT_EQ(hd::applyDeletionTombstones(c()), 0);
  EXPECT_TRUE(has("parties", s("p1")));
}

TEST_F(Tombstones, PartySubtreeGoesWithEveryOutboxRowOfWhatWasRemoved) {
  seedParty(s("b1"), s("p1"));
  seedParty(s("b1"), s("p2"));
  c().run(s("UPDATE khatas SET deleted_at = 5 WHERE id = 'p1-k'"));  // trashed rows go too
  // Outbox rows for rows of every kind the delete removes, collected or not.
  const QStringList removed{s("p1"), s("p1-k"), s("p1-k-e1"), s("p1-k-e1-w"), s("p1-k-e1-si"), s("p1-k-e1-sm"), s("p1-k-e1-pn"),
                            s("p1-k-ip"), s("p1-k-i1"), s("p1-k-kn"), s("p1-ph"), s("p1-r"), s("p1-t")};
  for (const auto& id : removed) queue(id);
  // A control: p2's change must outlive the delete of p1, which shows the outbox is cleared by row
  // id and not wholesale.
  queue(s("p2-k-e1"));
  // The approval is tied to the khata only through target_row_id, so it has to go by the id of the
  // removed row.
  ins("action_approvals", {{"id", s("ap")}, {"business_id", s("b1")}, {"target_row_id", s("p1-k")}});
  tombstone(s("b1"), "parties", s("p1"));
  tombstone(s("b1"), "khatas", s("p1-k"));

  // The result counts tombstoned rows and not everything removed: 18 seeded rows of p1 and one
  // approval go, yet the two tombstones give 2.
  EXPECT_EQ(hd::applyDeletionTombstones(c()), 2);  // the khata's own call finds nothing

  for (const auto& id : removed) EXPECT_FALSE(queued(id)) << id.toStdString();
  EXPECT_TRUE(queued(s("p2-k-e1")));
  // Counting by prefix also covers the second entry and its dependents, which the id list above
  // leaves out. It works because no other seeded party id starts with p1.
  for (const char* t : {"parties", "khatas", "entries", "wallet_transactions", "sale_items", "stock_movements", "entry_private_notes",
                        "installments", "installment_plans", "khata_private_notes", "party_phones", "reminders", "party_tags"})
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id LIKE 'p1%'").arg(QLatin1String(t))), 0) << t;
  EXPECT_EQ(rows("entries"), 2);  // p2's
  EXPECT_EQ(rows("action_approvals"), 0);
  EXPECT_EQ(rows("deleted_rows"), 2);  // tombstones stay
  // The tombstones are still stored, so a repeat run sees them again and must report 0 because
  // their rows are gone.
  EXPECT_EQ(hd::applyDeletionTombstones(c()), 0);
}

TEST_F(Tombstones, ManyEntriesRunInSlicesOf200) {
  ins("khatas", {{"id", s("k")}, {"business_id", s("b1")}});
  // One transaction around the loop spares a separate commit for each insert.
  c().exec(s("BEGIN"));
  // 450 is two full slices of 200 and a last one of 50, so both the full and the partial slice are
  // exercised.
  for (int i = 0; i < 450; ++i) {
    const QString e = QStringLiteral("e%1").arg(i);
    ins("entries", {{"id", e}, {"business_id", s("b1")}, {"khata_id", s("k")}});
    tombstone(s("b1"), "entries", e);
  }
  c().exec(s("COMMIT"));
  EXPECT_EQ(hd::applyDeletionTombstones(c()), 450);
  EXPECT_EQ(rows("entries"), 0);
  EXPECT_EQ(hd::slices(QStringList(450, s("x"))).size(), 3);
  EXPECT_EQ(hd::slices(QStringList(450, s("x"))).last().size(), 50);
}

TEST_F(Tombstones, ProductDeleteUnlinksLinesAndRemovesItsStock) {
  ins("products", {{"id", s("pr")}, {"business_id", s("b1")}});
  ins("product_variants", {{"id", s("v")}, {"business_id", s("b1")}, {"product_id", s("pr")}});
  ins("stock_lots", {{"id", s("l")}, {"business_id", s("b1")}, {"product_id", s("pr")}});
  // This movement is the only row linking the product to cnt. The delete therefore has to read
  // count_id before the movement is gone, or the approval and the outbox row for cnt could not be
  // found.
  ins("stock_movements", {{"id", s("m")}, {"business_id", s("b1")}, {"product_id", s("pr")}, {"count_id", s("cnt")}});
  ins("offers", {{"id", s("o")}, {"business_id", s("b1")}, {"product_id", s("pr")}});
  ins("sale_items", {{"id", s("si")}, {"business_id", s("b1")}, {"product_id", s("pr")}, {"variant_id", s("v")}});
  ins("purchase_items", {{"id", s("pi")}, {"business_id", s("b1")}, {"product_id", s("pr")}});
  ins("action_approvals", {{"id", s("ap")}, {"business_id", s("b1")}, {"target_row_id", s("cnt")}});
  queue(s("cnt"));
  queue(s("si"));
  // Only the product list is filled in; the id lists left out of the braces stay empty.
  hd::hardDeleteSubtree(c(), s("b1"), {.productIds = {s("pr")}});
  for (const char* t : {"products", "product_variants", "stock_lots", "stock_movements", "offers", "action_approvals"}) EXPECT_EQ(rows(t), 0) << t;
  // A count of 1 proves two things at once: the sale line survived, and both of its links were
  // cleared.
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM sale_items WHERE id = 'si' AND product_id IS NULL AND variant_id IS NULL")), 1);
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM purchase_items WHERE id = 'pi' AND product_id IS NULL")), 1);
  EXPECT_FALSE(queued(s("cnt")));
  EXPECT_TRUE(queued(s("si")));  // the unlinked line stays, and so does its change
}

TEST_F(Tombstones, PartyDeleteUnlinksEntriesAndGuarantorLinksOfOthers) {
  seedParty(s("b1"), s("p1"));
  seedParty(s("b1"), s("p2"));
  ins("payment_submissions", {{"id", s("ps")}, {"business_id", s("b1")}, {"party_id", s("p1")}});
  // An entry of p2 now refers to a payment submission of p1. The submission goes with p1, so the
  // reference must be cleared while the entry itself stays.
  c().run(s("UPDATE entries SET payment_submission_id = 'ps' WHERE id = 'p2-k-e1'"));
  // The link sits on p2's khata but names p1 as guarantor, so deleting by khata alone would miss
  // it. The link has to go and the khata has to stay.
  ins("khata_guarantors", {{"id", s("g")}, {"business_id", s("b1")}, {"khata_id", s("p2-k")}, {"guarantor_party_id", s("p1")}});
  hd::hardDeleteSubtree(c(), s("b1"), {.partyIds = {s("p1")}});
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM entries WHERE id = 'p2-k-e1' AND payment_submission_id IS NULL")), 1);
  EXPECT_FALSE(has("khata_guarantors", s("g")));
  EXPECT_TRUE(has("khatas", s("p2-k")));
  EXPECT_FALSE(has("payment_submissions", s("ps")));
}

TEST_F(Tombstones, SlicedSubtreeJobMatchesTheSingleDelete) {
  seedParty(s("b1"), s("p1"));
  for (int i = 0; i < 25; ++i) {
    const QString e = QStringLiteral("x%1").arg(i);
    ins("entries", {{"id", e}, {"business_id", s("b1")}, {"khata_id", s("p1-k")}});
    queue(e);
  }
  // The last argument is the number of entries one step may take.
  hd::SubtreeDeleteJob job(s("b1"), {.partyIds = {s("p1")}}, 10);
  int steps = 0;
  while (job.step(c())) ++steps;
  // The seed gives 2 entries and the loop 25, so the slices are 10, 10 and 7. Only calls that
  // return true are counted; the call that returns false ends the loop uncounted.
  EXPECT_EQ(steps, 3);  // 27 entries in slices of 10, then the rest of the subtree
  EXPECT_EQ(rows("entries"), 0);
  EXPECT_EQ(rows("parties"), 0);
  EXPECT_EQ(rows("outbox"), 0);
  EXPECT_EQ(rows("wallet_transactions"), 0);
}

// The most virtual-machine steps any one statement naming one of `tables` took while
// `run` ran: a statement that walks every row of the business takes several per row.
qint64 mostStepsOn(sqlite3* handle, std::initializer_list<std::string_view> tables, const std::function<void()>& run) {
  // The trace callback is a plain C function pointer, so its lambda can't capture anything. The
  // table names and the running maximum travel through the context pointer instead.
  struct Probe {
    std::initializer_list<std::string_view> tables;
    qint64 most = 0;
  } probe{tables};
  // A profile event arrives when a statement finishes, with the statement itself as the third
  // callback argument. A connection holds one trace callback, so this replaces any set earlier on
  // the handle.
  sqlite3_trace_v2(
      handle, SQLITE_TRACE_PROFILE,
      [](unsigned, void* ctx, void* p, void*) -> int {
        auto* probe = static_cast<Probe*>(ctx);
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        const std::string_view sql(sqlite3_sql(stmt));
        // This is a plain substring test on the SQL text, so a statement that mentions the table
        // in a subquery counts too, as would one on a table whose longer name contains it. The
        // final 0 leaves the step counter running, so a prepared statement used again for each
        // slice reports its total over all its runs, which makes the limit stricter.
        if (std::any_of(probe->tables.begin(), probe->tables.end(), [&](std::string_view t) { return sql.find(t) != sql.npos; }))
          probe->most = std::max<qint64>(probe->most, sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0));
        return 0;
      },
      &probe);
  run();
  // Tracing has to be off before returning, because the callback holds a pointer to the local
  // probe.
  sqlite3_trace_v2(handle, 0, nullptr, nullptr);
  return probe.most;
}

// A khata's entries' legs are looked up by their source ids, never by walking the
// business's legs (once per slice, that walk was most of each slice's time on a
// large business), whether the khata goes slice by slice or in one delete.
TEST_F(Tombstones, AKhatasLegsAreFoundWithoutWalkingTheBusinessesLegs) {
  // A full walk costs several steps per leg, so it would go well past 3000, while lookups for two
  // entries stay far below it.
  constexpr int kOtherLegs = 3000;
  c().exec(s("BEGIN"));
  for (int i = 0; i < kOtherLegs; ++i)
    ins("wallet_transactions", {{"id", QStringLiteral("m%1").arg(i)}, {"business_id", s("b1")}, {"source", s("manual")}});
  c().exec(s("COMMIT"));
  // Both ways run against the same database and the same manual legs. Each pass seeds its own
  // party, so the second doesn't depend on what the first left behind.
  for (const bool sliced : {true, false}) {
    SCOPED_TRACE(sliced ? "sliced job" : "one delete");
    const QString party = sliced ? s("p1") : s("p2");
    const QString khata = party + s("-k");
    seedParty(s("b1"), party);
    const qint64 steps = mostStepsOn(c().handle(), {"wallet_transactions"}, [&] {
      if (sliced) {
        hd::SubtreeDeleteJob job(s("b1"), {.khataIds = {khata}}, 2);
        while (job.step(c())) {
        }
      } else {
        hd::hardDeleteSubtree(c(), s("b1"), {.khataIds = {khata}});
      }
    });
    // If no traced statement named the table, the maximum would stay 0 and the upper limit would
    // pass without testing anything.
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, kOtherLegs);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'entry'")), 0);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'manual'")), kOtherLegs);
  }
}

// The same for the money pass: tombstoned expenses are found by id, never by walking
// the business's expenses slice after slice.
TEST_F(Tombstones, TombstonedExpensesGoWithoutWalkingTheBusinessesExpenses) {
  constexpr int kOthers = 3000;
  c().exec(s("BEGIN"));
  for (int i = 0; i < kOthers; ++i) {
    const QString x = QStringLiteral("keep%1").arg(i);
    // These expenses get no tombstone; they are the bulk that a walk would have to visit.
    ins("expenses", {{"id", x}, {"business_id", s("b1")}});
    ins("wallet_transactions", {{"id", x + s("-w")}, {"business_id", s("b1")}, {"source", s("expense")}, {"source_id", x}});
  }
  for (int i = 0; i < 5; ++i) {
    const QString x = QStringLiteral("gone%1").arg(i);
    ins("expenses", {{"id", x}, {"business_id", s("b1")}});
    ins("wallet_transactions", {{"id", x + s("-w")}, {"business_id", s("b1")}, {"source", s("expense")}, {"source_id", x}});
    tombstone(s("b1"), "expenses", x);
  }
  c().exec(s("COMMIT"));
  // The 5 counts the expenses alone; their five legs go as well but add nothing to the result.
  const qint64 steps =
      mostStepsOn(c().handle(), {"expenses"}, [&] { EXPECT_EQ(hd::applyMoneySpineTombstones(c()), 5); });
  EXPECT_LT(steps, kOthers);
  EXPECT_EQ(rows("expenses"), kOthers);
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM wallet_transactions WHERE source_id LIKE 'gone%'")), 0);
  // One leg is left for each kept expense, so the sweep took no leg of a living expense.
  EXPECT_EQ(rows("wallet_transactions"), kOthers);
}

TEST_F(Tombstones, EmptySubtreeChangesNothing) {
  seedParty(s("b1"), s("p1"));
  const qint64 before = rows("entries");
  // Empty braces leave all the id lists empty, which must mean nothing to delete and not a delete
  // without a filter.
  hd::hardDeleteSubtree(c(), s("b1"), {});
  EXPECT_EQ(rows("entries"), before);
}

// ---- the money, team and stock pass

TEST_F(Tombstones, MoneySpineSweepsWithExemptionsAndDependents) {
  const QString b = s("b1");
  // The is_cash_default flag is what sets this wallet apart from bank. Both get a tombstone below,
  // but the flagged one must survive with its leg and its queued change.
  ins("wallets", {{"id", s("cash")}, {"business_id", b}, {"is_cash_default", 1}});
  ins("wallets", {{"id", s("bank")}, {"business_id", b}});
  ins("wallet_transactions", {{"id", s("cl")}, {"business_id", b}, {"wallet_id", s("cash")}});
  ins("wallet_transactions", {{"id", s("bl")}, {"business_id", b}, {"wallet_id", s("bank")}, {"source", s("manual")}});
  // A category with a key is exempt from its tombstone, while the one without a key is removed.
  ins("expense_categories", {{"id", s("seed")}, {"business_id", b}, {"key", s("rent")}});
  ins("expense_categories", {{"id", s("own")}, {"business_id", b}});
  ins("loan_people", {{"id", s("lp")}, {"business_id", b}});
  // The loan person alone gets a tombstone, so the delete has to go two levels down, from the
  // person to the transactions by loan_person_id, then to their legs by source and source_id.
  for (int i = 0; i < 3; ++i) {
    const QString t = QStringLiteral("lt%1").arg(i);
    ins("loan_txns", {{"id", t}, {"business_id", b}, {"loan_person_id", s("lp")}});
    ins("wallet_transactions", {{"id", t + s("-w")}, {"business_id", b}, {"source", s("loan")}, {"source_id", t}});
    queue(t);
    queue(t + s("-w"));
  }
  // An orphan "entry" leg with and without its entries tombstone, and one whose entry exists.
  ins("wallet_transactions", {{"id", s("o1")}, {"business_id", b}, {"source", s("entry")}, {"source_id", s("gone1")}});
  ins("wallet_transactions", {{"id", s("o2")}, {"business_id", b}, {"source", s("entry")}, {"source_id", s("gone2")}});
  // The entry is marked deleted but its row is still there, so its leg o3 is no orphan and must
  // stay, even though the entry has a tombstone.
  ins("entries", {{"id", s("here")}, {"business_id", b}, {"deleted_at", 5}});
  ins("wallet_transactions", {{"id", s("o3")}, {"business_id", b}, {"source", s("entry")}, {"source_id", s("here")}});
  tombstone(b, "entries", s("gone1"));
  tombstone(b, "entries", s("here"));
  for (const char* w : {"cash", "bank"}) tombstone(b, "wallets", s(w));
  for (const char* k : {"seed", "own"}) tombstone(b, "expense_categories", s(k));
  tombstone(b, "loan_people", s("lp"));
  queue(s("cash"));

  // bank + own + lp + the orphan leg o1
  EXPECT_EQ(hd::applyMoneySpineTombstones(c()), 4);
  EXPECT_TRUE(has("wallets", s("cash")));
  EXPECT_TRUE(has("wallet_transactions", s("cl")));
  EXPECT_TRUE(queued(s("cash")));
  EXPECT_FALSE(has("wallets", s("bank")));
  EXPECT_FALSE(has("wallet_transactions", s("bl")));
  EXPECT_TRUE(has("expense_categories", s("seed")));
  EXPECT_FALSE(has("expense_categories", s("own")));
  EXPECT_EQ(rows("loan_txns"), 0);
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'loan'")), 0);
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM outbox WHERE row_id LIKE 'lt%'")), 0);
  EXPECT_FALSE(has("wallet_transactions", s("o1")));
  // A missing entry is not enough to remove a leg; without a tombstone for gone2, o2 is kept.
  EXPECT_TRUE(has("wallet_transactions", s("o2")));
  EXPECT_TRUE(has("wallet_transactions", s("o3")));
  // Exempt rows must not count as work when the pass runs again.
  EXPECT_EQ(hd::applyMoneySpineTombstones(c()), 0);
}

TEST_F(Tombstones, ExpensesSweepInSlicesWithTheirLegs) {
  c().exec(s("BEGIN"));
  // 250 is more than the 200 ids that one slice from hd::slices holds, which leaves 50 over.
  for (int i = 0; i < 250; ++i) {
    const QString e = QStringLiteral("x%1").arg(i);
    ins("expenses", {{"id", e}, {"business_id", s("b1")}});
    ins("wallet_transactions", {{"id", e + s("-w")}, {"business_id", s("b1")}, {"source", s("expense")}, {"source_id", e}});
    // Only the legs are queued, so an empty outbox at the end shows that changes of dependent rows
    // are cleared too, not just those of the tombstoned expenses.
    queue(e + s("-w"));
    tombstone(s("b1"), "expenses", e);
  }
  c().exec(s("COMMIT"));
  EXPECT_EQ(hd::applyMoneySpineTombstones(c()), 250);
  EXPECT_EQ(rows("wallet_transactions"), 0);
  EXPECT_EQ(rows("outbox"), 0);
}

TEST_F(Tombstones, Guards) {
  tombstone(s("b1"), "wallets", s("w"));
  // Recording the same tombstone twice has to be harmless, and the lookup still answers true.
  tombstone(s("b1"), "wallets", s("w"));
  // Business, table and row id must all match; the two checks after this one each change a single
  // part and expect false.
  EXPECT_TRUE(hd::isTombstoned(c(), s("b1"), s("wallets"), s("w")));
  EXPECT_FALSE(hd::isTombstoned(c(), s("b2"), s("wallets"), s("w")));
  EXPECT_FALSE(hd::isTombstoned(c(), s("b1"), s("expenses"), s("w")));
  EXPECT_TRUE(hd::pendingOutboxRowIds(c(), s("parties")).isEmpty());
  // Three queued changes of one row must come back as a single id, and the khatas change must not
  // show up under parties.
  for (int i = 0; i < 3; ++i) queue(s("p1"), "parties");
  queue(s("p2"), "khatas");
  // Many failed attempts and a stored error don't stop a change from counting as pending.
  c().run(s("UPDATE outbox SET attempts = 30, last_error = 'x'"));
  EXPECT_EQ(hd::pendingOutboxRowIds(c(), s("parties")), QSet<QString>{s("p1")});
}

}  // namespace

namespace {

TEST_F(Tombstones, AKhataWithTwelveThousandEntriesGoesInOneSubtreeDelete) {
  ins("khatas", {{"id", s("big")}, {"business_id", s("b1")}, {"deleted_at", 5}});
  QStringList ids;
  for (int i = 0; i < 12000; ++i) ids << QStringLiteral("e%1").arg(i);
  c().exec(s("BEGIN"));
  insAll("entries", ids, {{"business_id", s("b1")}, {"khata_id", s("big")}});
  // This queues 12 changes, from e0 to e11000, spread over the whole range, so a delete that
  // cleared the outbox for just part of the entries would leave some behind.
  for (int i = 0; i < 12000; i += 1000) queue(ids[i]);
  c().exec(s("COMMIT"));
  hd::hardDeleteSubtree(c(), s("b1"), {.khataIds = {s("big")}});
  EXPECT_EQ(rows("entries"), 0);
  EXPECT_EQ(rows("outbox"), 0);
}

}  // namespace
