#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/backend/backend_client.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// The backend client of the process. The boot installs it before the first
// container is made; tests install a fake. Installing another client forgets the
// last known user, and a sign-out announced by the installed client does too.
void setBackendClient(BackendClient* client);
BackendClient* backendClient();

// The last non-empty user id seen in the backend session; process-wide, so an
// account keeps its id while its session is missing (offline, or being restored).
// Cleared on sign-out and by forgetLastKnownUserId, which the boot calls on every
// account switch (closing one account before opening another).
std::optional<QString> lastKnownUserId();
void setLastKnownUserId(std::optional<QString> id);
void forgetLastKnownUserId();

// The session's user id when there is one (remembered as the last known id),
// otherwise the last known id.
std::optional<QString> currentUserId();
// The user a write is recorded under: currentUserId, or "offline" when nobody ever
// signed in here.
QString currentActorId();
// The creation time of the session's user; none without a session or a parsable time.
std::optional<QDateTime> currentUserCreatedAt();

// Facts about the running platform; on this build only `desktop` is true.
struct PlatformInfo {
  bool mobile = false;
  bool desktop = false;
  bool web = false;
  bool touchFirst = false;
  static PlatformInfo real() { return PlatformInfo{false, true, false, false}; }
  friend bool operator==(const PlatformInfo&, const PlatformInfo&) = default;
};

// The index of the phone shell's tab (0 to 4), shared by both shells.
class HomeTabNotifier : public ValueNotifier<int> {
 public:
  HomeTabNotifier() : ValueNotifier<int>(0) {}
};

// One-shot intents that one screen leaves for another, which acts on them and resets them.
class PendingPayNowNotifier : public ValueNotifier<bool> {};
class PendingKhataExportNotifier : public ValueNotifier<bool> {};
class PendingKhataDueNotifier : public ValueNotifier<std::optional<QString>> {};

// The screen the desktop shell shows inside itself instead of a tab: one of
// "/chat-inbox", "/logs", "/approvals", "/settings", or none for the selected tab.
class WideDestNotifier : public ValueNotifier<std::optional<QString>> {};

extern const Provider<PlatformInfo> platformProvider;
extern const Provider<HomeTabNotifier> homeTabProvider;
extern const Provider<PendingPayNowNotifier> pendingPayNowProvider;
extern const Provider<PendingKhataExportNotifier> pendingKhataExportProvider;
extern const Provider<PendingKhataDueNotifier> pendingKhataDueProvider;
extern const Provider<WideDestNotifier> wideDestProvider;
// The backend's auth state; every new listener gets the latest state first.
extern const StreamProvider<AuthState> authStateProvider;

}  // namespace qirvane
