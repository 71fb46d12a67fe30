// Creation, upgrades from every kind of older file, and upgrade failures.
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/db/app_db.h"
#include "core/db/attention_parties.h"
#include "core/db/flow_quarters.h"
#include "core/db/board_totals.h"
#include "core/db/counted_sale_lines.h"
#include "core/db/entry_balance_cache.h"
#include "core/db/kept_objects.h"
#include "core/db/khata_cache.h"
#include "core/db/khata_status_counts.h"
#include "core/db/migrations.h"
#include "core/db/party_khata_figures.h"
#include "core/db/transaction.h"
#include "core/whatsnew/release_notes.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Column and index sets of every table: column order is not compared.
struct SchemaShape {
  std::map<QString, std::set<QString>> columns;   // table -> "name type notnull default pk"
  std::map<QString, std::set<QString>> indexes;   // table -> "name(col,col)"
  std::map<QString, std::set<QString>> checks;    // table -> columns held to 0 and 1
  bool operator==(const SchemaShape&) const = default;
};

// The columns whose CHECK keeps them to 0 and 1, read off the table's stored statement
// (a column added later stands there as its ADD COLUMN definition).
std::set<QString> zeroOneColumns(const QString& createSql) {
  static const QRegularExpression re(QStringLiteral("CHECK\\s*\\(\\s*\"?(\\w+)\"?\\s+IN\\s*\\(\\s*0\\s*,\\s*1\\s*\\)\\s*\\)"),
                                     QRegularExpression::CaseInsensitiveOption);
  std::set<QString> cols;
  for (auto it = re.globalMatch(createSql); it.hasNext();) cols.insert(it.next().captured(1));
  return cols;
}

SchemaShape shapeOf(sqlite::Connection& c) {
  SchemaShape shape;
  QStringList tables;
  {
    auto s = c.prepareUncached(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (s.step()) tables << s.text(0);
  }
  for (const QString& t : tables) {
    {
      auto q = c.prepareUncached(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
      q.bind(1, t);
      if (q.step()) shape.checks[t] = zeroOneColumns(q.text(0));
    }
    auto& cols = shape.columns[t];
    auto ti = c.prepareUncached(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
    ti.bind(1, t);
    while (ti.step())
      cols.insert(QStringLiteral("%1 %2 %3 %4 %5").arg(ti.text(0), ti.text(1).toUpper()).arg(ti.i64(2)).arg(ti.isNull(3) ? QStringLiteral("-") : ti.text(3)).arg(ti.i64(4)));
    auto& idx = shape.indexes[t];
    auto il = c.prepareUncached(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'c'"));
    il.bind(1, t);
    QStringList names;
    while (il.step()) names << il.text(0);
    for (const QString& n : names) {
      auto ii = c.prepareUncached(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
      ii.bind(1, n);
      QStringList cs;
      while (ii.step()) cs << ii.text(0);
      idx.insert(n + QLatin1Char('(') + cs.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
  }
  return shape;
}

void printDifference(const SchemaShape& got, const SchemaShape& want) {
  for (const auto& [t, cols] : want.columns) {
    auto it = got.columns.find(t);
    if (it == got.columns.end()) {
      ADD_FAILURE() << "missing table " << t.toStdString();
      continue;
    }
    for (const auto& col : cols)
      if (!it->second.count(col)) ADD_FAILURE() << t.toStdString() << ": missing column " << col.toStdString();
    for (const auto& col : it->second)
      if (!cols.count(col)) ADD_FAILURE() << t.toStdString() << ": extra column " << col.toStdString();
  }
  for (const auto& [t, cols] : got.columns)
    if (!want.columns.count(t)) ADD_FAILURE() << "extra table " << t.toStdString();
  for (const auto& [t, cols] : want.checks) {
    const auto& g = got.checks.count(t) ? got.checks.at(t) : std::set<QString>{};
    for (const auto& col : cols)
      if (!g.count(col)) ADD_FAILURE() << t.toStdString() << ": column " << col.toStdString() << " takes values other than 0 and 1";
  }
  for (const auto& [t, idx] : want.indexes) {
    const auto& g = got.indexes.count(t) ? got.indexes.at(t) : std::set<QString>{};
    for (const auto& i : idx)
      if (!g.count(i)) ADD_FAILURE() << t.toStdString() << ": missing index " << i.toStdString();
    for (const auto& i : g)
      if (!idx.count(i)) ADD_FAILURE() << t.toStdString() << ": extra index " << i.toStdString();
  }
}

qint64 userVersion(sqlite::Connection& c) {
  auto s = c.prepareUncached(QStringLiteral("PRAGMA user_version"));
  s.step();
  return s.i64(0);
}

// Indexes the releases before 85 made that a file no longer has, each from the version
// that first made it (the last one by every open of a file with sale lines): an upgrade
// must leave none of them.
struct GoneIndex {
  int from;
  const char* sql;
};
constexpr GoneIndex kGoneIndexes[] = {
    {1, "CREATE INDEX idx_khatas_party ON khatas (party_id)"},
    {12, "CREATE INDEX idx_stock_movements_biz ON stock_movements (business_id)"},
    {14, "CREATE INDEX idx_entries_biz_date ON entries (business_id, entry_date)"},
    {57, "CREATE INDEX idx_sitem_biz_date ON sale_items (business_id, sale_date)"},
};

// A file exactly as the release of that version left it.
void writeOldFile(const QString& file, int version) {
  sqlite::Connection c;
  c.open(file);
  for (const QString& stmt : schema_access::schemaAtVersion(version)) c.exec(stmt);
  for (const GoneIndex& g : kGoneIndexes)
    if (version >= g.from) c.exec(QLatin1String(g.sql));
  c.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

class Migration : public ::testing::Test {
 protected:
  QString file(const char* name) { return test::testDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".sqlite"); }
  SchemaShape freshShape() {
    auto db = AppDb::openFile(file("fresh"));
    return shapeOf(db->connection());
  }
};

TEST_F(Migration, FreshFileHoldsTheRegistryTheOpeningIndexesAndOneSetting) {
  auto db = AppDb::openFile(file("new"));
  auto& c = db->connection();
  EXPECT_EQ(userVersion(c), 86);
  std::set<std::string> tables, indexes, triggers;
  {
    auto s = c.prepareUncached(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"));
    while (s.step()) {
      const QString type = s.text(0);
      (type == QStringLiteral("table") ? tables : type == QStringLiteral("trigger") ? triggers : indexes).insert(s.text(1).toStdString());
    }
  }
  // The local khata totals, each business's sums of them (whole and by hour) and the
  // triggers that keep them, made by the opening step.
  EXPECT_EQ(tables.erase(khata_cache::kTable.toStdString()), 1u);
  EXPECT_EQ(tables.erase(khata_cache::kBusinessTable.toStdString()), 1u);
  EXPECT_EQ(tables.erase(khata_cache::kHoursTable.toStdString()), 1u);
  for (const QString& i : khata_cache::indexNames()) EXPECT_EQ(indexes.erase(i.toStdString()), 1u) << i.toStdString();
  EXPECT_EQ(tables.erase(entry_balance_cache::kTable.toStdString()), 1u);
  // The kept counted sale lines and their window index.
  EXPECT_EQ(tables.erase(counted_sale_lines::kTable.toStdString()), 1u);
  EXPECT_EQ(indexes.erase(counted_sale_lines::kWindowIndex.toStdString()), 1u);
  // The board's kept totals and the parties due, with the latter's index.
  EXPECT_EQ(tables.erase(board_totals::kTable.toStdString()), 1u);
  EXPECT_EQ(tables.erase(board_totals::kInstallmentTable.toStdString()), 1u);
  EXPECT_EQ(tables.erase(attention_parties::kTable.toStdString()), 1u);
  EXPECT_EQ(indexes.erase("idx_attention_parties_due"), 1u);
  // The people list's party figures with their two indexes, and the quarter-hour flow.
  EXPECT_EQ(tables.erase(party_khata_figures::kTable.toStdString()), 1u);
  for (const QString& i : party_khata_figures::kIndexes) EXPECT_EQ(indexes.erase(i.toStdString()), 1u) << i.toStdString();
  EXPECT_EQ(tables.erase(flow_quarters::kTable.toStdString()), 1u);
  EXPECT_EQ(tables.erase(khata_status_counts::kTable.toStdString()), 1u);
  // The marks of kept caches a bulk write left half built (none in a new file).
  EXPECT_EQ(tables.erase("kept_fill_pending"), 1u);
  // The edges of the fills under way that add ranges up (none in a new file).
  EXPECT_EQ(tables.erase(kept::fillUptoTable().first.toStdString()), 1u);
  std::set<std::string> wantTriggers;
  for (const QString& t : khata_cache::triggerNames()) wantTriggers.insert(t.toStdString());
  for (const QString& t : entry_balance_cache::triggerNames()) wantTriggers.insert(t.toStdString());
  for (const QString& t : counted_sale_lines::triggerNames()) wantTriggers.insert(t.toStdString());
  for (const QString& t : board_totals::triggerNames() + attention_parties::triggerNames()) wantTriggers.insert(t.toStdString());
  for (const QString& t : party_khata_figures::triggerNames() + flow_quarters::triggerNames() + khata_status_counts::triggerNames())
    wantTriggers.insert(t.toStdString());
  EXPECT_EQ(triggers, wantTriggers);
  std::set<std::string> wantTables, wantIndexes;
  for (const QString& t : schema_access::tablesInOrder()) wantTables.insert(t.toStdString());
  for (const QString& i : schema_access::indexesInOrder()) wantIndexes.insert(i.toStdString());
  // The fourteen indexes that only the opening step makes.
  EXPECT_EQ(beforeOpenOnlyIndexes().size(), 14);
  for (const QString& i : beforeOpenOnlyIndexes()) wantIndexes.insert(i.toStdString());
  EXPECT_EQ(wantTables.size(), 88u);
  EXPECT_EQ(tables, wantTables);
  EXPECT_EQ(indexes, wantIndexes);

  auto s = c.prepareUncached(QStringLiteral("SELECT key, value FROM app_settings"));
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.text(0), QStringLiteral("whats_new_last_seen_version"));
  EXPECT_EQ(s.text(1), latestReleaseVersion());
  EXPECT_EQ(s.text(1), QStringLiteral("2.4.0"));
  EXPECT_FALSE(s.step());
}

class UpgradeFrom : public Migration, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeFrom, ReachesTheCurrentSchemaExactly) {
  const int version = GetParam();
  const SchemaShape want = freshShape();
  writeOldFile(file("old"), version);
  auto db = AppDb::openFile(file("old"));
  EXPECT_EQ(userVersion(db->connection()), 86);
  const SchemaShape got = shapeOf(db->connection());
  if (!(got == want)) printDifference(got, want);
  // Opening again changes nothing.
  db.reset();
  db = AppDb::openFile(file("old"));
  EXPECT_TRUE(shapeOf(db->connection()) == want);
}

INSTANTIATE_TEST_SUITE_P(OldVersions, UpgradeFrom, ::testing::Values(1, 5, 11, 12, 40, 57, 75, 79, 81, 82, 83, 84));

// A flag that a step adds to an older file refuses any value but 0 and 1, as in a new file.
TEST_F(Migration, FlagsAddedByTheStepsTakeOnlyZeroAndOne) {
  writeOldFile(file("flags"), 40);
  auto db = AppDb::openFile(file("flags"));
  auto& c = db->connection();
  struct Case {
    const char* row;
    const char* setFlag;
  };
  const Case cases[] = {
      {"INSERT INTO products (id, business_id, name) VALUES ('p1', 'b1', 'Tea')", "UPDATE products SET track_units = %1"},
      {"INSERT INTO khatas (id, business_id, party_id) VALUES ('k1', 'b1', 'pa1')",
       "UPDATE khatas SET entries_local_complete = %1"},
      {"INSERT INTO reminders (id, business_id, kind, due_at) VALUES ('r1', 'b1', 'call', 0)", "UPDATE reminders SET no_due = %1"},
  };
  for (const Case& k : cases) {
    c.exec(QLatin1String(k.row));
    EXPECT_NO_THROW(c.exec(QString::fromLatin1(k.setFlag).arg(1))) << k.setFlag;
    EXPECT_ANY_THROW(c.exec(QString::fromLatin1(k.setFlag).arg(2))) << k.setFlag;
  }
}

TEST_F(Migration, FailedUpgradeLeavesTheOldVersionAndOpensLater) {
  writeOldFile(file("broken"), 40);
  {
    // Something in the file makes a later step fail: a view where step 42 puts a table.
    sqlite::Connection c;
    c.open(file("broken"));
    c.exec(QStringLiteral("CREATE VIEW user_settings AS SELECT 1 AS id"));
  }
  EXPECT_THROW(AppDb::openFile(file("broken")), std::exception);
  {
    sqlite::Connection c;
    c.open(file("broken"));
    EXPECT_EQ(userVersion(c), 40);
    EXPECT_FALSE(migration::columnsOfTable(c, QStringLiteral("khatas")).contains(QStringLiteral("khata_no_suffix")))
        << "steps before the failure are undone";
    c.exec(QStringLiteral("DROP VIEW user_settings"));
  }
  auto db = AppDb::openFile(file("broken"));
  EXPECT_EQ(userVersion(db->connection()), 86);
  EXPECT_TRUE(shapeOf(db->connection()) == freshShape());
}

TEST_F(Migration, NewerFileIsMarkedCurrentWithoutCreationOrUpgrade) {
  {
    auto db = AppDb::openFile(file("newer"));
    db->connection().exec(QStringLiteral("DELETE FROM app_settings; PRAGMA user_version = 86"));
  }
  auto db = AppDb::openFile(file("newer"));
  EXPECT_EQ(userVersion(db->connection()), 86);
  EXPECT_FALSE(db->getSetting(QStringLiteral("whats_new_last_seen_version")).has_value()) << "no creation step ran";
  EXPECT_FALSE(db->getSetting(QStringLiteral("cost_refold_owed")).has_value()) << "no upgrade step ran";
}

}  // namespace

namespace {

TEST_F(Migration, StockStepRebuildsKeepingRowsAndCostRepairRunsOnce) {
  writeOldFile(file("v56"), 56);
  {
    sqlite::Connection c;
    c.open(file("v56"));
    auto nn = c.prepareUncached(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('purchase_items') WHERE name = 'supplier_party_id'"));
    ASSERT_TRUE(nn.step());
    ASSERT_EQ(nn.i64(0), 1) << "the old file has the old definition";
    nn.reset();
    c.exec(QStringLiteral("INSERT INTO purchase_items (id, business_id, created_at, updated_at, supplier_party_id, purchase_id, "
                          "item_name, item_key, qty, rate_paisa, purchase_date) VALUES "
                          "('pi1', 'b', 10, 11, 'sp', 'pu', 'Rice', 'rice', 2.5, 900, 12), "
                          "('pi2', 'b', 20, 21, 'sp', 'pu', 'Dal', 'dal', NULL, 0, 22)"));
  }
  auto db = AppDb::openFile(file("v56"));
  auto& c = db->connection();
  auto s = c.prepareUncached(QStringLiteral("SELECT id, supplier_party_id, item_name, qty, rate_paisa, purchase_date, created_at, "
                                            "extra_json, stock_moved FROM purchase_items ORDER BY id"));
  QStringList rows;
  while (s.step()) {
    QStringList cells;
    for (int i = 0; i < s.columnCount(); ++i) cells << (s.isNull(i) ? QStringLiteral("NULL") : s.text(i));
    rows << cells.join(QLatin1Char('|'));
  }
  EXPECT_EQ(rows, (QStringList{QStringLiteral("pi1|sp|Rice|2.5|900|12|10|[]|0"), QStringLiteral("pi2|sp|Dal|NULL|0|22|20|[]|0")}));
  c.exec(QStringLiteral("UPDATE purchase_items SET supplier_party_id = NULL"));  // the column now accepts NULL
  for (const char* idx : {"idx_pitem_item_date", "idx_pitem_supplier_item", "idx_pitem_purchase"})
    EXPECT_TRUE(migration::indexExists(c, QLatin1String(idx))) << idx;
  EXPECT_EQ(db->getSetting(QStringLiteral("cost_refold_owed")), std::optional<QString>(QStringLiteral("76")));

  writeOldFile(file("v76"), 76);
  auto later = AppDb::openFile(file("v76"));
  EXPECT_FALSE(later->getSetting(QStringLiteral("cost_refold_owed")).has_value());
}

TEST_F(Migration, CostRepairBringsPoolsToTheLiveQuantity) {
  // The repair reads and writes only these columns.
  sqlite::Connection c;
  c.open(file("costs"));
  c.exec(QStringLiteral(
      "CREATE TABLE stock_movements (business_id TEXT, product_id TEXT, variant_id TEXT, qty REAL, deleted_at INTEGER);"
      "CREATE TABLE product_costs (id TEXT, business_id TEXT, product_id TEXT, variant_id TEXT, pool_qty REAL, "
      "on_hand_value_paisa INTEGER, avg_cost_paisa INTEGER, watermark_created_at INTEGER, watermark_id TEXT);"
      "INSERT INTO stock_movements VALUES ('b', 'p1', NULL, 6, NULL), ('b', 'p1', NULL, -2.5, NULL), ('b', 'p1', NULL, 100, 9),"
      " ('b', 'p1', 'v1', 7, NULL), ('other', 'p1', NULL, 50, NULL), ('b', 'p3', NULL, 2, NULL), ('b', 'p4', NULL, 9, NULL);"
      "INSERT INTO product_costs VALUES"
      " ('shrunk', 'b', 'p1', NULL, 10, 555, 33, 1, 'w'),"    // live 3.5 < 10: 3.5 * 33 + 0.5 -> 116
      " ('variant', 'b', 'p1', 'v1', 7, 70, 10, 1, 'w'),"     // right already: untouched
      " ('empty', 'b', 'p2', NULL, 3, 90, 30, 1, 'w'),"       // live 0: value 0
      " ('grown', 'b', 'p3', NULL, 1, 40, 40, 1, 'w'),"       // live 2 > 1: value kept
      " ('nocost', 'b', 'p4', NULL, 12, 99, NULL, 1, 'w')"    // live 9 < 12, no average: value kept
      ));
  migration::repairProductCosts(c);
  auto s = c.prepareUncached(QStringLiteral("SELECT id, pool_qty, on_hand_value_paisa, watermark_id IS NULL FROM product_costs ORDER BY id"));
  QStringList rows;
  while (s.step()) rows << QStringLiteral("%1 %2 %3 %4").arg(s.text(0)).arg(s.dbl(1)).arg(s.i64(2)).arg(s.i64(3));
  EXPECT_EQ(rows, (QStringList{"empty 0 0 1", "grown 2 40 1", "nocost 9 99 1", "shrunk 3.5 116 1", "variant 7 70 0"}));
}

TEST_F(Migration, EveryNameTheStepsUseIsDescribed) {
  // An unknown name in a step is an error, so an upgrade from the oldest version
  // walks every step against the description.
  writeOldFile(file("v1"), 1);
  sqlite::Connection c;
  c.open(file("v1"));
  c.exec(QStringLiteral("BEGIN"));
  migration::upgrade(c, 1);
  for (const QString& t : schema_access::tablesInOrder()) EXPECT_TRUE(migration::tableExists(c, t)) << t.toStdString();
  c.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace

namespace {

// The names in the file that the steps alone left out (created afterwards from the
// registry). A step that forgets a table or index shows up here.
std::set<QString> leftOutBySteps(int version, const QString& path) {
  writeOldFile(path, version);
  sqlite::Connection c;
  c.open(path);
  runInTransaction(c, [&] {
    migration::runUpgradeSteps(c, version);
    migration::beforeOpen(c);
  });
  std::set<QString> have;
  {
    auto s = c.prepareUncached(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%'"));
    while (s.step()) have.insert(s.text(0));
  }
  std::set<QString> missing;
  for (const QString& n : schema_access::tablesInOrder() + schema_access::indexesInOrder())
    if (!have.count(n)) missing.insert(n);
  return missing;
}

TEST_F(Migration, StepsAloneLeaveOutOnlyWhatNoStepCreates) {
  // Step 19 makes member_tag_assignments without its index; files that already had
  // the table before their upgrade have the index too.
  const std::set<QString> noStepMakes{QStringLiteral("idx_member_tag_assignments_user")};
  for (int version : {1, 5, 11, 12, 18}) EXPECT_EQ(leftOutBySteps(version, file("steps") + QString::number(version)), noStepMakes) << version;
  for (int version : {19, 40, 57, 75, 79}) EXPECT_TRUE(leftOutBySteps(version, file("steps") + QString::number(version)).empty()) << version;
}

}  // namespace
