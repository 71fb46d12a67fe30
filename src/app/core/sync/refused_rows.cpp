// A change the backend refused is not kept on the device as if it were saved: its row
// goes back to the version the backend holds, or away when the backend holds none (a
// row new on this device). What was sent stays in the refusal record, so "Send again"
// can queue it once more.
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QPointer>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/hard_delete.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/tracked_units_meeting.h"
#include "core/sync/push_errors.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

// The rows still to take back, kept in the settings so that a run that fails to reach
// the backend (or a process that ends) leaves them for the next push: "table<US>id" lines.
const QString kTakeBackKey = QStringLiteral("sync_refused_take_back");
const QChar kTakeBackSep(0x1f);

QMap<QString, QStringList> readTakeBack(AppDb& db) {
  QMap<QString, QStringList> out;
  for (const QString& line : db.getSetting(kTakeBackKey).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype at = line.indexOf(kTakeBackSep);
    if (at <= 0) continue;
    QStringList& ids = out[line.left(at)];
    const QString id = line.mid(at + 1);
    if (!ids.contains(id)) ids << id;
  }
  return out;
}

void writeTakeBack(AppDb& db, const QMap<QString, QStringList>& rows) {
  QStringList lines;
  for (auto it = rows.cbegin(); it != rows.cend(); ++it)
    for (const QString& id : it.value()) lines << it.key() + kTakeBackSep + id;
  if (lines.isEmpty()) db.deleteSetting(kTakeBackKey);
  else db.setSetting(kTakeBackKey, lines.join(QLatin1Char('\n')));
}

}  // namespace

QCoro::Task<> SyncEngine::takeBackRefused(QString table, QStringList ids) {
  QPointer<SyncEngine> self(this);
  QMap<QString, QStringList> waiting = readTakeBack(db_);
  for (const QString& id : ids)
    if (!waiting[table].contains(id)) waiting[table] << id;
  writeTakeBack(db_, waiting);
  for (const QString& t : waiting.keys()) {
    const sync::SyncTableEntry* tbl = sync::findSyncTable(t);
    const QStringList wanted = waiting.value(t);
    if (tbl && !wanted.isEmpty()) {
      const QString idColumn = tbl->idColumn();
      QList<Payload> held;
      try {
        std::function<QCoro::Task<QList<Payload>>(CallOptions)> request = [this, t, idColumn, wanted](CallOptions o) {
          TableQuery q;
          q.table = t;
          q.filters << RowFilter::in(idColumn, wanted);
          return client_.select(q, o);
        };
        auto reading = net<QList<Payload>>(QStringLiteral("take back %1").arg(t), request);
        held = co_await reading;
      } catch (const std::exception& e) {
        // Left for the next push: the row stays as it is until the backend answers.
        if (self) log(QStringLiteral("take back %1: %2").arg(t, sync::errorTextOf(e)));
        co_return;
      }
      if (!self) co_return;
      // The backend's versions, stored as a pull stores them (a row changed here again
      // meanwhile keeps that change, which goes to the backend with the next push).
      if (!held.isEmpty()) {
        try {
          auto store = storePage(pageJob(), tbl, held, nullptr, QStringLiteral("take back"), std::nullopt);
          co_await store;
        } catch (const std::exception& e) {
          if (self) log(QStringLiteral("take back %1: storing the backend's copies failed: %2").arg(t, sync::errorTextOf(e)));
          co_return;
        }
        if (!self) co_return;
      }
      const auto session = client_.currentSession();
      sync::forgetRefusalsTheMeetingHolds(db_, t, wanted, session ? session->user.id : QString());
      QSet<QString> there;
      for (const Payload& r : held) there.insert(tbl->rowId(r));
      QStringList gone;
      for (const QString& id : wanted)
        if (!there.contains(id)) gone << id;
      if (!gone.isEmpty()) {
        // Rows the backend never took: removed here, unless changed again meanwhile (told
        // with the figures rebuilt after them, when a push or pull holds what it stores).
        const auto held = heldChanges();
        const auto into = held ? held->divert() : std::nullopt;
        db_.transaction([&] {
          const QSet<QString> pending = harddelete::pendingOutboxRowIds(db_.connection(), t);
          for (const QString& id : gone) {
            if (pending.contains(id)) continue;
            db_.connection().run(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?").arg(t, idColumn), id);
          }
          sync::markRecomputePending(db_.connection(), t);
        });
        recomputePending_.reset();
        noteStoredDuringRebuilds(t);
      }
      log(QStringLiteral("took back %1 refused %2 row(s): %3 to the backend's version, %4 removed")
              .arg(wanted.size())
              .arg(t)
              .arg(held.size())
              .arg(gone.size()));
    }
    waiting.remove(t);
    writeTakeBack(db_, waiting);
  }
}

}  // namespace qirvane
