#pragma once
// What a picker's answer is taken on: the page that opened it, its boot and the shop
// active then. The answer counts only while all three still stand: a boot closed while
// the picker was open (a sign-out) is never read again, and a row of the shop left
// behind is never handed to a screen of the next one.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class PickerBasis {
 public:
  PickerBasis(QWidget* opener, ProviderContainer& boot);
  // The page, the boot and the shop are all still those the picker was opened on.
  bool stands() const;
  // The boot, or none once it closed.
  ProviderContainer* boot() const { return boot_.data(); }

 private:
  QPointer<QWidget> opener_;
  QPointer<ProviderContainer> boot_;
  std::optional<QString> shop_;
};

// The boot's active shop; none when no shop is active or the boot has no account database.
std::optional<QString> activeShopOf(ProviderContainer& boot);

}  // namespace qirvane
