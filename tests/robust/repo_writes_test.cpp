// Every public write of every repository, run the way a screen runs it: the caller reads,
// the world moves, the write is made. Each row (repo_writes_*.cpp) names one write and
// readies it (the rows it acts on made first, the caller's read taken); the cases are not
// typed by hand: a run on a live world finds which rows the write acts on (those it
// recorded in the history, or queued, that were there before) and hangs on (the parents
// the write layer names for the rows it added or edited), then each of those rows goes
// the three ways (trashed as a pull writes it, removed for good, changed by another
// device) before the same write is made again, each case rolled back after it.
//   - gone: nothing is written, nothing is queued, and the write refuses (RowGone, an
//     answer that says it was not written, or the program's own words for the row gone),
//     never reporting success. A delete of a row already gone leaves it as it went.
//   - changed: the write is made on the row as it stands; a row it only hangs on keeps
//     what the other device wrote.
// Beside the table, a check reads the repositories' headers and fails on a public write
// that no row runs and no list below names.
#include "robust/repo_writes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/db/query.h"
#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/repos/row_parents.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::RepoWritesTest;
using test::Readied;
using test::WriteRow;
using ReadRow = RepoWritesTest::ReadRow;

// Every row, from every area's list.
std::vector<WriteRow> allRows() {
  std::vector<WriteRow> out;
  for (const auto list : {test::ledgerWriteRows(), test::moneyWriteRows(), test::stockWriteRows(), test::supplierWriteRows(), test::engageWriteRows(), test::accountWriteRows()}) out.insert(out.end(), list.begin(), list.end());
  return out;
}


// How a row the write acts on moves between the caller's read and the write.
enum class BasisMove { trashed, removed, changed };
const BasisMove kBasisMoves[] = {BasisMove::trashed, BasisMove::removed, BasisMove::changed};
const char* basisMoveName(BasisMove m) {
  switch (m) {
    case BasisMove::trashed: return "trashed meanwhile";
    case BasisMove::removed: return "removed for good meanwhile";
    case BasisMove::changed: return "changed elsewhere meanwhile";
  }
  return "";
}

// A row of the world: its table and id.
struct BasisRow {
  const schema::TableDef* table;
  QString id;
  bool operator<(const BasisRow& o) const { return std::tie(table, id) < std::tie(o.table, o.id); }
};

// What the write did to a row it acts on: edited it (or added under it), deleted it,
// brought it back from the trash, or hung a row it added on it. The stronger one is kept.
enum class Role { edited, deleted, restored, parent };
const char* roleName(Role r) {
  switch (r) {
    case Role::edited: return "written on";
    case Role::deleted: return "deleted";
    case Role::restored: return "restored";
    case Role::parent: return "hung on";
  }
  return "";
}

// The rows whose kept stock a stock movement moves: its column and their table.
const std::pair<const char*, const char*> kStockMovementOwners[] = {{"product_id", "products"}, {"variant_id", "product_variants"}};

// Rolls back whatever a case wrote, so the next case meets the same world.
struct BasisCaseOver {};

// The column another device changes: the first text a person reads of the row.
const schema::ColumnDef* columnChangedElsewhere(const schema::TableDef& t) {
  for (const char* name : {"name", "title", "label", "note", "notes", "body", "description", "phone", "address"})
    if (const schema::ColumnDef* c = t.column(name); c && c->kind == schema::Kind::Text) return c;
  return nullptr;
}

// The figures the program keeps on a row of a table whose cached figures move under the
// rights of the actions that move them (a wallet's balance, a product's stock), with the
// stamps such a move sets: the write layer lets a change of these alone through as the
// program's own step.
bool isKeptFigure(std::string_view column) {
  return column == "balance_paisa" || column == "stock_cached" || column == "updated_at" || column == "server_updated_at";
}
bool keepsFigures(const schema::TableDef& t) {
  const TableRule* rule = writeRuleOf(QString::fromLatin1(t.sqlName));
  return rule && rule->derived == TableWrite::CacheOnly;
}

class WriteRun {
 public:
  explicit WriteRun(AppDb& db) : db_(db) {}

  template <typename... A>
  qint64 count(const QString& sql, const A&... args) {
    return query::scalar<qint64>(db_.connection(), sql, args...);
  }
  qint64 queued() { return count(u"SELECT COUNT(*) FROM outbox"_s) + count(u"SELECT COUNT(*) FROM edit_logs"_s); }
  QString textOf(const BasisRow& r, const schema::ColumnDef& c) {
    return query::scalar<QString>(db_.connection(), u"SELECT COALESCE(%1, '') FROM %2 WHERE id = ?"_s.arg(
                                                         QString::fromLatin1(c.sqlName), QString::fromLatin1(r.table->sqlName)),
                                  r.id);
  }
  // Each row of a table that keeps figures, as text without its kept figures.
  std::map<QString, QString> withoutKeptFigures(const schema::TableDef& t) {
    QStringList columns;
    for (const schema::ColumnDef& c : t.columns)
      if (!isKeptFigure(c.sqlName)) columns << u"quote(%1)"_s.arg(QString::fromLatin1(c.sqlName));
    std::map<QString, QString> out;
    const auto rows = query::queryMapped<std::pair<QString, QString>>(
        db_.connection(), u"SELECT id, %1 FROM %2"_s.arg(columns.join(u" || '|' || "_s), QString::fromLatin1(t.sqlName)),
        [](const sqlite::Statement& s) { return std::pair{s.text(0), s.text(1)}; });
    for (const auto& [id, text] : rows) out[id] = text;
    return out;
  }
  // Every row of the tables, as text: what "nothing written" compares.
  QString contents(const std::set<const schema::TableDef*>& tables) {
    QString out;
    for (const schema::TableDef* t : tables) {
      const QString sql = u"SELECT * FROM %1 ORDER BY id"_s.arg(QString::fromLatin1(t->sqlName));
      auto st = db_.connection().prepare(sql);
      while (st->step()) {
        for (int i = 0; i < st->columnCount(); ++i) out += st->text(i) + u'|';
        out += u'\n';
      }
    }
    return out;
  }
  // The outcome of one write: "" when it says it was made, else how it refused.
  static QString outcome(const Readied& write) {
    try {
      return write() ? QString() : u"refused by its answer"_s;
    } catch (const RowGone&) {
      return u"row gone"_s;
    } catch (const ChangedMeanwhile&) {
      return u"changed meanwhile"_s;
    } catch (const AppError& e) {
      // A refusal in the program's own words for the row gone ("This account no longer
      // exists") is shown as it is; one with neither a code nor words is not a refusal.
      if (e.code().isEmpty() && !e.message().isEmpty()) return u"refused in its own words"_s;
      return u"untyped refusal: "_s + e.code() + u' ' + e.message();
    } catch (const std::exception& e) {
      return u"failure: "_s + QString::fromUtf8(e.what());
    }
  }
  template <typename F>
  void inCase(F&& body) {
    try {
      db_.transaction([&] {
        body();
        throw BasisCaseOver{};
      });
    } catch (const BasisCaseOver&) {
    }
  }
  // The rows the write queued that were there before it, and the parents the write layer
  // names for the rows it added or edited (a delete hangs on nothing but its row), each
  // with what the write did to it.
  std::map<BasisRow, Role> basisOf(const Readied& write, std::set<const schema::TableDef*>& touched) {
    std::map<BasisRow, bool> present;  // each row there, and whether it is live
    for (const schema::TableDef* t : schema::tables()) {
      if (!t->synced || !t->column("id") || !t->column("deleted_at")) continue;
      const auto rows = query::queryMapped<std::pair<QString, bool>>(
          db_.connection(), u"SELECT id, deleted_at IS NULL FROM "_s + QString::fromLatin1(t->sqlName),
          [](const sqlite::Statement& s) { return std::pair{s.text(0), s.i64(1) != 0}; });
      for (const auto& [id, live] : rows) present[{t, id}] = live;
    }
    std::map<const schema::TableDef*, std::map<QString, QString>> figuresBefore;
    for (const schema::TableDef* t : schema::tables())
      if (t->synced && t->column("id") && keepsFigures(*t)) figuresBefore[t] = withoutKeptFigures(*t);
    const qint64 last = count(u"SELECT COALESCE(MAX(rowid), 0) FROM outbox"_s);
    const qint64 lastLog = count(u"SELECT COALESCE(MAX(rowid), 0) FROM edit_logs"_s);
    const QString how = outcome(write);
    EXPECT_EQ(how.toStdString(), "") << "on a live world the write is made";
    std::map<BasisRow, Role> basis;
    const auto note = [&](const BasisRow& r, Role role) {
      auto [it, added] = basis.emplace(r, role);
      if (!added && role < it->second) it->second = role;
    };
    // The rows the write acted on are those it recorded in the history; the rows the program
    // keeps beside them (legs, kept balances) are its own steps. A write that records no
    // history acts on the rows it queued, but for a row of which it moved only the figures
    // the program keeps (a wallet's balance after a leg goes): that too is its own step.
    const auto since = [&](const QString& sql, qint64 after) {
      return query::queryMapped<std::pair<QString, QString>>(
          db_.connection(), sql, [](const sqlite::Statement& s) { return std::pair{s.text(0), s.text(1)}; }, after);
    };
    auto written = since(u"SELECT table_name, row_id FROM edit_logs WHERE rowid > ?"_s, lastLog);
    const auto queuedRows = since(u"SELECT table_name, row_id FROM outbox WHERE rowid > ?"_s, last);
    EXPECT_FALSE(queuedRows.empty()) << "on a live world the write queues its rows";
    for (const auto& [table, id] : queuedRows) {
      if (const schema::TableDef* t = schema::findTable(table.toLatin1().constData())) touched.insert(t);
    }
    // Beside them, the rows it added: they hang on their parents as much as a logged row.
    const bool recordsHistory = !written.empty();
    const auto figuresOnly = [&](const schema::TableDef* t, const QString& id) {
      const auto before = figuresBefore.find(t);
      if (before == figuresBefore.end() || !before->second.contains(id)) return false;
      const auto now = withoutKeptFigures(*t);
      const auto after = now.find(id);
      return after != now.end() && after->second == before->second.at(id);
    };
    for (const auto& [table, id] : queuedRows) {
      const schema::TableDef* t = schema::findTable(table.toLatin1().constData());
      const bool added = t && !present.contains({t, id});
      if (added || (!recordsHistory && !figuresOnly(t, id))) written.append({table, id});
    }
    for (const auto& [table, id] : written) {
      const schema::TableDef* t = schema::findTable(table.toLatin1().constData());
      if (!t || !t->column("deleted_at")) continue;
      touched.insert(t);
      const bool liveNow = count(u"SELECT COUNT(*) FROM %1 WHERE id = ? AND deleted_at IS NULL"_s.arg(table), id) > 0;
      const auto before = present.find({t, id});
      if (before != present.end()) {
        const Role role = before->second && !liveNow ? Role::deleted : !before->second && liveNow ? Role::restored : Role::edited;
        note({t, id}, role);
        // A delete hangs on nothing but its row, and a restore on its row being there: the
        // write layer checks no parent of either (a line comes back under a person in the
        // trash, to be shown again with him).
        if (role == Role::deleted || role == Role::restored) continue;
      }
      for (const RowParent& p : parentsOf(*t)) {
        const QString parent = query::scalar<QString>(
            db_.connection(), u"SELECT COALESCE(%1, '') FROM %2 WHERE id = ?"_s.arg(QString::fromLatin1(p.column), table), id);
        if (present.contains({p.parent, parent})) note({p.parent, parent}, Role::parent);
      }
      // A stock movement the write adds moves the kept stock of its product and variant, so
      // it hangs on them, though the write layer names them no parents (a sale line may
      // still name a product in the trash): the writes that move stock check them.
      if (before == present.end() && std::string_view(t->sqlName) == "stock_movements")
        for (const auto& owner : kStockMovementOwners) {
          const schema::TableDef* o = schema::findTable(owner.second);
          const QString ownerId = query::scalar<QString>(
              db_.connection(), u"SELECT COALESCE(%1, '') FROM stock_movements WHERE id = ?"_s.arg(QString::fromLatin1(owner.first)), id);
          if (o && present.contains({o, ownerId})) note({o, ownerId}, Role::parent);
        }
    }
    for (const auto& [r, role] : basis) touched.insert(r.table);
    return basis;
  }
  // The row is where the move left it: in the trash with the move's stamp, or absent.
  bool rowAsItWent(const BasisRow& r, BasisMove how) {
    const QString table = QString::fromLatin1(r.table->sqlName);
    if (how == BasisMove::removed) return count(u"SELECT COUNT(*) FROM %1 WHERE id = ?"_s.arg(table), r.id) == 0;
    return count(u"SELECT COUNT(*) FROM %1 WHERE id = ? AND deleted_at = 1749630000 AND deleted_by = 'u2'"_s.arg(table), r.id) == 1;
  }
  void move(const BasisRow& r, BasisMove how) {
    const QString table = QString::fromLatin1(r.table->sqlName);
    switch (how) {
      case BasisMove::trashed:
        db_.connection().run(u"UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s.arg(table), r.id);
        break;
      case BasisMove::removed: db_.connection().run(u"DELETE FROM %1 WHERE id = ?"_s.arg(table), r.id); break;
      case BasisMove::changed: {
        // A row kept on this device only (a notice) carries no stamps.
        QStringList set;
        if (r.table->column("updated_at")) set << u"updated_at = 1749650000"_s;
        if (r.table->column("server_updated_at")) set << u"server_updated_at = 1749650000"_s;
        if (const schema::ColumnDef* c = columnChangedElsewhere(*r.table)) set << u"%1 = 'changed elsewhere'"_s.arg(QString::fromLatin1(c->sqlName));
        db_.connection().run(u"UPDATE %1 SET %2 WHERE id = ?"_s.arg(table, set.join(u", "_s)), r.id);
        break;
      }
    }
  }

 private:
  AppDb& db_;
};

TEST_F(RepoWritesTest, EveryWriteTakesTheWorldAsItStandsAtItsOwnMoment) {
  for (const WriteRow& row : allRows()) {
    SCOPED_TRACE(row.write);
    WriteRun run(*db);
    const Readied write = row.ready(*this);
    const std::vector<ReadRow> reads = std::exchange(readRows, {});
    std::set<const schema::TableDef*> touched;
    std::map<BasisRow, Role> basis;
    run.inCase([&] { basis = run.basisOf(write, touched); });
    // The rows the write reads and builds on beside those the schema shows.
    std::set<BasisRow> derived;
    for (const ReadRow& read : reads) {
      const schema::TableDef* t = schema::findTable(read.table.toLatin1().constData());
      ASSERT_TRUE(t) << read.table.toStdString();
      basis.emplace(BasisRow{t, read.id}, Role::parent);
      touched.insert(t);
      if (read.derived) derived.insert({t, read.id});
    }
    EXPECT_EQ(basis.empty(), row.hangs == WriteRow::alone) << "the write acts on, or hangs on, a row that was there";
    // A write whose list holds one row only: that row gone is the whole list gone.
    const auto writtenOn = std::count_if(basis.begin(), basis.end(), [](const auto& b) { return b.second != Role::parent; });
    for (const auto& entry : basis)
      for (const BasisMove how : kBasisMoves) {
        // Named copies: a lambda below takes them, which no structured binding allows.
        const BasisRow& r = entry.first;
        const Role role = entry.second;
        SCOPED_TRACE(std::string(r.table->sqlName) + " (" + roleName(role) + ") " + basisMoveName(how));
        const schema::ColumnDef* column = columnChangedElsewhere(*r.table);
        if (how == BasisMove::changed && !column) continue;
        if (how == BasisMove::trashed && role == Role::restored) continue;  // it is in the trash already
        run.inCase([&] {
          run.move(r, how);
          const qint64 before = run.queued();
          const QString world = run.contents(touched);
          const QString answer = WriteRun::outcome(write);
          if (how != BasisMove::changed && role == Role::deleted) {
            // A delete of a row already gone is done: the row stays as it went (the same
            // stamp in the trash, or absent), and the write may say so or go on.
            EXPECT_TRUE(run.rowAsItWent(r, how)) << "the row is not written onto or brought back";
            return;
          }
          if (how == BasisMove::removed && role != Role::parent && row.madeAgain && std::string(r.table->sqlName) == row.madeAgain) {
            // Under an id every device derives, a row removed for good is one never made.
            EXPECT_EQ(answer.toStdString(), "") << "the write makes the row anew";
            return;
          }
          if (how == BasisMove::removed && derived.contains(r)) {
            EXPECT_EQ(answer.toStdString(), "") << "the write makes the row anew";
            return;
          }
          if (how != BasisMove::changed && row.gone == WriteRow::leftOutOfItsList && (role == Role::parent || writtenOn > 1)) {
            EXPECT_TRUE(run.rowAsItWent(r, how)) << "the row is left out, not written onto or brought back";
            EXPECT_TRUE(answer.isEmpty() || answer == u"row gone"_s || answer == u"refused by its answer"_s)
                << "the rest of the list is written or the write refuses, not " << answer.toStdString();
            return;
          }
          if (how != BasisMove::changed) {
            EXPECT_TRUE(answer == u"row gone"_s || answer == u"refused by its answer"_s || answer == u"refused in its own words"_s)
                << "a typed refusal, not " << (answer.isEmpty() ? "success" : answer.toStdString());
            EXPECT_EQ(run.queued(), before) << "nothing queued, no history line";
            EXPECT_TRUE(run.contents(touched) == world) << "nothing written";
            return;
          }
          EXPECT_EQ(answer.toStdString(), "") << "the write is made on the row as it stands";
          // A row the write only hangs on keeps what the other device wrote; a row the
          // write edits takes what the caller gave, as the caller's form holds it.
          if (role == Role::parent) {
            EXPECT_EQ(run.textOf(r, *column), u"changed elsewhere"_s) << "what changed meanwhile is kept";
          }
        });
      }
  }
}

// ---- the table holds every public write ----

// C++ source with its comments dropped and its string and character literals emptied.
std::string withoutCommentsAndStrings(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    const char next = i + 1 < in.size() ? in[i + 1] : '\0';
    if (c == '/' && next == '/') {
      while (i < in.size() && in[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && next == '*') {
      const std::size_t end = in.find("*/", i + 2);
      i = end == std::string::npos ? in.size() : end + 1;
      out += ' ';
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(in[i - 1]))))) {  // not 20'000
      out += c;
      for (++i; i < in.size() && in[i] != c; ++i)
        if (in[i] == '\\') ++i;
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// The public methods of the repository classes (a class named "...Repo") in the headers of
// `dir` that can change something: not const, not static, not a constructor. A method
// that only reads without being const is named among the reads below.
std::set<std::string> publicWritesIn(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    if (file.path().extension() != ".h") continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string src = withoutCommentsAndStrings(text.str());
    const std::regex classHead(R"(\bclass\s+(\w+Repo)\b[^;{]*\{)");
    for (auto m = std::sregex_iterator(src.begin(), src.end(), classHead); m != std::sregex_iterator(); ++m) {
      const std::string cls = (*m)[1];
      std::size_t i = m->position() + m->length();
      bool isPublic = false;
      std::string stmt;
      const auto closeOf = [&](std::size_t open) {
        int depth = 1;
        std::size_t j = open + 1;
        for (; j < src.size() && depth; ++j) depth += src[j] == '{' ? 1 : src[j] == '}' ? -1 : 0;
        return j;  // just past the matching brace
      };
      const auto take = [&] {
        static const std::regex label(R"(^\s*(public|private|protected)\s*:)");
        std::smatch l;
        while (std::regex_search(stmt, l, label)) {
          isPublic = l[1] == "public";
          stmt = l.suffix();
        }
        std::string s = std::regex_replace(stmt, std::regex(R"(\s+)"), " ");
        stmt.clear();
        s = std::regex_replace(s, std::regex(R"(^\s+)"), "");
        if (!isPublic || s.empty()) return;
        if (s.starts_with("template")) {  // the method after its template head
          int open = 0;
          std::size_t k = 0;
          for (; k < s.size(); ++k) {
            if (s[k] == '<') ++open;
            else if (s[k] == '>' && --open == 0) break;
          }
          s = k < s.size() ? s.substr(k + 1) : std::string();
          s = std::regex_replace(s, std::regex(R"(^\s+)"), "");
        }
        if (std::regex_search(s, std::regex(R"(^(static|using|friend|typedef|explicit|enum|struct|class)\b)"))) return;
        if (std::regex_search(s, std::regex(R"(\)\s*const\b|=\s*(delete|default)\b|\boperator\b)"))) return;
        int angle = 0;
        for (std::size_t k = 0; k < s.size(); ++k) {
          if (s[k] == '<') ++angle;
          else if (s[k] == '>') --angle;
          else if (s[k] == '(' && angle == 0) {
            std::smatch n;
            const std::string head = s.substr(0, k);
            if (!std::regex_search(head, n, std::regex(R"((~?\w+)\s*$)"))) return;
            const std::string name = n[1];
            if (name != cls && name != "~" + cls) out.insert(cls + "::" + name);
            return;
          }
        }
      };
      int parens = 0;  // a brace inside parentheses (a default argument's {}) is the statement's own
      for (; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (c == '}' && parens == 0) break;  // the class's own end
        if (c == ';' && parens == 0) {
          take();
        } else if (c == '{' && parens == 0) {
          take();
          i = closeOf(i) - 1;
          if (i + 1 < src.size() && src[i + 1] == ';') ++i;
        } else {
          stmt += c;
          static const std::regex bareLabel(R"(^\s*(public|private|protected)\s*:\s*$)");
          std::smatch l;
          if (std::regex_match(stmt, l, bareLabel)) {
            isPublic = l[1] == "public";
            stmt.clear();
          }
        }
      }
    }
  }
  return out;
}

// Public methods that are not const and only read: each named, so a write is never
// taken for one by its name alone.
const char* const kReads[] = {
    "AppConfigRepo::builtIn", "AppConfigRepo::fromLatin1",
    "ApprovalRepo::consumedDocGenIds", "ApprovalRepo::docGenApprovalGate", "ApprovalRepo::group", "ApprovalRepo::load",
    "EmployeeRepo::dayFor", "EmployeeRepo::expenses", "EmployeeRepo::getEmployee", "EmployeeRepo::getTxn",
    "EmployeeRepo::liveTxnsOf", "EmployeeRepo::tallyFor", "EmployeeRepo::txnsOf", "EmployeeRepo::watchAllTxns",
    "EmployeeRepo::watchDay", "EmployeeRepo::watchEmployee", "EmployeeRepo::watchEmployeeOfUser",
    "EmployeeRepo::watchEmployees", "EmployeeRepo::watchHasAttendance", "EmployeeRepo::watchLiveTxnsInBackground",
    "EmployeeRepo::watchRange", "EmployeeRepo::watchTxns",
    "EntryRepo::accountLogNameFor", "EntryRepo::avgCostFor", "EntryRepo::khataAndPartyLive", "EntryRepo::legNoteFor",
    "EntryRepo::privateNote", "EntryRepo::quoteLotLines", "EntryRepo::retypeBlockedReason", "EntryRepo::usableLegs",
    "EntryRepo::watchPrivateNote",
    "ExpenseCategoryRepo::categoryUsage", "ExpenseCategoryRepo::countUsers", "ExpenseCategoryRepo::get",
    "ExpenseCategoryRepo::watchCategories", "ExpenseCategoryRepo::watchTrashedCategories",
    "ExpenseRepo::get", "ExpenseRepo::undoMapWithLegs", "ExpenseRepo::watchExpense", "ExpenseRepo::watchExpenseDayTotals",
    "ExpenseRepo::watchExpenseGroupTotals", "ExpenseRepo::watchExpenseTotals", "ExpenseRepo::watchExpenses",
    "ExpenseRepo::watchTrashedExpenses", "ExpenseRepo::paidLegs",
    "FolderRepo::get", "FolderRepo::liveFolders", "FolderRepo::watchConversionDismissed",
    "FolderRepo::watchConvertibleCategories", "FolderRepo::watchFolderCounts", "FolderRepo::watchFolderWorth",
    "FolderRepo::watchFolders",
    "InvestorRepo::getInvestor", "InvestorRepo::getSplit", "InvestorRepo::isSharePosted", "InvestorRepo::shareOf",
    "InvestorRepo::sharesOf", "InvestorRepo::txnsOf", "InvestorRepo::watchAllShares", "InvestorRepo::watchAllTxns",
    "InvestorRepo::watchInvestor", "InvestorRepo::watchInvestorHistory", "InvestorRepo::watchInvestors",
    "InvestorRepo::watchShares", "InvestorRepo::watchSplit", "InvestorRepo::watchSplits", "InvestorRepo::watchTxns",
    "KhataGroupRepo::khataIdsOf",
    "KhataRepo::privateNote", "KhataRepo::watchPrivateNote",
    "LearnRepo::cached", "LearnRepo::load",
    "LoanRepo::balanceOf", "LoanRepo::expenses", "LoanRepo::getPerson", "LoanRepo::getTxn", "LoanRepo::liveTxnsOf",
    "LoanRepo::txnsOf", "LoanRepo::watchAllTxns", "LoanRepo::watchPeople", "LoanRepo::watchPerson", "LoanRepo::watchTxns",
    "LotRepo::quoteUnits", "LotRepo::unitsOnSaleLine",
    "OptionLibraryRepo::getType", "OptionLibraryRepo::getValue", "OptionLibraryRepo::liveTypes",
    "OptionLibraryRepo::liveValues", "OptionLibraryRepo::watchTypes", "OptionLibraryRepo::watchValues",
    "OptionLibraryRepo::watchValuesByType",
    "ProductRepo::beltCategory",
    "RecurringExpenseRepo::get", "RecurringExpenseRepo::watchTemplates",
    "ReminderRepo::recentlyReminded", "ReminderRepo::reminderCooldownLeft",
    "BlogRepo::cached", "BlogRepo::fetchFresh", "BlogRepo::load",
    "RoznamchaRepo::dayOnce", "RoznamchaRepo::dayRowsOnce", "RoznamchaRepo::lastDayWithMoney", "RoznamchaRepo::watchDay",
    "RoznamchaRepo::watchDayRows", "RoznamchaRepo::watchNonCash",
    "BroadcastRepo::resolve",
    "SupplierRepo::accountOf", "SupplierRepo::distinctCascadeStamp", "SupplierRepo::itemsOf",
    "SupplierRepo::paymentUndoMapWithLegs", "SupplierRepo::paymentsBornWith", "SupplierRepo::poolCostChanges",
    "SupplierRepo::purchaseMovedStock", "SupplierRepo::rateChangeHitsSoldStock", "SupplierRepo::stock",
    "SupplierRepo::watchBazaarPayments", "SupplierRepo::watchBazaarPurchases", "SupplierRepo::watchCorrections",
    "SupplierRepo::watchTrashedPaymentsNamed", "SupplierRepo::watchTrashedPurchasesNamed",
    "TransferRepo::businessName", "TransferRepo::movement",
    "VariantRepo::barcodeConflict", "VariantRepo::get", "VariantRepo::liveVariants", "VariantRepo::watchLooseStock",
    "VariantRepo::watchVariants",
    "RatesRepo::rateFor", "RatesRepo::watchRate",
    "WalletRepo::balanceBefore", "WalletRepo::countLiveTransactions", "WalletRepo::defaultCashWalletId",
    "WalletRepo::getTransaction", "WalletRepo::getWallet", "WalletRepo::listWallets", "WalletRepo::ops",
    "WalletRepo::sourceLegFacts", "WalletRepo::statementRows", "WalletRepo::watchBalanceAfter",
    "WalletRepo::watchBusinessPeriodTotals", "WalletRepo::watchBusinessSources", "WalletRepo::watchBusinessTransactions",
    "WalletRepo::watchLegsOf", "WalletRepo::watchPeriodTotals", "WalletRepo::watchTransaction", "WalletRepo::watchTransactions",
    "WalletRepo::watchTransferTwin", "WalletRepo::watchTrashedTransactions", "WalletRepo::watchTrashedWallets",
    "WalletRepo::watchWallet", "WalletRepo::watchWallets",
    "ZakatRepo::watch",
};

// Writes that are not a user's write from a read: steps the program takes inside another
// write or on its own behalf (the table runs the write they are a step of), server content
// kept on this device, and the trash's purges (run with the world moved while the server
// answers in ReadWaitWriteTest).
const char* const kNotAUsersWrite[] = {
    "AppConfigRepo::applyDesktopUpdate", "AppConfigRepo::applyRows", "AppConfigRepo::refresh",
    "ApprovalRepo::maybeQueueApproval", "ApprovalRepo::consumeDocGen",
    "EmployeeRepo::ensureProfileForMember", "EmployeeRepo::postAutoSalary",
    "EntryRepo::alignPrincipalDate", "EntryRepo::clearSaleItems", "EntryRepo::deriveLegFor",
    "EntryRepo::healEntryLegsForWallet", "EntryRepo::healPrincipalDatesOnce", "EntryRepo::notifyKhataCustomer",
    "EntryRepo::renameSaleLines", "EntryRepo::reverseLegsFor", "EntryRepo::sellLotLine", "EntryRepo::spreadPrincipalSaleItems",
    "EntryRepo::writeSaleItems",
    "ExpenseCategoryRepo::ensureKhataLossCategory", "ExpenseCategoryRepo::ensureLoanLossCategory",
    "ExpenseCategoryRepo::ensureSeeded", "ExpenseCategoryRepo::ensureStockLossCategory",
    "ExpenseCategoryRepo::refreshTeaFoodIcon", "ExpenseCategoryRepo::retireDroppedSeeds",
    "ExpenseRepo::addKhataLoss", "ExpenseRepo::addLoanLoss", "ExpenseRepo::addStockLoss", "ExpenseRepo::addWrittenPayKharcha",
    "ExpenseRepo::cancelExpenseReminder", "ExpenseRepo::healExpenseLegsForWallet", "ExpenseRepo::restoreLeglessKharcha",
    "KhataGroupRepo::syncMirrors",
    "KhataRepo::cascadeEntryLegs", "KhataRepo::healEntryLegsForParty",
    "LearnRepo::logPushEvent",
    "LotRepo::intake", "LotRepo::reverseForMovements", "LotRepo::sellUnits",
    "OptionLibraryRepo::ensureSeeded", "OptionLibraryRepo::retireDroppedSeeds",
    "RecurringExpenseRepo::materialize",
    "ReminderRepo::queueFull",
    "SupplierRepo::cascadeSpine", "SupplierRepo::healSupplierLegsForWallet",
    "TrashRepo::permanentDelete", "TrashRepo::permanentDeleteExpenses", "TrashRepo::permanentDeleteLoans",
    "TrashRepo::permanentDeleteSupplierRecords", "TrashRepo::permanentDeleteVariants", "TrashRepo::permanentDeleteWallets",
    "WalletRepo::ensureCashWallet", "WalletRepo::ensureDefaultCashWallet", "WalletRepo::ensureDrawerWallet",
    "WalletRepo::healRecordLegsForWallet",
};

TEST(EveryRepositoryWrite, HasARowInTheTable) {
  const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "../../src/app/core/repos";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  const std::set<std::string> found = publicWritesIn(dir);
  ASSERT_TRUE(found.contains("TagRepo::addMember") && found.contains("WalletRepo::transferBetween")) << "the headers were read";
  std::set<std::string> named;
  for (const WriteRow& r : allRows()) EXPECT_TRUE(named.insert(r.write).second) << r.write << " has two rows";
  for (const char* r : kReads) named.insert(r);
  for (const char* r : kNotAUsersWrite) named.insert(r);
  for (const std::string& w : found) EXPECT_TRUE(named.contains(w)) << w << " is a public write with no row in the table";
  for (const std::string& n : named) EXPECT_TRUE(found.contains(n)) << n << " is named here but is no public method any more";
}

}  // namespace
}  // namespace qirvane
