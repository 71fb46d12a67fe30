#pragma once
// BackendClient over HTTP and WebSocket, speaking the hosted backend's wire
// protocols: its auth endpoints (/auth/v1), REST (/rest/v1, remote procedures under
// /rest/v1/rpc), server functions (/functions/v1), storage (/storage/v1) and realtime
// channels (/realtime/v1/websocket). The same client talks to the local backend.
#include <QMap>
#include <QPointer>

#include <functional>
#include <vector>
#include <QUrl>

#include "core/backend/backend_client.h"

namespace qirvane {

// Where the backend is: address and public key, never built in. Read from the
// environment (QIRVANE_BACKEND_URL, QIRVANE_BACKEND_KEY) or else the [backend] group
// ("url", "key") of the app's config file.
struct BackendSettings {
  QUrl baseUrl;
  QByteArray apiKey;
  // Where the session's user and expiry are kept between runs (readable at once at
  // boot, so an offline start shows the previous session); empty: nowhere. Its
  // refresh token is kept in the refresh-token store (the keychain, else a 0600
  // file) beside the saved accounts' tokens, and no access token is kept: the first
  // request of a run refreshes the session.
  QString sessionFile;

  bool isValid() const { return baseUrl.isValid() && !baseUrl.host().isEmpty() && !apiKey.isEmpty(); }
  static std::optional<BackendSettings> load(const QString& configFile);
};

class HttpRealtimeChannel;
namespace http {
class KeepAlive;
}

class HttpBackendClient : public BackendClient {
  Q_OBJECT
 public:
  explicit HttpBackendClient(BackendSettings settings, QObject* parent = nullptr);
  ~HttpBackendClient() override;

  const BackendSettings& settings() const { return settings_; }
  // Refresh the access token this long before it expires (default 60 s).
  void setRefreshMargin(qint64 seconds) { refreshMargin_ = seconds; }

  QCoro::Task<FunctionReply> invokePublicFunction(QString name, QString subPath, QByteArray body,
                                                  CallOptions options = {}) override;
  std::optional<BackendSession> currentSession() const override { return session_; }
  AuthState latestAuthState() const override { return latest_; }

  QCoro::Task<BackendSession> signInWithPassword(QString email, QString password, CallOptions options = {}) override;
  QCoro::Task<> sendOtp(QString phoneOrEmail, CallOptions options = {}) override;
  QCoro::Task<BackendSession> verifyOtp(QString phoneOrEmail, QString token, CallOptions options = {}) override;
  QCoro::Task<BackendSession> refreshSession(CallOptions options = {}) override;
  QCoro::Task<BackendSession> setSessionFromRefreshToken(QString refreshToken, CallOptions options = {}) override;
  QCoro::Task<> signOut(CallOptions options = {}) override;

  QCoro::Task<QList<MfaFactor>> mfaListFactors(CallOptions options = {}) override;
  QCoro::Task<MfaEnrollment> mfaEnrollTotp(QString issuer, QString friendlyName, CallOptions options = {}) override;
  QCoro::Task<QString> mfaChallenge(QString factorId, CallOptions options = {}) override;
  QCoro::Task<BackendSession> mfaVerify(QString factorId, QString challengeId, QString code, CallOptions options = {}) override;
  QCoro::Task<> mfaUnenroll(QString factorId, CallOptions options = {}) override;
  QCoro::Task<AssuranceLevel> mfaAssuranceLevel(CallOptions options = {}) override;

  QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options = {}) override;
  QCoro::Task<qint64> count(TableQuery query, CallOptions options = {}) override;
  QCoro::Task<QList<Payload>> upsert(QString table, QList<Payload> rows, UpsertOptions upsertOptions = {},
                                     CallOptions options = {}) override;
  // The texts go into the body as they are, without parsing them again.
  QCoro::Task<QList<Payload>> upsertTexts(QString table, QList<QByteArray> rows, UpsertOptions upsertOptions = {},
                                          CallOptions options = {}) override;
  QCoro::Task<Payload> rpc(QString function, Payload args, CallOptions options = {}) override;
  QCoro::Task<Payload> invokeFunction(QString name, QString subPath, Payload body, CallOptions options = {}) override;
  std::unique_ptr<RealtimeChannel> channel(const QString& topic) override;
  QCoro::Task<QString> signedUploadUrl(QString bucket, QString path, CallOptions options = {}) override;
  QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int expiresInSeconds, CallOptions options = {}) override;
  QByteArray publicApiKey() const override { return settings_.apiKey; }
  QCoro::Task<bool> dropSessionNotKeptHere() override;

  // The query text of a table read ("select=*&id=in.(a,b)&order=..."), percent-encoded.
  static QByteArray selectQuery(const TableQuery& query);
  // One parameter's value as it goes on the wire.
  static QByteArray encodeValue(const QString& value);

  // An answer as it came back, and how it reads: the error it tells of, or its JSON
  // (a body that is not JSON fails with "bad_reply").
  struct Reply {
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
  };
  static BackendError errorOf(const Reply& r);
  static Payload jsonOf(const Reply& r);
  // The rows of a table read's answer (a JSON list; anything else fails with "bad_reply").
  static QList<Payload> rowsOf(const Reply& r);
  // A table read's answer this large or larger is parsed on a worker thread, so a pull's
  // pages do not hold the caller's event loop; smaller ones are parsed at once.
  static constexpr qint64 kParseOnWorkerBytes = 64 * 1024;

  // One text frame of a realtime channel as the client reads it. Frames of other
  // topics, unknown events and text that is not a JSON object are ignored.
  struct Frame {
    enum class Kind { ignored, joinReply, heartbeatReply, rowChange, broadcast, channelError, closed };
    Kind kind = Kind::ignored;
    QString table;    // rowChange
    QString type;     // rowChange: INSERT, UPDATE or DELETE as sent
    QString event;    // broadcast
    Payload payload;  // joinReply: the reply; rowChange: the record; broadcast: its payload
  };
  // wireTopic: "realtime:<topic>" of the channel; joinRef, heartbeatRef: the refs of a
  // join and a heartbeat waiting for their replies (empty: none).
  static Frame readFrame(const QString& text, const QString& wireTopic, const QString& joinRef,
                         const QString& heartbeatRef = {});

  // The largest live message a channel takes (larger ones end its link).
  static constexpr quint64 kLiveMessageLimit = 1024 * 1024;
  // The largest answer a request takes (a table page is far smaller): a larger one
  // fails with "bad_reply". Tests lower it.
  static constexpr qint64 kReplyLimit = qint64(48) * 1024 * 1024;
  void setReplyLimit(qint64 bytes) { replyLimit_ = bytes; }
  // How a realtime channel keeps its join: a heartbeat every heartbeatMs, and a join
  // again after firstRejoinMs, doubling up to rejoinCapMs (tests shorten them).
  struct RealtimeTiming {
    qint64 heartbeatMs = 25000;
    qint64 firstRejoinMs = 1000;
    qint64 rejoinCapMs = 180000;
  };
  const RealtimeTiming& realtimeTiming() const { return realtimeTiming_; }
  void setRealtimeTiming(RealtimeTiming timing) { realtimeTiming_ = timing; }

 private:
  friend class HttpRealtimeChannel;
  // none: the public key as the bearer too; keyOnly: the public key and no bearer.
  enum class Auth { none, keyOnly, user };
  // Whether a request may run twice on the backend to the same effect: reads (GET,
  // HEAD) may; other requests only when they write by key (byKey: an upsert). Only
  // those are sent again when a kept connection closes under them.
  enum class Repeat { no, byKey };
  // One request with the call's limit and cancel token; fails with "network",
  // "timeout" or "cancelled". HTTP error statuses come back as replies.
  QCoro::Task<Reply> send(QByteArray method, QByteArray pathAndQuery, QByteArray body, CallOptions options, Auth auth,
                          QList<std::pair<QByteArray, QByteArray>> headers, Repeat repeat = Repeat::no);
  // The request over the client's own kept-alive connections.
  QCoro::Task<Reply> sendKept(QByteArray method, QByteArray pathAndQuery, QByteArray body, CallOptions options,
                              QList<std::pair<QByteArray, QByteArray>> headers, bool repeatable, CancelToken limit);
  // Refreshes the session first when its access token is about to expire.
  QCoro::Task<> freshToken(CallOptions options);
  // Waits for the refresh under way to end (however it ends).
  QCoro::Task<> waitForRefresh(CallOptions options);
  // One refresh request, outside the gate of refreshSession.
  QCoro::Task<BackendSession> refreshOnce(CallOptions options);
  // The rows of a large table read's answer, parsed on a worker thread.
  QCoro::Task<QList<Payload>> rowsOnWorker(Reply r);
  // The POST of an upsert whose body (a JSON list of rows) is built already.
  QCoro::Task<QList<Payload>> upsertBody(QString table, QByteArray body, UpsertOptions upsertOptions, CallOptions options);
  BackendSession adoptSession(const Payload& json, AuthEvent event);
  void setSession(std::optional<BackendSession> s, AuthEvent event);
  void saveSession();
  void restoreSession();
  // Reads the restored session's refresh token from the store, once.
  QCoro::Task<> loadStoredToken();
  // Writes the session's refresh token to the store (removes it without a session);
  // writes run one at a time, the latest value last.
  void keepToken();
  static QCoro::Task<> writeTokens(QPointer<HttpBackendClient> self);
  QUrl realtimeUrl() const;

  BackendSettings settings_;
  // The transport of every request: no hand-offs to another thread.
  std::unique_ptr<http::KeepAlive> rest_;
  QByteArray restBase_;  // the base address's path, before each REST path
  std::optional<BackendSession> session_;
  AuthState latest_;
  qint64 refreshMargin_ = 60;
  RealtimeTiming realtimeTiming_;
  qint64 replyLimit_ = kReplyLimit;
  bool refreshing_ = false;
  std::exception_ptr lastRefreshFailure_;  // how the last refresh ended, for its waiters
  // Wakes the requests that waited for the refresh under way.
  void endRefresh();
  std::vector<std::function<void()>> refreshWaiters_;
  // How to end each wait under way when the client goes (as cancelled).
  quint64 addCloser(std::function<void()> close);
  void dropCloser(quint64 id);
  QMap<quint64, std::function<void()>> closers_;
  quint64 nextWait_ = 0;
  bool closing_ = false;
  bool tokenLoaded_ = true;
  std::optional<QString> tokenToWrite_;  // "" removes it
  bool writingToken_ = false;
};

}  // namespace qirvane
