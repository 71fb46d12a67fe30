// A live channel keeps itself joined: a refused join, a backend that goes away and
// comes back, and a link that stops answering its heartbeat each end in a new join
// (a "SUBSCRIBED" after the drop) that delivers changes again; a refusal that stays
// stops trying after the longest delay. The delays are shortened to milliseconds.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#include "local_backend_fixture.h"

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
  ASSERT_TRUE(QTest::qWaitFor([&] { return joins(status) == 1; }, 5000));
  write(QStringLiteral("biz-new"), QStringLiteral("p-new"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(changes, QStringLiteral("p-new")); }, 5000));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return joins(status) == 2; }, 5000));
  write(QStringLiteral("biz-a"), QStringLiteral("p-back"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(changes, QStringLiteral("p-back")); }, 5000));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return joins(status) == 2; }, 5000));
  write(QStringLiteral("biz-a"), QStringLiteral("p-relayed"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(changes, QStringLiteral("p-relayed")); }, 5000));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return joins(status) == 2; }, 5000));
  EXPECT_FALSE(arrived(changes, QStringLiteral("p-huge")));
  write(QStringLiteral("biz-a"), QStringLiteral("p-small"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(changes, QStringLiteral("p-small")); }, 5000));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() == 5; }, 5000)) << refusals();
  QTest::qWait(800);
  EXPECT_EQ(refusals(), 5);
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("42501"));  // asked again: one more try
  EXPECT_TRUE(QTest::qWaitFor([&] { return refusals() == 6; }, 5000));
  await(channel->unsubscribe());
}

}  // namespace
}  // namespace qirvane
