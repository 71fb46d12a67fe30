/*
 * Shows the home page in one of three modes: a phone layout with a bottom bar, a wide layout, or a
 * notice for a member whose access is off. Listeners on the provider container and setFeeds()
 * write into state_ and schedule a render; render() alone then picks the mode and brings the
 * widgets in line with state_. One set of tab pages serves both the phone and the wide layout and
 * is moved between them. Tab changes go through selectTab() to the container and come back by its
 * listener.
 */
#include "features/shell/home_shell.h"

#include <array>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/db/query.h"
#include "features/backup/media_job_banner.h"

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/util/animation_speed.h"
#include "features/common/home/learn_providers.h"
#include "features/common/kit/control_support.h"
#include "features/shell/desktop_shortcuts.h"
#include "features/common/account/sidebar_catalog.h"
#include "features/common/account/sidebar_prefs.h"
#include "features/common/home/home_storage.h"
#include "features/shell/wide_home_shell.h"

namespace qirvane {

// The phone shell's bottom navigation bar.
class PhoneNavBar : public QWidget {
 public:
  explicit PhoneNavBar(HomeShell* shell) : QWidget(shell) {
    setObjectName(QStringLiteral("phoneNavBar"));
    setAutoFillBackground(true);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 6, 4, 6);
    // The catalogue gives each tab its icons through the item's tab number, which must lie in 0 to
    // 4 because it indexes an array of five.
    for (const SidebarItem& item : sidebarCatalog())
      if (item.tab) icons_[size_t(*item.tab)] = {item.icon, item.selectedIcon};
    for (int i = 0; i < 5; ++i) {
      auto* b = new QToolButton(this);
      b->setObjectName(homeTabKey(i));
      b->setCheckable(true);
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      b->setIconSize(QSize(24, 24));
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      b->setMinimumHeight(52);
      // A click does not restyle the bar itself; it goes through the shell, whose next render
      // calls render() below with the new tab.
      QObject::connect(b, &QToolButton::clicked, shell, [shell, i] { shell->selectTab(i); });
      l->addWidget(b);
      buttons_.push_back(b);
    }
  }
  // Expects an index already brought into 0 to 4, as HomeShell::render() does; with any other
  // value no button would be marked as selected.
  void render(int current) {
    for (int i = 0; i < 5; ++i) {
      QToolButton* b = buttons_[size_t(i)];
      const bool selected = i == current;
      b->setText(shellText(homeTabLabel(i)));
      b->setChecked(selected);
      QFont f = b->font();
      f.setBold(selected);
      b->setFont(f);
      const auto& [icon, selectedIcon] = icons_[size_t(i)];
      // Primary ink for the selected item, muted for the others (the selection
      // colour is a pale tint, too light for a label or an icon).
      const QColor ink = palette().color(selected ? QPalette::Link : QPalette::PlaceholderText);
      // Starts from the bar's palette, not the button's own, so an ink set by an earlier render
      // does not linger.
      QPalette bp = palette();
      for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text, QPalette::HighlightedText})
        bp.setColor(role, ink);
      b->setPalette(bp);
      b->setIcon(QIcon(IconRegistry::pixmap(selected ? selectedIcon : icon, 24, ink, devicePixelRatioF())));
    }
  }

 private:
  std::vector<QToolButton*> buttons_;
  std::array<std::pair<QString, QString>, 5> icons_;  // the tab's icon, unselected and selected
};

HomeShell::HomeShell(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("HomeShell"));
  modes_ = new QStackedLayout(this);
  modes_->setContentsMargins(0, 0, 0, 0);

  // The pages belong to neither layout yet: the first phone or wide render moves this stack into
  // the body it needs, so a page keeps its state when the window changes width.
  tabs_ = new QStackedWidget(this);
  tabs_->setObjectName(QStringLiteral("homeTabs"));
  for (int i = 0; i < 5; ++i) tabs_->addWidget(makeHomeTab(container_.data(), i, tabs_));

  phone_ = new QWidget;
  phone_->setObjectName(QStringLiteral("phoneShell"));
  auto* pl = new QVBoxLayout(phone_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  // The photo job's band sits above the content, as in the wide shell.
  if (container_) pl->addWidget(new MediaJobBanner(*container_, phone_));
  phoneBody_ = new QWidget(phone_);
  auto* bl = new QVBoxLayout(phoneBody_);
  bl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(phoneBody_, 1);
  bar_ = new PhoneNavBar(this);
  pl->addWidget(bar_);

  deactivated_ = new QWidget;
  deactivated_->setObjectName(QStringLiteral("deactivatedScreen"));
  auto* dl = new QVBoxLayout(deactivated_);
  dl->setContentsMargins(24, 24, 24, 24);
  dl->setSpacing(16);
  dl->addStretch();
  auto* lock = new QLabel(deactivated_);
  lock->setObjectName(QStringLiteral("deactivatedLock"));
  lock->setAlignment(Qt::AlignCenter);
  lock->setMinimumHeight(56);
  dl->addWidget(lock);
  auto* text = new QLabel(deactivated_);
  text->setObjectName(QStringLiteral("deactivatedText"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setFont(controls::fontPx(16));
  dl->addWidget(text);
  auto* signOut = new QPushButton(deactivated_);
  signOut->setObjectName(QStringLiteral("deactivatedSignOut"));
  signOut->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(signOut, &QPushButton::clicked, this, [this] {
    if (shellActions().signOut) shellActions().signOut(this);
  });
  dl->addWidget(signOut, 0, Qt::AlignCenter);
  dl->addStretch();

  wide_ = new WideHomeShell(*this, this);

  modes_->addWidget(phone_);
  modes_->addWidget(wide_);
  modes_->addWidget(deactivated_);

  tabAnim_ = new QVariantAnimation(this);
  tabAnim_->setDuration(shellStyle().tabSwitchMs);
  tabAnim_->setStartValue(0.0);
  tabAnim_->setEndValue(1.0);
  connect(tabAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    QWidget* page = animatedTab_;
    if (!page) return;
    // The animation runs evenly from 0 to 1 and the easing is applied here. Halfway, 0.5 eases to
    // 0.875, so the page is at about 0.91 opacity and an eighth of tabShift below its place.
    const double e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(v.toDouble());
    auto* fx = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (fx) fx->setOpacity(0.25 + 0.75 * e);
    page->move(0, int((1 - e) * shellStyle().tabShift));
  });
  connect(tabAnim_, &QVariantAnimation::finished, this, [this] { settleAnimatedTab(); });

  shortcuts_ = new DesktopShortcuts(this);

  if (container_) {
    // The current value is copied by hand before listening, so the first render already has the
    // right tab; the listener then keeps it up to date. The in-shell destination below is handled
    // the same way.
    auto& tab = container_->read(homeTabProvider.ref());
    state_.tab = tab.value();
    container_->listen<HomeTabNotifier>(homeTabProvider, this, [this](HomeTabNotifier& n) {
      state_.tab = n.value();
      scheduleRender();
    });
    state_.wideDest = container_->read(wideDestProvider.ref()).value();
    container_->listen<WideDestNotifier>(wideDestProvider, this, [this](WideDestNotifier& n) {
      state_.wideDest = n.value();
      scheduleRender();
    });
    // The account comes first: followAccess() ends by starting the badge counts, which need the
    // business id that followAccount() puts into state_.
    followAccount();
    followAccess();
  }
  scheduleRender();
}

HomeShell::~HomeShell() = default;

// The given feeds replace the whole set, then the values followed from the container are laid over
// them again. So the caller's business, rights, footer and badge values count just while the shell
// does not follow them itself.
void HomeShell::setFeeds(const ShellFeeds& feeds) {
  state_.feeds = feeds;
  if (followsAccount_) applyAccount();
  if (followsAccess_) applyAccess();
  followSidebarChoice();
  scheduleRender();
}

// Without the user's preferences nothing is followed, and the business shown is the one handed to
// setFeeds().
void HomeShell::followAccount() {
  if (!userPrefs()) return;
  followsAccount_ = true;
  container_->listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    activeId_ = n.value();
    applyAccount();
  }, true);
  container_->listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& c) {
    businesses_.clear();
    // While the list is loading or has failed it counts as empty, so no business is shown.
    if (c.value().hasValue())
      for (const auto& b : c.value().value()) businesses_.push_back({b.id(), b.name()});
    applyAccount();
  }, true);
}

void HomeShell::applyAccount() {
  // No business row (none active, or not loaded yet): no business to show.
  state_.feeds.businessId.reset();
  state_.feeds.businessName.clear();
  // Counts all loaded businesses, even when none of them matches the active id: with two loaded
  // and an unknown id, the count is 2 and the business stays unset.
  state_.feeds.businessCount = int(businesses_.size());
  for (const auto& [id, name] : businesses_) {
    if (activeId_ && id == *activeId_) {
      state_.feeds.businessId = id;
      state_.feeds.businessName = name;
    }
  }
  followSidebarChoice();
  // Skipped until followAccess() has begun, since starting the badges also applies the access
  // values, which have not been read before that. followAccess() starts them itself at its end.
  if (followsAccess_) followBadges();
  scheduleRender();
}

// Each listener stores its value in a member of its own and applyAccess() copies them all into
// state_. That lets setFeeds() replace the feeds and restore the followed values without asking
// the container again.
void HomeShell::followAccess() {
  if (!userPrefs()) return;
  followsAccess_ = true;
  container_->listen(appModeProvider, this, [this](AppModeNotifier& n) {
    mode_ = n.value();
    applyAccess();
  }, true);
  container_->listen(employeeDeactivatedProvider, this, [this](bool& off) {
    deactivatedNow_ = off;
    applyAccess();
  }, true);
  container_->listen(learnEnabledProvider, this, [this](bool& on) {
    learnNow_ = on;
    applyAccess();
  }, true);
  container_->listen(homeFooterOnProvider, this, [this](AsyncCell<bool>& c) {
    // The footer shows until a stored value says otherwise: no value yet gives true, a loaded
    // false gives false.
    footerNow_ = !c.value().hasValue() || c.value().value();
    applyAccess();
  }, true);
  // The rights the sidebar's items ask for, each followed on its own.
  QSet<QString> keys;
  for (const SidebarItem& item : sidebarCatalog())
    if (item.perm) keys.insert(*item.perm);
  for (const QString& key : keys) {
    container_->listen(hasPermProvider(key), this, [this, key](bool& granted) {
      // The set holds just the rights granted now, so a right that is taken away has to be removed
      // again.
      if (granted) grantedNow_.insert(key);
      else grantedNow_.remove(key);
      applyAccess();
    }, true);
  }
  followBadges();
}

void HomeShell::applyAccess() {
  state_.feeds.access.appMode = mode_;
  state_.feeds.access.permissions = grantedNow_;
  state_.feeds.access.learnEnabled = learnNow_;
  state_.feeds.deactivated = deactivatedNow_;
  state_.feeds.footerOn = footerNow_;
  state_.feeds.pendingApprovals = approvalsNow_;
  state_.feeds.pendingConfirmations = confirmationsNow_;
  scheduleRender();
}

void HomeShell::followBadges() {
  const std::optional<QString> businessId = state_.feeds.businessId;
  // This is called on every account change, so an unchanged business leaves the running watches
  // and their counts alone.
  if (businessId == badgeBusiness_) return;
  badgeBusiness_ = businessId;
  delete badgeScope_.data();
  // Cleared and applied before the new watches start, so the former business's numbers are not
  // shown under the new one.
  approvalsNow_.reset();
  confirmationsNow_.reset();
  applyAccess();
  if (!businessId || !container_) return;
  AppDb* db = nullptr;
  try {
    db = &container_->read(dbProvider);
  } catch (const AppError&) {
    return;  // a container without the boot's database
  }
  auto* scope = new QObject(this);
  badgeScope_ = scope;
  // The watches live as long as the scope: a business change drops them.
  auto approvals = Phase4ReportQueries(*db).watchPendingApprovalCount(*businessId);
  // Reported payments can pile up: they are counted off the UI thread.
  const QString b = *businessId;
  // The query takes its own copy of the id because it runs on another thread, after this function
  // may have returned.
  auto submissions = db->watchInBackground<int>([b](sqlite::Connection& c) {
    return int(query::scalar<qint64>(c,
                                QStringLiteral("SELECT COUNT(*) FROM payment_submissions WHERE business_id = ? AND "
                                               "status = 'pending' AND deleted_at IS NULL"),
                                b));
  });
  // The handler does nothing when it runs. It is there for its captured copies of the two watch
  // handles, which are held until the connection goes with the scope.
  connect(scope, &QObject::destroyed, [approvals, submissions] {});
  approvals->listen(scope, [this](const qint64& n) {
    approvalsNow_ = int(n);
    applyAccess();
  });
  submissions->listen(scope, [this](const int& n) {
    confirmationsNow_ = n;
    applyAccess();
  });
}

void HomeShell::followSidebarChoice() {
  const ShellFeeds& feeds = state_.feeds;
  if (feeds.businessId != sidebarBusiness_) {
    // Follow the stored sidebar choice of the active business.
    sidebarBusiness_ = feeds.businessId;
    // Closed before the new choice is set up, so a late value for the former business cannot
    // overwrite it. With no business or no preferences, sidebarIds() falls back to the ids in the
    // feeds.
    sidebarSub_.close();
    storedSidebarIds_.reset();
    if (container_ && feeds.businessId && userPrefs()) {
      // Until the stored choice has been read, every catalogue item shows.
      QStringList everything;
      for (const SidebarItem& item : sidebarCatalog()) everything.push_back(item.key);
      storedSidebarIds_ = everything;
      sidebarSub_ = container_->listen(sidebarIdsProvider((*feeds.businessId)), this, [this](AsyncCell<QStringList>& c) {
        // A cell that is loading or has failed leaves the ids as they are, so the sidebar does not
        // empty in between.
        if (!c.value().hasValue()) return;
        storedSidebarIds_ = c.value().value();
        scheduleRender();
      }, true);
    }
  }
}

UserPrefs* HomeShell::userPrefs() const {
  if (!container_) return nullptr;
  try {
    return &container_->read(userPrefsProvider);
  } catch (const AppError&) {
    return nullptr;  // a container without the boot's database
  }
}

QStringList HomeShell::sidebarIds() const { return storedSidebarIds_.value_or(state_.feeds.sidebarIds); }

void HomeShell::selectTab(int index) {
  // Close the on-screen keyboard: nothing keeps the text focus across a tab change.
  if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  // state_.tab is not set here: the listener made in the constructor copies it from the provider
  // and schedules the render. Just without a container does the shell write it itself.
  if (container_) container_->read(homeTabProvider.ref()).set(index);
  else {
    state_.tab = index;
    scheduleRender();
  }
}

// This and the next query read what the last render put on show, so they can lag behind state_
// while a render is still pending.
bool HomeShell::showsWideShell() const { return modes_->currentWidget() == wide_; }
bool HomeShell::showsDeactivated() const { return modes_->currentWidget() == deactivated_; }
int HomeShell::visibleTab() const { return tabs_->currentIndex(); }

void HomeShell::showEvent(QShowEvent* e) {
  Screen::showEvent(e);
  // The keys work as soon as the shell shows, before anything was clicked.
  if (!QApplication::focusWidget() || !window()->isAncestorOf(QApplication::focusWidget())) setFocus();
}

void HomeShell::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // state_.wide holds the answer of the last render, so this is true just when the window crosses
  // between the layouts. The render then runs at once instead of waiting for its turn, so the old
  // layout is not left at the new size.
  if (isWide(this) != state_.wide) {
    scheduleRender();
    renderNow();
  }
}

void HomeShell::render() {
  state_.wide = isWide(this);
  // A tab number out of range shows the first tab: 7 and -1 both give 0. state_.tab itself stays
  // as it was, which handleBack() takes into account.
  const int tab = (state_.tab < 0 || state_.tab > 4) ? 0 : state_.tab;
  // Tested before the width, so a member whose access is off gets the notice in wide and narrow
  // windows alike.
  if (state_.feeds.deactivated) {
    modes_->setCurrentWidget(deactivated_);
    // The wrapped message keeps the room of all its lines.
    auto* text = deactivated_->findChild<QLabel*>(QStringLiteral("deactivatedText"));
    text->setText(shellText(ShellText::deactivated));
    // The 48 is the two side margins of 24 px: a shell 400 px wide measures the text at 352. The
    // floor of 120 covers a shell that has no real width yet.
    text->setMinimumHeight(text->heightForWidth(std::max(120, width() - 48)));
    deactivated_->findChild<QLabel*>(QStringLiteral("deactivatedLock"))
        ->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, palette().color(QPalette::PlaceholderText),
                                         devicePixelRatioF()));
    deactivated_->findChild<QPushButton*>(QStringLiteral("deactivatedSignOut"))->setText(shellText(ShellText::signOut));
  } else if (state_.wide) {
    // Adding the stack to this layout also takes it out of the phone body. The test avoids a
    // needless move on every render.
    if (tabs_->parentWidget() != wide_->tabsHolder()) wide_->tabsHolder()->layout()->addWidget(tabs_);
    modes_->setCurrentWidget(wide_);
    tabs_->setCurrentIndex(tab);
    wide_->render(state_);
  } else {
    if (tabs_->parentWidget() != phoneBody_) phoneBody_->layout()->addWidget(tabs_);
    modes_->setCurrentWidget(phone_);
    // A negative shownTab_ means nothing has been shown yet, so the first render does not count as
    // a tab change.
    const bool changed = shownTab_ >= 0 && shownTab_ != tab;
    tabs_->setCurrentIndex(tab);
    bar_->setVisible(state_.feeds.footerOn);
    bar_->render(tab);
    // With the bar there is no transition; without it the new tab fades and rises in.
    if (changed && !state_.feeds.footerOn) animateTab();
  }
  // Qt hides a widget that is given a new parent, so the stack has to be shown again after a move
  // between the layouts.
  tabs_->show();
  shownTab_ = tab;
  emit rendered();
}

void HomeShell::settleAnimatedTab() {
  if (QWidget* page = animatedTab_) {
    // Removing the effect also deletes it, and the page goes back to its resting place, so no tab
    // stays faded or shifted.
    page->setGraphicsEffect(nullptr);
    page->move(0, 0);
  }
  animatedTab_ = nullptr;
}

void HomeShell::animateTab() {
  // A tab still moving from an earlier switch is put back in place first.
  tabAnim_->stop();
  // Stopping an animation early does not emit finished(), so the clean-up has to be called by
  // hand.
  settleAnimatedTab();
  QWidget* page = tabs_->currentWidget();
  if (!page || AnimationSpeed::instant()) return;
  auto* fx = new QGraphicsOpacityEffect(page);
  // The same opacity the animation starts from, so the new page does not flash at full strength
  // before the first step.
  fx->setOpacity(0.25);
  page->setGraphicsEffect(fx);
  animatedTab_ = page;
  tabAnim_->start();
}

void HomeShell::handleBack() {
  if (showsWideShell()) {
    wide_->handleBack();
    return;
  }
  const int tab = (state_.tab < 0 || state_.tab > 4) ? 0 : state_.tab;
  // The second test catches a stored tab out of range: 9 is shown as tab 0, but the first back
  // sets the stored value to 0 and just the next one asks about leaving.
  if (tab != 0 || state_.tab != tab) {
    selectTab(0);
    return;
  }
  askExit(this);
}

}  // namespace qirvane
