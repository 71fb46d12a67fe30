// Lists shown newest or oldest first keep the order the rows were made in when several
// share one second (times are kept to the second): the row made later has the greater
// id, whichever order the rows reached this database in (a pull stores another
// device's rows in its own order).
#include <gtest/gtest.h>

#include <QObject>

#include <functional>

#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/supplier_repo.h"
#include "features/common/money/money_changed_note.h"
#include "features/common/people/supplier_providers.h"
#include "features/comms/comms_reads.h"
#include "features/payments/confirmations_screen.h"
#include "features/reminders/reminders_screen.h"
#include "queries/fixture.h"
#include "support/background_reads.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Works for any row type with an id(). It keeps the order it is given, because that order is what
// the test compares.
template <typename Row>
QStringList idsOf(const QList<Row>& rows) {
  QStringList out;
  for (const Row& r : rows) out << r.id();
  return out;
}

// A read that runs on a worker: its first value once it has arrived.
template <typename T>
T firstValue(const std::shared_ptr<BackgroundWatch<T>>& watch) {
  // The listener needs a QObject to belong to; this one lasts until the function returns, which is
  // long enough for the one value wanted.
  QObject context;
  watch->listen(&context, [](const T&) {});
  // EXPECT and not ASSERT: gtest's fatal checks return without a value, so they do not compile in
  // a function that returns one.
  EXPECT_TRUE(settleBackgroundReads());
  // If no value arrived, an empty T comes back, and the case fails on its order instead of reading
  // an empty optional.
  return watch->lastValue().value_or(T{});
}

// Adds nothing to the fixture; it gives these checks a suite name of their own.
class ListOrder : public QueriesTest {};


// Runs one scenario over a table of lists. For each list three rows are written into a scope of
// their own, the list is read through the app's own query, and its ids are compared with the order
// the rows were made in. To cover a new list, add a Case; the loop at the end needs no change.
TEST_F(ListOrder, RowsOfOneSecondComeInTheOrderTheyWereMade) {
  // Every row of a case is written through `sql` with ?1 the list's scope (business,
  // user, khata, ...), ?2 the row's id and ?3 its time in seconds.
  const qint64 t = QDateTime::currentSecsSinceEpoch() - 3600;
  // One list: how to write a row that it shows, how to read it back, and which way it runs.
  struct Case {
    // Printed when the check fails, as the way to tell which of the many lists is out of order.
    const char* list;
    // May hold several statements divided by a semicolon and a space. The loop cuts the text there
    // without parsing it, so that pair of characters must not occur inside a literal.
    const char* sql;
    // Called after the three rows are stored, so a watch is asked just for its first value. It
    // gives the ids in the order shown, without sorting.
    std::function<QStringList(const QString& scope)> read;
    // False means row 1 comes first. This also serves lists ordered by another column, such as
    // reminders by due_at or payment methods by position: their statements put ?3 into that
    // column, so rows 2 and 3 tie there too.
    bool newestFirst;
    // When set, row 3 alone is expected and newestFirst plays no part.
    bool newestOnly = false;  // a read of the newest row alone
  };
  // The lambdas below capture this reference. They run inside this test body, so it is still alive
  // when they are called.
  AppDb& d = *db;
  const Case cases[] = {
      {"the staff (oldest first)",
       "INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES (?2, ?1, ?2, 'employee', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4Queries(d).watchEmployees(s)->value()); }, false},
      {"the owner's shops (oldest first)",
       "INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?2, ?1, ?2, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchOwnedBusinesses(s)->value()); }, false},
      {"the shops a member works for (oldest first)",
       "INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?2, 'o', ?2, ?3, ?3); "
       "INSERT INTO business_members (id, business_id, user_id, role, is_active, created_at, updated_at) "
       "VALUES ('m' || ?2, ?2, ?1, 'employee', 1, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4Queries(d).watchEmployeeBusinesses(s)->value()); }, false},
      {"the change history",
       "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, at) VALUES (?2, ?1, 'entries', 'e', 'u', 'edit', ?3)",
       [&](const QString& s) { return idsOf(Phase4Queries(d).editLogsFeed(s, {})); }, true},
      {"a khata's history",
       "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, at) VALUES (?2, 'b1', 'khatas', ?1, 'u', 'edit', ?3)",
       [&](const QString& s) { return idsOf(Phase4Queries(d).khataHistory(s, std::nullopt, std::nullopt, std::nullopt)); }, true},
      {"an entry's edits",
       "INSERT INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, at) "
       "VALUES (?2, 'b1', 'entries', ?1, ?1, 'u', 'edit', ?3)",
       [&](const QString& s) { return idsOf(Phase1Queries(d).watchEditLogsOfEntry(s)->value()); }, true},
      {"the decided approvals",
       "INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, status, decided_at, "
       "created_at, updated_at) VALUES (?2, ?1, 'u', 'entry_add', 'entries', ?2, 'approved', ?3, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4ReportQueries(d).decidedApprovals(s, 100, QDateTime::currentDateTime())); }, true},
      {"the documents ready for a member",
       "INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, status, decided_at, "
       "created_at, updated_at) VALUES (?2, ?1, 'u', 'document_generate', 'khatas', ?2, 'approved', ?3, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4ReportQueries(d).readyDocs(s, QStringLiteral("u"))); }, true},
      {"the documents a member waits for",
       "INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, status, created_at, "
       "updated_at) VALUES (?2, ?1, 'u', 'document_generate', 'khatas', ?2, 'pending', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4ReportQueries(d).watchWaitingDocs(s, QStringLiteral("u"))->value()); }, true},
      {"a chat (oldest first)",
       "INSERT INTO messages (id, business_id, conversation_id, sender_user_id, created_at, updated_at) VALUES (?2, 'b1', ?1, 'u', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchMessages(s)->value()); }, false},
      {"the conversations",
       "INSERT INTO conversations (id, business_id, party_id, last_message_at, created_at, updated_at) VALUES (?2, ?1, ?2, ?3, 0, 0); "
       "INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?2, ?1, 'customer', ?2, ?3, ?3)",
       [&](const QString& s) {
         // A conversation item has no id(), so idsOf does not fit. The conversation's own
         // created_at is 0 in this case; its last_message_at carries the time that the list is
         // ordered by.
         QStringList out;
         // Held in a local so that it lives through the loop. Before C++23, a temporary in the
         // middle of a range-for expression is destroyed before the first pass.
         const auto watch = Phase2Queries(d).watchConversations(s, QStringLiteral("u"));
         for (const ConversationListItem& c : watch->value()) out << c.conversationId;
         return out;
       },
       true},
      {"the notifications",
       "INSERT INTO notifications (id, user_id, kind, title, created_at) VALUES (?2, ?1, 'reminder', 't', ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchNotifications(s)->value()); }, true},
      {"the team messages",
       "INSERT INTO notifications (id, user_id, kind, title, created_at) VALUES (?2, ?1, 'team_message', 't', ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchTeamMessages(s)->value()); }, true},
      {"the open disputes",
       "INSERT INTO disputes (id, business_id, entry_id, party_id, reason, created_at, updated_at) VALUES (?2, ?1, ?2, 'p', 'r', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchOpenDisputes(s)->value()); }, true},
      {"the payments waiting to be confirmed",
       "INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, created_at, updated_at) VALUES (?2, ?1, 'p', 100, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchPendingSubmissions(s)->value()); }, true},
      {"the confirmations page",
       "INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, created_at, updated_at) VALUES (?2, ?1, 'p', 100, ?3, ?3)",
       [&](const QString& s) {
         // The page's row wraps the submission, so the id is taken one level down. This read goes
         // straight to the connection, unlike the watched list of the same table in the case
         // before it, and the two must agree on the order.
         QStringList out;
         for (const PendingSubmissionRow& r : readPendingSubmissions(d.connection(), s)) out << r.submission.id();
         return out;
       },
       true},
      {"a customer's payments",
       "INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, created_at, updated_at) VALUES (?2, 'b1', ?1, 100, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchSubmissionsOfParty(s)->value()); }, true},
      {"the sent broadcasts",
       "INSERT INTO shop_broadcasts (id, business_id, title, created_at, updated_at) VALUES (?2, ?1, 't', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase4Queries(d).watchBroadcasts(s)->value()); }, true},
      {"the broadcasts page",
       "INSERT INTO shop_broadcasts (id, business_id, title, created_at, updated_at) VALUES (?2, ?1, 't', ?3, ?3)",
       [&](const QString& s) { return idsOf(firstValue(watchBroadcastsOffThread(d, s))); }, true},
      {"the offers",
       "INSERT INTO offers (id, business_id, title, created_at, updated_at) VALUES (?2, ?1, 't', ?3, ?3)",
       [&](const QString& s) { return idsOf(firstValue(watchOffersOffThread(d, s))); }, true},
      {"the reported products",
       "INSERT INTO product_reports (id, business_id, product_id, reporter_user_id, reason, created_at, updated_at) "
       "VALUES (?2, ?1, 'pr', 'u', 'r', ?3, ?3)",
       [&](const QString& s) { return idsOf(firstValue(watchReportsOffThread(d, s))); }, true},
      {"a khata's entries",
       "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, updated_at) "
       "VALUES (?2, 'b1', ?1, 'gave', 100, 0, ?3, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase1Queries(d).watchEntriesOfKhata(s, 100)->value()); }, true},
      {"a khata's statement (oldest first)",
       "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, updated_at) "
       "VALUES (?2, 'b1', ?1, 'gave', 100, 0, ?3, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase1Queries(d).entriesForStatement(s)); }, false},
      {"a khata's field values (oldest first)",
       "INSERT INTO custom_field_values (id, business_id, def_id, khata_id, created_at, updated_at) VALUES (?2, 'b1', 'def', ?1, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase1Queries(d).fieldValuesOfKhata(s)); }, false},
      {"a khata's fields (oldest first)",
       "INSERT INTO custom_field_values (id, business_id, def_id, khata_id, created_at, updated_at) VALUES (?2, 'b1', 'def', ?1, ?3, ?3)",
       [&](const QString& s) {
         // Same rows as in the case before, but read together with their field definition, so the
         // id of the value is picked out, not that of the definition, which is the same for the
         // three.
         QStringList out;
         const auto watch = Phase1Queries(d).watchKhataFields(s);
         for (const KhataFieldEntry& e : watch->value()) out << e.value.id();
         return out;
       },
       false},
      {"a khata's guarantors (oldest first)",
       "INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, guarantor_name, created_at, updated_at) "
       "VALUES (?2, 'b1', ?1, 'g', ?2, ?3, ?3)",
       [&](const QString& s) { return Phase1Queries(d).watchGuarantorNamesOfKhata(s)->value(); }, false},
      {"the products, newest first",
       "INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES (?2, ?1, ?2, ?3, ?3)",
       [&](const QString& s) {
         // The "recent" sort is the one under test here; a product's name is its id, so a sort by
         // name would give the opposite order.
         return idsOf(Phase5Queries(d).productBoard(s, 100, {}, QStringLiteral("recent"), QDateTime::currentDateTime()));
       },
       true},
      {"the shop's offers",
       "INSERT INTO offers (id, business_id, title, created_at, updated_at) VALUES (?2, ?1, 't', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase5Queries(d).watchOffers(s)->value()); }, true},
      {"the running offers",
       "INSERT INTO offers (id, business_id, title, is_active, created_at, updated_at) VALUES (?2, ?1, 't', 1, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase5Queries(d).watchActiveOffers(s)->value()); }, true},
      {"the product reports",
       "INSERT INTO product_reports (id, business_id, product_id, reporter_user_id, reason, created_at, updated_at) "
       "VALUES (?2, ?1, 'pr', 'u', 'r', ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase5Queries(d).watchProductReports(s)->value()); }, true},
      {"the own reminders (soonest due first)",
       "INSERT INTO reminders (id, business_id, created_by, kind, due_at, created_at, updated_at) VALUES (?2, ?1, 'u', 'self', ?3, 0, 0)",
       [&](const QString& s) {
         // Takes the rows the screen would show. They are due an hour ago and have a created_at of
         // 0, so due_at and then the id must settle the order.
         return idsOf(reminderListAnswerOn(d.connection(), s, QStringLiteral("u"), {}, QDateTime::currentDateTime()).shown);
       },
       false},
      {"the own reminders, watched (soonest due first)",
       "INSERT INTO reminders (id, business_id, created_by, kind, due_at, created_at, updated_at) VALUES (?2, ?1, 'u', 'self', ?3, 0, 0)",
       [&](const QString& s) { return idsOf(ReminderQueries(d).watchMyReminders(s, QStringLiteral("u"))->value()); }, false},
      {"a customer's last call",
       "INSERT INTO call_logs (id, business_id, party_id, outcome, called_at, created_at, updated_at) VALUES (?2, 'b1', ?1, 'talked', ?3, ?3, ?3)",
       [&](const QString& s) {
         // This read answers with one call or none. None becomes an empty list, which fails the
         // comparison without a null being read.
         const auto call = CustomerHomeQueries(d).watchLastCallOfParty(s)->value();
         return call ? QStringList{call->id()} : QStringList{};
       },
       true, true},
      {"an entry's dispute",
       "INSERT INTO disputes (id, business_id, entry_id, party_id, reason, created_at, updated_at) VALUES (?2, 'b1', ?1, 'p', 'r', ?3, ?3)",
       [&](const QString& s) {
         // Three disputes are stored on the same entry, and the read must pick the last one made;
         // rows 2 and 3 share their second, so the time alone cannot decide.
         const auto dispute = Phase2Queries(d).watchDisputeOfEntry(s)->value();
         return dispute ? QStringList{dispute->id()} : QStringList{};
       },
       true, true},
      {"a conversation's last message",
       "INSERT OR IGNORE INTO conversations (id, business_id, party_id, created_at, updated_at) VALUES (?1, ?1, ?1, ?3, ?3); "
       "INSERT OR IGNORE INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?1, ?1, 'customer', ?2, ?3, ?3); "
       "INSERT INTO messages (id, business_id, conversation_id, sender_user_id, body, created_at, updated_at) VALUES (?2, ?1, ?1, 'u', ?2, ?3, ?3)",
       [&](const QString& s) {
         // The scope serves as business, party and conversation id at once. The statements run
         // once per row, so INSERT OR IGNORE creates the conversation and its party on the first
         // run and skips them on the next two. Each message has its own id as its body, so the
         // conversation's last body tells which message was picked: for scope s1 it must be
         // "s1-r3".
         QStringList out;
         for (const ConversationListItem& c : Phase2Queries(d).conversations(s, QStringLiteral("u"))) out << c.lastBody.value_or(QString());
         return out;
       },
       true, true},
      {"a row's last change of amount",
       "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, before_json, after_json, at) VALUES "
       "(?2, 'b1', 'expenses', ?1, 'u', 'edit', '{\"amount_paisa\":0}', '{\"amount_paisa\":' || substr(?2, -1) || '}', ?3)",
       [&](const QString& s) {
         // The answer carries amounts but no log id, so the row is encoded in the amount.
         // substr(?2, -1) takes the last character of the id, so row 3 records a change from 0 to
         // 3, and a nowPaisa of 3 is turned back into "-r3". This holds while row numbers have one
         // digit.
         const auto change = findLastAmountChange(d, s, QStringLiteral("expenses"));
         return change ? QStringList{s + QStringLiteral("-r") + QString::number(change->nowPaisa)} : QStringList{};
       },
       true, true},
      {"a supplier's corrections of one day",
       "INSERT INTO supplier_corrections (id, business_id, supplier_party_id, corrected_on, created_at, updated_at) "
       "VALUES (?2, 'b1', ?1, 0, ?3, ?3)",
       [&](const QString& s) { return idsOf(SupplierRepo(d).watchCorrections(s)->value()); }, true},
      {"the supplier page's corrections",
       "INSERT INTO supplier_corrections (id, business_id, supplier_party_id, corrected_on, created_at, updated_at) "
       "VALUES (?2, 'b1', ?1, 0, ?3, ?3)",
       [&](const QString& s) { return idsOf(readSupplierPage(d.connection(), QStringLiteral("b1"), s).corrections); }, true},
      {"the shop's payment methods (by place; one place taken on two devices)",
       "INSERT INTO payment_methods (id, business_id, label, position, created_at, updated_at) VALUES (?2, ?1, ?2, ?3, ?3, ?3)",
       [&](const QString& s) { return idsOf(Phase2Queries(d).watchPaymentMethods(s)->value()); }, false},
  };
  // The field values written by two of the cases all name this definition. It has a fixed id, so
  // it is stored once, ahead of the loop, instead of in the statements run for each row.
  db->connection().run(QStringLiteral("INSERT INTO custom_field_defs (id, business_id, scope, label, type, created_at, updated_at) "
                                      "VALUES ('def', 'b1', 'khata', 'Field', 'text', 0, 0)"));
  // Counts rounds over all cases, so no two rounds share a scope.
  int n = 0;
  for (const Case& c : cases) {
    // Each list twice: its rows stored in two orders, neither the order they were made in.
    for (const QList<int>& stored : {QList<int>{3, 1, 2}, QList<int>{2, 3, 1}}) {
      // Several cases write to the same table, such as offers, edit_logs and payment_submissions.
      // A fresh scope keeps the rows of earlier rounds out of the list being read, and as a prefix
      // it keeps the ids unique.
      const QString scope = QStringLiteral("s%1").arg(++n);
      // Ids within a scope differ only in the last digit, so comparing them as text gives the
      // order the rows were made in: "s1-r2" comes before "s1-r3".
      const auto id = [&](int i) { return scope + QStringLiteral("-r") + QString::number(i); };
      // Row 1 a minute before; rows 2 and 3 made in one second, 3 the later.
      for (int i : stored) {
        // Rows 2 and 3 get the very same second, so only the id can separate them. Ties left in
        // storage order would pass in one round at most: stored as 3, 1, 2 the tie reads 3 before
        // 2, and stored as 2, 3, 1 it reads 2 before 3. With t an hour ago, no row lies in the
        // future for reads that compare with the current time.
        const qint64 secs = i == 1 ? t - 60 : t;
        // Each statement gets the same three values. The parameters are numbered, so a statement
        // may use one twice or in another order. SQLite counts parameters by the highest number,
        // so a statement that names ?3 has room for all three even if it leaves out ?1, as the
        // businesses insert for a member's shops does.
        for (const QString& one : QString::fromLatin1(c.sql).split(QStringLiteral("; ")))
          db->connection().run(one, scope, id(i), secs);
      }
      // newestOnly is tested first, so a case that sets it expects a single id whatever its
      // direction.
      const QStringList expected = c.newestOnly    ? QStringList{id(3)}
                                   : c.newestFirst ? QStringList{id(3), id(2), id(1)}
                                                   : QStringList{id(1), id(2), id(3)};
      // Joined into one string, so a failure prints both orders side by side, and an extra or
      // absent row shows as well. A failed list does not stop the loop; the remaining ones are
      // still checked.
      EXPECT_EQ(c.read(scope).join(u' '), expected.join(u' ')) << c.list;

    }
  }
}

}  // namespace
