// The referral page switched on against a scripted "referral-engine": its states, the
// payout account and withdrawal flows, copying and sharing; the rules behind the
// earnings card, the invite-code entry and the home banner; and the page's looks.
#include <QClipboard>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "core/account/app_mode.h"
#include "core/engage/ads_service.h"
#include "core/engage/referral_providers.h"
#include "core/engage/referral_view.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_field.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "engage/learn_fixture.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/ad_card.h"
#include "features/common/home/referral_promo.h"
#include "features/learn/referral_screen.h"
#include "features/learn/referral_sheets.h"
#include "features/common/kit/shine_sweep.h"
#include "features/settings/settings_screen.h"
#include "features/signin/login_screen.h"
#include "support/await.h"
#include "support/event_wait.h"
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace qirvane {
namespace {

using Json = Payload::Json;

// Dereferences what read() returns without a check, so every JSON passed in must be one that
// read() accepts.
ReferralStatus statusOf(const char* json) { return *ReferralStatus::read(Json::parse(json)); }

// The band crosses in the first part of each 3.4 s cycle and rests for the rest; the
// arrow stands aside in step. Under reduced motion nothing runs and nothing is wrapped.
TEST(ShineSweepTest, TheBandCrossesThenRestsAndNothingMovesUnderReducedMotion) {
  struct Case {
    double phase;
    double band;  // the band's alignment, -1 at the start edge
    double nudge;
  };
  // The first three rows lie on one straight line: over phase 0 to 0.45 the band goes from -1 to
  // 2.2, so 0.1125, a quarter of the way, gives -1 + 0.25 * 3.2 = -0.2. The nudge peaks at 3
  // halfway across and is back at 0 by 0.45. Phases past 1 wrap: 1.225 must give the same values
  // as 0.225.
  const Case cases[] = {{0, -1, 0},     {0.1125, -0.2, 1.5}, {0.225, 0.6, 3}, {0.45, 2.2, 0},
                        {0.9, 2.2, 0},  {1.225, 0.6, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_NEAR(shineBandAt(c.phase), c.band, 1e-9);
    EXPECT_NEAR(shineNudgeAt(c.phase), c.nudge, 1e-9);
  }
  // The environment and the animation switch are shared by the whole process, so both old values
  // are kept here and put back at the end; otherwise later tests would run under this test's
  // settings.
  const QByteArray before = qgetenv("QIRVANE_REDUCED_MOTION");
  const bool instant = AnimationSpeed::instant();
  AnimationSpeed::setInstant(false);
  qputenv("QIRVANE_REDUCED_MOTION", "0");
  {
    QWidget card;
    card.resize(200, 60);
    auto* sweep = new ShineSweep(&card, 18);
    auto* arrow = new QLabel(QStringLiteral("\u2192"), &card);
    // With motion allowed, nudging() hands back a wrapper around the arrow, not the arrow itself;
    // the wrapper is what leaves the arrow room to move.
    EXPECT_NE(sweep->nudging(arrow), arrow);
    card.show();
    EXPECT_TRUE(sweep->running());
    sweep->setPhase(0.225);
    // The arrow rests at x = 3, as the check at phase 0.9 shows, and the nudge at 0.225 adds 3
    // more, giving 6.
    EXPECT_EQ(arrow->x(), 6);
    QImage lit(200, 60, QImage::Format_RGB32);
    lit.fill(Qt::black);
    // Both images start out black. QImage copies share their pixels until one is painted on, so
    // drawing into one leaves the other as it was.
    QImage dark = lit;
    {
      // The inner scope ends the painter before the image is compared; a painter still active on
      // it could hold drawing that has not reached the pixels.
      QPainter p(&lit);
      sweep->paintBand(&p, QRectF(0, 0, 200, 60));
    }
    sweep->setPhase(0.9);
    EXPECT_EQ(arrow->x(), 3);
    {
      QPainter p(&dark);
      sweep->paintBand(&p, QRectF(0, 0, 200, 60));
    }
    EXPECT_NE(lit, dark) << "the band lights the card mid-sweep";
    EXPECT_GT(qRed(lit.pixel(100, 30)), 0) << "mid-sweep the band stands in the middle";
    // At rest the band waits past the end edge: nothing of it lies on the card, the end
    // edge included.
    QImage black(200, 60, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(dark, black) << "no band lies on the card between sweeps";
    card.hide();
    EXPECT_FALSE(sweep->running());
  }
  // The animation switch is still off here, so it is the environment variable alone that must stop
  // the motion. It is set before the widgets are built, so that it already holds when nudging()
  // decides whether to wrap.
  qputenv("QIRVANE_REDUCED_MOTION", "1");
  {
    QWidget still;
    auto* calm = new ShineSweep(&still, 18);
    auto* arrow = new QLabel(&still);
    EXPECT_EQ(calm->nudging(arrow), arrow);
    still.show();
    EXPECT_FALSE(calm->running());
  }
  // A null value means the variable was not set at all, so it is removed again instead of being
  // written back as an empty one.
  if (before.isNull()) qunsetenv("QIRVANE_REDUCED_MOTION");
  else qputenv("QIRVANE_REDUCED_MOTION", before);
  AnimationSpeed::setInstant(instant);
}

TEST(ReferralView, EarningsKycAndReasons) {
  struct TailCase {
    const char* json;
    EarningsTail tail;
    bool top, card;
  };
  // The two withdraw buttons follow different rules: in the third row canWithdraw is enough for
  // the card's button, while the one at the top stays off. An open withdrawal picks the waiting
  // tail but turns neither button off.
  const TailCase tails[] = {
      {R"({"ok":true,"enabled":true,"openWithdrawal":{"amountPaisa":500},"canWithdraw":true,"showKycDoors":true})", EarningsTail::waiting, true, true},
      {R"({"ok":true,"enabled":true,"cash":{"minPayoutPaisa":100}})", EarningsTail::minimumNote, false, false},
      {R"({"ok":true,"enabled":true,"canWithdraw":true,"cash":{"minPayoutPaisa":0}})", EarningsTail::doors, false, true},
  };
  for (const TailCase& c : tails) {
    const ReferralStatus s = statusOf(c.json);
    EXPECT_EQ(earningsTail(s), c.tail) << c.json;
    EXPECT_EQ(topWithdrawEnabled(s, false), c.top) << c.json;
    EXPECT_EQ(cardWithdrawEnabled(s, false), c.card) << c.json;
    // A true second argument turns the card's button off in every row, even in those where the
    // status allows a withdrawal.
    EXPECT_FALSE(cardWithdrawEnabled(s, true));
  }
  EXPECT_FALSE(kycLineFor(QStringLiteral("approved")).start);
  EXPECT_TRUE(kycLineFor(QStringLiteral("rejected")).start);
  // A status word the view does not know falls back to the plain verification title instead of an
  // empty line.
  EXPECT_EQ(QByteArray(kycLineFor(QStringLiteral("odd")).text.key), "refKycTitle");
  const std::pair<const char*, const char*> reasons[] = {
      {"try_again", "refCodeBusy"}, {"server_error", "refCodeBusy"}, {"kyc_required", "refKycTitle"}, {"bad_account", "refAccountWrong"}};
  for (const auto& [reason, key] : reasons) EXPECT_EQ(QByteArray(payoutReasonText(QString::fromLatin1(reason)).key), key) << reason;
  // No reason at all means the request went through. Of the reasons, already_requested has its own
  // line, while below_minimum gets the general busy text.
  EXPECT_EQ(QByteArray(withdrawNoticeText(std::nullopt).key), "refWithdrawRequested");
  EXPECT_EQ(QByteArray(withdrawNoticeText(QStringLiteral("already_requested")).key), "refWithdrawWaiting");
  EXPECT_EQ(QByteArray(withdrawNoticeText(QStringLiteral("below_minimum")).key), "refCodeBusy");
  // A refused binding is still shown to the user as a success, whereas noReferralYet asks for
  // another try with the busy text.
  EXPECT_TRUE(codeOutcomeLine(BindOutcome::refused).success);
  EXPECT_EQ(QByteArray(codeOutcomeLine(BindOutcome::noReferralYet).text.key), "refCodeBusy");
  // The kind is left at its default, which must read as a bank. When the name is empty, its
  // separator goes with it, so the line never shows two dots in a row.
  ReferralPayoutAccount bank;
  bank.name = QStringLiteral("Ali");
  bank.numberMasked = QStringLiteral("****6702");
  EXPECT_EQ(payoutAccountLine(bank, true), "Bank · Ali · ****6702");
  bank.kind = QStringLiteral("jazzcash");
  bank.name.clear();
  EXPECT_EQ(payoutAccountLine(bank, true), "JazzCash · ****6702");
  // The link falls back to the base and the code; a ready share text goes as it is.
  const auto english = [](const char*, const char* e) { return QString::fromUtf8(e); };
  const ReferralStatus coded = statusOf(R"({"ok":true,"enabled":true,"code":"QIR42"})");
  EXPECT_EQ(referralInviteLink(coded), ReferralService::inviteLinkBase() + "QIR42");
  EXPECT_TRUE(referralShareText(coded, english).contains(ReferralService::inviteLinkBase() + "QIR42"));
  EXPECT_EQ(referralShareText(statusOf(R"({"ok":true,"enabled":true,"code":"Q1","shareText":"Join!"})"), english), "Join!");
}

TEST(ReferralView, BannerAndEntryTiming) {
  const QDateTime made(QDate(2026, 3, 1), QTime(9, 0));
  // Every moment in this test is a number of hours after the account was made, which keeps the day
  // limits below exact to the hour.
  const auto at = [&](qint64 hours) { return made.addSecs(hours * 3600); };
  struct DueCase {
    qint64 nowHours;
    std::optional<qint64> hiddenHours;
    bool due;
  };
  // The banner waits 4 days after the account was made and 15 days after it was hidden, and both
  // limits count as reached on the exact hour. In row four, 960 - 601 = 359 hours have passed
  // since hiding, one short of 360; in row five exactly 360 have. A clock that stands before the
  // account was made, or before the hiding, keeps the banner away.
  const DueCase dues[] = {{4 * 24 - 1, std::nullopt, false}, {4 * 24, std::nullopt, true},      {-5, std::nullopt, false},
                          {40 * 24, 25 * 24 + 1, false},      {40 * 24, 25 * 24, true},          {40 * 24, 60 * 24, false}};
  for (const DueCase& c : dues)
    EXPECT_EQ(referralBannerDue(made, c.hiddenHours ? std::optional<QDateTime>(at(*c.hiddenHours)) : std::nullopt, 4, at(c.nowHours), 15), c.due)
        << c.nowHours;
  // Without a creation time the wait cannot be measured, so the banner is not due however late it
  // is.
  EXPECT_FALSE(referralBannerDue(std::nullopt, std::nullopt, 4, at(100 * 24), 15));
  // Stored state is read leniently: a negative count becomes 0 and text that is not JSON gives the
  // starting state, so a damaged setting cannot stop the banner's logic.
  EXPECT_EQ(ReferralBannerState::parse(QStringLiteral(R"({"n": -3})")).n, 0);
  EXPECT_EQ(ReferralBannerState::parse(QStringLiteral("not json")).n, 0);
  const ReferralBannerState hidden{at(10), 2};
  const ReferralBannerState back = ReferralBannerState::parse(hidden.encode());
  EXPECT_EQ(back.n, 2);
  EXPECT_EQ(back.at, at(10));
  EXPECT_FALSE(referralPromoAllowed(true, appmode::kCustomer, true));
  EXPECT_FALSE(referralPromoAllowed(true, appmode::kShopkeeper, false));
  const QString shop = appmode::kShopkeeper;
  // Age is counted in whole days and the limit of 7 is included: 7 * 24 + 23 = 191 hours is still
  // day 7 and visible, while 192 hours is day 8 and hidden. An unknown creation time leaves the
  // entry visible, the opposite of the banner's rule.
  EXPECT_TRUE(referralEntryVisible(true, true, shop, made, at(7 * 24 + 23), 7, false));
  EXPECT_FALSE(referralEntryVisible(true, true, shop, made, at(8 * 24), 7, false));
  EXPECT_TRUE(referralEntryVisible(true, true, shop, std::nullopt, at(80 * 24), 7, false));
  EXPECT_FALSE(referralEntryVisible(true, true, appmode::kCustomer, made, at(1), 7, false));
  EXPECT_FALSE(referralEntryVisible(true, true, shop, made, at(1), 7, true));
  // With the second argument false, the mode, the age and the last flag no longer matter: a
  // customer's account 900 hours old with the flag set still sees the entry. Only the first
  // argument, checked on the next line, can hide it.
  EXPECT_TRUE(referralEntryVisible(true, false, appmode::kCustomer, made, at(900), 7, true));
  EXPECT_FALSE(referralEntryVisible(false, false, shop, made, at(1), 7, false));
}

class ReferralPagesTest : public test::LearnFixture {
 protected:
  // The base fixture must be set up first, because the backend and the database used here belong
  // to it. The scripted function reads the answer strings when it is called, so a test can change
  // them between two steps and the next call sees the new ones.
  void SetUp() override {
    LearnFixture::SetUp();
    BackendSession s;
    s.accessToken = QStringLiteral("token");
    s.user.id = QStringLiteral("u1");
    backend.restoreSession(s);
    backend.setFunction(QStringLiteral("referral-engine"), [this](const Payload& body) {
      // Each call is logged before it is answered, so a status call that then throws is in the
      // list too.
      requests << body.str(QStringLiteral("route"));
      const QString route = body.str(QStringLiteral("route"));
      if (route == u"status") {
        if (statusDown) throw std::runtime_error("down");
        return Payload(Json::parse(status));
      }
      return Payload(Json::parse(route == u"kyc.link" ? kycAnswer : actionAnswer));
    });
    // The database belongs to the fixture, so it is handed over with a deleter that does nothing;
    // a normal shared pointer would delete it a second time. This container therefore shares its
    // data with the fixture's own one and differs in having the programme switched on.
    forced = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        referralEnabledProvider.overrideWithValue(std::make_shared<bool>(true))});
    forced->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  }
  void TearDown() override {
    settle();
    // The container goes before the base fixture is taken down, since it points at the database
    // without owning it.
    forced.reset();
    LearnFixture::TearDown();
  }
  // The page on a page stack, so that its sheets open.
  struct Hosted {
    NavStack stack;
    ReferralScreen* page;
    Hosted(ProviderContainer& c, QSize size) {
      stack.resize(size);
      page = new ReferralScreen(c);
      stack.pushPage(page, QStringLiteral("referral"));
      stack.show();
    }
  };
  // The page is rendered anew on each poll, because lines() tells what the last rendering
  // produced. The text must match a whole line, not a part of one.
  bool waitLines(ReferralScreen& page, const QString& line) {
    return test::waitFor([&] {
      page.renderNow();
      return page.lines().contains(line);
    });
  }
  template <typename Sheet>
  Sheet* waitSheet(Hosted& h) {
    Sheet* sheet = nullptr;
    EXPECT_TRUE(test::waitFor([&] { return (sheet = h.stack.window()->findChild<Sheet*>()) != nullptr; }));
    return sheet;
  }

  // The values are picked for their edges: a name of one space, a negative balance, a minimum of
  // zero and amounts held back, along with a verified owner and a saved account.
  std::string status = R"({"ok":true,"enabled":true,"code":"QIR42","showKycDoors":true,"canWithdraw":true,"kyc":{"status":"approved"},
      "payoutAccount":{"kind":"easypaisa","name":"Ali","numberMasked":"****4567"},
      "referrals":[{"name":" ","stage":"completed"},{"name":"Bilal","stage":"in_progress","joinedAt":"2026-03-01T10:00:00Z"}],
      "cash":{"enabled":true,"eligible":true,"balancePaisa":-2500,"heldUnknown":2,"minPayoutPaisa":0,"releasedPaisa":90000}})";
  std::string actionAnswer = R"({"ok":true})";
  // This link is well formed but lies outside the programme's own prefix, so by default the
  // identity check must refuse it.
  std::string kycAnswer = R"({"ok":true,"url":"https://elsewhere.example/kyc.html?t=1"})";
  bool statusDown = false;
  // The routes called so far, in order. A test clears the list before a step, so that what it
  // finds afterwards belongs to that step.
  QStringList requests;
  std::unique_ptr<ProviderContainer> forced;
};

TEST_F(ReferralPagesTest, ContentSavedCopyAndUnreachable) {
  {
    Hosted h(*forced, QSize(390, 844));
    ReferralScreen& page = *h.page;
    ASSERT_TRUE(waitLines(page, QStringLiteral("QIR42")));
    EXPECT_EQ(page.view(), ReferralScreen::View::content);
    const QStringList lines = page.lines();
    // A minimum of 0 gives no amount to print, so the sentence about the first payment carries a
    // dash in its place; heldUnknown of 2 becomes the line about amounts not counted yet.
    for (const char* expected : {"\u2014", "Completed \u2713", "In progress", "2 more not counted yet", "Verified", "EasyPaisa · ****4567",
                                 "20% of his first payment lands in your balance — take it out from \u2014 with your ID"})
      EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
    ASSERT_TRUE(page.findChild<QWidget*>(QStringLiteral("refShareBtn")));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("refWithdrawTopBtn"))->isEnabled());
  }
  // The live status fails: the saved copy shows with its age.
  statusDown = true;
  // The clock moves before the page is built again, so the copy saved by the first block is three
  // minutes old. That block has to run first, as it is the one that brings a good status to save.
  clock.ms += 3 * 60 * 1000;
  // The container keeps the status it has already read; without this the new page would get the
  // old answer and the backend would not be asked.
  forced->invalidate(referralStatusProvider.ref());
  {
    Hosted h(*forced, QSize(390, 844));
    ReferralScreen& page = *h.page;
    ASSERT_TRUE(waitLines(page, QStringLiteral("QIR42")));
    // The code alone does not prove the point, since it stands in live and saved data alike, so
    // the wait goes on until the page says it shows the saved copy and its age.
    EXPECT_TRUE(test::waitFor([&] {
      page.renderNow();
      return page.fromSavedCopy() && page.lines().join('|').contains(QStringLiteral("3 min ago"));
    }));
  }
  // A status that allows no inviting shows the unreachable card, and still the invite bar.
  statusDown = false;
  status = R"({"ok":true,"enabled":true,"code":"QIR42","mayInvite":false})";
  forced->invalidate(referralStatusProvider.ref());
  Hosted h(*forced, QSize(390, 844));
  // The saved copy may be on show before the new status arrives, so the wait also asks that the
  // page has left it.
  EXPECT_TRUE(test::waitFor([&] {
    h.page->renderNow();
    return h.page->view() == ReferralScreen::View::unreachable && !h.page->fromSavedCopy();
  }));
  EXPECT_TRUE(h.page->findChild<QWidget*>(QStringLiteral("refShareBtn")));
}

TEST_F(ReferralPagesTest, PayoutWithdrawKycCopyAndShare) {
  Hosted h(*forced, QSize(390, 844));
  ReferralScreen& page = *h.page;
  ASSERT_TRUE(waitLines(page, QStringLiteral("QIR42")));
  // The payout sheet opens on the saved wallet with the number to type again.
  spawn(page.editPayoutAccount(), &page);
  PayoutAccountSheet* sheet = waitSheet<PayoutAccountSheet>(h);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->kind(), "easypaisa");
  // The status carries the number only in masked form, so there is nothing to fill in here, while
  // the name can be taken over.
  EXPECT_TRUE(sheet->findChild<AutoField*>(QStringLiteral("refPayoutNumberField"))->text().isEmpty());
  EXPECT_EQ(sheet->findChild<AutoField*>(QStringLiteral("refPayoutNameField"))->text(), "Ali");
  EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("refAccountRetype"))->isHidden());
  sheet->chooseKind(QStringLiteral("bank"));
  sheet->findChild<AutoField*>(QStringLiteral("refPayoutProviderField"))->setText(QStringLiteral("SCB"));
  sheet->chooseKind(QStringLiteral("jazzcash"));  // the bank name typed before is not sent
  sheet->findChild<AutoField*>(QStringLiteral("refPayoutNumberField"))->setText(QStringLiteral("03001234567"));
  actionAnswer = R"({"error":"kyc_required"})";
  // While the account is on its way, Save is off and shows its ring instead of the label.
  QCoro::Task<> saving = sheet->save();
  auto* saveBtn = sheet->findChild<QPushButton*>(QStringLiteral("refPayoutSaveBtn"));
  // The task has already run up to its first suspension when save() returns, so the button can be
  // looked at here, before anything waits for the answer.
  ASSERT_NE(saveBtn, nullptr);
  EXPECT_FALSE(saveBtn->isEnabled());
  auto* saveRing = saveBtn->findChild<QWidget*>(QStringLiteral("busyRing"));
  ASSERT_NE(saveRing, nullptr);
  EXPECT_FALSE(saveRing->isHidden());
  test::await(std::move(saving));
  // The kyc_required reason comes out as the verification title. The sheet stays open after a
  // refusal, which is why the same one can be saved again below.
  EXPECT_EQ(sheet->errorText(), "Verify who you are");
  EXPECT_TRUE(saveBtn->isEnabled());
  EXPECT_TRUE(saveRing->isHidden());
  actionAnswer = R"({"ok":true})";
  // The page asked for its status when it opened; clearing the log means a status call found below
  // can only have come after the save.
  requests.clear();
  test::await(sheet->save());
  EXPECT_TRUE(test::waitFor([&] { return !h.stack.window()->findChild<PayoutAccountSheet*>(); }));
  EXPECT_TRUE(test::waitFor([&] { return requests.contains(QStringLiteral("status")); }));  // refreshed

  // Withdraw: cancelling sends nothing; confirming shows the outcome in the notice.
  requests.clear();
  spawn(page.withdraw(), &page);
  WithdrawConfirmSheet* confirm = waitSheet<WithdrawConfirmSheet>(h);
  ASSERT_TRUE(confirm);
  // The confirmation names the account's owner, which the page's own line for the same account
  // leaves out.
  EXPECT_TRUE(confirm->lines().contains(QStringLiteral("EasyPaisa · Ali · ****4567")));
  confirm->findChild<QPushButton*>(QStringLiteral("refWithdrawCancelBtn"))->click();
  // Lets the cancelled flow run on, so that a request it might wrongly send would be in the log
  // before the check.
  settle();
  EXPECT_FALSE(requests.contains(QStringLiteral("withdraw.request")));
  // The old sheet has to be gone before the next one is opened, or waitSheet() could find it again
  // and the click would land on the wrong sheet.
  EXPECT_TRUE(test::waitFor([&] { return !h.stack.window()->findChild<WithdrawConfirmSheet*>(); }));
  actionAnswer = R"({"error":"already_requested"})";
  spawn(page.withdraw(), &page);
  confirm = waitSheet<WithdrawConfirmSheet>(h);
  ASSERT_TRUE(confirm);
  confirm->findChild<QPushButton*>(QStringLiteral("refWithdrawConfirmBtn"))->click();
  EXPECT_TRUE(test::waitFor([&] { return page.notice() == QStringLiteral("A request is already waiting.") && !page.busy(); }));

  // The identity check opens only the programme's own page.
  test::await(page.openKyc());
  EXPECT_EQ(page.notice(), "Not working right now. Try again later.");
  EXPECT_TRUE(opened.isEmpty());
  // The JSON is put together from two raw strings around the prefix; the second one holds abc and
  // the closing quote and brace, so the link becomes the prefix followed by abc.
  kycAnswer = R"({"ok":true,"url":")" + ReferralService::kycPrefix().toStdString() + R"(abc"})";
  test::await(page.openKyc());
  EXPECT_EQ(opened, QStringList{ReferralService::kycPrefix() + "abc"});
  // A successful opening also clears the notice left by the refused one.
  EXPECT_TRUE(page.notice().isEmpty());

  // Copy marks move to the row just copied and clear after 2 seconds.
  VirtualTime time(clock.ms);
  // Timers now follow the virtual clock and fire when it is advanced, so the two seconds can be
  // checked to the millisecond.
  TimerSource::setCurrent(&time);
  page.copyCode();
  EXPECT_TRUE(page.codeCopied());
  time.advance(1000);
  // Copying the link one second after the code starts a fresh two seconds. The next 1999 ms go
  // past the moment when the code's own mark would have ended, and the link's mark must outlive
  // it.
  page.copyLink();
  EXPECT_FALSE(page.codeCopied());
  EXPECT_TRUE(page.linkCopied());
  EXPECT_EQ(QApplication::clipboard()->text(), ReferralService::inviteLinkBase() + "QIR42");
  time.advance(1999);
  EXPECT_TRUE(page.linkCopied());
  time.advance(1);
  EXPECT_FALSE(page.linkCopied());
  // The virtual clock is a local variable, so the global pointer to it must be taken back before
  // the test ends. It is done before share() is awaited, so that the wait runs on the normal
  // timers.
  TimerSource::setCurrent(nullptr);
  opened.clear();
  test::await(page.share());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].contains(QStringLiteral("QIR42")));
}

TEST_F(ReferralPagesTest, InviteCodeEntryAndHomeBanner) {
  InviteCodeEntry signIn(*forced, {});
  // The same widget serves both places: built with these options it sends the code to the backend,
  // while the default ones above keep it on the device.
  InviteCodeEntry settings(*forced, {true, QStringLiteral("refSettingsCodeBtn"), false});
  EXPECT_FALSE(signIn.showsNothing());
  signIn.openField();
  signIn.setCode(QStringLiteral("x"));
  test::await(signIn.apply());
  EXPECT_EQ(signIn.resultLine(), "This code is not right.");
  // Spaces around and inside the code are dropped and the letters raised, so this is stored as
  // QIR42. Nobody needs to be asked yet, hence no request.
  signIn.setCode(QStringLiteral(" qir 42 "));
  requests.clear();
  test::await(signIn.apply());
  EXPECT_TRUE(signIn.resultSuccess());
  EXPECT_EQ(signIn.resultLine(), "Saved. It will be added when you sign in.");
  EXPECT_EQ(db->getSetting(QStringLiteral("pending_referral_code")), "QIR42");
  EXPECT_EQ(db->getSetting(QStringLiteral("pending_referral_source")), "manual_login");
  EXPECT_TRUE(requests.isEmpty());
  // The backend accepts the call but reports that nothing was bound; the user still sees the code
  // as applied.
  actionAnswer = R"({"ok":true,"bound":false})";
  settings.openField();
  settings.setCode(QStringLiteral("qir42"));
  test::await(settings.apply());
  EXPECT_EQ(settings.resultLine(), "Code applied");
  EXPECT_TRUE(settings.resultSuccess());
  EXPECT_TRUE(forced->read(referralCodeAppliedProvider));
  // The applied mark lives in the container, not in the widget, so an entry built afterwards
  // starts with the applied row.
  InviteCodeEntry later(*forced, {true, QStringLiteral("refSettingsCodeBtn"), false});
  EXPECT_TRUE(later.findChild<QWidget*>(QStringLiteral("refCodeAppliedRow")));
  // Off, as on this desktop: nothing at all.
  InviteCodeEntry off(*container, {});
  EXPECT_TRUE(off.showsNothing());

  // The banner: never while the programme is off; hidden, it stays away for repeatDays.
  int opens = 0;
  ReferralHomeBanner offBanner(*container, [&] { ++opens; });
  EXPECT_FALSE(offBanner.showing());
  // Starts the banner of user u1 from a state that was never hidden, with a count of 0.
  db->setSetting(referralBannerKey(QStringLiteral("u1")), QStringLiteral(R"({"at": null, "n": 0})"));
  ReferralHomeBanner banner(*forced, [&] { ++opens; });
  if (banner.showing()) {
    banner.tap();
    EXPECT_EQ(opens, 1);
    // Hiding writes to the same per-user setting and raises the count from 0 to 1.
    banner.dismiss();
    EXPECT_FALSE(banner.showing());
    EXPECT_EQ(ReferralBannerState::parse(db->getSetting(referralBannerKey(QStringLiteral("u1")))).n, 1);
  }
}

// Before the first status comes, with no saved copy, the page holds only its ring.
TEST_F(ReferralPagesTest, OnlyARingWhileTheFirstStatusComes) {
  Hosted h(*forced, QSize(390, 844));
  // Rendered straight after the page is built, with no turn of the event loop given by the test,
  // so that the first status cannot have been taken in yet.
  h.page->renderNow();
  ASSERT_EQ(h.page->view(), ReferralScreen::View::loading);
  EXPECT_NE(h.page->findChild<QWidget*>(QStringLiteral("refLoading")), nullptr);
  EXPECT_EQ(h.page->findChild<QLabel*>(QStringLiteral("refLoading")), nullptr);  // a ring, no text
  EXPECT_TRUE(h.page->lines().isEmpty());
  ASSERT_TRUE(waitLines(*h.page, QStringLiteral("QIR42")));
  EXPECT_NE(h.page->view(), ReferralScreen::View::loading);
}

// While the code is on its way to the backend the Apply button is off and shows its ring
// in place of the label; a refusal gives the label back for another try.
TEST_F(ReferralPagesTest, ApplyShowsItsRingWhileTheCodeIsOnItsWay) {
  actionAnswer = R"({"error":"not_eligible"})";
  InviteCodeEntry entry(*forced, {true, QStringLiteral("refSettingsCodeBtn"), false});
  entry.openField();
  entry.setCode(QStringLiteral("qir42"));
  // The checks below need the call to be still on its way, so the backend is told to delay its
  // next answer.
  backend.delayNext(0);
  // A rebuild leaves the old row behind, hidden, until the loop deletes it: the newest is last.
  auto shown = [&entry]() -> QPushButton* {
    const auto all = entry.findChildren<QPushButton*>(QStringLiteral("refApplyBtn"));
    return all.isEmpty() ? nullptr : all.last();
  };
  QCoro::Task<> applying = entry.apply();
  QPushButton* button = shown();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(button->text().isEmpty());
  auto* ring = button->findChild<QWidget*>(QStringLiteral("busyRing"));
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(ring->isHidden());
  EXPECT_EQ(ring->width(), 16);
  test::await(std::move(applying));
  EXPECT_FALSE(entry.resultSuccess());
  // The button is looked up again, because the one fetched before the answer may belong to the old
  // row that is about to be deleted.
  button = shown();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), "Apply");
  EXPECT_EQ(button->findChild<QWidget*>(QStringLiteral("busyRing")), nullptr);
}

// The sign-in page keeps a typed code for later, the settings bind it at once (for a
// shop owner only), and neither shows anything while the programme is off.
TEST_F(ReferralPagesTest, SignInKeepsTheCodeAndSettingsBindItAtOnce) {
  actionAnswer = R"({"ok":true,"bound":false})";
  struct Case {
    ProviderContainer* c;
    bool on;
  };
  // The off case uses the fixture's own container, where the programme is not switched on.
  for (const Case& k : {Case{forced.get(), true}, Case{container.get(), false}}) {
    SCOPED_TRACE(k.on ? "on" : "off");
    // Both containers are put in shop owner mode, so in the off case it is the programme, and not
    // the mode, that keeps the entries empty.
    k.c->read(appModeProvider).set(appmode::kShopkeeper);
    LoginScreen login(*k.c);
    auto* kept = login.findChild<InviteCodeEntry*>();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->showsNothing(), !k.on);
    SettingsScreen settings(*k.c);
    settings.resize(390, 844);
    settings.show();
    auto* bound = settings.findChild<InviteCodeEntry*>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->showsNothing(), !k.on);
    if (!k.on) continue;
    EXPECT_NE(settings.findChild<QWidget*>(QStringLiteral("refSettingsCodeBtn")), nullptr);
    kept->openField();
    kept->setCode(QStringLiteral("qir42"));
    // Cleared here so that the empty list proves the sign-in entry sent nothing; the bind found
    // later then comes from the settings entry.
    requests.clear();
    test::await(kept->apply());
    EXPECT_EQ(kept->resultLine(), "Saved. It will be added when you sign in.");
    EXPECT_TRUE(requests.isEmpty());
    bound->openField();
    bound->setCode(QStringLiteral("qir42"));
    test::await(bound->apply());
    EXPECT_EQ(bound->resultLine(), "Code applied");
    EXPECT_TRUE(requests.contains(QStringLiteral("bind")));
    settings.renderNow();
    EXPECT_TRUE(settings.findChild<QWidget*>(QStringLiteral("rowInviteCode"))->isVisible());
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&settings, "settings_invite_code")).size(), 0);
    // A customer's settings carry no invite code.
    k.c->read(appModeProvider).set(appmode::kCustomer);
    // The row stays in the widget tree and is only hidden, so it can still be looked up after the
    // mode changes; the new mode shows once the page is rendered again.
    settings.renderNow();
    EXPECT_FALSE(settings.findChild<QWidget*>(QStringLiteral("rowInviteCode"))->isVisible());
  }
}

TEST_F(ReferralPagesTest, Looks) {
  eachLook([&](const QString& suffix, QSize size) {
    ProviderContainer& c = *forced;
    LanguageNotifier& n = c.read(languageProvider);
    // The pages here use a container of their own, so the language the fixture's container holds
    // for this look is copied over.
    n.setValue(container->read(languageProvider).value());
    Hosted h(c, size);
    ASSERT_TRUE(waitLines(*h.page, QStringLiteral("QIR42")));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&h.stack, "referral_page" + suffix)).size(), 0);
    // One picture of the sheet is enough for each light look at phone width; the other looks take
    // the page alone.
    if (size.width() == 390 && suffix.contains(QStringLiteral("light"))) {
      spawn(h.page->editPayoutAccount(), h.page);
      if (auto* sheet = waitSheet<PayoutAccountSheet>(h)) {
        settle();
        EXPECT_GT(QFileInfo(test::savePng(h.stack.window(), "referral_payout" + suffix)).size(), 0);
        // The sheet is closed again so that it does not stay open on the stack when this look
        // ends.
        NavStack::of(sheet)->pop();
      }
      settle();
    }
  });
}

TEST(ReferralAds, SlotsAndCooldown) {
  struct SlotCase {
    qint64 count;
    bool on;
    qint64 items;
    std::vector<std::pair<qint64, std::optional<qint64>>> at;
  };
  // One ad follows each nine rows, but never stands last: 9 rows give 9 items, 10 give 11 and 19
  // give 19 + 18 / 9 = 21. An ad's position has no row, and later rows move up by the ads before
  // them, so position 20 with ads at 9 and 19 is row 20 - 2 = 18.
  const SlotCase slotCases[] = {{9, true, 9, {{8, 8}}},
                            {10, true, 11, {{9, std::nullopt}, {10, 9}}},
                            {19, true, 21, {{19, std::nullopt}, {20, 18}, {9, std::nullopt}}},
                            {30, false, 30, {{9, 9}, {29, 29}}}};
  for (const SlotCase& c : slotCases) {
    const AdSlots a{c.count, 9, c.on};
    EXPECT_EQ(a.itemCount(), c.items) << c.count;
    for (const auto& [pos, row] : c.at) EXPECT_EQ(a.dataIndexAt(pos), row) << c.count << " at " << pos;
  }
  class CountingAds : public AdsClient {
   public:
    // Counts each attempt, also one that fails, and then answers with the switch the test has set.
    bool load(AdFormat f) override { return ++loads[int(f)], loadable; }
    // Says no at all times, yet the service reports a ready ad below, so the service must be
    // keeping its own record of what it loaded and when.
    bool isAppOpenReady() const override { return false; }
    bool showAppOpen() override { return ++opened, true; }
    bool showInterstitial() override { return ++shown, true; }
    QString bannerResource() const override { return banner; }
    int shown = 0;
    int opened = 0;
    int loads[3] = {0, 0, 0};
    bool loadable = true;
    QString banner;
  } ads;
  VirtualTime time;
  // The service's cooldown and freshness are measured on this clock, which stands still until the
  // test advances it.
  Clock::setCurrent(&time);
  AdService service(&ads);
  // Nothing is loaded yet: the first ask loads one and shows nothing.
  EXPECT_FALSE(service.maybeShowInterstitial());
  EXPECT_TRUE(service.interstitialReady());
  EXPECT_TRUE(service.maybeShowInterstitial());
  EXPECT_TRUE(service.interstitialReady());  // the next one loaded at once
  time.advance(29 * 60000);
  EXPECT_FALSE(service.maybeShowInterstitial());
  // Two loads in all: one from the first ask and one right after the first showing. The ask
  // refused by the cooldown added none.
  EXPECT_EQ(ads.loads[int(AdFormat::interstitial)], 2);  // a ready one is not loaded again
  // This makes 30 minutes since the last showing, and the limit itself is already enough.
  time.advance(60000);
  EXPECT_TRUE(service.maybeShowInterstitial());
  EXPECT_EQ(ads.shown, 2);
  // The app-open ad is fresh for four hours after it loaded; a stale one is replaced.
  service.preloadCustomer();
  EXPECT_TRUE(service.isAppOpenReady());
  EXPECT_TRUE(service.customerInterstitialReady());
  time.advance(AdService::kAppOpenFreshMs - 1);
  EXPECT_TRUE(service.isAppOpenReady());
  time.advance(1);
  EXPECT_FALSE(service.isAppOpenReady());
  // Asking for a stale ad shows nothing but loads a new one, so the count stays 0 and the next ask
  // succeeds.
  EXPECT_FALSE(service.showAppOpen());
  EXPECT_EQ(ads.opened, 0);
  EXPECT_TRUE(service.isAppOpenReady());
  EXPECT_TRUE(service.showAppOpen());
  EXPECT_EQ(ads.opened, 1);
  // The customer interstitial has no cooldown of its own.
  EXPECT_TRUE(service.showCustomerInterstitial());
  EXPECT_TRUE(service.showCustomerInterstitial());
  // With nothing to load nothing is ready and nothing shows.
  ads.loadable = false;
  // A new service is needed, since the first may still hold ads loaded while loading worked.
  AdService none(&ads);
  none.preloadFullscreen();
  none.preloadCustomer();
  EXPECT_FALSE(none.interstitialReady());
  EXPECT_FALSE(none.isAppOpenReady());
  EXPECT_FALSE(none.maybeShowInterstitial());
  EXPECT_FALSE(none.showAppOpen());
  EXPECT_FALSE(none.showCustomerInterstitial());
  // The clock is a local variable, so the global pointer to it must not outlive this test.
  Clock::setCurrent(nullptr);
}

TEST_F(ReferralPagesTest, InFeedCardLoadsOnlyWithAdsOnAndGivesUpAfterThreeRetries) {
  VirtualTime time(clock.ms);
  TimerSource::setCurrent(&time);
  class FailingAds : public HouseAdsClient {
   public:
    QString bannerResource() const override { return banner; }
    QString banner;
  };
  auto ads = std::make_shared<FailingAds>();
  // Neither permission for ads is given in this container, so the card stays empty and asks for no
  // room in the list.
  ProviderContainer off({adsClientProvider.overrideWithValue(std::static_pointer_cast<AdsClient>(ads))});
  AdInFeedCard hidden(off, false);
  EXPECT_FALSE(hidden.loaded());
  EXPECT_EQ(hidden.sizeHint(), QSize(0, 0));
  ProviderContainer on({rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true)),
                        adGraceProvider.overrideWithValue(std::make_shared<bool>(false)),
                        adsClientProvider.overrideWithValue(std::static_pointer_cast<AdsClient>(ads))});
  // The client has no banner yet, so the first load fails while the card is being built and the
  // retries begin.
  AdInFeedCard failing(on, true);
  // The pauses grow by 4 seconds each time, so the retries fall 4, 12 and 24 seconds after the
  // start.
  for (int second : {4, 8, 12}) time.advance(second * 1000);
  EXPECT_EQ(failing.retries(), AdInFeedCard::kMaxRetries);
  // From now on the client has a banner, which a further retry would pick up. The card has used up
  // its retries and stays empty, while a new card on the same container loads at once.
  ads->banner = QStringLiteral(":/icons/outlined/storefront.svg");
  time.advance(60000);
  EXPECT_FALSE(failing.loaded());  // empty for good
  AdInFeedCard shown(on, true);
  EXPECT_TRUE(shown.loaded());
  // The banner measures 320 by 50 and the card adds 24 across and 12 down, so it asks for 344 by
  // 62.
  EXPECT_EQ(shown.sizeHint(), QSize(320 + 24, 50 + 12));
  TimerSource::setCurrent(nullptr);
}

}  // namespace
}  // namespace qirvane
