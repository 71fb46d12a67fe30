// The REST calls' own transport: kept-alive connections, every shape of answer HTTP/1.1
// allows, a kept connection the backend closed, the answer limit, and TLS for https.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

#include <zlib.h>

#include "core/backend/http_backend_client.h"
#include "core/backend/http_keep_alive.h"
#include "scripted_server.h"
#include "support/await.h"

namespace qirvane {
namespace {

using test::await;
using test::ScriptedServer;

class RestTransportTest : public ::testing::Test {
 protected:
  std::unique_ptr<HttpBackendClient> clientOf(const QString& base) {
    BackendSettings s;
    s.baseUrl = QUrl(base);
    s.apiKey = "anon-key";
    return std::make_unique<HttpBackendClient>(s);
  }
  static TableQuery parties() {
    TableQuery q;
    q.table = QStringLiteral("parties");
    return q;
  }
  // The code of the AppError the read fails with ("" when it succeeds).
  static QString failure(QCoro::Task<QList<Payload>> task) {
    try {
      await(std::move(task));
    } catch (const AppError& e) {
      return e.code();
    }
    return {};
  }
  static ScriptedServer::Reply raw(const QByteArray& bytes, bool close = false) {
    ScriptedServer::Reply r;
    r.raw = bytes;
    r.close = close;
    return r;
  }

  ScriptedServer server;
};

QByteArray gzipped(const QByteArray& plain) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray out(int(deflateBound(&z, uLong(plain.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
  z.avail_in = uInt(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// Answers by length, in chunks (with an extension and a trailer), after an interim answer
// and to the end of the connection all arrive whole; the kept ones share one connection.
TEST_F(RestTransportTest, AnswersOfEveryShapeArriveWholeOverAKeptConnection) {
  auto client = clientOf(server.baseUrl());
  struct Case {
    const char* name;
    QByteArray bytes;
    bool close;
  };
  const QList<Case> cases{
      {"by length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n[{\"id\":\"a\"}]", false},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n[{\"id\r\n7\r\n\":\"a\"}]\r\n0\r\nX-Trailer: t\r\n\r\n", false},
      {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n[{\"id\":\"a\"}]", false},
      {"to the close", "HTTP/1.1 200 OK\r\n\r\n[{\"id\":\"a\"}]", true},
  };
  for (const Case& c : cases) {
    server.reply(raw(c.bytes, c.close));
    const QList<Payload> rows = await(client->select(parties()));
    ASSERT_EQ(rows.size(), 1) << c.name;
    EXPECT_EQ(rows[0].str(QStringLiteral("id")), QStringLiteral("a")) << c.name;
  }
  EXPECT_EQ(server.connections(), 1);
  // The answer read to the close ended that connection: the next request opens another.
  server.reply(200, R"([{"id":"b"}])");
  EXPECT_EQ(await(client->select(parties())).size(), 1);
  EXPECT_EQ(server.connections(), 2);
  EXPECT_EQ(server.last().headers.value("host"), server.baseUrl().mid(7).toUtf8());
  EXPECT_EQ(server.last().headers.value("apikey"), "anon-key");
}

// A kept connection the backend closes under a request, after reading it and before any
// of its answer: a read or an upsert by key goes once more on a new connection (a second
// such close fails as "network"); a remote procedure or a server function, which may
// have run, is sent once and fails as "network", and the client serves on.
TEST_F(RestTransportTest, OnlyARequestSafeToRepeatGoesAgainWhenAKeptConnectionCloses) {
  using Call = std::function<QCoro::Task<>(HttpBackendClient&)>;
  struct Case {
    const char* what;
    QByteArray path;  // what the request's target starts with
    Call call;
    int received;     // times the backend read it
    QString failure;  // empty: answered
  };
  const Call read = [](HttpBackendClient& c) -> QCoro::Task<> { co_await c.select(parties()); };
  Payload row;
  row.set(QStringLiteral("id"), QStringLiteral("p1"));
  const Call upsert = [row](HttpBackendClient& c) { return c.upsert(QStringLiteral("parties"), {row}).then([](const QList<Payload>&) {}); };
  const Call procedure = [](HttpBackendClient& c) -> QCoro::Task<> { co_await c.rpc(QStringLiteral("purge_business"), Payload()); };
  const Call function = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.invokeFunction(QStringLiteral("payment-submit"), {}, Payload());
  };
  const QList<Case> cases{
      {"a table read", "/rest/v1/parties?", read, 2, {}},
      {"an upsert by id", "/rest/v1/parties?on_conflict=", upsert, 2, {}},
      {"a remote procedure", "/rest/v1/rpc/purge_business", procedure, 1, QStringLiteral("network")},
      {"a server function", "/functions/v1/payment-submit", function, 1, QStringLiteral("network")},
  };
  const auto failureOf = [](QCoro::Task<> task) -> QString {
    try {
      await(std::move(task));
    } catch (const AppError& e) {
      return e.code();
    }
    return {};
  };
  ScriptedServer::Reply dropped;
  dropped.drop = true;
  for (const Case& c : cases) {
    ScriptedServer backend;
    auto client = clientOf(backend.baseUrl());
    // The first call of its kind is answered: its connection is kept.
    backend.reply(200, "[]");
    EXPECT_EQ(failureOf(c.call(*client)), QString()) << c.what;
    backend.reply(dropped);
    backend.reply(200, "[]");
    EXPECT_EQ(failureOf(c.call(*client)), c.failure) << c.what;
    int received = 0;
    for (const auto& r : backend.requests()) received += r.target.startsWith(c.path);
    EXPECT_EQ(received, 1 + c.received) << c.what;
    // Whatever it was, the next request is served.
    if (!c.failure.isEmpty()) {
      EXPECT_EQ(failureOf(c.call(*client)), QString()) << c.what;
    }
  }

  // A read goes again once only.
  auto client = clientOf(server.baseUrl());
  server.reply(200, R"([{"id":"a"}])");
  ASSERT_EQ(await(client->select(parties())).size(), 1);
  server.reply(dropped);
  server.reply(dropped);
  EXPECT_EQ(failure(client->select(parties())), QStringLiteral("network"));
  EXPECT_EQ(server.requests().size(), 3);
  server.reply(200, R"([{"id":"c"}])");
  EXPECT_EQ(await(client->select(parties())).size(), 1);
}

// An answer over the limit fails as a bad reply whether its length is declared or it comes
// in chunks, and the connection it came on is not used again.
TEST_F(RestTransportTest, AnAnswerOverTheLimitIsABadReplyInEveryShape) {
  auto client = clientOf(server.baseUrl());
  client->setReplyLimit(4096);
  const QByteArray big = "[" + QByteArray(R"({"id":"p1","name":")") + QByteArray(5000, 'x') + "\"}]";
  const QList<QByteArray> answers{
      "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big,
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(big.size(), 16) + "\r\n" + big + "\r\n0\r\n\r\n",
  };
  server.reply(200, R"([{"id":"a"}])");
  ASSERT_EQ(await(client->select(parties())).size(), 1);
  for (const QByteArray& answer : answers) {
    const int before = server.connections();
    server.reply(raw(answer));
    EXPECT_EQ(failure(client->select(parties())), QStringLiteral("bad_reply"));
    server.reply(200, R"([{"id":"a"}])");
    EXPECT_EQ(await(client->select(parties())).size(), 1);
    EXPECT_EQ(server.connections(), before + 1);
  }
}

// The transport asks for compressed answers; a gzip body is read inflated by length or in
// chunks, one cut short or not gzip fails as "network", and one that inflates past the
// limit is a bad reply.
TEST_F(RestTransportTest, CompressedAnswersAreReadInflatedAndCheckedAgainstTheLimit) {
  auto client = clientOf(server.baseUrl());
  client->setReplyLimit(8192);
  const QByteArray rows = R"([{"id":"a"},{"id":"b"}])";
  const QByteArray z = gzipped(rows);
  const auto byLength = [](const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  };
  struct Case {
    const char* name;
    QByteArray answer;
    QString failure;  // empty: the two rows arrive
  };
  const QList<Case> cases{
      {"by length", byLength(z), {}},
      {"in chunks", "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(z.size(), 16) +
                        "\r\n" + z + "\r\n0\r\n\r\n",
       {}},
      {"cut short", byLength(z.left(z.size() - 6)), QStringLiteral("network")},
      {"not gzip", byLength(rows), QStringLiteral("network")},
      {"inflates past the limit", byLength(gzipped("[" + QByteArray(R"({"id":")") + QByteArray(20000, 'x') + "\"}]")),
       QStringLiteral("bad_reply")},
  };
  for (const Case& c : cases) {
    server.reply(raw(c.answer));
    if (c.failure.isEmpty()) {
      const QList<Payload> got = await(client->select(parties()));
      ASSERT_EQ(got.size(), 2) << c.name;
      EXPECT_EQ(got[1].str(QStringLiteral("id")), QStringLiteral("b")) << c.name;
    } else {
      EXPECT_EQ(failure(client->select(parties())), c.failure) << c.name;
    }
    EXPECT_EQ(server.last().headers.value("accept-encoding"), "gzip") << c.name;
  }
  server.reply(200, R"([{"id":"a"}])");
  EXPECT_EQ(await(client->select(parties())).size(), 1) << "a failed answer leaves the transport usable";
}

// An https address is spoken to in TLS: a backend that answers in the clear is never read
// as an answer there, and the failure is a network one.
TEST_F(RestTransportTest, AnHttpsAddressIsSpokenToInTls) {
  QTcpServer clear;
  ASSERT_TRUE(clear.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&clear, &QTcpServer::newConnection, [&clear] {
    while (QTcpSocket* s = clear.nextPendingConnection()) {
      s->setParent(&clear);
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n[{\"id\":\"a\"}]");
        s->disconnectFromHost();
      });
    }
  });
  auto secure = clientOf(QStringLiteral("https://127.0.0.1:%1").arg(clear.serverPort()));
  EXPECT_EQ(failure(secure->select(parties())), QStringLiteral("network"));
  auto plain = clientOf(QStringLiteral("http://127.0.0.1:%1").arg(clear.serverPort()));
  EXPECT_EQ(await(plain->select(parties())).size(), 1);
}

// A backend that moved to another port (the guard sends the connections there) is named
// by the port they reach in each request's Host, not the address the app was given.
TEST_F(RestTransportTest, AConnectionSentToAnotherPortNamesItInItsHost) {
  QTcpServer given;  // the app's address: held, so nothing else takes it, never dialled
  ASSERT_TRUE(given.listen(QHostAddress::LocalHost, 0));
  const quint16 moved = quint16(QUrl(server.baseUrl()).port());
  http::KeepAlive::setConnectionGuard(
      {[&](const QString&, quint16 port) { return port == given.serverPort() ? moved : port; }, {}});
  auto client = clientOf(QStringLiteral("http://127.0.0.1:%1").arg(given.serverPort()));
  server.reply(200, R"([{"id":"a"}])");
  const QList<Payload> rows = await(client->select(parties()));
  http::KeepAlive::setConnectionGuard({});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(server.last().headers.value("host"), "127.0.0.1:" + QByteArray::number(moved));
}

}  // namespace
}  // namespace qirvane
