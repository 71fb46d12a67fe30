#pragma once
#include <QString>
#include <QWidget>

#include "core/providers/provider_container.h"

namespace qirvane {

// The party screens: the form, the customers tab, the guarantors page and the
// customer detail screen.
void registerPartyScreens(ProviderContainer& container);

}  // namespace qirvane
