#pragma once
// Client of the backend's "account-danger" function: e-mailed confirmation codes, the
// two-step e-mail change, and deleting the account, resetting a business or deleting
// one. Local data is cleared only after the server has agreed.
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

#include "core/providers/provider_container.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane {

class AppDb;
class BackendClient;

// One text code: "unauthorized", "network", "server_error" or the server's own.
class DangerException : public AppError {
 public:
  explicit DangerException(const QString& error)
      : AppError(error, QStringLiteral("DangerException(") + error + QLatin1Char(')')), error_(error) {}
  const QString& error() const { return error_; }

 private:
  QString error_;
};

// The server did its part but removing the same data on this device failed. The
// removal is recorded in the setting kPendingLocalKey and retried at the next start
// (finishLocalRemovals) until it succeeds; the caller treats the operation as done.
class DangerLocalPending : public AppError {
 public:
  explicit DangerLocalPending(const QString& kind)
      : AppError(QStringLiteral("local_pending"), QStringLiteral("local removal pending: ") + kind) {}
};

class DangerService {
 public:
  static constexpr int kTimeLimitMs = 40000;
  // A JSON list of {"kind", "business_id"}: local removals still to do.
  static constexpr const char* kPendingLocalKey = "danger_local_pending";
  // Runs every recorded local removal; the ones that fail stay recorded. Returns how
  // many are left.
  static QCoro::Task<int> finishLocalRemovals(AppDb& db);
  static bool hasPendingLocalRemovals(AppDb& db);
  // `clearMedia` forgets every cached photo and pending upload of the account (the
  // upload service's), after a deleted account's data.
  DangerService(AppDb& db, BackendClient* client, std::function<void()> clearMedia = {})
      : db_(&db), client_(client), clearMedia_(std::move(clearMedia)) {}

  QCoro::Task<Payload> sendOtp(QString purpose);
  QCoro::Task<Payload> verifyOtp(QString purpose, QString code);
  QCoro::Task<Payload> changeEmailStart(QString newEmail, QString code);
  QCoro::Task<Payload> changeEmailCommit(QString newEmail, QString code);
  QCoro::Task<> deleteAccount(QString code);
  QCoro::Task<> resetBusiness(QString businessId, QString code);
  QCoro::Task<> deleteBusiness(QString businessId, QString code);

 private:
  QCoro::Task<Payload> post(QString operation, Payload body);
  // The local half after the server agreed; on failure records it and throws
  // DangerLocalPending.
  QCoro::Task<> removeLocally(QString kind, QString businessId);

  AppDb* db_;
  BackendClient* client_;
  std::function<void()> clearMedia_;
};

extern const Provider<DangerService> dangerServiceProvider;

}  // namespace qirvane
