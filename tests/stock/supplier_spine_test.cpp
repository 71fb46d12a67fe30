// Payments edits, balance corrections with their opening shifts, the supplier cascade
// with its distinct stamp, and reminders to self.
#include "stock_fixture.h"

#include "core/db/queries/phase1_queries.h"

#include "db/tables/business_members.h"

namespace qirvane {
namespace {

// Drives the supplier side of the repository with bills, payments, corrections and reminders for
// one supplier, S, and reads the outcome back both through the repository and by direct SQL. A
// bill raises what is owed, a payment lowers it, and a correction moves the account's opening
// figure so that the balance lands on a wanted amount. Payments also hold wallet rows, which are
// followed by id to see whether an edit replaced them. The trash tests rest on one shared time
// stamp that ties the rows of a cascade together, so a restore can tell them from rows trashed on
// their own.
class SupplierSpineTest : public test::StockFixture {
 protected:
  // Buys one piece of P at the full amount, so each bill adds its amount to what S is owed and
  // also puts one piece in stock. The cascade test relies on both effects. Returns the id of the
  // new bill.
  QString bill(qint64 amount) {
    NewPurchase p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.amountPaisa = amount;
    PurchaseLine l;
    l.productId = QString("P");
    l.itemName = "Item";
    l.qty = 1;
    l.ratePaisa = amount;
    p.lines = {l};
    p.date = clockNow();
    p.supplierPartyId = QString("S");
    return repo->addPurchase(p).value();
  }
  // The legs say which wallets the money leaves and how much from each; here callers pass legs
  // that add up to the amount. Returns the payment's id, which is also the source_id of its wallet
  // rows.
  QString pay(qint64 amount, QList<WalletLeg> legs) {
    NewPayment p;
    p.actorUserId = "u";
    p.amountPaisa = amount;
    p.businessId = "biz";
    p.legs = legs;
    p.date = clockNow();
    p.supplierPartyId = QString("S");
    return repo->addPayment(p).value();
  }
  db::SupplierAccount account() { return repo->accountOf("biz", "S").value(); }
  // Gives the payment's wallet rows that are not in the trash, in id order so that two readings
  // can be compared as lists. A leg that was trashed and written again has a new id, so a
  // replacement shows even when wallet and amount are the same.
  QStringList liveLegIds(const QString& paymentId) {
    return query::queryMapped<QString>(db->connection(),
                                       "SELECT id FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL ORDER BY id",
                                       [](const sqlite::Statement& s) { return s.text(0); }, paymentId);
  }
};

TEST_F(SupplierSpineTest, CorrectionsShiftTheOpening) {
  ASSERT_TRUE(repo->setOpening("u", "biz", 1000, "S"));
  bill(7000);
  ASSERT_EQ(account().owedPaisa(), 8000);
  // The last argument is the balance wanted, not the change. With 8000 owed and 5000 wanted the
  // delta is 5000 - 8000 = -3000, and the opening goes from 1000 to 1000 - 3000 = -2000.
  const auto id = repo->addCorrection("u", "biz", clockNow(), std::nullopt, "S", 5000);
  ASSERT_TRUE(id);
  EXPECT_EQ(account().openingOwedPaisa(), -2000);
  EXPECT_EQ(account().owedPaisa(), 5000);
  EXPECT_EQ(count("SELECT was_paisa FROM supplier_corrections"), 8000);
  EXPECT_EQ(count("SELECT delta_paisa FROM supplier_corrections"), -3000);
  // An edit measures from the balance stored at the first writing, not from today's 5000: was
  // stays 8000, the delta becomes 6000 - 8000 = -2000, and the opening becomes 1000 - 2000 =
  // -1000.
  ASSERT_TRUE(repo->editCorrection(*id, "u", clockNow(), std::nullopt, 6000));
  EXPECT_EQ(account().openingOwedPaisa(), -1000);
  EXPECT_EQ(count("SELECT was_paisa FROM supplier_corrections"), 8000);
  EXPECT_EQ(count("SELECT delta_paisa FROM supplier_corrections"), -2000);
  // Trashing takes the delta back out of the opening, -1000 + 2000 = 1000. A second call must be
  // refused, or the same delta would be taken out twice.
  ASSERT_TRUE(repo->trashCorrection(*id, "u"));
  EXPECT_EQ(account().openingOwedPaisa(), 1000);
  EXPECT_FALSE(repo->trashCorrection(*id, "u"));
}

TEST_F(SupplierSpineTest, PaymentEditsTouchLegsOnlyWhenMoneyMoves) {
  const QString id = pay(1000, {{"W1", 1000}});
  const QStringList legs = liveLegIds(id);
  SupplierRepo::PaymentEdit e;
  e.paymentId = id;
  e.actorUserId = "u";
  e.amountPaisa = 1000;
  e.direction = "out";
  e.note = QString("only the note");
  e.date = clockNow().addSecs(60);  // same day
  e.walletId = QString("W1");
  ASSERT_TRUE(repo->editPayment(e));
  // Amount, direction, wallet and day are as before, so the same leg ids must still be live; the
  // note and the time within the day are not reasons to rewrite money rows.
  EXPECT_EQ(liveLegIds(id), legs);
  e.date = clockNow().addDays(2);
  ASSERT_TRUE(repo->editPayment(e));
  // A move to another day does rewrite the leg: the id differs, yet one live leg remains, so the
  // old row was retired and not left beside the new one.
  EXPECT_NE(liveLegIds(id), legs);
  EXPECT_EQ(liveLegIds(id).size(), 1);
  e.legs = QList<WalletLeg>{{"W1", 700}, {"W2", 300}};
  ASSERT_TRUE(repo->editPayment(e));
  // The single leg is replaced by two, 700 from W1 and 300 from W2. How the money is split does
  // not touch the supplier's side, which stays at -1000, paid in advance with no bill.
  EXPECT_EQ(liveLegIds(id).size(), 2);
  EXPECT_EQ(balanceOf("W2"), -300);
  EXPECT_EQ(account().owedPaisa(), -1000);
}

// Moving a payment back to an account that went to the trash meanwhile: a screen's
// edit is refused, the approval undo puts the payment back without an account.
TEST_F(SupplierSpineTest, PuttingAPaymentBackOnATrashedAccount) {
  // dropUnusableWallet is the switch under test. Without it an edit that names a trashed wallet is
  // refused whole; with it the edit is written, but with no wallet and no legs.
  const struct {
    const char* name;
    bool dropUnusableWallet;
    bool written;
  } cases[] = {{"a screen's edit is refused", false, false}, {"the undo leaves the account off", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before left W1 in the trash, so the wallets are brought back first; the payment
    // below needs W1 live.
    db->connection().run("UPDATE wallets SET deleted_at = NULL, deleted_by = NULL");
    const QString id = pay(1000, {{"W1", 1000}});
    SupplierRepo::PaymentEdit e;
    e.paymentId = id;
    e.actorUserId = "u";
    e.amountPaisa = 1000;
    e.direction = "out";
    e.date = clockNow();
    e.walletId = QString("W2");
    // Moves the money from W1 to W2, so that W2 is the state a refused edit has to leave in place.
    ASSERT_TRUE(repo->editPayment(e));
    // Taken before the attempt, because the balance must come out the same whether the edit is
    // refused or written.
    const qint64 owed = account().owedPaisa();
    // W1 holds no live money now and is trashed.
    db->connection().run("UPDATE wallets SET deleted_at = 1, deleted_by = 'u' WHERE id = 'W1'");
    e.walletId = QString("W1");
    e.legs = QList<WalletLeg>{{"W1", 1000}};
    e.dropUnusableWallet = c.dropUnusableWallet;
    EXPECT_EQ(repo->editPayment(e), c.written);
    const auto row = Phase1Queries(*db).getSupplierPayment(id).value();
    // Written: no wallet on the row and no live leg. Refused: still W2 with its one leg. In
    // neither case may a live leg land on the trashed W1.
    EXPECT_EQ(row.walletId(), c.written ? std::nullopt : std::optional<QString>("W2"));
    EXPECT_EQ(liveLegIds(id).size(), c.written ? 0 : 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND wallet_id = 'W1' "
                    "AND deleted_at IS NULL", id), 0);
    EXPECT_EQ(account().owedPaisa(), owed) << "the supplier's account is paid either way";
    // Clears the round's payment away, so the next round starts from the same balance and W2 ends
    // at 0.
    repo->trashPayment(id, "u", false);
  }
  EXPECT_EQ(balanceOf("W2"), 0);
}

TEST_F(SupplierSpineTest, CascadeTrashesAndRestoresTheSpine) {
  const QString alone = bill(500);
  const QString kept = bill(2000);
  const QString payment = pay(800, {{"W1", 800}});
  repo->addCorrection("u", "biz", clockNow(), std::nullopt, "S", 1000);
  ASSERT_TRUE(repo->trashPurchase(alone, "u"));
  const qint64 billStamp = count("SELECT deleted_at FROM supplier_purchases WHERE id = ?", alone);
  const QDateTime stamp = repo->distinctCascadeStamp("S", clockNow());
  // The stamp asked for is the current second, but a bill of S already carries it as its own trash
  // time. Sharing it would make the later restore bring that bill back too, so the stamp moves on
  // by one second.
  EXPECT_EQ(toUnixSeconds(stamp), billStamp + 1) << "the bill trashed alone took this second";
  // The last argument chooses the direction: true trashes the live rows under the stamp, false
  // restores the rows that carry exactly that stamp.
  db->asOneAction([&] { repo->cascadeSpine("S", "u", stamp, true); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_purchases WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_corrections WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(cached("P"), 0);
  EXPECT_TRUE(account().deletedAt());
  step(3);
  db->asOneAction([&] { repo->cascadeSpine("S", "u", stamp, false); });
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPurchase(kept)->deletedAt());
  EXPECT_TRUE(Phase1Queries(*db).getSupplierPurchase(alone)->deletedAt()) << "trashed alone, stays trashed";
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPayment(payment)->deletedAt());
  EXPECT_EQ(liveLegIds(payment).size(), 1);
  // One piece, from the kept bill; the bill trashed alone keeps its piece out of stock.
  EXPECT_EQ(cached("P"), 1);
  EXPECT_FALSE(account().deletedAt());
  // Before the correction 500 + 2000 - 800 = 1700 was owed, so correcting to 1000 shifted the
  // opening by -700. Now -700 + 2000 - 800 = 500.
  EXPECT_EQ(account().owedPaisa(), 1000 - 500) << "the correction stays; the bill trashed alone does not count";
}

TEST_F(SupplierSpineTest, SelfReminders) {
  // The label is trimmed first. If it already holds the supplier's name it is kept as it is,
  // otherwise the name is added after a dash, and a blank label becomes the name alone.
  const struct {
    const char* label;
    const char* note;
  } cases[] = {{"Call back", "Call back \u2014 Saleem"}, {"  Pay Saleem  ", "Pay Saleem"}, {"   ", "Saleem"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(repo->addSelfReminder("u", "biz", QString::fromUtf8(c.label), "S", clockNow()));
    // Taking the highest id as the newest note relies on ids that rise with each insert.
    EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT note FROM reminders ORDER BY id DESC LIMIT 1"),
              QString::fromUtf8(c.note));
  }
  // A member writes one only with the right given as the text "true", and only while
  // active; the owner always may.
  const struct {
    const char* user;
    const char* role;
    const char* permissions;
    bool active;
    bool allowed;
  } members[] = {{"staff", "staff", R"({"send_reminders":"false"})", true, false},
                 {"clerk", "staff", R"({"send_reminders":"true"})", true, true},
                 {"gone", "staff", R"({"send_reminders":"true"})", false, false},
                 {"flag", "staff", R"({"send_reminders":true})", true, false},
                 {"list", "staff", "[]", true, false},
                 {"boss", "owner", "{}", false, true}};
  for (const auto& c : members) {
    db::BusinessMembersCompanion m;
    m.createdAt = clockNow();
    m.updatedAt = clockNow();
    m.permissionsJson = QString::fromUtf8(c.permissions);
    m.isActive = c.active;
    rows::insert<db::BusinessMembersTable>(
        db->connection(), db::BusinessMembersCompanion::insert(QString("M-") + c.user, "biz", c.user, c.role, m));
    EXPECT_EQ(repo->addSelfReminder(c.user, "biz", "x", "S", clockNow()), c.allowed) << c.user;
  }
  // The supplier belongs to biz, so the same user is refused when another business is named.
  EXPECT_FALSE(repo->addSelfReminder("u", "other", "x", "S", clockNow()));
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S'");
  EXPECT_FALSE(repo->addSelfReminder("u", "biz", "x", "S", clockNow())) << "a supplier in the trash";
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A party trash that stamps the party and runs the supplier cascade, as the party
// repository does.
class CascadingPartyTrash : public PartyTrash {
 public:
  // Keeps references to both objects, so they must outlive this one.
  CascadingPartyTrash(AppDb& db, SupplierRepo& repo) : db_(db), repo_(repo) {}
  // The stamp is chosen before the action starts and written to the party and its rows alike;
  // restoreFromTrash later finds the rows by reading it off the party.
  void moveToTrash(const QString& partyId, const QString& actor) override {
    const QDateTime stamp = repo_.distinctCascadeStamp(partyId, qirvane::now());
    db_.asOneAction([&] {
      db_.connection().run("UPDATE parties SET deleted_at = ? WHERE id = ?", toUnixSeconds(stamp), partyId);
      repo_.cascadeSpine(partyId, actor, stamp, true);
    });
  }
  void restoreFromTrash(const QString& partyId, const QString& actor) override {
    // Read before the party's deleted_at is cleared below. In the other order the stamp would be
    // gone and the cascade could not tell which rows to bring back.
    const qint64 stamp = query::scalar<qint64>(db_.connection(), "SELECT deleted_at FROM parties WHERE id = ?", partyId);
    db_.asOneAction([&] {
      db_.connection().run("UPDATE parties SET deleted_at = NULL WHERE id = ?", partyId);
      repo_.cascadeSpine(partyId, actor, fromUnixSeconds(stamp), false);
    });
  }

 private:
  AppDb& db_;
  SupplierRepo& repo_;
};

TEST_F(SupplierSpineTest, SupplierPersonToTrashAndBack) {
  CascadingPartyTrash parties(*db, *repo);
  const QString id = bill(900);
  // A live supplier cannot be restored and, further down, a trashed one cannot be trashed again; a
  // second trash would put a new stamp on the party while its rows kept the first.
  EXPECT_FALSE(repo->restoreSupplierPerson("S", "u", parties)) << "live";
  ASSERT_TRUE(repo->trashSupplierPerson("S", "u", parties));
  EXPECT_TRUE(Phase1Queries(*db).getSupplierPurchase(id)->deletedAt());
  EXPECT_FALSE(repo->trashSupplierPerson("S", "u", parties)) << "already trashed";
  ASSERT_TRUE(repo->restoreSupplierPerson("S", "u", parties));
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPurchase(id)->deletedAt());
  EXPECT_EQ(account().owedPaisa(), 900);
}

}  // namespace
}  // namespace qirvane
