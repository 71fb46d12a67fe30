#pragma once
// Two devices of one owner where device two reaches the backend through a proxy that
// holds or cuts an answer on cue, and every engine's timers run on virtual time that a
// test moves on whenever the event loop has nothing left to do.
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/util/clock.h"
#include "support/event_wait.h"

#include "answer_proxy.h"
#include "two_devices.h"

namespace qirvane::test {

// The virtual time comes first and goes last: every engine and client lives inside it.
struct VirtualTimeFirst {
  ScopedVirtualTime time{QDateTime::currentMSecsSinceEpoch()};
};

class ProxiedTwoDevicesTest : public VirtualTimeFirst, public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    proxy = std::make_unique<AnswerProxy>(QUrl(server->baseUrl()));
    two = Device{};
    BackendSettings s;
    s.baseUrl = QUrl(proxy->baseUrl());
    s.apiKey = "test-public-key";
    s.sessionFile = dir.filePath(QStringLiteral("proxied-session.json"));
    two.client = std::make_unique<HttpBackendClient>(s);
    await(two.client->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    two.db = AppDb::openFile(dir.filePath(QStringLiteral("proxied.sqlite")), QStringLiteral("two"));
    two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
    two.engine->attemptLimitMs = 2000;
    two.engine->logSink = [this](const QString& line) { twoLog << line; };
  }


 public:
  // Runs the task to its end, moving virtual time by `stepMs` each time the loop has
  // nothing left to do (the attempt limits are the only timers that matter here).
  template <typename T>
  T awaitMoving(QCoro::Task<T> task, qint64 stepMs) {
    auto state = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out, std::shared_ptr<bool> end) -> QCoro::Task<> {
      out->emplace(co_await t);
      *end = true;
    }(std::move(task), state, done);
    const bool finished = eventually([&] {
      if (*done) return true;
      waitForEvents(20);
      if (!*done) time.advance(stepMs);
      return *done;
    });
    EXPECT_TRUE(finished);
    return finished ? std::move(**state) : T{};
  }

  // Both devices until neither has anything to send, as converge() does, with virtual
  // time moving whenever the loop is idle: a run that waits on one of its engine's
  // timers (an attempt's limit on a slow machine) ends as it would on the real clock.
  void convergeMoving() {
    for (int round = 0; round < 6; ++round) {
      const SyncReport r1 = awaitMoving(one.engine->syncNow(), 500);
      const SyncReport r2 = awaitMoving(two.engine->syncNow(), 500);
      const SyncReport r3 = awaitMoving(one.engine->syncNow(), 500);
      if (r1.ok() && r2.ok() && r3.ok() && outboxRows(one) == 0 && outboxRows(two) == 0) return;
    }
    ADD_FAILURE() << "the devices did not settle";
  }

  std::unique_ptr<AnswerProxy> proxy;
  QStringList twoLog;  // what device two's engine logged
};

}  // namespace qirvane::test
