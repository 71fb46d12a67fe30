/*
 * Gathers the registration of the business tools into one call, so the app's start code needs to
 * know a single function.
 */
#include "features/tools/tools_screens.h"

#include "core/repos/app_config_repo.h"
#include "core/zakat/ramadan.h"
#include "features/tools/investor_detail_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/tools/investor_money_screen.h"
#include "features/tools/investor_profit_screen.h"
#include "features/tools/investors_screen.h"
#include "features/tools/tools_hub_screen.h"
#include "features/tools/zakat_screen.h"
#include "features/tools/profit_split_screens.h"
#include "core/l10n/strings.h"

namespace qirvane {

// The Ramadan handler is a single static hook on AppConfigRepo, set here next to the screens that
// use its dates. A new tool screen needs its own call in the list below, or its route finds no
// factory.
void registerToolsScreens(ProviderContainer& container) {
  // A configuration refresh hands the zakat tool its Ramadan dates.
  AppConfigRepo::setRamadanOverrideHandler([](const Payload::Json& value) { setRamadanOverride(value); });
  registerToolsHubScreen(container);
  registerInvestorsScreen(container);
  registerInvestorFormScreen(container);
  registerInvestorDetailScreen(container);
  registerInvestorMoneyScreen(container);
  registerInvestorProfitScreen(container);
  registerZakatScreen(container);
  registerProfitSplitScreens(container);
}

}  // namespace qirvane
