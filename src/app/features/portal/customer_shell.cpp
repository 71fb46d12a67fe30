/*
 * Builds the frame of customer mode and keeps the tab set, the selected index and the pages in the
 * stack in step. Changes arrive through the listeners set up in the constructor: tabsChanged()
 * carries the selection over by tab id, syncPages() creates and drops pages to match, and render()
 * refreshes the navigation items. A click goes through select(), which writes the shared index
 * notifier, the same one that other code sets to switch tabs. Both bars are filled on each render,
 * and the width alone decides which one is visible.
 */
#include "features/portal/customer_shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/sign_out.h"
#include "features/portal/customer_gates.h"
#include "features/portal/customer_home_screen.h"
#include "features/portal/guarantees_screens.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// The badge flag only says that the tab can carry a dot; render() combines it with the unread
// count.
struct ShellTabLook {
  QString icon, selectedIcon;
  bool badge = false;
};

ShellTabLook shellTabLook(const QString& id) {
  // A shield with a check: outlined, filled when selected.
  if (id == u"guarantees") return {QStringLiteral("outlined/verified_user"), QStringLiteral("filled/verified_user")};
  if (id == u"shop") return {QStringLiteral("outlined/storefront"), QStringLiteral("filled/storefront")};
  if (id == u"chat") return {QStringLiteral("outlined/chat_bubble"), QStringLiteral("filled/chat_bubble"), true};
  // Both states use the same icon, so colour, font weight and the background behind it are what
  // mark this tab as selected.
  if (id == u"more") return {QStringLiteral("round/more_horiz"), QStringLiteral("round/more_horiz")};
  return {QStringLiteral("outlined/home"), QStringLiteral("filled/home")};
}

QString shellTabLabel(const Strings& s, const QString& id) {
  if (id == u"guarantees") return s[Txt::guaranteeing];
  if (id == u"shop") return s[Txt::shop];
  if (id == u"chat") return s[Txt::messages];
  if (id == u"more") return s[Txt::navMore];
  return QStringLiteral("Khata");  // the same in every language
}

// A screen of another area, built through its registered factory.
QWidget* shellRoutedPage(ProviderContainer& container, const QString& location, QWidget* parent) {
  // There are two ways to end without a screen: the location does not resolve, or its screen has
  // no registered factory. The label then shows the raw location in the first case and the screen
  // id in the second.
  const auto match = resolveLocation(location);
  const ScreenFactory* f = match ? container.read(screenRegistryProvider).screen(match->screenId()) : nullptr;
  if (f) return (*f)(*match, container, parent);
  auto* page = new QLabel(parent);
  page->setObjectName(QStringLiteral("custUnbuiltPage"));
  page->setAlignment(Qt::AlignCenter);
  page->setText(match ? match->screenId() : location);
  return page;
}

}  // namespace

// The hover attribute makes Qt repaint the item when the pointer enters or leaves, which the
// underMouse() test in paintEvent() relies on.
CustomerNavItem::CustomerNavItem(bool sideways, QWidget* parent) : QWidget(parent), sideways_(sideways) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// Everything is painted by hand, so the label is also set as the accessible name; no child widget
// would carry the text.
void CustomerNavItem::set(const QString& icon, const QString& selectedIcon, const QString& label, bool selected, bool dot) {
  icon_ = icon;
  selectedIcon_ = selectedIcon;
  label_ = label;
  selected_ = selected;
  dot_ = dot;
  setAccessibleName(label);
  update();
}

QSize CustomerNavItem::sizeHint() const { return sideways_ ? QSize(200, 46) : QSize(72, 60); }

// Counts as a click only if the button is let go inside the item, so sliding off before release
// cancels it.
void CustomerNavItem::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// Places icon and label at fixed offsets. In the sidebar the icon ends at x = 44 and the text
// starts at 56, which leaves 220 - 64 = 156 px before the label is elided. In the bar the icon
// takes y 8 to 32 and the label 36 to 54, within the hinted height of 60.
void CustomerNavItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QColor ink = selected_ ? t.brand : t.muted;
  const QString icon = selected_ ? selectedIcon_ : icon_;
  QRectF iconBox;
  if (sideways_) {
    if (selected_ || underMouse()) {
      QPainterPath bg;
      bg.addRoundedRect(QRectF(rect()).adjusted(8, 3, -8, -3), 12, 12);
      QColor fill = selected_ ? t.brand : t.fill;
      // Only the selected tint is made translucent; the hover fill is used as it is. An item that
      // is both selected and hovered gets the selected look.
      if (selected_) fill.setAlphaF(0.12);
      p.fillPath(bg, fill);
    }
    iconBox = QRectF(22, height() / 2.0 - 11, 22, 22);
    p.setFont(walletFont(14, selected_ ? 700 : 500));
    p.setPen(selected_ ? t.ink : t.muted);
    const QRectF textBox(56, 0, width() - 64, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(label_, Qt::ElideRight, int(textBox.width())));
  } else {
    iconBox = QRectF(width() / 2.0 - 12, 8, 24, 24);
    if (selected_) {
      QPainterPath pill;
      pill.addRoundedRect(iconBox.adjusted(-14, -3, 14, 3), 15, 15);
      QColor fill = t.brand;
      fill.setAlphaF(0.14);
      p.fillPath(pill, fill);
    }
    p.setFont(walletFont(11.5, selected_ ? 700 : 500));
    p.setPen(ink);
    const QRectF textBox(2, 36, width() - 4, 18);
    p.drawText(textBox, Qt::AlignCenter, QFontMetrics(p.font()).elidedText(label_, Qt::ElideRight, int(textBox.width())));
  }
  // The pixmap is requested at the screen's pixel ratio to stay sharp, and the empty source
  // rectangle stands for the whole pixmap.
  p.drawPixmap(iconBox, IconRegistry::pixmap(icon, int(iconBox.width()), ink, devicePixelRatioF()), QRectF());
  // Drawn last so the icon can't cover it. In a bar item 72 px wide the icon box runs from x = 24
  // to 48 with its top at 8, which puts the centre of the dot at (47, 10).
  if (dot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    p.drawEllipse(QPointF(iconBox.right() - 1, iconBox.top() + 2), 4.5, 4.5);
  }
}

CustomerShell::CustomerShell(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("customerShell"));
  paintCanvas(this);
  stack_ = new QStackedWidget;
  stack_->setObjectName(QStringLiteral("customerTabStack"));
  // The widget returned by the gate goes into the row below, not the stack itself; pages are still
  // added and switched through stack_.
  QWidget* gated = wrapInCustomerAdGate(stack_, container, this);

  sidebar_ = new QWidget(this);
  sidebar_->setObjectName(QStringLiteral("customerSidebar"));
  sidebar_->setFixedWidth(kSidebarWidth);
  sidebar_->setAutoFillBackground(true);
  {
    auto* l = new QVBoxLayout(sidebar_);
    l->setContentsMargins(0, 16, 0, 12);
    l->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(18, 0, 12, 12);
    auto* logo = new QLabel(sidebar_);
    logo->setFixedSize(34, 34);
    {
      // The logo in a 9 px rounded square.
      const qreal dpr = devicePixelRatioF();
      // Allocated in device pixels and then given the ratio, so the drawing below stays in 34 by
      // 34 logical units: at a ratio of 2 the pixmap is 68 by 68.
      QPixmap rounded(QSize(34, 34) * dpr);
      rounded.setDevicePixelRatio(dpr);
      rounded.fill(Qt::transparent);
      QPainter p(&rounded);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(0, 0, 34, 34), 9, 9);
      p.setClipPath(clip);
      p.drawPixmap(QRectF(0, 0, 34, 34), QPixmap(QStringLiteral(":/assets/icon/logo.png")), QRectF());
      // Painting has to end before the label takes the pixmap.
      p.end();
      logo->setPixmap(rounded);
    }
    auto* name = new QLabel(QStringLiteral("Qirvane"), sidebar_);
    name->setObjectName(QStringLiteral("customerSidebarName"));
    name->setFont(walletFont(17, 800));
    head->addWidget(logo);
    head->addWidget(name, 1);
    l->addLayout(head);
    // Left empty here, like bottomItems_; render() adds the items once the tab set is known.
    sideItems_ = new QVBoxLayout;
    sideItems_->setSpacing(2);
    l->addLayout(sideItems_);
    l->addStretch(1);
    auto* rule = new QFrame(sidebar_);
    rule->setFrameShape(QFrame::HLine);
    l->addWidget(rule);
    auto* profile = new QPushButton(sidebar_);
    profile->setObjectName(QStringLiteral("customerProfileButton"));
    profile->setFlat(true);
    profile->setMinimumHeight(48);
    profile->setCursor(Qt::PointingHandCursor);
    {
      // A round avatar holding a person, and a vertical three-dot mark at the end (painted in render()).
      profile->setIconSize(QSize(28, 28));
      auto* dots = new QLabel(profile);
      dots->setObjectName(QStringLiteral("customerProfileDots"));
      // The label lies on top of the button, so without this a click on the dots would not reach
      // it.
      dots->setAttribute(Qt::WA_TransparentForMouseEvents);
      auto* inner = new QHBoxLayout(profile);
      inner->setContentsMargins(0, 0, 10, 0);
      inner->addStretch(1);
      inner->addWidget(dots);
    }
    connect(profile, &QPushButton::clicked, this, [this] { profileMenu(); });
    // Held as a plain QWidget, but render() casts it back to QPushButton, so it has to stay one.
    profile_ = profile;
    l->addWidget(profile);
  }

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("customerBottomBar"));
  bottom_->setAutoFillBackground(true);
  bottomItems_ = new QHBoxLayout(bottom_);
  bottomItems_->setContentsMargins(4, 2, 4, 4);
  bottomItems_->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(sidebar_);
  row->addWidget(gated, 1);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addLayout(row, 1);
  col->addWidget(bottom_);

  // The listeners come last because tabsChanged() leads to syncPages(), which adds pages to
  // stack_. This listener is also what first sets previous_; until then syncPages() and render()
  // return at once.
  container.listen(customerTabsProvider, this, [this](CustomerTabs& tabs) { tabsChanged(tabs); }, true);
  // Catches an index set from outside, such as by goToMessages(). If it also runs after select(),
  // the second syncPages() finds the pages in place and changes nothing.
  container.listen(customerShellIndexProvider, this, [this](CustomerShellIndexNotifier&) {
    syncPages();
    scheduleRender();
  });
  container.listen(customerUnreadMessagesProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
}

// Translates the selection from the old tab set to the new one. If guarantees appear while chat is
// open beside the shop, chat moves from 2 to 3 and the index is rewritten to 3; otherwise index 2
// would now mean the shop. The first call has no old set and leaves the index alone.
void CustomerShell::tabsChanged(const CustomerTabs& tabs) {
  if (previous_ && container_) {
    // The selected tab keeps its logical id; a tab that went away gives home.
    CustomerShellIndexNotifier& index = container_->read(customerShellIndexProvider);
    const QString id = previous_->logicalAt(index.value()).value_or(QStringLiteral("home"));
    const int next = tabs.indexOf(id);
    // Has to come before index.set(): the index listener calls syncPages(), which must already
    // work with the new tabs.
    previous_ = tabs;
    if (next != index.value()) index.set(next);
  }
  previous_ = tabs;
  syncPages();
  scheduleRender();
}

// The shop and chat pages belong to other areas and are built through their routes, the rest
// directly. An id not named here ends up as the "more" page.
QWidget* CustomerShell::buildPage(const QString& id) {
  ProviderContainer& c = *container_;
  if (id == u"home") return new CustomerHomeScreen(c, stack_);
  if (id == u"guarantees") return new GuaranteesTabScreen(c, stack_);
  if (id == u"shop") return shellRoutedPage(c, QStringLiteral("/customer-showcase"), stack_);
  if (id == u"chat") return shellRoutedPage(c, QStringLiteral("/customer-chat"), stack_);
  return new CustomerMoreScreen(c, stack_);
}

// Works in three steps: drop pages, create the missing ones, bring the shown one to the front.
// Pages other than chat are kept while their tab exists and so keep their state; chat is built
// anew each time it is entered.
void CustomerShell::syncPages() {
  if (!container_ || !previous_) return;
  const QStringList ids = previous_->ids();
  const QString shown = displayedId();
  // Pages of tabs that went away go; the chat page lives only while it is shown.
  for (const QString& id : pages_.keys()) {
    if (ids.contains(id) && !(id == u"chat" && shown != u"chat")) continue;
    // The loop runs over a copy of the keys, so removing the entry does not disturb it.
    QWidget* page = pages_.take(id);
    stack_->removeWidget(page);
    page->hide();
    // Deletion waits for the event loop, so a page whose own event led here is not destroyed while
    // its code is still running.
    page->deleteLater();
  }
  for (const QString& id : ids) {
    if (pages_.contains(id) || (id == u"chat" && shown != u"chat")) continue;
    QWidget* page = buildPage(id);
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("customerTab_") + id : page->objectName());
    pages_.insert(id, page);
    // Pages stand in the stack in order of creation, not of tabs, so a tab index must never be
    // used as a stack index. That is why pages are looked up by id.
    stack_->addWidget(page);
  }
  if (QWidget* page = pages_.value(shown)) stack_->setCurrentWidget(page);
}

// A negative index also gives 0. The notifier itself is not corrected: with four tabs and a stored
// index of 4, home is shown while the value stays 4.
int CustomerShell::displayedIndex() const {
  if (!container_ || !previous_) return 0;
  const int i = container_->read(customerShellIndexProvider).value();
  return i >= 0 && i < previous_->count() ? i : 0;
}

QString CustomerShell::displayedId() const {
  return previous_ ? previous_->logicalAt(displayedIndex()).value_or(QStringLiteral("home")) : QStringLiteral("home");
}

void CustomerShell::select(int index) {
  if (!container_) return;
  container_->read(customerShellIndexProvider).set(index);
  // The showsShop test matters because indexOf() gives 0 for a hidden shop; without it, selecting
  // home would request a sync. Selecting the shop again while it is open requests another one.
  if (previous_ && previous_->showsShop && index == previous_->indexOf(QStringLiteral("shop"))) {
    ++syncRequests_;
    requestSync(*container_, this);
  }
  syncPages();
  scheduleRender();
}

bool CustomerShell::wide() const { return width() >= 600; }

QList<CustomerNavItem*> CustomerShell::navItems() const { return wide() ? sideNav_ : bottomNav_; }

// A resize can cross the 600 px limit, and render() is what swaps the two bars.
void CustomerShell::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();
}

void CustomerShell::profileMenu() {
  if (!container_) return;
  const Strings& s = currentStrings();
  QMenu menu(this);
  QAction* swap = menu.addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 20, sky().ink)), s[Txt::switchView]);
  QAction* out = menu.addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/logout"), 20, sky().ink)), s[Txt::signOut]);
  // Shifted up by the menu's own height, so it opens above the button, which sits at the bottom of
  // the sidebar. Closing the menu without a choice returns null, which matches neither action.
  QAction* chosen = menu.exec(profile_->mapToGlobal(QPoint(0, -menu.sizeHint().height())));
  // exec() runs its own event loop, and the container can go away in the meantime; the guarded
  // pointer is null then.
  if (!container_) return;
  if (chosen == swap) spawn(showModeSwitchSheet(QPointer<QWidget>(this), container_), this, QStringLiteral("mode switch"));
  if (chosen == out) signOutCurrentAccount(this, *container_);
}

// Rebuilds the whole look from the current language, colours, width, tabs and unread count,
// without asking what changed. That is why the listeners need only schedule it.
void CustomerShell::render() {
  if (!container_ || !previous_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  paintCanvas(this);
  const bool isWide = wide();
  sidebar_->setVisible(isWide);
  bottom_->setVisible(!isWide);
  // One palette serves both bars; it shows because both fill their own background.
  QPalette pal = sidebar_->palette();
  pal.setColor(QPalette::Window, t.card);
  sidebar_->setPalette(pal);
  bottom_->setPalette(pal);
  static_cast<QPushButton*>(profile_)->setText(s[Txt::profile]);
  {
    QPixmap avatar(28, 28);
    avatar.fill(Qt::transparent);
    QPainter p(&avatar);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.selected);
    p.drawEllipse(QRectF(0, 0, 28, 28));
    // An 18 px icon at offset 5 is centred in the 28 px circle: 5 + 18 + 5 = 28.
    p.drawPixmap(QPointF(5, 5), IconRegistry::pixmap(QStringLiteral("filled/person"), 18, t.primary));
    p.end();
    static_cast<QPushButton*>(profile_)->setIcon(QIcon(avatar));
    if (auto* dots = profile_->findChild<QLabel*>(QStringLiteral("customerProfileDots")))
      dots->setPixmap(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, t.muted));
  }
  // The ink colour is written into the sheet as text, so it has to be set again on each render to
  // follow the theme.
  profile_->setStyleSheet(
      QStringLiteral("QPushButton { text-align: left; padding-left: 16px; border: none; font-weight: 600; color: %1; }")
          .arg(t.ink.name()));
  const QStringList ids = previous_->ids();
  const int shown = displayedIndex();
  const auto& unreadCell = container_->read(customerUnreadMessagesProvider).value();
  // An unread count that is not known yet counts as 0 and shows no dot.
  const bool unread = unreadCell.valueOr(0) > 0;
  // Items stand for positions, not for tab ids. Going from five tabs to four deletes the last item
  // and gives the other four new icons and labels, so a kept item can change from "guarantees" to
  // "shop".
  auto fill = [&](QList<CustomerNavItem*>& items, QBoxLayout* layout, bool sideways) {
    while (items.size() > ids.size()) delete items.takeLast();
    while (items.size() < ids.size()) {
      auto* item = new CustomerNavItem(sideways, layout->parentWidget());
      const int at = int(items.size());
      // Captures the position by value, which stays right when the item is relabelled, since
      // select() expects an index too.
      connect(item, &CustomerNavItem::clicked, this, [this, at] { select(at); });
      item->setObjectName(QStringLiteral("customerNav%1").arg(at));
      // Bar items share the width evenly; sidebar items take no stretch and sit one below the
      // other.
      layout->addWidget(item, sideways ? 0 : 1);
      items.append(item);
    }
    for (int i = 0; i < ids.size(); ++i) {
      const ShellTabLook look = shellTabLook(ids[i]);
      items[i]->set(look.icon, look.selectedIcon, shellTabLabel(s, ids[i]), i == shown, look.badge && unread);
    }
  };
  fill(sideNav_, sideItems_, true);
  fill(bottomNav_, bottomItems_, false);
  if (QWidget* page = pages_.value(ids.value(shown))) stack_->setCurrentWidget(page);
}

void registerCustomerShell(ProviderContainer& container) {
  // The name is the screen id under which a resolved route looks up this factory.
  registerScreen(container, QStringLiteral("CustomerShell"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new CustomerShell(c, parent);
  });
}

}  // namespace qirvane
