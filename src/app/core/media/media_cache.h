#pragma once
// The two levels of the photo cache. The memory level holds recently shown photos so
// that a screen draws a cached photo in the frame it asks for it; the disk level keeps
// the cached files within two budgets, one for thumbnails and one for full images,
// dropping the least recently used first. Recency on disk is the file's modification
// time, refreshed on every read, so the order survives a restart.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <utility>

namespace qirvane {

class MediaMemoryCache {
 public:
  static constexpr qint64 kBudget = 24ll * 1024 * 1024;

  explicit MediaMemoryCache(qint64 budget = kBudget) : budget_(budget) {}
  // An item over a quarter of the budget stays on disk only.
  qint64 maxItem() const { return budget_ / 4; }
  // A hit becomes the most recently used.
  std::optional<QByteArray> peek(const QString& key);
  void put(const QString& key, const QByteArray& bytes);
  void remove(const QString& key);
  void removePrefix(const QString& prefix);
  void clear();
  qint64 totalBytes() const { return total_; }
  bool contains(const QString& key) const { return index_.contains(key); }

 private:
  using Entry = std::pair<QString, QByteArray>;
  std::list<Entry> order_;  // least recent first
  QHash<QString, std::list<Entry>::iterator> index_;
  qint64 total_ = 0;
  qint64 budget_;
};

class MediaDiskIndex {
 public:
  static constexpr qint64 kThumbBudget = 120ll * 1024 * 1024;
  static constexpr qint64 kFullBudget = 160ll * 1024 * 1024;

  // Paths are relative to the cache folder ("biz/<business>/<kind>/<id>.jpg").
  MediaDiskIndex(QString folder, qint64 thumbBudget = kThumbBudget, qint64 fullBudget = kFullBudget);
  // A file is a thumbnail when its name holds "-t.".
  static bool isThumb(const QString& path);
  // Reads the folder's files (the upload queue aside), oldest modification first.
  void load();
  // Makes the file the most recently used, also for the next start.
  void touch(const QString& path);
  // Makes the file the most recently used in this run only (a photo drawn from memory):
  // its file time, and so the order at the next start, stays as it was.
  void bump(const QString& path);
  // A file was written: it becomes the most recent, then the oldest files of a class
  // over its budget are deleted. Answers the deleted paths.
  QStringList added(const QString& path, qint64 size);
  // A file that could not be read is forgotten with its size.
  void remove(const QString& path);
  void removePrefix(const QString& prefix);
  void clear();
  qint64 thumbBytes() const { return thumbBytes_; }
  qint64 fullBytes() const { return fullBytes_; }
  bool contains(const QString& path) const { return index_.contains(path); }

 private:
  using Entry = std::pair<QString, qint64>;
  void drop(std::list<Entry>::iterator it, bool deleteFile);
  QStringList evict();

  QString folder_;
  qint64 thumbBudget_, fullBudget_;
  std::list<Entry> order_;  // least recent first
  QHash<QString, std::list<Entry>::iterator> index_;
  qint64 thumbBytes_ = 0, fullBytes_ = 0;
};

}  // namespace qirvane
