/*
 * Checks the small helpers for ids, times, JSON payloads, timers, time-limited work and failure
 * reports. Results are compared with fixed values or with a second way of getting them, as when
 * the fast time parser is held against the lenient one. The timer and time limit tests first put a
 * ScopedVirtualTime in place and call advance() where time must pass, so a limit of 30 seconds
 * needs no real wait. The last id made, the TZ variable and the spawn failure handler outlive a
 * single call, so the order of steps matters around them.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include <set>

#include <qcoro/qcorotimer.h>

#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/local_zone.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "support/await.h"
#include "support/time_zone.h"
#include "support/log_lines.h"

using namespace qirvane;

namespace {
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-([0-9a-f])[0-9a-f]{3}-([0-9a-f])[0-9a-f]{3}-[0-9a-f]{12}$"));

// The first captured group is the version digit. If the id does not match, the expectation records
// a failure but the function goes on: the capture is empty, toInt() gives 0, and the caller's
// version check fails too.
int versionOf(const QString& id) {
  auto m = kUuid.match(id);
  EXPECT_TRUE(m.hasMatch()) << id.toStdString();
  return m.captured(1).toInt(nullptr, 16);
}
}  // namespace

TEST(Uuid, VersionsAndVariant) {
  for (const auto& [id, version] : {std::pair{uuidV4(), 4}, std::pair{uuidV7(), 7}, std::pair{uuidV5Url("x"), 5}}) {
    EXPECT_EQ(versionOf(id), version);
    // Index 19 is the first digit of the fourth group: 8 + 4 + 4 digits and three hyphens come
    // before it. The digits 8, 9, a and b are those whose top two bits are 10.
    const QChar variant = id.at(19);
    EXPECT_TRUE(QStringLiteral("89ab").contains(variant)) << id.toStdString();
  }
}

TEST(Uuid, NameBasedIdsMatchOtherImplementations) {
  // Values from an independent implementation of RFC 4122 version 5 (URL namespace).
  EXPECT_EQ(derivedId("wallet_leg", "abc"), QStringLiteral("fccc4d2c-c120-59cf-955b-bf9d4779f8cb"));
  EXPECT_EQ(uuidV5Url(QString::fromUtf8("https://example.com/ä")), QStringLiteral("afdef7ba-7312-5e42-ac2d-ed60cef58139"));
}

TEST(Uuid, TimeOrderedIdsCarryTheTimeAndIncreaseWithinOneMillisecond) {
  // Ahead of the real clock: ids made earlier in this process used the real time.
  const qint64 ms = QDateTime::currentMSecsSinceEpoch() + 86'400'000;
  QString prev;
  std::set<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString id = uuidV7At(ms);
    if (!prev.isEmpty()) {
      EXPECT_LT(prev, id);
    }
    seen.insert(id);
    prev = id;
  }
  EXPECT_EQ(seen.size(), 2000u);
  // The first eight digits and the four after the hyphen are 12 hex digits, the 48 bits that hold
  // the milliseconds. Finding ms unchanged in the last of 2000 ids shows that keeping them in
  // order did not push the time forward.
  const QString hex = prev.left(8) + prev.mid(9, 4);
  EXPECT_EQ(hex.toLongLong(nullptr, 16), ms);
  // A clock that steps back never produces an id below the last one.
  EXPECT_LT(prev, uuidV7At(ms - 5000));
}

// A tagged id keeps its tag in its last bits and its place in time: plain and tagged ids
// made one after the other increase, within one millisecond too.
TEST(Uuid, TaggedIdsKeepTheirTagAndIncreaseWithPlainOnes) {
  // The extreme tags test the ordering hardest. After an id ending in ffffffff the next plain id
  // can be larger only through its earlier digits, so the increase must not depend on the tag
  // bits.
  const struct {
    const char* name;
    quint32 tag;
  } cases[] = {{"zero", 0}, {"all bits", 0xFFFFFFFFu}, {"some", 0x1234ABCDu}};
  QString prev = uuidV7();
  for (int round = 0; round < 200; ++round) {
    for (const auto& c : cases) {
      const QString tagged = uuidV7Tagged(c.tag);
      EXPECT_EQ(versionOf(tagged), 7) << c.name;
      EXPECT_TRUE(QStringLiteral("89ab").contains(tagged.at(19))) << c.name;
      EXPECT_EQ(uuidV7TagOf(tagged), c.tag) << c.name;
      EXPECT_LT(prev, tagged) << c.name;
      const QString plain = uuidV7();
      EXPECT_LT(tagged, plain) << c.name;
      prev = plain;
    }
  }
  EXPECT_EQ(uuidV7TagOf(QStringLiteral("not an id")), std::nullopt);
}

TEST(TimeUtil, IsoAndDateForms) {
  const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 10), QTimeZone::utc());
  EXPECT_EQ(isoUtc(t), QStringLiteral("2024-03-05T07:08:09.010Z"));
  EXPECT_EQ(isoUtcMicros(t.toMSecsSinceEpoch() * 1000 + 200), QStringLiteral("2024-03-05T07:08:09.010200Z"));
  EXPECT_EQ(isoUtcMicros(t.toMSecsSinceEpoch() * 1000), QStringLiteral("2024-03-05T07:08:09.010Z"));
  EXPECT_EQ(dateOnly(QDate(2024, 1, 2)), QStringLiteral("2024-01-02"));
  EXPECT_EQ(dateOnly(QDate(7, 3, 5)), QStringLiteral("0007-03-05"));
  // A time of another zone is the same instant in UTC; its own date stays its own.
  const QDateTime karachi(QDate(2024, 3, 5), QTime(2, 30), QTimeZone(5 * 3600));
  EXPECT_EQ(isoUtc(karachi), QStringLiteral("2024-03-04T21:30:00.000Z"));
}

TEST(TimeUtil, LenientParser) {
  struct Case {
    const char* text;
    bool ok;
    qint64 utcMs;  // checked when the text names a zone
  };
  // The good rows name nearly the same instant in different ways: 12:08:09 at +05:00 and 02:08:09
  // at -05 are both 07:08:09 UTC. Digits past the milliseconds are cut, so .0101234 counts as 10
  // ms, and a text without seconds ends 9 seconds earlier.
  const Case cases[] = {
      {"2024-03-05T07:08:09.010Z", true, 1709622489010},
      {"2024-03-05 07:08:09Z", true, 1709622489000},
      {"2024-03-05T12:08:09.0101234+05:00", true, 1709622489010},
      {"2024-03-05T12:08+0500", true, 1709622480000},
      {"2024-03-05T02:08:09-05", true, 1709622489000},
      {"2024-02-30", false, 0},
      {"05/03/2024", false, 0},
      {"", false, 0},
      {"2024-03-05T25:00:00Z", false, 0},
      {"2024-03-05T07:08:09+15:00", false, 0},  // past the largest offset: not read as the epoch
  };
  for (const auto& c : cases) {
    const auto r = parseIsoLenient(QString::fromLatin1(c.text));
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r->toMSecsSinceEpoch(), c.utcMs) << c.text;
    }
  }
  // No zone: local time.
  const auto local = parseIsoLenient(QStringLiteral("2024-03-05"));
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, QDate(2024, 3, 5).startOfDay());
}

// The wire's fast path gives the lenient parser's instant for every text it takes, and
// takes the usual zoned shapes; texts it leaves (no zone, 24:00, odd widths) are the
// lenient parser's to decide.
TEST(TimeUtil, ZonedFastPathAgreesWithTheLenientParser) {
  // The unusual entries cover the edges: one millisecond before 1970, which must come out as -1, a
  // comma before the fraction, a leap day in 2000, and offsets that move the UTC date.
  const char* const taken[] = {"2024-03-05T07:08:09.010Z", "2024-03-05 07:08:09Z", "2024-03-05t07:08:09z",
                               "2024-03-05T12:08:09.0101234+05:00", "2024-03-05T12:08+0500", "2024-03-05T02:08:09-05",
                               "1969-12-31T23:59:59.999Z", "2000-02-29T00:00:00,5+14:00", "2024-03-31T01:59:59.9-12:59"};
  for (const char* text : taken) {
    const auto fast = isoZonedMillis(text);
    const auto slow = parseIsoLenient(QString::fromLatin1(text));
    ASSERT_TRUE(fast.has_value()) << text;
    ASSERT_TRUE(slow.has_value()) << text;
    EXPECT_EQ(*fast, slow->toMSecsSinceEpoch()) << text;
  }
  const char* const left[] = {"2024-03-05T07:08:09", "2024-03-05", "2024-03-05T24:00:00Z", "2024-3-05T07:08:09Z",
                              " 2024-03-05T07:08:09Z", "2024-03-05T07:08:09Z ", "2024-02-30T00:00:00Z", "2024-03-05T07:08:09.Z",
                              "2024-03-05T07:08:60Z", "2024-03-05T07:08:09+24:00", "2024-03-05T07:08:09-14:30", "2024-03-05T07:08:09+05:0", "+2024-03-05T07:08Z"};
  for (const char* text : left) EXPECT_FALSE(isoZonedMillis(text).has_value()) << text;
  // Random texts near the shape: whatever the fast path takes, it reads as the lenient parser does.
  std::mt19937 rng(43);
  auto pick = [&](std::initializer_list<const char*> l) { return std::string(*(l.begin() + rng() % l.size())); };
  // Both ends are included and short numbers are padded with zeros, so num(0, 13, 2) may give
  // "07". The ranges used below go a little past the valid months, days, hours and minutes, so bad
  // values turn up as well.
  auto num = [&](int lo, int hi, int width) {
    std::string v = std::to_string(lo + int(rng() % unsigned(hi - lo + 1)));
    return std::string(v.size() < size_t(width) ? size_t(width) - v.size() : 0, '0') + v;
  };
  int agreed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string t = num(1890, 2110, 4) + "-" + num(0, 13, 2) + "-" + num(0, 32, 2) + pick({"T", " ", "t", "x"}) + num(0, 25, 2) + ":" +
                    num(0, 61, 2);
    if (rng() % 4) t += ":" + num(0, 61, 2) + pick({"", ".1", ".123", ",98765", "."});
    t += pick({"Z", "z", "+05:00", "-0330", "+14", "-12:45", "+24:00", "+05:61", "", "+5"});
    const auto fast = isoZonedMillis(t);
    if (!fast) continue;
    const auto slow = parseIsoLenient(QString::fromStdString(t));
    ASSERT_TRUE(slow.has_value()) << t;
    ASSERT_EQ(*fast, slow->toMSecsSinceEpoch()) << t;
    ++agreed;
  }
  // Texts the fast path leaves are skipped, so a parser that refused everything would pass the
  // loop above without one comparison. This count rules that out.
  EXPECT_GT(agreed, 1000);
  // And the other way: a pushed time is the instant's UTC text, which reads back to it.
  for (int i = 0; i < 5000; ++i) {
    // The generator yields 32-bit numbers, so the instants run from 1906 to 2042 and fall on both
    // sides of 1970.
    const qint64 ms = qint64(rng() % 8000000000ull) * 1000 + qint64(rng() % 1000) - 2000000000000ll;
    const QString text = isoUtc(QDateTime::fromMSecsSinceEpoch(ms));
    ASSERT_EQ(text, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))) << ms;
    ASSERT_EQ(isoZonedMillis(text.toStdString()), ms) << text.toStdString();
  }
}

TEST(TimeUtil, UnixSecondsAreFloored) {
  EXPECT_EQ(toUnixSeconds(QDateTime::fromMSecsSinceEpoch(1500)), 1);
  // Negative times show the difference between flooring and cutting: -500 ms is second -1, where
  // integer division would give 0.
  EXPECT_EQ(toUnixSeconds(QDateTime::fromMSecsSinceEpoch(-500)), -1);
  EXPECT_EQ(toUnixSeconds(QDateTime::fromMSecsSinceEpoch(-1000)), -1);
  EXPECT_EQ(toUnixSeconds(QDateTime::fromMSecsSinceEpoch(-1001)), -2);
}

// A zone the user set stays as it is (an empty TZ is UTC to the C library); without
// one, the system's zone is read from its file once and local times do not move.
TEST(TimeUtil, ReadingTheLocalZoneOnceLeavesTheZoneAsItWas) {
  const qint64 instant = 1718000000;  // 2024-06-10, summer in zones that shift
  for (const char* zone : {"Asia/Karachi", "America/New_York", ""}) {
    test::ScopedTimeZone tz(zone);
    const QDateTime before = fromUnixSeconds(instant);
    readLocalZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(zone)) << zone;
    EXPECT_EQ(fromUnixSeconds(instant).toString(Qt::ISODate), before.toString(Qt::ISODate)) << zone;
  }
  test::ScopedTimeZone restore("UTC");
  qunsetenv("TZ");
  // The C library keeps the zone it read earlier; tzset() makes it look at the environment again
  // now that TZ is gone.
  tzset();
  const QDateTime before = fromUnixSeconds(instant);
  readLocalZoneOnce();
  if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
  }
  EXPECT_EQ(fromUnixSeconds(instant).toString(Qt::ISODate), before.toString(Qt::ISODate));
  EXPECT_EQ(fromUnixSeconds(instant).offsetFromUtc(), before.offsetFromUtc());
}

TEST(Payload, KeepsKeyOrderAndIntegers) {
  Payload p;
  // The number is 2^53 + 1, which a double cannot hold; a round trip through one would give
  // 9007199254740992. The keys are out of alphabetical order, so sorted storage would show in the
  // text.
  p.set("zeta", "z").set("alpha", qint64(9007199254740993)).setNull("mid").set("flag", true);
  EXPECT_EQ(p.toString(), QStringLiteral(R"({"zeta":"z","alpha":9007199254740993,"mid":null,"flag":true})"));
  const Payload back = Payload::parse(p.toUtf8());
  EXPECT_EQ(back.i64("alpha"), 9007199254740993);
  EXPECT_TRUE(back.isNull("mid"));
  EXPECT_FALSE(back.has("missing"));
  EXPECT_EQ(back.str("missing", "dflt"), QStringLiteral("dflt"));
  EXPECT_EQ(back.keys(), (QStringList{"zeta", "alpha", "mid", "flag"}));
  // Reading never inserts.
  EXPECT_EQ(back.keys().size(), 4);
}

// A number with no qint64 value reads as none; converting it would be undefined.
TEST(Payload, NumbersOutsideTheIntegerRangeReadAsNone) {
  const Payload p = Payload::parse(QByteArray(
      R"({"big":1e300,"neg":-1e19,"edge":9223372036854775808.0,"huge":18446744073709551615,)"
      R"("max":9223372036854775807,"min":-9223372036854775808,"frac":-2.9,"low":-9223372036854775808.0})"));
  EXPECT_EQ(p.optI64("big"), std::nullopt);
  EXPECT_EQ(p.optI64("neg"), std::nullopt);
  EXPECT_EQ(p.optI64("edge"), std::nullopt) << "2^63 is one past the largest qint64";
  EXPECT_EQ(p.optI64("huge"), std::nullopt);
  EXPECT_EQ(p.i64("big", 7), 7) << "the fallback, not a wrapped value";
  EXPECT_EQ(p.optI64("max"), std::numeric_limits<qint64>::max());
  EXPECT_EQ(p.optI64("min"), std::numeric_limits<qint64>::min());
  EXPECT_EQ(p.optI64("frac"), -2) << "toward zero";
  // The range is lopsided: -2^63 is a valid qint64 and exact as a double, so it is accepted, while
  // 2^63 in "edge" is refused.
  EXPECT_EQ(p.optI64("low"), std::numeric_limits<qint64>::min());
}

TEST(Payload, BadJsonIsAnErrorWithACode) {
  EXPECT_FALSE(Payload::tryParse("{nope"));
  try {
    Payload::parse(QByteArray("[1,"));
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("bad_json"));
  }
}

TEST(VirtualTime, FiresDueTimersInOrderAndSkipsDeadContexts) {
  ScopedVirtualTime vt(1000);
  QStringList fired;
  auto* gone = new QObject;
  TimerSource::current().start(300, nullptr, [&] { fired << "300"; });
  // The clock starts at 1000 and has to stop at a timer's due time before firing it, so this
  // callback sees 1100 and not the 1250 where advance() ends. The timer due at 1200 is dropped
  // because its context has been deleted, and the one due at 1300 waits for the second advance().
  TimerSource::current().start(100, nullptr, [&] { fired << QString::number(nowMs()); });
  TimerSource::current().start(200, gone, [&] { fired << "dead"; });
  const TimerId cancelled = TimerSource::current().start(50, nullptr, [&] { fired << "cancelled"; });
  TimerSource::current().cancel(cancelled);
  delete gone;
  vt.advance(250);
  EXPECT_EQ(fired, (QStringList{"1100"}));
  EXPECT_EQ(nowMs(), 1250);
  vt.advance(100);
  EXPECT_EQ(fired, (QStringList{"1100", "300"}));
}

namespace {
// Work that only finishes when it is cancelled (as an aborted request does).
QCoro::Task<int> workUntilCancelled(CancelToken token, bool* aborted) {
  QObject waiter;
  bool done = false;
  // The callback writes to done by reference. That variable lives in the coroutine's frame, which
  // stays alive because the loop cannot end before done is true.
  token.onCancel(nullptr, [&] {
    *aborted = true;
    done = true;
  });
  while (!done) {
    auto tick = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await tick;
  }
  // The work fails with its own code after the abort. The caller must still see "timeout" and not
  // this "network".
  throw AppError::withCode(QStringLiteral("network"));
}

QCoro::Task<int> quickWork(CancelToken) { co_return 42; }
}  // namespace

TEST(TimeLimit, AbortsTheWorkAndFailsWithTimeout) {
  ScopedVirtualTime vt;
  bool aborted = false;
  auto limited = withTimeLimit<int>(std::chrono::milliseconds(30000), [&aborted](CancelToken t) { return workUntilCancelled(t, &aborted); });
  vt.advance(29999);
  EXPECT_FALSE(aborted);
  vt.advance(1);
  EXPECT_TRUE(aborted);
  try {
    qirvane::test::await(std::move(limited));
    FAIL() << "expected a timeout";
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("timeout"));
  }
}

TEST(TimeLimit, ResultWithinTheLimitPassesThrough) {
  ScopedVirtualTime vt;
  auto limited = withTimeLimit<int>(std::chrono::milliseconds(10), quickWork);
  EXPECT_EQ(qirvane::test::await(std::move(limited)), 42);
  // A finished result must also cancel the timer that guards the limit; otherwise one would still
  // be pending here.
  EXPECT_EQ(vt.pendingTimers(), 0);
}

namespace {
QCoro::Task<> failing() {
  throw AppError::withCode(QStringLiteral("server_error"));
  // This line is not reached, but it makes the function a coroutine. The exception is therefore
  // stored in the returned task and comes out where spawn() handles it, not at the call to
  // failing().
  co_return;
}
}  // namespace

TEST(Spawn, LogsAndReportsAnEscapedException) {
  test::LogLines log;
  QString reported;
  QObject ctx;
  setSpawnFailureHandler([&](QObject* context, const QString& what, const std::exception& e) {
    reported = what + "|" + errorCode(e) + (context == &ctx ? "|ctx" : "");
  });
  // The checks follow without running an event loop, which works because failing() throws before
  // it suspends.
  spawn(failing(), &ctx, "refresh");
  // The handler refers to reported and ctx, both local to this test, so it has to be cleared
  // before they go out of scope.
  setSpawnFailureHandler({});
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("[async] refresh failed")) << lines[0].toStdString();
  EXPECT_EQ(reported, QStringLiteral("refresh|server_error|ctx"));
}
