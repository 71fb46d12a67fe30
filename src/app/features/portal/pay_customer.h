#pragma once
// Who the customer's pay, shop and complaint screens serve: the active customer
// business, its row and the customer's own party in it, and the value every opener
// of the pay form hands it.
#include <QMetaType>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"

namespace qirvane {

// The id of the shop the customer looks at. The customer-mode state feeds it; until
// something does it holds none, and the screens show their waiting state.
class PayCustomerBusinessNotifier : public ValueNotifier<std::optional<QString>> {};
extern const Provider<PayCustomerBusinessNotifier> payCustomerBusinessIdProvider;
// The active customer business's row (also when soft-deleted); none without an id.
extern const StreamProvider<std::optional<db::Business>> payCustomerBusinessProvider;
// The signed-in user's own live party in the active customer business; none without
// a user or an id.
extern const StreamProvider<std::optional<db::Party>> payCustomerPartyProvider;

// What an opener hands the pay form; the form changes none of it. An opener always
// sets the shop and the party; a value without them counts as no value.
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

// The business's currency, "PKR" while the row or its currency is missing.
QString payCurrencyOf(const std::optional<db::Business>& business);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::CustomerPayFormArgs)
