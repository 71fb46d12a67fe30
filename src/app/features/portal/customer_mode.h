#pragma once
// Customer mode: the shop the portal looks at (remembered on the device), the values
// every customer screen shares, the shell's tab set and the selected tab.
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

#include "core/prefs/customer_business.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;

// Which optional tabs the customer shell shows. Logical ids in display order: "home",
// "guarantees" (optional), "shop" (optional), "chat", "more".
struct CustomerTabs {
  bool showsGuarantees = false;
  bool showsShop = false;

  // The index of a logical id; a tab that is not shown (and any unknown id) maps to 0.
  int indexOf(const QString& logicalId) const;
  // The logical id at an index, or none past "more".
  std::optional<QString> logicalAt(int index) const;
  int more() const { return 2 + g() + s(); }
  int count() const { return more() + 1; }
  QStringList ids() const;
  friend bool operator==(const CustomerTabs&, const CustomerTabs&) = default;

 private:
  int g() const { return showsGuarantees ? 1 : 0; }
  int s() const { return showsShop ? 1 : 0; }
};

// "Guaranteeing" only with guarantees present and own khatas (absent counts as
// false); "Shop" unless the shop is known to have nothing to show.
CustomerTabs customerTabsFrom(std::optional<bool> guaranteesPresent, std::optional<bool> hasOwnKhatas,
                              std::optional<bool> shopHasContent);

class CustomerShellIndexNotifier;

// The value every opener of the customer pay form hands it; the form changes none of
// it. An opener always sets the shop and the party; a value without them counts as
// no value.
struct CustomerPayFormArgs {
  std::optional<db::Business> business;
  std::optional<db::Party> party;
  QString currency;
  std::optional<QString> khataId;
  std::optional<QString> khataLabel;
  std::optional<qint64> prefillPaisa;
  std::optional<QString> prefillLabel;
  std::optional<QString> notePrefill;
  qint64 overduePaisa = 0;
};

extern const StreamProvider<std::optional<db::Business>> activeCustomerBusinessProvider;
extern const StreamProvider<QList<db::Business>> customerBusinessesProvider;
extern const StreamProvider<std::optional<db::Party>> myPartyProvider;
extern const StreamProvider<std::optional<QString>> customerDisplayNameProvider;
extern const StreamProvider<bool> customerHasOwnKhatasProvider;
extern const StreamProvider<bool> customerGuaranteesPresentProvider;
extern const StreamProvider<bool> customerShopHasContentProvider;
extern const StreamProvider<qint64> customerUnreadMessagesProvider;
extern const StreamProvider<QSet<QString>> settledHiddenBusinessIdsProvider;
extern const Provider<CustomerTabs> customerTabsProvider;
extern const Provider<CustomerShellIndexNotifier> customerShellIndexProvider;

// The selected tab of the customer shell: a position among the tabs of the moment.
class CustomerShellIndexNotifier : public ValueNotifier<int> {
 public:
  explicit CustomerShellIndexNotifier(ProviderContainer* container) : ValueNotifier<int>(0), container_(container) {}
  // Selects the messages tab of the current tab set; answers its index.
  int goToMessages();

 private:
  ProviderContainer* container_;
};

// The active customer business's currency, "PKR" while its row or currency is unknown.
QString customerCurrency(ProviderContainer& container);

// Start-up: loads the stored choice (done when the provider is first read).
void loadActiveCustomerBusiness(ProviderContainer& container);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::CustomerPayFormArgs)
