// Whatever address QIRVANE_BACKEND_BIND names, the program on this computer reaches the
// backend there: signed in through the address the launcher gives it.
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "core/backend/http_backend_client.h"
#include "local_backend_launcher.h"
#include "localbackend/backend_store.h"
#include "loopback_peer.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Runs one sign-in test per bind address, with the environment as the link between fixture,
// launcher and client. SetUp writes a store holding one owner and names its file and the bind
// address in the environment; the test adds a port, and only then is the launcher built. Once the
// launcher is up, the client takes its settings from the same environment and signs in as that
// owner. The waits on the way go through this polling helper, which gives up after its time limit.
bool bindReached(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > ms) return false;
    test::waitForEvents(20);
  }
  return true;
}

struct BindCase {
  const char* bind;
  const char* host;  // in the program's address
  // One that serves other computers outlives the launcher: the test starts it and the
  // launcher uses it, so that it ends with the test.
  bool servesOthers;
};

class HostBackendBind : public ::testing::TestWithParam<BindCase> {
 protected:
  void SetUp() override {
    data_ = dir_.filePath(QStringLiteral("backend.sqlite"));
    {
      // The inner scope closes the store before a backend process opens the same file.
      localbackend::BackendStore store(data_);
      store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    }
    qputenv("QIRVANE_BACKEND_DATA", data_.toLocal8Bit());
    qputenv("QIRVANE_BACKEND_BIND", GetParam().bind);
    for (const char* name : {"QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY"}) qunsetenv(name);
  }
  void TearDown() override {
    // Only the cases that serve other computers start this process; for the rest it is NotRunning
    // and there is nothing to end.
    if (served_.state() != QProcess::NotRunning) {
      served_.terminate();
      served_.waitForFinished(qirvane::test::kHangBoundMs);
    }
    for (const char* name : {"QIRVANE_BACKEND_DATA", "QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY",
                             "QIRVANE_BACKEND_MAIL_DROP", "QIRVANE_BACKEND_BIND", "QIRVANE_BACKEND_PORT"})
      qunsetenv(name);
  }
  QTemporaryDir dir_;
  QString data_;
  QProcess served_;
};

TEST_P(HostBackendBind, TheProgramReachesTheBackendWhereItListens) {
  const BindCase c = GetParam();
  EXPECT_EQ(LocalBackendLauncher::hostForBind(QString::fromLatin1(c.bind)), QString::fromLatin1(c.host));

  quint16 port = 0;
  {
    // Port 0 lets the system pick one that is free on this very address; the probe's scope then
    // ends, which releases it for the backend.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QString::fromLatin1(c.bind)), 0)) << c.bind;
    port = probe.serverPort();
  }
  qputenv("QIRVANE_BACKEND_PORT", QByteArray::number(port));
  if (c.servesOthers) {
    served_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    served_.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
                  {QStringLiteral("serve"), QStringLiteral("--data"), data_, QStringLiteral("--port"),
                   QString::number(port), QStringLiteral("--bind"), QString::fromLatin1(c.bind)});
    // The launcher can only use this backend if it already listens when startIfNeeded runs.
    ASSERT_TRUE(bindReached([&] { return loopback::listenerUser(port).has_value(); }));
  }

  LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
  ASSERT_TRUE(launcher.startIfNeeded());
  ASSERT_TRUE(bindReached([&] { return launcher.state() == LocalBackendLauncher::State::up; }));
  const QString host = QString::fromLatin1(c.host);
  EXPECT_EQ(launcher.url(), QStringLiteral("http://%1:%2")
                                .arg(host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host)
                                .arg(port));
  const auto settings = BackendSettings::load(QString());
  ASSERT_TRUE(settings && settings->isValid());
  HttpBackendClient client(*settings);
  EXPECT_NO_THROW(test::await(client.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"))));
  EXPECT_TRUE(client.currentSession());
  launcher.stop();
}

INSTANTIATE_TEST_SUITE_P(Binds, HostBackendBind,
                         ::testing::Values(BindCase{"127.0.0.2", "127.0.0.2", false}, BindCase{"::1", "::1", false},
                                           BindCase{"0.0.0.0", "127.0.0.1", true}, BindCase{"::", "::1", true}),
                         [](const ::testing::TestParamInfo<BindCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.bind))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace qirvane
