// The team rule of the store: what a staff member may write is what the owner granted
// in the member row's permissions ("true" grants; anything else, or no key, does not).
// The owner's own writes and tables without a rule pass.
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

namespace {

struct TableRights {
  const char* table;
  const char* add;
  const char* edit;
  const char* trash;
  const char* restore;
};

const TableRights* rightsOf(const QString& table) {
  static const TableRights list[] = {
      {"entries", "add_entry", "edit_entry", "delete_entry", "access_trash"},
      {"khatas", "add_khata", "edit_khata", "delete_khata", "access_trash"},
      {"parties", "add_customer", "edit_customer", "delete_customer", "access_trash"},
      {"products", "add_product", "edit_product", "delete_product", "access_trash"},
      {"wallets", "manage_wallets", "manage_wallets", "manage_wallets", "manage_wallets"},
      {"khata_groups", "manage_khata_groups", "manage_khata_groups", "manage_khata_groups", "manage_khata_groups"},
  };
  for (const TableRights& r : list)
    if (table == QLatin1String(r.table)) return &r;
  return nullptr;
}

bool isTrashed(const Payload& p) { return p.has(QStringLiteral("deleted_at")) && !p.isNull(QStringLiteral("deleted_at")); }

}  // namespace

void BackendStore::checkStaffRights(const Identity& who, const TableLayout& tbl, const Payload& row,
                                    const std::optional<Payload>& existing) const {
  const QString biz = row.str(QStringLiteral("business_id"));
  if (isOwner(who.userId, biz)) return;
  const TableRights* rights = rightsOf(tbl.name);
  if (!rights) return;
  const char* key = rights->add;
  if (existing) {
    const bool was = isTrashed(*existing);
    const bool sets = row.has(QStringLiteral("deleted_at"));
    if (sets && !was && isTrashed(row)) key = rights->trash;
    else if (sets && was && !isTrashed(row)) key = rights->restore;
    else key = rights->edit;
  }
  auto s = db_->prepare(QStringLiteral(
      "SELECT json_extract(body, '$.permissions') FROM rest_business_members WHERE business_id = ? AND user_id = ?"
      " AND coalesce(json_extract(body, '$.is_active'), 1) IN (1, 'true') AND json_extract(body, '$.deleted_at') IS NULL LIMIT 1"));
  s->bindAll(biz, who.userId);
  QString perms;
  if (s->step()) perms = s->text(0);
  s->reset();
  const auto parsed = Payload::tryParse(perms.toUtf8());
  const bool granted = parsed && parsed->isObject() && parsed->str(QString::fromLatin1(key)) == QLatin1String("true");
  if (!granted)
    throw refusal(QStringLiteral("42501"),
                  QStringLiteral("new row violates row-level security policy for table \"%1\" (%2)").arg(tbl.name, QString::fromLatin1(key)),
                  403);
}

}  // namespace qirvane::localbackend
