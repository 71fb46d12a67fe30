#pragma once
namespace qirvane {

class ProviderContainer;

// The shop's announcement screens: broadcasts, groups and sections, offers, the
// showcase preview and the reported products.
void registerShopCommsScreens(ProviderContainer& container);

}  // namespace qirvane
