// Creating, editing, opening amounts, closing, reopening and running discounts,
// against the database.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/khata/khata_opening.h"
#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"
#include "new_khata/khata_fixture.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

// Runs the khata form's checks and writes, then reads the tables back to see what was stored. A
// form goes through checkCreate or checkUpdate, then createKhataFromForm or updateKhataFromForm;
// opening amounts are found again among the entries, and settlements close and reopen the khata.
// Many tests refuse a step midway and compare rows or balances to show that nothing stays. This
// fixed day is handed to the checks as today, so the dates in the tests are chosen around it and
// results do not hang on the machine's clock.
const QDate kToday(2024, 3, 5);

class KhataCreate : public KhataFixture {};

// Creates one khata of each kind and compares the entries, wallet money and balance it leaves.
TEST_F(KhataCreate, EachKindWritesItsEntries) {
  // Full payment: gave and received equal, balance 0.
  KhataForm full = form(KhataKind::FullPayment);
  // 2 × 15 + 1 × 20 is 50, so 5,000 paisa goes out and the same amount comes in.
  full.lines = {line("Sugar", "2", "15"), line("Tea", "1", "20")};
  ASSERT_EQ(checkCreate(*db, full, owner, kToday), FormRefusal::None);
  // The callback is given the amount received and names the wallets that take it; its legs have to
  // add up to that amount.
  const QString k1 = createKhataFromForm(repos(), full, owner, [](qint64 a) {
    return ResolvedLegs{QList<WalletLeg>{{"cash", a}}, QStringLiteral("cash")};
  });
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 5000", k1), 1);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 5000", k1), 1);
  // Sale items hang on an entry, not on the khata, so they are reached through entry_id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items si JOIN entries e ON e.id = si.entry_id WHERE e.khata_id = ?", k1), 2);
  EXPECT_EQ(khataBalance(k1), 0);
  EXPECT_EQ(walletBalance("cash"), 5000);

  // Credit with an advance.
  KhataForm credit = form(KhataKind::Credit);
  credit.lines = {line("Fan", "1", "100")};
  credit.advanceText = QStringLiteral("30");
  credit.dueDate = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
  credit.guarantorIds = {QStringLiteral("p1")};
  const QString k2 = createKhataFromForm(repos(), credit, owner, [](qint64 a) {
    return ResolvedLegs{QList<WalletLeg>{{"bank", a}}, QStringLiteral("online")};
  });
  // 10,000 given less 3,000 received leaves the balance of 7,000. The item's name becomes the note
  // of the gave entry.
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000 AND note = 'Fan'", k2), 1);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 3000", k2), 1);
  EXPECT_EQ(khataBalance(k2), 7000);
  EXPECT_EQ(count("SELECT due_date IS NOT NULL FROM khatas WHERE id = ?", k2), 1);

  // Installments: principal, down payment and a plan whose total carries the markup.
  KhataForm inst = form(KhataKind::Installments);
  inst.lines = {line("Fridge", "1", "120")};
  InstallmentDraft d;
  // The draft's total has to equal the lines' total, here 120 or 12,000 paisa, or checkCreate
  // answers ItemsChanged.
  d.totalPaisa = 12000;
  d.downPaymentPaisa = 2000;
  d.markupPaisa = 1200;
  // The schedule covers what is still to be paid: 12,000 − 2,000 down + 1,200 markup = 11,200,
  // over two rows.
  d.rows = suggestSchedule(11200, 2, QDateTime(QDate(2024, 4, 5), QTime(0, 0)), kMonthly);
  d.count = 2;
  inst.plan = d;
  ASSERT_EQ(checkCreate(*db, inst, owner, kToday), FormRefusal::None);
  // An empty callback is accepted: the down payment is still written as a received entry.
  const QString k3 = createKhataFromForm(repos(), inst, owner, {});
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 12000", k3), 1);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 2000", k3), 1);
  // The plan's total is 12,000 + 1,200 and still includes the down payment, unlike the sum of its
  // rows.
  EXPECT_EQ(count("SELECT total_paisa FROM installment_plans WHERE khata_id = ?", k3), 13200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.khata_id = ?",
                  k3),
            2);
  // Every write of one create shares one operation group.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE json_extract(payload_json, '$.khata_id') = ? "
                  "OR json_extract(payload_json, '$.id') = ?",
                  k3, k3),
            1);
}

// The right to add a khata does not carry the right to add entries: the khata is made and the
// priced line writes no entry.
TEST_F(KhataCreate, WithoutMoneyRightsOnlyTheKhataIsWritten) {
  KhataForm f = form(KhataKind::Credit);
  f.lines = {line("Fan", "1", "100")};
  const QString id = createKhataFromForm(repos(), f, GrantedPermissions({perm::addKhata}), {});
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = ?", id), 1);
  EXPECT_EQ(live("1", id), 0);
}

TEST_F(KhataCreate, FailureLeavesNothingWritten) {
  // The received entry's write fails (its legs do not add up): the khata and its gave entry go too.
  KhataForm f = form(KhataKind::FullPayment);
  f.lines = {line("Fan", "1", "100")};
  // The fixture already holds a khata, so khatas are compared with the count before; entries start
  // empty and are compared with 0.
  const qint64 before = count("SELECT COUNT(*) FROM khatas");
  EXPECT_ANY_THROW(createKhataFromForm(repos(), f, owner, [](qint64 a) {
    // Legs of 9,999 for a payment of 10,000. The gave entry comes before this failure, so its
    // absence shows that the writes are undone together.
    return ResolvedLegs{QList<WalletLeg>{{"bank", a - 1}}, QStringLiteral("online")};
  }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
}

TEST_F(KhataCreate, CashChoiceWithoutAWalletWritesNothing) {
  // A payment typed "cash" with no legs would reach no balance: the create is undone.
  const auto noCash = [](qint64) { return ResolvedLegs{std::nullopt, std::nullopt, true}; };
  struct Case {
    const char* what;
    KhataKind kind;
    const char* advance;
  };
  // Full payment needs no typed advance, since the whole total is received; credit takes money
  // when an advance is typed.
  for (const Case& c : {Case{"full payment", KhataKind::FullPayment, ""}, Case{"credit advance", KhataKind::Credit, "30"}}) {
    KhataForm f = form(c.kind);
    f.lines = {line("Fan", "1", "100")};
    f.advanceText = QString::fromLatin1(c.advance);
    const qint64 khatas = count("SELECT COUNT(*) FROM khatas");
    // The outbox is counted too, so that no queued row remains for a khata that was undone.
    const qint64 queued = count("SELECT COUNT(*) FROM outbox");
    try {
      createKhataFromForm(repos(), f, owner, noCash);
      ADD_FAILURE() << c.what << ": saved";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), kCashWalletMissing) << c.what;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), khatas) << c.what;
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0) << c.what;
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), queued) << c.what;
  }
  // Credit without an advance takes no money and needs no wallet.
  KhataForm f = form(KhataKind::Credit);
  f.lines = {line("Fan", "1", "100")};
  EXPECT_NO_THROW(createKhataFromForm(repos(), f, owner, noCash));
}

// Each case makes one change to a form that would pass, so the refusal comes from that change.
TEST_F(KhataCreate, GuardsInOrder) {
  // Gives another khata the number INV-7. The typed "inv-7" must meet it whatever the case of its
  // letters, while "INV-" has no digits and so no number to clash.
  run("UPDATE khatas SET khata_no = 7, khata_no_prefix = 'INV-' WHERE id = 'k1'");
  struct Case {
    const char* what;
    std::function<void(KhataForm&)> change;
    FormRefusal want;
  };
  const QList<Case> cases = {
      {"no customer", [](KhataForm& f) { f.partyId.reset(); }, FormRefusal::NoCustomer},
      {"installments without plan", [](KhataForm& f) { f.kind = KhataKind::Installments; }, FormRefusal::NoPlan},
      {"lines changed after planning",
       [](KhataForm& f) {
         f.kind = KhataKind::Installments;
         f.plan = InstallmentDraft{};
         // The plan was made for 999 paisa but the line now comes to 10,000.
         f.plan->totalPaisa = 999;
       },
       FormRefusal::ItemsChanged},
      {"number taken", [](KhataForm& f) { f.khataNoText = QStringLiteral("inv-7"); }, FormRefusal::NumberTaken},
      {"letters only", [](KhataForm& f) { f.khataNoText = QStringLiteral("INV-"); }, FormRefusal::None},
      {"priced line without name", [](KhataForm& f) { f.lines << line("", "1", "5"); }, FormRefusal::LineNeedsName},
      {"amount without items",
       [](KhataForm& f) {
         f.lines.clear();
         f.totalText = QStringLiteral("50");
       },
       FormRefusal::ItemsRequired},
      {"advance above total",
       [](KhataForm& f) {
         f.kind = KhataKind::Credit;
         // One rupee above the line's total of 100.
         f.advanceText = QStringLiteral("101");
       },
       FormRefusal::AdvanceOverTotal},
      {"split off",
       [](KhataForm& f) {
         f.kind = KhataKind::Credit;
         f.advanceText = QStringLiteral("40");
         // The parts make 5,000 paisa against an advance of 4,000.
         f.split = {DraftLeg{std::nullopt, 3000}, DraftLeg{QStringLiteral("bank"), 2000}};
       },
       FormRefusal::SplitMismatch},
      {"future date", [](KhataForm& f) { f.openedAt = f.openedAt.addDays(1); }, FormRefusal::FutureDate},
  };
  for (const auto& c : cases) {
    KhataForm f = form(KhataKind::FullPayment);
    f.lines = {line("Fan", "1", "100")};
    c.change(f);
    EXPECT_EQ(checkCreate(*db, f, owner, kToday), c.want) << c.what;
  }
  KhataForm f = form(KhataKind::Credit);
  // The right to add entries does not allow making a khata.
  EXPECT_EQ(checkCreate(*db, f, GrantedPermissions({perm::addEntry}), kToday), FormRefusal::NoPermission);
}

// ---- opening amounts ----

class Opening : public KhataFixture {};

// Puts entries that look like opening amounts beside the real ones, to show which the search
// passes over.
TEST_F(Opening, FindsThePrincipalAndTheSameDayAdvance) {
  run("UPDATE khatas SET opened_at = ? WHERE id = 'k1'", toUnixSeconds(QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
  AddEntryArgs gave = entry("gave", 40000);
  gave.date = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
  add(gave);
  const QString adv = received("k1", 5000, QDate(2024, 3, 1));
  AddEntryArgs profit = entry("gave", 900);
  // The note marks this gave entry as a plan's profit, so it is not taken for the principal.
  profit.note = kInstallmentProfitNote;
  add(profit);
  AddEntryArgs disc = entry("received", 100);
  // A received entry that carries a settlement is a discount, not money paid in advance.
  disc.settlement = QStringLiteral("discount");
  add(disc);
  // Paid on the 5th, neither the opened day nor the sale's day, the 1st.
  received("k1", 700, QDate(2024, 3, 5));
  const OpeningEntries e = openingEntriesOf(*db, QStringLiteral("k1"));
  ASSERT_TRUE(e.gave && e.received);
  EXPECT_EQ(e.gave->amountPaisa(), 40000);
  EXPECT_EQ(e.received->id(), adv);
  // The advance comes first in OpeningAmounts and the total second.
  EXPECT_EQ(openingAmountsOf(*db, QStringLiteral("k1")), (OpeningAmounts{5000, 40000}));
}

// A payment made a day after opening is an ordinary payment. Asking for an advance of 5,000 must
// neither raise that payment nor add a second one, though the new total is still applied.
TEST_F(Opening, LaterPaymentIsNoAdvanceAndGetsNoneAdded) {
  run("UPDATE khatas SET opened_at = ? WHERE id = 'k1'", toUnixSeconds(QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
  AddEntryArgs gave = entry("gave", 40000);
  gave.date = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
  add(gave);
  received("k1", 700, QDate(2024, 3, 2));
  EXPECT_EQ(openingAmountsOf(*db, QStringLiteral("k1")).advancePaisa, 0);
  ApplyOpening a{"owner", 5000, "biz", "k1", KeepLegs{}, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 50000, "dev1"};
  EXPECT_TRUE(applyOpeningAmounts(*db, *entries, a));
  // One received entry remains, the 700 paid on the 2nd.
  EXPECT_EQ(live("type = 'received'", "k1"), 1);
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 50000", "k1"), 1);
}

TEST_F(Opening, AnAdvanceOnTheOpenedDayOrThePrincipalsDayCounts) {
  // Opened on the 1st, the sale itself dated the 4th.
  struct Case {
    QDate paid;
    qint64 advance;
  };
  const Case cases[] = {{QDate(2024, 3, 1), 700}, {QDate(2024, 3, 4), 700}, {QDate(2024, 3, 6), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paid.toString(Qt::ISODate).toStdString());
    // Marks the last round's entries as deleted, so that its sale and payment are not found in
    // this one.
    run("UPDATE entries SET deleted_at = 1 WHERE khata_id = 'k1'");
    run("UPDATE khatas SET opened_at = ? WHERE id = 'k1'", toUnixSeconds(QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    AddEntryArgs gave = entry("gave", 40000);
    gave.date = QDateTime(QDate(2024, 3, 4), QTime(9, 0));
    add(gave);
    received("k1", 700, c.paid);
    EXPECT_EQ(openingAmountsOf(*db, QStringLiteral("k1")), (OpeningAmounts{c.advance, 40000}));
  }
}

TEST_F(Opening, ApplyChangesOnlyWhatDiffers) {
  run("UPDATE khatas SET opened_at = ? WHERE id = 'k1'", toUnixSeconds(QDateTime(QDate(2024, 3, 5), QTime(9, 0))));
  AddEntryArgs gave = entry("gave", 40000);
  add(gave);
  const QString adv = add(entry("received", 5000, QList<WalletLeg>{{"cash", 3000}, {"bank", 2000}}));
  // Logged edits show whether an apply really wrote something, which equal amounts before and
  // after could not tell.
  const auto edits = [&] { return count("SELECT COUNT(*) FROM edit_logs WHERE action = 'edit'"); };
  const qint64 e0 = edits();
  // Total up, advance 0 keeps the advance.
  ApplyOpening a{"owner", 0, "biz", "k1", KeepLegs{}, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 50000, "dev1"};
  EXPECT_TRUE(applyOpeningAmounts(*db, *entries, a));
  EXPECT_EQ(openingAmountsOf(*db, QStringLiteral("k1")), (OpeningAmounts{5000, 50000}));
  // The same legs in another order change nothing.
  const qint64 e1 = edits();
  EXPECT_GT(e1, e0);
  a.advancePaisa = 5000;
  // The same wallets with the same amounts, listed the other way round, must add no row to the
  // edit log.
  a.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{"bank", 2000}, {"cash", 3000}});
  EXPECT_TRUE(applyOpeningAmounts(*db, *entries, a));
  EXPECT_EQ(edits(), e1);
  // Other legs move the money.
  a.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{"cash", 5000}});
  EXPECT_TRUE(applyOpeningAmounts(*db, *entries, a));
  // The two old legs are replaced by one. Cash goes from 3,000 to 5,000, as the bank's 2,000 moves
  // over.
  EXPECT_EQ(liveLegs(adv), 1);
  EXPECT_EQ(walletBalance("cash"), 5000);
  // A payment wholly into the business's cash wallet is typed "cash"; adding a bank leg makes it
  // "online".
  EXPECT_EQ(openingPaymentType(QList<WalletLeg>{{cashWalletIdFor("biz"), 1}}, "biz"), "cash");
  EXPECT_EQ(openingPaymentType(QList<WalletLeg>{{cashWalletIdFor("biz"), 1}, {"bank", 1}}, "biz"), "online");
  // A closed khata refuses the change of the advance; the principal stays.
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  a.advancePaisa = 6000;
  a.totalPaisa = 70000;
  a.legs = KeepLegs{};
  // False tells the caller that the advance was refused. The total asked for together with it,
  // 70,000, is not written either.
  EXPECT_FALSE(applyOpeningAmounts(*db, *entries, a));
  EXPECT_EQ(openingAmountsOf(*db, QStringLiteral("k1")), (OpeningAmounts{5000, 50000}));
}

// ---- editing ----

class KhataEdit : public KhataFixture {
 protected:
  // The text named total is used as the rate of a line with quantity 2, so "50" makes a khata of
  // 100, or 10,000 paisa. No wallets are resolved for the advance.
  QString made(KhataKind kind, const QString& total, const QString& advance) {
    KhataForm f = form(kind);
    f.lines = {line("Fridge", "2", total)};
    f.advanceText = advance;
    return createKhataFromForm(repos(), f, owner, {});
  }
  // Stands for what the form read when it opened. The opening ids and the lock keep their
  // defaults, and a test that depends on them sets them itself. The id must exist, as the result
  // is used unchecked.
  LoadedKhata loaded(const QString& id) {
    const auto k = Phase1Queries(*db).getKhata(id);
    LoadedKhata l;
    l.khataId = id;
    l.khataNo = k->khataNo();
    l.noPrefix = k->khataNoPrefix();
    l.noSuffix = k->khataNoSuffix();
    l.partyId = k->partyId();
    l.itemName = QStringLiteral("Fridge");
    l.itemNameSuffix = QStringLiteral(" ×2");
    return l;
  }
};

// Full payment means the whole total is received, so the advance of 3,000 becomes 10,000 and the
// balance falls from 7,000 to 0.
TEST_F(KhataEdit, CreditToFullPaymentRaisesTheAdvance) {
  const QString id = made(KhataKind::Credit, "50", "30");
  KhataForm f = form(KhataKind::FullPayment);
  f.lines = {line("Fridge", "2", "50")};
  f.totalText = QStringLiteral("100");
  ASSERT_EQ(checkUpdate(*db, f, loaded(id), owner, kToday), FormRefusal::None);
  EXPECT_EQ(updateKhataFromForm(repos(), f, loaded(id), owner, {}, true), UpdateOutcome::Written);
  EXPECT_EQ(openingAmountsOf(*db, id), (OpeningAmounts{10000, 10000}));
  EXPECT_EQ(khataBalance(id), 0);
}

// The closed khata refuses the new advance after other parts of the form have changed as well. The
// old name must still be there, or half an edit would stay.
TEST_F(KhataEdit, RefusedAdvanceUndoesTheWholeEdit) {
  const QString id = made(KhataKind::Credit, "50", "30");
  run("UPDATE khatas SET status = 'closed' WHERE id = ?", id);
  KhataForm f = form(KhataKind::Credit);
  f.name = QStringLiteral("Renamed");
  f.lines = {line("Fridge", "2", "60")};
  f.totalText = QStringLiteral("120");
  f.advanceText = QStringLiteral("40");
  EXPECT_EQ(updateKhataFromForm(repos(), f, loaded(id), owner, {}, true), UpdateOutcome::KhataClosed);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT name FROM khatas WHERE id = ?", id), "Khata");
}

// The khata had no advance, so 40 asks for a new received entry. An update reports the missing
// wallet as its outcome, where a create throws.
TEST_F(KhataEdit, CashChoiceWithoutAWalletUndoesTheEdit) {
  const QString id = made(KhataKind::Credit, "50", "");
  KhataForm f = form(KhataKind::Credit);
  f.name = QStringLiteral("Renamed");
  f.lines = {line("Fridge", "2", "50")};
  f.totalText = QStringLiteral("100");
  f.advanceText = QStringLiteral("40");
  const auto noCash = [](qint64) { return ResolvedLegs{std::nullopt, std::nullopt, true}; };
  EXPECT_EQ(updateKhataFromForm(repos(), f, loaded(id), owner, noCash, true), UpdateOutcome::CashWalletMissing);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT name FROM khatas WHERE id = ?", id), "Khata");
  EXPECT_EQ(live("type = 'received'", id), 0);
}

// Follows one khata from its number check to edits that must leave its amounts alone.
TEST_F(KhataEdit, NumbersAndLockedItemName) {
  const QString id = made(KhataKind::Credit, "50", "");
  run("UPDATE khatas SET khata_no = 7, khata_no_prefix = 'INV-' WHERE id = ?", id);
  run("UPDATE khatas SET khata_no = 8, khata_no_prefix = 'INV-' WHERE id = 'k1'");
  const LoadedKhata l = loaded(id);
  // Text without digits gives a prefix and no number.
  EXPECT_FALSE(editNumberFor(*db, "biz", "inv-", l).number);
  EXPECT_EQ(editNumberFor(*db, "biz", "ABC", l).prefix, "ABC");
  KhataForm f = form(KhataKind::Credit);
  f.khataNoText = QStringLiteral("INV-8");
  // INV-8 belongs to k1 and is refused. INV-7 is this khata's own number, which must not count as
  // taken, or saving without changing it would fail.
  EXPECT_EQ(checkUpdate(*db, f, l, owner, kToday), FormRefusal::NumberTaken);
  f.khataNoText = QStringLiteral("INV-7");
  EXPECT_EQ(checkUpdate(*db, f, l, owner, kToday), FormRefusal::None);
  // The right to add khatas is not enough to edit one.
  EXPECT_EQ(checkUpdate(*db, f, l, GrantedPermissions({perm::addKhata}), kToday), FormRefusal::NoPermission);
  // A later payment locks the amounts: only the item's name changes, whether the form
  // showed the lock or the payment was recorded after the form loaded.
  received(id, 1000, QDate(2024, 3, 6));
  LoadedKhata locked = l;
  locked.amountsLocked = true;
  f.itemNameText = QStringLiteral("Freezer");
  // Amounts that would show in the entries if the lock were passed over.
  f.totalText = QStringLiteral("999");
  f.advanceText = QStringLiteral("900");
  // A payment made on the opening day on another device after the form read the khata
  // stands where an advance would: the edit leaves it, and the sale, as they are.
  {
    const QString sameDay = made(KhataKind::Credit, "50", "");
    LoadedKhata before = loaded(sameDay);
    // The ids are taken before the payment arrives. An entry that now stands as the advance but is
    // not among them is one the form never showed.
    before.openingIds = openingIdsOf(openingEntriesOf(*db, sameDay));
    received(sameDay, 2000, QDate(2024, 3, 5));
    EXPECT_EQ(updateKhataFromForm(repos(), f, before, owner, {}, true), UpdateOutcome::Written);
    EXPECT_EQ(live("type = 'received' AND amount_paisa = 2000", sameDay), 1);
    // The sale keeps its 2 × 50 and does not take the 999 typed in the form.
    EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000", sameDay), 1);
  }
  // The first carries the lock flag; the second does not, so the update has to find the later
  // payment in the database itself.
  for (const LoadedKhata& shown : {locked, l}) {
    SCOPED_TRACE(shown.amountsLocked ? "locked on the form" : "paid after the form loaded");
    EXPECT_EQ(updateKhataFromForm(repos(), f, shown, owner, {}, true), UpdateOutcome::Written);
    // The new name is joined to the suffix the form loaded, " ×2", so the quantity stays in the
    // note.
    EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000 AND note = 'Freezer ×2'", id), 1);
    EXPECT_EQ(live("type = 'received' AND amount_paisa = 1000", id), 1);
    // Still one received entry: the typed advance of 900 was not added beside the payment of
    // 1,000.
    EXPECT_EQ(live("type = 'received'", id), 1);
  }
}

// ---- closing, reopening, discounts ----

class Settle : public KhataFixture {};

// Reopening undoes the discount written by the close, but not the money received nor a discount
// given earlier.
TEST_F(Settle, DiscountCloseAndReopenTakeBackOnlyTheClosesEntries) {
  add(entry("gave", 150000));
  auto s = settlement();
  // A discount given while the khata ran.
  const auto early = s.discountRunning({"owner", 1000, "dev1", 150000, "k1", "  "});
  ASSERT_TRUE(early);
  EXPECT_EQ(count("SELECT note IS NULL FROM entries WHERE id = ?", *early), 1);
  // Close: 100,000 received, 49,000 as discount.
  const auto disc = s.closeWithDiscount({"owner", "dev1", "k1", QList<WalletLeg>{{"cash", 100000}}, 100000,
                                         QStringLiteral("cash"), 149000});
  ASSERT_TRUE(disc);
  EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", *disc), 49000);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT close_reason FROM khatas WHERE id = 'k1'"), "discount");
  EXPECT_EQ(khataBalance(), 0);
  // The close record names the entry this close wrote; the earlier discount is not in it and so
  // outlives the reopening.
  EXPECT_EQ(s.lastCloseRecord("k1")->markerIds, QStringList{*disc});
  ASSERT_TRUE(s.reopen("owner", false, "k1"));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM khatas WHERE id = 'k1'"), "active");
  EXPECT_EQ(count("SELECT deleted_at IS NOT NULL FROM entries WHERE id = ?", *disc), 1);
  EXPECT_EQ(count("SELECT deleted_at IS NULL FROM entries WHERE id = ?", *early), 1);
  // 150,000 less the early 1,000 and the 100,000 received; the 49,000 is owed again.
  EXPECT_EQ(khataBalance(), 49000);
}

TEST_F(Settle, PaidAllAndZeroBalance) {
  add(entry("gave", 150000));
  auto s = settlement();
  // The money covers the whole balance, so no discount entry is made and the result is empty. That
  // is success, not a refusal: the close reason is "paid".
  EXPECT_FALSE(s.closeWithDiscount({"owner", "dev1", "k1", std::nullopt, 150000, QStringLiteral("cash"), 150000}));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT close_reason FROM khatas WHERE id = 'k1'"), "paid");
  EXPECT_EQ(live("settlement IS NOT NULL", "k1"), 0);
  ASSERT_TRUE(s.reopen("owner", true, "k1"));
  // The payment survives the reopening, so the balance is still 0 and the khata can be closed as
  // paid at once.
  EXPECT_EQ(khataBalance(), 0);
  EXPECT_TRUE(s.closeAsPaid("owner", "k1"));
  add(entry("gave", 10));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE status = 'closed'"), 1);
}

// A loss is written twice, as an entry that settles the khata and as an expense, and reopening has
// to take back both.
TEST_F(Settle, LossWithAndWithoutExpenseRights) {
  add(entry("gave", 700));
  auto s = settlement();
  const auto loss = s.closeAsLoss({"owner", true, "dev1", "k1", "Ali", 700});
  ASSERT_TRUE(loss);
  // The expense's id is derived from the loss entry's id, so the pair can be matched without a
  // separate link.
  const QString expenseId = khataLossExpenseIdFor(*loss);
  EXPECT_EQ(count("SELECT amount_paisa FROM expenses WHERE id = ? AND deleted_at IS NULL", expenseId), 700);
  // The note joins the customer's name and the khata's name.
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT note FROM expenses WHERE id = ?", expenseId), "Ali · Khata");
  EXPECT_EQ(s.lastCloseRecord("k1")->expenseIds, QStringList{expenseId});
  // The flag is false here and the close wrote an expense, so the reopening is refused and the
  // khata stays closed, rather than coming back with its expense left standing.
  EXPECT_FALSE(s.reopen("clerk", false, "k1"));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM khatas WHERE id = 'k1'"), "closed");
  EXPECT_TRUE(s.reopen("owner", true, "k1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE id = ? AND deleted_at IS NULL", expenseId), 0);
  // With the loss entry gone, the full 700 is owed again.
  EXPECT_EQ(khataBalance(), 700);
}

// A caller passes the balance it showed the user, and a settlement is refused when the khata no
// longer stands there. Otherwise the user would write off an amount they never saw.
TEST_F(Settle, ChangedBalanceIsNeverSettledBlindly) {
  add(entry("gave", 50000));
  auto s = settlement();
  received("k1", 10000, QDate(2024, 3, 5));  // from another device, while the sheet showed 500
  try {
    s.discountRunning({"owner", 5000, "dev1", 50000, "k1", "x"});
    FAIL() << "no refusal";
  } catch (const KhataBalanceChanged& e) {
    // The exception carries the balance as it is now, 50,000 − 10,000, so the caller can show it
    // and ask again.
    EXPECT_EQ(e.balancePaisa, 40000);
  }
  EXPECT_THROW(s.closeAsLoss({"owner", false, "dev1", "k1", "Ali", 50000}), KhataBalanceChanged);
  // Closing as paid takes no shown balance; it needs the khata to stand at 0, and 40,000 is still
  // owed.
  EXPECT_THROW(s.closeAsPaid("owner", "k1"), KhataBalanceChanged);
  // None of the three refusals left a settlement entry behind.
  EXPECT_EQ(live("settlement IS NOT NULL", "k1"), 0);
  // The shown balance now matches, so the whole 40,000 may be given as discount. A running
  // discount does not close the khata even when it brings the balance to 0.
  EXPECT_TRUE(s.discountRunning({"owner", 40000, "dev1", 40000, "k1", "x"}));
  EXPECT_EQ(khataBalance(), 0);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM khatas WHERE id = 'k1'"), "active");
  // A closed khata takes no discount: nothing written, and the caller is told.
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  // The shown balance of 0 is right, so it is the closed status that refuses, with an empty result
  // and no exception.
  EXPECT_FALSE(s.discountRunning({"owner", 1, "dev1", 0, "k1", ""}));
}

}  // namespace
}  // namespace qirvane::test
