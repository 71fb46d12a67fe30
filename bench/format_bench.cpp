// formatPaisa and paisaFromText over a million calls each: time per call and heap
// allocations per call (every malloc in the process is counted, Qt's included).
#include <benchmark/benchmark.h>

#include <QString>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "core/format/money_format.h"

// Glibc's own name for its allocator. The malloc below takes over the public name, so calling
// malloc from inside it would recurse without end.
extern "C" void* __libc_malloc(size_t size);

namespace {
// Atomic because allocations may come from more than one thread.
std::atomic<long long> g_mallocs{0};
}

// Must not allocate, or it would call itself. Relaxed order is enough: only the total is read, and
// no other data depends on it.
extern "C" void* malloc(size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

namespace {

constexpr int kCalls = 1'000'000;

// The fixed start value gives each run the same 1024 amounts, so results can be compared.
std::vector<qint64> amounts() {
  std::vector<qint64> v;
  v.reserve(1024);
  qint64 x = 12345;
  for (int i = 0; i < 1024; ++i) {
    x = (x * 6364136223846793005LL + 1442695040888963407LL);
    // The low bits of such a generator repeat in short cycles, so 20 are shifted out. The
    // remainder keeps the sign of x and stays under 100,000,000,000 in size.
    const qint64 a = (x >> 20) % 100'000'000'000LL;
    v.push_back(i % 5 == 0 ? -a : a);
  }
  return v;
}

void BM_formatPaisa(benchmark::State& state, const char16_t* currency) {
  // Built before the malloc count is read, so the vector's own allocation is left out.
  const auto values = amounts();
  long long calls = 0;
  const long long before = g_mallocs.load();
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      // The mask wraps the index over 1024 values: call 1024 takes value 0 again, call 1025 value
      // 1.
      QString s = qirvane::formatPaisa(values[i & 1023], currency);
      benchmark::DoNotOptimize(s);
    }
    calls += kCalls;
  }
  // calls / 1e9 per second, inverted: nanoseconds per call.
  state.counters["ns_per_call"] =
      benchmark::Counter(double(calls) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Three iterations make 3,000,000 calls, so 6,000,000 mallocs would show as 2.
  state.counters["allocs_per_call"] = double(g_mallocs.load() - before) / double(calls);
}

void BM_paisaFromText(benchmark::State& state) {
  std::vector<QString> texts;
  for (qint64 a : amounts()) texts.push_back(qirvane::formatPaisa(a));
  texts.push_back(QStringLiteral("1.2.3"));
  texts.push_back(QStringLiteral("10,000,000,000"));
  long long calls = 0;
  const long long before = g_mallocs.load();
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      // There are 1026 texts, not a power of two, hence the remainder instead of a mask.
      qint64 p = qirvane::paisaFromText(texts[std::size_t(i) % texts.size()]);
      benchmark::DoNotOptimize(p);
    }
    calls += kCalls;
  }
  // calls / 1e9 per second, inverted: nanoseconds per call.
  state.counters["ns_per_call"] =
      benchmark::Counter(double(calls) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_call"] = double(g_mallocs.load() - before) / double(calls);
}

}  // namespace

// One iteration is a million calls, so the milliseconds shown read as nanoseconds per call: 80 ms
// means 80 ns.
BENCHMARK_CAPTURE(BM_formatPaisa, PKR, u"PKR")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_formatPaisa, INR, u"INR")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_paisaFromText)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
