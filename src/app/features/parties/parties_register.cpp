/*
 * Connects the party screens to the app at start-up: it binds the seams that other features call
 * through, then registers a builder for each routed screen and one for the customers home tab. The
 * builders run later, when a route or tab is opened, and receive their container then.
 */
#include "features/parties/parties_register.h"

#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/customers_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/common/people/party_support.h"
#include "features/common/home/home_calls.h"
#include "features/common/people/customer_login.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/nav/screen.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"

namespace qirvane {

void registerPartyScreens(ProviderContainer& container) {
  bindCustomerLoginSeam(container);
  bindCustomerTransferSeam(container);
  bindPartyImageSeam(container);
  registerPartyFormScreens(container);
  registerScreen(container, QStringLiteral("GuarantorsScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // Without an account database a plain title page stands in, because the real
                   // screen reads the business and rights as soon as it is constructed.
                   if (!hasAccountDb(c)) return makeTitlePage(match.screenId(), match.screenId(), parent);
                   return new GuarantorsScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("CustomerDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   if (!hasAccountDb(c)) return makeTitlePage(match.screenId(), match.screenId(), parent);
                   std::optional<QString> focus;
                   // The focus is used only when it names the customer being opened; one meant for
                   // another id is dropped.
                   if (const std::optional<FocusTarget> f = match.args.focus(); f && f->id == match.args.str(QStringLiteral("id")))
                     focus = f->kind;
                   return new CustomerDetailScreen(c, match.args.str(QStringLiteral("id")), focus,
                                                   match.args.optStr(QStringLiteral("open")), parent);
                 });
  // No database check is needed here: CustomersScreen catches the failed read itself and shows its
  // waiting ring.
  registerHomeTab(container, 1, [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new CustomersScreen(c, parent); });
}

}  // namespace qirvane
