#include "core/repos/repo_base.h"

#include "core/db/app_db.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

void OutboxTx::queueOutbox(const QString& table, const QString& rowId, const Payload& payload) {
  db_.connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)"),
                       table, rowId, QString::fromUtf8(payload.toUtf8()), AppDb::currentOpGroup());
}

void OutboxTx::writeEditLog(const EditLogArgs& a) {
  const QString id = uuidV7();
  const QDateTime at = now();
  const qint64 atSec = toUnixSeconds(at);
  auto jsonOrNull = [](const std::optional<Payload>& p) -> std::optional<QString> {
    if (!p) return std::nullopt;
    return QString::fromUtf8(p->toUtf8());
  };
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
  if (a.entryId) p.set(QStringLiteral("entry_id"), *a.entryId);
  p.set(QStringLiteral("actor_user_id"), a.actorUserId);
  p.set(QStringLiteral("action"), a.action);
  if (a.before) p.set(QStringLiteral("before"), *a.before);
  if (a.after) p.set(QStringLiteral("after"), *a.after);
  p.set(QStringLiteral("at"), isoUtc(at));
  p.set(QStringLiteral("client_created_at"), isoUtc(at));
  queueOutbox(QStringLiteral("edit_logs"), id, p);
}

QString OutboxTx::queueNotification(const NotificationArgs& a) {
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.connection().run(QStringLiteral("INSERT INTO notifications (id, user_id, business_id, kind, title, body, data_json, created_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       id, a.userId, a.businessId, a.kind, a.title, a.body, QString::fromUtf8(a.data.toUtf8()),
                       toUnixSeconds(at));
  Payload p;
  p.set(QStringLiteral("id"), id);
  p.set(QStringLiteral("user_id"), a.userId);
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

void OutboxTx::purgeHistory(const QString& businessId, const QStringList& ids) {
  const QDateTime at = now();
  db_.transaction([&] {
    for (qsizetype from = 0; from < ids.size(); from += kPurgeSlice) {
      const QStringList slice = ids.mid(from, kPurgeSlice);
      QString marks;
      for (qsizetype i = 0; i < slice.size(); ++i) marks += i ? QStringLiteral(",?") : QStringLiteral("?");
      auto del = db_.connection().prepareUncached(QStringLiteral("DELETE FROM edit_logs WHERE business_id = ? AND id IN (") +
                                                  marks + QLatin1Char(')'));
      del.bind(1, businessId);
      for (qsizetype i = 0; i < slice.size(); ++i) del.bind(int(i) + 2, slice[i]);
      del.run();

      const QString markerId = uuidV7();
      Payload::Json list = Payload::Json::array();
      for (const QString& id : slice) list.push_back(toStd(id));
      const QString rowIdsJson = fromStd(list.dump());
      db_.connection().run(QStringLiteral("INSERT INTO history_purges (id, business_id, kind, from_at, to_at, row_ids_json, created_at) "
                                          "VALUES (?, ?, 'ids', NULL, NULL, ?, ?)"),
                           markerId, businessId, rowIdsJson, toUnixSeconds(at));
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

QString conversationIdFor(const QString& businessId, const QString& partyId) {
  return uuidV5Url(QStringLiteral("qirvane:conv:") + businessId + QLatin1Char(':') + partyId);
}

QString docTargetIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:doctarget:") + key); }

}  // namespace qirvane
