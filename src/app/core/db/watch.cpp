#include "core/db/watch.h"

#include "core/db/app_db.h"
#include "core/util/log.h"

namespace qirvane {

WatchBase::WatchBase(AppDb& db) : db_(&db) {
  connect(&db.changes(), &ChangeBus::committed, this, &WatchBase::onCommitted);
}

WatchBase::~WatchBase() = default;

int WatchBase::addListener(QObject* context, std::function<void()> deliver) {
  const int id = nextId_++;
  listeners_.push_back(Listener{id, context, context != nullptr, std::move(deliver)});
  if (context) {
    connect(context, &QObject::destroyed, this, [this, id] { unlisten(id); });
  }
  return id;
}

void WatchBase::unlisten(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

int WatchBase::listenerCount() const {
  int n = 0;
  for (const auto& l : listeners_)
    if (!l.hasContext || l.context) ++n;
  return n;
}

bool WatchBase::refresh() {
  QSet<QString> reads;
  bool changed = false;
  try {
    sqlite::Connection::ReadCapture capture(db_->connection(), &reads);
    changed = runQuery();
    error_.clear();
    reads_ = std::move(reads);
    hasValue_ = true;
  } catch (const std::exception& e) {
    // Keep the tables read so far so that a later commit retries the query.
    reads_.unite(reads);
    error_ = QString::fromUtf8(e.what());
    logLine("[db] ", QStringLiteral("watched read failed: ") + error_);
  }
  stale_ = !error_.isEmpty();
  return changed;
}

void WatchBase::deliverAll() {
  // Copy: a listener may add or remove listeners while it is told.
  const auto current = listeners_;
  for (const auto& l : current) {
    if (l.hasContext && !l.context) continue;
    l.deliver();
  }
}

void WatchBase::onCommitted(const QSet<QString>& tables) {
  if (!stale_ && !reads_.intersects(tables)) return;
  stale_ = true;
  if (scheduled_ || listenerCount() == 0) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { rerun(); }, Qt::QueuedConnection);
}

void WatchBase::rerun() {
  scheduled_ = false;
  if (!stale_ || listenerCount() == 0) return;
  if (refresh()) deliverAll();
}

}  // namespace qirvane
