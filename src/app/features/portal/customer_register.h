#pragma once

namespace qirvane {

class ProviderContainer;

// The customer portal's screens: the shell, the ledger, the guarantees.
void registerCustomerScreens(ProviderContainer& container);

}  // namespace qirvane
