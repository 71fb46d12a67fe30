#include "core/account/danger_service.h"

#include <chrono>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/media/upload_service.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"

namespace qirvane {

const Provider<DangerService> dangerServiceProvider{QStringLiteral("dangerServiceProvider"), [](Ref& ref) {
  return std::make_shared<DangerService>(ref.read(dbProvider), backendClient());
}};

QCoro::Task<Payload> DangerService::post(QString operation, Payload body) {
  const auto session = client_ ? client_->currentSession() : std::nullopt;
  // A restored session carries no access token until its first request refreshes it.
  if (!session || (session->accessToken.isEmpty() && session->refreshToken.isEmpty()))
    throw DangerException(QStringLiteral("unauthorized"));
  Payload reply;
  try {
    auto call = client_->invokeFunction(QStringLiteral("account-danger"), operation, std::move(body),
                                        CallOptions::limit(std::chrono::milliseconds(kTimeLimitMs)));
    reply = co_await call;
  } catch (const BackendError& e) {
    const auto error = e.body().optStr(QStringLiteral("error"));
    throw DangerException(error && !error->isEmpty() ? *error : QStringLiteral("server_error"));
  } catch (const AppError&) {
    throw DangerException(QStringLiteral("network"));  // no connection, time limit, cancelled
  }
  // An answer that is not an object is a decoding failure, not a refusal.
  if (!reply.isObject()) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("account-danger: reply is not an object"));
  co_return reply;
}

QCoro::Task<Payload> DangerService::sendOtp(QString purpose) {
  auto call = post(QStringLiteral("send-otp"), Payload().set(QStringLiteral("purpose"), purpose));
  Payload reply = co_await call;
  co_return reply;
}

QCoro::Task<Payload> DangerService::verifyOtp(QString purpose, QString code) {
  auto call = post(QStringLiteral("verify-otp"), Payload().set(QStringLiteral("purpose"), purpose).set(QStringLiteral("code"), code));
  Payload reply = co_await call;
  co_return reply;
}

QCoro::Task<Payload> DangerService::changeEmailStart(QString newEmail, QString code) {
  auto call = post(QStringLiteral("change-email-start"),
                   Payload().set(QStringLiteral("new_email"), newEmail).set(QStringLiteral("code"), code));
  Payload reply = co_await call;
  co_return reply;
}

QCoro::Task<Payload> DangerService::changeEmailCommit(QString newEmail, QString code) {
  auto call = post(QStringLiteral("change-email-commit"),
                   Payload().set(QStringLiteral("new_email"), newEmail).set(QStringLiteral("code"), code));
  Payload reply = co_await call;
  co_return reply;
}

QCoro::Task<> DangerService::deleteAccount(QString code) {
  auto call = post(QStringLiteral("delete-account"), Payload().set(QStringLiteral("code"), code));
  co_await call;
  auto wipe = db_->wipeSyncedData();
  co_await wipe;
}

QCoro::Task<> DangerService::resetBusiness(QString businessId, QString code) {
  auto call = post(QStringLiteral("reset-business"),
                   Payload().set(QStringLiteral("business_id"), businessId).set(QStringLiteral("code"), code));
  co_await call;
  auto reset = db_->resetBusinessDataLocal(businessId);
  co_await reset;
}

QCoro::Task<> DangerService::deleteBusiness(QString businessId, QString code) {
  auto call = post(QStringLiteral("delete-business"),
                   Payload().set(QStringLiteral("business_id"), businessId).set(QStringLiteral("code"), code));
  co_await call;
  auto remove = db_->deleteBusinessLocal(businessId);
  co_await remove;
  clearBusinessMedia(mediaFolderOf(*db_), businessId);
}

}  // namespace qirvane
