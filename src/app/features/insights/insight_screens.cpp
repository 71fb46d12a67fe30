/*
 * Hands one container to five register functions in turn, so one call makes the hub, profit,
 * customize, worth and top products screens known; another insight screen would be added to this
 * list.
 */
#include "features/insights/insight_screens.h"

#include "features/insights/insight_customize_screens.h"
#include "features/insights/insights_hub_screen.h"
#include "features/insights/profit_insight_screen.h"
#include "features/insights/top_products_screen.h"
#include "features/insights/worth_insight_screen.h"
#include "features/common/home/home_charts.h"

namespace qirvane {

void registerInsightScreens(ProviderContainer& container) {
  registerInsightsHubScreen(container);
  registerProfitInsightScreen(container);
  registerInsightCustomizeScreens(container);
  registerWorthInsightScreen(container);
  registerTopProductsScreen(container);
}

}  // namespace qirvane
