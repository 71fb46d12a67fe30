#pragma once
// A thin RAII layer over the SQLite C API: connections, prepared statements with a
// bounded cache, and per-statement access sets (the tables a statement reads and
// writes) collected by one authorizer installed when the connection opens.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string_view>

#include "core/util/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qirvane::sqlite {

using TableSet = QSet<QString>;

// A failed SQLite call. code() is "sqlite"; resultCode() the extended result code.
class SqliteError : public AppError {
 public:
  SqliteError(int resultCode, const QString& message);
  int resultCode() const noexcept { return rc_; }

 private:
  int rc_;
};

// The tables one statement reads and may write, as reported while it was prepared.
struct Access {
  TableSet reads;
  TableSet writes;
};

class Connection;

// Text already encoded as UTF-8, bound as text (a QByteArray binds as a blob). The
// bytes are copied when bound.
struct Utf8 {
  QByteArrayView bytes;
};

class Statement {
 public:
  Statement() = default;
  Statement(Connection* conn, sqlite3_stmt* stmt, Access access, QString sql);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1.
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, qint64 v);
  Statement& bind(int index, int v) { return bind(index, qint64(v)); }
  Statement& bind(int index, bool v) { return bind(index, qint64(v ? 1 : 0)); }
  Statement& bind(int index, double v);
  Statement& bind(int index, const QString& v);
  Statement& bind(int index, const char* v) { return bind(index, QString::fromUtf8(v)); }
  Statement& bind(int index, const QByteArray& v);  // blob
  Statement& bind(int index, const Utf8& v);
  Statement& bind(int index, const QVariant& v);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& v) {
    return v ? bind(index, *v) : bind(index, nullptr);
  }
  // Binds the values to parameters 1..n in order.
  template <typename... A>
  Statement& bindAll(const A&... values) {
    int i = 0;
    (bind(++i, values), ...);
    return *this;
  }

  // Steps once: true when a row is ready. When stepping ends (done or error) the
  // statement is reset at once, so a finished read never pins the WAL.
  bool step();
  // Steps to the end, for statements that return no rows.
  void run();
  void reset();

  int columnCount() const;
  QString columnName(int i) const;
  // Position of a result column by name; throws when there is none.
  int column(const QString& name) const;

  bool isNull(int i) const;
  qint64 i64(int i) const;
  double dbl(int i) const;
  QString text(int i) const;
  // The column's text as UTF-8 bytes without a copy, good until the next step or reset
  // (empty for NULL): for reads that look at many rows and keep few.
  std::string_view utf8(int i) const;
  QByteArray blob(int i) const;
  std::optional<QString> optText(int i) const;
  std::optional<qint64> optI64(int i) const;
  bool isNull(const QString& name) const { return isNull(column(name)); }
  qint64 i64(const QString& name) const { return i64(column(name)); }
  double dbl(const QString& name) const { return dbl(column(name)); }
  QString text(const QString& name) const { return text(column(name)); }
  std::optional<QString> optText(const QString& name) const { return optText(column(name)); }
  std::optional<qint64> optI64(const QString& name) const { return optI64(column(name)); }

  const Access& access() const { return access_; }
  const QString& sql() const { return sql_; }
  bool valid() const { return stmt_ != nullptr; }
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  void finishStep();
  Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Access access_;
  QString sql_;
  bool stepping_ = false;
  mutable std::unique_ptr<QHash<QString, int>> columns_;
};

// A statement borrowed from the connection's cache; reset and unbound when released.
class CachedStatement {
 public:
  CachedStatement(Statement* s, bool* busy, std::unique_ptr<Statement> owned);
  ~CachedStatement();
  CachedStatement(CachedStatement&& o) noexcept;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  CachedStatement& operator=(CachedStatement&&) = delete;
  Statement* operator->() const { return s_; }
  Statement& operator*() const { return *s_; }

 private:
  Statement* s_;
  bool* busy_;
  std::unique_ptr<Statement> owned_;  // set when the cached copy was in use
};

// Starts the library for this process, once, with its allocation counters off. Every
// SQLite call of the app goes after it: a call that starts the library first (even
// sqlite3_mprintf does) leaves the counters on for good.
void startLibrary();

struct OpenOptions {
  bool readOnly = false;
  bool wal = true;
  bool synchronousFull = true;
  int busyTimeoutMs = 10000;
  int cacheCapacity = 64;  // prepared statements kept
  // SQLite's page cache, in KiB (its default is 2,000 KiB), and the part of the file
  // read through a memory map (0: none). A read of a whole business touches tens of
  // megabytes of pages.
  int pageCacheKiB = 32 * 1024;
  qint64 mmapBytes = 256ll * 1024 * 1024;
  // A long run of writes to the database file is synced every 8 MB (file_layer.h): for a
  // connection whose checkpoints copy long logs beside the user's commits.
  bool pacedFileWrites = false;
  // At most this much of the file read through the map stays in the process
  // (file_layer.h; 0: all of it, until the map goes): for a connection that reads most of
  // the file in one job.
  qint64 mapResidentBytes = 0;
};

// One SQLite connection, used by one thread at a time.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens (creating when missing) the file and applies the options. Throws SqliteError.
  void open(const QString& path, const OpenOptions& options = {});
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const QString& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // A new statement outside the cache (one statement; trailing text is an error).
  Statement prepareUncached(const QString& sql);
  // A statement from the bounded LRU cache; prepared on first use.
  CachedStatement prepare(const QString& sql);
  // Runs every statement of the text, one after the other (no parameters).
  void exec(const QString& sqlText);
  // Runs one statement with the given parameters; returns the number of changed rows.
  template <typename... A>
  qint64 run(const QString& sqlText, const A&... values) {
    auto s = prepare(sqlText);
    s->bindAll(values...);
    s->run();
    return changes();
  }

  qint64 changes() const;
  qint64 lastInsertRowId() const;
  bool inTransaction() const;

  // Units of work (core/db/transaction.h) open on this connection. While one is open
  // the connection must stay inside its transaction: once SQLite has rolled the whole
  // transaction back on its own (an INSERT OR ROLLBACK conflict, a full disk, an I/O
  // error), every later statement fails until the outermost unit has ended, so that
  // nothing of the action commits on its own.
  int openUnits() const { return openUnits_; }
  void unitOpened() { ++openUnits_; }
  void unitClosed() { --openUnits_; }
  // True when a unit is open but SQLite has already ended its transaction.
  bool transactionLost() const;
  int cachedStatementCount() const { return int(cache_.size()); }

  // Change tracking. Tables written by statements that changed rows pile up until the
  // transaction ends; after a commit onCommit receives them once, a rollback drops them.
  void setCommitListener(std::function<void(const TableSet&)> listener) { onCommit_ = std::move(listener); }
  const TableSet& pendingWrites() const { return pending_; }
  void setPendingWrites(TableSet tables) { pending_ = std::move(tables); }

  // While a capture is active, every statement stepped adds its read tables to it.
  class ReadCapture {
   public:
    ReadCapture(Connection& c, TableSet* into);
    ~ReadCapture();
    ReadCapture(const ReadCapture&) = delete;
    ReadCapture& operator=(const ReadCapture&) = delete;

   private:
    Connection& c_;
    TableSet* prev_;
  };

 private:
  friend class Statement;
  friend int connectionAuthorizer(void*, int, const char*, const char*, const char*, const char*);
  friend void connectionRollbackHook(void*);
  void statementStarted(const Statement& s);
  void statementFinished(const Statement& s, bool changedRows);
  [[noreturn]] void fail(int rc, const QString& what) const;

  struct CacheEntry {
    QString sql;
    std::unique_ptr<Statement> stmt;
    bool busy = false;
  };
  sqlite3* db_ = nullptr;
  QString path_;
  int capacity_ = 64;
  std::list<CacheEntry> cache_;  // most recently used first
  QHash<QString, std::list<CacheEntry>::iterator> index_;
  Access* collecting_ = nullptr;
  TableSet* capture_ = nullptr;
  int openUnits_ = 0;
  TableSet pending_;
  std::function<void(const TableSet&)> onCommit_;
};

}  // namespace qirvane::sqlite
