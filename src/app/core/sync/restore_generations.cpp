// A restore replaces the books of a business for every device. The backend counts each
// business's restores; a run asks for the counts before it pushes, and the changes this
// device queued for a business restored since its last complete run (made on the books
// before the restore) are not sent: each goes to the refusals with its payload ("Send
// again" still queues it) and its row goes back to the restored version, or away when
// the restore left none. The counts read are kept once the run's pull is complete, so a
// change made on the restored books goes out as any other.
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QMap>
#include <QPointer>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/push_errors.h"

namespace qirvane {

namespace {

const QString kFunction = QStringLiteral("business-restore");

QString generationKey(const QString& businessId) { return QStringLiteral("restore_generation:") + businessId; }

QHash<QString, qint64> generationsOf(const Payload& answer, const QStringList& ids) {
  QHash<QString, qint64> out;
  const std::optional<Payload> g = answer.object(QStringLiteral("generations"));
  if (!g) return out;
  for (const QString& id : ids)
    if (g->has(id)) out.insert(id, g->i64(id));
  return out;
}

// Set while a run pulls the books of a business restored since this device last synced
// it: a trash that has no restore is not kept against them (sync_catalogue.cpp).
QString restorePullingKey(const QString& businessId) { return QStringLiteral("restore_pulling:") + businessId; }

}  // namespace

void SyncEngine::noteRestoreGenerations(const QHash<QString, qint64>& generations) {
  for (auto it = generations.cbegin(); it != generations.cend(); ++it) {
    db_.setSetting(generationKey(it.key()), QString::number(it.value()));
    db_.deleteSetting(restorePullingKey(it.key()));
  }
}

QCoro::Task<bool> SyncEngine::markRestored(QStringList businessIds) {
  QPointer<SyncEngine> self(this);
  if (businessIds.isEmpty()) co_return true;
  Payload body;
  body.set(QStringLiteral("business_ids"), businessIds.join(QLatin1Char(',')));
  std::function<QCoro::Task<Payload>(CallOptions)> request = [this, body](CallOptions o) {
    return client_.invokeFunction(kFunction, QStringLiteral("mark"), body, o);
  };
  try {
    auto marking = net<Payload>(QStringLiteral("restore mark"), request);
    const Payload answer = co_await marking;
    if (!self) co_return false;
    noteRestoreGenerations(generationsOf(answer, businessIds));
    co_return true;
  } catch (const std::exception& e) {
    if (self) log(QStringLiteral("restore mark: %1").arg(sync::errorTextOf(e)));
  }
  co_return false;
}

QCoro::Task<std::optional<QHash<QString, qint64>>> SyncEngine::readRestoreGenerations() {
  QPointer<SyncEngine> self(this);
  const QStringList local = query::queryMapped<QString>(
      db_.connection(), QStringLiteral("SELECT id FROM businesses ORDER BY id"), [](const sqlite::Statement& s) { return s.text(0); });
  if (local.isEmpty()) co_return std::nullopt;
  Payload body;
  body.set(QStringLiteral("business_ids"), local.join(QLatin1Char(',')));
  std::function<QCoro::Task<Payload>(CallOptions)> request = [this, body](CallOptions o) {
    return client_.invokeFunction(kFunction, QStringLiteral("read"), body, o);
  };
  try {
    auto reading = net<Payload>(QStringLiteral("restore generations"), request);
    const Payload answer = co_await reading;
    if (!self) co_return std::nullopt;
    co_return generationsOf(answer, local);
  } catch (const std::exception& e) {
    // The push goes on as before; the next run asks again.
    if (self) log(QStringLiteral("restore generations: %1").arg(sync::errorTextOf(e)));
  }
  co_return std::nullopt;
}

bool SyncEngine::restoreGenerationsUnknown() {
  const QStringList local = query::queryMapped<QString>(
      db_.connection(), QStringLiteral("SELECT id FROM businesses"), [](const sqlite::Statement& s) { return s.text(0); });
  for (const QString& id : local)
    if (!db_.getSetting(generationKey(id))) return true;
  return false;
}

QCoro::Task<std::optional<QHash<QString, qint64>>> SyncEngine::setAsideChangesBeforeRestore() {
  QPointer<SyncEngine> self(this);
  auto reading = readRestoreGenerations();
  const std::optional<QHash<QString, qint64>> read = co_await reading;
  if (!self || !read) co_return std::nullopt;
  const QHash<QString, qint64> generations = *read;
  const QStringList local = generations.keys();
  for (const QString& id : local) {
    // None kept: a device that has not synced this business since restores were
    // counted, so what it queued predates any of them.
    const qint64 known = db_.getSetting(generationKey(id)).value_or(QStringLiteral("0")).toLongLong();
    if (generations.value(id) <= known) continue;
    db_.setSetting(restorePullingKey(id), QStringLiteral("1"));
    struct Queued {
      qint64 seq;
      QString table, rowId;
    };
    const QList<Queued> queued = query::queryMapped<Queued>(
        db_.connection(),
        QStringLiteral("SELECT seq, table_name, row_id FROM outbox WHERE json_extract(payload_json, '$.business_id') = ? "
                       "OR (table_name = 'businesses' AND row_id = ?) ORDER BY seq"),
        [](const sqlite::Statement& s) { return Queued{s.i64(0), s.text(1), s.text(2)}; }, id, id);
    if (queued.isEmpty()) continue;
    QList<qint64> seqs;
    QMap<QString, QStringList> byTable;
    for (const Queued& q : queued) {
      seqs << q.seq;
      if (q.table != QLatin1String("notifications") && !byTable[q.table].contains(q.rowId)) byTable[q.table] << q.rowId;
    }
    log(QStringLiteral("business %1 was restored on another device: %2 change(s) made before it set aside").arg(id).arg(seqs.size()));
    if (!db_.recordRefusal(seqs, QStringLiteral("The books of this business were restored from a backup on another device after this change was made"),
                           QStringLiteral("restored")))
      continue;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
      auto back = takeBackRefused(it.key(), it.value());
      co_await back;
      if (!self) co_return std::nullopt;
    }
  }
  co_return generations;
}

}  // namespace qirvane
