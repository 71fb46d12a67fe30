/*
 * Binds a signed-in user to a referral code, completes the device part of that bind and carries
 * status, identity check and payout requests to one backend function. Progress lives in the local
 * settings: a pending code with its source and owner, and marks for each user. runAtStartup looks
 * for an install code and then calls runAfterAuth, which sends the pending code or completes the
 * device. applyCodeNow sends a typed code at once and keeps it for those later runs only when the
 * bind answers retry. Methods that wait on the backend check a shared alive flag before they write
 * to the database.
 */
#include "core/engage/referral_service.h"

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using Json = Payload::Json;

// "ab-12 cd" becomes "AB12CD", while "a-1" shrinks to two characters and gives an empty string,
// which callers read as no code. A normalized code passes through unchanged, so stored codes can
// be run through it again.
QString normalizeReferralCode(const std::optional<QString>& text) {
  QString out;
  for (const QChar c : text.value_or(QString()).toUpper())
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
  return out.size() < 4 || out.size() > 12 ? QString() : out;
}

// Merges the body's fields into the request beside "route", so a body must not have a "route" key
// of its own: it would replace the action. An empty result means no usable answer arrived.
QCoro::Task<std::optional<Payload>> ReferralClient::post(QString action, Payload body) {
  if (!backend_) co_return std::nullopt;
  Json request = Json::object();
  request["route"] = action.toStdString();
  if (body.json().is_object())
    for (auto it = body.json().begin(); it != body.json().end(); ++it) request[it.key()] = it.value();
  const CallOptions options = CallOptions::limit(std::chrono::milliseconds(25000));
  try {
    const Payload answer = co_await backend_->invokeFunction(QString::fromLatin1(kFunction), QString(), Payload(request), options);
    if (!answer.json().is_object()) co_return std::nullopt;
    co_return answer;
  } catch (const BackendError& e) {
    // A refusal with a JSON object is an answer, not a failure: status 409 with
    // {"error":"too_late"} reaches readBind and becomes tooLate. The same body with status 503 is
    // dropped and leads to a retry.
    if (e.status() >= 400 && e.status() < 500 && e.body().json().is_object()) co_return e.body();
    co_return std::nullopt;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// Turns an answer into the outcome, whether the attempt counts towards the limit, and whether the
// bind is still pending. No answer does not count, so being offline uses up no tries.
BindResult ReferralClient::readBind(const std::optional<Payload>& answer) {
  if (!answer) return {BindOutcome::retry, false, false};
  const Json& j = answer->json();
  // A missing or non-boolean field gives nullopt, which equals neither true nor false. So
  // {"ok":"true"} is not a success.
  const auto flag = [&](const char* k) { return j.contains(k) && j[k].is_boolean() ? std::optional<bool>(j[k].get<bool>()) : std::nullopt; };
  // Only an explicit "bound": false means refused; a success without that field is ok.
  if (flag("ok") == true) return {flag("bound") == false ? BindOutcome::refused : BindOutcome::ok, true, flag("pending") == true};
  const QString error = j.contains("error") && j["error"].is_string() ? QString::fromStdString(j["error"].get<std::string>()) : QString();
  static const std::pair<const char*, BindOutcome> errors[] = {
      {"already_bound", BindOutcome::alreadyBound}, {"too_late", BindOutcome::tooLate},   {"bad_code", BindOutcome::badCode},
      {"own_code", BindOutcome::ownCode},           {"not_bound", BindOutcome::noReferralYet}, {"not_eligible", BindOutcome::notEligible},
      {"bad_source", BindOutcome::notEligible}};
  for (const auto& [code, outcome] : errors)
    if (error == QLatin1String(code)) return {outcome, true, false};
  // An unknown error is tried again, but as an answered attempt it counts, so it cannot repeat
  // without end.
  return {BindOutcome::retry, true, false};
}

Payload ReferralClient::devicePayload(const QString& installId) {
  return Payload().set(QStringLiteral("device_id"), installId).set(QStringLiteral("platform"), "other");
}

std::optional<QString> ReferralService::uid() const {
  if (!backend_) return std::nullopt;
  const auto s = backend_->currentSession();
  return s && !s->user.id.isEmpty() ? std::optional<QString>(s->user.id) : std::nullopt;
}

// Checked beside uid because a session can carry a user id and yet an empty token.
std::optional<QString> ReferralService::token() const {
  if (!backend_) return std::nullopt;
  const auto s = backend_->currentSession();
  return s && !s->accessToken.isEmpty() ? std::optional<QString>(s->accessToken) : std::nullopt;
}

// Made once and stored, so later calls send the same id. An empty stored value is treated as
// missing.
QString ReferralService::installId() {
  std::optional<QString> id = db_.getSetting(QStringLiteral("device_id"));
  if (!id || id->isEmpty()) {
    id = uuidV7();
    db_.setSetting(QStringLiteral("device_id"), *id);
  }
  return *id;
}

namespace {

const QString kPendingCode = QStringLiteral("pending_referral_code");
const QString kPendingSource = QStringLiteral("pending_referral_source");
// The user a pending code belongs to. It is absent until a first attempt or a kept retry sets it,
// and until then the code goes to whoever signs in.
const QString kPendingFor = QStringLiteral("referral_pending_for");

// A missing or unlisted source becomes "manual_settings", so one of the three listed names is
// stored and sent.
QString referralSourceOrDefault(const std::optional<QString>& source) {
  static const QStringList sources = {"play_referrer", "manual_login", "manual_settings"};
  return source && sources.contains(*source) ? *source : QStringLiteral("manual_settings");
}

// refused is included: the backend accepted the request but did not bind, and the user is marked
// bound all the same.
bool referralBinds(BindOutcome o) { return o == BindOutcome::ok || o == BindOutcome::refused || o == BindOutcome::alreadyBound; }

// The outcomes after which nothing more is tried for the user.
bool referralClosesTheAccount(BindOutcome o) {
  // badCode and ownCode are left out, so the user can still enter another code.
  return referralBinds(o) || o == BindOutcome::tooLate || o == BindOutcome::notEligible;
}

// One run of the bind after sign-in at a time, in the whole process.
bool& referralRunInFlight() {
  // Static rather than a member, so that two service instances cannot run at once either.
  static bool inFlight = false;
  return inFlight;
}

}  // namespace

// An unusable code leaves an earlier pending one untouched. The owner is not set here; a caller
// that knows the user stores it afterwards.
void ReferralService::savePendingCode(const QString& code, const QString& source) {
  const QString c = normalizeReferralCode(code);
  if (c.isEmpty()) return;
  db_.setSetting(kPendingCode, c);
  db_.setSetting(kPendingSource, referralSourceOrDefault(source));
}

// The three settings go together: an owner left behind would tie the next code to the wrong user.
void ReferralService::clearPending() {
  for (const QString& key : {kPendingCode, kPendingSource, kPendingFor}) db_.deleteSetting(key);
}

// Gives the user a fresh count and lifts the "no referral yet" mark, both of which would hold back
// completing the device after a new bind.
void ReferralService::clearDeviceLatch(const QString& id) {
  for (const QString& key : {noDeviceKey(id), triesKey(id), lastTryKey(id)}) db_.deleteSetting(key);
}

// Bound without done means the device part is still open. Only done stops runAfterAuthFor at its
// start.
void ReferralService::markBound(const QString& id) { db_.setSetting(boundKey(id), QStringLiteral("1")); }
void ReferralService::markDone(const QString& id) { db_.setSetting(doneKey(id), QStringLiteral("1")); }

// Allows an attempt while the count is below kMaxTries and the last one is at least
// kTrySpacingSeconds old. A missing or unreadable count reads as 0, and an unreadable time does
// not block.
bool ReferralService::mayAttempt(const QString& id) {
  if (db_.getSetting(triesKey(id)).value_or(QString()).toInt() >= kMaxTries) return false;
  const std::optional<QString> last = db_.getSetting(lastTryKey(id));
  const std::optional<QDateTime> at = last ? parseIsoLenient(*last) : std::nullopt;
  if (!at || !at->isValid()) return true;
  const qint64 since = at->secsTo(now());
  // A clock put back allows a try at once.
  return since < 0 || since >= kTrySpacingSeconds;
}

// The time is written in either case, the count only on request. Unanswered calls are thus spaced
// out but never use up the limit.
void ReferralService::noteAttempt(const QString& id, bool counts) {
  db_.setSetting(lastTryKey(id), now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  if (counts) db_.setSetting(triesKey(id), QString::number(db_.getSetting(triesKey(id)).value_or(QString()).toInt() + 1));
}

// The hook has three answers: nullopt means not known yet, an empty string means no code, anything
// else is the code. Without a hook the result is the empty string, which settles the matter at
// once.
void ReferralService::captureInstallReferrer() {
  if (!enabled_ || db_.getSetting(QStringLiteral("referral_referrer_read")) == QStringLiteral("1")) return;
  const std::optional<QString> code = installReferrerCode ? installReferrerCode() : std::optional<QString>(QString());
  if (!code) {
    // If kReferrerLooks were 3, the first two looks without an answer would store 1 and 2, and the
    // third would set the read mark and end the search.
    const int looks = db_.getSetting(QStringLiteral("referral_referrer_tries")).value_or(QString()).toInt() + 1;
    if (looks < kReferrerLooks) db_.setSetting(QStringLiteral("referral_referrer_tries"), QString::number(looks));
    else db_.setSetting(QStringLiteral("referral_referrer_read"), QStringLiteral("1"));
    return;
  }
  db_.setSetting(QStringLiteral("referral_referrer_read"), QStringLiteral("1"));
  // A code the user typed before is never replaced by the install's.
  if (!code->isEmpty() && normalizeReferralCode(db_.getSetting(kPendingCode)).isEmpty())
    savePendingCode(*code, QStringLiteral("play_referrer"));
}

// An exception while looking for the install code does not keep an already pending code from being
// sent.
QCoro::Task<> ReferralService::runAtStartup() {
  if (!enabled_) co_return;
  try {
    captureInstallReferrer();
  } catch (const std::exception&) {
  }
  co_await runAfterAuth();
}

// Leaves the user's marks alone: the two callers treat the same outcome differently and write them
// themselves.
QCoro::Task<BindResult> ReferralService::bind(QString code, QString source) {
  auto posting = client_.post(QStringLiteral("bind"), Payload()
                                                          .set(QStringLiteral("code"), code)
                                                          .set(QStringLiteral("source"), source)
                                                          .set(QStringLiteral("device"), ReferralClient::devicePayload(installId())));
  const std::optional<Payload> answer = co_await posting;
  co_return ReferralClient::readBind(answer);
}

QCoro::Task<> ReferralService::completeDevice(QString id) {
  // This copy outlives the service. Once the wait is over, no member may be used until the flag
  // has been checked.
  const std::shared_ptr<bool> alive = alive_;
  auto posting = client_.post(QStringLiteral("bind.completeDevice"),
                              Payload().set(QStringLiteral("device"), ReferralClient::devicePayload(installId())));
  const std::optional<Payload> answer = co_await posting;
  if (!*alive) co_return;
  if (!answer) {
    noteAttempt(id, false);
    co_return;
  }
  const BindResult r = ReferralClient::readBind(answer);
  const Json& j = answer->json();
  // Read separately because readBind reports pending only for a success:
  // {"error":"not_bound","pending":true} has r.pending false and still has to be tried again.
  const bool stillPending = j.contains("pending") && j["pending"].is_boolean() && j["pending"].get<bool>();
  if (r.outcome != BindOutcome::retry && !r.pending && !stillPending) {
    // Not marked done, since the user may apply a code later; that bind clears this mark through
    // clearDeviceLatch.
    if (r.outcome == BindOutcome::noReferralYet) db_.setSetting(noDeviceKey(id), QStringLiteral("1"));
    else markDone(id);
    co_return;
  }
  noteAttempt(id, true);
}

// The flag is tested and set with no await in between, so a second caller returns at once. An
// exception is swallowed before the flag is cleared, so a failed run does not block later ones.
QCoro::Task<> ReferralService::runAfterAuth() {
  if (!enabled_) co_return;
  const std::optional<QString> who = uid();
  if (!who || !token() || referralRunInFlight()) co_return;
  referralRunInFlight() = true;
  try {
    co_await runAfterAuthFor(*who);
  } catch (const std::exception&) {
    // What was written stays; the next run goes on from there.
  }
  referralRunInFlight() = false;
}

// A pending code comes first; only without one, or after dropping another user's, does the run go
// on to complete the device.
QCoro::Task<> ReferralService::runAfterAuthFor(QString id) {
  const std::shared_ptr<bool> alive = alive_;
  if (isDone(id)) co_return;
  const QString code = normalizeReferralCode(db_.getSetting(kPendingCode));
  if (!code.isEmpty()) {
    const std::optional<QString> owner = db_.getSetting(kPendingFor);
    // A code kept for user A is deleted when user B signs in, and B's run continues with the
    // device step below.
    if (owner && !owner->isEmpty() && *owner != id) {
      clearPending();  // meant for another user: dropped
    } else {
      if (!mayAttempt(id)) co_return;
      // Written before the request, so the code stays tied to this user if the app closes or the
      // account changes while it waits.
      db_.setSetting(kPendingFor, id);
      const QString source = referralSourceOrDefault(db_.getSetting(kPendingSource));
      const BindResult r = co_await bind(code, source);
      if (!*alive) co_return;
      if (r.outcome == BindOutcome::retry) {
        noteAttempt(id, r.counts);
        co_return;
      }
      // Any definite answer ends the code's life, badCode included; only a retry keeps it.
      clearPending();
      if (referralBinds(r.outcome)) {
        // The order matters: clearing first and then noting the attempt leaves the count at 1 for
        // a pending bind. The other way round would erase the attempt and its spacing.
        clearDeviceLatch(id);
        markBound(id);
        // Left without the done mark, so a later run finds no code and goes on to completeDevice.
        if (r.pending) {
          noteAttempt(id, true);
          co_return;
        }
      }
      // The bind dates from an earlier request, so its device part may be open. completeDevice
      // decides whether the user is done.
      if (r.outcome == BindOutcome::alreadyBound) {
        co_await completeDevice(id);
        co_return;
      }
      if (referralClosesTheAccount(r.outcome)) markDone(id);
      co_return;
    }
  }
  if (db_.getSetting(noDeviceKey(id)) == QStringLiteral("1")) co_return;
  if (!mayAttempt(id)) co_return;
  co_await completeDevice(id);
}

// A typed code does not wait for the spacing or the try limit of mayAttempt. Invalid text is
// answered as badCode without a request.
QCoro::Task<BindResult> ReferralService::applyCodeNow(QString code) {
  const QString c = normalizeReferralCode(code);
  if (!enabled_) co_return BindResult{BindOutcome::notEligible, true, false};
  if (c.isEmpty()) co_return BindResult{BindOutcome::badCode, true, false};
  const std::optional<QString> who = uid();
  if (!who || !token()) co_return BindResult{BindOutcome::retry, true, false};
  const std::shared_ptr<bool> alive = alive_;
  const BindResult r = co_await bind(c, QStringLiteral("manual_settings"));
  // With the service gone the caller still gets the result, but nothing is stored.
  if (!*alive) co_return r;
  if (referralBinds(r.outcome)) {
    clearPending();
    clearDeviceLatch(*who);
    markBound(*who);
    if (!r.pending) markDone(*who);
  } else if (referralClosesTheAccount(r.outcome)) {
    markDone(*who);
  } else if (r.outcome == BindOutcome::retry) {
    // Kept for this user: the next run after sign-in or at start tries again.
    savePendingCode(c, QStringLiteral("manual_settings"));
    // Must be set here because savePendingCode leaves the owner alone: an earlier user's id would
    // make runAfterAuthFor drop the code.
    db_.setSetting(kPendingFor, *who);
  }
  co_return r;
}

bool ReferralService::isBound(const QString& id) { return db_.getSetting(boundKey(id)) == QStringLiteral("1"); }
bool ReferralService::isDone(const QString& id) { return db_.getSetting(doneKey(id)) == QStringLiteral("1"); }

QCoro::Task<std::optional<ReferralStatus>> ReferralService::status(QString lang) {
  const std::optional<QString> who = uid();
  if (!enabled_ || !who || !token()) co_return std::nullopt;
  try {
    const std::shared_ptr<bool> alive = alive_;
    auto posting = client_.post(QStringLiteral("status"), Payload().set(QStringLiteral("lang"), lang));
    const std::optional<Payload> answer = co_await posting;
    if (!answer) co_return std::nullopt;
    std::optional<ReferralStatus> s = ReferralStatus::read(answer->json());
    // Only an enabled status replaces the cached one, and the user from before the request goes
    // along for cacheStatus to compare.
    if (s && s->enabled && *alive) cacheStatus(*who, *answer);
    co_return s;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

void ReferralService::cacheStatus(const QString& who, const Payload& answer) {
  // The account may have changed during the request; the answer is then not stored.
  if (uid() != who) return;
  try {
    Json saved = Json::object();
    saved["at"] = now().toString(Qt::ISODateWithMs).toStdString();
    saved["json"] = answer.json();
    db_.setSetting(statusCacheKey(who), QString::fromStdString(saved.dump()));
  } catch (const std::exception&) {
  }
}

// Returns the stored status with the time it was saved, without an age limit, so the caller judges
// how old is too old. Damaged or foreign content counts as no cache.
std::optional<ReferralSnapshot> ReferralService::cachedStatus() {
  const std::optional<QString> who = uid();
  if (!who) return std::nullopt;
  try {
    const std::optional<QString> text = db_.getSetting(statusCacheKey(*who));
    if (!text || text->isEmpty()) return std::nullopt;
    // The false argument turns off exceptions: broken text yields a discarded value, which the
    // is_object test rejects.
    const Json saved = Json::parse(text->toStdString(), nullptr, false);
    if (!saved.is_object() || !saved.contains("at") || !saved["at"].is_string() || !saved.contains("json")) return std::nullopt;
    const std::optional<QDateTime> at = parseIsoLenient(QString::fromStdString(saved["at"].get<std::string>()));
    if (!at || !at->isValid() || !saved["json"].is_object()) return std::nullopt;
    const std::optional<ReferralStatus> s = ReferralStatus::read(saved["json"]);
    if (!s || !s->enabled) return std::nullopt;
    return ReferralSnapshot{*s, at->toLocalTime()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Requires "ok": true and a text "url"; anything else gives no link.
QCoro::Task<std::optional<QString>> ReferralService::kycLink() {
  if (!enabled_ || !token()) co_return std::nullopt;
  const std::optional<Payload> answer = co_await client_.post(QStringLiteral("kyc.link"), Payload());
  if (!answer) co_return std::nullopt;
  const Json& j = answer->json();
  if (!(j.contains("ok") && j["ok"].is_boolean() && j["ok"].get<bool>())) co_return std::nullopt;
  if (!j.contains("url") || !j["url"].is_string()) co_return std::nullopt;
  const QString url = QString::fromStdString(j["url"].get<std::string>());
  // Only the programme's own identity-check page: a link elsewhere is not opened.
  if (!url.startsWith(kycPrefix())) co_return std::nullopt;
  co_return url;
}

// An empty result is the success here, and a text is the error to report. No answer, a missing
// error text and "disabled" all become "try_again".
QCoro::Task<std::optional<QString>> ReferralService::simpleAction(QString action, Payload body) {
  const QString tryAgain = QStringLiteral("try_again");
  if (!enabled_ || !token()) co_return tryAgain;
  const std::optional<Payload> answer = co_await client_.post(action, body);
  if (!answer) co_return tryAgain;
  const Json& j = answer->json();
  if (j.contains("ok") && j["ok"].is_boolean() && j["ok"].get<bool>()) co_return std::nullopt;
  const QString error = j.contains("error") && j["error"].is_string() ? QString::fromStdString(j["error"].get<std::string>()).trimmed() : QString();
  if (error.isEmpty() || error == u"disabled") co_return tryAgain;
  co_return error;
}

QCoro::Task<std::optional<QString>> ReferralService::requestWithdrawal() {
  co_return co_await simpleAction(QStringLiteral("withdraw.request"), Payload());
}

// The account details are passed on unchecked, so a refusal comes back as the backend's error
// text.
QCoro::Task<std::optional<QString>> ReferralService::setPayoutAccount(QString kind, std::optional<QString> provider,
                                                                      QString accountName, QString accountNumber) {
  co_return co_await simpleAction(QStringLiteral("payout.setAccount"), Payload()
                                                                          .set(QStringLiteral("kind"), kind)
                                                                          .set(QStringLiteral("provider"), provider)
                                                                          .set(QStringLiteral("accountName"), accountName)
                                                                          .set(QStringLiteral("accountNumber"), accountNumber));
}

}  // namespace qirvane
