#pragma once
// The frame of a screen that watches one business's rows: it follows the active
// business and the right that lets the user see them, and rebuilds its watch only
// when the business it should watch changes.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qirvane {

class ProviderContainer;

// Calls `changed` whenever the active business or the right `perm` changes.
void followBusinessAndRight(ProviderContainer& container, QObject* owner, const QString& perm,
                            std::function<void()> changed);

// Records in `watched` the business a screen should watch (the active one when
// `allowed`, none otherwise) and says whether its watch must be rebuilt: the
// business changed, or it has one and no watch runs (`watching` false).
bool retargetBusinessWatch(ProviderContainer& container, bool allowed, std::optional<QString>& watched, bool watching);

}  // namespace qirvane
