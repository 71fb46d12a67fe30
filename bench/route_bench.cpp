// Resolving every location of the route table, with its parameters.
#include <benchmark/benchmark.h>

#include <QRegularExpression>

#include "core/nav/route_table.h"

using namespace qirvane;

namespace {

// Builds one location per route from the table itself, so a route added there is measured without
// a change here.
QStringList sampleLocations() {
  QStringList out;
  static const QRegularExpression param(QStringLiteral(":(\\w+)"));
  for (const RouteDef& r : routeTable()) {
    QString loc = r.path;
    // Fills each path parameter with a value made from its own name: "/a/:x/b/:y" becomes
    // "/a/id-x/b/id-y".
    loc.replace(param, QStringLiteral("id-\\1"));
    QStringList query;
    for (const RouteParam& p : r.params) {
      switch (p.kind) {
        case ParamKind::plain: query << p.name + QStringLiteral("=value"); break;
        case ParamKind::date: query << p.name + QStringLiteral("=2024-01-31"); break;
        case ParamKind::integer: query << p.name + QStringLiteral("=125"); break;
        case ParamKind::flag: query << p.name + QStringLiteral("=1"); break;
        // Repeats the key, so a parameter named "tag" gives "tag=a&tag=b" and the resolver has two
        // values to collect.
        case ParamKind::all: query << p.name + QStringLiteral("=a&") + p.name + QStringLiteral("=b"); break;
        // The keys are fixed here and p.name is not used. The value holds an escaped space
        // ("e%201" is "e 1"), so decoding is part of the work.
        case ParamKind::focus: query << QStringLiteral("fk=entry&fid=e%201"); break;
        case ParamKind::open: query << QStringLiteral("open=notes"); break;
        default: break;
      }
    }
    // A route without query parameters keeps its bare path, with no trailing question mark.
    if (!query.isEmpty()) loc += QLatin1Char('?') + query.join(QLatin1Char('&'));
    out << loc;
  }
  return out;
}

void BM_ResolveEveryRoute(benchmark::State& state) {
  // Made before the loop, so building the strings is not timed.
  const QStringList locations = sampleLocations();
  for (auto _ : state) {
    for (const QString& l : locations) benchmark::DoNotOptimize(resolveLocation(l));
  }
  // Counts locations, not passes: 1000 passes over 80 locations are 80,000 items.
  state.SetItemsProcessed(state.iterations() * locations.size());
  // Seconds per location (shown as us in the output).
  state.counters["per_location"] = benchmark::Counter(double(locations.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The time shown is for one pass over the whole table; the per_location counter gives the share of
// one.
BENCHMARK(BM_ResolveEveryRoute)->Unit(benchmark::kMicrosecond);

// Four fixed paths with no query string, to set the cost of matching a path apart from that of
// reading parameters.
void BM_ResolvePathOnly(benchmark::State& state) {
  const QStringList locations = {QStringLiteral("/"), QStringLiteral("/ledger/k1"), QStringLiteral("/reminder/new"),
                                 QStringLiteral("/supplier/s1/payment/p1/edit")};
  for (auto _ : state)
    for (const QString& l : locations) benchmark::DoNotOptimize(resolveLocation(l));
  state.SetItemsProcessed(state.iterations() * locations.size());
}
BENCHMARK(BM_ResolvePathOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
