#pragma once
#include <QPointer>

#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/shell/home_shell_owner.h"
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
class HomeShell : public Screen, public BackHandler, public HomeShellOwner {
  Q_OBJECT
 public:
  // The container is held weakly: a shell that outlives its boot's container
  // (a screen still being torn down) finds none instead of a dangling one.
  explicit HomeShell(ProviderContainer& container, QWidget* parent = nullptr);
  ~HomeShell() override;

  using State = HomeShellState;
  const State& state() const override { return state_; }
  void setFeeds(const ShellFeeds& feeds);

  void handleBack() override;
  void selectTab(int index) override;

  bool showsWideShell() const;
  bool showsDeactivated() const;
  WideHomeShell* wideShell() const { return wide_; }
  QStackedWidget* tabs() const { return tabs_; }
  int visibleTab() const;
  ProviderContainer* container() const override { return container_.data(); }
  UserPrefs* userPrefs() const override;
  QStringList sidebarIds() const override;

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
  // With the boot's database: the app mode, the user's rights, the turned-off flag,
  // the bottom bar and the two badge counts come from their providers too.
  void followAccess();
  void applyAccess();
  void followBadges();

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
  bool followsAccess_ = false;
  std::optional<QString> mode_;
  bool deactivatedNow_ = false;
  bool footerNow_ = true;
  bool learnNow_ = true;
  QSet<QString> grantedNow_;
  std::optional<QString> badgeBusiness_;
  QPointer<QObject> badgeScope_;  // holds the badge listeners of one business
  std::optional<int> approvalsNow_, confirmationsNow_;
};

}  // namespace qirvane
