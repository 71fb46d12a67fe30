// Sign-in defences of the local backend, attacked through its HTTP routes on loopback
// (other peers come from other 127.0.0.0/8 addresses): login names of one business
// against another's, answers that would tell whether an account exists, backup PIN and
// password guessing, a replayed two-factor code, and the modes of the folders it makes.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QPasswordDigestor>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/account/app_mode.h"
#include "core/auth/account_switcher.h"
#include "core/util/uuid.h"
#include "local_backend_fixture.h"
#include "raw_http.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using localbackend::BackendStore;
using test::await;

struct WireReply {
  int status = 0;
  Payload body;
  QByteArray raw;  // the body as sent
  QString code() const {
    for (const char* k : {"error_code", "error", "code"})
      if (body.isObject() && body.json().contains(k) && body.json()[k].is_string()) return body.str(QString::fromLatin1(k));
    return {};
  }
};

int folderMode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

class SigninDefencesTest : public test::LocalBackendTest {
 protected:
  void storeOptions(localbackend::StoreOptions& o) override {
    o.sendCode = [this](const QString& address, const QString&, const QString& code) { mailed[address] = code; };
  }
  static QByteArray tokenOf(HttpBackendClient& c) { return c.currentSession()->accessToken.toUtf8(); }

  // One request as sent on a plain socket, from the given loopback address.
  WireReply http(const QByteArray& path, const Payload& body, const QByteArray& token = {}, const char* source = nullptr) {
    const QByteArray bytes = body.toUtf8();
    QByteArray more;
    if (!token.isEmpty()) more = "Authorization: Bearer " + token;
    test::Attack attack{test::post(path, "test-public-key", bytes.size(), more), 0, bytes};
    attack.source = source;
    const test::Outcome o = test::sendAll(quint16(QUrl(server->baseUrl()).port()), {attack}).value(0);
    WireReply r;
    r.status = o.status;
    r.raw = o.raw.mid(o.raw.indexOf("\r\n\r\n") + 4);
    if (auto p = Payload::tryParse(r.raw)) r.body = *p;
    return r;
  }
  WireReply fn(const QByteArray& name, const Payload& body, const QByteArray& token = {}, const char* source = nullptr) {
    return http("/functions/v1/" + name, body, token, source);
  }
  WireReply signIn(const QString& email, const QString& password, const char* source = nullptr) {
    return http("/auth/v1/token?grant_type=password", Payload().set(QStringLiteral("email"), email).set(QStringLiteral("password"), password),
                {}, source);
  }

  QHash<QString, QString> mailed;  // the last code mailed to each address
};

// ---- login names ------------------------------------------------------------------------

TEST_F(SigninDefencesTest, LoginNamesBelongToOneBusinessAndKeepTheLoginNumber) {
  // Two businesses whose ids begin alike (the client chooses ids).
  auto biz = [](const char* id, const QString& owner) {
    return Payload().set(QStringLiteral("id"), id).set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), "Shop");
  };
  await(a->upsert(QStringLiteral("businesses"), {biz("shopfront-0001", ownerA)}));
  await(b->upsert(QStringLiteral("businesses"), {biz("shopfront-0002", ownerB)}));
  auto staff = [&](HttpBackendClient& owner, const char* business, const Payload& fields) {
    Payload body = fields;
    body.set(QStringLiteral("businessId"), business);
    return fn("employee-auth", body, tokenOf(owner));
  };
  auto create = [&](HttpBackendClient& owner, const char* business, const char* phone) {
    return staff(owner, business, Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("phone"), phone));
  };
  auto act = [&](HttpBackendClient& owner, const char* business, const char* action, const QString& userId) {
    return staff(owner, business, Payload().set(QStringLiteral("action"), action).set(QStringLiteral("userId"), userId)).status;
  };
  const WireReply ra = create(*a, "shopfront-0001", "0300 4444444");
  ASSERT_EQ(ra.status, 200) << ra.raw.toStdString();
  // B makes a login for the same phone: its own name, not A's (was 500).
  const WireReply rb = create(*b, "shopfront-0002", "0300 4444444");
  ASSERT_EQ(rb.status, 200) << rb.raw.toStdString();
  // The sheet shows the phone as the username; each login keeps a name of its own.
  EXPECT_EQ(ra.body.str(QStringLiteral("username")), QStringLiteral("0300 4444444"));
  EXPECT_EQ(rb.body.str(QStringLiteral("username")), QStringLiteral("0300 4444444"));
  const QString nameA = loginName(ra.body), nameB = loginName(rb.body);
  EXPECT_NE(nameA, nameB);
  for (const QString& name : {nameA, nameB}) {
    // The app reads the login number between the first and second dot.
    EXPECT_EQ(AccountSwitcher::phone(name), QStringLiteral("03004444444")) << name.toStdString();
    EXPECT_EQ(loginKindOf(name), LoginKind::employee) << name.toStdString();
  }
  // A login of A that A deactivated is not B's to replace: B's new login of the same
  // phone leaves it, and A brings it back.
  const QString staffA = ra.body.str(QStringLiteral("userId"));
  EXPECT_EQ(act(*a, "shopfront-0001", "deactivate", staffA), 200);
  EXPECT_EQ(act(*b, "shopfront-0002", "deactivate", rb.body.str(QStringLiteral("userId"))), 200);
  EXPECT_EQ(create(*b, "shopfront-0002", "0300 4444444").status, 200);
  EXPECT_EQ(act(*a, "shopfront-0001", "reactivate", staffA), 200);
  EXPECT_EQ(signIn(nameA, ra.body.str(QStringLiteral("password"))).status, 200);
  // A's own disabled login is replaced by A's new one.
  EXPECT_EQ(act(*a, "shopfront-0001", "deactivate", staffA), 200);
  const WireReply again = create(*a, "shopfront-0001", "0300 4444444");
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(loginName(again.body), nameA);
  EXPECT_EQ(signIn(nameA, again.body.str(QStringLiteral("password"))).status, 200);

  // A name someone else already holds answers 409 (never 500) and the holder keeps it.
  const QString squatted = QStringLiteral("e.03005555555.shopfront-0002@") + employeeLoginDomain();
  store->createOwner(squatted, QStringLiteral("squatter-pw"));
  const WireReply clash = create(*b, "shopfront-0002", "0300 5555555");
  EXPECT_EQ(clash.status, 409);
  EXPECT_EQ(clash.code(), QStringLiteral("phone_taken"));
  const QString staffB = create(*b, "shopfront-0002", "0300 6666666").body.str(QStringLiteral("userId"));
  const WireReply moved = staff(*b, "shopfront-0002",
                            Payload().set(QStringLiteral("action"), "change_identity").set(QStringLiteral("userId"), staffB).set(QStringLiteral("phone"), "0300 5555555"));
  EXPECT_EQ(moved.status, 409) << moved.raw.toStdString();
  EXPECT_EQ(signIn(squatted, QStringLiteral("squatter-pw")).status, 200);

  // Customer logins alike: parties whose ids begin alike, one phone.
  auto party = [](const char* id, const char* business) {
    return Payload().set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), business).set(QStringLiteral("kind"), "customer")
        .set(QStringLiteral("name"), "C").set(QStringLiteral("opening_balance_paisa"), 0);
  };
  await(a->upsert(QStringLiteral("parties"), {party("regular-0001", "shopfront-0001")}));
  await(b->upsert(QStringLiteral("parties"), {party("regular-0002", "shopfront-0002")}));
  auto customer = [&](HttpBackendClient& owner, const char* business, const char* partyId, const char* phone) {
    return fn("customer-auth", Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), business)
                                   .set(QStringLiteral("partyId"), partyId).set(QStringLiteral("phone"), phone),
              tokenOf(owner));
  };
  const WireReply ca = customer(*a, "shopfront-0001", "regular-0001", "0311 7777777");
  const WireReply cb = customer(*b, "shopfront-0002", "regular-0002", "0311 7777777");
  ASSERT_EQ(ca.status, 200) << ca.raw.toStdString();
  ASSERT_EQ(cb.status, 200) << cb.raw.toStdString();
  EXPECT_EQ(cb.body.str(QStringLiteral("username")), QStringLiteral("0311 7777777"));
  const QString customerA = loginName(ca.body, QStringLiteral("regular-0001")), customerB = loginName(cb.body, QStringLiteral("regular-0002"));
  EXPECT_NE(customerA, customerB);
  EXPECT_EQ(AccountSwitcher::phone(customerB), QStringLiteral("03117777777"));
  EXPECT_EQ(loginKindOf(customerB), LoginKind::customer);
  EXPECT_EQ(signIn(customerB, cb.body.str(QStringLiteral("password"))).status, 200);
}

TEST_F(SigninDefencesTest, ADigestedIdNeverTakesAPlainIdsLoginName) {
  // A business id that is not plain lower-case text is named by its digest; another
  // owner may give its business the digest's text as a plain id.
  const QString odd = QStringLiteral("Shop One");
  const QString digestText =
      QStringLiteral("h") + QString::fromLatin1(QCryptographicHash::hash(odd.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
  await(a->upsert(QStringLiteral("businesses"), {business(odd, ownerA)}));
  await(b->upsert(QStringLiteral("businesses"), {business(digestText, ownerB)}));
  auto create = [&](HttpBackendClient& owner, const QString& biz) {
    return fn("employee-auth",
              Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), biz).set(QStringLiteral("phone"), "0300 4444444"),
              tokenOf(owner));
  };
  const WireReply ra = create(*a, odd);
  const WireReply rb = create(*b, digestText);
  ASSERT_EQ(ra.status, 200) << ra.raw.toStdString();
  ASSERT_EQ(rb.status, 200) << rb.raw.toStdString();
  const QString nameA = loginName(ra.body), nameB = loginName(rb.body);
  EXPECT_NE(nameA, nameB);
  // A plain id keeps the name it always had.
  EXPECT_EQ(nameB, QStringLiteral("e.03004444444.") + digestText + QStringLiteral("@") + employeeLoginDomain());
  for (const WireReply* r : {&ra, &rb}) {
    const QString name = loginName(r->body);
    EXPECT_EQ(AccountSwitcher::phone(name), QStringLiteral("03004444444")) << name.toStdString();
    EXPECT_EQ(signIn(name, r->body.str(QStringLiteral("password"))).status, 200) << name.toStdString();
  }
}

// ---- answers that would tell whether an account exists ----------------------------------

TEST_F(SigninDefencesTest, KnownAndUnknownAddressesAnswerAlike) {
  Payload profile;
  profile.set(QStringLiteral("user_id"), ownerA).set(QStringLiteral("recovery_email"), "rec-a@mail.test");
  await(a->upsert(QStringLiteral("profiles"), {profile}, UpsertOptions{QStringLiteral("user_id")}));
  auto otp = [&](const char* action, Payload body) { return fn(QByteArray("auth-otp/") + action, body); };
  auto reset = [](const char* email) {
    return Payload().set(QStringLiteral("email"), email).set(QStringLiteral("code"), "000000").set(QStringLiteral("newPassword"), "password-new");
  };
  auto recover = [](const char* address) {
    return Payload().set(QStringLiteral("recoveryEmail"), address).set(QStringLiteral("code"), "000000").set(QStringLiteral("newPassword"), "password-new");
  };
  struct Case {
    const char* what;
    const char* action;
    Payload known, unknown;
    int status;
  };
  const QList<Case> cases{
      {"a reset before any code", "verify-reset", reset("a@shop.test"), reset("nobody@shop.test"), 400},
      {"a reset code asked", "send", Payload().set(QStringLiteral("email"), "a@shop.test").set(QStringLiteral("purpose"), "reset"),
       Payload().set(QStringLiteral("email"), "nobody@shop.test").set(QStringLiteral("purpose"), "reset"), 200},
      {"a wrong reset code", "verify-reset", reset("a@shop.test"), reset("nobody@shop.test"), 400},
      {"a recovery before any code", "recover-verify", recover("rec-a@mail.test"), recover("rec-nobody@mail.test"), 400},
      {"a recovery started", "recover-start", recover("rec-a@mail.test"), recover("rec-nobody@mail.test"), 200},
      {"a recovery started with a PIN", "recover-start", recover("rec-a@mail.test").set(QStringLiteral("pin"), "1234"),
       recover("rec-nobody@mail.test").set(QStringLiteral("pin"), "1234"), 200},
      {"a wrong recovery code", "recover-verify", recover("rec-a@mail.test"), recover("rec-nobody@mail.test"), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WireReply known = otp(c.action, c.known), unknown = otp(c.action, c.unknown);
    EXPECT_EQ(known.status, c.status) << known.raw.toStdString();
    EXPECT_EQ(unknown.status, known.status);
    EXPECT_EQ(unknown.raw, known.raw);
  }
  EXPECT_TRUE(mailed.contains(QStringLiteral("a@shop.test")));
  EXPECT_FALSE(mailed.contains(QStringLiteral("nobody@shop.test")));
  EXPECT_FALSE(mailed.contains(QStringLiteral("rec-nobody@mail.test")));

  // The e-mail change says an address is taken only to the holder of the right code.
  auto change = [&](const char* email, const QString& code) {
    return fn("account-danger/change-email-start", Payload().set(QStringLiteral("new_email"), email).set(QStringLiteral("code"), code), tokenOf(*a));
  };
  EXPECT_EQ(change("b@shop.test", QStringLiteral("000000")).code(), QStringLiteral("no_code"));
  ASSERT_EQ(fn("account-danger/send-otp", Payload().set(QStringLiteral("purpose"), "change_email"), tokenOf(*a)).status, 200);
  const QString first = mailed.value(QStringLiteral("a@shop.test"));
  EXPECT_EQ(change("b@shop.test", first == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000")).code(),
            QStringLiteral("wrong_code"));
  const WireReply taken = change("b@shop.test", first);
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.code(), QStringLiteral("account_exists"));
  // The right code stays good for another address.
  EXPECT_EQ(change("a-new@mail.test", first).status, 200);
  EXPECT_TRUE(mailed.contains(QStringLiteral("a-new@mail.test")));
}

// ---- backup PIN -------------------------------------------------------------------------

TEST_F(SigninDefencesTest, BackupPinGuessesAreCountedAndAnsweredAlike) {
  const QString pinHash = QString::fromLatin1(
      QCryptographicHash::hash("tamrick.sealed.cod.q8:4321", QCryptographicHash::Sha256).toHex());
  Payload profile;
  profile.set(QStringLiteral("user_id"), ownerA).set(QStringLiteral("recovery_email"), "rec-a@mail.test").set(QStringLiteral("backup_pin_hash"), pinHash);
  await(a->upsert(QStringLiteral("profiles"), {profile}, UpsertOptions{QStringLiteral("user_id")}));
  auto start = [&](const char* address, const char* pin, const char* source = nullptr) {
    Payload body;
    body.set(QStringLiteral("recoveryEmail"), address);
    if (pin) body.set(QStringLiteral("pin"), pin);
    return fn("auth-otp/recover-start", body, {}, source);
  };
  auto verify = [&](const char* pin, const QString& code) {
    Payload body;
    body.set(QStringLiteral("recoveryEmail"), "rec-a@mail.test").set(QStringLiteral("code"), code).set(QStringLiteral("newPassword"), "password-new");
    if (pin) body.set(QStringLiteral("pin"), pin);
    return fn("auth-otp/recover-verify", body);
  };
  // Until the code step a wrong PIN, the right one and an unknown address answer alike.
  const WireReply wrong = start("rec-a@mail.test", "1111");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(start("rec-a@mail.test", "4321").raw, wrong.raw);
  EXPECT_EQ(start("rec-nobody@mail.test", "4321").raw, wrong.raw);
  // The code step tells a wrong PIN, and counts it: five tries with a PIN in all.
  const WireReply told = verify("1111", mailed.value(QStringLiteral("rec-a@mail.test")));
  EXPECT_EQ(told.code(), QStringLiteral("wrong_pin"));
  EXPECT_EQ(start("rec-a@mail.test", "2222").status, 200);
  EXPECT_EQ(verify("2222", mailed.value(QStringLiteral("rec-a@mail.test"))).code(), QStringLiteral("wrong_pin"));
  // Now even the right PIN waits, at either step.
  EXPECT_EQ(start("rec-a@mail.test", "4321").status, 429);
  EXPECT_EQ(verify("4321", mailed.value(QStringLiteral("rec-a@mail.test"))).status, 429);
  EXPECT_EQ(store->passwordGrant(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).str(QStringLiteral("token_type")), QStringLiteral("bearer"));
  // A recovery without a PIN (it is optional) still goes through.
  EXPECT_EQ(start("rec-a@mail.test", nullptr).status, 200);
  const WireReply done = verify(nullptr, mailed.value(QStringLiteral("rec-a@mail.test")));
  EXPECT_EQ(done.status, 200) << done.raw.toStdString();
  EXPECT_EQ(done.body.str(QStringLiteral("email")), QStringLiteral("a@shop.test"));

  // One caller guessing across recovery addresses is counted as well.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(start(QStringLiteral("r%1@mail.test").arg(i).toUtf8().constData(), "1234", "127.0.0.7").status, 200) << i;
  EXPECT_EQ(start("r99@mail.test", "1234", "127.0.0.7").status, 429);
  EXPECT_EQ(start("r99@mail.test", "1234", "127.0.0.8").status, 200);
}

// ---- two-factor -------------------------------------------------------------------------

TEST_F(SigninDefencesTest, ATwoFactorCodeCountsOnce) {
  const MfaEnrollment e = await(a->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Phone")));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QString code = BackendStore::totpCode(e.secret, now);
  await(a->mfaVerify(e.id, await(a->mfaChallenge(e.id)), code));
  auto second = client(QStringLiteral("second"));
  await(second->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  const QByteArray path = "/auth/v1/factors/" + e.id.toUtf8();
  auto verify = [&](const QString& c) {
    const QString challenge = http(path + "/challenge", Payload(), tokenOf(*second)).body.str(QStringLiteral("id"));
    return http(path + "/verify", Payload().set(QStringLiteral("challenge_id"), challenge).set(QStringLiteral("code"), c), tokenOf(*second));
  };
  struct Case {
    const char* what;
    QString code;
    int status;
  } cases[] = {
      {"the same code again", code, 422},
      {"the step before", BackendStore::totpCode(e.secret, now - 30), 422},
      {"the next step", BackendStore::totpCode(e.secret, now + 30), 200},
      {"the next step again", BackendStore::totpCode(e.secret, now + 30), 422},
  };
  for (const auto& c : cases) EXPECT_EQ(verify(c.code).status, c.status) << c.what;
}

// ---- password guessing ------------------------------------------------------------------

TEST_F(SigninDefencesTest, GuessesFromOthersDoNotMakeTheOwnerWait) {
  // Five wrong passwords from elsewhere: that address waits, the owner's does not.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("guess"), "127.0.0.2").status, 400) << i;
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("guess"), "127.0.0.2").status, 429);
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a"), "127.0.0.2").status, 429);
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).status, 200);
  // A shop's shared line: others' failures there do not stop the owner's right password.
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(signIn(QStringLiteral("other%1@shop.test").arg(i % 5), QStringLiteral("guess"), "127.0.0.3").status, 400) << i;
  EXPECT_EQ(signIn(QStringLiteral("b@shop.test"), QStringLiteral("password-b"), "127.0.0.3").status, 200);
  // The phone login (A's phone is 0300 1111111) is keyed alike.
  auto phone = [&](const char* password, const char* source) {
    return fn("auth-otp/login", Payload().set(QStringLiteral("phone"), "0300 1111111").set(QStringLiteral("password"), password), {}, source).status;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(phone("guess", "127.0.0.4"), 400);
  EXPECT_EQ(phone("guess", "127.0.0.4"), 429);
  EXPECT_EQ(phone("password-a", "127.0.0.5"), 200);
  // Guesses at one account spread over many addresses meet the account's own, gentler
  // limit (5 counted above, 20 more here).
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(signIn(QStringLiteral("b@shop.test"), QStringLiteral("guess"), QStringLiteral("127.0.1.%1").arg(i).toLatin1().constData()).status, 400) << i;
  for (int i = 0; i < 5; ++i) signIn(QStringLiteral("b@shop.test"), QStringLiteral("guess"), "127.0.2.1");
  EXPECT_EQ(signIn(QStringLiteral("b@shop.test"), QStringLiteral("guess"), "127.0.3.1").status, 429);
}

TEST_F(SigninDefencesTest, TheOwnerSignsInWhileOthersGuessAndGuessingStaysBounded) {
  auto from = [](const QString& address) { return address.toLatin1(); };
  const QString owner = QStringLiteral("a@shop.test");
  // Six other addresses guess five times each: the first 25 failures are answered, then
  // the account's limit holds every address it never signed in from.
  for (int host = 2; host <= 7; ++host)
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(signIn(owner, QStringLiteral("guess"), from(QStringLiteral("127.0.0.%1").arg(host)).constData()).status,
                host <= 6 ? 400 : 429)
          << host;
  EXPECT_EQ(signIn(owner, QStringLiteral("guess"), "127.0.0.2").status, 429) << "the guessing address waits";
  EXPECT_EQ(signIn(owner, QStringLiteral("password-a"), "127.0.9.1").status, 429) << "so does any address it never signed in from";
  // The owner, from the address it signed in from before (the fixture's), is let
  // through, also while a fresh address guesses now and then.
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(signIn(owner, QStringLiteral("guess"), from(QStringLiteral("127.0.10.%1").arg(round)).constData()).status, 429);
    EXPECT_EQ(signIn(owner, QStringLiteral("password-a")).status, 200) << round;
  }
  // An address is remembered for 90 days after its last sign-in.
  store->db().run(QStringLiteral("UPDATE login_addresses SET last_at = last_at - ? WHERE user_id = ?"), qint64(91) * 24 * 3600, ownerA);
  EXPECT_EQ(signIn(owner, QStringLiteral("password-a")).status, 429);

  // Guesses at one account, each from an address of its own, reach the password check
  // only as often as the account's free tries allow.
  int checked = 0;
  for (int i = 0; i < 60; ++i)
    if (signIn(QStringLiteral("b@shop.test"), QStringLiteral("guess"), from(QStringLiteral("127.0.20.%1").arg(i)).constData()).status == 400)
      ++checked;
  // (25 free; one more may pass if a 4 s wait ran out during the loop.)
  EXPECT_GE(checked, 25);
  EXPECT_LE(checked, 27);
  EXPECT_EQ(signIn(QStringLiteral("b@shop.test"), QStringLiteral("password-b")).status, 200) << "its owner still signs in";
}

// A burst of guesses from six other addresses at once, then the owner's right password
// from the address it signed in from before: its first try passes, over a plain socket
// and through the app's own client.
TEST_F(SigninDefencesTest, TheOwnersFirstTryFromAKnownAddressPassesAfterABurstOfGuesses) {
  const quint16 port = quint16(QUrl(server->baseUrl()).port());
  auto grant = [](const char* password, const char* source) {
    const QByteArray body = Payload().set(QStringLiteral("email"), "a@shop.test").set(QStringLiteral("password"), password).toUtf8();
    test::Attack attack{test::post("/auth/v1/token?grant_type=password", "test-public-key", body.size()), 0, body};
    attack.source = source;
    return attack;
  };
  static const char* const hosts[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"};
  for (const bool throughClient : {false, true}) {
    QList<test::Attack> burst;
    for (int i = 0; i < 30; ++i) burst.push_back(grant("guess", hosts[i % 6]));
    // The owner's try goes with the burst's last guesses, and once more after them.
    burst.push_back(grant("password-a", nullptr));
    const QList<test::Outcome> out = test::sendAll(port, burst);
    int refused = 0;
    for (int i = 0; i < 30; ++i) refused += out[i].status == 400 || out[i].status == 429;
    EXPECT_EQ(refused, 30);
    EXPECT_EQ(out.back().status, 200) << "during the burst " << out.back().raw.toStdString();
    if (throughClient) {
      auto device = client(QStringLiteral("owner-again"));
      EXPECT_EQ(failure(device->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))), QString());
    } else {
      EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).status, 200) << "after the burst";
    }
  }
  // Any other address waits.
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a"), "127.0.9.9").status, 429);
}

// From an address it signed in from before, the owner is held back only by its own wrong
// passwords there: not by others' failures on the same line, nor by a login of another
// shop that was given the owner's phone and is guessed at through it.
TEST_F(SigninDefencesTest, TheOwnersKnownAddressIsHeldOnlyByItsOwnFailuresThere) {
  const quint16 port = quint16(QUrl(server->baseUrl()).port());
  auto attack = [](const QByteArray& path, const Payload& body, const char* source) {
    const QByteArray bytes = body.toUtf8();
    test::Attack a{test::post(path, "test-public-key", bytes.size()), 0, bytes};
    a.source = source;
    return a;
  };
  auto phoneBody = [](const QString& password) {
    return Payload().set(QStringLiteral("phone"), "0300 1111111").set(QStringLiteral("password"), password);
  };
  const WireReply made = fn("employee-auth", Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-b")
                                                 .set(QStringLiteral("phone"), "0300 1111111"),
                            tokenOf(*b));
  ASSERT_EQ(made.status, 200) << made.raw.toStdString();
  const QString staffPassword = made.body.str(QStringLiteral("password"));
  const Payload staffByName = Payload().set(QStringLiteral("email"), loginName(made.body)).set(QStringLiteral("password"), staffPassword);
  static const char* const hosts[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"};
  struct Case {
    const char* what;
    QList<test::Attack> burst;
    QList<test::Attack> held;  // tries the burst holds back, right after it
  };
  QList<Case> cases{
      // A login that never signed in on that line waits there.
      {"others' failures on the owner's own line", {}, {attack("/auth/v1/token?grant_type=password", staffByName, nullptr)}},
      // The guessing address waits, and the guessed login at any other, at either door.
      {"guesses from six addresses at the phone the owner shares with another shop's login", {},
       {attack("/functions/v1/auth-otp/login", phoneBody(QStringLiteral("guess")), "127.0.0.2"),
        attack("/functions/v1/auth-otp/login", phoneBody(staffPassword), "127.0.9.1"),
        attack("/auth/v1/token?grant_type=password", staffByName, "127.0.9.2")}}};
  for (int i = 0; i < 110; ++i)
    cases[0].burst.push_back(attack("/auth/v1/token?grant_type=password",
                                    Payload().set(QStringLiteral("email"), QStringLiteral("guest%1@shop.test").arg(i)).set(QStringLiteral("password"), "guess"),
                                    nullptr));
  for (int i = 0; i < 30; ++i) cases[1].burst.push_back(attack("/functions/v1/auth-otp/login", phoneBody(QStringLiteral("guess")), hosts[i % 6]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const test::Outcome& o : test::sendAll(port, c.burst)) EXPECT_TRUE(o.status == 400 || o.status == 429) << o.raw.toStdString();
    for (const test::Outcome& o : test::sendAll(port, c.held)) EXPECT_EQ(o.status, 429) << o.raw.toStdString();
    // The owner's first try from its address passes at either door, and through the app.
    EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).status, 200);
    const WireReply byPhone = fn("auth-otp/login", phoneBody(QStringLiteral("password-a")));
    EXPECT_EQ(byPhone.status, 200) << byPhone.raw.toStdString();
    EXPECT_EQ(byPhone.body.str(QStringLiteral("email")), QStringLiteral("a@shop.test"));
    EXPECT_EQ(failure(client(QStringLiteral("owner-again"))->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))),
              QString());
  }
  // The owner's own wrong passwords from its address are counted there as before.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("guess")).status, 400) << i;
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).status, 429);
}

// An address stays known while the owner's session is renewed from it, though the
// password was last typed there long ago; a renewal from elsewhere teaches nothing.
TEST_F(SigninDefencesTest, ASessionRenewedFromItsAddressKeepsTheAddressKnown) {
  auto age = [&](int days) {
    store->db().run(QStringLiteral("UPDATE login_addresses SET last_at = last_at - ? WHERE user_id = ?"), qint64(days) * 24 * 3600, ownerA);
  };
  auto renew = [&](const QString& token, const char* source) {
    return http("/auth/v1/token?grant_type=refresh_token", Payload().set(QStringLiteral("refresh_token"), token), {}, source);
  };
  age(80);
  const WireReply here = renew(a->currentSession()->refreshToken, nullptr);
  ASSERT_EQ(here.status, 200) << here.raw.toStdString();
  ASSERT_EQ(renew(here.body.str(QStringLiteral("refresh_token")), "127.0.0.8").status, 200);
  age(80);  // 160 days after the password, 80 after the renewal
  for (int host = 2; host <= 7; ++host)
    for (int i = 0; i < 5; ++i) signIn(QStringLiteral("a@shop.test"), QStringLiteral("guess"), QStringLiteral("127.0.0.%1").arg(host).toLatin1().constData());
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a")).status, 200);
  EXPECT_EQ(signIn(QStringLiteral("a@shop.test"), QStringLiteral("password-a"), "127.0.0.8").status, 429);
}

// A phone any shop may give to its staff logins: one sign-in with it checks a bounded
// number of their passwords, each counted against the address, and the login that
// signed in from this address before is among them.
TEST_F(SigninDefencesTest, APhoneOfManyLoginsCostsABoundedNumberOfPasswordChecks) {
  constexpr int kLogins = 16;
  QString lastId, lastName, lastPassword;
  for (int i = 0; i < kLogins; ++i) {
    const QString biz = QStringLiteral("shop-%1").arg(i);
    await(a->upsert(QStringLiteral("businesses"), {business(biz, ownerA)}));
    const WireReply r = fn("employee-auth", Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), biz)
                                                .set(QStringLiteral("phone"), "0345 1234567"),
                           tokenOf(*a));
    ASSERT_EQ(r.status, 200) << r.raw.toStdString();
    lastId = r.body.str(QStringLiteral("userId"));
    lastName = loginName(r.body);
    lastPassword = r.body.str(QStringLiteral("password"));
  }
  // The newest login signs in by its name from an address of its own.
  ASSERT_EQ(signIn(lastName, lastPassword, "127.0.50.1").status, 200);
  // Slow hashes for every login of the phone, and for the owner's phone alone.
  const QByteArray salt(16, 's');
  const QString slow = QStringLiteral("pbkdf2-sha256$60000$%1$%2")
                           .arg(QString::fromLatin1(salt.toBase64()),
                                QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "unknown", salt, 60000, 32)
                                                        .toBase64()));
  store->db().run(QStringLiteral("UPDATE users SET password_hash = ? WHERE phone = '0345 1234567' AND id <> ?"), slow, lastId);
  store->db().run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), slow, ownerA);
  const auto cpuMs = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  const auto phoneTry = [&](const char* phone, const QString& password, const char* source, double* ms) {
    const double before = cpuMs();
    const WireReply r =
        fn("auth-otp/login", Payload().set(QStringLiteral("phone"), phone).set(QStringLiteral("password"), password), {}, source);
    if (ms) *ms = cpuMs() - before;
    return r;
  };
  double one = 0, many = 0;
  EXPECT_EQ(phoneTry("0300 1111111", QStringLiteral("guess-one"), "127.0.51.1", &one).status, 400);
  EXPECT_EQ(phoneTry("0345 1234567", QStringLiteral("guess-many"), "127.0.51.2", &many).status, 400);
  std::printf("[ hashes ] one login %.0f ms, %d logins %.0f ms\n", one, kLogins, many);
  EXPECT_LT(many, 8 * one) << "a guess costs a bounded number of checks, not one per login";
  // Each check it cost counts against the address.
  auto failures = store->db().prepare(QStringLiteral("SELECT failures FROM login_failures WHERE key = 'address:127.0.51.2'"));
  ASSERT_TRUE(failures->step());
  EXPECT_GT(failures->i64(0), 1);
  EXPECT_LT(failures->i64(0), kLogins);
  failures->reset();
  // The login that signed in from this address before is checked first.
  const WireReply mine = phoneTry("0345 1234567", lastPassword, "127.0.50.1", nullptr);
  EXPECT_EQ(mine.status, 200) << mine.raw.toStdString();
  EXPECT_EQ(mine.body.str(QStringLiteral("email")), lastName);
}

TEST_F(SigninDefencesTest, ThePhoneAndTheEmailDoorShareTheAccountsCount) {
  auto phone = [&](const char* password, const QByteArray& source) {
    return fn("auth-otp/login", Payload().set(QStringLiteral("phone"), "0300 1111111").set(QStringLiteral("password"), password), {},
              source.constData())
        .status;
  };
  const QString owner = QStringLiteral("a@shop.test");
  // Locked at the e-mail door, an address finds the phone door locked too, and the other way round.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(owner, QStringLiteral("guess"), "127.0.0.8").status, 400);
  EXPECT_EQ(phone("guess", "127.0.0.8"), 429);
  EXPECT_EQ(phone("password-a", "127.0.0.8"), 429);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(phone("guess", "127.0.0.9"), 400);
  EXPECT_EQ(signIn(owner, QStringLiteral("password-a"), "127.0.0.9").status, 429);
  // Across addresses the account is counted once for both doors: 10 so far, 15 more.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(phone("guess", QStringLiteral("127.0.30.%1").arg(i).toLatin1()), 400) << i;
  EXPECT_EQ(signIn(owner, QStringLiteral("guess"), "127.0.31.1").status, 429);
  EXPECT_EQ(phone("password-a", "127.0.31.2"), 429);
}

TEST_F(SigninDefencesTest, StaffSignInWithTheirPhone) {
  struct Login {
    QString userId, name, password;
  };
  auto create = [&](HttpBackendClient& owner, const char* business, const char* phone) {
    const WireReply r = fn("employee-auth", Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), business)
                                                .set(QStringLiteral("phone"), phone),
                           tokenOf(owner));
    EXPECT_EQ(r.status, 200) << r.raw.toStdString();
    return Login{r.body.str(QStringLiteral("userId")), loginName(r.body), r.body.str(QStringLiteral("password"))};
  };
  const Login solo = create(*a, "biz-a", "0321 2222222");
  const Login twoA = create(*a, "biz-a", "0333 3333333");
  const Login twoB = create(*b, "biz-b", "0333 3333333");
  const Login sameA = create(*a, "biz-a", "0344 4444444");
  const Login sameB = create(*b, "biz-b", "0344 4444444");
  // Both logins of this phone open with one password.
  store->db().run(QStringLiteral("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = ?) WHERE id = ?"),
                  sameA.userId, sameB.userId);
  const Login atB = create(*b, "biz-b", "0300 111 1111");  // owner A's own phone, as B's staff
  const Login gone = create(*a, "biz-a", "0355 5555555");
  // A customer the shop gave a login signs in with its phone too.
  await(a->upsert(QStringLiteral("parties"), {Payload().set(QStringLiteral("id"), "party-c").set(QStringLiteral("business_id"), "biz-a")
                                                  .set(QStringLiteral("kind"), "customer").set(QStringLiteral("name"), "C")
                                                  .set(QStringLiteral("opening_balance_paisa"), 0)}));
  const WireReply madeCustomer = fn("customer-auth", Payload().set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a")
                                                         .set(QStringLiteral("partyId"), "party-c").set(QStringLiteral("phone"), "0366 6666666"),
                                    tokenOf(*a));
  ASSERT_EQ(madeCustomer.status, 200) << madeCustomer.raw.toStdString();
  EXPECT_EQ(madeCustomer.body.str(QStringLiteral("username")), QStringLiteral("0366 6666666"));
  ASSERT_EQ(fn("employee-auth", Payload().set(QStringLiteral("action"), "deactivate").set(QStringLiteral("businessId"), "biz-a")
                                    .set(QStringLiteral("userId"), gone.userId),
               tokenOf(*a))
                .status,
            200);
  struct Case {
    const char* what;
    const char* phone;
    QString password;
    QString email;  // empty: auth_failed
  };
  const Case cases[] = {
      {"an owner's phone", "0300 1111111", QStringLiteral("password-a"), QStringLiteral("a@shop.test")},
      {"the owner's phone as another business's staff", "0300-111-1111", atB.password, atB.name},
      {"a staff phone in one business", "03212222222", solo.password, solo.name},
      {"a staff phone, a wrong password", "03212222222", QStringLiteral("wrong-password"), {}},
      {"one phone in two businesses, the first's password", "0333 3333333", twoA.password, twoA.name},
      {"one phone in two businesses, the second's password", "0333 3333333", twoB.password, twoB.name},
      {"one phone in two businesses with one password", "0344 4444444", sameA.password, {}},
      {"a disabled staff login", "0355 5555555", gone.password, {}},
      {"a customer's phone", "0366-6666666", madeCustomer.body.str(QStringLiteral("password")), loginName(madeCustomer.body)},
      {"a phone nobody has", "0399 9999999", solo.password, {}},
  };
  int host = 0;
  for (const Case& c : cases) {
    for (const char* route : {"auth-otp/login", "auth-otp/resolve"}) {
      // Each try from an address of its own, so that no case waits on another's failures.
      const QByteArray source = QStringLiteral("127.0.40.%1").arg(++host).toLatin1();
      const WireReply r = fn(route, Payload().set(QStringLiteral("phone"), c.phone).set(QStringLiteral("password"), c.password), {},
                             source.constData());
      if (c.email.isEmpty()) {
        EXPECT_EQ(r.status, 400) << c.what << " " << route;
        EXPECT_EQ(r.code(), QStringLiteral("auth_failed")) << c.what << " " << route;
      } else {
        EXPECT_EQ(r.status, 200) << c.what << " " << route << " " << r.raw.toStdString();
        EXPECT_EQ(r.body.str(QStringLiteral("email")), c.email) << c.what << " " << route;
        EXPECT_EQ(signIn(c.email, c.password, source.constData()).status, 200) << c.what << " " << route;
      }
    }
  }
  // A staff phone's failures count and lock out as an owner's, for its login name too.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(fn("auth-otp/login", Payload().set(QStringLiteral("phone"), "03212222222").set(QStringLiteral("password"), "guess"), {},
                 "127.0.41.1")
                  .status,
              400);
  EXPECT_EQ(fn("auth-otp/login", Payload().set(QStringLiteral("phone"), "03212222222").set(QStringLiteral("password"), solo.password), {},
               "127.0.41.1")
                .status,
            429);
  EXPECT_EQ(signIn(solo.name, solo.password, "127.0.41.1").status, 429);
}

// ---- folders ----------------------------------------------------------------------------

TEST(BackendFolders, EveryFolderTheBackendMakesIsTheOwnersAlone) {
  QTemporaryDir dir;
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QIRVANE_BACKEND_BINARY), args);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode();
  };
  // create-owner --create and print-key --create into folders that do not exist yet.
  const QString made = dir.filePath(QStringLiteral("made/deeper"));
  ASSERT_EQ(run({QStringLiteral("print-key"), QStringLiteral("--data"), made + QStringLiteral("/b.sqlite"), QStringLiteral("--create")}), 0);
  EXPECT_EQ(folderMode(dir.filePath(QStringLiteral("made"))), 0700);
  EXPECT_EQ(folderMode(made), 0700);
  // serve --data <new folder>/...
  const QString served = dir.filePath(QStringLiteral("served/inner"));
  QProcess server;
  server.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
               {QStringLiteral("serve"), QStringLiteral("--data"), served + QStringLiteral("/b.sqlite"), QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForReadyRead(qirvane::test::kHangBoundMs));
  EXPECT_EQ(folderMode(dir.filePath(QStringLiteral("served"))), 0700);
  EXPECT_EQ(folderMode(served), 0700);
  server.terminate();
  server.waitForFinished(qirvane::test::kHangBoundMs);

  // Storage subfolders, made by an upload.
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  BackendStore store(dir.filePath(QStringLiteral("s/backend.sqlite")), o);
  localbackend::BackendServer http(store, "key");
  ASSERT_NE(http.start(0), 0);
  const QString owner = store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  BackendSettings s;
  s.baseUrl = QUrl(http.baseUrl());
  s.apiKey = "key";
  s.sessionFile = dir.filePath(QStringLiteral("session.json"));
  HttpBackendClient c(s);
  await(c.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  await(c.upsert(QStringLiteral("businesses"),
                 {Payload().set(QStringLiteral("id"), "biz-a").set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), "Shop")}));
  const QString key = QStringLiteral("biz/biz-a/entry_photo/") + uuidV4() + QStringLiteral(".jpg");
  const QString url = await(c.signedUploadUrl(QStringLiteral("photos"), key));
  const QByteArray target = QUrl(url).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
  test::Attack put{"PUT " + target + " HTTP/1.1\r\napikey: key\r\nContent-Length: 5", 0, "bytes"};
  ASSERT_EQ(test::sendAll(quint16(QUrl(http.baseUrl()).port()), {put}).value(0).status, 200);
  QString folder = store.storageDir();
  for (const QString& part : (QStringLiteral("photos/") + key).split(QLatin1Char('/')).mid(0, 4)) {
    folder += QLatin1Char('/') + part;
    EXPECT_EQ(folderMode(folder), 0700) << folder.toStdString();
  }
}

}  // namespace
}  // namespace qirvane
