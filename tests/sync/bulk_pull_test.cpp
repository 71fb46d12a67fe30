// A new device's first pull stores its rows with the kept sums left out row by row and
// fills them once before the pass ends: the sums then equal a full recomputation, their
// triggers are back for later writes, nothing is queued to go back, and a user's write
// made meanwhile lands while the pull still runs and is counted too; a watched read of
// the kept sums never delivers them half built.
#include <QTimer>

#include "support/background_reads.h"

#include "core/db/app_db.h"
#include "core/db/kept_objects.h"
#include "core/db/query.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::TwoDevicesTest;

const QDateTime kBulkDay = QDateTime(QDate(2026, 3, 14), QTime(10, 0));

// Every kept table's rows, in one text. Sums that the triggers leave at zero when their
// entries go (a recomputation makes no row for them) count as no row.
QString keptRows(AppDb& db) {
  QStringList out;
  const std::pair<const char*, int> tables[] = {{"khata_cache", 1},          {"business_khata_totals", 1}, {"business_hour_totals", 2},
                                                {"khata_entry_balances", 2}, {"counted_sale_lines", 1}};
  for (const auto& [table, keys] : tables) {
    auto st = db.connection().prepareUncached(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
    while (st.step()) {
      QStringList row;
      bool zero = true;
      for (int i = 0; i < st.columnCount(); ++i) {
        row << st.text(i);
        if (i >= keys) zero = zero && row.last() == QLatin1String("0");
      }
      if (!zero) out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
    }
  }
  return out.join(QLatin1Char('\n'));
}

// The same tables computed again from the rows.
QString recomputedKeptRows(AppDb& db) {
  db.transaction([&] {
    for (const kept::KeptCache& k : kept::allCaches()) k.rebuildAll(db.connection());
  });
  return keptRows(db);
}

void khataWithEntries(test::Device& d, const QString& biz, const QString& partyId, const QString& khataId,
                      const QList<std::pair<QString, qint64>>& entries) {
  d.db->transaction([&] {
    OutboxTx tx(*d.db);
    tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(khataId, biz, partyId));
    int n = 0;
    for (const auto& [type, paisa] : entries)
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(khataId + QStringLiteral("-e%1").arg(n++), biz, khataId, type, paisa,
                                                               kBulkDay.addDays(n)));
  });
}

class BulkPullTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    party(one, QStringLiteral("p2"), QStringLiteral("Bano"));
    khataWithEntries(one, biz, QStringLiteral("p1"), QStringLiteral("k1"),
                     {{QStringLiteral("gave"), 50000}, {QStringLiteral("received"), 20000}, {QStringLiteral("gave"), 7000}});
    khataWithEntries(one, biz, QStringLiteral("p2"), QStringLiteral("k2"), {{QStringLiteral("gave"), 90000}});
    ASSERT_TRUE(await(one.engine->syncNow()).ok());
  }
};

TEST_F(BulkPullTest, FirstPullFillsTheKeptSumsOnceAndQueuesNothing) {
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  EXPECT_EQ(first.pushed, 0);
  EXPECT_EQ(outboxRows(two), 0);
  EXPECT_FALSE(kept::anySuspended(two.db->connection()));
  const QString pulled = keptRows(*two.db);
  EXPECT_TRUE(pulled.contains(QStringLiteral("khata_entry_balances:biz-1|k1|37000"))) << pulled.toStdString();
  EXPECT_EQ(pulled.toStdString(), recomputedKeptRows(*two.db).toStdString());
  EXPECT_EQ(pulled.toStdString(), keptRows(*one.db).toStdString());
  // The balances rebuilt after the pull (on a job connection) are the writer's.
  expectSameRows();

  // The triggers keep the sums again: a later write on the device and a later pull.
  khataWithEntries(two, biz, QStringLiteral("p2"), QStringLiteral("k3"), {{QStringLiteral("gave"), 1200}});
  khataWithEntries(one, biz, QStringLiteral("p1"), QStringLiteral("k4"), {{QStringLiteral("received"), 300}});
  ASSERT_TRUE(await(one.engine->syncNow()).ok());
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  const QString later = keptRows(*two.db);
  EXPECT_TRUE(later.contains(QStringLiteral("khata_entry_balances:biz-1|k4|-300"))) << later.toStdString();
  EXPECT_EQ(later.toStdString(), recomputedKeptRows(*two.db).toStdString());
}

TEST_F(BulkPullTest, AUserWriteDuringTheFirstPullLandsWhileItRunsAndIsCounted) {
  bool scheduled = false, landed = false, pullRunningWhenLanded = false;
  QObject::connect(&two.db->changes(), &ChangeBus::committed, two.engine.get(), [&](const QSet<QString>& tables) {
    if (scheduled || !tables.contains(QStringLiteral("entries"))) return;
    scheduled = true;
    QTimer::singleShot(0, two.engine.get(), [&] {
      khataWithEntries(two, biz, QStringLiteral("p1"), QStringLiteral("k9"), {{QStringLiteral("gave"), 4400}});
      landed = true;
      pullRunningWhenLanded = two.engine->isRunning();
    });
  });
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(landed);
  EXPECT_TRUE(pullRunningWhenLanded);
  const QString rows = keptRows(*two.db);
  EXPECT_TRUE(rows.contains(QStringLiteral("khata_entry_balances:biz-1|k9|4400"))) << rows.toStdString();
  EXPECT_EQ(rows.toStdString(), recomputedKeptRows(*two.db).toStdString());
}

// Reads that set a kept form beside the rows it is kept from, in one snapshot: each is 0
// when the kept form is whole, and more while it is half built.
TEST_F(BulkPullTest, AWatchedReadOfTheKeptSumsIsNeverGivenThemHalfBuilt) {
  const struct {
    const char* what;
    const char* sql;
  } reads[] = {
      {"khatas without their kept totals",
       "SELECT COUNT(*) FROM khatas k WHERE NOT EXISTS (SELECT 1 FROM khata_cache kc WHERE kc.khata_id = k.id)"},
      {"khatas with entries but no kept balance",
       "SELECT COUNT(*) FROM (SELECT DISTINCT khata_id FROM entries WHERE deleted_at IS NULL) e WHERE NOT EXISTS "
       "(SELECT 1 FROM khata_entry_balances b WHERE b.khata_id = e.khata_id)"},
  };
  std::vector<std::shared_ptr<BackgroundWatch<qint64>>> watches;
  std::vector<QList<qint64>> given(std::size(reads));
  for (size_t i = 0; i < std::size(reads); ++i) {
    const QString sql = QString::fromLatin1(reads[i].sql);
    watches.push_back(two.db->watchInBackground<qint64>([sql](sqlite::Connection& c) { return query::scalar<qint64>(c, sql); }));
    watches.back()->listen(two.engine.get(), [&given, i](const qint64& v) { given[i] << v; });
  }
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(test::settleBackgroundReads());
  for (size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE(reads[i].what);
    ASSERT_FALSE(given[i].isEmpty());
    for (const qint64 v : given[i]) EXPECT_EQ(v, 0);
    EXPECT_EQ(watches[i]->lastValue(), std::optional<qint64>(0));
  }
}

}  // namespace
}  // namespace qirvane
