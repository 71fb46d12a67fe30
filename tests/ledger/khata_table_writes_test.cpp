// What the ledger writers keep in their rows: a khata made or reopened, an entry's day
// and its history line, guarantor links that come back, the one private note row of a
// khata, the step a weekly reminder takes when it is ticked, and which call gives a
// khata its next call.
#include "ledger_fixture.h"

#include "core/db/queries/khata_expressions.h"
#include "core/repos/call_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "db/tables/khata_guarantors.h"
#include "db/tables/reminders.h"

namespace qirvane {
namespace {

// Rows are checked through SQL after the repositories have run, and the pinned clock is moved by
// hand, so stored times can be compared to the second.
class KhataTableWrites : public test::LedgerFixture {
 protected:
  // Outbox rows and history lines added together. An equal total before and after a call means
  // that it neither queued nor logged anything, which a check of the returned result alone would
  // not show.
  qint64 written() { return count("SELECT (SELECT COUNT(*) FROM outbox) + (SELECT COUNT(*) FROM edit_logs)"); }
};

// The fixture's own khata was inserted with plain SQL and has no outbox row, so the single one
// counted here belongs to the khata made by the repository.
TEST_F(KhataTableWrites, MakingAKhataLogsNothingAndReopeningAnOpenOneWritesNothing) {
  KhataRepo khatas(*db, ports);
  CreateKhataArgs a;
  a.actorUserId = QStringLiteral("owner");
  a.businessId = QStringLiteral("biz");
  a.partyId = QStringLiteral("p1");
  a.openedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
  const CreateKhataResult made = khatas.createKhata(OwnerPermissions(), a);
  ASSERT_EQ(made.result, LedgerResult::Written);
  EXPECT_EQ(outbox("khatas"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'khatas'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = ? AND status = 'active' AND in_hidden_group = 0 AND "
                  "hidden_for_customer = 0 AND entries_local_complete = 1 AND created_at = updated_at",
                  *made.id),
            1);

  const qint64 before = written();
  // The call answers Written although nothing changes, so callers cannot tell from the result
  // whether a row was touched.
  EXPECT_EQ(khatas.setClosed(*made.id, "owner", false), LedgerResult::Written);
  EXPECT_EQ(written(), before) << "an open khata reopened changes nothing";
  EXPECT_TRUE(approvals.offers.isEmpty());

  // The number is the writers' to keep apart: the table takes a second khata #7.
  khata("k7", "p1", 7);
  // The two are k1 and k7. The khata made above is not among them, so the repository gave it a
  // number other than 7.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE business_id = 'biz' AND khata_no = 7"), 2);
}

// Midnight on 5 March in Karachi is 19:00 UTC on 4 March. The row holds that moment, while the
// outbox carries the shop's calendar day as text; a date taken in UTC would come out as 4 March.
TEST_F(KhataTableWrites, AnEntryKeepsItsDayAndNamesItselfInItsHistory) {
  const QString id = add(entry("gave", 900));  // recorded at 10:00 on 5 March
  EXPECT_EQ(count("SELECT entry_date FROM entries WHERE id = ?", id),
            toUnixSeconds(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
  const Payload pushed = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT payload_json FROM outbox WHERE table_name = 'entries' AND row_id = ?", id));
  EXPECT_EQ(pushed.str("entry_date"), QStringLiteral("2024-03-05"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND created_at = updated_at AND created_at = "
                  "client_created_at AND bill_id IS NULL AND is_edited = 0 AND duplicate_flag = 0",
                  id),
            1);
  // An entry's history line names the entry twice, as the changed row and as the entry it belongs
  // to. A first line has no earlier state, so before_json is NULL.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'entries' AND row_id = ? AND entry_id = ? "
                  "AND at = client_created_at AND before_json IS NULL",
                  id, id),
            1);
}

TEST_F(KhataTableWrites, AGuarantorWhoReturnsGetsANewLinkAndLinksKeepTheirName) {
  party("g1", "Guarantor One");
  PartyRepo parties(*db, ports);
  // Ordered by rowid, that is by insertion, and with removed links included, so index 0 stays the
  // oldest link throughout.
  const auto links = [&] {
    return query::queryList<db::KhataGuarantorsTable>(
        db->connection(), QStringLiteral("SELECT * FROM khata_guarantors ORDER BY rowid"));
  };
  // A guarantor removed for good after the picker read him: nothing is linked.
  EXPECT_THROW(parties.setKhataGuarantors("owner", "biz", {"g1", "nobody"}, "k1"), RowGone);
  // One unknown id makes the whole call fail: g1 exists and comes first in the list, yet gets no
  // link either.
  EXPECT_EQ(links().size(), 0);
  parties.setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  ASSERT_EQ(links().size(), 1);
  const QString first = links()[0].id();
  EXPECT_EQ(links()[0].guarantorName(), QStringLiteral("Guarantor One"));

  run("UPDATE parties SET name = 'Renamed' WHERE id = 'g1'");
  const qint64 before = written();
  parties.setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  // Setting the same list again is no change, even though the party has a new name by now.
  EXPECT_EQ(written(), before);
  EXPECT_EQ(links()[0].guarantorName(), QStringLiteral("Guarantor One")) << "the name of the day the link was made";

  // The list is the full set wanted, so an empty one removes every link of the khata.
  parties.setKhataGuarantors("owner", "biz", {}, "k1");
  // 1000 milliseconds is one second, the unit of the stored times, so removal and return get
  // different stamps.
  clock.advance(1000);
  parties.setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  const QList<db::KhataGuarantor> all = links();
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].id(), first);
  EXPECT_TRUE(all[0].deletedAt().has_value()) << "the old link stays removed";
  EXPECT_NE(all[1].id(), first);
  EXPECT_FALSE(all[1].deletedAt().has_value());
  // The name is copied when a link is made, so the second link has the new name while the first
  // keeps the old one.
  EXPECT_EQ(all[1].guarantorName(), QStringLiteral("Renamed"));
}

TEST_F(KhataTableWrites, AKhataHasOneNoteRowAndReadsTheNewestLiveNote) {
  KhataRepo khatas(*db, ports);
  khatas.setPrivateNote("biz", "k1", "owner", QStringLiteral("  "));
  EXPECT_EQ(outbox("khata_private_notes"), 0) << "blank on a khata without a note writes nothing";
  // The row takes the khata's id as its own, which is what keeps a second save from adding another
  // row.
  khatas.setPrivateNote("biz", "k1", "owner", QStringLiteral(" first "));
  const qint64 madeAt = count("SELECT created_at FROM khata_private_notes WHERE id = 'k1'");
  clock.advance(60'000);
  khatas.setPrivateNote("biz", "k1", "staff", QStringLiteral("second"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_private_notes"), 1);
  // 60,000 milliseconds later updated_at is 60 seconds higher, while created_at and created_by
  // stay with the first save although staff wrote the second.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_private_notes WHERE id = 'k1' AND khata_id = 'k1' AND created_at = ? "
                  "AND updated_at = ? AND created_by = 'owner' AND note = 'second'",
                  madeAt, madeAt + 60),
            1);

  // A second row for the same khata, as another device may send it: the newer one reads.
  run("INSERT INTO khata_private_notes (id, business_id, khata_id, note, created_at, updated_at) "
      "VALUES ('other', 'biz', 'k1', 'from the tablet', 0, ?)",
      madeAt + 120);
  EXPECT_EQ(khatas.privateNote("k1")->note(), QStringLiteral("from the tablet"));
  // The other note now lies at madeAt - 1, behind the khata's own at madeAt + 60, so the reading
  // switches back.
  run("UPDATE khata_private_notes SET updated_at = ? WHERE id = 'other'", madeAt - 1);
  EXPECT_EQ(khatas.privateNote("k1")->note(), QStringLiteral("second"));
}

// The reminder is ticked two days late. Counted from its own Monday it falls due on 11 March at
// 10:00; counted from the tick it would drift to Wednesday the 13th.
TEST_F(KhataTableWrites, TickingAWeeklyReminderStepsOneWeekFromItsAnchor) {
  clock.advance(24 * 3600 * 1000);  // Wednesday 6 March
  ReminderRepo repo(*db);
  const QDateTime monday(QDate(2024, 3, 4), QTime(10, 0));
  const QString weekly =
      repo.createMine("owner", "biz", monday, {}, std::nullopt, std::nullopt, QStringLiteral("weekly"), QStringLiteral("Rent"));
  // Marked as notified first, so that the check below shows the tick clearing the mark for the
  // next round.
  run("UPDATE reminders SET notified_at = 5 WHERE id = ?", weekly);
  const auto row = [&](const QString& id) { return *money::rowById<db::RemindersTable>(*db, id); };
  const auto next = repo.tickDone(row(weekly));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(row(weekly).dueAt(), monday.addDays(7));
  EXPECT_EQ(row(weekly).repeatAnchorAt(), monday);
  EXPECT_FALSE(row(weekly).notifiedAt().has_value());
  EXPECT_EQ(row(weekly).status(), QStringLiteral("pending"));

  // Without a repeat rule there is no next time: the tick returns nothing, closes the reminder and
  // leaves its due time alone.
  const QString once = repo.createMine("owner", "biz", monday, {}, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Call"));
  EXPECT_FALSE(repo.tickDone(row(once)).has_value());
  EXPECT_EQ(row(once).status(), QStringLiteral("done"));
  EXPECT_EQ(row(once).dueAt(), monday);
}

TEST_F(KhataTableWrites, TheLatestLiveCallGivesTheNextCallAndUndoHandsItBack) {
  const auto call = [&](const char* id, qint64 calledAt, qint64 nextAt) {
    run("INSERT INTO call_logs (id, business_id, party_id, khata_id, outcome, next_call_at, called_at, created_at, updated_at) "
        "VALUES (?, 'biz', 'p1', 'k1', 'promised', ?, ?, ?, ?)",
        QString::fromLatin1(id), nextAt, calledAt, calledAt, calledAt);
  };
  call("c-early", 100, 1000);
  call("c-a", 200, 2000);
  call("c-b", 200, 3000);  // the same moment: the larger id counts
  // The expression refers to the khata by the alias it is given, so "k" must match the alias in
  // the FROM clause.
  const sql::Sql next = sql::Sql("SELECT ") + khsql::khNextCallAt(QStringLiteral("k")) + sql::Sql(" FROM khatas k WHERE k.id = 'k1'");
  const auto current = [&] { return query::scalarOpt<qint64>(db->connection(), next.text, next.binds()); };
  EXPECT_EQ(current(), 3000);
  CallRepo calls(*db);
  const QList<std::pair<QString, std::optional<qint64>>> undone = {
      {QStringLiteral("c-b"), 2000}, {QStringLiteral("c-a"), 1000}, {QStringLiteral("c-early"), std::nullopt}};
  // Undone from the latest back, each step uncovers the call before it: 3000 gives way to 2000,
  // then 1000, then no next call.
  for (const auto& [id, expected] : undone) {
    calls.undo({id});
    EXPECT_EQ(current(), expected) << id.toStdString();
  }
  // All three rows are still in the table with deleted_at set, so an undo hides a call and does
  // not erase it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE deleted_at IS NOT NULL AND deleted_by IS NULL"), 3)
      << "an undo leaves deleted_by as it was";
}

}  // namespace
}  // namespace qirvane
