// Two devices of one owner change the same records while apart, then meet in both
// orders: each record with money ends with one live version on both devices, its wallet
// legs are exactly those of that version (none while it or its khata is in the trash,
// none live on a wallet in the trash), every wallet equals its live legs and every kept
// figure its recomputation, and both edits stay in the history.
#include <cstring>

#include "two_devices_meet.h"

namespace qirvane {
namespace {

using namespace meet_test;

using T = TwoDevicesMeetTest;
// The table whose row live() and edits() look up in every case that is followed by an entry's id.
// Cases followed by a khata, bill, party or employee name their own table instead, even when the
// change itself touches entries or item lines.
const QString kMeetEntries = QStringLiteral("entries");
// The id given may belong to a line already in the trash: the inner query reads its employee
// without looking at deleted_at, and the outer one counts that employee's live lines. When 10000
// became 11000 on one device and 12000 on the other, 1 means a single replacement stayed live; 2
// would mean both did.
const char* const kOneStaffLine =
    "SELECT COUNT(*) FROM employee_txns WHERE employee_id = (SELECT employee_id FROM employee_txns WHERE id = ?) AND deleted_at IS NULL";
// The party's phones are those its name says: "One" holds one, "Two" two.
const char* const kPhonesOfTheName =
    "SELECT (SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = "
    "(SELECT CASE name WHEN 'One' THEN 1 WHEN 'Two' THEN 2 END FROM parties WHERE id = ?1)";
// Counted by the entry's own id, since a change of items keeps the entry and replaces only what
// hangs under it. With 3 set on one device and 4 on the other the answer must be 1; a 2 would mean
// the lines of both versions stand side by side.
const char* const kOneItemLine = "SELECT COUNT(*) FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL";
// The same rule for a bill: the purchase keeps its id through an edit, so quantities 6 and 7
// written apart must leave one live item under it, not one from each device.
const char* const kOneBillItem = "SELECT COUNT(*) FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL";
// Nothing of the employee's is live, and each of his pay lines and their expenses is in
// the trash under his own stamp.
const char* const kNothingLiveUnderTheEmployee =
    "SELECT COUNT(*) = 0 FROM employee_txns t JOIN employees e ON e.id = t.employee_id LEFT JOIN expenses x ON x.id = t.expense_id "
    "WHERE e.id = ?1 AND (t.deleted_at IS NOT e.deleted_at OR (x.id IS NOT NULL AND x.deleted_at IS NOT e.deleted_at))";
// Nothing written under the party is live: each khata, bill (with its items) and payment
// of it is in the trash under the party's stamp.
const char* const kNothingLiveUnderTheParty =
    "SELECT (SELECT COUNT(*) FROM khatas WHERE party_id = ?1 AND deleted_at IS NOT (SELECT deleted_at FROM parties WHERE id = ?1)) + "
    "(SELECT COUNT(*) FROM supplier_purchases WHERE supplier_party_id = ?1 AND deleted_at IS NOT (SELECT deleted_at FROM parties WHERE id = ?1)) + "
    "(SELECT COUNT(*) FROM purchase_items WHERE supplier_party_id = ?1 AND deleted_at IS NULL) + "
    "(SELECT COUNT(*) FROM supplier_payments WHERE supplier_party_id = ?1 AND deleted_at IS NULL) = 0";
// The khata's sale keeps one set of item lines.
const char* const kOneItemSetOfTheKhata =
    "SELECT COUNT(*) FROM sale_items s JOIN entries e ON e.id = s.entry_id WHERE e.khata_id = ? AND s.deleted_at IS NULL";
// The party keeps the phones of the version whose name it holds: "Two" two, "One" one,
// the first name its first phone.
const char* const kPhonesOfTheTrashedName =
    "SELECT (SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = "
    "(SELECT CASE name WHEN 'One' THEN 1 WHEN 'Two' THEN 2 WHEN 'Saleem' THEN 1 END FROM parties WHERE id = ?1) AND "
    "(SELECT CASE name WHEN 'Saleem' THEN '03001110000' WHEN 'One' THEN '03001111111' ELSE '03002222222' END FROM parties WHERE id = ?1) = "
    "(SELECT min(phone) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL)";
// The supplier keeps no correction live, each in the trash under the party's stamp.
const char* const kNoCorrectionLiveUnderTheSupplier =
    "SELECT COUNT(*) = 0 FROM supplier_corrections WHERE supplier_party_id = ?1 AND deleted_at IS NOT (SELECT deleted_at FROM parties WHERE id = ?1)";
// Each of the employee's attendance days is in the trash under his own stamp.
const char* const kNoDayLiveUnderTheEmployee =
    "SELECT COUNT(*) = 0 FROM employee_attendance a JOIN employees e ON e.id = a.employee_id WHERE e.id = ?1 AND a.deleted_at IS NOT e.deleted_at";
// The party is back with the phones of the version whose name it holds, its khata and
// the khata's payment live again.
const char* const kBackWithItsKhata =
    "SELECT (SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = "
    "(SELECT CASE name WHEN 'One' THEN 1 WHEN 'Two' THEN 2 WHEN 'Saleem' THEN 1 END FROM parties WHERE id = ?1) AND "
    "(SELECT CASE name WHEN 'Saleem' THEN '03001110000' WHEN 'One' THEN '03001111111' ELSE '03002222222' END FROM parties WHERE id = ?1) = "
    "(SELECT min(phone) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) AND "
    "(SELECT COUNT(*) FROM khatas WHERE party_id = ?1 AND deleted_at IS NULL) = 1 AND "
    "(SELECT COUNT(*) FROM entries e JOIN khatas k ON k.id = e.khata_id WHERE k.party_id = ?1 AND e.deleted_at IS NULL) = 1";
// Finds the khata's oldest entry, for the cases that follow a khata by id while setItems() needs
// the id of its sale. A tie in created_at is settled by id, so the same rows give the same answer
// on either device. deleted_at is not looked at, so an entry in the trash can be returned too.
QString principalOf(Device& d, const QString& khata) {
  return query::scalar<QString>(d.db->connection(), QStringLiteral("SELECT id FROM entries WHERE khata_id = ? ORDER BY created_at, id LIMIT 1"), khata);
}

}  // namespace

// The cases run in this order on one pair of devices, so what a case leaves behind is there for
// the next. Each therefore makes its own record or works on the shared khata k1, which the test
// brings back when it ends in the trash. The wallets kMeetBank and kMeetEasy get no such help: one
// case deletes the first and another trashes the second, so a case placed after those cannot count
// on them being live.
std::vector<meet_test::MeetCase> meet_test::TwoDevicesMeetTest::cases() {
  // Shared by the cases that start from one plain entry. The single cash leg carries the whole
  // 5000, so amount and legs agree from the start. The fixture comes in as an argument, so each
  // case that uses this writes an entry of its own.
  auto entry5000 = [](T& t) { return t.addEntry(t.one, QStringLiteral("gave"), 5000, {{kMeetCash, 5000}}); };
  // Each row reads: name, table of the followed row, how it is made, the change on device one, the
  // change on device two, whether the row is live afterwards, how many edits its history holds,
  // and a query that must answer 1. The edit count leaves out trashing: an entry edited to 7000
  // and to 9000 expects 2, one edited here and trashed there expects 1. Rows that end early leave
  // the remaining checks out.
  std::vector<MeetCase> all = {
      {"an entry edited on both", kMeetEntries, entry5000, [](T& t, const QString& id) { t.editEntry(t.one, id, 7000); },
       [](T& t, const QString& id) { t.editEntry(t.two, id, 9000); }, true, 2},
      {"an entry edited here, trashed there", kMeetEntries, entry5000, [](T& t, const QString& id) { t.editEntry(t.one, id, 7000); },
       [](T& t, const QString& id) { t.trashEntry(t.two, id); }, false, 1},
      {"an entry trashed here, edited there", kMeetEntries, entry5000, [](T& t, const QString& id) { t.trashEntry(t.one, id); },
       [](T& t, const QString& id) { t.editEntry(t.two, id, 7000); }, false, 1},
      {"an entry edited twice here with a sync between, once there", kMeetEntries, entry5000,
       [](T& t, const QString& id) {
         // The sync after each edit puts 7000 and 7100 into separate rounds, so device two's 8000
         // has to meet a row that moved on twice. All three edits must stay in the history, hence
         // the 3 at the end of this case.
         t.editEntry(t.one, id, 7000);
         // An ASSERT returns only from the lambda it stands in. If this sync fails, the second
         // edit is skipped, but the test goes on to the meeting and the checks of this case.
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         t.editEntry(t.one, id, 7100);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.editEntry(t.two, id, 8000); }, true, 3},
      {"an expense edited on both", QStringLiteral("expenses"), [](T& t) { return t.addExpense(t.one, 3000); },
       [](T& t, const QString& id) { t.editExpense(t.one, id, 3500); }, [](T& t, const QString& id) { t.editExpense(t.two, id, 4000); },
       true, 2},
      {"an investor's line edited on both", QStringLiteral("investor_txns"), [](T& t) { return t.addInvestorLine(t.one, 10000); },
       [](T& t, const QString& id) { t.editInvestorLine(t.one, id, 12000); },
       [](T& t, const QString& id) { t.editInvestorLine(t.two, id, 15000); }, true},
      {"a supplier payment edited on both", QStringLiteral("supplier_payments"), [](T& t) { return t.addSupplierPayment(t.one, 4000); },
       [](T& t, const QString& id) { t.editSupplierPayment(t.one, id, 4500); },
       [](T& t, const QString& id) { t.editSupplierPayment(t.two, id, 5000); }, true},
      {"a loan line edited on both", QStringLiteral("loan_txns"), [](T& t) { return t.addLoanLine(t.one, 6000); },
       [](T& t, const QString& id) { t.editLoanLine(t.one, id, 6500); }, [](T& t, const QString& id) { t.editLoanLine(t.two, id, 7000); },
       false, -1, "SELECT COUNT(*) FROM loan_txns WHERE deleted_at IS NULL"},
      {"a split edited here while one of its wallets is deleted there", kMeetEntries,
       [](T& t) { return t.addEntry(t.one, QStringLiteral("received"), 1000, {{kMeetCash, 400}, {kMeetBank, 600}}); },
       [](T& t, const QString& id) { t.editEntry(t.one, id, 2000, QList<WalletLeg>{{kMeetCash, 500}, {kMeetBank, 1500}}); },
       [](T& t, const QString&) { EXPECT_TRUE(WalletRepo(*t.two.db).deleteWalletCascade(kMeetBank, t.owner)); }, true, 1},
      {"a payment split into a wallet trashed there", kMeetEntries, [](T&) { return QString(); },
       [](T& t, const QString&) { EXPECT_TRUE(WalletRepo(*t.one.db).trashWallet(kMeetEasy, t.owner)); },
       [](T& t, const QString&) { t.addEntry(t.two, QStringLiteral("received"), 900, {{kMeetCash, 300}, {kMeetEasy, 600}}); }},
      {"a payment taken there on a khata trashed here", kMeetEntries, [](T&) { return QString(); },
       [](T& t, const QString&) { t.trashKhata(t.one); },
       [](T& t, const QString&) { t.addEntry(t.two, QStringLiteral("received"), 1200, {{kMeetCash, 1200}}); }},
      {"a khata trashed here, renamed there", QStringLiteral("khatas"),
       [](T& t) {
         // The entry gives the khata money before it is trashed, so the case also covers wallet
         // legs that must go when their khata does. Its id is dropped, because the row followed
         // here is the khata.
         t.addEntry(t.one, QStringLiteral("gave"), 5000, {{kMeetCash, 5000}});
         return QStringLiteral("k1");
       },
       [](T& t, const QString&) { t.trashKhata(t.one); }, [](T& t, const QString&) { t.renameKhata(t.two); }, false, 1},
      {"a trashed entry restored here, restored and edited there", kMeetEntries,
       [](T& t) {
         // Made and trashed before the first converge(), so both devices start apart with the
         // entry already in the trash, and each can restore it on its own.
         const QString id = t.addEntry(t.one, QStringLiteral("gave"), 5000, {{kMeetCash, 5000}});
         t.trashEntry(t.one, id);
         return id;
       },
       [](T& t, const QString& id) { t.restoreEntry(t.one, id); },
       [](T& t, const QString& id) {
         // Both devices restore, but only this one edits. The expected single edit shows that a
         // restore is not counted as one, and the row must end live because neither side trashed
         // it again.
         t.restoreEntry(t.two, id);
         t.editEntry(t.two, id, 6500);
       },
       true, 1},

      // A staff pay line: an edit trashes the line and writes its replacement, under the id
      // every device derives from the line it replaces; the trash of the line holds.
      {"a staff pay line edited on both", QStringLiteral("employee_txns"), [](T& t) { return t.addStaffLine(t.one, 10000); },
       [](T& t, const QString& id) { t.editStaffLine(t.one, id, 11000); }, [](T& t, const QString& id) { t.editStaffLine(t.two, id, 12000); },
       false, -1, kOneStaffLine},
      {"a staff pay line edited here, trashed there", QStringLiteral("employee_txns"), [](T& t) { return t.addStaffLine(t.one, 10000); },
       [](T& t, const QString& id) { t.editStaffLine(t.one, id, 11000); }, [](T& t, const QString& id) { t.trashStaffLine(t.two, id); },
       false, -1, kOneStaffLine},
      {"a staff pay line trashed here, edited there", QStringLiteral("employee_txns"), [](T& t) { return t.addStaffLine(t.one, 10000); },
       [](T& t, const QString& id) { t.trashStaffLine(t.one, id); }, [](T& t, const QString& id) { t.editStaffLine(t.two, id, 12000); },
       false, -1, kOneStaffLine},
      {"a staff pay line edited twice here with a sync between, once there", QStringLiteral("employee_txns"),
       [](T& t) { return t.addStaffLine(t.one, 10000); },
       [](T& t, const QString& id) {
         // This edit leaves the line known by id in the trash and puts 11000 under another id.
         // That is why the case expects the followed row not to be live and counts the employee's
         // live lines instead.
         t.editStaffLine(t.one, id, 11000);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         // The second edit has to go to the replacement, so its id is looked up first; id itself
         // now names a trashed line. The chain on this device is 10000, 11000, 11500, while device
         // two replaces the first 10000 directly with 12000.
         t.editStaffLine(t.one, liveStaffLine(t.one, id), 11500);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.editStaffLine(t.two, id, 12000); }, false, -1, kOneStaffLine},
      {"a trashed staff pay line restored here, restored and edited there", QStringLiteral("employee_txns"),
       [](T& t) {
         // The trashed line reaches both devices through the converge() that follows, so the two
         // restores start from the same state.
         const QString id = t.addStaffLine(t.one, 10000);
         t.trashStaffLine(t.one, id);
         return id;
       },
       [](T& t, const QString& id) { t.restoreStaffLine(t.one, id); },
       [](T& t, const QString& id) {
         // The restore comes first because the edit needs a live line to replace. The edit then
         // trashes the restored line again, so the followed row is expected in the trash although
         // the other device only restored it, and the employee still ends with one live line.
         t.restoreStaffLine(t.two, id);
         t.editStaffLine(t.two, id, 12000);
       },
       false, -1, kOneStaffLine},
      {"a loan line edited twice here with a sync between, once there", QStringLiteral("loan_txns"), [](T& t) { return t.addLoanLine(t.one, 6000); },
       [](T& t, const QString& id) {
         // A loan line is replaced by an edit just as a staff pay line is: after this the row
         // under id is in the trash and 6500 lives under a new id.
         t.editLoanLine(t.one, id, 6500);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         // Goes from the old line to its loan person and takes that person's live line. This
         // relies on the person having one live line at this point, as the query neither sorts nor
         // limits its answer.
         const QString next = query::scalar<QString>(
             t.one.db->connection(),
             QStringLiteral("SELECT id FROM loan_txns WHERE loan_person_id = (SELECT loan_person_id FROM loan_txns WHERE id = ?) AND deleted_at IS NULL"),
             id);
         // Edits the replacement, making 6000, 6500, 6600 on this device against 7000 written
         // straight from the 6000 on the other. The closing query, tied to the same loan person,
         // must still find one live line.
         t.editLoanLine(t.one, next, 6600);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.editLoanLine(t.two, id, 7000); }, false, -1,
       "SELECT COUNT(*) FROM loan_txns WHERE loan_person_id = (SELECT loan_person_id FROM loan_txns WHERE id = ?) AND deleted_at IS NULL"},

      // A party's phones: one set, that of the version that won (the name tells which).
      {"a customer renamed on both, the phone kept", QStringLiteral("parties"), [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); },
       [](T& t, const QString& id) { t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001110000")}); },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03001110000")}); }, true, -1,
       "SELECT COUNT(*) FROM party_phones WHERE party_id = ? AND deleted_at IS NULL"},
      {"a customer's phone changed on both", QStringLiteral("parties"), [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); },
       [](T& t, const QString& id) { t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")}); },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")}); },
       true, -1, kPhonesOfTheName},
      {"a supplier's phone changed here, renamed there", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("supplier")); },
       [](T& t, const QString& id) { t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")}); },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03001110000")}); }, true, -1,
       "SELECT (SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = 1 AND "
       "(SELECT name FROM parties WHERE id = ?1) = (SELECT CASE phone WHEN '03001111111' THEN 'One' ELSE 'Two' END FROM party_phones "
       "WHERE party_id = ?1 AND deleted_at IS NULL)"},
      {"a supplier's phones changed twice here with a sync between, once there", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("supplier")); },
       [](T& t, const QString& id) {
         // The first version is the same as the one device two writes, two phones under the name
         // Two. The second one goes down to a single phone under the name One, so phones left over
         // from the first would show.
         t.editParty(t.one, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")});
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         // Name and phones change in one edit, which lets the check tell the winner: One must come
         // with 1 live phone, Two with 2. A mix, such as One with three phones, makes the
         // comparison false.
         t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")});
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")}); },
       true, -1, kPhonesOfTheName},

      // A khata's item lines and the stock they take out.
      {"a khata's items changed on both", kMeetEntries, [](T& t) { return t.addSaleWithItems(t.one); },
       [](T& t, const QString& id) { t.setItems(t.one, id, 3); }, [](T& t, const QString& id) { t.setItems(t.two, id, 4); }, true, 2,
       kOneItemLine},
      {"a khata's items changed here, its sale trashed there", kMeetEntries, [](T& t) { return t.addSaleWithItems(t.one); },
       [](T& t, const QString& id) { t.setItems(t.one, id, 3); }, [](T& t, const QString& id) { t.trashSale(t.two, id); }, false, 1},
      {"a khata's sale trashed here, its items changed there", kMeetEntries, [](T& t) { return t.addSaleWithItems(t.one); },
       [](T& t, const QString& id) { t.trashSale(t.one, id); }, [](T& t, const QString& id) { t.setItems(t.two, id, 4); }, false, 1},
      {"a khata's trashed sale restored here, restored and its items changed there", kMeetEntries,
       [](T& t) {
         // The sale goes to the trash with its items before the devices part, so each restore has
         // to bring back the item lines as well as the entry.
         const QString id = t.addSaleWithItems(t.one);
         t.trashSale(t.one, id);
         return id;
       },
       [](T& t, const QString& id) { t.restoreSale(t.one, id); },
       [](T& t, const QString& id) {
         // Restored before the items change, so the lines brought back by the restore are the ones
         // replaced by 4. Device one brings back the same lines unchanged, and the single live
         // line expected at the end shows that the two sets were not added together.
         t.restoreSale(t.two, id);
         t.setItems(t.two, id, 4);
       },
       true, 1, kOneItemLine},
      {"a khata's items changed twice here with a sync between, once there", kMeetEntries, [](T& t) { return t.addSaleWithItems(t.one); },
       [](T& t, const QString& id) {
         // Two changes in separate sync rounds, 3 and then 5, against one change to 4 on the other
         // device. The entry keeps its id throughout, so unlike the staff and loan cases the
         // second change can use the same id, and all 3 edits are found under it.
         t.setItems(t.one, id, 3);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         t.setItems(t.one, id, 5);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.setItems(t.two, id, 4); }, true, 3, kOneItemLine},

      // A supplier's bill items and the stock they bring in.
      {"a bill's items changed on both", QStringLiteral("supplier_purchases"), [](T& t) { return t.addBill(t.one); },
       [](T& t, const QString& id) { t.editBill(t.one, id, 6); }, [](T& t, const QString& id) { t.editBill(t.two, id, 7); }, true, 2,
       kOneBillItem},
      {"a bill's items changed here, the bill trashed there", QStringLiteral("supplier_purchases"), [](T& t) { return t.addBill(t.one); },
       [](T& t, const QString& id) { t.editBill(t.one, id, 6); }, [](T& t, const QString& id) { t.trashBill(t.two, id); }, false, 1},
      {"a bill trashed here, its items changed there", QStringLiteral("supplier_purchases"), [](T& t) { return t.addBill(t.one); },
       [](T& t, const QString& id) { t.trashBill(t.one, id); }, [](T& t, const QString& id) { t.editBill(t.two, id, 7); }, false, 1},
      {"a bill's items changed twice here with a sync between, once there", QStringLiteral("supplier_purchases"),
       [](T& t) { return t.addBill(t.one); },
       [](T& t, const QString& id) {
         // The bill keeps its id as well, so 6 and then 8 go to the same row, while device two
         // writes 7 from the first state. Three edits and one live item are expected.
         t.editBill(t.one, id, 6);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         t.editBill(t.one, id, 8);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
       },
       [](T& t, const QString& id) { t.editBill(t.two, id, 7); }, true, 3, kOneBillItem},
      {"a trashed bill restored here, restored and its items changed there", QStringLiteral("supplier_purchases"),
       [](T& t) {
         // The bill is followed from the trash: both devices hold it there before either restores
         // it.
         const QString id = t.addBill(t.one);
         t.trashBill(t.one, id);
         return id;
       },
       [](T& t, const QString& id) { t.restoreBill(t.one, id); },
       [](T& t, const QString& id) {
         // The restore must come before the edit, as the edit is meant for a live bill. Of the
         // three steps on the two devices only the change to 7 is an edit, which gives the
         // expected count of 1.
         t.restoreBill(t.two, id);
         t.editBill(t.two, id, 7);
       },
       true, 1, kOneBillItem},

      // Written under a parent the other device trashed: it goes to the trash with its
      // parent, under the parent's stamp, so the parent's restore brings it back.
      {"a pay line written there for an employee deleted here", QStringLiteral("employees"), [](T& t) { return t.addEmployee(t.one); },
       [](T& t, const QString& id) { t.trashEmployee(t.one, id); }, [](T& t, const QString& id) { t.addPayLineFor(t.two, id); }, false, -1,
       kNothingLiveUnderTheEmployee},
      {"a pay line written here for an employee deleted there", QStringLiteral("employees"), [](T& t) { return t.addEmployee(t.one); },
       [](T& t, const QString& id) { t.addPayLineFor(t.one, id); }, [](T& t, const QString& id) { t.trashEmployee(t.two, id); }, false, -1,
       kNothingLiveUnderTheEmployee},
      {"a khata with a payment opened there for a customer trashed here", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); }, [](T& t, const QString& id) { t.trashParty(t.one, id); },
       [](T& t, const QString& id) { t.addKhataWithPayment(t.two, id); }, false, -1, kNothingLiveUnderTheParty},
      {"a khata with a payment opened here for a customer trashed there", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); },
       [](T& t, const QString& id) { t.addKhataWithPayment(t.one, id); }, [](T& t, const QString& id) { t.trashParty(t.two, id); }, false, -1,
       kNothingLiveUnderTheParty},
      {"a bill written there for a supplier trashed here", QStringLiteral("parties"), [](T& t) { return t.addSupplier(t.one); },
       [](T& t, const QString& id) { t.trashParty(t.one, id); }, [](T& t, const QString& id) { t.addBillFor(t.two, id); }, false, -1,
       kNothingLiveUnderTheParty},
      {"a bill written here for a supplier trashed there", QStringLiteral("parties"), [](T& t) { return t.addSupplier(t.one); },
       [](T& t, const QString& id) { t.addBillFor(t.one, id); }, [](T& t, const QString& id) { t.trashParty(t.two, id); }, false, -1,
       kNothingLiveUnderTheParty},
      {"a khata's items changed there, the khata trashed here", QStringLiteral("khatas"),
       [](T& t) { return query::scalar<QString>(t.one.db->connection(), QStringLiteral("SELECT khata_id FROM entries WHERE id = ?"), t.addSaleWithItems(t.one)); },
       [](T& t, const QString& id) { EXPECT_EQ(KhataRepo(*t.one.db).moveToTrash(id, t.owner), LedgerResult::Written); },
       [](T& t, const QString& id) { t.setItems(t.two, principalOf(t.two, id), 4); }, false, -1, kOneItemSetOfTheKhata},
      {"a khata's items changed here, the khata trashed there", QStringLiteral("khatas"),
       [](T& t) { return query::scalar<QString>(t.one.db->connection(), QStringLiteral("SELECT khata_id FROM entries WHERE id = ?"), t.addSaleWithItems(t.one)); },
       [](T& t, const QString& id) { t.setItems(t.one, principalOf(t.one, id), 3); },
       [](T& t, const QString& id) { EXPECT_EQ(KhataRepo(*t.two.db).moveToTrash(id, t.owner), LedgerResult::Written); }, false, -1,
       kOneItemSetOfTheKhata},

      // A party trashed on one device, renamed with other phones on the other: the trash
      // holds in both orders, the name and phones of one version wait in it together.
      {"a customer trashed here, renamed with other phones there", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); }, [](T& t, const QString& id) { t.trashParty(t.one, id); },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")}); },
       false, -1, kPhonesOfTheTrashedName},
      {"a customer renamed with other phones here, trashed there", QStringLiteral("parties"),
       [](T& t) { return t.addPartyWithPhone(t.one, QStringLiteral("customer")); },
       [](T& t, const QString& id) { t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")}); },
       [](T& t, const QString& id) { t.trashParty(t.two, id); }, false, -1, kPhonesOfTheTrashedName},

      // A party restored on one device, restored and renamed on the other: it is live, with
      // the phones of the version that won, its khata and payment back as the restore brings them.
      {"a trashed customer restored here, restored and renamed with other phones there", QStringLiteral("parties"),
       [](T& t) { return t.addTrashedCustomerWithKhata(t.one); }, [](T& t, const QString& id) { t.restoreParty(t.one, id); },
       [](T& t, const QString& id) {
         // The restore brings back the khata and its payment along with the party, and the rename
         // comes on top of it. The check therefore asks for three things at once: phones that fit
         // the name, one live khata, and one live entry under it.
         t.restoreParty(t.two, id);
         t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")});
       },
       true, -1, kBackWithItsKhata},
      {"a trashed customer restored and renamed with another phone here, restored there", QStringLiteral("parties"),
       [](T& t) { return t.addTrashedCustomerWithKhata(t.one); },
       [](T& t, const QString& id) {
         // The mirror of the case before: the rename now sits on device one with a single phone,
         // and device two only restores. Had the bare restore won with the old phone beside the
         // new name, the check that compares the smallest live phone with the name would fail.
         t.restoreParty(t.one, id);
         t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")});
       },
       [](T& t, const QString& id) { t.restoreParty(t.two, id); }, true, -1, kBackWithItsKhata},

      // A supplier's balance correction and an employee's attendance day, written under a
      // parent the other device trashed.
      {"a correction written there for a supplier trashed here", QStringLiteral("parties"), [](T& t) { return t.addSupplier(t.one); },
       [](T& t, const QString& id) { t.trashParty(t.one, id); }, [](T& t, const QString& id) { t.addCorrectionFor(t.two, id); }, false, -1,
       kNoCorrectionLiveUnderTheSupplier},
      {"a correction written here for a supplier trashed there", QStringLiteral("parties"), [](T& t) { return t.addSupplier(t.one); },
       [](T& t, const QString& id) { t.addCorrectionFor(t.one, id); }, [](T& t, const QString& id) { t.trashParty(t.two, id); }, false, -1,
       kNoCorrectionLiveUnderTheSupplier},
      {"an attendance day marked there for an employee deleted here", QStringLiteral("employees"), [](T& t) { return t.addEmployee(t.one); },
       [](T& t, const QString& id) { t.trashEmployee(t.one, id); }, [](T& t, const QString& id) { t.markDayFor(t.two, id); }, false, -1,
       kNoDayLiveUnderTheEmployee},
      {"an attendance day marked here for an employee deleted there", QStringLiteral("employees"), [](T& t) { return t.addEmployee(t.one); },
       [](T& t, const QString& id) { t.markDayFor(t.one, id); }, [](T& t, const QString& id) { t.trashEmployee(t.two, id); }, false, -1,
       kNoDayLiveUnderTheEmployee},
  };
  // Appended after the cases above, so these run last, on devices that already hold everything
  // written by the earlier ones.
  for (MeetCase& c : moreMeetCases()) all.push_back(std::move(c));
  for (MeetCase& c : installmentPlanMeetCases()) all.push_back(std::move(c));
  return all;
}

namespace {

// Adds nothing to the fixture. It gives the table a suite name of its own, so the two orders are
// instantiated for this test apart from other tests built on TwoDevicesMeetTest.
class MeetTable : public TwoDevicesMeetTest {};

// Each case goes through the same steps: make the record on device one, converge so both hold it,
// change it on each device apart, let them meet, then check both databases. The body does not read
// the Order parameter itself; which device syncs first is left to the fixture.
TEST_P(MeetTable, EveryRecordHoldsTheLegsOfTheVersionThatWon) {
  // Each case on fresh devices would start a backend per case; the cases write apart
  // records, so one pair of devices runs them one after another.
  // Run with MEET_CASE set to a part of a case's name to run only the cases it names.
  const char* only = std::getenv("MEET_CASE");
  for (const MeetCase& c : cases()) {
    // Plain substring match, upper and lower case told apart: MEET_CASE="edited twice" picks the
    // entry, staff pay line and loan line cases with that wording. When the variable is not set,
    // only is null and each case runs.
    if (only && !std::strstr(c.what, only)) continue;
    // All cases share one test, so without this a failure inside a helper would not tell which
    // case it belongs to. The trace ends with the loop's turn.
    SCOPED_TRACE(c.what);
    // Two cases return an empty id because their record is only written during the meeting. They
    // also leave out the live, edit and query checks, which are the places where the id would be
    // looked up.
    const QString id = c.made(*this);
    // Device two must hold the record before the devices part; otherwise its change would be asked
    // of an id it has never seen.
    converge();
    meet([&] { c.onOne(*this, id); }, [&] { c.onTwo(*this, id); });
    // An optional further step after the meeting, on device one alone. The second converge()
    // carries it over, so the checks below can still expect the same of both devices.
    if (c.thenOnOne) {
      c.thenOnOne(*this, id);
      converge();
    }
    // Each device is asked from its own database. A result that is right on one and wrong on the
    // other means the two settled the meeting differently, and the inner trace says which one it
    // was.
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      // Asks whether an expectation is given, not whether it is true: a case with false still gets
      // its check, that the row is in the trash. Only a case that gives no value skips it.
      if (c.liveAfter) {
        EXPECT_EQ(live(*d, c.table, id), *c.liveAfter);
      }
      // A negative count, the -1 in the table, means the history is not counted for this case.
      // Zero would be a real expectation.
      if (c.editsAfter >= 0) {
        EXPECT_EQ(edits(*d, c.table, id), c.editsAfter);
      }
      // Besides counts, these queries may be whole conditions: SQLite gives 1 for a true
      // comparison, so "one live line" and "the phones fit the name" are checked against the same
      // 1.
      if (c.oneLive) {
        const QString sql = QString::fromLatin1(c.oneLive);
        // The id is bound only if the text holds a placeholder. The ?1 form lets one bound id
        // serve several places in a query. The first loan case has no placeholder and counts the
        // whole table, so it holds only as long as no earlier case has left a live loan line.
        EXPECT_EQ(sql.contains(QLatin1Char('?')) ? number(*d, sql, id) : number(*d, sql), 1) << c.oneLive;
      }
    }
    // Comes after the checks, since some cases expect k1 to be in the trash and restoring it
    // sooner would spoil that. Asking device one is enough here, as the devices have already met.
    if (!live(one, QStringLiteral("khatas"), QStringLiteral("k1"))) {
      // A case that leaves the khata in the trash: the next one starts from it live.
      EXPECT_EQ(KhataRepo(*one.db).restoreFromTrash(QStringLiteral("k1"), owner), LedgerResult::Written);
      // The restore was written on device one only. Without this, the next case could start with
      // k1 still in the trash on device two.
      converge();
    }
  }
}

// The whole table runs twice, once for each order, on a fresh fixture each time. The lambda
// replaces the numeric suffix of the test names with the order, in letters only, because test
// names take no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BothOrders, MeetTable, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace
}  // namespace qirvane
