#pragma once
// The stock screens: goods that came in without a bill, the stock history and the
// products that need attention.
namespace qirvane {
class ProviderContainer;
void registerStockScreens(ProviderContainer& container);
}  // namespace qirvane
