/*
 * Collects a user's rows and photo keys for a backup, and replaces the device's data with a parsed
 * backup. Collecting runs as background reads on a connection the database hands to the job.
 * applyRestore makes its checks, syncs, checks the outbox, pauses the engine and runs restoreBody
 * as one long job. That body works in a single transaction: it notes what the server must delete,
 * wipes, writes the backup's rows, queues them in the outbox and recomputes the derived figures.
 * Afterwards the queue is pushed and newer data pulled, and a failure there is reported in the
 * result or passed over, as the local data is already replaced.
 */
#include "core/backup/backup_service.h"

#include <QDateTime>

#include "core/db/app_db.h"
#include "core/db/bulk_delete.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/db/schema/table_base.h"
#include "core/db/transaction.h"
#include "core/repos/investor_repo.h"
#include "core/repos/wallet_fields.h"
#include "core/stock/cost_engine.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_engine.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/util/clock.h"

namespace qirvane::backup {
namespace {

// Gives "?,?,?" for 3 and an empty text for 0.
QString placeholdersFor(qsizetype n) {
  QStringList q;
  for (qsizetype i = 0; i < n; ++i) q << QStringLiteral("?");
  return q.join(QLatin1Char(','));
}

// Has no filter on deleted_at, so a business marked as deleted is still backed up with its rows.
// businessesMissingFromBackup, in contrast, looks at live ones only.
QStringList ownBusinessIds(sqlite::Connection& c, const QString& userId) {
  QStringList ids;
  auto st = c.prepareUncached(QStringLiteral("SELECT id FROM businesses WHERE owner_id = ?"));
  st.bind(1, userId);
  while (st.step()) ids << st.text(0);
  return ids;
}

// The condition that limits a table to the user's own rows: the businesses the user
// owns and their rows; of the notifications, the user's own about those businesses
// (or about none), never one about a business where the user is only staff.
QString ownRowsWhere(const BackupTableSpec& spec, const QStringList& businessIds) {
  if (spec.name == QLatin1String("businesses")) return QStringLiteral("owner_id = ?");
  const QString inOwn = QStringLiteral("business_id IN (%1)").arg(placeholdersFor(businessIds.size()));
  // For two businesses this gives user_id = ? AND (business_id IS NULL OR business_id IN (?,?)),
  // so the user is bound first and the ids after. The brackets keep the OR from letting in other
  // users' rows.
  if (spec.name == QLatin1String("notifications"))
    return QStringLiteral("user_id = ? AND (business_id IS NULL") +
           (businessIds.isEmpty() ? QString() : QStringLiteral(" OR ") + inOwn) + QStringLiteral(")");
  return inOwn;
}

// Gives an empty text for anything that is not a string, which the restore takes as having no id.
QString jsonText(const Json& v) { return v.is_string() ? fromStd(v.get<std::string>()) : QString(); }

}  // namespace

// Builds the whole document in memory. Without a user no table is read, yet each catalogue table
// is still written, as an empty list with a count of 0.
Json collectBackupOn(sqlite::Connection& conn, const std::optional<QString>& userId) {
  Json doc = Json::object();
  doc["app"] = "qirvane";
  // This mark makes parseBackupDocument take the rows as they are, without the legacy conversion.
  doc["format"] = "server";
  doc["version"] = 2;
  // Local time without an offset, so the text alone does not tell the time zone.
  doc["exported_at"] = toStd(Clock::current().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  doc["user_id"] = userId ? Json(toStd(*userId)) : Json(nullptr);
  const QString user = userId.value_or(QString());
  const QStringList own = user.isEmpty() ? QStringList() : ownBusinessIds(conn, user);
  Json counts = Json::object();
  Json businessIds = Json::array();
  for (const BackupTableSpec& spec : backupTables()) {
    std::vector<Json> rows;
    // Businesses and notifications are selected by user, the other tables by business. A user who
    // owns no business therefore still gets the first two read, while the others are skipped
    // instead of being asked with an empty list of ids.
    const bool byBusiness = spec.name != QLatin1String("businesses") && spec.name != QLatin1String("notifications");
    if (!user.isEmpty() && !(byBusiness && own.isEmpty()))
      rows = spec.readAll(conn, ownRowsWhere(spec, own),
                          byBusiness ? own : spec.name == QLatin1String("notifications") ? QStringList{user} + own : QStringList{user});
    Json list = Json::array();
    for (Json& r : rows) {
      // The id is copied before the next statement moves the row away.
      if (spec.name == QLatin1String("businesses") && r.contains("id")) businessIds.push_back(r["id"]);
      list.push_back(std::move(r));
    }
    // The size has to be taken before the list is moved into the document.
    counts[toStd(spec.name)] = list.size();
    doc[toStd(spec.name)] = std::move(list);
  }
  doc["business_ids"] = std::move(businessIds);
  doc["counts"] = std::move(counts);
  return doc;
}

// Indentation only changes the layout, and both forms parse alike. dump throws when a string in
// the document is not valid UTF-8.
QByteArray encodeBackup(const Json& doc, bool indented) {
  const std::string s = indented ? doc.dump(2) : doc.dump();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// Goes through the columns and JSON texts that can hold a photo and gathers the keys in a set, so
// a photo used twice is listed once. A user without a business gets an empty set, with the profile
// photos left out as well.
QSet<QString> imageKeysOn(sqlite::Connection& conn, const std::optional<QString>& userId) {
  QSet<QString> keys;
  if (!userId || userId->isEmpty()) return keys;
  const QStringList own = ownBusinessIds(conn, *userId);
  if (own.isEmpty()) return keys;
  auto add = [&keys](QString k) {
    k = k.trimmed();
    if (!k.isEmpty() && !k.startsWith(QLatin1String("local://"))) keys.insert(k);
  };
  // For a plain JSON list of keys. Text that does not parse counts as an empty list, and elements
  // that are not strings are skipped.
  auto addArray = [&add](const QString& text) {
    const Json v = decodeJsonText(text, Json::array());
    if (v.is_array())
      for (const Json& e : v)
        if (e.is_string()) add(fromStd(e.get<std::string>()));
  };
  auto addPhotoFields = [&add](const QString& text) {
    for (const InvestorField& f : decodeInvestorFields(text))
      if (f.type == QLatin1String("photo")) add(f.value);
  };
  // For a list of typed fields: [{"type":"photo","value":"k1"},{"type":"text","value":"x"}] adds
  // k1 alone. A value that is not a string is added as its JSON text.
  auto addTypedArray = [&add](const QString& text) {
    const Json v = decodeJsonText(text, Json::array());
    if (!v.is_array()) return;
    for (const Json& e : v)
      if (e.is_object() && e.value("type", Json()) == "photo" && e.contains("value"))
        add(e["value"].is_string() ? fromStd(e["value"].get<std::string>()) : fromStd(e["value"].dump()));
  };
  const QString in = placeholdersFor(own.size());
  // Runs f on each of the user's rows in one table. The table and column names are pasted into the
  // SQL, so they must be fixed names from this code; the ids are bound. A business is found by its
  // own id, the rows of other tables by business_id. The column numbers used in f follow the order
  // of cols.
  auto each = [&](const QString& table, const QString& cols, const std::function<void(const sqlite::Statement&)>& f) {
    const QString where = table == QLatin1String("businesses") ? QStringLiteral("id IN (%1)").arg(in)
                                                                : QStringLiteral("business_id IN (%1)").arg(in);
    auto st = conn.prepareUncached(QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3").arg(cols, table, where));
    for (int i = 0; i < own.size(); ++i) st.bind(i + 1, own[i]);
    while (st.step()) f(st);
  };
  // For columns that hold a key directly; nulls are passed over.
  auto plain = [&](const QString& table, const QStringList& cols) {
    each(table, cols.join(QLatin1Char(',')), [&](const sqlite::Statement& s) {
      for (int i = 0; i < cols.size(); ++i)
        if (!s.isNull(i)) add(s.text(i));
    });
  };
  each(QStringLiteral("businesses"), QStringLiteral("logo_url, signature_url, custom_fields_json"), [&](const sqlite::Statement& s) {
    if (!s.isNull(0)) add(s.text(0));
    if (!s.isNull(1)) add(s.text(1));
    // The extra fields of a business are one object, in which a photo is told by its prefix. The
    // ten characters of "qvn-photo:" are cut off, so "qvn-photo:k1" adds k1.
    const Json fields = decodeJsonText(s.optText(2), Json::object());
    if (fields.is_object())
      for (const auto& [k, v] : fields.items())
        if (v.is_string() && jsonText(v).startsWith(QLatin1String("qvn-photo:"))) add(jsonText(v).mid(10));
  });
  plain(QStringLiteral("parties"), {QStringLiteral("photo_url"), QStringLiteral("cnic_photo_url"), QStringLiteral("cnic_photo_back_url")});
  plain(QStringLiteral("entries"), {QStringLiteral("photo_url")});
  plain(QStringLiteral("payment_methods"), {QStringLiteral("qr_url")});
  plain(QStringLiteral("payment_submissions"), {QStringLiteral("screenshot_url")});
  plain(QStringLiteral("disputes"), {QStringLiteral("screenshot_url")});
  for (const char* t : {"complaints", "complaint_updates", "reminders", "loan_txns"})
    each(QString::fromLatin1(t), QStringLiteral("images_json"), [&](const sqlite::Statement& s) { addArray(s.text(0)); });
  plain(QStringLiteral("messages"), {QStringLiteral("image_url")});
  for (const char* t : {"expenses", "supplier_purchases", "supplier_payments", "product_variants", "stock_movements"})
    plain(QString::fromLatin1(t), {QStringLiteral("photo_url")});
  each(QStringLiteral("employees"), QStringLiteral("photo_url, extra_json"), [&](const sqlite::Statement& s) {
    if (!s.isNull(0)) add(s.text(0));
    addPhotoFields(s.text(1));
  });
  each(QStringLiteral("loan_people"), QStringLiteral("photo_url, cnic_photo_url, cnic_photo_back_url, extra_json"),
       [&](const sqlite::Statement& s) {
         for (int i = 0; i < 3; ++i)
           if (!s.isNull(i)) add(s.text(i));
         addPhotoFields(s.text(3));
       });
  each(QStringLiteral("investors"), QStringLiteral("extra_json"), [&](const sqlite::Statement& s) { addPhotoFields(s.text(0)); });
  each(QStringLiteral("products"), QStringLiteral("photo_url, images_json, extra_json"), [&](const sqlite::Statement& s) {
    if (!s.isNull(0)) add(s.text(0));
    addArray(s.text(1));
    addTypedArray(s.text(2));
  });
  each(QStringLiteral("purchase_items"), QStringLiteral("extra_json"), [&](const sqlite::Statement& s) { addTypedArray(s.text(0)); });
  each(QStringLiteral("wallets"), QStringLiteral("custom_fields_json"), [&](const sqlite::Statement& s) {
    for (const WalletField& f : decodeWalletFields(s.text(0)))
      if (f.isPhoto()) add(f.value);
  });
  // A custom value does not say what type it is; its definition does, hence the join. The business
  // is checked on the value's own row.
  auto photoDefs = conn.prepareUncached(
      QStringLiteral("SELECT v.value FROM custom_field_values v JOIN custom_field_defs d ON d.id = v.def_id "
                     "WHERE d.type = 'photo' AND v.business_id IN (%1)").arg(in));
  for (int i = 0; i < own.size(); ++i) photoDefs.bind(i + 1, own[i]);
  while (photoDefs.step())
    if (!photoDefs.isNull(0)) add(photoDefs.text(0));
  // The signed-in user's own profile photo and signature.
  auto prof = conn.prepareUncached(QStringLiteral("SELECT photo_url, signature_url FROM profiles WHERE user_id = ?"));
  // Profiles belong to a user and not to a business, so they are selected apart from the helper
  // above.
  prof.bind(1, *userId);
  while (prof.step())
    for (int i = 0; i < 2; ++i)
      if (!prof.isNull(i)) add(prof.text(i));
  return keys;
}

QCoro::Task<Json> BackupService::collectServer(std::optional<QString> userId) {
  // The job fills this shared object on its own connection, and the coroutine reads it after the
  // await, when the job is done. userId is captured by value, so the job does not depend on the
  // caller's copy.
  auto out = std::make_shared<Json>();
  // The work is a named local: GCC destroys a temporary callable inside a co_await
  // expression twice.
  LongJobWork read = [out, userId](sqlite::Connection& c, const LongJobControl&) { *out = collectBackupOn(c, userId); };
  co_await db_.runBackgroundRead(std::move(read));
  co_return std::move(*out);
}

// Runs imageKeysOn the same way as collectServer runs its read, with the named local for the same
// reason.
QCoro::Task<QSet<QString>> BackupService::imageKeys(std::optional<QString> userId) {
  auto out = std::make_shared<QSet<QString>>();
  LongJobWork read = [out, userId](sqlite::Connection& c, const LongJobControl&) { *out = imageKeysOn(c, userId); };
  co_await db_.runBackgroundRead(std::move(read));
  co_return std::move(*out);
}

// Copies the chosen archive to the temporary folder under a fresh name, so that what follows does
// not depend on the original staying where it is. A failed copy is a refusal, not an empty path.
QString BackupService::stageZipFile(const QString& path) const {
  const QString copy = io::copyToTemp(path, io::restoreArchiveName());
  if (copy.isEmpty()) throw BackupError(QString::fromUtf8(kZipUnreadable));
  return copy;
}

// None means the restore may go on. Every business in the backup must have this user as its owner,
// and a business without an owner is refused like one of somebody else.
std::optional<QString> BackupService::accountMismatchReason(const BackupSummary& summary, const std::optional<QString>& userId) {
  if (!userId || userId->isEmpty()) return QString::fromUtf8(kSignInToRestore);
  for (auto it = summary.owners.constBegin(); it != summary.owners.constEnd(); ++it)
    if (!it.value() || *it.value() != *userId) return QString::fromUtf8(kOtherAccount);
  // Catches rows that point to a business the backup does not carry. With owners holding only A
  // and an entry of C, C has no owner on record and the backup is refused.
  for (const QString& id : summary.allBusinessIds) {
    const auto owner = summary.owners.constFind(id);
    if (owner == summary.owners.constEnd() || owner.value() != userId) return QString::fromUtf8(kOtherAccount);
  }
  return std::nullopt;
}

// Names the user's live businesses on this device that the backup lacks. They are compared by id,
// so a renamed business is not reported as missing.
QStringList BackupService::businessesMissingFromBackup(const ParsedBackup& parsed, const std::optional<QString>& userId) {
  QStringList names;
  if (!userId || userId->isEmpty()) return names;
  auto st = db_.connection().prepareUncached(
      QStringLiteral("SELECT id, name FROM businesses WHERE owner_id = ? AND deleted_at IS NULL"));
  st.bind(1, *userId);
  while (st.step())
    if (!parsed.summary.businessIds.contains(st.text(0))) names << st.text(1);
  return names;
}

namespace {

// restored counts rows that were applied and queued, skipped those without an id or that failed,
// and removed the deletions queued for the server. A row set aside on purpose is in none of them.
struct RestoreCounts {
  int restored = 0;
  int skipped = 0;
  int removed = 0;
};

// Puts the full row into the outbox as JSON. All rows of one restore share the opGroup made at its
// start.
void queueRow(sqlite::Connection& c, const QString& opGroup, const QString& table, const QString& id, const Json& row) {
  c.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)"), table, id,
        fromStd(row.dump()), opGroup);
}

// A backup row lacks the columns this device keeps for itself (running balances and
// the like, recomputed after the restore); the row reader wants them, so a missing one
// takes the column's numeric default.
Json withLocalDefaults(const schema::TableDef& def, Json row) {
  for (const schema::ColumnDef& col : def.columns) {
    // Passes over columns that have no wire form, that are pushed and so belong in a backup row,
    // or that have no default to take.
    if (col.wire.kind == schema::WireKind::None || col.wire.pushed || !col.defaultSql) continue;
    const char* key = col.wire.key ? col.wire.key : col.sqlName;
    // A null is treated like a missing key and is replaced too.
    if (row.contains(key) && !row[key].is_null()) continue;
    bool ok = false;
    const QString text = QString::fromLatin1(col.defaultSql);
    // Whole numbers are tried first, so a default of 0 becomes the integer 0 and 0.5 a
    // floating-point number. A default that is not a number is not filled in, and the key stays as
    // it was.
    if (const qint64 n = text.toLongLong(&ok); ok) row[key] = n;
    else if (const double d = text.toDouble(&ok); ok) row[key] = d;
  }
  return row;
}

// The whole replacement, in one transaction on the job's connection.
void restoreBody(sqlite::Connection& c, const ParsedBackup& parsed, const QString& userId, RestoreCounts& counts) {
  const QStringList B = parsed.summary.businessIds;
  const QString now = isoUtc(Clock::current().now().toUTC());
  const QString opGroup = uuidV4();
  struct Deletion {
    QString table, id;
    Json row;
  };
  // Collected before the wipe, which removes the rows they are read from, and queued after the
  // backup's own rows.
  std::vector<Deletion> deletions;
  // Anything thrown outside the loop's own catch rolls back the wipe, the new rows and the outbox
  // together, so the old data stays.
  runInTransaction(c, [&] {
    // Checked again here, under the write lock the wipe holds: a change queued since
    // the caller's check (a due salary, a repeating expense, the user) would go with it.
    if (query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM outbox")) > 0)
      throw BackupError(QString::fromUtf8(kUnsentChanges));
    if (!B.isEmpty()) {
      for (const BackupTableSpec& spec : backupTables()) {
        // A table that is missing from the backup, or of which a row could not be read, deletes
        // nothing: its gaps do not prove that a row was absent when the backup was made.
        if (!spec.scoped || !parsed.completeTables.contains(spec.name)) continue;
        QSet<QString> inBackup;
        for (const Json& r : parsed.tables.value(spec.name))
          if (r.contains("id") && r["id"].is_string()) inBackup.insert(fromStd(r["id"].get<std::string>()));
        // Only live rows that carry a server time are considered. One without it is not known to
        // have reached the server, so there is nothing to delete there.
        QString where = QStringLiteral("business_id IN (%1) AND deleted_at IS NULL AND server_updated_at IS NOT NULL")
                            .arg(placeholdersFor(B.size()));
        // The default cash wallet is not deleted, even if the backup does not hold it.
        if (spec.name == QLatin1String("wallets")) where += QStringLiteral(" AND is_cash_default = 0");
        for (Json row : spec.readAll(c, where, B)) {
          const QString id = jsonText(row.value("id", Json()));
          // With rows 1, 2 and 3 on the device and 1 and 3 in the backup, only row 2 gets this
          // far. It is queued as a full row with its deletion fields set, because the outbox
          // carries rows and not delete commands.
          if (id.isEmpty() || inBackup.contains(id)) continue;
          row["deleted_at"] = toStd(now);
          row["deleted_by"] = toStd(userId);
          row["updated_at"] = toStd(now);
          deletions.push_back({spec.name, id, std::move(row)});
        }
      }
    }
    // Profiles are not part of a backup: they survive the wipe.
    const sync::SyncTableEntry* profiles = sync::findSyncTable(QStringLiteral("profiles"));
    // Read in wire form before the wipe, so that the same mapper can write them back right after
    // it.
    std::vector<Json> savedProfiles;
    {
      auto st = c.prepareUncached(QStringLiteral("SELECT * FROM profiles"));
      while (st.step()) savedProfiles.push_back(profiles->def->ops->rowWire(st));
    }
    // From here on the old rows are gone from this transaction. The outbox check, the deletions
    // and the saved profiles all have to come before this line.
    bulk::wipeSyncedData(c);
    for (const Json& p : savedProfiles) profiles->applyOn(c, Payload(p));

    // Entries that point to a payment submission are queued twice: first without the link, then in
    // full once every other row is in the queue. The submission is thus ahead of the link that
    // needs it. On the device itself the entry is written with its link at once.
    std::vector<std::pair<QString, Json>> linkedEntries;
    for (const BackupTableSpec& spec : backupTables()) {
      const auto rows = parsed.tables.value(spec.name);
      if (rows.empty()) continue;
      // May be null for a table that has no sync entry; its rows are then queued for the server
      // without being written here.
      const sync::SyncTableEntry* mapper = sync::findSyncTable(spec.name);
      for (const Json& row : rows) {
        // The id is the outbox's row_id, so a row without one cannot be queued.
        if (!row.contains("id") || !row["id"].is_string()) {
          ++counts.skipped;
          continue;
        }
        // Templates that belong to no business are passed over and counted neither as restored nor
        // as skipped.
        if (spec.name == QLatin1String("agreement_templates") && !(row.contains("business_id") && !row["business_id"].is_null()))
          continue;
        const QString id = fromStd(row["id"].get<std::string>());
        try {
          // An inner transaction for each row: the local write and its outbox entry stand or fall
          // together. A row that fails is counted as skipped, and the restore goes on with the
          // next.
          runInTransaction(c, [&] {
            if (mapper) mapper->applyOn(c, Payload(withLocalDefaults(*spec.def, row)));
            const bool linked = spec.name == QLatin1String("entries") && row.contains("payment_submission_id") &&
                                row["payment_submission_id"].is_string() && row.contains("business_id") &&
                                row["business_id"].is_string();
            if (linked) {
              Json unlinked = row;
              unlinked["payment_submission_id"] = nullptr;
              queueRow(c, opGroup, spec.name, id, unlinked);
              // Comes after queueRow, so an entry whose first queueing failed is not queued again
              // later with its link.
              linkedEntries.emplace_back(id, row);
            } else {
              queueRow(c, opGroup, spec.name, id, row);
            }
          });
          ++counts.restored;
        } catch (...) {
          ++counts.skipped;
        }
      }
    }
    // The queue's order is the backup's rows, then the deletions, then the linked entries.
    for (const Deletion& d : deletions) queueRow(c, opGroup, d.table, d.id, d.row);
    counts.removed = int(deletions.size());
    for (const auto& [id, row] : linkedEntries) queueRow(c, opGroup, QStringLiteral("entries"), id, row);
    // The cost pools are the device's own: fold them again over the restored stock.
    for (const QString& b : B) rebuildAllProductCosts(c, b);
    // The balances too, in the same transaction: a failure here leaves the old data
    // rather than replaced data under an error.
    recomputeAllBalances(c);
    // The wallets' and suppliers' caches follow their restored rows, not the figures
    // the backup carried (a skipped row or a stale cache would stay on screen).
    recomputeWalletBalances(c);
    recomputeSupplierBalances(c);
  });
}

// Lifts the engine's restore pause however the restore ends.
struct PauseGuard {
  // May be null when the service has no engine. applyRestore also lifts the pause itself before
  // its pull; lifting it again here sets the same value.
  SyncEngine* engine;
  ~PauseGuard() {
    if (engine) engine->setRestoring(false);
  }
};

}  // namespace

namespace {
// The databases a restore is replacing now (UI thread only). Kept here rather than in
// a service object: screens make a service for each action.
QSet<const AppDb*>& restoresRunning() {
  // Holds addresses only to tell databases apart; they are not followed.
  static QSet<const AppDb*> running;
  return running;
}
// Marks the database for as long as the object lives, so an exception takes the mark away too. It
// cannot be copied, because the copy's destructor would remove the mark while the restore still
// runs.
struct RestoreRunningMark {
  const AppDb* db;
  explicit RestoreRunningMark(const AppDb* d) : db(d) { restoresRunning().insert(db); }
  ~RestoreRunningMark() { restoresRunning().remove(db); }
  RestoreRunningMark(const RestoreRunningMark&) = delete;
  RestoreRunningMark& operator=(const RestoreRunningMark&) = delete;
};
}  // namespace

// Looks in the shared set by database, so it also sees a restore started through another service
// object.
bool BackupService::restoreRunning() const { return restoresRunning().contains(&db_); }

// The arguments are taken by value because the coroutine outlives the call that started it. Until
// the long job succeeds, a refusal is thrown and the old data stays, apart from what the sync
// brought in. After it, failures of the upload are told through cloudSaved.
QCoro::Task<RestoreResult> BackupService::applyRestore(ParsedBackup parsed, QString userId, RestoreProgress onProgress) {
  if (restoreRunning()) throw BackupError(QString::fromUtf8(kRestoreRunning));
  // Nothing is awaited between the check and this mark, so a second tap on the UI thread cannot
  // slip in between them.
  const RestoreRunningMark running(&db_);
  auto report = [&onProgress](const QString& label, int done, int total) {
    if (onProgress) onProgress(label, done, total);
  };
  if (auto reason = accountMismatchReason(parsed.summary, userId)) throw BackupError(*reason);
  if (parsed.summary.totalRows == 0) throw BackupError(QString::fromUtf8(kEmptyBackup));
  if (engine_) {
    report(QStringLiteral("Checking latest data"), 0, 1);
    // A failed sync does not stop the restore by itself. What matters is whether changes are left
    // in the outbox, and that is asked next.
    try {
      co_await engine_->syncNow();
    } catch (...) {
    }
  }
  // The wipe empties the outbox: changes that did not leave would be lost (asked again
  // by the job itself).
  if (query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")) > 0)
    throw BackupError(QString::fromUtf8(kUnsentChanges));
  // Asked after the sync, so a business that has just arrived from another device is counted as
  // well.
  const QStringList missing = businessesMissingFromBackup(parsed, userId);
  if (!missing.isEmpty())
    throw BackupError(QStringLiteral("This backup does not include: ") + missing.join(QStringLiteral(", ")) +
                      QStringLiteral(". Restoring would delete it. Use a backup that includes all your businesses."));

  // Set after the sync above, which still needs the engine, and before the data is replaced. The
  // guard on the next line lifts it if anything later throws.
  if (engine_) engine_->setRestoring(true);
  PauseGuard pause{engine_};
  report(QStringLiteral("Replacing your data"), 0, parsed.summary.totalRows);
  auto counts = std::make_shared<RestoreCounts>();
  // From here parsed has been moved from; the code below reads shared.
  auto shared = std::make_shared<ParsedBackup>(std::move(parsed));
  // The counts start from zero in the job itself. Only the tables are cleared at its end: the
  // summary, the photo keys and zipPath are still read afterwards.
  LongJobWork job = [shared, userId, counts](sqlite::Connection& c, const LongJobControl&) {
    *counts = RestoreCounts{};
    // The balances are worked out inside, on the job's connection: on a large shop they
    // take most of a second, which the UI thread would spend frozen under the progress.
    restoreBody(c, *shared, userId, *counts);
    // The rows are freed here too: a large backup's take most of a second to free.
    shared->tables.clear();
  };
  // If the job throws, the exception leaves through here, and the guard and the mark undo the
  // pause and the running state.
  co_await db_.runLongJob(std::move(job));
  const QStringList B = shared->summary.businessIds;
  if (!B.isEmpty()) {
    const std::optional<QString> active = db_.getSetting(QStringLiteral("active_business_id"));
    // The active business is kept if the backup holds it; otherwise the first business of the
    // backup takes its place, so the setting does not point to one that is gone.
    if (!active || !B.contains(*active)) db_.setSetting(QStringLiteral("active_business_id"), B.first());
  }

  RestoreResult result;
  result.restored = counts->restored;
  result.skipped = counts->skipped;
  result.removed = counts->removed;
  // The number of photo keys found in the archive; no photo has been copied or uploaded at this
  // point.
  result.photos = int(shared->mediaKeys.size());
  result.zipPath = shared->zipPath;
  // Stays true when there is no engine and so no upload that could fail.
  result.cloudSaved = true;
  if (engine_) {
    report(QStringLiteral("Uploading to cloud"), 0, 1);
    // Counted first: another device's changes made before now are set aside when it
    // syncs, rather than laid over the restored books.
    bool marked = false;
    try {
      marked = co_await engine_->markRestored(B);
    } catch (...) {
    }
    try {
      const SyncReport pushed = co_await engine_->pushNow();
      // Needs both steps: a push that went through still counts as not saved when markRestored
      // failed or returned false.
      result.cloudSaved = pushed.ok() && marked;
    } catch (...) {
      result.cloudSaved = false;
    }
    // Lifted before the pull and not left to the guard, which acts only when the coroutine ends.
    engine_->setRestoring(false);
    // A failed pull is passed over: the restored data is in place, and cloudSaved speaks of the
    // upload alone.
    try {
      co_await engine_->pull();
    } catch (...) {
    }
    // The hook may be unset, and it runs only after a full upload. An error in it does not change
    // the result.
    if (result.cloudSaved && engine_->afterPush) {
      try {
        co_await engine_->afterPush();
      } catch (...) {
      }
    }
  }
  // Read back from the settings because a backup without businesses leaves the earlier value as it
  // was.
  result.activeBusinessId = db_.getSetting(QStringLiteral("active_business_id"));
  co_return result;
}

}  // namespace qirvane::backup
