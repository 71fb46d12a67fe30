// A live channel keeps itself joined: a refused join, a backend that goes away and
// comes back, and a link that stops answering its heartbeat each end in a new join
// (a "SUBSCRIBED" after the drop) that delivers changes again; a refusal that stays
// stops trying after the longest delay (the delays shortened to milliseconds); a link
// that drops after each accepted join is tried again less and less often.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <vector>

#include "core/util/clock.h"
#include "local_backend_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using test::LocalBackendTest;

// A loopback relay to the backend whose links present at freeze() stop passing bytes
// without closing: a link that died somewhere on the way. Later links pass.
class Relay : public QObject {
 public:
  explicit Relay(quint16 target) : target_(target) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* in = server_.nextPendingConnection()) {
        auto* out = new QTcpSocket(in);
        auto link = std::make_shared<bool>(false);
        links_.push_back(link);
        connect(in, &QTcpSocket::readyRead, in, [in, out, link] {
          if (!*link) out->write(in->readAll());
        });
        connect(out, &QTcpSocket::readyRead, in, [in, out, link] {
          if (!*link) in->write(out->readAll());
        });
        connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
        out->connectToHost(QHostAddress::LocalHost, target_);
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void freeze() {
    for (const auto& l : links_) *l = true;
  }

 private:
  quint16 target_;
  QTcpServer server_;
  std::vector<std::shared_ptr<bool>> links_;
};

class RealtimeRejoin : public LocalBackendTest {
 protected:
  static constexpr HttpBackendClient::RealtimeTiming kFast{100, 20, 160};

  void SetUp() override {
    LocalBackendTest::SetUp();
    if (HasFatalFailure()) return;
    watcher = client(QStringLiteral("watcher"));
    watcher->setRealtimeTiming(kFast);
    await(watcher->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  }

  // Upserts a party of the business as owner a, on another connection.
  void write(const QString& biz, const QString& id) { await(a->upsert(QStringLiteral("parties"), {party(id, biz, id)})); }
  // A channel of a business on `on`, carrying the changes of its parties.
  static std::unique_ptr<RealtimeChannel> partiesOf(HttpBackendClient& on, const QString& biz) {
    auto channel = on.channel(QStringLiteral("biz:") + biz);
    channel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), biz);
    return channel;
  }
  // How many times the channel reported a join.
  static int joins(const QSignalSpy& status) {
    int n = 0;
    for (const auto& st : status) n += st[0].toString() == QLatin1String("SUBSCRIBED");
    return n;
  }
  static bool arrived(const QSignalSpy& changes, const QString& id) {
    for (const auto& c : changes)
      if (c[2].value<Payload>().str(QStringLiteral("id")) == id) return true;
    return false;
  }

  std::unique_ptr<HttpBackendClient> watcher;  // owner a on another device
};

TEST_F(RealtimeRejoin, ARefusedJoinJoinsOnceTheBusinessReachesTheBackend) {
  watcher->setRealtimeTiming({100, 20, 5000});  // still trying when the business comes
  auto channel = partiesOf(*watcher, QStringLiteral("biz-new"));
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  QSignalSpy changes(channel.get(), &RealtimeChannel::rowChanged);
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("42501"));  // the backend does not know the business yet
  await(a->upsert(QStringLiteral("businesses"), {business(QStringLiteral("biz-new"), ownerA)}));
  ASSERT_TRUE(test::waitFor([&] { return joins(status) == 1; }, 5000));
  write(QStringLiteral("biz-new"), QStringLiteral("p-new"));
  EXPECT_TRUE(test::waitFor([&] { return arrived(changes, QStringLiteral("p-new")); }, 5000));
  await(channel->unsubscribe());
}

TEST_F(RealtimeRejoin, AChannelJoinsAgainWhenTheBackendComesBack) {
  auto channel = partiesOf(*watcher, QStringLiteral("biz-a"));
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  QSignalSpy changes(channel.get(), &RealtimeChannel::rowChanged);
  await(channel->subscribe());
  const quint16 port = QUrl(server->baseUrl()).port();
  server.reset();
  QTest::qWait(300);  // a few tries fail while it is away
  EXPECT_EQ(joins(status), 1);
  server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
  ASSERT_EQ(server->start(port), port);
  ASSERT_TRUE(test::waitFor([&] { return joins(status) == 2; }, 5000));
  write(QStringLiteral("biz-a"), QStringLiteral("p-back"));
  EXPECT_TRUE(test::waitFor([&] { return arrived(changes, QStringLiteral("p-back")); }, 5000));
  await(channel->unsubscribe());
}

TEST_F(RealtimeRejoin, ALinkThatStopsAnsweringItsHeartbeatIsReplaced) {
  Relay relay(QUrl(server->baseUrl()).port());
  BackendSettings s;
  s.baseUrl = QUrl(relay.baseUrl());
  s.apiKey = "test-public-key";
  s.sessionFile = dir.filePath(QStringLiteral("relayed-session.json"));
  HttpBackendClient relayed(s);
  relayed.setRealtimeTiming(kFast);
  await(relayed.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  auto channel = partiesOf(relayed, QStringLiteral("biz-a"));
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  QSignalSpy changes(channel.get(), &RealtimeChannel::rowChanged);
  await(channel->subscribe());
  QTest::qWait(350);  // heartbeats answered: the link stays
  EXPECT_EQ(joins(status), 1);
  relay.freeze();
  ASSERT_TRUE(test::waitFor([&] { return joins(status) == 2; }, 5000));
  write(QStringLiteral("biz-a"), QStringLiteral("p-relayed"));
  EXPECT_TRUE(test::waitFor([&] { return arrived(changes, QStringLiteral("p-relayed")); }, 5000));
  await(channel->unsubscribe());
}

// A live message over the limit is not taken in: the link ends as after a bad reply,
// the channel joins again, and later changes arrive.
TEST_F(RealtimeRejoin, ALiveMessageOverTheLimitEndsTheLinkAndTheChannelJoinsAgain) {
  auto channel = partiesOf(*watcher, QStringLiteral("biz-a"));
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  QSignalSpy changes(channel.get(), &RealtimeChannel::rowChanged);
  await(channel->subscribe());
  Payload huge = party(QStringLiteral("p-huge"), QStringLiteral("biz-a"), QStringLiteral("Huge"));
  huge.set(QStringLiteral("address"), QString(int(HttpBackendClient::kLiveMessageLimit) + 1000, QLatin1Char('x')));
  await(a->upsert(QStringLiteral("parties"), {huge}));
  ASSERT_TRUE(test::waitFor([&] { return joins(status) == 2; }, 5000));
  EXPECT_FALSE(arrived(changes, QStringLiteral("p-huge")));
  write(QStringLiteral("biz-a"), QStringLiteral("p-small"));
  EXPECT_TRUE(test::waitFor([&] { return arrived(changes, QStringLiteral("p-small")); }, 5000));
  await(channel->unsubscribe());
}

TEST_F(RealtimeRejoin, ARefusalThatStaysStopsAfterTheLongestDelay) {
  auto channel = partiesOf(*watcher, QStringLiteral("biz-b"));  // owner b's business
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  auto refusals = [&] {
    int n = 0;
    for (const auto& s : status) n += s[0].toString() == QLatin1String("CHANNEL_ERROR");
    return n;
  };
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("42501"));
  // The first join and one after each delay: 20, 40, 80, 160 ms; then it stops.
  ASSERT_TRUE(test::waitFor([&] { return refusals() == 5; }, 5000)) << refusals();
  QTest::qWait(800);
  EXPECT_EQ(refusals(), 5);
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("42501"));  // asked again: one more try
  EXPECT_TRUE(test::waitFor([&] { return refusals() == 6; }, 5000));
  await(channel->unsubscribe());
}

// A backend that signs anyone in and accepts every join of its live channels, then
// drops the link 100 ms later (a proxy that cuts each link soon after its answer)
// unless told to keep them; it answers heartbeats. It notes when each join came, in
// the program's time.
class FlappingBackend : public QObject {
 public:
  FlappingBackend() : ws_(QStringLiteral("flapping"), QWebSocketServer::NonSecureMode) {
    http_.listen(QHostAddress::LocalHost, 0);
    connect(&http_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = http_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
      }
    });
    connect(&ws_, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket* w = ws_.nextPendingConnection()) {
        w->setParent(this);
        links_.push_back(w);
        connect(w, &QWebSocket::textMessageReceived, this, [this, w](const QString& t) { onFrame(w, t); });
        connect(w, &QWebSocket::disconnected, w, &QObject::deleteLater);
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(http_.serverPort()); }
  void dropLinks() {
    for (const auto& w : links_)
      if (w) w->abort();
  }

  QList<qint64> joins;  // when each join came
  int heartbeats = 0;
  bool keep = false;    // links stay

 private:
  void onData(QTcpSocket* s) {
    const QByteArray in = s->peek(64 * 1024);
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) return;
    if (in.left(end).toLower().contains("upgrade: websocket")) {
      s->disconnect(this);
      ws_.handleConnection(s);
      return;
    }
    const QByteArray head = in.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    if (in.size() < end + 4 + length) return;
    s->read(end + 4 + length);
    const QByteArray session =
        R"({"access_token":"h.e.s","token_type":"bearer","expires_in":3600,"refresh_token":"r1","user":{"id":"u1","email":"a@shop.test"}})";
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(session.size()) +
             "\r\n\r\n" + session);
  }
  void onFrame(QWebSocket* w, const QString& text) {
    const Payload m = Payload::parse(text.toUtf8());
    const QString event = m.str(QStringLiteral("event"));
    if (event == QLatin1String("heartbeat")) {
      ++heartbeats;
    } else if (event == QLatin1String("phx_join")) {
      joins << Clock::current().nowMs();
      if (!keep) TimerSource::current().start(100, w, [w] { w->abort(); });
    } else {
      return;
    }
    Payload reply;
    reply.set(QStringLiteral("status"), "ok").set(QStringLiteral("response"), Payload());
    Payload frame;
    frame.set(QStringLiteral("topic"), m.str(QStringLiteral("topic"))).set(QStringLiteral("event"), "phx_reply");
    frame.set(QStringLiteral("payload"), reply).set(QStringLiteral("ref"), m.str(QStringLiteral("ref")));
    w->sendTextMessage(QString::fromUtf8(frame.toUtf8()));
  }

  QTcpServer http_;
  QWebSocketServer ws_;
  QList<QPointer<QWebSocket>> links_;
};

// With the program's own timings: a link that drops soon after each accepted join is
// joined again after 1, 2, 4 and 8 s, not every second; a join that stayed up (its
// heartbeat answered) starts the delays over.
TEST(RealtimeBackOff, AJoinThatDoesNotStayUpIsTriedAgainLessAndLessOften) {
  ScopedVirtualTime time;
  FlappingBackend backend;
  BackendSettings s;
  s.baseUrl = QUrl(backend.baseUrl());
  s.apiKey = "anon-key";
  HttpBackendClient client(s);
  await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  const HttpBackendClient::RealtimeTiming timing = client.realtimeTiming();
  auto channel = client.channel(QStringLiteral("biz:b1"));
  channel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("b1"));
  QSignalSpy status(channel.get(), &RealtimeChannel::statusChanged);
  // Virtual time in steps of 100 ms, the links' bytes passing between them.
  const auto runUntil = [&](const std::function<bool()>& done, qint64 atMostMs) {
    for (qint64 t = 0; !done() && t < atMostMs; t += 100) {
      time.advance(100);
      for (int i = 0; i < 4; ++i) test::waitForEvents(1);
    }
    return done();
  };
  await(channel->subscribe());
  ASSERT_EQ(backend.joins.size(), 1);
  for (int n = 2; n <= 5; ++n) ASSERT_TRUE(runUntil([&] { return backend.joins.size() == n; }, 20000)) << n;
  for (int k = 1; k < 4; ++k) {
    const qint64 waited = backend.joins[k + 1] - backend.joins[k];
    const qint64 expected = timing.firstRejoinMs << k;  // after the drop 100 ms into the join
    EXPECT_GE(waited, expected) << "join " << k + 2;
    EXPECT_LT(waited, expected + 600) << "join " << k + 2;
  }

  // The next join stays: once its heartbeat was answered, a drop is tried again after
  // the first delay.
  backend.keep = true;
  ASSERT_TRUE(runUntil([&] { return backend.joins.size() == 6; }, 20000));
  ASSERT_TRUE(runUntil([&] { return backend.heartbeats == 1; }, timing.heartbeatMs + 1000));
  test::runEventsFor(200);  // its answer comes
  backend.dropLinks();
  const qint64 droppedAt = time.nowMs();
  ASSERT_TRUE(runUntil([&] { return backend.joins.size() == 7; }, 20000));
  EXPECT_LT(backend.joins[6] - droppedAt, timing.firstRejoinMs + 600);
  int subscribed = 0;
  for (const auto& st : status) subscribed += st[0].toString() == QLatin1String("SUBSCRIBED");
  EXPECT_EQ(subscribed, 7);
  await(channel->unsubscribe());
}

}  // namespace
}  // namespace qirvane
