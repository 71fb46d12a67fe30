#pragma once
// What the More hub takes from areas it does not own: the learning card and the
// referral door. Each unset callback hides its entry.
#include <QString>

#include <functional>

#include "core/providers/provider_container.h"

namespace qirvane {

class Strings;

struct MoreHubHooks {
  std::function<bool(ProviderContainer&)> learnEnabled;       // the learning card is offered
  std::function<bool(ProviderContainer&)> learnHasUnseen;     // a video not opened yet: "NEW"
  std::function<bool(ProviderContainer&)> referralAllowed;    // the referral door is offered
  std::function<QString(const Strings&)> referralTitle;
  std::function<QString(const Strings&)> referralSubtitle;
  // Calls `changed` (while `context` lives) whenever what the three checks above read changes.
  std::function<void(ProviderContainer&, QObject* context, std::function<void()> changed)> watch;
};
extern const Provider<MoreHubHooks> moreHubHooksProvider;

}  // namespace qirvane
