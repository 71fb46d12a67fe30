// HttpBackendClient against a scripted loopback server: the exact requests it sends
// (auth endpoints, REST query syntax and headers, functions) and how it reads the
// hosted backend's answers and error bodies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/account/token_store.h"
#include "core/backend/http_backend_client.h"
#include "scripted_server.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using test::ScriptedServer;

const QByteArray kSession =
    R"({"access_token":"a.b.c","token_type":"bearer","expires_in":3600,"expires_at":4102444800,"refresh_token":"r1",)"
    R"("user":{"id":"u1","email":"o@x.pk","phone":"","created_at":"2024-03-01T10:00:00Z"}})";

// Turns the event loop until done holds or ms pass.
bool spin(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) qirvane::test::waitForEvents();
  return done();
}

// The token store's key of a session file's refresh token.
QString sessionKey(const QString& sessionFile) {
  return QStringLiteral("backend-session:") +
         QString::fromLatin1(QCryptographicHash::hash(QFileInfo(sessionFile).absoluteFilePath().toUtf8(),
                                                      QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16));
}

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendSettings s;
    s.baseUrl = QUrl(server.baseUrl());
    s.apiKey = "anon-key";
    s.sessionFile = dir.filePath(QStringLiteral("session.json"));
    client = std::make_unique<HttpBackendClient>(s);
  }
  void signIn() {
    server.reply(200, kSession);
    await(client->signInWithPassword(QStringLiteral("o@x.pk"), QStringLiteral("pw")));
  }
  template <typename T>
  static BackendError failure(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const BackendError& e) {
      return e;
    }
    ADD_FAILURE() << "no BackendError";
    return BackendError({}, {}, 0, {});
  }

  QTemporaryDir dir;
  ScriptedServer server;
  std::unique_ptr<HttpBackendClient> client;
};

TEST_F(WireTest, PasswordSignInAndRefreshSpeakTheAuthEndpoints) {
  signIn();
  const auto& r = server.last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/auth/v1/token?grant_type=password");
  EXPECT_EQ(r.headers.value("apikey"), "anon-key");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  EXPECT_EQ(r.body, R"({"email":"o@x.pk","password":"pw"})");
  ASSERT_TRUE(client->currentSession());
  EXPECT_EQ(client->currentSession()->user.id, QStringLiteral("u1"));
  EXPECT_EQ(client->currentSession()->expiresAt, 4102444800);
  EXPECT_EQ(client->latestAuthState().event, AuthEvent::signedIn);

  server.reply(200, QByteArray(kSession).replace("\"r1\"", "\"r2\""));
  await(client->refreshSession());
  EXPECT_EQ(server.last().target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(server.last().body, R"({"refresh_token":"r1"})");
  EXPECT_EQ(client->currentSession()->refreshToken, QStringLiteral("r2"));

  // A refused refresh token ends the session on this device.
  server.reply(400, R"({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token: Already Used"})");
  const BackendError e = failure(client->refreshSession());
  EXPECT_EQ(e.code(), QStringLiteral("refresh_token_already_used"));
  EXPECT_EQ(e.message(), QStringLiteral("Invalid Refresh Token: Already Used"));
  EXPECT_FALSE(client->currentSession());
  EXPECT_EQ(client->latestAuthState().event, AuthEvent::signedOut);
}

TEST_F(WireTest, ASavedRefreshTokenReplacesTheSessionOnlyWhenAccepted) {
  signIn();
  server.reply(400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})");
  const BackendError e = failure(client->setSessionFromRefreshToken(QStringLiteral("saved-9")));
  EXPECT_EQ(server.last().target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(server.last().body, R"({"refresh_token":"saved-9"})");
  EXPECT_EQ(e.code(), QStringLiteral("refresh_token_not_found"));
  ASSERT_TRUE(client->currentSession());  // the current session stays
  EXPECT_EQ(client->currentSession()->refreshToken, QStringLiteral("r1"));

  server.reply(200, QByteArray(kSession).replace("\"u1\"", "\"u2\"").replace("\"r1\"", "\"r7\""));
  await(client->setSessionFromRefreshToken(QStringLiteral("saved-9")));
  EXPECT_EQ(client->currentSession()->user.id, QStringLiteral("u2"));
  EXPECT_EQ(client->currentSession()->refreshToken, QStringLiteral("r7"));
  EXPECT_EQ(client->latestAuthState().event, AuthEvent::signedIn);
}

TEST_F(WireTest, TableReadsWriteTheRestQuerySyntax) {
  signIn();
  server.reply(200, R"([{"id":"a"}])");
  TableQuery q;
  q.table = QStringLiteral("parties");
  q.filters = {RowFilter::in(QStringLiteral("id"), {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("say \"hi\"")}),
               RowFilter::gte(QStringLiteral("server_updated_at"), QStringLiteral("2024-05-01T10:00:00.123+00:00")),
               RowFilter::isNull(QStringLiteral("deleted_at"))};
  q.after = KeysetAfter{QStringLiteral("2024-05-01T10:00:00.123Z"), QStringLiteral("r9")};
  q.order = {QStringLiteral("server_updated_at"), QStringLiteral("id")};
  q.limit = 500;
  const auto rows = await(client->select(q));
  ASSERT_EQ(rows.size(), 1);
  const auto& r = server.last();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target,
            "/rest/v1/parties?select=*&id=in.(a,%22b,c%22,%22say%20%5C%22hi%5C%22%22)"
            "&server_updated_at=gte.2024-05-01T10:00:00.123%2B00:00&deleted_at=is.null"
            "&or=(server_updated_at.gt.2024-05-01T10:00:00.123Z,and(server_updated_at.eq.2024-05-01T10:00:00.123Z,id.gt.r9))"
            "&order=server_updated_at.asc.nullslast,id.asc.nullslast&limit=500");
  EXPECT_EQ(r.headers.value("authorization"), "Bearer a.b.c");
  EXPECT_EQ(r.headers.value("apikey"), "anon-key");

  server.reply(200, {}, {{"Content-Range", "*/42"}});
  TableQuery c;
  c.table = QStringLiteral("entries");
  c.filters = {RowFilter::eq(QStringLiteral("business_id"), QStringLiteral("b1"))};
  EXPECT_EQ(await(client->count(c)), 42);
  EXPECT_EQ(server.last().method, "HEAD");
  EXPECT_EQ(server.last().target, "/rest/v1/entries?select=*&business_id=eq.b1");
  EXPECT_EQ(server.last().headers.value("prefer"), "count=exact");
}

TEST_F(WireTest, UpsertsProceduresAndFunctionsCarryTheirHeaders) {
  signIn();
  server.reply(201, {});
  await(client->upsert(QStringLiteral("entries"), {Payload().set(QStringLiteral("id"), "e1").set(QStringLiteral("amount_paisa"), 500)}));
  EXPECT_EQ(server.last().method, "POST");
  EXPECT_EQ(server.last().target, "/rest/v1/entries?on_conflict=id");
  EXPECT_EQ(server.last().headers.value("prefer"), "resolution=merge-duplicates,return=minimal");
  EXPECT_EQ(server.last().body, R"([{"id":"e1","amount_paisa":500}])");

  server.reply(201, R"([{"id":"e1"}])");
  const auto back = await(client->upsert(QStringLiteral("entries"), {Payload().set(QStringLiteral("id"), "e1")},
                                         UpsertOptions{QStringLiteral("id"), true, true}));
  EXPECT_EQ(server.last().headers.value("prefer"), "resolution=ignore-duplicates,return=representation");
  EXPECT_EQ(back.size(), 1);

  server.reply(200, R"({"entries":3})");
  const Payload counts = await(client->rpc(QStringLiteral("my_money_row_counts"), Payload()));
  EXPECT_EQ(server.last().target, "/rest/v1/rpc/my_money_row_counts");
  EXPECT_EQ(counts.i64(QStringLiteral("entries")), 3);

  server.reply(200, R"({"token":"t"})");
  CallOptions o;
  o.headers = {{"x-device-id", "d1"}};
  await(client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("create"), Payload().set(QStringLiteral("a"), 1), o));
  EXPECT_EQ(server.last().target, "/functions/v1/qr-login/create");
  EXPECT_EQ(server.last().headers.value("x-device-id"), "d1");
  EXPECT_EQ(server.last().headers.value("authorization"), "Bearer a.b.c");

  // A success that still carries "error" comes back as it is; a failure's "error" is the code.
  server.reply(200, R"({"error":null,"username":"u"})");
  EXPECT_EQ(await(client->invokeFunction(QStringLiteral("employee-auth"), {}, Payload())).str(QStringLiteral("username")), QStringLiteral("u"));
  server.reply(400, R"({"error":"phone_taken"})");
  EXPECT_EQ(failure(client->invokeFunction(QStringLiteral("employee-auth"), {}, Payload())).code(), QStringLiteral("phone_taken"));
  server.reply(502, "<html>bad gateway</html>");
  const BackendError gateway = failure(client->invokeFunction(QStringLiteral("employee-auth"), {}, Payload()));
  EXPECT_EQ(gateway.code(), QStringLiteral("502"));
  EXPECT_EQ(gateway.status(), 502);
}

TEST_F(WireTest, ErrorBodiesBecomeCodesAndMessages) {
  signIn();
  struct Case {
    int status;
    QByteArray body;
    const char* code;
    const char* message;
  } cases[] = {
      {403, R"({"code":"42501","details":null,"hint":null,"message":"new row violates row-level security policy"})", "42501",
       "new row violates row-level security policy"},
      {400, R"({"code":"23514","message":"check constraint"})", "23514", "check constraint"},
      {400, R"({"code":"PGRST204","message":"Could not find the 'x' column"})", "PGRST204", "Could not find the 'x' column"},
      {401, R"({"code":"PGRST301","message":"JWT expired"})", "401", "PGRST301: JWT expired"},
      {401, "", "401", ""},
      {503, "upstream down", "503", ""},
  };
  for (const auto& c : cases) {
    server.reply(c.status, c.body);
    TableQuery q;
    q.table = QStringLiteral("parties");
    const BackendError e = failure(client->select(q));
    EXPECT_EQ(e.code(), QString::fromUtf8(c.code)) << c.status;
    EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.status;
    EXPECT_EQ(e.status(), c.status);
  }
}

// An answer larger than the limit is a bad reply, not a list kept in memory; one
// within the limit reads as usual.
TEST_F(WireTest, AnAnswerOverTheSizeLimitIsABadReply) {
  signIn();
  client->setReplyLimit(4096);
  TableQuery q;
  q.table = QStringLiteral("parties");
  server.reply(200, "[" + QByteArray(R"({"id":"p1","name":")") + QByteArray(5000, 'x') + "\"}]");
  QString code;
  try {
    await(client->select(q));
  } catch (const AppError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, QStringLiteral("bad_reply"));
  server.reply(200, R"([{"id":"p1"}])");
  EXPECT_EQ(await(client->select(q)).size(), 1);
}

// The body of an upsert is the rows' JSON list: parsed rows written one after another,
// and the outbox's stored texts exactly as they are (never parsed and written again,
// which would turn an escape or a number's spelling into another text).
TEST_F(WireTest, AnUpsertBodyListsTheRowsAndStoredTextsGoAsTheyAre) {
  signIn();
  struct Case {
    const char* name;
    QList<QByteArray> texts;
    QByteArray body;
  };
  const QList<Case> cases{
      {"one text", {R"({"id":"e1","note":"caf\u00e9","rate":1.50})"}, R"([{"id":"e1","note":"caf\u00e9","rate":1.50}])"},
      {"two texts", {R"({"id":"e1"})", R"({"id":"e2","amount_paisa":-5})"}, R"([{"id":"e1"},{"id":"e2","amount_paisa":-5}])"},
  };
  for (const Case& c : cases) {
    server.reply(201, {});
    await(client->upsertTexts(QStringLiteral("entries"), c.texts));
    EXPECT_EQ(server.last().target, "/rest/v1/entries?on_conflict=id") << c.name;
    EXPECT_EQ(server.last().headers.value("prefer"), "resolution=merge-duplicates,return=minimal") << c.name;
    EXPECT_EQ(server.last().body, c.body) << c.name;
  }
  server.reply(201, {});
  await(client->upsert(QStringLiteral("entries"), {Payload().set(QStringLiteral("id"), "e1"),
                                                   Payload().set(QStringLiteral("id"), "e2").set(QStringLiteral("n"), 2)}));
  EXPECT_EQ(server.last().body, R"([{"id":"e1"},{"id":"e2","n":2}])");
}

// A caller woken by its answer may drop the client in that same turn (the answer wakes
// it from the reply's own signal): nothing of the reply or the client is touched after.
TEST_F(WireTest, AClientDroppedByTheCallerItsAnswerWokeLeavesNothingBehind) {
  signIn();
  server.reply(201, {});
  bool done = false;
  auto dropAfter = [](std::unique_ptr<HttpBackendClient>* c, bool* d) -> QCoro::Task<> {
    auto sent = (*c)->upsertTexts(QStringLiteral("entries"), {QByteArray(R"({"id":"e1"})")});
    co_await sent;
    c->reset();
    *d = true;
  };
  auto task = dropAfter(&client, &done);
  EXPECT_TRUE(spin([&] { return done; }, 5000));
  EXPECT_FALSE(client);
  spin([] { return false; }, 50);
}

TEST_F(WireTest, TheTimeLimitAbortsTheRequest) {
  signIn();
  ScriptedServer::Reply hang;
  hang.hang = true;
  server.reply(hang);
  TableQuery q;
  q.table = QStringLiteral("parties");
  try {
    await(client->select(q, CallOptions::limit(std::chrono::milliseconds(200))));
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("timeout"));
  }
}

// The session survives a restart: its user and expiry through the session file, its
// refresh token through the token store (never the file), no access token at all: the
// first request of the new run refreshes the session.
TEST_F(WireTest, ARestartKeepsTheUserInTheFileAndTheRefreshTokenInTheStore) {
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("tokens.json"))));
  signIn();
  spin([] { return false; }, 50);  // the token is written on the next turns
  const QByteArray file = [&] {
    QFile f(client->settings().sessionFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_TRUE(file.contains("u1"));
  EXPECT_FALSE(file.contains("r1")) << file.constData();
  EXPECT_FALSE(file.contains("a.b.c")) << file.constData();
  EXPECT_EQ(QFile(client->settings().sessionFile).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  const BackendSettings s = client->settings();
  client.reset();
  HttpBackendClient again(s);
  ASSERT_TRUE(again.currentSession());
  EXPECT_EQ(again.currentSession()->user.id, QStringLiteral("u1"));
  EXPECT_TRUE(again.currentSession()->accessToken.isEmpty());
  EXPECT_EQ(again.latestAuthState().event, AuthEvent::initialSession);
  // The first request refreshes with the stored token, then carries the new access token.
  server.reply(200, QByteArray(kSession).replace("a.b.c", "a.b.d").replace("\"r1\"", "\"r2\""));
  server.reply(200, "[]");
  TableQuery q;
  q.table = QStringLiteral("parties");
  await(again.select(q));
  const auto& requests = server.requests();
  ASSERT_GE(requests.size(), 2);
  EXPECT_EQ(requests[requests.size() - 2].target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(requests[requests.size() - 2].body, R"({"refresh_token":"r1"})");
  EXPECT_EQ(requests.last().headers.value("authorization"), "Bearer a.b.d");
  spin([] { return false; }, 50);
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(sessionKey(s.sessionFile))), QStringLiteral("r2"));
  // Signing out forgets the file and the stored token.
  server.reply(204, "");
  await(again.signOut());
  spin([] { return false; }, 50);
  EXPECT_FALSE(QFile::exists(s.sessionFile));
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(sessionKey(s.sessionFile))), QString());
  RefreshTokenStore::setCurrent(nullptr);
}

// A client that goes while requests wait (one on its reply, one on the refresh the
// first one leads) wakes both at once as cancelled: none stays suspended.
TEST_F(WireTest, AClientThatGoesEndsEveryWaitAsCancelled) {
  signIn();
  client->setRefreshMargin(10'000'000'000LL);  // past the session's expiry (2100): every request refreshes first
  ScriptedServer::Reply hang;
  hang.hang = true;
  server.reply(hang);
  auto watch = [](QCoro::Task<QList<Payload>> task, std::shared_ptr<QString> out) -> QCoro::Task<> {
    try {
      co_await task;
      *out = QStringLiteral("done");
    } catch (const AppError& e) {
      *out = e.code();
    }
  };
  TableQuery q;
  q.table = QStringLiteral("parties");
  auto first = std::make_shared<QString>();
  auto second = std::make_shared<QString>();
  QCoro::Task<> a = watch(client->select(q), first);
  QCoro::Task<> b = watch(client->select(q), second);
  spin([&] { return server.requests().size() >= 2; }, 10000);
  ASSERT_EQ(server.requests().size(), 2) << "the sign-in and the refresh";
  EXPECT_TRUE(server.last().target.contains("grant_type=refresh_token")) << server.last().target.toStdString();
  EXPECT_TRUE(first->isEmpty());
  EXPECT_TRUE(second->isEmpty());
  client.reset();
  EXPECT_EQ(*first, QStringLiteral("cancelled"));
  EXPECT_EQ(*second, QStringLiteral("cancelled"));
}

// A table read's answer as large as a pull's page, ids in order.
QByteArray largeAnswer(int rows) {
  QByteArray body = "[";
  for (int i = 0; i < rows; ++i) {
    if (i > 0) body += ',';
    body += R"({"id":"p)" + QByteArray::number(i) + R"(","name":"Customer with a name of some length","opening_balance_paisa":)" +
            QByteArray::number(i * 100) + '}';
  }
  return body + ']';
}

// The shared worker threads, kept busy until let go: what is handed to them waits, what
// runs on the caller's thread does not.
class HeldWorkers {
 public:
  HeldWorkers() : before_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] {
      busy_.release();
      free_.acquire();
    });
    busy_.acquire();
  }
  ~HeldWorkers() {
    letGo();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(before_);
  }
  void letGo() {
    if (!gone_) free_.release();
    gone_ = true;
  }

 private:
  int before_;
  bool gone_ = false;
  QSemaphore busy_, free_;
};

QCoro::Task<> keepRows(QCoro::Task<QList<Payload>> task, std::shared_ptr<std::optional<QList<Payload>>> out) {
  *out = co_await task;
}

// A large table read is parsed on a worker thread and its rows reach the caller whole and
// in order; a small one is parsed at once; an answer that is no list fails as before.
TEST_F(WireTest, ALargeTableReadIsParsedOnAWorkerAndArrivesWholeAndInOrder) {
  signIn();
  TableQuery q;
  q.table = QStringLiteral("parties");
  const int n = 3000;
  const QByteArray body = largeAnswer(n);
  ASSERT_GE(body.size(), HttpBackendClient::kParseOnWorkerBytes);
  auto workers = std::make_unique<HeldWorkers>();
  server.reply(200, body);
  server.reply(200, R"([{"id":"a"}])");
  const qsizetype asked = server.requests().size();
  auto large = std::make_shared<std::optional<QList<Payload>>>();
  QCoro::Task<> reading = keepRows(client->select(q), large);
  ASSERT_TRUE(spin([&] { return server.requests().size() > asked; }, 10000));
  // Asked after the large one was answered, the small one is read and parsed at once
  // while the large one still waits for a worker.
  EXPECT_EQ(await(client->select(q)).size(), 1);
  EXPECT_FALSE(large->has_value());
  workers->letGo();
  ASSERT_TRUE(spin([&] { return large->has_value(); }, 10000));
  workers.reset();
  const QList<Payload>& rows = **large;
  ASSERT_EQ(rows.size(), n);
  int outOfPlace = 0;
  for (int i = 0; i < n; ++i)
    outOfPlace += rows[i].str(QStringLiteral("id")) != QStringLiteral("p%1").arg(i) ||
                  rows[i].i64(QStringLiteral("opening_balance_paisa")) != i * 100;
  EXPECT_EQ(outOfPlace, 0);

  struct Case {
    const char* name;
    QByteArray body;
  };
  const QList<Case> cases{{"cut short", body.left(body.size() - 10)}, {"an object", R"({"rows":)" + body + '}'}};
  for (const Case& c : cases) {
    server.reply(200, c.body);
    QString code;
    try {
      await(client->select(q));
    } catch (const AppError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, QStringLiteral("bad_reply")) << c.name;
  }
}

// A client that goes while a large answer waits to be parsed ends that wait at once, as
// cancelled; the worker's late result is dropped.
TEST_F(WireTest, AClientThatGoesWhileAnAnswerIsParsedEndsTheWaitAsCancelled) {
  signIn();
  HeldWorkers workers;
  TableQuery q;
  q.table = QStringLiteral("parties");
  server.reply(200, largeAnswer(3000));
  server.reply(200, R"([{"id":"a"}])");
  const qsizetype asked = server.requests().size();
  auto watch = [](QCoro::Task<QList<Payload>> task, std::shared_ptr<QString> out) -> QCoro::Task<> {
    try {
      co_await task;
      *out = QStringLiteral("done");
    } catch (const AppError& e) {
      *out = e.code();
    }
  };
  auto out = std::make_shared<QString>();
  QCoro::Task<> reading = watch(client->select(q), out);
  ASSERT_TRUE(spin([&] { return server.requests().size() > asked; }, 10000));
  // A small read asked after it comes back first: the large answer is in and waits.
  EXPECT_EQ(await(client->select(q)).size(), 1);
  EXPECT_TRUE(out->isEmpty());
  client.reset();
  EXPECT_EQ(*out, QStringLiteral("cancelled"));
  workers.letGo();
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(*out, QStringLiteral("cancelled"));
}

}  // namespace
}  // namespace qirvane
