/*
 * Runs SQL on a connection while tracking which tables each statement reads and writes. Preparing
 * a statement fills its Access set through the authorizer; stepping it reports back to the
 * Connection, which adds the reads to an active capture and gathers the writes in pending_ until
 * SQLite is out of a transaction, then hands them to the commit listener. A rollback empties
 * pending_. Prepared statements are lent out from an LRU cache whose busy flags keep one statement
 * from being used twice at once. Statements hold a plain pointer to their Connection, so it must
 * outlive their use.
 */
#include "core/db/sqlite/sqlite.h"

#include "core/db/sqlite/file_layer.h"

#include <QDateTime>

#include <sqlite3.h>

namespace qirvane::sqlite {

SqliteError::SqliteError(int resultCode, const QString& message)
    : AppError(QStringLiteral("sqlite"), message), rc_(resultCode) {}

// ---------------------------------------------------------------------------
// Authorizer: collects the tables a statement touches while it is prepared. It is
// installed once per connection, because installing or removing an authorizer
// expires every prepared statement.

int connectionAuthorizer(void* data, int action, const char* a1, const char* a2, const char*, const char*) {
  // Access is recorded, never denied: every path returns SQLITE_OK. collecting_ is null outside
  // the two prepare paths, for instance when SQLite recompiles a statement during a step after a
  // schema change, so the set from the first prepare stays as it was.
  auto* conn = static_cast<Connection*>(data);
  Access* into = conn->collecting_;
  if (!into || !a1) return SQLITE_OK;
  // SQLite's own tables are left out. CREATE TABLE, for example, reports an insert into
  // sqlite_master, which must not show up as a written table.
  const bool internal = std::strncmp(a1, "sqlite_", 7) == 0;
  switch (action) {
    case SQLITE_READ:
      if (!internal) into->reads.insert(QString::fromUtf8(a1));
      break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (!internal) into->writes.insert(QString::fromUtf8(a1));
      break;
    default:
      break;
  }
  (void)a2;
  return SQLITE_OK;
}

void connectionRollbackHook(void* data) { static_cast<Connection*>(data)->pending_.clear(); }

// ---------------------------------------------------------------------------

Statement::Statement(Connection* conn, sqlite3_stmt* stmt, Access access, QString sql)
    : conn_(conn), stmt_(stmt), access_(std::move(access)), sql_(std::move(sql)) {}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& o) noexcept
    : conn_(o.conn_), stmt_(o.stmt_), access_(std::move(o.access_)), sql_(std::move(o.sql_)), stepping_(o.stepping_),
      columns_(std::move(o.columns_)) {
  // With a null stmt_ the source's destructor and reset() do nothing, so the handle is finalized
  // once.
  o.stmt_ = nullptr;
  o.conn_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    conn_ = o.conn_;
    stmt_ = o.stmt_;
    access_ = std::move(o.access_);
    sql_ = std::move(o.sql_);
    stepping_ = o.stepping_;
    columns_ = std::move(o.columns_);
    o.stmt_ = nullptr;
    o.conn_ = nullptr;
  }
  return *this;
}

namespace {
// Gets the connection from the statement to read the error text. SQLite also refuses a bind while
// the statement is midway through its rows; reset it first.
void checkBind(sqlite3_stmt* s, int rc, int index) {
  if (rc != SQLITE_OK) {
    throw SqliteError(rc, QStringLiteral("bind %1: %2").arg(index).arg(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(s)))));
  }
}
}  // namespace

Statement& Statement::bind(int index, std::nullptr_t) {
  checkBind(stmt_, sqlite3_bind_null(stmt_, index), index);
  return *this;
}
Statement& Statement::bind(int index, qint64 v) {
  checkBind(stmt_, sqlite3_bind_int64(stmt_, index, v), index);
  return *this;
}
Statement& Statement::bind(int index, double v) {
  checkBind(stmt_, sqlite3_bind_double(stmt_, index, v), index);
  return *this;
}
Statement& Statement::bind(int index, const QString& v) {
  const QByteArray u = v.toUtf8();
  // The bytes are copied by SQLite, as u ends with this call. A null QString binds as empty text
  // here, while the QVariant overload binds it as NULL.
  checkBind(stmt_, sqlite3_bind_text(stmt_, index, u.constData(), int(u.size()), SQLITE_TRANSIENT), index);
  return *this;
}
Statement& Statement::bind(int index, const Utf8& v) {
  // An empty view may have no data: still an empty text, never a null.
  const char* bytes = v.bytes.data() ? v.bytes.data() : "";
  checkBind(stmt_, sqlite3_bind_text(stmt_, index, bytes, int(v.bytes.size()), SQLITE_TRANSIENT), index);
  return *this;
}
Statement& Statement::bind(int index, const QByteArray& v) {
  checkBind(stmt_, sqlite3_bind_blob(stmt_, index, v.constData(), int(v.size()), SQLITE_TRANSIENT), index);
  return *this;
}
Statement& Statement::bind(int index, const QVariant& v) {
  if (v.isNull() || !v.isValid()) return bind(index, nullptr);
  switch (v.typeId()) {
    case QMetaType::Bool:
      return bind(index, v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return bind(index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return bind(index, v.toDouble());
    case QMetaType::QByteArray:
      return bind(index, v.toByteArray());
    case QMetaType::QDateTime: {
      // Stored times are unix seconds, floored (-500 ms is -1 s).
      const QDateTime t = v.toDateTime();
      if (!t.isValid()) return bind(index, nullptr);
      const qint64 ms = t.toMSecsSinceEpoch();
      // Integer division cuts towards zero, so negative times are rounded on their absolute value:
      // -1001 ms gives -((1001 + 999) / 1000) = -2, and -1000 ms gives -(1999 / 1000) = -1.
      return bind(index, qint64(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000)));
    }
    case QMetaType::QString: {
      const QString text = v.toString();
      // A QVariant holding a null QString isn't itself null in Qt 6, so the check at the top lets
      // it through and it is caught here.
      if (text.isNull()) return bind(index, nullptr);
      return bind(index, text);
    }
    default:
      return bind(index, v.toString());
  }
}

bool Statement::step() {
  // Checked only when a run starts. With the transaction gone, SQLite is back in autocommit and a
  // new write would commit by itself.
  if (!stepping_ && conn_->transactionLost()) {
    throw SqliteError(SQLITE_ABORT_ROLLBACK, QStringLiteral("the transaction of this action was rolled back; nothing more of it runs [") +
                                               sql_.left(200) + QLatin1Char(']'));
  }
  if (!stepping_) {
    // Marks the run as begun, so the reads are reported once per run and not once per row.
    stepping_ = true;
    conn_->statementStarted(*this);
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    finishStep();
    return false;
  }
  // Message and code are copied before the reset and the callback, since later calls on the
  // connection can replace them.
  const QString msg = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  const int ext = sqlite3_extended_errcode(sqlite3_db_handle(stmt_));
  stepping_ = false;
  sqlite3_reset(stmt_);
  // Reported as having changed nothing, but still reported, so that the connection can check for
  // pending tables.
  conn_->statementFinished(*this, false);
  throw SqliteError(ext ? ext : rc, msg + QStringLiteral(" [") + sql_.left(200) + QLatin1Char(']'));
}

void Statement::finishStep() {
  stepping_ = false;
  // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE, so a SELECT would see
  // an older statement's number; the test on writes rules that out. An UPDATE that matches no row
  // gives 0 and reports no change.
  const bool changed = !access_.writes.isEmpty() && sqlite3_changes64(sqlite3_db_handle(stmt_)) > 0;
  sqlite3_reset(stmt_);
  conn_->statementFinished(*this, changed);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  if (!stmt_) return;
  if (stepping_) {
    // Left before the end: a write that returned rows has already changed them.
    stepping_ = false;
    const bool changed = !access_.writes.isEmpty() && sqlite3_changes64(sqlite3_db_handle(stmt_)) > 0;
    // Reset comes before the report: outside an explicit transaction, it is what ends the
    // statement's own transaction, and statementFinished() looks at whether one is still open.
    sqlite3_reset(stmt_);
    conn_->statementFinished(*this, changed);
  } else {
    sqlite3_reset(stmt_);
  }
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

// Builds the name map on the first lookup and keeps it for the statement's life. Matching is
// case-sensitive, and a duplicate label overwrites the earlier one: with "id" at 0 and 2 the
// answer is 2.
int Statement::column(const QString& name) const {
  if (!columns_) {
    columns_ = std::make_unique<QHash<QString, int>>();
    const int n = columnCount();
    for (int i = 0; i < n; ++i) columns_->insert(columnName(i), i);
  }
  auto it = columns_->constFind(name);
  if (it == columns_->constEnd()) throw SqliteError(SQLITE_RANGE, QStringLiteral("no column ") + name + QStringLiteral(" in ") + sql_.left(200));
  return *it;
}

bool Statement::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
qint64 Statement::i64(int i) const { return sqlite3_column_int64(stmt_, i); }
double Statement::dbl(int i) const { return sqlite3_column_double(stmt_, i); }
QString Statement::text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  // The pointer is fetched before the length, because reading as text may convert the value. NULL
  // gives a null QString, empty text an empty one that isn't null.
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i)) : QString();
}
std::string_view Statement::utf8(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}
QByteArray Statement::blob(int i) const {
  const void* p = sqlite3_column_blob(stmt_, i);
  // SQLite returns a null pointer for a zero-length blob as well, so both it and NULL come out
  // empty; isNull() tells them apart.
  return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)) : QByteArray();
}
std::optional<QString> Statement::optText(int i) const {
  // The type is checked first, because SQLite leaves it undefined once a read has converted the
  // value.
  if (isNull(i)) return std::nullopt;
  return text(i);
}
std::optional<qint64> Statement::optI64(int i) const {
  if (isNull(i)) return std::nullopt;
  return i64(i);
}

// ---------------------------------------------------------------------------

CachedStatement::CachedStatement(Statement* s, bool* busy, std::unique_ptr<Statement> owned)
    : s_(s), busy_(busy), owned_(std::move(owned)) {}

CachedStatement::CachedStatement(CachedStatement&& o) noexcept : s_(o.s_), busy_(o.busy_), owned_(std::move(o.owned_)) {
  // A null s_ makes the source's destructor return early, so the busy flag is cleared only when
  // the last holder goes.
  o.s_ = nullptr;
  o.busy_ = nullptr;
}

CachedStatement::~CachedStatement() {
  if (!s_) return;
  // Statement::reset() also reports a write left midway, which a bare sqlite3_reset would not.
  // Bindings are cleared separately, as a reset keeps them and the next borrower of the same text
  // would inherit them. The flag is freed last; a private copy has none and is destroyed with
  // owned_.
  s_->reset();
  sqlite3_clear_bindings(s_->handle());
  if (busy_) *busy_ = false;
}

// ---------------------------------------------------------------------------

void startLibrary() {
  // The library keeps allocation counters behind one process-wide lock that every
  // allocation of every connection takes (and this build has no lookaside, so every
  // small value is an allocation): connections working side by side (reads, a
  // checkpoint on a worker beside the UI's writes) then queue on it. Nothing reads
  // those counters, so they are turned off before the library first starts.
  static const bool started = [] {
    // SQLite accepts this setting only while it isn't initialized, so the order of these two calls
    // matters. The static initializer runs once, even with several threads arriving together.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_initialize() == SQLITE_OK;
  }();
  (void)started;
}

Connection::~Connection() { close(); }

// Call it straight after the failing call: with an open connection, both code and text come from
// its latest error, and rc is used only without one.
void Connection::fail(int rc, const QString& what) const {
  const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
  throw SqliteError(db_ ? sqlite3_extended_errcode(db_) : rc, what + QStringLiteral(": ") + msg);
}

void Connection::open(const QString& path, const OpenOptions& options) {
  startLibrary();
  // Opening again first drops the old handle with its cached statements and pending tables.
  close();
  const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, fileLayerVfs(options.pacedFileWrites, options.mapResidentBytes));
  if (rc != SQLITE_OK) {
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    // A failed open may still return a handle, needed for the message and then to be closed.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(rc, QStringLiteral("open ") + path + QStringLiteral(": ") + msg);
  }
  path_ = path;
  // At least 1: with a capacity of 0, the eviction loop in prepare() would run on an empty list
  // and step before its start.
  capacity_ = std::max(1, options.cacheCapacity);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, options.busyTimeoutMs);
  // Installed before the first statement, so every statement gets its access set. SQLite keeps the
  // raw this pointer, which holds because a Connection can be neither copied nor moved.
  sqlite3_set_authorizer(db_, &connectionAuthorizer, this);
  sqlite3_rollback_hook(db_, &connectionRollbackHook, this);
  try {
    // Switching to WAL writes to the database file, so a read-only connection leaves the mode as
    // it finds it.
    if (options.wal && !options.readOnly) exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(options.synchronousFull ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
    // No journal_size_limit: SQLite would cut the log's file inside the commit that
    // starts the log again, holding the write lock for the whole cut. The long jobs cut
    // it in steps instead (longjob::cutLogBack).
    if (options.pageCacheKiB > 0) exec(QStringLiteral("PRAGMA cache_size=-%1").arg(options.pageCacheKiB));
    // 0 is passed on and turns the map off; a negative value leaves SQLite's default in place.
    if (options.mmapBytes >= 0) exec(QStringLiteral("PRAGMA mmap_size=%1").arg(options.mmapBytes));
    // Statement journals and sort spills stay in memory: on a file, every upsert with a
    // trigger inside a long transaction copied its pages to a temporary file first (a
    // new device's first sync wrote 13 GB for a 120 MB database).
    exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
  } catch (...) {
    close();
    throw;
  }
}

// Release every CachedStatement first: clearing the cache frees the statement and the busy flag it
// points to. The index goes before the list because it holds iterators into it, and the list
// before the handle so that its statements are finalized on an open connection. sqlite3_close_v2
// delays the real close while other statements remain.
void Connection::close() {
  if (!db_) return;
  index_.clear();
  cache_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // SQLite doesn't call the rollback hook when closing rolls a transaction back, so the names are
  // dropped here.
  pending_.clear();
}

Statement Connection::prepareUncached(const QString& sqlText) {
  if (!db_) throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is closed"));
  const QByteArray u = sqlText.toUtf8();
  Access access;
  // The previous target is saved and put back, which lets prepares nest. It is restored before the
  // error check, so a throw can't leave collecting_ pointing at the local set.
  Access* prev = collecting_;
  collecting_ = &access;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  collecting_ = prev;
  if (rc != SQLITE_OK) fail(rc, QStringLiteral("prepare [") + sqlText.left(200) + QLatin1Char(']'));
  // Blank text or a lone comment compiles without error but yields no statement.
  if (!stmt) throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
  return Statement(this, stmt, std::move(access), sqlText);
}

// Looks the statement up by its exact text, so a difference in spacing or case makes a separate
// entry. A hit moves to the front and is marked busy until the CachedStatement is destroyed.
CachedStatement Connection::prepare(const QString& sqlText) {
  auto it = index_.find(sqlText);
  if (it != index_.end()) {
    auto entry = *it;
    if (entry->busy) {
      // The same text is already stepping further up the stack: use a private copy.
      auto own = std::make_unique<Statement>(prepareUncached(sqlText));
      Statement* raw = own.get();
      return CachedStatement(raw, nullptr, std::move(own));
    }
    // Splicing relinks the list node without moving it, so the iterator in index_ and the
    // addresses of stmt and busy stay valid.
    cache_.splice(cache_.begin(), cache_, entry);
    entry->busy = true;
    return CachedStatement(entry->stmt.get(), &entry->busy, nullptr);
  }
  // Prepared before anything is evicted, so a statement that fails to compile costs no cache
  // entry.
  auto stmt = std::make_unique<Statement>(prepareUncached(sqlText));
  // Evict the least recently used statements that are not in use.
  while (int(cache_.size()) >= capacity_) {
    // Walks from the oldest entry towards the front, past busy ones. With capacity 2 and both
    // entries busy, it stops at the front, breaks, and the cache grows to 3; a later miss trims it
    // once entries are free.
    auto victim = std::prev(cache_.end());
    while (victim->busy && victim != cache_.begin()) --victim;
    if (victim->busy) break;
    // The index entry goes first, while victim->sql still exists.
    index_.remove(victim->sql);
    cache_.erase(victim);
  }
  cache_.push_front(CacheEntry{sqlText, std::move(stmt), true});
  index_.insert(sqlText, cache_.begin());
  return CachedStatement(cache_.front().stmt.get(), &cache_.front().busy, nullptr);
}

void Connection::exec(const QString& sqlText) {
  if (!db_) throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database is closed"));
  const QByteArray u = sqlText.toUtf8();
  const char* p = u.constData();
  const char* end = p + u.size();
  // Each statement is compiled only after the one before it has run, so a script can create a
  // table and then use it. No transaction is added around them: if a later one fails, what earlier
  // ones committed stays.
  while (p < end) {
    Access access;
    Access* prev = collecting_;
    collecting_ = &access;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, p, int(end - p), &raw, &tail);
    collecting_ = prev;
    if (rc != SQLITE_OK) fail(rc, QStringLiteral("prepare [") + QString::fromUtf8(p, int(std::min<qint64>(200, end - p))) + QLatin1Char(']'));
    // Keeps just this statement's text, so that an error from running it quotes that part and not
    // the whole script.
    const QString one = QString::fromUtf8(p, int(tail - p));
    p = tail;
    if (!raw) continue;  // blanks or a comment
    Statement s(this, raw, std::move(access), one);
    s.run();
  }
}

// Counts the last INSERT, UPDATE or DELETE on the connection, so after another kind of statement
// it still gives the older number. Rows changed by triggers aren't included.
qint64 Connection::changes() const { return sqlite3_changes64(db_); }
qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
bool Connection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }
// Autocommit comes back on when a transaction ends, so finding it on while a unit is open means
// SQLite ended the transaction underneath it.
bool Connection::transactionLost() const { return openUnits_ > 0 && db_ && sqlite3_get_autocommit(db_); }

void Connection::statementStarted(const Statement& s) {
  // Runs at a statement's first step, not when it is prepared, so statements reused from the cache
  // are captured too.
  if (capture_) capture_->unite(s.access().reads);
}

// Fires the listener when no transaction is open any more. After BEGIN, an update of a, an update
// of b and COMMIT, it runs once with both names, set off by COMMIT, which changes no rows itself.
// Outside a transaction, each changing statement fires it on finishing.
void Connection::statementFinished(const Statement& s, bool changedRows) {
  if (changedRows) pending_.unite(s.access().writes);
  if (!pending_.isEmpty() && sqlite3_get_autocommit(db_)) {
    TableSet done;
    // Emptied before the call, because the listener may run statements that come back through here
    // and would otherwise report the same tables again.
    done.swap(pending_);
    if (onCommit_) onCommit_(done);
  }
}

// Captures nest like a stack and must end in reverse order. An inner one replaces the outer, which
// doesn't receive its reads; a null set pauses capturing.
Connection::ReadCapture::ReadCapture(Connection& c, TableSet* into) : c_(c), prev_(c.capture_) { c.capture_ = into; }
Connection::ReadCapture::~ReadCapture() { c_.capture_ = prev_; }

}  // namespace qirvane::sqlite
