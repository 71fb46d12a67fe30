#pragma once
// The program as it starts for a staff member: the account's database holds the shop
// "biz" of its owner, the member's row with the rights a test gives and the shop's
// wallets and customers; the member signs in at the backend fake, and the app runner
// boots exactly as the program does (no overrides, no holder set by hand) and lands
// on the home page in employee mode. Rights change as the owner changes them: the
// member's row is written and the app follows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/wallet_ids.h"
#include "core/util/payload.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "entry/app_runner.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/event_wait.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane::test {

inline const QString kBootOwner = QStringLiteral("0aaaaaaa-1111-4000-8000-000000000001");
inline const QString kBootStaff = QStringLiteral("0bbbbbbb-2222-4000-8000-000000000002");
inline const QString kBootBank = QStringLiteral("w-bank");

inline QString bootStaffEmail() { return QStringLiteral("ali@") + employeeLoginDomain(); }

class StaffBoot : public ::testing::Test {
 protected:
  // The member's rights at sign-in (a permissions JSON).
  virtual QString startRights() const { return QStringLiteral("{}"); }

  void SetUp() override {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(testDir() + QStringLiteral("/tokens.json")));
    backend = new FakeBackendClient(&window);
    backend->addAccount(bootStaffEmail(), QStringLiteral("pw"), BackendUser{kBootStaff, bootStaffEmail()});
    backend->setFunction(QStringLiteral("push-fcm"), [this](const Payload& body) {
      pushes << body;
      return Payload(Payload::Json::object());
    });
    setBackendClient(backend);
    seedShop();
    runner = runnerInWindow(window);
    await(backend->signInWithPassword(bootStaffEmail(), QStringLiteral("pw")));
    await(runner->start());
    ASSERT_EQ(landing(), QStringLiteral("/"));
    ASSERT_EQ(container().read(appModeProvider).value(), appmode::kEmployee);
    ASSERT_EQ(container().read(activeBusinessIdProvider).value(), QStringLiteral("biz"));
  }
  void TearDown() override {
    // A sync the test's last action asked for runs to its end first, so no request is
    // left waiting on the backend fake when the account closes.
    if (runner && runner->boot())
      (void)test::waitFor([this] {
        const SyncEngineHolder& sync = container().read(syncEngineProvider);
        return !sync.engine || !sync.engine->isRunning();
      }, 10000);
    runner.reset();
    // Requests the closed account left in flight end on the next turns of the event loop
    // (their cancel is posted); let them end while the backend fake is still here.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setBackendClient(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }

  AppDb& db() { return runner->boot()->db(); }
  ProviderContainer& container() { return runner->boot()->container(); }

  // The owner changes the member's rights; the app follows the row.
  void setRights(const QString& json) {
    db().connection().run(QStringLiteral("UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 "
                                         "WHERE id = 'bm-staff'"),
                          json);
    db().announce({QStringLiteral("business_members")});
    settle();
  }
  static void settle(int ms = 200) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) waitForEvents();
  }
  // Turns the event loop until `done` holds; bounded only against a hang.
  static bool until(const std::function<bool()>& done, int ms = kHangBoundMs) { return sleepUntil(done, ms); }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db().connection(), sql); }
  qint64 approvals(const char* action) {
    return query::scalar<qint64>(db().connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE action_type = ? AND status = 'pending'"),
                                 QString::fromLatin1(action));
  }

  QWidget window;
  FakeBackendClient* backend = nullptr;
  std::unique_ptr<AppRunner> runner;
  // The bodies of the "push-fcm" calls, in order.
  QList<Payload> pushes;

 private:
  QString landing(int ms = 20000) {
    QString at;
    until(
        [&] {
          NavStack* stack = AppRouter::instance().view();
          if (!stack || !stack->top() || !runner->boot()) return false;
          at = AppRouter::instance().currentLocation();
          return !at.isEmpty() && at != QStringLiteral("/splash");
        },
        ms);
    return at;
  }
  // The account's database as the member's device holds it after its first download.
  void seedShop() {
    QDir().mkpath(AppDb::databaseFolder());
    auto seeded = AppDb::openFile(AppDb::fileFor(AppBoot::defaultDbName()), AppBoot::defaultDbName());
    auto& c = seeded->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                         "VALUES ('biz', ?, 'Shop', 'PKR', 0, 0)"),
          kBootOwner);
    c.run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                         "created_at, updated_at) VALUES ('bm-owner', 'biz', ?, 'owner', '{}', 1, 0, 0), "
                         "('bm-staff', 'biz', ?, 'employee', ?, 1, 0, 0)"),
          kBootOwner, kBootStaff, startRights());
    c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, position, created_at, updated_at) "
                         "VALUES (?, 'biz', 'cash', 'Drawer', 0, 0, 0, 0), (?, 'biz', 'cash', 'Cash', 1, 1, 0, 0), "
                         "(?, 'biz', 'bank', 'Meezan', 0, 2, 0, 0)"),
          drawerWalletIdFor(QStringLiteral("biz")), cashWalletIdFor(QStringLiteral("biz")), kBootBank);
    // Two customers with a portal login; the first switched "Messages & offers" off.
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, linked_user_id, alert_prefs, created_at, "
                         "updated_at) VALUES ('c1', 'biz', 'customer', 'Bilal', 'cust-1', '{\"messages\":false}', 0, 0), "
                         "('c2', 'biz', 'customer', 'Sana', 'cust-2', NULL, 0, 0)"));
    c.run(QStringLiteral("INSERT INTO products (id, business_id, name, unit, price_paisa, created_at, updated_at) VALUES "
                         "('p1', 'biz', 'Soap', 'piece', 10000, 0, 0), ('p2', 'biz', 'Rice', 'kg', 20000, 0, 0), "
                         "('p3', 'biz', 'Oil', 'bottle', 30000, 0, 0)"));
    seeded->close();
  }
};

}  // namespace qirvane::test
