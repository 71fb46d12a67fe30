// Every sign-in screen driven the way a person does, against the local backend, from
// start-up to where the splash decision lands.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/token_store.h"
#include "core/account/app_mode.h"
#include "core/auth/team_logins.h"
#include "core/boot/app_boot.h"
#include "core/engage/push_service.h"
#include "core/nav/route_guard.h"
#include "core/providers/declared_doors.h"
#include "core/providers/service_seam.h"
#include "features/common/kit/image_viewer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "features/common/kit/sync_refresh_button.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "entry/app_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/signin/login_screen.h"
#include "features/signin/qr_login_screen.h"
#include "features/signin/reset_screens.h"
#include "features/signin/signin_page.h"
#include "features/signin/two_factor_screens.h"
#include "localbackend/secret_box.h"
#include "backend/scripted_server.h"
#include "signin/signin_fixture.h"
#include "support/app_window.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

// The texts of a page that show cut: a button narrower or lower than its text needs, a
// text without its words, with fewer lines than it needs or ending in an ellipsis, a
// label shorter than its lines.
QStringList signinCutTexts(QWidget* page) {
  QStringList cut;
  const auto named = [](const QWidget* w, const QString& text, const char* why) {
    return w->objectName() + QStringLiteral(" \"") + text + QStringLiteral("\" ") + QLatin1String(why);
  };
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(page)) continue;
    if (b->text().isEmpty() && b->icon().isNull())
      cut << named(b, b->text(), "empty");
    else if (b->width() < b->sizeHint().width() || b->height() < b->sizeHint().height())
      cut << named(b, b->text(), "cut");
  }
  for (AutoText* t : page->findChildren<AutoText*>()) {
    if (!t->isVisibleTo(page)) continue;
    if (t->text().isEmpty())
      cut << named(t, t->text(), "empty");
    else if (t->height() < t->heightForWidth(t->width()) || t->item().isElided())
      cut << named(t, t->text(), "cut");
  }
  for (QLabel* l : page->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(page) || l->text().isEmpty()) continue;  // an icon
    const bool tooLow = l->height() < (l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height());
    if (tooLow || (!l->wordWrap() && l->width() < l->sizeHint().width())) cut << named(l, l->text(), "cut");
  }
  return cut;
}

class SigninFlows : public SigninBackend {
 protected:
  void SetUp() override {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(testDir() + QStringLiteral("/tokens.json")));
    SigninBackend::SetUp();
    runner = runnerInWindow(window);
  }
  void TearDown() override {
    TwoFactorScreen::askCodeOverride() = nullptr;
    runner.reset();
    SigninBackend::TearDown();
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }

  // Turns the event loop until `done` holds or ms pass. The bound only stops a hung
  // test: a loaded machine may take many seconds for a step that is quick at rest.
  static bool until(const std::function<bool()>& done, int ms = kSlowStepMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (done()) return true;
      qirvane::test::waitForEvents();
    }
    return done();
  }
  // The page the app shows once it has left the splash (and any location in `passing`).
  QString landing(const QStringList& passing = {}, int ms = kSlowStepMs) {
    QString at;
    until(
        [&] {
          NavStack* stack = AppRouter::instance().view();
          if (!stack || !stack->top() || !runner->boot()) return false;
          at = AppRouter::instance().currentLocation();
          return !at.isEmpty() && at != QStringLiteral("/splash") && !passing.contains(at);
        },
        ms);
    return at;
  }
  template <typename S>
  S* shown() {
    NavStack* stack = AppRouter::instance().view();
    return stack && stack->top() ? qobject_cast<S*>(stack->top()) : nullptr;
  }
  template <typename W = QLineEdit>
  W* child(const char* name) {
    return window.findChild<W*>(QString::fromLatin1(name));
  }
  void type(const char* field, const QString& text) {
    QLineEdit* e = child(field);
    ASSERT_NE(e, nullptr) << field;
    e->setText(text);
  }
  // Screens bring their widgets in line with their state on the next turn of the event
  // loop; what a person sees is the page after that render.
  void renderPending() {
    for (Screen* s : window.findChildren<Screen*>()) s->renderNow();
  }
  void press(const char* button) {
    renderPending();
    auto* b = child<QPushButton>(button);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
  }
  QString snackText() {
    SnackBar* snack = SnackBarHost::of(&window)->current();
    return snack ? snack->message() : QString();
  }
  QString waitSnack(const QString& text) {
    until([&] { return snackText() == text; });
    return snackText();
  }
  void startAtLogin() {
    await(runner->start(), kSlowStepMs);
    ASSERT_EQ(landing(), QStringLiteral("/login"));
  }
  void signInOnScreen(const QString& id, const QString& pw) {
    type("loginIdentifier", id);
    type("loginPassword", pw);
    press("loginSignIn");
  }
  template <typename T>
  static QString codeOf(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const AppError& e) {
      return e.code();
    }
    return {};
  }
  // The code of a time step near now (-1, 0, 1): the backend takes each step's code once,
  // so successive sign-in steps use successive steps.
  QString totpFor(const QString& secret, int step) {
    return localbackend::BackendStore::totpCode(secret, QDateTime::currentSecsSinceEpoch() + 30 * step);
  }

  QWidget window;
  std::unique_ptr<AppRunner> runner;
};

TEST_F(SigninFlows, PasswordByEmailLandsWhereTheSplashDecides) {
  startAtLogin();
  EXPECT_TRUE(until([&] { return window.focusWidget() == child("loginIdentifier"); }));  // typing goes there
  press("loginSignIn");
  EXPECT_EQ(waitSnack(QStringLiteral("Enter your email or phone")), QStringLiteral("Enter your email or phone"));
  type("loginIdentifier", QStringLiteral("a@shop.test"));
  press("loginSignIn");
  EXPECT_EQ(waitSnack(QStringLiteral("Enter your password")), QStringLiteral("Enter your password"));
  signInOnScreen(QStringLiteral("a@shop.test"), QStringLiteral("nope-nope"));
  EXPECT_EQ(waitSnack(QStringLiteral("Wrong email/phone or password")), QStringLiteral("Wrong email/phone or password"));
  EXPECT_EQ(child("loginPassword")->text(), QStringLiteral("nope-nope"));  // fields keep what was typed
  signInOnScreen(QStringLiteral("  a@shop.test "), QStringLiteral("password-a"));
  EXPECT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  EXPECT_EQ(currentUserId(), std::optional<QString>(owner));
}

// A sign-in that the backend refuses, or that reaches no backend, shows the busy sign
// while it runs and then says why, and the button is ready for another try, whatever
// the refusal: a key the backend does not know (by e-mail and by phone), a refusal of
// the key or of too many tries from a hosted backend, no backend at all. The app starts
// on the first of them, as a computer whose backend refuses its key does.
TEST_F(SigninFlows, ARefusedSignInSaysWhyAndLeavesTheButtonReady) {
  ScriptedServer hosted;
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  const auto clientAt = [this](const QString& url, const QByteArray& key) {
    BackendSettings s;
    s.baseUrl = QUrl(url);
    s.apiKey = key;
    s.sessionFile = dir.filePath(QStringLiteral("refused-session.json"));
    return std::make_unique<HttpBackendClient>(s);
  };
  const QString wrong = QStringLiteral("Wrong email/phone or password");
  struct Case {
    const char* what;
    QString url;
    QByteArray key;
    int status;  // what the scripted backend answers every request with (0: the local backend)
    QByteArray body;
    QString identifier;
    QString snack;
  };
  const QList<Case> cases{
      {"a key the backend does not know, by e-mail", server->baseUrl(), "not-this-key", 0, {}, QStringLiteral("a@shop.test"), wrong},
      {"a key the backend does not know, by phone", server->baseUrl(), "not-this-key", 0, {}, QStringLiteral("0300 1111111"),
       QStringLiteral("Something went wrong")},
      {"a hosted backend refusing the key", hosted.baseUrl(), "test-public-key", 401,
       R"({"message":"Invalid API key","hint":"Double check your API key."})", QStringLiteral("a@shop.test"), wrong},
      {"a hosted backend refusing too many tries", hosted.baseUrl(), "test-public-key", 429,
       R"({"code":"over_request_rate_limit","message":"Request rate limit reached"})", QStringLiteral("a@shop.test"), wrong},
      {"no backend at all", nowhere, "test-public-key", 0, {}, QStringLiteral("a@shop.test"),
       QStringLiteral("No internet. Try again.")},
  };
  std::vector<std::unique_ptr<HttpBackendClient>> refusing;
  for (const Case& c : cases) refusing.push_back(clientAt(c.url, c.key));
  // The fixture's client is back before these go, however the test ends.
  const auto restore = qScopeGuard([this] { setBackendClient(client.get()); });
  setBackendClient(refusing.front().get());
  startAtLogin();
  for (qsizetype i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    setBackendClient(refusing[size_t(i)].get());
    if (c.status != 0)
      for (int n = 0; n < 8; ++n) hosted.reply(c.status, c.body);
    LoginScreen* login = shown<LoginScreen>();
    ASSERT_NE(login, nullptr);
    auto* button = child<QPushButton>("loginSignIn");
    ASSERT_NE(button, nullptr);
    renderPending();
    // What a click on the button's middle lands on is the button.
    const QPoint middle = button->mapTo(&window, button->rect().center());
    EXPECT_EQ(window.childAt(middle), button);
    signInOnScreen(c.identifier, QStringLiteral("password-a"));
    renderPending();
    EXPECT_TRUE(login->busy());
    EXPECT_FALSE(button->isEnabled());
    // A small turning ring stands in the button instead of its text.
    EXPECT_TRUE(button->text().isEmpty());
    ASSERT_NE(button->findChild<QWidget*>(QStringLiteral("busyRing")), nullptr);
    EXPECT_TRUE(button->findChild<QWidget*>(QStringLiteral("busyRing"))->isVisibleTo(button));
    EXPECT_EQ(waitSnack(c.snack), c.snack);
    ASSERT_EQ(shown<LoginScreen>(), login);
    renderPending();
    EXPECT_FALSE(login->busy());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Sign in"));
    EXPECT_FALSE(button->findChild<QWidget*>(QStringLiteral("busyRing"))->isVisibleTo(button));
    EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/login"));
    // The snack goes, so that the next case's is its own.
    SnackBarHost::of(&window)->hideCurrent();
    until([&] { return snackText().isEmpty(); });
  }
}

// Every declared door (each service seam and each process-wide hook, loader or source)
// is set by its owner when the app boots: an unset one refuses every call, or leaves its
// feature dead. The process-wide ones are emptied first, so that no earlier test can set
// them for the boot. The sync run of the refresh buttons reaches the real engine.
TEST_F(SigninFlows, ARealBootSetsEveryDeclaredDoor) {
  setImageBytesLoader({});
  PushService::setArrivalHook({});
  PushService::setForegroundHook({});
  PushService::wireTapRouting({});
  setDesktopVerdictSource({});
  ASSERT_FALSE(declaredDoors().isEmpty());
  {
    QStringList names;
    for (const DeclaredDoor& door : declaredDoors()) names << door.name;
    for (const char* door : {"setImageBytesLoader", "PushService::setArrivalHook", "imageSourceSeamProvider"})
      EXPECT_TRUE(names.contains(QLatin1String(door))) << door;
  }
  startAtLogin();
  ASSERT_TRUE(runner->boot());
  for (const DeclaredDoor& door : declaredDoors())
    EXPECT_TRUE(door.isSet(runner->boot()->container())) << door.name.toStdString();
  const SyncNowSeam signedOut = runner->boot()->container().read(syncNowSeamProvider);
  EXPECT_EQ(await(signedOut.runNow(), kSlowStepMs).status, SyncNowOutcome::Status::signedOut);
  signInOnScreen(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  EXPECT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  ProviderContainer& c = runner->boot()->container();
  for (const DeclaredDoor& door : declaredDoors()) EXPECT_TRUE(door.isSet(c)) << door.name.toStdString();
  SyncEngine* engine = c.read(syncEngineProvider).engine.get();
  ASSERT_TRUE(engine);
  const SyncNowSeam sync = c.read(syncNowSeamProvider);
  auto running = sync.runNow();
  EXPECT_TRUE(engine->isRunning()) << "the run goes through the engine";
  const SyncNowOutcome ran = await(std::move(running), kSlowStepMs);
  EXPECT_EQ(ran.status, SyncNowOutcome::Status::ran);
  EXPECT_TRUE(ran.errors.isEmpty()) << ran.errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(SigninFlows, LoginWarnsOfWaitingChangesAndOffersTheWayBack) {
  startAtLogin();
  LoginScreen* login = shown<LoginScreen>();
  EXPECT_FALSE(login->showsBackCard());  // the first page has nothing to go back to
  AppDb& db = runner->boot()->db();
  auto pending = [&db] {
    auto s = db.connection().prepare(QStringLiteral("SELECT COUNT(DISTINCT COALESCE(op_group, CAST(seq AS TEXT))) FROM outbox"));
    const qint64 n = s->step() ? s->i64(0) : 0;
    s->reset();
    return n;
  };
  db.connection().exec(QStringLiteral("DELETE FROM outbox"));
  ASSERT_TRUE(until([&] { return !child<QWidget>("loginPendingBanner")->isVisibleTo(&window); }));
  // Three user actions wait (the first of two rows).
  db.connection().exec(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES"
                                      " ('parties', 'r1', '{}', 'g1'), ('khatas', 'r2', '{}', 'g1'),"
                                      " ('parties', 'r3', '{}', 'g2'), ('parties', 'r4', '{}', 'g3')"));
  ASSERT_TRUE(until([&] { return child<QWidget>("loginPendingBanner")->isVisibleTo(&window); }));
  login->renderNow();
  ASSERT_EQ(pending(), 3);
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("loginPendingText"))->text().startsWith(QStringLiteral("3 saved changes")));
  savePng(&window, QStringLiteral("signin_login_pending_light_en_1280"));
  press("loginGoogle");
  EXPECT_EQ(waitSnack(QStringLiteral("Google sign-in isn’t set up yet.")), QStringLiteral("Google sign-in isn’t set up yet."));

  signInOnScreen(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  ASSERT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  // Opened over the signed-in account's page: a card leads back to it.
  AppRouter::instance().pushLocation(QStringLiteral("/login"));
  ASSERT_TRUE(until([&] { return shown<LoginScreen>() && !shown<LoginScreen>()->backCardLabel().isEmpty(); }));
  EXPECT_TRUE(shown<LoginScreen>()->showsBackCard());
  EXPECT_EQ(shown<LoginScreen>()->backCardLabel(), QStringLiteral("a@shop.test"));
  shown<LoginScreen>()->renderNow();
  // The card names the way back and the account; its text is drawn, not a button label.
  auto* card = shown<LoginScreen>()->findChild<QPushButton*>(QStringLiteral("loginBackCard"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->accessibleName(), QStringLiteral("Go back to my account, a@shop.test"));
  EXPECT_TRUE(card->text().isEmpty());
  savePng(&window, QStringLiteral("signin_login_back_card_light_en_1280"));
  // The password's eye: the open eye while hidden, the crossed-out eye while shown.
  auto* eye = shown<LoginScreen>()->findChild<QToolButton*>(QStringLiteral("loginPasswordEye"));
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->property("eyeIcon").toString(), QStringLiteral("visibility"));
  eye->click();
  shown<LoginScreen>()->renderNow();
  EXPECT_EQ(eye->property("eyeIcon").toString(), QStringLiteral("visibility_off"));
  EXPECT_EQ(shown<LoginScreen>()->findChild<QLineEdit*>(QStringLiteral("loginPassword"))->echoMode(), QLineEdit::Normal);
  eye->click();
  shown<LoginScreen>()->renderNow();
  press("loginBackCard");
  EXPECT_TRUE(until([&] { return AppRouter::instance().currentLocation() == QStringLiteral("/create-business"); }));
}

TEST_F(SigninFlows, PasswordByPhoneLandsToo) {
  startAtLogin();
  signInOnScreen(QStringLiteral("0300 1111111"), QStringLiteral("password-a"));
  EXPECT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
}

TEST_F(SigninFlows, ForgotPasswordCodeSetsTheNewPasswordAndSignsIn) {
  ScopedVirtualTime time;  // the resend countdown stands still while the test looks at it
  startAtLogin();
  press("loginForgot");
  ASSERT_TRUE(until([&] { return shown<ForgotPasswordScreen>() != nullptr; }));
  type("forgotEmail", QStringLiteral("a-at-shop"));
  type("forgotPassword", QStringLiteral("1234567"));
  press("forgotSend");
  EXPECT_TRUE(child<QWidget>("forgotEmailError")->isVisibleTo(&window));
  EXPECT_TRUE(child<QWidget>("forgotPasswordError")->isVisibleTo(&window));
  type("forgotEmail", QStringLiteral(" a@shop.test "));
  type("forgotPassword", QStringLiteral("12345678"));  // exactly eight passes
  press("forgotSend");
  ASSERT_TRUE(until([&] { return shown<OtpScreen>() != nullptr; }));
  OtpScreen* otp = shown<OtpScreen>();
  renderPending();
  EXPECT_EQ(otp->findChild<QLineEdit*>(QStringLiteral("otpCode"))->text().size(), 6);  // the answered code is filled in
  auto* resend = otp->findChild<QPushButton*>(QStringLiteral("otpResend"));
  EXPECT_FALSE(resend->isEnabled());
  EXPECT_EQ(resend->text(), QStringLiteral("Resend in 60s"));
  press("otpVerify");
  EXPECT_EQ(landing({QStringLiteral("/otp")}), QStringLiteral("/create-business"));
  auto other = makeClient(QStringLiteral("check"));
  EXPECT_EQ(flowCode(AuthService(other.get()).signIn(QStringLiteral("a@shop.test"), QStringLiteral("12345678")), kSlowStepMs),
            QString());
}

TEST_F(SigninFlows, OtpResendCountsDownOnVirtualTime) {
  ScopedVirtualTime time;
  startAtLogin();
  OtpArgs args{OtpPurpose::reset, QStringLiteral("a@shop.test"), QStringLiteral("12345678"), std::nullopt};
  AppRouter::instance().pushLocation(QStringLiteral("/otp"), args.toVariant());
  ASSERT_TRUE(until([&] { return shown<OtpScreen>() != nullptr; }));
  OtpScreen* otp = shown<OtpScreen>();
  auto* resend = otp->findChild<QPushButton*>(QStringLiteral("otpResend"));
  time.advance(59000);
  otp->renderNow();
  EXPECT_EQ(resend->text(), QStringLiteral("Resend in 1s"));
  EXPECT_FALSE(resend->isEnabled());
  time.advance(1000);
  otp->renderNow();
  EXPECT_EQ(resend->text(), QStringLiteral("Resend code"));
  ASSERT_TRUE(resend->isEnabled());
  otp->findChild<QLineEdit*>(QStringLiteral("otpCode"))->setText(QStringLiteral("999"));
  resend->click();
  ASSERT_TRUE(until([&] { return otp->secondsLeft() == 60; }));
  EXPECT_EQ(otp->findChild<QLineEdit*>(QStringLiteral("otpCode"))->text().size(), 6);  // a resent code replaces the typed one
}

TEST_F(SigninFlows, RecoveryThroughTheRecoveryAddress) {
  setRecovery(QStringLiteral("backup@mail.test"), QStringLiteral("4321"));
  ScopedVirtualTime time;  // snacks stay until the next one replaces them
  startAtLogin();
  AppRouter::instance().pushLocation(QStringLiteral("/recover"));
  ASSERT_TRUE(until([&] { return shown<RecoveryScreen>() != nullptr; }));
  RecoveryScreen* rec = shown<RecoveryScreen>();
  type("recoverEmail", QStringLiteral("backup@mail.test"));
  type("recoverPin", QStringLiteral("  4321 "));
  press("recoverMain");
  ASSERT_TRUE(until([&] { return rec->step() == 1; }));
  EXPECT_EQ(snackText(), QStringLiteral("Code sent to your recovery email"));
  // A missing code names the code, whatever the password.
  type("recoverPassword", QStringLiteral("fresh-password"));
  press("recoverMain");
  EXPECT_EQ(snackText(), QStringLiteral("Enter the 6-digit code"));
  type("recoverCode", QStringLiteral("123456"));
  type("recoverPassword", QStringLiteral("short"));
  press("recoverMain");
  EXPECT_EQ(snackText(), QStringLiteral("Password must be at least 8 characters"));
  // The code the backend answered (this backend reveals codes to tests).
  const Payload again =
      await(AuthService(client.get()).recoverStart(QStringLiteral("4321"), QStringLiteral("backup@mail.test")), kSlowStepMs);
  type("recoverCode", again.str(QStringLiteral("devCode")));
  type("recoverPassword", QStringLiteral("fresh-password"));
  press("recoverMain");
  EXPECT_EQ(landing({QStringLiteral("/recover")}), QStringLiteral("/create-business"));
  EXPECT_EQ(signedInEmail(), QStringLiteral("a@shop.test"));
}

TEST_F(SigninFlows, TwoFactorOnThenEverySignInAsksForTheCode) {
  startAtLogin();
  signInOnScreen(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  ASSERT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  // The owner's first business, so the settings' pages open.
  runner->boot()->db().connection().exec(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz-a', 'Shop', '") +
                                         owner + QStringLiteral("', 0, 0)"));
  await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  // An enrolment left unconfirmed is removed on the next visit.
  await(client->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Old")));
  AppRouter::instance().pushLocation(QStringLiteral("/two-factor"));
  ASSERT_TRUE(until([&] { return shown<TwoFactorScreen>() && !shown<TwoFactorScreen>()->loading(); }));
  TwoFactorScreen* tf = shown<TwoFactorScreen>();
  EXPECT_EQ(await(client->mfaListFactors()).size(), 0);
  EXPECT_FALSE(tf->isOn());
  press("twoFactorTurnOn");
  ASSERT_TRUE(until([&] { return tf->enrolling(); }));
  {
    ProviderContainer& c = runner->boot()->container();
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        c.read(languageProvider).setValue(lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
          window.resize(size);
          QApplication::processEvents();
          tf->renderNow();
          QApplication::processEvents();  // the layout the new texts asked for
          savePng(&window, QStringLiteral("signin_two_factor_enrol_%1_%2_%3")
                               .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                               .arg(size.width()));
        }
      }
    }
    c.read(languageProvider).setValue(AppLanguage::en);
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    window.resize(1280, 800);
  }
  type("twoFactorCode", QStringLiteral("12345"));  // five digits do nothing
  press("twoFactorConfirm");
  EXPECT_TRUE(tf->enrolling());
  EXPECT_FALSE(tf->busy());
  // The setup key is the pending factor's secret, which the backend keeps sealed with
  // the key file beside its database.
  EXPECT_TRUE(tf->findChild<QPushButton*>(QStringLiteral("twoFactorCopyKey"))->isVisibleTo(&window));
  const QList<MfaFactor> factors = await(client->mfaListFactors());
  ASSERT_EQ(factors.size(), 1);
  auto s = store->db().prepare(QStringLiteral("SELECT secret FROM factors WHERE id = ?"));
  s->bindAll(factors[0].id);
  ASSERT_TRUE(s->step());
  const QString sealed = s->text(0);
  s->reset();
  const QString key = localbackend::SecretBox::fromKeyFile(dir.filePath(QStringLiteral("backend.sqlite.key")), false)
                          .open(sealed, factors[0].id)
                          .value_or(QString());
  ASSERT_FALSE(key.isEmpty());
  // A wrong code says so and stays in its field to be corrected.
  const QString wrongCode = totpFor(key, -1) == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  type("twoFactorCode", wrongCode);
  press("twoFactorConfirm");
  EXPECT_EQ(waitSnack(QStringLiteral("Wrong code — try again.")), QStringLiteral("Wrong code — try again."));
  EXPECT_TRUE(tf->enrolling());
  EXPECT_EQ(child("twoFactorCode")->text(), wrongCode);
  type("twoFactorCode", totpFor(key, -1));
  press("twoFactorConfirm");
  ASSERT_TRUE(until([&] { return tf->isOn() && !tf->loading(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Two-step verification is ON."));

  // Signing in again asks for the code before anything else.
  await(client->signOut());
  ASSERT_EQ(landing({QStringLiteral("/two-factor"), QStringLiteral("/")}), QStringLiteral("/login"));
  signInOnScreen(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  ASSERT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/mfa-verify"));
  savePng(&window, QStringLiteral("signin_mfa_verify_light_en_1280"));
  type("mfaCode", QStringLiteral("000000") == totpFor(key, 0) ? QStringLiteral("111111") : QStringLiteral("000000"));
  press("mfaVerify");
  ASSERT_TRUE(until([&] { return shown<MfaVerifyScreen>() && shown<MfaVerifyScreen>()->error(); }));
  EXPECT_EQ(*shown<MfaVerifyScreen>()->error(), QStringLiteral("Wrong code — try again."));
  type("mfaCode", totpFor(key, 0));
  press("mfaVerify");
  EXPECT_EQ(landing({QStringLiteral("/mfa-verify")}), QStringLiteral("/"));

  // Turning it off takes a code too; a wrong one changes nothing.
  AppRouter::instance().pushLocation(QStringLiteral("/two-factor"));
  ASSERT_TRUE(until([&] { return shown<TwoFactorScreen>() && !shown<TwoFactorScreen>()->loading(); }));
  tf = shown<TwoFactorScreen>();
  ASSERT_TRUE(tf->isOn());
  press("twoFactorTurnOff");
  ASSERT_TRUE(until([&] { return tf->findChild<QDialog*>(QStringLiteral("twoFactorAskCode")) != nullptr; }));
  auto* ask = tf->findChild<QDialog*>(QStringLiteral("twoFactorAskCode"));
  ask->findChild<QLineEdit*>(QStringLiteral("twoFactorAskCodeField"))->setText(QStringLiteral("000001"));
  ask->findChild<QPushButton*>(QStringLiteral("twoFactorAskCodeConfirm"))->click();
  EXPECT_EQ(waitSnack(QStringLiteral("Wrong code — nothing was changed.")), QStringLiteral("Wrong code — nothing was changed."));
  EXPECT_TRUE(tf->isOn());
  const QString code = totpFor(key, 1);
  TwoFactorScreen::askCodeOverride() = [code](QWidget*) { return std::optional<QString>(code); };
  press("twoFactorTurnOff");
  ASSERT_TRUE(until([&] { return !tf->isOn() && !tf->loading(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Two-step verification is OFF."));
}

TEST_F(SigninFlows, QrSignInIsApprovedByThePhone) {
  ScopedVirtualTime time;
  startAtLogin();
  press("loginQr");
  ASSERT_TRUE(until([&] { return shown<DesktopQrLoginScreen>() && shown<DesktopQrLoginScreen>()->phase() == QrPhase::waiting; }));
  DesktopQrLoginScreen* qr = shown<DesktopQrLoginScreen>();
  EXPECT_EQ(qr->secondsLeft(), 120);
  savePng(&window, QStringLiteral("signin_qr_waiting_light_en_1280"));
  auto phone = makeClient(QStringLiteral("phone"));
  await(phone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  Payload nonce;
  nonce.set(QStringLiteral("nonce"), *qr->nonce());
  await(phone->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("approve"), nonce));
  time.advance(2000);  // the next poll
  EXPECT_EQ(landing({QStringLiteral("/login"), QStringLiteral("/qr-login")}), QStringLiteral("/create-business"));
  EXPECT_EQ(signedInEmail(), QStringLiteral("a@shop.test"));
}

TEST_F(SigninFlows, AnApprovedSessionThatCannotBeTakenOverEndsInRetry) {
  ScopedVirtualTime time;
  startAtLogin();
  AppRouter::instance().pushLocation(QStringLiteral("/qr-login"));
  ASSERT_TRUE(until([&] { return shown<DesktopQrLoginScreen>() && shown<DesktopQrLoginScreen>()->phase() == QrPhase::waiting; }));
  DesktopQrLoginScreen* qr = shown<DesktopQrLoginScreen>();
  auto phone = makeClient(QStringLiteral("phone"));
  await(phone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  Payload nonce;
  nonce.set(QStringLiteral("nonce"), *qr->nonce());
  await(phone->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("approve"), nonce));
  // The account is blocked between the phone's approval and the desktop's takeover.
  store->db().run(QStringLiteral("UPDATE users SET disabled = 1 WHERE id = ?"), owner);
  time.advance(2000);  // the next poll
  ASSERT_TRUE(until([&] { return qr->phase() != QrPhase::waiting && qr->phase() != QrPhase::signingIn; }));
  EXPECT_EQ(qr->phase(), QrPhase::error);
  EXPECT_FALSE(qr->timersRunning());
  EXPECT_EQ(signedInEmail(), QString());
  qr->renderNow();
  EXPECT_FALSE(qr->findChild<QWidget*>(QStringLiteral("qrSpinner"))->isVisibleTo(qr));
  EXPECT_EQ(qr->findChild<QLabel*>(QStringLiteral("qrIcon"))->property("icon").toString(), QStringLiteral("outlined/error"));
  auto* headline = qr->findChild<AutoText*>(QStringLiteral("qrHeadline"));
  EXPECT_TRUE(headline->isVisibleTo(qr));
  EXPECT_EQ(headline->text(), QStringLiteral("Could not start QR sign-in. Please use your password."));
  auto* retry = qr->findChild<QPushButton*>(QStringLiteral("qrRetry"));
  EXPECT_TRUE(retry->isVisibleTo(qr));
  EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
  EXPECT_TRUE(qr->findChild<QPushButton*>(QStringLiteral("qrBackToSignIn"))->isVisibleTo(qr));
  savePng(&window, QStringLiteral("signin_qr_takeover_refused_light_en_1280"));
  press("qrRetry");
  ASSERT_TRUE(until([&] { return qr->phase() == QrPhase::waiting; }));
}

TEST_F(SigninFlows, QrCodeExpiresAndANewOneReplacesIt) {
  ScopedVirtualTime time;
  startAtLogin();
  AppRouter::instance().pushLocation(QStringLiteral("/qr-login"));
  ASSERT_TRUE(until([&] { return shown<DesktopQrLoginScreen>() && shown<DesktopQrLoginScreen>()->phase() == QrPhase::waiting; }));
  DesktopQrLoginScreen* qr = shown<DesktopQrLoginScreen>();
  const QString first = *qr->nonce();
  for (int i = 0; i < 119; ++i) time.advance(1000);
  QApplication::processEvents();
  EXPECT_EQ(qr->phase(), QrPhase::waiting);
  EXPECT_EQ(qr->secondsLeft(), 1);
  time.advance(1000);
  EXPECT_EQ(qr->phase(), QrPhase::expired);
  EXPECT_FALSE(qr->timersRunning());
  qr->renderNow();
  // A run-out code shows the timer-off mark; no turning ring is left behind.
  auto* mark = qr->findChild<QLabel*>(QStringLiteral("qrIcon"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisibleTo(qr));
  EXPECT_EQ(mark->property("icon").toString(), QStringLiteral("outlined/timer_off"));
  EXPECT_FALSE(mark->pixmap().isNull());
  EXPECT_FALSE(qr->findChild<QWidget*>(QStringLiteral("qrSpinner"))->isVisibleTo(qr));
  savePng(&window, QStringLiteral("signin_qr_expired_light_en_1280"));
  press("qrRetry");
  ASSERT_TRUE(until([&] { return qr->phase() == QrPhase::waiting; }));
  EXPECT_NE(*qr->nonce(), first);
  EXPECT_EQ(qr->secondsLeft(), 120);
}

TEST_F(SigninFlows, LoginTextsShowWholeFromTheFirstLayoutAtEverySize) {
  startAtLogin();
  ProviderContainer& c = runner->boot()->container();
  {
    // A page shown for the first time is laid out with its texts already in.
    QWidget host;
    host.resize(1280, 800);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    auto* fresh = new LoginScreen(c);
    l->addWidget(fresh);
    host.show();
    const QStringList cut = signinCutTexts(fresh);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
  }
  LoginScreen* login = shown<LoginScreen>();
  ASSERT_NE(login, nullptr);
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      c.read(languageProvider).setValue(lang);
      // The real window's start size, its minimum, and a phone-sized one.
      for (const QSize size : {QSize(1280, 800), QSize(900, 620), QSize(390, 844)}) {
        window.resize(size);
        for (int i = 0; i < 3; ++i) {
          renderPending();
          QApplication::processEvents();
        }
        const QString name = QStringLiteral("signin_login_%1_%2_%3")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                 .arg(size.width());
        const QStringList cut = signinCutTexts(login);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ": " << cut.join(QStringLiteral("; ")).toStdString();
        savePng(&window, name);
      }
    }
  }
  c.read(languageProvider).setValue(AppLanguage::en);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// Logins the owner makes on the phone sign in here as what they are.
TEST_F(SigninFlows, StaffAndCustomerLoginsLandAsWhatTheyAre) {
  auto ownerPhone = makeClient(QStringLiteral("owner-phone"));
  await(ownerPhone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  Payload biz;
  biz.set(QStringLiteral("id"), "biz-a").set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), "Shop A");
  biz.set(QStringLiteral("country"), "PK").set(QStringLiteral("currency"), "PKR");
  biz.set(QStringLiteral("created_at"), "2026-01-01T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-01T00:00:00Z");
  await(ownerPhone->upsert(QStringLiteral("businesses"), {biz}));
  Payload party;
  party.set(QStringLiteral("id"), "party-1").set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("kind"), "customer");
  party.set(QStringLiteral("name"), "Bilal").set(QStringLiteral("opening_balance_paisa"), 0).set(QStringLiteral("is_archived"), false);
  party.set(QStringLiteral("created_at"), "2026-01-01T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-01T00:00:00Z");
  await(ownerPhone->upsert(QStringLiteral("parties"), {party}));
  Payload perms;
  perms.set(QStringLiteral("add_customer"), "true").set(QStringLiteral("view_customers"), "all");
  const EmployeeLogin sana =
      await(EmployeeLoginService(ownerPhone.get()).create(QStringLiteral("biz-a"), QStringLiteral("Sana"), perms, QStringLiteral("0333 1234567")));
  const CustomerLogin bilal = await(CustomerLoginService(ownerPhone.get())
                                        .create(QStringLiteral("biz-a"), QStringLiteral("Bilal"), QStringLiteral("party-1"), QStringLiteral("0301 7654321")));

  // Each login's username is the phone the owner gave, and the phone signs it in.
  EXPECT_EQ(sana.username, QStringLiteral("0333 1234567"));
  EXPECT_EQ(bilal.username, QStringLiteral("0301 7654321"));
  startAtLogin();
  signInOnScreen(QStringLiteral("0333 1234567"), *sana.password);
  ASSERT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/"));
  EXPECT_EQ(runner->boot()->container().read(appModeProvider).value(), appmode::kEmployee);
  // What the app writes for her goes only as far as her rights.
  Payload mine = party;
  mine.set(QStringLiteral("id"), "party-2").set(QStringLiteral("name"), "New customer");
  EXPECT_EQ(codeOf(client->upsert(QStringLiteral("parties"), {mine})), QString());
  mine.set(QStringLiteral("name"), "Renamed");
  EXPECT_EQ(codeOf(client->upsert(QStringLiteral("parties"), {mine})), QStringLiteral("42501"));

  await(client->signOut());
  ASSERT_EQ(landing({QStringLiteral("/")}), QStringLiteral("/login"));
  signInOnScreen(QStringLiteral("0301 7654321"), *bilal.password);
  // A customer login is turned away as soon as its membership of the shop arrives.
  EXPECT_EQ(landing({QStringLiteral("/login")}), QStringLiteral("/access-blocked"));
}

// The sign-up page says how the local backend's owner account is made; the note stays
// one note through a language change and a resize across the wide card's width.
TEST_F(SigninFlows, SignupPageNamesTheLocalBackendCommand) {
  startAtLogin();
  ProviderContainer& c = runner->boot()->container();
  window.resize(1280, 800);
  AppRouter::instance().go(QStringLiteral("/signup"));
  until([&] { return shown<SignupScreen>() != nullptr; });
  auto notes = [&] { return shown<SignupScreen>()->findChildren<QLabel*>(QStringLiteral("signupLocalBackend")); };
  ASSERT_EQ(notes().size(), 1);
  EXPECT_TRUE(notes().front()->isVisible());
  EXPECT_TRUE(notes().front()->text().contains(QStringLiteral("qirvane-backend create-owner")));
  c.read(languageProvider).setValue(AppLanguage::ur);
  shown<SignupScreen>()->renderNow();
  window.resize(390, 844);
  QApplication::processEvents();
  ASSERT_EQ(notes().size(), 1);
  EXPECT_TRUE(notes().front()->isVisible());
  EXPECT_TRUE(notes().front()->text().contains(QStringLiteral("create-owner")));
  c.read(languageProvider).setValue(AppLanguage::en);
}

// "Back to sign in" on a page opened from the sign-in page (sign-up, the QR code) is the
// sign-in page it came from, with the e-mail typed there.
TEST_F(SigninFlows, BackFromTheSignUpPageKeepsTheTypedEmail) {
  struct Case {
    const char* name;
    const char* opener;
    std::function<bool()> ready;
    const char* back;
  };
  ScopedVirtualTime time;
  startAtLogin();
  const Case cases[] = {
      {"sign-up", "loginSignup", [&] { return shown<SignupScreen>() != nullptr; }, "gateSecondary"},
      {"QR code", "loginQr",
       [&] { return shown<DesktopQrLoginScreen>() && shown<DesktopQrLoginScreen>()->phase() == QrPhase::waiting; },
       "qrBackToSignIn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(shown<LoginScreen>(), nullptr);
    type("loginIdentifier", QStringLiteral("typed@shop.test"));
    press(c.opener);
    ASSERT_TRUE(until(c.ready));
    press(c.back);
    ASSERT_TRUE(until([&] { return shown<LoginScreen>() != nullptr; }));
    auto* typed = shown<LoginScreen>()->findChild<QLineEdit*>(QStringLiteral("loginIdentifier"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), QStringLiteral("typed@shop.test"));
    EXPECT_EQ(AppRouter::instance().locations(), QStringList{QStringLiteral("/login")});
  }
}

TEST_F(SigninFlows, Pictures) {
  startAtLogin();
  ProviderContainer& c = runner->boot()->container();
  // The login's own pictures come with its size checks.
  const QList<std::pair<QString, QString>> pages{{"/forgot", "forgot"}, {"/recover", "recover"}, {"/signup", "signup"},
                                                 {"/mfa-verify", "mfa"},  {"/otp", "otp"},         {"/qr-login", "qr"}};
  const OtpArgs otp{OtpPurpose::reset, QStringLiteral("a@shop.test"), QStringLiteral("12345678"), QStringLiteral("123456")};
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      c.read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(900, 620), QSize(390, 844)}) {
        window.resize(size);
        for (const auto& page : pages) {
          const QString& route = page.first;
          const QString& name = page.second;
          AppRouter::instance().go(route, route == QLatin1String("/otp") ? otp.toVariant() : QVariant());
          until([&] { return AppRouter::instance().currentLocation() == route; });
          if (route == QLatin1String("/qr-login"))
            until([&] { return shown<DesktopQrLoginScreen>() && shown<DesktopQrLoginScreen>()->phase() == QrPhase::waiting; });
          for (int i = 0; i < 3; ++i) {
            renderPending();
            QApplication::processEvents();
          }
          const QString png = QStringLiteral("signin_%1_%2_%3_%4")
                                  .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                  .arg(size.width());
          // Every page shows every text whole.
          if (QWidget* page = AppRouter::instance().view() ? AppRouter::instance().view()->top() : nullptr) {
            const QStringList cut = signinCutTexts(page);
            if (!cut.isEmpty()) ADD_FAILURE() << png.toStdString() << ": " << cut.join(QStringLiteral("; ")).toStdString();
          }
          savePng(&window, png);
        }
      }
    }
  }
  c.read(languageProvider).setValue(AppLanguage::en);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  window.resize(1000, 700);
  AppRouter::instance().go(QStringLiteral("/login"));
  until([&] { return shown<LoginScreen>() != nullptr; });
  shown<LoginScreen>()->renderNow();
  EXPECT_TRUE(shown<LoginScreen>()->showsBrandPanel());
  window.resize(999, 700);
  QApplication::processEvents();
  EXPECT_FALSE(shown<LoginScreen>()->showsBrandPanel());
}

}  // namespace
}  // namespace qirvane::test
