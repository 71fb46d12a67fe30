#pragma once
#include <QPointer>

#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/db/background_watch.h"
#include "core/providers/provider_container.h"
#include "features/shell/shell_support.h"

class QStackedWidget;
class QStackedLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace qirvane {

class WideHomeShell;
class UserPrefs;
class DesktopShortcuts;
class PhoneNavBar;

// The screen of "/": on a compact window five home tabs kept alive side by side
// with an optional bottom bar; on a wide window the desktop shell. A turned-off
// employee sees only the sign-out screen, on any window.
class HomeShell : public Screen, public BackHandler {
  Q_OBJECT
 public:
  // The container is held weakly: a shell that outlives its boot's container
  // (a screen still being torn down) finds none instead of a dangling one.
  explicit HomeShell(ProviderContainer& container, QWidget* parent = nullptr);
  ~HomeShell() override;

  struct State {
    int tab = 0;  // as stored; shown clamped to 0..4
    std::optional<QString> wideDest;
    ShellFeeds feeds;
    bool wide = false;
  };
  const State& state() const { return state_; }
  void setFeeds(const ShellFeeds& feeds);

  void handleBack() override;
  void selectTab(int index);

  bool showsWideShell() const;
  bool showsDeactivated() const;
  WideHomeShell* wideShell() const { return wide_; }
  QStackedWidget* tabs() const { return tabs_; }
  int visibleTab() const;
  ProviderContainer* container() const { return container_.data(); }
  // The preference store of this boot, or none while the boot has no database.
  UserPrefs* userPrefs() const;
  // The sidebar items to draw: the stored choice once it is read, else the feed.
  QStringList sidebarIds() const;

 signals:
  void rendered();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void animateTab();
  void settleAnimatedTab();
  // With the boot's database: the active business, its name and the number of
  // businesses come from the account's providers instead of the feed.
  void followAccount();
  void applyAccount();
  void followSidebarChoice();
  // The confirmations badge: the active business's reported payments still pending,
  // counted off the UI thread, for a user with "confirm_payments".
  void followPendingSubmissions();

  QPointer<ProviderContainer> container_;
  State state_;
  int shownTab_ = -1;
  QStackedLayout* modes_ = nullptr;
  QWidget* phone_ = nullptr;
  QWidget* phoneBody_ = nullptr;
  PhoneNavBar* bar_ = nullptr;
  QWidget* deactivated_ = nullptr;
  WideHomeShell* wide_ = nullptr;
  QStackedWidget* tabs_ = nullptr;
  QVariantAnimation* tabAnim_ = nullptr;
  QPointer<QWidget> animatedTab_;  // the tab the running transition moves
  DesktopShortcuts* shortcuts_ = nullptr;
  ProviderSubscription sidebarSub_;
  std::optional<QString> sidebarBusiness_;
  std::optional<QStringList> storedSidebarIds_;
  bool followsAccount_ = false;
  std::optional<QString> activeId_;
  QList<std::pair<QString, QString>> businesses_;  // id, name
  std::optional<QString> pendingBusiness_;
  std::optional<int> pendingCount_;
  std::shared_ptr<BackgroundWatch<int>> pendingWatch_;
};

}  // namespace qirvane
