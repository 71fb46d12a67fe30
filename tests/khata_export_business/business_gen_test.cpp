// The benchmark business holds what the app itself would have written: a new device
// that pulls it and reconciles the installment schedules has nothing to push back, and
// its due dates are days, which the wire carries unchanged.
#include <gtest/gtest.h>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "support/test_env.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

TEST(BenchmarkBusiness, TheInstallmentReconcileFindsNothingToRewrite) {
  for (const char* zone : {"Asia/Karachi", "America/New_York"}) {
    test::ScopedTimeZone tz{zone};
    bench::BusinessShape shape;
    shape.parties = 300;
    shape.khatas = 700;
    shape.entries = 9000;
    shape.products = 30;
    shape.walletLegs = 1000;
    ScopedVirtualTime time(shape.asOf.toMSecsSinceEpoch());  // the shop's own day
    auto db = AppDb::openFile(test::testDir() + QStringLiteral("/bench_gen_%1.sqlite").arg(QString::fromLatin1(zone).section('/', 1)),
                              QStringLiteral("bench_gen"));
    bench::generateBusiness(*db, shape);
    auto count = [&](const char* sql) { return query::scalar<qint64>(db->connection(), QString::fromLatin1(sql)); };
    ASSERT_GT(count("SELECT COUNT(*) FROM installments"), 300) << zone;
    ASSERT_GT(count("SELECT COUNT(*) FROM installments WHERE status = 'partial'"), 0) << zone;
    ASSERT_GT(count("SELECT COUNT(*) FROM installments WHERE status = 'overdue'"), 0) << zone;
    const qint64 queued = count("SELECT COUNT(*) FROM outbox");

    Phase3Queries(*db).reconcileAllInstallmentPlans();
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), queued) << zone << ": the reconcile rewrote installments";

    // Due dates are local midnights: a day on the wire and back is the same value.
    const QList<qint64> dues = query::queryMapped<qint64>(
        db->connection(),
        QStringLiteral("SELECT due_date FROM installments UNION ALL SELECT due_date FROM khatas WHERE due_date IS NOT NULL"),
        [](const sqlite::Statement& s) { return s.i64(0); });
    ASSERT_FALSE(dues.isEmpty());
    int moved = 0;
    for (qint64 v : dues)
      if (toUnixSeconds(localMidnight(fromUnixSeconds(v))) != v) ++moved;
    EXPECT_EQ(moved, 0) << zone;
    db->close();
  }
}

}  // namespace
}  // namespace qirvane
