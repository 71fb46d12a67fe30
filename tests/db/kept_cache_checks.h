#pragma once
// The check every local cache shares: its triggers gone (a release without the cache),
// under other bodies (an earlier release's) or its table dropped while rows are written,
// the opening step makes them again and fills the table.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::test {

struct KeptCacheCase {
  std::function<sqlite::Connection&()> connection;
  QStringList triggerNames;
  QString writtenTable;  // the table the stand-in triggers of an earlier release are on
  QString cacheTable;
  std::function<void()> write;  // one random write
  int writes = 0;               // random writes in each round
  std::function<std::string()> kept, recomputed;
  std::function<void()> reopen;
  std::function<void(const char*)> expectMatches;
};

inline void expectMadeAgainWhenOpened(const KeptCacheCase& k) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    sqlite::Connection& c = k.connection();
    for (const QString& name : k.triggerNames) c.exec(QStringLiteral("DROP TRIGGER ") + name);
    if (variant == 1)  // an earlier body under the same names: writes pass it by
      for (const QString& name : k.triggerNames)
        c.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN SELECT 1; END").arg(name, k.writtenTable));
    if (variant == 2) c.exec(QStringLiteral("DROP TABLE ") + k.cacheTable);
    for (int i = 0; i < k.writes; ++i) k.write();
    if (variant < 2) {
      ASSERT_NE(k.kept(), k.recomputed()) << "the writes went past the table";
    }
    k.reopen();
    k.expectMatches("opened again");
    for (int i = 0; i < k.writes; ++i) k.write();
    k.expectMatches("the triggers made again");
  }
}

}  // namespace qirvane::test
