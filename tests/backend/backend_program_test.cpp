// The qirvane-backend program: its command line makes owner accounts (password read
// from standard input, never from the arguments) and serves them on loopback.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "core/backend/http_backend_client.h"
#include "support/await.h"

namespace qirvane {
namespace {

QByteArray runBackend(const QStringList& args, const QByteArray& input, int* exitCode) {
  QProcess p;
  p.start(QStringLiteral(QIRVANE_BACKEND_BINARY), args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  *exitCode = p.exitCode();
  return p.readAllStandardOutput() + p.readAllStandardError();
}

TEST(BackendProgram, CreatesOwnersAndServesThem) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("b.sqlite"));
  int code = -1;
  // Without a store (another user's home, a mistyped --data) nothing is made: the
  // command says where it looked.
  for (const char* command : {"create-owner", "print-key"}) {
    const QByteArray refused =
        runBackend({QString::fromLatin1(command), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("o@shop.test")},
                   "first-password\n", &code);
    EXPECT_EQ(code, 2) << command;
    EXPECT_TRUE(refused.contains("no backend data at")) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data)) << command;
  }
  // run.sh makes the store with the key it hands to the app.
  const QByteArray first = runBackend({QStringLiteral("print-key"), QStringLiteral("--data"), data, QStringLiteral("--create")}, {}, &code);
  ASSERT_EQ(code, 0) << first.toStdString();
  runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("Owner@Shop.test")},
             "first-password\n", &code);
  EXPECT_EQ(code, 0);
  const QByteArray again = runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"),
                                       QStringLiteral("owner@shop.test")},
                                      "other-password\n", &code);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(again.contains("user_already_exists")) << again.toStdString();
  runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("x@shop.test")},
             "short\n", &code);
  EXPECT_NE(code, 0);
  const QByteArray key = runBackend({QStringLiteral("print-key"), QStringLiteral("--data"), data}, {}, &code).trimmed();
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(key.isEmpty());
  EXPECT_EQ(key, first.trimmed());

  QProcess server;
  server.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForReadyRead(20000));
  const QString line = QString::fromUtf8(server.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith(QLatin1String("listening on http://127.0.0.1:"))) << line.toStdString();
  BackendSettings s;
  s.baseUrl = QUrl(line.section(QLatin1Char(' '), 2));
  s.apiKey = key;
  HttpBackendClient client(s);
  const BackendSession session = test::await(client.signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("first-password")));
  EXPECT_EQ(session.user.email, QStringLiteral("owner@shop.test"));
  server.terminate();
  server.waitForFinished(5000);
}

}  // namespace
}  // namespace qirvane
