/*
 * Lays out the desktop home as a fixed sidebar beside a column of bands and a dock host, whose
 * content is a stack holding the home tabs and the in-shell pages. State flows down:
 * WideHomeShell::render() closes panels that no longer fit, drops stale pages, picks the page to
 * show and then passes the same state to NavSidebar::render(). User actions flow up: a tile click
 * goes to openItem(), which changes the owner's tab or the destination provider, or pushes a
 * route. A destination takes precedence over the tab wherever both are set. The sidebar editor
 * runs as a pushed page, and its result is saved before the new list is announced.
 */
#include "features/shell/wide_home_shell.h"

#include "features/common/account/update_notices.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/backup/media_job_banner.h"

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/dock_panel_host.h"
#include "core/responsive/window_class.h"
#include "core/util/async.h"
#include "core/prefs/user_prefs.h"
#include "features/common/account/update_notices.h"
#include "features/shell/sidebar_editor.h"
#include "features/common/account/sidebar_prefs.h"
#include "features/common/kit/user_write.h"
#include "features/shell/sync_state_chip.h"

namespace qirvane {

namespace {

// One sidebar tile: icon slot, label (bold when selected), optional count badge.
class SidebarTile : public QAbstractButton {
 public:
  SidebarTile(const SidebarItem& item, QWidget* parent) : QAbstractButton(parent), item_(item) {
    setObjectName(sidebarTileKey(item.key));
    setFixedHeight(shellStyle().tileHeight);
    setCursor(Qt::PointingHandCursor);
  }
  // Called for each tile on every sidebar render. The label is looked up again here because tiles
  // are kept while their keys stay the same, so a language change reaches them only through this
  // call. The properties mirror the drawn state for readers outside the class.
  void set(bool selected, const QString& badge) {
    selected_ = selected;
    badge_ = badge;
    setProperty("selected", selected);
    setProperty("badge", badge);
    setText(shellText(item_.label));
    update();
  }
  bool isSelected() const { return selected_; }
  const QString& badge() const { return badge_; }
  // The label as last drawn (cut with an ellipsis when it did not fit).
  const QString& shownLabel() const { return shownLabel_; }

 protected:
  // Lays the row out by hand. On a tile 215 wide, the rounded area runs from 8 to 207, the icon
  // from 18 to 40, and the text from 52 to 197. A badge 20 wide moves the text's right limit to
  // 169, so the label is cut before it can run under the badge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
    // The selection colour is the pale tint behind the tile: the selected tile's
    // icon and label take the primary ink over it, the others the muted ink.
    const QColor ink = selected_ ? pal.color(QPalette::Link) : pal.color(QPalette::PlaceholderText);
    if (selected_ || underMouse()) {
      QColor tint = pal.color(QPalette::Highlight);
      tint.setAlpha(selected_ ? 36 : 16);
      QPainterPath path;
      path.addRoundedRect(r, 10, 10);
      p.fillPath(path, tint);
    }
    const QRectF icon(r.left() + 10, r.center().y() - 11, 22, 22);
    IconRegistry::paint(&p, icon, selected_ ? item_.selectedIcon : item_.icon, 22, ink);
    QFont f = font();
    f.setPointSizeF(14.5 * 0.75);
    f.setBold(selected_);
    p.setFont(f);
    p.setPen(ink);
    // Room is kept for the badge only when there is one.
    const int s = shellStyle().badgeSize;
    // The badge is at least as wide as it is high, which makes short counts a circle. At a badge
    // size of 20, text 6 wide keeps the width at 20, while text 24 wide stretches it to 34.
    const qreal badgeWidth = badge_.isEmpty() ? 0 : std::max<qreal>(s, QFontMetrics(f).horizontalAdvance(badge_) + 10);
    const qreal textLeft = icon.right() + 12;
    const qreal textRight = r.right() - 10 - (badge_.isEmpty() ? 0 : badgeWidth + 8);
    const QRectF textRect(textLeft, r.top(), std::max<qreal>(0, textRight - textLeft), r.height());
    const QString label = QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textRect.width()));
    // Recorded while painting, so it holds the label of the last paint and is empty before the
    // first one.
    shownLabel_ = label;
    setProperty("shownLabel", label);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    if (!badge_.isEmpty()) {
      // The badge follows the label as drawn, not the tile's right edge. Since the label was cut
      // to textRect, a long one still leaves the badge inside the room kept for it.
      const qreal x = textRect.left() + QFontMetrics(f).horizontalAdvance(label) + 8;
      QRectF b(x, r.center().y() - s / 2.0, badgeWidth, s);
      const bool dark = pal.color(QPalette::Window).lightness() < 128;
      p.setPen(Qt::NoPen);
      p.setBrush(dark ? shellStyle().badgeDark : shellStyle().badgeLight);
      p.drawRoundedRect(b, s / 2.0, s / 2.0);
      QFont bf = font();
      bf.setPointSizeF(11 * 0.75);
      bf.setWeight(QFont::ExtraBold);
      p.setFont(bf);
      p.setPen(Qt::white);
      p.drawText(b, Qt::AlignCenter, badge_);
    }
  }
  // The hover tint is decided in paintEvent() from underMouse(), so entering and leaving must each
  // ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  SidebarItem item_;
  bool selected_ = false;
  QString badge_;
  QString shownLabel_;
};

// An icon of the vendored set drawn in a palette colour at paint time, so it
// follows a theme change; optionally on a filled circle (the avatar).
class ShellIcon : public QWidget {
 public:
  ShellIcon(const QString& icon, int box, int size, QPalette::ColorRole ink, QWidget* parent,
            std::optional<QPalette::ColorRole> disc = std::nullopt)
      : QWidget(parent), icon_(icon), size_(size), ink_(ink), disc_(disc) {
    setFixedSize(box, box);
    // Lets a press on the icon reach the ClickBox around it; otherwise the icon would be a dead
    // spot in the clickable area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (disc_) {
      p.setPen(Qt::NoPen);
      p.setBrush(palette().color(*disc_));
      p.drawEllipse(QRectF(rect()));
    }
    IconRegistry::paint(&p, QRectF(rect()), icon_, size_, palette().color(ink_));
  }

 private:
  QString icon_;
  int size_;
  QPalette::ColorRole ink_;
  std::optional<QPalette::ColorRole> disc_;
};

// A box that reacts to a click (the search field and the profile tile).
class ClickBox : public QWidget {
 public:
  ClickBox(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on the press, not the release, and accepts the event so that it doesn't travel on to the
  // parent widgets.
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (onClick_) onClick_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, palette().color(QPalette::AlternateBase));
    p.setPen(palette().color(QPalette::Mid));
    p.drawPath(path);
  }

 private:
  std::function<void()> onClick_;
};

// The one-pixel rule above the profile tile, in the same line colour as the strip's
// border, in either theme.
class SidebarRule : public QWidget {
 public:
  explicit SidebarRule(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebarDivider"));
    setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Mid)); }
};

}  // namespace

// The tabs holder is the first page of the stack and stays there for good; in-shell pages are
// added beside it on demand by render(). The stack goes inside the dock host, so a docked panel
// sits next to either kind of content. Without a provider container there are no bands, and the
// dock host fills the column alone.
WideHomeShell::WideHomeShell(HomeShellOwner& owner, QWidget* ownerWidget)
    : QWidget(ownerWidget), owner_(owner), ownerWidget_(ownerWidget) {
  setObjectName(QStringLiteral("WideHomeShell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  sidebar_ = new NavSidebar(this);
  row->addWidget(sidebar_);
  dock_ = new DockPanelHost(this);
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("wideContent"));
  tabsHolder_ = new QWidget;
  tabsHolder_->setObjectName(QStringLiteral("wideTabs"));
  auto* tl = new QVBoxLayout(tabsHolder_);
  tl->setContentsMargins(0, 0, 0, 0);
  content_->addWidget(tabsHolder_);
  dock_->setContent(content_);
  // The main column: the update band (only while an update is announced), the photo
  // job's band (over every content, the in-shell pages too), then the content area
  // with its docked panels.
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (ProviderContainer* container = owner.container()) {
    column->addWidget(new DesktopUpdateBanner(*container, this));
    column->addWidget(new MediaJobBanner(*container, this));
  }
  column->addWidget(dock_, 1);
  row->addLayout(column, 1);
}

QWidget* WideHomeShell::currentContent() const { return content_->currentWidget(); }

void WideHomeShell::closeDockedPanel() {
  if (dock_->isOpen()) dock_->close();
}

// Brings the whole shell in line with `state`. The order matters: panels are closed by comparing
// with the previous render before the last values are overwritten, stale pages are dropped before
// the wanted page is looked up, and the sidebar comes last.
void WideHomeShell::render(const HomeShellState& state) {
  // A tab outside 0 to 4 falls back to the first one, so 7 or -1 shows tab 0. NavSidebar::render()
  // applies the same rule, which keeps the selected tile and this comparison in step.
  const int tab = (state.tab < 0 || state.tab > 4) ? 0 : state.tab;
  // Any change of tab or destination closes the docked panel.
  if (!firstRender_ && (tab != lastTab_ || state.wideDest != lastDest_)) closeDockedPanel();
  firstRender_ = false;
  lastTab_ = tab;
  lastDest_ = state.wideDest;
  // Another shop made active: the docked panel was opened on the shop left, so it
  // closes with every page it holds.
  if (lastBusiness_ && state.feeds.businessId != lastBusiness_ && dock_->hasPanel() && dock_->panelStack())
    dock_->panelStack()->popToFirst();
  lastBusiness_ = state.feeds.businessId;
  // The in-shell pages follow the business and the member's access as the stack's
  // pages do: the stale ones go, and the one shown is built again from its route.
  if (ProviderContainer* c = owner_.container()) {
    // destPages_.values() is a copy, so the callback may erase from the hash while the list is
    // being walked. Erasing the entry is what makes the lookup below build a fresh page; a pointer
    // left behind would show a widget about to be deleted.
    destBasis_.follow(*c, destPages_.values(), [this](QWidget* stale) {
      for (auto it = destPages_.begin(); it != destPages_.end(); ++it)
        if (it.value() == stale) {
          destPages_.erase(it);
          break;
        }
      content_->removeWidget(stale);
      stale->hide();
      // Deletion waits for the event loop, so the page isn't destroyed under a handler of its own
      // that may still be running.
      stale->deleteLater();
    });
  }
  if (state.wideDest && isInShellRoute(*state.wideDest)) {
    // A route not seen before gets a null entry here, which is then filled through the reference.
    // Later visits find the same widget, so a page keeps its state while the user moves between
    // destinations, until the basis marks it stale.
    QWidget*& page = destPages_[*state.wideDest];
    if (!page) {
      auto match = AppRouter::instance().resolve(*state.wideDest);
      page = AppRouter::instance().buildPage(match, *state.wideDest);
      content_->addWidget(page);
    }
    content_->setCurrentWidget(page);
    shownDest_ = state.wideDest;
  } else {
    // Also reached when a destination is set that isn't an in-shell route: the tabs are shown and
    // shownDest_ is empty, though state.wideDest is not.
    content_->setCurrentWidget(tabsHolder_);
    shownDest_.reset();
  }
  sidebar_->render(state);
}

// Undoes one layer per call, topmost first. From tab 3 with a destination and a docked panel open,
// the first back closes the panel, the second clears the destination, the third selects tab 0 and
// the fourth asks about leaving.
void WideHomeShell::handleBack() {
  if (dock_->isOpen()) {
    dock_->close();
    return;
  }
  ProviderContainer* c = owner_.container();
  const auto& st = owner_.state();
  if (st.wideDest) {
    if (c) c->read(wideDestProvider).set(std::nullopt);
    return;
  }
  if (st.tab != 0) {
    owner_.selectTab(0);
    return;
  }
  askExit(this);
}

void WideHomeShell::openItem(const SidebarItem& item) {
  // Needed here as well as in render(), which closes the panel only on a change: clicking the tile
  // that is already selected must close it too.
  closeDockedPanel();
  ProviderContainer* c = owner_.container();
  if (item.tab) {
    // The destination is cleared along with the tab choice because render() prefers a destination;
    // one left set would keep covering the chosen tab.
    if (c) c->read(wideDestProvider).set(std::nullopt);
    owner_.selectTab(*item.tab);
  } else if (item.route && isInShellRoute(*item.route)) {
    // In-shell routes only change the provider's value and are shown inside the content area, with
    // the sidebar still in place. Any other route is pushed through the router below.
    if (c) c->read(wideDestProvider).set(*item.route);
  } else if (item.route) {
    AppRouter::instance().pushLocation(*item.route);
  }
}

// Builds the fixed frame once, from top to bottom: header, search field, scrolling tiles, pinned
// tile, sync chip, rule and profile tile. Texts that depend on language or business, and the tiles
// themselves, are filled in by render().
NavSidebar::NavSidebar(WideHomeShell* shell) : QWidget(shell), shell_(shell) {
  setObjectName(QStringLiteral("NavSidebar"));
  setFixedWidth(shellStyle().sidebarWidth);
  auto* outer = new QVBoxLayout(this);
  // The one-pixel right margin keeps the children off the border line that paintEvent() draws
  // there.
  outer->setContentsMargins(0, 0, 1, 0);
  // Everything sits in body_, so render() can hide it all when there is no business while the
  // strip keeps its width, background and border.
  body_ = new QWidget(this);
  outer->addWidget(body_);
  auto* l = new QVBoxLayout(body_);
  l->setContentsMargins(10, 14, 10, 10);
  l->setSpacing(8);

  auto* header = new QWidget(body_);
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(6, 0, 0, 0);
  auto* logo = new QLabel(header);
  logo->setObjectName(QStringLiteral("sidebarLogo"));
  logo->setFixedSize(34, 34);
  logo->setPixmap(logoTile(34, devicePixelRatioF()));
  hl->addWidget(logo);
  title_ = new QLabel(QStringLiteral("Qirvane"), header);
  title_->setObjectName(QStringLiteral("sidebarTitle"));
  QFont tf = title_->font();
  tf.setPointSizeF(18 * 0.75);
  tf.setWeight(QFont::ExtraBold);
  title_->setFont(tf);
  hl->addWidget(title_, 1);
  tune_ = new QToolButton(header);
  tune_->setObjectName(QStringLiteral("sidebarCustomize"));
  tune_->setIconSize(QSize(22, 22));
  tune_->setAutoRaise(true);
  connect(tune_, &QToolButton::clicked, this, &NavSidebar::customize);
  hl->addWidget(tune_);
  l->addWidget(header);

  search_ = new ClickBox(body_, [this] {
    if (shellActions().showCommandPalette) shellActions().showCommandPalette(this);
  });
  search_->setObjectName(QStringLiteral("sidebarSearch"));
  search_->setFixedHeight(shellStyle().searchHeight);
  auto* sl = new QHBoxLayout(search_);
  sl->setContentsMargins(12, 0, 10, 0);
  sl->addWidget(new ShellIcon(QStringLiteral("round/search"), 20, 20, QPalette::PlaceholderText, search_));
  auto* hint = new QLabel(search_);
  hint->setObjectName(QStringLiteral("sidebarSearchHint"));
  sl->addWidget(hint, 1);
#ifdef Q_OS_MACOS
  auto* cap = new QLabel(QStringLiteral("\u2318K"), search_);
#else
  auto* cap = new QLabel(QStringLiteral("Ctrl+K"), search_);
#endif
  cap->setObjectName(QStringLiteral("sidebarSearchKey"));
  sl->addWidget(cap);
  l->addWidget(search_);

  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  tiles_ = new QWidget;
  tiles_->setObjectName(QStringLiteral("sidebarTiles"));
  tileLayout_ = new QVBoxLayout(tiles_);
  tileLayout_->setContentsMargins(0, 0, 0, 0);
  tileLayout_->setSpacing(2);
  // The stretch stays last in the layout and takes up the spare height. Tiles are inserted by
  // index in front of it, which keeps them packed at the top.
  tileLayout_->addStretch();
  scroll->setWidget(tiles_);
  scroll->viewport()->setAutoFillBackground(false);
  // Must come after setWidget(), which turns this property on for the widget it is given. With
  // both fills off, the sidebar's own background shows behind the tiles.
  tiles_->setAutoFillBackground(false);
  l->addWidget(scroll, 1);
  pinned_ = new QWidget(body_);
  pinned_->setObjectName(QStringLiteral("sidebarPinned"));
  auto* pinnedLayout = new QVBoxLayout(pinned_);
  pinnedLayout->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pinned_);

  // Only over a boot's database (a shell drawn without one has nothing to send).
  if (ProviderContainer* c = shell_->owner().container(); c && shell_->owner().userPrefs()) {
    syncState_ = new SyncStateChip(*c, body_);
    l->addWidget(syncState_);
  }
  l->addWidget(new SidebarRule(body_));

  profile_ = new ClickBox(body_, [this] {
    QMenu* m = buildProfileMenu();
    // The menu opens upwards: its top is placed its own height above the profile tile, so its
    // bottom edge meets the tile's top. A menu 200 high starts at y -200 in the tile's
    // coordinates.
    m->popup(profile_->mapToGlobal(QPoint(0, -m->sizeHint().height())));
  });
  profile_->setObjectName(QStringLiteral("sidebarProfile"));
  profile_->setFixedHeight(56);
  auto* pl = new QHBoxLayout(profile_);
  pl->setContentsMargins(10, 0, 10, 0);
  auto* avatar = new ShellIcon(QStringLiteral("filled/person"), 28, 20, QPalette::Base, profile_, QPalette::Mid);
  pl->addWidget(avatar);
  // A long business name ends in an ellipsis on its one line.
  QFont pf = profile_->font();
  pf.setPointSizeF(14 * 0.75);
  pf.setBold(true);
  AutoTextContent look;
  look.style.font = pf;
  look.maxLines = 1;
  look.softWrap = false;
  look.overflow = TextOverflow::ellipsis;
  profileName_ = new AutoText(look, profile_);
  profileName_->setObjectName(QStringLiteral("sidebarBusinessName"));
  // Ignoring the width hint lets the name take just the room the layout has left. With its natural
  // width honoured, a long name would claim space instead of being cut.
  profileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pl->addWidget(profileName_, 1, Qt::AlignVCenter);
  pl->addWidget(new ShellIcon(QStringLiteral("round/more_vert"), 20, 20, QPalette::WindowText, profile_));
  l->addWidget(profile_);
}

void NavSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.fillRect(QRect(width() - 1, 0, 1, height()), palette().color(QPalette::Mid));
}

// Gives object names as set by sidebarTileKey(), with the pinned tile after the scrolling ones.
QStringList NavSidebar::tileKeys() const {
  QStringList out;
  for (QWidget* box : {tiles_, pinned_})
    for (auto* t : box->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) out.push_back(t->objectName());
  return out;
}

// Refreshes texts, colours, selection and badges on every call, but recreates the tiles only when
// their keys or order change. The state is stored before the early return, so the menu and
// customize() see the absence of a business too.
void NavSidebar::render(const HomeShellState& state) {
  state_ = state;
  const bool hasBusiness = state.feeds.businessId.has_value();
  body_->setVisible(hasBusiness);
  if (!hasBusiness) return;
  findChild<QLabel*>(QStringLiteral("sidebarSearchHint"))->setText(shellText(ShellText::search));
  tune_->setToolTip(shellText(ShellText::customizeSidebar));
  tune_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/tune"), 22, palette().color(QPalette::WindowText),
                                            devicePixelRatioF())));
  profileName_->setText(state.feeds.businessName);

  QHash<QString, SidebarItem> byKey;
  for (const SidebarItem& i : sidebarCatalog()) byKey.insert(i.key, i);
  QList<SidebarItem> items;
  QSet<QString> seen;
  for (const QString& id : shell_->owner().sidebarIds()) {
    // Stored ids are checked against the catalogue, so an unknown one is skipped. Given approvals,
    // approvals, an unknown id and more, the result is approvals and more, provided the member's
    // access allows both.
    auto it = byKey.constFind(id);
    // A key stored twice is drawn once.
    if (it == byKey.cend() || seen.contains(id)) continue;
    seen.insert(id);
    if (sidebarItemAllowed(state.feeds.access, *it)) items.push_back(*it);
  }
  QStringList keys;
  for (const auto& i : items) keys.push_back(i.key);
  // The signature is the ordered list of keys, such as "approvals,more", so swapping two items
  // counts as a change while a new badge or language doesn't.
  const QString signature = keys.join(QLatin1Char(','));
  if (signature != renderedSignature_) {
    for (QWidget* box : {tiles_, pinned_})
      for (auto* t : box->findChildren<SidebarTile*>(QString(), Qt::FindDirectChildrenOnly)) delete t;
    int at = 0;
    for (const SidebarItem& item : items) {
      const bool more = item.key == u"more";
      auto* tile = new SidebarTile(item, more ? pinned_ : tiles_);
      // The item is captured by value, since the local list it comes from is gone by the time of a
      // click.
      connect(tile, &QAbstractButton::clicked, shell_, [this, item] { shell_->openItem(item); });
      // The pinned tile doesn't advance `at`, so the scrolling tiles stay in their stored order
      // wherever "more" stands in the list.
      if (more) pinned_->layout()->addWidget(tile);
      else tileLayout_->insertWidget(at++, tile);
    }
    renderedSignature_ = signature;
  }
  const int tab = (state.tab < 0 || state.tab > 4) ? 0 : state.tab;
  for (const SidebarItem& item : items) {
    auto* tile = tiles_->findChild<SidebarTile*>(sidebarTileKey(item.key), Qt::FindDirectChildrenOnly);
    if (!tile) tile = pinned_->findChild<SidebarTile*>(sidebarTileKey(item.key), Qt::FindDirectChildrenOnly);
    if (!tile) continue;
    // A tab tile is selected only while no destination is set: on tab 2 with "/settings" open, the
    // tile of tab 2 is plain and a tile with that route is marked. The check that wideDest has a
    // value matters, because two empty optionals compare equal and would mark an item without a
    // route.
    const bool selected = item.tab ? (!state.wideDest && tab == *item.tab) : (state.wideDest && item.route == state.wideDest);
    QString badge;
    if (item.key == u"approvals") badge = badgeText(state.feeds.pendingApprovals);
    else if (item.key == u"confirmations") badge = badgeText(state.feeds.pendingConfirmations);
    tile->set(selected, badge);
  }
}

// Made anew for each opening, so labels, icon colours and the shop count match the present state.
// The previous menu is released first, and because menu_ is a QPointer it is null if that menu is
// already gone.
QMenu* NavSidebar::buildProfileMenu() {
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("profileMenu"));
  menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px; }").arg(shellStyle().menuRowHeight - 8));
  ProviderContainer* c = providerContainerOf(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const qreal dpr = devicePixelRatioF();
  auto icon = [&](const QString& name) { return QIcon(IconRegistry::pixmap(name, 22, ink, dpr)); };
  QAction* settings = menu_->addAction(icon(QStringLiteral("outlined/settings")), shellText(ShellText::settings));
  settings->setObjectName(QStringLiteral("settings"));
  connect(settings, &QAction::triggered, this, [c] {
    // Only the provider is set. Closing a docked panel is left to WideHomeShell::render(), which
    // does it when the destination changes.
    if (c) c->read(wideDestProvider).set(QStringLiteral("/settings"));
  });
  // With a single business there is nothing to switch to, so the entry is left out.
  if (state_.feeds.businessCount > 1) {
    QAction* biz = menu_->addAction(icon(QStringLiteral("outlined/storefront")), shellText(ShellText::switchShop));
    biz->setObjectName(QStringLiteral("business"));
    connect(biz, &QAction::triggered, this, [this] {
      if (shellActions().showBusinessSwitcher) shellActions().showBusinessSwitcher(this);
    });
  }
  QAction* sync = menu_->addAction(icon(QStringLiteral("round/sync")), currentStrings()[Txt::syncNow]);
  sync->setObjectName(QStringLiteral("syncNow"));
  connect(sync, &QAction::triggered, this, [this, c] {
    // The sidebar itself is the context, so the outcome snack and the busy flag belong to it and
    // not to the menu, which may be deleted before the run ends.
    if (c) syncNowFromShell(*c, this);
  });
  QAction* sw = menu_->addAction(icon(QStringLiteral("outlined/swap_horiz")), shellText(ShellText::switchView));
  sw->setObjectName(QStringLiteral("switch"));
  connect(sw, &QAction::triggered, this, [this] {
    if (shellActions().showModeSwitchSheet) shellActions().showModeSwitchSheet(this);
  });
  QAction* out = menu_->addAction(icon(QStringLiteral("outlined/logout")), shellText(ShellText::signOut));
  out->setObjectName(QStringLiteral("logout"));
  connect(out, &QAction::triggered, this, [this] {
    if (shellActions().signOut) shellActions().signOut(this);
  });
  return menu_;
}

// Opens the editor for the active business and handles its result later, when the page is popped.
// The business id is copied at the start, so the list is saved for the business the editor was
// opened on, even if another has become active since.
void NavSidebar::customize() {
  if (!state_.feeds.businessId) return;
  const QString businessId = *state_.feeds.businessId;
  NavStack* root = AppRouter::instance().view();
  // Falls back to the stack this sidebar lives in when the router has no view; with neither, there
  // is nowhere to push the editor.
  if (!root) root = NavStack::of(this);
  if (!root) return;
  HomeShellOwner* owner = &shell_->owner();
  UserPrefs* prefs = owner->userPrefs();
  const QStringList current = prefs ? loadSidebarIds(*prefs, businessId) : owner->sidebarIds();
  auto* editor = new SidebarEditorScreen(businessId, current);
  auto slot = root->pushPage(editor, QStringLiteral("sidebar-editor"));
  QPointer<NavSidebar> self = this;
  NavResultSlot* done = slot.get();
  // `owner` is a plain pointer captured by the handler below, so the owner's widget is watched in
  // its place: once that is gone, the handler returns before touching `owner`.
  QPointer<QWidget> ownerGuard = shell_->ownerWidget();
  connect(done, &NavResultSlot::finished, this, [self, done, businessId, ownerGuard, owner] {
    // A list comes back only from "Done"; back stores nothing.
    if (!self || !ownerGuard || !done->result().hasValue()) return;
    const QStringList ids = done->result().value->toStringList();
    // A refused write (a full disk, a locked file) shows the error snack and keeps the
    // sidebar as it was stored.
    if (UserPrefs* p = owner->userPrefs();
        p && !runUserWrite(self, [&] { saveSidebarIds(*p, businessId, ids); }, QStringLiteral("sidebar choice save")))
      return;
    emit self->sidebarIdsChosen(businessId, ids);
  });
}

}  // namespace qirvane
