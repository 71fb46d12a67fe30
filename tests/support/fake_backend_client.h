#pragma once
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>

#include "core/backend/backend_client.h"

namespace qirvane::test {

class FakeRealtimeChannel;

// An in-memory backend: password accounts, sessions with auth events, tables with
// the filters, keyset, order and ranges of table reads, upserts, scripted remote
// procedures and functions, realtime channels fed by the test, and signed storage
// addresses. Every call suspends like a network call: it answers on a later turn of
// the event loop (after a scripted delay, if any), and honours the call's time limit
// (through TimerSource, so virtual time drives it) and its cancel token.
class FakeBackendClient : public BackendClient {
  Q_OBJECT
 public:
  explicit FakeBackendClient(QObject* parent = nullptr);
  ~FakeBackendClient() override;

  void addAccount(const QString& email, const QString& password, const BackendUser& user);
  // Starts as if a session had been restored from the local cache.
  void restoreSession(const BackendSession& session);
  // The next request fails with BackendError carrying this code.
  void failNext(const QString& code) { failNext_ = code; }
  // Delay of every call (ms, 0: the next turn of the event loop), and of the next one.
  void setDelay(qint64 ms) { delay_ = ms; }
  void delayNext(qint64 ms) { nextDelays_.push_back(ms); }
  void setRpc(const QString& name, std::function<Payload(const Payload&)> fn) { rpcs_[name] = std::move(fn); }
  // A server function by name, or "name/sub" for a sub-path.
  void setFunction(const QString& name, std::function<Payload(const Payload&)> fn) { functions_[name] = std::move(fn); }
  QList<Payload>& table(const QString& name) { return tables_[name]; }
  // Delivers a row change or broadcast to every subscribed channel of the topic.
  void emitRowChange(const QString& topic, const QString& table, const QString& type, const Payload& record);
  void emitBroadcast(const QString& topic, const QString& event, const Payload& payload);
  int requestCount() const { return requests_; }
  // The extra headers of the last call.
  const QList<std::pair<QByteArray, QByteArray>>& lastHeaders() const { return lastHeaders_; }

  std::optional<BackendSession> currentSession() const override;
  AuthState latestAuthState() const override;
  QCoro::Task<BackendSession> signInWithPassword(QString email, QString password, CallOptions options = {}) override;
  QCoro::Task<> sendOtp(QString phoneOrEmail, CallOptions options = {}) override;
  QCoro::Task<BackendSession> verifyOtp(QString phoneOrEmail, QString token, CallOptions options = {}) override;
  QCoro::Task<BackendSession> refreshSession(CallOptions options = {}) override;
  QCoro::Task<BackendSession> setSessionFromRefreshToken(QString refreshToken, CallOptions options = {}) override;
  QCoro::Task<> signOut(CallOptions options = {}) override;
  QCoro::Task<QList<MfaFactor>> mfaListFactors(CallOptions options = {}) override;
  QCoro::Task<MfaEnrollment> mfaEnrollTotp(QString issuer, QString friendlyName, CallOptions options = {}) override;
  QCoro::Task<QString> mfaChallenge(QString factorId, CallOptions options = {}) override;
  QCoro::Task<BackendSession> mfaVerify(QString factorId, QString challengeId, QString code,
                                        CallOptions options = {}) override;
  QCoro::Task<> mfaUnenroll(QString factorId, CallOptions options = {}) override;
  QCoro::Task<AssuranceLevel> mfaAssuranceLevel(CallOptions options = {}) override;
  QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options = {}) override;
  QCoro::Task<qint64> count(TableQuery query, CallOptions options = {}) override;
  QCoro::Task<QList<Payload>> upsert(QString table, QList<Payload> rows, UpsertOptions upsertOptions = {},
                                     CallOptions options = {}) override;
  QCoro::Task<Payload> rpc(QString function, Payload args, CallOptions options = {}) override;
  QCoro::Task<Payload> invokeFunction(QString name, QString subPath, Payload body, CallOptions options = {}) override;
  std::unique_ptr<RealtimeChannel> channel(const QString& topic) override;
  QCoro::Task<QString> signedUploadUrl(QString bucket, QString path, CallOptions options = {}) override;
  QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int expiresInSeconds,
                                         CallOptions options = {}) override;

  // Suspends like a request: later turn, scripted delay, limit and cancel; then the
  // scripted failure, if any. Public for the fake's channels.
  QCoro::Task<> settle(CallOptions options);

 private:
  friend class FakeRealtimeChannel;
  void publish(AuthEvent event);
  BackendSession newSession(const BackendUser& user);
  QList<Payload> matching(const TableQuery& query) const;

  struct Account {
    QString password;
    BackendUser user;
  };
  QHash<QString, Account> accounts_;
  QHash<QString, QString> otps_;
  QList<MfaFactor> factors_;
  bool aal2_ = false;
  std::optional<BackendSession> session_;
  AuthState latest_;
  QString failNext_;
  qint64 delay_ = 0;
  QList<qint64> nextDelays_;
  QList<std::pair<QByteArray, QByteArray>> lastHeaders_;
  QHash<QString, QList<Payload>> tables_;
  QHash<QString, std::function<Payload(const Payload&)>> rpcs_, functions_;
  QList<QPointer<FakeRealtimeChannel>> channels_;
  int requests_ = 0;
  int tokenSerial_ = 0;
  // Refresh tokens issued and not yet spent, with their user; spent ones are refused.
  QHash<QString, BackendUser> liveTokens_;
  QSet<QString> spentTokens_;
};

// Wakes a suspended fake call: 0 answered, 1 time limit, 2 cancelled.
class FakeWaker : public QObject {
  Q_OBJECT
 signals:
  void done(int reason);
};

}  // namespace qirvane::test
