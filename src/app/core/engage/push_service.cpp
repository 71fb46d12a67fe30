/*
 * Tells the backend which device and user this process runs for, sends pushes through a backend
 * function, shows local notices and holds one tap until a router takes it. The static methods
 * share one process-wide PushState. registerDevice stores the device id and runs touchPresence,
 * which claims the device row first, then starts three side tasks and last awaits the presence
 * session. Without a device id and a signed-in user that path ends before any request. Exceptions
 * from backend calls are caught here, so callers go on as if the call had merely done nothing.
 */
#include "core/engage/push_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <chrono>

#include "core/backend/backend_client.h"
#include "core/platform/facades.h"
#include "core/providers/declared_doors.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "core/util/uuid.h"

namespace qirvane {

namespace {

using std::chrono::milliseconds;

// Lives as long as the process. resetForTest assigns a fresh value into the same object, so a
// reference taken earlier stays valid but may find its optionals empty.
struct PushState {
  std::optional<QString> deviceId;
  std::optional<std::pair<QString, QString>> description;
  bool deviceInfoSent = false;
  // Whole hours since the epoch at the last referral touch; empty lets the next touch go out.
  std::optional<qint64> referralHour;
  struct Session {
    QString id, userId;
    QDateTime lastTouch;
  };
  // The presence row being extended, kept with its user so that an account switch opens a new row.
  std::optional<Session> session;
  PushService::TapRouter router;
  PushService::ForegroundHook foreground;
  std::function<void()> arrival;
  // One slot: holding a second tap replaces the first.
  std::optional<QJsonObject> pendingTap;
  BackendClient* backend = nullptr;
  bool backendSet = false;
  PluginRegistry* plugins = nullptr;
};

// Built on the first call, so its use does not depend on the order in which source files
// initialise their globals.
PushState& pushState() {
  static PushState s;
  return s;
}

// The hooks the app root installs at every boot.
const DoorDeclaration pushArrivalDoor{QStringLiteral("PushService::setArrivalHook"),
                                      [](ProviderContainer&) { return bool(pushState().arrival); }};
const DoorDeclaration pushForegroundDoor{QStringLiteral("PushService::setForegroundHook"),
                                         [](ProviderContainer&) { return bool(pushState().foreground); }};
const DoorDeclaration pushTapRouterDoor{QStringLiteral("PushService::wireTapRouting"),
                                        [](ProviderContainer&) { return bool(pushState().router); }};

// Asked again by each operation instead of being kept, since the client can change with the
// account. The result can be null and callers check it.
BackendClient* pushClient() { return pushState().backendSet ? pushState().backend : backendClient(); }

void pushSkipped(const char* what, const std::exception& e) {
  logLine("[push] ", QString::fromLatin1(what) + QString::fromUtf8(e.what()));
}

// A session with an empty user id counts as signed out, so no row is written with a blank
// "user_id".
std::optional<QString> pushSignedInUser() {
  BackendClient* c = pushClient();
  if (!c) return std::nullopt;
  const std::optional<BackendSession> s = c->currentSession();
  if (!s || s->user.id.isEmpty()) return std::nullopt;
  return s->user.id;
}

// Goes through compact JSON text, so nested objects and arrays in the data keep their shape.
Payload pushPayloadOf(const QJsonObject& o) { return Payload::parse(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Converting to UTC first makes the text end in "Z" whatever the local zone: 12:00 at +02:00 is
// sent as 10:00Z.
QString pushIsoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Computed on the first call, then reused. The reference points into PushState, so code that needs
// the pair across an await takes a copy.
const std::pair<QString, QString>& pushThisDevice() {
  PushState& s = pushState();
  if (!s.description) s.description = PushService::describeDevice(QSysInfo::productVersion(), QCoreApplication::applicationVersion());
  return *s.description;
}

}  // namespace

std::pair<QString, QString> PushService::describeDevice(const QString& osVersion, const QString& appVersion) {
  const QString os = osVersion.left(40);
  const QString model = os.isEmpty() ? QStringLiteral("macOS") : QStringLiteral("macOS · ") + os;
  const QStringList parts = appVersion.split(QLatin1Char('.'));
  // "1.4.2.17": version 1.4.2 and build 17; a version without a build keeps "0".
  const QString version = parts.size() > 3 ? parts.mid(0, 3).join(QLatin1Char('.')) : appVersion;
  // Everything after the third part is the build: "1.4.2.17.3" gives "17.3".
  const QString build = parts.size() > 3 ? parts.mid(3).join(QLatin1Char('.')) : QStringLiteral("0");
  return {model, version + QLatin1Char('+') + build};
}

QCoro::Task<> PushService::init() { co_return; }

// The id is stored before the touch because touchPresence reads it from the state. It stays there
// when nobody is signed in, so a later touchPresence can use it.
QCoro::Task<> PushService::registerDevice(QString deviceId) {
  pushState().deviceId = deviceId;
  auto touching = touchPresence();
  co_await touching;
}

// The side tasks start only when claimDevice returns without throwing. A failing claim skips all
// three, but the presence session is still touched afterwards.
QCoro::Task<> PushService::touchPresence() {
  const std::optional<QString> device = pushState().deviceId;
  const std::optional<QString> user = pushSignedInUser();
  // Both ids are copies taken before the first await, so the claim and the session work for the
  // same user even if the account changes in between.
  if (!device || !user) co_return;
  try {
    auto claiming = claimDevice(*device, *user);
    co_await claiming;
    // Not awaited, so three slow requests do not hold up the session touch. Each task catches its
    // own request failures.
    spawn(stampDeviceInfo(*device), nullptr);
    spawn(touchDeviceLogin(*device), nullptr);
    spawn(touchReferralUsage(), nullptr);
  } catch (const std::exception& e) {
    pushSkipped("touchPresence skipped: ", e);
  }
  auto session = touchSession(*user);
  co_await session;
}

// Tries the "claim_device" call first and writes the row directly when that throws. Only a failure
// of the direct write leaves this method.
QCoro::Task<> PushService::claimDevice(QString deviceId, QString userId) {
  // The client may go while the claim waits (a sign-out or an account switch).
  QPointer<BackendClient> c = pushClient();
  if (!c) co_return;
  try {
    auto claim = c->rpc(QStringLiteral("claim_device"),
                        Payload().set("p_id", deviceId).setNull("p_fcm_token").set("p_platform", QStringLiteral("web")),
                        CallOptions::limit(milliseconds(10000)));
    co_await claim;
    co_return;
  } catch (const std::exception& e) {
    pushSkipped("claim_device fell back: ", e);
  }
  // The fallback stands after the handler because C++ allows no co_await inside a catch block. The
  // QPointer turns null when the client is destroyed, so it has to be tested again after the wait.
  if (!c) co_return;
  // No push token on this desktop, so the row carries no "fcm_token".
  Payload row;
  // "deleted_at" is sent as an explicit null, so that a row marked deleted becomes live again when
  // the device is claimed.
  row.set("id", deviceId).set("user_id", userId).set("platform", QStringLiteral("web"))
      .set("last_seen_at", pushIsoUtc(Clock::current().now())).setNull("deleted_at");
  auto upsert = c->upsert(QStringLiteral("devices"), QList<Payload>{row}, UpsertOptions{}, CallOptions::limit(milliseconds(10000)));
  co_await upsert;  // a failure goes back to touchPresence, which logs it
}

QCoro::Task<> PushService::stampDeviceInfo(QString deviceId) {
  PushState& s = pushState();
  // No await lies between this test and setting the flag, so a second touch that starts while the
  // first upsert waits does not send the row again.
  if (s.deviceInfoSent) co_return;
  s.deviceInfoSent = true;  // tried once per process, failed or not
  BackendClient* c = pushClient();
  if (!c) co_return;
  try {
    const auto& [model, version] = pushThisDevice();
    Payload row;
    row.set("id", deviceId).set("model", model).set("app_version", version);
    auto upsert = c->upsert(QStringLiteral("devices"), QList<Payload>{row}, UpsertOptions{}, CallOptions::limit(milliseconds(10000)));
    co_await upsert;
  } catch (const std::exception& e) {
    pushSkipped("device info skipped: ", e);
  }
}

// Sends "macos" as the platform, while claimDevice and touchSession send "web". Changing one does
// not change the others.
QCoro::Task<> PushService::touchDeviceLogin(QString deviceId) {
  BackendClient* c = pushClient();
  if (!c) co_return;
  try {
    const std::pair<QString, QString> d = pushThisDevice();
    auto touch = c->rpc(QStringLiteral("touch_device_login"),
                        Payload().set("p_device_id", deviceId).set("p_platform", QStringLiteral("macos")).set("p_model", d.first)
                            .set("p_app_version", d.second),
                        CallOptions::limit(milliseconds(10000)));
    co_await touch;
  } catch (const std::exception& e) {
    pushSkipped("device login touch skipped: ", e);
  }
}

QCoro::Task<> PushService::touchReferralUsage() {
  PushState& s = pushState();
  // Integer division names the clock hour: 7,200,000 ms and 10,799,999 ms both give 2. Touches at
  // 10:59 and 11:01 UTC therefore both go out, while 11:01 and 11:50 share one.
  const qint64 hour = Clock::current().now().toMSecsSinceEpoch() / 3'600'000;
  if (s.referralHour == hour) co_return;
  // Set before the request, so a touch that overlaps with it in the same hour stops at the test
  // above.
  s.referralHour = hour;
  BackendClient* c = pushClient();
  if (!c) co_return;
  try {
    auto touch = c->rpc(QStringLiteral("touch_referral_usage"), Payload());
    co_await touch;
  } catch (const std::exception&) {
    pushState().referralHour.reset();  // the next presence touch tries again
  }
}

// Extends the current presence row while touches keep coming, otherwise opens a new one.
QCoro::Task<> PushService::touchSession(QString userId) {
  BackendClient* c = pushClient();
  if (!c) co_return;
  const QDateTime now = Clock::current().now().toUTC();
  PushState& s = pushState();
  try {
    // A touch 359 seconds after the last one extends the row, at 360 a new row begins. A clock put
    // back gives a negative span, which also extends.
    if (s.session && s.session->userId == userId && s.session->lastTouch.secsTo(now) < 360) {
      const QString id = s.session->id;
      Payload row;
      row.set("id", id).set("last_seen_at", pushIsoUtc(now));
      auto upsert = c->upsert(QStringLiteral("presence_sessions"), QList<Payload>{row});
      co_await upsert;
      // During the wait another run may have replaced or dropped the session, so the time is
      // stored only if the same id is still current.
      if (pushState().session && pushState().session->id == id) pushState().session->lastTouch = now;
      co_return;
    }
    Payload row;
    // The id is made here, so it is known even if the backend returns no row.
    row.set("id", uuidV7()).set("user_id", userId).set("platform", QStringLiteral("web")).set("started_at", pushIsoUtc(now))
        .set("last_seen_at", pushIsoUtc(now));
    UpsertOptions options;
    options.returnRows = true;
    auto insert = c->upsert(QStringLiteral("presence_sessions"), QList<Payload>{row}, options);
    const QList<Payload> back = co_await insert;
    // The returned id wins over the local one, because later touches must address the row the
    // backend really holds.
    const QString id = back.isEmpty() ? row.str(QStringLiteral("id")) : back.first().str(QStringLiteral("id"), row.str(QStringLiteral("id")));
    pushState().session = PushState::Session{id, userId, now};
  } catch (const std::exception& e) {
    pushSkipped("touchSession skipped: ", e);
    // Dropping the session makes the next touch open a new row instead of extending one whose last
    // write failed.
    pushState().session.reset();
  }
}

// Needs the session still in place, so it has to run before sign-out removes it. Its limit is 5
// seconds, half that of the other device calls, which bounds how long an awaiting caller is held.
QCoro::Task<> PushService::releaseDeviceLogin() {
  const std::optional<QString> device = pushState().deviceId;
  BackendClient* c = pushClient();
  if (!device || !c || !c->currentSession()) co_return;
  try {
    auto release = c->rpc(QStringLiteral("release_device_login"), Payload().set("p_device_id", *device),
                          CallOptions::limit(milliseconds(5000)));
    co_await release;
  } catch (const std::exception& e) {
    pushSkipped("device login release skipped: ", e);
  }
}

// Reads the device row and the login row independently and returns the later time in UTC: 10:00Z
// and 12:00Z give 12:00Z. An empty result can also mean that the reads failed, so it does not
// prove the device is unrevoked.
QCoro::Task<std::optional<QDateTime>> PushService::deviceRevokedAt() {
  const std::optional<QString> device = pushState().deviceId;
  const std::optional<QString> user = pushSignedInUser();
  // The client may go while the first read waits (a sign-out or an account switch).
  QPointer<BackendClient> c = pushClient();
  if (!device || !user || !c) co_return std::nullopt;
  std::optional<QDateTime> latest;
  // A missing row, an empty value or unreadable text changes nothing, so the second read cannot
  // erase a time found by the first.
  const auto take = [&latest](const QList<Payload>& rows) {
    if (rows.isEmpty()) return;
    const std::optional<QString> text = rows.first().optStr(QStringLiteral("revoked_at"));
    if (!text || text->isEmpty()) return;
    const QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!t.isValid()) return;
    if (!latest || t.toUTC() > *latest) latest = t.toUTC();
  };
  try {
    TableQuery q{QStringLiteral("devices"), QStringLiteral("revoked_at"),
                 {RowFilter::eq(QStringLiteral("id"), *device), RowFilter::eq(QStringLiteral("user_id"), *user)}};
    q.limit = 1;
    auto reading = c->select(q, CallOptions::limit(milliseconds(10000)));
    const QList<Payload> rows = co_await reading;
    take(rows);
  } catch (const std::exception& e) {
    pushSkipped("revoked check skipped: ", e);
  }
  // With the client gone, the first read's result is still returned.
  if (!c) co_return latest;
  try {
    TableQuery q{QStringLiteral("device_logins"), QStringLiteral("revoked_at"),
                 {RowFilter::eq(QStringLiteral("device_id"), *device), RowFilter::eq(QStringLiteral("user_id"), *user),
                  RowFilter::isNull(QStringLiteral("deleted_at"))}};
    q.limit = 1;
    auto reading = c->select(q, CallOptions::limit(milliseconds(10000)));
    const QList<Payload> rows = co_await reading;
    take(rows);
  } catch (const std::exception& e) {
    pushSkipped("login revoked check skipped: ", e);
  }
  co_return latest;
}

// Names the receiver in "to_user"; pushToOwnDevices calls the same function without that field and
// without "business_id".
QCoro::Task<> PushService::pushToUser(QString title, QString body, QJsonObject data, QString businessId, QString toUserId) {
  BackendClient* c = pushClient();
  if (!c) co_return;
  try {
    Payload req;
    req.set("title", title).set("body", body).set("data", pushPayloadOf(data)).set("to_user", toUserId).set("business_id", businessId);
    auto sending = c->invokeFunction(QStringLiteral("push-fcm"), QString(), req);
    co_await sending;
  } catch (const std::exception& e) {
    pushSkipped("pushToUser skipped: ", e);
  }
}

QCoro::Task<> PushService::pushToOwnDevices(QString body, QJsonObject data) {
  BackendClient* c = pushClient();
  if (!c) co_return;
  try {
    Payload req;
    req.set("title", QStringLiteral("Qirvane")).set("body", body).set("data", pushPayloadOf(data));
    auto sending = c->invokeFunction(QStringLiteral("push-fcm"), QString(), req);
    co_await sending;
  } catch (const std::exception& e) {
    pushSkipped("pushToOwnDevices skipped: ", e);
  }
}

// Push messaging is never started here, so there is no permission to ask for.
QCoro::Task<> PushService::requestPermissionSoon() { co_return; }

void PushService::wireTapRouting(TapRouter router) {
  pushState().router = std::move(router);
  // Serves a tap held before the router existed. A tap held later gets no timer from here and
  // waits for one of the flush methods.
  if (pushState().pendingTap) TimerSource::current().start(8000, QCoreApplication::instance(), [] { flushPendingTap(); });
}

// Without a router the tap stays held. It is taken out of the state before the router runs, so a
// router that flushes again does not get it twice, and one that holds a new tap does not lose it.
void PushService::flushPendingTap() {
  PushState& s = pushState();
  if (!s.pendingTap || !s.router) return;
  const QJsonObject data = *s.pendingTap;
  s.pendingTap.reset();
  s.router(data);
}

// May overlap with the timer of wireTapRouting: whichever fires first delivers the tap, the other
// finds none.
void PushService::flushPendingTapSoon() {
  if (pushState().pendingTap) TimerSource::current().start(600, QCoreApplication::instance(), [] { flushPendingTap(); });
}

QCoro::Task<> PushService::showJobNotification(int id, QString title, QString body) {
  QJsonObject data;
  data.insert(QStringLiteral("route"), QStringLiteral("/backup"));
  auto showing = showLocal(id, title, body, data);
  co_await showing;
}

// Nothing arrives on this desktop, so nothing is shown.
QCoro::Task<> PushService::showArrivedNotification(QString, QString, QString, QJsonObject) { co_return; }

// The data travels as JSON text in the notice's payload; for a job notice that is
// {"route":"/backup"}.
QCoro::Task<> PushService::showLocal(int id, QString title, QString body, QJsonObject data) {
  try {
    const QString payload = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    auto showing = LocalNotifications(pushState().plugins).show(id, title, body, payload);
    co_await showing;
  } catch (const std::exception& e) {
    pushSkipped("local notification skipped: ", e);
  }
}

void PushService::setForegroundHook(ForegroundHook hook) { pushState().foreground = std::move(hook); }
void PushService::setArrivalHook(std::function<void()> hook) { pushState().arrival = std::move(hook); }
// Null switches back to the shared client. The pointer is not owned, so whoever sets it must unset
// it before destroying the client.
void PushService::setBackend(BackendClient* backend) {
  pushState().backend = backend;
  pushState().backendSet = backend != nullptr;
}
void PushService::setPlugins(PluginRegistry* registry) { pushState().plugins = registry; }
void PushService::holdPendingTap(QJsonObject data) { pushState().pendingTap = std::move(data); }
bool PushService::hasPendingTap() { return pushState().pendingTap.has_value(); }
void PushService::resetForTest() { pushState() = PushState{}; }

}  // namespace qirvane
