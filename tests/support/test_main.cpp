#include "entry/app_runner.h"
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "core/util/animation_speed.h"
#include "support/background_reads.h"
#include "support/test_env.h"

namespace qirvane::test {

namespace {
std::unique_ptr<QTemporaryDir> g_dir;

void pointFoldersAt(const QString& root) {
  for (const char* sub : {"config", "data", "cache", "state"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
  qputenv("HOME", root.toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_STATE_HOME", (root + QStringLiteral("/state")).toUtf8());
}

// A fresh folder for every test.
class PerTestFolders : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qirvane-test-XXXXXX"));
    pointFoldersAt(g_dir->path());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { g_dir.reset(); }
};
}  // namespace

QString testDir() { return g_dir ? g_dir->path() : QDir::tempPath(); }

QString savePng(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR);
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  // Figures read off the UI thread are in the picture too.
  if (BackgroundWatchBase::runsInFlight() > 0) settleBackgroundReads();
  // Quality 70 is zlib's level 2: a third less time than its default level for files a
  // fifth larger, and the suites save thousands of pictures.
  widget->grab().save(path, "PNG", 70);
  return path;
}

}  // namespace qirvane::test

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests feed the scanner their own frames; the machine's camera stays closed.
  qputenv("QIRVANE_NO_CAMERA", "1");
  // The process-wide folders until the first test starts.
  QTemporaryDir processDir(QDir::tempPath() + QStringLiteral("/qirvane-proc-XXXXXX"));
  qirvane::test::pointFoldersAt(processDir.path());
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  // Tests drive sync themselves; the whole-program test turns background sync on.
  qirvane::AppRunner::setBackgroundSync(false);
  QApplication::setApplicationName(QStringLiteral("QirvaneTests"));
  qirvane::AnimationSpeed::setInstant(true);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new qirvane::test::PerTestFolders);
  const int failed = RUN_ALL_TESTS();
  // The shared pool's threads end while the application and the threads' storage are still
  // here: a pool thread that drew text (a stamp, a document) holds a font cache that would
  // otherwise outlive them and show as a leak.
  QThreadPool::globalInstance()->waitForDone();
  return failed;
}
