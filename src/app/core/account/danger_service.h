#pragma once
// Client of the backend's "account-danger" function: e-mailed confirmation codes, the
// two-step e-mail change, and deleting the account, resetting a business or deleting
// one. Local data is cleared only after the server has agreed.
#include <QString>
#include <qcoro/qcorotask.h>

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

class DangerService {
 public:
  static constexpr int kTimeLimitMs = 40000;
  DangerService(AppDb& db, BackendClient* client) : db_(&db), client_(client) {}

  QCoro::Task<Payload> sendOtp(QString purpose);
  QCoro::Task<Payload> verifyOtp(QString purpose, QString code);
  QCoro::Task<Payload> changeEmailStart(QString newEmail, QString code);
  QCoro::Task<Payload> changeEmailCommit(QString newEmail, QString code);
  QCoro::Task<> deleteAccount(QString code);
  QCoro::Task<> resetBusiness(QString businessId, QString code);
  QCoro::Task<> deleteBusiness(QString businessId, QString code);

 private:
  QCoro::Task<Payload> post(QString operation, Payload body);

  AppDb* db_;
  BackendClient* client_;
};

extern const Provider<DangerService> dangerServiceProvider;

}  // namespace qirvane
