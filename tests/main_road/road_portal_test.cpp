// The customer portal, end to end: the owner (device A) gives one of two customers an
// app login when adding them and sells to them on credit; the customer signs in on
// device C and lands on the page that sends customers to the phone app, and is killed
// with SIGKILL there. Started again, the device opens on the same page without a new
// sign-in; with the route guard's verdict allowing customer mode (as the desktop build
// would, once it serves customers) the customer's pages show their own khata only, and
// the backend gives them neither the other customer's row nor a write to it.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/util/payload.h"
#include "features/portal/customer_shell.h"
#include "road_support.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace portal_road {

const QString kShop = QStringLiteral("Madina Cloth House");
const QString kCustomer = QStringLiteral("Imran Qureshi");
const QString kOther = QStringLiteral("Zeeshan Ali");
constexpr qint64 kSale = 250000;

QString loginFile() { return qEnvironmentVariable(kHomeVar) + QStringLiteral("/../customer-login.txt"); }

void ownerSetUp(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  // The customer, with an app login from the offer after saving.
  addCustomer(d, kCustomer, QStringLiteral("03125556677"), true);
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("10_customer_login"));
  keepShownLogin(d, loginFile());
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("credentialDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("partyFormSave")) == nullptr; }));
  addCreditKhata(d, kCustomer, QStringLiteral("Lawn suit"), QStringLiteral("1"), QStringLiteral("2500"));
  if (::testing::Test::HasFatalFailure()) return;
  if (d.find(QStringLiteral("ledgerBack"))) d.click(QStringLiteral("ledgerBack"));
  // Another customer, without a login.
  addCustomer(d, kOther, QStringLiteral("03137778899"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM khatas")) == kSale; }));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

// The customer signs in: the desktop sends customers to the phone app.
void customerSignsIn(RoadDevice& d) {
  const QStringList login = keptLogin(loginFile());
  ASSERT_EQ(login.size(), 2);
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn(login[0], login[1]);
  const QString at = d.landing({QStringLiteral("/login")});
  d.shot(QStringLiteral("02_customer_signed_in"));
  ASSERT_EQ(at, QStringLiteral("/access-blocked"));
  tell(QStringLiteral("shown"));
  until([] { return false; }, 120000);
  FAIL() << "not killed";
}

void customerAgain(RoadDevice& d) {
  d.start();
  // The session survived the kill: the same page, no sign-in.
  ASSERT_EQ(d.landing(), QStringLiteral("/access-blocked"));
  d.shot(QStringLiteral("03_blocked_after_kill"));
  // Customer mode allowed through the route guard's verdict.
  setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
  AppRouter::instance().go(QStringLiteral("/customer"));
  ASSERT_TRUE(until([&] { return d.findOf<CustomerShell>() != nullptr; }));
  // Their own khata and party, and nothing of the other customer.
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == 1; }, 60000));
  // The khata's entries are not pulled to a customer's desktop (see the road's notes).
  tell(QStringLiteral("note customer device entries ") + QString::number(d.count(QStringLiteral("SELECT COUNT(*) FROM entries"))) +
       QStringLiteral(", khata balance ") + QString::number(d.count(QStringLiteral("SELECT balance_paisa FROM khatas"))));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = 'Zeeshan Ali'")), 0);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM parties")), 1);
  until([] { return false; }, 500);
  d.shot(QStringLiteral("04_customer_home"));

  // The backend neither shows the other customer's row nor takes a write to it.
  TableQuery parties;
  parties.table = QStringLiteral("parties");
  const QList<Payload> seen = await(d.client()->select(parties));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].str(QStringLiteral("name")), kCustomer);
  Payload other;
  other.set(QStringLiteral("id"), QStringLiteral("not-mine"))
      .set(QStringLiteral("business_id"), seen[0].str(QStringLiteral("business_id")))
      .set(QStringLiteral("name"), kOther);
  QString code;
  try {
    await(d.client()->upsert(QStringLiteral("parties"), {other}));
  } catch (const AppError& e) {
    code = e.code();
  }
  EXPECT_EQ(code.toStdString(), "42501");
  setDesktopVerdictSource({});
}

TEST(PortalRoadDevice, DISABLED_Run) {
  const QString home = qEnvironmentVariable(kHomeVar);
  const QString phase = qEnvironmentVariable(kPhaseVar);
  if (home.isEmpty()) GTEST_SKIP() << "started by PortalRoad only";
  RoadDevice d(home, qEnvironmentVariable(kDeviceVar), QStringLiteral("road_portal"));
  ASSERT_TRUE(d.hasBackend());
  if (phase == QLatin1String("owner"))
    ownerSetUp(d);
  else if (phase == QLatin1String("customer"))
    customerSignsIn(d);
  else if (phase == QLatin1String("customer-again"))
    customerAgain(d);
  else
    FAIL() << "unknown phase " << phase.toStdString();
  if (!::testing::Test::HasFailure()) tell(QStringLiteral("done"));
}

class PortalRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("PortalRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
};

TEST_F(PortalRoad, ACustomerSeesOnlyTheirOwnKhata) {
  const Run owner = device(QStringLiteral("a"), QStringLiteral("owner"));
  ASSERT_TRUE(owner.done()) << owner.output.toStdString();
  const Run customer = device(QStringLiteral("c"), QStringLiteral("customer"), QStringLiteral("shown"));
  ASSERT_TRUE(customer.output.contains(QStringLiteral("ROAD:shown"))) << customer.output.toStdString();
  EXPECT_EQ(customer.status, QProcess::CrashExit) << customer.output.toStdString();
  const Run again = device(QStringLiteral("c"), QStringLiteral("customer-again"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  printNotes(again);

  // The customer's khata and the shop alike on both devices.
  auto a = databaseOf(QStringLiteral("a"));
  auto c = databaseOf(QStringLiteral("c"));
  ASSERT_TRUE(a && c);
  for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("khatas")}) {
    const QStringList ra = rowsOf(*a, table), rc = rowsOf(*c, table);
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rc.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace portal_road
}  // namespace qirvane::test
