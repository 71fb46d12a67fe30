// The push layer against a stand-in backend (presence, the claim's fallback, the
// revocation check, pushes), the pending tap, and the in-app banner (its ids, looks and
// five seconds on screen).
#include "engage/hub_fixture.h"

#include <QFileInfo>
#include <QJsonObject>

#include "core/engage/banner_notifier.h"
#include "core/engage/push_service.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/sign_out.h"
#include "core/util/clock.h"
#include "features/more/in_app_banner_host.h"
#include "features/portal/customer_mode.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Exercises the static push service against a fake backend whose handlers record the calls they
// get, then the pending tap and the banner on virtual time. The push service, clock, timer source
// and backend client are process-wide, so the tests that install their own put them back at the
// end. Device rows, presence and revocation are read from or planted in the fake's tables, while
// sign-out is judged by what the release handler saw at the moment it ran. For banners the
// notifier in the container holds the value, the host widget follows it after settle(), and
// closing the host clears the notifier.
class HubPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device registered by an earlier test would live on in the static service and break the "no
    // device yet" checks, so the reset comes first and this test's backend is put in after it.
    PushService::resetForTest();
    PushService::setBackend(&backend);
    Clock::setCurrent(&time);
    backend.setRpc(QStringLiteral("claim_device"), [this](const Payload& p) {
      claims << p.str(QStringLiteral("p_id"));
      return Payload();
    });
    backend.setRpc(QStringLiteral("touch_device_login"), [](const Payload&) { return Payload(); });
    backend.setRpc(QStringLiteral("touch_referral_usage"), [this](const Payload&) {
      ++referralTouches;
      return Payload();
    });
  }
  void TearDown() override {
    // Work still queued can call handlers that capture this fixture, so a few rounds of the event
    // loop let it run out while the members are alive.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    PushService::resetForTest();
    // The clock holds a pointer to the member time, which is destroyed with the fixture.
    Clock::setCurrent(nullptr);
  }
  void signIn() {
    BackendSession s;
    s.accessToken = QStringLiteral("at");
    s.user.id = QStringLiteral("u1");
    backend.restoreSession(s);
  }
  test::FakeBackendClient backend;
  // The revocation times planted below, 4 March 08:00 and 5 March 01:00, both lie before this
  // start of 5 March 10:00 UTC.
  VirtualTime time{QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()};
  QStringList claims;
  int referralTouches = 0;
};

TEST_F(HubPushTest, PresenceNeedsADeviceAndAUserAndKeepsOneSessionWhileFresh) {
  test::await(PushService::touchPresence());
  signIn();
  test::await(PushService::touchPresence());  // no device yet
  EXPECT_TRUE(claims.isEmpty());
  EXPECT_TRUE(backend.table(QStringLiteral("presence_sessions")).isEmpty());

  // Registering touches presence by itself: the one session row expected below appears without
  // another touchPresence() call.
  test::await(PushService::registerDevice(QStringLiteral("dev1")));
  EXPECT_EQ(claims, QStringList{"dev1"});
  // The usage touch is polled for, because the awaited registration may return before it has
  // reached the backend.
  ASSERT_TRUE(test::waitFor([&] { return referralTouches == 1; }));
  EXPECT_EQ(backend.table(QStringLiteral("presence_sessions")).size(), 1);
  time.advance(2 * 60 * 1000);
  test::await(PushService::touchPresence());
  EXPECT_EQ(backend.table(QStringLiteral("presence_sessions")).size(), 1);
  EXPECT_EQ(referralTouches, 1);  // once per hour
  // This touch comes 8 minutes after the session began and 6 after the last touch. The touch at 2
  // minutes reused the row; this one finds it stale and adds a second.
  time.advance(6 * 60 * 1000);
  test::await(PushService::touchPresence());
  EXPECT_EQ(backend.table(QStringLiteral("presence_sessions")).size(), 2);
}

TEST_F(HubPushTest, AFailedClaimUpsertsTheDeviceRowWithoutAToken) {
  // Replaces the fixture's handler. The lambda only throws, so its return type has to be spelled
  // out. registerDevice() must swallow the error and write the row itself, or the await below
  // would rethrow.
  backend.setRpc(QStringLiteral("claim_device"), [](const Payload&) -> Payload { throw std::runtime_error("down"); });
  signIn();
  test::await(PushService::registerDevice(QStringLiteral("dev1")));
  QList<Payload>& devices = backend.table(QStringLiteral("devices"));
  ASSERT_FALSE(devices.isEmpty());
  const Payload& row = devices.first();
  EXPECT_EQ(row.str(QStringLiteral("user_id")), "u1");
  // The token key has to be absent and not null, since an upsert overwrites the columns it names.
  // deleted_at is the opposite case: it is named with null, so a row once marked deleted becomes
  // live again.
  EXPECT_FALSE(row.has(QStringLiteral("fcm_token")));
  EXPECT_TRUE(row.isNull(QStringLiteral("deleted_at")));
}

TEST_F(HubPushTest, RevocationIsTheLaterOfBothTablesAndIgnoresBadTimes) {
  signIn();
  test::await(PushService::registerDevice(QStringLiteral("dev1")));
  // With no revocation time in either table the answer is an empty optional, not some earliest
  // date.
  EXPECT_FALSE(test::await(PushService::deviceRevokedAt()).has_value());
  backend.table(QStringLiteral("device_logins"))
      << Payload().set("id", "l1").set("device_id", "dev1").set("user_id", "u1").set("revoked_at", "2026-03-04T08:00:00Z").setNull("deleted_at");
  const auto first = test::await(PushService::deviceRevokedAt());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC));
  QList<Payload>& devices = backend.table(QStringLiteral("devices"));
  // Without rows the two loops below would change nothing, and the check on the unreadable time
  // would pass without testing it.
  ASSERT_FALSE(devices.isEmpty());
  // An unreadable time in devices counts as none, so the answer stays at 4 March 08:00 from
  // device_logins. Once devices says 5 March 01:00, that later time wins, although the login row
  // still holds the earlier one.
  for (Payload& d : devices) d.set("user_id", "u1").set("revoked_at", "not a time");
  EXPECT_EQ(test::await(PushService::deviceRevokedAt()), first);
  for (Payload& d : devices) d.set("revoked_at", "2026-03-05T01:00:00Z");
  EXPECT_EQ(test::await(PushService::deviceRevokedAt()), QDateTime(QDate(2026, 3, 5), QTime(1, 0), Qt::UTC));
}

TEST_F(HubPushTest, PushesCarryTheirFixedShape) {
  QList<Payload> bodies;
  backend.setFunction(QStringLiteral("push-fcm"), [&bodies](const Payload& p) {
    bodies << p;
    return Payload();
  });
  signIn();
  QJsonObject data;
  data.insert(QStringLiteral("route"), QStringLiteral("/duplicates"));
  test::await(PushService::pushToOwnDevices(QStringLiteral("Possible duplicate entries found (2). Tap to review."), data));
  test::await(PushService::pushToUser(QStringLiteral("Hi"), QStringLiteral("Body"), {}, QStringLiteral("biz"), QStringLiteral("u2")));
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_EQ(bodies[0].str(QStringLiteral("title")), "Qirvane");
  // A push to one's own devices leaves the addressing keys out altogether; pushToUser() is the
  // call that names a recipient in to_user.
  EXPECT_FALSE(bodies[0].has(QStringLiteral("to_user")));
  EXPECT_FALSE(bodies[0].has(QStringLiteral("business_id")));
  EXPECT_EQ(bodies[0].object(QStringLiteral("data"))->str(QStringLiteral("route")), "/duplicates");
  EXPECT_EQ(bodies[1].str(QStringLiteral("to_user")), "u2");
  // A failing function never reaches the caller.
  backend.failNext(QStringLiteral("network"));
  // Awaiting a task rethrows what it threw, so simply getting past this line is the check.
  test::await(PushService::pushToUser(QStringLiteral("Hi"), QString(), {}, QStringLiteral("biz"), QStringLiteral("u2")));
}

// An empty system version leaves the bare platform name, with no separator after it. A version of
// 41 characters is cut to 40, and no ellipsis marks the cut.
TEST(HubPushDevice, DescriptionCutsLongSystemVersions) {
  EXPECT_EQ(PushService::describeDevice(QString(), QStringLiteral("1.2.3")).first, "macOS");
  EXPECT_EQ(PushService::describeDevice(QString(41, QLatin1Char('x')), QStringLiteral("1.2.3")).first,
            QStringLiteral("macOS · ") + QString(40, QLatin1Char('x')));
}

TEST(HubPushTap, APendingTapIsRoutedEightSecondsAfterTheRouterArrives) {
  VirtualTime vt;
  // The virtual timer source goes in before the tap is held and the router wired, so that the
  // delay runs on vt and the test needs no real waiting.
  TimerSource::setCurrent(&vt);
  PushService::resetForTest();
  QJsonObject routed;
  QJsonObject tap;
  tap.insert(QStringLiteral("kind"), QStringLiteral("app_update"));
  PushService::holdPendingTap(tap);
  PushService::wireTapRouting([&routed](const QJsonObject& d) { routed = d; });
  vt.advance(7999);
  EXPECT_TRUE(routed.isEmpty());
  // Holding and wiring both happen at virtual time 0, so 7999 + 1 reaches 8000 ms exactly. One
  // millisecond earlier nothing has been routed.
  vt.advance(1);
  EXPECT_EQ(routed, tap);
  // Routing uses the tap up; a tap left pending could be opened a second time.
  EXPECT_FALSE(PushService::hasPendingTap());
  // The callback writes to the local routed and the timers run on the local vt, so neither may
  // stay installed after this test.
  PushService::resetForTest();
  TimerSource::setCurrent(nullptr);
}

// Signing out releases this device's login at the backend while the session still holds.
class HubSignOutTest : public test::HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    PushService::resetForTest();
    for (const char* name : {"claim_device", "touch_device_login", "touch_referral_usage"})
      backend.setRpc(QString::fromLatin1(name), [](const Payload&) { return Payload(); });
    backend.setRpc(QStringLiteral("release_device_login"), [this](const Payload& p) {
      released << p.str(QStringLiteral("p_device_id"));
      // Sampled inside the handler because the order can't be seen afterwards: once sign-out
      // returns, the session is gone whether the release came before or after its end.
      sessionAtRelease = backend.currentSession().has_value();
      return Payload();
    });
    BackendSession s;
    s.accessToken = QStringLiteral("at");
    s.user.id = QStringLiteral("u1");
    backend.restoreSession(s);
    // This fixture never calls PushService::setBackend(), so the push service and the sign-out
    // both reach the fake through the application-wide client.
    setBackendClient(&backend);
    setLastKnownUserId(QStringLiteral("u1"));
  }
  void TearDown() override {
    settle();
    PushService::resetForTest();
    // The fake is a member of this fixture, so the global pointer to it is dropped before the
    // fixture goes away.
    setBackendClient(nullptr);
    HubFixture::TearDown();
  }
  test::FakeBackendClient backend;
  QStringList released;
  bool sessionAtRelease = false;
};

TEST_F(HubSignOutTest, SignOutReleasesTheRegisteredDeviceBeforeTheSessionEnds) {
  QWidget page;
  page.show();
  // No device registered yet: nothing to release.
  test::await(PushService::releaseDeviceLogin());
  EXPECT_TRUE(released.isEmpty());
  test::await(PushService::registerDevice(QStringLiteral("dev1")));
  test::await(runSignOut(&page, container.get(), true));
  // The list must hold exactly one entry: the earlier release without a device added none, and the
  // sign-out releases once.
  EXPECT_EQ(released, QStringList{QStringLiteral("dev1")});
  EXPECT_TRUE(sessionAtRelease);
  EXPECT_FALSE(backend.currentSession());
}

// With nothing left unsent, the sign-out forgets the businesses the account had open,
// the customer-mode one included.
TEST_F(HubSignOutTest, ASignOutWithNothingUnsentForgetsTheOpenBusinesses) {
  QWidget page;
  page.show();
  container->read(activeCustomerBusinessIdProvider).set(QStringLiteral("cb"));
  // A precondition of the case: an unsent row in the outbox would make this a different sign-out
  // from the one described.
  ASSERT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
  test::await(runSignOut(&page, container.get(), true));
  EXPECT_FALSE(container->read(activeBusinessIdProvider).value());
  EXPECT_FALSE(container->read(activeCustomerBusinessIdProvider).value());
  // The stored setting has to go along with the provider's value, because a value left in the
  // database would outlive the sign-out.
  EXPECT_FALSE(db->getSetting(ActiveCustomerBusinessNotifier::settingKey()));
}

class HubBannerTest : public test::HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    TimerSource::setCurrent(&vt);
  }
  void TearDown() override {
    TimerSource::setCurrent(nullptr);
    HubFixture::TearDown();
  }
  VirtualTime vt;
};

TEST_F(HubBannerTest, EachBannerStaysItsOwnFiveSeconds) {
  QWidget window;
  window.resize(390, 844);
  InAppBannerHost host(*container, &window);
  window.show();
  InAppBannerNotifier& n = container->read(inAppBannerProvider);
  n.show(QStringLiteral("Payment"), QStringLiteral("   "), QStringLiteral("payment_confirmed"), {});
  settle();
  const int first = host.shownId();
  EXPECT_TRUE(host.cardShown());
  EXPECT_FALSE(host.bodyShown());  // a body of spaces shows no line
  vt.advance(3000);
  n.show(QStringLiteral("Payment"), QStringLiteral("   "), QStringLiteral("payment_confirmed"), {});  // the same texts
  settle();
  // Showing the same texts again still yields a new id. The id is what tells two equal banners
  // apart, so the first one's timer can't end the second.
  EXPECT_EQ(host.shownId(), first + 1);
  vt.advance(2500);  // the first banner's five seconds are up: the second stays
  EXPECT_TRUE(n.value().has_value());
  vt.advance(2500);
  // The second banner was shown at 3000 ms, and the clock now stands at 3000 + 2500 + 2500 = 8000
  // ms, its own five seconds later.
  EXPECT_FALSE(n.value().has_value());
  settle();
  EXPECT_FALSE(host.cardShown());
  n.show(QStringLiteral("Ali"), QStringLiteral(" Paid Rs 500 "), QStringLiteral("chat_message"), {});
  settle();
  EXPECT_EQ(host.bodyText(), "Paid Rs 500");
  host.closeBanner();
  // Closing the card on screen also empties the notifier, so the banner doesn't linger as a value
  // with no card.
  EXPECT_FALSE(n.value().has_value());
}

// The card spans the window's top edge, cuts a long body on its second line with an
// ellipsis, and slides away before the host hides when the banner is cleared.
TEST_F(HubBannerTest, TheCardSpansTheTopAndCutsItsBodyOnTheSecondLine) {
  QWidget window;
  window.resize(1280, 800);
  InAppBannerHost host(*container, &window);
  window.show();
  InAppBannerNotifier& n = container->read(inAppBannerProvider);
  const QString longBody = QStringLiteral("Cash payment for khata #7 was confirmed by the shop. ").repeated(12).trimmed();
  n.show(QStringLiteral("Ali"), longBody, QStringLiteral("chat_message"), {});
  settle();
  EXPECT_EQ(host.geometry().left(), 0);
  EXPECT_EQ(host.width(), window.width());
  // bodyText() gives the body as laid out, with a line break between the lines. The first line
  // must be an untouched beginning of the text, and the cut falls on the second.
  const QStringList lines = host.bodyText().split(u'\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(longBody.startsWith(lines[0]));
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
  n.show(QStringLiteral("Ali"), QStringLiteral("Paid Rs 500"), QStringLiteral("chat_message"), {});
  settle();
  EXPECT_EQ(host.bodyText(), "Paid Rs 500");  // a short body stays whole on one line
  n.clear();
  settle();
  EXPECT_FALSE(host.cardShown());
  // cardShown() turns false as soon as the clear is taken in, while the widget stays visible until
  // the slide has ended, hence the wait.
  ASSERT_TRUE(test::waitFor([&] { return host.isHidden(); }));
  EXPECT_LT(host.findChild<QWidget*>("inAppBannerCard")->y(), 0);  // it left upwards
}

// The kinds are matched by parts of their names, so the order of the tests matters:
// "approval_overdue" fits two rules and must get the red error look, while "approval_pending"
// falls through to the approval one.
TEST(HubBannerLook, ToneFollowsTheKindInOrder) {
  const struct {
    const char* kind;
    const char* icon;
    QColor tone;
  } cases[] = {
      {"broadcast", "outlined/chat_bubble", QColor(0x03, 0x69, 0xA1)},
      {"payment_submitted", "outlined/account_balance_wallet", QColor(0x15, 0x80, 0x3D)},
      {"installment_overdue", "outlined/error", QColor(0xDC, 0x26, 0x26)},
      {"approval_overdue", "outlined/error", QColor(0xDC, 0x26, 0x26)},  // "overdue" before "approval"
      {"new_offer", "outlined/local_offer", QColor(0x0E, 0xA5, 0xE9)},
      {"approval_pending", "outlined/fact_check", QColor(0x03, 0x69, 0xA1)},
      {"something", "outlined/notifications", QColor(0x03, 0x69, 0xA1)},  // the bell
  };
  for (const auto& c : cases) {
    const BannerLook look = bannerLook(QString::fromLatin1(c.kind), false);
    EXPECT_EQ(look.icon, QString::fromLatin1(c.icon)) << c.kind;
    EXPECT_EQ(look.tone, c.tone) << c.kind;
  }
  EXPECT_EQ(bannerLook(QStringLiteral("payment_confirmed"), true).tone, QColor(0x3B, 0xD8, 0x9C));
}

TEST_F(HubBannerTest, Looks) {
  eachLook([&](const QString& suffix, QSize size) {
    QWidget window;
    window.resize(size);
    InAppBannerHost host(*container, &window);
    window.show();
    container->read(inAppBannerProvider)
        .show(QStringLiteral("Ali Raza paid Rs 2,500"), QStringLiteral("Cash payment for khata #7 was confirmed by the shop."),
              QStringLiteral("payment_confirmed"), {});
    // Waits for the slide to end as well as for the card to show, or the picture would catch it
    // half way down.
    ASSERT_TRUE(test::waitFor([&] { return host.cardShown() && host.cardSettled(); }));
    EXPECT_GT(QFileInfo(test::savePng(&window, "hub_banner" + suffix)).size(), 0);
    // The container is shared by the looks, so the banner is cleared before the next window is
    // built.
    container->read(inAppBannerProvider).clear();
  });
}

}  // namespace
}  // namespace qirvane
