// The local backend's referral engine through the app's referral service (switched
// on), and the device records presence and remote logout read, over loopback.
#include <QDateTime>

#include "core/db/app_db.h"
#include "core/engage/referral_service.h"
#include "local_backend_fixture.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::await;
using test::LocalBackendTest;

// Runs the referral engine, the device records and the push function against the in-process
// backend, with client a as the inviting owner and client b as the other party. Each test works
// through the clients' calls and steps round them with SQL on the store for what no client call
// does here, such as approving an identity check or revoking a device. Both sides share one store,
// so an effect caused by one client is read back through the other or straight from a table. Steps
// within a test build on each other, and their order is part of what is checked.
class EngageBackendTest : public LocalBackendTest {
 protected:
  void SetUp() override {
    LocalBackendTest::SetUp();
    // Each side gets its own app database file, so the inviter and the invitee share nothing but
    // the backend.
    dbA = AppDb::openFile(dir.filePath(QStringLiteral("a.sqlite")), QStringLiteral("engage-a"));
    dbB = AppDb::openFile(dir.filePath(QStringLiteral("b.sqlite")), QStringLiteral("engage-b"));
    Payload cash;
    // The amounts used later lie on both sides of this minimum: 30000 released is refused, 70000
    // is accepted.
    cash.set(QStringLiteral("enabled"), true).set(QStringLiteral("min_payout_paisa"), 50000);
    Payload config;
    config.set(QStringLiteral("cash"), cash);
    store->setConfig(QStringLiteral("referral"), config);
  }
  void TearDown() override {
    dbA->close();
    dbB->close();
  }
  // What the operators settle by hand: the identity check and the released reward.
  void settle(const QString& user, const QString& kyc, qint64 releasedPaisa) {
    // This is a plain UPDATE, so it changes nothing for a user who has no referral account row
    // yet. The account has to exist before it is called.
    store->db().run(QStringLiteral("UPDATE referral_accounts SET kyc_status = ?, released_paisa = ? WHERE user_id = ?"), kyc,
                    releasedPaisa, user);
  }
  std::unique_ptr<AppDb> dbA, dbB;
};

TEST_F(EngageBackendTest, InviteBindStatusPayoutAndWithdrawal) {
  ReferralService inviter(*dbA, a.get(), true);
  ReferralService invitee(*dbB, b.get(), true);
  const auto first = await(inviter.status(QStringLiteral("en")));
  ASSERT_TRUE(first && first->enabled && first->code);
  const QString code = *first->code;
  // The issued code is already in normal form, so normalizing it again must leave it unchanged.
  EXPECT_EQ(normalizeReferralCode(code), code);
  EXPECT_EQ(first->link, ReferralService::inviteLinkBase() + code);
  EXPECT_TRUE(first->cash.eligible);
  EXPECT_FALSE(first->canWithdraw);
  EXPECT_EQ(await(inviter.status(QStringLiteral("en")))->code, code);  // the same code every time

  struct BindCase {
    ReferralService* who;
    QString code;
    BindOutcome outcome;
  };
  // The order matters because a successful bind is final: the refusals come first, and the last
  // case needs the third to have succeeded. The third sends the code in lower case with a hyphen
  // after two characters, so a code like ABCD2345 would go out as ab-cd2345 and must still be
  // recognised.
  const BindCase binds[] = {{&inviter, code, BindOutcome::ownCode},
                            {&invitee, QStringLiteral("ZZZZ9999"), BindOutcome::badCode},
                            {&invitee, code.toLower().insert(2, QLatin1Char('-')), BindOutcome::ok},
                            {&invitee, code, BindOutcome::alreadyBound}};
  for (const BindCase& c : binds) EXPECT_EQ(await(c.who->applyCodeNow(c.code)).outcome, c.outcome) << c.code.toStdString();
  const auto withFriend = await(inviter.status(QStringLiteral("en")));
  // The three refused attempts must leave no referral behind, so exactly one friend is listed.
  ASSERT_EQ(withFriend->referrals.size(), 1);
  EXPECT_EQ(withFriend->referrals[0].stage, ReferralStage::joined);
  EXPECT_TRUE(withFriend->referrals[0].joinedAt.has_value());

  // The identity-check link is the programme's own page, with a fresh token.
  const auto link = await(inviter.kycLink());
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->startsWith(ReferralService::kycPrefix()));
  // More than 16 characters must follow the prefix, so a bare or barely filled link fails.
  EXPECT_GT(link->size(), ReferralService::kycPrefix().size() + 16);

  // Payout account and withdrawal: refused until the identity check is approved.
  const QString iban = QStringLiteral("pk36 scbl 0000 0011 2345 6702");
  // Both calls return an optional reason: a text is the refusal and nullopt means success.
  EXPECT_EQ(await(inviter.setPayoutAccount(QStringLiteral("bank"), QStringLiteral("SCB"), QStringLiteral("Ali"), iban)), "kyc_required");
  EXPECT_EQ(await(inviter.requestWithdrawal()), "kyc_required");
  // Approval lifts the identity refusal, while 30000 stays under the 50000 minimum, so the later
  // withdrawal is refused for its amount alone.
  settle(ownerA, QStringLiteral("approved"), 30000);
  struct AccountCase {
    const char* kind;
    const char* provider;
    const char* name;
    const char* number;
    std::optional<QString> reason;
  };
  // Each bad row breaks one thing: an IBAN of 23 characters instead of 24, a bank without a
  // provider, an unknown kind, a blank name, and a mobile number of 10 digits instead of 11. The
  // good rows show that spaces, lower case and a +92 prefix are accepted. The bank row must stay
  // last, because the account saved last is the one checked below.
  const AccountCase accounts[] = {{"bank", "SCB", "Ali", "PK36SCBL000000112345670", QStringLiteral("bad_account")},
                                  {"bank", "", "Ali", "PK36SCBL0000001123456702", QStringLiteral("bad_account")},
                                  {"cash", "", "Ali", "03001234567", QStringLiteral("bad_account")},
                                  {"easypaisa", "", " ", "03001234567", QStringLiteral("bad_account")},
                                  {"easypaisa", "", "Ali", "0300123456", QStringLiteral("bad_account")},
                                  {"jazzcash", "", "Ali Raza", "+92 300 1234567", std::nullopt},
                                  {"bank", "SCB", "Ali Raza", "pk36 scbl 0000 0011 2345 6702", std::nullopt}};
  for (const AccountCase& c : accounts)
    EXPECT_EQ(await(inviter.setPayoutAccount(QString::fromLatin1(c.kind), QString::fromLatin1(c.provider), QString::fromLatin1(c.name),
                                              QString::fromLatin1(c.number))),
              c.reason)
        << c.kind << " " << c.number;
  // Kept sealed at rest; the status shows only the last four.
  auto sealed = store->db().prepare(QStringLiteral("SELECT payout_number_sealed FROM referral_accounts WHERE user_id = ?"));
  // Reads the stored column directly, since the status reply is masked and could not show how the
  // number is kept.
  sealed->bindAll(ownerA);
  ASSERT_TRUE(sealed->step());
  EXPECT_FALSE(sealed->text(0).contains(QStringLiteral("6702")));
  // Ends the read, so the statement is not left open on the database while the server goes on
  // using it.
  sealed->reset();
  const auto withAccount = await(inviter.status(QStringLiteral("en")));
  ASSERT_TRUE(withAccount->payoutAccount);
  EXPECT_EQ(withAccount->payoutAccount->numberMasked, "****6702");
  EXPECT_EQ(withAccount->payoutAccount->provider, "SCB");
  EXPECT_FALSE(withAccount->canWithdraw);  // below the minimum
  EXPECT_EQ(await(inviter.requestWithdrawal()), "below_minimum");

  // 70000 is above the 50000 minimum, so with the identity check still approved nothing blocks the
  // withdrawal.
  settle(ownerA, QStringLiteral("approved"), 70000);
  EXPECT_TRUE(await(inviter.status(QStringLiteral("en")))->canWithdraw);
  EXPECT_EQ(await(inviter.requestWithdrawal()), std::nullopt);
  // The first request is still open, and that alone blocks a second one.
  EXPECT_EQ(await(inviter.requestWithdrawal()), "already_requested");
  const auto waiting = await(inviter.status(QStringLiteral("en")));
  // The request takes the whole released sum of 70000 rather than just the minimum.
  EXPECT_EQ(waiting->openWithdrawalPaisa, 70000);
  EXPECT_FALSE(waiting->canWithdraw);
}

TEST_F(EngageBackendTest, CodesCountOnlyOnNewAccountsAndOnlyForShopOwners) {
  ReferralService inviter(*dbA, a.get(), true);
  ReferralService late(*dbB, b.get(), true);
  const QString code = *await(inviter.status(QStringLiteral("en")))->code;
  // Moves the account's creation eight days back, which is past the time in which a code may still
  // be applied.
  store->db().run(QStringLiteral("UPDATE users SET created_at = ? WHERE id = ?"),
                  QDateTime::currentDateTimeUtc().addDays(-8).toString(Qt::ISODateWithMs), ownerB);
  EXPECT_EQ(await(late.applyCodeNow(code)).outcome, BindOutcome::tooLate);
  // A late code is a final answer for this user, so the service counts the matter as done instead
  // of keeping the code for another try.
  EXPECT_TRUE(late.isDone(ownerB));
  // The engine answers the shop owner only; the device step knows no referral for B.
  int status = 0;
  Payload bind;
  bind.set(QStringLiteral("route"), "bind.completeDevice");
  // Calls the function on the store directly, with the user resolved from b's own access token, so
  // the engine's raw error can be read without the service in between.
  const Payload answer = store->function(store->authenticate(b->currentSession()->accessToken.toUtf8()), QStringLiteral("referral-engine"),
                                         QString(), bind, &status);
  EXPECT_EQ(answer.str(QStringLiteral("error")), "not_bound");
  // Same caller and same payload with another route: an unknown name must be refused by name, not
  // fall through to some default.
  bind.set(QStringLiteral("route"), "drop.tables");
  EXPECT_EQ(store->function(store->authenticate(b->currentSession()->accessToken.toUtf8()), QStringLiteral("referral-engine"), QString(),
                            bind, &status)
                .str(QStringLiteral("error")),
            "bad_route");
}

TEST_F(EngageBackendTest, DeviceRecordsArePerUserAndARevocationStays) {
  Payload claim;
  // The push token is sent as an explicit null, as from a device that has none. This payload is
  // used again below for b's claim of the same device.
  claim.set(QStringLiteral("p_id"), "dev-1").setNull(QStringLiteral("p_fcm_token")).set(QStringLiteral("p_platform"), "web");
  await(a->rpc(QStringLiteral("claim_device"), claim));
  Payload login;
  login.set(QStringLiteral("p_device_id"), "dev-1").set(QStringLiteral("p_platform"), "macos").set(QStringLiteral("p_model"), "macOS");
  await(a->rpc(QStringLiteral("touch_device_login"), login));
  await(a->rpc(QStringLiteral("touch_device_login"), login));
  // Two touches with the same device id update one row instead of adding a second.
  EXPECT_EQ(await(a->select(query(QStringLiteral("device_logins")))).size(), 1);
  await(a->rpc(QStringLiteral("touch_referral_usage"), Payload()));

  // The operators revoke the device; the client cannot clear that, nor write another's row.
  store->db().run(QStringLiteral("UPDATE rest_devices SET body = json_set(body, '$.revoked_at', '2026-03-05T10:00:00.000Z') WHERE row_id = 'dev-1'"));
  // The revocation was written into the row's JSON body behind the client's back, and the owner
  // must be able to read it.
  const QList<Payload> mine = await(a->select(query(QStringLiteral("devices"))));
  ASSERT_EQ(mine.size(), 1);
  EXPECT_FALSE(mine[0].str(QStringLiteral("revoked_at")).isEmpty());
  Payload clear;
  // The key is sent as null, not left out, so this is a real attempt to erase the revocation.
  // 42501 is PostgreSQL's code for insufficient privilege.
  clear.set(QStringLiteral("id"), "dev-1").set(QStringLiteral("user_id"), ownerA).setNull(QStringLiteral("revoked_at"));
  EXPECT_EQ(failure(a->upsert(QStringLiteral("devices"), {clear})), QStringLiteral("42501"));
  Payload steal = clear;
  // Without revoked_at in the payload, the refusal must come from b trying to take over a's row,
  // not from the protected field.
  steal.set(QStringLiteral("user_id"), ownerB).remove(QStringLiteral("revoked_at"));
  EXPECT_EQ(failure(b->upsert(QStringLiteral("devices"), {steal})), QStringLiteral("42501"));
  EXPECT_TRUE(await(b->select(query(QStringLiteral("devices")))).isEmpty());
  // Login records change through the rpc calls; a direct write is refused even for the user's own
  // id.
  EXPECT_EQ(failure(a->upsert(QStringLiteral("device_logins"), {clear})), QStringLiteral("42501"));
  Payload session;
  session.set(QStringLiteral("id"), "s-1").set(QStringLiteral("user_id"), ownerA).set(QStringLiteral("platform"), "web");
  await(a->upsert(QStringLiteral("presence_sessions"), {session}));

  // Releasing the login marks it; another user's claim of the device starts it afresh.
  await(a->rpc(QStringLiteral("release_device_login"), login));
  // The released row is kept and stamped, so it still comes back from the select.
  EXPECT_FALSE(await(a->select(query(QStringLiteral("device_logins"))))[0].str(QStringLiteral("deleted_at")).isEmpty());
  await(b->rpc(QStringLiteral("claim_device"), claim));
  const QList<Payload> theirs = await(b->select(query(QStringLiteral("devices"))));
  ASSERT_EQ(theirs.size(), 1);
  // The revocation belonged to a's use of the device and must not lock out the next user. The row
  // has moved to b, so a no longer sees it.
  EXPECT_TRUE(theirs[0].isNull(QStringLiteral("revoked_at")));
  EXPECT_TRUE(await(a->select(query(QStringLiteral("devices")))).isEmpty());
  Payload bad;
  // An id of 300 characters is refused as an invalid parameter (22023) rather than cut short or
  // stored.
  bad.set(QStringLiteral("p_id"), QString(300, QLatin1Char('x')));
  EXPECT_EQ(failure(a->rpc(QStringLiteral("claim_device"), bad)), QStringLiteral("22023"));
}

TEST_F(EngageBackendTest, PushesReachOnlyMembersOfASharedBusiness) {
  // Returns the error code, empty on success. Without a recipient, the business is left out of the
  // body too.
  const auto push = [&](HttpBackendClient& c, const std::optional<QString>& to, const QString& biz) {
    Payload data;
    data.set(QStringLiteral("route"), "/chat");
    Payload body;
    body.set(QStringLiteral("title"), "Qirvane").set(QStringLiteral("body"), "Hello").set(QStringLiteral("data"), data);
    if (to) body.set(QStringLiteral("to_user"), *to).set(QStringLiteral("business_id"), biz);
    return failure(c.invokeFunction(QStringLiteral("push-fcm"), QString(), body));
  };
  EXPECT_EQ(push(*a, std::nullopt, {}), QString());
  EXPECT_EQ(push(*a, ownerA, QStringLiteral("biz-a")), QString());
  // b is no member of biz-a, and in the next call a is no member of biz-b, so naming either
  // business does not help.
  EXPECT_NE(push(*a, ownerB, QStringLiteral("biz-a")), QString());
  EXPECT_NE(push(*a, ownerB, QStringLiteral("biz-b")), QString());
  auto s = store->db().prepare(QStringLiteral("SELECT count(*) FROM push_requests"));
  s->step();
  // The two accepted pushes are recorded; the two refused ones must leave no row.
  EXPECT_EQ(s->i64(0), 2);
  s->reset();
}

}  // namespace
}  // namespace qirvane
