#include "features/shell/desktop_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>

#include "core/nav/app_router.h"
#include "core/nav/page_in_focus.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/dock_panel_host.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/shell/home_shell.h"
#include "features/shell/shell_support.h"
#include "features/shell/wide_home_shell.h"

namespace qirvane {

QString newItemRouteFor(const std::optional<QString>& wideDest, int tab) {
  if (wideDest) return QStringLiteral("/new-khata");
  if (tab == 1) return QStringLiteral("/party/new?kind=customer");
  if (tab == 3) return QStringLiteral("/product/new");
  return QStringLiteral("/new-khata");
}

DesktopShortcuts::DesktopShortcuts(HomeShell* shell) : QObject(shell), shell_(shell) {
  shell->setFocusPolicy(Qt::StrongFocus);
  qApp->installEventFilter(this);
  installKeyboardRules();
}

DesktopShortcuts::~DesktopShortcuts() { qApp->removeEventFilter(this); }

bool DesktopShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != shell_->window()) return false;
  // Under a layer that holds the keyboard (the update notice) the keys are its own.
  if (keyboardHeldIn(w)) return false;
  // Only the widget the key is delivered to decides, not each of its parents.
  if (w != QApplication::focusWidget() && !(QApplication::focusWidget() == nullptr && w == w->window())) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() == Qt::Key_K && (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) return openPalette();
  if (key->key() == Qt::Key_Left && mods == Qt::AltModifier) return escapeKey();
  if (mods != Qt::NoModifier) return false;
  if (key->key() == Qt::Key_Escape) return escapeKey();
  if (key->key() == Qt::Key_N) return newItem();
  if (key->key() == Qt::Key_Backspace) return backKey();
  return false;
}

bool DesktopShortcuts::openPalette() {
  // A member whose access is off reaches none of the shop's screens.
  if (shell_->state().feeds.deactivated) return true;
  if (shell_->state().feeds.businessId && shellActions().showCommandPalette) shellActions().showCommandPalette(shell_);
  return true;
}

bool DesktopShortcuts::newItem() {
  if (textFieldHasFocus()) return false;
  const auto& st = shell_->state();
  if (!st.feeds.businessId || st.feeds.deactivated) return true;
  // Only on the home shell itself while it is the top page (not a pushed page or a
  // docked panel).
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !shell_->isAncestorOf(focus)) focus = shell_;
  NavStack* stack = NavStack::of(shell_);
  if (!stack || !stack->isInTopPage(focus) || stack->top() != shell_) return true;
  const QString topPath = stack->topName().section(QLatin1Char('?'), 0, 0);
  if (topPath != u"/") return true;
  if (auto* dock = shell_->wideShell()->dockHost(); dock->ownsContext(focus)) return true;
  const int tab = (st.tab < 0 || st.tab > 4) ? 0 : st.tab;
  AppRouter::instance().pushLocation(newItemRouteFor(st.wideDest, tab));
  return true;
}

bool DesktopShortcuts::escapeKey() {
  // On the shell itself, with nothing over it, there is nowhere to go back to.
  const bool docked = shell_->showsWideShell() && shell_->wideShell()->dockHost()->isOpen();
  NavStack* root = AppRouter::instance().view();
  if (!docked && (!root || root->top() == shell_ || root->count() < 2)) return false;
  return backKey(true);
}

bool DesktopShortcuts::backKey(bool fromAnyField) {
  if (!fromAnyField && textFieldHasFocus()) return false;
  DockPanelHost* dock = shell_->wideShell()->dockHost();
  if (shell_->showsWideShell() && dock->isOpen()) {
    dock->close();
    return true;
  }
  QWidget* focus = QApplication::focusWidget();
  if (!focus) focus = shell_;
  if (NavStack* stack = NavStack::of(focus)) {
    if (stack == AppRouter::instance().view()) AppRouter::instance().back();
    else stack->maybePop();
  }
  return true;
}

}  // namespace qirvane
