#include "features/signin/reset_screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/auth_service.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/account/access_gate.h"

namespace qirvane {

QVariant OtpArgs::toVariant() const {
  QVariantMap m;
  m.insert(QStringLiteral("purpose"), QStringLiteral("reset"));
  m.insert(QStringLiteral("email"), email);
  m.insert(QStringLiteral("newPassword"), newPassword);
  if (devCode) m.insert(QStringLiteral("devCode"), *devCode);
  return m;
}

std::optional<OtpArgs> OtpArgs::fromVariant(const QVariant& v) {
  if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = v.toMap();
  if (m.value(QStringLiteral("purpose")).toString() != QLatin1String("reset")) return std::nullopt;
  OtpArgs a;
  a.email = m.value(QStringLiteral("email")).toString();
  a.newPassword = m.value(QStringLiteral("newPassword")).toString();
  if (m.contains(QStringLiteral("devCode"))) a.devCode = m.value(QStringLiteral("devCode")).toString();
  return a;
}

// The awaiting steps; each checks its screen after every wait.
struct ResetSteps {
  static QCoro::Task<> send(QPointer<ForgotPasswordScreen> screen, QString email, QString password) {
    if (!screen || !screen->container_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    std::exception_ptr failure;
    std::optional<QString> devCode;
    try {
      auto task = auth.sendResetCode(email);
      devCode = co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->busy_ = false;
    screen->scheduleRender();
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));
      co_return;
    }
    OtpArgs args{OtpPurpose::reset, email, password, devCode};
    AppRouter::instance().pushLocation(QStringLiteral("/otp"), args.toVariant());
  }

  static QCoro::Task<> verify(QPointer<OtpScreen> screen, QString code) {
    if (!screen || !screen->container_ || !screen->args_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    const OtpArgs args = *screen->args_;
    std::exception_ptr failure;
    try {
      auto reset = auth.verifyReset(code, args.email, args.newPassword);
      co_await reset;
      auto signIn = auth.signIn(args.email, args.newPassword);
      co_await signIn;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->busy_ = false;
    screen->scheduleRender();
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));
      co_return;
    }
    SigninPage::go(QStringLiteral("/splash"));
  }

  static QCoro::Task<> resend(QPointer<OtpScreen> screen) {
    if (!screen || !screen->container_ || !screen->args_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    std::exception_ptr failure;
    std::optional<QString> devCode;
    try {
      auto task = auth.sendResetCode(screen->args_->email);
      devCode = co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));  // the timer stays at 0
      co_return;
    }
    if (devCode) screen->code_.edit->setText(*devCode);
    screen->startTimer();
  }

  static QCoro::Task<> recoverStart(QPointer<RecoveryScreen> screen, std::optional<QString> pin, QString email) {
    if (!screen || !screen->container_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    std::exception_ptr failure;
    try {
      auto task = auth.recoverStart(pin, email);
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->busy_ = false;
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));
    } else {
      screen->step_ = 1;
      screen->snack(screen->s()[Txt::codeSentToRecovery], false);
    }
    screen->scheduleRender();
  }

  static QCoro::Task<> recoverFinish(QPointer<RecoveryScreen> screen, QString code, QString password, std::optional<QString> pin,
                                     QString email) {
    if (!screen || !screen->container_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    std::exception_ptr failure;
    try {
      auto verify = auth.recoverVerify(code, password, pin, email);
      const std::optional<QString> account = co_await verify;
      if (account) {
        auto signIn = auth.signIn(*account, password);
        co_await signIn;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->busy_ = false;
    screen->scheduleRender();
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));
      co_return;
    }
    SigninPage::go(QStringLiteral("/splash"));
  }
};

// ---- forgot password ----

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer& container, QWidget* parent) : SigninPage(container, 720, true, parent) {
  setObjectName(QStringLiteral("ForgotPasswordScreen"));
  email_ = addField(QStringLiteral("forgotEmail"));
  email_.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  password_ = addField(QStringLiteral("forgotPassword"), true);
  send_ = addButton(QStringLiteral("forgotSend"), QStringLiteral("filled"));
  send_->setDefault(true);
  connect(send_, &QPushButton::clicked, this, &ForgotPasswordScreen::send);
  recover_ = addButton(QStringLiteral("forgotRecover"), QStringLiteral("text"));
  connect(recover_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/recover")); });
  for (QWidget* w : {static_cast<QWidget*>(email_.label), static_cast<QWidget*>(email_.edit), static_cast<QWidget*>(email_.error),
                     static_cast<QWidget*>(password_.label), static_cast<QWidget*>(password_.edit),
                     static_cast<QWidget*>(password_.error), static_cast<QWidget*>(send_)})
    column()->addWidget(w);
  column()->addWidget(recover_, 0, Qt::AlignHCenter);
  column()->addStretch(1);
  scheduleRender();
}

bool ForgotPasswordScreen::validate() {
  const bool emailOk = email_.edit->text().contains(QLatin1Char('@'));
  const bool passwordOk = password_.edit->text().size() >= 8;
  setFieldError(email_, emailOk ? QString() : s()[Txt::email]);
  setFieldError(password_, passwordOk ? QString() : s()[Txt::passwordMin8]);
  return emailOk && passwordOk;
}

void ForgotPasswordScreen::send() {
  if (busy_ || !validate()) return;
  busy_ = true;
  scheduleRender();
  spawn(ResetSteps::send(QPointer<ForgotPasswordScreen>(this), email_.edit->text().trimmed(), password_.edit->text()), this,
        QStringLiteral("reset code"));
}

void ForgotPasswordScreen::render() {
  renderPage();
  const Strings& t = s();
  setTitle(t[Txt::resetPassword]);
  setText(email_.label, t[Txt::email], 13, false, true);
  setText(password_.label, t[Txt::newPassword], 13, false, true);
  setBusyButton(send_, t[Txt::sendCode], busy_);
  recover_->setText(t[Txt::lostEmailRecover]);
}

// ---- the code ----

OtpScreen::OtpScreen(ProviderContainer& container, std::optional<OtpArgs> args, QWidget* parent)
    : SigninPage(container, 440, true, parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("OtpScreen"));
  sentTo_ = addText(QStringLiteral("otpSentTo"));
  code_ = addField(QStringLiteral("otpCode"));
  makeCodeField(code_.edit, true);
  connect(code_.edit, &QLineEdit::returnPressed, this, &OtpScreen::verify);
  verify_ = addButton(QStringLiteral("otpVerify"), QStringLiteral("filled"));
  verify_->setDefault(true);
  connect(verify_, &QPushButton::clicked, this, &OtpScreen::verify);
  resend_ = addButton(QStringLiteral("otpResend"), QStringLiteral("text"));
  connect(resend_, &QPushButton::clicked, this, &OtpScreen::resend);
  column()->addWidget(sentTo_);
  column()->addWidget(code_.label);
  column()->addWidget(code_.edit);
  column()->addWidget(verify_);
  column()->addWidget(resend_, 0, Qt::AlignHCenter);
  column()->addStretch(1);
  if (args_ && args_->devCode) code_.edit->setText(*args_->devCode);
  startTimer();
  scheduleRender();
}

void OtpScreen::startTimer() {
  timer_.stop();
  secondsLeft_ = 60;
  timer_.start(1000, this, [this] {
    if (secondsLeft_ > 0) --secondsLeft_;
    if (secondsLeft_ == 0) timer_.stop();
    scheduleRender();
  });
  scheduleRender();
}

void OtpScreen::verify() {
  if (busy_ || !args_) return;
  busy_ = true;
  scheduleRender();
  spawn(ResetSteps::verify(QPointer<OtpScreen>(this), code_.edit->text().trimmed()), this, QStringLiteral("reset verify"));
}

void OtpScreen::resend() {
  if (secondsLeft_ > 0 || !args_) return;
  spawn(ResetSteps::resend(QPointer<OtpScreen>(this)), this, QStringLiteral("reset resend"));
}

void OtpScreen::render() {
  renderPage();
  const Strings& t = s();
  setTitle(t[Txt::verify]);
  const QString email = args_ ? args_->email : QString();
  // The backend the program runs on this computer sends no mail: its codes are written
  // to a file the program names (QIRVANE_BACKEND_MAIL_DROP), and the screen says which.
  const QString mailDrop = QString::fromLocal8Bit(qgetenv("QIRVANE_BACKEND_MAIL_DROP"));
  setText(sentTo_,
          mailDrop.isEmpty() ? t[Txt::codeSentTo] + QLatin1Char(' ') + email
                             : QString(t[Txt::codeInMailDrop]).replace(QStringLiteral("{email}"), email).replace(QStringLiteral("{path}"), mailDrop),
          14, false, true);
  setText(code_.label, t[Txt::enter6DigitCode], 13, false, true);
  setBusyButton(verify_, t[Txt::verify], busy_, args_.has_value());
  if (secondsLeft_ >= 1) {
    resend_->setText(t[Txt::resendIn] + QLatin1Char(' ') + QString::number(secondsLeft_) + QLatin1Char('s'));
    resend_->setEnabled(false);
  } else {
    resend_->setText(t[Txt::resendCode]);
    resend_->setEnabled(args_.has_value());
  }
}

// ---- recovery ----

RecoveryScreen::RecoveryScreen(ProviderContainer& container, QWidget* parent) : SigninPage(container, 720, true, parent) {
  setObjectName(QStringLiteral("RecoveryScreen"));
  intro_ = addText(QStringLiteral("recoverIntro"));
  email_ = addField(QStringLiteral("recoverEmail"));
  email_.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  pin_ = addField(QStringLiteral("recoverPin"), true);
  pin_.edit->setInputMethodHints(Qt::ImhDigitsOnly);
  code_ = addField(QStringLiteral("recoverCode"));
  code_.edit->setInputMethodHints(Qt::ImhDigitsOnly);
  password_ = addField(QStringLiteral("recoverPassword"), true);
  main_ = addButton(QStringLiteral("recoverMain"), QStringLiteral("filled"));
  main_->setDefault(true);
  connect(main_, &QPushButton::clicked, this, [this] { step_ == 0 ? start() : finish(); });
  for (QWidget* w : {static_cast<QWidget*>(intro_), static_cast<QWidget*>(email_.label), static_cast<QWidget*>(email_.edit),
                     static_cast<QWidget*>(pin_.label), static_cast<QWidget*>(pin_.edit), static_cast<QWidget*>(code_.label),
                     static_cast<QWidget*>(code_.edit), static_cast<QWidget*>(password_.label),
                     static_cast<QWidget*>(password_.edit), static_cast<QWidget*>(main_)})
    column()->addWidget(w);
  column()->addStretch(1);
  scheduleRender();
}

std::optional<QString> RecoveryScreen::pin() const {
  const QString p = pin_.edit->text().trimmed();
  return p.isEmpty() ? std::nullopt : std::optional<QString>(p);
}

void RecoveryScreen::start() {
  if (busy_) return;
  if (!email_.edit->text().contains(QLatin1Char('@'))) {
    snack(s()[Txt::email]);
    return;
  }
  busy_ = true;
  scheduleRender();
  spawn(ResetSteps::recoverStart(QPointer<RecoveryScreen>(this), pin(), email_.edit->text().trimmed()), this,
        QStringLiteral("recovery start"));
}

void RecoveryScreen::finish() {
  if (busy_) return;
  const QString code = code_.edit->text().trimmed();
  const QString password = password_.edit->text();
  if (code.isEmpty() || password.size() < 8) {
    // One message for both checks; a missing code names the code.
    snack(code.isEmpty() ? s()[Txt::enter6DigitCode] : s()[Txt::passwordMin8]);
    return;
  }
  busy_ = true;
  scheduleRender();
  spawn(ResetSteps::recoverFinish(QPointer<RecoveryScreen>(this), code, password, pin(), email_.edit->text().trimmed()), this,
        QStringLiteral("recovery finish"));
}

void RecoveryScreen::render() {
  renderPage();
  const Strings& t = s();
  setTitle(t[Txt::recoverAccount]);
  setText(intro_, t[Txt::recoveryIntro], 14, false, true);
  setText(email_.label, t[Txt::recoveryEmail], 13, false, true);
  setText(pin_.label, t[Txt::backupPinOptional], 13, false, true);
  setText(code_.label, t[Txt::recoveryEmailCode], 13, false, true);
  setText(password_.label, t[Txt::newPassword], 13, false, true);
  const bool first = step_ == 0;
  for (QWidget* w : {static_cast<QWidget*>(email_.label), static_cast<QWidget*>(email_.edit), static_cast<QWidget*>(pin_.label),
                     static_cast<QWidget*>(pin_.edit)})
    w->setVisible(first);
  for (QWidget* w : {static_cast<QWidget*>(code_.label), static_cast<QWidget*>(code_.edit), static_cast<QWidget*>(password_.label),
                     static_cast<QWidget*>(password_.edit)})
    w->setVisible(!first);
  setBusyButton(main_, first ? t[Txt::sendCode] : t[Txt::resetPassword], busy_);
}

// ---- sign-up ----

SignupScreen::SignupScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("SignupScreen"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  gate_ = new AccessGateScaffold(this);
  l->addWidget(gate_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
  renderNow();
}

void SignupScreen::render() {
  if (!container_) return;
  const Strings& t = *container_->read(stringsProvider);
  AccessGateScaffold::Content c;
  c.title = t[Txt::createAccountOnPhone];
  c.body = t[Txt::newAccountsMobileOnly];
  c.features = {{QStringLiteral("outlined/phone_android"), t[Txt::signUpInMinute]}, {QStringLiteral("round/sync"), t[Txt::thenSignInHere]}};
  c.qrCaption = t[Txt::scanToGetMobileApp];
  c.openLabel = t[Txt::getMobileApp];
  c.secondaryLabel = t[Txt::backToSignIn];
  c.onSecondary = [] { SigninPage::backToSignIn(); };
  // The local backend has no sign-up: say how its first owner account is made.
  auto* local = new QLabel(textOr(t.extraTexts(), QStringLiteral("signupLocalBackend"), QString()));
  local->setObjectName(QStringLiteral("signupLocalBackend"));
  local->setWordWrap(true);
  local->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette pal = local->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
  local->setPalette(pal);
  c.extra = {local};
  gate_->setContent(std::move(c));
}

}  // namespace qirvane
