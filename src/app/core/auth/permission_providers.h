#pragma once
// The signed-in user's membership of the active business and the checks read from it,
// rebuilt whenever the app mode, the sign-in, the active business or the row changes.
#include <QSet>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/business_members.h"

namespace qirvane {

extern const StreamProvider<std::optional<db::BusinessMember>> myMembershipProvider;
extern const Family<bool, QString> hasPermProvider;
extern const Provider<QString> customerScopeProvider;
extern const Provider<std::optional<QString>> assignedFilterUserIdProvider;
extern const Family<bool, QString> permKeyPresentProvider;
extern const Provider<std::optional<QSet<QString>>> allowedWalletIdsProvider;
extern const Provider<bool> canSeeAlertsProvider;
extern const Provider<bool> employeeDeactivatedProvider;
// Everything the checks above read, as one text: it changes exactly when a right,
// the scope of customers or wallets, or the member's standing may read otherwise.
extern const Provider<QString> accessKeyProvider;

}  // namespace qirvane
