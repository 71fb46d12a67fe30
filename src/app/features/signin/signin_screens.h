#pragma once
// Registers the sign-in screens (login, reset, recovery, sign-up, two-factor, QR
// sign-in) in the boot's container.

namespace qirvane {

class ProviderContainer;

void registerSigninScreens(ProviderContainer& container);

}  // namespace qirvane
