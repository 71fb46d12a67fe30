/*
 * Keeps two least-recently-used indexes, one for bytes in memory and one for files under a folder.
 * Both pair a list, oldest entry first, with an index from key to list position, and keep running
 * byte totals; every change must update all of these together. Using an entry moves it to the end
 * of the list, and adding one evicts from the front while a budget is exceeded. The disk index is
 * filled by load(), which takes file modification times as the order of use.
 */
#include "core/media/media_cache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qirvane {

std::optional<QByteArray> MediaMemoryCache::peek(const QString& key) {
  const auto hit = index_.constFind(key);
  if (hit == index_.constEnd()) return std::nullopt;
  // Splicing relinks the node without copying it, so the position stored in the index stays valid.
  order_.splice(order_.end(), order_, *hit);
  return order_.back().second;
}

void MediaMemoryCache::put(const QString& key, const QByteArray& bytes) {
  if (bytes.size() > maxItem()) return;
  // Dropping the old entry first keeps its size from being counted twice.
  remove(key);
  order_.emplace_back(key, bytes);
  index_.insert(key, std::prev(order_.end()));
  total_ += bytes.size();
  // The last entry is never evicted, so the item just added stays even if it alone is over the
  // budget.
  while (total_ > budget_ && order_.size() > 1) {
    total_ -= order_.front().second.size();
    // The key lives in the list node, so the index must be cleared before the node is popped.
    index_.remove(order_.front().first);
    order_.pop_front();
  }
}

void MediaMemoryCache::remove(const QString& key) {
  const auto hit = index_.find(key);
  if (hit == index_.end()) return;
  total_ -= (*hit)->second.size();
  order_.erase(*hit);
  index_.erase(hit);
}

void MediaMemoryCache::removePrefix(const QString& prefix) {
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->first.startsWith(prefix)) {
      total_ -= it->second.size();
      index_.remove(it->first);
      it = order_.erase(it);
    } else {
      ++it;
    }
  }
}

void MediaMemoryCache::clear() {
  order_.clear();
  index_.clear();
  total_ = 0;
}

MediaDiskIndex::MediaDiskIndex(QString folder, qint64 thumbBudget, qint64 fullBudget)
    : folder_(std::move(folder)), thumbBudget_(thumbBudget), fullBudget_(fullBudget) {}

// Looks at the file name only, so a folder containing the same mark doesn't count. The answer
// decides which of the two byte totals and budgets a file belongs to.
bool MediaDiskIndex::isThumb(const QString& path) { return QFileInfo(path).fileName().contains(QLatin1String("-t.")); }

void MediaDiskIndex::load() {
  clear();
  if (folder_.isEmpty()) return;
  const QDir root(folder_);
  struct Found {
    QString path;
    qint64 size;
    QDateTime modified;
  };
  QList<Found> found;
  QDirIterator it(root.filePath(QStringLiteral("biz")), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo fi(it.next());
    // Paths are stored relative to the folder, so they begin with "biz/"; lookups must use the
    // same form.
    found.append({root.relativeFilePath(fi.absoluteFilePath()), fi.size(), fi.lastModified()});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified < b.modified; });
  for (const Found& f : found) {
    order_.emplace_back(f.path, f.size);
    index_.insert(f.path, std::prev(order_.end()));
    (isThumb(f.path) ? thumbBytes_ : fullBytes_) += f.size;
  }
}

void MediaDiskIndex::touch(const QString& path) {
  const auto hit = index_.constFind(path);
  if (hit == index_.constEnd()) return;
  order_.splice(order_.end(), order_, *hit);
  // The new time carries the order over to the next load(); bump() changes the order in memory
  // only.
  QFile f(QDir(folder_).filePath(path));
  if (f.open(QIODevice::ReadWrite)) f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

void MediaDiskIndex::bump(const QString& path) {
  const auto hit = index_.constFind(path);
  if (hit != index_.constEnd()) order_.splice(order_.end(), order_, *hit);
}

// Records a file as the newest and answers the paths evicted to make room. The new file can be
// among them if it is larger than its own budget.
QStringList MediaDiskIndex::added(const QString& path, qint64 size) {
  if (const auto hit = index_.find(path); hit != index_.end()) drop(*hit, false);
  order_.emplace_back(path, size);
  index_.insert(path, std::prev(order_.end()));
  (isThumb(path) ? thumbBytes_ : fullBytes_) += size;
  return evict();
}

// The path is read from the node, so erasing the node has to come last.
void MediaDiskIndex::drop(std::list<Entry>::iterator it, bool deleteFile) {
  (isThumb(it->first) ? thumbBytes_ : fullBytes_) -= it->second;
  if (deleteFile) QFile::remove(QDir(folder_).filePath(it->first));
  index_.remove(it->first);
  order_.erase(it);
}

QStringList MediaDiskIndex::evict() {
  QStringList gone;
  while (thumbBytes_ > thumbBudget_ || fullBytes_ > fullBudget_) {
    // Thumbnails are brought under their budget first. Only entries of the kind that is over are
    // taken, so an older full-size file is passed over while thumbnails are being evicted.
    const bool thumbs = thumbBytes_ > thumbBudget_;
    const auto oldest = std::find_if(order_.begin(), order_.end(), [thumbs](const Entry& e) { return isThumb(e.first) == thumbs; });
    if (oldest != order_.end()) {
      gone << oldest->first;
      drop(oldest, true);
      continue;
    }
    // The counters drifted from the index: count again, and stop when nothing changes.
    qint64 t = 0, f = 0;
    for (const Entry& e : order_) (isThumb(e.first) ? t : f) += e.second;
    if (t == thumbBytes_ && f == fullBytes_) break;
    thumbBytes_ = t;
    fullBytes_ = f;
  }
  return gone;
}

// Forgets the entry but leaves the file; if it is still there, the next load() finds it again.
void MediaDiskIndex::remove(const QString& path) {
  if (const auto hit = index_.find(path); hit != index_.end()) drop(*hit, false);
}

void MediaDiskIndex::removePrefix(const QString& prefix) {
  for (auto it = order_.begin(); it != order_.end();) {
    // drop() erases the node, so the next position is taken beforehand.
    auto next = std::next(it);
    if (it->first.startsWith(prefix)) drop(it, false);
    it = next;
  }
}

void MediaDiskIndex::clear() {
  order_.clear();
  index_.clear();
  thumbBytes_ = fullBytes_ = 0;
}

}  // namespace qirvane
