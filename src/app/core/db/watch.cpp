#include "core/db/watch.h"

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/util/log.h"

namespace qirvane {

WatchBase::WatchBase(AppDb& db) : db_(&db), bus_(&db.changes()) {
  connect(bus_, &ChangeBus::committed, this, &WatchBase::onCommitted);
  connect(bus_, &ChangeBus::closing, this, &WatchBase::end);
  if (!db.isOpen()) end();
}

WatchBase::~WatchBase() = default;

void WatchBase::end() {
  if (ended_) return;
  ended_ = true;
  db_ = nullptr;
  if (bus_) disconnect(bus_, nullptr, this, nullptr);
  listeners_.clear();
}

int WatchListeners::add(QObject* owner, QObject* context, std::function<void()> deliver, quint64 generation) {
  const int id = nextId_++;
  // The caller gives the new listener the current value itself.
  listeners_.push_back(Listener{id, context, context != nullptr, std::move(deliver), generation});
  if (context) QObject::connect(context, &QObject::destroyed, owner, [this, id] { remove(id); });
  return id;
}

void WatchListeners::remove(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

int WatchListeners::count() const {
  int n = 0;
  for (const auto& l : listeners_)
    if (!l.hasContext || l.context) ++n;
  return n;
}

void WatchListeners::deliver(quint64 generation) {
  // By id: a listener may add or remove listeners while it is told.
  std::vector<int> ids;
  for (const auto& l : listeners_)
    if (l.seen != generation) ids.push_back(l.id);
  for (int id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
    if (it == listeners_.end() || it->seen == generation) continue;
    it->seen = generation;
    if (it->hasContext && !it->context) continue;
    const auto fn = it->deliver;
    fn();
  }
}

int WatchBase::addListener(QObject* context, std::function<void()> deliver) {
  if (ended_) return 0;
  return listeners_.add(this, context, std::move(deliver), generation_);
}

void WatchBase::unlisten(int id) { listeners_.remove(id); }

int WatchBase::listenerCount() const { return listeners_.count(); }

bool WatchBase::refresh() {
  // A database destroyed without closing is noticed through its bus.
  if (!bus_) end();
  if (ended_) return false;
  QSet<QString> reads;
  bool changed = false;
  try {
    sqlite::Connection::ReadCapture capture(db_->connection(), &reads);
    changed = runQuery();
    error_.clear();
    reads_ = std::move(reads);
    hasValue_ = true;
    if (changed) ++generation_;
  } catch (const std::exception& e) {
    // Keep the tables read so far so that a later commit retries the query.
    reads_.unite(reads);
    error_ = QString::fromUtf8(e.what());
    logLine("[db] ", QStringLiteral("watched read failed: ") + error_);
  }
  stale_ = !error_.isEmpty();
  return changed;
}

void WatchBase::refreshOutOfTurn() {
  if (refresh()) scheduleRerun();
}

void WatchBase::deliverAll() { listeners_.deliver(generation_); }

void WatchBase::scheduleRerun() {
  if (ended_ || scheduled_ || listenerCount() == 0) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { rerun(); }, Qt::QueuedConnection);
}

void WatchBase::onCommitted(const QSet<QString>& tables) {
  if (!stale_ && !reads_.intersects(tables)) return;
  stale_ = true;
  scheduleRerun();
}

void WatchBase::rerun() {
  scheduled_ = false;
  if (!bus_) end();
  if (ended_ || listenerCount() == 0) return;
  // A value found by an out-of-turn read is delivered here even when nothing is stale.
  if (stale_) refresh();
  deliverAll();
}

}  // namespace qirvane
