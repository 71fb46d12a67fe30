// The qirvane-backend program: its command line makes owner accounts (password read
// from standard input, never from the arguments) and serves them on loopback.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/backend/http_backend_client.h"
#include "localbackend/backend_store.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Runs the program once to its end and returns its standard output followed by its standard error,
// so a check can look for a message without knowing which stream carries it. The exit code goes
// out through exitCode, which must point at an int. The print-key checks compare this whole
// result, so anything else the program printed would count as part of the key.
QByteArray runBackend(const QStringList& args, const QByteArray& input, int* exitCode) {
  QProcess p;
  p.start(QStringLiteral(QIRVANE_BACKEND_BINARY), args);
  p.write(input);
  // Ends the program's standard input once the bytes are written. A command that reads up to the
  // end of its input would otherwise wait until the 60 seconds run out.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  *exitCode = p.exitCode();
  return p.readAllStandardOutput() + p.readAllStandardError();
}

// The steps share one store file and build on each other: no file at first, then print-key with
// --create makes it, then an account is added, and at last the program serves it. The checks that
// the file is absent hold only before the --create step.
TEST(BackendProgram, CreatesOwnersAndServesThem) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("b.sqlite"));
  int code = -1;
  // Without a command it serves nothing and makes nothing: it names its commands.
  for (const QStringList& bare : {QStringList(), QStringList{QStringLiteral("--data"), data}}) {
    const QByteArray refused = runBackend(bare, {}, &code);
    EXPECT_EQ(code, 2) << refused.toStdString();
    for (const char* command : {"serve [--data file]", "create-owner [--data file] --email address", "set-password", "print-key"})
      EXPECT_TRUE(refused.contains(command)) << refused.toStdString();
    EXPECT_FALSE(refused.contains("listening on")) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data));
  }
  // Without a store (another user's home, a mistyped --data) nothing is made: the
  // command says where it looked.
  for (const char* command : {"create-owner", "print-key"}) {
    const QByteArray refused =
        runBackend({QString::fromLatin1(command), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("o@shop.test")},
                   "first-password\n", &code);
    // The same exit code 2 stands for a missing command, a missing store and an unknown command,
    // so the text of the answer has to tell the three apart.
    EXPECT_EQ(code, 2) << command;
    EXPECT_TRUE(refused.contains("no backend data at")) << refused.toStdString();
    // It names what an installed user does (start qirvane once as that user), not a
    // script the package does not ship.
    EXPECT_TRUE(refused.contains("start qirvane once")) << refused.toStdString();
    EXPECT_FALSE(refused.contains(".sh")) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data)) << command;
  }
  // run.sh makes the store with the key it hands to the app.
  const QByteArray first = runBackend({QStringLiteral("print-key"), QStringLiteral("--data"), data, QStringLiteral("--create")}, {}, &code);
  ASSERT_EQ(code, 0) << first.toStdString();
  runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("Owner@Shop.test")},
             "first-password\n", &code);
  EXPECT_EQ(code, 0);
  // The same address in other letter case, with another password. It must count as the account
  // made above, and the sign-in at the end with first-password shows that this refused call left
  // the password alone.
  const QByteArray again = runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"),
                                       QStringLiteral("owner@shop.test")},
                                      "other-password\n", &code);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(again.contains("user_already_exists")) << again.toStdString();
  runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--email"), QStringLiteral("x@shop.test")},
             "short\n", &code);
  EXPECT_NE(code, 0);
  // A command it does not know is named as unknown, with a store there or none.
  for (const QString& at : {data, dir.filePath(QStringLiteral("none.sqlite"))}) {
    const QByteArray unknown = runBackend({QStringLiteral("frobnicate"), QStringLiteral("--data"), at}, {}, &code);
    EXPECT_EQ(code, 2) << unknown.toStdString();
    EXPECT_TRUE(unknown.contains("unknown command: frobnicate")) << unknown.toStdString();
    EXPECT_TRUE(unknown.contains("print-key [--data file]")) << unknown.toStdString();
    // One of the two paths has no store, so this shows that the command's name is judged before
    // the store is looked for.
    EXPECT_FALSE(unknown.contains("no backend data")) << unknown.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.sqlite"))));
  const QByteArray key = runBackend({QStringLiteral("print-key"), QStringLiteral("--data"), data}, {}, &code).trimmed();
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(key.isEmpty());
  // The second print-key ran without --create, so an equal key means that it is kept with the
  // store and not made anew at each run.
  EXPECT_EQ(key, first.trimmed());

  QProcess server;
  // Port 0 lets the system pick a free port, so the real one has to be read from the first line
  // the server prints.
  server.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForReadyRead(qirvane::test::kHangBoundMs));
  const QString line = QString::fromUtf8(server.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith(QLatin1String("listening on http://127.0.0.1:"))) << line.toStdString();
  BackendSettings s;
  s.baseUrl = QUrl(line.section(QLatin1Char(' '), 2));
  s.apiKey = key;
  HttpBackendClient client(s);
  const BackendSession session = test::await(client.signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("first-password")));
  EXPECT_EQ(session.user.email, QStringLiteral("owner@shop.test"));
  server.terminate();
  server.waitForFinished(qirvane::test::kHangBoundMs);
}

// On an ordinary run (no --dev-codes) the codes the backend would e-mail are written to
// a mail drop beside its data, which only its owner may read: a password reset is
// finished with the code read there.
TEST(BackendProgram, MailedCodesReachTheMailDrop) {
  QTemporaryDir dir;
  // The folder "shop" does not exist yet, so --create has to make it along with the file. The
  // drop's name follows from the store's: shop/b.sqlite gives shop/b-mail.txt.
  const QString data = dir.filePath(QStringLiteral("shop/b.sqlite"));
  int code = -1;
  runBackend({QStringLiteral("create-owner"), QStringLiteral("--data"), data, QStringLiteral("--create"), QStringLiteral("--email"),
              QStringLiteral("owner@shop.test")},
             "first-password\n", &code);
  ASSERT_EQ(code, 0);
  const QByteArray key = runBackend({QStringLiteral("print-key"), QStringLiteral("--data"), data}, {}, &code).trimmed();
  QProcess server;
  server.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(server.waitForReadyRead(qirvane::test::kHangBoundMs));
  const QString listening = QString::fromUtf8(server.readLine()).trimmed();
  // Both lines may have come in one read. waitForReadyRead waits for new bytes, so it would run to
  // its limit if the second line were already buffered; canReadLine is asked first.
  ASSERT_TRUE(server.canReadLine() || server.waitForReadyRead(qirvane::test::kHangBoundMs));
  const QString mailLine = QString::fromUtf8(server.readLine()).trimmed();
  const QString drop = dir.filePath(QStringLiteral("shop/b-mail.txt"));
  EXPECT_EQ(mailLine, QStringLiteral("codes sent by e-mail are written to ") + drop);
  BackendSettings s;
  s.baseUrl = QUrl(listening.section(QLatin1Char(' '), 2));
  s.apiKey = key;
  HttpBackendClient client(s);
  auto call = [&](const char* action, const Payload& body) {
    return test::await(client.invokePublicFunction(QStringLiteral("auth-otp"), QString::fromLatin1(action), body.toUtf8()));
  };
  const auto sent = call("send", Payload().set(QStringLiteral("email"), "owner@shop.test").set(QStringLiteral("purpose"), "reset"));
  EXPECT_EQ(sent.status, 200) << sent.body.toStdString();
  EXPECT_FALSE(sent.body.contains("devCode")) << "the reply tells nothing of the code";
  QFile file(drop);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Keeps the four read and write bits of group and others and expects none of them set. The
  // owner's bits and the execute bits are not compared.
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
  const QString mail = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(mail.contains(QStringLiteral("To: owner@shop.test"))) << mail.toStdString();
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Your code: (\\d{6})")).match(mail);
  ASSERT_TRUE(m.hasMatch()) << mail.toStdString();
  const auto reset = call("verify-reset", Payload().set(QStringLiteral("email"), "owner@shop.test").set(QStringLiteral("code"), m.captured(1))
                                              .set(QStringLiteral("newPassword"), "second-password"));
  EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
  // A reply of 200 alone would not show that the password changed; signing in with the new one
  // does.
  EXPECT_EQ(test::await(client.signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("second-password"))).user.email,
            QStringLiteral("owner@shop.test"));
  server.terminate();
  server.waitForFinished(qirvane::test::kHangBoundMs);
}

// The drop starts over past its size, so that a flood of sends cannot fill the disk.
TEST(BackendProgram, TheMailDropStartsOverWhenFull) {
  QTemporaryDir dir;
  const QString drop = dir.filePath(QStringLiteral("mail.txt"));
  // mailDrop returns a function that takes the address, the purpose and the code, so the drop can
  // be tried without a running server.
  const auto send = localbackend::BackendStore::mailDrop(drop);
  send(QStringLiteral("a@shop.test"), QStringLiteral("reset"), QStringLiteral("111111"));
  send(QStringLiteral("b@shop.test"), QStringLiteral("verify"), QStringLiteral("222222"));
  auto text = [&] {
    QFile f(drop);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  EXPECT_TRUE(text().contains(QStringLiteral("111111")) && text().contains(QStringLiteral("222222"))) << "each send is kept";
  {
    QFile f(drop);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Pads the file with 1,100,000 bytes to bring it past its limit. The block closes the file, so
    // the bytes are on disk before the next send looks at the size.
    f.write(QByteArray(1100000, 'x'));
  }
  send(QStringLiteral("c@shop.test"), QStringLiteral("recover"), QStringLiteral("333333"));
  // A file under 4,096 bytes shows that the padding went with the old mails, while the new code
  // was still written.
  EXPECT_LT(QFileInfo(drop).size(), 4096);
  EXPECT_TRUE(text().contains(QStringLiteral("333333")));
  EXPECT_FALSE(text().contains(QStringLiteral("111111")));
}

}  // namespace
}  // namespace qirvane
