#include "features/more/more_register.h"

#include "core/nav/screen.h"
#include "features/more/more_screen.h"
#include "features/more/palette_overlay.h"
#include "features/shell/shell_support.h"

namespace qirvane {

void registerMoreScreens(ProviderContainer& container) {
  registerMoreScreen(container);
  // Ctrl+K and the sidebar's search field.
  shellActions().showCommandPalette = [](QWidget* from) {
    if (ProviderContainer* c = providerContainerOf(from)) showCommandPalette(from, *c);
  };
}

}  // namespace qirvane
