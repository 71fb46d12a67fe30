#pragma once
#include <QObject>
#include <QString>

#include <optional>

namespace qirvane {

class HomeShell;

// The route N opens from the home shell: "/new-khata" while an in-shell destination
// is shown; otherwise by tab: customers "/party/new?kind=customer", stock
// "/product/new", any other "/new-khata".
QString newItemRouteFor(const std::optional<QString>& wideDest, int tab);

// The program's own keys on the shell's window: Ctrl+K (or Cmd+K) opens the command
// palette; N without modifiers starts a new record for the current home tab; Backspace
// without modifiers goes back one level; so do Escape and Alt+Left on a page pushed over
// the shell (or with a docked panel open), even from a text field. N and Backspace are
// left to a text field that has the focus.
class DesktopShortcuts : public QObject {
  Q_OBJECT
 public:
  explicit DesktopShortcuts(HomeShell* shell);
  ~DesktopShortcuts() override;

  // What each key does; true when the key was consumed.
  bool openPalette();
  bool newItem();
  bool backKey(bool fromAnyField = false);
  bool escapeKey();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HomeShell* shell_;
};

}  // namespace qirvane
