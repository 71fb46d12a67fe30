#pragma once
// The hook that rebuilds every service for the account now signed in (installed by
// the entry point). Screens ask for a reboot and stop: the reboot replaces them. The
// purge user's database files are deleted once the old database is closed.
#include <QString>

#include <functional>
#include <optional>

namespace qirvane {

using AppRebootHook = std::function<void(std::optional<QString> purgeUid)>;
void setAppRebootHook(AppRebootHook hook);
bool hasAppRebootHook();
// Asks for a reboot on a later turn of the event loop; nothing without a hook.
void requestAppReboot(std::optional<QString> purgeUid = std::nullopt);

// Set by a reboot, read and cleared once by the splash (a fresh boot resumes no place).
void setJustRebooted(bool value);
bool takeJustRebooted();

// The user for which the splash last asked for a reboot: process-wide, so that the
// splash after that reboot does not ask again for the same user.
std::optional<QString>& rebootAskedFor();

}  // namespace qirvane
