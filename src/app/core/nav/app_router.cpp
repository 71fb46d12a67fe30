/*
 * Turns locations into pages on the root page stack. Both ways in, go and pushLocation, let the
 * guard swap the location, match the result against the route table, build the widget and hand it
 * to the stack under the guarded location as its name. The current location is read back from
 * those names, not stored here. setView has to come first: without a stack nothing opens, and a
 * push answers a slot that is already cancelled.
 */
#include "core/nav/app_router.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/open_pages.h"
#include "core/nav/route_guard.h"
#include "core/nav/screen.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
// Cuts at the first "?": "/a/b?x=1" gives "/a/b", and a location without one comes back whole.
QString pathOfLocation(const QString& location) {
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  return q < 0 ? location : location.left(q);
}
}  // namespace

QWidget* makeTitlePage(const QString& title, const QString& objectName, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(objectName);
  w->setAutoFillBackground(true);
  auto* l = new QVBoxLayout(w);
  // The way back, shown once the page is pushed over another.
  auto* back = new QToolButton(w);
  // pushLocation looks the button up by this name among the page's direct children, so name and
  // parent must stay as they are.
  back->setObjectName(QStringLiteral("pageBack"));
  back->setAutoRaise(true);
  back->setIconSize(QSize(22, 22));
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink, w->devicePixelRatioF())));
  back->setToolTip(AppRouter::tr("Back"));
  back->hide();
  QObject::connect(back, &QToolButton::clicked, [] { AppRouter::instance().back(); });
  l->addWidget(back, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* label = new QLabel(title, w);
  label->setObjectName(QStringLiteral("pageTitle"));
  QFont f = label->font();
  f.setPointSizeF(18);
  f.setBold(true);
  label->setFont(f);
  label->setAlignment(Qt::AlignCenter);
  l->addWidget(label, 1);
  return w;
}

// Created on first use and never deleted, so no destructor runs at exit, when the application
// object may be gone.
AppRouter& AppRouter::instance() {
  static AppRouter* router = new AppRouter;
  return *router;
}

const Provider<ScreenRegistry> screenRegistryProvider{QStringLiteral("screenRegistryProvider"),
                                                      [](Ref&) { return std::make_shared<ScreenRegistry>(); }};

void registerScreen(ProviderContainer& container, const QString& screenId, ScreenFactory factory) {
  container.read(screenRegistryProvider).registerScreen(screenId, std::move(factory));
}

bool hasScreen(ProviderContainer& container, const QString& screenId) {
  return container.read(screenRegistryProvider).hasScreen(screenId);
}

void registerHomeTab(ProviderContainer& container, int index, HomeTabFactory factory) {
  container.read(screenRegistryProvider).registerHomeTab(index, std::move(factory));
}

bool hasHomeTab(ProviderContainer& container, int index) {
  return container.read(screenRegistryProvider).hasHomeTab(index);
}

QString AppRouter::guarded(const QString& location, bool* redirected) const {
  auto target = desktopGateRedirect(location);
  *redirected = target.has_value();
  // The flag tells that the gate answered, even if it named the same location again.
  return target.value_or(location);
}

QWidget* AppRouter::buildPage(const std::optional<RouteMatch>& match, const QString& location) const {
  QWidget* page = nullptr;
  NavStack* parent = view_.data();
  ProviderContainer* container = providerContainerOf(parent);
  // The pointer leads into the registry's hash and holds only until a screen is registered or
  // removed.
  const ScreenFactory* factory =
      match && container ? container->read(screenRegistryProvider).screen(match->screenId()) : nullptr;
  if (!match) {
    page = makeTitlePage(tr("Page not found: %1").arg(pathOfLocation(location)), QStringLiteral("notFoundPage"), parent);
  } else if (factory) {
    page = (*factory)(*match, *container, parent);
  } else {
    page = makeTitlePage(match->screenId(), QStringLiteral("titlePage"), parent);
  }
  // A factory that ignored the parent still hands over a page of this stack.
  if (parent && page->parentWidget() != parent) page->setParent(parent);
  page->setProperty("qirvaneLocation", location);
  return page;
}

void AppRouter::go(const QString& location, const QVariant& extra) {
  if (!view_) return;
  bool redirected = false;
  const QString target = guarded(location, &redirected);
  // The extra was meant for the location asked for, so a redirect target gets it neither in its
  // match nor as a property.
  auto match = resolveLocation(target, redirected ? QVariant() : extra);
  QWidget* page = buildPage(match, target);
  if (!redirected && extra.isValid()) page->setProperty("qirvaneExtra", extra);
  view_->replaceAll(page, target);
  emit locationChanged(target);
}

std::shared_ptr<NavResultSlot> AppRouter::pushLocation(const QString& location, const QVariant& extra) {
  auto cancelled = [] {
    auto s = std::make_shared<NavResultSlot>();
    // Completed before anyone awaits it; awaitNavResult checks isDone first, so it does not wait
    // for a signal already sent.
    s->complete(NavResult{true, std::nullopt});
    return s;
  };
  if (!view_) return cancelled();
  bool redirected = false;
  const QString target = guarded(location, &redirected);
  if (redirected) {
    // The redirect target replaces the whole stack instead of lying on top, and go runs the guard
    // on it once more.
    go(target);
    return cancelled();
  }
  auto match = resolveLocation(target, extra);
  // An unmatched location gets width 0, so its "not found" page covers the stack.
  const int panel = match ? match->panelWidth() : 0;
  QWidget* page = buildPage(match, target);
  if (extra.isValid()) page->setProperty("qirvaneExtra", extra);
  if (auto* back = page->findChild<QToolButton*>(QStringLiteral("pageBack"), Qt::FindDirectChildrenOnly)) back->show();
  auto slot = view_->pushPage(page, target, panel);
  emit locationChanged(target);
  return slot;
}

QCoro::Task<NavResult> AppRouter::push(QString location, QVariant extra) {
  // The coroutine holds the slot itself, so the result still arrives after the stack has dropped
  // the page.
  auto slot = pushLocation(location, extra);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

bool AppRouter::pop(std::optional<QVariant> result) {
  if (!view_) return false;
  // Asks no PopGuard, unlike back, and fails when only the root page is left.
  const bool ok = view_->pop(std::move(result));
  if (ok) emit locationChanged(currentLocation());
  return ok;
}

bool AppRouter::back() {
  if (!view_) return false;
  // False does not mean nothing happened: the root page may have handled the request itself.
  const bool ok = view_->maybePop();
  if (ok) emit locationChanged(currentLocation());
  return ok;
}

void AppRouter::setView(NavStack* stack) {
  view_ = stack;
  // Setting the same stack again must not add a second follower.
  if (!stack || stack->findChild<OpenPagesFollower*>(QString(), Qt::FindDirectChildrenOnly)) return;
  if (ProviderContainer* container = providerContainerOf(stack)) new OpenPagesFollower(*stack, *container);
}

QString AppRouter::currentLocation() const { return view_ ? view_->topName() : QString(); }
QString AppRouter::currentPath() const { return pathOfLocation(currentLocation()); }
QStringList AppRouter::locations() const { return view_ ? view_->names() : QStringList(); }

}  // namespace qirvane
