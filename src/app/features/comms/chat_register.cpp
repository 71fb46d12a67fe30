/*
 * Hands one container to the register functions of the conversation screens, one after the other,
 * and keeps no state of its own. registerChatScreen, for one, ties the name ChatScreen to a
 * factory that builds the page, so a further screen of this kind needs its call added here.
 */
#include "features/comms/chat_register.h"

#include "features/common/comms/chat_providers.h"
#include "features/comms/chat_screen.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/comms/complaint_list_screen.h"
#include "features/comms/complaint_new_screen.h"
#include "features/comms/dispute_screen.h"
#include "features/comms/inbox_screen.h"
#include "features/comms/notification_center.h"

namespace qirvane {

void registerConversationScreens(ProviderContainer& container) {
  // The badge counts and the hidden portal parts live with these screens.
  (void)unreadMessagesProvider;
  (void)unreadTeamMessagesProvider;
  (void)hiddenVisibilityKeysProvider;
  registerComplaintsScreen(container);
  registerComplaintDetailScreen(container);
  registerComplaintNewScreen(container);
  registerDisputesScreen(container);
  registerChatScreen(container);
  registerChatInboxScreen(container);
  registerNotificationScreens(container);
}

}  // namespace qirvane
