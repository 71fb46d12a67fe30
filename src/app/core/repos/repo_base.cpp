/*
 * Writes synchronised rows together with the outbox entries that carry them, so that both commit
 * or roll back as one. The path runs from writeColumns through writeRow, which checks, stamps and
 * stores the row, to queued, which adds the stored row to the outbox and, when asked, a history
 * line with an outbox entry of its own. Most steps refuse to run outside a transaction, while
 * purgeHistory and writeHistoryLineAfterDocument open theirs. requireUnchanged and editedColumns
 * serve edits made from an earlier reading: the first refuses a row that has changed since, the
 * second merges field by field and refuses only real collisions.
 */
#include "core/repos/repo_base.h"

#include <QHash>

#include "core/db/query.h"
#include "core/repos/member_rights.h"
#include "core/repos/row_parents.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

namespace {

// The Write value is the index, so the list must follow the order of that enum and grow with it.
QString actionOf(int kind) {
  static const char* const kActions[] = {"create", "edit", "edit", "delete", "restore"};
  return QString::fromLatin1(kActions[kind]);
}

std::optional<QString> jsonOrNull(const std::optional<Payload>& p) {
  if (!p) return std::nullopt;
  return p->toString();
}

// The databases a ProgramSteps scope is open on, on this thread, with its depth.
thread_local QHash<const AppDb*, int> programScopes;

}  // namespace

// An open ProgramSteps scope on this thread overrides the checks asked for. This is settled at
// construction: an object made before the scope opened keeps its own.
OutboxTx::OutboxTx(AppDb& db, Checks checks)
    : db_(db), checks_(programScopes.value(&db) > 0 ? Checks::program : checks) {}

// Scopes nest by count: with two open the depth is 2, and leaving the inner one still leaves 1, so
// program checks stay in force. The count is per thread, so a scope must end on the thread that
// opened it.
OutboxTx::ProgramSteps::ProgramSteps(AppDb& db) : db_(db) { ++programScopes[&db_]; }

OutboxTx::ProgramSteps::~ProgramSteps() {
  // The entry goes with its last scope, so the hash keeps no address of a database that may be
  // closed later.
  if (--programScopes[&db_] <= 0) programScopes.remove(&db_);
}

// Without this a row could be saved while its outbox entry is lost, or the reverse. `what` only
// names the culprit in the error.
void OutboxTx::requireTransaction(const char* what) const {
  if (!db_.connection().inTransaction()) {
    throw AppError::withCode(QStringLiteral("no_transaction"),
                             QString::fromLatin1(what) + QStringLiteral(" must run inside a transaction"));
  }
}

// Builds the columns for a SoftDelete write; deleted_at is left out because writeRow adds it.
schema::ColumnMap OutboxTx::deletion(const schema::TableDef& table, const QString& id, const std::optional<QString>& actor) {
  if (!table.column("deleted_at") || !table.column("deleted_by") || !table.column("id")) {
    throw ArgumentError(QString::fromLatin1(table.sqlName) + QStringLiteral(" has no deletion marks"));
  }
  schema::ColumnMap m;
  m.emplace_back(QStringLiteral("id"), id);
  // Without an actor the column is set to null rather than left out, so a name from an earlier
  // deletion does not stay.
  if (actor) m.emplace_back(QStringLiteral("deleted_by"), *actor);
  else m.emplace_back(QStringLiteral("deleted_by"), std::monostate{});
  return m;
}

// `columns` is changed in place: the stamps and the deletion mark are added to it, and the caller
// sees them.
void OutboxTx::writeRow(const schema::TableDef& table, schema::ColumnMap& columns, const rows::CompanionText& companionText, Write kind,
                        const QDateTime& at) {
  requireTransaction(table.sqlName);
  if (!table.synced) {
    throw ArgumentError(QString::fromLatin1(table.sqlName) + QStringLiteral(" is not synchronised; write it with rows::"));
  }
  auto present = [&](const char* name) { return schema::findColumn(columns, QLatin1StringView(name)) != nullptr; };
  // A stamp is added only where the table has the column and the caller gave no value, so a given
  // time wins.
  auto stamp = [&](const char* name) {
    if (table.column(name) && !present(name)) columns.emplace_back(QString::fromLatin1(name), at);
  };
  // The companion as given (before the operation's stamps), built only for a refusal.
  const schema::ColumnMap given = companionText ? schema::ColumnMap{} : columns;
  const rows::CompanionText text = companionText ? companionText : rows::CompanionText([&table, &given] { return table.ops->companionText(given); });
  // The checks run before any stamp or mark is added, so they judge the columns as the caller gave
  // them.
  if (checks_ == Checks::basis) {
    requireBasis(table, columns, kind);
    requireMemberRight(db_, table, columns, kind);
  }
  auto& c = db_.connection();
  switch (kind) {
    case Write::Insert:
    case Write::Upsert:
      stamp("created_at");
      stamp("updated_at");
      // Insert and Upsert differ only in what happens when the row already exists.
      rows::insertColumns(c, table, columns, text, kind == Write::Insert ? rows::OnConflict::Fail : rows::OnConflict::UpdateLive);
      return;
    case Write::SoftDelete:
    case Write::Restore:
      // The mark is added without looking for one already there, so columns for a delete or a
      // restore come without deleted_at.
      if (kind == Write::SoftDelete) columns.emplace_back(QStringLiteral("deleted_at"), at);
      else columns.emplace_back(QStringLiteral("deleted_at"), std::monostate{});
      [[fallthrough]];
    case Write::Update:
      stamp("updated_at");
      // An update that meets no row is an error, which keeps the caller from queueing a change
      // that was never stored.
      if (rows::updateColumns(c, table, columns, text) == 0) throw AppError::withCode(QStringLiteral("not_found"), text());
      return;
  }
}

// False both for a row in the trash and for one that no longer exists; requireLive turns either
// into RowGone.
bool OutboxTx::isLive(const schema::TableDef& table, const QString& id) const {
  requireTransaction(table.sqlName);
  if (!table.column("deleted_at") || !table.column("id")) {
    throw ArgumentError(QString::fromLatin1(table.sqlName) + QStringLiteral(" has no deletion marks"));
  }
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM ") + QString::fromLatin1(table.sqlName) +
                                   QStringLiteral(" WHERE id = ? AND deleted_at IS NULL"),
                               id) == 1;
}

void OutboxTx::requireLive(const schema::TableDef& table, const QString& id) const {
  if (!isLive(table, id)) throw RowGone(QString::fromLatin1(table.sqlName), id);
}

// Strict form of the check: any difference in any stored column but server_updated_at is refused,
// updated_at included. `asRead` must hold the whole row, since a column missing from it compares
// as an empty value.
void OutboxTx::requireUnchanged(const schema::TableDef& table, const schema::ColumnMap& asRead) const {
  requireTransaction(table.sqlName);
  const schema::Value* key = schema::findColumn(asRead, QLatin1StringView("id"));
  const QString id = key && std::holds_alternative<QString>(*key) ? std::get<QString>(*key) : QString();
  const QString name = QString::fromLatin1(table.sqlName);
  auto st = rows::selectByKey(db_.connection(), table, asRead);
  if (!st->step()) throw RowGone(name, id);
  const schema::ColumnMap now = table.ops->rowColumns(*st, false);
  st->reset();
  const auto valueOf = [](const schema::ColumnMap& m, const QString& column) {
    const schema::Value* v = schema::findColumn(m, QLatin1StringView(column.toLatin1()));
    return v ? *v : schema::Value{};
  };
  // Tested before the comparison, so a row moved to the trash is reported as gone and not as
  // changed.
  if (table.column("deleted_at") && !schema::isNull(valueOf(now, QStringLiteral("deleted_at")))) throw RowGone(name, id);
  for (const auto& [column, value] : now) {
    if (column == QLatin1String("server_updated_at")) continue;
    if (valueOf(asRead, column) != value) throw ChangedMeanwhile(name, id);
  }
}

namespace {

// Columns that differ without the user having edited anything; editedColumns keeps them out of the
// conflict test.
bool isStamp(const QString& column) {
  return column == QLatin1String("updated_at") || column == QLatin1String("server_updated_at") ||
         column == QLatin1String("created_at") || column == QLatin1String("created_by");
}

// A column missing from the map reads as an empty Value, so callers need not tell the two apart.
schema::Value valueIn(const schema::ColumnMap& m, const QString& column) {
  const schema::Value* v = schema::findColumn(m, QLatin1StringView(column.toLatin1()));
  return v ? *v : schema::Value{};
}

// The JSON a text holds, when it holds any.
std::optional<Payload::Json> jsonOf(const schema::Value& v) {
  if (!std::holds_alternative<QString>(v)) return std::nullopt;
  const std::optional<Payload> p = Payload::tryParse(std::get<QString>(v).toUtf8());
  if (!p) return std::nullopt;
  return p->json();
}

// One key of a JSON object: absent or its value.
std::optional<Payload::Json> keyOf(const Payload::Json& object, const std::string& key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return *it;
}

enum class Merge { same, write, conflict };

// What the user's change of one field does to what stands now: nothing when he left it
// as loaded or it stands as he wants it already, his value when only he changed it, and
// a conflict when both changed it to different values.
template <typename V>
Merge mergeOf(const V& read, const V& wanted, const V& now) {
  // With 5 read and 7 wanted: 5 standing now gives write, 7 gives same, and 6 gives conflict. With
  // 5 read and 5 wanted, a 6 standing now gives same, so the other change is kept.
  if (wanted == read || now == wanted) return Merge::same;
  return now == read ? Merge::write : Merge::conflict;
}

}  // namespace

// Compares three states of a row, as loaded, as the user wants it and as stored now, and returns
// only the columns to write, with the keys and updated_at. An empty map means there is nothing to
// write. The transaction must also cover the write that follows, or the stored row could change in
// between.
schema::ColumnMap OutboxTx::editedColumns(const schema::TableDef& table, const schema::ColumnMap& asRead,
                                          const schema::ColumnMap& wanted) const {
  requireTransaction(table.sqlName);
  const QString name = QString::fromLatin1(table.sqlName);
  const schema::Value key = valueIn(asRead, QStringLiteral("id"));
  const QString id = std::holds_alternative<QString>(key) ? std::get<QString>(key) : QString();
  auto st = rows::selectByKey(db_.connection(), table, asRead);
  if (!st->step()) throw RowGone(name, id);
  const schema::ColumnMap now = table.ops->rowColumns(*st, false);
  st->reset();
  if (table.column("deleted_at") && !schema::isNull(valueIn(now, QStringLiteral("deleted_at")))) throw RowGone(name, id);
  schema::ColumnMap keys;
  schema::ColumnMap stamps;
  schema::ColumnMap changes;
  // Only columns in `wanted` are looked at; one left out is neither compared nor written.
  for (const auto& [column, value] : wanted) {
    const schema::ColumnDef* def = table.column(column.toStdString());
    // Keys find the row and are never merged, so they are put aside.
    if ((def && def->primaryKey) || column == QLatin1String("rowid")) {
      keys.emplace_back(column, value);
      continue;
    }
    if (isStamp(column)) {
      // Of the stamps only updated_at is passed on, and only if some other column changes.
      if (column == QLatin1String("updated_at")) stamps.emplace_back(column, value);
      continue;
    }
    const schema::Value read = valueIn(asRead, column);
    const schema::Value current = valueIn(now, column);
    if (column.endsWith(QLatin1String("_json"))) {
      const auto r = jsonOf(read), w = jsonOf(value), c = jsonOf(current);
      // All three texts must parse. If one is null or not JSON, the column falls through to the
      // plain comparison at the end of the loop.
      if (r && w && c) {
        if (r->is_object() && w->is_object() && c->is_object()) {
          // Key by key: the user's changes laid onto what stands now.
          Payload::Json merged = *c;
          // The keys of both the loaded and the wanted object, so that removed and added keys are
          // seen. A key found only in the current object is someone else's addition and stays in
          // `merged`.
          std::vector<std::string> names;
          for (auto it = r->begin(); it != r->end(); ++it) names.push_back(it.key());
          for (auto it = w->begin(); it != w->end(); ++it)
            if (!r->contains(it.key())) names.push_back(it.key());
          for (const std::string& k : names) {
            const auto wk = keyOf(*w, k);
            // Read {"a":1,"b":2}, wanted {"a":1,"b":3}, now {"a":9,"b":2}: a was left alone by the
            // user and stays 9, b was changed only by him and becomes 3, which gives
            // {"a":9,"b":3}.
            switch (mergeOf(keyOf(*r, k), wk, keyOf(*c, k))) {
              case Merge::same: break;
              case Merge::conflict: throw ChangedMeanwhile(name, id);
              case Merge::write:
                // No wanted value means the user removed the key, so it is removed here too.
                if (wk) merged[k] = *wk;
                else merged.erase(k);
                break;
            }
          }
          if (merged != *c) changes.emplace_back(column, QString::fromUtf8(Payload::dumpUtf8(merged)));
          continue;
        }
        // Arrays and single values merge as a whole. Parsed values are compared, so a difference
        // in spacing alone is no change. Each `continue` goes on to the next column and skips the
        // text comparison below.
        switch (mergeOf(*r, *w, *c)) {
          case Merge::same: continue;
          case Merge::conflict: throw ChangedMeanwhile(name, id);
          case Merge::write: changes.emplace_back(column, value); continue;
        }
      }
    }
    switch (mergeOf(read, value, current)) {
      case Merge::same: break;
      case Merge::conflict: throw ChangedMeanwhile(name, id);
      case Merge::write: changes.emplace_back(column, value); break;
    }
  }
  // A save that changed nothing returns no columns at all, not even updated_at, so it leaves no
  // trace.
  if (changes.empty()) return {};
  schema::ColumnMap out = std::move(keys);
  // When `wanted` carries no id, the one from the loaded row is added, so that the write can find
  // its row.
  if (!schema::findColumn(out, QLatin1StringView("id")) && !std::holds_alternative<std::monostate>(key) && table.column("id"))
    out.emplace_back(QStringLiteral("id"), key);
  for (auto& c : stamps) out.push_back(std::move(c));
  for (auto& c : changes) out.push_back(std::move(c));
  return out;
}

// Refuses a write whose row is gone or whose parents are not live. An Update that sets deleted_at
// is judged as a delete: its row must be live, but its parents are not looked at.
void OutboxTx::requireBasis(const schema::TableDef& table, const schema::ColumnMap& columns, Write kind) const {
  const QString name = QString::fromLatin1(table.sqlName);
  // An edit that sets the deletion mark is a delete, one that clears it a restore, and a
  // row added in the trash (a leg waiting for its wallet) hangs on nothing live.
  const schema::Value* mark = schema::findColumn(columns, QLatin1StringView("deleted_at"));
  if (mark && kind == Write::Update) kind = schema::isNull(*mark) ? Write::Restore : Write::SoftDelete;
  if (mark && !schema::isNull(*mark) && (kind == Write::Insert || kind == Write::Upsert)) return;
  if (kind != Write::Insert && kind != Write::Upsert && table.column("deleted_at") && table.column("id")) {
    const schema::Value* key = schema::findColumn(columns, QLatin1StringView("id"));
    if (key && std::holds_alternative<QString>(*key)) {
      const QString& id = std::get<QString>(*key);
      const std::optional<qint64> live = query::scalarOpt<qint64>(
          db_.connection(), QStringLiteral("SELECT deleted_at IS NULL FROM ") + name + QStringLiteral(" WHERE id = ?"), id);
      // Removed for good, or (for an edit and a delete) in the trash: nothing to write onto.
      if (!live || (*live == 0 && kind != Write::Restore)) throw RowGone(name, id);
    }
  }
  // A delete or a restore does not depend on the state of the parents.
  if (kind == Write::SoftDelete || kind == Write::Restore) return;
  const schema::Value* key = schema::findColumn(columns, QLatin1StringView("id"));
  for (const RowParent& parent : parentsOf(table)) {
    const schema::Value* v = schema::findColumn(columns, QLatin1StringView(parent.column));
    QString parentId = v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
    // An edit that leaves the parent as it is still writes under it.
    if (!v && kind == Write::Update && key && std::holds_alternative<QString>(*key))
      parentId = query::scalarOpt<QString>(db_.connection(),
                                           QStringLiteral("SELECT ") + QString::fromLatin1(parent.column) + QStringLiteral(" FROM ") +
                                               name + QStringLiteral(" WHERE id = ?"),
                                           std::get<QString>(*key))
                     .value_or(QString());
    // An empty link has no parent to check.
    if (parentId.isEmpty()) continue;
    requireLive(*parent.parent, parentId);
  }
}

// Queues the row as read back after the write, not the columns given, so an edit of one column
// still sends the complete stored row.
void OutboxTx::writeColumns(const schema::TableDef& table, schema::ColumnMap columns, Write kind) {
  writeRow(table, columns, {}, kind, now());
  auto st = rows::selectByKey(db_.connection(), table, columns);
  if (!st->step()) throw AppError::withCode(QStringLiteral("not_found"), table.ops->companionText(columns));
  const QByteArray wire = table.ops->rowWireText(*st);
  st->reset();
  // The outbox id is taken from `columns`, so these must carry the table's wire id column as text.
  const schema::Value* key = schema::findColumn(columns, QLatin1StringView(table.wireRowId));
  const QString rowId = key && std::holds_alternative<QString>(*key) ? std::get<QString>(*key) : QString();
  queued(table, rowId, wire, kind, std::nullopt);
}

// The row's entry is queued before that of its history line. An action named in the log wins over
// the one derived from `kind`.
void OutboxTx::queued(const schema::TableDef& table, const QString& rowId, const QByteArray& wireText, Write kind,
                      const std::optional<ChangeLog>& log) {
  const QString tableName = QString::fromLatin1(table.sqlName);
  queueOutbox(tableName, rowId, wireText);
  if (!log) return;
  // The fields are filled by position and several neighbours are texts, so a changed order in
  // EditLogArgs could still compile and mix up the values.
  writeEditLog({log->action.value_or(actionOf(int(kind))), log->actorUserId, log->businessId, rowId, tableName, log->before,
                log->after, log->entryId, log->id});
}

void OutboxTx::queueOutbox(const QString& table, const QString& rowId, const Payload& payload) {
  queueOutbox(table, rowId, payload.toUtf8());
}

void OutboxTx::queueOutbox(const QString& table, const QString& rowId, const QByteArray& payloadJson) {
  // The entry takes the operation group current at this moment, so it must be queued while its
  // operation is still running.
  requireTransaction("an outbox row");
  db_.insertOutboxRow(table, rowId, payloadJson, AppDb::currentOpGroup());
}

// Built from nothing but the table and the row, as in "parties:42", for a log that should exist
// once per row; writeEditLog skips an id it already holds.
QString madeLogIdFor(const QString& tableName, const QString& rowId) {
  return derivedId(QStringLiteral("edit-log-create"), tableName + QLatin1Char(':') + rowId);
}

void OutboxTx::writeEditLog(const EditLogArgs& a) {
  requireTransaction("an edit log");
  const QString id = a.id.value_or(uuidV7());
  // A line whose given id is already stored is neither written nor queued again, so repeating the
  // step is harmless. A fresh id needs no such look.
  if (a.id && query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE id = ?"), id) > 0)
    return;
  // One reading of the clock serves the table, in whole seconds, and the payload, as ISO text, so
  // the two name the same moment.
  const QDateTime at = now();
  const qint64 atSec = toUnixSeconds(at);
  db_.connection().run(QStringLiteral("INSERT INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, "
                                      "action, before_json, after_json, at, client_created_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       id, a.businessId, a.tableName, a.rowId, a.entryId, a.actorUserId, a.action, jsonOrNull(a.before),
                       jsonOrNull(a.after), atSec, atSec);
  Payload p;
  p.set(QStringLiteral("id"), id);
  p.set(QStringLiteral("business_id"), a.businessId);
  p.set(QStringLiteral("table_name"), a.tableName);
  p.set(QStringLiteral("row_id"), a.rowId);
  // Absent optional values are left out of the payload, while the local row holds null for them.
  if (a.entryId) p.set(QStringLiteral("entry_id"), *a.entryId);
  p.set(QStringLiteral("actor_user_id"), a.actorUserId);
  p.set(QStringLiteral("action"), a.action);
  if (a.before) p.set(QStringLiteral("before"), *a.before);
  if (a.after) p.set(QStringLiteral("after"), *a.after);
  p.set(QStringLiteral("at"), isoUtc(at));
  p.set(QStringLiteral("client_created_at"), isoUtc(at));
  queueOutbox(QStringLiteral("edit_logs"), id, p);
}

// Stores the notification here and queues it under the same new id, which is returned. No push is
// sent from this method.
QString OutboxTx::queueNotification(const NotificationArgs& a) {
  requireTransaction("a notification");
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.connection().run(QStringLiteral("INSERT INTO notifications (id, user_id, business_id, kind, title, body, data_json, created_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       id, a.userId, a.businessId, a.kind, a.title, a.body, a.data.toString(), toUnixSeconds(at));
  Payload p;
  p.set(QStringLiteral("id"), id);
  p.set(QStringLiteral("user_id"), a.userId);
  // A missing business is sent as an explicit null, whereas a missing body is left out.
  if (a.businessId) p.set(QStringLiteral("business_id"), *a.businessId);
  else p.setNull(QStringLiteral("business_id"));
  p.set(QStringLiteral("kind"), a.kind);
  p.set(QStringLiteral("title"), a.title);
  if (a.body) p.set(QStringLiteral("body"), *a.body);
  p.set(QStringLiteral("data"), a.data);
  p.set(QStringLiteral("created_at"), isoUtc(at));
  queueOutbox(QStringLiteral("notifications"), id, p);
  return id;
}

// Deletes history lines slice by slice and queues one marker per slice naming the ids. All slices
// share one transaction, so a failure undoes the whole purge. An empty list writes no marker. A
// slice size of 100 would split 250 ids into 100, 100 and 50.
void OutboxTx::purgeHistory(const QString& businessId, const QStringList& ids) {
  const QDateTime at = now();
  db_.transaction([&] {
    for (qsizetype from = 0; from < ids.size(); from += kPurgeSlice) {
      const QStringList slice = ids.mid(from, kPurgeSlice);
      // The statement's text varies with the number of ids in the slice. Parameter 1 is the
      // business, and the ids follow from 2.
      auto del = db_.connection().prepareUncached(QStringLiteral("DELETE FROM edit_logs WHERE business_id = ? AND id IN (") +
                                                  query::placeholders(slice.size()) + QLatin1Char(')'));
      del.bind(1, businessId);
      query::bindList(del, 2, slice);
      del.run();

      const QString markerId = uuidV7();
      Payload::Json list = Payload::Json::array();
      // The marker lists the slice as given, whether or not each line was stored here. The same
      // list goes into the local row as text and into the payload as an array.
      for (const QString& id : slice) list.push_back(toStd(id));
      db_.connection().run(QStringLiteral("INSERT INTO history_purges (id, business_id, kind, from_at, to_at, row_ids_json, created_at) "
                                          "VALUES (?, ?, 'ids', NULL, NULL, ?, ?)"),
                           markerId, businessId, fromStd(list.dump()), toUnixSeconds(at));
      Payload p;
      p.set(QStringLiteral("id"), markerId);
      p.set(QStringLiteral("business_id"), businessId);
      p.set(QStringLiteral("kind"), QStringLiteral("ids"));
      p.setNull(QStringLiteral("from_at"));
      p.setNull(QStringLiteral("to_at"));
      p.json()["row_ids"] = list;
      p.set(QStringLiteral("created_at"), isoUtc(at));
      queueOutbox(QStringLiteral("history_purges"), markerId, p);
    }
  });
}

// Runs in a transaction of its own and lets no exception out: a failure is logged and answered
// with false, so it cannot upset what the caller has already finished.
bool writeHistoryLineAfterDocument(AppDb& db, const EditLogArgs& log, const QString& what) {
  try {
    db.transaction([&] { OutboxTx(db).writeEditLog(log); });
    return true;
  } catch (const std::exception& e) {
    logLine("[history] ", what + QStringLiteral(" history line not written: ") + errorText(e));
  } catch (...) {
    logLine("[history] ", what + QStringLiteral(" history line not written"));
  }
  return false;
}

// A version 5 UUID is computed from its name, so the same key gives the same id each time and on
// every device.
QString docTargetIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:doctarget:") + key); }

}  // namespace qirvane
