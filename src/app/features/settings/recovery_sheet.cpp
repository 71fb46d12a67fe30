/*
 * Walks the user through three steps in one sheet: give an e-mail address, prove it with a code,
 * choose a backup PIN. step_ is the single source of truth for the position, and render() derives
 * the visible page, the dots and the optional buttons from it, so handlers change state first and
 * then call render(). sendCode() and verifyCode() are coroutines that share busy_, so one request
 * runs at a time, and they recheck the sheet after waiting. The address is stored as soon as its
 * code is accepted, and the PIN separately at the end, so leaving halfway keeps a confirmed
 * address. close() hands a closing text to openRecoverySheet().
 */
#include "features/settings/recovery_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/auth/auth_service.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/pin_pad.h"

namespace qirvane {

namespace {
// The muted colour is read once, when the label is made; render() does not refresh it.
QLabel* mutedLine(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}
// One step of the indicator: a 22 px circle, filled in the primary colour once reached,
// holding a white check for a step behind and the step's number otherwise, and the
// step's label beside it.
class StepDot : public QWidget {
 public:
  // The index counts from 0, while the circle shows index + 1.
  StepDot(QString label, int index, QWidget* parent) : QWidget(parent), label_(std::move(label)), index_(index) {
    setObjectName(QStringLiteral("stepDot") + label_);
  }
  void setStep(int step) {
    step_ = step;
    // A label turns from medium to bold when its step is reached, which can change its width, so
    // the layout has to ask for the size again.
    updateGeometry();
    update();
  }
  // Circle, gap and label: a label 30 px wide gives 58 by 22. The width is measured with the font
  // that paintEvent() draws with.
  QSize sizeHint() const override { return QSize(22 + 6 + QFontMetrics(labelFont()).horizontalAdvance(label_), 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    // With step_ at 1, dot 0 shows the check, dot 1 is filled and shows "2", and dot 2 is grey and
    // shows "3".
    const bool reached = index_ <= step_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a right-to-left layout the circle sits at the right edge and the label fills the space to
    // its left.
    const QRectF circle(rtl ? width() - 22 : 0, (height() - 22) / 2.0, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(reached ? t.primary : t.fill);
    p.drawEllipse(circle);
    if (index_ < step_) {
      const QPixmap check = IconRegistry::pixmap(QStringLiteral("round/check"), 14, Qt::white, devicePixelRatioF());
      p.drawPixmap(QPointF(circle.center().x() - 7, circle.center().y() - 7), check);
    } else {
      QFont nf = font();
      nf.setPixelSize(12);
      nf.setBold(true);
      p.setFont(nf);
      p.setPen(reached ? QColor(Qt::white) : t.muted);
      p.drawText(circle, Qt::AlignCenter, QString::number(index_ + 1));
    }
    p.setFont(labelFont());
    p.setPen(reached ? t.primary : t.muted);
    // The 28 is the circle's 22 plus the gap of 6, the same sum as in sizeHint().
    const QRectF text = rtl ? QRectF(0, 0, width() - 28, height()) : QRectF(28, 0, width() - 28, height());
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label_);
  }

 private:
  QFont labelFont() const {
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(index_ <= step_ ? QFont::Bold : QFont::Medium);
    return f;
  }
  QString label_;
  int index_;
  int step_ = 0;
};
}  // namespace

RecoverySheet::RecoverySheet(ProviderContainer& container, std::optional<db::Profile> profile, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("RecoverySheet"));
  // The profile is a snapshot from the moment of opening and is not watched. An empty current_
  // means that no address was stored, which keeps the "Keep current email" button hidden.
  current_ = profile && profile->recoveryEmail() ? *profile->recoveryEmail() : QString();
  pinWasSet_ = profile && profile->backupPinHash() && !profile->backupPinHash()->isEmpty();
  target_ = current_;
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(12);
  title_ = new QLabel(QStringLiteral("Set up recovery"), this);
  QFont tf = title_->font();
  tf.setPixelSize(16);
  tf.setWeight(QFont::Bold);
  title_->setFont(tf);
  l->addWidget(title_, 0, Qt::AlignHCenter);
  auto* dotsRow = new QHBoxLayout;
  dotsRow->addStretch(1);
  for (const char* label : {"Email", "Code", "PIN"}) {
    // The list's size before the append serves as the index, so the dots get 0, 1 and 2, matching
    // the values of step_.
    auto* d = new StepDot(QString::fromLatin1(label), int(dots_.size()), this);
    dots_ << d;
    dotsRow->addWidget(d);
    dotsRow->addSpacing(10);
  }
  dotsRow->addStretch(1);
  l->addLayout(dotsRow);
  // Pages must be added in step order, because render() uses step_ directly as the page index.
  steps_ = new QStackedLayout;
  l->addLayout(steps_);

  auto* s0 = new QWidget(this);
  auto* l0 = new QVBoxLayout(s0);
  l0->setContentsMargins(0, 0, 0, 0);
  l0->addWidget(mutedLine(QStringLiteral("We'll email a 6-digit code to confirm the address is yours."), s0));
  email_ = new QLineEdit(current_, s0);
  email_->setObjectName(QStringLiteral("recoveryEmail"));
  email_->setPlaceholderText(QStringLiteral("Email"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  // Typing decides whether "Keep current email" is offered, hence the render on each change. The
  // initial text is passed to the constructor above, before this connection; setting it afterwards
  // would run render() while the later pages' widgets do not exist yet.
  connect(email_, &QLineEdit::textChanged, this, [this] { render(); });
  l0->addWidget(email_);
  send_ = new QPushButton(QStringLiteral("Send code"), s0);
  send_->setObjectName(QStringLiteral("recoverySend"));
  connect(send_, &QPushButton::clicked, this, [this] { spawn(sendCode(), this, QStringLiteral("recovery code")); });
  l0->addWidget(send_);
  keepEmail_ = new QPushButton(QStringLiteral("Keep current email \u2014 go to PIN"), s0);
  keepEmail_->setObjectName(QStringLiteral("recoveryKeepEmail"));
  keepEmail_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(keepEmail_, &QPushButton::clicked, this, [this] { keepCurrentEmail(); });
  l0->addWidget(keepEmail_);
  l0->addStretch(1);
  steps_->addWidget(s0);

  auto* s1 = new QWidget(this);
  auto* l1 = new QVBoxLayout(s1);
  l1->setContentsMargins(0, 0, 0, 0);
  codeNote_ = mutedLine(QString(), s1);
  l1->addWidget(codeNote_);
  code_ = new QLineEdit(s1);
  code_->setObjectName(QStringLiteral("recoveryCode"));
  code_->setPlaceholderText(QStringLiteral("Code"));
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  l1->addWidget(code_);
  verify_ = new QPushButton(QStringLiteral("Verify code"), s1);
  verify_->setObjectName(QStringLiteral("recoveryVerify"));
  connect(verify_, &QPushButton::clicked, this, [this] { spawn(verifyCode(), this, QStringLiteral("recovery verify")); });
  l1->addWidget(verify_);
  auto* links = new QHBoxLayout;
  auto* resend = new QPushButton(QStringLiteral("Resend code"), s1);
  resend->setObjectName(QStringLiteral("recoveryResend"));
  resend->setProperty("qirvaneButton", QStringLiteral("text"));
  // Resending goes through sendCode() again, so it uses the address in the first page's box,
  // empties the code box and stays on this step.
  connect(resend, &QPushButton::clicked, this, [this] { spawn(sendCode(), this, QStringLiteral("recovery code")); });
  auto* change = new QPushButton(QStringLiteral("Change email"), s1);
  change->setObjectName(QStringLiteral("recoveryChangeEmail"));
  change->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(change, &QPushButton::clicked, this, [this] { changeEmail(); });
  links->addStretch(1);
  links->addWidget(resend);
  links->addWidget(change);
  links->addStretch(1);
  l1->addLayout(links);
  l1->addStretch(1);
  steps_->addWidget(s1);

  auto* s2 = new QWidget(this);
  auto* l2 = new QVBoxLayout(s2);
  l2->setContentsMargins(0, 0, 0, 0);
  pinTitle_ = new QLabel(s2);
  pinTitle_->setAlignment(Qt::AlignCenter);
  QFont pf = pinTitle_->font();
  pf.setPixelSize(14);
  pf.setWeight(QFont::Bold);
  pinTitle_->setFont(pf);
  l2->addWidget(pinTitle_);
  auto* note = mutedLine(QStringLiteral("4 digits \u2014 unlocks your account on any device if you forget your password."), s2);
  note->setAlignment(Qt::AlignCenter);
  l2->addWidget(note);
  pinDots_ = new QLabel(s2);
  pinDots_->setObjectName(QStringLiteral("recoveryPinDots"));
  QFont df = pinDots_->font();
  df.setPixelSize(28);
  df.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  pinDots_->setFont(df);
  pinDots_->setMinimumHeight(40);
  pinDots_->setAlignment(Qt::AlignCenter);
  l2->addWidget(pinDots_);
  pad_ = new PinPad(QString(), [this](const QString& v) { pinChanged(v); }, s2);
  l2->addWidget(pad_, 0, Qt::AlignHCenter);
  keepPin_ = new QPushButton(QStringLiteral("Keep current PIN"), s2);
  keepPin_->setObjectName(QStringLiteral("recoveryKeepPin"));
  keepPin_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(keepPin_, &QPushButton::clicked, this, [this] { keepCurrentPin(); });
  l2->addWidget(keepPin_, 0, Qt::AlignHCenter);
  steps_->addWidget(s2);
  // Must come last, since render() touches widgets from all three pages.
  render();
}

QString RecoverySheet::pinTitle() const { return pinTitle_->text(); }

void RecoverySheet::message(const QString& text) { showSnack(this, text); }

QCoro::Task<> RecoverySheet::sendCode() {
  QPointer<RecoverySheet> self(this);
  const QString email = email_->text().trimmed();
  // Only the "@" is checked here; whether the address really works is shown by the code arriving.
  if (!email.contains(QLatin1Char('@'))) {
    message(QStringLiteral("Enter a valid email address"));
    co_return;
  }
  // Tested and set with no suspension in between, so a second click during a request ends here.
  // Each path that finds the sheet still open resets the flag.
  if (busy_) co_return;
  busy_ = true;
  ProviderContainer* c = container_;
  try {
    auto run = runWithProgress<Payload>(
        this, [c, email]() { return c->read(authServiceProvider).sendVerifyEmail(email); }, QStringLiteral("Sending code"),
        true, QStringList{});
    co_await run;
  } catch (const std::exception& e) {
    if (self) {
      busy_ = false;
      const Strings& strings = *container_->read(stringsProvider);
      // A backend set up without a mail sender says so: the address cannot be proved here.
      const auto* flow = dynamic_cast<const AuthFlowException*>(&e);
      message(flow && flow->code() == QLatin1String("mail_unavailable")
                  ? keyedText(strings, "recoveryMailUnavailable",
                              "This setup cannot send email, so the address cannot be confirmed here. Keep your current "
                              "email, or try again later.")
                  : authErrorText(e, strings));
    }
    co_return;
  }
  if (!self) co_return;
  busy_ = false;
  message(QStringLiteral("Code sent to ") + email);
  // The address is taken from the copy made before the wait and only after a successful send, so
  // target_ names the address the code went to even if the box was edited meanwhile.
  target_ = email;
  code_->clear();
  step_ = 1;
  render();
}

QCoro::Task<> RecoverySheet::verifyCode() {
  QPointer<RecoverySheet> self(this);
  const QString code = code_->text().trimmed();
  // Only an empty code is refused locally; its length and digits are left to the backend.
  if (code.isEmpty()) {
    message(QStringLiteral("Enter the 6-digit code from the email"));
    co_return;
  }
  if (busy_) co_return;
  busy_ = true;
  // The container and the window are held separately from the sheet, because the work after the
  // wait goes on even when the sheet has closed.
  QPointer<ProviderContainer> c(container_);
  QPointer<QWidget> win(window());
  // Copied before the wait, so the address that was checked is also the one that gets stored.
  const QString target = target_;
  // The account the address is verified for, as the check starts.
  const std::optional<QString> uid = currentUserId();
  try {
    ProviderContainer* raw = c.data();
    auto run = runWithProgress<Payload>(
        this, [raw, code, target]() { return raw->read(authServiceProvider).checkVerifyEmail(code, target); },
        QStringLiteral("Verifying"), true, QStringList{});
    co_await run;
  } catch (const std::exception& e) {
    if (self) {
      busy_ = false;
      message(authErrorText(e, *container_->read(stringsProvider)));
    }
    co_return;
  }
  if (self) busy_ = false;
  // The backend took the address: it is stored here too, even when the sheet closed
  // while the backend answered, and the words show on the window then.
  QWidget* to = self ? static_cast<QWidget*>(self.data()) : win.data();
  // If the user signed out or switched accounts during the wait, the ids differ and nothing is
  // written; otherwise one account's address would land on another's row.
  if (!c || !uid || currentUserId() != uid) {
    if (to) showSnack(to, QStringLiteral("Something went wrong"));
    co_return;
  }
  ProfileUpdate u;
  u.recoveryEmail = target;
  // A refused write shows the error and keeps the code step, for another try.
  if (!runUserWrite(to, [&] { ProfileRepo(c->read(dbProvider)).updateProfile(*uid, u); }, QStringLiteral("recovery email")))
    co_return;
  // Follows the successful write, so the sync is requested once the new address is in the
  // database.
  requestSync(*c, to);
  const QString done = QStringLiteral("Recovery email verified and saved");
  if (!self) {
    if (win) showSnack(win, done);
    co_return;
  }
  message(done);
  step_ = 2;
  render();
}

void RecoverySheet::keepCurrentEmail() {
  // Drops an address that a code was sent to but that was not confirmed. Nothing is written,
  // because the stored address stays as it is.
  target_ = current_;
  step_ = 2;
  render();
}

void RecoverySheet::changeEmail() {
  // The box keeps its text, so the user can correct the address instead of typing it again.
  step_ = 0;
  render();
}

// Receives the pad's whole value, not a single digit. Entering 1234 fills first_ and asks for a
// repeat; a second 1234 saves, while 1243 shows the mismatch message and starts over with the
// first entry.
void RecoverySheet::pinChanged(const QString& value) {
  if (value.size() < 4) {
    typed_ = value;
    pad_->setValue(value);
    render();
    return;
  }
  const QString pin = value.left(4);
  // Both the shown dots and the pad are emptied at four digits, so the next entry starts from
  // nothing.
  typed_.clear();
  pad_->setValue(QString());
  if (confirming_ && pin == first_) {
    // A PIN that could not be saved keeps its first three digits: the user enters the
    // last one again.
    if (!savePin(pin)) {
      // first_ and confirming_ are left alone here, so entering the last digit again compares with
      // the same PIN and retries the save.
      typed_ = pin.left(3);
      pad_->setValue(typed_);
    }
  } else if (confirming_) {
    message(container_->read(stringsProvider)[Txt::pinsDoNotMatch]);
    confirming_ = false;
    first_.clear();
  } else {
    first_ = pin;
    confirming_ = true;
  }
  render();
}

bool RecoverySheet::savePin(const QString& pin) {
  const QString failed = QStringLiteral("Could not save the PIN \u2014 try again");
  const auto uid = currentUserId();
  // Without a signed-in user there is no row to write to, so this counts as a failed save and the
  // sheet stays open.
  if (!uid) {
    showSnack(this, failed, SnackOptions{.error = true});
    return false;
  }
  ProfileUpdate u;
  // Only the hash goes into the update; the PIN itself is not stored.
  u.backupPinHash = ProfileRepo::backupPinHash(pin);
  if (!runUserWrite(this, [&] { ProfileRepo(container_->read(dbProvider)).updateProfile(*uid, u); },
                    QStringLiteral("recovery pin"), failed))
    return false;
  requestSync(*container_, this);
  close(QStringLiteral("Recovery set up \u2014 email + PIN saved"));
  return true;
}

// Ends the flow without a write; render() offers this only when a PIN hash existed at opening and
// the first entry is being made.
void RecoverySheet::keepCurrentPin() { close(QStringLiteral("Kept your current PIN \u2014 recovery is set")); }

void RecoverySheet::close(const QString& text) {
  // The text becomes the result that openRecoverySheet() waits for. A sheet shown outside a
  // navigation stack has nothing to pop, so the text is left in a property instead.
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(text));
  else setProperty("closedWith", text);
}

void RecoverySheet::render() {
  // The cast relies on the constructor putting only StepDot widgets into dots_.
  for (QWidget* d : dots_) static_cast<StepDot*>(d)->setStep(step_);
  steps_->setCurrentIndex(step_);
  // Offered only while the box still holds the stored address, so a newly typed one cannot skip
  // its code.
  keepEmail_->setVisible(!current_.isEmpty() && email_->text().trimmed() == current_);
  codeNote_->setText(QStringLiteral("We sent a 6-digit code to ") + target_ + QStringLiteral(".\nNot there? Check your spam folder too."));
  pinTitle_->setText(confirming_ ? container_->read(stringsProvider)[Txt::confirmPin] : QStringLiteral("Backup PIN"));
  // One bullet for each digit typed, so "12" shows two and the digits themselves stay hidden.
  pinDots_->setText(QString(typed_.size(), QChar(0x2022)));
  keepPin_->setVisible(pinWasSet_ && !confirming_);
}

QCoro::Task<QString> openRecoverySheet(QWidget* context, ProviderContainer& container, std::optional<db::Profile> profile) {
  ProviderContainer* c = &container;
  SheetOptions o;
  o.showDragHandle = true;
  // The builder captures the profile by value and the container by pointer, so it does not refer
  // to this function's parameters.
  auto sheet = showAppSheet(context, [c, profile] { return new RecoverySheet(*c, profile); }, o);
  const NavResult r = co_await sheet;
  // An empty string means that the sheet was dismissed; a finished flow returns its closing text.
  // An address verified before the dismissal is still stored.
  if (r.cancelled || !r.value) co_return QString();
  co_return r.value->toString();
}

}  // namespace qirvane
