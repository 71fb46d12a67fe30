// One suite over the metadata of every described table: whatever schema/ describes is
// covered here without further test code.
#include <gtest/gtest.h>

#include <set>

#include "core/util/clock.h"
#include "core/db/schema/convert.h"
#include "core/util/time_util.h"
#include "schema/registry_data.h"
#include "schema/schema_fixture.h"

namespace qirvane::schematest {
namespace {

// Turns each table's description into rows with the sample helpers, passes them through that
// table's ops and a real SQLite database, and compares the result with what the description
// declares. The table tests take a TableDef as parameter and start from their own copy of the
// current schema; the synced ones add the wire form, as an object and as text. The Registry tests
// need no parameter: they compare the described tables and indexes, as lists, with kAllTables and
// kAllIndexes, and create the schema of each version in a new database.
std::vector<const TableDef*> allDescribed() {
  auto span = schema::tables();
  return {span.begin(), span.end()};
}

class EveryTable : public ::testing::TestWithParam<const TableDef*> {
 protected:
  // createSchema uses ASSERT, which only leaves that helper; because it runs inside SetUp,
  // GoogleTest then skips the test body, so no case goes on with a half-made schema.
  void SetUp() override { createSchema(db_); }
  const TableDef& table() const { return *GetParam(); }
  const schema::TableOps& ops() const { return *table().ops; }
  MemoryDb db_;
};

// The SQL name becomes part of the test's name, and GoogleTest accepts only letters, digits and
// underscores there, with no duplicates.
INSTANTIATE_TEST_SUITE_P(Schema, EveryTable, ::testing::ValuesIn(allDescribed()),
                         [](const auto& info) { return std::string(info.param->sqlName); });

// The tables mirrored with the backend, which have a wire form.
std::vector<const TableDef*> allSynced() {
  std::vector<const TableDef*> out;
  for (const TableDef* t : schema::tables())
    if (t->synced) out.push_back(t);
  return out;
}
// Inherits the database and the parameter, but is a suite of its own: tests written for EveryTable
// do not run again under it.
class EverySyncedTable : public EveryTable {};
INSTANTIATE_TEST_SUITE_P(Schema, EverySyncedTable, ::testing::ValuesIn(allSynced()),
                         [](const auto& info) { return std::string(info.param->sqlName); });

// The literal a default writes, as the legacy JSON form of the column's kind.
Json defaultAsJson(const ColumnDef& c) {
  // Callers must check defaultSql first. A text default loses its outer quotes and has doubled
  // ones folded: 'it''s' is cut to it''s and becomes it's. Any boolean literal other than 1 reads
  // as false.
  QString lit = QString::fromUtf8(c.defaultSql);
  if (c.kind == schema::Kind::Text) {
    EXPECT_TRUE(lit.startsWith(QLatin1Char('\'')) && lit.endsWith(QLatin1Char('\''))) << c.sqlName;
    return toStd(lit.mid(1, lit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
  }
  if (c.kind == schema::Kind::Boolean) return lit == QStringLiteral("1");
  if (c.kind == schema::Kind::Real) return lit.toDouble();
  return lit.toLongLong();
}

// Writes just the required columns, then expects every other column to show where its value came
// from: the key counter, the clock, the default literal, or null when it has none of these.
TEST_P(EveryTable, MinimalInsertYieldsTheDeclaredDefaults) {
  const ColumnMap required = requiredSample(table());
  EXPECT_TRUE(ops().validateCompanion(required, true).empty());
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  insertColumns(db_, table(), ops().companionColumns(required));
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  auto st = db_.prepareUncached(selectAll(table()));
  ASSERT_TRUE(st.step());
  const Json row = ops().readJson(st, {});
  for (const auto& c : table().columns) {
    SCOPED_TRACE(c.sqlName);
    const Json& got = row.at(c.field);
    if (c.requiredOnInsert()) {
      EXPECT_EQ(got, jsonOf(c, *schema::findColumn(required, QLatin1StringView(c.sqlName))));
    } else if (c.autoIncrement) {
      // Holds because the database is new for this test, so this is the table's first row.
      EXPECT_EQ(got, 1);
    } else if (c.defaultNow) {
      ASSERT_TRUE(got.is_number_integer());
      // The JSON form is in milliseconds while the bounds are whole seconds. The upper bound
      // relies on the default being stored without a fraction: with after = 10, a value of 10400
      // would fail against 10000.
      EXPECT_GE(got.get<qint64>(), before * 1000);
      EXPECT_LE(got.get<qint64>(), after * 1000);
    } else if (c.defaultSql) {
      EXPECT_EQ(got, defaultAsJson(c));
    } else {
      EXPECT_TRUE(got.is_null());
    }
  }
}

TEST_P(EveryTable, EachRequiredColumnLeftOutIsNamed) {
  const ColumnMap required = requiredSample(table());
  // Without a required column the loop below would check nothing and still pass.
  ASSERT_FALSE(required.empty());
  for (const auto& c : table().columns) {
    if (!c.requiredOnInsert()) continue;
    SCOPED_TRACE(c.sqlName);
    const ColumnMap m = without(required, c.sqlName);
    // The whole report is compared, so a second complaint about another column fails too. It names
    // the column by its field, not its SQL name.
    const schema::IntegrityReport expected = {{qs(c.field), qs(schema::kRequiredMessage)}};
    EXPECT_EQ(ops().validateCompanion(m, true), expected);
    EXPECT_TRUE(ops().validateCompanion(m, false).empty()) << "an update needs no required column";
  }
  // All of them at once, in column order.
  schema::IntegrityReport all;
  for (const auto& c : table().columns)
    if (c.requiredOnInsert()) all.push_back({qs(c.field), qs(schema::kRequiredMessage)});
  // An empty map is the extreme case: one entry per required column, which also shows that
  // checking does not stop at the first.
  EXPECT_EQ(ops().validateCompanion({}, true), all);
}

// A null that is present differs from a column left out. For a column with a default, with()
// appends the null to the required sample, and it must be refused, not replaced by the default;
// updates refuse it as well.
TEST_P(EveryTable, PresentNullInNotNullColumnIsRefused) {
  const ColumnMap required = requiredSample(table());
  for (const auto& c : table().columns) {
    if (c.nullable) continue;
    SCOPED_TRACE(c.sqlName);
    const ColumnMap m = with(required, c.sqlName, schema::Value{});
    const schema::IntegrityReport expected = {{qs(c.field), qs(schema::kNotNullableMessage)}};
    EXPECT_EQ(ops().validateCompanion(m, true), expected);
    EXPECT_EQ(ops().validateCompanion(m, false), expected);
    EXPECT_NE(ops().companionText(m).indexOf(qs(c.field) + QStringLiteral(": Value(null)")), -1);
  }
  for (const auto& c : table().columns) {
    if (!c.nullable) continue;
    EXPECT_TRUE(ops().validateCompanion(with(required, c.sqlName, schema::Value{}), true).empty()) << c.sqlName;
  }
}

// The value is given as an integer, not a bool, so 2 can reach the insert at all. The refusal must
// come as a SqliteError; 1 is accepted in the same form.
TEST_P(EveryTable, BooleansRefuseOtherIntegers) {
  for (const auto& c : table().columns) {
    if (c.kind != schema::Kind::Boolean) continue;
    SCOPED_TRACE(c.sqlName);
    EXPECT_THROW(insertColumns(db_, table(), with(requiredSample(table()), c.sqlName, qint64(2))), sqlite::SqliteError);
    // Removes nothing when the 2 was refused. Had it got in, its row could clash with the next
    // insert, which uses the same sample values, and hide the real failure.
    db_.exec(QStringLiteral("DELETE FROM \"%1\"").arg(qs(table().sqlName)));
    EXPECT_NO_THROW(insertColumns(db_, table(), with(requiredSample(table()), c.sqlName, qint64(1))));
    db_.exec(QStringLiteral("DELETE FROM \"%1\"").arg(qs(table().sqlName)));
  }
}

TEST_P(EveryTable, ReadsWithAndWithoutPrefixByColumnName) {
  const ColumnMap full = fullSample(table());
  insertColumns(db_, table(), ops().companionColumns(full));
  // Equality of nlohmann's ordered object counts the order of its keys, so the fields are added in
  // column order, and the read from the reversed select must give that order too.
  Json expected = Json::object();
  for (const auto& c : table().columns)
    expected[c.field] = jsonOf(c, *schema::findColumn(full, QLatin1StringView(c.sqlName)));

  auto plain = db_.prepareUncached(selectAll(table()));
  ASSERT_TRUE(plain.step());
  EXPECT_EQ(ops().readJson(plain, {}), expected);

  // Positions come from the labels, not from the order of the columns.
  auto reversed = db_.prepareUncached(selectAll(table(), {}, true));
  ASSERT_TRUE(reversed.step());
  EXPECT_EQ(ops().readJson(reversed, {}), expected);

  auto prefixed = db_.prepareUncached(selectAll(table(), QStringLiteral("x")));
  ASSERT_TRUE(prefixed.step());
  EXPECT_EQ(ops().readJson(prefixed, QStringLiteral("x")), expected);
  // The unprefixed labels are not there: every NOT NULL column reads as missing.
  EXPECT_THROW(ops().readJson(prefixed, {}), schema::RowReadError);

  // Reads the row that prefixed still stands on, so the statement must not be stepped before this.
  // The keys are the labels, such as x.id, and mapJson has to strip the prefix as readJson does.
  schema::RowMap map;
  for (int i = 0; i < prefixed.columnCount(); ++i) map.insert(prefixed.columnName(i), schema::storedValue(prefixed.handle(), i));
  EXPECT_EQ(ops().mapJson(map, QStringLiteral("x")), expected);

  // The row's column map gives back what was written; the JSON form reads back alike.
  auto again = db_.prepareUncached(selectAll(table()));
  ASSERT_TRUE(again.step());
  EXPECT_EQ(ops().rowColumns(again, false), full);
  EXPECT_EQ(ops().jsonRoundTrip(expected), expected);
}

TEST_P(EveryTable, NullInANotNullColumnFailsTheRead) {
  insertColumns(db_, table(), requiredSample(table()));
  for (const auto& c : table().columns) {
    QStringList cols;
    // A NOT NULL column cannot store the null, so the select puts it under the column's label
    // instead. The test for the same column compares addresses, which works because both loops
    // take references into the same list.
    for (const auto& other : table().columns)
      cols << (&other == &c ? QStringLiteral("NULL AS \"%1\"") : QStringLiteral("\"%1\"")).arg(qs(other.sqlName));
    auto st = db_.prepareUncached(QStringLiteral("SELECT %1 FROM \"%2\"").arg(cols.join(QStringLiteral(", ")), qs(table().sqlName)));
    ASSERT_TRUE(st.step());
    if (c.nullable) {
      EXPECT_TRUE(ops().readJson(st, {}).at(c.field).is_null()) << c.sqlName;
    } else {
      EXPECT_THROW(ops().readJson(st, {}), schema::RowReadError) << c.sqlName;
    }
  }
}

TEST_P(EverySyncedTable, PushedRowPullsBackUnchanged) {
  const ColumnMap full = fullSample(table());
  insertColumns(db_, table(), full);
  auto st = db_.prepareUncached(selectAll(table()));
  ASSERT_TRUE(st.step());
  Json wire = ops().rowWire(st);
  // Columns the push leaves out still come back from the backend, which keeps its own
  // value of them: give them here as it would.
  Json served = wire;
  for (const auto& c : table().columns) {
    if (c.wire.kind == schema::WireKind::None || c.wire.pushed) continue;
    const schema::Value& v = *schema::findColumn(full, QLatin1StringView(c.sqlName));
    // A time goes over the wire as ISO text in UTC; jsonOf would give epoch milliseconds.
    if (auto* t = std::get_if<QDateTime>(&v)) served[c.wire.key] = toStd(isoUtc(*t));
    else served[c.wire.key] = jsonOf(c, v);
  }
  const ColumnMap pulled = ops().wireColumns(served);
  for (const auto& c : table().columns) {
    SCOPED_TRACE(c.sqlName);
    const bool onWire = c.wire.kind != schema::WireKind::None;
    // A column off the wire may have a null key, which contains() cannot take.
    EXPECT_EQ(wire.contains(c.wire.key ? c.wire.key : ""), onWire && c.wire.pushed);
    const schema::Value* back = schema::findColumn(pulled, QLatin1StringView(c.sqlName));
    EXPECT_EQ(back != nullptr, onWire);
    // The expectations above do not stop the test, so the pointer is checked again before it is
    // read.
    if (onWire && back) {
      EXPECT_EQ(*back, *schema::findColumn(full, QLatin1StringView(c.sqlName)));
    }
  }
}

// The outbox payload is written as text straight from the row: it must be the dumped
// wire object byte for byte, whatever the values hold.
TEST_P(EverySyncedTable, WireTextIsTheWireFormDumped) {
  // One set of values for a whole row: each case puts the same text, JSON and number into every
  // column of that kind.
  struct Values {
    const char* name;
    QString text;  // every text column
    QString json;  // every JSON column
    double real;
  };
  const Values cases[] = {
      {"plain", QStringLiteral("t"), QStringLiteral("{\"k\":1}"), 2.5},
      {"escapes", QStringLiteral("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f end"), QStringLiteral("[1, 2.0, \"x\\u00e9\", {\"z\": null, \"a\": [] }]"), -0.1},
      {"unicode", QString::fromUtf8("کھاتہ ₨ 😀 é"), QStringLiteral("not json {"), 1e21},
      {"empty", QString(), QStringLiteral("[]"), 0.0},
      {"empty object", QStringLiteral(" "), QStringLiteral("{}"), 123456789.125},
  };
  for (const Values& v : cases) {
    SCOPED_TRACE(v.name);
    // The second pass leaves optional columns out, so nulls and defaults are written as text too.
    for (bool nulls : {false, true}) {
      ColumnMap row = nulls ? requiredSample(table()) : fullSample(table());
      for (auto& [name, value] : row) {
        const ColumnDef* c = table().column(name.toStdString());
        // Keys keep their sample value, and JSON columns get their own text, which in one case
        // does not parse.
        if (c->kind == schema::Kind::Text && !c->primaryKey) value = isJsonWire(*c) ? v.json : v.text;
        if (c->kind == schema::Kind::Real) value = v.real;
      }
      // Each pass inserts the same key values again, so the previous row has to go first.
      db_.exec(QStringLiteral("DELETE FROM ") + qs(table().sqlName));
      insertColumns(db_, table(), row);
      auto st = db_.prepareUncached(selectAll(table()));
      ASSERT_TRUE(st.step());
      EXPECT_EQ(ops().rowWireText(st), schema::gen::wireDump(ops().rowWire(st))) << (nulls ? "required columns only" : "every column");
    }
  }
}

// Each put is paired with the same key in the object, in the same order, because the two results
// are compared as text.
TEST(WireText, WritesWhatTheDumpWrites) {
  schema::gen::WireText w;
  Json j = Json::object();
  const QString s = QString::fromUtf8("a\"\\\x02\n\u00e9\U0001F600");
  w.put("s", s);
  j["s"] = toStd(s);
  // One past 2^53 in size, so a detour through double would change its last digit.
  w.put("i", qint64(-9007199254740993));
  j["i"] = qint64(-9007199254740993);
  w.put("d", 0.30000000000000004);
  j["d"] = 0.30000000000000004;
  // The dump keeps a whole double as 3.0, so the writer must not shorten it to 3.
  w.put("whole", 3.0);
  j["whole"] = 3.0;
  w.put("b", false);
  j["b"] = false;
  w.put("o", std::optional<QString>());
  j["o"] = nullptr;
  // Text that does not parse as JSON is expected as a plain string, not as an error or broken
  // output.
  w.putJson("bad", QStringLiteral("{\"a\":"));
  j["bad"] = "{\"a\":";
  EXPECT_EQ(w.finish(), schema::gen::wireDump(j));
}

TEST_P(EveryTable, CreatedTableMatchesItsDescription) {
  auto st = db_.prepareUncached(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
  st.bind(1, qs(table().sqlName));
  size_t i = 0;
  int keys = 0;
  while (st.step()) {
    // Stops before the index below can run past the description when the table has extra columns;
    // the size check after the loop catches missing ones.
    ASSERT_LT(i, table().columns.size());
    const ColumnDef& c = table().columns[i++];
    EXPECT_EQ(st.text(0), qs(c.sqlName));
    EXPECT_EQ(st.text(1), qs(c.sqlType()));
    EXPECT_EQ(st.i64(2) != 0, !c.nullable) << c.sqlName;
    // SQLite gives a column's place in the key, counted from 1, so in a key of two columns the
    // second reads 2; only zero or not is compared.
    EXPECT_EQ(st.i64(3) != 0, c.primaryKey) << c.sqlName;
    keys += c.primaryKey;
  }
  EXPECT_EQ(i, table().columns.size());
  EXPECT_GE(keys, 1);
  // The sync columns, where declared, open the table in their fixed order.
  if (table().syncColumns) {
    const char* sync[] = {"id", "created_at", "created_by", "updated_at", "server_updated_at", "deleted_at", "deleted_by"};
    for (size_t k = 0; k < 7; ++k) EXPECT_STREQ(table().columns[k].sqlName, sync[k]);
  }
}

// Checked both ways: each described index must match a registry entry in table, columns and
// condition, and each registry entry for this table must be described.
TEST_P(EveryTable, IndexesAreTheRegistryStatements) {
  for (const auto& ix : table().indexes) {
    SCOPED_TRACE(ix.name);
    auto quoted = std::find_if(kAllIndexes.begin(), kAllIndexes.end(),
                               [&](const QuotedIndex& q) { return std::string_view(q.name) == ix.name; });
    ASSERT_NE(quoted, kAllIndexes.end()) << "not an index of the registry";
    EXPECT_STREQ(quoted->table, table().sqlName);
    EXPECT_EQ(schema::createIndexSql(ix), QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                                  .arg(qs(quoted->name), qs(quoted->table), qs(quoted->columns)) +
                                              (quoted->where ? QStringLiteral(" WHERE ") + qs(quoted->where) : QString()));
    // An index cannot come from an earlier version than its table, or the schema of that version
    // would index a table it lacks.
    EXPECT_GE(ix.addedIn, table().addedIn);
  }
  for (const auto& q : kAllIndexes)
    if (std::string_view(q.table) == table().sqlName) {
      EXPECT_NE(schema::findIndex(q.name), nullptr) << q.name << " is missing from the description";
    }
}

// --- the registry as a whole -----------------------------------------------------------

TEST(Registry, TablesAndIndexesKeepTheCreationOrder) {
  // Registry tables without a description are skipped here; the count in the next test is what
  // catches them.
  std::vector<std::string> expectedTables, gotTables;
  for (const char* n : kAllTables)
    if (schema::findTable(n)) expectedTables.emplace_back(n);
  for (const TableDef* t : schema::tables()) gotTables.emplace_back(t->sqlName);
  EXPECT_EQ(gotTables, expectedTables) << "a table not in the registry, or out of place";

  std::vector<std::string> expectedIdx, gotIdx;
  for (const auto& q : kAllIndexes)
    if (schema::findTable(q.table)) expectedIdx.emplace_back(q.name);
  for (const auto* i : schema::indexes()) gotIdx.emplace_back(i->name);
  EXPECT_EQ(gotIdx, expectedIdx);

  // Names, getters and classes are unique across the schema.
  std::set<std::string> names;
  // Getters, row classes and table classes share one set, so a getter of one table equal to a
  // class of another fails as well.
  for (const TableDef* t : schema::tables()) {
    EXPECT_TRUE(names.insert(t->getter).second) << t->getter;
    EXPECT_TRUE(names.insert(t->rowClass).second) << t->rowClass;
    EXPECT_TRUE(names.insert(t->tableClass).second) << t->tableClass;
  }
}

TEST(Registry, CompleteSchemaHasTheFixedCounts) {
  ASSERT_EQ(schema::tables().size(), kAllTables.size());
  // These totals are fixed by hand: adding an index, or a table with sync columns, means changing
  // them here.
  EXPECT_EQ(schema::indexes().size(), 130u);
  size_t sync = 0;
  for (const TableDef* t : schema::tables()) sync += t->syncColumns;
  EXPECT_EQ(sync, 75u);
  EXPECT_STREQ(schema::tables().front()->sqlName, "businesses");
  EXPECT_STREQ(schema::tables().back()->sqlName, "stock_count_drafts");
}

TEST(Registry, SchemaOfEveryVersionCreates) {
  for (int v = 1; v <= schema::kSchemaVersion; ++v) {
    SCOPED_TRACE(v);
    // A new database for each version, since schemaAt(v) gives the whole schema of v and not the
    // step from the version before.
    MemoryDb db;
    for (const QString& s : schema::schemaAt(v)) ASSERT_NO_THROW(db.exec(s)) << s.toStdString();
    // A table and its columns exist exactly from the version that added them.
    for (const TableDef* t : schema::tables()) {
      auto st = db.prepareUncached(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
      st.bind(1, qs(t->sqlName));
      QStringList cols;
      while (st.step()) cols << st.text(0);
      QStringList expected;
      if (t->addedIn <= v)
        for (const auto* c : schema::columnsAt(*t, v)) expected << qs(c->sqlName);
      EXPECT_EQ(cols, expected) << t->sqlName;
    }
  }
}

}  // namespace
}  // namespace qirvane::schematest
