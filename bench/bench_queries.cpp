// Ledger and home reads on the benchmark business (5,000 parties, 10,000 khatas,
// 200,000 entries; QIRVANE_BENCH_SIZE=4 four times as many of each): the khata board's first page, its summary, the needs-attention
// list and count, the home figures and a balance-cache rebuild. Each read runs through
// its query class (statement cache, typed rows, result records) and, beside it, the
// same statements on a plain SQLite connection to the same file (with the app's page
// cache, memory map and in-memory temporaries; prepared once, stepped to the end,
// every column of every row read). The statements are captured from the query class's
// own run: the raw side prepares the same text, with its "?" parameters, and binds the
// values the app bound, so both sides plan and execute exactly the same statements
// (a value written into the text as a literal can change SQLite's plan: a constant
// LIMIT lets it keep only the first rows of a sort). "<read>/paired" runs the two
// sides in turns in one benchmark, for a ratio that a change of the machine's load
// during the run does not move.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/util/time_util.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<AppDb> g_db;
bench::BenchBusiness g_biz;
sqlite3* g_raw = nullptr;

KhataBoardOptions boardOptions(const QString& sort) {
  KhataBoardOptions o;
  o.asOf = g_biz.asOf;
  o.sort = sort;
  return o;
}

NeedsAttentionArgs attentionArgs() {
  return NeedsAttentionArgs{g_biz.businessId, QDateTime(g_biz.asOf.date(), QTime(23, 59, 59)), std::nullopt, QStringLiteral("due"),
                            g_biz.asOf};
}

// The reads measured, by name.
const std::map<std::string, std::function<void()>>& reads() {
  static const std::map<std::string, std::function<void()>> r{
      {"BoardPage_recentOpened",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("recentOpened"))); }},
      {"BoardPage_mostLateAmount",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("mostLateAmount"))); }},
      {"BoardPage_latestEntry",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("latestEntry"))); }},
      {"BoardSummary",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoardSummary(g_biz.businessId, std::nullopt, std::nullopt, boardOptions("recentOpened"))); }},
      {"NeedsAttentionList", [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).needsAttention(attentionArgs())); }},
      {"NeedsAttentionCount", [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).needsAttentionCount(attentionArgs())); }},
      {"HomeTabPeriodTotals",
       [] {
         const QDateTime monthStart(QDate(g_biz.asOf.date().year(), g_biz.asOf.date().month(), 1), QTime());
         benchmark::DoNotOptimize(Phase1Queries(*g_db).tabPeriodTotals(g_biz.businessId, monthStart, g_biz.asOf, std::nullopt));
       }},
      {"HomeLifetimeTotals",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).tabPeriodTotals(g_biz.businessId, std::nullopt, std::nullopt, std::nullopt)); }},
      {"BoardPage_mostOverdue",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("mostOverdue"))); }},
      {"HomeList_recent",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, {})); }},
      {"HomeList_overdue",
       [] {
         HomeListOptions o;
         o.sort = QStringLiteral("overdue");
         benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, o));
       }},
      {"HomeList_khatas",
       [] {
         HomeListOptions o;
         o.sort = QStringLiteral("khatas");
         benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, o));
       }},
      {"HomeDailyFlow", [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).dailyFlow(g_biz.businessId, g_biz.asOf, std::nullopt)); }},
      {"HomeKhataStatusBreakdown",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).khataStatusBreakdown(g_biz.businessId, g_biz.asOf, std::nullopt)); }},
      {"HomeTopDebtors", [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).topDebtors(g_biz.businessId, std::nullopt)); }},
  };
  return r;
}

void queryClass(benchmark::State& state, const std::string& name) {
  const auto& read = reads().at(name);
  for (auto _ : state) read();
}

// ---- the raw side: the captured statements with their bound values ----

// One value bound to a parameter.
struct BoundValue {
  int type = SQLITE_NULL;  // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
  qint64 i = 0;
  double d = 0;
  QByteArray bytes;
};

// One statement as the app stepped it: its text with its parameters, the values bound
// to them by number, and the text SQLite expanded with each value in place.
struct CapturedStatement {
  QByteArray sql;
  QByteArray expanded;
  std::map<int, BoundValue> values;
};

[[noreturn]] void badCapture(const char* what, const QByteArray& sql) {
  std::fprintf(stderr, "raw side: %s\n%s\n", what, sql.constData());
  std::abort();
}

// The literal SQLite's expanded text holds for a parameter at `at` (NULL, an integer,
// a real, 'text' with its quotes doubled, x'hex' or zeroblob(n)); moves `at` past it.
BoundValue literalAt(const QByteArray& e, qsizetype& at) {
  BoundValue v;
  const auto rest = QByteArrayView(e).sliced(at);
  if (rest.startsWith("NULL")) {
    at += 4;
    return v;
  }
  if (rest.startsWith("'")) {
    v.type = SQLITE_TEXT;
    for (++at; at < e.size(); ++at) {
      if (e[at] != '\'') {
        v.bytes += e[at];
      } else if (at + 1 < e.size() && e[at + 1] == '\'') {
        v.bytes += '\'';
        ++at;
      } else {
        ++at;
        return v;
      }
    }
    badCapture("unterminated text value", e);
  }
  if (rest.startsWith("x'") || rest.startsWith("X'")) {
    v.type = SQLITE_BLOB;
    const qsizetype end = e.indexOf('\'', at + 2);
    if (end < 0) badCapture("unterminated blob value", e);
    v.bytes = QByteArray::fromHex(e.mid(at + 2, end - at - 2));
    at = end + 1;
    return v;
  }
  if (rest.startsWith("zeroblob(")) {
    v.type = SQLITE_BLOB;
    const qsizetype end = e.indexOf(')', at);
    v.bytes = QByteArray(e.mid(at + 9, end - at - 9).toInt(), '\0');
    at = end + 1;
    return v;
  }
  qsizetype end = at;
  bool real = false;
  while (end < e.size()) {
    const char c = e[end];
    const bool sign = (c == '-' || c == '+') && (end == at || e[end - 1] == 'e' || e[end - 1] == 'E');
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || sign)) break;
    real = real || c == '.' || c == 'e' || c == 'E';
    ++end;
  }
  if (end == at) badCapture("unreadable value", e);
  const QByteArray number = e.mid(at, end - at);
  at = end;
  if (real) {
    v.type = SQLITE_FLOAT;
    v.d = std::strtod(number.constData(), nullptr);
  } else {
    v.type = SQLITE_INTEGER;
    v.i = std::strtoll(number.constData(), nullptr, 10);
  }
  return v;
}

// The values of the statement's parameters, read by walking its text beside the
// expanded one: outside its parameters SQLite copies the text as it is.
std::map<int, BoundValue> boundValues(const QByteArray& o, const QByteArray& e) {
  std::map<int, BoundValue> out;
  qsizetype i = 0, j = 0;
  int next = 1;
  auto verbatim = [&](qsizetype n) {
    if (j + n > e.size() || QByteArrayView(o).sliced(i, n) != QByteArrayView(e).sliced(j, n)) badCapture("texts differ", o);
    i += n;
    j += n;
  };
  while (i < o.size()) {
    const char c = o[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      qsizetype k = i + 1;
      while (k < o.size()) {
        if (o[k] != close) {
          ++k;
        } else if (close != ']' && k + 1 < o.size() && o[k + 1] == close) {
          k += 2;  // a doubled quote inside the quotes
        } else {
          break;
        }
      }
      verbatim(std::min(o.size(), k + 1) - i);
    } else if (c == '-' && i + 1 < o.size() && o[i + 1] == '-') {
      const qsizetype k = o.indexOf('\n', i);
      verbatim((k < 0 ? o.size() : k) - i);
    } else if (c == '/' && i + 1 < o.size() && o[i + 1] == '*') {
      const qsizetype k = o.indexOf("*/", i + 2);
      verbatim((k < 0 ? o.size() : k + 2) - i);
    } else if (c == '?') {
      qsizetype k = i + 1;
      while (k < o.size() && std::isdigit(static_cast<unsigned char>(o[k]))) ++k;
      const int index = k > i + 1 ? o.mid(i + 1, k - i - 1).toInt() : next;
      next = std::max(next, index + 1);
      i = k;
      out[index] = literalAt(e, j);
    } else {
      verbatim(1);
    }
  }
  if (j != e.size()) badCapture("expanded text longer than its statement", o);
  return out;
}

int onTraceBound(unsigned type, void* ctx, void* p, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  char* expanded = sqlite3_expanded_sql(stmt);
  // Statements of triggers come as "--" comments: they run inside their statement.
  if (expanded && std::strncmp(expanded, "--", 2) != 0) {
    CapturedStatement c{QByteArray(sqlite3_sql(stmt)), QByteArray(expanded), {}};
    c.values = boundValues(c.sql, c.expanded);
    static_cast<QList<CapturedStatement>*>(ctx)->append(std::move(c));
  }
  sqlite3_free(expanded);
  return 0;
}

QList<CapturedStatement> captureBound(sqlite3* conn, const std::function<void()>& read) {
  QList<CapturedStatement> out;
  sqlite3_trace_v2(conn, SQLITE_TRACE_STMT, onTraceBound, &out);
  read();
  sqlite3_trace_v2(conn, 0, nullptr, nullptr);
  return out;
}

// The statement's text prepared on the plain connection (after `head`, for a plan),
// with its values bound.
sqlite3_stmt* prepareBound(sqlite3* raw, const CapturedStatement& c, const QByteArray& head = {}) {
  const QByteArray text = head + c.sql;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) badCapture(sqlite3_errmsg(raw), text);
  if (sqlite3_bind_parameter_count(s) != (c.values.empty() ? 0 : c.values.rbegin()->first) ||
      qsizetype(c.values.size()) != qsizetype(sqlite3_bind_parameter_count(s)))
    badCapture("parameters and values differ", text);
  for (const auto& [index, v] : c.values) {
    switch (v.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(s, index, v.i); break;
      case SQLITE_FLOAT: sqlite3_bind_double(s, index, v.d); break;
      case SQLITE_TEXT: sqlite3_bind_text(s, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
      case SQLITE_BLOB: sqlite3_bind_blob(s, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_null(s, index); break;
    }
  }
  return s;
}

// The plan's lines of a prepared EXPLAIN QUERY PLAN.
QByteArray planOf(sqlite3_stmt* s) {
  QByteArray out;
  while (sqlite3_step(s) == SQLITE_ROW) out += QByteArray("  ") + reinterpret_cast<const char*>(sqlite3_column_text(s, 3)) + '\n';
  sqlite3_finalize(s);
  return out;
}

// With QIRVANE_BENCH_PRINT the statements are printed; with QIRVANE_BENCH_PLAN each one's
// plan as bound, and its plan with the values written in when that differs.
void printCaptured(sqlite3* raw, const QList<CapturedStatement>& captured) {
  const bool print = qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT"), plans = qEnvironmentVariableIsSet("QIRVANE_BENCH_PLAN");
  for (const CapturedStatement& c : captured) {
    if (print || plans) std::fprintf(stderr, "%s;\n", (plans ? c.sql : c.expanded).constData());
    if (!plans) continue;
    const QByteArray bound = planOf(prepareBound(raw, c, "EXPLAIN QUERY PLAN "));
    const QByteArray literal = "EXPLAIN QUERY PLAN " + c.expanded;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, literal.constData(), int(literal.size()), &s, nullptr);
    const QByteArray withLiterals = s ? planOf(s) : QByteArray();
    std::fprintf(stderr, "%s", bound.constData());
    if (withLiterals != bound) std::fprintf(stderr, " with the values written in:\n%s", withLiterals.constData());
  }
}

// A read's statements, captured from one run of its query class, prepared and bound on
// the plain connection.
struct RawSide {
  std::vector<sqlite3_stmt*> stmts;
  explicit RawSide(const std::string& name) {
    const QList<CapturedStatement> captured = captureBound(g_db->connection().handle(), reads().at(name));
    printCaptured(g_raw, captured);
    for (const CapturedStatement& c : captured) stmts.push_back(prepareBound(g_raw, c));
    if (qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT")) {
      for (auto* s : stmts) {
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++rows;
        sqlite3_reset(s);
        std::fprintf(stderr, "  %d rows, %d columns\n", rows, sqlite3_column_count(s));
      }
    }
  }
  RawSide(const RawSide&) = delete;
  RawSide& operator=(const RawSide&) = delete;
  ~RawSide() {
    for (auto* s : stmts) sqlite3_finalize(s);
  }
  qint64 run() const { return bench::runToTheEnd(stmts); }
};

void rawSqlite(benchmark::State& state, const std::string& name) {
  const RawSide raw(name);
  for (auto _ : state) benchmark::DoNotOptimize(raw.run());
}

// Both sides in turns, each iteration one read of each (which goes first alternates),
// so that a change of the machine's load falls on both: app_ms and raw_ms are their
// means, ratio the one over the other, median_ratio the median of the turns' ratios.
void paired(benchmark::State& state, const std::string& name) {
  const auto& read = reads().at(name);
  const RawSide raw(name);
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  double app = 0, plain = 0;
  bool appFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (appFirst) read();
    else benchmark::DoNotOptimize(raw.run());
    const auto t1 = Clock::now();
    if (appFirst) benchmark::DoNotOptimize(raw.run());
    else read();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::milli>(t2 - t1).count();
    const double a = appFirst ? first : second, r = appFirst ? second : first;
    app += a;
    plain += r;
    ratios.push_back(a / r);
    appFirst = !appFirst;
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + qsizetype(ratios.size() / 2), ratios.end());
  const double n = double(ratios.size());
  state.counters["app_ms"] = app / n;
  state.counters["raw_ms"] = plain / n;
  state.counters["ratio"] = app / plain;
  state.counters["median_ratio"] = ratios[ratios.size() / 2];
}

// One khata's cache rebuilt from its entries, its party and the business totals, as a
// writer runs it: inside the writer's open transaction (the commit is the writer's own
// cost, measured by bench_db). The transaction is rolled back at the end.
void balanceCacheRebuild(benchmark::State& state) {
  int i = 0;
  Phase1Queries q(*g_db);
  struct Stop {};
  try {
    g_db->transaction([&] {
      for (auto _ : state) {
        const QString khata = g_biz.khataIds.at((i++ * 7919) % g_biz.khataIds.size());
        q.recomputeBalancesForKhata(khata);
      }
      throw Stop{};
    });
  } catch (const Stop&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<QTemporaryDir>();
  // QIRVANE_BENCH_DB keeps the generated file at that path (for looking at query plans).
  const QString file = qEnvironmentVariableIsSet("QIRVANE_BENCH_DB") ? qEnvironmentVariable("QIRVANE_BENCH_DB")
                                                                     : g_dir->path() + QStringLiteral("/bench.sqlite");
  QFile::remove(file);
  g_db = AppDb::openFile(file, QStringLiteral("bench"));
  QElapsedTimer t;
  t.start();
  g_biz = bench::generateBusiness(*g_db, bench::BusinessShape::fromEnvironment());
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_biz.rows), t.elapsed() / 1000.0);
  g_raw = bench::openRawLikeTheApp(QFile::encodeName(g_db->path()));
  if (!g_raw) return 1;

  for (const auto& [name, read] : reads()) {
    benchmark::RegisterBenchmark((name + "/query_class").c_str(), queryClass, name)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/raw_sqlite").c_str(), rawSqlite, name)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/paired").c_str(), paired, name)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BalanceCacheRebuild/one_khata", balanceCacheRebuild)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_db->close();
  return 0;
}
