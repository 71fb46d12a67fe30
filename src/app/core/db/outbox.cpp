// The outbox, refusals and pull cursors of AppDb.
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>
#include <unistd.h>

#include "core/db/app_db.h"
#include "core/db/pull_cursor_rows.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "db/tables/outbox.h"
#include "db/tables/sync_refusals.h"

namespace qirvane {

namespace outbox_detail {

// A table listed here loses both of its stored cursors in resetScopeCursors(); one left out keeps
// them. The '_entries_complete' marker row is not in the list, so a reset leaves it alone. Names
// must stay plain ASCII, as they are read as Latin-1.
const char* const kScopeCursorTables[] = {
    "businesses", "parties", "party_phones", "custom_field_values", "custom_field_defs", "party_tags", "khatas",
    "entries", "khata_guarantors", "khata_private_notes", "entry_private_notes", "action_approvals",
    "installment_plans", "installments", "reminders", "guarantees", "payment_submissions", "disputes", "complaints",
    "complaint_updates", "stock_movements", "wallets", "wallet_transactions", "expense_categories",
    "recurring_expenses", "expenses", "supplier_accounts", "supplier_purchases", "purchase_items",
    "supplier_payments", "product_folders", "variation_types", "variation_values", "product_variants",
    "product_rates", "stock_lots", "counter_sales", "sale_items", "employees", "employee_txns",
    "employee_attendance", "cost_corrections", "loan_people", "loan_txns"};

}  // namespace outbox_detail


namespace outbox_detail {
// The first n characters of a text; a character outside the basic plane (an emoji,
// say) counts as one and is never cut in half.
QString firstChars(const QString& text, int n) {
  // Counts UTF-16 units while the loop counts characters. For "a", an emoji and "b" with n = 2,
  // units goes 0, 1, 3, and the result is "a" plus the whole emoji.
  qsizetype units = 0;
  for (int chars = 0; chars < n && units < text.size(); ++chars) {
    // The length test comes before the look at the next unit, so a lone high surrogate at the end
    // is not read past and counts as one character.
    const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
    units += pair ? 2 : 1;
  }
  return text.left(units);
}

// The head must end with an open "IN (", which the text appended here closes. If it takes a
// message, that must be its only placeholder, ahead of the list.
void runWithSeqs(sqlite::Connection& c, const QString& head, const std::optional<QString>& message, const QList<qint64>& seqs) {
  if (seqs.isEmpty()) return;
  // The seqs go in as one bound JSON array of numbers, so that the statement's text is
  // the same for any list and is prepared once.
  QByteArray list;
  list.reserve(seqs.size() * 8 + 2);
  list += '[';
  // Seqs 4, 7 and 9 become [4,7,9], and json_each turns that back into three rows of integers to
  // compare with seq.
  for (qsizetype i = 0; i < seqs.size(); ++i) {
    if (i > 0) list += ',';
    list += QByteArray::number(seqs[i]);
  }
  list += ']';
  auto s = c.prepare(head + QStringLiteral("SELECT value FROM json_each(?))"));
  // With a message, it takes parameter 1 and the list 2; without one, the list is parameter 1.
  int next = 1;
  if (message) s->bind(next++, *message);
  s->bind(next, sqlite::Utf8{list});
  s->run();
}
}  // namespace outbox_detail

QList<db::OutboxData> AppDb::nextOutboxBatch() {
  // Oldest first, so changes leave in the order they were queued. A row that has reached
  // kStuckAttempts is passed over and no longer holds up those behind it.
  return query::queryList<db::OutboxTable>(conn_, QStringLiteral("SELECT * FROM outbox WHERE attempts < ? ORDER BY seq ASC LIMIT ?"), qint64(kStuckAttempts), qint64(kOutboxBatch));
}

QList<AppDb::OutboxText> AppDb::nextOutboxTexts() {
  // IS 1 gives 0 rather than NULL for a NULL payload, so the flag is a plain yes or no. The
  // selection and order match nextOutboxBatch().
  auto s = conn_.prepare(QStringLiteral("SELECT seq, table_name, row_id, payload_json, json_valid(payload_json) IS 1 FROM outbox "
                                        "WHERE attempts < ? ORDER BY seq ASC LIMIT ?"));
  s->bindAll(qint64(kStuckAttempts), qint64(kOutboxBatch));
  QList<OutboxText> out;
  out.reserve(kOutboxBatch);
  // A run of one table repeats its name: the first text is shared rather than copied.
  QString table;
  while (s->step()) {
    // These views point into the current row's column memory, so whatever is kept must be copied
    // before the next step.
    const std::string_view name = s->utf8(1), payload = s->utf8(3);
    if (table.isNull() || QAnyStringView::compare(table, QUtf8StringView(name.data(), qsizetype(name.size()))) != 0)
      table = QString::fromUtf8(name.data(), qsizetype(name.size()));
    out.push_back(OutboxText{s->i64(0), table, s->text(2), QByteArray(payload.data(), qsizetype(payload.size())), s->i64(4) != 0});
  }
  return out;
}

void AppDb::clearOutboxRows(const QList<qint64>& seqs) {
  outbox_detail::runWithSeqs(conn_, QStringLiteral("DELETE FROM outbox WHERE seq IN ("), std::nullopt, seqs);
}

void AppDb::clearSentOutboxRows(const QList<qint64>& seqs) {
  // Leaves before the synchronous level is read or changed when there is nothing to delete.
  if (seqs.isEmpty()) return;
  // Only with the write-ahead log (a commit without the flush cannot harm the file there)
  // and outside a transaction (where the level cannot change; the delete commits with it).
  const qint64 level =
      conn_.inTransaction()
          ? 0
          : query::scalarOpt<qint64>(conn_, QStringLiteral("SELECT s.synchronous FROM pragma_synchronous AS s, pragma_journal_mode AS j "
                                                           "WHERE j.journal_mode = 'wal'"))
                .value_or(0);
  // SQLite numbers the levels 0 OFF, 1 NORMAL, 2 FULL and 3 EXTRA. Only FULL or EXTRA gets past
  // this line; an open transaction or another journal mode arrives as 0 and takes the ordinary
  // delete.
  if (level <= 1) return clearOutboxRows(seqs);  // no flush to spare
  conn_.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  // Puts the former level back even if the delete throws; otherwise later commits on this
  // connection would go on without their flush.
  const auto restore = qScopeGuard([&] { conn_.exec(QStringLiteral("PRAGMA synchronous=") + QString::number(level)); });
  clearOutboxRows(seqs);
  // Until flushSentOutboxRows() runs, a power cut may undo the delete and bring rows already sent
  // back into the outbox.
  sentUnflushed_ = true;
}

void AppDb::flushSentOutboxRows() {
  if (!sentUnflushed_) return;
  sentUnflushed_ = false;
  // One flush of the log makes every delete before it durable (a checkpoint since then
  // has flushed the file itself).
  QFile wal(path_ + QStringLiteral("-wal"));
  // If the log cannot be opened, the call ends quietly. A failed flush below is only logged, so
  // neither case throws to the caller.
  if (!wal.open(QIODevice::ReadOnly)) return;
  if (::fdatasync(wal.handle()) != 0) logLine("[db] ", QStringLiteral("flushing the log after a push failed"));
}

void AppDb::markOutboxError(const QList<qint64>& seqs, const QString& message) {
  // Each call brings the rows one step nearer to kStuckAttempts, where the batches stop taking
  // them.
  outbox_detail::runWithSeqs(conn_, QStringLiteral("UPDATE outbox SET attempts = attempts + 1, last_error = ? WHERE seq IN ("), message, seqs);
}

void AppDb::noteOutboxError(const QList<qint64>& seqs, const QString& message) {
  // Leaves attempts as it is, so the rows stay eligible for the next batch however often this is
  // called.
  outbox_detail::runWithSeqs(conn_, QStringLiteral("UPDATE outbox SET last_error = ? WHERE seq IN ("), message, seqs);
}

// Makes the stuck rows eligible again at their old place by seq. Their last_error stays until
// another error overwrites it.
void AppDb::retryStuckOutbox() { conn_.run(QStringLiteral("UPDATE outbox SET attempts = 0 WHERE attempts >= ?"), kStuckAttempts); }

std::shared_ptr<Watch<qint64>> AppDb::watchOutboxCount() {
  return watch<qint64>([this] { return query::scalar<qint64>(conn_, QStringLiteral("SELECT COUNT(seq) FROM outbox")); });
}

std::shared_ptr<Watch<qint64>> AppDb::watchStuckOutboxCount() {
  return watch<qint64>([this] { return query::scalar<qint64>(conn_, QStringLiteral("SELECT COUNT(seq) FROM outbox WHERE attempts >= ?"), kStuckAttempts); });
}

std::shared_ptr<Watch<qint64>> AppDb::watchOutboxActionCount() {
  return watch<qint64>([this] {
    // Rows sharing an op_group count as one action and a row without a group counts by its seq:
    // two rows of group "g" plus an ungrouped row 7 give 2.
    return query::scalar<qint64>(conn_, QStringLiteral("SELECT COUNT(DISTINCT COALESCE(op_group, CAST(seq AS TEXT))) AS c FROM outbox"));
  });
}

std::shared_ptr<Watch<qint64>> AppDb::watchStuckOutboxActionCount() {
  return watch<qint64>([this] {
    // One stuck row is enough for its group to count here, even if the group's other rows can
    // still be sent.
    return query::scalar<qint64>(conn_,
                     QStringLiteral("SELECT COUNT(DISTINCT COALESCE(op_group, CAST(seq AS TEXT))) AS c FROM outbox WHERE attempts >= ?"),
                     kStuckAttempts);
  });
}

std::shared_ptr<Watch<std::optional<QString>>> AppDb::watchHeadOutboxError() {
  return watch<std::optional<QString>>([this] {
    // Reads the row the next batch would begin with, which is why stuck rows are left out.
    return query::scalarOpt<QString>(conn_, QStringLiteral("SELECT last_error FROM outbox WHERE attempts < ? ORDER BY seq ASC LIMIT 1"), kStuckAttempts);
  });
}

std::shared_ptr<Watch<std::optional<QString>>> AppDb::watchStuckOutboxError() {
  return watch<std::optional<QString>>([this] {
    return query::scalarOpt<QString>(conn_, QStringLiteral("SELECT last_error FROM outbox WHERE attempts >= ? ORDER BY seq ASC LIMIT 1"), kStuckAttempts);
  });
}

std::shared_ptr<Watch<std::optional<QDateTime>>> AppDb::watchOldestOutboxQueuedAt() {
  return watch<std::optional<QDateTime>>([this]() -> std::optional<QDateTime> {
    // MIN over an empty table still returns one row, holding NULL. The step result therefore needs
    // no check, and the null test below covers the empty outbox.
    auto s = conn_.prepare(QStringLiteral("SELECT MIN(queued_at) FROM outbox"));
    s->step();
    std::optional<QDateTime> out;
    if (!s->isNull(0)) out = fromUnixSeconds(s->i64(0));
    s->reset();
    return out;
  });
}

std::shared_ptr<Watch<QList<db::OutboxData>>> AppDb::watchOutboxRows() {
  // Newest first, the reverse of the sending order, with stuck rows included.
  return watch<QList<db::OutboxData>>(
      [this] { return query::queryList<db::OutboxTable>(conn_, QStringLiteral("SELECT * FROM outbox ORDER BY seq DESC")); });
}

void AppDb::insertOutboxRow(const QString& table, const QString& rowId, QByteArrayView payloadJson,
                            const std::optional<QString>& opGroup) {
  // The columns not named here take the table's defaults. A row without a group counts as an
  // action of its own in the action counts.
  conn_.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)"), table, rowId,
            sqlite::Utf8{payloadJson}, opGroup);
}

// ---- refusals ----

bool AppDb::recordRefusal(const QList<qint64>& seqs, const QString& error, const QString& kind) {
  // True means none of these rows is left in the outbox, which holds trivially for an empty list;
  // false means the move failed and was undone.
  if (seqs.isEmpty()) return true;
  try {
    return transaction([&] {
      struct Refused {
        QString table, rowId, payload;
      };
      // The rows are copied out before the delete below. Seqs no longer queued simply yield no
      // row, and the seq order carries over to the refusals.
      const QList<Refused> rows = query::queryMapped<Refused>(
          conn_,
          QStringLiteral("SELECT table_name, row_id, payload_json FROM outbox WHERE seq IN (") + query::placeholders(seqs.size()) +
              QStringLiteral(") ORDER BY seq"),
          [](const sqlite::Statement& s) { return Refused{s.text(0), s.text(1), s.text(2)}; }, seqs);
      if (rows.isEmpty()) return true;
      const QString cut = outbox_detail::firstChars(error, kRefusalErrorChars);
      for (const auto& r : rows) {
        conn_.run(QStringLiteral("INSERT INTO sync_refusals (table_name, row_id, payload_json, error, kind) VALUES (?, ?, ?, ?, ?)"),
                  r.table, r.rowId, r.payload, cut, kind);
      }
      // Keeps the newest kRefusalsKept refusals: with a limit of 3 and seqs 1 to 5, rows 1 and 2
      // go.
      conn_.run(QStringLiteral("DELETE FROM sync_refusals WHERE seq NOT IN (SELECT seq FROM sync_refusals ORDER BY seq DESC LIMIT ?)"),
                kRefusalsKept);
      // Must stay in the same transaction as the inserts, so that a change is either still queued
      // or recorded as refused, never lost or in both places.
      clearOutboxRows(seqs);
      return true;
    });
  } catch (const std::exception& e) {
    // The push goes on; the rows stay queued and come back with the next batch.
    logLine("[db] ", QStringLiteral("recording a refusal failed: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

std::shared_ptr<Watch<QList<db::SyncRefusal>>> AppDb::watchRefusals() {
  return watch<QList<db::SyncRefusal>>([this] {
    return query::queryList<db::SyncRefusalsTable>(conn_, QStringLiteral("SELECT * FROM sync_refusals ORDER BY seq DESC LIMIT ?"), qint64(kRefusalsShown));
  });
}

void AppDb::retryRefusal(qint64 seq) {
  transaction([&] {
    // The retried_at test makes a second retry of the same refusal do nothing, so the change is
    // not queued twice.
    auto s = conn_.prepare(QStringLiteral("SELECT table_name, row_id, payload_json FROM sync_refusals WHERE seq = ? AND retried_at IS NULL"));
    s->bind(1, seq);
    if (!s->step()) return;
    // Copies the texts out before the reset, which ends the statement's hold on the row.
    const QString table = s->text(0), rowId = s->text(1), payload = s->text(2);
    s->reset();
    // A change put back by hand is an action of its own: no operation group.
    insertOutboxRow(table, rowId, payload.toUtf8(), std::nullopt);
    // The refusal stays listed but marked. It commits together with the new outbox row, which
    // joins the queue under a new seq.
    conn_.run(QStringLiteral("UPDATE sync_refusals SET retried_at = ? WHERE seq = ?"), toUnixSeconds(now()), seq);
  });
}

void AppDb::clearRefusals() { conn_.run(QStringLiteral("DELETE FROM sync_refusals")); }

// ---- cursors ----

std::optional<QDateTime> AppDb::cursorFor(const QString& table) {
  auto s = conn_.prepare(QStringLiteral("SELECT last_pulled_at FROM sync_cursors WHERE table_name = ?"));
  s->bind(1, table);
  // No row and a NULL time both come back as nullopt.
  if (!s->step()) return std::nullopt;
  std::optional<QDateTime> out;
  if (!s->isNull(0)) out = fromUnixSeconds(s->i64(0));
  s->reset();
  return out;
}

std::optional<PullCursor> AppDb::pullCursorFor(const QString& table) {
  auto s = conn_.prepare(QStringLiteral("SELECT cursor_v2 FROM sync_cursors WHERE table_name = ?"));
  s->bind(1, table);
  if (!s->step()) return std::nullopt;
  const auto text = s->optText(0);
  s->reset();
  return PullCursor::decode(text);
}

void storePullCursor(sqlite::Connection& c, const QString& table, const QDateTime& time, const std::optional<PullCursor>& keyset) {
  // Without a keyset this stays empty and overwrites any stored cursor_v2 with NULL, so an older
  // keyset never remains beside a newer time.
  std::optional<QString> encoded;
  if (keyset) encoded = keyset->encode();
  c.run(QStringLiteral("INSERT INTO sync_cursors (table_name, last_pulled_at, cursor_v2) VALUES (?, ?, ?) "
                       "ON CONFLICT(table_name) DO UPDATE SET last_pulled_at = excluded.last_pulled_at, cursor_v2 = excluded.cursor_v2"),
        table, toUnixSeconds(time), encoded);
}

void AppDb::setCursor(const QString& table, const QDateTime& time, const std::optional<PullCursor>& keyset) {
  storePullCursor(conn_, table, time, keyset);
}

// Removes the whole row, so cursorFor() and pullCursorFor() both return nullopt for the table
// afterwards.
void AppDb::resetCursorFor(const QString& table) { conn_.run(QStringLiteral("DELETE FROM sync_cursors WHERE table_name = ?"), table); }

void AppDb::resetScopeCursors() {
  // One transaction for the whole list: a failure part way leaves every cursor as it was, not some
  // tables reset and others not.
  transaction([&] {
    for (const char* t : outbox_detail::kScopeCursorTables) resetCursorFor(QString::fromLatin1(t));
  });
}

bool AppDb::entriesHistoryComplete() {
  // Completion is kept as a row under a reserved name in the cursor table; only its having a time
  // matters, not which time.
  auto s = conn_.prepare(QStringLiteral("SELECT 1 FROM sync_cursors WHERE table_name = '_entries_complete' AND last_pulled_at IS NOT NULL"));
  const bool found = s->step();
  s->reset();
  return found;
}

}  // namespace qirvane
