/*
 * Registers the three reminder screens with one container, handing it to each screen's own
 * register function in turn.
 */
#include "features/reminders/reminder_screens.h"

#include "features/reminders/reminder_detail_screen.h"
#include "features/reminders/reminder_form_screen.h"
#include "features/reminders/reminders_screen.h"

namespace qirvane {

void registerReminderScreens(ProviderContainer& container) {
  registerRemindersScreen(container);
  registerReminderDetailScreen(container);
  registerReminderFormScreen(container);
}

}  // namespace qirvane
