#pragma once
// The trash list's sources, each its own watched read off the UI thread: a change to
// one kind of record re-reads that kind only. The merged value is `sources()`.
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "features/common/trash/trash_feed.h"

namespace qirvane {

class AppDb;

class TrashSourceFeed : public QObject {
  Q_OBJECT
 public:
  TrashSourceFeed(AppDb& db, QString businessId, QObject* parent = nullptr);
  ~TrashSourceFeed() override;
  const TrashSources& sources() const { return sources_; }
  // True once every source has delivered at least once.
  bool loaded() const { return delivered_ >= expected_; }

 signals:
  void changed();

 private:
  template <typename T, typename Read>
  void add(AppDb& db, T TrashSources::*slot, Read read);
  template <typename T, typename Read>
  void addOptional(AppDb& db, std::optional<T> TrashSources::*slot, Read read);

  QString businessId_;
  TrashSources sources_;
  std::vector<std::shared_ptr<void>> watches_;
  int expected_ = 0;
  int delivered_ = 0;
};

}  // namespace qirvane
