/*
 * Writes a collection call as one call-log row per khata, offers those rows for approval and can
 * take them back. The rows and the approval request are made in one transaction, so a failure in
 * either leaves neither. The request's undo payload carries the new row ids, the same kind of list
 * that undo() takes. Taking back marks rows as deleted and does not remove them.
 */
#include "core/repos/call_repo.h"

#include <QDate>
#include <QTime>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/repos/approval_seam.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "db/tables/call_logs.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"

namespace qirvane {

QStringList CallRepo::showLater(const QString& actorUserId, const QString& businessId, const QStringList& khataIds,
                                const std::optional<QString>& note, const QString& outcome, const QString& partyId,
                                const QDateTime& nextCallAt) {
  // One moment is shared by all rows of the call, so they agree on when it was made.
  const QDateTime at = now();
  const QDateTime local = nextCallAt.toLocalTime();
  // A promise is for a day, not an hour: a next call on 14 March at 17:30 local time gives a
  // promise date of 14 March 00:00, while nextCallAt keeps 17:30.
  const QDateTime promiseDay(local.date(), QTime(0, 0));
  const bool promised = outcome == QLatin1String("promised");
  QList<std::optional<QString>> khatas;
  for (const auto& k : khataIds) khatas.append(k);
  // The empty value stands for a call without a khata, so the loop below still writes one row.
  if (khatas.isEmpty()) khatas.append(std::nullopt);
  QStringList ids;
  db_.transaction([&] {
    OutboxTx tx(db_);
    // A khata gone while the sheet stood (in the trash, or removed for good) takes no
    // call; the others still do. When every khata went, the call is refused as gone.
    const std::optional<QString> firstKhata = khatas.first();
    // The empty value passes this test, so a call without a khata is not refused here. The first
    // id is saved beforehand because the list may be empty afterwards and the error needs an id to
    // name.
    khatas.removeIf([&](const std::optional<QString>& k) { return k && !tx.isLive<db::KhatasTable>(*k); });
    if (khatas.isEmpty()) throw RowGone(QStringLiteral("khatas"), firstKhata.value_or(QString()));
    for (const auto& khata : khatas) {
      const QString id = uuidV7();
      db::CallLogsCompanion c;
      c.khataId = khata;
      c.phone = std::optional<QString>();
      c.channel = QStringLiteral("call");
      c.note = note;
      c.promiseDate = promised ? std::optional<QDateTime>(promiseDay) : std::nullopt;
      c.promiseStatus = promised ? std::optional<QString>(QStringLiteral("open")) : std::nullopt;
      c.nextCallAt = std::optional<QDateTime>(nextCallAt);
      c.calledAt = at;
      c.calledBy = std::optional<QString>(actorUserId);
      c.createdAt = at;
      c.updatedAt = at;
      c.createdBy = std::optional<QString>(actorUserId);
      tx.insert<db::CallLogsTable>(db::CallLogsCompanion::insert(id, businessId, partyId, outcome, c));
      ids.append(id);
    }
    queueApproval(businessId, actorUserId, ids, note, partyId, nextCallAt);
  });
  return ids;
}

// Needs at least one id, since the request points at the first row; showLater guarantees that by
// throwing when no khata is left.
void CallRepo::queueApproval(const QString& businessId, const QString& actorUserId, const QStringList& ids,
                             const std::optional<QString>& note, const QString& partyId, const QDateTime& nextCallAt) {
  if (!approvals_) return;
  const auto party = query::queryOne<db::PartiesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM parties WHERE id = ? LIMIT 1"), partyId);
  QString summary = party ? party->name().trimmed() : QString();
  summary += QStringLiteral(" · ") + formatDateShort(nextCallAt);
  // The count appears from two rows up. Three ids and the note " after Eid " add " (3 khatas)" and
  // then the trimmed note in quotes.
  if (ids.size() >= 2) summary += QStringLiteral(" (%1 khatas)").arg(ids.size());
  const QString trimmedNote = note.value_or(QString()).trimmed();
  if (!trimmedNote.isEmpty()) summary += QStringLiteral(" — \"") + trimmedNote + QStringLiteral("\"");
  Payload::Json list = Payload::Json::array();
  for (const auto& id : ids) list.push_back(id.toStdString());
  // The request names one row, but the undo must cover all of them, so the full list goes in here.
  Payload undo;
  undo.json()["call_log_ids"] = list;
  approvals_->maybeQueueApproval(
      {actorUserId, businessId, QStringLiteral("next_call"), QStringLiteral("call_logs"), ids.first(), summary, undo});
}

void CallRepo::undo(const QStringList& callLogIds) {
  if (callLogIds.isEmpty()) return;
  const QDateTime at = now();
  db_.transaction([&] {
    OutboxTx tx(db_);
    for (const auto& id : callLogIds) {
      const auto row = query::queryOne<db::CallLogsTable>(db_.connection(),
                                                           QStringLiteral("SELECT * FROM call_logs WHERE id = ?"), id);
      // Rows that are missing or already deleted are passed over, so undoing twice keeps the first
      // deletion time.
      if (!row || row->deletedAt()) continue;
      // Only the id and the two stamps are set, leaving the rest of the row out of the update.
      db::CallLogsCompanion c;
      c.id = id;
      c.deletedAt = std::optional<QDateTime>(at);
      c.updatedAt = at;
      tx.update<db::CallLogsTable>(c);
    }
  });
}

}  // namespace qirvane
