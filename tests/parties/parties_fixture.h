#pragma once
// A small account database with one business, a few parties and the permissions
// the party screens ask for, over its own provider container.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "controls/controls_test_util.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/util/clock.h"
#include "support/test_env.h"

namespace qirvane::test {

inline QSet<QString> allPartyPerms() {
  return {"add_customer",  "edit_customer", "delete_customer", "manage_tags",   "search_customers", "view_customer_count",
          "view_balances", "view_customer_contact", "send_reminders", "chat_customers", "create_customer_login",
          "add_khata",     "manage_suppliers"};
}

// The rights a fixture grants. A change is announced, as a saved membership row is in
// the program, so open screens that follow the rights see it.
class FixturePerms {
 public:
  FixturePerms(QSet<QString> keys) : keys_(std::move(keys)) {}
  FixturePerms& operator=(QSet<QString> keys) {
    keys_ = std::move(keys);
    announce();
    return *this;
  }
  bool contains(const QString& key) const { return keys_.contains(key); }
  FixturePerms& operator<<(const QString& key) {
    keys_.insert(key);
    announce();
    return *this;
  }
  void insert(const QString& key) { *this << key; }
  bool remove(const QString& key) {
    const bool had = keys_.remove(key);
    announce();
    return had;
  }
  std::function<void()> changed;

 private:
  void announce() {
    if (changed) changed();
  }
  QSet<QString> keys_;
};

class PartiesFixture {
 public:
  // With `staff`, the user is a member of the shop and the rights come from the member's
  // row through the program's own providers (see setStaffRights).
  explicit PartiesFixture(const QString& name = QStringLiteral("parties"), bool staff = false) {
    static int n = 0;
    db = std::shared_ptr<AppDb>(AppDb::openFile(testDir() + QStringLiteral("/") + name + QString::number(++n) + QStringLiteral(".sqlite"), name).release());
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b1', 'u1', 'Shop', 'PKR', 0, 0)"));
    setLastKnownUserId(QStringLiteral("u1"));
    std::vector<Override> overrides{dbProvider.overrideWithValue(db)};
    if (!staff)
      overrides.push_back(hasPermProvider.overrideWith([this](Ref&, const QString& key) {
        asked_.insert(key);
        return std::make_shared<bool>(perms.contains(key));
      }));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    perms.changed = [this] {
      for (const QString& key : QSet<QString>(asked_)) container->invalidate(hasPermProvider(key));
    };
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    if (staff) {
      c.run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
                           "VALUES ('m1', 'b1', 'u1', 'employee', '{}', 1, 0, 0)"));
      container->read(appModeProvider).set(appmode::kEmployee);
    }
  }
  // Gives the member exactly these rights, as a save on the owner's computer would.
  void setStaffRights(const QStringList& keys) {
    QStringList pairs;
    for (const QString& k : keys) pairs << QStringLiteral("\"%1\":\"true\"").arg(k);
    db->connection().run(QStringLiteral("UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 WHERE id = 'm1'"),
                         QStringLiteral("{") + pairs.join(QLatin1Char(',')) + QStringLiteral("}"));
    db->announce({QStringLiteral("business_members")});
  }
  ~PartiesFixture() {
    perms.changed = nullptr;
    container.reset();
    db->close();
    forgetLastKnownUserId();
  }
  QString party(const QString& name, const QString& kind = QStringLiteral("customer"), const QStringList& phones = {},
                qint64 balance = 0) {
    PartyFields f;
    f.name = name;
    for (const QString& p : phones) f.phones.append(PhoneInput{p, std::nullopt});
    const QString id = container->read(partyRepoProvider).createParty(QStringLiteral("u1"), QStringLiteral("b1"), kind, f);
    if (balance) db->connection().run(QStringLiteral("UPDATE parties SET balance_paisa = ? WHERE id = ?"), balance, id);
    return id;
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }

  FixturePerms perms{allPartyPerms()};
  QSet<QString> asked_;
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace qirvane::test
