#include "core/sync/sync_catalogue.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/row_writes.h"
#include "core/db/schema/value.h"
#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/db/tables/portal_rules.h"
#include "core/providers/shared_providers.h"
#include "core/sync/derived_rows.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"

namespace qirvane::sync {

namespace {

struct CatalogueRow {
  const char* table;
  int pageSize;
  bool scoped;
  bool scope;
  bool customerPulled;
};

// Catalogue order: it breaks ties in the pull order.
constexpr CatalogueRow kCatalogue[] = {
    {"profiles", 500, false, false, true},
    {"user_settings", 500, false, false, true},
    {"businesses", 500, false, true, true},
    {"parties", 1000, true, true, true},
    {"party_phones", 1000, true, true, true},
    {"custom_field_defs", 500, true, true, true},
    {"custom_field_values", 1000, true, true, true},
    {"khatas", 1000, true, true, true},
    {"entries", 1000, true, true, true},
    {"khata_guarantors", 500, false, true, true},
    {"khata_private_notes", 500, true, true, false},
    {"entry_private_notes", 500, true, true, false},
    {"action_approvals", 500, true, true, false},
    {"edit_logs", 500, true, false, false},
    {"history_purges", 500, true, false, false},
    {"deleted_rows", 500, false, false, true},
    {"business_members", 500, true, false, true},
    {"payment_methods", 500, true, false, true},
    {"payment_submissions", 500, true, true, true},
    {"disputes", 500, true, true, true},
    {"complaints", 500, true, true, true},
    {"complaint_updates", 500, true, true, true},
    {"conversations", 500, true, false, true},
    {"conversation_reports", 500, true, false, true},
    {"messages", 500, true, false, true},
    {"notifications", 500, false, false, true},
    {"installment_plans", 500, true, true, true},
    {"installments", 1000, true, true, true},
    {"reminders", 500, true, true, false},
    {"agreement_templates", 500, false, false, false},
    {"guarantees", 500, true, true, true},
    {"cash_entries", 500, true, false, false},
    {"expenses", 500, true, true, false},
    {"tags", 500, true, false, false},
    {"sections", 500, true, false, false},
    {"party_tags", 500, true, true, true},
    {"khata_groups", 500, true, false, false},
    {"khata_group_members", 500, true, false, false},
    {"call_logs", 500, true, false, false},
    {"investors", 500, true, false, false},
    {"profit_splits", 500, true, false, false},
    {"investor_txns", 500, true, false, false},
    {"employees", 500, true, true, false},
    {"employee_txns", 500, true, true, false},
    {"loan_people", 500, true, true, false},
    {"loan_txns", 500, true, true, false},
    {"supplier_corrections", 500, true, false, false},
    {"zakat_records", 500, true, false, false},
    {"employee_attendance", 500, true, true, false},
    {"profit_split_shares", 500, true, false, false},
    {"wallets", 500, true, true, false},
    {"wallet_transactions", 1000, true, true, false},
    {"expense_categories", 500, true, true, false},
    {"recurring_expenses", 500, true, true, false},
    {"drawings", 500, true, false, false},
    {"capital_movements", 500, true, false, false},
    {"supplier_accounts", 500, true, true, false},
    {"supplier_purchases", 500, true, true, false},
    {"purchase_items", 500, true, true, false},
    {"supplier_payments", 500, true, true, false},
    {"party_assignments", 500, false, false, false},
    {"member_tag_assignments", 500, false, false, false},
    {"customer_visibility_settings", 500, true, false, true},
    {"shop_broadcasts", 500, true, false, true},
    {"products", 500, true, false, true},
    {"stock_movements", 1000, true, true, false},
    {"bills", 500, true, false, false},
    {"bill_items", 500, true, false, false},
    {"returns", 500, true, false, false},
    {"offers", 500, true, false, true},
    {"product_reports", 500, true, false, false},
    {"product_folders", 500, true, true, false},
    {"variation_types", 500, true, true, false},
    {"variation_values", 500, true, true, false},
    {"product_variants", 1000, true, true, true},
    {"product_rates", 500, true, true, false},
    {"stock_lots", 1000, true, true, false},
    {"counter_sales", 500, true, true, false},
    {"sale_items", 1000, true, true, false},
    {"cost_corrections", 1000, true, true, false},
};

QList<SyncTableEntry> buildCatalogue() {
  QList<SyncTableEntry> out;
  int index = 0;
  for (const CatalogueRow& r : kCatalogue) {
    SyncTableEntry s;
    s.table = QString::fromLatin1(r.table);
    s.def = schema::findTable(r.table);
    if (!s.def || !s.def->ops) throw std::logic_error(std::string("synchronised table without a description: ") + r.table);
    s.pageSize = r.pageSize;
    s.scoped = r.scoped;
    s.scope = r.scope;
    s.customerPulled = r.customerPulled;
    s.catalogueIndex = index++;
    out.push_back(s);
  }
  return out;
}

int pullRank(const SyncTableEntry& s) {
  const int p = priorityTables().indexOf(s.table);
  if (p >= 0) return p;
  const int l = lastTables().indexOf(s.table);
  if (l >= 0) return 100000 + l;
  return 1000 + s.catalogueIndex;
}

// The extra step of a history purge row: the covered edit logs go.
void applyHistoryPurge(sqlite::Connection& c, const Payload& row) {
  const QString business = row.str(QStringLiteral("business_id"));
  const Payload::Json& j = row.json();
  const auto kindIt = j.find("kind");
  const QString kind = (kindIt != j.end() && kindIt->is_string()) ? fromStd(kindIt->get<std::string>()) : QStringLiteral("range");
  if (kind == QLatin1String("ids")) {
    const auto idsIt = j.find("row_ids");
    QStringList ids;
    if (idsIt != j.end() && !idsIt->is_null()) {
      if (!idsIt->is_array()) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("row_ids is not a list"));
      for (const auto& v : *idsIt) ids << (v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump()));
    }
    if (ids.isEmpty()) return;
    QString sql = QStringLiteral("DELETE FROM edit_logs WHERE business_id = ? AND id IN (");
    for (int i = 0; i < ids.size(); ++i) sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    auto st = c.prepareUncached(sql);
    st.bind(1, business);
    for (int i = 0; i < ids.size(); ++i) st.bind(i + 2, ids[i]);
    st.run();
    return;
  }
  auto timeAt = [&](const char* key) -> std::optional<QDateTime> {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return parseIsoLenient(fromStd(it->get<std::string>()));
  };
  const QDateTime created = timeAt("created_at").value_or(now());
  QDateTime upper = timeAt("to_at").value_or(created);
  if (upper > created) upper = created;
  const auto lower = timeAt("from_at");
  const qint64 upperS = upper.toSecsSinceEpoch();
  if (lower)
    c.run(QStringLiteral("DELETE FROM edit_logs WHERE business_id = ? AND at >= ? AND at <= ?"), business,
          lower->toSecsSinceEpoch(), upperS);
  else
    c.run(QStringLiteral("DELETE FROM edit_logs WHERE business_id = ? AND at <= ?"), business, upperS);
}

// Columns this device rebuilds from its own rows at the end of a pull (balances and
// their totals): a pulled copy of a row it already holds leaves them as they stand, so
// they never show the sender's older figure between the page and the rebuild. A khata
// keeps its balance only while every entry of it is here; otherwise the pulled balance
// is the best this device knows.
QString keptOnPull(const QString& table, const QString& column) {
  if (column == QLatin1String("balance_paisa")) {
    if (table == QLatin1String("khatas"))
      return QStringLiteral("CASE WHEN \"khatas\".\"entries_local_complete\" = 1 THEN \"khatas\".\"balance_paisa\" "
                            "ELSE excluded.\"balance_paisa\" END");
    if (table == QLatin1String("parties")) return QStringLiteral("\"parties\".\"balance_paisa\"");
  }
  if (table == QLatin1String("businesses") && (column == QLatin1String("lena_paisa") || column == QLatin1String("dena_paisa")))
    return QStringLiteral("\"businesses\".\"%1\"").arg(column);
  // A record whose trash has no restore keeps its trash against a live copy of another
  // version (another device's write made while apart, pushed after the trash): the
  // meeting sends the trash again. The backend's copy of a trash it refused (taken back)
  // and the books of a restore this device is learning of are taken as they are.
  if ((column == QLatin1String("deleted_at") || column == QLatin1String("deleted_by")) && sync::trashWithoutRestoreTables().contains(table))
    return QStringLiteral("CASE WHEN \"%1\".\"deleted_at\" IS NOT NULL AND excluded.\"deleted_at\" IS NULL AND NOT EXISTS (SELECT 1 FROM "
                          "app_settings WHERE key = 'restore_pulling:' || excluded.\"business_id\") AND NOT EXISTS (SELECT 1 FROM app_settings "
                          "WHERE key = 'sync_refused_take_back' AND instr(char(10) || value || char(10), char(10) || '%1' || char(31) || "
                          "excluded.\"id\" || char(10)) > 0) THEN \"%1\".\"%2\" ELSE excluded.\"%2\" END")
        .arg(table, column);
  return {};
}

// What a table's pulled rows are written with, built once per table, origin and column
// list: a pulled row always carries the same wire columns, so the upsert text (and the
// cached statement behind it) and the part of the check that depends only on which
// columns are present are reused for every row instead of being made again. The update
// is guarded by server_updated_at (PulledFrom), so an older version never replaces a
// newer one.
struct PulledShape {
  QStringList names;
  QString sql;
  std::vector<size_t> notNull;  // positions of the list's NOT NULL columns
  bool complete = true;         // no column required on insert is missing from the list
};

// The names come from the generated column lists, so the same name is usually the same
// text: comparing where it lives settles most of them without reading the letters.
bool sameName(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The shape of present's column list, made on first sight; nullptr when a value is an SQL
// expression (not a pulled row's shape).
const PulledShape* pulledShape(const schema::TableDef& def, const schema::ColumnMap& present, PulledFrom from) {
  static thread_local QHash<const schema::TableDef*, PulledShape> caches[2];
  PulledShape& entry = caches[from == PulledFrom::live ? 1 : 0][&def];
  bool same = entry.names.size() == qsizetype(present.size());
  for (size_t i = 0; same && i < present.size(); ++i)
    same = sameName(entry.names[qsizetype(i)], present[i].first) && !schema::isExpression(present[i].second);
  if (same) return &entry;
  for (const auto& [name, value] : present)
    if (schema::isExpression(value)) return nullptr;
  PulledShape shape;
  QStringList quotedNames, marks, updates, keys;
  bool stamped = false;
  for (const auto& [name, value] : present) {
    const schema::ColumnDef* col = def.column(name.toStdString());
    if (!col) throw ArgumentError(QStringLiteral("no column ") + name);
    if (!col->nullable) shape.notNull.push_back(size_t(shape.names.size()));
    shape.names << name;
    const QString q = QLatin1Char('"') + name + QLatin1Char('"');
    quotedNames << q;
    marks << QStringLiteral("?");
    if (!col->primaryKey && !col->autoIncrement) {
      const QString kept = keptOnPull(QString::fromLatin1(def.sqlName), name);
      updates << q + QStringLiteral(" = ") + (kept.isEmpty() ? QStringLiteral("excluded.") + q : kept);
    }
    if (name == QLatin1String("server_updated_at")) stamped = true;
  }
  for (const auto& col : def.columns) {
    if (col.primaryKey || col.autoIncrement) keys << QLatin1Char('"') + QString::fromLatin1(col.sqlName) + QLatin1Char('"');
    if (col.requiredOnInsert() && !schema::findColumn(present, QLatin1StringView(col.sqlName))) shape.complete = false;
  }
  const QString table = QLatin1Char('"') + QString::fromLatin1(def.sqlName) + QLatin1Char('"');
  QString guard;
  if (stamped && !updates.isEmpty()) {
    const QString local = table + QStringLiteral(".\"server_updated_at\"");
    const QString incoming = QStringLiteral("excluded.\"server_updated_at\"");
    guard = QStringLiteral(" WHERE ") + local + QStringLiteral(" IS NULL OR ") + incoming + QStringLiteral(" IS NULL OR ") +
            local + (from == PulledFrom::live ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + incoming;
  }
  shape.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + quotedNames.join(QLatin1Char(',')) +
              QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT(") +
              keys.join(QLatin1Char(',')) + QStringLiteral(") DO ") +
              (updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(',')) + guard);
  entry = std::move(shape);
  return &entry;
}

// Checks then stores one pulled row's columns. The full check runs only for a row that
// can fail it: its list is the shape's, so only a NULL in one of the shape's NOT NULL
// columns, or a required column the shape lacks, can make a report. A row that fails
// throws before anything is written.
void writePulled(sqlite::Connection& c, const schema::TableDef& def, const schema::ColumnMap& present, PulledFrom from) {
  const PulledShape* shape = pulledShape(def, present, from);
  bool suspect = !shape || !shape->complete;
  for (size_t i = 0; shape && !suspect && i < shape->notNull.size(); ++i) suspect = schema::isNull(present[shape->notNull[i]].second);
  if (suspect) {
    // The companion's text form is only needed for the error of a refused write.
    const schema::IntegrityReport report = schema::validateColumns(def, present, true);
    if (!report.empty()) schema::ensureValid(def.ops->companionText(present), report);
  }
  if (!shape) {  // the general write
    rows::insertColumns(c, def, present, [&] { return def.ops->companionText(present); }, rows::OnConflict::Update);
    return;
  }
  auto st = c.prepare(shape->sql);
  // Texts are encoded into one scratch buffer (SQLite copies each as it is bound), not
  // into a new array per cell.
  static thread_local QByteArray scratch;
  QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  int i = 0;
  for (const auto& [name, value] : present) {
    ++i;
    if (const QString* text = std::get_if<QString>(&value)) {
      const qsizetype room = utf8.requiredSpace(text->size());
      if (scratch.size() < room) scratch.resize(room);
      char* const end = utf8.appendToBuffer(scratch.data(), *text);
      st->bind(i, sqlite::Utf8{QByteArrayView(scratch.constData(), end - scratch.constData())});
    } else {
      schema::bindValue(*st, i, value);
    }
  }
  st->run();
}

}  // namespace

QString SyncTableEntry::rowId(const Payload& row) const {
  const auto& j = row.json();
  const std::string key = toStd(idColumn());
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string())
    throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("%1 row without a text %2").arg(table, idColumn()));
  return fromStd(it->get<std::string>());
}

namespace {
void storePulledRow(const SyncTableEntry& e, sqlite::Connection& c, const Payload& row, const schema::ColumnMap& columns,
                    const std::optional<QString>& userId, PulledFrom from) {
  if (e.table == QLatin1String("notifications") && !keepPulledNotification(row.json(), userId)) return;
  writePulled(c, *e.def, columns, from);
  if (e.table == QLatin1String("history_purges")) applyHistoryPurge(c, row);
}
}  // namespace

void SyncTableEntry::apply(AppDb& db, const Payload& row, PulledFrom from) const {
  const bool notification = table == QLatin1String("notifications");
  storePulledRow(*this, db.connection(), row, def->ops->wireColumns(row.json()), notification ? currentUserId() : std::nullopt, from);
}

void SyncTableEntry::applyPulledOn(sqlite::Connection& c, const Payload& row, const schema::ColumnMap& columns,
                                   const std::optional<QString>& userId) const {
  storePulledRow(*this, c, row, columns, userId, PulledFrom::page);
}

void SyncTableEntry::applyOn(sqlite::Connection& c, const Payload& row) const {
  writePulled(c, *def, def->ops->wireColumns(row.json()), PulledFrom::page);
}

const QList<SyncTableEntry>& syncTables() {
  static const QList<SyncTableEntry> tables = buildCatalogue();
  return tables;
}

const QList<SyncTableEntry>& pullOrderedTables() {
  static const QList<SyncTableEntry> ordered = [] {
    QList<SyncTableEntry> l = syncTables();
    std::stable_sort(l.begin(), l.end(), [](const SyncTableEntry& a, const SyncTableEntry& b) { return pullRank(a) < pullRank(b); });
    return l;
  }();
  return ordered;
}

const SyncTableEntry* findSyncTable(const QString& table) {
  for (const SyncTableEntry& s : syncTables())
    if (s.table == table) return &s;
  return nullptr;
}

const QStringList& priorityTables() {
  static const QStringList l = {
      QStringLiteral("profiles"), QStringLiteral("user_settings"), QStringLiteral("businesses"),
      QStringLiteral("business_members"), QStringLiteral("parties"), QStringLiteral("party_phones"),
      QStringLiteral("khatas"), QStringLiteral("khata_guarantors"), QStringLiteral("installment_plans"),
      QStringLiteral("installments"), QStringLiteral("custom_field_defs"), QStringLiteral("custom_field_values"),
      QStringLiteral("customer_visibility_settings"), QStringLiteral("party_tags")};
  return l;
}

const QStringList& customerPriorityTables() {
  static const QStringList l = {QStringLiteral("profiles"), QStringLiteral("user_settings"), QStringLiteral("businesses"),
                                QStringLiteral("business_members"), QStringLiteral("parties"), QStringLiteral("khatas"),
                                QStringLiteral("khata_guarantors"), QStringLiteral("customer_visibility_settings"),
                                QStringLiteral("party_tags")};
  return l;
}

const QStringList& lastTables() {
  static const QStringList l = {QStringLiteral("stock_movements"), QStringLiteral("messages"), QStringLiteral("notifications"),
                                QStringLiteral("edit_logs"), QStringLiteral("entries")};
  return l;
}

// ---- stock capture ----

void StockPullCapture::offer(const QString& table, const Payload& row) {
  if (table == QLatin1String("stock_movements")) {
    addMovement(row);
  } else if (table == QLatin1String("products")) {
    const auto it = row.json().find("id");
    if (it != row.json().end()) addProductId(*it);
  } else if (table == QLatin1String("product_variants") || table == QLatin1String("stock_lots")) {
    const auto it = row.json().find("product_id");
    if (it != row.json().end()) addProductId(*it);
  }
}

void StockPullCapture::addProductId(const Payload::Json& value) {
  if (!value.is_string()) return;
  const QString id = fromStd(value.get<std::string>());
  if (!id.isEmpty()) productIds_.insert(id);
}

void StockPullCapture::addMovement(const Payload& row) {
  const auto& j = row.json();
  const auto pid = j.find("product_id");
  if (pid == j.end() || !pid->is_string()) return;
  const QString id = fromStd(pid->get<std::string>());
  if (id.isEmpty()) return;
  productIds_.insert(id);
  const auto c = j.find("created_at");
  if (c == j.end() || !c->is_string()) return;
  const std::string& text = c->get_ref<const std::string&>();
  std::optional<qint64> ms = isoZonedMillis(text);
  if (!ms) {
    const auto t = parseIsoLenient(fromStd(text));
    if (!t) return;
    ms = t->toMSecsSinceEpoch();
  }
  const auto f = floorMs_.constFind(id);
  if (f == floorMs_.constEnd() || *ms < *f) floorMs_.insert(id, *ms);
}

QHash<QString, QDateTime> StockPullCapture::floors() const {
  QHash<QString, QDateTime> out;
  out.reserve(floorMs_.size());
  for (auto it = floorMs_.constBegin(); it != floorMs_.constEnd(); ++it)
    out.insert(it.key(), QDateTime::fromMSecsSinceEpoch(it.value()));
  return out;
}

namespace cursor {

QString normalizeStamp(const QString& stamp) {
  if (stamp.endsWith(QLatin1String("+00:00"))) return stamp.left(stamp.size() - 6) + QLatin1Char('Z');
  if (stamp.endsWith(QLatin1String("+0000"))) return stamp.left(stamp.size() - 5) + QLatin1Char('Z');
  return stamp;
}

bool isWireSafe(const QString& stamp) {
  static const QRegularExpression reserved(QStringLiteral("[,()+|]"));
  return !stamp.isEmpty() && !stamp.contains(reserved) && parseIsoLenient(stamp).has_value();
}

}  // namespace cursor

}  // namespace qirvane::sync
