// Rows pulled from the backend: the first line names a synchronised table, the rest
// is the row as JSON. Reading it must never crash; a row that can be stored, read
// back and pulled again (its pushed form with the columns only the backend sends)
// writes the same wire form both times.
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/db/schema/value.h"
#include "core/db/sqlite/sqlite.h"
#include "fuzz_support.h"

using namespace qirvane;

namespace {

std::vector<const schema::TableDef*> syncedTables() {
  std::vector<const schema::TableDef*> out;
  for (const schema::TableDef* t : schema::tables())
    if (t->synced && t->ops) out.push_back(t);
  return out;
}

sqlite::Connection& memoryDb() {
  static sqlite::Connection* db = [] {
    auto* c = new sqlite::Connection;
    sqlite::OpenOptions o;
    o.wal = false;
    o.synchronousFull = false;
    c->open(QStringLiteral(":memory:"), o);
    for (const schema::TableDef* t : schema::tables()) c->run(schema::createTableSql(*t));
    return c;
  }();
  return *db;
}

// Stores the columns as the only row of the table and reads its wire form back.
std::optional<nlohmann::ordered_json> storeAndRead(const schema::TableDef& t, const schema::ColumnMap& cols) {
  sqlite::Connection& db = memoryDb();
  const QString name = QString::fromLatin1(t.sqlName);
  db.run(QStringLiteral("DELETE FROM \"%1\"").arg(name));
  QStringList names, marks;
  std::vector<schema::Value> values;
  for (const auto& [column, value] : cols) {
    if (schema::isExpression(value)) continue;
    names << QLatin1Char('"') + column + QLatin1Char('"');
    marks << QStringLiteral("?");
    values.push_back(value);
  }
  if (names.isEmpty()) return std::nullopt;
  try {
    schema::runWith(db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(name, names.join(u','), marks.join(u',')),
                    values);
  } catch (const std::exception&) {
    return std::nullopt;  // refused by the table's own constraints
  }
  auto st = db.prepareUncached(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
  if (!st.step()) return std::nullopt;
  return t.ops->rowWire(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  static const std::vector<const schema::TableDef*> tables = syncedTables();
  const uint8_t* nl = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (!nl) return 0;
  const std::string name(reinterpret_cast<const char*>(data), size_t(nl - data));
  const schema::TableDef* found = nullptr;
  for (const schema::TableDef* t : tables)
    if (name == t->sqlName) found = t;
  if (!found) return 0;
  const schema::TableDef& t = *found;
  const nlohmann::ordered_json row =
      nlohmann::ordered_json::parse(nl + 1, data + size, nullptr, /*allow_exceptions=*/false);
  if (row.is_discarded()) return 0;
  schema::ColumnMap cols;
  try {
    cols = t.ops->wireColumns(row);
    (void)t.ops->validateCompanion(cols, true);
    (void)t.ops->companionText(cols);
  } catch (const std::exception&) {
    return 0;  // a refused row is an answer, not a crash
  }
  const std::optional<nlohmann::ordered_json> first = storeAndRead(t, cols);
  static const bool verbose = qEnvironmentVariableIsSet("QIRVANE_FUZZ_VERBOSE");
  if (verbose) fprintf(stderr, "%s: %s\n", t.sqlName, first ? "stored and read back" : "not stored");
  if (!first) return 0;
  // The pushed form leaves out what a device never sends (cached balances); a pull
  // carries them as the backend keeps them, so the second read gets them back.
  nlohmann::ordered_json pulled = *first;
  for (const schema::ColumnDef& c : t.columns) {
    if (c.wire.pushed || c.wire.kind == schema::WireKind::None || !c.wire.key) continue;
    auto it = row.find(c.wire.key);
    if (it != row.end()) pulled[c.wire.key] = *it;
  }
  schema::ColumnMap again;
  try {
    again = t.ops->wireColumns(pulled);
  } catch (const std::exception&) {
    FUZZ_CHECK(!"a stored row's own wire form was refused");
  }
  const std::optional<nlohmann::ordered_json> second = storeAndRead(t, again);
  FUZZ_CHECK(second.has_value());
  FUZZ_CHECK(*second == *first);
  return 0;
}
