#pragma once
// Watched reads: a query that re-runs after every commit that changed one of the
// tables it read. The tables come from the statements themselves (the connection's
// authorizer), never from a hand-written list.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qirvane {

class AppDb;
class ChangeBus;

// The listeners of a watched value. Each is given each value once (a per-listener
// value generation), however many turns ask for a delivery; a listener with a
// context object ends when that object is destroyed.
class WatchListeners {
 public:
  // owner: the watch; the context's destruction is heard only while it lives.
  int add(QObject* owner, QObject* context, std::function<void()> deliver, quint64 generation);
  void remove(int id);
  int count() const;
  void clear() { listeners_.clear(); }
  // Tells every listener not yet given this generation.
  void deliver(quint64 generation);

 private:
  struct Listener {
    int id;
    QPointer<QObject> context;
    bool hasContext;
    std::function<void()> deliver;
    quint64 seen;  // the value generation this listener was last given
  };
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

// What every watched read shares: its link to the database (ended when the file
// closes or the database goes away), its listeners, the tables its last run read and
// the last run's error.
class WatchCore : public QObject {
  Q_OBJECT
 public:
  ~WatchCore() override;

  // Stops one listener; the id comes from listen().
  void unlisten(int id);
  int listenerCount() const;
  // The tables the last run read.
  const QSet<QString>& readTables() const { return reads_; }
  // Set when the last run failed (the previous value stays delivered).
  const QString& lastError() const { return error_; }
  // True once the database closed (or went away): the query never runs again, the
  // listeners are dropped and new ones hear nothing.
  bool hasEnded() const { return ended_; }

 protected:
  explicit WatchCore(AppDb& db);
  int addListener(QObject* context, std::function<void()> deliver);
  bool hasValue() const { return hasValue_; }
  // A commit changed these tables.
  virtual void onCommitted(const QSet<QString>& tables) = 0;
  // Ends the watch when its database is gone without announcing it; true when ended.
  bool checkEnded();
  // A failed run: the tables it read so far stay known, so that a later commit
  // retries the read; the previous value stays delivered.
  void recordFailure(const QSet<QString>& readSoFar, const QString& error, const QString& what);
  void end();

  // The database is reached only while its bus lives and has not announced closing.
  AppDb* db_;
  QPointer<ChangeBus> bus_;
  WatchListeners listeners_;
  QSet<QString> reads_;
  QString error_;
  quint64 generation_ = 0;  // bumped whenever the value changes
  bool hasValue_ = false;
  bool stale_ = true;
  bool ended_ = false;
};

class WatchBase : public WatchCore {
  Q_OBJECT
 public:
  ~WatchBase() override;

 protected:
  explicit WatchBase(AppDb& db);
  // Runs the query now (capturing the tables it reads); true when the value changed.
  bool refresh();
  // A read outside the delivery turn (value(), a new listener): when it finds a new
  // value, the listeners already there still hear of it, in a later turn.
  void refreshOutOfTurn();
  void deliverAll();
  bool isStale() const { return stale_; }
  virtual bool runQuery() = 0;  // stores the new value, true when it differs

 private:
  void onCommitted(const QSet<QString>& tables) override;
  void rerun();
  void scheduleRerun();

  bool scheduled_ = false;
};

// Delivery is queued and coalesced: after a commit the query re-runs at most once per
// turn of the event loop, never inside the writer's call stack, and only while
// someone listens. An unchanged result is not delivered again.
template <typename T>
class Watch : public WatchBase {
 public:
  Watch(AppDb& db, std::function<T()> query) : WatchBase(db), query_(std::move(query)) {}

  // Delivers the current value at once, then every new one. The listener ends when
  // the context object is destroyed or unlisten() is called.
  int listen(QObject* context, std::function<void(const T&)> fn) {
    if (hasEnded()) return 0;
    if (isStale()) refreshOutOfTurn();
    auto shared = std::make_shared<std::function<void(const T&)>>(std::move(fn));
    const int id = addListener(context, [this, shared] {
      if (value_) (*shared)(*value_);
    });
    if (value_) (*shared)(*value_);
    return id;
  }

  // The current value (runs the query when a commit changed its tables since). Once
  // the database has closed, the last value read, if any.
  const T& value() {
    if (isStale() || !value_) refreshOutOfTurn();
    if (!value_) throw std::runtime_error(hasEnded() ? std::string("the database is closed") : lastError().toStdString());
    return *value_;
  }

 protected:
  bool runQuery() override {
    T next = query_();
    if constexpr (std::equality_comparable<T>) {
      if (value_ && *value_ == next) return false;
    }
    value_ = std::move(next);
    return true;
  }

 private:
  std::function<T()> query_;
  std::optional<T> value_;
};

}  // namespace qirvane
