#pragma once
// The one write path of every repository: a row, its outbox row and its edit log in
// one call, plus the shared steps beside it (queue a change for the push, record the
// edit history, queue a notification for a user, purge history with markers).
//
// Every operation runs inside the caller's AppDb::transaction or asOneAction and
// throws when none is open, so that the rows of one user action share one operation
// group and fail or commit together. The outbox payload of a row is its generated
// wire form (Row::toWireText(), the text of Row::toWire()) read back after the write,
// never built by hand.
//
//   db.transaction([&] {
//     OutboxTx tx(db);
//     const db::Tag tag = tx.insert<db::TagsTable>(
//         db::TagsCompanion::insert(id, businessId, name, {.createdBy = actor}),
//         ChangeLog{actor, businessId, {}, Payload().set("name", name)});
//   });
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/app_db.h"
#include "core/db/row_writes.h"
#include "core/repos/write_result.h"
#include "core/util/clock.h"
#include "core/util/payload.h"

#include "core/db/tables/portal_rules.h"  // conversationIdFor

namespace qirvane {

struct EditLogArgs {
  QString action;  // "create", "edit", "delete", "restore" or "update"
  QString actorUserId;
  QString businessId;
  QString rowId;
  QString tableName;  // a table, or a document kind for a generated document
  std::optional<Payload> before;
  std::optional<Payload> after;
  std::optional<QString> entryId;
  // Given, the line's own id: a line the program writes alike on every device (the making
  // of a row whose id is derived) takes one derived from what it records, so two devices
  // that wrote it apart keep one line. A line of that id already here is not written again.
  std::optional<QString> id;
};

// The id of the history line that records the making of a row: derived from the row, so
// the line is one however many devices made the row.
QString madeLogIdFor(const QString& tableName, const QString& rowId);

// The edit-log line a row write records beside the row. The table and row id come
// from the row; the action from the operation unless given ("update" for the loan
// people, say).
struct ChangeLog {
  QString actorUserId;
  QString businessId;
  std::optional<Payload> before;
  std::optional<Payload> after;
  std::optional<QString> entryId;
  std::optional<QString> action;
  std::optional<QString> id;  // the line's own id, as EditLogArgs::id
};

struct NotificationArgs {
  std::optional<QString> businessId;
  Payload data;
  QString kind;
  QString title;
  QString userId;
  std::optional<QString> body;
};

class OutboxTx {
 public:
  // Edit-log ids handled per purge statement and marker.
  static constexpr int kPurgeSlice = 400;

  // What every row write of this transaction checks before it writes (requireBasis). A
  // write checks its basis (the row still there, every parent live) unless it is one of
  // the program's own steps, which write under trashed rows on purpose: a trash cascade,
  // legs rebuilt or healed for a record in the trash, a restore by stamp, the reconcile
  // after a pull. Those say so, here or by a ProgramSteps scope around them.
  enum class Checks { basis, program };

  explicit OutboxTx(AppDb& db, Checks checks = Checks::basis);

  // While one is alive, every OutboxTx made on that database (on this thread) writes as
  // the program: a step of the program that goes through repositories made for the user's
  // writes (a restore by stamp that restores records through their repositories).
  class ProgramSteps {
   public:
    explicit ProgramSteps(AppDb& db);
    ~ProgramSteps();
    ProgramSteps(const ProgramSteps&) = delete;
    ProgramSteps& operator=(const ProgramSteps&) = delete;

   private:
    AppDb& db_;
  };

  // ---- row writes: the row, its outbox row and (when given) its edit log ----
  // One time is taken per call: an insert without created_at / updated_at gets it for
  // both, the other writes set updated_at to it unless the companion carries one.
  // Each returns the row as stored.

  // Inserts a new row; a key that exists already fails. Edit-log action "create".
  template <typename Table>
  typename Table::Row insert(const typename Table::Companion& row, const std::optional<ChangeLog>& log = std::nullopt) {
    return write<Table>(row.toColumns(), [&row] { return row.toString(); }, Write::Insert, log);
  }
  // Inserts the row or, when its key exists, replaces the present columns except
  // created_at and created_by, which keep their first values. Action "edit".
  template <typename Table>
  typename Table::Row upsert(const typename Table::Companion& row, const std::optional<ChangeLog>& log = std::nullopt) {
    return write<Table>(row.toColumns(), [&row] { return row.toString(); }, Write::Upsert, log);
  }
  // Changes the present columns of the row whose key the companion carries. A missing
  // row fails with AppError "not_found" and nothing is queued. Action "edit".
  template <typename Table>
  typename Table::Row update(const typename Table::Companion& changes, const std::optional<ChangeLog>& log = std::nullopt) {
    return write<Table>(changes.toColumns(), [&changes] { return changes.toString(); }, Write::Update, log);
  }
  // Marks the row deleted (deleted_at now, deleted_by the actor). Action "delete".
  template <typename Table>
  typename Table::Row softDelete(const QString& id, const QString& actorUserId, const std::optional<ChangeLog>& log = std::nullopt) {
    return write<Table>(deletion(Table::definition(), id, actorUserId), {}, Write::SoftDelete, log);
  }
  // Clears the deletion marks of the row. Action "restore".
  template <typename Table>
  typename Table::Row restore(const QString& id, const std::optional<ChangeLog>& log = std::nullopt) {
    return write<Table>(deletion(Table::definition(), id, std::nullopt), {}, Write::Restore, log);
  }

  // ---- the row a write changes, or adds under, is still there ----
  // An edit and a row added under a parent ask this first, inside their own action: a
  // row trashed meanwhile (on another page, or by a pull of another device's delete) or
  // removed for good is refused, never written onto and never brought back by an upsert.
  // True when the row with that id exists and its deleted_at is empty.
  template <typename Table>
  bool isLive(const QString& id) const {
    return isLive(Table::definition(), id);
  }
  bool isLive(const schema::TableDef& table, const QString& id) const;
  // The same as a refusal: throws RowGone unless the row is live.
  template <typename Table>
  void requireLive(const QString& id) const {
    requireLive(Table::definition(), id);
  }
  void requireLive(const schema::TableDef& table, const QString& id) const;
  // An action that shows what it read (a form filled from the row, a picker over its
  // lines) and writes from it names the row as read: throws RowGone when the row went,
  // ChangedMeanwhile when any of its columns differs now (a pull, another page), so the
  // screen reads it afresh instead of writing over what it never showed. The server's
  // own stamp is not content and is not compared.
  template <typename Table>
  void requireUnchanged(const typename Table::Row& asRead) const {
    requireUnchanged(Table::definition(), asRead.toColumns(false));
  }
  void requireUnchanged(const schema::TableDef& table, const schema::ColumnMap& asRead) const;

  // ---- an edit saved from a form filled from the row ----
  // `asRead` is the row as the form loaded it, `wanted` every field of the form as it
  // stands at Save. Only what the user changed against `asRead` is written: a field left
  // as loaded keeps what stands now (another device's change pulled meanwhile stays), and
  // a JSON object column ("..._json") goes key by key the same way (a JSON column counts
  // as unchanged when it holds the same JSON). A field the user changed that was changed
  // elsewhere too since the load, to another value, refuses with ChangedMeanwhile; the row
  // gone, with RowGone; either way nothing is written. A form the user changed nothing in
  // writes nothing, and the answer is none. The row is still queued whole. A stamp the
  // companion carries (updated_at) goes with the write and is never compared.
  template <typename Table>
  std::optional<typename Table::Row> updateEdited(const typename Table::Row& asRead, const typename Table::Companion& wanted,
                                                  const std::optional<ChangeLog>& log = std::nullopt) {
    schema::ColumnMap columns = editedColumns(Table::definition(), asRead.toColumns(false), wanted.toColumns());
    if (columns.empty()) return std::nullopt;
    return write<Table>(std::move(columns), {}, Write::Update, log);
  }
  // The columns such an edit writes: the row's key, each field the user changed (a JSON
  // object merged onto what stands now) and the stamps given; empty when the user changed
  // nothing that is not already so. Refuses as updateEdited does.
  schema::ColumnMap editedColumns(const schema::TableDef& table, const schema::ColumnMap& asRead,
                                  const schema::ColumnMap& wanted) const;

  // With Checks::basis, every row write checks, before it writes, what the row is based
  // on: an edit, a delete and a restore that the row is still there (an edit and a delete
  // also that it is not in the trash), and an insert, an upsert and an edit that every
  // parent it names or stands under (row_parents.h, read from the table descriptions) is
  // live. A refusal throws RowGone and writes nothing. The program's own steps (a trash
  // cascade, a heal of legs, a restore by stamp) write under trashed rows on purpose and
  // use Checks::program. writeColumns is the same write by table description, for generic code.
  enum class Write { Insert, Upsert, Update, SoftDelete, Restore };
  void writeColumns(const schema::TableDef& table, schema::ColumnMap columns, Write kind);

  // ---- the shared steps ----
  // One outbox row: compact JSON payload, the current operation group. The only
  // statement that inserts into the outbox for a change made here.
  void queueOutbox(const QString& table, const QString& rowId, const Payload& payload);
  // The same with the payload's compact JSON text (a row's toWireText()).
  void queueOutbox(const QString& table, const QString& rowId, const QByteArray& payloadJson);
  void writeEditLog(const EditLogArgs& args);
  // Returns the new notification's id.
  QString queueNotification(const NotificationArgs& args);
  // Deletes the business's edit-log rows with those ids (slices of 400) and queues an
  // "ids" marker per slice, in one transaction.
  void purgeHistory(const QString& businessId, const QStringList& ids);

 private:

  template <typename Table>
  typename Table::Row write(schema::ColumnMap columns, const rows::CompanionText& companionText, Write kind,
                            const std::optional<ChangeLog>& log) {
    const schema::TableDef& table = Table::definition();
    const QDateTime at = now();
    writeRow(table, columns, companionText, kind, at);
    auto st = rows::selectByKey(db_.connection(), table, columns);
    if (!st->step()) throw AppError::withCode(QStringLiteral("not_found"), companionText ? companionText() : Table::definition().ops->companionText(columns));
    const typename Table::Row row = typename Table::Reader(*st).read();
    st->reset();
    queued(table, row.outboxRowId(), row.toWireText(), kind, log);
    return row;
  }

  // Throws unless a transaction is open on the database.
  void requireTransaction(const char* what) const;
  // Throws RowGone when the row the write changes, or a parent it names, is gone.
  void requireBasis(const schema::TableDef& table, const schema::ColumnMap& columns, Write kind) const;
  // Fills in the operation's time, checks the table and the basis, and writes the row.
  void writeRow(const schema::TableDef& table, schema::ColumnMap& columns, const rows::CompanionText& companionText, Write kind,
                const QDateTime& at);
  // Queues the wire form and writes the edit log.
  void queued(const schema::TableDef& table, const QString& rowId, const QByteArray& wireText, Write kind,
              const std::optional<ChangeLog>& log);
  static schema::ColumnMap deletion(const schema::TableDef& table, const QString& id, const std::optional<QString>& actor);

  AppDb& db_;
  Checks checks_;
};

// The history line of a document that already went out (shared, saved or printed),
// written in a transaction of its own. A line that cannot be written (a full disk, a
// locked file) never undoes the document: the failure is logged under `what` and the
// answer is false; nothing is thrown.
bool writeHistoryLineAfterDocument(AppDb& db, const EditLogArgs& log, const QString& what);

// The typed refusal of a write whose row (or the row it hangs on) is gone: in the trash
// or removed for good. Nothing of the action was written; a form shows what it shows for
// its row being gone, never success. Code "row_gone"; the table and id are its detail.
inline constexpr const char* kRowGoneCode = "row_gone";
class RowGone : public AppError {
 public:
  RowGone(const QString& table, const QString& id) : AppError(QLatin1String(kRowGoneCode), table + QLatin1Char(' ') + id) {}
};

// The typed refusal of a write whose row changed between the read the action showed and
// the write: nothing was written, and the screen reads the row again. Code
// "changed_meanwhile"; the table and id are its detail.
inline constexpr const char* kChangedMeanwhileCode = "changed_meanwhile";
class ChangedMeanwhile : public AppError {
 public:
  ChangedMeanwhile(const QString& table, const QString& id)
      : AppError(QLatin1String(kChangedMeanwhileCode), table + QLatin1Char(' ') + id) {}
};

// Ids every device derives alike.
QString docTargetIdFor(const QString& key);

}  // namespace qirvane
