#include "features/more/more_register.h"

#include "features/more/more_screen.h"

namespace qirvane {

void registerMoreScreens(ProviderContainer& container) { registerMoreScreen(container); }

}  // namespace qirvane
