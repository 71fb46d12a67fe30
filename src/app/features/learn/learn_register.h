#pragma once
// Registers the learn, computer-setup, coming-soon and referral screens.
namespace qirvane {
class ProviderContainer;
void registerEngageScreens(ProviderContainer& container);
}  // namespace qirvane
