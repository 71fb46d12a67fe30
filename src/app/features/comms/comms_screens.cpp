/*
 * Gathers the registration of the shop's communication screens into one call, each registrar
 * receiving the same container, so that start-up code need not know the single screens.
 */
#include "features/comms/comms_screens.h"

#include "features/comms/broadcast_screen.h"
#include "features/comms/group_detail_screen.h"
#include "features/comms/offer_screens.h"
#include "features/comms/sections_manager_screen.h"
#include "features/comms/showcase_screens.h"
#include "features/comms/tags_manager_screen.h"

namespace qirvane {

void registerShopCommsScreens(ProviderContainer& container) {
  registerCommsScreen(container);
  registerGroupDetailScreen(container);
  registerTagsManagerScreen(container);
  registerSectionsManagerScreen(container);
  registerOfferScreens(container);
  registerShowcaseScreens(container);
}

}  // namespace qirvane
