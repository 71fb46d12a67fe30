/*
 * Gathers the screen factories of this feature behind one call, so that a caller needs to know
 * none of the screen classes.
 */
#include "features/learn/learn_register.h"

#include "core/nav/app_router.h"
#include "features/learn/coming_soon_screen.h"
#include "features/learn/computer_setup_screen.h"
#include "features/learn/learn_screens.h"
#include "features/learn/referral_screen.h"

namespace qirvane {

void registerEngageScreens(ProviderContainer& container) {
  registerLearnScreens(container);
  // The name is the key given to registerScreen. The widget is built only when the factory runs,
  // under the parent handed to it; these three screens ignore the route match.
  registerScreen(container, QStringLiteral("ComputerSetupScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ComputerSetupScreen(c, parent); });
  registerScreen(container, QStringLiteral("ComingSoonScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ComingSoonScreen(c, parent); });
  registerScreen(container, QStringLiteral("ReferralScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ReferralScreen(c, parent); });
}

}  // namespace qirvane
