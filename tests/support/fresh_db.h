#pragma once
// A new account database for a fixture, opened from a copy of one made once per test
// program: creating the schema costs a few hundred milliseconds under the sanitizers,
// and a screen's pictures make a fresh shop for each of their twelve looks. The copy
// is the file a first open writes (the schema, its indexes, the kept sums' tables and
// triggers, the first setting), so opening it is the ordinary open of a current file.
// Tests of creating or upgrading a file open theirs with AppDb::openFile.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "core/db/app_db.h"

namespace qirvane::test {

inline std::unique_ptr<AppDb> openNewDb(const QString& path, const QString& name = {}) {
  static const QString made = [] {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qirvane-newdb-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("new.sqlite"));
    // Closed at once: its log is folded into the file, which is then whole on its own
    // (when a log is left, each fixture makes its own file instead).
    AppDb::openFile(file, QStringLiteral("new"))->close();
    return QFileInfo(file + QStringLiteral("-wal")).size() > 0 ? QString() : file;
  }();
  if (made.isEmpty()) return AppDb::openFile(path, name);
  QFile::remove(path);
  if (!QFile::copy(made, path)) ADD_FAILURE() << "could not copy a new database to " << path.toStdString();
  QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return AppDb::openFile(path, name);
}

}  // namespace qirvane::test
