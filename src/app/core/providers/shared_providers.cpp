/*
 * Holds the process-wide backend client and last known user id, and defines the providers shared
 * across the program. The id functions ask the client's session first and fall back to the
 * remembered id, which a sign-out or a change of client clears. The providers are file-scope
 * objects whose addresses serve as their keys, while their values are made separately in each
 * container on first read.
 */
#include "core/providers/shared_providers.h"

#include <QPointer>

#include "core/util/time_util.h"

namespace qirvane {

namespace {
// A QPointer, so backendClient returns null once the client is destroyed.
QPointer<BackendClient>& clientSlot() {
  static QPointer<BackendClient> client;
  return client;
}
std::optional<QString>& lastKnownSlot() {
  static std::optional<QString> id;
  return id;
}
// Kept so that installing another client can disconnect the old one, whose later sign-out would
// otherwise clear the new client's user.
QMetaObject::Connection& signOutWatch() {
  static QMetaObject::Connection connection;
  return connection;
}
}  // namespace

void setBackendClient(BackendClient* client) {
  // Installing the same client again must not forget the current user.
  if (clientSlot().data() == client) return;
  QObject::disconnect(signOutWatch());
  // Another client is another set of sessions: nobody from the old one stays current.
  forgetLastKnownUserId();
  clientSlot() = client;
  if (!client) return;
  // A sign-out ends the user: nothing may be written for them afterwards. A session
  // that only went missing (offline, expired) keeps the id.
  signOutWatch() = QObject::connect(client, &BackendClient::authStateChanged, client, [](const AuthState& state) {
    if (state.event == AuthEvent::signedOut) forgetLastKnownUserId();
  });
}
BackendClient* backendClient() { return clientSlot().data(); }

std::optional<QString> lastKnownUserId() { return lastKnownSlot(); }
void setLastKnownUserId(std::optional<QString> id) { lastKnownSlot() = std::move(id); }
void forgetLastKnownUserId() { lastKnownSlot().reset(); }

QString currentActorId() { return currentUserId().value_or(QStringLiteral("offline")); }

// Reading also remembers: with a session for "u1" this stores and returns "u1", and still returns
// it when the session goes missing. After a sign-out clears it and no session remains, the result
// is empty and currentActorId gives "offline".
std::optional<QString> currentUserId() {
  if (BackendClient* c = backendClient()) {
    auto session = c->currentSession();
    // A session with an empty id counts as none and does not overwrite the remembered one.
    if (session && !session->user.id.isEmpty()) {
      lastKnownSlot() = session->user.id;
      return session->user.id;
    }
  }
  return lastKnownSlot();
}

std::optional<QDateTime> currentUserCreatedAt() {
  BackendClient* c = backendClient();
  if (!c) return std::nullopt;
  auto session = c->currentSession();
  if (!session || session->user.createdAt.isEmpty()) return std::nullopt;
  return parseIsoLenient(session->user.createdAt);
}

const Provider<PlatformInfo> platformProvider{
    QStringLiteral("platformProvider"), [](Ref&) { return std::make_shared<PlatformInfo>(PlatformInfo::real()); }};

// Not auto-disposed, so the selected tab survives when no screen listens to it; the same holds for
// the notifiers below.
const Provider<HomeTabNotifier> homeTabProvider{QStringLiteral("homeTabProvider"),
                                                [](Ref&) { return std::make_shared<HomeTabNotifier>(); }};

const Provider<PendingPayNowNotifier> pendingPayNowProvider{
    QStringLiteral("pendingPayNowProvider"), [](Ref&) { return std::make_shared<PendingPayNowNotifier>(); }};

const Provider<PendingKhataExportNotifier> pendingKhataExportProvider{
    QStringLiteral("pendingKhataExportProvider"), [](Ref&) { return std::make_shared<PendingKhataExportNotifier>(); }};

const Provider<PendingKhataDueNotifier> pendingKhataDueProvider{
    QStringLiteral("pendingKhataDueProvider"), [](Ref&) { return std::make_shared<PendingKhataDueNotifier>(); }};

const Provider<WideDestNotifier> wideDestProvider{QStringLiteral("wideDestProvider"),
                                                  [](Ref&) { return std::make_shared<WideDestNotifier>(); }};

const StreamProvider<AuthState> authStateProvider{QStringLiteral("authStateProvider"), [](Ref& ref) {
  auto cell = std::make_shared<AsyncCell<AuthState>>();
  // The source is subscribed to only now, when somebody reads the provider.
  if (BackendClient* c = backendClient()) {
    // A raw pointer keeps the callback from owning the cell. The subscription is tied to
    // ref.lifetime(), which the container destroys before it releases the cell.
    AsyncCell<AuthState>* raw = cell.get();
    c->listenAuthState(ref.lifetime(), [raw](const AuthState& s) { raw->setData(s); });
  } else {
    // The client is looked up once per build, and setBackendClient does not invalidate this
    // provider, so the error stays until a rebuild. The client therefore has to be installed
    // before the first read.
    cell->setError(QStringLiteral("no backend client"));
  }
  return cell;
}};

}  // namespace qirvane
