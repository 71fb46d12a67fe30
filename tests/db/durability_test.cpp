// A writer killed right after its commit loses nothing.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "core/db/app_db.h"
#include "support/test_env.h"
#include "support/event_wait.h"

using namespace qirvane;

namespace {
// Carries the database path from the parent to the child, which is the same test program started
// again.
constexpr char kChildDbVar[] = "QIRVANE_DURABILITY_DB";

QString pragmaText(AppDb& db, const QString& pragma) {
  auto s = db.connection().prepareUncached(QStringLiteral("PRAGMA ") + pragma);
  return s.step() ? s.text(0) : QString();
}
}  // namespace

// The child process started below; disabled in ordinary runs, which it would end.
TEST(DurabilityChild, DISABLED_CommitThenDie) {
  const QString file = qEnvironmentVariable(kChildDbVar);
  // Ends the test before the kill when no path was given, so running the disabled tests directly
  // reports a failure and does not end the whole run.
  ASSERT_FALSE(file.isEmpty()) << "runs as the child of Durability.CommittedRowSurvivesAKill";
  auto db = AppDb::openFile(file, QStringLiteral("durable"));
  // The transaction has committed when this returns. SIGKILL cannot be caught, so the file is
  // never closed properly and SQLite must recover the row from its write-ahead log.
  db->transaction([&] { db->setSetting(QStringLiteral("durable_key"), QStringLiteral("committed")); });
  ::kill(::getpid(), SIGKILL);
}

TEST(Durability, CommittedRowSurvivesAKill) {
  const QString file = test::testDir() + QStringLiteral("/durable.sqlite");
  {
    auto db = AppDb::openFile(file, QStringLiteral("durable"));
    EXPECT_EQ(pragmaText(*db, QStringLiteral("journal_mode")), QStringLiteral("wal"));
    // SQLite keeps this setting per connection and not in the file, so it is read again after the
    // reopening below.
    EXPECT_EQ(pragmaText(*db, QStringLiteral("synchronous")), QStringLiteral("2")) << "FULL";
  }
  QProcess child;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QLatin1String(kChildDbVar), file);
  child.setProcessEnvironment(env);
  // The filter needs the full name with its DISABLED_ prefix, and the second flag lets it run.
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DurabilityChild.DISABLED_CommitThenDie"),
                                                       QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForFinished(qirvane::test::kHangBoundMs));
  // QProcess reports death by a signal as CrashExit; a normal exit means the child never reached
  // the kill.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

  auto db = AppDb::openFile(file, QStringLiteral("durable"));
  EXPECT_EQ(db->getSetting(QStringLiteral("durable_key")), std::optional<QString>(QStringLiteral("committed")));
  EXPECT_EQ(pragmaText(*db, QStringLiteral("journal_mode")), QStringLiteral("wal"));
  EXPECT_EQ(pragmaText(*db, QStringLiteral("synchronous")), QStringLiteral("2"));
}
