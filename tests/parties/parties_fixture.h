#pragma once
// A small account database with one business, a few parties and the permissions
// the party screens ask for, over its own provider container.
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "controls/controls_test_util.h"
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

class PartiesFixture {
 public:
  explicit PartiesFixture(const QString& name = QStringLiteral("parties")) {
    static int n = 0;
    db = std::shared_ptr<AppDb>(AppDb::openFile(testDir() + QStringLiteral("/") + name + QString::number(++n) + QStringLiteral(".sqlite"), name).release());
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b1', 'u1', 'Shop', 'PKR', 0, 0)"));
    setLastKnownUserId(QStringLiteral("u1"));
    auto* permsPtr = &perms;
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(db),
        hasPermProvider.overrideWith([permsPtr](Ref&, const QString& key) { return std::make_shared<bool>(permsPtr->contains(key)); }),
    });
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  }
  ~PartiesFixture() {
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

  QSet<QString> perms = allPartyPerms();
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace qirvane::test
