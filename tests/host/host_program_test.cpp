// The real program on a real display, and what a start that cannot go on shows.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "backend_notice.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// An X display of its own (Xvfb), for as long as the test runs; none where Xvfb is
// not installed.
class Display {
 public:
  Display() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: the server writes the display's number on standard output once ready.
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x800x24")});
    if (!server_.waitForStarted(qirvane::test::kHangBoundMs)) return;
    QByteArray out;
    while (!out.contains('\n') && server_.waitForReadyRead(qirvane::test::kHangBoundMs)) out += server_.readAllStandardOutput();
    if (out.contains('\n')) name_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
  }
  ~Display() {
    server_.terminate();
    server_.waitForFinished(qirvane::test::kHangBoundMs);
  }
  QString name() const { return name_; }

 private:
  QProcess server_;
  QString name_;
};

// Runs a tool against the display; its standard output.
QByteArray onDisplay(const QString& display, const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(qirvane::test::kHangBoundMs);
  return p.readAllStandardOutput();
}

// The window system destroys the window from outside (as a window manager's kill does,
// not its close button): the program does not run on without it.
TEST(HostProgramOnADisplay, EndsWhenItsWindowIsDestroyedFromOutside) {
  if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) GTEST_SKIP() << "no xwininfo";
  Display display;
  if (display.name().isEmpty()) GTEST_SKIP() << "no Xvfb";
  QTemporaryDir home;
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), display.name());
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("QIRVANE_REPORT_FIRST_PAINT"), QStringLiteral("keep"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(QIRVANE_BINARY), {});
  ASSERT_TRUE(program.waitForStarted(qirvane::test::kHangBoundMs));
  QByteArray out;
  while (!out.contains("first paint:") && program.waitForReadyRead(qirvane::test::kHangBoundMs)) out += program.readAllStandardOutput();
  ASSERT_TRUE(out.contains("first paint:")) << program.readAllStandardError().toStdString();

  // The program's top-level window, by its title.
  QByteArray id;
  for (const QByteArray& line : onDisplay(display.name(), QStringLiteral("xwininfo"),
                                          {QStringLiteral("-root"), QStringLiteral("-children")})
                                    .split('\n'))
    if (line.contains("\"Qirvane\"")) id = line.trimmed().split(' ').value(0);
  ASSERT_FALSE(id.isEmpty()) << "the window was not found";
  // Destroyed by another client of the display, as a window manager would.
  QProcess destroy;
  QProcessEnvironment destroyEnv = QProcessEnvironment::systemEnvironment();
  destroyEnv.insert(QStringLiteral("DISPLAY"), display.name());
  destroy.setProcessEnvironment(destroyEnv);
  destroy.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import ctypes,sys\n"
                                "x=ctypes.CDLL('libX11.so.6')\n"
                                "x.XOpenDisplay.restype=ctypes.c_void_p\n"
                                "d=x.XOpenDisplay(None)\n"
                                "x.XDestroyWindow(ctypes.c_void_p(d), ctypes.c_ulong(int(sys.argv[1],16)))\n"
                                "x.XSync(ctypes.c_void_p(d), 0)\n"),
                 QString::fromLatin1(id)});
  ASSERT_TRUE(destroy.waitForFinished(qirvane::test::kHangBoundMs));
  ASSERT_EQ(destroy.exitCode(), 0) << destroy.readAllStandardError().toStdString();

  EXPECT_TRUE(program.waitForFinished(qirvane::test::kHangBoundMs)) << "the program runs on without its window";
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished(qirvane::test::kHangBoundMs);
  }
}

// A start whose user has the program open on another login, which it cannot reach,
// says so in a window rather than only in its log.
TEST(HostProgramStart, AStartThatFindsTheProgramOpenElsewhereSaysSoInAWindow) {
  QString shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || box->objectName() != QLatin1String("alreadyOpenElsewhere") || !box->isVisible()) continue;
      shown = box->text();
      box->accept();
    }
  });
  tellAlreadyOpen();
  EXPECT_EQ(shown, currentStrings()[Txt::alreadyOpenElsewhere]);
}

}  // namespace
}  // namespace qirvane
