#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane {

struct BackendUser {
  QString id;
  QString email;
  QString phone;
  QString createdAt;  // ISO-8601 text as the backend sends it
  Payload metadata;
  friend bool operator==(const BackendUser&, const BackendUser&) = default;
};

struct BackendSession {
  QString accessToken;
  QString refreshToken;
  qint64 expiresAt = 0;  // unix seconds
  BackendUser user;
  friend bool operator==(const BackendSession&, const BackendSession&) = default;
};

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery, mfaChallengeVerified };

struct AuthState {
  AuthEvent event = AuthEvent::initialSession;
  std::optional<BackendSession> session;
  friend bool operator==(const AuthState&, const AuthState&) = default;
};

// How one call runs: its time limit (the request is aborted when it passes and the
// call fails with "timeout"), a token that aborts it early ("cancelled"), and extra
// request headers.
struct CallOptions {
  static constexpr std::chrono::milliseconds kDefaultLimit{30000};
  std::chrono::milliseconds timeLimit = kDefaultLimit;
  CancelToken cancel;
  QList<std::pair<QByteArray, QByteArray>> headers;

  static CallOptions limit(std::chrono::milliseconds ms) {
    CallOptions o;
    o.timeLimit = ms;
    return o;
  }
};

// A refusal of the backend: the code of its error body ("42501", "PGRST204", the
// server function's "error" text, or the HTTP status as text when the body has no
// code), its message, the HTTP status and the body as it came.
class BackendError : public AppError {
 public:
  BackendError(const QString& code, const QString& message, int status, Payload body)
      : AppError(code, message), status_(status), body_(std::move(body)) {}
  int status() const noexcept { return status_; }
  const Payload& body() const noexcept { return body_; }

 private:
  int status_;
  Payload body_;
};

// A typed filter value. Callers never write filter text: the client writes values in
// the wire syntax (quoting list items and reserved characters) in one place.
class FilterValue {
 public:
  enum class Kind { Null, Bool, Integer, Real, Text, List };
  FilterValue() = default;  // null
  FilterValue(bool v) : v_(v) {}                          // NOLINT(google-explicit-constructor)
  FilterValue(int v) : v_(qint64(v)) {}                   // NOLINT(google-explicit-constructor)
  FilterValue(qint64 v) : v_(v) {}                        // NOLINT(google-explicit-constructor)
  FilterValue(double v) : v_(v) {}                        // NOLINT(google-explicit-constructor)
  FilterValue(const QString& v) : v_(v) {}                // NOLINT(google-explicit-constructor)
  FilterValue(const char* v) : v_(QString::fromUtf8(v)) {}  // NOLINT(google-explicit-constructor)
  FilterValue(const QStringList& v) : v_(v) {}            // NOLINT(google-explicit-constructor)

  Kind kind() const { return Kind(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  // The scalar as plain text ("null", "true", "42", "1.5", the text itself).
  QString text() const;
  // The items of a list; a scalar is a list of itself.
  QStringList items() const;
  // The value as a JSON value (a list becomes an array of texts).
  Payload::Json json() const;

  friend bool operator==(const FilterValue&, const FilterValue&) = default;

 private:
  std::variant<std::monostate, bool, qint64, double, QString, QStringList> v_;
};

// One filter of a table read: column, operator and typed value. Operators: "eq",
// "neq", "gt", "gte", "lt", "lte", "in" (a list), "is" (null, true or false).
struct RowFilter {
  QString column;
  QString op;
  FilterValue value;

  static RowFilter eq(const QString& c, FilterValue v) { return {c, QStringLiteral("eq"), std::move(v)}; }
  static RowFilter neq(const QString& c, FilterValue v) { return {c, QStringLiteral("neq"), std::move(v)}; }
  static RowFilter gt(const QString& c, FilterValue v) { return {c, QStringLiteral("gt"), std::move(v)}; }
  static RowFilter gte(const QString& c, FilterValue v) { return {c, QStringLiteral("gte"), std::move(v)}; }
  static RowFilter lt(const QString& c, FilterValue v) { return {c, QStringLiteral("lt"), std::move(v)}; }
  static RowFilter lte(const QString& c, FilterValue v) { return {c, QStringLiteral("lte"), std::move(v)}; }
  static RowFilter in(const QString& c, const QStringList& v) { return {c, QStringLiteral("in"), FilterValue(v)}; }
  static RowFilter isNull(const QString& c) { return {c, QStringLiteral("is"), FilterValue()}; }
  friend bool operator==(const RowFilter&, const RowFilter&) = default;
};

// The keyset condition of a paged read: rows after (stamp, id), that is a later stamp,
// or the same stamp and a greater id.
struct KeysetAfter {
  QString stamp;
  QString id;
  QString stampColumn = QStringLiteral("server_updated_at");
  QString idColumn = QStringLiteral("id");
};

struct TableQuery {
  QString table;
  QString columns = QStringLiteral("*");
  QList<RowFilter> filters;
  std::optional<KeysetAfter> after;
  // Order terms "column" or "column.desc" (nulls last either way).
  QStringList order;
  int offset = 0;
  int limit = -1;  // -1: the backend's own page size
};

// How an upsert treats rows that exist: merge (update them) or ignore them, and
// whether the stored rows come back ("return=representation") or nothing does.
struct UpsertOptions {
  QString onConflict = QStringLiteral("id");
  bool ignoreDuplicates = false;
  bool returnRows = false;
};

// Two-factor authentication: factors of the signed-in user and assurance levels.
struct MfaFactor {
  QString id;
  QString factorType;  // "totp"
  QString status;      // "verified", "unverified"
  QString friendlyName;
  friend bool operator==(const MfaFactor&, const MfaFactor&) = default;
};
struct MfaEnrollment {
  QString id;
  QString uri;     // otpauth:// address for the authenticator app
  QString secret;  // the setup key
};
struct AssuranceLevel {
  QString current;  // "aal1", "aal2"
  QString next;
};

// The wire form of filters, shared by the HTTP client and the local backend's tests.
namespace wire {
// A value inside a list or a logic tree: double-quoted (with \ and " escaped) when it
// holds a reserved character (, ( ) " \ or a blank) or is empty.
QString quoteItem(const QString& v);
// "eq.value", "in.(a,\"b,c\")", "is.null".
QString filterText(const RowFilter& f);
// "(server_updated_at.gt.S,and(server_updated_at.eq.S,id.gt.I))"
QString keysetText(const KeysetAfter& k);
}  // namespace wire

// A realtime channel: row changes of tables and broadcasts on one topic.
class RealtimeChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QString topic() const = 0;
  // Asks for the row changes of a table whose column equals value; before subscribe().
  virtual void listenRowChanges(const QString& table, const QString& column, const QString& value) = 0;
  virtual QCoro::Task<> subscribe(CallOptions options = {}) = 0;
  virtual QCoro::Task<> unsubscribe() = 0;
  virtual QCoro::Task<> broadcast(QString event, Payload payload, CallOptions options = {}) = 0;
 signals:
  // type is "INSERT", "UPDATE" or "DELETE"; record the new row (old for DELETE).
  void rowChanged(const QString& table, const QString& type, const qirvane::Payload& record);
  void broadcastReceived(const QString& event, const qirvane::Payload& payload);
  // status is "SUBSCRIBED", "CLOSED", "TIMED_OUT" or "CHANNEL_ERROR"; error the reason
  // the channel gives for a refusal, a time-out or a drop (empty when it gives none).
  void statusChanged(const QString& status, const QString& error = QString());
};

// The hosted backend as the app sees it. Every call has a time limit and a cancel
// token (CallOptions) and fails with AppError: BackendError for a refusal of the
// backend, "network", "timeout" or "cancelled" otherwise.
class BackendClient : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The session as it stands now; available at once at boot (restored from the
  // local cache), none when nobody is signed in.
  virtual std::optional<BackendSession> currentSession() const = 0;
  // The latest auth state, which every new listener receives first.
  virtual AuthState latestAuthState() const = 0;

  virtual QCoro::Task<BackendSession> signInWithPassword(QString email, QString password, CallOptions options = {}) = 0;
  virtual QCoro::Task<> sendOtp(QString phoneOrEmail, CallOptions options = {}) = 0;
  virtual QCoro::Task<BackendSession> verifyOtp(QString phoneOrEmail, QString token, CallOptions options = {}) = 0;
  virtual QCoro::Task<BackendSession> refreshSession(CallOptions options = {}) = 0;
  // Replaces the session with the one a saved refresh token grants (a switch to a
  // saved account); the token is spent. Announced as a sign-in.
  virtual QCoro::Task<BackendSession> setSessionFromRefreshToken(QString refreshToken, CallOptions options = {}) = 0;
  virtual QCoro::Task<> signOut(CallOptions options = {}) = 0;

  virtual QCoro::Task<QList<MfaFactor>> mfaListFactors(CallOptions options = {}) = 0;
  virtual QCoro::Task<MfaEnrollment> mfaEnrollTotp(QString issuer, QString friendlyName, CallOptions options = {}) = 0;
  virtual QCoro::Task<QString> mfaChallenge(QString factorId, CallOptions options = {}) = 0;
  virtual QCoro::Task<BackendSession> mfaVerify(QString factorId, QString challengeId, QString code,
                                                CallOptions options = {}) = 0;
  virtual QCoro::Task<> mfaUnenroll(QString factorId, CallOptions options = {}) = 0;
  virtual QCoro::Task<AssuranceLevel> mfaAssuranceLevel(CallOptions options = {}) = 0;

  virtual QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options = {}) = 0;
  // The exact number of rows the query's filters match (order, range ignored).
  virtual QCoro::Task<qint64> count(TableQuery query, CallOptions options = {}) = 0;
  virtual QCoro::Task<QList<Payload>> upsert(QString table, QList<Payload> rows, UpsertOptions upsertOptions = {},
                                             CallOptions options = {}) = 0;
  // The same upsert with each row given as JSON text (the form the outbox keeps). A
  // client that writes JSON bodies itself sends the texts as they are; this default
  // parses them and calls upsert. The caller makes sure each text is JSON.
  virtual QCoro::Task<QList<Payload>> upsertTexts(QString table, QList<QByteArray> rows, UpsertOptions upsertOptions = {},
                                                  CallOptions options = {});
  // A remote procedure; its answer (object, array, number, ...) as JSON.
  virtual QCoro::Task<Payload> rpc(QString function, Payload args, CallOptions options = {}) = 0;
  // A server function: POST to the function's name, or name/subPath. A success
  // status returns the reply (which may still carry an "error"); a failure status
  // throws BackendError whose code is the reply's "error" text when it has one.
  virtual QCoro::Task<Payload> invokeFunction(QString name, QString subPath, Payload body, CallOptions options = {}) = 0;
  // A server function called with the public key only, never a user token (the
  // sign-in helpers): POST of a JSON body to name/subPath; the status and the body as
  // they came. Fails only with "network", "timeout" or "cancelled"; a client without
  // HTTP fails with "network".
  struct FunctionReply {
    int status = 0;
    QByteArray body;
  };
  virtual QCoro::Task<FunctionReply> invokePublicFunction(QString name, QString subPath, QByteArray body,
                                                          CallOptions options = {});

  virtual std::unique_ptr<RealtimeChannel> channel(const QString& topic) = 0;

  virtual QCoro::Task<QString> signedUploadUrl(QString bucket, QString path, CallOptions options = {}) = 0;
  virtual QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int expiresInSeconds,
                                                 CallOptions options = {}) = 0;
  // The public project key that every request to the backend carries, signed storage
  // addresses included; empty where the backend asks for none.
  virtual QByteArray publicApiKey() const { return {}; }
  // A session restored at start that can never be renewed here, its refresh token not
  // being on this computer (the books were moved or copied from another account or
  // folder), is dropped as a sign-out of this device; true when that happened.
  virtual QCoro::Task<bool> dropSessionNotKeptHere();
  // Whether the latest answer at the backend's address refused the app's key: another
  // backend answers there, which knows nothing of this shop or its session.
  bool keyRefused() const { return keyRefused_; }

  // Calls fn with the latest auth state at once, then with every later one, until
  // the context object is destroyed.
  QMetaObject::Connection listenAuthState(QObject* context, std::function<void(const AuthState&)> fn);

 signals:
  void authStateChanged(const qirvane::AuthState& state);
  // A request got an answer from the backend (any status): the network is there.
  void reached();
  // keyRefused() turned.
  void keyRefusedChanged(bool refused);

 protected:
  void noteKeyRefused(bool refused) {
    if (refused == keyRefused_) return;
    keyRefused_ = refused;
    emit keyRefusedChanged(refused);
  }

 private:
  bool keyRefused_ = false;
};

}  // namespace qirvane
