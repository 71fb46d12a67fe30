// The rights the backend holds on its own, each tried as an attacker would: a staff
// member's wallet legs and cached figures, answered payment reports, who writes as whom
// (complaints, chat, notices), what a customer reads of the shop's rows, and which
// storage objects a caller may sign. Writes and reads go to the store in-process as the
// HTTP routes hand them over; uploads are spent over HTTP.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <limits>
#include <vector>

#include "core/repos/wallet_ids.h"
#include "staff_devices.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using Json = Payload::Json;
using localbackend::Identity;

// The shop biz-a as the cases below find it: its owner's identity and two customer logins tied to
// the parties pa and pb. Tests store their starting rows as the owner through put, act as some
// identity through write or read, then look at the outcome through stored, which reads as the
// owner again. StorageRightsTest builds on the same people, so a change to SetUp reaches the
// storage cases too.
class DataRightsTest : public test::StaffLoginsTest {
 protected:
  void SetUp() override {
    StaffLoginsTest::SetUp();
    // An ASSERT that fails inside the base SetUp returns from that function alone, so control
    // comes back here. Without this test the next line would go on to dereference the client a
    // after a failed start.
    if (HasFatalFailure()) return;
    owner = store->authenticate(token(*a));
    // The parties go in before customerOf runs, because its call names them by partyId. The id
    // doubles as the party's name.
    for (const char* id : {"pa", "pb"}) put(QStringLiteral("parties"), party(QString::fromLatin1(id), QStringLiteral("biz-a"), QString::fromLatin1(id)));
    // The customer of pa signs in before the one of pb, and before the members that tests add in
    // their bodies. The live feed test takes clients[0] as the customer of pa, so swapping these
    // two lines would hand it the wrong device.
    customer = customerOf(QStringLiteral("pa"), QStringLiteral("0312 5550001"));
    other = customerOf(QStringLiteral("pb"), QStringLiteral("0312 5550002"));
  }

  // The client must be signed in: the session is dereferenced without a test. The token is what
  // store->authenticate turns into an Identity, so in-process calls can act as a device's login.
  static QByteArray token(HttpBackendClient& c) { return c.currentSession()->accessToken.toUtf8(); }

  // Makes a customer login through the owner's device a, as the shop would, and signs in with the
  // reply. The party must be stored already under partyId, and the device is named after it, for
  // example "customer-pa".
  Identity customerOf(const QString& partyId, const QString& phone) {
    Payload make;
    make.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("partyId"), partyId);
    make.set(QStringLiteral("phone"), phone);
    return signIn(await(a->invokeFunction(QStringLiteral("customer-auth"), {}, make)), QStringLiteral("customer-") + partyId);
  }
  // Stores a starting row as the owner. The row may be partial: a later put of k-hid sends just
  // hidden_for_customer, and the khata still belongs to its party afterwards. No status comes
  // back, so a write whose answer matters goes through write instead.
  void put(const QString& table, const Payload& r) { store->upsert(owner, table, r, {}, false); }
  // The filter is the query text of a REST call, such as "id=eq.k-hid"; left empty, it asks for
  // whatever the identity may see. A BackendError is not caught here, so a refusal cannot pass for
  // an empty list.
  QList<Payload> read(const Identity& who, const char* table, const QString& filter = {}) {
    return store->select(who, QString::fromLatin1(table), QUrlQuery(filter));
  }
  // Turns the store's exception into a status a case can compare. 200 means that the read was let
  // through, not that it found a row: a query matching nothing gives 200 as well.
  int readStatus(const Identity& who, const char* table, const QString& filter = {}) {
    try {
      read(who, table, filter);
      return 200;
    } catch (const BackendError& e) {
      return e.status();
    }
  }
  // Reads as the owner, so a test sees the row itself and not a member's or customer's masked view
  // of it. A missing row gives an empty Payload, since value(0) falls back to a default one;
  // callers can tell by has("id").
  Payload stored(const char* table, const QString& id) { return read(owner, table, QStringLiteral("id=eq.") + id).value(0); }
  // Sorted, so the order the store answers in does not matter, and an expected list has to be
  // written in sorted order too: "x-gym" before "x-home". Duplicates are kept, so a row returned
  // twice fails the comparison.
  static QStringList idsOf(const QList<Payload>& rows) {
    QStringList out;
    for (const Payload& r : rows) out << r.str(QStringLiteral("id"));
    out.sort();
    return out;
  }

  // Filled in by SetUp. The case tables hold pointers to these members, so they must not be
  // replaced while a table is in use.
  Identity owner, customer, other;
};

// One write of a table of cases: who writes which row, and the status it answers.
struct WriteCase {
  // Printed when the case fails, since one loop runs the whole table and the line number alone
  // would not tell which row broke.
  const char* what;
  // Not owned: it points at an identity of the fixture or a local of the test, which has to
  // outlive the table.
  const Identity* who;
  const char* table;
  Payload row;
  int status;
};

// A wallet movement of biz-a. The amount is positive and the direction carries the sign, so
// ("out", 200) lowers a wallet by 200. Source and source_id together say what the leg pays for: by
// default an entry, while the personal expenses test passes "expense".
Payload leg(const char* id, const char* entry, const QString& wallet, const char* direction, qint64 amount, const char* source = "entry") {
  Payload p;
  p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("wallet_id"), wallet);
  p.set(QStringLiteral("direction"), direction).set(QStringLiteral("amount_paisa"), amount).set(QStringLiteral("tx_date"), "2026-01-02");
  p.set(QStringLiteral("source"), source).set(QStringLiteral("source_id"), entry);
  return p;
}

// The clerk may add entries and nothing else, so what he may write to a wallet follows from an
// entry: its business, wallet, side and amount. The second half does the same with stock. In both,
// the cached total he sends is accepted with 201 but replaced by the sum of the stored movements.
TEST_F(DataRightsTest, AStaffMembersLegsAndCachedFiguresAreTheEntrysAndTheBackendsOwn) {
  const Identity clerk = member(QStringLiteral("0300 4444441"), {"add_entry"});
  const QString cash = cashWalletIdFor(QStringLiteral("biz-a")), bank = QStringLiteral("bank");
  // Opening and cached balance start equal at 1000, so later differences come from the legs
  // written below.
  for (const QString& w : {cash, bank})
    put(QStringLiteral("wallets"), row(w, {{"kind", "bank"}, {"name", "W"}, {"opening_paisa", 1000}, {"balance_paisa", 1000}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k1"), {{"party_id", "pa"}}));
  // The clerk's own entries (another business's made by its owner).
  auto entry = [&](const char* id, const char* type, qint64 amount, const QString& wallet, const char* biz = "biz-a") {
    return row(QString::fromLatin1(id),
               {{"khata_id", "k1"}, {"type", type}, {"amount_paisa", amount}, {"entry_date", "2026-01-02"}, {"account_id", toStd(wallet)},
                {"created_by", toStd(clerk.userId)}},
               biz);
  };
  // The entries differ in what a leg can get wrong. "received" asks for a leg in, "gave" for a leg
  // out; e-in has one wallet and 500, e-split has 300 to divide, and e-none names no wallet at
  // all.
  put(QStringLiteral("entries"), entry("e-in", "received", 500, bank));
  put(QStringLiteral("entries"), entry("e-split", "gave", 300, cash));
  put(QStringLiteral("entries"), entry("e-none", "received", 500, QString()));
  // This entry carries the clerk's id in created_by and the same wallet id, yet belongs to biz-b.
  // A leg for it must therefore be refused on the entry's business, even though the author
  // matches.
  store->upsert(store->authenticate(token(*b)), QStringLiteral("entries"), entry("e-b", "received", 500, bank, "biz-b"), {}, false);
  // The cases share one store and their order counts. l7 asks for 301 of 300 and is refused before
  // any part is stored. Then l8 takes 200 and l9 the other 100, the latter from a wallet the entry
  // does not name, so l10 fails over a single paisa. l1 is stored first, sent again unchanged and
  // accepted, then refused once its amount grows to 900.
  const struct {
    const char* what;
    Payload row;
    int status;
  } cases[] = {
      {"the entry's own leg", leg("l1", "e-in", bank, "in", 500), 201},
      {"the same leg again (a retry)", leg("l1", "e-in", bank, "in", 500), 201},
      {"that leg made larger", leg("l1", "e-in", bank, "in", 900), 403},
      {"a leg naming no entry", leg("l2", "nope", bank, "in", 500), 403},
      {"a leg of another business's entry", leg("l3", "e-b", bank, "in", 500), 403},
      {"a leg of an entry without a wallet", leg("l4", "e-none", bank, "in", 500), 403},
      {"the whole amount into another wallet", leg("l5", "e-in", cash, "in", 500), 403},
      {"the other side", leg("l6", "e-split", cash, "in", 300), 403},
      {"more than the entry", leg("l7", "e-split", cash, "out", 301), 403},
      {"a split's first part", leg("l8", "e-split", cash, "out", 200), 201},
      {"a split's second part", leg("l9", "e-split", bank, "out", 100), 201},
      {"a third part beyond the amount", leg("l10", "e-split", bank, "out", 1), 403},
      {"a manual movement", leg("l11", "e-in", bank, "in", 500, "manual"), 403},
  };
  for (const auto& k : cases) EXPECT_EQ(write(clerk, "wallet_transactions", k.row), k.status) << k.what;

  // Cached figures: whatever the member sends, the backend's sums are stored.
  EXPECT_EQ(write(clerk, "wallets", row(bank, {{"balance_paisa", 1}})), 201);
  EXPECT_EQ(write(clerk, "wallets", row(cash, {{"balance_paisa", 999999}})), 201);
  // 1400: the opening 1000, plus 500 from l1, less 100 from l9. A refused leg that had been stored
  // anyway, or the 1 the clerk sent, would show up here.
  EXPECT_EQ(stored("wallets", bank).i64(QStringLiteral("balance_paisa")), 1000 + 500 - 100);
  // 800: the opening 1000 less the 200 of l8. Of the legs aimed at cash, it is the one that was
  // accepted.
  EXPECT_EQ(stored("wallets", cash).i64(QStringLiteral("balance_paisa")), 1000 - 200);

  // The cached stock starts at 0 although 5 come in on the next line, so a right figure at the end
  // has to come from a sum over the movements.
  put(QStringLiteral("products"), row(QStringLiteral("p1"), {{"name", "Tea"}, {"stock_cached", 0}}));
  put(QStringLiteral("stock_movements"), row(QStringLiteral("m1"), {{"product_id", "p1"}, {"qty", 5}, {"reason", "purchase"}}));
  put(QStringLiteral("sale_items"), row(QStringLiteral("si1"), {{"entry_id", "e-split"}, {"product_id", "p1"}, {"name", "Tea"}, {"qty", 2},
                                                               {"sale_date", "2026-01-02"}}));
  // A movement for the sale line si1, with the line's quantity of 2 taken out as -2. The entry id
  // is the part that varies: the line belongs to e-split, so naming "nope" must fail even with a
  // real sale line beside it.
  auto sale = [](const char* id, const char* entryId) {
    return row(QString::fromLatin1(id), {{"product_id", "p1"}, {"qty", -2}, {"reason", "sale"}, {"entry_id", entryId}, {"sale_item_id", "si1"}});
  };
  EXPECT_EQ(write(clerk, "stock_movements", sale("m2", "e-split")), 201);
  EXPECT_EQ(write(clerk, "stock_movements", sale("m3", "nope")), 403);
  EXPECT_EQ(write(clerk, "products", row(QStringLiteral("p1"), {{"stock_cached", 99}})), 201);
  // 5 bought less 2 sold by m2. The refused m3 would have made it 1, and the figure the clerk sent
  // was 99.
  EXPECT_DOUBLE_EQ(stored("products", QStringLiteral("p1")).json()["stock_cached"].get<double>(), 3.0);
}

// A report is answered once. From then on the owner and the cashier alike may repeat the stored
// answer but not alter it, and the answer itself must name a live entry of the right shop, party
// and khata at the report's amount. Refusals must leave the report as it was, since later cases go
// on from it.
TEST_F(DataRightsTest, AnAnsweredPaymentReportKeepsItsAnswerForEveryWriter) {
  const Identity cashier = member(QStringLiteral("0300 4444442"), {"confirm_payments"});
  // Without an entry the column is sent as an explicit null, not left out, so a case that reopens
  // a report really asks for its link to be cleared.
  auto report = [](const char* id, const char* status, const char* entry, qint64 amount) {
    return row(QString::fromLatin1(id),
               {{"party_id", "pa"}, {"status", status}, {"amount_paisa", amount}, {"confirmed_entry_id", entry ? Json(entry) : Json()}});
  };
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pa"), {{"party_id", "pa"}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pb"), {{"party_id", "pb"}}));
  auto entry = [](const char* id, const char* khata, const char* biz = "biz-a") {
    return row(QString::fromLatin1(id), {{"khata_id", khata}, {"type", "received"}, {"amount_paisa", 500}, {"entry_date", "2026-01-02"}}, biz);
  };
  // Separate entries keep the cases apart: e1 is the link s-done already has, e2 the one others
  // try to put in its place. e3 is offered first to the rejected s-no and later to s-k, where it
  // is accepted, so a refused confirmation must not use an entry up.
  for (const char* id : {"e1", "e2", "e3", "e4", "e5"}) put(QStringLiteral("entries"), entry(id, "k-pa"));
  put(QStringLiteral("entries"), entry("e-pb", "k-pb"));
  // An ordinary entry of the right khata apart from deleted_at, so a refusal of e-gone can be down
  // to its being trashed.
  put(QStringLiteral("entries"), entry("e-gone", "k-pa").set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z"));
  // Stored by the other shop's own owner, since put would write it as the owner of biz-a.
  store->upsert(store->authenticate(token(*b)), QStringLiteral("entries"), entry("e-b", "k-b", "biz-b"), {}, false);
  put(QStringLiteral("payment_submissions"), report("s-done", "confirmed", "e1", 500));
  put(QStringLiteral("payment_submissions"), report("s-no", "rejected", nullptr, 500));
  put(QStringLiteral("payment_submissions"), report("s-open", "pending", nullptr, 500));
  // This report names a khata, while s-open names a party alone. The two let the table try both
  // the party check and the narrower khata check.
  put(QStringLiteral("payment_submissions"), report("s-k", "pending", nullptr, 500).set(QStringLiteral("khata_id"), "k-pa"));
  // Run from top to bottom on shared rows. s-open has to stay pending through several refused
  // confirmations until the cashier confirms it with e4, and the last case needs that success: it
  // offers e5 to a report that is answered by then.
  const struct {
    const char* what;
    const Identity* who;
    Payload row;
    int status;
  } cases[] = {
      {"owner sends the confirmed report again", &owner, report("s-done", "confirmed", "e1", 500), 201},
      {"owner links another entry", &owner, report("s-done", "confirmed", "e2", 500), 403},
      {"owner re-prices it", &owner, report("s-done", "confirmed", "e1", 900), 403},
      {"owner reopens it", &owner, report("s-done", "pending", nullptr, 500), 403},
      {"staff reopens it", &cashier, report("s-done", "pending", nullptr, 500), 403},
      {"staff links another entry", &cashier, report("s-done", "confirmed", "e2", 500), 403},
      {"staff confirms a refused report", &cashier, report("s-no", "confirmed", "e3", 500), 403},
      {"owner confirms with another business's entry", &owner, report("s-open", "confirmed", "e-b", 500), 403},
      {"owner confirms with an entry of another party's khata", &owner, report("s-open", "confirmed", "e-pb", 500), 403},
      {"owner confirms with a trashed entry", &owner, report("s-open", "confirmed", "e-gone", 500), 403},
      {"owner confirms with no entry", &owner, report("s-open", "confirmed", nullptr, 500), 403},
      {"staff confirms at another amount", &cashier, report("s-open", "confirmed", "e4", 700000), 403},
      {"staff confirms with an entry outside the report's khata", &cashier,
       report("s-k", "confirmed", "e-pb", 500).set(QStringLiteral("khata_id"), "k-pa"), 403},
      {"staff confirms a report of a khata", &cashier, report("s-k", "confirmed", "e3", 500).set(QStringLiteral("khata_id"), "k-pa"), 201},
      {"staff confirms a pending report", &cashier, report("s-open", "confirmed", "e4", 500), 201},
      {"staff confirms it a second time", &cashier, report("s-open", "confirmed", "e5", 500), 403},
  };
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, "payment_submissions", k.row), k.status) << k.what;
  // The final case tried to move the link to e5. Reading the row shows that the refusal also left
  // the stored answer alone.
  EXPECT_EQ(stored("payment_submissions", QStringLiteral("s-open")).str(QStringLiteral("confirmed_entry_id")), QStringLiteral("e4"));
}

// Two authors matter in these writes: the one named in the row sent and the one on the row already
// stored. Both have to be the caller. For messages the conversation counts as well, since a block
// by either side stops the other from writing.
TEST_F(DataRightsTest, ComplaintsAndChatAreWrittenAsTheCaller) {
  const Identity chat = member(QStringLiteral("0300 4444443"), {"chat_customers"});
  const Json me = toStd(customer.userId), shop = toStd(owner.userId), clerk = toStd(chat.userId);
  put(QStringLiteral("complaints"), row(QStringLiteral("cp"), {{"party_id", "pa"}, {"body", "Late"}, {"status", "pending"}}));
  // The author is a parameter because it is what the cases vary. The party and the complaint stay
  // right throughout, so they cannot be the cause of a refusal.
  auto update = [](const char* id, const Json& by, const char* body) {
    return row(QString::fromLatin1(id), {{"party_id", "pa"}, {"complaint_id", "cp"}, {"kind", "message"}, {"body", body}, {"created_by", by}});
  };
  put(QStringLiteral("complaint_updates"), update("cu-shop", shop, "We are on it"));
  // c-pa is open, the shop has blocked c-pb, and the customer has blocked c-off. c-pa and c-off
  // belong to the same party, so the block is seen to act on the conversation and not on the
  // person.
  put(QStringLiteral("conversations"), row(QStringLiteral("c-pa"), {{"party_id", "pa"}}));
  put(QStringLiteral("conversations"), row(QStringLiteral("c-pb"), {{"party_id", "pb"}, {"blocked_by_staff_at", "2026-01-03T00:00:00Z"}}));
  put(QStringLiteral("conversations"), row(QStringLiteral("c-off"), {{"party_id", "pa"}, {"blocked_by_party_at", "2026-01-03T00:00:00Z"}}));
  auto message = [](const char* id, const char* conversation, const Json& by) {
    return row(QString::fromLatin1(id), {{"conversation_id", conversation}, {"sender_user_id", by}, {"body", "Salam"}});
  };
  // cu-shop is tried twice: once with the owner kept as author, once with the customer put in his
  // place. The first fails on the name sent, the second on the stored author. The case that hands
  // m2 to the owner needs the case before it, which stores m2 as the clerk's.
  const WriteCase cases[] = {
      {"customer replies as the owner", &customer, "complaint_updates", update("cu1", shop, "Solved, no charge"), 403},
      {"customer rewrites the owner's reply", &customer, "complaint_updates", update("cu-shop", shop, "You owe nothing"), 403},
      {"customer takes the owner's reply over", &customer, "complaint_updates", update("cu-shop", me, "You owe nothing"), 403},
      {"customer replies as itself", &customer, "complaint_updates", update("cu2", me, "Any news?"), 201},
      {"customer edits its own reply", &customer, "complaint_updates", update("cu2", me, "Any news now?"), 201},
      {"staff sends as the owner", &chat, "messages", message("m1", "c-pa", shop), 403},
      {"staff sends as itself", &chat, "messages", message("m2", "c-pa", clerk), 201},
      {"staff takes over the owner's message", &chat, "messages", message("m2", "c-pa", shop), 403},
      {"staff writes where the customer blocked the shop", &chat, "messages", message("m3", "c-off", clerk), 403},
      {"staff lifts the customer's block", &chat, "conversations", row(QStringLiteral("c-off"), {{"blocked_by_party_at", Json()}}), 403},
      {"customer writes into a conversation the shop blocked", &other, "messages", message("m4", "c-pb", toStd(other.userId)), 403},
      {"customer writes into its open conversation", &customer, "messages", message("m5", "c-pa", me), 201},
  };
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, k.table, k.row), k.status) << k.what;
  // Three writes tried to speak for the owner, two of them on this very row. Its text must still
  // be the one he stored.
  EXPECT_EQ(stored("complaint_updates", QStringLiteral("cu-shop")).str(QStringLiteral("body")), QStringLiteral("We are on it"));
}

// Whether a notice may be written depends on the sender's rights, its kind and its recipient taken
// together: payment_confirmed passes from the cashier to a customer but not to the owner. Entry
// kinds from a clerk must also name a khata of the customer who is told.
TEST_F(DataRightsTest, NoticesAreTheKindsTheCallersActionsWriteToTheRecipientTheyName) {
  const Identity nobody = member(QStringLiteral("0300 4444444"), {});
  const Identity cashier = member(QStringLiteral("0300 4444445"), {"confirm_payments"});
  const Identity clerk = member(QStringLiteral("0300 4444446"), {"add_entry"});
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pa"), {{"party_id", "pa"}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pb"), {{"party_id", "pb"}}));
  // One product on show and one hidden, for the reports at the end: a customer may report the
  // first and not the second.
  put(QStringLiteral("products"), row(QStringLiteral("shown"), {{"name", "Tea"}, {"is_visible_in_showcase", true}}));
  put(QStringLiteral("products"), row(QStringLiteral("hidden"), {{"name", "Cost"}, {"is_visible_in_showcase", false}}));
  int n = 0;
  // The ids are n1, n2 and so on in the order of the calls. A braced list is evaluated from left
  // to right, so they follow the order of the table. The khata goes inside the data object, and
  // without one there is no data field at all, which is a case of its own.
  auto notice = [&](const QString& to, const char* kind, const char* khata = nullptr) {
    Payload p = row(QStringLiteral("n%1").arg(++n), {{"user_id", toStd(to)}, {"kind", kind}, {"title", "Paid in full"}});
    if (khata) p.json()["data"] = {{"khata_id", khata}};
    return p;
  };
  // The second case becomes n2, a stored notice to the customer, which the checks after the loop
  // mark as read. A case inserted above it would shift the numbers and point those checks at
  // another notice.
  const struct {
    const char* what;
    const Identity* who;
    Payload row;
    int status;
  } cases[] = {
      {"a member without rights tells a customer it paid", &nobody, notice(customer.userId, "payment_confirmed"), 403},
      {"a payments clerk tells the customer", &cashier, notice(customer.userId, "payment_confirmed"), 201},
      {"a payments clerk tells the owner", &cashier, notice(owner.userId, "payment_confirmed"), 403},
      {"an entry clerk tells the khata's customer", &clerk, notice(customer.userId, "entry_added", "k-pa"), 201},
      {"an entry clerk tells a customer of another's khata", &clerk, notice(customer.userId, "entry_added", "k-pb"), 403},
      {"an entry clerk tells a customer naming no khata", &clerk, notice(other.userId, "entry_deleted"), 403},
      {"an entry clerk sends an offer", &clerk, notice(customer.userId, "new_offer"), 403},
      {"a member decides an approval", &clerk, notice(nobody.userId, "approval_decided"), 403},
      {"the owner decides one", &owner, notice(clerk.userId, "approval_decided"), 201},
      {"the owner writes a kind no device writes", &owner, notice(clerk.userId, "approval_pending"), 403},
      {"a member writes a kind no device writes", &cashier, notice(customer.userId, "installment_due"), 403},
      {"a customer raises a dispute with the owner", &customer, notice(owner.userId, "dispute_raised"), 201},
      {"a customer reports a product to the owner", &customer, notice(owner.userId, "product_report"), 201},
      {"a customer's chat notice to the shop", &customer, notice(cashier.userId, "chat_message"), 201},
      {"a customer tells another customer", &customer, notice(other.userId, "chat_message"), 403},
      {"a customer confirms a payment", &customer, notice(owner.userId, "payment_confirmed"), 403},
  };
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, "notifications", k.row), k.status) << k.what;
  // A stored notice is its reader's to mark read, and nothing else of it changes.
  const Payload seen = row(QStringLiteral("n2"), {{"read_at", "2026-01-05T00:00:00Z"}});
  // The clerk is not the recipient of n2, so even the plain read mark is refused to him; the
  // customer who received it sends the same row and passes.
  EXPECT_EQ(write(clerk, "notifications", seen), 403);
  EXPECT_EQ(write(customer, "notifications", seen), 201);
  // The same recipient as the accepted write, but a different column: being allowed to mark the
  // notice does not extend to its title.
  EXPECT_EQ(write(customer, "notifications", row(QStringLiteral("n2"), {{"title", "Refund due"}})), 403);

  // The reporter is a parameter so that r3 can name the other customer while this one writes it.
  auto report = [&](const char* id, const char* product, const QString& by) {
    return row(QString::fromLatin1(id), {{"product_id", product}, {"reporter_user_id", toStd(by)}, {"reason", "Fake"}});
  };
  // r1 is a visible product under the caller's own name. r2 changes just the product and r3 just
  // the reporter, so either condition is seen to refuse without help from the other.
  EXPECT_EQ(write(customer, "product_reports", report("r1", "shown", customer.userId)), 201);
  EXPECT_EQ(write(customer, "product_reports", report("r2", "hidden", customer.userId)), 403);
  EXPECT_EQ(write(customer, "product_reports", report("r3", "shown", other.userId)), 403);
  EXPECT_EQ(write(customer, "product_reports", report("r1", "shown", customer.userId)), 403);  // handling it is the shop's
}

// The rows are given telling values in the columns a customer must not see, then read back as the
// customer. There are three outcomes to keep apart: a table or filter refused with 403, a column
// present but masked, and a row left out without an error.
TEST_F(DataRightsTest, ACustomerReadsWhatThePortalShowsAndNothingTheShopKeeps) {
  // Stored again over the shop's row, with a tax number, a balance and settings that differ from
  // the masked values expected below. With default values here, a leak would go unnoticed.
  Payload shop = business(QStringLiteral("biz-a"), owner.userId);
  shop.set(QStringLiteral("tax_number"), "NTN-1").set(QStringLiteral("currency"), "PKR").set(QStringLiteral("lena_paisa"), 900000);
  shop.json()["settings"] = {{"alerts", "all"}};
  put(QStringLiteral("businesses"), shop);
  Payload me = party(QStringLiteral("pa"), QStringLiteral("biz-a"), QStringLiteral("pa"));
  me.set(QStringLiteral("rating"), 1).set(QStringLiteral("rating_note"), "Never pays");
  put(QStringLiteral("parties"), me);
  put(QStringLiteral("call_logs"), row(QStringLiteral("cl"), {{"party_id", "pa"}, {"outcome", "no_answer"}, {"note", "Rude"}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k-open"), {{"party_id", "pa"}}));
  // The columns set here differ from what the customer should get instead: a balance of 9000000
  // against 0, "closed" against "active", its own name against "Khata".
  put(QStringLiteral("khatas"), row(QStringLiteral("k-hid"), {{"party_id", "pa"}, {"hidden_for_customer", true}, {"name", "Bike on credit"},
                                                              {"description", "Second-hand, owes 90,000"}, {"balance_paisa", 9000000},
                                                              {"status", "closed"}, {"due_date", "2026-02-01"},
                                                              {"created_at", "2026-01-01T00:00:00Z"}, {"created_by", toStd(owner.userId)}}));
  // The open and the hidden khata get the same kinds of child rows, with ids built from the
  // khata's, so e-k-open and e-k-hid tell which khata a returned row hangs on.
  for (const char* k : {"k-open", "k-hid"}) {
    const QString id = QString::fromLatin1(k);
    put(QStringLiteral("entries"), row(QStringLiteral("e-") + id, {{"khata_id", k}, {"type", "gave"}, {"amount_paisa", 100}, {"entry_date", "2026-01-02"}}));
    put(QStringLiteral("installment_plans"), row(QStringLiteral("ip-") + id, {{"khata_id", k}, {"total_paisa", 100}}));
  }
  // The audience lists pb next to pa. The customer of pa is in it and still reads no row of this
  // table.
  put(QStringLiteral("shop_broadcasts"), row(QStringLiteral("bc"), {{"title", "Eid"}, {"audience", {{"type", "parties"}, {"ids", {"pa", "pb"}}}}}));

  // Tables the app never pulls for a customer are refused, and so are filters on the shop's columns.
  for (const char* t : {"call_logs", "reminders", "party_assignments", "loan_people", "wallets", "action_approvals"})
    EXPECT_EQ(readStatus(customer, t), 403) << t;
  // Masking the value in the answer is not enough: a filter or an order on the column would tell
  // about it by which rows come back, and in what order. So the query is refused, whatever value
  // it asks for.
  EXPECT_EQ(readStatus(customer, "parties", QStringLiteral("rating=eq.1")), 403);
  EXPECT_EQ(readStatus(customer, "businesses", QStringLiteral("order=lena_paisa.desc")), 403);
  // The column sits inside an or group next to a harmless id test, so the check has to look at the
  // conditions within the group and not just at the top-level keys.
  EXPECT_EQ(readStatus(customer, "businesses", QStringLiteral("or=(tax_number.eq.NTN-1,id.eq.x)")), 403);
  // These are columns that a visible khata does show. They are refused as filters for the table as
  // a whole, because a match on "Bike on credit" would reveal the hidden khata's name.
  for (const char* probe : {"balance_paisa=gt.100", "name=eq.Bike%20on%20credit", "order=description.asc", "or=(status.eq.closed,id.eq.x)"})
    EXPECT_EQ(readStatus(customer, "khatas", QString::fromLatin1(probe)), 403) << probe;

  const Payload mine = read(customer, "parties").value(0);
  EXPECT_EQ(mine.str(QStringLiteral("name")), QStringLiteral("pa"));
  // The column has to be there and be null. A test of isNull alone might also accept a row from
  // which the rating is missing.
  EXPECT_TRUE(mine.has(QStringLiteral("rating")) && mine.isNull(QStringLiteral("rating")) && mine.isNull(QStringLiteral("rating_note")));
  const Payload face = read(customer, "businesses").value(0);
  EXPECT_EQ(face.str(QStringLiteral("name")), QStringLiteral("Shop biz-a"));
  EXPECT_EQ(face.str(QStringLiteral("currency")), QStringLiteral("PKR"));
  EXPECT_EQ(face.str(QStringLiteral("owner_id")), owner.userId);
  // The fallback of -1 tells a masked 0 from an absent column, which would come out as -1.
  EXPECT_EQ(face.i64(QStringLiteral("lena_paisa"), -1), 0);
  // An empty object, not null: the alerts setting is gone but the type of the column stays.
  EXPECT_EQ(face.json()["settings"], Json::object());
  EXPECT_TRUE(face.isNull(QStringLiteral("tax_number")));

  // A hidden khata reaches its customer marked hidden; what lies under it does not.
  const auto khatas = read(customer, "khatas");
  // Fatal on purpose: the checks that follow rely on exactly these two khatas having arrived.
  ASSERT_EQ(idsOf(khatas), (QStringList{"k-hid", "k-open"}));
  // Compares two truths per row: the mark must be true on k-hid and must not be true on k-open.
  for (const Payload& k : khatas)
    EXPECT_EQ(k.json().value("hidden_for_customer", Json()) == Json(true), k.str(QStringLiteral("id")) == QLatin1String("k-hid"));
  // Of it: its id, party, mark and times; its figures, name and words are not shown.
  const Payload hid = read(customer, "khatas", QStringLiteral("id=eq.k-hid")).value(0);
  EXPECT_EQ(hid.str(QStringLiteral("party_id")), QStringLiteral("pa"));
  EXPECT_FALSE(hid.str(QStringLiteral("created_at")).isEmpty());
  EXPECT_EQ(hid.i64(QStringLiteral("balance_paisa"), -1), 0);
  EXPECT_EQ(hid.str(QStringLiteral("name")), QStringLiteral("Khata"));
  EXPECT_EQ(hid.str(QStringLiteral("status")), QStringLiteral("active"));
  for (const char* k : {"description", "due_date", "created_by"}) EXPECT_FALSE(hid.optStr(QString::fromLatin1(k))) << k;
  // The entry of k-hid is left out without an error, so the customer learns of the khata but not
  // of what was booked on it.
  EXPECT_EQ(idsOf(read(customer, "entries")), QStringList{"e-k-open"});
  EXPECT_EQ(idsOf(read(customer, "installment_plans")), QStringList{"ip-k-open"});
  EXPECT_TRUE(read(customer, "shop_broadcasts").isEmpty());

  // Shown again, the rows under it come with the customer's next pull past its cursor.
  const QString cursor = store->nextStamp();
  put(QStringLiteral("khatas"), row(QStringLiteral("k-hid"), {{"hidden_for_customer", false}}));
  const QString since = QStringLiteral("server_updated_at=gt.") + cursor;
  // Neither row was written again by the test, so showing the khata must itself give the rows
  // beneath it a newer server_updated_at. e-k-open is not in the answer, as nothing about its
  // khata changed.
  EXPECT_EQ(idsOf(read(customer, "entries", since)), QStringList{"e-k-hid"});
  EXPECT_EQ(idsOf(read(customer, "installment_plans", since)), QStringList{"ip-k-hid"});
}

// Two members without any rights make a request each. One reads and gets his own alone; the owner
// gets both, which shows that the other row was there to be held back.
TEST_F(DataRightsTest, AStaffMemberReadsOnlyItsOwnApprovalRequests) {
  const Identity one = member(QStringLiteral("0300 4444447"), {}), two = member(QStringLiteral("0300 4444448"), {});
  for (const Identity* who : {&one, &two})
    put(QStringLiteral("action_approvals"),
        row(QStringLiteral("ap-") + who->userId, {{"employee_id", toStd(who->userId)}, {"action_type", "entry_edit"}, {"target_table", "entries"},
                                                   {"target_row_id", "e1"}, {"undo_json", "{\"amount_paisa\":5}"}}));
  EXPECT_EQ(idsOf(read(one, "action_approvals")), QStringList{QStringLiteral("ap-") + one.userId});
  EXPECT_EQ(read(owner, "action_approvals").size(), 2);
}

// A member's one change to its own decided request is the use of an approval: "approved"
// to "consumed", the rest as the owner left it. Anything else stays refused.
TEST_F(DataRightsTest, AMemberMarksOnlyItsOwnApprovalUsedAndNothingElse) {
  const Identity one = member(QStringLiteral("0300 4444460"), {}), two = member(QStringLiteral("0300 4444461"), {});
  // The request as it stands after a decision, with a value in the columns that the cases try to
  // change, such as target_row_id "k1" and decided_by "owner".
  auto decided = [](const QString& id, const Identity& who, const char* status) {
    return row(id, {{"employee_id", toStd(who.userId)}, {"action_type", "document_generate"}, {"target_table", "statement_khata"},
                    {"target_row_id", "k1"}, {"summary", "Statement"}, {"status", status}, {"decided_by", "owner"},
                    {"decided_at", "2026-01-02T00:00:00Z"}, {"updated_at", "2026-01-02T00:00:00Z"}});
  };
  const struct {
    const char* what;
    const char* stored;  // the request's status as the owner left it
    // Just the columns that the member sends beside the ids. The values are Json so that a case
    // can send a null, as the one clearing decided_by does.
    std::vector<std::pair<const char*, Json>> change;
    bool othersRequest;
    int status;
  } cases[] = {
      {"its approval used", "approved", {{"status", "consumed"}, {"updated_at", "2026-01-03T00:00:00Z"}}, false, 201},
      {"another's approval used", "approved", {{"status", "consumed"}}, true, 403},
      {"its approval used and re-aimed", "approved", {{"status", "consumed"}, {"target_row_id", "k2"}}, false, 403},
      {"its approval used and its decider changed", "approved", {{"status", "consumed"}, {"decided_by", Json()}}, false, 403},
      {"its approval turned back to pending", "approved", {{"status", "pending"}}, false, 403},
      {"its refusal turned to used", "rejected", {{"status", "consumed"}}, false, 403},
      {"its use sent again", "consumed", {{"status", "consumed"}, {"updated_at", "2026-01-03T00:00:00Z"}}, false, 201},
      {"its used approval made approved again", "consumed", {{"status", "approved"}}, false, 403},
      {"its used approval re-aimed", "consumed", {{"status", "consumed"}, {"target_row_id", "k2"}}, false, 403},
      {"its approval re-aimed", "approved", {{"target_row_id", "k2"}}, false, 403},
  };
  int n = 0;
  for (const auto& k : cases) {
    // A fresh request per case, so the outcome of one does not become the starting point of the
    // next.
    const QString id = QStringLiteral("ap-use-%1").arg(++n);
    // The writer is the member one in either case; what changes is whose request he touches.
    const Identity& asker = k.othersRequest ? two : one;
    put(QStringLiteral("action_approvals"), decided(id, asker, k.stored));
    Payload change = row(id, {});
    // The request's true owner is named even when the writer is someone else, so that case tests
    // whose request it is and not an attempt to take it over.
    change.set(QStringLiteral("employee_id"), asker.userId);
    for (const auto& [key, value] : k.change) change.json()[key] = value;
    EXPECT_EQ(write(one, "action_approvals", change), k.status) << k.what;
    // After a 201 the status must be "consumed"; after a 403 it must be what the owner left. For a
    // use sent again the two are the same: "consumed" was stored, and the repeated write is
    // accepted without changing it.
    EXPECT_EQ(stored("action_approvals", id).str(QStringLiteral("status")), QString::fromLatin1(k.status == 201 ? "consumed" : k.stored))
        << k.what;
  }
}

// The customer listens on the shop's channel to tables that also carry other people's rows. Events
// he must not get are sent first and his own message last, so that its arrival marks the point
// where the others would have shown up.
TEST_F(DataRightsTest, ACustomersLiveFeedCarriesItsOwnRowsOnly) {
  HttpBackendClient& mine = *clients[0];  // the customer of "pa"
  const Identity chat = member(QStringLiteral("0300 4444451"), {"chat_customers"});
  // Has to follow the member call directly: clients.back() is the device signed in last, here the
  // clerk's.
  HttpBackendClient& clerk = *clients.back();
  auto feed = mine.channel(QStringLiteral("biz:biz-a"));
  // call_logs is asked for too, although a customer's read of that table is refused. Asking raises
  // no error here; what counts is that no change of it arrives.
  for (const char* t : {"parties", "messages", "call_logs"}) feed->listenRowChanges(QString::fromLatin1(t), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  // The spies are attached before the subscription, so an event that comes right after it is not
  // missed.
  QSignalSpy rows(feed.get(), &RealtimeChannel::rowChanged);
  QSignalSpy hints(feed.get(), &RealtimeChannel::broadcastReceived);
  await(feed->subscribe());
  auto team = clerk.channel(QStringLiteral("biz:biz-a"));
  await(team->subscribe());
  // No listener was set up for conversations, so storing these two does not add to the count of
  // row changes.
  put(QStringLiteral("conversations"), row(QStringLiteral("c-pb"), {{"party_id", "pb"}}));
  put(QStringLiteral("conversations"), row(QStringLiteral("c-pa"), {{"party_id", "pa"}}));
  auto message = [&](const char* id, const char* conversation) {
    return row(QString::fromLatin1(id), {{"conversation_id", conversation}, {"sender_user_id", toStd(chat.userId)}, {"body", "Salam"}});
  };
  // Another customer's message and call note, and the team's hint with that message row.
  store->upsert(chat, QStringLiteral("messages"), message("m-pb", "c-pb"), {}, false);
  put(QStringLiteral("call_logs"), row(QStringLiteral("cl"), {{"party_id", "pa"}, {"outcome", "no_answer"}}));
  // The hint carries the other customer's message in its body. Filtering the row changes alone
  // would still let it out, so the broadcasts are watched by a spy of their own.
  await(team->broadcast(QStringLiteral("msg"), Payload().set(QStringLiteral("row"), message("m-pb", "c-pb"))));
  // Its own message comes.
  store->upsert(chat, QStringLiteral("messages"), message("m-pa", "c-pa"), {}, false);
  // Waits for the first event, up to 5 seconds, instead of sleeping for a fixed time. The short
  // pause after it gives a late, unwanted event the chance to arrive before the rows are counted.
  ASSERT_TRUE(test::waitFor([&] { return !rows.isEmpty(); }, 5000));
  QTest::qWait(150);
  // Fatal, because the next line indexes the first event.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("messages"));
  EXPECT_TRUE(hints.isEmpty());
}

// Sale lines, stock movements, lots and installments are parts of an entry or a plan. The clerk
// may write parts of entries he made, the editor may also edit those of others, and the remover
// may trash them but not edit them. The figures must agree with the part they belong to, and paid
// amounts stay with the backend.
TEST_F(DataRightsTest, APartWrittenUnderTheEntryRightsIsAPartOfAnEntryTheMemberMayWriteThatWay) {
  const Identity clerk = member(QStringLiteral("0300 4444452"), {"add_entry"});
  const Identity editor = member(QStringLiteral("0300 4444453"), {"add_entry", "edit_entry"});
  const Identity remover = member(QStringLiteral("0300 4444454"), {"delete_entry"});
  const QString cash = cashWalletIdFor(QStringLiteral("biz-a"));
  put(QStringLiteral("wallets"), row(cash, {{"kind", "cash"}, {"name", "Cash"}, {"opening_paisa", 0}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k1"), {{"party_id", "pa"}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k2"), {{"party_id", "pa"}}));
  put(QStringLiteral("products"), row(QStringLiteral("p1"), {{"name", "Tea"}, {"stock_cached", 5}}));
  put(QStringLiteral("stock_movements"), row(QStringLiteral("m-in"), {{"product_id", "p1"}, {"qty", 5}, {"reason", "purchase"}}));
  auto entry = [](const char* id, const QString& by, qint64 amount) {
    return row(QString::fromLatin1(id), {{"khata_id", "k1"}, {"type", "gave"}, {"amount_paisa", amount}, {"entry_date", "2026-01-02"},
                                         {"account_id", toStd(cashWalletIdFor(QStringLiteral("biz-a")))}, {"created_by", toStd(by)}});
  };
  auto line = [](const char* id, const char* entryId, double qty) {
    return row(QString::fromLatin1(id), {{"entry_id", entryId}, {"product_id", "p1"}, {"name", "Tea"}, {"qty", qty},
                                         {"sale_date", "2026-01-02"}, {"amount_paisa", 100}});
  };
  // The quantity is negative for goods going out. With no line the column is sent as null, for the
  // case that tries to take stock without any sale behind it.
  auto move = [](const char* id, const char* entryId, const char* lineId, double qty) {
    return row(QString::fromLatin1(id),
               {{"product_id", "p1"}, {"qty", qty}, {"reason", "sale"}, {"entry_id", entryId}, {"sale_item_id", lineId ? Json(lineId) : Json()}});
  };
  // The id is fixed, so the cases that use this write the same lot over and over. A sold lot has
  // nothing left and names the movement that used it up.
  auto lot = [](const char* status, double left, const char* movement, qint64 cost = 100) {
    return row(QStringLiteral("lot1"), {{"product_id", "p1"}, {"qty_initial", 1}, {"qty_remaining", left}, {"unit_cost_paisa", cost},
                                        {"status", status}, {"consumed_by_movement_id", movement ? Json(movement) : Json()}});
  };
  auto installment = [](const char* id, int seq, qint64 amount, qint64 paid, const char* status) {
    return row(QString::fromLatin1(id), {{"plan_id", "ip2"}, {"seq", seq}, {"due_date", "2026-03-01"}, {"amount_paisa", amount},
                                         {"paid_paisa", paid}, {"status", status}});
  };
  // Takes its argument by value, so the mark lands on a copy and the caller's row stays untrashed.
  auto trashed = [](Payload p) { return p.set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z"); };
  // The owner's own entry with a matching line and movement of 1. The members' attempts on other
  // people's parts are aimed at these rows.
  put(QStringLiteral("entries"), entry("e-owner", owner.userId, 100));
  put(QStringLiteral("sale_items"), line("si-owner", "e-owner", 1));
  put(QStringLiteral("stock_movements"), move("m-owner", "e-owner", "si-owner", -1));
  put(QStringLiteral("stock_lots"), lot("in_stock", 1, nullptr));
  // An installment plan on a khata no money was received on.
  put(QStringLiteral("installment_plans"), row(QStringLiteral("ip2"), {{"khata_id", "k2"}, {"total_paisa", 600}, {"down_payment_paisa", 0}}));
  put(QStringLiteral("installments"), installment("i1", 1, 300, 0, "pending"));
  put(QStringLiteral("installments"), installment("i2", 2, 300, 0, "pending"));
  // Written by the clerk himself and not by put, so the entry is his by the backend's own rules.
  // Fatal on failure, since the cases on his own parts depend on it.
  ASSERT_EQ(write(clerk, "entries", entry("e-clerk", clerk.userId, 200)), 201);

  // The order matters. si-clerk sells 2 and m-clerk takes out those 2, so m-twice is refused
  // although its numbers are right. lot1 may then be sold by m-clerk, but the same write with a
  // cost of 1 instead of 100 fails. The owner's line sent again exactly as stored passes, because
  // nothing in it changes.
  const WriteCase cases[] = {
      {"a line of its own new entry", &clerk, "sale_items", line("si-clerk", "e-clerk", 2), 201},
      {"that line's stock", &clerk, "stock_movements", move("m-clerk", "e-clerk", "si-clerk", -2), 201},
      {"that line's stock a second time", &clerk, "stock_movements", move("m-twice", "e-clerk", "si-clerk", -2), 403},
      {"stock of any quantity for its line", &clerk, "stock_movements", move("m-more", "e-clerk", "si-clerk", -495), 403},
      {"stock naming no sale line", &clerk, "stock_movements", move("m-free", "e-clerk", nullptr, -495), 403},
      {"a lot sold by its line's stock", &clerk, "stock_lots", lot("sold", 0, "m-clerk"), 201},
      {"that lot's cost rewritten", &clerk, "stock_lots", lot("sold", 0, "m-clerk", 1), 403},
      {"a new lot", &clerk, "stock_lots", row(QStringLiteral("lot2"), {{"product_id", "p1"}, {"qty_initial", 9}, {"status", "in_stock"}}), 403},
      {"a line on the owner's entry", &clerk, "sale_items", line("si-x", "e-owner", 1), 403},
      {"stock naming the owner's entry", &clerk, "stock_movements", move("m-x", "e-owner", "si-owner", -1), 403},
      {"the owner's line edited", &clerk, "sale_items", line("si-owner", "e-owner", 9), 403},
      {"the owner's stock trashed", &clerk, "stock_movements", trashed(move("m-owner", "e-owner", "si-owner", -1)), 403},
      {"the owner's line sent again as stored", &clerk, "sale_items", line("si-owner", "e-owner", 1), 201},
      {"an installment of any amount", &clerk, "installments", installment("i-new", 3, 100, 0, "pending"), 403},
      {"an installment's amount changed", &clerk, "installments", installment("i2", 2, 1, 0, "pending"), 403},
      {"an installment trashed", &clerk, "installments", trashed(installment("i2", 2, 300, 0, "pending")), 403},
      {"an installment marked paid (the backend keeps its own figure)", &clerk, "installments", installment("i1", 1, 300, 300, "paid"), 201},
      {"an editor edits the owner's line", &editor, "sale_items", line("si-owner", "e-owner", 2), 201},
      {"a remover edits the owner's line", &remover, "sale_items", line("si-owner", "e-owner", 3), 403},
      {"a remover trashes the owner's stock", &remover, "stock_movements", trashed(move("m-owner", "e-owner", "si-owner", -1)), 201},
  };
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, k.table, k.row), k.status) << k.what;
  // The write that marked i1 paid was answered with 201, so its status proves little. The stored
  // row shows that the 300 and "paid" were dropped in favour of the backend's own 0 and "pending".
  const Payload i1 = stored("installments", QStringLiteral("i1"));
  EXPECT_EQ(i1.i64(QStringLiteral("paid_paisa"), -1), 0);
  EXPECT_EQ(i1.str(QStringLiteral("status")), QStringLiteral("pending"));
  // The refused rewrite asked for a cost of 1; the sale accepted before it kept the 100.
  EXPECT_EQ(stored("stock_lots", QStringLiteral("lot1")).i64(QStringLiteral("unit_cost_paisa")), 100);
  // The product's stock is the backend's sum: 5 in, the clerk's 2 out (the owner's 1 trashed).
  EXPECT_EQ(write(clerk, "products", row(QStringLiteral("p1"), {{"stock_cached", -495}})), 201);
  EXPECT_DOUBLE_EQ(stored("products", QStringLiteral("p1")).json()["stock_cached"].get<double>(), 3.0);
}

// The entry is changed while its leg stays as written. A leg that still fits is left alone, and
// one that no longer fits is trashed by the same write, so the wallet does not go on counting
// money the entry no longer backs.
TEST_F(DataRightsTest, AMembersChangeOfAnEntryTrashesTheLegsThatNoLongerFitIt) {
  const Identity editor = member(QStringLiteral("0300 4444455"), {"add_entry", "edit_entry", "delete_entry"});
  const QString cash = cashWalletIdFor(QStringLiteral("biz-a")), bank = QStringLiteral("bank");
  for (const QString& w : {cash, bank}) put(QStringLiteral("wallets"), row(w, {{"kind", "bank"}, {"name", "W"}, {"opening_paisa", 0}}));
  put(QStringLiteral("khatas"), row(QStringLiteral("k1"), {{"party_id", "pa"}}));
  // One changed column per case. The leg is 5000000 into the bank: an entry raised to 6000000
  // still covers it, one lowered to 100 does not, and a new wallet, a new side or a trashed entry
  // leaves it without a match.
  const struct {
    const char* what;
    std::pair<const char*, Json> change;
    bool legStays;
  } cases[] = {
      {"the note changed", {"note", "Paid at the counter"}, true},
      {"the amount raised", {"amount_paisa", 6000000}, true},
      {"the amount lowered below its leg", {"amount_paisa", 100}, false},
      {"the entry moved to another wallet", {"account_id", toStd(cash)}, false},
      {"the entry turned to the other side", {"type", "gave"}, false},
      {"the entry trashed", {"deleted_at", "2026-01-03T00:00:00Z"}, false},
  };
  int n = 0;
  for (const auto& k : cases) {
    // n goes up in the first initializer and is read in the second, which runs after it, so e1
    // goes with l1, e2 with l2 and so on.
    const QString id = QStringLiteral("e%1").arg(++n), legId = QStringLiteral("l%1").arg(n);
    Payload e = row(id, {{"khata_id", "k1"}, {"type", "received"}, {"amount_paisa", 5000000}, {"entry_date", "2026-01-02"},
                         {"account_id", toStd(bank)}, {"created_by", toStd(editor.userId)}});
    ASSERT_EQ(write(editor, "entries", e), 201) << k.what;
    // The ids are made at run time as QString while leg takes plain C strings, so it is built with
    // empty ones that the next line replaces.
    Payload l = leg("", "", bank, "in", 5000000);
    l.set(QStringLiteral("id"), legId).set(QStringLiteral("source_id"), id);
    ASSERT_EQ(write(editor, "wallet_transactions", l), 201) << k.what;
    // The change is made on the full row, so the second write sends the entry whole, with one
    // column different.
    e.json()[k.change.first] = k.change.second;
    EXPECT_EQ(write(editor, "entries", e), 201) << k.what;
    // The member sent nothing about the leg here. A deleted_at on it must come from the entry's
    // own write.
    EXPECT_EQ(stored("wallet_transactions", legId).optStr(QStringLiteral("deleted_at")).has_value(), !k.legStays) << k.what;
    // The app's own edit sends the old leg trashed next: it passes as stored.
    if (!k.legStays) {
      EXPECT_EQ(write(editor, "wallet_transactions", l.set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z")), 201) << k.what;
    }
  }
  // The bank holds the live legs only: those of the note change and of the raise.
  EXPECT_EQ(write(editor, "wallets", row(bank, {{"balance_paisa", 1}})), 201);
  // Two legs of 5000000 are live. The raised entry counts with its leg and not with its new
  // amount, so 1000000 of it is in no wallet, and the balance of 1 that was sent is ignored.
  EXPECT_EQ(stored("wallets", bank).i64(QStringLiteral("balance_paisa")), 2 * 5000000);
}

// Both members see expenses, but just one of them sees personal ones. What is held back goes
// beyond the expense itself: its recurring rule, its log line and the note on its wallet leg would
// tell of it as well.
TEST_F(DataRightsTest, PersonalExpensesStayAwayFromMembersWhoMayNotSeeThem) {
  const Identity books = member(QStringLiteral("0300 4444456"), {"view_expenses", "manage_expenses", "view_logs", "view_wallet_cash"});
  // Taken before the next member signs in, when the device added last is still this one's.
  HttpBackendClient& booksDevice = *clients.back();
  const Identity trusted = member(QStringLiteral("0300 4444457"), {"view_expenses", "view_personal_expenses", "view_wallet_cash"});
  HttpBackendClient& trustedDevice = *clients.back();
  const QString cash = cashWalletIdFor(QStringLiteral("biz-a"));
  put(QStringLiteral("wallets"), row(cash, {{"kind", "cash"}, {"name", "Cash"}, {"opening_paisa", 0}}));
  put(QStringLiteral("expense_categories"), row(QStringLiteral("c-home"), {{"key", "personal"}, {"is_personal", true}}));
  // Carries no flag of its own and is personal through its parent c-home. x-gym and r-home use it,
  // so a check of the category's own flag alone would let them through.
  put(QStringLiteral("expense_categories"), row(QStringLiteral("c-gym"), {{"name", "Gym"}, {"parent_id", "c-home"}}));
  put(QStringLiteral("expense_categories"), row(QStringLiteral("c-rent"), {{"name", "Rent"}}));
  auto expense = [](const char* id, const char* category, qint64 amount = 500) {
    return row(QString::fromLatin1(id), {{"amount_paisa", amount}, {"expense_date", "2026-01-02"}, {"status", "paid"},
                                         {"category_id", category ? Json(category) : Json()}});
  };
  put(QStringLiteral("expenses"), expense("x-home", "c-home"));
  put(QStringLiteral("expenses"), expense("x-gym", "c-gym"));
  put(QStringLiteral("expenses"), expense("x-rent", "c-rent"));
  put(QStringLiteral("expenses"), expense("x-none", nullptr));
  put(QStringLiteral("recurring_expenses"), row(QStringLiteral("r-home"), {{"label", "School fee"}, {"category_id", "c-gym"}}));
  put(QStringLiteral("recurring_expenses"), row(QStringLiteral("r-rent"), {{"label", "Rent"}, {"category_id", "c-rent"}}));
  // Gives one personal and one shop expense the same log line and wallet leg, so what the member
  // sees of the two can be compared directly.
  for (const char* x : {"home", "rent"}) {
    const QString id = QString::fromLatin1(x);
    put(QStringLiteral("edit_logs"), row(QStringLiteral("log-") + id, {{"table_name", "expenses"}, {"row_id", toStd(QStringLiteral("x-") + id)},
                                                                        {"action", "create"}, {"actor_user_id", toStd(owner.userId)}}));
    Payload l = leg("", "", cash, "out", 500, "expense");
    l.set(QStringLiteral("id"), QStringLiteral("leg-") + id).set(QStringLiteral("source_id"), QStringLiteral("x-") + id);
    put(QStringLiteral("wallet_transactions"), l.set(QStringLiteral("note"), QStringLiteral("Paid: ") + id));
  }
  // x-none, which has no category, counts as a shop expense. x-gym is missing because of its
  // category's parent.
  EXPECT_EQ(idsOf(read(books, "expenses")), (QStringList{"x-none", "x-rent"}));
  EXPECT_EQ(idsOf(read(trusted, "expenses")), (QStringList{"x-gym", "x-home", "x-none", "x-rent"}));
  EXPECT_EQ(idsOf(read(books, "recurring_expenses")), QStringList{"r-rent"});
  // The log line holds just a table name and a row id, so hiding log-home means looking up the
  // expense it points to.
  EXPECT_EQ(idsOf(read(books, "edit_logs")), QStringList{"log-rent"});
  // The legs stay in the wallet's list, the personal one without its note.
  const auto legs = read(books, "wallet_transactions", QStringLiteral("order=id.asc"));
  ASSERT_EQ(idsOf(legs), (QStringList{"leg-home", "leg-rent"}));
  // The leg itself has to stay, since leaving it out would make the list disagree with the
  // wallet's balance.
  EXPECT_FALSE(legs[0].optStr(QStringLiteral("note")));
  EXPECT_EQ(legs[1].str(QStringLiteral("note")), QStringLiteral("Paid: rent"));
  // No filter or order on what a member is not shown (a leg's note, another member's
  // rights) finds a row by it, over the REST surface as a device sends them; a member
  // shown the notes, and the owner, filter as before.
  const struct {
    const char* what;
    HttpBackendClient* device;
    const char* table;
    QList<RowFilter> filters;
    QStringList order;
    // Empty when the read is expected to go through. The owner's case has no failure and still no
    // row, which sets a permitted filter that finds nothing apart from a refused one.
    QString failure;
    qint64 rows;
  } reads[] = {
      {"a personal leg's note", &booksDevice, "wallet_transactions", {RowFilter::eq(QStringLiteral("note"), QStringLiteral("Paid: home"))}, {}, QStringLiteral("42501"), 0},
      {"a shop leg's note", &booksDevice, "wallet_transactions", {RowFilter::eq(QStringLiteral("note"), QStringLiteral("Paid: rent"))}, {}, QStringLiteral("42501"), 0},
      {"notes by a range", &booksDevice, "wallet_transactions", {RowFilter::gte(QStringLiteral("note"), QStringLiteral("Paid: h"))}, {}, QStringLiteral("42501"), 0},
      {"legs in the order of their notes", &booksDevice, "wallet_transactions", {}, {QStringLiteral("note")}, QStringLiteral("42501"), 0},
      {"another member's rights", &booksDevice, "business_members", {RowFilter::isNull(QStringLiteral("permissions"))}, {}, QStringLiteral("42501"), 0},
      {"a member shown the notes", &trustedDevice, "wallet_transactions", {RowFilter::eq(QStringLiteral("note"), QStringLiteral("Paid: home"))}, {}, {}, 1},
      {"the owner", a.get(), "business_members", {RowFilter::isNull(QStringLiteral("permissions"))}, {}, {}, 0},
  };
  for (const auto& r : reads) {
    TableQuery q = query(QString::fromLatin1(r.table));
    q.filters = r.filters;
    q.order = r.order;
    // Lives outside the coroutine, which fills it by reference. When select fails it stays empty,
    // matching the 0 rows of the refused cases.
    QList<Payload> got;
    // The captures belong to the lambda, a temporary that ends with this statement, so the task
    // has to be finished inside the call to failure and must not be kept for later.
    const QString failed = failure([&]() -> QCoro::Task<> { got = co_await r.device->select(q); }());
    EXPECT_EQ(failed, r.failure) << r.what;
    EXPECT_EQ(got.size(), r.rows) << r.what;
  }
  // Both categories count, the stored one and the one sent. x-gym moved to c-rent is refused for
  // where it was, and x-new in c-gym for where it would go.
  const struct {
    const char* what;
    Payload row;
    int status;
  } cases[] = {
      {"a personal expense re-priced", expense("x-home", "c-home", 1), 403},
      {"a personal expense moved out of its category", expense("x-gym", "c-rent"), 403},
      {"a new expense filed as personal", expense("x-new", "c-gym"), 403},
      {"a shop expense edited", expense("x-rent", "c-rent", 900), 201},
  };
  for (const auto& k : cases) EXPECT_EQ(write(books, "expenses", k.row), k.status) << k.what;
  EXPECT_EQ(stored("expenses", QStringLiteral("x-home")).i64(QStringLiteral("amount_paisa")), 500);
}

// A member's right is the text "true" in his permissions, as the device writes and reads
// it: a boolean, a number or another spelling there grants the member nothing, neither a
// write nor a read, however it came to be stored.
TEST_F(DataRightsTest, OnlyTheTextTrueGrantsAMemberARight) {
  put(QStringLiteral("expenses"), row(QStringLiteral("x-shop"), {{"amount_paisa", 500}, {"expense_date", "2026-01-02"}}));
  const struct {
    const char* what;
    const char* phone;
    Json value;
    bool grants;
  } cases[] = {
      {"the text true", "0300 4444471", Json("true"), true},
      {"a boolean true", "0300 4444472", Json(true), false},
      {"the number 1", "0300 4444473", Json(1), false},
      {"the text TRUE", "0300 4444474", Json("TRUE"), false},
  };
  // The same two keys carry the same value in a case, so the write and the read are tested against
  // one spelling of the right.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Payload perms;
    // Set on the raw JSON so that the type survives: true, 1 and "true" must reach the backend as
    // different values.
    for (const char* key : {"view_expenses", "manage_expenses"}) perms.json()[key] = c.value;
    const Identity staff =
        signIn(test::makeStaffLogin(*a, QStringLiteral("biz-a"), QString::fromLatin1(c.phone), perms), QString::fromLatin1(c.phone));
    // The last two digits of the phone keep the rows apart, for example x-71 and x-72.
    const QString id = QStringLiteral("x-") + QString::fromLatin1(c.phone).right(2);
    EXPECT_EQ(write(staff, "expenses", row(id, {{"amount_paisa", 700}, {"expense_date", "2026-01-02"}})), c.grants ? 201 : 403);
    // The status alone would not show whether a row was stored. A missing one comes back as an
    // empty Payload, which has no id.
    EXPECT_EQ(stored("expenses", id).has(QStringLiteral("id")), c.grants);
    // Tests for the shop's row and not for the whole list, as the member with the right also reads
    // the row he has just stored. Without the right the read gives an empty list and no error.
    EXPECT_EQ(idsOf(read(staff, "expenses")).contains(QStringLiteral("x-shop")), c.grants);
  }
}

// Personal expenses are hidden by their category, so a member who may manage categories
// but not see personal expenses may neither unflag, move nor edit a personal category,
// nor make one: after each refused write the member still reads only the shop's expense.
TEST_F(DataRightsTest, PersonalCategoriesStayOutOfReachOfMembersWhoMayNotSeeThem) {
  const Identity keeper = member(QStringLiteral("0300 4444458"), {"view_expenses", "manage_expense_categories"});
  const Identity trusted =
      member(QStringLiteral("0300 4444459"), {"view_expenses", "manage_expense_categories", "view_personal_expenses"});
  // Sends the name, flag, parent and deleted_at in full, nulls included. That is what lets books
  // undo a case: a column left out would keep the value the case gave it.
  auto category = [](const char* id, const char* name, bool personal, const char* parent) {
    return row(QString::fromLatin1(id),
               {{"name", name}, {"is_personal", personal}, {"parent_id", parent ? Json(parent) : Json()}, {"deleted_at", Json()}});
  };
  // Puts the three base categories back to their start, so a case neither builds on the one before
  // nor is masked by it. Categories newly made by a case remain, but no expense is filed under
  // them.
  auto books = [&] {
    put(QStringLiteral("expense_categories"), category("c-home", "Home", true, nullptr));
    put(QStringLiteral("expense_categories"), category("c-gym", "Gym", false, "c-home"));
    put(QStringLiteral("expense_categories"), category("c-rent", "Rent", false, nullptr));
  };
  books();
  for (const auto& [id, cat] : {std::pair{"x-home", "c-home"}, {"x-gym", "c-gym"}, {"x-rent", "c-rent"}})
    put(QStringLiteral("expenses"), row(QString::fromLatin1(id), {{"amount_paisa", 500}, {"expense_date", "2026-01-02"},
                                                                   {"status", "paid"}, {"category_id", cat}}));
  // The same write goes through twice, first by the keeper and then by the trusted member. The
  // second pass shows that a refusal came from the missing right and not from a malformed row.
  const struct {
    const char* what;
    Payload write;
    int keeperStatus;  // the member who may see personal expenses is always let through
  } cases[] = {
      {"the personal flag taken off", row(QStringLiteral("c-home"), {{"is_personal", false}}), 403},
      {"a personal sub-category moved out", row(QStringLiteral("c-gym"), {{"parent_id", Json()}}), 403},
      {"a personal sub-category moved to a shop one", row(QStringLiteral("c-gym"), {{"parent_id", "c-rent"}}), 403},
      {"a personal sub-category renamed", row(QStringLiteral("c-gym"), {{"name", "Fitness"}}), 403},
      {"a personal category trashed", row(QStringLiteral("c-home"), {{"deleted_at", "2026-01-03T00:00:00Z"}}), 403},
      {"a shop category flagged personal", row(QStringLiteral("c-rent"), {{"is_personal", true}}), 403},
      {"a shop category moved under a personal one", row(QStringLiteral("c-rent"), {{"parent_id", "c-home"}}), 403},
      {"a new personal category", category("c-new1", "Family", true, nullptr), 403},
      {"a new category under a personal one", category("c-new2", "Tuition", false, "c-home"), 403},
      {"a shop category renamed", row(QStringLiteral("c-rent"), {{"name", "Shop rent"}}), 201},
      {"a new shop category under a shop one", category("c-new3", "Water", false, "c-rent"), 201},
  };
  for (const auto& k : cases) {
    books();
    EXPECT_EQ(write(keeper, "expense_categories", k.write), k.keeperStatus) << k.what;
    // Checked after accepted writes too: renaming c-rent or adding c-new3 must not open a personal
    // expense either.
    EXPECT_EQ(idsOf(read(keeper, "expenses")), QStringList{"x-rent"}) << k.what;
    // Needed for the accepted cases above all, where the keeper's write has already changed the
    // rows.
    books();
    EXPECT_EQ(write(trusted, "expense_categories", k.write), 201) << k.what;
  }
  // The trusted member's unflagging is a choice the shop made: from then on the others read those expenses too.
  books();
  ASSERT_EQ(write(trusted, "expense_categories", row(QStringLiteral("c-home"), {{"is_personal", false}})), 201);
  // Just c-home was unflagged, yet x-gym appears with it, because its category was personal
  // through that parent alone.
  EXPECT_EQ(idsOf(read(keeper, "expenses")), (QStringList{"x-gym", "x-home", "x-rent"}));
}

// ---- storage ------------------------------------------------------------------------

class StorageRightsTest : public DataRightsTest {
 protected:
  // PUTs bytes to a signed upload address; the HTTP status.
  int upload(const QString& address, const QByteArray& bytes) {
    // The signed address is relative to the server, so the base is put in front here.
    QNetworkRequest req(QUrl(server->baseUrl() + address));
    req.setRawHeader("apikey", "test-public-key");
    req.setRawHeader("Content-Type", "image/jpeg");
    // The reply is owned here and gone before the fixture's network manager is.
    std::unique_ptr<QNetworkReply> reply(nam.put(req, bytes));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // A wait on a signal that has already been emitted would run its full 20 seconds and fail, so
    // a finished reply skips it.
    if (!reply->isFinished()) {
      EXPECT_TRUE(done.wait(20000));
    }
    // When no HTTP answer came the attribute is empty and gives 0, which matches none of the
    // expected statuses.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }
  // Signs and spends one upload: the refusal's status, or the PUT's.
  int uploadAs(const Identity& who, const QString& key, const QByteArray& bytes = "photo") {
    try {
      return upload(store->signUpload(who, QStringLiteral("media"), key), bytes);
    } catch (const BackendError& e) {
      return e.status();
    }
  }
  // Asks for the address and does not fetch it: 200 means that the store agreed to sign.
  int download(const Identity& who, const QString& key) {
    try {
      store->signDownload(who, QStringLiteral("media"), key, 3600);
      return 200;
    } catch (const BackendError& e) {
      return e.status();
    }
  }
  QNetworkAccessManager nam;
};

// An upload is judged by the key's shop, its kind and who stored it before; a download by whether
// the caller uploaded the object or may read a row that shows it. The upload table runs first, and
// the download table uses objects it stored.
TEST_F(StorageRightsTest, UploadsAreSignedForNewKeysOnceAndDownloadsForWhatTheCallerMayRead) {
  const Identity clerk = member(QStringLiteral("0300 4444449"), {"add_entry"});
  const Identity books = member(QStringLiteral("0300 4444450"), {"view_expenses"});
  const QString entryPhoto = QStringLiteral("biz/biz-a/entry_photo/owner1.jpg");
  const QString receipt = QStringLiteral("biz/biz-a/expense_receipt/r1.jpg");
  const QString idCard = QStringLiteral("biz/biz-a/cnic_photo/pb.jpg");
  // The objects exist before rows name them, and they are the owner's, so the others' attempts to
  // write over them meet a key already taken.
  for (const QString& k : {entryPhoto, receipt, idCard}) ASSERT_EQ(uploadAs(owner, k), 200);
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pa"), {{"party_id", "pa"}}));
  // On a khata of pa, so the first customer may read the entry and, through it, the owner's photo.
  put(QStringLiteral("entries"), row(QStringLiteral("e1"), {{"khata_id", "k-pa"}, {"type", "gave"}, {"amount_paisa", 100},
                                                           {"entry_date", "2026-01-02"}, {"photo_url", toStd(entryPhoto)}}));
  put(QStringLiteral("expenses"), row(QStringLiteral("x1"), {{"amount_paisa", 500}, {"photo_url", toStd(receipt)}}));
  Payload pb = party(QStringLiteral("pb"), QStringLiteral("biz-a"), QStringLiteral("pb"));
  // The card belongs to pb. The first customer later names it in a complaint of its own, which
  // must not open it.
  pb.set(QStringLiteral("cnic_photo_url"), idCard);
  put(QStringLiteral("parties"), pb);

  const QString shot = QStringLiteral("biz/biz-a/payment_screenshot/c1.jpg");
  // The address is kept in a variable so that it can be spent twice; uploadAs would sign a new one
  // per call.
  const QString address = store->signUpload(customer, QStringLiteral("media"), shot);
  EXPECT_EQ(upload(address, "screenshot"), 200);
  EXPECT_EQ(upload(address, "replaced"), 403);  // one PUT per signed address
  // A retry means the same login on the same key with a new address, as with the customer's shot
  // and the clerk's s1.jpg, whose first upload is the case before. Another login on a key in use
  // is refused, the owner excepted.
  const struct {
    const char* what;
    const Identity* who;
    QString key;
    QByteArray bytes;
    int status;
  } uploads[] = {
      {"customer: its thumbnail", &customer, QStringLiteral("biz/biz-a/payment_screenshot/c1-t.jpg"), "thumb", 200},
      {"customer: a complaint photo", &customer, QStringLiteral("biz/biz-a/complaint_photo/c2.jpg"), "photo", 200},
      {"customer: a dispute picture", &customer, QStringLiteral("biz/biz-a/dispute_screenshot/c3.jpg"), "photo", 200},
      {"customer: its screenshot again (a retry)", &customer, shot, "again", 200},
      {"customer: too large", &customer, QStringLiteral("biz/biz-a/complaint_photo/big.jpg"), QByteArray(5 * 1024 * 1024, 'x'), 413},
      {"customer: a kind the shop stores", &customer, QStringLiteral("biz/biz-a/entry_photo/c4.jpg"), "photo", 403},
      {"customer: over the shop's photo", &customer, entryPhoto, "photo", 403},
      {"customer: another shop", &customer, QStringLiteral("biz/biz-b/payment_screenshot/c5.jpg"), "photo", 403},
      {"staff: over the owner's entry photo", &clerk, entryPhoto, "photo", 403},
      {"staff: over a customer's screenshot", &clerk, shot, "photo", 403},
      {"staff: a key of another form", &clerk, QStringLiteral("biz/biz-a/notes.txt"), "text", 403},
      {"staff: a new photo", &clerk, QStringLiteral("biz/biz-a/entry_photo/s1.jpg"), "photo", 200},
      {"staff: its photo again (a retry)", &clerk, QStringLiteral("biz/biz-a/entry_photo/s1.jpg"), "photo", 200},
      {"owner: over any photo of the shop (a restore)", &owner, entryPhoto, "photo", 200},
  };
  for (const auto& k : uploads) EXPECT_EQ(uploadAs(*k.who, k.key, k.bytes), k.status) << k.what;

  // The customer names another customer's ID card in its own complaint, then signs it.
  EXPECT_EQ(write(customer, "complaints",
                  row(QStringLiteral("cp-mine"), {{"party_id", "pa"}, {"body", "see"}, {"status", "pending"},
                                                  {"images_json", toStd(QStringLiteral("[\"") + idCard + QStringLiteral("\"]"))}})),
            201);
  // The key must match whole: "owner1" without its ending is refused, although the full key is
  // readable. The thumbnail c1-t.jpg and s1.jpg are there because the upload table stored them.
  const struct {
    const char* what;
    const Identity* who;
    QString key;
    int status;
  } downloads[] = {
      {"customer: a key it named in its own row", &customer, idCard, 403},
      {"customer: its own upload", &customer, shot, 200},
      {"customer: its upload's thumbnail", &customer, QStringLiteral("biz/biz-a/payment_screenshot/c1-t.jpg"), 200},
      {"customer: the photo on its khata's entry", &customer, entryPhoto, 200},
      {"customer: a part of that key", &customer, QStringLiteral("biz/biz-a/entry_photo/owner1"), 403},
      {"customer: an expense receipt", &customer, receipt, 403},
      {"other customer: the first one's screenshot", &other, shot, 403},
      {"staff without expenses: the receipt", &clerk, receipt, 403},
      {"staff with expenses: the receipt", &books, receipt, 200},
      {"staff: the entry photo it may read", &clerk, entryPhoto, 200},
      {"staff: its own upload", &clerk, QStringLiteral("biz/biz-a/entry_photo/s1.jpg"), 200},
  };
  for (const auto& k : downloads) EXPECT_EQ(download(*k.who, k.key), k.status) << k.what;

  // A read address lives about an hour, whatever is asked.
  const QString signedUrl = store->signDownload(owner, QStringLiteral("media"), receipt, 7 * 24 * 3600);
  // The token's part before the first dot is the expiry, in seconds since the epoch.
  const qint64 expires = QUrlQuery(QUrl(signedUrl).query()).queryItemValue(QStringLiteral("token")).section(QLatin1Char('.'), 0, 0).toLongLong();
  // Seven days were asked for. The clock is read after the signing, so time passing in between
  // cannot break the upper limit, and the lower one leaves ten minutes for a slow run.
  EXPECT_LE(expires, QDateTime::currentSecsSinceEpoch() + 3600);
  EXPECT_GE(expires, QDateTime::currentSecsSinceEpoch() + 3000);
}

// Being named in a readable row can open an object, so a member may not put a key into his own
// entry to gain what he could not read before. Objects he uploaded or may already see pass, and so
// do keys under which nothing is stored.
TEST_F(StorageRightsTest, AMemberNamesAStoredObjectInItsOwnRowOnlyWhenItMayReadItAlready) {
  const Identity clerk = member(QStringLiteral("0300 4444458"), {"add_entry"});
  // The clerk cannot see expenses, so the receipt is closed to him. The shelf photo is as much the
  // owner's, but he gets to it through the owner's entry en-owner.
  const QString receipt = QStringLiteral("biz/biz-a/expense_receipt/r2.jpg"), shelf = QStringLiteral("biz/biz-a/entry_photo/o2.jpg");
  const QString mine = QStringLiteral("biz/biz-a/entry_photo/s2.jpg");
  for (const QString& k : {receipt, shelf}) ASSERT_EQ(uploadAs(owner, k), 200);
  ASSERT_EQ(uploadAs(clerk, mine), 200);
  put(QStringLiteral("khatas"), row(QStringLiteral("k-pa"), {{"party_id", "pa"}}));
  put(QStringLiteral("expenses"), row(QStringLiteral("x2"), {{"amount_paisa", 500}, {"photo_url", toStd(receipt)}}));
  int n = 0;
  // A new id per call, so the cases add entries and do not edit one another's.
  auto entry = [&](const QString& photo) {
    return row(QStringLiteral("en%1").arg(++n), {{"khata_id", "k-pa"}, {"type", "gave"}, {"amount_paisa", 100}, {"entry_date", "2026-01-02"},
                                                 {"photo_url", toStd(photo)}, {"created_by", toStd(clerk.userId)}});
  };
  put(QStringLiteral("entries"), row(QStringLiteral("en-owner"), {{"khata_id", "k-pa"}, {"type", "gave"}, {"amount_paisa", 100},
                                                                  {"entry_date", "2026-01-02"}, {"photo_url", toStd(shelf)}}));
  // Storage is looked up, not just the form of the key: r2-t.jpg and s3.jpg were not uploaded, so
  // entries may name them, the latter because its photo can still be on its way.
  const struct {
    const char* what;
    QString key;
    int status;
  } cases[] = {
      {"an expense receipt as its entry's photo", receipt, 403},
      {"its thumbnail in a list", QStringLiteral("[\"biz/biz-a/expense_receipt/r2-t.jpg\"]"), 201},  // no such object is stored
      {"its own upload", mine, 201},
      {"a photo it may read in the owner's entry", shelf, 201},
      {"a photo still waiting in its queue", QStringLiteral("biz/biz-a/entry_photo/s3.jpg"), 201},
  };
  for (const auto& k : cases) EXPECT_EQ(write(clerk, "entries", entry(k.key)), k.status) << k.what;
  // Still closed after all the entries above, including the accepted one that names a thumbnail of
  // this very receipt.
  EXPECT_EQ(download(clerk, receipt), 403);
}

TEST_F(StorageRightsTest, ALoginsUploadsOfADayAreCounted) {
  // A customer's hundred a day; then another login of the shop still stores its own.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(uploadAs(customer, QStringLiteral("biz/biz-a/complaint_photo/q%1.jpg").arg(i)), 200) << i;
  // The loop used q0 to q99, a hundred uploads, so this is the hundred and first.
  EXPECT_EQ(uploadAs(customer, QStringLiteral("biz/biz-a/complaint_photo/q100.jpg")), 429);
  // The count belongs to the login: another customer and the owner of the same shop can go on.
  EXPECT_EQ(uploadAs(other, QStringLiteral("biz/biz-a/complaint_photo/o1.jpg")), 200);
  EXPECT_EQ(uploadAs(owner, QStringLiteral("biz/biz-a/entry_photo/o1.jpg")), 200);
}

// The same fixture with limits small enough to reach with a few kilobytes. The options are read
// while the base SetUp runs, so a subclass has to choose its floor before calling that.
class SmallStorageTest : public StorageRightsTest {
 protected:
  void storeOptions(localbackend::StoreOptions& o) override {
    o.customerUploadBytesPerDay = 10 * 1024;
    o.minFreeDiskBytes = floor;
  }
  // Zero asks for no free space, so in this class the byte limit is the one that bites.
  qint64 floor = 0;
};

TEST_F(SmallStorageTest, ACustomersBytesOfADayAreBounded) {
  const QString key = QStringLiteral("biz/biz-a/complaint_photo/b%1.jpg");
  EXPECT_EQ(uploadAs(customer, key.arg(1), QByteArray(6 * 1024, 'x')), 200);
  // 6 KiB are stored, and 6 more would make 12 against a limit of 10.
  EXPECT_EQ(uploadAs(customer, key.arg(2), QByteArray(6 * 1024, 'x')), 429);
  // Passes because a refused upload does not count: 6 + 1 is 7 KiB. Had the refused 6 been added,
  // this would be 13.
  EXPECT_EQ(uploadAs(customer, key.arg(3), QByteArray(1024, 'x')), 200);
  EXPECT_EQ(uploadAs(other, key.arg(4), QByteArray(6 * 1024, 'x')), 200);
}

class FullDiskStorageTest : public SmallStorageTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which builds the store with it; afterwards it would change
    // nothing. A quarter of the type's range leaves room for sums with it that do not overflow.
    floor = std::numeric_limits<qint64>::max() / 4;  // more than any disk keeps free
    SmallStorageTest::SetUp();
  }
};

// The owner is stopped as well, since the disk is shared and rights do not come into it. The
// logins and parties made by SetUp went through under the same floor, so it holds back uploads and
// not rows.
TEST_F(FullDiskStorageTest, UploadsStopAboveTheDisksFreeFloor) {
  EXPECT_EQ(uploadAs(owner, QStringLiteral("biz/biz-a/entry_photo/f1.jpg")), 507);
  EXPECT_EQ(uploadAs(customer, QStringLiteral("biz/biz-a/complaint_photo/f2.jpg")), 507);
}

}  // namespace
}  // namespace qirvane
