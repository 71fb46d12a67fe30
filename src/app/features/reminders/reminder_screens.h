#pragma once
namespace qirvane {

class ProviderContainer;

// Registers the reminder screens: the list, the detail page.
void registerReminderScreens(ProviderContainer& container);

}  // namespace qirvane
