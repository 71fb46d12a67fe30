#pragma once
// The screens of the wallets area, registered in a boot's container.
namespace qirvane {

class ProviderContainer;

void registerWalletScreens(ProviderContainer& container);

}  // namespace qirvane
