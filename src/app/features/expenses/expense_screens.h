#pragma once

namespace qirvane {

class ProviderContainer;

// Registers the expense book's screens with the router.
void registerExpenseScreens(ProviderContainer& container);

}  // namespace qirvane
