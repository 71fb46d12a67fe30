// The referral status as read from the server's answers, the invite-code rule, bind
// answers, the service switched off (as here) and on against a scripted
// "referral-engine", and the referral page.
#include "engage/learn_fixture.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/account/app_mode.h"
#include "core/engage/ads_pacing.h"
#include "core/engage/rating_prompt.h"
#include "core/engage/referral_providers.h"
#include "core/engage/referral_service.h"
#include "features/learn/ad_gates.h"
#include "features/learn/referral_screen.h"
#include "support/await.h"

namespace qirvane {
namespace {

using Json = Payload::Json;

TEST(LearnReferralRead, ToleratesWrongTypes) {
  EXPECT_FALSE(ReferralStatus::read(Json::parse(R"({"ok": false, "enabled": true})")));
  EXPECT_FALSE(ReferralStatus::read(Json::parse("[1]")));
  const auto off = ReferralStatus::read(Json::parse(R"({"ok": true})"));
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->enabled);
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
  EXPECT_FALSE(ReferralStatus::read(Json::parse(R"({"ok": true, "enabled": true, "openWithdrawal": {}})"))->openWithdrawalPaisa);
  EXPECT_EQ(referral_read::toInt(Json(std::numeric_limits<double>::infinity())), 0);
}

TEST(LearnReferralRead, AgoTextsCodesAndBinds) {
  const auto english = [](const char*, const char* fallback) { return QString::fromUtf8(fallback); };
  const QDateTime t0(QDate(2026, 3, 5), QTime(10, 0));
  const std::pair<qint64, const char*> agoCases[] = {{59, "just now"}, {-300, "just now"}, {60 * 60, "1 hours ago"},
                                                     {23 * 3600 + 59 * 60, "23 hours ago"}, {24 * 3600, "1 days ago"}, {61, "1 min ago"}};
  for (const auto& [secs, text] : agoCases) EXPECT_EQ(referralAgoText(t0, t0.addSecs(secs), english), QString::fromUtf8(text)) << secs;
  const std::pair<const char*, const char*> codes[] = {{" ab-12 cd ", "AB12CD"}, {"ab1", ""}, {"abcdefghijklm", ""},
                                                        {"abcdefghijkl", "ABCDEFGHIJKL"}, {"Ä-b c-d-1", "BCD1"}};
  for (const auto& [typed, code] : codes) EXPECT_EQ(normalizeReferralCode(QString::fromUtf8(typed)), QString::fromLatin1(code)) << typed;
  struct BindCase {
    std::optional<const char*> answer;
    BindOutcome outcome;
    bool counts, pending;
  };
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
    backend.setFunction(QStringLiteral("referral-engine"), [this](const Payload& body) {
      requests << body;
      return answer;
    });
  }
};

TEST_F(LearnReferralTest, OffSendsNothingAndThePageSaysComingSoon) {
  signIn();
  serve();
  ReferralService off(*db, &backend, false);
  EXPECT_FALSE(test::await(off.status(QStringLiteral("en"))));
  EXPECT_FALSE(test::await(off.kycLink()));
  EXPECT_EQ(test::await(off.requestWithdrawal()), "try_again");
  EXPECT_EQ(test::await(off.applyCodeNow(QStringLiteral("ABCD12"))).outcome, BindOutcome::notEligible);
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(container->read(referralEnabledProvider));
  ReferralScreen page(*container);
  page.renderNow();
  EXPECT_TRUE(page.showsComingSoon());
  EXPECT_EQ(page.titleText(), "Invite shopkeepers & earn");
  EXPECT_EQ(page.lines(), QStringList{"Coming soon"});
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
  for (const auto& [reply, reason] : withdraws) {
    answer = Payload(Json::parse(reply));
    EXPECT_EQ(test::await(on.requestWithdrawal()), reason) << reply;
  }
  answer = Payload(Json::parse(R"({"ok": true, "url": "https://evil.example/kyc.html?t=1"})"));
  EXPECT_FALSE(test::await(on.kycLink()));
  answer = Payload().set("ok", true).set("url", ReferralService::kycPrefix() + QStringLiteral("abc"));
  EXPECT_EQ(test::await(on.kycLink()), ReferralService::kycPrefix() + QStringLiteral("abc"));
  answer = Payload(Json::parse(R"({"ok": true})"));
  EXPECT_EQ(test::await(on.applyCodeNow(QStringLiteral(" qir-42 "))).outcome, BindOutcome::ok);
  EXPECT_EQ(requests.last().str("code"), "QIR42");
  EXPECT_EQ(requests.last().json()["device"]["platform"], "other");
  EXPECT_TRUE(on.isBound(QStringLiteral("u1")));
  // Switched on through the provider, the page shows the live status.
  answer = Payload(Json::parse(R"({"ok": true, "enabled": true, "code": "QIR42", "referrals": [{"name": "Ali"}]})"));
  ProviderContainer forced({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                            referralEnabledProvider.overrideWithValue(std::make_shared<bool>(true))});
  forced.read(appModeProvider).set(QStringLiteral("shopkeeper"));
  ReferralScreen page(forced);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    page.renderNow();
    return page.lines().contains("QIR42");
  }));
  EXPECT_FALSE(page.showsComingSoon());
}

TEST(LearnAdDay, RecordAndLadder) {
  const QDateTime day(QDate(2026, 3, 5), QTime(12, 0));
  struct Case {
    const char* stored;
    const char* decoded;
  };
  const Case cases[] = {{"2026-03-05|1|600000|2", "2026-03-05|1|600000|2"}, {"2026-03-04|1|600000|2", "2026-03-05|0|0|0"},
                        {"2026-03-05|1|-5|0", "2026-03-05|0|0|0"},       {"2026-03-05|1|x|0", "2026-03-05|0|0|0"},
                        {"2026-03-05|1|5", "2026-03-05|0|0|0"},          {"", "2026-03-05|0|0|0"}};
  for (const Case& c : cases) EXPECT_EQ(AdDay::decode(QString::fromLatin1(c.stored), day).encode(), QString::fromLatin1(c.decoded)) << c.stored;
  const std::tuple<int, qint64, bool> ladder[] = {{0, 14, false}, {0, 15, true}, {1, 44, false}, {1, 45, true}, {2, 104, false}, {2, 105, true}, {3, 165, true}};
  for (const auto& [shown, minutes, due] : ladder)
    EXPECT_EQ(mayShowLadderAd(AdDay{AdDay::dayKeyOf(day), false, minutes * 60000, shown}, day), due) << shown << " " << minutes;
  EXPECT_TRUE(mayShowOpenAd(AdDay{QStringLiteral("2026-03-04"), true, 0, 0}, day));
  EXPECT_FALSE(mayShowOpenAd(AdDay{AdDay::dayKeyOf(day), true, 0, 0}, day));
}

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
  VirtualTime time(clock.ms);
  Clock::setCurrent(&time);
  TimerSource::setCurrent(&time);
  auto ads = std::make_shared<FakeAds>();
  for (const bool on : {false, true}) {
    db->setSetting(QString::fromLatin1(AdDay::kSetting), QString());
    ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                         rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(on)),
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
    time.advance(30 * 60000);
    gate.setAppActive(true);
    time.advance(60000 + CustomerAdGate::kTickMs);
    EXPECT_EQ(ads->shown, on ? 1 : 0);
    EXPECT_GE(gate.day().usedMs, 15 * 60000);
    EXPECT_LT(gate.day().usedMs, 17 * 60000);
    EXPECT_EQ(gate.day().ladderShown, on ? 1 : 0);
    EXPECT_EQ(AdDay::decode(db->getSetting(QString::fromLatin1(AdDay::kSetting)), time.now()), gate.day());
  }
  TimerSource::setCurrent(nullptr);
  Clock::setCurrent(&clock);
}

TEST_F(LearnReferralTest, RatingCountersAndGate) {
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260305");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "1");
  clock.days(2);
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260305");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "2");
  db->setSetting(QStringLiteral("rate_install_day"), QStringLiteral("garbage"));
  db->setSetting(QStringLiteral("rate_open_count"), QStringLiteral("many"));
  noteAppOpenForRating(*db);
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_install_day")), "20260307");
  EXPECT_EQ(db->getSetting(QStringLiteral("rate_open_count")), "1");
  auto* page = new QWidget;
  RateAskGate gate(*container, page);
  gate.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gate.checked(); }));
  EXPECT_EQ(gate.child(), page);
}

}  // namespace
}  // namespace qirvane
