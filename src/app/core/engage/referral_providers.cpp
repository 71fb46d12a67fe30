/*
 * Puts the referral switch, service and status into the provider container. The service takes its
 * database and switch from other providers, and the status is loaded through the service in the
 * current language, so overriding the switch reaches the service, the door and the status.
 */
#include "core/engage/referral_providers.h"

#include "core/account/app_mode.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/async_provider.h"
#include "core/providers/shared_providers.h"

namespace qirvane {

namespace {
// The returned pointer is not null; an empty optional inside it means there is no status. The
// language is taken by value because the coroutine needs it beyond the caller's expression.
QCoro::Task<ReferralStatusPtr> loadReferralStatus(ReferralService* service, QString lang) {
  std::optional<ReferralStatus> s = co_await service->status(lang);
  co_return std::make_shared<const std::optional<ReferralStatus>>(std::move(s));
}
}  // namespace

// The programme runs on one mobile platform only; this build keeps it off.
const Provider<bool> referralEnabledProvider{QStringLiteral("referralEnabledProvider"),
                                             [](Ref&) { return std::make_shared<bool>(false); }};

const Provider<ReferralService> referralServiceProvider{QStringLiteral("referralServiceProvider"), [](Ref& ref) {
  return std::make_shared<ReferralService>(ref.watch(dbProvider), backendClient(), ref.watch(referralEnabledProvider));
}};

// With the switch off the answer is false before the app mode is even watched.
const Provider<bool> referralDoorAllowedProvider{QStringLiteral("referralDoorAllowedProvider"), [](Ref& ref) {
  if (!ref.watch(referralEnabledProvider)) return std::make_shared<bool>(false);
  return std::make_shared<bool>(ref.watch(appModeProvider).value() == appmode::kShopkeeper);
}};

const Provider<AsyncCell<ReferralStatusPtr>> referralStatusProvider{
    QStringLiteral("referralStatusProvider"),
    [](Ref& ref) {
      // Watching both the service and the language ties the status to each of them.
      ReferralService& service = ref.watch(referralServiceProvider);
      const QString lang = appLanguageName(ref.watch(languageProvider).value());
      return futureCell(ref, loadReferralStatus(&service, lang));
    },
    true};

QString referralDoorTitle(const Strings& s) { return keyedText(s, "refDoorTitleShop", "Invite shopkeepers & earn"); }
QString referralDoorSubtitle(const Strings& s) {
  return keyedText(s, "refDoorSubFriend", "Know a shopkeeper? Invite them to Qirvane");
}

}  // namespace qirvane
