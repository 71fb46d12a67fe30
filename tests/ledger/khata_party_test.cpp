// Khatas and parties: numbering and the permissions the repository checks, closing,
// trash and restore with the wallet legs of their entries, applied once each.
#include "ledger_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Tests khatas and parties through KhataRepo and PartyRepo: numbering, permissions, and above all
// what trash and restore do to balances. The tests follow money through the entries, their wallet
// legs, and the totals kept on parties, wallets and the business, and then repeat a call to show
// that it is not applied twice. The fixture's clock gives the trash stamps, and the Parties tests
// move it between steps because a shared stamp is how khatas trashed with their customer are told
// from those trashed earlier. Outbox counts taken before a repeated call show whether it queued
// anything.
class Khatas : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    khatas = std::make_unique<KhataRepo>(*db, ports);
  }
  CreateKhataArgs create() {
    CreateKhataArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.businessId = QStringLiteral("biz");
    a.openedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    a.partyId = QStringLiteral("p1");
    return a;
  }
  // Copies the current values, because an update takes the whole set and an empty due date would
  // clear the stored one. A test then changes one field, so a refusal can only come from that
  // field. The number is left unset, which keeps it.
  KhataDetails details(const db::Khata& k) {
    KhataDetails d;
    d.actorUserId = QStringLiteral("staff");
    d.name = k.name();
    d.openedAt = k.openedAt();
    d.dueDate = k.dueDate();
    d.description = k.description();
    return d;
  }
  OwnerPermissions owner;
  // May add entries but has neither the right to add khatas nor the right to edit them.
  GrantedPermissions clerk{{perm::addEntry}};
  std::unique_ptr<KhataRepo> khatas;
};

TEST_F(Khatas, CreateTakesTheNextFreeNumberAndNeedsAddKhata) {
  // A trashed khata without a prefix that holds number 8, one above the fixture's khata number 7.
  run("INSERT INTO khatas (id, business_id, party_id, khata_no, deleted_at, created_at, updated_at) "
      "VALUES ('kt', 'biz', 'p1', 8, 5, 10, 0)");
  auto a = create();
  a.gateApproval = true;
  a.prefix = QStringLiteral("A");
  EXPECT_EQ(khatas->createKhata(clerk, a).result, LedgerResult::NoPermission);
  // The fixture's khata and the trashed one; the refused call added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), 2);
  const CreateKhataResult r = khatas->createKhata(owner, a);
  ASSERT_EQ(r.result, LedgerResult::Written);
  // Numbers are counted for each prefix separately, so the first khata under "A" gets 1 although 7
  // and 8 are taken without a prefix.
  EXPECT_EQ(count("SELECT khata_no FROM khatas WHERE id = ?", *r.id), 1) << "another series";
  a.prefix.reset();
  const CreateKhataResult plain = khatas->createKhata(owner, a);
  EXPECT_EQ(count("SELECT khata_no FROM khatas WHERE id = ?", *plain.id), 9) << "after 8, trashed but taken";
  EXPECT_EQ(count("SELECT entries_local_complete FROM khatas WHERE id = ?", *plain.id), 1);
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Added khata #9"));
}

TEST_F(Khatas, NumberDatesAndCustomerNeedEditKhata) {
  const db::Khata k = *Phase1Queries(*db).getKhata("k1");
  auto d = details(k);
  d.name = QStringLiteral("Renamed");
  EXPECT_EQ(khatas->updateDetails(clerk, "k1", d), LedgerResult::Written) << "a name is not guarded";
  auto n = details(k);
  // The number and the due date are each changed alone, so each is shown to need the permission by
  // itself.
  n.khataNo = 99;
  EXPECT_EQ(khatas->updateDetails(clerk, "k1", n), LedgerResult::NoPermission);
  auto due = details(k);
  due.dueDate = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
  EXPECT_EQ(khatas->updateDetails(clerk, "k1", due), LedgerResult::NoPermission);
  EXPECT_EQ(count("SELECT khata_no FROM khatas WHERE id = 'k1'"), 7);
  party("p2", "Bilal");
  EXPECT_EQ(khatas->reassignParty(clerk, "k1", "p2", "staff"), LedgerResult::NoPermission);
  // The very details the clerk was refused are accepted from the owner, so the refusal was about
  // the permission and not about the number 99.
  EXPECT_EQ(khatas->updateDetails(owner, "k1", n), LedgerResult::Written);
  EXPECT_EQ(count("SELECT khata_no FROM khatas WHERE id = 'k1'"), 99);
}

TEST_F(Khatas, ReassignMovesTheBalanceBetweenParties) {
  add(entry("gave", 600));
  party("p2", "Bilal");
  EXPECT_EQ(khatas->reassignParty(owner, "k1", "p2", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p1'"), 0);
  EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p2'"), 600);
  // Assigning the khata to the customer it already has still answers Written but queues nothing,
  // so Written does not prove that a row changed.
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  EXPECT_EQ(khatas->reassignParty(owner, "k1", "p2", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows);
}

TEST_F(Khatas, ClosingTwiceWithTheSameReasonWritesNothing) {
  EXPECT_EQ(khatas->setClosed("k1", "owner", true, QStringLiteral("paid")), LedgerResult::Written);
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  EXPECT_EQ(khatas->setClosed("k1", "owner", true, QStringLiteral("paid")), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows);
  // Two successful calls but one approval offer: the repeat is dropped before anything is offered
  // or queued.
  EXPECT_EQ(approvals.offers.size(), 1);
  EXPECT_EQ(khatas->setClosed("k1", "owner", false), LedgerResult::Written);
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Reopened khata #7"));
  // Reopening clears the reason along with the closing time, so an old "paid" does not stay on an
  // open khata.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = 'k1' AND closed_at IS NULL AND close_reason IS NULL"), 1);
}

TEST_F(Khatas, TrashTakesTheLegsOutOnceAndRestoreBringsThemBack) {
  const QString id = add(entry("received", 500, QList<WalletLeg>{{"cash", 500}}));
  ASSERT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p1'"), -500);
  // The entry is taken out through its khata: its own row stays live while its leg goes, which
  // brings the wallet from 500 and the customer from -500 back to 0.
  EXPECT_EQ(khatas->moveToTrash("k1", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NULL", id), 1) << "entries stay live";
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(walletBalance("cash"), 0);
  EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p1'"), 0);
  const qint64 stamp = count("SELECT deleted_at FROM khatas WHERE id = 'k1'");
  // Stamps are kept in seconds, so without this minute a second stamp could equal the first and go
  // unnoticed.
  clock.advance(60'000);
  EXPECT_EQ(khatas->moveToTrash("k1", "owner"), LedgerResult::AlreadyTrashed);
  EXPECT_EQ(count("SELECT deleted_at FROM khatas WHERE id = 'k1'"), stamp);
  EXPECT_EQ(khatas->restoreFromTrash("k1", "owner"), LedgerResult::Written);
  EXPECT_EQ(liveLegs(id), 1);
  EXPECT_EQ(walletBalance("cash"), 500);
  EXPECT_EQ(khatas->restoreFromTrash("k1", "owner"), LedgerResult::NotTrashed);
  // One log for the trash and one for the restore; the two repeated calls that were turned down
  // log nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'khatas'"), 2);
}

TEST_F(Khatas, FieldValuesAndPrivateNote) {
  run("INSERT INTO custom_field_defs (id, business_id, scope, label, type, created_at, updated_at) VALUES "
      "('A', 'biz', 'khata', 'A', 'text', 0, 0), ('B', 'biz', 'khata', 'B', 'text', 0, 0)");
  khatas->saveKhataFieldValues("owner", "biz", "k1", {{"A", "1"}, {"B", "x"}});
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  khatas->saveKhataFieldValues("owner", "biz", "k1", {{"A", "1"}, {"B", "x"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows) << "the same values queue nothing";
  // Another device wrote its own value of A before this one did: removing A takes both.
  run("INSERT INTO custom_field_values (id, business_id, def_id, khata_id, value, created_at, updated_at) "
      "VALUES ('older-a', 'biz', 'A', 'k1', '0', 1, 1)");
  // No values are passed, yet B keeps its own: a field left out is not touched, and only those in
  // the last list are removed.
  khatas->saveKhataFieldValues("owner", "biz", "k1", {}, {"A"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE def_id = 'A' AND deleted_at IS NULL"), 0);
  // The note is trimmed before it is stored, and passing none removes it, so reading it back gives
  // no note rather than a blank one.
  khatas->setPrivateNote("biz", "k1", "owner", QStringLiteral(" note "));
  EXPECT_EQ(khatas->privateNote("k1")->note(), QStringLiteral("note"));
  khatas->setPrivateNote("biz", "k1", "owner", std::nullopt);
  EXPECT_FALSE(khatas->privateNote("k1").has_value());
}

class Parties : public test::LedgerFixture {};

TEST_F(Parties, CreateAndEditReplacePhonesAndKeepEqualValues) {
  PartyRepo repo(*db, ports);
  PartyFields f;
  f.name = QStringLiteral("Sana");
  f.phones = {{"0300", std::nullopt}, {"0301", QStringLiteral("home")}};
  // d2 holds only blanks and is treated as not filled in, so just one value row is written for
  // this party.
  f.customValues = {{"d1", "x"}, {"d2", "  "}};
  run("INSERT INTO custom_field_defs (id, business_id, scope, label, type, created_at, updated_at) VALUES "
      "('d1', 'biz', 'customer', 'd1', 'text', 0, 0), ('d2', 'biz', 'customer', 'd2', 'text', 0, 0)");
  const QString id = repo.createParty("owner", "biz", "guarantor", f, /*gateApproval=*/true);
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Added guarantor Sana"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_phones WHERE party_id = ?", id), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE party_id = ?", id), 1);
  const qint64 values = outbox("custom_field_values");
  f.phones = {{"0302", std::nullopt}};
  EXPECT_EQ(repo.updateParty("owner", id, f), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_phones WHERE party_id = ? AND deleted_at IS NULL", id), 1);
  // Phones are replaced and not merged: the two old rows stay as trashed rows beside the one new
  // live row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_phones WHERE party_id = ?", id), 3);
  // The same custom values were sent with the edit, and equal values queue nothing.
  EXPECT_EQ(outbox("custom_field_values"), values);
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Edited customer Sana"));
}

TEST_F(Parties, TrashCascadesOnceAndRestoreBringsBackTheKhatasItTook) {
  PartyRepo repo(*db, ports);
  khata("k2", "p1", 8);
  // Giving 900 from the cash wallet leaves it at -900 and raises both the customer's balance and
  // the business's lena_paisa to 900.
  add(entry("gave", 900, QList<WalletLeg>{{"cash", 900}}));
  ASSERT_EQ(KhataRepo(*db, ports).moveToTrash("k2", "owner"), LedgerResult::Written);  // trashed on its own first
  ASSERT_EQ(count("SELECT lena_paisa FROM businesses WHERE id = 'biz'"), 900);

  EXPECT_EQ(repo.moveToTrash("p1", "owner"), LedgerResult::Written);
  const qint64 stamp = count("SELECT deleted_at FROM parties WHERE id = 'p1'");
  // The cascade gives the khata the customer's own stamp, which ties the two together for the
  // restore.
  EXPECT_EQ(count("SELECT deleted_at FROM khatas WHERE id = 'k1'"), stamp);
  EXPECT_EQ(count("SELECT lena_paisa FROM businesses WHERE id = 'biz'"), 0);
  EXPECT_EQ(walletBalance("cash"), 0);

  // Moves past the second of the first stamp, so that a repeated cascade would show.
  clock.advance(60'000);
  EXPECT_EQ(repo.moveToTrash("p1", "owner"), LedgerResult::AlreadyTrashed);
  EXPECT_EQ(count("SELECT deleted_at FROM parties WHERE id = 'p1'"), stamp) << "no re-stamp";

  EXPECT_EQ(repo.restoreFromTrash("p1", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE party_id = 'p1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT deleted_at IS NULL FROM khatas WHERE id = 'k1'"), 1) << "k2 went to the trash on its own";
  EXPECT_EQ(count("SELECT lena_paisa FROM businesses WHERE id = 'biz'"), 900);
  EXPECT_EQ(walletBalance("cash"), -900);
  EXPECT_EQ(repo.restoreFromTrash("p1", "owner"), LedgerResult::NotTrashed);
  // The refused restore must not apply the legs again, which would take the wallet to -1800.
  EXPECT_EQ(walletBalance("cash"), -900);
  // k2 was left behind by the customer's restore but is not stuck: it can still be restored by
  // itself now that the customer is live.
  EXPECT_EQ(KhataRepo(*db, ports).restoreFromTrash("k2", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE party_id = 'p1' AND deleted_at IS NULL"), 2);
}

// Restoring a customer brings back the khatas trashed with him, not one the user had
// trashed on its own before: that one stays in the trash, out of every balance, until
// it is restored itself. Whether it went a day before, a second before or in the
// same second as the customer.
TEST_F(Parties, RestoreLeavesAKhataTrashedBeforeTheCustomerInTheTrash) {
  // The gaps are in milliseconds: a day, one second and none. The last is the hard case, because
  // stamps in whole seconds would be equal by themselves.
  const qint64 gaps[] = {86'400'000, 1'000, 0};
  int i = 0;
  for (const qint64 gap : gaps) {
    const QString p = u"pc%1"_s.arg(i), with = u"kw%1"_s.arg(i), earlier = u"ke%1"_s.arg(i);
    party(p, u"Customer %1"_s.arg(i));
    // Every round gets its own pair of numbers, 100 and 101, then 102 and 103, then 104 and 105,
    // so the rounds do not collide in the one business.
    khata(with, p, 100 + 2 * i);
    khata(earlier, p, 101 + 2 * i);
    ++i;
    // The two amounts differ so that a balance shows which khata is being counted: 500 for the one
    // trashed with the customer, 2000 for the one trashed before.
    for (const auto& [k, amount] : {std::pair{with, qint64(500)}, std::pair{earlier, qint64(2000)}}) {
      AddEntryArgs a = entry(u"gave"_s, amount, QList<WalletLeg>{{u"cash"_s, amount}});
      a.khataId = k;
      add(a);
    }
    // Taken after both gaves, so it already includes this round's -2500 as well as what earlier
    // rounds left.
    const qint64 cashBefore = walletBalance(u"cash"_s);
    ASSERT_EQ(KhataRepo(*db, ports).moveToTrash(earlier, u"owner"_s), LedgerResult::Written);
    clock.advance(gap);
    PartyRepo repo(*db, ports);
    ASSERT_EQ(repo.moveToTrash(p, u"owner"_s), LedgerResult::Written);
    // Must hold for the gap of 0 too. With equal stamps, the restore could not tell this khata
    // from the one that went with the customer.
    EXPECT_NE(count("SELECT deleted_at FROM khatas WHERE id = ?", earlier), count("SELECT deleted_at FROM parties WHERE id = ?", p))
        << "gap " << gap;
    clock.advance(60'000);

    EXPECT_EQ(repo.restoreFromTrash(p, u"owner"_s), LedgerResult::Written);
    EXPECT_EQ(count("SELECT deleted_at IS NULL FROM khatas WHERE id = ?", with), 1) << "gap " << gap;
    EXPECT_EQ(count("SELECT deleted_at IS NOT NULL FROM khatas WHERE id = ?", earlier), 1) << "gap " << gap;
    EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = ?", p), 500) << "gap " << gap;
    // Trashing both khatas puts 2500 back in the drawer, and restoring one takes 500 out again:
    // cashBefore + 2500 - 500.
    EXPECT_EQ(walletBalance(u"cash"_s), cashBefore + 2000) << "only the restored khata's gave is out of the drawer";

    EXPECT_EQ(KhataRepo(*db, ports).restoreFromTrash(earlier, u"owner"_s), LedgerResult::Written);
    // 500 + 2000: restoring the second khata by itself brings its amount back once, and the drawer
    // returns to where it was before the trash.
    EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = ?", p), 2500) << "gap " << gap;
    EXPECT_EQ(walletBalance(u"cash"_s), cashBefore);
  }
}

TEST_F(Parties, SupplierTrashUsesTheCascadeStamp) {
  run("UPDATE parties SET kind = 'supplier' WHERE id = 'p1'");
  QList<bool> cascaded;
  // The first function picks the stamp for the whole cascade, here three seconds after the start
  // so that it cannot be mistaken for the clock's own time. The second only records whether it was
  // called to trash or to restore.
  SupplierCascadePort port{[](const QString&, const QDateTime& start) { return start.addSecs(3); },
                           [&](const QString&, const QString&, const QDateTime&, bool trashing) { cascaded << trashing; }};
  PartyRepo repo(*db, ports, port);
  EXPECT_EQ(repo.moveToTrash("p1", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT deleted_at FROM parties WHERE id = 'p1'"), toUnixSeconds(now()) + 3);
  // The khata has to take the port's stamp as well; with the plain clock time it would no longer
  // match its supplier on restore.
  EXPECT_EQ(count("SELECT deleted_at FROM khatas WHERE id = 'k1'"), toUnixSeconds(now()) + 3);
  EXPECT_EQ(repo.restoreFromTrash("p1", "owner"), LedgerResult::Written);
  // The port is called once for each direction, trash first and then restore.
  EXPECT_EQ(cascaded, (QList<bool>{true, false}));
}

}  // namespace
}  // namespace qirvane
