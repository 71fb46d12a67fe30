// Every row write checks, inside its own transaction, what it is based on: the row it
// edits or deletes is still there and not in the trash, every row it hangs on is live,
// and (where the action named the row as it read it) the row is unchanged. The cases are
// not typed by hand: every synchronised table of the schema, every parent the write
// layer finds for it, each way the row can go (trashed as a pull writes it, removed for
// good) and each write the layer makes. Nothing is written, the refusal is typed.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/row_writes.h"
#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/repos/repo_base.h"
#include "core/repos/row_parents.h"
#include "core/util/uuid.h"
#include "support/fresh_db.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using Write = OutboxTx::Write;

enum class Went { trashed, removed };
const Went kWentBothWays[] = {Went::trashed, Went::removed};
const char* wentName(Went how) { return how == Went::trashed ? "trashed meanwhile" : "removed for good meanwhile"; }

// The synchronised tables whose rows can go: they carry an id and the deletion marks.
std::vector<const schema::TableDef*> basisTables() {
  std::vector<const schema::TableDef*> out;
  for (const schema::TableDef* t : schema::tables())
    if (t->synced && t->column("id") && t->column("deleted_at") && t->column("deleted_by") && t->column("created_by")) out.push_back(t);
  return out;
}

class WriteBasisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = test::openNewDb(dir.filePath(u"basis.sqlite"_s));
  }
  void TearDown() override {
    if (db) db->close();
  }

  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  // What any write leaves behind: its outbox rows and edit-log lines.
  qint64 written() { return count(u"SELECT COUNT(*) FROM outbox"_s) + count(u"SELECT COUNT(*) FROM edit_logs"_s); }
  qint64 rowsOf(const schema::TableDef& t) { return count(u"SELECT COUNT(*) FROM "_s + QString::fromLatin1(t.sqlName)); }

  // A value a column of that kind takes.
  static schema::Value sample(const schema::ColumnDef& c) {
    switch (c.kind) {
      case schema::Kind::Text: return u"x"_s;
      case schema::Kind::Integer: return qint64(1);
      case schema::Kind::Real: return 1.0;
      case schema::Kind::Boolean: return false;
      case schema::Kind::DateTime: return QDateTime::fromSecsSinceEpoch(1'749'600'000);
    }
    return {};
  }
  // The columns of a new row of `t`: what it must have, the business, and each parent
  // the write layer names for it pointing at a live row made first (`except` at `to`).
  schema::ColumnMap newRow(const schema::TableDef& t, const char* except = nullptr, const QString& to = {}, int depth = 0) {
    schema::ColumnMap m;
    const QString id = uuidV7();
    m.emplace_back(u"id"_s, id);
    for (const schema::ColumnDef& c : t.columns) {
      const std::string_view name(c.sqlName);
      if (name == "id") continue;
      bool parent = false;
      for (const RowParent& p : parentsOf(t)) {
        if (name != p.column) continue;
        parent = true;
        if (except && name == except) m.emplace_back(QString::fromLatin1(c.sqlName), to);
        else if (c.requiredOnInsert() && depth < 4) m.emplace_back(QString::fromLatin1(c.sqlName), liveRow(*p.parent, depth + 1));
      }
      if (parent) continue;
      if (name == "business_id") m.emplace_back(u"business_id"_s, u"biz"_s);
      else if (c.requiredOnInsert()) m.emplace_back(QString::fromLatin1(c.sqlName), sample(c));
    }
    return m;
  }
  // A live row of `t` written as a pull writes it (no outbox row); answers its id.
  QString liveRow(const schema::TableDef& t, int depth = 0) {
    schema::ColumnMap m = newRow(t, nullptr, {}, depth);
    rows::insertColumns(db->connection(), t, m, [] { return u"a row"_s; });
    return std::get<QString>(m.front().second);
  }
  void goAway(const schema::TableDef& t, const QString& id, Went how) {
    const QString name = QString::fromLatin1(t.sqlName);
    if (how == Went::trashed) db->connection().run(u"UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s.arg(name), id);
    else db->connection().run(u"DELETE FROM %1 WHERE id = ?"_s.arg(name), id);
  }
  // The write in a transaction of its own, through the write layer as every repository
  // makes it (its default checks); the refusal it threw ("" for none).
  QString attempt(const std::function<void(OutboxTx&)>& write) {
    try {
      db->transaction([&] {
        OutboxTx tx(*db);
        write(tx);
      });
    } catch (const RowGone&) {
      return u"row gone"_s;
    } catch (const ChangedMeanwhile&) {
      return u"changed meanwhile"_s;
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }

  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
};

// Every id column of every synchronised table is a parent the write checks, or said
// not to be one: a new column cannot be left out.
TEST(EveryIdColumn, IsAParentOrSaidNotToBe) {
  std::set<std::string> notParents;
  for (std::string_view n : notParentColumns()) notParents.emplace(n);
  for (const schema::TableDef* t : schema::tables()) {
    if (!t->synced) continue;
    for (const schema::ColumnDef& c : t->columns) {
      const std::string_view name(c.sqlName);
      if (name == "id" || !name.ends_with("_id")) continue;
      bool parent = false;
      for (const RowParent& p : parentsOf(*t)) parent = parent || name == p.column;
      const std::string key = std::string(t->sqlName) + "." + std::string(name);
      const bool said = notParents.contains(key) || notParents.contains("*." + std::string(name));
      EXPECT_TRUE(parent != said) << key << (parent ? " is both a parent and not one" : " is neither a parent nor said not to be");
    }
  }
  for (const schema::TableDef* t : schema::tables())
    for (const RowParent& p : parentsOf(*t)) {
      EXPECT_TRUE(p.parent->column("deleted_at") && p.parent->column("id")) << p.parent->sqlName << " cannot go to the trash";
    }
}

TEST_F(WriteBasisTest, EveryWriteUnderAParentThatWentWritesNothing) {
  int cases = 0;
  for (const schema::TableDef* t : basisTables())
    for (const RowParent& p : parentsOf(*t))
      for (const Went how : kWentBothWays) {
        SCOPED_TRACE(std::string(t->sqlName) + " under its " + p.column + " " + wentName(how));
        // A new row, an upsert and an edit that re-points the row, each under a parent
        // that went after the action read it.
        const QString parent = liveRow(*p.parent);
        const QString child = liveRow(*t);
        goAway(*p.parent, parent, how);
        const qint64 before = written();
        const qint64 rows = rowsOf(*t);
        for (const Write kind : {Write::Insert, Write::Upsert}) {
          EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, newRow(*t, p.column, parent), kind); }), u"row gone"_s)
              << (kind == Write::Insert ? "insert" : "upsert");
        }
        EXPECT_EQ(attempt([&](OutboxTx& tx) {
                    tx.writeColumns(*t, {{u"id"_s, child}, {QString::fromLatin1(p.column), parent}}, Write::Update);
                  }),
                  u"row gone"_s)
            << "edit";
        // An edit of a row whose parent went (it names the parent by being under it).
        const QString under = liveRow(*t);
        db->connection().run(u"UPDATE %1 SET %2 = ? WHERE id = ?"_s.arg(QString::fromLatin1(t->sqlName), QString::fromLatin1(p.column)),
                             parent, under);
        const qint64 rowsNow = rowsOf(*t);
        EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, {{u"id"_s, under}, {u"created_by"_s, u"u9"_s}}, Write::Update); }),
                  u"row gone"_s)
            << "edit under it";
        EXPECT_EQ(written(), before) << "nothing queued, no history line";
        EXPECT_EQ(rowsNow, rows + 1);
        EXPECT_EQ(rowsOf(*t), rowsNow) << "no row added";
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = '%2' AND created_by = 'u9'"_s.arg(QString::fromLatin1(t->sqlName), under)), 0);
        ++cases;
      }
  EXPECT_GT(cases, 40) << "the write layer names the parents of the tables";
  // The same writes under live parents go through.
  const schema::TableDef& entries = *schema::findTable("entries");
  const QString khata = liveRow(*schema::findTable("khatas"));
  EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(entries, newRow(entries, "khata_id", khata), Write::Insert); }), QString());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'entries'"_s), 1);
}

// The program's own steps (a cascade, legs rebuilt for a record in the trash, the
// reconcile after a pull) say so and write under a trashed parent; a user write made
// after them is checked again.
TEST_F(WriteBasisTest, TheProgramsOwnStepsWriteUnderATrashedParentAndOnlyThey) {
  for (const schema::TableDef* t : basisTables())
    for (const RowParent& p : parentsOf(*t)) {
      SCOPED_TRACE(std::string(t->sqlName) + " under its " + p.column);
      const QString parent = liveRow(*p.parent);
      goAway(*p.parent, parent, Went::trashed);
      EXPECT_EQ(attempt([&](OutboxTx&) {
                  OutboxTx::ProgramSteps program(*db);
                  OutboxTx(*db).writeColumns(*t, newRow(*t, p.column, parent), Write::Insert);
                }),
                QString())
          << "a step of the program";
      EXPECT_EQ(attempt([&](OutboxTx&) {
                  OutboxTx(*db, OutboxTx::Checks::program).writeColumns(*t, newRow(*t, p.column, parent), Write::Insert);
                }),
                QString());
      EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, newRow(*t, p.column, parent), Write::Insert); }), u"row gone"_s)
          << "a user write after it";
    }
}

TEST_F(WriteBasisTest, EveryEditDeleteAndRestoreOfARowThatWentWritesNothing) {
  for (const schema::TableDef* t : basisTables())
    for (const Went how : kWentBothWays) {
      SCOPED_TRACE(std::string(t->sqlName) + " " + wentName(how));
      const QString id = liveRow(*t);
      goAway(*t, id, how);
      const qint64 before = written();
      EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, {{u"id"_s, id}, {u"created_by"_s, u"u9"_s}}, Write::Update); }),
                u"row gone"_s)
          << "edit";
      EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, {{u"id"_s, id}, {u"deleted_by"_s, u"u1"_s}}, Write::SoftDelete); }),
                u"row gone"_s)
          << "delete";
      if (how == Went::removed) {
        EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.writeColumns(*t, {{u"id"_s, id}, {u"deleted_by"_s, std::monostate{}}}, Write::Restore); }),
                  u"row gone"_s)
            << "restore";
        EXPECT_EQ(rowsOf(*t), count(u"SELECT COUNT(*) FROM %1 WHERE id <> '%2'"_s.arg(QString::fromLatin1(t->sqlName), id)))
            << "not brought back";
      } else {
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = '%2' AND deleted_by = 'u2' AND created_by IS NOT 'u9'"_s.arg(
                      QString::fromLatin1(t->sqlName), id)),
                  1)
            << "left in the trash as the pull wrote it";
      }
      EXPECT_EQ(written(), before);
    }
}

TEST_F(WriteBasisTest, AWriteFromARowAsReadRefusesOneChangedMeanwhile) {
  for (const schema::TableDef* t : basisTables()) {
    SCOPED_TRACE(t->sqlName);
    const QString name = QString::fromLatin1(t->sqlName);
    const QString id = liveRow(*t);
    const auto read = [&] {
      auto st = rows::selectByKey(db->connection(), *t, {{u"id"_s, id}});
      EXPECT_TRUE(st->step());
      schema::ColumnMap m = t->ops->rowColumns(*st, false);
      st->reset();
      return m;
    };
    const schema::ColumnMap asRead = read();
    const qint64 before = written();
    const auto editFromRead = [&] {
      return attempt([&](OutboxTx& tx) {
        tx.requireUnchanged(*t, asRead);
        tx.writeColumns(*t, {{u"id"_s, id}, {u"created_by"_s, u"u9"_s}}, Write::Update);
      });
    };
    // The server's stamp alone is not a change of what the action showed.
    if (t->column("server_updated_at")) {
      db->connection().run(u"UPDATE %1 SET server_updated_at = 1749700000 WHERE id = ?"_s.arg(name), id);
    }
    // Changed as a pull of another device's edit writes it.
    db->connection().run(u"UPDATE %1 SET updated_at = 1749700001 WHERE id = ?"_s.arg(name), id);
    EXPECT_EQ(editFromRead(), u"changed meanwhile"_s);
    EXPECT_EQ(written(), before);
    for (const Went how : kWentBothWays) {
      const QString other = liveRow(*t);
      auto st = rows::selectByKey(db->connection(), *t, {{u"id"_s, other}});
      ASSERT_TRUE(st->step());
      const schema::ColumnMap otherRead = t->ops->rowColumns(*st, false);
      st->reset();
      goAway(*t, other, how);
      EXPECT_EQ(attempt([&](OutboxTx& tx) { tx.requireUnchanged(*t, otherRead); }), u"row gone"_s) << wentName(how);
    }
    // Read again, the write goes through.
    const schema::ColumnMap fresh = read();
    EXPECT_EQ(attempt([&](OutboxTx& tx) {
                tx.requireUnchanged(*t, fresh);
                tx.writeColumns(*t, {{u"id"_s, id}, {u"created_by"_s, u"u9"_s}}, Write::Update);
              }),
              QString());
    EXPECT_EQ(written(), before + 1);
  }
}

}  // namespace
}  // namespace qirvane
