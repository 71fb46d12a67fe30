/*
 * Runs the authenticator-code step from both sides: one screen turns it on and off, the other asks
 * for a code to finish signing in. The screens' slots check their guards, set flags and spawn a
 * coroutine from TwoFactorSteps; the coroutine talks to the backend, writes the outcome into the
 * screen's state and schedules a render. Turning on goes from an enrolment to a confirmed code and
 * a reload, turning off from a dialog to a checked code, a removal and a reload. A challenge has
 * to come before each code check, since the check needs the challenge's id.
 */
#include "features/signin/two_factor_screens.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <qcoro/qcorosignal.h>

#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/qr_code.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

namespace {

// The fill is switched on so that the Window colour render() puts in the palette is painted behind
// the card's contents.
QFrame* card(QWidget* parent, const QString& name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::StyledPanel);
  f->setAutoFillBackground(true);
  return f;
}

// Both type and status must match, and the first match in list order wins: given an unverified
// totp factor followed by a verified one, the second is returned.
std::optional<MfaFactor> firstVerifiedTotp(const QList<MfaFactor>& factors) {
  for (const MfaFactor& f : factors)
    if (f.factorType == QLatin1String("totp") && f.status == QLatin1String("verified")) return f;
  return std::nullopt;
}

}  // namespace

// The awaiting steps; each checks its screen after every wait.
struct TwoFactorSteps {
  // Lowers the loading flag but never raises it, so the caller raises it first. The flag drops
  // after a failed listing or without a client too, so the ring can't turn for ever. The busy flag
  // and any pending enrolment are left as they are.
  static QCoro::Task<> load(QPointer<TwoFactorScreen> screen) {
    BackendClient* client = backendClient();
    std::optional<MfaFactor> verified;
    if (client) {
      try {
        auto listing = client->mfaListFactors();
        const QList<MfaFactor> factors = co_await listing;
        // Enrolments started and never confirmed go first.
        for (const MfaFactor& f : factors) {
          if (f.status != QLatin1String("unverified")) continue;
          // Each removal has its own catch, so one that fails neither stops the remaining ones nor
          // reaches the outer catch, which would throw away the verified factor.
          try {
            auto drop = client->mfaUnenroll(f.id);
            co_await drop;
          } catch (const std::exception&) {
          }
        }
        // The list read before the removals is still good here: only unverified entries were
        // dropped, and the search skips those. With A unverified and B verified, A is removed and
        // B is kept.
        verified = firstVerifiedTotp(factors);
      } catch (const std::exception&) {
        verified.reset();
      }
    }
    // The pointer turns null when the screen is destroyed during a wait. The backend work done by
    // then stands; only the screen update is skipped.
    if (!screen) co_return;
    screen->state_.verified = verified;
    screen->state_.loading = false;
    screen->scheduleRender();
  }

  // Expects the caller to have raised busy. On success the enrolment goes into pending, which
  // makes render() open the card with the QR code and the code field.
  static QCoro::Task<> startEnroll(QPointer<TwoFactorScreen> screen) {
    BackendClient* client = backendClient();
    bool failed = !client;
    std::optional<MfaEnrollment> enrollment;
    if (client) {
      try {
        auto task = client->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Authenticator"));
        enrollment = co_await task;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    if (!screen) co_return;
    // Lowered before the outcome is looked at, so both paths free the buttons. After a failure
    // pending stays empty, and "Turn on" can be pressed again.
    screen->state_.busy = false;
    if (failed) screen->snack(screen->s()[Txt::couldNotStartSetup]);
    else screen->state_.pending = enrollment;
    screen->scheduleRender();
  }

  // The id and code are taken by value, so the coroutine keeps its own copies across the waits
  // even if the screen's state changes. A missing client counts as a failure.
  static QCoro::Task<> confirmEnroll(QPointer<TwoFactorScreen> screen, QString factorId, QString code) {
    BackendClient* client = backendClient();
    bool failed = !client;
    if (client) {
      try {
        auto challenge = client->mfaChallenge(factorId);
        const QString challengeId = co_await challenge;
        auto verify = client->mfaVerify(factorId, challengeId, code);
        co_await verify;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    if (!screen) co_return;
    screen->state_.busy = false;
    // Pending is kept as well, so the same QR code and key stay on show and the next attempt asks
    // for a new challenge against the same factor.
    if (failed) {
      // The code stays for the user to correct.
      screen->snack(screen->s()[Txt::wrongCodeDash]);
      screen->scheduleRender();
      co_return;
    }
    screen->code_->clear();
    screen->snack(screen->s()[Txt::twoStepNowOn], false);
    // Has to be cleared before the reload ends, or the enrolment card would come back beside the
    // "on" status once loading is over.
    screen->state_.pending.reset();
    // Raised by hand because the step awaited below only lowers it. Both cards stay hidden until
    // the fresh factor list has arrived.
    screen->state_.loading = true;
    screen->scheduleRender();
    auto reload = load(screen);
    co_await reload;
  }

  // The code is verified before the factor is removed. A rejected code throws, which skips the
  // removal, so the second step stays on.
  static QCoro::Task<> disable(QPointer<TwoFactorScreen> screen, QString factorId, QString code) {
    BackendClient* client = backendClient();
    bool failed = !client;
    if (client) {
      try {
        auto challenge = client->mfaChallenge(factorId);
        const QString challengeId = co_await challenge;
        auto verify = client->mfaVerify(factorId, challengeId, code);
        co_await verify;
        auto drop = client->mfaUnenroll(factorId);
        co_await drop;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    if (!screen) co_return;
    screen->state_.busy = false;
    if (failed) {
      screen->snack(screen->s()[Txt::wrongCodeNothingChanged]);
      screen->scheduleRender();
      co_return;
    }
    screen->snack(screen->s()[Txt::twoStepNowOff], false);
    screen->state_.loading = true;
    screen->scheduleRender();
    auto reload = load(screen);
    co_await reload;
  }

  // The turn-off question: a dialog with a six-digit field; none unless six characters.
  static QCoro::Task<std::optional<QString>> askCode(QPointer<TwoFactorScreen> screen) {
    if (!screen) co_return std::nullopt;
    // A set override replaces the dialog entirely, and its answer is returned as it is, without
    // the six-character check below.
    if (TwoFactorScreen::askCodeOverride()) co_return TwoFactorScreen::askCodeOverride()(screen);
    const Strings& t = screen->s();
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(QStringLiteral("twoFactorAskCode"));
    // The dialog deletes itself on closing, and its parent takes it along if the screen goes
    // first. Neither it nor its field may be touched after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t[Txt::turnOffTwoStepTitle]);
    auto* l = new QVBoxLayout(dialog);
    auto* title = new QLabel(t[Txt::turnOffTwoStepTitle], dialog);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    auto* body = new QLabel(t[Txt::turnOffTwoStepBody], dialog);
    body->setWordWrap(true);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("twoFactorAskCodeField"));
    makeCodeField(field);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(t[Txt::cancel], dialog);
    cancel->setProperty("qirvaneButton", QStringLiteral("text"));
    auto* ok = new QPushButton(t[Txt::confirm], dialog);
    ok->setObjectName(QStringLiteral("twoFactorAskCodeConfirm"));
    ok->setDefault(true);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    l->addWidget(title);
    l->addWidget(body);
    l->addWidget(field);
    l->addLayout(row);
    // Stays empty unless Confirm is clicked, so Cancel, Escape and a dialog destroyed with its
    // screen all end in the "none" answer. The click handler writes to it by reference while the
    // coroutine is suspended below.
    QString answer;
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, &answer] {
      // Read before accept(), which closes the dialog and so sets off its deletion together with
      // the field.
      answer = field->text().trimmed();
      dialog->accept();
    });
    // Ends when the dialog closes or goes away with the screen, whichever comes first.
    auto watcher = std::make_unique<DialogClosed>(dialog);
    field->setFocus();
    // open() returns at once instead of blocking, so the coroutine has to wait for the watcher's
    // signal to learn that the dialog has ended.
    dialog->open();
    auto closed = qCoro(watcher.get(), &DialogClosed::closed);
    co_await closed;
    // Only the length counts here: " 123456 " was trimmed to six characters and passes, while
    // "12345" and "123 456" (seven characters) give none.
    if (answer.size() != 6) co_return std::nullopt;
    co_return answer;
  }

  // Busy is raised only once a code is in hand, so cancelling the dialog leaves the screen as it
  // was.
  static QCoro::Task<> askAndDisable(QPointer<TwoFactorScreen> screen) {
    if (!screen || !screen->state_.verified) co_return;
    auto asking = askCode(screen);
    const std::optional<QString> code = co_await asking;
    // The dialog may have been open for a long time, so the screen, the factor and the busy flag
    // are all checked again before anything is sent.
    if (!code || !screen || !screen->state_.verified || screen->state_.busy) co_return;
    screen->state_.busy = true;
    screen->scheduleRender();
    // The id is handed over as a copy, because the reload at the end of disable() replaces the
    // verified factor it was read from.
    auto task = disable(screen, screen->state_.verified->id, *code);
    co_await task;
  }

  // Looks the factor up afresh, since this screen keeps no factor of its own, then runs the
  // challenge and the check against it.
  static QCoro::Task<> verifyMfa(QPointer<MfaVerifyScreen> screen, QString code) {
    BackendClient* client = backendClient();
    bool failed = !client;
    bool none = false;
    if (client) {
      try {
        auto listing = client->mfaListFactors();
        const QList<MfaFactor> factors = co_await listing;
        const auto factor = firstVerifiedTotp(factors);
        if (!factor) {
          none = true;
        } else {
          auto challenge = client->mfaChallenge(factor->id);
          const QString challengeId = co_await challenge;
          auto verify = client->mfaVerify(factor->id, challengeId, code);
          co_await verify;
        }
      } catch (const std::exception&) {
        failed = true;
      }
    }
    if (!screen) co_return;
    // Lowered before the outcome is looked at, so that after a rejected code the next verify()
    // isn't turned away by its busy check.
    screen->busy_ = false;
    if (failed) {
      screen->error_ = screen->s()[Txt::wrongCodeDash];
      screen->scheduleRender();
      co_return;
    }
    Q_UNUSED(none);  // with no verified factor left there is nothing to pass
    // The splash decides where to go next. It asks again whether the session needs a second factor
    // and leads back to this screen if it still does.
    SigninPage::go(QStringLiteral("/splash"));
  }

  // The login page opens even without a client or after a failed call, so the user isn't held on
  // this screen.
  static QCoro::Task<> signOut(QPointer<MfaVerifyScreen> screen) {
    if (BackendClient* client = backendClient()) {
      try {
        auto task = client->signOut();
        co_await task;
      } catch (const std::exception&) {
      }
    }
    if (!screen) co_return;
    SigninPage::go(QStringLiteral("/login"));
  }

  // The key is a copy, so clearing the pending enrolment during the wait doesn't affect it. A
  // failed copy ends without a message, and the success message is shown only if the screen is
  // still there.
  static QCoro::Task<> copyKey(QPointer<TwoFactorScreen> screen, QString key) {
    Clipboard clipboard;
    try {
      auto task = clipboard.setText(key);
      co_await task;
    } catch (const std::exception&) {
      co_return;
    }
    if (screen) screen->snack(screen->s()[Txt::setupKeyCopied], false);
  }

  // Purely a notice: the dialog's answer is awaited but not used.
  static QCoro::Task<> lostPhone(QPointer<MfaVerifyScreen> screen) {
    if (!screen) co_return;
    const Strings& t = screen->s();
    auto ask = confirmDialog(screen, t[Txt::lostPhoneBody], t[Txt::lostPhoneTitle], t[Txt::ok], QString());
    co_await ask;
  }
};

// A QDialog reports through two signals, finished on closing and destroyed on deletion; other
// widgets report only their destruction. A dialog that deletes itself on closing fires both, which
// send() reduces to one.
DialogClosed::DialogClosed(QWidget* dialog) {
  if (auto* d = qobject_cast<QDialog*>(dialog)) connect(d, &QDialog::finished, this, &DialogClosed::send);
  connect(dialog, &QObject::destroyed, this, &DialogClosed::send);
}

void DialogClosed::send() {
  if (sent_) return;
  // Set before the signal goes out, because a receiver may lead back here or end this object's
  // life. No member is touched after the emit.
  sent_ = true;
  emit closed();
}

// ---- two-factor set-up ----

std::function<std::optional<QString>(QWidget*)>& TwoFactorScreen::askCodeOverride() {
  // One function shared by every TwoFactorScreen. It starts empty, which means the real dialog is
  // used, and one that is assigned stays in force until it is replaced or cleared.
  static std::function<std::optional<QString>(QWidget*)> fn;
  return fn;
}

// Builds both cards once; render() later only shows, hides and fills them, so no widget is created
// or destroyed as the state changes.
TwoFactorScreen::TwoFactorScreen(ProviderContainer& container, QWidget* parent) : SigninPage(container, 720, true, parent) {
  setObjectName(QStringLiteral("TwoFactorScreen"));
  spinner_ = addLoadingRing(QStringLiteral("twoFactorLoading"), 40, 40);
  status_ = card(body(), QStringLiteral("twoFactorStatus"));
  auto* sl = new QVBoxLayout(status_);
  sl->setContentsMargins(20, 20, 20, 20);
  sl->setSpacing(10);
  statusTitle_ = addText(QStringLiteral("twoFactorStatusTitle"), status_);
  statusBody_ = addText(QStringLiteral("twoFactorStatusBody"), status_);
  turnOn_ = addButton(QStringLiteral("twoFactorTurnOn"), QStringLiteral("filled"), status_);
  connect(turnOn_, &QPushButton::clicked, this, &TwoFactorScreen::startEnroll);
  turnOff_ = addButton(QStringLiteral("twoFactorTurnOff"), QStringLiteral("outlined"), status_);
  connect(turnOff_, &QPushButton::clicked, this, &TwoFactorScreen::disable);
  statusNote_ = addText(QStringLiteral("twoFactorNote"), status_);
  statusIcon_ = new QLabel(status_);
  statusIcon_->setObjectName(QStringLiteral("twoFactorStatusIcon"));
  statusIcon_->setFixedSize(28, 28);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(statusIcon_, 0, Qt::AlignVCenter);
  titleRow->addWidget(statusTitle_, 1);
  sl->addLayout(titleRow);
  sl->addWidget(statusBody_);
  sl->addWidget(turnOn_, 0, Qt::AlignLeft);
  sl->addWidget(turnOff_, 0, Qt::AlignLeft);
  sl->addWidget(statusNote_);

  enroll_ = card(body(), QStringLiteral("twoFactorEnroll"));
  auto* el = new QVBoxLayout(enroll_);
  el->setContentsMargins(20, 20, 20, 20);
  el->setSpacing(10);
  step1_ = addText(QStringLiteral("twoFactorStep1"), enroll_);
  qr_ = new QLabel(enroll_);
  qr_->setObjectName(QStringLiteral("twoFactorQr"));
  qr_->setFixedSize(206, 206);
  qr_->setAlignment(Qt::AlignCenter);
  // White in every theme, because the QR code is drawn in black and would be hard to scan on a
  // dark card.
  qr_->setStyleSheet(QStringLiteral("background: white;"));
  copyKey_ = addButton(QStringLiteral("twoFactorCopyKey"), QStringLiteral("text"), enroll_);
  // The label's width is left out of the layout's sums, so a long translation can't force the
  // column wider. The minimum below keeps the button from shrinking away.
  copyKey_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  copyKey_->setMinimumWidth(120);
  copyKey_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/content_copy"), 18, sky().primary, devicePixelRatioF())));
  connect(copyKey_, &QPushButton::clicked, this, [this] {
    if (state_.pending && !state_.pending->secret.isEmpty())
      spawn(TwoFactorSteps::copyKey(QPointer<TwoFactorScreen>(this), state_.pending->secret), this, QStringLiteral("copy setup key"));
  });
  keyNote_ = addText(QStringLiteral("twoFactorKeyNote"), enroll_);
  step2_ = addText(QStringLiteral("twoFactorStep2"), enroll_);
  code_ = new QLineEdit(enroll_);
  code_->setObjectName(QStringLiteral("twoFactorCode"));
  makeCodeField(code_, true);
  code_->setMaximumWidth(260);
  // Enter and the button lead to the same slot, whose guards ignore a code that is too short and a
  // second call while the first is running.
  connect(code_, &QLineEdit::returnPressed, this, &TwoFactorScreen::confirmEnroll);
  confirm_ = addButton(QStringLiteral("twoFactorConfirm"), QStringLiteral("filled"), enroll_);
  connect(confirm_, &QPushButton::clicked, this, &TwoFactorScreen::confirmEnroll);
  el->addWidget(step1_);
  el->addWidget(qr_, 0, Qt::AlignLeft);
  el->addWidget(copyKey_);
  el->addWidget(keyNote_);
  el->addWidget(step2_);
  el->addWidget(code_, 0, Qt::AlignLeft);
  el->addWidget(confirm_, 0, Qt::AlignLeft);

  column()->addWidget(spinner_);
  column()->addWidget(status_);
  column()->addWidget(enroll_);
  column()->addStretch(1);
  // Comes last because a QCoro task starts running as soon as it is called. Every widget pointer
  // that render() uses has been set by now.
  load();
  scheduleRender();
}

void TwoFactorScreen::load() {
  // Raised before the task is created: without a client the step runs to its end at once, and
  // raising the flag afterwards would leave the ring turning.
  state_.loading = true;
  scheduleRender();
  spawn(TwoFactorSteps::load(QPointer<TwoFactorScreen>(this)), this, QStringLiteral("two-factor load"));
}

void TwoFactorScreen::startEnroll() {
  // A pending enrolment blocks a new one, so repeated clicks can't leave several unconfirmed
  // factors at the backend.
  if (state_.busy || state_.pending) return;
  state_.busy = true;
  scheduleRender();
  spawn(TwoFactorSteps::startEnroll(QPointer<TwoFactorScreen>(this)), this, QStringLiteral("two-factor enrol"));
}

void TwoFactorScreen::confirmEnroll() {
  const QString code = code_->text().trimmed();
  // Pending is tested before its id is read below. A code of the wrong length is ignored without a
  // message, and the text stays in the field.
  if (code.size() != 6 || !state_.pending || state_.busy) return;
  state_.busy = true;
  scheduleRender();
  spawn(TwoFactorSteps::confirmEnroll(QPointer<TwoFactorScreen>(this), state_.pending->id, code), this,
        QStringLiteral("two-factor confirm"));
}

void TwoFactorScreen::disable() {
  // This only opens the question; askAndDisable() raises busy after the code has been given.
  if (!state_.verified || state_.busy) return;
  spawn(TwoFactorSteps::askAndDisable(QPointer<TwoFactorScreen>(this)), this, QStringLiteral("two-factor off"));
}

// Draws everything from state_ and changes none of it, so it can run any number of times. While
// loading only the ring shows, afterwards the status card, joined by the enrolment card while an
// enrolment is pending.
void TwoFactorScreen::render() {
  renderPage();
  const Strings& t = s();
  const SkyTokens& k = sky();
  setTitle(t[Txt::twoStepTitle]);
  spinner_->setVisible(state_.loading);
  status_->setVisible(!state_.loading);
  enroll_->setVisible(!state_.loading && state_.pending.has_value());
  // Set again on each render, so the cards follow a change of theme.
  for (QFrame* f : {status_, enroll_}) {
    QPalette p = f->palette();
    p.setColor(QPalette::Window, k.card);
    f->setPalette(p);
  }
  const bool on = state_.verified.has_value();
  // A verified-user mark while on, a shield while off.
  const QString mark = on ? QStringLiteral("outlined/verified_user") : QStringLiteral("outlined/shield");
  statusIcon_->setPixmap(IconRegistry::pixmap(mark, 28, on ? k.good : k.primary, devicePixelRatioF()));
  statusIcon_->setProperty("icon", mark);
  setText(statusTitle_, on ? t[Txt::twoStepIsOnTitle] : t[Txt::twoStepIsOffTitle], 18, true);
  setText(statusBody_, on ? t[Txt::twoStepOnBody] : t[Txt::twoStepOffBody], 14, false, true);
  turnOn_->setVisible(!on);
  turnOn_->setText(t[Txt::turnOn]);
  turnOn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code"), 20, k.onBrand, devicePixelRatioF())));
  // Disabled while an enrolment is pending too, matching the guard in startEnroll(): the next
  // action is then the confirm button on the other card.
  turnOn_->setEnabled(!state_.busy && !state_.pending);
  turnOff_->setVisible(on);
  turnOff_->setText(t[Txt::turnOff]);
  turnOff_->setEnabled(!state_.busy);
  statusNote_->setVisible(!on);
  setText(statusNote_, t[Txt::twoStepImportant], 12, false, true);
  // The texts are filled only when there is an enrolment to read. Otherwise the card is hidden, so
  // what it last held doesn't matter.
  if (state_.pending) {
    setText(step1_, t[Txt::enrollStep1], 14, true);
    qr_->setPixmap(QPixmap::fromImage(qrImage(state_.pending->uri, 190, Qt::black)));
    // Without a key to type by hand, the QR code is the only way in, and the copy button and its
    // note are both hidden.
    const bool hasKey = !state_.pending->secret.isEmpty();
    copyKey_->setVisible(hasKey);
    keyNote_->setVisible(hasKey);
    copyKey_->setText(t[Txt::copySetupKey]);
    setText(keyNote_, t[Txt::setupKeyNote], 12, false, true);
    setText(step2_, t[Txt::enrollStep2], 14, true);
    setBusyButton(confirm_, t[Txt::confirmTurnOn], state_.busy);
  }
}

// ---- the second step at sign-in ----

MfaVerifyScreen::MfaVerifyScreen(ProviderContainer& container, QWidget* parent) : SigninPage(container, 720, false, parent) {
  setObjectName(QStringLiteral("MfaVerifyScreen"));
  auto* icon = new QLabel(body());
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/verified_user"), 56, sky().primary, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  title_ = addText(QStringLiteral("mfaTitle"));
  body_ = addText(QStringLiteral("mfaBody"));
  code_ = new QLineEdit(body());
  code_->setObjectName(QStringLiteral("mfaCode"));
  makeCodeField(code_, true);
  code_->setMaximumWidth(280);
  // Enter and the button share verify(), where the busy check drops a second call while a code is
  // being checked.
  connect(code_, &QLineEdit::returnPressed, this, &MfaVerifyScreen::verify);
  errorText_ = addText(QStringLiteral("mfaError"));
  verify_ = addButton(QStringLiteral("mfaVerify"), QStringLiteral("filled"));
  verify_->setDefault(true);
  verify_->setMinimumWidth(280);
  connect(verify_, &QPushButton::clicked, this, &MfaVerifyScreen::verify);
  lost_ = addButton(QStringLiteral("mfaLostPhone"), QStringLiteral("text"));
  connect(lost_, &QPushButton::clicked, this, &MfaVerifyScreen::showLostPhone);
  signOut_ = addButton(QStringLiteral("mfaSignOut"), QStringLiteral("text"));
  connect(signOut_, &QPushButton::clicked, this, &MfaVerifyScreen::signOut);
  column()->addSpacing(40);
  column()->addWidget(icon);
  column()->addWidget(title_);
  column()->addWidget(body_);
  column()->addWidget(code_, 0, Qt::AlignHCenter);
  column()->addWidget(errorText_);
  column()->addWidget(verify_, 0, Qt::AlignHCenter);
  column()->addStretch(1);
  column()->addWidget(lost_, 0, Qt::AlignHCenter);
  column()->addWidget(signOut_, 0, Qt::AlignHCenter);
  code_->setFocus();
  scheduleRender();
}

void MfaVerifyScreen::verify() {
  const QString code = code_->text().trimmed();
  if (code.size() != 6 || busy_) return;
  busy_ = true;
  // The old message goes before the new attempt starts, so it can't be mistaken for the new
  // result.
  error_.reset();
  scheduleRender();
  spawn(TwoFactorSteps::verifyMfa(QPointer<MfaVerifyScreen>(this), code), this, QStringLiteral("second step"));
}

void MfaVerifyScreen::signOut() { spawn(TwoFactorSteps::signOut(QPointer<MfaVerifyScreen>(this)), this, QStringLiteral("sign out")); }

void MfaVerifyScreen::showLostPhone() {
  spawn(TwoFactorSteps::lostPhone(QPointer<MfaVerifyScreen>(this)), this, QStringLiteral("lost phone"));
}

void MfaVerifyScreen::render() {
  renderPage();
  const Strings& t = s();
  setText(title_, t[Txt::enterYour6DigitCode], 22, true, false, Qt::AlignHCenter);
  setText(body_, t[Txt::mfaVerifyBody], 14, false, true, Qt::AlignHCenter);
  // The label is hidden when there is no error, so its old content can stay in place until the
  // next one replaces it.
  errorText_->setVisible(error_.has_value());
  if (error_) {
    AutoTextContent c;
    c.text = *error_;
    QFont f = font();
    f.setPixelSize(13);
    c.style.font = f;
    c.style.color = sky().bad;
    c.align = Qt::AlignHCenter;
    errorText_->setContent(c);
  }
  setBusyButton(verify_, t[Txt::verify], busy_);
  lost_->setText(t[Txt::lostAuthenticatorPhone]);
  signOut_->setText(t[Txt::signOutUseAnother]);
}

}  // namespace qirvane
