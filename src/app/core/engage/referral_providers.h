#pragma once
// The referral programme's switch, service and status in the provider container.
// The switch is off on this desktop build; tests turn it on by overriding it.
#include <memory>
#include <optional>

#include "core/engage/referral_service.h"
#include "core/providers/provider_container.h"

namespace qirvane {

class Strings;

extern const Provider<bool> referralEnabledProvider;
extern const Provider<ReferralService> referralServiceProvider;
// The present user may open the referral page: the switch is on and the app is in shop mode.
extern const Provider<bool> referralDoorAllowedProvider;
using ReferralStatusPtr = std::shared_ptr<const std::optional<ReferralStatus>>;
// The live status (none when off, signed out or unanswered); invalidate to refresh.
extern const Provider<AsyncCell<ReferralStatusPtr>> referralStatusProvider;

QString referralDoorTitle(const Strings& s);
QString referralDoorSubtitle(const Strings& s);

}  // namespace qirvane
