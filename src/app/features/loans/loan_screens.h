#pragma once
namespace qirvane {
class ProviderContainer;
// Registers every loan screen in the boot's container.
void registerLoanScreens(ProviderContainer& container);
}  // namespace qirvane
