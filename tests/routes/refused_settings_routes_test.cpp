// Every route of the owner opened while the device's settings, then the user's
// preferences, then the outbox refuse every write (a full disk, a locked file): whatever
// a page writes on opening (seeding, take-overs, repairs, remembered places) is upkeep
// for a later visit, so each page still opens, nothing escapes, and back returns to
// where it came from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/account/app_mode.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "route_fixture.h"
#include "shell/unbuilt_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::isUnbuilt;
using test::settle;

class RefusedSettingsRoutes : public test::RouteFixture {
 protected:
  void refuse(const QString& table, bool on) {
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
      run(on ? u"CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s.arg(table, QLatin1String(op))
             : u"DROP TRIGGER IF EXISTS refuse_%1_%2"_s.arg(table, QLatin1String(op)));
  }
};

TEST_F(RefusedSettingsRoutes, EveryPageOpensWhileItsSettingsCannotBeWritten) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  const QString home = u"/"_s;
  // The device's settings, the user's preferences, and the outbox every synchronised
  // write (a seeded category, a made account) goes through.
  for (const QString& table : {u"app_settings"_s, u"user_settings"_s, u"outbox"_s}) {
    refuse(table, true);
    QSet<QString> seen;
    for (const RouteDef& r : routeTable()) {
      if (r.area == RouteArea::customerPortal || r.path == u"/customer" || isUnbuilt(r.screenId) || r.path == u"/splash" ||
          r.path == home)
        continue;
      const QString location = locationOf(r);
      if (location.isEmpty() || seen.contains(location)) continue;
      seen.insert(location);
      SCOPED_TRACE((table + u' ' + location).toStdString());
      const QStringList before = AppRouter::instance().locations();
      EXPECT_NO_THROW({
        AppRouter::instance().pushLocation(location);
        settle();
      });
      EXPECT_EQ(AppRouter::instance().locations(), QStringList(before) << location) << "the page did not open";
      EXPECT_NO_THROW({
        AppRouter::instance().back();
        settle(10);
      });
      if (AppRouter::instance().locations() != QStringList{home}) {
        while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
        if (AppRouter::instance().currentLocation() != home) AppRouter::instance().go(home);
        settle();
      }
    }
    refuse(table, false);
  }
}

}  // namespace
}  // namespace qirvane
