#pragma once
#include <QWidget>

namespace qirvane {

class ProviderContainer;
class NavStack;
class LanguageNotifier;

// Registers the screens this area builds in the boot's container: the home shell
// of "/" and the block screen of "/access-blocked".
void registerShellScreens(ProviderContainer& container);

// The root of the app's window: the router's page stack over the provider container
// of the current boot (made here, and owned by the root, when none is given). It
// opens "/splash" once the splash screen is registered, "/" until then.
// The root owns the window's one language, stored in the host's preferences file:
// the shells and the common controls read their texts from it, and a change
// re-renders every screen at once.
QWidget* createRootWidget(QWidget* parent, ProviderContainer* container = nullptr);

// The page stack of a root made by createRootWidget.
NavStack* rootStackOf(QWidget* root);
// The language of a root made by createRootWidget.
LanguageNotifier* rootLanguageOf(QWidget* root);

}  // namespace qirvane
