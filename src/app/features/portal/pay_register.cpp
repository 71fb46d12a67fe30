/*
 * Binds screen names to factory functions, so the router can build these screens when their routes
 * are matched. Each factory gets the match, the shared container and a parent widget, and returns
 * a new screen constructed with that parent. Two of them also read the match: the payment form
 * looks there for prepared arguments, and the complaint detail takes an id from it.
 */
#include "features/portal/pay_register.h"

#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "features/portal/chat_tab.h"
#include "features/portal/customer_complaint_detail.h"
#include "features/portal/customer_complaint_screens.h"
#include "features/portal/pay_form_screen.h"
#include "features/portal/payments_screen.h"

namespace qirvane {

void registerPayformScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CustomerPayFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   QVariant extra = match.args.raw(QStringLiteral("extra"));
                   // The arguments may sit under either key; "x" is tried when "extra" gives no
                   // valid value.
                   if (!extra.isValid()) extra = match.args.raw(QStringLiteral("x"));
                   std::optional<CustomerPayFormArgs> args;
                   // A missing value, or one of another type, leaves args empty, and the form then
                   // falls back to the customer's own party in the active business.
                   if (extra.canConvert<CustomerPayFormArgs>()) args = extra.value<CustomerPayFormArgs>();
                   return new CustomerPayFormScreen(c, args, parent);
                 });
  registerScreen(container, QStringLiteral("PayScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new PayScreen(c, parent); });
  registerScreen(container, QStringLiteral("CustomerComplaintsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerComplaintsScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("CustomerComplaintNewScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerComplaintNewScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("CustomerComplaintDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerComplaintDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
  // The route shows the messages tab alone, always active.
  registerScreen(container, QStringLiteral("CustomerChatTab"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerChatTab(c, true, parent);
                 });
}

}  // namespace qirvane
