// A database's log file sampled while commits go on: what they appended to it, how often
// it started again (the file shrank), and the largest it grew.
#pragma once

#include <QFileInfo>
#include <QString>

#include <algorithm>

namespace qirvane::test {

struct WalGrowth {
  explicit WalGrowth(const QString& database) : log(database + QStringLiteral("-wal")) {}

  qint64 size() const { return QFileInfo(log).size(); }
  void sample() {
    const qint64 now = size();
    if (now >= last) {
      appended += now - last;
    } else {
      ++restarts;
      appended += now;
    }
    last = now;
    largest = std::max(largest, now);
  }

  QString log;
  qint64 appended = 0;
  qint64 largest = 0;
  qint64 last = 0;
  int restarts = 0;
};

}  // namespace qirvane::test
