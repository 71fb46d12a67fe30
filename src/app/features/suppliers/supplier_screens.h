#pragma once
// The supplier screens: the list, a supplier's page.
namespace qirvane {
class ProviderContainer;
void registerSupplierScreens(ProviderContainer& container);
}  // namespace qirvane
