#include "features/tools/tools_screens.h"

#include "features/tools/investor_detail_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/tools/investors_screen.h"
#include "features/tools/tools_hub_screen.h"

namespace qirvane {

void registerToolsScreens(ProviderContainer& container) {
  registerToolsHubScreen(container);
  registerInvestorsScreen(container);
  registerInvestorFormScreen(container);
  registerInvestorDetailScreen(container);
}

}  // namespace qirvane
