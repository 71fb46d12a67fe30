// Rights follow an open staff computer: the owner's device (A) makes the shop, a
// customer and a khata sold on credit, and opens Cash & Bank once (the shop's cash
// account); the owner gives a staff login the right to add entries but not to see
// balances. The staff member signs in on device B and opens the khata's ledger, which
// shows "—" for the balance. While B stays open, the owner's other computer (the
// parent's own client, calling the backend as the team screen does) ticks "Customer &
// khata balances": B's open ledger shows the balance with no click, no restart and no
// sign-in.
//
// Then the staff member's notice of a rejection: with "See alerts & notifications", the
// member keeps the notification centre open on a second computer (C) while adding a
// cash payment on B (the member sees no account, its cash still reaches the shop's
// cash account); the payment waits for approval; the owner rejects it with a reason on
// A; C's open centre shows "Rejected" with "{summary} — {reason}".
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListView>

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <cstdio>

#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/repos/approval_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/util/payload.h"
#include "road_support.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace rights_road {

const QString kShop = QStringLiteral("Hamza Electronics");
const QString kCustomer = QStringLiteral("Usman Ghani");
const QString kStaffPhone = QStringLiteral("03217778899");
const QString kDash = QStringLiteral("\u2014");

QString loginFile() { return qEnvironmentVariable(kHomeVar) + QStringLiteral("/../rights-login.txt"); }

// ---------------------------------------------------------------------------------
// The device side.

void ownerShop(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  addCustomer(d, kCustomer, QStringLiteral("03331112222"));
  if (::testing::Test::HasFatalFailure()) return;
  addCreditKhata(d, kCustomer, QStringLiteral("Ceiling fan"), QStringLiteral("1"), QStringLiteral("6500"));
  if (::testing::Test::HasFatalFailure()) return;
  // Cash & Bank opened once makes the shop's cash account.
  AppRouter::instance().push(QStringLiteral("/wallets"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM wallets WHERE is_cash_default = 1")) == 1; }, 60000));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void staffWatches(RoadDevice& d) {
  const QStringList login = keptLogin(loginFile());
  ASSERT_EQ(login.size(), 2);
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn(login[0], login[1]);
  d.landing({QStringLiteral("/login")});
  QString khata;
  ASSERT_TRUE(until([&] {
    khata = d.text(QStringLiteral("SELECT id FROM khatas WHERE deleted_at IS NULL LIMIT 1"));
    return !khata.isEmpty();
  }, 90000));
  AppRouter::instance().push(QStringLiteral("/ledger/") + khata);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("summaryBalance")) != nullptr; }));
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("summaryBalance")) == kDash; }))
      << d.textOf(QStringLiteral("summaryBalance")).toStdString();
  d.shot(QStringLiteral("01_ledger_without_balances"));
  tell(QStringLiteral("ready"));
  // Nothing is clicked from here on.
  const bool shown = until([&] { return d.textOf(QStringLiteral("summaryBalance")).contains(QStringLiteral("6,500")); }, 60000);
  d.shot(QStringLiteral("02_ledger_with_balances"));
  ASSERT_TRUE(shown) << d.textOf(QStringLiteral("summaryBalance")).toStdString() << " / member row "
                     << d.text(QStringLiteral("SELECT permissions_json FROM business_members WHERE role = 'employee'")).toStdString();
  tell(QStringLiteral("arrived"));
}

const QString kReason = QStringLiteral("Wrong amount");

// The member's second computer: signed in and showing the notification centre.
void staffAlerts(RoadDevice& d) {
  const QStringList login = keptLogin(loginFile());
  ASSERT_EQ(login.size(), 2);
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn(login[0], login[1]);
  d.landing({QStringLiteral("/login")});
  // The member's rights come with the first pull; the centre is opened after it (its
  // list shows once it holds a notice).
  ASSERT_TRUE(d.pulled(90000));
  AppRouter::instance().push(QStringLiteral("/alerts"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("notificationCenterBody")) != nullptr; }))
      << AppRouter::instance().currentLocation().toStdString() << " / " << d.textOf(QStringLiteral("alertsMessage")).toStdString();
  tell(QStringLiteral("ready"));
  const auto rejected = [&] {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'approval_decided' AND title = 'Rejected' "
                                  "AND body LIKE '%% \u2014 %1'").arg(kReason));
  };
  const bool shown = until([&] {
    auto* list = d.find<QListView>(QStringLiteral("notificationList"));
    return rejected() == 1 && list && list->model() && list->model()->rowCount() >= 1;
  }, 120000);
  d.shot(QStringLiteral("03_alerts_rejected"));
  ASSERT_TRUE(shown) << d.text(QStringLiteral("SELECT group_concat(kind || ': ' || title || ' / ' || body, ' | ') FROM notifications")).toStdString();
  tell(QStringLiteral("arrived"));
}

// The member adds a payment on B; it waits for the owner's approval.
void staffAdds(RoadDevice& d) {
  d.start();
  if (d.landing() == QStringLiteral("/login")) {
    const QStringList login = keptLogin(loginFile());
    ASSERT_EQ(login.size(), 2);
    d.signIn(login[0], login[1]);
    ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/"));
  }
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas WHERE deleted_at IS NULL")) == 1; }, 90000));
  // A whole pull first: the cash the member takes goes into the shop's cash account,
  // which this device names once it has asked the backend for the accounts.
  ASSERT_TRUE(d.pulled(240000));
  const QString khata = d.text(QStringLiteral("SELECT id FROM khatas WHERE deleted_at IS NULL LIMIT 1"));
  AppRouter::instance().push(QStringLiteral("/ledger/") + khata);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("ledgerChipReceived")) != nullptr; }));
  d.click(QStringLiteral("ledgerChipReceived"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entryAmount")) != nullptr; }));
  d.type(QStringLiteral("entryAmount"), QStringLiteral("500"));
  d.click(QStringLiteral("entrySave"));
  const bool closed = until([&] { return d.find(QStringLiteral("entrySave")) == nullptr; });
  d.shot(QStringLiteral("04_payment_saved"));
  ASSERT_TRUE(closed) << "wallets on this device: " << d.count(QStringLiteral("SELECT COUNT(*) FROM wallets"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending'")) == 1; }));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  // The payment and its cash leg were taken whole by the backend.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0)
      << d.text(QStringLiteral("SELECT group_concat(table_name || ': ' || error, ' | ') FROM sync_refusals")).toStdString();
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'entry' AND amount_paisa = 50000")), 1);
}

// The owner rejects the waiting payment with a reason, as "Reject & undo" does.
void ownerRejects(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  QString id;
  ASSERT_TRUE(until([&] {
    if (!d.pulled()) return false;
    id = d.text(QStringLiteral("SELECT id FROM action_approvals WHERE status = 'pending' LIMIT 1"));
    return !id.isEmpty();
  }, 120000));
  const QString owner = d.text(QStringLiteral("SELECT owner_id FROM businesses LIMIT 1"));
  ASSERT_TRUE(d.container().read(approvalRepoProvider).reject(id, owner, kReason));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

TEST(RightsRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("road_rights"), {
      {"owner-shop", ownerShop},
      {"staff-watches", staffWatches},
      {"staff-alerts", staffAlerts},
      {"staff-adds", staffAdds},
      {"owner-rejects", ownerRejects},
  });
}

// ---------------------------------------------------------------------------------
// The parent side.

class RightsRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("RightsRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
  // The owner on another computer: a client of its own, signed in.
  std::unique_ptr<HttpBackendClient> ownerClient() {
    BackendSettings s;
    s.baseUrl = QUrl(server->baseUrl());
    s.apiKey = "road-key";
    s.sessionFile = dir.filePath(QStringLiteral("owner-two-session.json"));
    auto c = std::make_unique<HttpBackendClient>(s);
    await(c->signInWithPassword(kEmail, kPassword), 60000);
    return c;
  }
  // The owner's shop made on A, and a staff login made by the owner's other computer.
  void shopAndStaff() {
    const Run shop = device(QStringLiteral("a"), QStringLiteral("owner-shop"));
    ASSERT_TRUE(shop.done()) << shop.output.toStdString();
    {
      auto db = databaseOf(QStringLiteral("a"));
      ASSERT_TRUE(db);
      business = query::scalarOpt<QString>(db->connection(), QStringLiteral("SELECT id FROM businesses LIMIT 1")).value_or(QString());
    }
    ASSERT_FALSE(business.isEmpty());

    owner = ownerClient();
    // The rights as the team screen sends them: a ticked one is the text "true".
    perms.set(QStringLiteral("add_entry"), "true").set(QStringLiteral("view_customers"), "all");
    perms.set(QStringLiteral("view_alerts"), "true").set(QStringLiteral("approve_entry_add"), "true");
    Payload create;
    create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), business);
    create.set(QStringLiteral("phone"), kStaffPhone).set(QStringLiteral("fullName"), "Zain Ali").set(QStringLiteral("permissions"), perms);
    const Payload made = staffCall(*owner, create);
    userId = made.str(QStringLiteral("userId"));
    ASSERT_FALSE(userId.isEmpty()) << made.json().dump();
    {
      QFile f(dir.filePath(QStringLiteral("rights-login.txt")));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write((made.str(QStringLiteral("username")) + QLatin1Char('\n') + made.str(QStringLiteral("password"))).toUtf8());
    }
  }
  QString business, userId;
  Payload perms;
  std::unique_ptr<HttpBackendClient> owner;
  static Payload staffCall(HttpBackendClient& c, Payload body) { return await(c.invokeFunction(QStringLiteral("employee-auth"), {}, body), 60000); }
};

TEST_F(RightsRoad, ARightTickedByTheOwnerReachesTheOpenStaffLedger) {
  shopAndStaff();
  if (HasFatalFailure()) return;
  auto staff = launch(QStringLiteral("b"), QStringLiteral("staff-watches"));
  QString output;
  const auto hears = [&](const QString& line, int ms) {
    until(
        [&] {
          output += QString::fromLocal8Bit(staff->readAll());
          return output.contains(QStringLiteral("ROAD:") + line) || staff->state() == QProcess::NotRunning;
        },
        ms);
    output += QString::fromLocal8Bit(staff->readAll());
    return output.contains(QStringLiteral("ROAD:") + line);
  };
  ASSERT_TRUE(hears(QStringLiteral("ready"), 240000)) << output.toStdString();

  perms.set(QStringLiteral("view_balances"), "true");
  Payload tickIt;
  tickIt.set(QStringLiteral("action"), "set_perms").set(QStringLiteral("businessId"), business).set(QStringLiteral("userId"), userId);
  tickIt.set(QStringLiteral("permissions"), perms).set(QStringLiteral("permsCatalogBuild"), 3);
  QElapsedTimer t;
  t.start();
  staffCall(*owner, tickIt);
  ASSERT_TRUE(hears(QStringLiteral("arrived"), 90000)) << output.toStdString();
  std::printf("the open staff ledger showed the balance %.1f s after the right was ticked\n", t.elapsed() / 1000.0);
  ASSERT_TRUE(hears(QStringLiteral("done"), 30000)) << output.toStdString();
}

TEST_F(RightsRoad, ARejectionReachesTheMembersOtherComputerWhileOpen) {
  shopAndStaff();
  if (HasFatalFailure()) return;
  // The notice of a rejection reaches the member's other computer while it is open.
  auto alerts = launch(QStringLiteral("c"), QStringLiteral("staff-alerts"));
  QString seen;
  const auto alertsHear = [&](const QString& line, int ms) {
    until(
        [&] {
          seen += QString::fromLocal8Bit(alerts->readAll());
          return seen.contains(QStringLiteral("ROAD:") + line) || alerts->state() == QProcess::NotRunning;
        },
        ms);
    seen += QString::fromLocal8Bit(alerts->readAll());
    return seen.contains(QStringLiteral("ROAD:") + line);
  };
  ASSERT_TRUE(alertsHear(QStringLiteral("ready"), 240000)) << seen.toStdString();
  const Run added = device(QStringLiteral("b"), QStringLiteral("staff-adds"));
  ASSERT_TRUE(added.done()) << added.output.toStdString();
  const Run rejected = device(QStringLiteral("a"), QStringLiteral("owner-rejects"));
  ASSERT_TRUE(rejected.done()) << rejected.output.toStdString();
  ASSERT_TRUE(alertsHear(QStringLiteral("arrived"), 120000)) << seen.toStdString();
  EXPECT_TRUE(alertsHear(QStringLiteral("done"), 30000)) << seen.toStdString();
}

}  // namespace rights_road
}  // namespace qirvane::test
