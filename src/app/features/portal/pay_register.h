#pragma once
// Registers the customer's pay, payments, shop, complaint and chat screens.
namespace qirvane {

class ProviderContainer;

void registerPayformScreens(ProviderContainer& container);

}  // namespace qirvane
