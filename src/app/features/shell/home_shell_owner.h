#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "features/shell/shell_support.h"

namespace qirvane {

class ProviderContainer;
class UserPrefs;

// What the home shell shows now: the stored tab, the in-shell destination of a wide
// window, the feeds and whether the desktop shell is up.
struct HomeShellState {
  int tab = 0;  // as stored; shown clamped to 0..4
  std::optional<QString> wideDest;
  ShellFeeds feeds;
  bool wide = false;
};

// What the desktop shell asks of the home shell that holds it.
class HomeShellOwner {
 public:
  virtual const HomeShellState& state() const = 0;
  virtual void selectTab(int index) = 0;
  virtual ProviderContainer* container() const = 0;
  // The preference store of this boot, or none while the boot has no database.
  virtual UserPrefs* userPrefs() const = 0;
  // The sidebar items to draw: the stored choice once it is read, else the feed.
  virtual QStringList sidebarIds() const = 0;

 protected:
  ~HomeShellOwner() = default;
};

}  // namespace qirvane
