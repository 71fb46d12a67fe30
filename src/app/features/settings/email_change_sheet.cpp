/*
 * Walks the user through a change of login email in four steps: request a code, enter it with the
 * new address, enter a second code, and see the result. step_ selects the visible page, the main
 * button's action and its label, so those three must stay in the same order. Server calls go
 * through run(), which lets one run at a time and moves step_ on only when the call ends without
 * an exception. render() is the one place that turns step_, busy_ and error_ into what the widgets
 * show. After the server accepts the change, the local copies are updated on a best-effort basis.
 */
#include "features/settings/email_change_sheet.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/account/account_store.h"
#include "core/account/danger_service.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

// Turns a refusal code into text for the user. The table is built once, on the first call, and a
// code not listed in it gets the general message, so a new server code still produces a readable
// error.
QString emailChangeMessage(const QString& code) {
  static const QHash<QString, QString> messages{
      {QStringLiteral("wrong_code"), QStringLiteral("That code is wrong. Please check and try again.")},
      {QStringLiteral("expired"), QStringLiteral("That code has expired. Send a new one.")},
      {QStringLiteral("no_code"), QStringLiteral("No code found. Send a new one.")},
      {QStringLiteral("too_many_attempts"), QStringLiteral("Too many wrong tries. Send a new code.")},
      {QStringLiteral("too_many_codes"), QStringLiteral("Too many codes sent. Please wait a few minutes.")},
      {QStringLiteral("account_exists"), QStringLiteral("That email already has a Qirvane account.")},
      {QStringLiteral("bad_email"), QStringLiteral("That email address does not look right.")},
      {QStringLiteral("same_email"), QStringLiteral("That is already your email.")},
      {QStringLiteral("social_account"), QStringLiteral("This account signs in with Google or Apple, so its email lives there.")},
      {QStringLiteral("not_allowed"), QStringLiteral("This account's email cannot be changed.")},
      {QStringLiteral("bad_request"), QStringLiteral("Please check the code and email, then try again.")},
      {QStringLiteral("unauthorized"), QStringLiteral("Please sign in again, then retry.")},
      {QStringLiteral("network"), QStringLiteral("Network problem. Check your internet and try again.")},
  };
  return messages.value(code, QStringLiteral("Something went wrong. Please try again."));
}

namespace {
// Shown when start() or commit() rejects the input before calling the server. The wording matches
// the one for bad_request, so both cases read the same.
const QString kCheck = QStringLiteral("Please check the code and email, then try again.");

// The validator accepts zero to six digits because it also judges half-typed input. It therefore
// does not prove that a code is complete, and start() and commit() check for exactly six
// characters themselves. The validator is a child of the field and is deleted with it.
QLineEdit* codeField(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), e));
  e->setMaxLength(6);
  e->setInputMethodHints(Qt::ImhDigitsOnly);
  e->setAlignment(Qt::AlignCenter);
  QFont f = e->font();
  f.setPixelSize(22);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  e->setFont(f);
  e->setMinimumHeight(48);
  return e;
}

QLabel* caption(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  return l;
}
}  // namespace

// Creates the widgets without their texts. The closing render() fills them in, and the listener
// runs it again when the strings change, so new wording belongs in render() and not here.
ChangeEmailSheet::ChangeEmailSheet(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("ChangeEmailSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(12);
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setWeight(QFont::Black);
  title_->setFont(tf);
  l->addWidget(title_);
  // Pages are added in the order of step_, because render() passes step_ straight to
  // setCurrentIndex. A page inserted in the middle shifts the steps after it.
  steps_ = new QStackedLayout;
  l->addLayout(steps_);

  auto* s0 = new QWidget(this);
  auto* l0 = new QVBoxLayout(s0);
  l0->setContentsMargins(0, 0, 0, 0);
  intro_ = caption(s0);
  l0->addWidget(intro_);
  steps_->addWidget(s0);

  auto* s1 = new QWidget(this);
  auto* l1 = new QVBoxLayout(s1);
  l1->setContentsMargins(0, 0, 0, 0);
  auto* c1 = caption(s1);
  // Labels without a member variable are found again by object name in render(), which uses the
  // result without a null check. Renaming one here means renaming it there too.
  c1->setObjectName(QStringLiteral("firstCodeLabel"));
  l1->addWidget(c1);
  firstCode_ = codeField(QStringLiteral("emailFirstCode"), s1);
  l1->addWidget(firstCode_);
  auto* c2 = caption(s1);
  c2->setObjectName(QStringLiteral("newEmailLabel"));
  l1->addWidget(c2);
  newEmail_ = new QLineEdit(s1);
  newEmail_->setObjectName(QStringLiteral("emailNew"));
  newEmail_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  newEmail_->setMinimumHeight(40);
  l1->addWidget(newEmail_);
  steps_->addWidget(s1);

  auto* s2 = new QWidget(this);
  auto* l2 = new QVBoxLayout(s2);
  l2->setContentsMargins(0, 0, 0, 0);
  shownEmail_ = new QLabel(s2);
  shownEmail_->setObjectName(QStringLiteral("emailShown"));
  QFont sf = shownEmail_->font();
  sf.setPixelSize(14);
  sf.setWeight(QFont::Bold);
  shownEmail_->setFont(sf);
  l2->addWidget(shownEmail_);
  auto* c3 = caption(s2);
  c3->setObjectName(QStringLiteral("secondCodeLabel"));
  l2->addWidget(c3);
  secondCode_ = codeField(QStringLiteral("emailSecondCode"), s2);
  l2->addWidget(secondCode_);
  steps_->addWidget(s2);

  auto* s3 = new QWidget(this);
  auto* l3 = new QHBoxLayout(s3);
  l3->setContentsMargins(0, 0, 0, 0);
  l3->setSpacing(8);
  doneMark_ = new QLabel(s3);
  doneMark_->setObjectName(QStringLiteral("emailDoneMark"));
  l3->addWidget(doneMark_);
  done_ = new QLabel(s3);
  done_->setObjectName(QStringLiteral("emailDone"));
  QFont df = done_->font();
  df.setPixelSize(15);
  df.setWeight(QFont::Bold);
  done_->setFont(df);
  l3->addWidget(done_, 1);
  steps_->addWidget(s3);

  errorLine_ = caption(this);
  errorLine_->setObjectName(QStringLiteral("emailError"));
  QFont ef = errorLine_->font();
  ef.setPixelSize(13);
  errorLine_->setFont(ef);
  l->addWidget(errorLine_);
  main_ = new QPushButton(this);
  main_->setObjectName(QStringLiteral("emailMain"));
  main_->setFixedHeight(48);
  main_->setDefault(true);
  main_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(main_, &QPushButton::clicked, this, [this] {
    // One button serves the whole flow, and its action depends on step_ at the time of the click.
    // The default branch is step 3, where the change is done and the button closes the sheet,
    // provided a NavStack is found.
    switch (step_) {
      case 0: sendFirst(); break;
      case 1: start(); break;
      case 2: commit(); break;
      default:
        if (NavStack* nav = NavStack::of(this)) nav->pop();
    }
  });
  l->addWidget(main_);
  resend_ = new QPushButton(this);
  resend_->setObjectName(QStringLiteral("emailResend"));
  resend_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(resend_, &QPushButton::clicked, this, [this] { resend(); });
  l->addWidget(resend_, 0, Qt::AlignHCenter);
  l->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { render(); });
  render();
}

namespace {

// The device's copies of the address follow the server's change: the session is
// refreshed, then the profile row (made when the device has none yet), the saved
// account and the offline roster. It needs nothing of the sheet, which may be closed
// during the waits, and its failures are ignored: the server has changed the address.
QCoro::Task<> followNewEmail(QPointer<ProviderContainer> container, QString email) {
  BackendClient* client = backendClient();
  if (client) {
    try {
      auto refresh = client->refreshSession();
      co_await refresh;
    } catch (const std::exception&) {
    }
  }
  // The user id is read after the refresh. The container is tested here because it may have been
  // destroyed during that wait, and no further wait lies between this test and its last use below.
  const auto uid = currentUserId();
  if (!uid || !container) co_return;
  try {
    AppDb& db = container->read(dbProvider);
    db.transaction([&] {
      // A device without a profile row gets one with just the id and email. An existing row has
      // only its email replaced, and its other columns keep their values.
      db.connection().run(QStringLiteral("INSERT INTO profiles (user_id, email) VALUES (?, ?) "
                                         "ON CONFLICT(user_id) DO UPDATE SET email = excluded.email"),
                          *uid, email);
    });
  } catch (const std::exception&) {
    // The row catches up with the server's address at the next pull.
  }
  // Each follow-up has its own try block, so a failed database write does not stop the saved
  // account or the roster from being updated.
  try {
    AccountSwitcher switcher(container->read(dbProvider), client);
    auto remember = switcher.rememberCurrent();
    co_await remember;
  } catch (const std::exception&) {
  }
  try {
    if (AccountStore* roster = AccountStore::loaded()) roster->setOffline(*uid, email);
  } catch (const std::exception&) {
  }
}

// A free function that takes its values by copy, so it can finish after the sheet is gone. If the
// server call throws, the exception leaves here before any local copy is touched and reaches
// running(), which turns it into the error line.
QCoro::Task<> commitNewEmail(QPointer<ProviderContainer> container, QString email, QString code) {
  if (!container) co_return;
  auto call = container->read(dangerServiceProvider).changeEmailCommit(email, code);
  co_await call;
  auto after = followNewEmail(container, email);
  co_await after;
}

}  // namespace

// Starts a server step and names the step to show when it succeeds. A call made while another is
// running is dropped, not queued, which covers the methods being called directly as well as
// through the disabled buttons.
void ChangeEmailSheet::run(std::function<QCoro::Task<>()> action, int next) {
  if (busy_) return;
  spawn(running(std::move(action), next), this, QStringLiteral("change email"));
}

// The action is taken by value so that this coroutine's frame keeps the closure alive. The lambdas
// passed in are coroutines themselves and read their captures from that closure after a wait, so a
// reference to a temporary would dangle.
QCoro::Task<> ChangeEmailSheet::running(std::function<QCoro::Task<>()> action, int next) {
  QPointer<ChangeEmailSheet> self(this);
  busy_ = true;
  // The old error is cleared before the call, so the line disappears while a new attempt is
  // running.
  error_.reset();
  render();
  // The failure is kept in a local first, because the sheet may have been destroyed during the
  // wait. Members are touched only after the check of self below.
  std::optional<QString> failure;
  try {
    auto task = action();
    co_await task;
  } catch (const DangerException& e) {
    failure = emailChangeMessage(e.error());
  } catch (const std::exception&) {
    failure = QStringLiteral("Something went wrong. Please try again.");
  }
  if (!self) co_return;
  // On failure step_ stays where it is, so the user can correct the input on the same page and try
  // again.
  if (failure) error_ = failure;
  else step_ = next;
  busy_ = false;
  render();
}

// Also serves as the resend of step 1: the target is step 1 in both cases, so a repeat leaves the
// page as it is. The lambda captures the container pointer and not the sheet.
void ChangeEmailSheet::sendFirst() {
  ProviderContainer* c = container_;
  run([c]() -> QCoro::Task<> {
        auto send = c->read(dangerServiceProvider).sendOtp(QStringLiteral("change_email"));
        co_await send;
      },
      1);
}

void ChangeEmailSheet::start() {
  const QString email = newEmail_->text().trimmed().toLower();
  const QString code = firstCode_->text().trimmed();
  if (code.size() != 6 || !email.contains(QLatin1Char('@'))) {
    error_ = kCheck;
    render();
    return;
  }
  ProviderContainer* c = container_;
  run([c, email, code]() -> QCoro::Task<> {
        auto call = c->read(dangerServiceProvider).changeEmailStart(email, code);
        co_await call;
      },
      2);
}

void ChangeEmailSheet::commit() {
  // The address is read again from the field of the previous page and normalised exactly as in
  // start(), so that both calls name the same address.
  const QString email = newEmail_->text().trimmed().toLower();
  const QString code = secondCode_->text().trimmed();
  if (code.size() != 6) {
    error_ = kCheck;
    render();
    return;
  }
  // A QPointer is used here, unlike in the earlier steps, because the work after the commit goes
  // on through several waits and must notice when the container is gone.
  QPointer<ProviderContainer> c(container_);
  run([c, email, code] { return commitNewEmail(c, email, code); }, 3);
}

// On step 2 this repeats the whole start() call with the first code and address still in their
// fields, and their checks run again. On other steps it does nothing, and render() hides the
// button there.
void ChangeEmailSheet::resend() {
  if (step_ == 1) sendFirst();
  else if (step_ == 2) start();
}

// Sets the texts, colours and states from the members each time, so it can be called at any moment
// and in any order. Methods that change step_, busy_ or error_ call it afterwards.
void ChangeEmailSheet::render() {
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  title_->setText(s[Txt::changeEmail]);
  intro_->setText(keyedText(*s, "changeEmailIntro",
                            "Your login email will change. All your data stays with your account. First we will send a code "
                            "to your current email."));
  findChild<QLabel*>(QStringLiteral("firstCodeLabel"))->setText(s[Txt::codeFromCurrentEmail]);
  findChild<QLabel*>(QStringLiteral("newEmailLabel"))->setText(s[Txt::newEmail]);
  findChild<QLabel*>(QStringLiteral("secondCodeLabel"))->setText(s[Txt::codeFromNewEmail]);
  shownEmail_->setText(newEmail_->text().trimmed());
  // A check-circle in the success colour beside the words.
  done_->setText(s[Txt::emailChanged]);
  doneMark_->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 24, t.good, devicePixelRatioF()));
  steps_->setCurrentIndex(step_);
  errorLine_->setVisible(error_.has_value());
  errorLine_->setText(error_.value_or(QString()));
  QPalette ep = errorLine_->palette();
  ep.setColor(QPalette::WindowText, t.bad);
  errorLine_->setPalette(ep);
  // Indexed by step_, one label for each of steps 0 to 3. A new step needs an entry here as well
  // as a page and a case in the click handler.
  static const Txt labels[] = {Txt::sendCode, Txt::nkNext, Txt::changeEmail, Txt::done};
  // While a call runs, a turning ring stands in for the label.
  main_->setText(busy_ ? QString() : s[labels[step_]]);
  main_->setEnabled(!busy_);
  showButtonRing(main_, busy_, Qt::white);
  resend_->setText(s[Txt::resendCode]);
  resend_->setVisible(step_ == 1 || step_ == 2);
  resend_->setEnabled(!busy_);
}

// Completes when the sheet's task does. The sheet is built later by the factory and keeps a plain
// pointer to the container, so the container must outlive it.
QCoro::Task<> showChangeEmailSheet(QWidget* context, ProviderContainer& container) {
  ProviderContainer* c = &container;
  SheetOptions o;
  o.showDragHandle = true;
  auto sheet = showAppSheet(context, [c] { return new ChangeEmailSheet(*c); }, o);
  co_await sheet;
}

}  // namespace qirvane
