#pragma once
// Registers the conversation screens: complaints, disputes, chat, the inbox, the
// notification centre and the alerts.
namespace qirvane {

class ProviderContainer;

void registerConversationScreens(ProviderContainer& container);

}  // namespace qirvane
