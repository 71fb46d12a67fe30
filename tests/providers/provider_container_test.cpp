/*
 * Checks how a provider container makes, keeps, rebuilds and disposes values, first on small
 * providers defined here and then on the app's shared ones. The small ones hang on one counter: a
 * doubled value watches it, and a label watches both, so a single change reaches the label by two
 * paths. Their builders and dispose callbacks write to the log behind gLog, and tests compare its
 * exact order. Future providers are steered by gFail and counted by gAnswersEnded, globals that
 * each test using them sets for itself. Where a result arrives later, the test turns the event
 * loop before looking.
 */
#include <gtest/gtest.h>

#include "../shell/qt_print.h"

#include <QCoreApplication>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include "core/providers/async_provider.h"
#include "core/providers/shared_providers.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/memory_language.h"
#include "support/event_wait.h"
#include "core/l10n/language_notifier.h"

using namespace qirvane;

namespace {

// Adds nothing to the notifier. Providers that watch it are rebuilt when the number inside
// changes, although the object stays the same.
class Counter : public ValueNotifier<int> {};

struct Log {
  QStringList events;
};
// Null outside the ProviderTest fixture, so the builders test it before writing.
Log* gLog = nullptr;

// Counts how often a counter was built, which shows whether a read made a new value or returned
// the kept one.
int gMade = 0;
const Provider<Counter> counterProvider{QStringLiteral("testCounter"), [](Ref&) {
  ++gMade;
  return std::make_shared<Counter>();
}};
const Provider<QString> doubledProvider{QStringLiteral("testDoubled"), [](Ref& ref) {
  const int v = ref.watch(counterProvider).value();
  if (gLog) gLog->events << QStringLiteral("build doubled %1").arg(v * 2);
  // The number is copied into the callback, so it names the value being dropped: after a change
  // from 0 to 3 it logs "dispose doubled 0", though the counter already holds 3.
  ref.onDispose([v] {
    if (gLog) gLog->events << QStringLiteral("dispose doubled %1").arg(v * 2);
  });
  return std::make_shared<QString>(QString::number(v * 2));
}};
const Provider<QString> labelProvider{QStringLiteral("testLabel"), [](Ref& ref) {
  // Watches both the counter and a provider built on it (a diamond).
  const QString d = ref.watch(doubledProvider);
  const int v = ref.watch(counterProvider).value();
  if (gLog) gLog->events << QStringLiteral("build label %1/%2").arg(v).arg(d);
  ref.onDispose([] {
    if (gLog) gLog->events << QStringLiteral("dispose label");
  });
  return std::make_shared<QString>(QStringLiteral("%1/%2").arg(v).arg(d));
}};
// Each name gives a provider of its own. The text ends with the counter's number, as in "hi ali7",
// so a listener can see a rebuild.
const Family<QString, QString> greetingFamily{QStringLiteral("testGreeting"), [](Ref& ref, const QString& who) {
  if (gLog) gLog->events << QStringLiteral("build greeting ") + who;
  ref.onDispose([who] {
    if (gLog) gLog->events << QStringLiteral("dispose greeting ") + who;
  });
  return std::make_shared<QString>(QStringLiteral("hi ") + who + QString::number(ref.watch(counterProvider).value()));
}};
const Provider<int> selfProvider{QStringLiteral("testSelf"), [](Ref& ref) {
  // This declaration lets the builder name a provider defined only below it. Builders run on first
  // read, by which time both objects exist.
  extern const Provider<int> loopProvider;
  return std::make_shared<int>(ref.watch(loopProvider) + 1);
}};
const Provider<int> loopProvider{QStringLiteral("testLoop"), [](Ref& ref) { return std::make_shared<int>(ref.watch(selfProvider)); }};

int gAnswersEnded = 0;  // tasks of answerLater that have ended
// The flag is taken by value and kept in the coroutine's frame, so changing gFail later does not
// alter a task that is already running.
QCoro::Task<int> answerLater(bool fail) {
  // Not qCoro(&timer, &QTimer::timeout): Qt passes a null QPrivateSignal to the
  // functor slot behind it, which the undefined-behaviour sanitizer rejects.
  auto waited = QCoro::sleepFor(std::chrono::milliseconds(5));
  co_await waited;
  // Counted before the throw, so failed tasks are included.
  ++gAnswersEnded;
  if (fail) throw AppError::withCode(QStringLiteral("network"));
  co_return 42;
}
bool gFail = false;
const FutureProvider<int> answerProvider{QStringLiteral("testAnswer"), [](Ref& ref) { return futureCell<int>(ref, answerLater(gFail)); }};

class ProviderTest : public ::testing::Test {
 protected:
  // Only the log pointer and the build count are reset here. A test that uses gFail or
  // gAnswersEnded has to set them first.
  void SetUp() override {
    gLog = &log;
    gMade = 0;
  }
  // Containers local to a test body are gone by now, so their disposals were still logged. The
  // pointer is cleared before the log it points to is destroyed.
  void TearDown() override { gLog = nullptr; }
  Log log;
};

TEST_F(ProviderTest, ValuesAreMadeOnFirstReadAndKept) {
  ProviderContainer c;
  EXPECT_EQ(gMade, 0);
  // Asking whether a value exists must not make it; the build count of 1 further down covers this
  // call too.
  EXPECT_FALSE(c.exists(counterProvider.ref()));
  Counter& a = c.read(counterProvider);
  Counter& b = c.read(counterProvider);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(gMade, 1);
  // Each container has its own values.
  ProviderContainer other;
  EXPECT_NE(&other.read(counterProvider), &a);
}

TEST_F(ProviderTest, RebuildsWhenAWatchedValueChangesOncePerChange) {
  ProviderContainer c;
  QStringList seen;
  // Listening builds the label but does not report its starting value: "0/0" never appears in
  // seen, only the later "3/6".
  c.listen(labelProvider, nullptr, [&](QString& v) { seen << v; });
  EXPECT_EQ(c.read(labelProvider), QStringLiteral("0/0"));
  // Drops the entries of the first build, so that the log holds the rebuild alone.
  log.events.clear();
  c.read(counterProvider).set(3);
  EXPECT_EQ(c.read(labelProvider), QStringLiteral("3/6"));
  EXPECT_EQ(seen, QStringList{QStringLiteral("3/6")});
  // The diamond rebuilds each provider once, dependencies first, old values disposed first.
  EXPECT_EQ(log.events, (QStringList{QStringLiteral("dispose doubled 0"), QStringLiteral("build doubled 6"),
                                     QStringLiteral("dispose label"), QStringLiteral("build label 3/6")}));
  // Setting the same value is no change.
  c.read(counterProvider).set(3);
  EXPECT_EQ(seen.size(), 1);
}

TEST_F(ProviderTest, UnwatchedDependentsAreDroppedAndRebuiltLazily) {
  ProviderContainer c;
  EXPECT_EQ(c.read(doubledProvider), QStringLiteral("0"));
  log.events.clear();
  c.read(counterProvider).set(5);
  // With no listener, the change throws the old value away at once and builds nothing. The next
  // read makes "10".
  EXPECT_EQ(log.events, QStringList{QStringLiteral("dispose doubled 0")});
  EXPECT_EQ(c.read(doubledProvider), QStringLiteral("10"));
}

TEST_F(ProviderTest, ChangeDuringABuildIsAppliedAfterIt) {
  // A listener that changes the watched value while the container is rebuilding
  // must not rebuild re-entrantly; the change lands right after.
  ProviderContainer c;
  int calls = 0;
  // Setting 1 gives "2", and on hearing that, the callback sets 2, which gives "4". That makes two
  // calls in all, and the read after the first set already sees the final value.
  c.listen(doubledProvider, nullptr, [&](QString& v) {
    ++calls;
    if (v == QStringLiteral("2")) c.read(counterProvider).set(2);
  });
  c.read(counterProvider).set(1);
  EXPECT_EQ(c.read(doubledProvider), QStringLiteral("4"));
  EXPECT_EQ(calls, 2);
}

TEST_F(ProviderTest, CyclesFailInsteadOfRecursing) {
  ProviderContainer c;
  // Each of the two providers watches the other, so a build that did not notice the loop would
  // recurse until the stack ran out.
  EXPECT_THROW(c.read(selfProvider), ArgumentError);
}

TEST_F(ProviderTest, FamilyMembersAreKeyedByValueAndDisposedWhenUnused) {
  ProviderContainer c;
  // On the heap, so that the test can delete it halfway and end the listening that is tied to it.
  auto* owner = new QObject;
  QString got;
  c.listen(greetingFamily(QStringLiteral("ali")), owner, [&](QString& v) { got = v; });
  // The two names are equal but built separately, so getting the same address shows that members
  // are found by content.
  EXPECT_EQ(&c.read(greetingFamily(QStringLiteral("ali"))), &c.read(greetingFamily(QString::fromLatin1("ali"))));
  EXPECT_NE(&c.read(greetingFamily(QStringLiteral("ali"))), &c.read(greetingFamily(QStringLiteral("sara"))));
  c.read(counterProvider).set(7);
  EXPECT_EQ(got, QStringLiteral("hi ali7"));
  QCoreApplication::processEvents();
  // "sara" was only read: nobody listens, so it is gone after the turn.
  EXPECT_FALSE(c.exists(greetingFamily(QStringLiteral("sara"))));
  EXPECT_TRUE(c.exists(greetingFamily(QStringLiteral("ali"))));
  log.events.clear();
  delete owner;  // the listener's context goes, and with it the last listener
  QCoreApplication::processEvents();
  EXPECT_FALSE(c.exists(greetingFamily(QStringLiteral("ali"))));
  EXPECT_EQ(log.events, QStringList{QStringLiteral("dispose greeting ali")});
}

TEST_F(ProviderTest, ClosedSubscriptionsStopCallbacks) {
  ProviderContainer c;
  int calls = 0;
  auto sub = c.listen(counterProvider, nullptr, [&](Counter&) { ++calls; });
  c.read(counterProvider).set(1);
  // The second change comes after the close, so the count stays at 1.
  sub.close();
  EXPECT_FALSE(sub.isActive());
  c.read(counterProvider).set(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(ProviderTest, OverridesReplaceAProviderOrAWholeFamily) {
  auto fixed = std::make_shared<Counter>();
  fixed->set(9);
  // The given counter is used as it is, so the real builder never runs and gMade stays 0, while
  // the doubled provider still builds on the replacement: 9 gives "18". The family's override
  // receives the name, so it serves every member.
  ProviderContainer c({counterProvider.overrideWithValue(fixed),
                       greetingFamily.overrideWith([](Ref&, const QString& who) { return std::make_shared<QString>(who.toUpper()); })});
  EXPECT_EQ(&c.read(counterProvider), fixed.get());
  EXPECT_EQ(c.read(doubledProvider), QStringLiteral("18"));
  EXPECT_EQ(c.read(greetingFamily(QStringLiteral("ali"))), QStringLiteral("ALI"));
  EXPECT_EQ(gMade, 0);
}

TEST_F(ProviderTest, DisposalOfTheContainerTakesDependentsFirst) {
  {
    ProviderContainer c;
    c.read(labelProvider);
    c.read(greetingFamily(QStringLiteral("x")));
    log.events.clear();
  }
  const qsizetype label = log.events.indexOf(QStringLiteral("dispose label"));
  const qsizetype doubled = log.events.indexOf(QStringLiteral("dispose doubled 0"));
  ASSERT_GE(label, 0);
  ASSERT_GE(doubled, 0);
  // The label was built from the doubled value, so it must be disposed while that value still
  // exists.
  EXPECT_LT(label, doubled);
  EXPECT_TRUE(log.events.contains(QStringLiteral("dispose greeting x")));
  // One entry each for the label, the doubled value and the greeting; the counter logs nothing.
  EXPECT_EQ(log.events.size(), 3);
}

TEST_F(ProviderTest, FutureProvidersGoFromLoadingToDataOrError) {
  ProviderContainer c;
  gFail = false;
  auto& cell = c.read(answerProvider);
  EXPECT_TRUE(cell.value().isLoading());
  QList<int> states;
  // Added after the loading state was set, and that state is not replayed, so only the step to
  // data is recorded.
  c.listen(answerProvider, nullptr, [&](AsyncCell<int>& v) { states << int(v.value().state()); });
  EXPECT_TRUE(test::waitFor([&] { return !cell.value().isLoading(); }, 2000));
  ASSERT_TRUE(cell.value().hasValue());
  EXPECT_EQ(cell.value().value(), 42);
  EXPECT_EQ(states, QList<int>{int(AsyncValue<int>::State::data)});

  gFail = true;
  c.invalidate(answerProvider.ref());
  // The earlier reference belongs to the value just invalidated, so the new cell is read into a
  // reference of its own.
  auto& again = c.read(answerProvider);
  EXPECT_TRUE(test::waitFor([&] { return !again.value().isLoading(); }, 2000));
  EXPECT_TRUE(again.value().hasError());
  EXPECT_EQ(again.value().errorCode(), QStringLiteral("network"));
}

TEST_F(ProviderTest, ResultOfARebuiltOrDisposedFutureIsDropped) {
  gFail = false;
  // The waits below compare exact totals, so endings counted by earlier tests have to be cleared.
  gAnswersEnded = 0;
  ProviderContainer c;
  c.read(answerProvider);
  // The first task has already taken false and will return 42. Only the task started by the
  // rebuild fails, so the two results can be told apart.
  gFail = true;
  c.invalidate(answerProvider.ref());  // rebuilt while the first task still runs
  QList<int> states;
  c.listen(answerProvider, nullptr, [&](AsyncCell<int>& v) { states << int(v.value().state()); });
  // Waits for both tasks to end, not just for a first state, so that a stale result has had its
  // chance to arrive.
  ASSERT_TRUE(test::waitFor([&] { return gAnswersEnded == 2 && !states.isEmpty(); }, 5000));
  QCoreApplication::processEvents();
  // The first task's 42 arrives first and must not reach the new cell.
  EXPECT_EQ(states, QList<int>{int(AsyncValue<int>::State::error)});

  gFail = false;
  auto gone = std::make_unique<ProviderContainer>();
  // A QPointer turns null when its object is deleted, so it shows whether the cell went together
  // with its container.
  QPointer<QObject> cell = &gone->read(answerProvider);
  gone.reset();  // disposed while the task still runs
  EXPECT_TRUE(cell.isNull()) << "the running task must not keep the cell";
  // The task ends into nothing (the sanitizer run checks the memory).
  EXPECT_TRUE(test::waitFor([&] { return gAnswersEnded == 3; }, 5000));
}

TEST(SharedProviders, AuthStateReplaysTheLatestStateToNewListeners) {
  test::FakeBackendClient backend;
  BackendUser u{QStringLiteral("u1"), QStringLiteral("a@b.c"), {}, QStringLiteral("2024-03-01T10:00:00Z"), {}};
  backend.addAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"), u);
  // The client is a global pointer to a local object, so it has to be taken out again before the
  // test returns.
  setBackendClient(&backend);
  setLastKnownUserId(std::nullopt);
  EXPECT_FALSE(currentUserId().has_value());
  EXPECT_FALSE(currentUserCreatedAt().has_value());

  // The sign-in happens before the container exists, so its event has already passed. The provider
  // must supply that state on its first read.
  test::await(backend.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("pw")));
  ProviderContainer c;
  auto& auth = c.read(authStateProvider);
  ASSERT_TRUE(auth.value().hasValue());
  EXPECT_EQ(auth.value().value().event, AuthEvent::signedIn);
  EXPECT_EQ(currentUserId(), QStringLiteral("u1"));
  // Compared in UTC, so the time zone of the machine does not matter.
  EXPECT_EQ(currentUserCreatedAt()->toUTC(), QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));

  test::await(backend.signOut());
  EXPECT_EQ(auth.value().value().event, AuthEvent::signedOut);
  // A sign-out ends the user: nothing is written for them afterwards.
  EXPECT_FALSE(currentUserId().has_value());
  setBackendClient(nullptr);
  setLastKnownUserId(std::nullopt);
}

TEST(SharedProviders, TheLastKnownUserStaysOnlyWhileTheSessionIsMerelyMissing) {
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  // Offline, or the session not restored yet: the account keeps its user.
  setLastKnownUserId(QStringLiteral("u1"));
  EXPECT_EQ(currentUserId(), QStringLiteral("u1"));
  // Closing the account before opening another forgets it.
  forgetLastKnownUserId();
  EXPECT_FALSE(currentUserId().has_value());
  // So does installing another client.
  setLastKnownUserId(QStringLiteral("u1"));
  test::FakeBackendClient other;
  setBackendClient(&other);
  EXPECT_FALSE(currentUserId().has_value());
  setBackendClient(nullptr);
}

TEST(SharedProviders, NotifiersStartAtTheirInitialState) {
  // Nothing is overridden, so these are the values the builders themselves give on first read.
  ProviderContainer c;
  EXPECT_EQ(c.read(homeTabProvider).value(), 0);
  EXPECT_FALSE(c.read(pendingPayNowProvider).value());
  EXPECT_FALSE(c.read(pendingKhataExportProvider).value());
  EXPECT_FALSE(c.read(pendingKhataDueProvider).value().has_value());
  EXPECT_FALSE(c.read(wideDestProvider).value().has_value());
  EXPECT_TRUE(c.read(platformProvider).desktop);
  EXPECT_FALSE(c.read(platformProvider).mobile);
}

TEST(FakeBackend, TablesFiltersAndUpserts) {
  test::FakeBackendClient b;
  auto row = [](const char* id, qint64 n) { return Payload().set(QStringLiteral("id"), id).set(QStringLiteral("n"), n); };
  test::await(b.upsert(QStringLiteral("t"), {row("a", 3), row("b", 1), row("c", 2)}, {}));
  // The options name id as the key and ignore duplicates, so the existing "a" keeps its 3 and the
  // 9 is dropped.
  test::await(b.upsert(QStringLiteral("t"), {row("a", 9)}, UpsertOptions{QStringLiteral("id"), true, false}));
  TableQuery q;
  q.table = QStringLiteral("t");
  // The bound is inclusive: "a" with 3 and "c" with 2 pass, "b" with 1 does not. The descending
  // order then puts "a" first.
  q.filters = {RowFilter::gte(QStringLiteral("n"), 2)};
  q.order = {QStringLiteral("n.desc")};
  auto rows = test::await(b.select(q));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].str(QStringLiteral("id")), QStringLiteral("a"));  // duplicate ignored: still 3
  EXPECT_EQ(rows[0].i64(QStringLiteral("n")), 3);
  // The next call fails with this code. The query is the one that has just worked, so the error
  // can only come from here.
  b.failNext(QStringLiteral("PGRST301"));
  try {
    test::await(b.select(q));
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("PGRST301"));
  }
}

}  // namespace

namespace {

TEST(LanguageProviders, TheStringsFollowTheOneLanguage) {
  test::MemoryLanguage stored(AppLanguage::ur);
  // The notifier belongs to stored, so the shared pointer gets a deleter that does nothing. As
  // stored is declared first, it also outlives the container.
  ProviderContainer c({languageProvider.overrideWithValue(
      std::shared_ptr<LanguageNotifier>(&stored.notifier(), [](LanguageNotifier*) {}))});
  // Tables are compared by address, as there is one shared table for a language.
  EXPECT_EQ(c.read(stringsProvider).table, &Strings::romanUrdu());
  QStringList seen;
  c.listen(stringsProvider, nullptr, [&](AppStrings& s) { seen << s[Txt::khatas]; });
  // A provider that watches the strings is made again with the new table.
  c.read(languageProvider).setValue(AppLanguage::hi);
  QCoreApplication::processEvents();
  EXPECT_EQ(c.read(stringsProvider).table, &Strings::hinglish());
  EXPECT_EQ(seen, QStringList{Strings::hinglish()[Txt::khatas]});
  // Code without a widget reads the same language.
  EXPECT_EQ(&currentStrings(), &Strings::hinglish());
}

}  // namespace
