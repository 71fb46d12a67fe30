/*
 * Turns four digits from the pad, or a yes from the platform's prompt, into an unlock of the
 * container's locked state; nothing here closes the screen itself. Pad changes arrive in check(),
 * which asks the lock service about a running wait, verifies the PIN and records the result.
 * Changes of state_ are followed by scheduleRender(), and render() redraws texts, dots and colours
 * from it.
 */
#include "features/lock/lock_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"

namespace qirvane {

namespace {
// Holds guarded pointers because the screen or the container may be gone by the time the prompt
// answers; a late yes then unlocks nothing.
QCoro::Task<> runBiometric(QPointer<LockScreen> screen, QPointer<ProviderContainer> container) {
  if (!container) co_return;
  LockService& lock = container->read(lockServiceProvider);
  if (!lock.biometricEnabled()) co_return;
  auto prompt = lock.tryBiometric();
  const bool ok = co_await prompt;
  if (ok && screen && container) container->read(lockedProvider).unlock();
}
}  // namespace

LockScreen::LockScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("LockScreen"));
  setAutoFillBackground(true);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  title_ = new AutoText(this);
  title_->setObjectName(QStringLiteral("lockTitle"));
  dots_ = new PinDots(this);
  pad_ = new PinPad(QString(), [this](const QString& v) { check(v); }, this);
  modeButton_ = new QPushButton(this);
  modeButton_->setObjectName(QStringLiteral("lockModeButton"));
  modeButton_->setProperty("qirvaneButton", QStringLiteral("text"));
  bioButton_ = new QPushButton(this);
  bioButton_->setObjectName(QStringLiteral("lockBiometricButton"));
  bioButton_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(modeButton_, &QPushButton::clicked, this, &LockScreen::flipMode);
  connect(bioButton_, &QPushButton::clicked, this, &LockScreen::tryBiometric);

  auto* column = new QVBoxLayout;
  column->setSpacing(16);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  column->addWidget(title_, 0, Qt::AlignHCenter);
  column->addWidget(dots_, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(pad_, 0, Qt::AlignHCenter);
  column->addWidget(modeButton_, 0, Qt::AlignHCenter);
  column->addWidget(bioButton_, 0, Qt::AlignHCenter);
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  outer->addLayout(column);
  outer->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Focus given to the screen goes on to the pad.
  setFocusProxy(pad_);
  scheduleRender();
}

void LockScreen::showEvent(QShowEvent* e) {
  Screen::showEvent(e);
  pad_->setFocus();
  // The prompt opens by itself on the first show alone; after that the user asks for it with the
  // button.
  if (biometricTried_) return;
  biometricTried_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, [this] { tryBiometric(); });
}

void LockScreen::tryBiometric() { spawn(runBiometric(QPointer<LockScreen>(this), container_), this, QStringLiteral("lock biometric")); }

void LockScreen::flipMode() {
  // Characters typed for one PIN must not count towards the four of the other, so the entry and
  // the pad are emptied with the switch.
  state_.backupMode = !state_.backupMode;
  state_.entered.clear();
  pad_->setValue(QString());
  scheduleRender();
}

void LockScreen::message(const QString& text) {
  lastMessage_ = text;
  showSnack(this, text, SnackOptions{std::nullopt, true, {}});
}

void LockScreen::check(const QString& value) {
  if (!container_) return;
  // A short value just moves the dots: "12" is kept as entered and shows two.
  if (value.size() < 4) {
    state_.entered = value;
    scheduleRender();
    return;
  }
  LockService& lock = container_->read(lockServiceProvider);
  const AppStrings& s = container_->read(stringsProvider);
  state_.entered.clear();
  pad_->setValue(QString());
  scheduleRender();
  // A try during a wait ends here, neither verified nor counted as a failure.
  if (const auto until = lock.waitUntilMs()) {
    // Rounded down plus one, so the last moments never read 0: 4200 ms left gives 5, 300 ms gives
    // 1.
    const qint64 seconds = (*until - Clock::current().nowMs()) / 1000 + 1;
    message(s[Txt::wrongPin] + QStringLiteral(" — wait ") + QString::number(seconds) + QStringLiteral("s"));
    return;
  }
  // Extra characters are dropped: "12345" is tried as "1234".
  const QString pin = value.left(4);
  // The backup PIN belongs to an account, so the user's id goes with it.
  const bool right = state_.backupMode ? lock.verifyBackupPin(pin, currentUserId().value_or(QString()))
                                       : lock.verifyPin(pin);
  if (right) {
    // Recorded before unlock(), since whoever follows the locked state may react to it at once.
    lock.recordSuccess();
    container_->read(lockedProvider).unlock();
    return;
  }
  lock.recordFailure();
  message(s[Txt::wrongPin]);
}

void LockScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 48, t.primary, devicePixelRatioF()));
  AutoTextContent title;
  title.text = state_.backupMode ? s[Txt::useBackupPin] : s[Txt::enterPin];
  QFont f = font();
  f.setPixelSize(22);
  f.setWeight(QFont::Bold);
  title.style.font = f;
  title.style.color = t.ink;
  title.align = Qt::AlignHCenter;
  title_->setContent(title);
  dots_->setCount(int(state_.entered.size()));
  // The button names the mode it leads to, the title the mode in force.
  modeButton_->setText(state_.backupMode ? s[Txt::enterPin] : s[Txt::useBackupPin]);
  bioButton_->setText(s[Txt::useFingerprint]);
}

}  // namespace qirvane
