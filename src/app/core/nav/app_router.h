#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// Builds the screen of a route from its match (the location's arguments and extra),
// with the container of the boot it belongs to. The page is built as a child of
// `parent` (the page stack), so it finds its container, palette and stack while it
// is being built.
using ScreenFactory = std::function<QWidget*(const RouteMatch& match, ProviderContainer& container, QWidget* parent)>;
// Builds a home tab's screen (tab 0 to 4) the same way.
using HomeTabFactory = std::function<QWidget*(ProviderContainer& container, QWidget* parent)>;

// The screens of one account boot. It lives in the boot's container
// (screenRegistryProvider), so what one boot registers goes with it and the next
// boot starts with none.
class ScreenRegistry {
 public:
  void registerScreen(const QString& screenId, ScreenFactory factory) { screens_.insert(screenId, std::move(factory)); }
  void unregisterScreen(const QString& screenId) { screens_.remove(screenId); }
  bool hasScreen(const QString& screenId) const { return screens_.contains(screenId); }
  const ScreenFactory* screen(const QString& screenId) const {
    auto it = screens_.constFind(screenId);
    return it == screens_.cend() ? nullptr : &*it;
  }
  void registerHomeTab(int index, HomeTabFactory factory) { tabs_.insert(index, std::move(factory)); }
  bool hasHomeTab(int index) const { return tabs_.contains(index); }
  const HomeTabFactory* homeTab(int index) const {
    auto it = tabs_.constFind(index);
    return it == tabs_.cend() ? nullptr : &*it;
  }

 private:
  QHash<QString, ScreenFactory> screens_;
  QHash<int, HomeTabFactory> tabs_;
};

extern const Provider<ScreenRegistry> screenRegistryProvider;

// Shorthands: register into / read the registry of a container.
void registerScreen(ProviderContainer& container, const QString& screenId, ScreenFactory factory);
bool hasScreen(ProviderContainer& container, const QString& screenId);
// The five screens of the home tabs. An area registers its screen's factory in the
// boot's container; an unregistered tab (or one without a container) shows its title.
void registerHomeTab(ProviderContainer& container, int index, HomeTabFactory factory);
bool hasHomeTab(ProviderContainer& container, int index);

// The router of the window: the route table, the guard, and the root page stack it
// drives. It keeps no screens of its own: a page is built by the factory registered
// in the container of the stack's boot (providerContainerOf the stack).
class AppRouter : public QObject {
  Q_OBJECT
 public:
  static AppRouter& instance();

  std::optional<RouteMatch> resolve(const QString& location, const QVariant& extra = {}) const {
    return resolveLocation(location, extra);
  }

  // The root page stack the router shows its pages in. A stack of a boot's container
  // gets an OpenPagesFollower (open_pages.h): its pages follow the active business
  // and the member's access.
  void setView(NavStack* stack);
  NavStack* view() const { return view_; }

  // Replaces the page stack with the location (after the guard).
  void go(const QString& location, const QVariant& extra = {});
  // Adds the location's page on top (after the guard) and returns the slot its
  // result arrives in. A redirected push becomes a go to the redirect target and
  // its awaiter gets "cancelled".
  std::shared_ptr<NavResultSlot> pushLocation(const QString& location, const QVariant& extra = {});
  QCoro::Task<NavResult> push(QString location, QVariant extra = {});
  bool pop(std::optional<QVariant> result = std::nullopt);
  // A back request on the top page (it may refuse; the root page handles it itself).
  bool back();

  // The location of the top page and the path it matched ("" before the first go).
  QString currentLocation() const;
  QString currentPath() const;
  QStringList locations() const;

  // Builds the page of a match as a child of the stack: the screen registered in the
  // stack's container, or the title page (also without a container).
  QWidget* buildPage(const std::optional<RouteMatch>& match, const QString& location) const;

 signals:
  void locationChanged(const QString& location);

 private:
  AppRouter() = default;
  QString guarded(const QString& location, bool* redirected) const;

  QPointer<NavStack> view_;
};

// The page shown for a screen that is not built yet: its title only.
QWidget* makeTitlePage(const QString& title, const QString& objectName, QWidget* parent = nullptr);

}  // namespace qirvane
