// The HTTP side under bodies an attacker sends (written on a plain socket): the answer
// must come from the request head, before the body.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include "local_backend_fixture.h"
#include "raw_http.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Attack;
using test::kMB;
using test::LocalBackendTest;
using test::Outcome;
using test::post;
using test::send;
using test::sendAll;

class HttpLimitsTest : public LocalBackendTest {
 protected:
  quint16 port() const { return quint16(QUrl(server->baseUrl()).port()); }
};

TEST_F(HttpLimitsTest, AHostileHeadIsAnsweredBeforeItsBody) {
  server->setReadTimeout(400);
  const QByteArray lookup = "/functions/v1/auth-otp/lookup";
  struct Case {
    const char* what;
    Attack attack;
    int status;
  };
  const QList<Case> cases{
      // Nothing of the body is sent until the answer came: it comes from the head alone.
      {"a wrong key with a 100 MB length", {post(lookup, "wrong-key", 100 * kMB), 0, {}, 0, true}, 401},
      {"no key with a 100 MB length", {"POST /rest/v1/entries HTTP/1.1\r\nContent-Length: 104857600", 0, {}, 0, true}, 401},
      {"the right key, 100 MB to a table", {post("/rest/v1/entries", "test-public-key", 100 * kMB), 0, {}, 0, true}, 413},
      {"the right key, 100 MB to storage", {post("/storage/v1/object/upload/sign/media/biz/biz-a/x.jpg?token=t", "test-public-key", 100 * kMB), 0, {}, 0, true}, 413},
      {"a body without a length", {post(lookup, "test-public-key", -1, "Transfer-Encoding: chunked"), 0, {}, 0, true}, 411},
      {"two lengths", {post(lookup, "test-public-key", 2, "Content-Length: 9000000"), 0, {}, 0, true}, 400},
      {"a length that is no number", {post(lookup, "test-public-key", -1, "Content-Length: 12abc"), 0, {}, 0, true}, 400},
      // One framing only: a line that one reader skips and another reads is refused.
      {"an empty length before a real one", {post(lookup, "test-public-key", -1, "Content-Length:\r\nContent-Length: 2"), 0, {}, 0, true}, 400},
      {"an empty length alone", {post(lookup, "test-public-key", -1, "Content-Length: "), 0, {}, 0, true}, 400},
      {"an empty coding before chunked", {post(lookup, "test-public-key", 2, "Transfer-Encoding:\r\nTransfer-Encoding: chunked"), 0, {}, 0, true}, 400},
      {"an empty coding alone", {post(lookup, "test-public-key", 2, "Transfer-Encoding: "), 0, {}, 0, true}, 400},
      {"two codings", {post(lookup, "test-public-key", -1, "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked"), 0, {}, 0, true}, 400},
      {"a space before a length's colon", {post(lookup, "test-public-key", -1, "Content-Length : 2"), 0, {}, 0, true}, 400},
      {"a space before the key's colon", {"POST " + lookup + " HTTP/1.1\r\napikey : test-public-key\r\nContent-Length: 2", 0, {}, 0, true}, 400},
      {"a tab inside a name", {post(lookup, "test-public-key", 2, "X-Pad\tName: 1"), 0, {}, 0, true}, 400},
      {"a head that never ends", {"POST " + lookup + " HTTP/1.1\r\nX-Pad: " + QByteArray(300 * 1024, 'a'), 0, {}, 0, true}, 431},
      // A body that stops coming ends its request.
      {"a slow body", {post(lookup, "test-public-key", 1000), 10, {}, 0, false}, 408},
      // A short length with a long body: the rest is read as the next head, and refused.
      {"a lying length", {post(lookup, "test-public-key", 2), 0, "{}" + QByteArray(3 * kMB, 'x'), 0, false, true}, 200},
      {"a wrong key, the whole 20 MB sent", {post(lookup, "wrong-key", 20 * kMB), 20 * kMB, {}, 0, false}, 401},
  };
  QList<Attack> attacks;
  for (const Case& c : cases) attacks << c.attack;
  const QList<Outcome> outcomes = sendAll(port(), attacks);
  for (int i = 0; i < cases.size(); ++i) {
    const Outcome& o = outcomes[i];
    EXPECT_EQ(o.status, cases[i].status) << cases[i].what << ": " << o.raw.left(300).toStdString();
    if (cases[i].attack.readFirst) {
      EXPECT_EQ(o.sent, 0) << cases[i].what;
    }
  }
  // The lying length's remainder was refused as a head, and the connection ended.
  EXPECT_TRUE(outcomes[17].raw.contains("HTTP/1.1 431")) << outcomes[17].raw.left(600).toStdString();
  // The refused sender reads its answer rather than a reset, even after sending all.
  EXPECT_LT(outcomes[18].answeredMs, 8000);
  // And the server serves on.
  const QList<Outcome> after = sendAll(port(), {{post(lookup, "test-public-key", 2), 0, "{}", 0, false}});
  EXPECT_EQ(after[0].status, 200);
}

TEST_F(HttpLimitsTest, OnePeersBodiesShareABoundAndWaitUnread) {
  // One peer's share is 1 MB: a second body waits, unread, while a stalled first one
  // holds it, and goes on once the stalled one was ended.
  server->setPeerBytes(kMB);
  server->setReadTimeout(700);
  const QByteArray lookup = "/functions/v1/auth-otp/lookup";
  const QByteArray body = "{\"pad\":\"" + QByteArray(900 * 1024, 'p') + "\"}";
  QList<Attack> attacks{
      {post(lookup, "test-public-key", 950 * 1024), 900 * 1024, {}, 0, false},
      {post(lookup, "test-public-key", body.size()), 0, body, 0, false},
  };
  // The second starts once the first holds the share.
  QList<Outcome> outcomes(2);
  std::atomic<int> done{0};
  std::thread first([&] {
    outcomes[0] = send(port(), attacks[0]);
    ++done;
  });
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) qirvane::test::waitForEvents();
  QElapsedTimer second;
  second.start();
  std::thread other([&] {
    outcomes[1] = send(port(), attacks[1]);
    ++done;
  });
  while (done < 2 && t.elapsed() < 20000) qirvane::test::waitForEvents();
  first.join();
  other.join();
  EXPECT_EQ(outcomes[0].status, 408);
  EXPECT_EQ(outcomes[1].status, 200) << outcomes[1].raw.left(200).toStdString();
  // It was answered only after the first was ended.
  EXPECT_GE(outcomes[1].answeredMs, 300);
}

TEST_F(HttpLimitsTest, ARealtimeMessageLargerThanABodyEndsItsConnection) {
  server->setBodyLimit(64 * 1024);
  QWebSocket ws;
  QUrl url(server->baseUrl());
  url.setScheme(QStringLiteral("ws"));
  url.setPath(QStringLiteral("/realtime/v1/websocket"));
  url.setQuery(QStringLiteral("apikey=test-public-key"));
  QSignalSpy opened(&ws, &QWebSocket::connected);
  QSignalSpy closed(&ws, &QWebSocket::disconnected);
  QStringList frames;
  QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [&](const QString& t) { frames << t; });
  ws.open(url);
  ASSERT_TRUE(opened.wait(5000));
  // A heartbeat is answered; a message of 1 MB ends the connection.
  ws.sendTextMessage(QStringLiteral(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})"));
  ASSERT_TRUE(test::waitFor([&] { return !frames.isEmpty(); }, 5000));
  ws.sendTextMessage(QString(1024 * 1024, QLatin1Char('x')));
  EXPECT_TRUE(closed.wait(5000));
}

// Resident memory of a process, in kB.
qint64 residentKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

TEST(BackendProgramMemory, SixLargeBodiesWithAWrongKeyCostLittleMemory) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("b.sqlite"));
  QProcess server;
  // Under the address sanitizer freed blocks wait in its quarantine (256 MB by default)
  // before they are used again, which would count the discarded body chunks as held.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') +
                                                 QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
  server.setProcessEnvironment(env);
  server.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForReadyRead(qirvane::test::kHangBoundMs));
  const QString line = QString::fromUtf8(server.readLine()).trimmed();
  const quint16 port = quint16(QUrl(line.section(QLatin1Char(' '), 2)).port());
  ASSERT_NE(port, 0) << line.toStdString();
  const qint64 before = residentKb(server.processId());
  ASSERT_GT(before, 0);
  // Six parallel 100 MB bodies with a wrong key, sent whole, and one to a table with the key.
  std::atomic<int> done{0};
  QList<Outcome> outcomes(7);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      outcomes[i] = send(port, {post("/functions/v1/auth-otp/lookup", "wrong-key", 100 * kMB), 100 * kMB, {}, 0, false});
      ++done;
    });
  qint64 peak = before;
  QElapsedTimer t;
  t.start();
  while (done < 6 && t.elapsed() < 60000) {
    peak = std::max(peak, residentKb(server.processId()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& th : threads) th.join();
  const qint64 growthKb = peak - before;
  std::printf("[ memory ] resident %lld kB before, %lld kB at most under six 100 MB bodies with a wrong key (+%lld kB)\n",
              static_cast<long long>(before), static_cast<long long>(peak), static_cast<long long>(growthKb));
  RecordProperty("resident_growth_kb", std::to_string(growthKb));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(outcomes[i].status, 401) << i;
  EXPECT_LT(growthKb, 32 * 1024);
  server.terminate();
  server.waitForFinished(qirvane::test::kHangBoundMs);
}

}  // namespace
}  // namespace qirvane
