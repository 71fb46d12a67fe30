// The referral status as read from the server's answers, the invite-code rule, bind
// answers, the service switched off (as here) and on against a scripted
// "referral-engine", and the referral page.
#include "engage/learn_fixture.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/account/app_mode.h"
#include "core/repos/app_config_repo.h"
#include "core/util/time_util.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/engage/ad_grace.h"
#include "core/engage/ads_pacing.h"
#include "core/engage/rating_prompt.h"
#include "core/engage/referral_providers.h"
#include "core/engage/referral_service.h"
#include "features/learn/ad_gates.h"
#include "features/learn/referral_screen.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using Json = Payload::Json;

// An answer without a true "ok", or one that is not an object, gives no status at all. Once "ok"
// is true, a missing or mistyped field falls back by itself and does not spoil the rest: a missing
// "enabled" simply reads as off.
TEST(LearnReferralRead, ToleratesWrongTypes) {
  EXPECT_FALSE(ReferralStatus::read(Json::parse(R"({"ok": false, "enabled": true})")));
  EXPECT_FALSE(ReferralStatus::read(Json::parse("[1]")));
  const auto off = ReferralStatus::read(Json::parse(R"({"ok": true})"));
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->enabled);
  // One answer with a different wrong type in nearly every field. The bare 7 in the list is
  // skipped, which leaves two referrals; the unknown stage "weird" becomes joined; the text
  // "1200.9" is cut to 1200; true is not accepted as an amount and "yes" is not accepted as a
  // switch. A null mayInvite counts as allowed, a blank KYC status as "none", and a payout account
  // without a kind as a bank.
  const auto s = ReferralStatus::read(Json::parse(R"({"ok": true, "enabled": true, "code": "  AB12 ", "mayInvite": null,
      "referrals": [{"name": "  ", "stage": "weird"}, 7, {"name": "Ali", "stage": "completed", "joinedAt": "2026-03-01T10:00:00Z"}],
      "cash": {"balancePaisa": "1200.9", "heldPaisa": true, "paidPaisa": 5, "enabled": "yes"},
      "kyc": {"status": " "}, "payoutAccount": {"numberMasked": "****12"}, "openWithdrawal": {"amountPaisa": null}})"));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->enabled);
  EXPECT_EQ(s->code, "AB12");
  EXPECT_TRUE(s->mayInvite);
  ASSERT_EQ(s->referrals.size(), 2);
  EXPECT_EQ(s->referrals[0].name, "");
  EXPECT_EQ(s->referrals[0].stage, ReferralStage::joined);
  EXPECT_EQ(s->referrals[1].stage, ReferralStage::completed);
  EXPECT_TRUE(s->referrals[1].joinedAt.has_value());
  EXPECT_EQ(s->cash.balancePaisa, 1200);
  EXPECT_EQ(s->cash.heldPaisa, 0);
  EXPECT_EQ(s->cash.paidPaisa, 5);
  EXPECT_FALSE(s->cash.enabled);
  EXPECT_EQ(s->kycStatus, "none");
  ASSERT_TRUE(s->payoutAccount);
  EXPECT_EQ(s->payoutAccount->kind, "bank");
  EXPECT_FALSE(s->payoutAccount->provider);
  EXPECT_EQ(s->payoutAccount->numberMasked, "****12");
  EXPECT_EQ(s->openWithdrawalPaisa, 0);  // the key is there
  // An open withdrawal is recognised by its amountPaisa key: with a null amount it is still open,
  // at 0, while an empty object means there is none.
  EXPECT_FALSE(ReferralStatus::read(Json::parse(R"({"ok": true, "enabled": true, "openWithdrawal": {}})"))->openWithdrawalPaisa);
  // Converting infinity to an integer is undefined in C++, so the reader has to catch it before
  // the cast.
  EXPECT_EQ(referral_read::toInt(Json(std::numeric_limits<double>::infinity())), 0);
}

TEST(LearnReferralRead, AgoTextsCodesAndBinds) {
  // A translator that ignores the key and returns the English default, so the expected texts below
  // are the defaults built into the code.
  const auto english = [](const char*, const char* fallback) { return QString::fromUtf8(fallback); };
  const QDateTime t0(QDate(2026, 3, 5), QTime(10, 0));
  // Ages are cut down to whole units, not rounded: 23 hours 59 minutes is still "23 hours ago",
  // and 61 seconds is "1 min ago". A time in the future, here by 300 seconds, reads as "just now",
  // which covers a device whose clock runs behind.
  const std::pair<qint64, const char*> agoCases[] = {{59, "just now"}, {-300, "just now"}, {60 * 60, "1 hour ago"},
                                                     {23 * 3600 + 59 * 60, "23 hours ago"}, {24 * 3600, "1 day ago"}, {61, "1 min ago"}};
  for (const auto& [secs, text] : agoCases) EXPECT_EQ(referralAgoText(t0, t0.addSecs(secs), english), QString::fromUtf8(text)) << secs;
  // Characters other than A-Z and 0-9 are dropped after upper-casing, and the length is checked on
  // what is left. Three characters are refused and four accepted; twelve are accepted and thirteen
  // refused. The letter Ä is dropped rather than turned into A, so the last input leaves BCD1.
  const std::pair<const char*, const char*> codes[] = {{" ab-12 cd ", "AB12CD"}, {"ab1", ""}, {"abcdefghijklm", ""},
                                                        {"abcdefghijkl", "ABCDEFGHIJKL"}, {"Ä-b c-d-1", "BCD1"}};
  for (const auto& [typed, code] : codes) EXPECT_EQ(normalizeReferralCode(QString::fromUtf8(typed)), QString::fromLatin1(code)) << typed;
  // An empty answer stands for a call that brought nothing back. counts tells whether the try uses
  // up the budget, and pending whether the server still has the bind open.
  struct BindCase {
    std::optional<const char*> answer;
    BindOutcome outcome;
    bool counts, pending;
  };
  // A readable answer counts even when it is an empty object; only the missing answer leaves the
  // budget alone. "ok" with bound set to false is a refusal, not a success, and may be pending at
  // the same time.
  const BindCase binds[] = {{R"({"ok": true})", BindOutcome::ok, true, false},
                            {R"({"ok": true, "bound": false, "pending": true})", BindOutcome::refused, true, true},
                            {R"({"error": "disabled"})", BindOutcome::retry, true, false},
                            {R"({})", BindOutcome::retry, true, false},
                            {R"({"error": "bad_source"})", BindOutcome::notEligible, true, false},
                            {std::nullopt, BindOutcome::retry, false, false}};
  for (const BindCase& c : binds) {
    const BindResult r = ReferralClient::readBind(c.answer ? std::optional<Payload>(Payload(Json::parse(*c.answer))) : std::nullopt);
    EXPECT_EQ(r.outcome, c.outcome) << c.answer.value_or("none");
    EXPECT_EQ(r.counts, c.counts);
    EXPECT_EQ(r.pending, c.pending);
  }
}

// Adds a signed-in user and a scripted engine to the fixture. The user is "u1", the same id SetUp
// stores as last known, so per-user settings keys match.
class LearnReferralTest : public test::LearnFixture {
 protected:
  void signIn() {
    BackendSession s;
    s.accessToken = QStringLiteral("token");
    s.user.id = QStringLiteral("u1");
    backend.restoreSession(s);
  }
  QList<Payload> requests;
  Payload answer;
  void serve() {
    // The handler reads answer at the moment of each call, so a test changes the reply between
    // calls without calling serve again.
    backend.setFunction(QStringLiteral("referral-engine"), [this](const Payload& body) {
      requests << body;
      return answer;
    });
  }
};

TEST_F(LearnReferralTest, OffSendsNothingAndThePageSaysComingSoon) {
  // The user is signed in and the engine would answer, so an empty request list below can be put
  // down to the switch alone.
  signIn();
  serve();
  ReferralService off(*db, &backend, false);
  EXPECT_FALSE(test::await(off.status(QStringLiteral("en"))));
  EXPECT_FALSE(test::await(off.kycLink()));
  // Switched off, each call still completes with a value its caller can handle: no status, no
  // link, "try_again", or not eligible.
  EXPECT_EQ(test::await(off.requestWithdrawal()), "try_again");
  EXPECT_EQ(test::await(off.applyCodeNow(QStringLiteral("ABCD12"))).outcome, BindOutcome::notEligible);
  EXPECT_TRUE(requests.isEmpty());
  // The fixture's container does not override this provider, so the page below sees the build's
  // own setting.
  EXPECT_FALSE(container->read(referralEnabledProvider));
  ReferralScreen page(*container);
  page.renderNow();
  EXPECT_TRUE(page.showsComingSoon());
  EXPECT_EQ(page.titleText(), "Invite shopkeepers & earn");
  EXPECT_EQ(page.lines(), QStringList{"Coming soon"});
  // Work the page may have queued gets its turn before the requests are checked a second time.
  settle();
  EXPECT_TRUE(requests.isEmpty());
}

TEST_F(LearnReferralTest, SwitchedOnAgainstTheEngine) {
  signIn();
  serve();
  ReferralService on(*db, &backend, true);
  answer = Payload(Json::parse(R"({"ok": true, "enabled": true, "code": "QIR42", "referrals": [{"name": "Ali"}],
                                   "cash": {"balancePaisa": 50000}})"));
  const auto s = test::await(on.status(QStringLiteral("ur")));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->code, "QIR42");
  ASSERT_EQ(requests.size(), 1);
  // The body keeps the order in which keys were added, and route has to come first; sorted by
  // name, lang would stand before it.
  EXPECT_EQ(requests[0].json().begin().key(), "route");
  EXPECT_EQ(requests[0].str("route"), "status");
  EXPECT_EQ(requests[0].str("lang"), "ur");
  // The saved copy serves when the engine cannot be reached.
  const auto saved = on.cachedStatus();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status.cash.balancePaisa, 50000);
  // Withdrawal reasons; a link outside the programme's page is not handed out.
  const std::pair<const char*, std::optional<QString>> withdraws[] = {
      {R"({"ok": true})", std::nullopt}, {R"({"error": "disabled"})", QStringLiteral("try_again")},
      {R"({"error": "already_requested"})", QStringLiteral("already_requested")}, {R"({})", QStringLiteral("try_again")}};
  // An empty optional means the request went through. "already_requested" is passed on as it is,
  // while "disabled" and an answer without any reason both become "try_again".
  for (const auto& [reply, reason] : withdraws) {
    answer = Payload(Json::parse(reply));
    EXPECT_EQ(test::await(on.requestWithdrawal()), reason) << reply;
  }
  answer = Payload(Json::parse(R"({"ok": true, "url": "https://evil.example/kyc.html?t=1"})"));
  EXPECT_FALSE(test::await(on.kycLink()));
  // The accepted link is built from the service's own prefix, so this case follows along when the
  // prefix changes.
  answer = Payload().set("ok", true).set("url", ReferralService::kycPrefix() + QStringLiteral("abc"));
  EXPECT_EQ(test::await(on.kycLink()), ReferralService::kycPrefix() + QStringLiteral("abc"));
  answer = Payload(Json::parse(R"({"ok": true})"));
  // The typed code is normalised before it is sent: " qir-42 " goes out as QIR42. An accepted bind
  // is also stored for the user, which isBound reads back.
  EXPECT_EQ(test::await(on.applyCodeNow(QStringLiteral(" qir-42 "))).outcome, BindOutcome::ok);
  EXPECT_EQ(requests.last().str("code"), "QIR42");
  EXPECT_EQ(requests.last().json()["device"]["platform"], "other");
  EXPECT_TRUE(on.isBound(QStringLiteral("u1")));
  // Switched on through the provider, the page shows the live status.
  answer = Payload(Json::parse(R"({"ok": true, "enabled": true, "code": "QIR42", "referrals": [{"name": "Ali"}]})"));
  // A second container over the same database, lent without ownership; it differs from the
  // fixture's in having the referral switch forced on.
  ProviderContainer forced({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                            referralEnabledProvider.overrideWithValue(std::make_shared<bool>(true))});
  forced.read(appModeProvider).set(QStringLiteral("shopkeeper"));
  ReferralScreen page(forced);
  // The status arrives some time after the page is made, so each poll draws the page again before
  // looking for the code.
  EXPECT_TRUE(test::waitFor([&] {
    page.renderNow();
    return page.lines().contains("QIR42");
  }));
  EXPECT_FALSE(page.showsComingSoon());
}

// A code typed on the sign-in screen waits for a user, then is bound at the next start
// or sign-in: a try without an answer waits 6 hours without using up the budget, a
// counted try waits as well, and after 10 counted tries the service stops by itself.
TEST_F(LearnReferralTest, ACodeSavedAtSignInIsBoundAfterwardsWithinItsTriesAndSpacing) {
  // The engine is ready before anyone signs in, so the silence of the first start comes from the
  // missing user.
  serve();
  ReferralService on(*db, &backend, true);
  const auto setting = [&](const QString& key) { return db->getSetting(key).value_or(QString()); };
  const qint64 hours6 = ReferralService::kTrySpacingSeconds * 1000;
  on.savePendingCode(QStringLiteral(" qir-42 "), QStringLiteral("manual_login"));
  test::await(on.runAtStartup());
  EXPECT_TRUE(requests.isEmpty());  // nobody signed in yet

  signIn();
  // An array is not an object the client can read, so this try is stamped with its time but does
  // not raise the tries count. The requests are cleared afterwards so that the later counts start
  // from zero.
  answer = Payload(Json::array());  // no answer the client can read
  test::await(on.runAtStartup());
  requests.clear();
  EXPECT_EQ(setting("referral_pending_for"), "u1");
  EXPECT_FALSE(setting(ReferralService::lastTryKey("u1")).isEmpty());
  EXPECT_TRUE(setting(ReferralService::triesKey("u1")).isEmpty());
  test::await(on.runAfterAuth());
  EXPECT_TRUE(requests.isEmpty());  // within 6 hours of the last try
  // Exactly six hours is already enough; the test clock stands still between steps, so the
  // distance to the last try is exact.
  clock.ms += hours6;
  // An error the client can read does count: the tries go to 1, and the code stays stored for a
  // later attempt.
  answer = Payload(Json::parse(R"({"error": "server_error"})"));
  test::await(on.runAfterAuth());
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(setting(ReferralService::triesKey("u1")), "1");
  EXPECT_EQ(setting("pending_referral_code"), "QIR42");

  // The count is written directly instead of making ten tries. The clock moves on as well, so the
  // spacing cannot be what holds this run back.
  db->setSetting(ReferralService::triesKey("u1"), QStringLiteral("10"));
  clock.ms += hours6;
  test::await(on.runAfterAuth());
  EXPECT_EQ(requests.size(), 1);  // the budget is spent
  // With 9 tries used, the tenth may go out. The clock is not moved here: the run stopped by the
  // budget left no new time stamp, otherwise the spacing would block this one.
  db->setSetting(ReferralService::triesKey("u1"), QStringLiteral("9"));
  answer = Payload(Json::parse(R"({"ok": true})"));
  test::await(on.runAfterAuth());
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests.last().str("route"), "bind");
  EXPECT_EQ(requests.last().str("code"), "QIR42");
  EXPECT_EQ(requests.last().str("source"), "manual_login");
  EXPECT_TRUE(on.isBound("u1"));
  EXPECT_TRUE(on.isDone("u1"));
  // Once bound, the stored code, its source, the user it was meant for and the tries count are
  // removed; what remains is the mark that this user is done.
  for (const char* gone : {"pending_referral_code", "pending_referral_source", "referral_pending_for"})
    EXPECT_FALSE(db->getSetting(QString::fromLatin1(gone))) << gone;
  EXPECT_FALSE(db->getSetting(ReferralService::triesKey("u1")));
  // Six more hours rule out the spacing, so the silence that follows comes from the done mark.
  clock.ms += hours6;
  test::await(on.runAfterAuth());
  EXPECT_EQ(requests.size(), 2);  // settled for good
}

// A code kept for another user is dropped and this user's device step runs instead;
// "not bound" there ends the tries; the install's code never replaces a typed one; off,
// nothing is read, sent or written.
TEST_F(LearnReferralTest, AnotherUsersCodeIsDroppedAndTheDeviceStepSettlesTheRest) {
  signIn();
  serve();
  ReferralService off(*db, &backend, false);
  test::await(off.runAtStartup());
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(db->getSetting(QStringLiteral("referral_referrer_read")));

  ReferralService on(*db, &backend, true);
  // Counts how often the hook is asked. The first two calls find no code and the third gives one,
  // which lets the test follow the reading over three starts.
  int looks = 0;
  on.installReferrerCode = [&looks]() -> std::optional<QString> {
    ++looks;
    return looks < 3 ? std::nullopt : std::optional<QString>(QStringLiteral("inst-99"));
  };
  on.savePendingCode(QStringLiteral("ABCD12"), QStringLiteral("manual_login"));
  // The stored code is marked as belonging to u2 while u1 is signed in, so it must not be sent for
  // u1.
  db->setSetting(QStringLiteral("referral_pending_for"), QStringLiteral("u2"));
  // "not_bound" is a final answer for the device step: it sets the no-device mark for u1, and the
  // next start sends nothing.
  answer = Payload(Json::parse(R"({"error": "not_bound"})"));
  test::await(on.runAtStartup());
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].str("route"), "bind.completeDevice");
  EXPECT_FALSE(db->getSetting(QStringLiteral("pending_referral_code")));
  EXPECT_EQ(db->getSetting(ReferralService::noDeviceKey("u1")), "1");
  EXPECT_EQ(db->getSetting(QStringLiteral("referral_referrer_tries")), "1");
  test::await(on.runAtStartup());
  EXPECT_EQ(requests.size(), 1);  // no referral on this device: nothing more to try
  // The install's code, read on the third start, is kept when nothing is pending (and
  // stays pending while the server cannot settle it).
  answer = Payload(Json::parse(R"({"error": "server_error"})"));
  // The install's code is read before the bind step of the same start, so it goes out at once, as
  // INST99. The clock has not moved since the device step, so that earlier request does not hold
  // this bind back.
  test::await(on.runAtStartup());
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[1].str("code"), "INST99");
  EXPECT_EQ(db->getSetting(QStringLiteral("referral_referrer_read")), "1");
  EXPECT_EQ(db->getSetting(QStringLiteral("pending_referral_code")), "INST99");
  EXPECT_EQ(db->getSetting(QStringLiteral("pending_referral_source")), "play_referrer");
  // A code the user types keeps its place; the referrer is not read again.
  on.savePendingCode(QStringLiteral("TYPED1"), QStringLiteral("manual_settings"));
  on.captureInstallReferrer();
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(db->getSetting(QStringLiteral("pending_referral_code")), "TYPED1");
}

// The record is one line of four parts: day, app-open ad shown, milliseconds of use, ladder ads
// shown.
TEST(LearnAdDay, RecordAndLadder) {
  const QDateTime day(QDate(2026, 3, 5), QTime(12, 0));
  struct Case {
    const char* stored;
    const char* decoded;
  };
  // A record counts only for its own day and only when it is whole. Another day, negative use, a
  // part that is not a number, a missing part or an empty text each give a fresh record for today,
  // with no part carried over.
  const Case cases[] = {{"2026-03-05|1|600000|2", "2026-03-05|1|600000|2"}, {"2026-03-04|1|600000|2", "2026-03-05|0|0|0"},
                        {"2026-03-05|1|-5|0", "2026-03-05|0|0|0"},       {"2026-03-05|1|x|0", "2026-03-05|0|0|0"},
                        {"2026-03-05|1|5", "2026-03-05|0|0|0"},          {"", "2026-03-05|0|0|0"}};
  for (const Case& c : cases) EXPECT_EQ(AdDay::decode(QString::fromLatin1(c.stored), day).encode(), QString::fromLatin1(c.decoded)) << c.stored;
  // The ladder is measured in total use that day: ads fall due at 15, 45, 105 and 165 minutes, so
  // the gaps are 15, 30, 60 and 60. The first three steps are also checked one minute early.
  const std::tuple<int, qint64, bool> ladder[] = {{0, 14, false}, {0, 15, true}, {1, 44, false}, {1, 45, true}, {2, 104, false}, {2, 105, true}, {3, 165, true}};
  for (const auto& [shown, minutes, due] : ladder)
    EXPECT_EQ(mayShowLadderAd(AdDay{AdDay::dayKeyOf(day), false, minutes * 60000, shown}, day), due) << shown << " " << minutes;
  // Yesterday's record does not block today's app-open ad; the same mark with today's key does.
  EXPECT_TRUE(mayShowOpenAd(AdDay{QStringLiteral("2026-03-04"), true, 0, 0}, day));
  EXPECT_FALSE(mayShowOpenAd(AdDay{AdDay::dayKeyOf(day), true, 0, 0}, day));
}

// Has no app-open ad ready, so shown counts ladder ads alone.
class FakeAds : public AdsClient {
 public:
  bool load(AdFormat) override { return true; }
  bool isAppOpenReady() const override { return false; }
  bool showAppOpen() override { return false; }
  bool showInterstitial() override {
    ++shown;
    return true;
  }
  QString bannerResource() const override { return {}; }
  int shown = 0;
};

TEST_F(LearnReferralTest, CustomerGatePacesByActiveUse) {
  // One object serves as both clock and timer source, so advancing it also fires the gate's ticks.
  // It starts at the fixture's time and replaces the fixture's clock for this test.
  VirtualTime time(clock.ms);
  Clock::setCurrent(&time);
  TimerSource::setCurrent(&time);
  auto ads = std::make_shared<FakeAds>();
  for (const bool on : {false, true}) {
    // Both rounds share one database, so the record is emptied first; otherwise the second round
    // would start with the first round's minutes.
    db->setSetting(QString::fromLatin1(AdDay::kSetting), QString());
    ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                         rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(on)),
                         adGraceProvider.overrideWithValue(std::make_shared<bool>(false)),
                         adsClientProvider.overrideWithValue(std::static_pointer_cast<AdsClient>(ads))});
    auto* child = new QWidget;
    CustomerAdGate gate(c, child);
    gate.show();
    EXPECT_EQ(gate.child(), child);
    ads->shown = 0;
    time.advance(14 * 60000);
    EXPECT_EQ(ads->shown, 0);
    // Time in the background does not count.
    gate.setAppActive(false);
    // If these 30 minutes counted, use would reach about 45 minutes and break the upper bound of
    // 17 checked below.
    time.advance(30 * 60000);
    gate.setAppActive(true);
    // The fifteenth minute of active use, plus one tick so that the gate has noticed it. Use is
    // counted with ads off too; only the ad and the ladder count differ between the rounds.
    time.advance(60000 + CustomerAdGate::kTickMs);
    EXPECT_EQ(ads->shown, on ? 1 : 0);
    EXPECT_GE(gate.day().usedMs, 15 * 60000);
    EXPECT_LT(gate.day().usedMs, 17 * 60000);
    EXPECT_EQ(gate.day().ladderShown, on ? 1 : 0);
    EXPECT_EQ(AdDay::decode(db->getSetting(QString::fromLatin1(AdDay::kSetting)), time.now()), gate.day());
  }
  // The virtual time is a local of this test, so both globals must let go of it before it is
  // destroyed.
  TimerSource::setCurrent(nullptr);
  Clock::setCurrent(&clock);
}

// The seven days without ads: the start is found in the user's settings, or chosen
// once (this run's sign-in for a user without settings rows, else the account's
// creation) and stored; nothing is chosen before the settings were ever pulled.
TEST_F(LearnReferralTest, AdGraceStartIsChosenOnceAndAdsFollowIt) {
  BackendSession session;
  session.accessToken = QStringLiteral("token");
  session.user.id = QStringLiteral("u1");
  session.user.createdAt = QStringLiteral("2026-02-25T05:00:00Z");  // eight days before now
  backend.restoreSession(session);
  // The grace start is kept outside any container, so one left by an earlier test has to be
  // cleared first.
  AdGrace::reset(std::nullopt);
  const QString pref = QString::fromLatin1(kAdGraceStartPref);
  ProviderContainer on({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                        rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true))});
  // Settings never pulled here: in grace, nothing stored.
  EXPECT_TRUE(on.read(adGraceProvider));
  // An unknown start counts as being in grace, so ads stay away until the settings have been
  // pulled.
  EXPECT_FALSE(on.read(showAdsProvider));
  EXPECT_FALSE(container->read(userPrefsProvider).get(pref));
  EXPECT_FALSE(AdGrace::known());

  // Pulled, no settings rows, signed in during this run: seven days from the sign-in.
  db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTime());
  // The clock moves by kRetryMs before ensure is called again. The sign-in is noted after that
  // move, so the chosen start equals the current time.
  clock.ms += AdGrace::kRetryMs;
  AdGrace::noteLogin(QStringLiteral("u1"));
  AdGrace::ensure(*db);
  ASSERT_TRUE(AdGrace::known());
  EXPECT_EQ(AdGrace::start(), clock.now());
  EXPECT_EQ(parseIsoLenient(container->read(userPrefsProvider).get(pref).value_or(QString())), clock.now());
  settle();
  EXPECT_TRUE(on.read(adGraceProvider));

  // Another device of the user finds the stored start; exactly seven days on, ads show.
  AdGrace::reset(QStringLiteral("u1"));
  clock.ms += kAdGraceSeconds * 1000;
  settle();
  EXPECT_FALSE(on.read(adGraceProvider));
  EXPECT_TRUE(on.read(showAdsProvider));
  EXPECT_FALSE(container->read(showAdsProvider));  // this build allows no ads at all

  // A user with settings rows but no start counts from the account's creation.
  AdGrace::reset(std::nullopt);
  container->read(userPrefsProvider).set(pref, std::nullopt);
  clock.ms += AdGrace::kRetryMs;
  AdGrace::ensure(*db);
  EXPECT_EQ(AdGrace::start(), parseIsoLenient(session.user.createdAt)->toLocalTime());
  EXPECT_FALSE(inAdGrace(AdGrace::start(), clock.now()));
  // Grace covers seven days without its last instant: one second short is still inside, exactly
  // seven days is outside.
  EXPECT_TRUE(inAdGrace(clock.now().addSecs(1 - kAdGraceSeconds), clock.now()));
  EXPECT_FALSE(inAdGrace(clock.now().addSecs(-kAdGraceSeconds), clock.now()));
  EXPECT_TRUE(inAdGrace(std::nullopt, clock.now()));
  AdGrace::reset(std::nullopt);
}

// Reports an app-open ad as ready and counts both kinds apart, so a test can tell which one the
// gate showed.
class OpenAdsClient : public AdsClient {
 public:
  bool load(AdFormat) override { return true; }
  bool isAppOpenReady() const override { return true; }
  bool showAppOpen() override {
    ++opened;
    return true;
  }
  bool showInterstitial() override {
    ++ladder;
    return true;
  }
  QString bannerResource() const override { return {}; }
  int opened = 0, ladder = 0;
};

// The customer gate's app-open ad comes once a run, only soon after a cold start and
// not after a notification tap; no ladder ad comes over a dialog or while the remote
// switch is off.
TEST_F(LearnReferralTest, CustomerGateColdStartNotificationAndSafeMoments) {
  VirtualTime time(clock.ms);
  Clock::setCurrent(&time);
  TimerSource::setCurrent(&time);
  auto ads = std::make_shared<OpenAdsClient>();
  auto gateContainer = [&] {
    return std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true)),
        adGraceProvider.overrideWithValue(std::make_shared<bool>(false)),
        adsClientProvider.overrideWithValue(std::static_pointer_cast<AdsClient>(ads))});
  };
  struct Case {
    const char* what;
    qint64 tapBeforeMs;  // -1: no tap
    qint64 armedAfterMs;
    int opened;
  };
  // A tap 5 seconds earlier holds the ad back, one 21 seconds earlier no longer does. Being armed
  // 26 seconds after the gate appears is too late to count as a cold start.
  for (const Case& c : {Case{"cold start", -1, 0, 1}, Case{"tap 5 s before", 5000, 0, 0}, Case{"tap 21 s before", 21000, 0, 1},
                        Case{"armed 26 s late", -1, 26000, 0}}) {
    db->setSetting(QString::fromLatin1(AdDay::kSetting), QString());
    // The flag lives as long as the process; clearing it makes each case count as a new run.
    customerAdColdStartTried() = false;
    ads->opened = 0;
    if (c.tapBeforeMs >= 0) {
      // Time is set back, the tap noted, and time set forward by the same amount, so the tap lies
      // in the past while the present is unchanged.
      time.setNow(time.nowMs() - c.tapBeforeMs);
      noteNotificationTap();
      time.setNow(time.nowMs() + c.tapBeforeMs);
    }
    auto cont = gateContainer();
    CustomerAdGate gate(*cont, new QWidget);
    gate.show();
    time.setNow(time.nowMs() + c.armedAfterMs);
    time.advance(CustomerAdGate::kOpenAdWaitMs);
    EXPECT_EQ(ads->opened, c.opened) << c.what;
    EXPECT_EQ(gate.day().openShown, c.opened == 1) << c.what;
    // Once a run: a second gate shows no app-open ad.
    CustomerAdGate again(*cont, new QWidget);
    again.show();
    time.advance(CustomerAdGate::kOpenAdWaitMs);
    EXPECT_EQ(ads->opened, c.opened) << c.what;
    // Lets this case's tap grow old, so it cannot hold back the ad of the next case.
    time.advance(kAfterNotificationMs);
  }

  db->setSetting(QString::fromLatin1(AdDay::kSetting), QString());
  auto cont = gateContainer();
  CustomerAdGate gate(*cont, new QWidget);
  gate.show();
  ads->ladder = 0;
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  // Sixteen minutes are past the first step of 15, so an ad is due and only the dialog is in its
  // way.
  time.advance(16 * 60000);
  EXPECT_FALSE(gate.safeMoment());
  EXPECT_EQ(ads->ladder, 0);
  dialog.hide();
  // With the dialog gone the moment is right again, which leaves the remote switch as the one
  // thing stopping the ad.
  AppConfigRepo::notifiers().customerLadderAd.set(false);
  settle();
  time.advance(CustomerAdGate::kTickMs);
  EXPECT_TRUE(gate.safeMoment());
  EXPECT_EQ(ads->ladder, 0);
  // The overdue ad is not lost: it comes at the next tick after the switch is back on. This also
  // restores the shared switch for later tests.
  AppConfigRepo::notifiers().customerLadderAd.set(true);
  settle();
  time.advance(CustomerAdGate::kTickMs);
  EXPECT_EQ(ads->ladder, 1);
  EXPECT_EQ(gate.day().ladderShown, 1);
  TimerSource::setCurrent(nullptr);
  Clock::setCurrent(&clock);
}

// No ladder ad while anything lies over the shell: a sheet or side panel over the window,
// a desk panel or a page pushed over the page holding the gate. Once it goes, the ad comes.
TEST_F(LearnReferralTest, CustomerGateWaitsForWhatCoversTheShell) {
  VirtualTime time(clock.ms);
  Clock::setCurrent(&time);
  TimerSource::setCurrent(&time);
  auto ads = std::make_shared<OpenAdsClient>();
  ProviderContainer cont(std::vector<Override>{
      dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
      rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true)),
      adGraceProvider.overrideWithValue(std::make_shared<bool>(false)),
      adsClientProvider.overrideWithValue(std::static_pointer_cast<AdsClient>(ads))});
  db->setSetting(QString::fromLatin1(AdDay::kSetting), QString());
  // Marked as already tried, so no app-open ad gets in among the ladder ads counted here.
  customerAdColdStartTried() = true;
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  auto* gate = new CustomerAdGate(cont, new QWidget);
  stack->pushPage(gate, QStringLiteral("shell"));
  window.resize(1200, 800);
  window.show();
  settle();
  ads->ladder = 0;
  struct Case {
    const char* what;
    std::function<std::function<void()>()> cover;  // covers the shell; gives back what uncovers it
  };
  const auto pop = [stack] { stack->pop(); };
  const Case cases[] = {
      {"sheet", [&] {
         auto slot = openAppSheet(gate, [] { return new QLabel(QStringLiteral("sheet")); });
         return std::function<void()>([&window, slot] {
           // The sheet is a direct child of the window and goes by either name. findChildren
           // returns its own list, so deleting widgets inside the loop does not disturb it.
           for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
             if (w->objectName() == QLatin1String("bottomSheet") || w->objectName() == QLatin1String("floatingPanel")) delete w;
         });
       }},
      {"desk panel", [&] {
         openDeskPanel(gate, new QWidget, QStringLiteral("panel"));
         return std::function<void()>(pop);
       }},
      {"pushed page", [&] {
         stack->pushPage(new QWidget, QStringLiteral("page"));
         return std::function<void()>(pop);
       }},
  };
  // Ads expected so far, carried across the cases because they share one gate and one day record.
  int shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::function<void()> uncover = c.cover();
    settle();
    // Use goes on counting while the shell is covered. An hour per case brings the total to about
    // 60, 120 and 180 minutes, past the steps at 15, 45 and 105, so one ad is waiting each time
    // the cover goes.
    time.advance(60 * 60000);
    EXPECT_FALSE(gate->safeMoment());
    EXPECT_EQ(ads->ladder, shown);
    uncover();
    settle();
    time.advance(CustomerAdGate::kTickMs);
    EXPECT_TRUE(gate->safeMoment());
    EXPECT_EQ(ads->ladder, ++shown);
  }
  TimerSource::setCurrent(nullptr);
  Clock::setCurrent(&clock);
}

TEST_F(LearnReferralTest, RatingCountersAndGate) {
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260305");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "1");
  // Two days later the count rises to 2, while the install day keeps its first value.
  clock.days(2);
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260305");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "2");
  // Values that cannot be read are started afresh: the install day becomes today, 7 March, and
  // this open counts as the first.
  db->setSetting(QStringLiteral("rate_install_day"), QStringLiteral("garbage"));
  db->setSetting(QStringLiteral("rate_open_count"), QStringLiteral("many"));
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260307");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "1");
  auto* page = new QWidget;
  RateAskGate gate(*container, page);
  gate.show();
  // The gate finishes its check some time after it is shown, so the test polls for it; the page
  // stays its child throughout.
  EXPECT_TRUE(test::waitFor([&] { return gate.checked(); }));
  EXPECT_EQ(gate.child(), page);
}

}  // namespace
}  // namespace qirvane
