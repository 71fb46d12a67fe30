// The shop's side of reported payments: the confirmation as one action (entry and
// report linked both ways, a retry or an earlier entry never credited twice, answered
// reports never credited), the customer's notice in the shop's currency, rejection,
// the confirmations screen driven through its cards and the entry form, the payment
// methods' fields and editor, and the shell's badge.
#include <QBuffer>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/repos/payment_repo.h"
#include "core/util/payload.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/stored_image.h"
#include "features/ledger/entry_screen.h"
#include "features/payments/confirmations_screen.h"
#include "features/payments/payment_methods_screen.h"
#include "features/shell/home_shell.h"
#include "ledger_screens/ledger_screens_fixture.h"
#include "support/background_reads.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Signs in the shop's owner on the business "biz" and adds helpers to report a payment as the
// customer, read its stored row and open a screen. Party p1 and khata k1 are expected from the
// base fixture.
class ConfirmPayments : public test::LedgerScreensFixture {
 protected:
  void SetUp() override {
    LedgerScreensFixture::SetUp();
    // This id is kept outside the container, so TearDown has to forget it or it would reach the
    // next test.
    setLastKnownUserId(u"owner"_s);
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
    test::settle();
  }
  void TearDown() override {
    // Background reads are drained first, so that none is still running while the base fixture
    // tears down.
    waitReads();
    LedgerScreensFixture::TearDown();
    forgetLastKnownUserId();
  }
  PaymentRepo& repo() { return container->read(paymentRepoProvider); }
  // Stores a new pending report and returns its id. The reference is padded with spaces, while the
  // confirmations screen is expected to show it as "Ref: TX-42". Passing std::nullopt as the khata
  // makes a report that names none.
  QString submit(qint64 paisa, const std::optional<QString>& khataId = u"k1"_s, const QString& note = u"Sent by JazzCash"_s) {
    SubmitPaymentArgs a;
    a.actorUserId = u"cust-user"_s;
    a.amountPaisa = paisa;
    a.businessId = u"biz"_s;
    a.khataId = khataId;
    a.note = note;
    a.partyId = u"p1"_s;
    a.referenceNumber = u"  TX-42  "_s;
    const QString id = repo().submitPayment(a);
    db->announce({u"payment_submissions"_s});
    return id;
  }
  // Queries the row anew at each call, trashed ones included, so a value kept from an earlier call
  // is a stale listing. The id must exist, as the result is dereferenced unchecked.
  db::PaymentSubmission submission(const QString& id) {
    return *query::queryOne<db::PaymentSubmissionsTable>(db->connection(), u"SELECT * FROM payment_submissions WHERE id = ?"_s, id);
  }
  // The entry a shop would write for a report, on khata k1. It carries no submission id:
  // confirmWithEntry is given the report separately, and a test that needs the link beforehand
  // sets it by hand.
  AddEntryArgs received(qint64 paisa) {
    AddEntryArgs e;
    e.actorUserId = u"owner"_s;
    e.amountPaisa = paisa;
    e.businessId = u"biz"_s;
    e.date = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    e.khataId = u"k1"_s;
    e.type = u"received"_s;
    e.notify = false;
    return e;
  }
  static void waitReads() {
    EXPECT_TRUE(test::settleBackgroundReads());
    test::settle();
  }
  // Pushes a new S and returns it once it has loaded or has turned out not to be allowed. Without
  // the second condition a screen that is denied and never loads would use up the 5 seconds and
  // fail the wait.
  template <typename S>
  S* openScreen(QSize size = {1000, 760}) {
    auto* screen = new S(*container, stack);
    stack->pushPage(screen, u"screen"_s);
    window->resize(size);
    test::settle();
    EXPECT_TRUE(test::waitFor([screen] { return screen->loaded() || !screen->allowed(); }, 5000));
    waitReads();
    // Rendered again after the reads have settled, so the rows and texts a test looks at next are
    // current.
    screen->renderNow();
    return screen;
  }
};

// ---- the repository --------------------------------------------------------------------

TEST_F(ConfirmPayments, TheNoticeReadsTheAmountInTheShopsCurrency) {
  // Each round confirms a report of its own and looks the notice up by the new entry's id, so a
  // notice from an earlier currency cannot be taken for this one.
  for (const char* currency : {"PKR", "INR", "AED"}) {
    SCOPED_TRACE(currency);
    run("UPDATE businesses SET currency = ?", QString::fromLatin1(currency));
    const QString id = submit(125000);
    const AddEntryResult r = repo().confirmWithEntry(u"cust-user"_s, submission(id), received(125000));
    ASSERT_EQ(r.result, LedgerResult::Written);
    EXPECT_EQ(text("SELECT body FROM notifications WHERE kind = 'payment_confirmed' AND json_extract(data_json, '$.entry_id') = ?", *r.id),
              u"Your payment of "_s + formatPaisa(125000, QString::fromLatin1(currency)) + u" was confirmed. Thank you!"_s);
  }
  // The expected texts above come from formatPaisa itself; this pins the rupee sign (U+20B9) of
  // the INR round without relying on the formatter.
  EXPECT_TRUE(text("SELECT body FROM notifications WHERE kind = 'payment_confirmed' AND body LIKE '%\u20B9%'").has_value());
}

TEST_F(ConfirmPayments, AnEntryRecordedBeforeTheConfirmationIsOnlyCompleted) {
  // An earlier program recorded the entry and stopped before the confirmation.
  const QString id = submit(5000);
  AddEntryArgs earlier = received(5000);
  // This makes the link in one direction only: the entry names the report, while the report is
  // still pending and names no entry.
  earlier.paymentSubmissionId = id;
  const QString entryId = *container->read(entryRepoProvider).addEntry(earlier).id;
  const qint64 balance = khataBalance();
  ASSERT_EQ(submission(id).status(), u"pending"_s);

  // AlreadyRecorded still hands back an id, that of the earlier entry, and completes the rest: the
  // status, the link back and one notice. A second credit would show as two live entries and a
  // balance moved by another 5000 paisa.
  const AddEntryResult r = repo().confirmWithEntry(u"cust-user"_s, submission(id), received(5000));
  EXPECT_EQ(r.result, LedgerResult::AlreadyRecorded);
  EXPECT_EQ(r.id, entryId);
  EXPECT_EQ(liveEntries(), 1);
  EXPECT_EQ(khataBalance(), balance);
  EXPECT_EQ(submission(id).status(), u"confirmed"_s);
  EXPECT_EQ(submission(id).confirmedEntryId(), entryId);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_confirmed'"), 1);
}

TEST_F(ConfirmPayments, AnAnsweredOrRefusedReportIsNeverCredited) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> before;
    LedgerResult result;
    const char* status;
  };
  const Case cases[] = {
      {"rejected first", [this](const QString& id) { repo().reject(std::nullopt, u"Wrong amount"_s, submission(id)); },
       LedgerResult::Missing, "rejected"},
      {"khata closed", [this](const QString&) { run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'"); },
       LedgerResult::KhataClosed, "pending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opens the khatas again, so that a round following the closed one does not start with k1
    // closed.
    run("UPDATE khatas SET status = 'active'");
    const QString id = submit(700);
    // Copied before the case changes anything. In the first case the repository is therefore
    // handed a report that still looks pending and has to go by the stored row.
    const db::PaymentSubmission asListed = submission(id);
    c.before(id);
    const qint64 entries = liveEntries();
    const AddEntryResult r = repo().confirmWithEntry(u"cust-user"_s, asListed, received(700));
    EXPECT_EQ(r.result, c.result);
    EXPECT_FALSE(r.id.has_value());
    EXPECT_EQ(liveEntries(), entries);
    // The two refusals end differently: a rejected report stays rejected, but one refused for its
    // closed khata stays pending and can still be answered.
    EXPECT_EQ(submission(id).status(), QString::fromLatin1(c.status));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_confirmed'"), 0);
}

TEST_F(ConfirmPayments, RejectionStoresTheReasonAndTellsTheCustomer) {
  // A padded reason is stored and sent trimmed. A reason of blanks alone leaves nothing to send,
  // so the notice falls back to a standard sentence.
  const std::pair<QString, const char*> cases[] = {{u"  Amount not received  "_s, "Amount not received"},
                                                   {u"   "_s, "Please check the details."}};
  for (const auto& [reason, body] : cases) {
    const QString id = submit(900);
    repo().reject(u"cust-user"_s, reason, submission(id));
    const db::PaymentSubmission s = submission(id);
    EXPECT_EQ(s.status(), u"rejected"_s);
    // For the blank reason the trimmed text is empty, so a stored empty string and a missing value
    // both pass.
    EXPECT_EQ(s.rejectionReason().value_or(QString()), reason.trimmed());
    EXPECT_EQ(text("SELECT body FROM notifications WHERE json_extract(data_json, '$.submission_id') = ?", id), QString::fromUtf8(body));
  }
}

TEST_F(ConfirmPayments, ARejectionOfAnAnsweredReportIsRefusedByTheStoredRow) {
  // The shop's list was read while the report was pending; it was answered since.
  struct Case {
    const char* name;
    // What happens to the report between the reading of the list and the shop's press on reject.
    std::function<void(const QString&)> meanwhile;
    const char* status;
  };
  const Case cases[] = {
      {"confirmed on another device",
       [this](const QString& id) { ASSERT_EQ(repo().confirmWithEntry(u"cust-user"_s, submission(id), received(800)).result, LedgerResult::Written); },
       "confirmed"},
      {"rejected before", [this](const QString& id) { ASSERT_TRUE(repo().reject(std::nullopt, u"Wrong amount"_s, submission(id))); }, "rejected"},
      {"trashed by a pull", [this](const QString& id) { run("UPDATE payment_submissions SET deleted_at = '2024-03-05T00:00:00' WHERE id = ?", id); },
       "pending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = submit(800);
    const db::PaymentSubmission asListed = submission(id);
    c.meanwhile(id);
    // Taken after the intervening change, so the comparisons below show what the refused rejection
    // itself did, not what the other answer did.
    const db::PaymentSubmission before = submission(id);
    const qint64 entries = liveEntries();
    const qint64 balance = khataBalance();
    // A refused rejection must queue nothing either, so the outbox is counted along with the
    // entries and the balance.
    const qint64 outbox = count("SELECT COUNT(*) FROM outbox");
    EXPECT_FALSE(repo().reject(u"cust-user"_s, u"Not received"_s, asListed));
    const db::PaymentSubmission after = submission(id);
    // The trashed report still reads "pending", so a check of the status alone would let the
    // rejection through; the deletion mark has to count too.
    EXPECT_EQ(after.status(), QString::fromLatin1(c.status));
    EXPECT_EQ(after.confirmedEntryId(), before.confirmedEntryId());
    EXPECT_EQ(after.rejectionReason(), before.rejectionReason());
    EXPECT_EQ(liveEntries(), entries);
    EXPECT_EQ(khataBalance(), balance);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), outbox);
  }
  // The "rejected before" case passed std::nullopt for the customer's user, which leaves no
  // notice, so any row counted here would come from a refused rejection.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_rejected'"), 0);
}

// ---- the methods' fields -------------------------------------------------------------

TEST_F(ConfirmPayments, TheFieldsObjectKeepsItsOrderAndFirstNames) {
  // MethodFields keeps its order and can hold a name twice, as the extras of the third case do.
  // Comparing whole lists therefore checks order as well as content.
  struct Case {
    const char* name;
    QString number;
    MethodFields extras;
    QString instructions;
    MethodFields want;
  };
  // The account number comes first, then the extras as typed, then the instructions under
  // "__instructions". Names and values are trimmed. An empty value is kept for an extra, as
  // "Branch" shows, but a blank number or blank instructions add no field. In the third case the
  // number 123 takes "Account Number", so the extra 999 is dropped, and IBAN keeps A over B.
  const Case cases[] = {
      {"empty", u""_s, {}, u""_s, {}},
      {"number, extras, instructions",
       u" 0300 1234567 "_s,
       {{u" IBAN "_s, u" PK36 "_s}, {u"Branch"_s, u""_s}},
       u" Send a screenshot "_s,
       {{u"Account Number"_s, u"0300 1234567"_s}, {u"IBAN"_s, u"PK36"_s}, {u"Branch"_s, u""_s}, {u"__instructions"_s, u"Send a screenshot"_s}}},
      {"the first of a name wins, the number over an extra",
       u"123"_s,
       {{u"Account Number"_s, u"999"_s}, {u"IBAN"_s, u"A"_s}, {u"IBAN"_s, u"B"_s}},
       u""_s,
       {{u"Account Number"_s, u"123"_s}, {u"IBAN"_s, u"A"_s}}},
      {"a blank name is dropped with its value", u""_s, {{u"  "_s, u"lost"_s}, {u"Title"_s, u"Ali"_s}}, u""_s, {{u"Title"_s, u"Ali"_s}}},
  };
  for (const Case& c : cases) EXPECT_EQ(buildMethodFields(c.number, c.extras, c.instructions), c.want) << c.name;
}

TEST_F(ConfirmPayments, ASavedMethodGoesOutWithItsFieldsAsAnObject) {
  SaveMethodArgs a;
  a.actorUserId = u"owner"_s;
  a.businessId = u"biz"_s;
  a.label = u"Meezan"_s;
  a.fields = buildMethodFields(u"0123"_s, {{u"IBAN"_s, u"PK36"_s}}, u"Call first"_s);
  a.position = 3;
  a.type = u"bank"_s;
  const QString id = repo().saveMethod(a);
  // Compared as raw text, which also pins the order of the keys; comparing parsed objects could
  // miss a change of order.
  EXPECT_EQ(text("SELECT fields_json FROM payment_methods WHERE id = ?", id),
            uR"({"Account Number":"0123","IBAN":"PK36","__instructions":"Call first"})"_s);
  // The newest queued row for this table. Its "fields" must be a nested object, not a string
  // holding JSON, with the keys still in the order they were built.
  const Payload out = Payload::parse(*text("SELECT payload_json FROM outbox WHERE table_name = 'payment_methods' ORDER BY seq DESC LIMIT 1"));
  ASSERT_TRUE(out.object(u"fields"_s).has_value());
  EXPECT_EQ(out.object(u"fields"_s)->keys(), (QStringList{u"Account Number"_s, u"IBAN"_s, u"__instructions"_s}));

  // An edit by someone else keeps who made it and when, its place and its type.
  clock.advance(60'000);
  // The row as it was before the edit. The clock has just moved on by a minute, so a creation time
  // that was written again would differ from this one.
  const auto before = *query::queryOne<db::PaymentMethodsTable>(db->connection(), u"SELECT * FROM payment_methods WHERE id = ?"_s, id);
  // With an id set, the same saveMethod call edits the stored method instead of adding one.
  a.id = id;
  a.actorUserId = u"clerk"_s;
  a.fields = {};
  repo().saveMethod(a);
  const auto after = *query::queryOne<db::PaymentMethodsTable>(db->connection(), u"SELECT * FROM payment_methods WHERE id = ?"_s, id);
  EXPECT_EQ(after.createdAt(), before.createdAt());
  EXPECT_EQ(after.createdBy(), u"owner"_s);
  EXPECT_EQ(after.position(), 3);
  EXPECT_EQ(after.type(), u"bank"_s);
  EXPECT_GT(after.updatedAt(), before.updatedAt());
  EXPECT_EQ(methodSubtitle(after), u""_s);
  // The subtitle joins the fields as "name: value" but leaves the instructions out; with no fields
  // left, as after the edit, it is empty.
  EXPECT_EQ(methodSubtitle(before), u"Account Number: 0123 · IBAN: PK36"_s);
}

// ---- the confirmations screen -----------------------------------------------------------

TEST_F(ConfirmPayments, KhataChoiceTable) {
  khata(u"k2"_s, u"p1"_s, 8);
  khata(u"k3"_s, u"p1"_s, 9);
  // The condition is pasted into the SQL as it stands, so "1" selects all rows. Ordering by id
  // gives the lists a fixed k1, k2, k3 sequence.
  auto khatas = [this](const char* where) {
    return query::queryList<db::KhatasTable>(db->connection(), u"SELECT * FROM khatas WHERE "_s + QString::fromLatin1(where) + u" ORDER BY id"_s);
  };
  using K = ConfirmKhataChoice::Kind;
  // Read while all three khatas are open and kept that way: the update below closes k1 and k3 in
  // the table, not in this list.
  const QList<db::Khata> three = khatas("1");
  // Having no khata at all is a different answer from having only closed ones, which the next
  // check covers.
  EXPECT_EQ(chooseConfirmKhata({}, std::nullopt).kind, K::noKhata);
  run("UPDATE khatas SET status = 'closed' WHERE id <> 'k2'");
  EXPECT_EQ(chooseConfirmKhata(khatas("id = 'k1'"), u"k1"_s).kind, K::allClosed);
  // A closed named khata: the only open one, without a question.
  const auto only = chooseConfirmKhata(khatas("1"), u"k1"_s);
  // k1 is named but closed and k3 is closed as well, which leaves k2 as the one possible khata.
  EXPECT_EQ(only.kind, K::direct);
  EXPECT_EQ(only.khataId, u"k2"_s);
  // A named open khata goes straight to the form even among others.
  EXPECT_EQ(chooseConfirmKhata(three, u"k3"_s).khataId, u"k3"_s);
  // None named: the picker, in list order.
  const auto pick = chooseConfirmKhata(three, std::nullopt);
  ASSERT_EQ(pick.kind, K::pick);
  ASSERT_EQ(pick.open.size(), 3);
  EXPECT_EQ(pick.open[2].id(), u"k3"_s);
  // A khata without a name of its own is titled by its number, which is 7 for k1.
  EXPECT_EQ(confirmKhataTitle(three[0]), u"Khata #7"_s);
}

TEST_F(ConfirmPayments, ConfirmingOpensTheFormAndSavingLinksBothWays) {
  const QString id = submit(250000);
  auto* screen = openScreen<ConfirmationsScreen>();
  ASSERT_EQ(screen->rows().size(), 1);
  // The reference is shown trimmed and labelled, followed by the customer's note.
  EXPECT_EQ(screen->detailLines(0), (QStringList{u"Ref: TX-42"_s, u"Sent by JazzCash"_s}));
  // The confirmation is only started here: it puts an entry form on the stack, and the report
  // stays pending until that form is saved.
  screen->confirm(id);
  test::settle();
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isReceived());
  EXPECT_EQ(form->typedPaisa(), 250000);
  // A second press while the form is open opens nothing more.
  EXPECT_TRUE(screen->answering(id));
  // Comparing the top page by pointer catches a second form, which would look just like the first
  // one.
  QWidget* top = stack->top();
  screen->confirm(id);
  test::settle();
  EXPECT_EQ(stack->top(), top);

  // The shop changes the amount before saving; the report keeps what was reported.
  auto* amount = form->findChild<QLineEdit*>(u"entryAmount"_s);
  // The field already holds the reported amount, and typed keys would be added to it.
  amount->clear();
  // The form takes whole currency units: 2400 typed is stored as 240000 paisa, against the 250000
  // reported.
  QTest::keyClicks(amount, u"2400"_s);
  form->save();
  test::settle();
  // Finding the entry by its submission id proves one half of the link; the report's confirmed
  // entry id, checked below, is the other half.
  const QString entryId = *text("SELECT id FROM entries WHERE payment_submission_id = ?", id);
  EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", entryId), 240000);
  EXPECT_EQ(submission(id).status(), u"confirmed"_s);
  EXPECT_EQ(submission(id).confirmedEntryId(), entryId);
  EXPECT_EQ(submission(id).amountPaisa(), 250000);
  // The customer hears of the payment once, through the confirmation, and not a second time
  // through the usual notice for a new entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'entry_added'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_confirmed'"), 1);
  // The list empties through a background read after the save, so this has to be waited for.
  EXPECT_TRUE(test::waitFor([&] { return screen->rows().isEmpty(); }, 5000));
  waitReads();
  screen->renderNow();
  EXPECT_FALSE(screen->answering(id));
  EXPECT_EQ(screen->messageText(), u"No payments to confirm"_s);
}

TEST_F(ConfirmPayments, AReportAnsweredMeanwhileOpensNoForm) {
  const QString id = submit(300);
  auto* screen = openScreen<ConfirmationsScreen>();
  ASSERT_EQ(screen->rows().size(), 1);
  // Another device rejected it; the list has not caught up yet.
  run("UPDATE payment_submissions SET status = 'rejected' WHERE id = ?", id);
  QWidget* top = stack->top();
  screen->confirm(id);
  test::settle();
  // The screen's list still shows the report as pending, so the stored row must be checked before
  // a form is pushed. Otherwise the shop would fill in an entry for a report that is already
  // rejected.
  EXPECT_EQ(stack->top(), top);
  EXPECT_EQ(snackText(), u"This payment was already answered"_s);
  EXPECT_EQ(liveEntries(), 0);
}

TEST_F(ConfirmPayments, ClosedKhatasAndPickingAnother) {
  // The report names no khata, so the choice rests on the khatas the party has.
  const QString id = submit(1000, std::nullopt);
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  auto* screen = openScreen<ConfirmationsScreen>();
  screen->confirm(id);
  test::settle();
  // The only khata is closed, so the press ends in this message. It also leaves the report free to
  // be confirmed again below, once there are open khatas.
  EXPECT_EQ(snackText(), u"This khata is closed — reopen it first"_s);

  // Two open khatas: the shop picks one.
  khata(u"k2"_s, u"p1"_s, 8);
  // k1 stays closed, so the sheet must offer two rows although the party has three khatas.
  khata(u"k3"_s, u"p1"_s, 9);
  run("UPDATE khatas SET name = 'Shop' WHERE id = 'k3'");
  screen->confirm(id);
  test::settle();
  QList<ActionSheetRow*> rows;
  (void)test::waitFor([&] {
    // Looked up anew on each pass, because the sheet's rows appear some time after the press.
    rows = window->findChildren<ActionSheetRow*>();
    return rows.size() == 2;
  }, 3000);
  ASSERT_EQ(rows.size(), 2);
  QStringList titles;
  for (auto* r : rows) titles << r->action().label;
  // Sorted so that the check does not depend on the order in which the rows are found; "#" sorts
  // before "K".
  titles.sort();
  // A named khata is titled with its number and name, an unnamed one with its number alone.
  EXPECT_EQ(titles, (QStringList{u"#9 · Shop"_s, u"Khata #8"_s}));
  for (auto* r : rows) EXPECT_TRUE(r->action().subtitle.has_value()) << "the balance shows";
  for (auto* r : rows)
    if (r->action().label == u"Khata #8") r->choose();
  test::settle();
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  form->save();
  test::settle();
  // The entry lands in the khata picked in the sheet, which the report itself never named.
  EXPECT_EQ(text("SELECT khata_id FROM entries WHERE payment_submission_id = ?", id), u"k2"_s);
}

// Without "view_balances" the khata picker names the khatas without their balances.
TEST_F(ConfirmPayments, ThePickerHidesBalancesWithoutTheRight) {
  // Denied before the screen is built, so the right is already missing when the picker is made.
  denied = {u"view_balances"_s};
  const QString id = submit(1000, std::nullopt);
  // Here k1 is still open, so k1 and k2 are the two rows awaited below.
  khata(u"k2"_s, u"p1"_s, 8);
  auto* screen = openScreen<ConfirmationsScreen>();
  screen->confirm(id);
  test::settle();
  QList<ActionSheetRow*> rows;
  ASSERT_TRUE(test::waitFor([&] {
    rows = window->findChildren<ActionSheetRow*>();
    return rows.size() == 2;
  }, 3000));
  // The subtitle must be absent altogether; an empty one would not pass.
  for (auto* r : rows) EXPECT_FALSE(r->action().subtitle.has_value()) << r->action().label.toStdString();
}

// A card answers where it was clicked, whatever the pointer did since: it rests on
// the other button while the click (which does not move it) lands.
TEST_F(ConfirmPayments, ACardAnswersTheButtonClickedOn) {
  for (const SubmissionAnswer answer : {SubmissionAnswer::reject, SubmissionAnswer::confirm}) {
    // The rejecting round is cancelled and leaves its report pending. Without this the next round
    // would list two cards, and row 0 might be the old one.
    run("DELETE FROM payment_submissions");
    const QString id = submit(700);
    auto* screen = openScreen<ConfirmationsScreen>();
    ASSERT_EQ(screen->rows().size(), 1);
    QListView* list = screen->list();
    const QRect card = list->visualRect(list->model()->index(0, 0));
    // The delegate gives each button's rectangle within the card. The centre of the one under test
    // goes into "at", that of its neighbour into "other".
    QPointF at, other;
    for (const auto& [a, rect] : static_cast<SubmissionCardDelegate*>(list->itemDelegate())->buttons(card))
      (a == answer ? at : other) = rect.center();
    // The real pointer is parked on the other button, while the click below carries its own
    // position. A handler that asked for the cursor's position instead of the event's would give
    // the opposite answer.
    QCursor::setPos(list->viewport()->mapToGlobal(other.toPoint()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.toPoint());
    test::settle();
    if (answer == SubmissionAnswer::confirm) {
      EXPECT_TRUE(test::waitFor([&] { return stack->top()->findChild<EntryScreen*>() != nullptr; }, 3000));
      // The form is left open without saving, so the report still counts as being answered.
      EXPECT_TRUE(screen->answering(id));
    } else {
      QDialog* dialog = nullptr;
      EXPECT_TRUE(test::waitFor([&] { return (dialog = window->findChild<QDialog*>(u"paymentRejectDialog"_s)) && dialog->isVisible(); }, 3000));
      if (dialog) dialog->findChild<QPushButton*>(u"paymentRejectCancel"_s)->click();
      test::settle();
      // Cancelling the dialog must leave the report unanswered.
      EXPECT_EQ(submission(id).status(), u"pending"_s);
    }
    stack->popToFirst();
    test::settle();
  }
}

// A card's avatar is the customer's photo when he has one, else his first letter.
TEST_F(ConfirmPayments, TheCardsAvatarIsThePartysPhoto) {
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  auto& images = container->read(imageSourceSeamProvider);
  // Serves the picture for the one key used below and nothing for others. The lambda holds its own
  // copy of the bytes, so it does not depend on the local array.
  images.peekImage = [png](const QString& key, bool) -> std::optional<QByteArray> {
    return key == u"biz/party/p1.jpg"_s ? std::optional(png) : std::nullopt;
  };
  submit(700);
  for (const bool withPhoto : {false, true}) {
    SCOPED_TRACE(withPhoto);
    run("UPDATE parties SET photo_url = ? WHERE id = 'p1'", withPhoto ? u"biz/party/p1.jpg"_s : QString());
    auto* screen = openScreen<ConfirmationsScreen>();
    ASSERT_EQ(screen->rows().size(), 1);
    QListView* list = screen->list();
    const QRect card = list->visualRect(list->model()->index(0, 0));
    // On a high-density display the grab has more pixels than the viewport has units; scaling it
    // back lets the card's rectangle be used as pixel coordinates.
    const QImage shot = list->viewport()->grab().toImage().scaled(list->viewport()->size());
    // Counts pure red pixels in the card's top left corner of 80 by 80, at most 6400, where the
    // avatar is expected.
    int reds = 0;
    for (int y = card.top(); y < card.top() + 80 && y < shot.height(); ++y)
      for (int x = card.left(); x < card.left() + 80 && x < shot.width(); ++x)
        if (shot.pixelColor(x, y) == QColor(Qt::red)) ++reds;
    // The threshold works both ways: with the photo more than 400 red pixels must show, and
    // without it the count must not exceed 400.
    EXPECT_EQ(reds > 400, withPhoto) << reds;
    stack->popToFirst();
    test::settle();
  }
}

TEST_F(ConfirmPayments, RejectingThroughTheDialog) {
  const QString id = submit(400);
  auto* screen = openScreen<ConfirmationsScreen>();
  // This only opens the dialog; the report changes once "yes" is pressed there.
  screen->askReject(id);
  test::settle();
  QDialog* dialog = nullptr;
  (void)test::waitFor([&] {
    dialog = window->findChild<QDialog*>(u"paymentRejectDialog"_s);
    return dialog && dialog->isVisible();
  }, 3000);
  ASSERT_TRUE(dialog);
  QTest::keyClicks(dialog->findChild<QTextEdit*>(u"paymentRejectReason"_s), u"Not in the account"_s);
  dialog->findChild<QPushButton*>(u"paymentRejectYes"_s)->click();
  test::settle();
  EXPECT_EQ(submission(id).status(), u"rejected"_s);
  EXPECT_EQ(submission(id).rejectionReason(), u"Not in the account"_s);
  // The reason typed by the shop is also the text the customer reads.
  EXPECT_EQ(text("SELECT body FROM notifications WHERE kind = 'payment_rejected'"), u"Not in the account"_s);
}

TEST_F(ConfirmPayments, WithoutTheRightOnlyTheNoticeShows) {
  submit(400);
  // Set before either screen opens, so openScreen returns because the screen is not allowed,
  // without needing it to load.
  denied = {u"confirm_payments"_s, u"manage_payment_methods"_s};
  auto* confirmations = openScreen<ConfirmationsScreen>();
  EXPECT_EQ(confirmations->messageText(), u"You don't have access to this"_s);
  // A pending report exists, so empty rows show that it is kept out of the list and not merely
  // covered by the message.
  EXPECT_TRUE(confirmations->rows().isEmpty());
  auto* methods = openScreen<PaymentMethodsScreen>();
  EXPECT_EQ(methods->messageText(), u"You don't have access to this"_s);
  EXPECT_FALSE(methods->addButton()->isVisible());
}

// ---- the methods screen and its editor -----------------------------------------------------

TEST_F(ConfirmPayments, TheEditorSavesWhatItShowsAndABlankNameNothing) {
  auto* screen = openScreen<PaymentMethodsScreen>();
  EXPECT_EQ(screen->messageText(), u"The shop has not added payment methods yet"_s);
  screen->openEditor(std::nullopt);
  test::settle();
  PaymentMethodEditor* editor = nullptr;
  (void)test::waitFor([&] { return (editor = window->findChild<PaymentMethodEditor*>()); }, 3000);
  ASSERT_TRUE(editor);
  // Captures the editor pointer by reference, so after the pointer is set again further down, the
  // same helper searches the reopened editor.
  auto field = [&](const QString& name) { return editor->findChild<QLineEdit*>(name); };
  EXPECT_FALSE(editor->save().has_value());  // no name yet: nothing is saved, the sheet stays
  field(u"methodAccountNumber"_s)->setText(u"0300 7654321"_s);
  editor->addExtraField(u"Branch"_s, u"Mall Road"_s);
  editor->addExtraField(u"Dropped"_s, u"x"_s);
  // Extra fields are counted from 0: "Branch" is 0 and "Dropped" is 1, so "Branch" has to survive.
  editor->removeExtraField(1);
  editor->findChild<QTextEdit*>(u"methodInstructions"_s)->setPlainText(u"Write your name"_s);
  // "Show to customers" is a switch.
  ASSERT_TRUE(dynamic_cast<ProductSwitch*>(editor->findChild<QCheckBox*>(u"methodVisible"_s)));
  editor->findChild<QCheckBox*>(u"methodVisible"_s)->setChecked(false);
  field(u"methodLabel"_s)->setText(u"  JazzCash "_s);
  const std::optional<QString> id = editor->save();
  ASSERT_TRUE(id);
  test::settle();
  (void)test::waitFor([&] { return screen->rows().size() == 1; }, 5000);
  // The screen picks up the saved method by itself; nothing here tells it to reload.
  ASSERT_EQ(screen->rows().size(), 1);
  const db::PaymentMethod m = screen->rows().first();
  EXPECT_EQ(m.label(), u"JazzCash"_s);
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(methodFieldsOf(m), (MethodFields{{u"Account Number"_s, u"0300 7654321"_s}, {u"Branch"_s, u"Mall Road"_s},
                                             {u"__instructions"_s, u"Write your name"_s}}));

  // Opening it again starts from what was stored.
  screen->openEditor(*id);
  test::settle();
  (void)test::waitFor([&] { return (editor = window->findChild<PaymentMethodEditor*>()); }, 3000);
  ASSERT_TRUE(editor);
  // Only "Branch" counts as an extra: the account number and the instructions are stored in the
  // same object but go back to their own inputs.
  EXPECT_EQ(editor->extraFieldCount(), 1);
  EXPECT_EQ(field(u"methodAccountNumber"_s)->text(), u"0300 7654321"_s);
  EXPECT_FALSE(editor->findChild<QCheckBox*>(u"methodVisible"_s)->isChecked());
}

TEST_F(ConfirmPayments, DeletingAsksFirst) {
  SaveMethodArgs a;
  a.actorUserId = u"owner"_s;
  a.businessId = u"biz"_s;
  a.label = u"Cash"_s;
  const QString id = repo().saveMethod(a);
  db->announce({u"payment_methods"_s});
  auto* screen = openScreen<PaymentMethodsScreen>();
  // "No" goes first: the method has to survive it, or the "yes" round would have nothing to
  // delete.
  for (const bool yes : {false, true}) {
    screen->askDelete(id);
    test::settle();
    QPushButton* button = nullptr;
    (void)test::waitFor([&] {
      // Searches the whole application and insists on a visible dialog, so a hidden one from the
      // previous round is not pressed by mistake.
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == u"confirmDialog" && w->isVisible())
          button = w->findChild<QPushButton*>(yes ? u"confirmYes"_s : u"confirmNo"_s);
      return button != nullptr;
    }, 3000);
    ASSERT_TRUE(button);
    button->click();
    test::settle();
    // Counts rows without a deletion mark, so a method that is only marked as deleted counts as
    // gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payment_methods WHERE deleted_at IS NULL"), yes ? 0 : 1);
  }
}

TEST_F(ConfirmPayments, ARowsTipNamesItsMethodsType) {
  // The type's display name; a method without a type, or with one outside the list, has none.
  const struct {
    std::optional<QString> type;
    QString name;
  } cases[] = {{u"bank"_s, u"Bank account"_s}, {u"jazzcash"_s, u"JazzCash"_s}, {u"easypaisa"_s, u"EasyPaisa"_s},
               {u"raast"_s, u"Raast"_s},       {u"cash"_s, u"Cash"_s},          {u"other"_s, u"Other"_s},
               {std::nullopt, QString()},      {u"crypto"_s, QString()}};
  for (const auto& c : cases) {
    SaveMethodArgs a;
    a.actorUserId = u"owner"_s;
    a.businessId = u"biz"_s;
    // The label repeats the type, with "none" for a missing one, so each row can be matched to its
    // case later whatever order the list uses.
    a.label = c.type.value_or(u"none"_s);
    a.type = c.type;
    repo().saveMethod(a);
  }
  db->announce({u"payment_methods"_s});
  auto* screen = openScreen<PaymentMethodsScreen>();
  QAbstractItemModel* model = screen->list()->model();
  ASSERT_EQ(model->rowCount(), int(std::size(cases)));
  for (const auto& c : cases) {
    bool seen = false;
    for (int row = 0; row < model->rowCount(); ++row) {
      // Model row and screen row share an index, which lets the label be read from one and the tip
      // from the other.
      if (screen->rows()[row].label() != c.type.value_or(u"none"_s)) continue;
      seen = true;
      // For a missing or unlisted type the expected name is empty, which a model that returns no
      // tip at all also satisfies.
      EXPECT_EQ(model->index(row, 0).data(Qt::ToolTipRole).toString(), c.name) << c.type.value_or(u"(none)"_s).toStdString();
    }
    // Without this a case whose row never turned up would pass, since its tip would never be
    // compared.
    EXPECT_TRUE(seen);
  }
}

// ---- looks and the shell's badge ------------------------------------------------------------

TEST_F(ConfirmPayments, ShellBadgeCountsPendingReportsForThoseWhoMayConfirm) {
  HomeShell shell(*container);
  // Each reading first lets the background reads finish, so the wait loops below do not compare a
  // count that is still being refreshed.
  auto badge = [&] {
    waitReads();
    return shell.state().feeds.pendingConfirmations;
  };
  (void)test::waitFor([&] { return badge() == 0; }, 3000);
  EXPECT_EQ(badge(), 0);
  submit(100);
  submit(200);
  (void)test::waitFor([&] { return badge() == 2; }, 3000);
  // The badge counts reports, not money: reports of 100 and 200 paisa give 2.
  EXPECT_EQ(badge(), 2);
}

TEST_F(ConfirmPayments, Looks) {
  // A long name, to show in the pictures how a card copes with it on the narrow window.
  run("UPDATE parties SET name = 'Muhammad Abdul Rehman Qureshi' WHERE id = 'p1'");
  SaveMethodArgs m;
  m.actorUserId = u"owner"_s;
  m.businessId = u"biz"_s;
  m.label = u"Meezan Bank"_s;
  m.fields = buildMethodFields(u"PK36 MEZN 0001 2345 6789 0123"_s, {{u"Branch"_s, u"Saddar, Karachi"_s}}, u"Send the screenshot"_s);
  const QString method = repo().saveMethod(m);
  // The arguments are used again without an id, so this adds a second method, a hidden one, beside
  // the first.
  m.label = u"JazzCash"_s;
  m.isVisible = false;
  m.fields = buildMethodFields(u"0300 1234567"_s, {}, {});
  repo().saveMethod(m);
  SubmitPaymentArgs a;
  a.actorUserId = u"cust-user"_s;
  a.amountPaisa = 1250000;
  a.businessId = u"biz"_s;
  a.partyId = u"p1"_s;
  a.paymentMethodId = method;
  a.referenceNumber = u"TX-778812"_s;
  a.note = u"Paid for March, please check the screenshot and the reference."_s;
  repo().submitPayment(a);
  submit(50000);
  db->announce({u"payment_methods"_s});
  // Two themes, three languages and two sizes make 12 rounds of two pictures each. The editor adds
  // one per language, on the narrow light window only, for 27 in all.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      language.notifier().setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // Language, theme and width all go into the name, so no round overwrites another's
        // picture.
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        auto* c = openScreen<ConfirmationsScreen>(size);
        test::savePng(window.get(), u"confirm_confirmations"_s + suffix);
        stack->pop();
        auto* p = openScreen<PaymentMethodsScreen>(size);
        test::savePng(window.get(), u"confirm_methods"_s + suffix);
        if (size.width() == 390 && !dark) {
          p->openEditor(method);
          test::settle();
          // Gives the sheet time to come to rest before the picture; the second wait does the same
          // after it closes.
          QTest::qWait(400);
          test::savePng(window.get(), u"confirm_method_editor"_s + suffix);
          // The sheet has a stack of its own, reached through the editor. Popping that one closes
          // the sheet and leaves the page for the pop below.
          if (auto* editor = window->findChild<PaymentMethodEditor*>())
            if (NavStack* sheet = NavStack::of(editor)) sheet->pop();
          test::settle();
          QTest::qWait(400);
        }
        stack->pop();
        (void)c;
      }
    }
  }
  // The theme controller is shared by the whole process, so it is put back to light for the tests
  // that follow.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  language.notifier().setValue(AppLanguage::en);
}

}  // namespace
}  // namespace qirvane
