/*
 * Holds the id of the customer's active business and mirrors it to a device setting when a
 * database is present; without one, the same notifier works in memory only.
 */
#include "core/prefs/customer_business.h"

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

void ActiveCustomerBusinessNotifier::load() {
  if (db_) ValueNotifier::set(db_->getSetting(settingKey()));
}

void ActiveCustomerBusinessNotifier::set(const QString& businessId) {
  // The qualified call is needed: a plain set(businessId) would call this method again without
  // end.
  ValueNotifier::set(businessId);
  if (db_) db_->setSetting(settingKey(), businessId);
}

void ActiveCustomerBusinessNotifier::clear() {
  ValueNotifier::set(std::nullopt);
  if (db_) db_->deleteSetting(settingKey());
}

// Without an account database (before sign-in) there is nothing to remember.
const Provider<ActiveCustomerBusinessNotifier> activeCustomerBusinessIdProvider{
    QStringLiteral("activeCustomerBusinessIdProvider"), [](Ref& ref) {
      AppDb* db = nullptr;
      try {
        db = &ref.watch(dbProvider);
      } catch (...) {
      }
      auto notifier = std::make_shared<ActiveCustomerBusinessNotifier>(db);
      notifier->load();
      return notifier;
    }};

}  // namespace qirvane
