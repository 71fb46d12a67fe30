/*
 * Ties a screen's data watch to two providers: one function reports that the business or right
 * changed, the other decides whether the watch must be replaced.
 */
#include "features/common/account/business_follow.h"

#include "core/auth/permission_providers.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"

namespace qirvane {

void followBusinessAndRight(ProviderContainer& container, QObject* owner, const QString& perm,
                            std::function<void()> changed) {
  // The new values are ignored; the callback has to read the current state itself.
  container.listen(hasPermProvider(perm), owner, [changed](bool&) { changed(); });
  container.listen(activeBusinessIdProvider, owner, [changed](auto&) { changed(); });
}

bool retargetBusinessWatch(ProviderContainer& container, bool allowed, std::optional<QString>& watched, bool watching) {
  const std::optional<QString> biz = allowed ? container.read(activeBusinessIdProvider).value() : std::nullopt;
  // With A watched and running, A again gives false, B gives true. Losing the right gives none and
  // true, so the caller must then drop its watch.
  if (biz == watched && (watching || !biz)) return false;
  watched = biz;
  return true;
}

}  // namespace qirvane
