#pragma once
// The stock screens: goods that came in without a bill and the stock history.
namespace qirvane {
class ProviderContainer;
void registerStockScreens(ProviderContainer& container);
}  // namespace qirvane
