// Reading 100,000 parties rows through the generated reader against a hand-written
// sqlite3_step loop over the same columns building the same row objects. Prints the
// ratio of the two (generated / hand-written); the target is at most 1.5.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <map>

#include "core/db/schema/registry.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/time_util.h"
#include "db/tables/parties.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

constexpr int kRows = 100000;

// Fills the in-memory database on the first call; later calls find it open and return the same
// connection, so both benchmarks read identical rows. main calls it before the benchmarks run,
// which keeps the inserts out of the timings.
sqlite::Connection& database() {
  static sqlite::Connection d;
  if (!d.isOpen()) {
    d.open(QStringLiteral(":memory:"));
    d.exec(schema::createTableSql(db::PartiesTable::definition()));
    d.exec(QStringLiteral("BEGIN"));
    auto st = d.prepareUncached(QStringLiteral(
        "INSERT INTO parties (id, created_at, created_by, updated_at, business_id, kind, name, email, whatsapp, "
        "address, opening_balance_paisa, balance_paisa, rating, section_id, is_archived) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
      const QString n = QString::number(i);
      schema::bindValues(st, {QStringLiteral("018f0000-0000-7000-8000-") + n.rightJustified(12, QLatin1Char('0')),
                  qint64(1700000000 + i), QStringLiteral("user-1"), qint64(1700000000 + 2 * i), QStringLiteral("biz-1"),
                  QStringLiteral("customer"), QStringLiteral("Customer ") + n,
                  i % 3 ? schema::Value{} : schema::Value{QStringLiteral("c") + n + QStringLiteral("@mail.pk")},
                  i % 2 ? schema::Value{} : schema::Value{QStringLiteral("0300") + n}, QStringLiteral("Street ") + n,
                  qint64(0), qint64(i * 100 - 5000000), i % 5 ? schema::Value{} : schema::Value{qint64(i % 5 + 1)},
                  schema::Value{}, i % 7 == 0});
      st.run();
    }
    d.exec(QStringLiteral("COMMIT"));
  }
  return d;
}

const QString kSelect = QStringLiteral("SELECT * FROM parties");

void GeneratedReader(benchmark::State& state) {
  sqlite::Connection& db = database();
  for (auto _ : state) {
    // Preparing sits inside the timed loop in both benchmarks, so the ratio covers statement
    // set-up as well as rows.
    auto st = db.prepareUncached(kSelect);
    const db::PartiesTable table;
    const auto reader = table.reader(st);
    qint64 sum = 0;
    int n = 0;
    while (st.step()) {
      const db::Party p = reader.read();
      sum += p.balancePaisa() + p.name().size();
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    if (n != kRows) state.SkipWithError("row count");
  }
}

// The type is tested before the text is fetched, since sqlite3_column_text may convert the value
// and leave its type undefined. QString::fromUtf8 copies the bytes, so the result outlives the
// next step.
inline std::optional<QString> optText(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}
// Has no NULL test: such a column would come back as an empty string.
inline QString text(sqlite3_stmt* s, int i) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}
// sqlite3_column_int64 gives 0 for NULL, so the type test is what keeps a missing number apart
// from a real 0.
inline std::optional<qint64> optInt(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(s, i);
}
inline std::optional<QDateTime> optTime(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return fromUnixSeconds(sqlite3_column_int64(s, i));
}

void HandWrittenLoop(benchmark::State& state) {
  sqlite3* h = database().handle();
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    const QByteArray sqlText = kSelect.toUtf8();
    // If this fails, s stays null, sqlite3_step yields no row and the row count check reports the
    // error.
    sqlite3_prepare_v2(h, sqlText.constData(), -1, &s, nullptr);
    qint64 sum = 0;
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      // Filled by position: indexes 0 to 27 must match both the table's column order and the order
      // in which Party takes its values, so a column added in the middle of the table shifts them.
      const db::Party p{text(s, 0), fromUnixSeconds(sqlite3_column_int64(s, 1)), optText(s, 2),
                        fromUnixSeconds(sqlite3_column_int64(s, 3)), optTime(s, 4), optTime(s, 5), optText(s, 6),
                        text(s, 7), text(s, 8), text(s, 9), optText(s, 10), optText(s, 11), optText(s, 12),
                        optText(s, 13), optText(s, 14), optText(s, 15), optText(s, 16), optText(s, 17),
                        optText(s, 18), optText(s, 19), optText(s, 20), sqlite3_column_int64(s, 21),
                        sqlite3_column_int64(s, 22), optInt(s, 23), optText(s, 24), optText(s, 25), optText(s, 26),
                        sqlite3_column_int64(s, 27) != 0};
      sum += p.balancePaisa() + p.name().size();
      ++n;
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(sum);
    if (n != kRows) state.SkipWithError("row count");
  }
}

// MinTime(2.0) becomes part of the reported name, and ratio() looks the results up by that exact
// text, so a changed time must be changed there too.
BENCHMARK(GeneratedReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HandWrittenLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Both times are per iteration in milliseconds, so 60 against 50 gives 1.2. Returns -1 when
  // either result is missing, for example when a filter runs only one benchmark.
  double ratio() const {
    auto g = times_.find("GeneratedReader/min_time:2.000");
    auto h = times_.find("HandWrittenLoop/min_time:2.000");
    if (g == times_.end() || h == times_.end() || h->second <= 0) return -1;
    return g->second / h->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  database();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratio is only printed: the exit code stays 0 even above the target.
  std::printf("parties read, generated / hand-written: %.3f (target <= 1.5)\n", reporter.ratio());
  benchmark::Shutdown();
  return 0;
}
