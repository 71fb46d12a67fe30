/*
 * Builds the common frame of the expense pages and the helpers that keep it up to date. A page has
 * a message and a scroll area; a lock or a spinner can stand above the message, and a small
 * follower object shows and hides them along with it. The redraw helpers listen to providers and
 * ask the screen to render again, while the permission and switch checks read the current state.
 */
#include "features/common/money/expense_screen_kit.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// The lock over a page's message follows the message's own visibility.
class ExpenseLockFollower : public QObject {
 public:
  // Being a child of the message, the follower goes when the message goes. The lock and the ring
  // belong to the screen and may be deleted first, hence the guarded pointers.
  ExpenseLockFollower(QLabel* message, QLabel* lock, TurningRing* ring) : QObject(message), lock_(lock), ring_(ring) {
    message->installEventFilter(this);
  }
  bool locked = false;
  bool loading = false;
  QPointer<QLabel> lock_;
  QPointer<TurningRing> ring_;

  // The lock wins when both flags are set. With either one the text moves to the top of its area,
  // directly under the lock or ring; otherwise it is centred.
  void follow(QLabel* message, bool shown) {
    if (lock_) lock_->setVisible(locked && shown);
    if (ring_) ring_->setVisible(loading && !locked && shown);
    message->setAlignment(locked || loading ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
  }

 protected:
  // The filter only watches: the event still reaches the label. The cast holds because the filter
  // is installed on nothing but the message.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) follow(static_cast<QLabel*>(watched), e->type() == QEvent::Show);
    return QObject::eventFilter(watched, e);
  }
};

ExpenseLockFollower* followerOf(QLabel* message) {
  return message ? message->findChild<ExpenseLockFollower*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
}  // namespace

void setExpenseLocked(QLabel* message, bool locked) {
  ExpenseLockFollower* follower = followerOf(message);
  if (!follower || !follower->lock_) return;
  follower->locked = locked;
  // The icon is drawn at the moment of locking, so it has the current theme's colour and the
  // screen's pixel ratio.
  if (locked)
    follower->lock_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, sky().muted, follower->lock_->devicePixelRatioF()));
  // isVisibleTo asks whether the message would show once its parent does. isVisible would be false
  // while the page is still being built, and the lock would stay hidden.
  follower->follow(message, message->isVisibleTo(message->parentWidget()));
}

// Call it with false once the data is there. The ring's colour is set again on each call, so it
// follows the theme.
void setExpenseLoading(QLabel* message, bool loading) {
  ExpenseLockFollower* follower = followerOf(message);
  if (!follower || !follower->ring_) return;
  follower->loading = loading;
  follower->ring_->setColor(sky().primary);
  follower->follow(message, message->isVisibleTo(message->parentWidget()));
}

// `prefix` starts the object names of the message, lock and ring. The message and the scroll area
// are both left unhidden here, so the page has to choose between them.
ExpensePage buildExpensePage(Screen* screen, const QString& prefix, QWidget* foot, QLayout* header) {
  ExpensePage p;
  paintCanvas(screen);
  p.bar = new WalletAppBar(screen);
  p.message = new QLabel(screen);
  p.message->setObjectName(prefix + QStringLiteral("Message"));
  p.message->setAlignment(Qt::AlignCenter);
  p.message->setWordWrap(true);
  p.scroll = new QScrollArea(screen);
  p.scroll->setWidgetResizable(true);
  p.scroll->setFrameShape(QFrame::NoFrame);
  p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(p.bar);
  if (header) l->addLayout(header);
  auto* lock = new QLabel(screen);
  lock->setObjectName(prefix + QStringLiteral("MessageLock"));
  lock->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock->setContentsMargins(0, 0, 0, 12);
  lock->hide();
  auto* ring = new TurningRing(screen, 32);
  ring->setObjectName(prefix + QStringLiteral("MessageLoading"));
  ring->hide();
  new ExpenseLockFollower(p.message, lock, ring);
  // Lock, ring, message and scroll area have the same stretch, and hidden ones take no room. With
  // the lock and the message showing, each gets half the height; the lock sits at the bottom of
  // its half and the text at the top of the other, so they meet in the middle.
  l->addWidget(lock, 1, Qt::AlignHCenter | Qt::AlignBottom);
  l->addWidget(ring, 1, Qt::AlignHCenter | Qt::AlignBottom);
  l->addWidget(p.message, 1);
  l->addWidget(p.scroll, 1);
  if (foot) l->addWidget(foot);
  return p;
}

// The foot takes over `content` as its child. With null it is an empty strip that still has its
// margins.
QWidget* expenseFoot(QWidget* parent, QWidget* content) {
  auto* foot = new QWidget(parent);
  auto* fl = new QHBoxLayout(foot);
  fl->setContentsMargins(16, 8, 16, 16);
  fl->setSpacing(12);
  if (content) {
    content->setParent(foot);
    fl->addWidget(content);
  }
  return foot;
}

void redrawOnTextsAndRights(Screen* screen, ProviderContainer& container) {
  container.listen(stringsProvider, screen, [screen](AppStrings&) { screen->scheduleRender(); });
  container.listen(walletViewerProvider, screen, [screen](ValueNotifier<WalletViewer>&) { screen->scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, screen, [screen](auto&) { screen->scheduleRender(); });
}

// Without a container the answer is no, so nothing is allowed by default.
bool expensePerm(ProviderContainer* container, const char* key) {
  return container && walletViewerOf(*container).hasPerm(QString::fromLatin1(key));
}

// The provider holds a copy of the switch's value, so it has to invalidate itself when the
// notifier changes, or readers would keep the old one. The lambda keeps its own copy of `ref`,
// which is gone once the builder returns.
const Provider<bool> expensesEnabledProvider{QStringLiteral("expensesEnabledProvider"), [](Ref& ref) {
                                               auto& n = AppConfigRepo::notifiers().expensesEnabled;
                                               QObject::connect(&n, &NotifierBase::changed, ref.lifetime(),
                                                                [r = ref]() mutable { r.invalidateSelf(); });
                                               return std::make_shared<bool>(n.value());
                                             }};

bool expensesOn(ProviderContainer* container) { return container && container->read(expensesEnabledProvider); }

void redrawOnExpensesSwitch(Screen* screen, ProviderContainer& container) {
  container.listen(expensesEnabledProvider, screen, [screen](bool&) { screen->scheduleRender(); });
}

// The colour is read at the time of the call, so a label must be given it again after a theme
// change.
void setMutedText(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  label->setPalette(p);
}

}  // namespace qirvane
