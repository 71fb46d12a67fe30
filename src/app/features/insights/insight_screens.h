#pragma once

namespace qirvane {

class ProviderContainer;

// Registers the insight screens: the hub, profit, worth, their customize screens.
void registerInsightScreens(ProviderContainer& container);

}  // namespace qirvane
