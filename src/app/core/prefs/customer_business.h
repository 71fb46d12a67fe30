#pragma once
// The shop a customer's portal looks at, remembered on the device: read by the portal,
// forgotten by a sign-out and by the wipe of a former user's data.
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

// The active customer business (device setting "active_customer_business_id").
class ActiveCustomerBusinessNotifier : public ValueNotifier<std::optional<QString>> {
 public:
  static QString settingKey() { return QStringLiteral("active_customer_business_id"); }
  explicit ActiveCustomerBusinessNotifier(AppDb* db) : db_(db) {}
  // Reads the stored id (or none) into the state.
  void load();
  // The state changes first, then the setting is written; a failed write throws and
  // the state keeps the new id for this run.
  void set(const QString& businessId);
  void clear();

 private:
  AppDb* db_;
};

extern const Provider<ActiveCustomerBusinessNotifier> activeCustomerBusinessIdProvider;

}  // namespace qirvane
