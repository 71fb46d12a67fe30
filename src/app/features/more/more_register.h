#pragma once
namespace qirvane {

class ProviderContainer;

// The More tab and the screens it opens, and the hooks this area lends others.
void registerMoreScreens(ProviderContainer& container);

}  // namespace qirvane
