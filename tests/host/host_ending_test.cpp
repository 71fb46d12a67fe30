// How the program ends and what it leaves: termination signals reach its event loop,
// its data folder is the user's alone, and the launcher points the app only at a
// backend that proves it holds this user's key.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "core/backend/http_backend_client.h"
#include "core/util/quit_signals.h"
#include "host.h"
#include "foreign_listener.h"
#include "local_backend_launcher.h"
#include "support/await.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::ForeignListener;

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOpenFile = kOwnerFile | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kOpenFolder = kOwnerFolder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// Only the permission bits (Qt adds the owner's bits again as "user" ones).
QFile::Permissions modeOf(const QString& path) {
  return QFileInfo(path).permissions() & (kOpenFolder | QFile::WriteGroup | QFile::WriteOther);
}

void writeFile(const QString& path, QFile::Permissions mode) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
  f.close();
  ASSERT_TRUE(QFile::setPermissions(path, mode));
}

TEST(HostEnding, TerminationSignalsReachTheEventLoop) {
  QObject owner;
  QList<int> seen;
  handleEndingSignals(&owner, {SIGTERM, SIGHUP}, [&seen](int signal) { seen << signal; });
  ASSERT_EQ(::raise(SIGHUP), 0);  // without the handler, this ends the test program
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(seen.isEmpty()) << "handled on the event loop, not inside the signal handler";
  for (int i = 0; i < 100 && seen.size() < 2; ++i) test::waitForEvents();
  EXPECT_EQ(seen, (QList<int>{SIGHUP, SIGTERM}));
  ::signal(SIGHUP, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
}

// An older version left the folder 0755 and its files 0644: all are closed, and a
// symbolic link's target outside the folder is left as it is.
TEST(HostData, TheDataFolderAndEverythingInItAreTheUsersAlone) {
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("Qirvane"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/media/thumbs")));
  for (const QString& f : {folder, folder + QStringLiteral("/media"), folder + QStringLiteral("/media/thumbs")})
    ASSERT_TRUE(QFile::setPermissions(f, kOpenFolder));
  const QStringList files = {folder + QStringLiteral("/qirvane.sqlite"), folder + QStringLiteral("/qirvane.sqlite-wal"),
                             folder + QStringLiteral("/qirvane_accounts.json"),
                             folder + QStringLiteral("/media/thumbs/a.jpg")};
  for (const QString& f : files) writeFile(f, kOpenFile);
  const QString outside = root.filePath(QStringLiteral("shared.txt"));
  writeFile(outside, kOpenFile);
  ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link")));

  protectDataFolder(folder);
  for (const QString& f : {folder, folder + QStringLiteral("/media"), folder + QStringLiteral("/media/thumbs")})
    EXPECT_EQ(modeOf(f), kOwnerFolder) << f.toStdString();
  for (const QString& f : files) EXPECT_EQ(modeOf(f), kOwnerFile) << f.toStdString();
  EXPECT_EQ(modeOf(outside), kOpenFile);

  const QString fresh = root.filePath(QStringLiteral("new/Qirvane"));
  protectDataFolder(fresh);
  EXPECT_EQ(modeOf(fresh), kOwnerFolder);
}

// The real program: SIGTERM, SIGHUP and SIGINT end it as a close does (the exit code
// tells the signal), and on its start it closes the data folder an older version left
// open; the account database it makes is the user's alone from the start.
TEST(HostEnding, TheProgramEndsOnEachSignalAsOnAClose) {
  const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Qirvane");
  ASSERT_FALSE(qgetenv("XDG_DATA_HOME").isEmpty());
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::setPermissions(data, kOpenFolder));
    writeFile(data + QStringLiteral("/qirvane_accounts.json"), kOpenFile);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QIRVANE_REPORT_FIRST_PAINT"), QStringLiteral("keep"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QIRVANE_BINARY), {});
    ASSERT_TRUE(p.waitForStarted(qirvane::test::kHangBoundMs));
    QByteArray out;
    while (!out.contains("first paint:") && p.waitForReadyRead(qirvane::test::kHangBoundMs)) out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("first paint:")) << p.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
    ASSERT_TRUE(p.waitForFinished(qirvane::test::kHangBoundMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "signal " << signal;
    EXPECT_EQ(p.exitCode(), 128 + signal);
    EXPECT_EQ(modeOf(data), kOwnerFolder);
    for (const QFileInfo& f : QDir(data).entryInfoList(QDir::Files | QDir::Hidden))
      EXPECT_EQ(modeOf(f.filePath()), kOwnerFile) << f.fileName().toStdString();
    EXPECT_FALSE(QDir(data).entryList({QStringLiteral("*.sqlite")}, QDir::Files).isEmpty()) << "no database was made";
  }
}

// The key a backend data file answers with, made on first use.
QByteArray keyOf(const QString& dataFile) {
  QProcess run;
  run.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("print-key"), QStringLiteral("--data"), dataFile,
                                                     QStringLiteral("--create")});
  return run.waitForFinished(qirvane::test::kHangBoundMs) ? run.readAllStandardOutput().trimmed() : QByteArray();
}

// Only a backend serving this user's data file proves its key; a listener of someone
// else never does and is sent nothing secret, and with the port given the launcher
// uses none and says so.
TEST(HostBackendLauncher, OnlyTheUsersOwnBackendProvesItsKey) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("backend.sqlite"));
  const QByteArray key = keyOf(data);
  ASSERT_FALSE(key.isEmpty());
  quint16 port = 0;
  {
    ForeignListener probe;  // a free port for the real backend
    port = probe.port();
  }
  QProcess backend;
  backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  backend.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
                {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QString::number(port)});
  ASSERT_TRUE(backend.waitForStarted(qirvane::test::kHangBoundMs));
  ASSERT_TRUE(backend.waitForReadyRead(qirvane::test::kHangBoundMs)) << "the backend never said it listens";
  EXPECT_TRUE(LocalBackendLauncher::provesKey(QStringLiteral("127.0.0.1"), port, key, 10000));
  EXPECT_FALSE(LocalBackendLauncher::provesKey(QStringLiteral("127.0.0.1"), port, "local-another-users-key", 10000));
  backend.terminate();
  ASSERT_TRUE(backend.waitForFinished(qirvane::test::kHangBoundMs));
  EXPECT_EQ(backend.exitStatus(), QProcess::NormalExit);
  EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-wal"))) << "SIGTERM left the store open";

  ForeignListener foreign;
  ASSERT_NE(foreign.port(), 0);
  EXPECT_FALSE(LocalBackendLauncher::provesKey(QStringLiteral("127.0.0.1"), foreign.port(), key, 10000));
  qputenv("QIRVANE_BACKEND_DATA", data.toLocal8Bit());
  qputenv("QIRVANE_BACKEND_PORT", QByteArray::number(foreign.port()));
  qunsetenv("QIRVANE_BACKEND_URL");
  qunsetenv("QIRVANE_BACKEND_KEY");
  {
    LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
    EXPECT_FALSE(launcher.startIfNeeded());
    EXPECT_TRUE(launcher.notOwn());
    EXPECT_FALSE(launcher.started());
    // The app keeps its address, so a signed-in user stays signed in, and sends nothing:
    // the sign-in fails before its password leaves the program.
    EXPECT_EQ(qgetenv("QIRVANE_BACKEND_URL"), "http://127.0.0.1:" + QByteArray::number(foreign.port()));
    const auto settings = BackendSettings::load(QString());
    ASSERT_TRUE(settings && settings->isValid());
    HttpBackendClient client(*settings);
    EXPECT_ANY_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));
  }
  qunsetenv("QIRVANE_BACKEND_URL");
  qunsetenv("QIRVANE_BACKEND_KEY");
  qunsetenv("QIRVANE_BACKEND_MAIL_DROP");
  qunsetenv("QIRVANE_BACKEND_DATA");
  qunsetenv("QIRVANE_BACKEND_PORT");
  const std::string sent = foreign.received();
  EXPECT_NE(sent.find("/local/v1/proof?nonce="), std::string::npos) << sent;
  EXPECT_EQ(sent.find(key.toStdString()), std::string::npos) << "the key went to the foreign listener";
  EXPECT_EQ(sent.find("password-a"), std::string::npos) << "the password went to the foreign listener";
}

}  // namespace
}  // namespace qirvane
