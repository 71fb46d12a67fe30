// The owner sign-in service: its wire protocol against a scripted server, and every
// flow against the local backend.
#include <gtest/gtest.h>

#include "backend/scripted_server.h"
#include "core/auth/auth_service.h"
#include "core/l10n/strings.h"
#include "signin/signin_fixture.h"

namespace qirvane::test {
namespace {

// ---- protocol, against a server that records requests and answers as scripted ----

class AuthProtocol : public ::testing::Test {
 protected:
  // The service gets this client as a raw pointer instead of taking the process-wide one, so these
  // tests leave the installed backend client alone. The key set here is what the first test
  // expects in the apikey header.
  void SetUp() override {
    BackendSettings s;
    s.baseUrl = QUrl(server.baseUrl());
    s.apiKey = "anon-key";
    client = std::make_unique<HttpBackendClient>(s);
    auth = std::make_unique<AuthService>(client.get());
  }
  // Builds the token endpoint's success reply, with the user nested under "user". The e-mail is
  // the part that varies, so a test can tell from the current session which of several sign-ins
  // won.
  static QByteArray sessionJson(const QString& email) {
    Payload u;
    u.set(QStringLiteral("id"), QStringLiteral("user-1")).set(QStringLiteral("email"), email);
    Payload p;
    p.set(QStringLiteral("access_token"), "at").set(QStringLiteral("refresh_token"), "rt").set(QStringLiteral("expires_in"), 3600);
    p.set(QStringLiteral("user"), u);
    return p.toUtf8();
  }
  // Paths with their query strings, in the order the server received them, so one comparison
  // checks both which endpoints a flow called and in what order.
  QList<QByteArray> targets() const {
    QList<QByteArray> out;
    for (const auto& r : server.requests()) out << r.target;
    return out;
  }
  // Members are destroyed in reverse order: the service goes before the client it points to, and
  // the client before the server it talks to. Keep this order when adding members.
  ScriptedServer server;
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AuthService> auth;
};

TEST_F(AuthProtocol, PostSendsOnlyTheKeyAndJsonAndReadsStatusAndErrorCodes) {
  struct Case {
    int status;
    QByteArray body;
    QString code;  // "" success, "<other>" not a flow failure
  };
  // The boundary lies between 399 and 400. From 400 up, the body's "error" value becomes the code,
  // and a reply without one, empty or not, gives server_error. Below 400 an empty body is
  // accepted, but text that is not a JSON object ends in an exception other than
  // AuthFlowException, which flowCode reports as "<other>".
  const QList<Case> cases{
      {399, R"({"ok":true})", ""},
      {200, "", ""},
      {400, "", "server_error"},
      {400, R"({"error":"wrong_code"})", "wrong_code"},
      {503, R"({"message":"down"})", "server_error"},
      {200, "not json", "<other>"},
      {200, "[1,2]", "<other>"},
  };
  for (const Case& c : cases) {
    server.reply(c.status, c.body);
    Payload body;
    body.set(QStringLiteral("email"), "a@b.c");
    EXPECT_EQ(flowCode(auth->post(QStringLiteral("send"), body)), c.code) << c.status << " " << c.body.constData();
  }
  // Each case posts the same body to the same function, so looking at the first request is enough.
  const auto& r = server.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/functions/v1/auth-otp/send");
  EXPECT_EQ(r.headers.value("apikey"), "anon-key");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  // Nobody has signed in on this client, and the key travels in its own header and is not repeated
  // as a bearer token.
  EXPECT_FALSE(r.headers.contains("authorization"));
  EXPECT_EQ(r.body, R"({"email":"a@b.c"})");
}

TEST_F(AuthProtocol, UnreachableServerIsNetwork) {
  BackendSettings s;
  // Port 1 on the loopback address is expected to have no listener, so the connection fails
  // without leaving the machine. The failure has no HTTP status, and the service must still turn
  // it into a flow code instead of letting a transport error through.
  s.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
  s.apiKey = "k";
  HttpBackendClient unreachable(s);
  AuthService dead(&unreachable);
  EXPECT_EQ(flowCode(dead.post(QStringLiteral("send"), Payload())), QStringLiteral("network"));
}

TEST_F(AuthProtocol, EmailSignInIsTrimmedAndSkipsTheFunction) {
  server.reply(200, sessionJson(QStringLiteral("a@b.c")));
  // Only the identifier is trimmed. The spaces around the password are part of it and must reach
  // the server, as the body below shows.
  EXPECT_EQ(flowCode(auth->signIn(QStringLiteral("  a@b.c  "), QStringLiteral(" pw "))), QString());
  // Exactly one request means that neither auth-otp/login nor lookup was asked before the token
  // endpoint.
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.last().target, "/auth/v1/token?grant_type=password");
  EXPECT_EQ(server.last().body, R"({"email":"a@b.c","password":" pw "})");
}

TEST_F(AuthProtocol, PhoneNotFoundFallsBackToLookupThenResolve) {
  // The replies are scripted in the order the flow asks for them. The address from lookup is tried
  // first; when the backend refuses it, resolve supplies another and the same password is tried
  // once more. Adding or dropping a step in signIn shifts every later reply to the wrong request.
  server.reply(404, R"({"error":"not_found"})");                                   // login
  server.reply(200, R"({"email":"old@b.c"})");                                     // lookup
  server.reply(400, R"({"error_code":"invalid_credentials","msg":"Invalid"})");   // sign-in old@b.c
  server.reply(200, R"({"email":"new@b.c"})");                                     // resolve
  server.reply(200, sessionJson(QStringLiteral("new@b.c")));                       // sign-in new@b.c
  EXPECT_EQ(flowCode(auth->signIn(QStringLiteral("0300 1234567"), QStringLiteral("pw"))), QString());
  EXPECT_EQ(targets(), (QList<QByteArray>{"/functions/v1/auth-otp/login", "/functions/v1/auth-otp/lookup",
                                          "/auth/v1/token?grant_type=password", "/functions/v1/auth-otp/resolve",
                                          "/auth/v1/token?grant_type=password"}));
  EXPECT_EQ(client->currentSession()->user.email, QStringLiteral("new@b.c"));
}

TEST_F(AuthProtocol, PhoneFailuresFoldAsTheUserShouldSeeThem) {
  struct Case {
    QList<std::pair<int, QByteArray>> replies;
    QString code;
  };
  // Each case lists the replies one sign-in consumes, then the code the caller sees. An unknown
  // phone and a wrong password both come out as auth_failed, while rate_limited passes through
  // unchanged. A 500 from the token endpoint, reached after login supplied an e-mail, is reported
  // as network and not as a wrong password.
  const QList<Case> cases{
      {{{404, R"({"error":"no_account"})"}}, "auth_failed"},
      {{{400, R"({"error":"auth_failed"})"}}, "auth_failed"},
      {{{429, R"({"error":"rate_limited"})"}}, "rate_limited"},
      // not_found, no lookup result, resolve says no_account
      {{{404, R"({"error":"not_found"})"}, {404, R"({"error":"not_found"})"}, {404, R"({"error":"no_account"})"}}, "auth_failed"},
      // a resolve reply without an e-mail is not a flow failure
      {{{404, R"({"error":"not_found"})"}, {200, "{}"}, {200, "{}"}}, "<other>"},
      // the login reply's e-mail signs in with a wrong password
      {{{200, R"({"email":"x@b.c"})"}, {400, R"({"error_code":"invalid_credentials"})"}}, "auth_failed"},
      {{{200, R"({"email":"x@b.c"})"}, {500, R"({"code":"500"})"}}, "network"},
  };
  for (const Case& c : cases) {
    // All replies of a case are scripted before the single signIn call that uses them, because the
    // flow moves from one request to the next without returning to the test.
    for (const auto& [status, body] : c.replies) server.reply(status, body);
    EXPECT_EQ(flowCode(auth->signIn(QStringLiteral("03001234567"), QStringLiteral("pw"))), c.code)
        << c.replies.first().second.constData();
  }
}

TEST_F(AuthProtocol, BodiesKeepTheirOrderAndOmitAnEmptyPin) {
  server.reply(200, "{}");
  server.reply(200, "{}");
  server.reply(200, R"({"devCode":"123456"})");
  server.reply(200, "{}");
  // The PIN is passed but empty, and the first body below has no "pin" key at all: an empty PIN is
  // treated as none.
  await(auth->recoverStart(QString(), QStringLiteral("r@b.c")));
  // The arguments come as code, password, PIN, address, but the body is written as address, PIN,
  // code, password. All four are strings, so a swapped pair would compile; the exact body
  // comparison catches it.
  await(auth->recoverVerify(QStringLiteral("111111"), QStringLiteral("new-password"), QStringLiteral("4321"), QStringLiteral("r@b.c")));
  // A reply carrying devCode yields that code. The bare {} answered to the second call yields
  // nullopt, which is still a success.
  EXPECT_EQ(await(auth->sendResetCode(QStringLiteral("a@b.c"))), std::optional<QString>(QStringLiteral("123456")));
  EXPECT_EQ(await(auth->sendResetCode(QStringLiteral("a@b.c"))), std::nullopt);
  const auto& r = server.requests();
  // The bodies are compared as raw bytes, so key order counts here, not just content.
  EXPECT_EQ(r[0].body, R"({"recoveryEmail":"r@b.c"})");
  EXPECT_EQ(r[1].body, R"({"recoveryEmail":"r@b.c","pin":"4321","code":"111111","newPassword":"new-password"})");
  EXPECT_EQ(r[2].body, R"({"email":"a@b.c","purpose":"reset"})");
}

TEST(AuthErrorText, MapsCodesToTheScreensTexts) {
  // The English table is named explicitly, so the expected texts do not depend on the language an
  // earlier test left current.
  const Strings& s = stringsFor(AppLanguage::en);
  // Three code failures (wrong_code, no_code, expired) share one text. wrong_pin has no text of
  // its own and falls through to the general one, as does an exception that is not an
  // AuthFlowException.
  const QList<std::pair<QString, QString>> cases{
      {"account_exists", "This email already has an account"}, {"no_account", "No account found"},
      {"wrong_code", "Wrong code, try again"},  {"no_code", "Wrong code, try again"},
      {"expired", "Wrong code, try again"},     {"auth_failed", "Wrong email/phone or password"},
      {"network", "No internet. Try again."},   {"not_configured", "Google sign-in isn’t set up yet."},
      {"wrong_pin", "Something went wrong"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(authErrorText(AuthFlowException(code), s), text) << code.toStdString();
  EXPECT_EQ(authErrorText(std::runtime_error("x"), s), QStringLiteral("Something went wrong"));
  EXPECT_EQ(AuthFlowException(QStringLiteral("network")).text(), QStringLiteral("AuthFlowException(network)"));
}

TEST(LoginQrText, IsStableWithKeysInOrder) {
  const QString a = LoginQr::encode(QStringLiteral("0300.ab@staff.local"), QStringLiteral("p\"w"));
  // Encoding twice gives the same text, so nothing in it depends on time or chance. The quote in
  // the password checks the escaping: p"w becomes p\"w inside the JSON.
  EXPECT_EQ(a, LoginQr::encode(QStringLiteral("0300.ab@staff.local"), QStringLiteral("p\"w")));
  EXPECT_EQ(a, QStringLiteral(R"({"app":"qirvane","t":"login","u":"0300.ab@staff.local","p":"p\"w"})"));
}

// ---- every flow against the local backend ----

using AuthFlows = SigninBackend;

TEST_F(AuthFlows, PasswordByEmailAndByPhone) {
  struct Case {
    QString identifier, password, code;
  };
  // The owner was created with phone "0300 1111111", and the same digits with a dash also match. A
  // number that belongs to nobody gets the same auth_failed as a wrong password.
  const QList<Case> cases{
      {" a@shop.test ", "password-a", ""},
      {"0300 1111111", "password-a", ""},
      {"0300-1111111", "password-a", ""},
      {"0300 1111111", "wrong-pass", "auth_failed"},
      {"0399 9999999", "password-a", "auth_failed"},
      {"a@shop.test", "wrong-pass", "auth_failed"},
  };
  for (const Case& c : cases) {
    // The client is shared by all cases. Without this sign-out, a failing case would still show
    // the e-mail of an earlier success in the check below.
    await(client->signOut());
    EXPECT_EQ(flowCode(auth->signIn(c.identifier, c.password)), c.code) << c.identifier.toStdString();
    EXPECT_EQ(signedInEmail(), c.code.isEmpty() ? QStringLiteral("a@shop.test") : QString()) << c.identifier.toStdString();
  }
}

TEST_F(AuthFlows, ResetByMailedCode) {
  // An unknown address is answered as a known one is (no telling which accounts exist);
  // only a real account gets a code.
  EXPECT_EQ(flowCode(auth->sendResetCode(QStringLiteral("nobody@shop.test"))), QString());
  // The fixture's store reveals codes in its replies, so the missing value here means that no code
  // was issued for this address.
  EXPECT_FALSE(await(auth->sendResetCode(QStringLiteral("nobody@shop.test"))).has_value());
  const auto code = await(auth->sendResetCode(QStringLiteral("a@shop.test")));
  ASSERT_TRUE(code && code->size() == 6);
  // The code is random, so the wrong guess is chosen against it: it is 000000 unless that is the
  // real code, and then 111111.
  const QString wrong = *code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  // One wrong try leaves the code usable, which the next check relies on.
  EXPECT_EQ(flowCode(auth->verifyReset(wrong, QStringLiteral("a@shop.test"), QStringLiteral("new-password"))), QStringLiteral("wrong_code"));
  EXPECT_EQ(flowCode(auth->verifyReset(*code, QStringLiteral("a@shop.test"), QStringLiteral("new-password"))), QString());
  // Spent: the same code works once.
  EXPECT_EQ(flowCode(auth->verifyReset(*code, QStringLiteral("a@shop.test"), QStringLiteral("other-password"))), QStringLiteral("no_code"));
  // The old password stops working at the reset, and new-password still signs in after the refused
  // third attempt, so that attempt changed nothing.
  EXPECT_EQ(flowCode(auth->signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))), QStringLiteral("auth_failed"));
  EXPECT_EQ(flowCode(auth->signIn(QStringLiteral("a@shop.test"), QStringLiteral("new-password"))), QString());
}

TEST_F(AuthFlows, ACodeDiesAfterFiveWrongTries) {
  const auto code = await(auth->sendResetCode(QStringLiteral("a@shop.test")));
  const QString wrong = *code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  // The results are dropped on purpose; flowCode waits for each try to finish, so five wrong ones
  // are counted before the right code is sent. That sixth try then gets expired instead of
  // success.
  for (int i = 0; i < 5; ++i) flowCode(auth->verifyReset(wrong, QStringLiteral("a@shop.test"), QStringLiteral("new-password")));
  EXPECT_EQ(flowCode(auth->verifyReset(*code, QStringLiteral("a@shop.test"), QStringLiteral("new-password"))), QStringLiteral("expired"));
}

TEST_F(AuthFlows, RecoveryByRecoveryAddressAndPin) {
  // The address is stored in mixed case and asked for in lower case below, so the lookup must
  // ignore case.
  setRecovery(QStringLiteral("Backup@Mail.test"), QStringLiteral("4321"));
  // Until the code step a wrong PIN and an unknown address are answered as a right PIN
  // is; the code step tells a wrong PIN (and spends the code).
  EXPECT_EQ(flowCode(auth->recoverStart(std::nullopt, QStringLiteral("other@mail.test"))), QString());
  // The reply to a wrong PIN also carries a devCode, and it is a genuine one: verifying with it
  // fails with wrong_pin, not wrong_code.
  const Payload wrongPin = await(auth->recoverStart(QStringLiteral("9999"), QStringLiteral("backup@mail.test")));
  EXPECT_EQ(flowCode(auth->recoverVerify(wrongPin.str(QStringLiteral("devCode")), QStringLiteral("fresh-password"), QStringLiteral("9999"),
                                         QStringLiteral("backup@mail.test"))),
            QStringLiteral("wrong_pin"));
  const Payload started = await(auth->recoverStart(QStringLiteral("4321"), QStringLiteral("backup@mail.test")));
  const QString code = started.str(QStringLiteral("devCode"));
  ASSERT_EQ(code.size(), 6);
  // recoverVerify returns the account's sign-in address, which differs from the recovery address
  // typed in, and the caller needs it to sign in with the new password.
  const auto email = await(auth->recoverVerify(code, QStringLiteral("fresh-password"), QStringLiteral("4321"), QStringLiteral("backup@mail.test")));
  EXPECT_EQ(email, std::optional<QString>(QStringLiteral("a@shop.test")));
  EXPECT_EQ(flowCode(auth->signIn(*email, QStringLiteral("fresh-password"))), QString());
}

TEST_F(AuthFlows, RecoveryAddressCheck) {
  // Nobody is signed in and the address belongs to no account: this check only proves that the
  // person can read mail sent there. A code that is too short counts as wrong but does not spend
  // the real one.
  const Payload sent = await(auth->sendVerifyEmail(QStringLiteral("new@mail.test")));
  const QString code = sent.str(QStringLiteral("devCode"));
  EXPECT_EQ(flowCode(auth->checkVerifyEmail(QStringLiteral("12"), QStringLiteral("new@mail.test"))), QStringLiteral("wrong_code"));
  EXPECT_EQ(flowCode(auth->checkVerifyEmail(code, QStringLiteral("new@mail.test"))), QString());
}

TEST_F(AuthFlows, WithoutMailCodesAreRefusedNotFaked) {
  // Unlike the fixture's options, these leave revealCodes unset, so this backend has no way to
  // deliver a code.
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  localbackend::BackendStore quiet(dir.filePath(QStringLiteral("quiet.sqlite")), o);
  quiet.createOwner(QStringLiteral("q@shop.test"), QStringLiteral("password-q"));
  localbackend::BackendServer s(quiet, QByteArray("k2"));
  ASSERT_NE(s.start(0), 0);
  BackendSettings settings;
  settings.baseUrl = QUrl(s.baseUrl());
  settings.apiKey = "k2";
  HttpBackendClient quietClient(settings);
  AuthService a(&quietClient);
  // The address belongs to the owner created above, so the refusal is about mail and not about an
  // unknown account. An answer of success would leave the person waiting for a code that never
  // comes.
  EXPECT_EQ(flowCode(a.sendResetCode(QStringLiteral("q@shop.test"))), QStringLiteral("mail_unavailable"));
}

TEST_F(AuthFlows, SignOutForgetsTheRememberedUser) {
  await(auth->signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  EXPECT_EQ(currentUserId(), std::optional<QString>(owner));
  await(auth->signOut());
  EXPECT_FALSE(client->currentSession());
  EXPECT_EQ(currentUserId(), std::nullopt);
}

TEST_F(AuthFlows, SecondFactorRaisesTheSessionOnce) {
  await(auth->signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  // Without a confirmed factor, the password alone is enough.
  EXPECT_FALSE(await(sessionNeedsMfa()));
  const MfaEnrollment e = await(client->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Authenticator")));
  const QString ch = await(client->mfaChallenge(e.id));
  await(client->mfaVerify(e.id, ch, localbackend::BackendStore::totpCode(e.secret, QDateTime::currentSecsSinceEpoch())));
  EXPECT_FALSE(await(sessionNeedsMfa()));  // this session passed it
  await(client->signOut());
  await(auth->signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  // The factor belongs to the account but passing it belongs to a session, so a fresh password
  // sign-in has to prove it again.
  EXPECT_TRUE(await(sessionNeedsMfa()));
  await(client->signOut());
  EXPECT_FALSE(await(sessionNeedsMfa()));  // nobody signed in
}

TEST_F(AuthFlows, QrNonceIsApprovedByThePhoneAndHandedOverOnce) {
  Payload created = await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("create"), Payload()));
  const QString nonce = created.str(QStringLiteral("nonce"));
  EXPECT_GE(nonce.size(), 32);
  EXPECT_EQ(created.i64(QStringLiteral("expiresInSec")), 120);
  // Poll and approve both take just the nonce, so one payload serves every call below.
  Payload poll;
  poll.set(QStringLiteral("nonce"), nonce);
  EXPECT_EQ(await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("poll"), poll)).str(QStringLiteral("status")),
            QStringLiteral("pending"));
  // Approval needs a session: the desktop has none.
  EXPECT_NE(flowCode(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("approve"), poll)), QString());
  // A client with its own session file. Signing in on it leaves the desktop client without a
  // session, which the takeover below depends on.
  auto phone = makeClient(QStringLiteral("phone"));
  await(phone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  await(phone->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("approve"), poll));
  const Payload approved = await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("poll"), poll));
  EXPECT_EQ(approved.str(QStringLiteral("status")), QStringLiteral("approved"));
  // The approved reply carries a session for the desktop, and its refresh token is all that is
  // needed to take the session over.
  const QString token = approved.object(QStringLiteral("session"))->str(QStringLiteral("refresh_token"));
  await(client->setSessionFromRefreshToken(token));
  EXPECT_EQ(signedInEmail(), QStringLiteral("a@shop.test"));
  // The nonce now reads as used, even to the phone that approved it.
  EXPECT_EQ(await(phone->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("poll"), poll)).str(QStringLiteral("status")),
            QStringLiteral("used"));
}

class QrExpiry : public SigninBackend {
 protected:
  void SetUp() override {
    // This must come before the base SetUp, which copies qrSeconds into the store's options as it
    // builds the store. Set afterwards, the nonce would keep its 120 seconds.
    qrSeconds = 0;
    SigninBackend::SetUp();
  }
};

TEST_F(QrExpiry, AnExpiredNonceCannotBeApproved) {
  Payload created = await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("create"), Payload()));
  Payload poll;
  poll.set(QStringLiteral("nonce"), created.str(QStringLiteral("nonce")));
  // With a lifetime of zero the first poll already finds the nonce expired, so the test needs no
  // waiting.
  EXPECT_EQ(await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("poll"), poll)).str(QStringLiteral("status")),
            QStringLiteral("expired"));
  auto phone = makeClient(QStringLiteral("phone"));
  await(phone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  // The phone is signed in, so the refusal comes from the nonce. The call goes through the client
  // and not AuthService, so its failure is no AuthFlowException and flowCode gives "<other>".
  EXPECT_EQ(flowCode(phone->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("approve"), poll)), QStringLiteral("<other>"));
}

}  // namespace
}  // namespace qirvane::test
