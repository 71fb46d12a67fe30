#pragma once
// The program's root over the route fixture's shop for its staff member "staff-1", whose
// rights are written into his membership row as the owner's save writes them, so that
// open pages follow a right taken away; and the entry form opened over the first khata.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "core/db/query.h"
#include "core/repos/app_config_repo.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "db/tables/entries.h"
#include "features/ledger/entry_screen.h"
#include "route_fixture.h"

namespace qirvane::test {

inline const QString kStaffMember = QStringLiteral("staff-1");

// Payment accounts off for its life (an entry form writes the entry alone), then as they were.
class KhataWalletsOff {
 public:
  KhataWalletsOff() : were_(AppConfigRepo::notifiers().khataWalletsEnabled.value()) {
    AppConfigRepo::notifiers().khataWalletsEnabled.set(false);
  }
  ~KhataWalletsOff() { AppConfigRepo::notifiers().khataWalletsEnabled.set(were_); }
  KhataWalletsOff(const KhataWalletsOff&) = delete;
  KhataWalletsOff& operator=(const KhataWalletsOff&) = delete;

 private:
  bool were_;
};

class StaffRightsFixture : public RouteFixture {
 protected:
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }

  // The member holds exactly `keys` (and sees every customer); `ended` ends his membership.
  void grant(const QStringList& keys, bool ended = false) {
    QJsonObject perms{{u"view_customers"_s, u"all"_s}};
    for (const QString& k : keys) perms.insert(k, u"true"_s);
    const QString json = QString::fromUtf8(QJsonDocument(perms).toJson(QJsonDocument::Compact));
    if (count(u"SELECT COUNT(*) FROM business_members WHERE id = 'bm-staff'"_s) == 0)
      db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                           "created_at, updated_at) VALUES ('bm-staff', ?, ?, 'employee', ?, 1, 0, 0)"_s,
                           biz.businessId, kStaffMember, json);
    db->connection().run(u"UPDATE business_members SET permissions_json = ?, is_active = ?, deleted_at = ?, "
                         "updated_at = updated_at + 1 WHERE id = 'bm-staff'"_s,
                         json, qint64(ended ? 0 : 1), ended ? QVariant(qint64(1700000000)) : QVariant());
    db->announce({u"business_members"_s});
  }

  // Opens the entry form over khata-000000's page: a new entry of `type`, or with `edit`
  // the khata's first plain entry. The form's page; null when a step did not come about.
  QWidget* openEntryForm(const QString& type, bool edit) {
    NavStack* stack = AppRouter::instance().view();
    AppRouter::instance().pushLocation(u"/ledger/khata-000000"_s);
    if (!settle()) return nullptr;
    EntryScreenArgs args;
    args.businessId = biz.businessId;
    args.khataId = u"khata-000000"_s;
    args.type = type;
    if (edit) {
      args.entry = query::queryOne<db::EntriesTable>(
          db->connection(), u"SELECT * FROM entries WHERE khata_id = 'khata-000000' AND deleted_at IS NULL "
                            "AND settlement IS NULL ORDER BY id LIMIT 1"_s);
      if (!args.entry) return nullptr;
      args.type = args.entry->type();
    }
    (void)pushEntryScreen(stack->top(), *container, args);
    if (!settle()) return nullptr;
    return stack->top();
  }
};

}  // namespace qirvane::test
