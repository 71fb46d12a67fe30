#pragma once
#include <QWidget>

#include <functional>

namespace qirvane {

// Actions of other areas that the shells start. Each is empty until its area
// installs it; the shells then do nothing for it.
struct ShellActions {
  std::function<void(QWidget*)> signOut;
  std::function<void(QWidget*)> showCommandPalette;
  std::function<void(QWidget*)> showBusinessSwitcher;
  std::function<void(QWidget*)> showModeSwitchSheet;
  // Leaves the application; by default closes the window (the last window quits).
  std::function<void(QWidget*)> exitApp;
};
ShellActions& shellActions();

}  // namespace qirvane
