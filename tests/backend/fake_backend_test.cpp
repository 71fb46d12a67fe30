// The test fake behaves like a network call: later turn, scripted delays, limits,
// cancellation, and filters that tolerate rows without the filtered key.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/util/clock.h"
#include "support/await.h"
#include "support/fake_backend_client.h"

namespace qirvane {
namespace {

// Checks the fake client's timing, its limits and cancellation, its filters and paging, and the
// text that filters take on the wire. Timing tests start a call as a coroutine, then turn the
// event loop by hand and watch a flag the coroutine sets when it ends. Delays run on virtual time,
// so a 15 second limit costs no real waiting. The coroutines write through pointers to locals of
// the test, which must outlive them.
QCoro::Task<> markDone(QCoro::Task<QList<Payload>> task, bool* done) {
  co_await task;
  *done = true;
}

Payload row(const char* id, const Payload::Json& extra = Payload::Json::object()) {
  Payload p;
  p.set(QStringLiteral("id"), id);
  // Extra keys are written after the id, so an "id" among them would replace the first argument.
  for (auto& [k, v] : extra.items()) p.json()[k] = v;
  return p;
}

TEST(FakeBackend, AnswersOnALaterTurnOfTheEventLoop) {
  test::FakeBackendClient b;
  b.table(QStringLiteral("t")) = {row("a")};
  TableQuery q;
  q.table = QStringLiteral("t");
  bool done = false;
  // The task is kept in a variable so that it stays owned while the loop is turned below.
  auto runner = markDone(b.select(q), &done);
  EXPECT_FALSE(done);  // nothing answered inside the call
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(done);
}

TEST(FakeBackend, DelayPastTheLimitTimesOutAndCancelAborts) {
  ScopedVirtualTime time;
  test::FakeBackendClient b;
  b.table(QStringLiteral("t")) = {row("a")};
  TableQuery q;
  q.table = QStringLiteral("t");
  // The scripted delay of 20000 ms is longer than the 15000 ms limit, so the limit has to end the
  // call.
  b.delayNext(20000);
  bool done = false;
  std::exception_ptr error;
  // Everything comes in as a parameter because those are kept in the coroutine's frame, while
  // captures would stay in the lambda object. The exception is stored so that the test body can
  // examine it.
  auto catcher = [](QCoro::Task<QList<Payload>> t, bool* d, std::exception_ptr* e) -> QCoro::Task<> {
    try {
      co_await t;
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
  };
  auto runner = catcher(b.select(q, CallOptions::limit(std::chrono::milliseconds(15000))), &done, &error);
  // One millisecond short of the limit nothing may happen; the next advance reaches exactly 15000
  // and must end the call.
  time.advance(14999);
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  time.advance(1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(done);
  try {
    std::rethrow_exception(error);
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("timeout"));
  }

  CallOptions o;
  b.delayNext(5000);
  done = false;
  // Cleared so that the earlier timeout cannot be mistaken for this call's result.
  error = nullptr;
  auto second = catcher(b.select(q, o), &done, &error);
  // Cancelled after the call has started and without moving the clock, so the 5000 ms delay cannot
  // be what ends it.
  o.cancel.cancel();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(done);
  try {
    std::rethrow_exception(error);
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("cancelled"));
  }
}

TEST(FakeBackend, TypedFiltersKeysetAndRowsWithoutTheKey) {
  test::FakeBackendClient b;
  b.table(QStringLiteral("t")) = {row("a", {{"n", 3}, {"s", "2024-01-01"}}), row("b"), row("c", {{"n", 1}, {"s", "2024-01-01"}}),
                                  row("d", {{"n", 2}, {"s", "2024-01-02"}})};
  TableQuery q;
  q.table = QStringLiteral("t");
  q.filters = {RowFilter::gte(QStringLiteral("n"), 2)};  // "b" has no n: skipped, no abort
  q.order = {QStringLiteral("n.desc")};
  auto rows = test::await(b.select(q));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].str(QStringLiteral("id")), QStringLiteral("a"));

  q.filters = {RowFilter::isNull(QStringLiteral("n"))};
  // A missing key counts as null, so "b" matches.
  EXPECT_EQ(test::await(b.count(q)), 1);

  q.filters = {RowFilter::in(QStringLiteral("id"), {QStringLiteral("a"), QStringLiteral("x,y"), QStringLiteral("d")})};
  // "x,y" is one value that matches no row; "a" and "d" make the two.
  EXPECT_EQ(test::await(b.count(q)), 2);

  q.filters = {};
  // The position is the pair of stamp and id, and the order below must use the same two columns.
  // "a" is the position itself and is left out, and "b" has no stamp to compare.
  q.after = KeysetAfter{QStringLiteral("2024-01-01"), QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("id")};
  q.order = {QStringLiteral("s"), QStringLiteral("id")};
  rows = test::await(b.select(q));
  ASSERT_EQ(rows.size(), 2);  // c (same stamp, greater id), then d (later stamp)
  EXPECT_EQ(rows[0].str(QStringLiteral("id")), QStringLiteral("c"));
  EXPECT_EQ(rows[1].str(QStringLiteral("id")), QStringLiteral("d"));
}

TEST(FilterWire, ValuesAreQuotedInOnePlace) {
  struct Case {
    RowFilter filter;
    const char* wire;
  } cases[] = {
      {RowFilter::eq(QStringLiteral("id"), QStringLiteral("a b")), "eq.a b"},
      {RowFilter::eq(QStringLiteral("n"), 5), "eq.5"},
      {RowFilter::eq(QStringLiteral("f"), true), "eq.true"},
      {RowFilter::isNull(QStringLiteral("deleted_at")), "is.null"},
      {RowFilter::in(QStringLiteral("id"), {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("q\"(x)"), QString()}),
       "in.(a,\"b,c\",\"q\\\"(x)\",\"\")"},
  };
  // In a list, values with a comma, quote or bracket are quoted, and so is an empty one, which
  // would otherwise vanish between commas. A single eq value goes out bare, even with a space.
  for (const auto& c : cases) EXPECT_EQ(wire::filterText(c.filter), QString::fromUtf8(c.wire));
  // With no columns given, the keyset falls back to server_updated_at and id. The id comparison
  // applies only where the stamps are equal.
  EXPECT_EQ(wire::keysetText(KeysetAfter{QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("r1")}),
            QStringLiteral("(server_updated_at.gt.2024-05-01T10:00:00Z,and(server_updated_at.eq.2024-05-01T10:00:00Z,id.gt.r1))"));
  // An "is" filter with an ordinary text value is refused with an exception instead of being sent.
  EXPECT_THROW(wire::filterText({QStringLiteral("n"), QStringLiteral("is"), FilterValue(QStringLiteral("x"))}), ArgumentError);
}

}  // namespace
}  // namespace qirvane
