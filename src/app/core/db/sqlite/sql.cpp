/*
 * Opens SQLite connections, compiles and runs statements on them, and turns failed calls into
 * Error exceptions. Text goes in and out as UTF-8. A Statement borrows the connection's handle,
 * takes values through bind(), and yields rows through step(); the column readers look at the row
 * that step() last produced. Handles have one owner, and a move leaves the source empty.
 */
#include "core/db/sqlite/sql.h"

#include <sqlite3.h>

#include "core/util/time_util.h"

namespace qirvane::sql {

namespace {
// Reads the connection's latest error, so it has to run before another call on that connection
// replaces the message.
[[noreturn]] void failWith(sqlite3* db, int rc, const QString& what) {
  const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  throw Error(rc, what.isEmpty() ? detail : what + QStringLiteral(": ") + detail);
}
}  // namespace

QString describe(const Value& v) {
  struct V {
    QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
    QString operator()(qint64 i) const { return QString::number(i); }
    // 17 significant digits keep every double distinct: 0.1 prints as 0.10000000000000001.
    QString operator()(double d) const { return QString::number(d, 'g', 17); }
    QString operator()(const QString& s) const { return QLatin1Char('\'') + s + QLatin1Char('\''); }
    QString operator()(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    QString operator()(const QDateTime& t) const { return QString::number(toUnixSeconds(t)); }
    QString operator()(const Expression& e) const { return e.sql; }
  };
  return std::visit(V{}, v);
}

Database::Database(const QString& path) {
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    // SQLite can hand back a handle even when opening fails. The destructor doesn't run after a
    // throwing constructor, so the handle is closed here, once its message is copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(rc, QStringLiteral("open ") + path + QStringLiteral(": ") + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

Database::Database(Database&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }

Database& Database::operator=(Database&& o) noexcept {
  if (this != &o) {
    if (db_) sqlite3_close_v2(db_);
    db_ = o.db_;
    o.db_ = nullptr;
  }
  return *this;
}

void Database::exec(const QString& sql) {
  char* err = nullptr;
  // Stops at the first failing statement; what earlier ones committed stays. SQLite allocates err,
  // so it is copied and then freed before the throw.
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    throw Error(rc, msg);
  }
}

Statement Database::prepare(const QString& sql) { return Statement(db_, sql); }

void Database::run(const QString& sql, const std::vector<Value>& args) {
  Statement st(db_, sql);
  st.bindAll(args);
  // Result rows are dropped, but the statement must still be stepped until it is done to take full
  // effect.
  while (st.step()) {
  }
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
  const QByteArray utf8 = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st_, nullptr);
  // A failed prepare leaves st_ null, so throwing from the constructor leaks no statement.
  if (rc != SQLITE_OK) failWith(db_, rc, QString());
  const int n = sqlite3_column_count(st_);
  names_.reserve(n);
  for (int i = 0; i < n; ++i) names_.append(QString::fromUtf8(sqlite3_column_name(st_, i)));
}

Statement::~Statement() {
  if (st_) sqlite3_finalize(st_);
}

Statement::Statement(Statement&& o) noexcept : db_(o.db_), st_(o.st_), names_(std::move(o.names_)) { o.st_ = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (st_) sqlite3_finalize(st_);
    db_ = o.db_;
    st_ = o.st_;
    names_ = std::move(o.names_);
    o.st_ = nullptr;
  }
  return *this;
}

void Statement::bind(int index, const Value& v) {
  int rc = SQLITE_OK;
  // The case numbers are positions in Value's type list, so reordering that list means renumbering
  // here.
  switch (v.index()) {
    case 0: rc = sqlite3_bind_null(st_, index); break;
    case 1: rc = sqlite3_bind_int64(st_, index, std::get<qint64>(v)); break;
    case 2: rc = sqlite3_bind_double(st_, index, std::get<double>(v)); break;
    case 3: {
      const QByteArray utf8 = std::get<QString>(v).toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 dies at the end of this block.
      rc = sqlite3_bind_text(st_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
      break;
    }
    case 4: rc = sqlite3_bind_int64(st_, index, std::get<bool>(v) ? 1 : 0); break;
    case 5: rc = sqlite3_bind_int64(st_, index, toUnixSeconds(std::get<QDateTime>(v))); break;
    default: throw Error(SQLITE_MISUSE, QStringLiteral("an SQL expression cannot be bound as a value"));
  }
  if (rc != SQLITE_OK) failWith(db_, rc, QStringLiteral("bind"));
}

void Statement::bindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(int(i) + 1, values[i]);
}

bool Statement::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  failWith(db_, rc, QString());
}

// step() doesn't reset a finished statement, so call this before binding again. sqlite3_reset
// keeps the old bindings; clearing them turns parameters left unbound into NULL.
void Statement::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

int Statement::columnIndex(QStringView name) const {
  // Case-sensitive; with duplicate labels the first position wins.
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return i;
  return -1;
}

bool Statement::isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
qint64 Statement::int64(int i) const { return sqlite3_column_int64(st_, i); }
double Statement::real(int i) const { return sqlite3_column_double(st_, i); }

QString Statement::text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
  // The length is asked for after the text, since fetching the text may convert the value. NULL
  // gives a null pointer and length 0, hence a null QString.
  return QString::fromUtf8(p, sqlite3_column_bytes(st_, i));
}

Value Statement::value(int i) const {
  // Booleans and date-times come back as qint64, the form they were bound in. Blobs fall to the
  // default and are read as text.
  switch (sqlite3_column_type(st_, i)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return int64(i);
    case SQLITE_FLOAT: return real(i);
    default: return text(i);
  }
}

}  // namespace qirvane::sql
