/*
 * Answers the app's backend calls from memory: accounts, tokens, table rows and registered
 * handlers stand in for a server. The request coroutines first await settle, which supplies delay,
 * time limit, cancellation and a planned failure, and then read or change the shared state without
 * suspending again. Calls that change the login set session_ before calling publish, which records
 * the state and then signals it. Queries share one filter routine built on compareJson, so select
 * and count agree on which rows match. Channels register with the client when created, and the
 * emit methods deliver by topic to those that are subscribed.
 */
#include "support/fake_backend_client.h"

#include <QDateTime>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>

#include "core/util/clock.h"
#include "core/util/errors.h"

namespace qirvane::test {

// Owned by whoever called channel(); it points back weakly to its client, which a test may destroy
// first.
class FakeRealtimeChannel : public RealtimeChannel {
 public:
  FakeRealtimeChannel(FakeBackendClient* owner, QString topic) : owner_(owner), topic_(std::move(topic)) {}
  QString topic() const override { return topic_; }
  // Recorded as text, such as tasks:owner=7. emitRowChange picks channels by topic and does not
  // consult these entries.
  void listenRowChanges(const QString& table, const QString& column, const QString& value) override {
    listens << (table + QLatin1Char(':') + column + QLatin1Char('=') + value);
  }
  // A wait that throws leaves the channel unsubscribed and emits no status. Once the client is
  // gone there is nothing to wait for and the channel subscribes at once.
  QCoro::Task<> subscribe(CallOptions options) override {
    if (owner_) {
      auto wait = owner_->settle(options);
      co_await wait;
    }
    subscribed = true;
    emit statusChanged(QStringLiteral("SUBSCRIBED"));
  }
  QCoro::Task<> unsubscribe() override {
    subscribed = false;
    emit statusChanged(QStringLiteral("CLOSED"));
    co_return;
  }
  QCoro::Task<> broadcast(QString event, Payload payload, CallOptions options) override {
    if (!owner_) co_return;
    auto wait = owner_->settle(options);
    co_await wait;
    // The sender hears its own broadcast if it is subscribed, since delivery goes to each
    // subscribed channel of the topic. Sending does not itself require a subscription.
    if (owner_) owner_->emitBroadcast(topic_, event, payload);
  }
  bool subscribed = false;
  QStringList listens;

 private:
  QPointer<FakeBackendClient> owner_;
  QString topic_;
};

FakeBackendClient::FakeBackendClient(QObject* parent) : BackendClient(parent) {}
FakeBackendClient::~FakeBackendClient() = default;

std::optional<BackendSession> FakeBackendClient::currentSession() const { return session_; }
AuthState FakeBackendClient::latestAuthState() const { return latest_; }

// Keyed by email: adding the same address again replaces its password and user.
void FakeBackendClient::addAccount(const QString& email, const QString& password, const BackendUser& user) {
  accounts_[email] = Account{password, user};
}

// Unlike publish, this emits nothing; the state is there for whoever asks latestAuthState. The
// refresh token is not entered in liveTokens_, though refreshSession works, as it needs just
// session_.
void FakeBackendClient::restoreSession(const BackendSession& session) {
  session_ = session;
  latest_ = AuthState{AuthEvent::initialSession, session_};
}

// The common wait before a request acts. One waker signal carries the outcome: 0 for the delay
// elapsed, 1 for the time limit, 2 for cancelled. With a delay of 5000 and a limit of 3000,
// outcome 1 comes first and the caller gets "timeout".
QCoro::Task<> FakeBackendClient::settle(CallOptions options) {
  // The coroutine can outlive the client, so after the wait no member may be touched until this
  // pointer has been checked.
  QPointer<FakeBackendClient> self(this);
  ++requests_;
  lastHeaders_ = options.headers;
  // A request cancelled beforehand is still counted, but it takes no entry from nextDelays_ and
  // leaves failNext_ for a later one.
  options.cancel.throwIfCancelled();
  // Queued delays are used up first, one per request. With 50 and 0 queued and delay_ at 10, three
  // requests wait 50, 0 and 10.
  const qint64 delay = nextDelays_.isEmpty() ? delay_ : nextDelays_.takeFirst();
  auto waker = std::make_unique<FakeWaker>();
  FakeWaker* w = waker.get();
  TimerSource& timers = TimerSource::current();
  TimerId delayId = 0;
  // Without a delay the answer still comes on a later turn of the event loop, so callers see
  // asynchronous behaviour. This goes through Qt's own timer, so virtual time need not advance for
  // it.
  if (delay <= 0)
    QTimer::singleShot(0, w, [w] { emit w->done(0); });
  else
    delayId = timers.start(delay, w, [w] { emit w->done(0); });
  const TimerId limitId = timers.start(options.timeLimit.count(), w, [w] { emit w->done(1); });
  // The signal is put off to a later turn, so the waiting coroutine is not resumed from inside the
  // cancelling call, and the signal cannot fire before the await below listens for it.
  options.cancel.onCancel(w, [w] { QTimer::singleShot(0, w, [w] { emit w->done(2); }); });
  auto woken = qCoro(w, &FakeWaker::done);
  const int reason = co_await woken;
  // The timers go with their source: a test's virtual time that ended meanwhile took them.
  if (&TimerSource::current() == &timers) {
    // Zero means the immediate path was taken and no delay timer exists.
    if (delayId) timers.cancel(delayId);
    timers.cancel(limitId);
  }
  // A request still in flight when its fake went away (the end of a test) ends here.
  if (!self) throw AppError::withCode(QStringLiteral("cancelled"));
  if (reason == 1) throw AppError::withCode(QStringLiteral("timeout"));
  if (reason == 2) throw AppError::withCode(QStringLiteral("cancelled"));
  // One planned failure serves one request. A request that timed out or was cancelled has thrown
  // already and leaves it in place.
  if (!failNext_.isEmpty()) {
    QString code = failNext_;
    failNext_.clear();
    // A three-character code doubles as the HTTP status: "503" gives 503, while "PGRST205" gives
    // 400.
    throw BackendError(code, code, code.size() == 3 ? code.toInt() : 400, Payload());
  }
}

// Expects session_ to be up to date already. latest_ is stored before the signal, so a slot that
// asks latestAuthState sees the new state.
void FakeBackendClient::publish(AuthEvent event) {
  latest_ = AuthState{event, session_};
  emit authStateChanged(latest_);
}

// Issues a numbered token pair, access-1 with refresh-1 and so on, and registers the refresh token
// as live. It does not touch session_; the caller assigns the result.
BackendSession FakeBackendClient::newSession(const BackendUser& user) {
  ++tokenSerial_;
  BackendSession s;
  s.accessToken = QStringLiteral("access-%1").arg(tokenSerial_);
  s.refreshToken = QStringLiteral("refresh-%1").arg(tokenSerial_);
  s.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
  s.user = user;
  liveTokens_.insert(s.refreshToken, user);
  return s;
}

QCoro::Task<BackendSession> FakeBackendClient::signInWithPassword(QString email, QString password, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  auto it = accounts_.find(email);
  if (it == accounts_.end() || it->password != password)
    throw BackendError(QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"), 400, {});
  session_ = newSession(it->user);
  // A password login starts at the lower assurance level; mfaVerify raises it.
  aal2_ = false;
  publish(AuthEvent::signedIn);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<> FakeBackendClient::sendOtp(QString phoneOrEmail, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Any address gets a code here; whether an account belongs to it is checked in verifyOtp.
  // Sending again replaces the entry.
  otps_[phoneOrEmail] = QStringLiteral("123456");
}

QCoro::Task<BackendSession> FakeBackendClient::verifyOtp(QString phoneOrEmail, QString token, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  if (otps_.value(phoneOrEmail) != token) throw BackendError(QStringLiteral("otp_expired"), {}, 400, {});
  // The code is spent before the account is looked up, so an address without an account uses it up
  // and then fails with user_not_found.
  otps_.remove(phoneOrEmail);
  BackendUser user;
  // The address may be an email or a phone number. If several accounts share it, the last one
  // visited wins.
  for (const auto& a : accounts_)
    if (a.user.email == phoneOrEmail || a.user.phone == phoneOrEmail) user = a.user;
  if (user.id.isEmpty()) throw BackendError(QStringLiteral("user_not_found"), {}, 400, {});
  session_ = newSession(user);
  publish(AuthEvent::signedIn);
  BackendSession result = *session_;
  co_return result;
}

// aal2_ is left alone, so a refreshed session keeps the assurance level it had.
QCoro::Task<BackendSession> FakeBackendClient::refreshSession(CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  if (!session_) throw BackendError(QStringLiteral("401"), QStringLiteral("no session"), 401, {});
  liveTokens_.remove(session_->refreshToken);  // refresh tokens rotate
  // Remembering spent tokens lets setSessionFromRefreshToken tell a reused token from one it never
  // issued.
  spentTokens_.insert(session_->refreshToken);
  session_ = newSession(session_->user);
  publish(AuthEvent::tokenRefreshed);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<BackendSession> FakeBackendClient::setSessionFromRefreshToken(QString refreshToken, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  if (spentTokens_.contains(refreshToken))
    throw BackendError(QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token: Already Used"), 400, {});
  auto it = liveTokens_.find(refreshToken);
  if (it == liveTokens_.end())
    throw BackendError(QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"), 400, {});
  // Copied before the erase, which invalidates the iterator.
  const BackendUser user = it.value();
  liveTokens_.erase(it);
  spentTokens_.insert(refreshToken);
  session_ = newSession(user);
  aal2_ = false;
  publish(AuthEvent::signedIn);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<> FakeBackendClient::signOut(CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Cleared before publish so that the signedOut state carries no session.
  session_.reset();
  publish(AuthEvent::signedOut);
}

QCoro::Task<QList<MfaFactor>> FakeBackendClient::mfaListFactors(CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  QList<MfaFactor> out = factors_;
  co_return out;
}

QCoro::Task<MfaEnrollment> FakeBackendClient::mfaEnrollTotp(QString issuer, QString friendlyName, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Ids follow the list's size, so the first factor is factor-1. It stays unverified, and does not
  // count in mfaAssuranceLevel, until mfaVerify accepts a code.
  MfaFactor f{QStringLiteral("factor-%1").arg(factors_.size() + 1), QStringLiteral("totp"), QStringLiteral("unverified"),
              friendlyName};
  factors_.push_back(f);
  co_return MfaEnrollment{f.id, QStringLiteral("otpauth://totp/%1?secret=FAKESECRET").arg(issuer),
                          QStringLiteral("FAKESECRET")};
}

QCoro::Task<QString> FakeBackendClient::mfaChallenge(QString factorId, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // No challenge is stored: the id follows from the factor, as in challenge-factor-1, and
  // mfaVerify rebuilds it to compare.
  co_return QStringLiteral("challenge-") + factorId;
}

QCoro::Task<BackendSession> FakeBackendClient::mfaVerify(QString factorId, QString challengeId, QString code,
                                                         CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  if (code != QLatin1String("123456") || challengeId != QStringLiteral("challenge-") + factorId)
    throw BackendError(QStringLiteral("mfa_verification_failed"), {}, 422, {});
  for (auto& f : factors_)
    if (f.id == factorId) f.status = QStringLiteral("verified");
  if (!session_) throw BackendError(QStringLiteral("401"), {}, 401, {});
  session_ = newSession(session_->user);
  aal2_ = true;
  publish(AuthEvent::mfaChallengeVerified);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<> FakeBackendClient::mfaUnenroll(QString factorId, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  factors_.removeIf([&](const MfaFactor& f) { return f.id == factorId; });
}

// Gives the session's present level, then the level the factors allow. After a password login with
// a verified factor that is aal1 and aal2, meaning a second step is due; with no verified factor
// the second value is aal1.
QCoro::Task<AssuranceLevel> FakeBackendClient::mfaAssuranceLevel(CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  const bool verified = std::any_of(factors_.begin(), factors_.end(),
                                    [](const MfaFactor& f) { return f.status == QLatin1String("verified"); });
  co_return AssuranceLevel{aal2_ ? QStringLiteral("aal2") : QStringLiteral("aal1"),
                           verified ? QStringLiteral("aal2") : QStringLiteral("aal1")};
}

namespace {
using Json = Payload::Json;

// -1, 0, 1; numbers numerically, texts as texts, anything else by its JSON text.
int compareJson(const Json& a, const Json& b) {
  // Both sides become doubles, so integers beyond 2^53 may compare equal when they differ.
  if (a.is_number() && b.is_number()) {
    double x = a.get<double>(), y = b.get<double>();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Filter values can arrive as text, as the items of an "in" list do. Read as a number, "10"
  // ranks above 9; as text it would rank below. Only a number on the left is handled, so callers
  // pass the row's value first.
  if (a.is_number() && b.is_string()) {
    bool ok = false;
    double y = QString::fromStdString(b.get<std::string>()).toDouble(&ok);
    if (ok) return compareJson(a, Json(y));
  }
  QString x = a.is_string() ? QString::fromStdString(a.get<std::string>()) : QString::fromStdString(a.dump());
  QString y = b.is_string() ? QString::fromStdString(b.get<std::string>()) : QString::fromStdString(b.dump());
  return x < y ? -1 : x > y ? 1 : 0;
}

// The pointer leads into the row's own JSON and holds only while that row is alive and unchanged.
const Json* field(const Payload& row, const QString& column) {
  auto it = row.json().find(toStd(column));
  return it == row.json().end() ? nullptr : &*it;
}

// Follows SQL in its treatment of null: a missing or null value fails each comparison, "neq"
// included, and only "is" can match it.
bool fakeMatches(const Payload& row, const RowFilter& f) {
  const Json* v = field(row, f.column);  // a key the row lacks reads as null
  const bool present = v && !v->is_null();
  if (f.op == QLatin1String("is")) {
    if (f.value.isNull()) return !present;
    return present && v->is_boolean() && v->get<bool>() == (f.value.text() == QLatin1String("true"));
  }
  if (!present) return false;
  // An empty list matches no row.
  if (f.op == QLatin1String("in")) {
    for (const QString& item : f.value.items())
      if (compareJson(*v, Json(toStd(item))) == 0) return true;
    return false;
  }
  const int c = compareJson(*v, f.value.json());
  if (f.op == QLatin1String("eq")) return c == 0;
  if (f.op == QLatin1String("neq")) return c != 0;
  if (f.op == QLatin1String("gt")) return c > 0;
  if (f.op == QLatin1String("gte")) return c >= 0;
  if (f.op == QLatin1String("lt")) return c < 0;
  if (f.op == QLatin1String("lte")) return c <= 0;
  throw BackendError(QStringLiteral("PGRST100"), QStringLiteral("unknown operator ") + f.op, 400, {});
}
}  // namespace

QList<Payload> FakeBackendClient::matching(const TableQuery& query) const {
  // A table exists once it has an entry, even an empty one; an unknown name is an error and not an
  // empty result.
  if (!tables_.contains(query.table))
    throw BackendError(QStringLiteral("PGRST205"), QStringLiteral("Could not find the table ") + query.table, 404, {});
  QList<Payload> out;
  for (const Payload& row : tables_[query.table]) {
    bool keep = true;
    for (const RowFilter& f : query.filters) keep = keep && fakeMatches(row, f);
    // Continues after a page's last row by stamp, then id. After stamp 100 and id "b", the row
    // (100, "a") is dropped while (100, "c") and (101, "a") are kept. The id test is what keeps
    // rows sharing a stamp from being lost or repeated.
    if (keep && query.after) {
      const auto& k = *query.after;
      keep = fakeMatches(row, RowFilter::gt(k.stampColumn, k.stamp)) ||
             (fakeMatches(row, RowFilter::eq(k.stampColumn, k.stamp)) && fakeMatches(row, RowFilter::gt(k.idColumn, k.id)));
    }
    if (keep) out.push_back(row);
  }
  return out;
}

QCoro::Task<QList<Payload>> FakeBackendClient::select(TableQuery query, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  QList<Payload> out = matching(query);
  // Sorts by the last key first and relies on the stable sort to keep that order among ties. For
  // stamp then id, rows are sorted by id, then by stamp, and equal stamps stay in id order.
  for (auto it = query.order.rbegin(); it != query.order.rend(); ++it) {
    QString col = it->section(QLatin1Char('.'), 0, 0);
    bool desc = it->contains(QLatin1String(".desc"));
    std::stable_sort(out.begin(), out.end(), [&](const Payload& a, const Payload& b) {
      const Json* x = field(a, col);
      const Json* y = field(b, col);
      const bool xn = !x || x->is_null(), yn = !y || y->is_null();
      if (xn || yn) return !xn && yn;  // nulls last
      // Descending swaps the operands instead of negating the result, so equal values still
      // compare as not less, which the sort requires.
      return desc ? compareJson(*y, *x) < 0 : compareJson(*x, *y) < 0;
    });
  }
  // A negative limit means no limit, and an offset past the end gives an empty list.
  out = out.mid(query.offset, query.limit < 0 ? -1 : query.limit);
  co_return out;
}

QCoro::Task<qint64> FakeBackendClient::count(TableQuery query, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Counts the matches before paging: order, offset and limit play no part, though a query's
  // "after" does.
  co_return qint64(matching(query).size());
}

QCoro::Task<QList<Payload>> FakeBackendClient::upsert(QString table, QList<Payload> rows, UpsertOptions upsertOptions,
                                                      CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Creates the table if it has no entry yet, so writing to a new name makes it readable by
  // select.
  auto& stored = tables_[table];
  QList<Payload> written;
  for (const Payload& row : rows) {
    QString key = row.str(upsertOptions.onConflict);
    // Looked up afresh for each row, so a key that occurs twice in one call meets the row stored
    // moments before.
    auto it = std::find_if(stored.begin(), stored.end(),
                           [&](const Payload& r) { return r.str(upsertOptions.onConflict) == key; });
    if (it == stored.end()) {
      stored.push_back(row);
      written.push_back(row);
    } else if (!upsertOptions.ignoreDuplicates) {
      // Merges instead of replacing: columns that were not sent keep their values. Sending {id:1,
      // b:3} over {id:1, a:1, b:2} leaves {id:1, a:1, b:3}, and the whole merged row is reported
      // as written. With ignoreDuplicates the stored row stays as it is and is not reported.
      for (auto& [k, v] : row.json().items()) it->json()[k] = v;
      written.push_back(*it);
    }
  }
  co_return upsertOptions.returnRows ? written : QList<Payload>{};
}

QCoro::Task<Payload> FakeBackendClient::rpc(QString function, Payload args, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  auto it = rpcs_.find(function);
  if (it == rpcs_.end()) throw BackendError(QStringLiteral("PGRST202"), function, 404, {});
  // The handler runs after the wait, and what it throws reaches the awaiting caller.
  co_return (*it)(args);
}

QCoro::Task<Payload> FakeBackendClient::invokeFunction(QString name, QString subPath, Payload body, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // Handlers are registered under the joined name, so "files" with sub-path "list" looks up
  // "files/list".
  const QString key = subPath.isEmpty() ? name : name + QLatin1Char('/') + subPath;
  auto it = functions_.find(key);
  if (it == functions_.end()) throw BackendError(QStringLiteral("not_found"), key, 404, {});
  co_return (*it)(body);
}

std::unique_ptr<RealtimeChannel> FakeBackendClient::channel(const QString& topic) {
  auto c = std::make_unique<FakeRealtimeChannel>(this, topic);
  // The caller owns the channel; the list only observes it, and the emit methods skip null
  // entries.
  channels_.push_back(c.get());
  return c;
}

void FakeBackendClient::emitRowChange(const QString& topic, const QString& table, const QString& type,
                                      const Payload& record) {
  // Nothing is queued: a channel that has not finished subscribing, or has unsubscribed, misses
  // the event.
  for (auto& c : channels_)
    if (c && c->subscribed && c->topic() == topic) emit c->rowChanged(table, type, record);
}

void FakeBackendClient::emitBroadcast(const QString& topic, const QString& event, const Payload& payload) {
  for (auto& c : channels_)
    if (c && c->subscribed && c->topic() == topic) emit c->broadcastReceived(event, payload);
}

QCoro::Task<QString> FakeBackendClient::signedUploadUrl(QString bucket, QString path, CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // The token number is the request count when the answer is made, so a third request made on its
  // own ends in t3.
  co_return QStringLiteral("fake://upload/%1/%2?token=t%3").arg(bucket, path).arg(requests_);
}

QCoro::Task<QString> FakeBackendClient::signedDownloadUrl(QString bucket, QString path, int expiresInSeconds,
                                                          CallOptions options) {
  auto wait = settle(options);
  co_await wait;
  // The lifetime is only written into the text; no timer is tied to it.
  co_return QStringLiteral("fake://download/%1/%2?expires=%3").arg(bucket, path).arg(expiresInSeconds);
}

}  // namespace qirvane::test
