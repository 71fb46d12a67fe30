#include "core/nav/app_router.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/nav/route_guard.h"

namespace qirvane {

namespace {
QString pathOfLocation(const QString& location) {
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  return q < 0 ? location : location.left(q);
}
}  // namespace

QWidget* makeTitlePage(const QString& title, const QString& objectName) {
  auto* w = new QWidget;
  w->setObjectName(objectName);
  w->setAutoFillBackground(true);
  auto* l = new QVBoxLayout(w);
  auto* label = new QLabel(title, w);
  label->setObjectName(QStringLiteral("pageTitle"));
  QFont f = label->font();
  f.setPointSizeF(18);
  f.setBold(true);
  label->setFont(f);
  label->setAlignment(Qt::AlignCenter);
  l->addWidget(label);
  return w;
}

AppRouter& AppRouter::instance() {
  static AppRouter* router = new AppRouter;
  return *router;
}

void AppRouter::registerScreen(const QString& screenId, ScreenFactory factory) {
  factories_.insert(screenId, std::move(factory));
}

QString AppRouter::guarded(const QString& location, bool* redirected) const {
  auto target = desktopGateRedirect(location);
  *redirected = target.has_value();
  return target.value_or(location);
}

QWidget* AppRouter::buildPage(const std::optional<RouteMatch>& match, const QString& location) const {
  QWidget* page = nullptr;
  if (!match) {
    page = makeTitlePage(tr("Page not found: %1").arg(pathOfLocation(location)), QStringLiteral("notFoundPage"));
  } else if (auto it = factories_.constFind(match->screenId()); it != factories_.cend()) {
    page = (*it)(*match);
  } else {
    page = makeTitlePage(match->screenId(), QStringLiteral("titlePage"));
  }
  page->setProperty("qirvaneLocation", location);
  return page;
}

void AppRouter::go(const QString& location, const QVariant& extra) {
  if (!view_) return;
  bool redirected = false;
  const QString target = guarded(location, &redirected);
  auto match = resolveLocation(target, redirected ? QVariant() : extra);
  view_->replaceAll(buildPage(match, target), target);
  emit locationChanged(target);
}

std::shared_ptr<NavResultSlot> AppRouter::pushLocation(const QString& location, const QVariant& extra) {
  auto cancelled = [] {
    auto s = std::make_shared<NavResultSlot>();
    s->complete(NavResult{true, std::nullopt});
    return s;
  };
  if (!view_) return cancelled();
  bool redirected = false;
  const QString target = guarded(location, &redirected);
  if (redirected) {
    go(target);
    return cancelled();
  }
  auto match = resolveLocation(target, extra);
  const int panel = match ? match->panelWidth() : 0;
  auto slot = view_->pushPage(buildPage(match, target), target, panel);
  emit locationChanged(target);
  return slot;
}

QCoro::Task<NavResult> AppRouter::push(QString location, QVariant extra) {
  auto slot = pushLocation(location, extra);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

bool AppRouter::pop(std::optional<QVariant> result) {
  if (!view_) return false;
  const bool ok = view_->pop(std::move(result));
  if (ok) emit locationChanged(currentLocation());
  return ok;
}

bool AppRouter::back() {
  if (!view_) return false;
  const bool ok = view_->maybePop();
  if (ok) emit locationChanged(currentLocation());
  return ok;
}

QString AppRouter::currentLocation() const { return view_ ? view_->topName() : QString(); }
QString AppRouter::currentPath() const { return pathOfLocation(currentLocation()); }
QStringList AppRouter::locations() const { return view_ ? view_->names() : QStringList(); }

}  // namespace qirvane
