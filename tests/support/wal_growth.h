// A database's log file sampled while commits go on: what they appended to its end, how
// often it started again (a new salt in its header, or the file shrank), and the largest
// it grew. A log that starts again is written over in place: what that writes is not
// counted as appended.
#pragma once

#include <QFileInfo>
#include <QString>

#include <algorithm>

#include "core/db/wal_log_count.h"

namespace qirvane::test {

struct WalGrowth {
  explicit WalGrowth(const QString& database) : database(database), log(database + QStringLiteral("-wal")) {}

  qint64 size() const { return QFileInfo(log).size(); }
  void sample() {
    const qint64 now = size();
    const quint32 salt = wal_log_count::logOf(database);
    if (now < last) {
      ++restarts;
      appended += now;
    } else {
      if (salt != lastSalt && lastSalt != 0) ++restarts;
      appended += now - last;
    }
    last = now;
    lastSalt = salt;
    largest = std::max(largest, now);
  }

  QString database, log;
  qint64 appended = 0;
  qint64 largest = 0;
  qint64 last = 0;
  quint32 lastSalt = 0;
  int restarts = 0;
};

}  // namespace qirvane::test
