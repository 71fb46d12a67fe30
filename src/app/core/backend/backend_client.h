#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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

// One filter of a table read: column, operator ("eq", "neq", "gt", "gte", "lt",
// "lte", "in", "is") and the value as the wire writes it.
struct RowFilter {
  QString column;
  QString op;
  QString value;
};

struct TableQuery {
  QString table;
  QString columns = QStringLiteral("*");
  QList<RowFilter> filters;
  // Order terms "column" or "column.desc"; a keyset read adds gt/lt filters.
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

// A realtime channel: row changes of tables and broadcasts on one topic.
class RealtimeChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QString topic() const = 0;
  virtual QCoro::Task<> subscribe() = 0;
  virtual QCoro::Task<> unsubscribe() = 0;
  virtual QCoro::Task<> broadcast(const QString& event, const Payload& payload) = 0;
 signals:
  // type is "INSERT", "UPDATE" or "DELETE"; record the new row (old for DELETE).
  void rowChanged(const QString& table, const QString& type, const Payload& record);
  void broadcastReceived(const QString& event, const Payload& payload);
  void statusChanged(const QString& status);
};

// The hosted backend as the app sees it. Every request has a time limit and fails
// with AppError (code from the backend's error body, "network", "timeout", ...).
class BackendClient : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The session as it stands now; available at once at boot (restored from the
  // local cache), none when nobody is signed in.
  virtual std::optional<BackendSession> currentSession() const = 0;
  // The latest auth state, which every new listener receives first.
  virtual AuthState latestAuthState() const = 0;

  virtual QCoro::Task<BackendSession> signInWithPassword(QString email, QString password) = 0;
  virtual QCoro::Task<> sendOtp(QString phoneOrEmail) = 0;
  virtual QCoro::Task<BackendSession> verifyOtp(QString phoneOrEmail, QString token) = 0;
  virtual QCoro::Task<BackendSession> refreshSession() = 0;
  virtual QCoro::Task<> signOut() = 0;

  virtual QCoro::Task<QList<Payload>> select(TableQuery query) = 0;
  virtual QCoro::Task<QList<Payload>> upsert(QString table, QList<Payload> rows, UpsertOptions options) = 0;
  virtual QCoro::Task<Payload> rpc(QString function, Payload args) = 0;
  virtual QCoro::Task<Payload> invokeFunction(QString name, Payload body) = 0;

  virtual std::unique_ptr<RealtimeChannel> channel(const QString& topic) = 0;

  virtual QCoro::Task<QString> signedUploadUrl(QString bucket, QString path) = 0;
  virtual QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int expiresInSeconds) = 0;

  // Calls fn with the latest auth state at once, then with every later one, until
  // the context object is destroyed.
  QMetaObject::Connection listenAuthState(QObject* context, std::function<void(const AuthState&)> fn);

 signals:
  void authStateChanged(const qirvane::AuthState& state);
};

}  // namespace qirvane
