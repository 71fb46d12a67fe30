#pragma once

namespace qirvane {

class ProviderContainer;

// The settings, profile, notification preferences and danger-zone routes.
void registerSettingsScreens(ProviderContainer& container);

}  // namespace qirvane
