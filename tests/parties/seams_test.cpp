// The services behind the party screens and the common controls, as the boot binds
// them: the customer login service, moving or copying a customer to another
// business, the local photo staging and the access checks.
#include <QDir>
#include <QImage>
#include <QTimeZone>
#include <QFile>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/auth/team_logins.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/repos/customer_transfer.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/entries.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/stored_image.h"
#include "features/parties/customer_detail_screen.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/party_support.h"
#include "parties/parties_fixture.h"
#include "support/await.h"
#include "support/fake_backend_client.h"

namespace qirvane {
namespace {

// Runs the call and returns the code of the AppError it throws, or an empty string when it throws
// nothing. Other exception types pass through and fail the test, so a wrong kind of error is not
// mistaken for a refusal.
QString seamsCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const AppError& e) {
    return e.code();
  }
  return {};
}

// ---- customer login ----

TEST(PartySeams, LoginCallsReachTheServiceAndRefusalsKeepTheirCode) {
  test::PartiesFixture f;
  test::FakeBackendClient backend;
  QList<Payload> bodies;
  QString refuse;
  // The fake backend records each request and answers from the variables above. They are captured
  // by reference, so setting refuse later changes the answer to the calls that follow.
  backend.setFunction(QStringLiteral("customer-auth"), [&](const Payload& body) {
    bodies << body;
    Payload reply;
    if (!refuse.isEmpty()) return reply.set("error", refuse);
    return reply.set("username", "ali.shop").set("password", "s3cret");
  });
  // The service holds a plain pointer to the backend, so the backend is declared first and
  // outlives the container.
  ProviderContainer container({customerLoginServiceProvider.overrideWithValue(std::make_shared<CustomerLoginService>(&backend))});
  bindCustomerLoginSeam(container);
  // This is a copy of the seam, so it has to be taken after the bind; one read earlier would not
  // have the service's functions.
  const CustomerLoginSeam seam = container.read(customerLoginSeamProvider);
  ASSERT_TRUE(seam.available());

  const CustomerLogin made = test::await(seam.create("b1", "Ali", "p1", "03001234567"));
  EXPECT_EQ(made.username, "ali.shop");
  EXPECT_EQ(made.password.value_or(QString()), "s3cret");
  // Reset goes by the party id alone and, like create, hands back the new password so that it can
  // be shown once.
  const CustomerLogin reset = test::await(seam.reset("b1", "p1"));
  EXPECT_EQ(reset.password.value_or(QString()), "s3cret");
  // The backend keeps only a hash: looking a login up gives its user name alone.
  const CustomerLogin shown = test::await(seam.show("b1", "p1"));
  EXPECT_EQ(shown.username, "ali.shop");
  // The fake sends a password with every successful reply, so its absence here shows that the
  // service itself leaves it out on a lookup.
  EXPECT_FALSE(shown.password);
  test::await(seam.revoke("b1", "p1"));
  // Four calls, one request each. The size is asserted first because the lines below index into
  // the list.
  ASSERT_EQ(bodies.size(), 4);
  EXPECT_EQ(bodies[0].str("action"), "create");
  EXPECT_EQ(bodies[0].str("partyId"), "p1");
  // The phone travels exactly as typed, with no reformatting on the way to the backend.
  EXPECT_EQ(bodies[0].str("phone"), "03001234567");
  EXPECT_EQ(bodies[1].str("partyId"), "p1");
  EXPECT_EQ(bodies[3].str("action"), "revoke");

  // Each refusal the backend names reaches the screen's message table unchanged.
  for (const QString code : {"not_owner", "business_mismatch", "party_not_found", "bad_phone", "teapot"}) {
    // "teapot" is a code the app has no special meaning for; it must come through as well, not be
    // replaced by a general one.
    refuse = code;
    EXPECT_EQ(seamsCodeOf([&] { test::await(seam.create("b1", "Ali", "p1", "0300")); }), code);
  }
  EXPECT_TRUE(mapLoginError(currentStrings(), "not_owner").startsWith("You're signed in to a different account."));
}

// ---- access checks ----

TEST(PartySeams, AccessFollowsThePermissionsAndTheAppMode) {
  test::PartiesFixture f;
  bindControlAccessSeam(*f.container);
  const ControlAccessSeam access = f.container->read(controlAccessSeamProvider);
  // The permissions are set after the seam was read and still count, so the seam looks them up
  // when asked and does not keep a snapshot. The same goes for the mode set below.
  f.perms = {"view_balances"};
  EXPECT_TRUE(access.allows("view_balances"));
  EXPECT_FALSE(access.allows("add_customer"));
  f.container->read(appModeProvider).set(appmode::kEmployee);
  EXPECT_EQ(access.mode().value_or(QString()), appmode::kEmployee);

  // Without an account database nobody is using the app: no mode, nothing allowed.
  ProviderContainer bare;
  // Binding must work on a container that has no database override; the lack shows only in the
  // answers, which are empty or a refusal, not an exception.
  bindControlAccessSeam(bare);
  const ControlAccessSeam none = bare.read(controlAccessSeamProvider);
  EXPECT_FALSE(none.allows("view_balances"));
  EXPECT_FALSE(none.mode());
  EXPECT_FALSE(none.assignedFilter());
}

// ---- moving and copying a customer ----

class CustomerTransferTest : public ::testing::Test {
 protected:
  // Adds Branch (b2), also owned by u1, as the target of the transfers. It starts without parties
  // or khatas, which lets the failure test expect plain zeros.
  void SetUp() override {
    f.db->connection().run(QStringLiteral(
        "INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b2', 'u1', 'Branch', 'PKR', 0, 0)"));
  }
  // Opens a khata through the repository, as the app does, with a fixed opening time. It
  // dereferences the returned id, so it is for calls that must succeed, such as a number still
  // free in that business.
  QString khata(const QString& partyId, const QString& business, qint64 number) {
    CreateKhataArgs a;
    a.actorUserId = "u1";
    a.businessId = business;
    a.khataNo = number;
    a.partyId = partyId;
    a.openedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return *f.container->read(khataRepoProvider).createKhata(OwnerPermissions(), a).id;
  }
  // Writes one entry for a khata of b1, the source business; the business id is fixed, so don't
  // use it for khatas in b2. The bill and account ids are optional links that a copy is expected
  // to drop.
  void entry(const QString& khataId, const QString& type, qint64 paisa, std::optional<QString> billId = std::nullopt,
             std::optional<QString> accountId = std::nullopt) {
    f.db->transaction([&] {
      db::EntriesCompanion c =
          db::EntriesCompanion::insert(uuidV7(), "b1", khataId, type, paisa, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
      c.billId = billId;
      c.accountId = accountId;
      c.createdBy = QStringLiteral("u1");
      // The write goes through the outbox inside a transaction, so these setup rows add to the
      // outbox too. Tests that compare its size take their count after the setup.
      OutboxTx(*f.db).insert<db::EntriesTable>(c);
    });
    // The khata's stored balance is worked out again from its entries, so balance_paisa is right
    // before a transfer is checked against it.
    Phase1Queries(*f.db).recomputeBalancesForKhata(khataId);
  }
  // Adds a plan with the given status and number of installments and returns the plan's id. The
  // amounts are fixed because the tests look only at how many rows arrive.
  QString plan(const QString& khataId, const QString& status, int installments) {
    QString id = uuidV7();
    f.db->transaction([&] {
      OutboxTx tx(*f.db);
      db::InstallmentPlansCompanion p = db::InstallmentPlansCompanion::insert(id, "b1", khataId);
      p.status = status;
      p.totalPaisa = 300000;
      tx.insert<db::InstallmentPlansTable>(p);
      for (int i = 1; i <= installments; ++i) {
        // Installment i falls due on the first of month 3 + i, so the first is on 1 April 2026.
        // More than nine would run past December and give an invalid date.
        db::InstallmentsCompanion c =
            db::InstallmentsCompanion::insert(uuidV7(), "b1", id, i, QDateTime(QDate(2026, 3 + i, 1), QTime(0, 0), Qt::UTC));
        c.amountPaisa = 100000;
        tx.insert<db::InstallmentsTable>(c);
      }
    });
    return id;
  }
  qint64 count(const QString& sql) { return f.count(sql); }
  // Calls the transfer through the bound seam, the way a screen reaches it, as u1 from b1 to b2.
  // With move false the source stays; with move true it goes to the trash.
  void transfer(bool move, const QString& partyId) {
    bindCustomerTransferSeam(*f.container);
    f.container->read(customerTransferSeamProvider).transfer("u1", "b1", move, partyId, "b2");
  }
  // Googletest builds a new fixture object for each test, so every test starts with its own
  // database.
  test::PartiesFixture f;
};

TEST_F(CustomerTransferTest, CopyRebuildsThePartyAndItsKhatasInTheTarget) {
  PartyRepo& parties = f.container->read(partyRepoProvider);
  // The source has two definitions that differ only in case, while the target has just the
  // capitalised one. The first value must reuse the target's definition and the second must get a
  // new one.
  const QString ref = parties.createFieldDef("u1", "b1", "Reference", "text");
  const QString lower = parties.createFieldDef("u1", "b1", "reference", "text");
  const QString targetRef = parties.createFieldDef("u1", "b2", "Reference", "text");
  PartyFields pf;
  pf.name = "Bilal";
  pf.email = "bilal@example.com";
  pf.phones = {PhoneInput{"03001112222", std::nullopt}, PhoneInput{"03003334444", QStringLiteral("home")}};
  pf.customValues = {{ref, "R-7"}, {lower, "low"}};
  const QString p = parties.createParty("u1", "b1", "customer", pf);
  const QString k1 = khata(p, "b1", 1);
  const QString k2 = khata(p, "b1", 2);
  // Number 9 is free in the target, unlike 1, so it shows that a number changes only when it has
  // to.
  const QString k3 = khata(p, "b1", 9);
  // Gives k1 a balance of 500000 - 100000 = 400000. The first entry carries a bill and an account,
  // which belong to the source business and mean nothing in the target.
  entry(k1, "given", 500000, QStringLiteral("bill-1"), QStringLiteral("wallet-1"));
  entry(k1, "received", 100000);
  plan(k1, "active", 3);
  plan(k2, "cancelled", 2);
  f.container->read(khataRepoProvider).setPrivateNote("b1", k1, "u1", QStringLiteral("pays on Fridays"));
  // k3 is closed before the copy, yet the table below expects its copy to be active: the closed
  // state does not travel.
  ASSERT_EQ(f.container->read(khataRepoProvider).setClosed(k3, "u1", true), LedgerResult::Written);
  // Number 1 is taken in the target by a trashed khata, so the first copy takes 2 and
  // the second moves on to 3; number 9 is free and kept.
  const QString other = f.party("Other");
  f.db->connection().run("UPDATE parties SET business_id = 'b2' WHERE id = ?", other);
  // The party was first moved to b2 by SQL because the fixture creates parties in b1.
  const QString taken = khata(other, "b2", 1);
  // Trashing keeps the row, and a number held by a trashed row still counts as taken.
  ASSERT_EQ(f.container->read(khataRepoProvider).moveToTrash(taken, "u1"), LedgerResult::Written);

  transfer(false, p);

  // The copy gets a new id, so it is found by its name within the target business.
  const QString copy = query::scalar<QString>(f.db->connection(), "SELECT id FROM parties WHERE business_id = 'b2' AND name = 'Bilal'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE name = 'Bilal' AND deleted_at IS NULL"), 2) << "a copy leaves the source";
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_phones WHERE party_id = '" + copy + "' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(query::scalar<QString>(f.db->connection(), "SELECT email FROM parties WHERE id = ?", copy), "bilal@example.com");
  // Values map onto the matching definition; another case is another definition.
  EXPECT_EQ(query::scalar<QString>(f.db->connection(), "SELECT def_id FROM custom_field_values WHERE party_id = ? AND value = 'R-7'", copy),
            targetRef);
  // The lower-case definition did not exist in b2, so exactly one was created for the value "low".
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE business_id = 'b2' AND label = 'reference'"), 1);
  struct KhataCase {
    qint64 number;
    QString status;
    qint64 balance;
  };
  // Source numbers 1, 2 and 9 become 2, 3 and 9. Only the first has entries, so only its balance
  // is above zero.
  const QList<KhataCase> khatas{{2, "active", 400000}, {3, "active", 0}, {9, "active", 0}};
  for (const KhataCase& c : khatas) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM khatas WHERE party_id = '%1' AND khata_no = %2 AND status = '%3' AND balance_paisa = %4")
                        .arg(copy)
                        .arg(c.number)
                        .arg(c.status)
                        .arg(c.balance)),
              1);
  }
  const QString copied1 = query::scalar<QString>(f.db->connection(), "SELECT id FROM khatas WHERE party_id = ? AND khata_no = 2", copy);
  // Both entries arrive with the target's business id and without their links, since the bill and
  // the account stay in b1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE khata_id = '" + copied1 + "' AND bill_id IS NULL AND account_id IS NULL AND business_id = 'b2'"), 2);
  // The copied entries must not move money in the target's wallets, even though one of them was
  // tied to an account in the source.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE business_id = 'b2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installment_plans WHERE business_id = 'b2'"), 1) << "the cancelled plan stays behind";
  // Three installments belong to the active plan; the two of the cancelled plan would make it 5.
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE business_id = 'b2'"), 3);
  EXPECT_EQ(f.container->read(khataRepoProvider).privateNote(copied1)->note().value_or(QString()), "pays on Fridays");
  // The history of the new party names the business it came from, and a copy must not write the
  // moved_to mark that only a move leaves.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'parties' AND row_id = '" + copy +
                  "' AND action = 'create' AND after_json LIKE '%copied_from%Shop%'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE after_json LIKE '%moved_to%'"), 0);
  // More than one means that both copied entries are queued for sync; rows written past the outbox
  // would exist on this device only.
  EXPECT_GT(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'entries' AND row_id IN (SELECT id FROM entries WHERE khata_id = '" +
                  copied1 + "')"),
            1);
}

TEST_F(CustomerTransferTest, MoveTrashesTheSourceAndAMissingPartyWritesNothing) {
  const QString p = f.party("Chand", "customer", {"03005556666"});
  const QString k = khata(p, "b1", 7);
  // A single entry is enough to check that the balance is carried over: 250000 in the source and
  // again in the target.
  entry(k, "given", 250000);
  transfer(true, p);
  // A move is a copy followed by trashing: the party and its khata keep their rows in b1 and only
  // get a deleted_at.
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = '" + p + "' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = '" + k + "' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE business_id = 'b2' AND khata_no = 7 AND deleted_at IS NULL AND balance_paisa = 250000"), 1);
  // The two businesses each get their own trace: the new party says where it came from, and the
  // trashed one says where it went.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE action = 'create' AND after_json LIKE '%moved_from%'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE action = 'delete' AND business_id = 'b1' AND after_json LIKE '%moved_to%Branch%'"), 1);

  // Both counts are taken after the successful move, so any row the failing call writes would show
  // as a difference.
  const qint64 partiesBefore = count("SELECT COUNT(*) FROM parties");
  const qint64 outboxBefore = count("SELECT COUNT(*) FROM outbox");
  CustomerTransferService service(*f.db, f.container->read(partyRepoProvider), f.container->read(khataRepoProvider));
  // The service is called directly here, with the same arguments the seam takes. The unknown party
  // has to be noticed before anything is written.
  EXPECT_EQ(seamsCodeOf([&] { service.transfer("u1", "b1", true, "no-such-party", "b2"); }), "not_found");
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties"), partiesBefore);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), outboxBefore);
}

TEST_F(CustomerTransferTest, AFailureHalfWayLeavesNothingBehind) {
  const QString p = f.party("Dua", "customer", {"03007778888"});
  const QString k = khata(p, "b1", 3);
  entry(k, "given", 90000);
  plan(k, "active", 2);
  // Taken after the setup, whose own writes have already filled the outbox.
  const qint64 outboxBefore = count("SELECT COUNT(*) FROM outbox");
  // The installments are copied last but one: everything before them must go too.
  f.db->connection().run(
      "CREATE TEMP TRIGGER seams_fail_copy BEFORE INSERT ON installments WHEN NEW.business_id = 'b2' "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The trigger fires only for rows of b2, so the source plan was not touched by it. By the time
  // it aborts, the party, the khata and the entry have been written to the target, which is what
  // makes the rollback worth checking.
  bool failed = false;
  try {
    transfer(true, p);
  } catch (const std::exception&) {
    failed = true;
  }
  // The failure must reach the caller; if it were swallowed, the user would take the move for
  // done.
  EXPECT_TRUE(failed);
  // b2 held nothing before, so any count above zero would be a remainder of the half-finished
  // copy.
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE business_id = 'b2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE business_id = 'b2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE business_id = 'b2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = '" + p + "' AND deleted_at IS NULL"), 1) << "the source stays live";
  // Queued rows have to roll back with the data, or the sync would send a customer that does not
  // exist here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), outboxBefore);
}

// ---- photos kept on this device ----

TEST(PartySeams, LocalPhotosAreStagedUnderTheirKeyAndOnlyKeysReachTheDisk) {
  const QString folder = test::testDir() + "/media-keys";
  // The key is built from the business id, the kind and a file name, and it doubles as the path
  // below the folder.
  const QString key = stageLocalMedia(folder, "b1", "jpeg-bytes", "party_photo");
  EXPECT_TRUE(key.startsWith("biz/b1/party_photo/")) << key.toStdString();
  EXPECT_EQ(readLocalMedia(folder, key).value_or(QByteArray()), "jpeg-bytes");
  // This file lies one level above the media folder, so "../secret.txt" would really lead to it.
  // The refusal below therefore comes from the check on the key and not from a file that is
  // absent.
  QFile outside(test::testDir() + "/secret.txt");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("secret");
  outside.close();
  // A key comes from synced rows too: nothing but the staging's own form is read.
  for (const QString bad : {"../secret.txt", "biz/b1/party_photo/../../../secret.txt", "/etc/passwd", "https://x/y.jpg",
                            "biz/b1/party_photo/a.jpg/../../x.jpg", ""}) {
    // Some of these begin just like a proper key and only then climb with "..", so comparing the
    // start of the key is not enough. An empty key is refused as well.
    EXPECT_FALSE(isLocalMediaKey(bad)) << bad.toStdString();
    EXPECT_FALSE(readLocalMedia(folder, bad));
  }
  // The business id and the kind become parts of the path, so staging refuses either one with ".."
  // in it and returns an empty key.
  EXPECT_TRUE(stageLocalMedia(folder, "../b1", "x", "party_photo").isEmpty());
  EXPECT_TRUE(stageLocalMedia(folder, "b1", "x", "../kind").isEmpty());
}

TEST(PartySeams, APickedPhotoIsStagedAndShownWithoutAnUploadService) {
  test::PartiesFixture f;
  const QString picture = test::testDir() + "/pick.png";
  // A real picture file is written because the pick reads it from disk.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  PluginRegistry registry;
  // Stands in for the system's file dialog: it answers openFiles at once with the picture, so no
  // window has to be operated.
  registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [picture](const QVariantMap&) -> QVariant {
    return QStringList{picture};
  });
  // The instance is global and points to a local object, so it is reset right after the pick and
  // before the first ASSERT, which could leave the test early with a dangling pointer.
  PluginRegistry::setInstance(&registry);
  bindLocalMedia(*f.container);
  bindPartyImageSeam(*f.container);
  QWidget context;
  const std::optional<PartyImagePick> got =
      test::await(f.container->read(partyImageSeamProvider).pick(&context, "b1", "party_photo"));
  PluginRegistry::setInstance(nullptr);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->key.startsWith("biz/b1/party_photo/"));
  const ImageSourceSeam& images = f.container->read(imageSourceSeamProvider);
  ASSERT_TRUE(images.peekImage);
  // The bytes shown for the key are the ones the pick returned, so the picture can be displayed
  // before any upload has happened.
  EXPECT_EQ(images.peekImage(got->key, true).value_or(QByteArray()), got->bytes);

  // An upload service bound first keeps its staging.
  ProviderContainer other({dbProvider.overrideWithValue(f.db)});
  other.read(mediaStageSeamProvider).stage = [](const QString&, const QByteArray&, const QString&) { return QStringLiteral("remote"); };
  bindLocalMedia(other);
  EXPECT_EQ(other.read(mediaStageSeamProvider).stage("b1", "x", "party_photo"), "remote");
}

}  // namespace
}  // namespace qirvane
