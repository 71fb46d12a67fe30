#include "core/nav/open_pages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "core/auth/permission_providers.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/util/errors.h"

namespace qirvane {

namespace {

bool builtFromRoute(const QWidget* page) { return page && page->property("qirvaneLocation").isValid(); }

QString locationOf(const QWidget* page) { return page->property("qirvaneLocation").toString(); }

// Whether the page was opened on something of one business: a row named in its
// path, a value in its query, an in-memory extra, or no route at all (a panel or
// page a screen pushed with its own rows).
bool openedOnRows(const QWidget* page) {
  if (!builtFromRoute(page)) return true;
  if (page->property("qirvaneExtra").isValid()) return true;
  const QString location = locationOf(page);
  if (!Location::parse(location).query.isEmpty()) return true;
  const auto match = resolveLocation(location);
  if (!match) return false;
  for (const RouteParam& p : match->route->params)
    if (p.kind == ParamKind::path) return true;
  return false;
}

// Builds the page at `i` anew from its location (and extra), in its place.
void rebuildAt(NavStack& stack, int i) {
  QWidget* old = stack.pageAt(i);
  const QString location = locationOf(old);
  const QVariant extra = old->property("qirvaneExtra");
  AppRouter& router = AppRouter::instance();
  QWidget* page = router.buildPage(router.resolve(location, extra), location);
  if (extra.isValid()) page->setProperty("qirvaneExtra", extra);
  if (i > 0)
    if (auto* back = page->findChild<QToolButton*>(QStringLiteral("pageBack"), Qt::FindDirectChildrenOnly)) back->show();
  stack.replacePageAt(i, page);
}

// A page of the start and sign-in flows (the splash, sign-in, a code being typed, a
// first business being made) holds no business's rows and runs its flow once when it is
// built, so it is never built anew; and the first page of a stack when it is a shell (it
// handles back itself, or its route is one of the shells) follows on its own.
bool followsOnItsOwn(NavStack& stack, int i) {
  QWidget* page = stack.pageAt(i);
  const auto match = builtFromRoute(page) ? resolveLocation(locationOf(page)) : std::nullopt;
  if (match && match->route->area == RouteArea::start) return true;
  if (i != 0) return false;
  if (dynamic_cast<BackHandler*>(page) || !builtFromRoute(page)) return true;
  return match && match->route->area == RouteArea::shell;
}

// Whether this one widget holds what the user typed: a guard that says so, or a field
// changed by the user and not emptied.
bool holdsTypedInput(QWidget* w) {
  if (auto* guard = dynamic_cast<PopGuard*>(w); guard && guard->holdsUnsavedInput()) return true;
  // A field the user emptied holds nothing to lose.
  if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly() && line->isModified() && !line->text().isEmpty())
    return true;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w);
      plain && !plain->isReadOnly() && plain->document()->isModified() && !plain->document()->isEmpty())
    return true;
  if (auto* rich = qobject_cast<QTextEdit*>(w);
      rich && !rich->isReadOnly() && rich->document()->isModified() && !rich->document()->isEmpty())
    return true;
  return false;
}
}  // namespace

bool pageHoldsTypedInput(QWidget* page) {
  if (!page) return false;
  QList<QWidget*> widgets = page->findChildren<QWidget*>();
  widgets.prepend(page);
  for (QWidget* w : widgets)
    if (holdsTypedInput(w)) return true;
  return false;
}

PagesBasis pagesBasisOf(ProviderContainer& container) {
  try {
    return {container.read(activeBusinessIdProvider).value(), container.read(accessKeyProvider)};
  } catch (const AppError&) {
    return {};
  }
}

OpenPagesFollower::OpenPagesFollower(NavStack& stack, ProviderContainer& container)
    : QObject(&stack), stack_(&stack), container_(&container) {
  setObjectName(QStringLiteral("openPagesFollower"));
  try {
    basis_ = {container.read(activeBusinessIdProvider).value(), container.read(accessKeyProvider)};
    container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { businessChanged(); });
    container.listen(accessKeyProvider, this, [this](QString&) { accessChanged(); });
  } catch (const AppError&) {
    // A container without an account's database: nothing to follow.
  }
}

void OpenPagesFollower::businessChanged() {
  if (!container_) return;
  const std::optional<QString> now = container_->read(activeBusinessIdProvider).value();
  if (now == basis_.business) return;
  basis_.business = now;
  AppRouter& router = AppRouter::instance();
  if (!stack_ || router.view() != stack_ || stack_->count() == 0) return;
  ++businessFollows_;
  NavStack& stack = *stack_;
  // No business any more (a sign-out, the last shop deleted): its pages go, and the
  // flow that cleared it leads on.
  if (!now) {
    stack.popToFirst();
    emit router.locationChanged(router.currentLocation());
    return;
  }
  // A first page opened on the left business's rows gives way to the home.
  if (!followsOnItsOwn(stack, 0) && openedOnRows(stack.pageAt(0))) {
    router.go(QStringLiteral("/"));
    return;
  }
  const int before = stack.count();
  for (int i = 1; i < stack.count(); ++i) {
    if (followsOnItsOwn(stack, i) || !openedOnRows(stack.pageAt(i))) continue;
    stack.popPage(stack.pageAt(i));
    break;
  }
  for (int i = 0; i < stack.count(); ++i)
    if (!followsOnItsOwn(stack, i)) rebuildAt(stack, i);
  if (stack.count() != before) emit router.locationChanged(router.currentLocation());
}

void OpenPagesFollower::accessChanged() {
  if (!container_) return;
  const QString now = container_->read(accessKeyProvider);
  if (now == basis_.access) return;
  basis_.access = now;
  if (!stack_ || AppRouter::instance().view() != stack_) return;
  // Signed out (no app mode): the sign-out leads away from every page.
  if (now.startsWith(QLatin1Char('|'))) return;
  ++accessFollows_;
  NavStack& stack = *stack_;
  // A sheet over the pages (a form opened from the top page) lives beside the stack, not
  // in it: while it holds typed input, the page under it is kept so the sheet stays.
  bool sheetHoldsInput = false;
  if (QWidget* window = stack.window())
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->isVisible() && !stack.isAncestorOf(w) && !w->isAncestorOf(&stack) && w != &stack && holdsTypedInput(w)) {
        sheetHoldsInput = true;
        break;
      }
  QList<QWidget*> kept;
  for (int i = 0; i < stack.count(); ++i) {
    QWidget* page = stack.pageAt(i);
    if (followsOnItsOwn(stack, i) || !builtFromRoute(page)) continue;
    if (pageHoldsTypedInput(page) || (sheetHoldsInput && i == stack.count() - 1)) kept << page;
    else rebuildAt(stack, i);
  }
  // What stays (the shell, its tabs, sheets, a form kept for its input) reads the
  // rights again as it renders; a kept form at once, so it never offers what was
  // just taken away.
  for (Screen* s : stack.window()->findChildren<Screen*>()) s->scheduleRender();
  for (QWidget* page : kept) {
    QList<Screen*> screens = page->findChildren<Screen*>();
    if (auto* s = qobject_cast<Screen*>(page)) screens.prepend(s);
    for (Screen* s : screens) s->renderNow();
  }
}

}  // namespace qirvane
