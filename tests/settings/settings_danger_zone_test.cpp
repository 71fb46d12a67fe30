// The danger zone against the local backend: the owner gate, the three flows through
// both confirmations, the active business after a deletion, and a server success whose
// local removal failed (done, said so, finished at the next start).
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "core/account/danger_service.h"
#include "core/boot/app_boot.h"
#include "features/common/account/email_code_confirm.h"
#include "features/settings/danger_zone_screen.h"
#include "settings_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

// Sets the flag only after the task has finished; a task that throws leaves it false. The flag is
// shared, so it outlives a caller that stopped waiting.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> done) {
  co_await task;
  *done = true;
}

// Seeds the server and the local database alike, so each test can check the two sides separately
// after an operation.
class DangerZoneTest : public test::SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the seeding would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    // The same two businesses on the server and on this device; b1 is the oldest.
    for (const auto& [id, name, at] : {std::tuple{QStringLiteral("b1"), QStringLiteral("First Shop"), 1},
                                       std::tuple{QStringLiteral("b2"), QStringLiteral("Second Shop"), 2}}) {
      Payload row;
      row.set(QStringLiteral("id"), id).set(QStringLiteral("owner_id"), ownerId).set(QStringLiteral("name"), name);
      await(client->upsert(QStringLiteral("businesses"), {row}));
      // One party per business, p-b1 and p-b2, so a count of 1 or 0 tells whether that business's
      // data is still there.
      Payload party;
      party.set(QStringLiteral("id"), QStringLiteral("p-") + id).set(QStringLiteral("business_id"), id).set(QStringLiteral("kind"), "customer");
      party.set(QStringLiteral("name"), "Ali").set(QStringLiteral("opening_balance_paisa"), 0);
      await(client->upsert(QStringLiteral("parties"), {party}));
      business(id, name, at);
      db->connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, ?, 'customer', 'Ali', 0, 0)"),
                           QStringLiteral("p-") + id, id);
    }
    // b1 is active unless a test clears or changes it.
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  }
  // Runs a flow through "Continue" and the mailed code; true when the flow ended.
  bool runFlow(QCoro::Task<> flow) {
    auto done = std::make_shared<bool>(false);
    // Started without waiting for it: the flow stops at dialogs that the lines below must answer,
    // so awaiting it here would never return.
    spawn(track(std::move(flow), done), window.get());
    // A dialog that does not appear gives false, which callers turn into a failed assertion.
    if (!answerConfirm(true)) return false;
    auto* dialog = waitTopLevel<EmailCodeDialog>();
    if (!dialog) return false;
    dialog->codeField()->setText(lastCode);
    dialog->confirm();
    return test::waitFor([&] { return *done; }, 8000);
  }
  // Counts a business's rows in one server table. A row in businesses matches by its own id and a
  // row in parties by business_id, so one query serves both. The table name is put into the text
  // because SQL cannot bind a name as a parameter.
  qint64 serverRows(const QString& table, const QString& biz) {
    auto s = store->db().prepare(QStringLiteral("SELECT count(*) FROM \"rest_%1\" WHERE row_id = ? OR business_id = ?").arg(table));
    s->bindAll(biz, biz);
    s->step();
    const qint64 n = s->i64(0);
    // The count is copied out first; resetting then ends the read, which an unfinished statement
    // would otherwise hold open.
    s->reset();
    return n;
  }
};

TEST_F(DangerZoneTest, OnlyASignedInOwnerSeesTheOperations) {
  const std::pair<const char*, bool> cases[] = {{"employee", true}, {"customer", true}, {"shopkeeper", false}};
  for (const auto& [mode, gated] : cases) {
    container->read(appModeProvider).set(QString::fromLatin1(mode));
    auto* s = push(new DangerZoneScreen(*container));
    EXPECT_EQ(s->ownerGate(), gated) << mode;
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("dangerOwnerOnly"))->isVisible(), gated) << mode;
    // Popped so that the next mode is judged by a newly built screen.
    stack->pop();
    settle();
  }
  // The mode is still shopkeeper from the last pass, which alone left the gate open. The gate now
  // closes because nobody is signed in.
  forgetLastKnownUserId();
  setBackendClient(nullptr);
  auto* s = push(new DangerZoneScreen(*container));
  EXPECT_TRUE(s->ownerGate());
}

TEST_F(DangerZoneTest, WithoutAnActiveBusinessEmptyingIsOffered) {
  container->read(activeBusinessIdProvider).clear();
  auto* s = push(new DangerZoneScreen(*container));
  // The list fills after the screen is shown, and the per-business buttons looked up below depend
  // on it.
  ASSERT_TRUE(test::waitFor([&] { return s->businessNames().size() == 2; }, 3000));
  EXPECT_EQ(s->businessNames(), (QStringList{"First Shop", "Second Shop"}));
  // Each business's Delete is written in the danger red, not the text buttons' blue.
  auto* del = s->findChild<QPushButton*>(QStringLiteral("dangerDelete_b1"));
  ASSERT_TRUE(del);
  const QImage face = del->grab().toImage();
  bool red = false, blue = false;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) {
      const QColor c = face.pixelColor(x, y);
      // The margin of 60 keeps grey edge pixels out of both counts. A pixel of 200, 40, 40 counts
      // as red, since 200 is above 100; one of 120, 120, 120 counts as neither.
      red = red || (c.red() > c.green() + 60 && c.red() > c.blue() + 60);
      blue = blue || (c.blue() > c.red() + 60);
    }
  EXPECT_TRUE(red);
  EXPECT_FALSE(blue);
  EXPECT_EQ(s->resetRow()->subtitle(), QStringLiteral("Empties the current business (keeps the business)"));
  // With no active business there is nothing to empty, so the row is offered but cannot be
  // pressed.
  EXPECT_FALSE(s->resetRow()->isEnabled());
}

TEST_F(DangerZoneTest, DeletingBusinessesMovesTheActiveOneOnlyWhenItWent) {
  auto* s = push(new DangerZoneScreen(*container));
  // Cancelling the first dialog sends no code.
  auto done = std::make_shared<bool>(false);
  spawn(track(s->deleteBusiness(QStringLiteral("b2"), QStringLiteral("Second Shop")), done), window.get());
  ASSERT_TRUE(answerConfirm(false));
  // The flow must have ended before the code is checked; an empty code while it was still running
  // would prove nothing.
  ASSERT_TRUE(test::waitFor([&] { return *done; }, 3000));
  EXPECT_TRUE(lastCode.isEmpty());

  ASSERT_TRUE(runFlow(s->deleteBusiness(QStringLiteral("b2"), QStringLiteral("Second Shop"))));
  EXPECT_EQ(snack(), QStringLiteral("Business deleted"));
  // b2 was not the active business, so the choice of b1 must survive its deletion.
  EXPECT_EQ(container->read(activeBusinessIdProvider).value(), QStringLiteral("b1"));
  EXPECT_EQ(serverRows(QStringLiteral("businesses"), QStringLiteral("b2")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = 'b2'")), 0);
  ASSERT_TRUE(test::waitFor([&] { return s->businessNames() == QStringList{"First Shop"}; }, 3000));

  // The active business goes: the oldest remaining one would take its place; with a
  // third business added, b3 is left.
  business(QStringLiteral("b3"), QStringLiteral("Third Shop"), 3);
  // b3 is added on the server as well as locally, like the two seeded businesses. With b2 already
  // gone, deleting b1 leaves b3 as the only one that can become active.
  Payload row;
  row.set(QStringLiteral("id"), "b3").set(QStringLiteral("owner_id"), ownerId).set(QStringLiteral("name"), "Third Shop");
  await(client->upsert(QStringLiteral("businesses"), {row}));
  ASSERT_TRUE(runFlow(s->deleteBusiness(QStringLiteral("b1"), QStringLiteral("First Shop"))));
  EXPECT_EQ(container->read(activeBusinessIdProvider).value(), QStringLiteral("b3"));
}

TEST_F(DangerZoneTest, ALocalFailureAfterTheServersSuccessIsDoneAndFinishedAtTheNextStart) {
  auto* s = push(new DangerZoneScreen(*container));
  db->cancelLongJobs(true);  // this device's removal fails
  ASSERT_TRUE(runFlow(s->deleteAllData()));
  EXPECT_EQ(snack(), dangerRemovedOnlineText());
  // No second dialog may turn up: the local failure is reported in the snack and does not ask for
  // the code again.
  EXPECT_EQ(waitTopLevel<EmailCodeDialog>(), nullptr);  // the code dialog closed
  EXPECT_EQ(serverRows(QStringLiteral("parties"), QStringLiteral("b1")), 0);
  // Emptying removes the parties but keeps the business row, so the server shows 0 parties and 1
  // business for b1.
  EXPECT_EQ(serverRows(QStringLiteral("businesses"), QStringLiteral("b1")), 1);
  // The local party is still here, which is why a marker has to be left for the next start.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = 'b1'")), 1);
  EXPECT_TRUE(DangerService::hasPendingLocalRemovals(*db));

  // The next start finishes the removal and drops the marker.
  auto boot = await(AppBoot::createAt(dir.filePath(QStringLiteral("app.sqlite")), QStringLiteral("settings-next")));
  EXPECT_FALSE(DangerService::hasPendingLocalRemovals(boot->db()));
  EXPECT_EQ(query::scalar<qint64>(boot->db().connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = 'b1'")), 0);
  EXPECT_EQ(query::scalar<qint64>(boot->db().connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = 'b1'")), 1);
  // b2's party stays, so the finished removal touched only the business it was recorded for.
  EXPECT_EQ(query::scalar<qint64>(boot->db().connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = 'b2'")), 1);
  // Ownership moves into the disposal, so boot must not be used after this.
  await(AppBoot::disposeRest(std::move(boot)));
}

TEST_F(DangerZoneTest, DeletingTheAccountWipesThisDeviceAndSignsOut) {
  auto* s = push(new DangerZoneScreen(*container));
  ASSERT_TRUE(runFlow(s->deleteAccount()));
  // The sign-in must fail on the server side too, not just on this device: the old email and
  // password no longer open an account.
  EXPECT_ANY_THROW(store->passwordGrant(QStringLiteral("owner@shop.test"), QStringLiteral("password-1")));
  // Both businesses go, not only the active one, together with their parties.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM parties")), 0);
  EXPECT_FALSE(client->currentSession().has_value());
}

TEST_F(DangerZoneTest, Pictures) {
  // The screen is built through a callback, so the picture helper decides when it is created.
  savePictures(QStringLiteral("settings_danger_zone"), [this] { return new DangerZoneScreen(*container); });
}

}  // namespace
}  // namespace qirvane
