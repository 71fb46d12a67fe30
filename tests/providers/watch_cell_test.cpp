#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// The number of device settings whose key starts with "n", as a watched read.
std::shared_ptr<Watch<int>> countWatch(AppDb& db) {
  AppDb* raw = &db;
  return std::make_shared<Watch<int>>(db, [raw] {
    auto s = raw->connection().prepare(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'n%'"));
    s->step();
    const int n = int(s->i64(0));
    s->reset();
    return n;
  });
}

const Provider<AsyncCell<QString>> countTextProvider{QStringLiteral("countTextProvider"), [](Ref& ref) {
  return watchCell(ref, countWatch(ref.watch(dbProvider)), [](const int& n) { return QStringLiteral("%1 notes").arg(n); });
}};

const Provider<AsyncCell<int>> brokenProvider{QStringLiteral("brokenProvider"), [](Ref& ref) {
  AppDb& db = ref.watch(dbProvider);
  AppDb* raw = &db;
  return watchCell(ref, std::make_shared<Watch<int>>(db, [raw]() -> int {
    raw->connection().prepare(QStringLiteral("SELECT nothing FROM no_such_table"));
    return 0;
  }));
}};

TEST(WatchCell, FollowsTheWatchedReadUntilTheValueGoes) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/cell.sqlite"), QStringLiteral("cell"));
  auto container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  QStringList seen;
  container->listen(countTextProvider, nullptr, [&](AsyncCell<QString>& c) {
    if (c.value().hasValue()) seen << c.value().value();
  }, true);
  EXPECT_EQ(seen, QStringList{QStringLiteral("0 notes")});
  db->setSetting(QStringLiteral("n1"), QStringLiteral("x"));
  db->setSetting(QStringLiteral("other"), QStringLiteral("x"));  // read again, same value: not announced
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (QStringList{"0 notes", "1 notes"}));

  // A read that fails before it ever gave a value is an error, not an endless load.
  EXPECT_TRUE(container->read(brokenProvider).value().hasError());

  // Once the container is gone, a commit reaches nobody.
  container.reset();
  db->setSetting(QStringLiteral("n2"), QStringLiteral("x"));
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 2);
}

}  // namespace
}  // namespace qirvane
