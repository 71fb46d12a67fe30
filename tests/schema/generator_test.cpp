// The generator as the build runs it: what it refuses, and that it leaves outputs whose
// text did not change untouched.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include "support/event_wait.h"

namespace qirvane::schematest {
namespace {

// Runs the schema generator as a separate process on a small schema tree and judges it by its exit
// code, its printed text and the times of the files it writes. The fixture lays down one listed
// table description that the generator accepts; a test then overwrites it or adds another, runs
// the generator and reads the result. Input and output share one temporary directory, so a second
// run in the same test meets the outputs of the first.
struct GenRun {
  int exitCode;
  QString output;
};

// GoogleTest builds a new fixture for each test, so no test sees another's descriptions or
// outputs.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The folders must exist before the writes below, since QFile creates a file but not its
    // parent directories.
    QDir(dir_.path()).mkpath(QStringLiteral("schema/tables"));
    write(QStringLiteral("schema/registry.list"), "# order\nplain\n# later\n");
    write(QStringLiteral("schema/tables/plain.table"),
          "table plain\nrow Plain\nadded 3\nwire page=500\nsync\ncolumn business_id text\n"
          "column note text null added=4 # a comment\nindex idx_plain_biz (business_id)\n");
  }
  // Replaces the whole file. The QFile closes as it goes out of scope, so the text is flushed
  // before a later run() reads it.
  void write(const QString& rel, const QByteArray& text) {
    QFile f(dir_.filePath(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  GenRun run() {
    QProcess p;
    // Error output is merged into standard output, so readAll() returns messages from either
    // stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QIRVANE_SCHEMA_GEN),
            {dir_.filePath(QStringLiteral("schema")), dir_.filePath(QStringLiteral("out")),
             dir_.filePath(QStringLiteral("out/stamp"))});
    p.waitForFinished(qirvane::test::kHangBoundMs);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
  }
  // The paths tests pass are relative to the db folder beneath the output directory given to
  // run().
  QString out(const QString& rel) const { return dir_.filePath(QStringLiteral("out/db/") + rel); }
  QTemporaryDir dir_;
};

TEST_F(Generator, RewritesOnlyChangedOutputs) {
  ASSERT_EQ(run().exitCode, 0);
  // The outputs dated an hour back: a rewrite shows as a new time at once, on any file
  // system, with no wait for its clock to tick.
  const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
  for (const QString& rel : {QStringLiteral("tables/plain.h"), QStringLiteral("tables/plain.cpp")}) {
    // ReadWrite opens the file for setFileTime without truncating it; emptied outputs would differ
    // from the generated text and be rewritten.
    QFile f(out(rel));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
  }
  // The times are read back from disk, so later comparisons use the value as the file system
  // stored it.
  const QDateTime header = QFileInfo(out(QStringLiteral("tables/plain.h"))).lastModified();
  const QDateTime source = QFileInfo(out(QStringLiteral("tables/plain.cpp"))).lastModified();
  // Confirms that the dating took hold: the files are 3600 seconds old and the bound is 3000,
  // which leaves 600 seconds of slack.
  ASSERT_LT(header, QDateTime::currentDateTime().addSecs(-3000));
  const GenRun same = run();
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_TRUE(same.output.contains(QStringLiteral("0 files written"))) << same.output.toStdString();
  EXPECT_EQ(QFileInfo(out(QStringLiteral("tables/plain.h"))).lastModified(), header);
  // A new version of one column changes the table's data, not its classes.
  write(QStringLiteral("schema/tables/plain.table"),
        "table plain\nrow Plain\nadded 3\nwire page=500\nsync\ncolumn business_id text\n"
        "column note text null added=5\nindex idx_plain_biz (business_id)\n");
  // Only added=4 became added=5 (and a comment went), so one file is written: plain.cpp gets a new
  // time while plain.h keeps the old one.
  const GenRun changed = run();
  EXPECT_TRUE(changed.output.contains(QStringLiteral("1 files written"))) << changed.output.toStdString();
  EXPECT_EQ(QFileInfo(out(QStringLiteral("tables/plain.h"))).lastModified(), header);
  EXPECT_NE(QFileInfo(out(QStringLiteral("tables/plain.cpp"))).lastModified(), source);
}

TEST_F(Generator, RefusesFaultyDescriptionsNamingTheLine) {
  struct Case {
    // The full text of plain.table for this case.
    const char* body;
    // A fragment the output must contain, not the whole message.
    const char* message;
  };
  // Where a fragment carries a number, it is the line within the body: in the first case "column
  // at" is the sixth line, hence plain.table:6.
  const Case cases[] = {
      {"table plain\nrow Plain\nadded 3\nwire page=500\ncolumn id text pk\ncolumn at text wire=time\n",
       "plain.table:6: wire kind time does not fit the text column at"},
      {"table plain\nrow Plain\nadded 3\nwire page=500\ncolumn id text pk\ncolumn n int wire=int?\n",
       "may give NULL, but n is NOT NULL"},
      {"table plain\nrow Plain\nadded 3\nwire page=500\ncolumn id text pk\ncolumn n number\n", "unknown kind number"},
      {"table plain\nrow Plain\nadded 3\ncolumn id text pk\n", "no wire line"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text\n", "no primary key"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk added=2\n", "added before its table"},
      {"table other\nrow Plain\nadded 3\nwire none\ncolumn id text pk\n", "the table line names other"},
      // Defaults go into CREATE TABLE as written: each must be a literal of its kind.
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn c text default=PK\n",
       "plain.table:6: default PK is no text literal for c"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn c text default='a'b'c'\n",
       "default 'a'b'c' is no text literal for c"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn f bool default=2\n",
       "default 2 is no bool literal for f"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn n int default='0'\n",
       "default '0' is no int literal for n"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn n paisa default=1.5\n",
       "default 1.5 is no paisa literal for n"},
      {"table plain\nrow Plain\nadded 3\nwire none\ncolumn id text pk\ncolumn r real default=nan\n",
       "default nan is no real literal for r"},
  };
  for (const auto& c : cases) {
    // The same listed file is overwritten each time, so the registry stays valid and the previous
    // case's fault is gone.
    write(QStringLiteral("schema/tables/plain.table"), c.body);
    const GenRun r = run();
    EXPECT_NE(r.exitCode, 0) << c.body;
    // The exit code alone would also accept a refusal for some other reason; the fragment ties it
    // to this fault.
    EXPECT_TRUE(r.output.contains(QString::fromUtf8(c.message))) << r.output.toStdString();
  }
}

TEST_F(Generator, EveryDescriptionMustBeListed) {
  // The description has the usual lines and a primary key, and plain stays listed, so the missing
  // registry entry is what gets refused.
  write(QStringLiteral("schema/tables/stray.table"), "table stray\nrow Stray\nadded 1\nwire none\ncolumn id text pk\n");
  const GenRun r = run();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.output.contains(QStringLiteral("stray.table is not in registry.list"))) << r.output.toStdString();
}

}  // namespace
}  // namespace qirvane::schematest
