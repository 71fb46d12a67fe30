#pragma once
// A test's window holding one page stack edge to edge as the app's shell holds it: the
// window's pages read the test's container, the app's router pushes onto the stack, and
// a plain "home" page stands at its root. The test sets the router's view back to none
// in its tear-down.
#include <QLabel>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"

namespace qirvane::test {

// Fills `window` (resized to `size`) with a stack routed to and shows it; the stack.
inline NavStack* routedStack(QWidget& window, ProviderContainer& container, QSize size) {
  window.resize(size);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, &container);
  AppRouter::instance().setView(stack);
  stack->replaceAll(new QLabel(QStringLiteral("home")), QStringLiteral("home"));
  window.show();
  return stack;
}

}  // namespace qirvane::test
