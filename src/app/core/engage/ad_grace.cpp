/*
 * Decides whether the signed-in user is still in the ad-free first week, and remembers the last
 * notification tap. One process-wide state holds the start together with the user it belongs to,
 * and a start counts only while that user is signed in. The provider triggers a lookup when no
 * start is known; changes and due retries raise a revision counter, which makes the provider
 * evaluate again. Two further providers mirror remote switches.
 */
#include "core/engage/ad_grace.h"

#include <QObject>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

namespace {

// start and owner are set and cleared together; loginUser and loginAt likewise. retry is 0 when no
// timer is pending.
struct AdGraceState {
  std::optional<QDateTime> start;
  std::optional<QString> owner;
  bool busy = false;
  std::optional<qint64> lastAttemptMs;
  std::optional<QString> loginUser;
  std::optional<QDateTime> loginAt;
  TimerId retry = 0;
  std::optional<QDateTime> lastTap;
};

AdGraceState& adGraceState() {
  static AdGraceState s;
  return s;
}

QObject& adGraceTimerContext() {
  static QObject context;
  return context;
}

// The number itself means nothing; adding one gives the notifier a value that differs from the
// last.
void adGraceBump() {
  ValueNotifier<int>& r = AdGrace::revision();
  r.set(r.value() + 1);
}

// Looks again in 10 s: the provider asks again with its own database.
void adGraceRetry() {
  AdGraceState& s = adGraceState();
  // One pending timer is enough; a second would overwrite the id that reset needs for cancelling.
  if (s.retry) return;
  s.retry = TimerSource::current().start(AdGrace::kRetryMs, &adGraceTimerContext(), [] {
    AdGraceState& st = adGraceState();
    st.retry = 0;
    // Clears the pause, so that the lookup set off by the bump is not turned away for coming too
    // soon.
    st.lastAttemptMs.reset();
    adGraceBump();
  });
}

}  // namespace

bool inAdGrace(const std::optional<QDateTime>& start, const QDateTime& now) {
  // The end is exclusive: a start on 1 March at 10:00 gives grace until 8 March at 10:00, when
  // this turns false.
  return !start || now < start->addSecs(kAdGraceSeconds);
}

ValueNotifier<int>& AdGrace::revision() {
  static ValueNotifier<int> r(0);
  return r;
}

bool AdGrace::known() {
  const AdGraceState& s = adGraceState();
  // The check that an owner exists matters, since two empty optionals compare equal.
  return s.start && s.owner && s.owner == currentUserId();
}

// Answers the start whoever owns it, so ask known() first.
std::optional<QDateTime> AdGrace::start() { return adGraceState().start; }

void AdGrace::noteLogin(const QString& userId) {
  AdGraceState& s = adGraceState();
  s.loginUser = userId;
  s.loginAt = Clock::current().now();
}

void AdGrace::reset(const std::optional<QString>& userId) {
  AdGraceState& s = adGraceState();
  s.start.reset();
  s.owner.reset();
  // Keeps the note when the change is to the user who just signed in, as ensure may still need it
  // to date a new account. Signing out, with no userId, drops it.
  if (!userId || s.loginUser != userId) {
    s.loginUser.reset();
    s.loginAt.reset();
  }
  // Without this the next user's first lookup could be held up by the previous user's pause.
  s.lastAttemptMs.reset();
  if (s.retry) TimerSource::current().cancel(s.retry);
  s.retry = 0;
  adGraceBump();
}

void AdGrace::ensure(AppDb& db) {
  AdGraceState& s = adGraceState();
  const std::optional<QString> user = currentUserId();
  if (!user || user->isEmpty() || s.busy) return;
  if (s.start && s.owner == user) return;
  const qint64 nowMs = Clock::current().nowMs();
  if (s.lastAttemptMs && nowMs - *s.lastAttemptMs < kRetryMs) return;
  s.busy = true;
  s.lastAttemptMs = nowMs;
  try {
    UserPrefs prefs(db);
    const QString key = QString::fromLatin1(kAdGraceStartPref);
    if (const std::optional<QString> stored = prefs.get(key)) {
      // Text that does not parse counts as no stored start and falls through to choosing one.
      if (const std::optional<QDateTime> at = parseIsoLenient(*stored); at && at->isValid()) {
        s.start = at->toLocalTime();
        s.owner = user;
        s.busy = false;
        adGraceBump();
        return;
      }
    }
    // Without a cursor for the table, finding no preference does not prove that the user has none,
    // so choosing a start now could replace an earlier one.
    if (!db.cursorFor(QStringLiteral("user_settings"))) {
      adGraceRetry();
      s.busy = false;
      return;
    }
    const bool hasSettings =
        query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM user_settings WHERE user_id = ? LIMIT 1)"),
                              *user) > 0;
    std::optional<QDateTime> start;
    // Only an account without any settings row counts from its sign-in. An older account signing
    // in on a new device has rows and counts from its creation, so it gains no fresh week.
    if (!hasSettings && s.loginUser == user) start = s.loginAt;
    if (!start) start = currentUserCreatedAt();
    if (!start) start = Clock::current().now();
    // Stored before the state is set: if the write throws, the start stays unknown and a later
    // call tries again.
    prefs.set(key, isoUtc(start->toUTC()));
    s.start = start->toLocalTime();
    s.owner = user;
    s.busy = false;
    adGraceBump();
  } catch (...) {
    s.busy = false;
    throw;
  }
}

QDateTime noteNotificationTap() {
  const QDateTime now = Clock::current().now();
  adGraceState().lastTap = now;
  return now;
}

bool openedByNotification(const QDateTime& now) {
  const std::optional<QDateTime>& tap = adGraceState().lastTap;
  // A tap 19,999 ms ago counts, one 20,000 ms ago does not. The tap is not used up by asking.
  return tap && tap->msecsTo(now) < kAfterNotificationMs;
}

const Provider<bool> adGraceProvider{QStringLiteral("adGraceProvider"), [](Ref& ref) {
  ref.watch(authStateProvider);  // again after every sign-in, sign-out and refresh
  if (!AdGrace::known()) {
    try {
      AdGrace::ensure(ref.read(dbProvider));
    } catch (const std::exception&) {
      // Looked up again on the next evaluation after the 10 s pause.
    }
  }
  // Listening after the lookup: its own change needs no second evaluation.
  QObject::connect(&AdGrace::revision(), &NotifierBase::changed, ref.lifetime(), [r = ref]() mutable { r.invalidateSelf(); });
  // Not known yet (no user, settings not pulled): treated as in grace.
  if (!AdGrace::known()) return std::make_shared<bool>(true);
  return std::make_shared<bool>(inAdGrace(AdGrace::start(), Clock::current().now()));
}};

namespace {
// The member pointer picks which config notifier to follow. A change invalidates the provider,
// whose next run reads the new value; the connection ends with ref.lifetime().
Provider<bool> mirroredSwitch(const char* name, ValueNotifier<bool> AppConfigNotifiers::*member) {
  return Provider<bool>{QString::fromLatin1(name), [member](Ref& ref) {
                          auto& n = AppConfigRepo::notifiers().*member;
                          QObject::connect(&n, &NotifierBase::changed, ref.lifetime(), [r = ref]() mutable { r.invalidateSelf(); });
                          return std::make_shared<bool>(n.value());
                        }};
}
}  // namespace

const Provider<bool> customerOpenAdProvider = mirroredSwitch("customerOpenAdProvider", &AppConfigNotifiers::customerOpenAd);
const Provider<bool> customerLadderAdProvider = mirroredSwitch("customerLadderAdProvider", &AppConfigNotifiers::customerLadderAd);

}  // namespace qirvane
