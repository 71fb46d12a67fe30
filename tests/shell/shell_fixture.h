#pragma once
// The app root in a window showing the home shell, over a one-shop account.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "entry/app_root.h"
#include "features/shell/home_shell.h"
#include "features/shell/wide_home_shell.h"

namespace qirvane::test {

inline ShellFeeds shopFeeds() {
  ShellFeeds f;
  f.businessId = QStringLiteral("b1");
  f.businessName = QStringLiteral("Madina Traders");
  f.businessCount = 1;
  f.access.appMode = QStringLiteral("shopkeeper");
  return f;
}

// The app root in a window of the given size, showing the home shell.
struct ShellFixture {
  QWidget window;
  ProviderContainer container;
  QWidget* root;
  HomeShell* shell;
  int exits = 0;

  ShellFixture(int w, int h, ShellFeeds feeds = shopFeeds()) {
    window.resize(w, h);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    root = createRootWidget(&window, &container);
    l->addWidget(root);
    AppRouter::instance().go(QStringLiteral("/"));  // the root opens the splash first
    shell = qobject_cast<HomeShell*>(AppRouter::instance().view()->top());
    shell->setFeeds(feeds);
    shellActions().exitApp = [this](QWidget*) { ++exits; };
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    shell->renderNow();
    shell->setFocus();
  }
  ~ShellFixture() {
    shellActions() = ShellActions{};
    AppRouter::instance().setView(nullptr);
  }
  int tab() { return container.read(homeTabProvider).value(); }
  void setTab(int t) {
    container.read(homeTabProvider).set(t);
    shell->renderNow();
  }
  std::optional<QString> dest() { return container.read(wideDestProvider).value(); }
  void settle() {
    QApplication::processEvents();
    shell->renderNow();
  }
  // The exit question: the shared confirm dialog, open over the window.
  QDialog* exitDialog() {
    for (QDialog* d : window.findChildren<QDialog*>(QStringLiteral("confirmDialog")))
      if (d->isVisible()) return d;
    return nullptr;
  }
  QAbstractButton* tile(const char* key) {
    return shell->wideShell()->sidebar()->findChild<QAbstractButton*>(QString::fromLatin1(key));
  }
  bool tileSelected(const char* key) { return tile(key) && tile(key)->property("selected").toBool(); }
};

}  // namespace qirvane::test
