#include "features/shell/shell_support.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "core/nav/app_router.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

ShellText homeTabLabel(int index) {
  static const ShellText labels[] = {ShellText::tabHome, ShellText::tabCustomers, ShellText::tabKhatas,
                                     ShellText::tabStock, ShellText::tabMore};
  return labels[std::clamp(index, 0, 4)];
}

QString homeTabKey(int index) {
  static const char* keys[] = {"navHome", "navCustomers", "navKhatas", "navStock", "navMore"};
  return QString::fromLatin1(keys[std::clamp(index, 0, 4)]);
}

QWidget* makeHomeTab(ProviderContainer* container, int index, QWidget* parent) {
  if (container)
    if (const HomeTabFactory* factory = container->read(screenRegistryProvider).homeTab(index))
      return (*factory)(*container, parent);
  return makeTitlePage(shellText(homeTabLabel(index)), QStringLiteral("homeTab%1").arg(index), parent);
}

namespace {
QCoro::Task<> askExitFrom(QPointer<QWidget> origin) {
  auto asking = confirmDialog(origin, shellText(ShellText::exitMessage), shellText(ShellText::exitTitle),
                              shellText(ShellText::ok), shellText(ShellText::cancel));
  const bool yes = co_await asking;
  if (!yes || !origin) co_return;
  if (shellActions().exitApp) shellActions().exitApp(origin);
  else origin->window()->close();
}
}  // namespace

void askExit(QWidget* from) {
  if (!from) return;
  spawn(askExitFrom(from), from, QStringLiteral("exit question"));
}

const ShellStyle& shellStyle() {
  static const ShellStyle s;
  return s;
}

bool textFieldHasFocus() {
  QWidget* f = QApplication::focusWidget();
  for (QWidget* w = f; w; w = w->parentWidget()) {
    // Only a text the user can edit keeps the keys: a field that only shows a pick does not.
    if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(w)) return !rich->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) return true;
  }
  return false;
}

}  // namespace qirvane
