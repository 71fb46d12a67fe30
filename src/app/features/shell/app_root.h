#pragma once
#include <QWidget>

namespace qirvane {

class ProviderContainer;
class NavStack;

// Registers the screens this area builds with the router: the home shell of "/"
// and the block screen of "/access-blocked".
void registerShellScreens(ProviderContainer* container);

// The root of the app's window: the router's page stack over the provider container
// of the current boot (made here, and owned by the root, when none is given). It
// opens "/splash" once the splash screen is registered, "/" until then.
QWidget* createRootWidget(QWidget* parent, ProviderContainer* container = nullptr);

// The page stack of a root made by createRootWidget.
NavStack* rootStackOf(QWidget* root);

}  // namespace qirvane
