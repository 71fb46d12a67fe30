// The stated khata ledger rules (core/db/tables/khata_ledger_rules.h) against the code
// that applies them: each case is set up in the shop's database, run through the
// repository or query the program uses, and compared with what the rule says.
#include "ledger_fixture.h"

#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/khata_ledger_rules.h"
#include "core/logs/history_wording.h"
#include "core/reminders/reminder_list.h"
#include "core/reminders/reminder_rules.h"
#include "core/repos/call_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/zakat/zakat_reminders.h"
#include "db/tables/call_logs.h"
#include "db/tables/edit_logs.h"
#include "db/tables/installments.h"

namespace qirvane {
namespace {

// A case is described once as plain values. The rule is called on those values, the program's own
// code runs on database rows built from them, and the two answers must be equal. The expected side
// is computed by the rule, so a deliberate change has to be made in the rule and in the applying
// code together. Case numbers in failure messages count from 0.
class KhataRulesAgree : public test::LedgerFixture {
 protected:
  // Reads the two columns as they stand in the row, in the order the flags are listed in the
  // struct initializer. Any nonzero value counts as set.
  KhataMirrorFlags storedFlags() {
    return {count("SELECT in_hidden_group FROM khatas WHERE id = 'k1'") != 0,
            count("SELECT hidden_for_customer FROM khatas WHERE id = 'k1'") != 0};
  }
  // Inserts straight into the table, so no entry repository code runs and the type is stored
  // exactly as given, even with unusual capitals. Every row gets the same khata and the same day,
  // midnight on 1 March 2024 shop time. Two rows with equal type and amount therefore differ in
  // nothing but id, device and resolved mark.
  void entryRow(const QString& id, const char* type, qint64 amount, const std::optional<QString>& device = std::nullopt,
                bool resolved = false) {
    // An unresolved entry has NULL in dup_resolved_at, and a resolved one has the arbitrary time
    // 1. The device may be NULL too, which stands for an entry whose device is not recorded.
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, source_device_id, "
        "dup_resolved_at, created_at, updated_at, client_created_at) VALUES (?, 'biz', 'k1', ?, ?, ?, ?, ?, 0, 0, 0)",
        id, QString::fromLatin1(type), amount, toUnixSeconds(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), device,
        resolved ? std::optional<qint64>(1) : std::nullopt);
  }
};

TEST_F(KhataRulesAgree, MirrorFlagsAreWhatTheGroupRepositoryWrites) {
  using M = KhataGroupMembershipState;
  // The empty list is a khata that belongs to no group. The lists of two matter because one
  // membership may not count while the other does, so the flags have to come from all memberships
  // together and not from the first or last row.
  const QList<QList<M>> cases = {
      {},
      {M{true, true, false, true}},
      {M{true, true, true, true}},
      {M{true, true, true, false}},
      {M{false, true, true, true}},
      {M{true, false, true, true}},
      {M{true, true, true, false}, M{true, true, true, true}},
      {M{true, true, true, false}, M{true, false, true, true}},
      {M{false, true, true, true}, M{true, true, false, true}},
  };
  KhataGroupRepo repo(*db);
  for (int c = 0; c < cases.size(); ++c) {
    // Members are removed before the groups they point to, and both before the next case, since
    // the group and member ids start again from g0 and m0.
    run("DELETE FROM khata_group_members");
    run("DELETE FROM khata_groups");
    const KhataMirrorFlags expected = khataMirrorFlags(cases[c]);
    // Start from the opposite state, so that the repository has to write both flags.
    run("UPDATE khatas SET in_hidden_group = ?, hidden_for_customer = ? WHERE id = 'k1'", !expected.inHiddenGroup,
        !expected.hiddenForCustomer);
    // Each membership gets a group of its own, so the state of one group cannot affect another
    // membership in the same case.
    for (int i = 0; i < cases[c].size(); ++i) {
      const M& m = cases[c][i];
      const QString group = QStringLiteral("g%1").arg(i);
      // Removal is modelled by deleted_at: NULL is live, and the 5 is just some time in the past.
      // The group and the membership carry separate marks, so a live membership can point to a
      // removed group and the other way round.
      run("INSERT INTO khata_groups (id, business_id, name, hidden, hide_from_customers, deleted_at, created_at, updated_at) "
          "VALUES (?, 'biz', ?, ?, ?, ?, 0, 0)",
          group, group, m.hidden, m.hideFromCustomers, m.groupLive ? std::nullopt : std::optional<qint64>(5));
      run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, deleted_at, created_at, updated_at) "
          "VALUES (?, 'biz', ?, 'k1', ?, 0, 0)",
          QStringLiteral("m%1").arg(i), group, m.membershipLive ? std::nullopt : std::optional<qint64>(5));
    }
    // The sync runs inside a transaction opened here by the caller. For the empty case it finds no
    // rows at all and must still write both flags, because the stored ones were turned round
    // above.
    db->transaction([&] { repo.syncMirrors({QStringLiteral("k1")}); });
    EXPECT_EQ(storedFlags(), expected) << "case " << c;
  }
}

TEST_F(KhataRulesAgree, DuplicateGroupsAreWhatTheCheckAfterASyncFinds) {
  const auto dev = [](const char* d) { return std::optional<QString>(QString::fromLatin1(d)); };
  using D = DuplicateCandidate;
  // All entries of a case share khata, type, amount and day, so the lists vary just what the rule
  // is given: how many entries there are, which device each came from, and whether the user has
  // resolved it.
  const QList<QList<D>> cases = {
      {D{"e1", dev("A"), false}},
      {D{"e1", dev("A"), false}, D{"e2", dev("A"), false}},
      {D{"e1", dev("A"), false}, D{"e2", dev("B"), false}},
      {D{"e1", std::nullopt, false}, D{"e2", dev("A"), false}},
      {D{"e1", std::nullopt, false}, D{"e2", std::nullopt, false}},
      {D{"e1", dev("A"), true}, D{"e2", dev("B"), false}, D{"e3", dev("C"), false}},
      // A third entry recorded after the user resolved the pair is not flagged either.
      {D{"e1", dev("A"), true}, D{"e2", dev("B"), true}, D{"e3", dev("B"), false}},
  };
  for (int c = 0; c < cases.size(); ++c) {
    run("DELETE FROM entries");
    for (const D& e : cases[c]) entryRow(e.id, "gave", 500, e.sourceDeviceId, e.resolved);
    // The query sees the whole entries table, which is why it is emptied before each case. Entries
    // left from an earlier list would join the group being tested.
    const QList<db::Entry> found = Phase1Queries(*db).findUnflaggedDuplicates();
    EXPECT_EQ(!found.isEmpty(), isSuspectedDuplicateGroup(cases[c])) << "case " << c;
    // A suspected group has to come back whole. If the query returned one entry of a pair, the
    // check above would pass and this one would fail, with 1 found against 2 expected.
    if (isSuspectedDuplicateGroup(cases[c])) {
      EXPECT_EQ(found.size(), cases[c].size()) << "case " << c;
    }
  }
}

// The rows bypass the entry repository, so the balance compared at the end is the one written by
// the recompute call and not one kept up step by step.
TEST_F(KhataRulesAgree, RebuiltBalanceSumsTheEntryEffects) {
  struct E {
    const char* type;
    qint64 amount;
  };
  // The type is matched exactly: "received" lowers the balance, while "refund" and the capitalised
  // "Received" raise it like "gave".
  const QList<E> entries = {{"gave", 1500}, {"received", 400}, {"refund", 70}, {"Received", 30}, {"received", 100}};
  qint64 expected = 0;
  for (int i = 0; i < entries.size(); ++i) {
    entryRow(QStringLiteral("e%1").arg(i), entries[i].type, entries[i].amount);
    expected += entryBalanceEffect(QString::fromLatin1(entries[i].type), entries[i].amount);
  }
  Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("k1"));
  EXPECT_EQ(khataBalance(), expected);
  // Written out by hand so that the rule and the query cannot drift together: 1500 - 400 + 70 + 30
  // - 100 = 1100.
  EXPECT_EQ(expected, 1500 - 400 + 70 + 30 - 100);
}

TEST_F(KhataRulesAgree, InstallmentStatesAreWhatTheReconciliationWrites) {
  // The pinned clock makes 5 March today in the shop's time zone.
  const QDate today(2024, 3, 5);
  const QDate past(2024, 3, 1);
  const QDate future(2024, 3, 15);
  struct Case {
    QList<qint64> amounts;
    qint64 received, downPayment;
    QDate due;
    bool hidden;
    const char* stored;
  };
  // The last three cases share a hidden khata and a past due date, and vary the payment and the
  // status already stored. That status is an input to the rule, so it is written to the row first.
  // The sixth case is due today itself, the edge between past and future.
  const QList<Case> cases = {
      {{1000, 1000, 1000}, 2500, 0, future, false, "pending"},
      {{1000, 1000}, 2500, 1000, future, false, "pending"},
      {{1000}, 300, 500, past, false, "pending"},
      {{1000}, 1200, 0, past, false, "overdue"},
      {{1000}, 400, 0, past, false, "partial"},
      {{1000}, 0, 0, today, false, "pending"},
      {{1000}, 0, 0, past, true, "pending"},
      {{1000}, 400, 0, past, true, "overdue"},
      {{1000}, 400, 0, past, true, "partial"},
  };
  for (int c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    for (const char* t : {"entries", "installments", "installment_plans"}) run((std::string("DELETE FROM ") + t).c_str());
    // The mirror column is set directly, without any group rows, since this is about installments
    // and not about how the flag is kept.
    run("UPDATE khatas SET in_hidden_group = ? WHERE id = 'k1'", k.hidden);
    run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, created_at, updated_at) "
        "VALUES ('plan', 'biz', 'k1', 0, ?, 0, 0)",
        k.downPayment);
    for (int i = 0; i < k.amounts.size(); ++i)
      run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, status, created_at, updated_at) "
          "VALUES (?, 'biz', 'plan', ?, ?, ?, ?, 0, 0)",
          QStringLiteral("i%1").arg(i), qint64(i + 1), toUnixSeconds(QDateTime(k.due, QTime(0, 0))), k.amounts[i],
          QString::fromLatin1(k.stored));
    // With nothing received there is no entry row at all, so the reconciliation also has to cope
    // with a khata without entries.
    if (k.received > 0) entryRow(QStringLiteral("r"), "received", k.received);
    Phase3Queries(*db).reconcileInstallmentsForKhata(QStringLiteral("k1"));

    // The down payment comes off before anything is spread over the installments. In the second
    // case 2500 - 1000 leaves 1500 to spread; in the third 300 - 500 gives -200, so the rule is
    // also asked about a negative amount.
    const QList<qint64> paid = pourInstallmentPayments(k.received - k.downPayment, k.amounts);
    const QList<db::Installment> stored = Phase3Queries(*db).installmentsOfPlan(QStringLiteral("plan"));
    // The loop below indexes both lists, so a wrong row count has to end the test here.
    ASSERT_EQ(stored.size(), k.amounts.size()) << "case " << c;
    // Rows are paired with rule results by position, which relies on the plan's installments
    // coming back in seq order.
    for (int i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].paidPaisa(), paid[i]) << "case " << c << " #" << i;
      EXPECT_EQ(stored[i].status(),
                installmentStatus(k.amounts[i], paid[i], k.due, today, k.hidden, QString::fromLatin1(k.stored)))
          << "case " << c << " #" << i;
    }
  }
}

TEST_F(KhataRulesAgree, InstallmentsAreRecomputedOnlyWhereTheRebuildBasisAllows) {
  // No basis at all, then each basis alone, so each one is shown to count or not without help from
  // another.
  const QList<KhataRebuildBasis> cases = {
      {}, {.entriesLocalComplete = true}, {.fullEntryHistoryLocal = true}, {.khatasNeverPulled = true}};
  for (int c = 0; c < cases.size(); ++c) {
    const KhataRebuildBasis& b = cases[c];
    for (const char* t : {"entries", "installments", "installment_plans", "sync_cursors"})
      run((std::string("DELETE FROM ") + t).c_str());
    // The fixture creates the khata with this column set to 1, so it has to be written in each
    // case, also when the case wants 0.
    run("UPDATE khatas SET entries_local_complete = ? WHERE id = 'k1'", b.entriesLocalComplete);
    if (b.fullEntryHistoryLocal) run("INSERT INTO sync_cursors (table_name, last_pulled_at) VALUES ('_entries_complete', 1)");
    // Never pulled is expressed by the absence of a cursor row for khatas, so the row is inserted
    // when the flag is false.
    if (!b.khatasNeverPulled) run("INSERT INTO sync_cursors (table_name, last_pulled_at) VALUES ('khatas', 1)");
    run("INSERT INTO installment_plans (id, business_id, khata_id, created_at, updated_at) VALUES ('plan', 'biz', 'k1', 0, 0)");
    run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, created_at, updated_at) "
        "VALUES ('i1', 'biz', 'plan', 1, ?, 1000, 0, 0)",
        toUnixSeconds(QDateTime(QDate(2024, 3, 20), QTime(0, 0))));
    entryRow(QStringLiteral("r"), "received", 1000);
    Phase3Queries(*db).reconcileInstallmentsForKhata(QStringLiteral("k1"));
    // One installment of 1000 faces one payment of 1000. A paid amount of 1000 therefore means
    // that the recompute ran, and any other value means that the payment was left uncounted.
    EXPECT_EQ(count("SELECT paid_paisa FROM installments WHERE id = 'i1'") == 1000, mayRebuildKhataFromEntries(b))
        << "case " << c;
  }
}

// The same next-call time goes to the repository and to the rule. Rows of earlier outcomes stay in
// the table, so each row is read back by the id just returned.
TEST_F(KhataRulesAgree, CallPromisesAreWhatTheCallRepositoryStores) {
  CallRepo repo(*db);
  const QDateTime next(QDate(2024, 3, 9), QTime(16, 30));
  for (const char* outcome : {"promised", "no_answer", "other_person"}) {
    const QString word = QString::fromLatin1(outcome);
    const QString id = repo.showLater("owner", "biz", {"k1"}, std::nullopt, word, "p1", next).first();
    const db::CallLog row = *query::queryOne<db::CallLogsTable>(
        db->connection(), QStringLiteral("SELECT * FROM call_logs WHERE id = ?"), id);
    const CallPromise rule = callPromiseFor(word, next);
    EXPECT_EQ(row.promiseDate(), rule.promiseDate) << outcome;
    EXPECT_EQ(row.promiseStatus(), rule.promiseStatus) << outcome;
  }
}

TEST_F(KhataRulesAgree, StoredTextsReadAsTheRulesSay) {
  // Besides a proper array, the texts include an array with a number and a null among the keys,
  // empty text, an empty array, text that is not JSON, and JSON that is an object or a bare
  // string.
  for (const char* text : {R"(["a/1.jpg", 3, null, "b/2.jpg"])", "", "[]", "not json", R"({"a":"b"})", R"("a/1.jpg")"})
    EXPECT_EQ(decodeReminderImages(QString::fromLatin1(text)), reminderPhotoKeys(QString::fromLatin1(text))) << text;

  EXPECT_EQ(reminderNoDueAt(), kNoDueAt());
  // The last three tags are near misses in spelling, capitals and ending. They show where the
  // match stops, next to a missing tag, the plain tag and a tag with further parts.
  const QList<std::optional<QString>> tags = {std::nullopt,           QStringLiteral("zakat"), QStringLiteral("zakat:1446:11"),
                                              QStringLiteral("zakaat"), QStringLiteral("Zakat"), QStringLiteral("zakat2")};
  for (int i = 0; i < tags.size(); ++i) {
    const QString id = QStringLiteral("rem-%1").arg(i);
    run("INSERT INTO reminders (id, business_id, kind, due_at, tag, created_at, updated_at) VALUES (?, 'biz', 'self', 0, ?, 0, 0)",
        id, tags[i]);
    EXPECT_EQ(isZakatReminder(*db, id), isZakatReminderTag(tags[i])) << tags[i].value_or(QStringLiteral("-")).toStdString();
  }
  const Strings& words = stringsFor(AppLanguage::en);
  // Passing a stored action through editLogActionRead first must not change the word the user
  // sees, whichever of these spellings the row holds.
  for (const char* action : {"create", "edit", "update", "delete", "restore"})
    EXPECT_EQ(history::historyActionWord(QString::fromLatin1(action), words),
              history::historyActionWord(editLogActionRead(QString::fromLatin1(action)), words))
        << action;
  EXPECT_EQ(expenseReminderIdFor(QStringLiteral("exp-1")), expenseReminderId(QStringLiteral("exp-1")));

  // The same status appears under "create" and under "edit", so the key has to depend on the
  // action as well as on the status.
  const QList<std::pair<QString, std::optional<QString>>> logged = {
      {QStringLiteral("create"), QStringLiteral("removed")}, {QStringLiteral("edit"), QStringLiteral("removed")},
      {QStringLiteral("edit"), QStringLiteral("accepted")},  {QStringLiteral("edit"), QStringLiteral("pending")},
      {QStringLiteral("edit"), std::nullopt},
  };
  for (const auto& [action, status] : logged) {
    // Without a status there is no payload at all, neither in the log row nor in the argument.
    // With one, both hold the same content.
    std::optional<Payload> after;
    if (status) after = Payload().set(QStringLiteral("status"), *status);
    const db::EditLog log(QStringLiteral("l1"), QStringLiteral("biz"), QStringLiteral("guarantees"), QStringLiteral("g1"),
                          std::nullopt, QStringLiteral("owner"), action, std::nullopt,
                          after ? std::optional<QString>(QString::fromUtf8(after->toUtf8())) : std::nullopt, now(), now(),
                          std::nullopt);
    EXPECT_EQ(history::historyKey(log, std::nullopt, after), guaranteeHistoryKey(action, status))
        << action.toStdString() << " " << status.value_or(QStringLiteral("-")).toStdString();
  }
}

}  // namespace
}  // namespace qirvane
