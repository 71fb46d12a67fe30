#pragma once
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "core/nav/nav_stack.h"
#include "core/nav/open_pages.h"
#include "features/shell/home_shell_owner.h"

class QStackedWidget;
class QVBoxLayout;
class QLabel;
class QToolButton;


namespace qirvane {

class AutoText;
class DockPanelHost;
class NavSidebar;

// The desktop shell: the 236 px sidebar and the content area, which shows the
// selected home tab or one of the four in-shell destinations, inside the dock host
// where sheets of the content dock.
class WideHomeShell : public QWidget, public BackHandler {
  Q_OBJECT
 public:
  // ownerWidget: the home shell's own widget, the parent of this one.
  WideHomeShell(HomeShellOwner& owner, QWidget* ownerWidget);

  void render(const HomeShellState& state);
  void handleBack() override;
  // Opens a sidebar item: closes the docked panel, then selects the tab, shows the
  // in-shell destination or pushes the route.
  void openItem(const SidebarItem& item);

  QWidget* tabsHolder() const { return tabsHolder_; }
  HomeShellOwner& owner() const { return owner_; }
  QWidget* ownerWidget() const { return ownerWidget_; }
  DockPanelHost* dockHost() const { return dock_; }
  NavSidebar* sidebar() const { return sidebar_; }
  QWidget* currentContent() const;
  // The in-shell destination now shown, or none for the tab.
  std::optional<QString> shownDest() const { return shownDest_; }

 private:
  void closeDockedPanel();

  HomeShellOwner& owner_;
  QWidget* ownerWidget_;
  NavSidebar* sidebar_;
  DockPanelHost* dock_;
  QStackedWidget* content_;
  QWidget* tabsHolder_;
  QHash<QString, QWidget*> destPages_;
  ShellPagesBasis destBasis_;  // what the in-shell pages were built on
  std::optional<QString> shownDest_;
  int lastTab_ = -1;
  std::optional<QString> lastDest_;
  std::optional<QString> lastBusiness_;  // the shop the docked panel may have been opened on
  bool firstRender_ = true;
};

// The desktop sidebar: header, search field, the chosen items as tiles with badges,
// and the profile tile with its menu.
class NavSidebar : public QWidget {
  Q_OBJECT
 public:
  explicit NavSidebar(WideHomeShell* shell);
  void render(const HomeShellState& state);
  // The keys of the tiles drawn now, in order.
  QStringList tileKeys() const;
  QMenu* profileMenu() const { return menu_; }
  // Builds the profile menu as it is shown now (tests open it without exec).
  QMenu* buildProfileMenu();

 signals:
  // The user chose a new list in the editor; the preference store keeps it.
  void sidebarIdsChosen(const QString& businessId, const QStringList& ids);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void customize();

  WideHomeShell* shell_;
  HomeShellState state_;
  QWidget* body_;
  QLabel* title_;
  QToolButton* tune_;
  QWidget* search_;
  QWidget* tiles_;
  QVBoxLayout* tileLayout_;
  // "More", which ends the sidebar, below the scrolling tiles: in reach on a short window.
  QWidget* pinned_;
  QWidget* profile_;
  AutoText* profileName_;
  QPointer<QMenu> menu_;
  QString renderedSignature_;
  class SyncStateChip* syncState_ = nullptr;
};

}  // namespace qirvane
