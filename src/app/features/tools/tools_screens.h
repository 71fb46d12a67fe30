#pragma once

namespace qirvane {

class ProviderContainer;

// Registers the business tools' screens (hub, investors, profit splits, zakat).
void registerToolsScreens(ProviderContainer& container);

}  // namespace qirvane
