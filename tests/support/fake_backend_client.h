#pragma once
#include <QHash>
#include <QPointer>

#include "core/backend/backend_client.h"

namespace qirvane::test {

class FakeRealtimeChannel;

// An in-memory backend: password accounts, sessions with auth events, tables with
// the filters, order and ranges of table reads, upserts, scripted remote procedures
// and functions, realtime channels fed by the test, and signed storage addresses.
class FakeBackendClient : public BackendClient {
  Q_OBJECT
 public:
  explicit FakeBackendClient(QObject* parent = nullptr);
  ~FakeBackendClient() override;

  void addAccount(const QString& email, const QString& password, const BackendUser& user);
  // Starts as if a session had been restored from the local cache.
  void restoreSession(const BackendSession& session);
  // The next request fails with AppError carrying this code.
  void failNext(const QString& code) { failNext_ = code; }
  void setRpc(const QString& name, std::function<Payload(const Payload&)> fn) { rpcs_[name] = std::move(fn); }
  void setFunction(const QString& name, std::function<Payload(const Payload&)> fn) { functions_[name] = std::move(fn); }
  QList<Payload>& table(const QString& name) { return tables_[name]; }
  // Delivers a row change or broadcast to every subscribed channel of the topic.
  void emitRowChange(const QString& topic, const QString& table, const QString& type, const Payload& record);
  void emitBroadcast(const QString& topic, const QString& event, const Payload& payload);
  int requestCount() const { return requests_; }

  std::optional<BackendSession> currentSession() const override;
  AuthState latestAuthState() const override;
  QCoro::Task<BackendSession> signInWithPassword(QString email, QString password) override;
  QCoro::Task<> sendOtp(QString phoneOrEmail) override;
  QCoro::Task<BackendSession> verifyOtp(QString phoneOrEmail, QString token) override;
  QCoro::Task<BackendSession> refreshSession() override;
  QCoro::Task<> signOut() override;
  QCoro::Task<QList<Payload>> select(TableQuery query) override;
  QCoro::Task<QList<Payload>> upsert(QString table, QList<Payload> rows, UpsertOptions options) override;
  QCoro::Task<Payload> rpc(QString function, Payload args) override;
  QCoro::Task<Payload> invokeFunction(QString name, Payload body) override;
  std::unique_ptr<RealtimeChannel> channel(const QString& topic) override;
  QCoro::Task<QString> signedUploadUrl(QString bucket, QString path) override;
  QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int expiresInSeconds) override;

 private:
  friend class FakeRealtimeChannel;
  void request();
  void publish(AuthEvent event);
  BackendSession newSession(const BackendUser& user);

  struct Account {
    QString password;
    BackendUser user;
  };
  QHash<QString, Account> accounts_;
  QHash<QString, QString> otps_;
  std::optional<BackendSession> session_;
  AuthState latest_;
  QString failNext_;
  QHash<QString, QList<Payload>> tables_;
  QHash<QString, std::function<Payload(const Payload&)>> rpcs_, functions_;
  QList<QPointer<FakeRealtimeChannel>> channels_;
  int requests_ = 0;
  int tokenSerial_ = 0;
};

}  // namespace qirvane::test
