#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"

namespace qirvane {

// Builds the screen of a route from its match (the location's arguments and extra).
using ScreenFactory = std::function<QWidget*(const RouteMatch& match)>;

// The one router of the process: the route table, the screens registered for it,
// the guard, and the root page stack it drives. Created on first use and kept.
class AppRouter : public QObject {
  Q_OBJECT
 public:
  static AppRouter& instance();

  // Screens register as their areas are built; a route whose screen is not
  // registered shows a page with only the screen's title.
  void registerScreen(const QString& screenId, ScreenFactory factory);
  bool hasScreen(const QString& screenId) const { return factories_.contains(screenId); }
  void unregisterScreen(const QString& screenId) { factories_.remove(screenId); }

  std::optional<RouteMatch> resolve(const QString& location, const QVariant& extra = {}) const {
    return resolveLocation(location, extra);
  }

  // The root page stack the router shows its pages in.
  void setView(NavStack* stack) { view_ = stack; }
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

  // Builds the page of a match: the registered screen, or the title page.
  QWidget* buildPage(const std::optional<RouteMatch>& match, const QString& location) const;

 signals:
  void locationChanged(const QString& location);

 private:
  AppRouter() = default;
  QString guarded(const QString& location, bool* redirected) const;

  QHash<QString, ScreenFactory> factories_;
  QPointer<NavStack> view_;
};

// The page shown for a screen that is not built yet: its title only.
QWidget* makeTitlePage(const QString& title, const QString& objectName);

}  // namespace qirvane
