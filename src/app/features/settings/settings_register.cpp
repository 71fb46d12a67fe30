/*
 * Gathers the registration of the settings-area screens into one call, passing the same container
 * to each screen's own register function in turn.
 */
#include "features/settings/settings_register.h"

#include "features/settings/danger_zone_screen.h"
#include "features/settings/notification_prefs_screen.h"
#include "features/settings/profile_screen.h"
#include "features/settings/settings_screen.h"

namespace qirvane {

void registerSettingsScreens(ProviderContainer& container) {
  registerSettingsScreen(container);
  registerPersonalProfileScreen(container);
  registerNotificationPrefsScreen(container);
  registerDangerZoneScreen(container);
}

}  // namespace qirvane
