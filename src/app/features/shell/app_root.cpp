#include "features/shell/app_root.h"

#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/shell/access_gate.h"
#include "features/shell/home_shell.h"

namespace qirvane {

void registerShellScreens(ProviderContainer* container) {
  QPointer<ProviderContainer> c = container;
  AppRouter::instance().registerScreen(QStringLiteral("HomeShell"),
                                       [c](const RouteMatch&) -> QWidget* { return new HomeShell(c.data()); });
  AppRouter::instance().registerScreen(QStringLiteral("DesktopCustomerBlockScreen"),
                                       [](const RouteMatch&) -> QWidget* { return new DesktopCustomerBlockScreen; });
}

QWidget* createRootWidget(QWidget* parent, ProviderContainer* container) {
  auto* root = new QWidget(parent);
  root->setObjectName(QStringLiteral("appRoot"));
  if (!container) container = new ProviderContainer({}, root);
  setProviderContainer(root, container);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(root);
  stack->setObjectName(QStringLiteral("rootStack"));
  l->addWidget(stack);
  registerShellScreens(container);
  AppRouter& router = AppRouter::instance();
  router.setView(stack);
  router.go(router.hasScreen(QStringLiteral("SplashScreen")) ? QStringLiteral("/splash") : QStringLiteral("/"));
  return root;
}

NavStack* rootStackOf(QWidget* root) { return root ? root->findChild<NavStack*>(QStringLiteral("rootStack")) : nullptr; }

}  // namespace qirvane
