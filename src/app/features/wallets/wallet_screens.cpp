/*
 * Registers the screens of the wallets area in one call, passing the same container to each
 * screen's own register function; a new screen of this area needs its call added here.
 */
#include "features/wallets/wallet_screens.h"

#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_form_screen.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/wallets/wallet_transfer_screen.h"
#include "features/wallets/wallet_tx_detail_screen.h"
#include "features/wallets/wallets_screen.h"

namespace qirvane {

void registerWalletScreens(ProviderContainer& container) {
  registerWalletFormScreen(container);
  registerWalletsScreen(container);
  registerWalletDetailScreen(container);
  registerWalletMoveScreen(container);
  registerWalletTransferScreen(container);
  registerWalletTxDetailScreen(container);
}

}  // namespace qirvane
