#pragma once
// Databases a fixture opens from a copy of one file made once per test program.
// Creating the schema costs a few hundred milliseconds under the sanitizers, and a
// screen's pictures make a fresh shop for each of their twelve looks; a test that needs
// a large table written first pays for it once instead of once per test. The copy is the
// file as its maker left it after closing, so opening it is the ordinary open of a
// current file. Tests of creating or upgrading a file open theirs with AppDb::openFile.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "core/db/app_db.h"

namespace qirvane::test {

// Puts at `path` a copy of the database that `fill` writes into a new file (nothing
// more when it is empty); `key` names what `fill` writes, made on the first call.
inline void copyPreparedDb(const QString& key, const std::function<void(AppDb&)>& fill, const QString& path) {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qirvane-prepared-XXXXXX"));
  static std::map<QString, QString> made;
  auto it = made.find(key);
  if (it == made.end()) {
    const QString file = dir.filePath(key + QStringLiteral(".sqlite"));
    {
      auto db = AppDb::openFile(file, key);
      if (fill) fill(*db);
      // Closed: its log is folded into the file, which is then whole on its own.
      db->close();
    }
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0) ADD_FAILURE() << "a log was left beside " << file.toStdString();
    it = made.emplace(key, file).first;
  }
  QFile::remove(path);
  if (!QFile::copy(it->second, path)) ADD_FAILURE() << "could not copy a database to " << path.toStdString();
  QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A new account database at `path`.
inline std::unique_ptr<AppDb> openNewDb(const QString& path, const QString& name = {}) {
  copyPreparedDb(QStringLiteral("new"), {}, path);
  return AppDb::openFile(path, name);
}

}  // namespace qirvane::test
