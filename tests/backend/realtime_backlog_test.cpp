// A joined realtime socket that stops reading: what waits unsent for it stays within
// the socket's bound and the backend closes it, while a device that reads gets every
// change. The silent device is a plain socket on a thread of its own that upgrades,
// joins and then reads nothing, with a small receive window.
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

#include "local_backend_fixture.h"
#include "raw_http.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using test::LocalBackendTest;

// One masked text frame, as a client sends it.
QByteArray clientTextFrame(const QByteArray& text) {
  QByteArray f;
  f.append(char(0x81));
  if (text.size() < 126) {
    f.append(char(0x80 | text.size()));
  } else {
    f.append(char(0x80 | 126));
    f.append(char((text.size() >> 8) & 0xff));
    f.append(char(text.size() & 0xff));
  }
  const char mask[4] = {0x1b, 0x2c, 0x3d, 0x4e};
  f.append(mask, 4);
  for (qsizetype i = 0; i < text.size(); ++i) f.append(char(text[i] ^ mask[i % 4]));
  return f;
}

// Upgrades a socket with a receive window of `window` bytes and joins the business's
// parties with the token; returns the descriptor once the join is answered (-1: no).
int silentJoin(quint16 port, const QByteArray& token, const QByteArray& biz, int window) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  timeval tv{8, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return ::close(fd), -1;
  const QByteArray head = "GET /realtime/v1/websocket?apikey=test-public-key&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n\r\n";
  ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
  const QByteArray join = R"({"topic":"realtime:biz:)" + biz + R"(","event":"phx_join","ref":"1","payload":{"access_token":")" + token +
                          R"(","config":{"postgres_changes":[{"event":"*","schema":"public","table":"parties","filter":"business_id=eq.)" +
                          biz + R"("}]}}})";
  QByteArray seen;
  char buf[4096];
  bool sentJoin = false;
  while (!seen.contains("phx_reply")) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return ::close(fd), -1;
    seen.append(buf, n);
    if (!sentJoin && seen.contains("\r\n\r\n")) {
      if (!seen.startsWith("HTTP/1.1 101")) return ::close(fd), -1;
      const QByteArray frame = clientTextFrame(join);
      ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
      sentJoin = true;
    }
  }
  return seen.contains(R"("status":"ok")") ? fd : (::close(fd), -1);
}

class RealtimeBacklog : public LocalBackendTest {};

TEST_F(RealtimeBacklog, ASocketThatStopsReadingIsClosedWithinItsBoundWhileAReaderGetsEveryChange) {
  const quint16 port = quint16(QUrl(server->baseUrl()).port());
  std::atomic<int> silent{-1};
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    silent = silentJoin(port, a->currentSession()->accessToken.toUtf8(), "biz-a", 4096);
    joined = true;
  });
  ASSERT_TRUE(test::waitFor([&] { return joined.load(); }, 10000));
  joiner.join();
  ASSERT_GE(silent.load(), 0);

  // The owner's second device reads.
  auto reader = client(QStringLiteral("reader"));
  await(reader->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  auto channel = reader->channel(QStringLiteral("biz:biz-a"));
  channel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  QSet<QString> arrived;
  QObject::connect(channel.get(), &RealtimeChannel::rowChanged, channel.get(),
                   [&](const QString&, const QString&, const Payload& row) { arrived.insert(row.str(QStringLiteral("id"))); });
  await(channel->subscribe());

  // 10,000 rows change, a hundred at a time, each about 1 kB as a frame.
  constexpr int kRows = 10000, kBatch = 100;
  const QString note(800, QLatin1Char('n'));
  for (int start = 0; start < kRows; start += kBatch) {
    QList<Payload> rows;
    for (int i = start; i < start + kBatch; ++i)
      rows.push_back(party(QStringLiteral("p%1").arg(i), QStringLiteral("biz-a"), QStringLiteral("Customer %1").arg(i))
                         .set(QStringLiteral("address"), note));
    await(a->upsert(QStringLiteral("parties"), rows));
  }
  ASSERT_TRUE(test::waitFor([&] { return arrived.size() == kRows; }, 60000)) << arrived.size();

  // The silent socket held at most its bound (and the frame that passed it), and is gone.
  EXPECT_LE(server->realtimeUnsentPeak(), localbackend::BackendServer::kRealtimeUnsentBytes + 8 * 1024);
  EXPECT_TRUE(test::waitFor([&] { return test::closedByServer(silent.load()); }, 5000));
  ::close(silent.load());
  await(channel->unsubscribe());
}

}  // namespace
}  // namespace qirvane
