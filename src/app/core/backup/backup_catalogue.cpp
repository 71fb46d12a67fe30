/*
 * Turns rows of the local database, and rows of an older backup form, into the JSON shape a backup
 * carries, driven by one fixed catalogue of tables. The catalogue is joined once with the schema's
 * table definitions, and lookups by name and the payload builder work on that joined list. Rows
 * read from a database, wire rows handed in by a caller and legacy rows all end in toServerJson,
 * so the three roads give the same keys and fallbacks. Legacy rows get there through an in-memory
 * table kept per thread.
 */
#include "core/backup/backup_catalogue.h"

#include <cmath>
#include <memory>

#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane::backup {
namespace {

// One table's departures from its plain wire form. A decoded entry gives the column, the key its
// value travels under, and the JSON text that stands in when there is no usable value. Names in
// notWritten are wire keys, taken out at the very end.
struct CatalogueRow {
  const char* name;
  bool scoped;
  std::vector<const char*> dateOnly;
  std::vector<BackupJsonColumn> decoded;
  std::vector<const char*> notWritten;
};

// The catalogue in its order; the date-only columns are those the schema wires as
// yyyy-MM-dd (checked against the schema by the tests). Days a table's own rules turn
// into dates on the way out (ledger days held as local midnights) stay time columns in
// the schema and are not listed; a bill's day travels as a full time.
const std::vector<CatalogueRow>& catalogueRows() {
  // Fallbacks belong to the table, not to the key: custom_fields falls back to an object for
  // businesses but to a list for wallets. The edit_logs fallbacks are the text null, so an absent
  // before or after stays a JSON null.
  static const std::vector<CatalogueRow> rows = {
      {"businesses", false, {},
       {{"phones_json", "phones", "[]"}, {"custom_fields_json", "custom_fields", "{}"}, {"settings_json", "settings", "{}"}},
       {}},
      {"sections", true, {}, {}, {}},
      {"tags", true, {}, {}, {}},
      {"khata_groups", true, {}, {}, {}},
      {"parties", true, {}, {}, {}},
      {"party_phones", true, {}, {}, {}},
      {"custom_field_defs", true, {}, {}, {}},
      {"payment_methods", true, {}, {{"fields_json", "fields", "{}"}}, {"type", "account_title", "qr_url"}},
      {"custom_field_values", true, {}, {}, {}},
      {"party_tags", true, {}, {}, {}},
      {"party_assignments", true, {}, {}, {}},
      {"business_members", true, {}, {{"permissions_json", "permissions", "{}"}}, {}},
      {"products", true, {}, {{"images_json", "images", "[]"}}, {}},
      {"khatas", true, {"due_date"}, {}, {"entries_local_complete"}},
      {"khata_guarantors", true, {}, {}, {"guarantor_name"}},
      {"khata_group_members", true, {}, {}, {}},
      {"call_logs", false, {"promise_date"}, {}, {}},
      {"investors", true, {}, {}, {}},
      {"profit_splits", true, {}, {}, {}},
      {"investor_txns", true, {}, {}, {}},
      {"employees", true, {}, {}, {}},
      {"employee_txns", true, {}, {}, {}},
      {"employee_attendance", true, {}, {}, {}},
      {"loan_people", true, {}, {}, {}},
      {"loan_txns", true, {}, {}, {}},
      {"profit_split_shares", true, {}, {}, {}},
      {"khata_private_notes", true, {}, {}, {}},
      {"action_approvals", true, {}, {}, {}},
      {"bills", true, {}, {}, {}},
      {"entries", true, {"entry_date"}, {}, {}},
      {"entry_private_notes", true, {}, {}, {}},
      {"bill_items", true, {}, {}, {}},
      {"stock_movements", true, {}, {}, {}},
      {"installment_plans", true, {}, {}, {}},
      {"installments", true, {"due_date"}, {}, {}},
      {"payment_submissions", true, {}, {}, {}},
      {"disputes", true, {}, {}, {}},
      {"complaints", true, {}, {}, {}},
      {"complaint_updates", true, {}, {}, {}},
      {"conversations", true, {}, {}, {"blocked_by_party_at", "blocked_by_staff_at"}},
      {"messages", true, {}, {}, {"created_by"}},
      {"reminders", true, {}, {}, {}},
      {"agreement_templates", false, {}, {}, {}},
      {"guarantees", true, {}, {}, {}},
      {"cash_entries", true, {"entry_date"}, {}, {}},
      {"expenses", true, {"expense_date", "due_date"}, {}, {}},
      {"wallets", true, {"opening_as_of"}, {{"custom_fields_json", "custom_fields", "[]"}}, {}},
      {"wallet_transactions", true, {"tx_date"}, {}, {}},
      {"expense_categories", true, {}, {}, {}},
      {"recurring_expenses", true, {"next_due_date"}, {}, {}},
      {"drawings", true, {"draw_date"}, {}, {}},
      {"capital_movements", true, {"move_date"}, {}, {}},
      {"shop_broadcasts", true, {}, {{"audience_json", "audience", R"({"type":"all"})"}}, {}},
      {"returns", true, {}, {{"items_json", "items", "[]"}}, {}},
      {"offers", true, {}, {}, {}},
      {"product_reports", true, {}, {}, {"created_by"}},
      {"notifications", false, {}, {{"data_json", "data", "{}"}}, {}},
      {"supplier_accounts", true, {"opening_as_of"}, {}, {}},
      {"supplier_purchases", true, {"purchase_date"}, {}, {}},
      {"purchase_items", true, {"purchase_date"}, {}, {}},
      {"supplier_corrections", true, {}, {}, {}},
      {"zakat_records", true, {}, {}, {}},
      {"supplier_payments", true, {"payment_date"}, {}, {}},
      {"product_folders", true, {}, {}, {}},
      {"variation_types", true, {}, {}, {}},
      {"variation_values", true, {}, {}, {}},
      {"product_variants", true, {}, {{"options_json", "options_json", "{}"}}, {}},
      {"product_rates", true, {}, {}, {}},
      {"stock_lots", true, {"expiry_date", "mfg_date", "pta_grace_ends"}, {}, {}},
      {"counter_sales", true, {"sale_date"}, {}, {}},
      {"sale_items", true, {"sale_date"}, {}, {}},
      {"cost_corrections", true, {"correction_date"}, {}, {}},
      {"edit_logs", false, {}, {{"before_json", "before", "null"}, {"after_json", "after", "null"}}, {}},
  };
  return rows;
}

// A column without a wire key of its own travels under its SQL name.
QString wireKeyOf(const schema::ColumnDef& c) {
  return QString::fromLatin1(c.wire.key ? c.wire.key : c.sqlName);
}

}  // namespace

// Parsing runs with exceptions off, so broken text comes back as a discarded value and gives the
// fallback. The text null is valid JSON and is returned as null, not as the fallback.
Json decodeJsonText(const std::optional<QString>& text, const Json& fallback) {
  if (!text || text->isEmpty()) return fallback;
  Json parsed = Json::parse(toStd(*text), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

// The condition goes into the SQL as written, so values belong in binds, one for each placeholder
// and in the same order. An empty condition reads the whole table; no ORDER BY is added, so the
// row order is not fixed.
std::vector<Json> BackupTableSpec::readAll(sqlite::Connection& c, const QString& where, const QStringList& binds) const {
  QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(name);
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  auto st = c.prepareUncached(sql);
  // SQLite numbers its parameters from 1, the list from 0.
  for (int i = 0; i < binds.size(); ++i) st.bind(i + 1, binds[i]);
  std::vector<Json> out;
  while (st.step()) out.push_back(toServerJson(def->ops->rowWire(st)));
  return out;
}

// Works on its own copy of the row. The removals must come last: the first loop adds a null for
// each missing pushed column and would bring a removed key back.
Json BackupTableSpec::toServerJson(Json wire) const {
  // Every column the wire carries is present, null included.
  for (const schema::ColumnDef& c : def->columns) {
    if (c.wire.kind == schema::WireKind::None || !c.wire.pushed) continue;
    const std::string key = toStd(wireKeyOf(c));
    if (!wire.contains(key)) wire[key] = nullptr;
  }
  // A parsed JSON column whose text was empty or unreadable went out as that text
  // (or null): it stands for the table's fallback.
  for (const BackupJsonColumn& j : decoded) {
    // Indexing adds a null when the key is missing, so a row without it gets the fallback too. For
    // payment_methods, fields holding an empty string becomes {}, while a parsed object or list is
    // left alone.
    Json& v = wire[j.key];
    if (v.is_null() || v.is_string()) v = Json::parse(j.fallback);
  }
  for (const char* k : notWritten) wire.erase(k);
  wire.erase("server_updated_at");
  return wire;
}

bool BackupTableSpec::hasLegacyReader() const { return def->legacyBackup; }

// Takes one legacy row at a time; a table without a legacy reader throws with the table's name as
// the message.
Json BackupTableSpec::fromLegacy(const Json& legacy) const {
  if (!hasLegacyReader()) throw AppError::withMessage(name);
  // The row class reads the legacy form (and refuses what does not fit its columns);
  // the row it gives is written to a scratch copy of the table and read back in its
  // wire form, the same road as a row of the account's own database.
  const Json row = def->ops->jsonRoundTrip(legacy);
  // Each thread has its own connection and its own record of created tables, so calls on different
  // threads share no scratch rows and need no lock. The two must stay together: a name in the set
  // means that the table exists in this very connection.
  static thread_local std::unique_ptr<sqlite::Connection> scratch;
  static thread_local QSet<QString> made;
  if (!scratch) {
    scratch = std::make_unique<sqlite::Connection>();
    // The database lives in memory only, so a write-ahead log and full syncing would protect
    // nothing.
    sqlite::OpenOptions memory;
    memory.wal = false;
    memory.synchronousFull = false;
    scratch->open(QStringLiteral(":memory:"), memory);
  }
  // The name is recorded only after the table was created, so a creation that throws is tried
  // again on the next call.
  if (!made.contains(name)) {
    scratch->run(schema::createTableSql(*def));
    made.insert(name);
  }
  QStringList cols, marks;
  std::vector<const schema::ColumnDef*> present;
  for (const schema::ColumnDef& c : def->columns) {
    // A field the row lacks is left out of the INSERT, and its column takes the table's default.
    // One that is present but null is written as NULL.
    if (!row.contains(c.field)) continue;
    cols << QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.sqlName));
    marks << QStringLiteral("?");
    present.push_back(&c);
  }
  // Clears what an earlier call left, even one that threw halfway, so the SELECT below can meet
  // only the new row.
  scratch->run(QStringLiteral("DELETE FROM \"%1\"").arg(name));
  auto insert = scratch->prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                             .arg(name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
  // Follows the order in which the placeholders were built. Only fields found in the row were
  // collected, so the lookup by field cannot miss.
  for (size_t i = 0; i < present.size(); ++i) {
    const Json& v = row[present[i]->field];
    const int at = int(i) + 1;
    // The JSON type decides first, and the column's kind only for numbers. A DateTime number is
    // divided by 1000 and floored: 1999 is stored as 1, and -1 as -1, where plain truncation would
    // give 0.
    if (v.is_null()) insert.bind(at, nullptr);
    else if (v.is_string()) insert.bind(at, fromStd(v.get<std::string>()));
    else if (v.is_boolean()) insert.bind(at, v.get<bool>());
    else if (present[i]->kind == schema::Kind::DateTime) insert.bind(at, qint64(std::floor(v.get<double>() / 1000.0)));
    else if (present[i]->kind == schema::Kind::Real) insert.bind(at, v.get<double>());
    else insert.bind(at, v.get<qint64>());
  }
  insert.run();
  auto read = scratch->prepareUncached(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
  if (!read.step()) throw AppError::withMessage(name);
  // Must come before the reset, after which the statement's column values can no longer be read.
  Json out = toServerJson(def->ops->rowWire(read));
  read.reset();
  return out;
}

// Built on the first call and unchanged afterwards, so pointers to its elements stay valid until
// the program ends. A catalogue name unknown to the schema throws, and as the list was then not
// finished, the next call builds it again.
const std::vector<BackupTableSpec>& backupTables() {
  static const std::vector<BackupTableSpec> specs = [] {
    std::vector<BackupTableSpec> out;
    for (const CatalogueRow& r : catalogueRows()) {
      BackupTableSpec s;
      s.name = QString::fromLatin1(r.name);
      s.scoped = r.scoped;
      s.dateOnly = r.dateOnly;
      s.decoded = r.decoded;
      s.notWritten = r.notWritten;
      s.def = schema::findTable(r.name);
      if (!s.def) throw AppError::withMessage(s.name);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return specs;
}

// Compares names exactly, case included; the pointer belongs to the shared list and must not be
// deleted.
const BackupTableSpec* findBackupTable(const QString& name) {
  for (const BackupTableSpec& s : backupTables())
    if (s.name == name) return &s;
  return nullptr;
}

// Gives nothing for a table outside the catalogue, which a caller can so tell from a row. The
// caller's JSON is left unchanged.
std::optional<Json> backupPayloadFor(const QString& table, const Json& wire) {
  const BackupTableSpec* s = findBackupTable(table);
  if (!s) return std::nullopt;
  return s->toServerJson(wire);
}

}  // namespace qirvane::backup
