/*
 * Keeps a query's result current and hands each new value to its listeners. A commit to a table
 * the query read marks the watch stale and queues one rerun, which reads again and then delivers.
 * Reads made at once, for value() or a new listener, go through refreshOutOfTurn(), which leaves
 * telling the others to that same queued turn. A generation number links the two halves: refresh()
 * raises it for a changed value, and delivery skips a listener that has seen it.
 */
#include "core/db/watch.h"

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/util/log.h"

namespace qirvane {

WatchCore::WatchCore(AppDb& db) : db_(&db), bus_(&db.changes()) {
  connect(bus_, &ChangeBus::committed, this, &WatchCore::onCommitted);
  connect(bus_, &ChangeBus::closing, this, &WatchCore::end);
  if (!db.isOpen()) end();
}

WatchCore::~WatchCore() = default;

void WatchCore::end() {
  if (ended_) return;
  ended_ = true;
  db_ = nullptr;
  if (bus_) disconnect(bus_, nullptr, this, nullptr);
  listeners_.clear();
}

bool WatchCore::checkEnded() {
  // A database destroyed without closing is noticed through its bus.
  if (!bus_) end();
  return ended_;
}

int WatchCore::addListener(QObject* context, std::function<void()> deliver) {
  if (ended_) return 0;
  return listeners_.add(this, context, std::move(deliver), generation_);
}

void WatchCore::unlisten(int id) { listeners_.remove(id); }

int WatchCore::listenerCount() const { return listeners_.count(); }

void WatchCore::recordFailure(const QSet<QString>& readSoFar, const QString& error, const QString& what) {
  reads_.unite(readSoFar);
  error_ = error;
  logLine("[db] ", what + QStringLiteral(" failed: ") + error_);
}

WatchBase::WatchBase(AppDb& db) : WatchCore(db) {}

WatchBase::~WatchBase() = default;

int WatchListeners::add(QObject* owner, QObject* context, std::function<void()> deliver, quint64 generation) {
  const int id = nextId_++;
  // The caller gives the new listener the current value itself.
  listeners_.push_back(Listener{id, context, context != nullptr, std::move(deliver), generation});
  // The watch is the receiver of this connection, so destroying it drops the lambda, which would
  // otherwise reach a destroyed list.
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
    // Marked before the call, so a delivery nested in the callback does not tell this listener the
    // same value twice.
    it->seen = generation;
    if (it->hasContext && !it->context) continue;
    // A copy, because a callback that removes its own listener destroys the stored function while
    // it runs.
    const auto fn = it->deliver;
    fn();
  }
}

bool WatchBase::refresh() {
  if (checkEnded()) return false;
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
    recordFailure(reads, QString::fromUtf8(e.what()), QStringLiteral("watched read"));
  }
  // A failed run leaves the watch stale, so the next commit retries it whatever tables it changed.
  stale_ = !error_.isEmpty();
  return changed;
}

void WatchBase::refreshOutOfTurn() {
  if (refresh()) scheduleRerun();
}

void WatchBase::deliverAll() { listeners_.deliver(generation_); }

void WatchBase::scheduleRerun() {
  // A commit with no listeners queues nothing; stale_ stays set and the next value() or listen()
  // reads.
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
  // Cleared first, so that a commit made by a listener during delivery can queue another run.
  scheduled_ = false;
  if (checkEnded() || listenerCount() == 0) return;
  // A value found by an out-of-turn read is delivered here even when nothing is stale.
  if (stale_) refresh();
  deliverAll();
}

}  // namespace qirvane
