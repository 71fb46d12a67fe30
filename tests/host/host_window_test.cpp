#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocalServer>
#include <QtConcurrent/QtConcurrentRun>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/account/token_store.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/platform/channels.h"
#include "core/platform/facades.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "deep_link_server.h"
#include "entry/app_entry.h"
#include "entry/app_runner.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "host.h"
#include "support/await.h"
#include "support/test_env.h"
#include "support/event_wait.h"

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

// A second start's hand-over from `place`, run beside this test's event loop, from which
// the running instance answers.
DeepLinkServer::Answer answerToAnotherStart(const QString& name, const QString& link, int ackMs = 5000,
                                            const QString& place = DeepLinkServer::thisPlace()) {
  QFuture<DeepLinkServer::Answer> handed =
      QtConcurrent::run([name, link, ackMs, place] { return DeepLinkServer::forward(name, link, 1000, ackMs, place); });
  while (!handed.isFinished()) qirvane::test::waitForEvents();
  return handed.result();
}
bool forwardFromAnotherStart(const QString& name, const QString& link, int ackMs = 5000) {
  return answerToAnotherStart(name, link, ackMs) == DeepLinkServer::Answer::shown;
}

// The place of a start with these display variables (unset when empty).
QString placeWith(const char* display, const char* wayland, const char* session) {
  const QList<std::pair<const char*, const char*>> vars{
      {"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}, {"XDG_SESSION_ID", session}};
  QList<std::pair<const char*, QByteArray>> kept;
  for (const auto& [name, value] : vars) {
    kept.append({name, qgetenv(name)});
    if (*value) qputenv(name, value);
    else qunsetenv(name);
  }
  const QString place = DeepLinkServer::thisPlace();
  for (const auto& [name, value] : kept) {
    if (value.isEmpty()) qunsetenv(name);
    else qputenv(name, value);
  }
  return place;
}

void plainContent(QMainWindow* window, PluginRegistry*) {
  auto* content = new QWidget(window);
  window->setCentralWidget(content);
}

TEST(HostWindow, IsTitledAndNeverSmallerThanItsMinimum) {
  MainWindow window;
  prepareMainWindow(&window, new PluginRegistry(&window), {}, plainContent);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Qirvane"));
  // 900 x 620, or the screen's room where the screen is smaller (the test's screen is 800 x 600).
  const QSize least = MainWindow::minimumFor(window.screen()->availableGeometry(),
                                             QMargins(MainWindow::kFrameSide, MainWindow::kFrameTop, MainWindow::kFrameSide,
                                                      MainWindow::kFrameSide));
  EXPECT_EQ(least, QSize(std::min(900, window.screen()->availableGeometry().width() - 2 * MainWindow::kFrameSide),
                         std::min(620, window.screen()->availableGeometry().height() - MainWindow::kFrameTop - MainWindow::kFrameSide)));
  EXPECT_EQ(window.minimumSize(), least);
  for (const QSize asked : {QSize(400, 300), QSize(least.width() - 1, 900), QSize(1000, least.height() - 1)}) {
    window.resize(asked);
    EXPECT_GE(window.width(), least.width()) << asked.width() << "x" << asked.height();
    EXPECT_GE(window.height(), least.height()) << asked.width() << "x" << asked.height();
  }
  window.resize(950, 640);
  EXPECT_EQ(window.size(), QSize(950, 640));
  test::savePng(&window, QStringLiteral("host_window"));
}

// The first window fits the screen's free area with its title bar: on a 1280x800
// screen (a panel taking 32 px) it is shorter than 800 and starts below the top; on a
// screen smaller than the window's minimum (800 x 600, or 1280 x 800 shown at 125 %
// under a 27 px panel) the minimum gives way and the whole window is on screen.
TEST(HostWindow, FirstWindowFitsTheAvailableScreen) {
  struct Case {
    QRect available;
    QSize size;
  };
  for (const Case& c : {Case{QRect(0, 32, 1280, 768), QSize(1200, 720)}, Case{QRect(0, 0, 1920, 1050), QSize(1200, 800)},
                        Case{QRect(0, 0, 800, 600), QSize(784, 552)}, Case{QRect(0, 27, 1024, 613), QSize(1008, 565)}}) {
    const QRect g = MainWindow::firstGeometry(c.available);
    EXPECT_EQ(g.size(), c.size) << c.available.width() << "x" << c.available.height();
    EXPECT_GE(g.top() - MainWindow::kFrameTop, c.available.top());  // the title bar is on screen
    EXPECT_GE(g.left() - MainWindow::kFrameSide, c.available.left());
    EXPECT_LE(g.bottom() + MainWindow::kFrameSide, c.available.bottom());
    EXPECT_LE(g.right() + MainWindow::kFrameSide, c.available.right());
  }
}

// Fitted with the frame it has: a window that sticks out at the bottom right is moved
// in, one larger than the area shrinks (never below its minimum) with its title bar
// on screen, and one that fits stays where it is.
TEST(HostWindow, FitsTheAvailableAreaWithItsFrame) {
  const QRect area(0, 32, 1280, 768);  // a 1280x800 screen below a 32 px panel
  const QMargins frame(4, 37, 4, 4);
  struct Case {
    QRect wanted, fitted;
  };
  for (const Case& c : {Case{QRect(40, 72, 1200, 752), QRect(40, 69, 1200, 727)},
                        Case{QRect(200, 300, 1000, 640), QRect(200, 156, 1000, 640)},
                        Case{QRect(-50, 0, 2000, 1200), QRect(4, 69, 1272, 727)},
                        Case{QRect(100, 100, 1000, 640), QRect(100, 100, 1000, 640)}}) {
    const QRect g = MainWindow::fittedGeometry(area, frame, c.wanted);
    EXPECT_EQ(g, c.fitted) << c.wanted.x() << "," << c.wanted.y() << " " << c.wanted.width() << "x" << c.wanted.height();
    EXPECT_LE(g.bottom() + frame.bottom(), area.bottom());
    EXPECT_GE(g.top() - frame.top(), area.top());
  }
  // An area smaller than the minimum: the whole area inside the frame.
  EXPECT_EQ(MainWindow::fittedGeometry(QRect(0, 0, 800, 600), frame, QRect(30, 40, 1000, 700)), QRect(4, 37, 792, 559));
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
  QApplication::processEvents();  // shown, it has fitted itself to its screen
  const QRect before = window.geometry();
  PluginRegistry registry;
  prepareMainWindow(&window, &registry, HostEnvironment{&window, nullptr, {}}, qirvaneAppMain);
  QApplication::processEvents();
  ASSERT_NE(window.centralWidget(), nullptr);
  EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("appContent"));
  EXPECT_EQ(PluginRegistry::instance(), &registry);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Qirvane"));
  EXPECT_EQ(window.geometry(), before);
  // The content must not raise the window's minimum above 900 x 620 (or the room of
  // the test's smaller screen).
  const QRect area = window.screen()->availableGeometry();
  const QSize least = window.minimumSize();
  EXPECT_LE(least.width(), 900);
  EXPECT_LE(least.height(), 620);
  EXPECT_GE(least.width(), std::min(900, area.width() - 2 * MainWindow::kFrameSide));
  EXPECT_GE(least.height(), std::min(620, area.height() - MainWindow::kFrameTop - MainWindow::kFrameSide));
  window.resize(least);
  EXPECT_EQ(window.size(), least);
  window.resize(600, 400);
  EXPECT_EQ(window.size(), least.expandedTo(QSize(600, 400)));
  test::savePng(&window, QStringLiteral("host_window_app"));
}

// The window of a signed-in account closes while a sync waits on a backend that does
// not answer and a long job of the account's database ignores its cancel: the
// application quits and its teardown ends within a few seconds, the runner and its
// boot going before the backend client they use.
TEST(HostWindow, ClosingTheWindowOfASignedInAccountWithAJobRunningEndsInSeconds) {
  QTemporaryDir dir;
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  localbackend::BackendStore store(dir.filePath(QStringLiteral("backend.sqlite")), o);
  localbackend::BackendServer server(store, QByteArray("host-key"));
  ASSERT_NE(server.start(0), 0);
  store.createOwner(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"));
  qputenv("QIRVANE_BACKEND_URL", server.baseUrl().toUtf8());
  qputenv("QIRVANE_BACKEND_KEY", "host-key");
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("tokens.json"))));
  const bool quitOnClose = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(true);

  auto window = std::make_unique<MainWindow>();
  PluginRegistry registry;
  prepareMainWindow(window.get(), &registry, HostEnvironment{window.get(), nullptr, {}}, qirvaneAppMain);
  window->show();
  BackendClient* client = backendClient();
  ASSERT_NE(client, nullptr);
  await(client->signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
  auto* runner = window->findChild<AppRunner*>();
  ASSERT_NE(runner, nullptr);
  ASSERT_TRUE(test::waitFor([&] { return runner->boot() && runner->boots() >= 2; }, 30000));  // the account's own boot
  SyncEngine* engine = runner->boot()->container().read(syncEngineProvider).engine.get();
  ASSERT_NE(engine, nullptr);
  // From here the backend holds every answer for 20 s, and a job sleeps through its cancel.
  server.addFault(localbackend::Fault{QStringLiteral("/"), {}, 1000, 20000, 0, {}, {}, false});
  spawn([](SyncEngine* e) -> QCoro::Task<> {
    auto run = e->syncNow();
    co_await run;
  }(engine), engine);
  spawn([](AppDb* db) -> QCoro::Task<> {
    auto job = db->runLongJob([](sqlite::Connection&, const LongJobControl&) { QThread::sleep(8); });
    co_await job;
  }(&runner->boot()->db()), nullptr);
  QTest::qWait(200);

  QElapsedTimer closing;
  closing.start();
  QTimer::singleShot(0, window.get(), &QWidget::close);
  QApplication::exec();  // ends when the last window closes
  EXPECT_LT(closing.elapsed(), 6000);  // the boot waits 3 s at most for its jobs
  EXPECT_EQ(window->findChild<AppRunner*>(), nullptr);
  EXPECT_EQ(backendClient(), nullptr);
  window.reset();

  QApplication::setQuitOnLastWindowClosed(quitOnClose);
  RefreshTokenStore::setCurrent(nullptr);
  PluginRegistry::setInstance(nullptr);
  qunsetenv("QIRVANE_BACKEND_URL");
  qunsetenv("QIRVANE_BACKEND_KEY");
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
  QSignalSpy received(&first, &DeepLinkServer::linkReceived);
  EXPECT_TRUE(forwardFromAnotherStart(name, link));
  EXPECT_TRUE(forwardFromAnotherStart(name, QString()));  // a plain second start raises the window only
  EXPECT_EQ(received.count(), 2);  // both taken before they were answered
  EXPECT_EQ(links, QList<QUrl>{QUrl(QStringLiteral("qirvane://khata/42?tab=ledger"))});

  // Nobody listens on another name: the start goes on as the first one.
  EXPECT_EQ(DeepLinkServer::forward(name + QStringLiteral("-other"), link), DeepLinkServer::Answer::none);
  EXPECT_EQ(DeepLinkServer::linkFromArguments({QStringLiteral("Qirvane"), QStringLiteral("https://x.org")}), QString());
}

// Another login of the same user shares the runtime folder, so its start reaches the
// running one: on another display it is answered "elsewhere" at once and nothing is
// raised or handed over; on the same display the window comes forward as before.
TEST(DeepLinks, AStartOnAnotherDisplayIsToldSoAndRaisesNothing) {
  struct Case {
    const char* name;
    const char* display[3];  // DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_ID of the running one
    const char* start[3];    // of the start
    bool same;
  };
  const QList<Case> cases{
      {"one X display, written two ways", {":1", "", "3"}, {"unix:1.0", "", "7"}, true},
      {"another X display", {":1", "", "3"}, {":2", "", "3"}, false},
      {"one Wayland display, named and by path", {":0", "wayland-0", "3"}, {"", "/run/user/1000/wayland-0", ""}, true},
      {"another Wayland display over one X display", {":0", "wayland-0", "3"}, {":0", "wayland-1", "3"}, false},
      {"a Wayland login and an X login", {"", "wayland-0", "3"}, {":1", "", "4"}, false},
      {"no display: the same session", {"", "", "3"}, {"", "", "3"}, true},
      {"no display: another session", {"", "", "3"}, {"", "", "4"}, false},
      {"a display and none", {":1", "", "3"}, {"", "", "3"}, false},
  };
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString running = placeWith(c.display[0], c.display[1], c.display[2]);
    const QString start = placeWith(c.start[0], c.start[1], c.start[2]);
    EXPECT_EQ(DeepLinkServer::samePlace(running, start), c.same) << running.toStdString() << " " << start.toStdString();
    EXPECT_EQ(DeepLinkServer::samePlace(start, running), c.same);
  }
  qputenv("XDG_RUNTIME_DIR", runtime);

  const QString name = QStringLiteral("qirvane-test-place-%1").arg(QCoreApplication::applicationPid());
  const QString here = placeWith(":1", "", "3");
  DeepLinkServer running(name, here);
  ASSERT_TRUE(running.listen());
  QStringList received;
  QObject::connect(&running, &DeepLinkServer::linkReceived, &running, [&](const QString& link) { received << link; });
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(answerToAnotherStart(name, QStringLiteral("qirvane://party/4"), 5000, placeWith(":2", "", "4")),
            DeepLinkServer::Answer::elsewhere);
  EXPECT_LT(waited.elapsed(), 3000);
  EXPECT_TRUE(received.isEmpty()) << "a start on another display raised the window";
  EXPECT_EQ(answerToAnotherStart(name, QStringLiteral("qirvane://party/5"), 5000, here), DeepLinkServer::Answer::shown);
  EXPECT_EQ(received, QStringList{QStringLiteral("qirvane://party/5")});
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

    EXPECT_EQ(DeepLinkServer::forward(name, QStringLiteral("qirvane://x")), DeepLinkServer::Answer::none);  // nobody to hand it to
    auto server = std::make_unique<DeepLinkServer>(name);
    ASSERT_TRUE(server->listen());
    QSignalSpy received(server.get(), &DeepLinkServer::linkReceived);
    // A second start at the same moment finds the name taken and hands its link over.
    DeepLinkServer another(name);
    EXPECT_FALSE(another.listen());
    EXPECT_TRUE(forwardFromAnotherStart(name, QStringLiteral("qirvane://party/3")));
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
    EXPECT_TRUE(forwardFromAnotherStart(name, QString()));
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

// A running instance answers only once its window is shown; one that does not answer
// (it is ending) is not handed the start, and one that has closed its window no longer
// listens, so a new start takes the name.
TEST(DeepLinks, OnlyAnInstanceThatShowsItsWindowTakesTheStart) {
  const QString name = QStringLiteral("qirvane-test-answer-%1").arg(QCoreApplication::applicationPid());
  {
    QLocalServer silent;  // takes the link, never answers
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(name));
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(forwardFromAnotherStart(name, QStringLiteral("qirvane://party/1"), 500));
    EXPECT_LT(waited.elapsed(), 3000);
  }
  DeepLinkServer running(name);
  ASSERT_TRUE(running.listen());
  QStringList shownAt;
  QObject::connect(&running, &DeepLinkServer::linkReceived, &running, [&](const QString& link) { shownAt << link; });
  EXPECT_TRUE(forwardFromAnotherStart(name, QStringLiteral("qirvane://party/2")));
  EXPECT_EQ(shownAt, QStringList{QStringLiteral("qirvane://party/2")});  // shown before the answer
  running.close();
  EXPECT_FALSE(forwardFromAnotherStart(name, QString()));
  DeepLinkServer next(name);
  EXPECT_TRUE(next.listen());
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
    ASSERT_TRUE(p.waitForStarted(qirvane::test::kHangBoundMs));
  }
  // The first instance, kept running once its window has painted.
  static void startPainted(QProcess& p) {
    start(p, {}, "keep");
    QByteArray out;
    while (!out.contains("first paint:") && p.waitForReadyRead(qirvane::test::kHangBoundMs)) out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("first paint:"));
  }
};

// --version and --help answer without a display (no platform reached, no window).
TEST_F(HostProgram, VersionAndHelpAnswerWithoutADisplay) {
  const struct {
    const char* arg;
    const char* says;
  } cases[] = {{"--version", "Qirvane " QIRVANE_EXPECTED_VERSION}, {"--help", "Usage: qirvane [link]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QIRVANE_BINARY), {QString::fromLatin1(c.arg)});
    ASSERT_TRUE(p.waitForFinished(qirvane::test::kHangBoundMs));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
  }
}

TEST_F(HostProgram, EndsWhenItsOnlyWindowCloses) {
  // The report mode closes the window after its first paint and nothing else:
  // the process must end by itself.
  QProcess p;
  start(p, {}, "1");
  ASSERT_TRUE(p.waitForFinished(qirvane::test::kHangBoundMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(p.readAllStandardOutput().contains("first paint:"));
}

TEST_F(HostProgram, SecondStartForwardsAndExitsWhileTheFirstKeepsRunning) {
  QProcess first;
  startPainted(first);
  if (HasFatalFailure()) return;

  QProcess second;
  start(second, {QStringLiteral("qirvane://party/7")}, "keep");
  EXPECT_TRUE(second.waitForFinished(qirvane::test::kHangBoundMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.readAllStandardOutput().contains("first paint:"));  // it opened no window
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(qirvane::test::kHangBoundMs);
}

// A start that gets no answer (the running one is ending, here stopped) is not handed
// off and does not open the account's databases while the other holds them; once that
// one has ended, it starts on its own.
TEST_F(HostProgram, AStartThatGetsNoAnswerWaitsForTheOtherToEndThenStartsOnItsOwn) {
  QProcess first;
  startPainted(first);
  if (HasFatalFailure()) return;
  ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

  QProcess second;
  start(second, {}, "1");
  QByteArray secondOut;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 7000 && second.state() == QProcess::Running) {
    second.waitForReadyRead(100);
    secondOut += second.readAllStandardOutput();
  }
  EXPECT_EQ(second.state(), QProcess::Running);
  EXPECT_FALSE(secondOut.contains("first paint:")) << "started beside the other";
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  first.waitForFinished(qirvane::test::kHangBoundMs);

  ASSERT_TRUE(second.waitForFinished(qirvane::test::kHangBoundMs));
  secondOut += second.readAllStandardOutput();
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_TRUE(secondOut.contains("first paint:"));
}

// A login that names no runtime folder (su, a console) finds the running one at once,
// whatever folder that one's login named, and leaves no folder of its own behind.
TEST_F(HostProgram, ASecondStartWithoutARuntimeFolderFindsTheRunningOneAtOnce) {
  QTemporaryDir runtime, temp;
  ASSERT_TRUE(runtime.isValid() && temp.isValid());
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QIRVANE_REPORT_FIRST_PAINT"), QStringLiteral("keep"));
  QProcess first;
  QProcessEnvironment firstEnv = env;
  firstEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  first.setProcessEnvironment(firstEnv);
  first.start(QStringLiteral(QIRVANE_BINARY), {});
  QByteArray out;
  while (!out.contains("first paint:") && first.waitForReadyRead(qirvane::test::kHangBoundMs)) out += first.readAllStandardOutput();
  ASSERT_TRUE(out.contains("first paint:"));

  QProcess second;
  QProcessEnvironment secondEnv = env;
  secondEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  secondEnv.insert(QStringLiteral("TMPDIR"), temp.path());
  second.setProcessEnvironment(secondEnv);
  second.start(QStringLiteral(QIRVANE_BINARY), {});
  const bool ended = second.waitForFinished(qirvane::test::kHangBoundMs);
  if (!ended) second.kill();
  EXPECT_TRUE(ended) << "the second start waited for the running one to end";
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_FALSE(second.readAllStandardOutput().contains("first paint:"));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  first.kill();
  first.waitForFinished(qirvane::test::kHangBoundMs);
}

// Without a display the program says so in one line and ends, instead of the toolkit's
// abort with its advice to reinstall.
TEST_F(HostProgram, WithoutADisplaySaysSoAndEnds) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QIRVANE_BINARY), {});
  ASSERT_TRUE(p.waitForFinished(qirvane::test::kHangBoundMs));
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("no display")) << err.toStdString();
  EXPECT_FALSE(err.contains("Reinstalling")) << err.toStdString();
}

}  // namespace
}  // namespace qirvane
