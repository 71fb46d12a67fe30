/*
 * Keeps the reboot hook and the marks around a reboot in process-wide state, so they outlast the
 * services that a reboot replaces. A request is queued on the event loop, and the hook runs from
 * there.
 */
#include "core/account/app_reboot.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/providers/declared_doors.h"

namespace qirvane {

namespace {
AppRebootHook& hookSlot() {
  static AppRebootHook hook;
  return hook;
}
bool g_justRebooted = false;
}  // namespace

void setAppRebootHook(AppRebootHook hook) { hookSlot() = std::move(hook); }
bool hasAppRebootHook() { return bool(hookSlot()); }

namespace {
const DoorDeclaration appRebootDoor{QStringLiteral("setAppRebootHook"), [](ProviderContainer&) { return hasAppRebootHook(); }};
}  // namespace

void requestAppReboot(std::optional<QString> purgeUid) {
  if (!hookSlot()) return;
  // Never inside the caller's stack: the reboot destroys the screen that asked.
  QTimer::singleShot(0, QCoreApplication::instance(), [purgeUid] {
    // Looked up again, since the hook may have been cleared or replaced before this turn.
    if (hookSlot()) hookSlot()(purgeUid);
  });
}

void setJustRebooted(bool value) { g_justRebooted = value; }
bool takeJustRebooted() {
  const bool was = g_justRebooted;
  g_justRebooted = false;
  return was;
}

std::optional<QString>& rebootAskedFor() {
  static std::optional<QString> user;
  return user;
}

}  // namespace qirvane
