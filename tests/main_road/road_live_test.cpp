// Devices left open follow each other by themselves, with no click. Device A signs in
// on a fresh home and creates the shop; device B, the same owner on another computer,
// adds a customer, and A shows it within seconds. Then, with both open, the backend
// stops; A adds another customer while it is away; the backend starts again, A
// uploads, and B shows the customer within seconds.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

#include "core/util/log.h"
#include "road_support.h"
#include "support/log_lines.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace live_road {

const QString kShop = QStringLiteral("Noor General Store");
const QString kFirst = QStringLiteral("Bilal Ahmed");
const QString kSecond = QStringLiteral("Sana Khan");

// The file the parent writes once the backend is stopped.
QString awayFile() { return qEnvironmentVariable(kHomeVar) + QStringLiteral("/../backend-away"); }

// Whether the live channel's last status was a join, as the device's log tells it.
bool& joinedFlag() {
  static bool joined = false;
  return joined;
}
bool joined(RoadDevice&) { return joinedFlag(); }
void followChannel() {
  static test::LogLines follow([](const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    if (line.startsWith(QLatin1String("[realtime] ")) && line.contains(QLatin1String(" status=")))
      joinedFlag() = line.endsWith(QLatin1String("status=SUBSCRIBED"));
  });
}
qint64 customersNamed(RoadDevice& d, const QString& name) {
  return d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = '%1' AND deleted_at IS NULL").arg(name));
}

// A waits for what another device writes; nothing is clicked meanwhile.
void waitFor(RoadDevice& d, const QString& customer, const QString& step) {
  tell(QStringLiteral("ready"));
  const bool shown = until([&] { return customersNamed(d, customer) == 1; }, 400000);
  d.shot(step);
  ASSERT_TRUE(shown) << customer.toStdString() << " never arrived; channel " << joined(d);
  tell(QStringLiteral("arrived"));
}

// ---------------------------------------------------------------------------------
// The device side.

void createsAndWaits(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  waitFor(d, kFirst, QStringLiteral("01_live_customer"));
}

void signsIn(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  d.landing({QStringLiteral("/login")});
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM businesses")) == 1; }, 60000));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void addsFirst(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  addCustomer(d, kFirst, QStringLiteral("03001112223"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void watches(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return joined(d); }, 60000));
  waitFor(d, kSecond, QStringLiteral("02_after_backend_away"));
}

void addsWhileAway(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return joined(d); }, 60000));
  tell(QStringLiteral("ready"));
  ASSERT_TRUE(until([] { return QFileInfo::exists(awayFile()); }, 120000));
  addCustomer(d, kSecond, QStringLiteral("03004445556"));
  if (::testing::Test::HasFatalFailure()) return;
  tell(QStringLiteral("written"));
  ASSERT_TRUE(d.synced(180000)) << d.waitingRows();
}

TEST(LiveRoadDevice, DISABLED_Run) {
  followChannel();
  runRoadDevice(QStringLiteral("road_live"), {
      {"creates-and-waits", createsAndWaits},
      {"signs-in", signsIn},
      {"adds-first", addsFirst},
      {"watches", watches},
      {"adds-while-away", addsWhileAway},
  });
}

// ---------------------------------------------------------------------------------
// The parent side.

class LiveRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("LiveRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }

  // A device running beside the others, its output read as it comes.
  struct Running {
    std::unique_ptr<QProcess> process;
    QString output;
    // Waits until the device tells `line` (false when it ends or time runs out first).
    bool hears(const QString& line, int ms) {
      const QString told = QStringLiteral("ROAD:") + line;
      until(
          [&] {
            output += QString::fromLocal8Bit(process->readAll());
            return output.contains(told) || process->state() == QProcess::NotRunning;
          },
          ms);
      output += QString::fromLocal8Bit(process->readAll());
      return output.contains(told);
    }
    std::string log() const { return output.toStdString(); }
  };
  Running run(const QString& name, const QString& phase) { return Running{launch(name, phase), {}}; }
};

TEST_F(LiveRoad, ChangesArriveByThemselvesOnTheCreatingDeviceAndAfterTheBackendWasAway) {
  // The device that made the shop follows what another device writes.
  Running a = run(QStringLiteral("a"), QStringLiteral("creates-and-waits"));
  ASSERT_TRUE(a.hears(QStringLiteral("ready"), 240000)) << a.log();
  const Run b = device(QStringLiteral("b"), QStringLiteral("signs-in"));
  ASSERT_TRUE(b.done()) << b.output.toStdString();
  const Run added = device(QStringLiteral("b"), QStringLiteral("adds-first"));
  ASSERT_TRUE(added.done()) << added.output.toStdString();
  QElapsedTimer first;
  first.start();
  ASSERT_TRUE(a.hears(QStringLiteral("arrived"), 30000)) << a.log();
  std::printf("the creating device showed the other's customer %.1f s after it was uploaded\n", first.elapsed() / 1000.0);
  ASSERT_TRUE(a.hears(QStringLiteral("done"), 30000)) << a.log();

  // Both open; the backend goes away while A writes, and comes back.
  Running watcher = run(QStringLiteral("b"), QStringLiteral("watches"));
  ASSERT_TRUE(watcher.hears(QStringLiteral("ready"), 120000)) << watcher.log();
  Running writer = run(QStringLiteral("a"), QStringLiteral("adds-while-away"));
  ASSERT_TRUE(writer.hears(QStringLiteral("ready"), 120000)) << writer.log();
  const quint16 port = QUrl(server->baseUrl()).port();
  server.reset();
  {
    QFile away(dir.filePath(QStringLiteral("backend-away")));
    ASSERT_TRUE(away.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(writer.hears(QStringLiteral("written"), 120000)) << writer.log();
  server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("road-key"));
  ASSERT_EQ(server->start(port), port);
  QElapsedTimer back;
  back.start();
  ASSERT_TRUE(writer.hears(QStringLiteral("done"), 180000)) << writer.log();
  const double uploaded = back.elapsed() / 1000.0;
  ASSERT_TRUE(watcher.hears(QStringLiteral("arrived"), 45000)) << watcher.log();
  std::printf("after the backend came back: uploaded in %.1f s, shown on the other device after %.1f s\n", uploaded,
              back.elapsed() / 1000.0);
  EXPECT_TRUE(watcher.hears(QStringLiteral("done"), 30000)) << watcher.log();
}

}  // namespace live_road
}  // namespace qirvane::test
