// The backend under resource attacks through its real HTTP and WebSocket face on loopback
// (attackers come from other 127.0.0.0/8 addresses, or from the app's own): answers left
// unread, bodies that together pass an address's share, realtime sockets, idle
// connections and query terms. During each, a client that plays fair is served in time.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <sys/resource.h>

#include "local_backend_fixture.h"
#include "raw_http.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Attack;
using test::kMB;
using test::Outcome;

constexpr qint64 kFairMs = 2000;  // a fair client's answer comes within this, whatever the attack

QByteArray upgradeHead() {
  return "GET /realtime/v1/websocket?apikey=test-public-key&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A client's text frame that declares `length` payload bytes and carries the first `sent`
// of them (masked with a zero key, as a client must mask).
QByteArray textFrame(quint64 length, qint64 sent, char fill = 'x') {
  QByteArray f;
  f += char(0x81);
  if (length < 126) {
    f += char(0x80 | int(length));
  } else if (length < 65536) {
    f += char(0x80 | 126);
    f += char((length >> 8) & 0xff);
    f += char(length & 0xff);
  } else {
    f += char(0x80 | 127);
    for (int i = 7; i >= 0; --i) f += char((length >> (8 * i)) & 0xff);
  }
  f += QByteArray(4, '\0');
  return f + QByteArray(sent, fill);
}

// Waits while this thread's event loop serves.
void serveFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) test::waitForEvents();
}

class ResourceAttackTest : public test::LocalBackendTest {
 protected:
  quint16 port() const { return quint16(QUrl(server->baseUrl()).port()); }
  QByteArray tokenA() const { return a->currentSession()->accessToken.toUtf8(); }
  // The owner's read of its parties, as a plain client writes it.
  QByteArray read(const QByteArray& query = "select=id&limit=1") const {
    return "GET /rest/v1/parties?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: test-public-key\r\nAuthorization: Bearer " + tokenA();
  }
  Attack readFrom(const char* source, const QByteArray& query = "select=id&limit=1") const {
    Attack r{read(query), 0, {}};
    r.source = source;
    return r;
  }
  // A fair client's read from source while an attack goes on.
  Outcome fair(const char* source = "127.0.0.1") { return test::sendAll(port(), {readFrom(source)}).value(0); }
};

TEST_F(ResourceAttackTest, AnswersLeftUnreadAreHeldOneAtATimeAndCountAgainstTheirAddress) {
  // 150 parties with long names: a read of them all answers about 300 kB.
  Payload::Json rows = Payload::Json::array();
  for (int i = 0; i < 150; ++i) rows.push_back(party(QStringLiteral("p%1").arg(i), QStringLiteral("biz-a"), QString(2000, u'n')).json());
  store->upsert(store->authenticate(tokenA()), QStringLiteral("parties"), Payload(rows), {}, false);
  server->setPeerBytes(64 * 1024);
  server->setReadTimeout(1500);
  // One connection pipelines 200 of those reads and never reads an answer.
  QByteArray pipeline;
  for (int i = 0; i < 200; ++i) pipeline += read("select=*") + "\r\n\r\n";
  const int before = server->requestCount();
  std::vector<int> attacker = test::openMany(port(), "127.0.0.3", 1, pipeline);
  serveFor(600);
  // Only what the sockets' buffers took was answered; the next request waits unread.
  const int served = server->requestCount() - before;
  EXPECT_GT(served, 0);
  EXPECT_LT(served, 100);
  // The answer that does not go out holds its address's share: that address's next
  // request waits until the stalled connection is ended, while another's is served.
  const QList<Outcome> o = test::sendAll(port(), {readFrom("127.0.0.3"), readFrom("127.0.0.1")});
  EXPECT_EQ(o[1].status, 200);
  EXPECT_LT(o[1].answeredMs, kFairMs);
  EXPECT_EQ(o[0].status, 200) << o[0].raw.left(200).toStdString();
  EXPECT_GE(o[0].answeredMs, 500);
  EXPECT_TRUE(test::closedByServer(attacker[0]));
  test::closeAll(attacker);
}

TEST_F(ResourceAttackTest, TwoBodiesOfOneAddressThatTogetherPassItsShareBothFinish) {
  // Bodies of 1 MB, stored objects of 8 MB, and an address's share of 8 MB.
  server->setBodyLimit(kMB);
  server->setReadTimeout(2000);
  const QByteArray put = "/storage/v1/object/upload/sign/media/biz/biz-a/x.jpg?token=forged";
  constexpr qint64 kBody = 4608 * 1024;
  struct Case {
    const char* what;
    qint64 firstSends;
    int firstStatus;
  };
  const QList<Case> cases{
      // Each alone fits, both together do not: the second waits for the first.
      {"both sent whole", kBody, 403},
      // A body begun keeps its time: the stalled first one ends at its deadline.
      {"the first stalls", kMB, 408},
  };
  for (const Case& c : cases) {
    Attack first{test::post(put, "test-public-key", kBody), c.firstSends, {}};
    Attack second{test::post(put, "test-public-key", kBody), kBody, {}};
    first.source = second.source = "127.0.0.4";
    const QList<Outcome> o = test::sendAll(port(), {first, second, readFrom("127.0.0.4"), readFrom("127.0.0.1")});
    EXPECT_EQ(o[0].status, c.firstStatus) << c.what << ": " << o[0].raw.left(200).toStdString();
    EXPECT_EQ(o[1].status, 403) << c.what << ": " << o[1].raw.left(200).toStdString();
    EXPECT_EQ(o[2].status, 200) << c.what;
    EXPECT_EQ(o[3].status, 200) << c.what;
    EXPECT_LT(o[3].answeredMs, kFairMs) << c.what;
  }
}

TEST_F(ResourceAttackTest, RealtimeSocketsCountWithTheirAddressAndGoUnlessTheyJoin) {
  server->setJoinTimeout(3000);
  // A fair realtime client joins its business's channel.
  QWebSocket joined;
  QUrl url(server->baseUrl());
  url.setScheme(QStringLiteral("ws"));
  url.setPath(QStringLiteral("/realtime/v1/websocket"));
  url.setQuery(QStringLiteral("apikey=test-public-key"));
  QStringList frames;
  QObject::connect(&joined, &QWebSocket::textMessageReceived, &joined, [&](const QString& t) { frames << t; });
  QSignalSpy opened(&joined, &QWebSocket::connected);
  joined.open(url);
  ASSERT_TRUE(opened.wait(5000));
  joined.sendTextMessage(QStringLiteral(R"({"topic":"realtime:biz:biz-a","event":"phx_join","ref":"1","payload":{"access_token":"%1"}})")
                             .arg(QString::fromUtf8(tokenA())));
  ASSERT_TRUE(test::waitFor([&] { return !frames.isEmpty(); }, 5000));
  ASSERT_TRUE(frames.first().contains(QLatin1String("\"ok\""))) << frames.first().toStdString();

  // 300 upgrades from one address with the public key only: at most 256 stand at once,
  // each one past them taking the place of the oldest that joined nothing.
  std::vector<int> sockets = test::openMany(port(), "127.0.0.5", 300, upgradeHead());
  std::vector<QByteArray> seen(sockets.size());
  // Each upgrade is answered, or closed unread when a later one takes its place.
  auto settled = [&] {
    int n = 0;
    for (size_t i = 0; i < sockets.size(); ++i) {
      const bool closed = test::closedByServer(sockets[i], &seen[i]);
      n += seen[i].startsWith("HTTP/1.1 ") || closed;
    }
    return n;
  };
  ASSERT_TRUE(test::waitFor([&] { return settled() == 300; }, 5000));
  EXPECT_LE(300 - test::countClosed(sockets), 256);
  // That address's own client and another's are served.
  EXPECT_EQ(fair("127.0.0.5").status, 200);
  const Outcome other = fair();
  EXPECT_EQ(other.status, 200);
  EXPECT_LT(other.answeredMs, kFairMs);
  // The sockets that joined nothing are closed in their time and give their places back;
  // the joined one stays.
  EXPECT_TRUE(test::waitFor([&] { return test::countClosed(sockets) == 300; }, 8000));
  serveFor(100);
  EXPECT_EQ(fair("127.0.0.5").status, 200);
  EXPECT_EQ(joined.state(), QAbstractSocket::ConnectedState);
  test::closeAll(sockets);
}

TEST_F(ResourceAttackTest, ARealtimeSocketHoldsNoFrameLargerThanAMessage) {
  struct Case {
    const char* what;
    QByteArray frames;
    bool ends;
  };
  const QByteArray heartbeat = R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"9"})";
  const QList<Case> cases{
      {"a 4 MB frame, 128 kB of it sent", textFrame(4 * kMB, 128 * 1024), true},
      {"a 100 kB frame, 8 kB of it sent", textFrame(100 * 1024, 8 * 1024), true},
      // Within the bound the socket reads on, and answers the heartbeat after it.
      {"a 48 kB frame sent whole", textFrame(48 * 1024, 48 * 1024) + textFrame(quint64(heartbeat.size()), 0) + heartbeat, false},
  };
  for (const Case& c : cases) {
    std::vector<int> socket = test::openMany(port(), "127.0.0.8", 1, upgradeHead());
    QByteArray seen;
    ASSERT_TRUE(test::waitFor([&] { return test::closedByServer(socket[0], &seen) || seen.contains("\r\n\r\n"); }, 5000));
    ASSERT_TRUE(seen.startsWith("HTTP/1.1 101")) << c.what;
    ::send(socket[0], c.frames.constData(), size_t(c.frames.size()), MSG_NOSIGNAL);
    // Refused as it comes: the close frame (0x88) follows the upgrade's answer at once.
    bool ended = false;
    const bool settled = test::waitFor([&] {
      ended = test::closedByServer(socket[0], &seen) || seen.mid(seen.indexOf("\r\n\r\n") + 4).startsWith(char(0x88));
      return ended || seen.contains("phx_reply");
    }, 3000);
    EXPECT_TRUE(settled) << c.what;
    EXPECT_EQ(ended, c.ends) << c.what;
    if (!c.ends) {
      EXPECT_TRUE(seen.contains("phx_reply")) << c.what;
    }
    test::closeAll(socket);
  }
  EXPECT_EQ(fair().status, 200);
}

TEST_F(ResourceAttackTest, IdleSocketsOfTheAppsOwnAddressGiveWayToItsRequests) {
  // 256 sockets from the app's own address send nothing: its place count is taken.
  std::vector<int> idle = test::openMany(port(), "127.0.0.1", 256);
  serveFor(200);
  // The app's own client (whose kept connection was the oldest idle one) reads on, and
  // so does a plain client; each took the place of the oldest idle socket.
  EXPECT_EQ(failure(a->select(query(QStringLiteral("parties")))), QString());
  const Outcome o = fair();
  EXPECT_EQ(o.status, 200);
  EXPECT_LT(o.answeredMs, kFairMs);
  EXPECT_TRUE(test::closedByServer(idle.front()));
  EXPECT_FALSE(test::closedByServer(idle.back()));
  test::closeAll(idle);
}

TEST_F(ResourceAttackTest, IdleConnectionsWaitLessOnceManyAreOpen) {
  // The short wait outlasts the opening below, so that the last ten still find the
  // address crowded.
  server->setIdleTimeouts(120000, 3000);
  // More than half of one address's places, and a few of another's.
  // Ten at a time, with the server given the time to take each ten: a burst beyond the
  // listen queue would leave some to the kernel's handshake retries (seconds apart on a
  // loaded machine), which say nothing of the server's waits.
  std::vector<int> many;
  for (int i = 0; i < 14; ++i) {
    const std::vector<int> ten = test::openMany(port(), "127.0.0.6", 10);
    many.insert(many.end(), ten.begin(), ten.end());
    serveFor(50);
  }
  std::vector<int> few = test::openMany(port(), "127.0.0.7", 5);
  // Each goes after its short wait; the limit only allows for a loaded machine, and stays
  // far below the long wait of 120 s that would close them otherwise.
  EXPECT_TRUE(test::waitFor([&] { return test::countClosed(many) == 140; }, 20000));
  EXPECT_EQ(test::countClosed(few), 0);
  test::closeAll(many);
  test::closeAll(few);
}

TEST_F(ResourceAttackTest, ManyFiltersOrOrderTermsAreRefusedAsARequest) {
  auto repeat = [](const QByteArray& part, int n, char separator) {
    QByteArray out;
    for (int i = 0; i < n; ++i) out += (i ? QByteArray(1, separator) : QByteArray()) + part;
    return out;
  };
  struct Case {
    const char* what;
    QByteArray query;
    int status;
  };
  const QList<Case> cases{
      {"8,000 filters", repeat("id=neq.x", 8000, '&'), 400},
      {"4,000 order terms", "order=" + repeat("name", 4000, ','), 400},
      {"201 filters", repeat("id=neq.x", 201, '&'), 400},
      {"65 order terms", "order=" + repeat("name", 65, ','), 400},
      // The most that is taken, all at once, is answered.
      {"199 filters, a tree of 500 terms and 64 order terms",
       repeat("id=neq.x", 199, '&') + "&or=(" + repeat("name.eq.n", 500, ',') + ")&order=" + repeat("name", 64, ','), 200},
  };
  for (const Case& c : cases) {
    const Outcome o = test::sendAll(port(), {readFrom("127.0.0.9", "select=id&" + c.query)}).value(0);
    EXPECT_EQ(o.status, c.status) << c.what << ": " << o.raw.left(300).toStdString();
    if (c.status == 400) {
      EXPECT_TRUE(o.raw.contains("PGRST100")) << c.what;
    }
  }
}

// The program itself under idle sockets from five addresses, with the descriptor limit it
// is started with: a sixth address is served, and the soft limit was raised to the hard.
TEST(BackendProgramConnections, IdleSocketsOfManyAddressesLeaveRoomForAnother) {
  struct Case {
    const char* what;
    rlim_t soft, hard;
    bool allStay;  // no idle socket had to give way
  };
  const QList<Case> cases{
      // Room for 128 connections: the oldest idle ones give way.
      {"160 descriptors", 160, 160, false},
      // Raised to 1,024 at start: room for all.
      {"a soft limit of 128 under a hard one of 1024", 128, 1024, true},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    QProcess server;
    server.setChildProcessModifier([soft = c.soft, hard = c.hard] {
      const rlimit rl{soft, hard};
      ::setrlimit(RLIMIT_NOFILE, &rl);
    });
    server.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
                 {QStringLiteral("serve"), QStringLiteral("--data"), dir.filePath(QStringLiteral("b.sqlite")), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(server.waitForReadyRead(qirvane::test::kHangBoundMs)) << c.what;
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const quint16 port = quint16(QUrl(line.section(QLatin1Char(' '), 2)).port());
    ASSERT_NE(port, 0) << line.toStdString();
    std::vector<int> idle;
    for (const char* source : {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15"}) {
      std::vector<int> some = test::openMany(port, source, 40);
      idle.insert(idle.end(), some.begin(), some.end());
    }
    Attack sixth{"GET /auth/v1/user HTTP/1.1\r\nHost: 127.0.0.1", 0, {}};
    sixth.source = "127.0.0.16";
    const Outcome o = test::send(port, sixth);
    EXPECT_EQ(o.status, 401) << c.what << ": " << o.raw.left(200).toStdString();
    EXPECT_LT(o.answeredMs, kFairMs) << c.what;
    const int closed = test::countClosed(idle);
    if (c.allStay) {
      EXPECT_EQ(closed, 0) << c.what;
    } else {
      EXPECT_GT(closed, 0) << c.what;
    }
    test::closeAll(idle);
    server.terminate();
    server.waitForFinished(qirvane::test::kHangBoundMs);
  }
}

}  // namespace
}  // namespace qirvane
