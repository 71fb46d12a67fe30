#pragma once
#include <QString>
#include <QWidget>

#include "core/providers/provider_container.h"

namespace qirvane {

// The party screens: the form, the customers tab, the guarantors page and the
// customer detail screen.
void registerPartyScreens(ProviderContainer& container);
// Creates a customer's app login from anywhere outside the customer screens (the
// home's attention list): the first phone, then the customer screens' login flow.
void startPartyLoginFromHome(QWidget* from, const QString& partyId);

}  // namespace qirvane
