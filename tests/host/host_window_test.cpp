#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/platform/channels.h"
#include "core/platform/facades.h"
#include "core/platform/plugin_registry.h"
#include "deep_link_server.h"
#include "entry/app_entry.h"
#include "host.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::await;

const QStringList kPluginOrder = {
    "DeepLinksPlugin",         "ConnectivityPlugin",  "DragAndDropPlugin",     "FileSelectorPlugin",
    "FirebaseCorePlugin",      "FirebaseMessagingPlugin", "ImageCompressorPlugin", "LocalNotificationsPlugin",
    "GallerySaverPlugin",      "GoogleSignInPlugin",  "InAppReviewPlugin",     "LocalAuthPlugin",
    "ScannerPlugin",           "PackageInfoPlugin",   "ClipboardPlugin",       "PrintingPlugin",
    "SharePlugin",             "SharedPreferencesPlugin", "AppleSignInPlugin", "UrlLauncherPlugin",
    "WebViewPlugin"};

void plainContent(QMainWindow* window, PluginRegistry*) {
  auto* content = new QWidget(window);
  window->setCentralWidget(content);
}

TEST(HostWindow, IsTitledAndNeverSmallerThanItsMinimum) {
  MainWindow window;
  prepareMainWindow(&window, new PluginRegistry(&window), {}, plainContent);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Qirvane"));
  for (const QSize asked : {QSize(400, 300), QSize(899, 900), QSize(1000, 619)}) {
    window.resize(asked);
    EXPECT_GE(window.width(), 900) << asked.width() << "x" << asked.height();
    EXPECT_GE(window.height(), 620) << asked.width() << "x" << asked.height();
  }
  window.resize(950, 640);
  EXPECT_EQ(window.size(), QSize(950, 640));
  test::savePng(&window, QStringLiteral("host_window"));
}

// The first window fits the screen's free area with its title bar: on a 1280x800
// screen (a panel taking 32 px) it is shorter than 800 and starts below the top.
TEST(HostWindow, FirstWindowFitsTheAvailableScreen) {
  struct Case {
    QRect available;
    QSize size;
  };
  for (const Case& c : {Case{QRect(0, 32, 1280, 768), QSize(1200, 720)}, Case{QRect(0, 0, 1920, 1050), QSize(1200, 800)},
                        Case{QRect(0, 0, 800, 600), QSize(900, 620)}}) {
    const QRect g = MainWindow::firstGeometry(c.available);
    EXPECT_EQ(g.size(), c.size) << c.available.width() << "x" << c.available.height();
    EXPECT_GE(g.top() - MainWindow::kFrameTop, c.available.top());  // the title bar is on screen
    if (c.size.width() <= c.available.width()) {
      EXPECT_GE(g.left(), c.available.left());
      EXPECT_LE(g.bottom(), c.available.bottom());
      EXPECT_LE(g.right(), c.available.right());
    }
  }
}

TEST(HostWindow, KeepsItsFrameWhenTheLibraryPutsItsContentIn) {
  MainWindow window;
  window.setGeometry(QRect(40, 50, 1010, 700));
  window.show();
  const QRect before = window.geometry();
  PluginRegistry registry;
  // A library that moves and resizes the window while it builds its content.
  prepareMainWindow(&window, &registry, {}, [](QMainWindow* w, PluginRegistry*) {
    auto* content = new QWidget(w);
    content->setObjectName(QStringLiteral("appContent"));
    w->setCentralWidget(content);
    w->setGeometry(QRect(0, 0, 1300, 900));
  });
  EXPECT_EQ(window.geometry(), before);
  ASSERT_NE(window.centralWidget(), nullptr);
  EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("appContent"));
}

TEST(HostWindow, KeepsTitleMinimumAndFrameWithTheRealLibraryContent) {
  MainWindow window;
  window.setGeometry(QRect(30, 40, 1000, 700));
  window.show();
  const QRect before = window.geometry();
  PluginRegistry registry;
  prepareMainWindow(&window, &registry, HostEnvironment{&window, nullptr, {}}, qirvaneAppMain);
  QApplication::processEvents();
  ASSERT_NE(window.centralWidget(), nullptr);
  EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("appContent"));
  EXPECT_EQ(PluginRegistry::instance(), &registry);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Qirvane"));
  EXPECT_EQ(window.geometry(), before);
  // The content must not raise the window's minimum above 900 x 620.
  window.resize(900, 620);
  EXPECT_EQ(window.size(), QSize(900, 620));
  window.resize(600, 400);
  EXPECT_EQ(window.size(), QSize(900, 620));
  test::savePng(&window, QStringLiteral("host_window_app"));
}

TEST(HostWindow, RegistersEveryPluginInOrderBeforeTheLibraryRuns) {
  MainWindow window;
  PluginRegistry registry;
  QStringList keysAtEntry;
  QString versionAtEntry;
  prepareMainWindow(&window, &registry, {}, [&](QMainWindow*, PluginRegistry* plugins) {
    keysAtEntry = plugins->registeredKeys();
    // A channel call made as soon as the library starts finds its plugin.
    versionAtEntry = await(PackageInfo(plugins).get()).version;
  });
  EXPECT_EQ(keysAtEntry, kPluginOrder);
  EXPECT_EQ(versionAtEntry, QStringLiteral(QIRVANE_EXPECTED_VERSION));
  for (const QString& channel : {channels::deepLinks(), channels::webView(), channels::keyValueStore(), channels::scanner()})
    EXPECT_TRUE(registry.hasChannel(channel)) << channel.toStdString();
}

TEST(HostWindow, FilesDroppedOnTheWindowReachTheLibrary) {
  MainWindow window;
  PluginRegistry registry;
  prepareMainWindow(&window, &registry, HostEnvironment{&window, nullptr, {}}, plainContent);
  window.show();
  QStringList dropped;
  DragAndDrop(&registry).onFilesDropped(&window, [&](const QStringList& files) { dropped = files; });
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/customers.csv")), QUrl(QStringLiteral("https://example.com/x"))});
  const QPointF at(100, 100);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/customers.csv")});

  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  refused.setAccepted(false);
  QApplication::sendEvent(&window, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST(DeepLinks, ASecondStartHandsItsLinkToTheRunningOne) {
  const QString name = QStringLiteral("qirvane-test-links-%1").arg(QCoreApplication::applicationPid());
  DeepLinkServer first(name);
  ASSERT_TRUE(first.listen());
  PluginRegistry running;
  RegisterGeneratedPlugins(&running, HostEnvironment{nullptr, &first, QStringLiteral("qirvane://start")});
  EXPECT_EQ(await(DeepLinks(&running).initialLink()), QUrl(QStringLiteral("qirvane://start")));

  QList<QUrl> links;
  QObject context;
  DeepLinks(&running).onLink(&context, [&](const QUrl& url) { links.append(url); });

  const QStringList secondArgs = {QStringLiteral("Qirvane"), QStringLiteral("--verbose"), QStringLiteral("qirvane://khata/42?tab=ledger")};
  const QString link = DeepLinkServer::linkFromArguments(secondArgs);
  EXPECT_EQ(link, QStringLiteral("qirvane://khata/42?tab=ledger"));
  EXPECT_TRUE(DeepLinkServer::forward(name, link));
  EXPECT_TRUE(DeepLinkServer::forward(name, QString()));  // a plain second start raises the window only
  QElapsedTimer waited;
  waited.start();
  QSignalSpy received(&first, &DeepLinkServer::linkReceived);
  while (received.count() < 2 && waited.elapsed() < 5000) received.wait(100);
  EXPECT_EQ(links, QList<QUrl>{QUrl(QStringLiteral("qirvane://khata/42?tab=ledger"))});

  // Nobody listens on another name: the start goes on as the first one.
  EXPECT_FALSE(DeepLinkServer::forward(name + QStringLiteral("-other"), link));
  EXPECT_EQ(DeepLinkServer::linkFromArguments({QStringLiteral("Qirvane"), QStringLiteral("https://x.org")}), QString());
}

TEST(DeepLinks, AStartAfterACrashTakesOverTheLeftSocketButNeverALiveOne) {
  const QString pid = QString::number(QCoreApplication::applicationPid());
  // The program's own name (a path in the private runtime folder) and a bare name.
  for (const QString& name : {DeepLinkServer::defaultServerName(), QStringLiteral("qirvane-test-stale-") + pid}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray path = (QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name).toLocal8Bit();
    // What a killed instance leaves: a bound socket file nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ::unlink(path.constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));

    EXPECT_FALSE(DeepLinkServer::forward(name, QStringLiteral("qirvane://x")));  // nobody to hand it to
    auto server = std::make_unique<DeepLinkServer>(name);
    ASSERT_TRUE(server->listen());
    QSignalSpy received(server.get(), &DeepLinkServer::linkReceived);
    // A second start at the same moment finds the name taken and hands its link over.
    DeepLinkServer another(name);
    EXPECT_FALSE(another.listen());
    EXPECT_TRUE(DeepLinkServer::forward(name, QStringLiteral("qirvane://party/3")));
    QElapsedTimer waited;
    waited.start();
    while (received.isEmpty() && waited.elapsed() < 5000) received.wait(100);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("qirvane://party/3"));
    server.reset();
    EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(path)));  // a clean end leaves nothing behind
  }
}

TEST(DeepLinks, TheProgramsSocketLivesInAFolderOnlyItsUserCanEnter) {
  const QString name = DeepLinkServer::defaultServerName();
  ASSERT_TRUE(QDir::isAbsolutePath(name));
  const QFileInfo folder(QFileInfo(name).absolutePath());
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
}

TEST(DeepLinks, ASecondStartBringsTheWindowBackWithoutUnmaximisingIt) {
  const QString name = QStringLiteral("qirvane-test-raise-%1").arg(QCoreApplication::applicationPid());
  DeepLinkServer server(name);
  ASSERT_TRUE(server.listen());
  MainWindow window;
  PluginRegistry registry;
  prepareMainWindow(&window, &registry, HostEnvironment{&window, &server, {}}, plainContent);
  QSignalSpy received(&server, &DeepLinkServer::linkReceived);
  const auto secondStart = [&] {
    const qsizetype before = received.count();
    EXPECT_TRUE(DeepLinkServer::forward(name, QString()));
    QElapsedTimer waited;
    waited.start();
    while (received.count() == before && waited.elapsed() < 5000) received.wait(100);
    ASSERT_GT(received.count(), before);
  };

  window.showMaximized();
  secondStart();
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(window.isVisible());

  window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
  secondStart();
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

// The real program, started offscreen.
class HostProgram : public ::testing::Test {
 protected:
  static void start(QProcess& p, const QStringList& args, const char* report) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (report) env.insert(QStringLiteral("QIRVANE_REPORT_FIRST_PAINT"), QString::fromLatin1(report));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QIRVANE_BINARY), args);
    ASSERT_TRUE(p.waitForStarted(5000));
  }
};

TEST_F(HostProgram, EndsWhenItsOnlyWindowCloses) {
  // The report mode closes the window after its first paint and nothing else:
  // the process must end by itself.
  QProcess p;
  start(p, {}, "1");
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(p.readAllStandardOutput().contains("first paint:"));
}

TEST_F(HostProgram, SecondStartForwardsAndExitsWhileTheFirstKeepsRunning) {
  QProcess first;
  start(first, {}, "keep");
  QByteArray out;
  while (!out.contains("first paint:") && first.waitForReadyRead(10000)) out += first.readAllStandardOutput();
  ASSERT_TRUE(out.contains("first paint:"));

  QProcess second;
  start(second, {QStringLiteral("qirvane://party/7")}, "keep");
  EXPECT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.readAllStandardOutput().contains("first paint:"));  // it opened no window
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}

}  // namespace
}  // namespace qirvane
