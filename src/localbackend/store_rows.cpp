// The rows the rules of the store stand on: who owns or works for a business, which
// businesses a caller reaches, which tables a customer reads, and one stored row read
// or written with its server stamp. The team rule and the REST half both use these;
// nothing here asks either of them.
#include "core/sync/sync_catalogue.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

bool BackendStore::isOwner(const QString& userId, const QString& businessId) const {
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM rest_businesses WHERE row_id = ? AND json_extract(body, '$.owner_id') = ?"));
  s->bindAll(businessId, userId);
  const bool yes = s->step();
  s->reset();
  return yes;
}

bool BackendStore::isStaffOf(const QString& userId, const QString& businessId) const {
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND kind = 'staff' AND business_id = ?"));
  s->bindAll(userId, businessId);
  const bool yes = s->step();
  s->reset();
  return yes;
}

bool BackendStore::mayNameMember(const QString& userId, const QString& businessId) const {
  if (isOwner(userId, businessId)) return true;
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND kind IN ('staff', 'customer') AND business_id = ?"));
  s->bindAll(userId, businessId);
  const bool yes = s->step();
  s->reset();
  return yes;
}

QStringList BackendStore::memberBusinesses(const Identity& who, bool forWrite) const {
  if (who.kind == QLatin1String("customer")) return forWrite ? QStringList() : QStringList{who.businessId};
  QStringList out;
  auto s = db_->prepare(QStringLiteral(
      "SELECT row_id FROM rest_businesses WHERE json_extract(body, '$.owner_id') = ?1"
      " UNION SELECT business_id FROM rest_business_members WHERE user_id = ?1 AND business_id IS NOT NULL"
      " AND json_extract(body, '$.deleted_at') IS NULL AND coalesce(json_extract(body, '$.is_active'), 1) = 1"));
  s->bindAll(who.userId);
  while (s->step()) out << s->text(0);
  return out;
}

bool BackendStore::mayJoinBusiness(const Identity& who, const QString& businessId) const {
  return memberBusinesses(who, false).contains(businessId);
}

bool BackendStore::customerReads(const TableLayout& tbl) {
  // The tables the app pulls for a customer login; the shop's other business tables
  // are not the customer's to read at all.
  const sync::SyncTableEntry* entry = sync::findSyncTable(tbl.name);
  return entry ? entry->customerPulled : !tbl.businessScoped;
}

std::optional<Payload> BackendStore::storedRow(const TableLayout& tbl, const QString& rowId) const {
  auto s = db_->prepare(QStringLiteral("SELECT body FROM \"%1\" WHERE row_id = ?").arg(storeTableName(tbl.name)));
  s->bindAll(rowId);
  if (!s->step()) return std::nullopt;
  Payload p = Payload::parse(s->text(0));
  s->reset();
  return p;
}

Payload BackendStore::writeRow(const TableLayout& tbl, Payload row, const std::optional<Payload>& existing) {
  Payload merged = existing ? *existing : Payload();
  for (auto& [k, v] : row.json().items()) merged.json()[k] = v;
  if (!existing)
    for (auto it = tbl.insertDefaults.constBegin(); it != tbl.insertDefaults.constEnd(); ++it)
      if (!merged.has(it.key()) || merged.isNull(it.key())) {
        const QVariant& d = it.value();
        if (d.typeId() == QMetaType::Bool) merged.set(it.key(), d.toBool());
        else if (d.typeId() == QMetaType::QString) merged.set(it.key(), d.toString());
        else merged.set(it.key(), d.toLongLong());
      }
  merged.set(QStringLiteral("server_updated_at"), nextStamp());
  const auto bizVal = merged.optStr(QStringLiteral("business_id"));
  const auto userVal = merged.optStr(QStringLiteral("user_id"));
  db_->run(QStringLiteral("INSERT INTO \"%1\"(row_id, business_id, user_id, server_updated_at, body) VALUES (?, ?, ?, ?, ?)"
                          " ON CONFLICT(row_id) DO UPDATE SET business_id = excluded.business_id, user_id = excluded.user_id,"
                          " server_updated_at = excluded.server_updated_at, body = excluded.body")
               .arg(storeTableName(tbl.name)),
           merged.str(tbl.rowIdKey), bizVal, userVal, merged.str(QStringLiteral("server_updated_at")), merged.toString());
  return merged;
}

}  // namespace qirvane::localbackend
