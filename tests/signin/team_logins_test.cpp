// The owner's clients of staff and customer logins: the protocol against a scripted
// server, and the whole life of a login against the local backend.
#include <gtest/gtest.h>

#include "backend/scripted_server.h"
#include "core/auth/team_logins.h"
#include "core/util/clock.h"
#include "signin/signin_fixture.h"

namespace qirvane::test {
namespace {

// Checks the staff and customer login clients in two ways. The TeamProtocol cases set a reply on a
// scripted server, run a client call and compare the error code, the decoded value or the request
// body. The TeamLogins cases run the same clients against a backend with a store, so a password
// that was made can be proved by signing in with it. codeOf serves both: it runs a task to its end
// and turns the outcome into a string, which is empty on success, the code for the two login
// exceptions, and a marked text for another std::exception.
template <typename T>
QString codeOf(QCoro::Task<T> task) {
  try {
    await(std::move(task), 30000);
  } catch (const EmployeeLoginException& e) {
    return e.code();
  } catch (const CustomerLoginException& e) {
    return e.code();
  } catch (const std::exception& e) {
    // Wrapped in a marker, so that an unrelated failure can't equal a code such as network, nor
    // the empty string that means success.
    return QStringLiteral("<other:") + QString::fromUtf8(e.what()) + QLatin1Char('>');
  }
  // Reached only when the task threw nothing. A default QString compares equal to "", so callers
  // may expect either form.
  return {};
}

class TeamProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendSettings s;
    s.baseUrl = QUrl(server.baseUrl());
    s.apiKey = "anon-key";
    client = std::make_unique<HttpBackendClient>(s);
  }
  // Declared before client and so destroyed after it: the client never outlives the server its
  // base URL points at.
  ScriptedServer server;
  std::unique_ptr<HttpBackendClient> client;
};

// Puts each status and body through a staff call and a customer call and expects the same code
// from both. The reply is set again before the second call, since each call gets its own.
TEST_F(TeamProtocol, RepliesAndRefusalsBecomeCodes) {
  EmployeeLoginService staff(client.get());
  CustomerLoginService customers(client.get());
  struct Case {
    int status;
    QByteArray body;
    QString code;
  };
  // An error that is a string becomes the code, at status 200 as well as 403. The other failures
  // end as network: text that isn't JSON, a body without an error key, a number as the error, an
  // array. An empty code means the call returned normally.
  const QList<Case> cases{
      {200, R"({"error":"phone_taken"})", "phone_taken"},
      {403, R"({"error":"forbidden"})", "forbidden"},
      {403, "oops", "network"},
      {400, R"({"message":"x"})", "network"},
      {200, R"({"error":7})", "network"},
      {200, "[1]", "network"},
      {200, R"({"username":"u","error":null})", "network"},  // made without a password
      {200, R"({"username":"u","password":"p","error":null})", ""},
  };
  for (const Case& c : cases) {
    server.reply(c.status, c.body);
    EXPECT_EQ(codeOf(staff.create(QStringLiteral("b"), QStringLiteral("N"), Payload(), QStringLiteral("0300"))), c.code) << c.body.constData();
    server.reply(c.status, c.body);
    EXPECT_EQ(codeOf(customers.reset(QStringLiteral("p"))), c.code) << c.body.constData();
  }
  // revoke hands back no login, so an empty object is a success here, while reset fails on a reply
  // without a password.
  server.reply(200, "{}");
  EXPECT_EQ(codeOf(customers.revoke(QStringLiteral("p"))), QString());
}

// Compares whole body strings, so a key that is added, dropped or moved fails the case just as a
// changed value does.
TEST_F(TeamProtocol, RequestBodiesKeepTheirKeysAndOrder) {
  EmployeeLoginService staff(client.get());
  CustomerLoginService customers(client.get());
  Payload perms;
  // The right is set as text, and the expected bodies carry it in quotes, "true", not as a JSON
  // boolean.
  perms.set(QStringLiteral("add_entry"), "true");
  server.reply(200, R"({"username":"u","password":"p","userId":"id"})");
  await(staff.create(QStringLiteral("b1"), QStringLiteral("Ali"), perms, QStringLiteral("0300")));
  server.reply(200, "{}");
  await(staff.setPermissions(QStringLiteral("b1"), perms, QStringLiteral("u1")));
  server.reply(200, R"({"username":"c","password":"p"})");
  await(customers.create(QStringLiteral("b1"), QStringLiteral("Bilal"), QStringLiteral("p1"), QStringLiteral("0301")));
  server.reply(200, R"({"username":"c","password":"p"})");
  const CustomerLogin shown = await(customers.show(QStringLiteral("p1")));
  const auto& r = server.requests();
  EXPECT_EQ(r[0].target, "/functions/v1/employee-auth");
  // The key order is not the argument order: phone stands before fullName, though create takes the
  // name second and the phone last.
  EXPECT_EQ(r[0].body, R"({"action":"create","businessId":"b1","phone":"0300","fullName":"Ali","permissions":{"add_entry":"true"},"isolate":true})");
  EXPECT_EQ(r[1].body, R"({"action":"set_perms","businessId":"b1","userId":"u1","permissions":{"add_entry":"true"},"permsCatalogBuild":3})");
  EXPECT_EQ(r[2].body, R"({"action":"create","businessId":"b1","partyId":"p1","phone":"0301","fullName":"Bilal","isolate":true})");
  // show goes out as the action "get", with the party id and no business.
  EXPECT_EQ(r[3].body, R"({"action":"get","partyId":"p1"})");
  // A looked-up login never carries a password, whatever the reply held.
  EXPECT_EQ(shown.username, QStringLiteral("c"));
  EXPECT_FALSE(shown.password);
}

// Decodes five rows that each lack or spoil some field, then lets the time limit run out on a call
// that is still pending.
TEST_F(TeamProtocol, DeviceRowsAndTheirLimit) {
  EmployeeLoginService staff(client.get());
  server.reply(200, R"([{"id":"d1","platform":"android","model":"  "},{"id":"d2","platform":"Android"},{"id":"d3"},
                      {"id":"d4","model":" Pixel 8 ","last_seen_at":"2026-01-02T03:04:05Z","revoked_at":"soon"},
                      {"id":"d5","platform":"ios","last_seen_at":""}])");
  const QList<EmployeeDevice> d = await(staff.devices(QStringLiteral("b"), QStringLiteral("u")));
  ASSERT_EQ(d.size(), 5);
  // A model of blanks counts as no model, so the label comes from the platform; with neither, as
  // in d3, it is "Unknown device". A real model wins and is trimmed, as " Pixel 8 " shows.
  EXPECT_EQ(d[0].label(), QStringLiteral("Android phone"));
  // Only the lower-case "android" is turned into "Android phone"; this platform differs in case
  // and is shown as it came.
  EXPECT_EQ(d[1].label(), QStringLiteral("Android"));
  EXPECT_EQ(d[2].label(), QStringLiteral("Unknown device"));
  EXPECT_EQ(d[3].label(), QStringLiteral("Pixel 8"));
  EXPECT_EQ(d[3].lastSeenAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC).toLocalTime());
  // "soon" is no date, so the field reads as absent and the rest of the row is kept. The empty
  // last_seen_at of d5 is treated the same way.
  EXPECT_FALSE(d[3].revokedAt);
  EXPECT_EQ(d[4].label(), QStringLiteral("iPhone / iPad"));
  EXPECT_FALSE(d[4].lastSeenAt);
  EXPECT_EQ(server.last().body, R"({"p_business_id":"b","p_user_id":"u"})");

  // Set up before devices is called, so that the call's limit runs on the clock which the timer
  // below moves.
  ScopedVirtualTime time;
  server.reply(ScriptedServer::Reply{200, {}, {}, true});
  auto pending = staff.devices(QStringLiteral("b"), QStringLiteral("u"));
  // The single shot needs a running event loop, so it fires while codeOf is waiting. It then moves
  // the time by the whole limit at once, and the call gives up without a real wait of that length.
  QTimer::singleShot(50, [&time] { time.advance(EmployeeLoginService::kDeviceLimitMs); });
  EXPECT_EQ(codeOf(std::move(pending)), QStringLiteral("network"));
}

// ---- against the local backend ----

class TeamLogins : public SigninBackend {
 protected:
  // The base class comes first because it provides the client. The sign-in precedes the upsert so
  // that the business is written as its owner; the cases below rely on biz-a belonging to this
  // account.
  void SetUp() override {
    SigninBackend::SetUp();
    await(client->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    Payload biz;
    biz.set(QStringLiteral("id"), "biz-a").set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), "Shop A");
    await(client->upsert(QStringLiteral("businesses"), {biz}));
  }
  // Signs a fresh client in with a login's credentials, as the login screen does (a
  // phone through the auth function); "" when it works.
  QString signInAs(const QString& user, const QString& password, std::unique_ptr<HttpBackendClient>* out = nullptr) {
    // The counter gives each sign-in its own client name, login-1, login-2 and so on, so two
    // logins in one test stay apart.
    auto c = makeClient(QStringLiteral("login-") + QString::number(++clients_));
    const QString failed = flowCode(AuthService(c.get()).signIn(user, password));
    if (!failed.isEmpty()) return failed;
    // Handed over only on success, so a test can go on acting as that login. After a failed
    // sign-in, out is left as it was.
    if (out) *out = std::move(c);
    return {};
  }
  int clients_ = 0;
};

// Follows one staff login through making, lookup and reset, and proves each password by signing in
// with it.
TEST_F(TeamLogins, StaffPasswordsAreShownOnlyWhenMade) {
  EmployeeLoginService staff(client.get());
  Payload perms;
  perms.set(QStringLiteral("add_entry"), "true").set(QStringLiteral("_name"), "Sana");
  EXPECT_EQ(codeOf(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana"), perms, QStringLiteral("12"))), QStringLiteral("bad_phone"));
  const EmployeeLogin made = await(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana"), perms, QStringLiteral("0333 1234567")));
  ASSERT_TRUE(made.password && made.userId);
  // 0333-1234567 collides with 0333 1234567: a phone counts as taken by its digits, whatever
  // separates them.
  EXPECT_EQ(codeOf(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana 2"), perms, QStringLiteral("0333-1234567"))),
            QStringLiteral("phone_taken"));
  EXPECT_EQ(signInAs(made.username, *made.password), QString());

  const EmployeeLogin looked = await(staff.show(QStringLiteral("biz-a"), *made.userId));
  EXPECT_EQ(looked.username, made.username);
  EXPECT_FALSE(looked.password);
  // The backend keeps no password that could be read back.
  auto s = store->db().prepare(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"));
  s->bindAll(*made.userId);
  ASSERT_TRUE(s->step());
  EXPECT_FALSE(s->text(0).contains(*made.password));
  // A statement that has stepped to a row keeps its read open until it is reset, so this one ends
  // before the password is changed below.
  s->reset();

  const EmployeeLogin again = await(staff.reset(QStringLiteral("biz-a"), *made.userId));
  ASSERT_TRUE(again.password);
  EXPECT_NE(*again.password, *made.password);
  // The old password is tried after the reset and must fail with some code, whichever it is; only
  // the new one signs in.
  EXPECT_NE(signInAs(made.username, *made.password), QString());
  EXPECT_EQ(signInAs(again.username, *again.password), QString());
}

// A second owner with a client and session of their own tries another owner's staff login. Both
// calls are refused, but under different codes: reset reports forbidden and devices 42501.
TEST_F(TeamLogins, OnlyTheOwnerManagesItsStaff) {
  EmployeeLoginService staff(client.get());
  const EmployeeLogin made = await(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana"), Payload(), QStringLiteral("0333 1234567")));
  store->createOwner(QStringLiteral("b@shop.test"), QStringLiteral("password-b"));
  auto other = makeClient(QStringLiteral("b"));
  await(other->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b")));
  EmployeeLoginService stranger(other.get());
  EXPECT_EQ(codeOf(stranger.reset(QStringLiteral("biz-a"), *made.userId)), QStringLiteral("forbidden"));
  EXPECT_EQ(codeOf(stranger.devices(QStringLiteral("biz-a"), *made.userId)), QStringLiteral("42501"));
}

TEST_F(TeamLogins, DevicesListAndSignOut) {
  EmployeeLoginService staff(client.get());
  const EmployeeLogin made = await(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana"), Payload(), QStringLiteral("0333 1234567")));
  std::unique_ptr<HttpBackendClient> phone;
  // An ASSERT, because a failed sign-in leaves phone null and it is used at the end of the test.
  ASSERT_EQ(signInAs(made.username, *made.password, &phone), QString());
  QList<EmployeeDevice> devices = await(staff.devices(QStringLiteral("biz-a"), *made.userId));
  ASSERT_EQ(devices.size(), 1);
  EXPECT_EQ(devices[0].label(), QStringLiteral("Unknown device"));
  EXPECT_TRUE(devices[0].lastSeenAt);
  EXPECT_FALSE(devices[0].revokedAt);
  await(staff.logoutDevice(QStringLiteral("biz-a"), devices[0].id, *made.userId));
  devices = await(staff.devices(QStringLiteral("biz-a"), *made.userId));
  // Signing a device out marks its row and does not remove it, so the list still holds it.
  EXPECT_TRUE(devices[0].revokedAt);
  // The signed-out phone cannot renew its session.
  EXPECT_NE(codeOf(phone->refreshSession()), QString());
}

// Each step builds on the one before: refused without a party, refused under another business,
// made, looked up, reset, revoked. After create, the party id alone names the login.
TEST_F(TeamLogins, CustomerLoginLife) {
  CustomerLoginService customers(client.get());
  EXPECT_EQ(codeOf(customers.create(QStringLiteral("biz-a"), QStringLiteral("Bilal"), QStringLiteral("party-1"), QStringLiteral("0301 7654321"))),
            QStringLiteral("party_not_found"));
  Payload party;
  party.set(QStringLiteral("id"), "party-1").set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("kind"), "customer");
  party.set(QStringLiteral("name"), "Bilal").set(QStringLiteral("opening_balance_paisa"), 0);
  await(client->upsert(QStringLiteral("parties"), {party}));
  // The party exists by now but belongs to biz-a, so the refusal changes from party_not_found to
  // business_mismatch.
  EXPECT_EQ(codeOf(customers.create(QStringLiteral("biz-x"), QStringLiteral("Bilal"), QStringLiteral("party-1"), QStringLiteral("0301 7654321"))),
            QStringLiteral("business_mismatch"));
  const CustomerLogin made =
      await(customers.create(QStringLiteral("biz-a"), QStringLiteral("Bilal"), QStringLiteral("party-1"), QStringLiteral("0301 7654321")));
  ASSERT_TRUE(made.password);
  EXPECT_EQ(signInAs(made.username, *made.password), QString());
  const CustomerLogin looked = await(customers.show(QStringLiteral("party-1")));
  EXPECT_EQ(looked.username, made.username);
  EXPECT_FALSE(looked.password);
  const CustomerLogin reset = await(customers.reset(QStringLiteral("party-1")));
  EXPECT_EQ(signInAs(reset.username, *reset.password), QString());
  await(customers.revoke(QStringLiteral("party-1")));
  // Revoking ends the last valid password, and the lookup then fails with no_login instead of
  // returning an empty login.
  EXPECT_NE(signInAs(reset.username, *reset.password), QString());
  EXPECT_EQ(codeOf(customers.show(QStringLiteral("party-1"))), QStringLiteral("no_login"));
}

}  // namespace
}  // namespace qirvane::test

namespace qirvane::test {
namespace {

// Writes one party row again and again as a staff member and changes the granted rights in
// between, so each answer shows which right was asked for.
TEST_F(TeamLogins, TheBackendHoldsStaffToWhatTheOwnerGranted) {
  EmployeeLoginService staff(client.get());
  Payload perms;
  perms.set(QStringLiteral("add_customer"), "true").set(QStringLiteral("edit_customer"), "false");
  const EmployeeLogin made = await(staff.create(QStringLiteral("biz-a"), QStringLiteral("Sana"), perms, QStringLiteral("0333 1234567")));
  std::unique_ptr<HttpBackendClient> phone;
  ASSERT_EQ(signInAs(made.username, *made.password, &phone), QString());
  // The id is fixed, so the first accepted write creates the row and later ones change it. That is
  // why the first is judged by add_customer and the next by edit_customer.
  auto party = [](const QString& name, bool trashed = false) {
    Payload p;
    p.set(QStringLiteral("id"), "party-s").set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("kind"), "customer");
    p.set(QStringLiteral("name"), name).set(QStringLiteral("opening_balance_paisa"), 0);
    if (trashed) p.set(QStringLiteral("deleted_at"), "2026-01-01T00:00:00Z");
    return p;
  };
  // Gives the code of a refused write, or an empty string when it passes. An exception other than
  // AppError leaves the lambda and fails the test.
  auto write = [&](const Payload& row) -> QString {
    try {
      await(phone->upsert(QStringLiteral("parties"), {row}));
    } catch (const AppError& e) {
      return e.code();
    }
    return {};
  };
  EXPECT_EQ(write(party(QStringLiteral("Bilal"))), QString());                 // granted
  EXPECT_EQ(write(party(QStringLiteral("Bilal Khan"))), QStringLiteral("42501"));  // "false"
  EXPECT_EQ(write(party(QStringLiteral("Bilal"), true)), QStringLiteral("42501"));  // no key
  // The owner grants more; the same change now passes, and a revoked right stops it again.
  perms.set(QStringLiteral("edit_customer"), "true");
  // phone keeps the session it had, so new rights must take effect without another sign-in.
  await(staff.setPermissions(QStringLiteral("biz-a"), perms, *made.userId));
  EXPECT_EQ(write(party(QStringLiteral("Bilal Khan"))), QString());
  perms.set(QStringLiteral("edit_customer"), "false");
  await(staff.setPermissions(QStringLiteral("biz-a"), perms, *made.userId));
  EXPECT_EQ(write(party(QStringLiteral("B. Khan"))), QStringLiteral("42501"));
  // The owner is never held by it.
  Payload own = party(QStringLiteral("Owner's edit"));
  // Nothing is compared here: a refusal would throw out of await and fail the test.
  await(client->upsert(QStringLiteral("parties"), {own}));
}

}  // namespace
}  // namespace qirvane::test
