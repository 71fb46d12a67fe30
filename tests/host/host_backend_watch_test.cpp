// The local backend the program started is watched: when it ends under a signed-in
// client, nothing goes to whatever takes its port next, and this user's own comes back
// on the same data (on a free port when its own is taken) and serves the client again.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "backend_notice.h"
#include "core/backend/http_backend_client.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/util/log.h"
#include "foreign_listener.h"
#include "local_backend_launcher.h"
#include "localbackend/backend_store.h"
#include "loopback_peer.h"
#include "support/await.h"
#include "support/event_wait.h"
#include "support/log_lines.h"

namespace qirvane {
namespace {

using test::ForeignListener;

// Turns the event loop until `done` holds, at most ms of real time.
bool eventually(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > ms) return false;
    test::waitForEvents(20);
  }
  return true;
}

// Waits without turning the event loop, so the launcher cannot see the end yet.
bool meanwhile(const std::function<bool()>& done, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What takes the port once the backend has ended.
enum class Taker { foreignListener, foreignListenerOnIPv6, anotherBackend, nothing };

class HostBackendWatch : public ::testing::TestWithParam<Taker> {
 protected:
  void SetUp() override {
    data_ = dir_.filePath(QStringLiteral("backend.sqlite"));
    {
      localbackend::BackendStore store(data_);
      store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    }
    qputenv("QIRVANE_BACKEND_DATA", data_.toLocal8Bit());
    for (const char* name : {"QIRVANE_BACKEND_PORT", "QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY", "QIRVANE_BACKEND_BIND"})
      qunsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"QIRVANE_BACKEND_DATA", "QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY", "QIRVANE_BACKEND_MAIL_DROP"})
      qunsetenv(name);
  }
  QTemporaryDir dir_;
  QString data_;
};

TEST_P(HostBackendWatch, NothingReachesWhatTakesThePortAndTheUsersOwnComesBack) {
  LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
  ASSERT_TRUE(launcher.startIfNeeded());
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
  const quint16 first = launcher.port();
  const auto settings = BackendSettings::load(QString());
  ASSERT_TRUE(settings && settings->isValid());
  HttpBackendClient client(*settings);
  test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  ASSERT_TRUE(client.currentSession());

  // What the launcher goes through from here.
  QList<LocalBackendLauncher::State> states;
  launcher.onStateChanged([&](LocalBackendLauncher::State s) { states.append(s); });
  // The backend ends; before the program has heard of it, the port is taken.
  const qint64 pid = launcher.processId();
  ASSERT_GT(pid, 0);
  ::kill(pid_t(pid), SIGKILL);
  ASSERT_TRUE(meanwhile([&] { return !loopback::processRuns(pid); }));
  std::unique_ptr<ForeignListener> foreign;
  QProcess another;
  QTemporaryDir anotherDir;
  switch (GetParam()) {
    case Taker::foreignListener:
      ASSERT_TRUE(meanwhile([&] {
        foreign = std::make_unique<ForeignListener>(first);
        return foreign->port() == first;
      }));
      break;
    case Taker::foreignListenerOnIPv6:
      // On the other family's loopback: none of the program's connections reach it, but
      // this user's backend does not share the port number with it.
      ASSERT_TRUE(meanwhile([&] {
        foreign = std::make_unique<ForeignListener>(first, true);
        return foreign->port() == first;
      }));
      break;
    case Taker::anotherBackend: {
      // Another user's: a backend of other data, with a key of its own.
      ASSERT_TRUE(meanwhile([&] { return !loopback::listenerUser(first); }));
      another.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      QProcessEnvironment anotherEnv = QProcessEnvironment::systemEnvironment();
      anotherEnv.remove(QStringLiteral("QIRVANE_BACKEND_KEY"));  // its own key, from its own data
      another.setProcessEnvironment(anotherEnv);
      another.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
                    {QStringLiteral("serve"), QStringLiteral("--data"), anotherDir.filePath(QStringLiteral("b.sqlite")),
                     QStringLiteral("--port"), QString::number(first)});
      ASSERT_TRUE(meanwhile([&] { return loopback::listenerUser(first).has_value(); }, 30000));
      break;
    }
    case Taker::nothing:
      break;
  }

  // The refresh token, the key and the password go nowhere until the backend is back.
  EXPECT_ANY_THROW(test::await(client.refreshSession()));
  ASSERT_TRUE(eventually([&] {
    return states.size() >= 2 && states.front() == LocalBackendLauncher::State::down &&
           states.back() == LocalBackendLauncher::State::up;
  })) << "the user's own backend did not come back";
  if (GetParam() == Taker::nothing) {
    EXPECT_EQ(launcher.port(), first);
  } else {
    EXPECT_NE(launcher.port(), first) << "this user's backend should have moved to a free port";
  }

  // Back on the same data: the session goes on and a new sign-in works there.
  EXPECT_NO_THROW(test::await(client.refreshSession()));
  EXPECT_NO_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));
  EXPECT_NO_THROW(test::await(client.select(TableQuery{QStringLiteral("businesses")})));
  if (foreign) {
    // At most the proof's question, which carries a fresh nonce and nothing else.
    const std::string sent = foreign->received();
    for (const char* secret : {"apikey", "Authorization", "password", "refresh_token", "local-"})
      EXPECT_EQ(sent.find(secret), std::string::npos) << secret << " went to the foreign listener: " << sent;
    if (!sent.empty()) {
      EXPECT_EQ(sent.rfind("GET /local/v1/proof?nonce=", 0), 0u) << sent;
    }
  }
  if (another.state() != QProcess::NotRunning) {
    another.terminate();
    another.waitForFinished(qirvane::test::kHangBoundMs);
  }
}

INSTANTIATE_TEST_SUITE_P(Takers, HostBackendWatch,
                         ::testing::Values(Taker::foreignListener, Taker::foreignListenerOnIPv6, Taker::anotherBackend,
                                           Taker::nothing),
                         [](const ::testing::TestParamInfo<Taker>& info) {
                           switch (info.param) {
                             case Taker::foreignListener: return std::string("ForeignListener");
                             case Taker::foreignListenerOnIPv6: return std::string("ForeignListenerOnIPv6");
                             case Taker::anotherBackend: return std::string("AnotherUsersBackend");
                             case Taker::nothing: return std::string("Nothing");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

class HostBackendBeside : public HostBackendWatch {};

// Another's listener on the port at the other family's loopback (::1) takes none of the
// program's connections to 127.0.0.1: one that comes while the backend runs changes
// nothing, and with the port given, one there from the start keeps the port from this
// user's backend as one on 127.0.0.1 does (no backend started beside it to be killed
// and started again).
TEST_F(HostBackendBeside, AListenerOnTheOtherLoopbackNeverStopsTheUsersSync) {
  {
    LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
    ASSERT_TRUE(launcher.startIfNeeded());
    ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
    ForeignListener beside(launcher.port(), true);
    ASSERT_EQ(beside.port(), launcher.port());
    const auto settings = BackendSettings::load(QString());
    ASSERT_TRUE(settings && settings->isValid());
    HttpBackendClient client(*settings);
    EXPECT_NO_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));
    EXPECT_NO_THROW(test::await(client.select(TableQuery{QStringLiteral("businesses")})));
    EXPECT_EQ(launcher.state(), LocalBackendLauncher::State::up);
    EXPECT_EQ(beside.received(), std::string());
    launcher.stop();
  }
  for (const char* name : {"QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY"}) qunsetenv(name);

  ForeignListener held(0, true);
  ASSERT_NE(held.port(), 0);
  qputenv("QIRVANE_BACKEND_PORT", QByteArray::number(held.port()));
  {
    LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
    EXPECT_FALSE(launcher.startIfNeeded());
    EXPECT_EQ(launcher.state(), LocalBackendLauncher::State::unavailable);
    EXPECT_FALSE(launcher.started());
  }
  qunsetenv("QIRVANE_BACKEND_PORT");
  EXPECT_EQ(held.received(), std::string());
}

// The backend's program goes under the running one: a start that fails is logged as
// one (not as an exit code), and once the program is no longer installed the launcher
// says so and stops starting it, until the program is installed again: then the
// backend is started and proved again without the app being restarted.
TEST_F(HostBackendBeside, ABackendWhoseProgramIsRemovedStartsAgainOnceItIsBack) {
  QTemporaryDir bin;
  const QString program = bin.filePath(QStringLiteral("qirvane-backend"));
  ASSERT_TRUE(QFile::link(QStringLiteral(QIRVANE_BACKEND_BINARY), program));
  test::LogLines lines;
  const auto logged = [&](const char* text) { return lines.contains(QLatin1String(text)); };
  LocalBackendLauncher launcher({program, QString()});
  ASSERT_TRUE(launcher.startIfNeeded());
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));

  // Replaced by a file the system cannot run: the next start fails.
  ASSERT_TRUE(QFile::remove(program));
  {
    QFile junk(program);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64, '\0'));
  }
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ::kill(pid_t(launcher.processId()), SIGKILL);
  ASSERT_TRUE(eventually([&] { return logged("did not start"); })) << lines.joined().toStdString();
  EXPECT_TRUE(logged("ended on signal 9; starting it again")) << lines.joined().toStdString();
  EXPECT_FALSE(logged("exit code 0")) << lines.joined().toStdString();

  ASSERT_TRUE(QFile::remove(program));
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::gone; }));
  EXPECT_TRUE(logged("is no longer installed")) << lines.joined().toStdString();
  EXPECT_EQ(launcher.processId(), 0);
  EXPECT_EQ(LocalBackendNotice::textFor(LocalBackendLauncher::State::gone), currentStrings()[Txt::localBackendRemoved]);

  // Installed again.
  ASSERT_TRUE(QFile::link(QStringLiteral(QIRVANE_BACKEND_BINARY), program));
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }))
      << lines.joined().toStdString();
  EXPECT_TRUE(logged("is installed again")) << lines.joined().toStdString();
  EXPECT_NE(launcher.processId(), 0);
}

// The program is installed again and the user asks for a sync at once: the request
// that finds no backend makes the launcher look for the program then and there, so the
// backend is started and proved again without waiting for the next look.
TEST_F(HostBackendBeside, AReachFindsTheProgramInstalledAgainWithoutWaitingForTheNextLook) {
  QTemporaryDir bin;
  const QString program = bin.filePath(QStringLiteral("qirvane-backend"));
  ASSERT_TRUE(QFile::link(QStringLiteral(QIRVANE_BACKEND_BINARY), program));
  LocalBackendLauncher::Options options{program, QString()};
  options.lookAgainMs = 24 * 3600 * 1000;  // no look of its own within the test
  LocalBackendLauncher launcher(options);
  ASSERT_TRUE(launcher.startIfNeeded());
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
  const auto settings = BackendSettings::load(QString());
  ASSERT_TRUE(settings && settings->isValid());
  HttpBackendClient client(*settings);
  ASSERT_NO_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));

  ASSERT_TRUE(QFile::remove(program));
  ::kill(pid_t(launcher.processId()), SIGKILL);
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::gone; }));
  ASSERT_TRUE(QFile::link(QStringLiteral(QIRVANE_BACKEND_BINARY), program));
  test::waitForEvents(300);
  ASSERT_EQ(launcher.state(), LocalBackendLauncher::State::gone) << "nothing looked yet";

  // "Sync now": its request finds no backend yet (or, on its second attempt, the one
  // it caused to start); the backend then comes back and serves the next request.
  try {
    test::await(client.select(TableQuery{QStringLiteral("businesses")}));
  } catch (const std::exception&) {
  }
  ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
  EXPECT_NE(launcher.processId(), 0);
  EXPECT_NO_THROW(test::await(client.select(TableQuery{QStringLiteral("businesses")})));
  launcher.stop();
}

// What already answers on the port at the start and proves this user's key: this
// user's own backend started by hand is used as it is; a copy of his backend data served
// by another user (another account, root) is not, and his own starts on a free port.
struct HeldAtStart {
  const char* name;
  uint servedAs;  // 0: this user
  bool used;
};

class HostBackendHeld : public HostBackendWatch {};

TEST_F(HostBackendHeld, AListenerThatProvesTheKeyIsUsedOnlyWhenItIsTheUsers) {
  const quint16 usual = 54321;
  for (const HeldAtStart& row : {HeldAtStart{"own, started by hand", 0, true},
                                 HeldAtStart{"a copy served by another user", 65534, false}}) {
    SCOPED_TRACE(row.name);
    for (const char* name : {"QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY"}) qunsetenv(name);
    if (row.servedAs != 0 && ::getuid() != 0) GTEST_SKIP() << "serving as another user needs root";
    if (loopback::listenerUser(usual)) GTEST_SKIP() << "port " << usual << " is taken";
    QTemporaryDir copy;
    QString data = data_;
    if (row.servedAs != 0) {
      // The backend's folder copied whole (database and key) and handed to that user.
      QFile::setPermissions(copy.path(), QFile::Permissions(0x7777));
      for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
        const QString to = copy.filePath(name);
        ASSERT_TRUE(QFile::copy(dir_.filePath(name), to));
        ASSERT_EQ(::chown(to.toLocal8Bit().constData(), row.servedAs, row.servedAs), 0);
      }
      ASSERT_EQ(::chown(copy.path().toLocal8Bit().constData(), row.servedAs, row.servedAs), 0);
      data = copy.filePath(QStringLiteral("backend.sqlite"));
    }
    QProcess held;
    held.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const uint as = row.servedAs;
    held.setChildProcessModifier([as] {
      if (as != 0 && (::setgid(as) != 0 || ::setuid(as) != 0)) ::_exit(3);
    });
    held.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
               {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"), QString::number(usual)});
    ASSERT_TRUE(eventually([&] { return loopback::listenerUser(usual).has_value() || held.state() == QProcess::NotRunning; }));
    // Another program (another suite's backend) took the port between the check and the start.
    if (loopback::listenerUser(usual) && !loopback::listenerIsProcess(QHostAddress(QHostAddress::LocalHost), usual, held.processId()))
      GTEST_SKIP() << "port " << usual << " was taken meanwhile";
    ASSERT_EQ(loopback::listenerUser(usual), std::optional<uint>(row.servedAs == 0 ? ::getuid() : row.servedAs));
    {
      test::LogLines lines;
      LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
      ASSERT_TRUE(launcher.startIfNeeded());
      ASSERT_TRUE(eventually([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
      if (row.used) {
        EXPECT_EQ(launcher.port(), usual);
        EXPECT_EQ(launcher.processId(), 0);
      } else {
        EXPECT_NE(launcher.port(), usual) << "this user's backend should have started on a free port";
        EXPECT_GT(launcher.processId(), 0);
        EXPECT_TRUE(lines.contains(QStringLiteral("serves a copy of this user's backend data as another user")));
      }
      const auto settings = BackendSettings::load(QString());
      ASSERT_TRUE(settings && settings->isValid());
      HttpBackendClient client(*settings);
      EXPECT_NO_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));
      EXPECT_NO_THROW(test::await(client.select(TableQuery{QStringLiteral("businesses")})));
      // It stays on the user's own backend: no going round between the two.
      EXPECT_EQ(launcher.state(), LocalBackendLauncher::State::up);
      EXPECT_FALSE(lines.contains(QStringLiteral("no longer answers")));
      launcher.stop();
    }
    held.terminate();
    held.waitForFinished(qirvane::test::kHangBoundMs);
  }
}

// The backend's data folder, opened to others by hand, is the user's alone again after
// the next start of the backend, named as the program names it (--data of the default).
TEST(HostBackendData, TheBackendsFolderOpenedByHandIsClosedAtTheNextStart) {
  QTemporaryDir home;
  const QString folder = home.filePath(QStringLiteral(".local/share/qirvane-backend"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (int start = 0; start < 2; ++start) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(QIRVANE_BACKEND_BINARY), {QStringLiteral("print-key"), QStringLiteral("--data"),
                                                       folder + QStringLiteral("/backend.sqlite"), QStringLiteral("--create")});
    ASSERT_TRUE(run.waitForFinished(qirvane::test::kHangBoundMs));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFile::Permissions()) << "start " << start;
  }
}

}  // namespace
}  // namespace qirvane
