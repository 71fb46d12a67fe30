#pragma once
#include <QObject>
#include <QSet>
#include <QString>

namespace qirvane {

// Announces, once per commit, the tables whose rows a committed transaction changed.
// Lives on the UI thread; long jobs on other connections announce through post().
// closing() is its database's last word: watched reads over it end then.
class ChangeBus : public QObject {
  Q_OBJECT
 public:
  using TableSet = QSet<QString>;
  explicit ChangeBus(QObject* parent = nullptr) : QObject(parent) {}

  // Called on the bus's thread.
  void announce(const TableSet& tables);
  // Thread-safe: delivers the announcement on the bus's thread.
  void post(const TableSet& tables);

 signals:
  void committed(const QSet<QString>& tables);
  void closing();
};

}  // namespace qirvane
