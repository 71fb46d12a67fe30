/*
 * Keeps the hide-balances flag and guards the way back to showing the figures. The notifier
 * mirrors one setting of the database in memory. Hiding through toggleBalancesHidden needs no
 * check, while showing first awaits confirmReveal, which tries the biometric prompt and then falls
 * back to the PIN sheet. The sheet reports success by popping itself with true, and any other way
 * of closing counts as a refusal. Both coroutines can outlive the screen that started them, so
 * they hold QPointers and test them again after an await.
 */
#include "features/common/account/reveal_gate.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"

namespace qirvane {

namespace {
const QString kKey = QStringLiteral("balances_hidden");
}

BalancesHiddenNotifier::BalancesHiddenNotifier(AppDb& db) : db_(&db) {
  // Calls the base class's set, so loading the flag does not write it back to the database.
  // Anything other than "1" counts as shown.
  ValueNotifier::set(db.getSetting(kKey) == QStringLiteral("1"));
}

void BalancesHiddenNotifier::set(bool hidden) {
  if (hidden) {
    // Hidden at once, and hidden it stays for this run when the choice cannot be kept:
    // a refused write never puts the figures back on screen.
    ValueNotifier::set(true);
    db_->setSetting(kKey, QStringLiteral("1"));
    return;
  }
  // Shown only once stored: a refused write keeps them hidden.
  db_->setSetting(kKey, QStringLiteral("0"));
  ValueNotifier::set(false);
}

const Provider<BalancesHiddenNotifier> balancesHiddenProvider{QStringLiteral("balancesHiddenProvider"), [](Ref& ref) {
  return std::make_shared<BalancesHiddenNotifier>(ref.watch(dbProvider));
}};

// With no PIN set there is nothing to ask for, so the biometric setting matters only once a PIN
// exists. A failed prompt is not final: it leads on to the sheet.
QCoro::Task<bool> confirmReveal(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!container) co_return false;
  LockService& lock = container->read(lockServiceProvider);
  if (!lock.pinIsSet()) co_return true;
  if (lock.biometricEnabled()) {
    auto prompt = lock.tryBiometric();
    const bool ok = co_await prompt;
    if (ok) co_return true;
  }
  // The prompt may have been open for a while, and the widget or the container can be gone by now.
  if (!context || !container) co_return false;
  ProviderContainer* c = container.data();
  SheetOptions options;
  options.showDragHandle = true;
  auto sheet = showAppSheet(context, [c] { return new RevealPinSheet(*c); }, options);
  const NavResult r = co_await sheet;
  // The result must be present and true; a sheet closed without a value leaves the balances
  // hidden.
  co_return !r.cancelled && r.value && r.value->toBool();
}

QCoro::Task<> toggleBalancesHidden(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!container) co_return;
  BalancesHiddenNotifier& hidden = container->read(balancesHiddenProvider);
  if (!hidden.value()) {
    runUserWrite(context, [&hidden] { hidden.set(true); }, QStringLiteral("hide balances"));
    co_return;
  }
  auto asking = confirmReveal(context, container);
  const bool ok = co_await asking;
  if (!ok || !container) co_return;
  // Read afresh after the await, since the reference taken above dates from before the wait.
  BalancesHiddenNotifier& again = container->read(balancesHiddenProvider);
  runUserWrite(context, [&again] { again.set(false); }, QStringLiteral("show balances"));
}

namespace {
QCoro::Task<> runBio(QPointer<RevealPinSheet> sheet, QPointer<ProviderContainer> container) {
  if (!container) co_return;
  auto prompt = container->read(lockServiceProvider).tryBiometric();
  const bool ok = co_await prompt;
  // The sheet may have been closed while the prompt was up, and then there is nothing left to pop.
  // A failed prompt leaves the sheet open for the PIN.
  if (ok && sheet) {
    if (NavStack* nav = NavStack::of(sheet)) nav->pop(QVariant(true));
  }
}
}  // namespace

RevealPinSheet::RevealPinSheet(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("RevealPinSheet"));
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  title_ = new AutoText(this);
  dots_ = new PinDots(this);
  pad_ = new PinPad(QString(), [this](const QString& v) { check(v); }, this);
  bio_ = new QPushButton(this);
  bio_->setObjectName(QStringLiteral("revealBiometric"));
  bio_->setProperty("qirvaneButton", QStringLiteral("text"));
  bio_->hide();
  connect(bio_, &QPushButton::clicked, this,
          [this] { spawn(runBio(QPointer<RevealPinSheet>(this), container_), this, QStringLiteral("reveal biometric")); });
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 16, 16, 20);
  l->setSpacing(14);
  l->addWidget(icon_, 0, Qt::AlignHCenter);
  l->addWidget(title_, 0, Qt::AlignHCenter);
  l->addWidget(dots_, 0, Qt::AlignHCenter);
  l->addWidget(pad_, 0, Qt::AlignHCenter);
  l->addWidget(bio_, 0, Qt::AlignHCenter);
  l->addStretch(1);
  setFocusProxy(pad_);
  // A change of language redraws the sheet in place; the digits entered so far stay, as render
  // only reads them.
  container.listen(stringsProvider, this, [this](AppStrings&) { render(); });
  render();
}

// A widget can be shown more than once, so focus returns to the pad each time, but the biometric
// button is decided on the first showing only.
void RevealPinSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  pad_->setFocus();
  if (bioShown_) return;
  bioShown_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, [this] {
    if (container_ && container_->read(lockServiceProvider).biometricEnabled()) bio_->show();
  });
}

void RevealPinSheet::message(const QString& text) {
  lastMessage_ = text;
  showSnack(this, text, SnackOptions{std::nullopt, true, {}});
}

void RevealPinSheet::succeed() {
  passed_ = true;
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(true));
}

// Takes the pad's whole value, not a single key. "12" just fills two dots; the fourth digit starts
// the check, and the entry is cleared before the verdict so that the next try starts empty.
void RevealPinSheet::check(const QString& value) {
  if (!container_) return;
  if (value.size() < 4) {
    entered_ = value;
    render();
    return;
  }
  LockService& lock = container_->read(lockServiceProvider);
  const AppStrings& s = container_->read(stringsProvider);
  entered_.clear();
  pad_->setValue(QString());
  render();
  // Comes before verifyPin, so during the wait even the right PIN is turned down, and the try is
  // not recorded as another failure.
  if (const auto until = lock.waitUntilMs()) {
    // Whole seconds plus one, so the message never says 0 while time is left: 2500 ms gives 2 + 1
    // = 3, and 400 ms gives 1.
    const qint64 seconds = (*until - Clock::current().nowMs()) / 1000 + 1;
    message(s[Txt::wrongPin] + QStringLiteral(" — wait ") + QString::number(seconds) + QStringLiteral("s"));
    return;
  }
  if (lock.verifyPin(value.left(4))) {
    lock.recordSuccess();
    succeed();
    return;
  }
  lock.recordFailure();
  message(s[Txt::wrongPin]);
}

void RevealPinSheet::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 40, t.primary, devicePixelRatioF()));
  AutoTextContent title;
  title.text = s[Txt::enterPinBalances];
  QFont f = font();
  f.setPixelSize(19);
  f.setWeight(QFont::Bold);
  title.style.font = f;
  title.style.color = t.ink;
  title.align = Qt::AlignHCenter;
  title_->setContent(title);
  dots_->setCount(int(entered_.size()));
  bio_->setText(s[Txt::useFingerprint]);
  bio_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/fingerprint"), 20, t.primary, devicePixelRatioF())));
}

}  // namespace qirvane
