/*
 * Remembers the page, boot and active shop at opening, and reads the shop afresh whenever stands()
 * is asked.
 */
#include "features/common/kit/picker_basis.h"

#include <exception>

#include "core/prefs/account_notifiers.h"

namespace qirvane {

std::optional<QString> activeShopOf(ProviderContainer& boot) {
  try {
    const std::optional<QString> id = boot.read(activeBusinessIdProvider).value();
    // An empty id counts as no shop.
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
  } catch (const std::exception&) {
    return std::nullopt;  // a boot without an account database has no shop
  }
}

PickerBasis::PickerBasis(QWidget* opener, ProviderContainer& boot)
    : opener_(opener), boot_(&boot), shop_(activeShopOf(boot)) {}

// The pointer checks come first, as the boot is dereferenced next. No shop then and none now also
// counts as the same.
bool PickerBasis::stands() const { return opener_ && boot_ && activeShopOf(*boot_) == shop_; }

}  // namespace qirvane
