#include "core/account/danger_service.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <QFile>
#include <QSaveFile>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/media/upload_service.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

// Beside the database file: where a removal is noted when the database refuses the
// note itself (the same full disk or locked file that failed the removal).
QString spareNotePath(AppDb& db) {
  const QString path = db.path();
  if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.contains(QStringLiteral("mode=memory"))) return {};
  return path + QStringLiteral(".removals");
}

Payload::Json listIn(const std::optional<QString>& text) {
  const auto parsed = text ? Payload::tryParse(text->toUtf8()) : std::nullopt;
  if (!parsed || !parsed->json().is_array()) return Payload::Json::array();
  return parsed->json();
}

Payload::Json spareNote(AppDb& db) {
  const QString path = spareNotePath(db);
  if (path.isEmpty()) return Payload::Json::array();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Payload::Json::array();
  return listIn(QString::fromUtf8(f.readAll()));
}

// Each removal once: the database's note, then the spare one's.
Payload pendingRemovals(AppDb& db) {
  Payload::Json list = listIn(db.getSetting(QString::fromLatin1(DangerService::kPendingLocalKey)));
  for (const auto& item : spareNote(db))
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  return Payload(list);
}

void storePendingRemovals(AppDb& db, const Payload& list) {
  const QString key = QString::fromLatin1(DangerService::kPendingLocalKey);
  if (list.json().empty()) db.deleteSetting(key);
  else db.setSetting(key, list.toString());
  // The database holds the whole list now.
  if (const QString spare = spareNotePath(db); !spare.isEmpty() && QFile::exists(spare)) QFile::remove(spare);
}

// The note of last resort: the removal is written beside the database, whole or not at all.
bool storeSpareNote(AppDb& db, const Payload& list) {
  const QString path = spareNotePath(db);
  if (path.isEmpty()) return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(list.toString().toUtf8());
  return f.commit();
}

// One local removal: "delete_account", "reset_business" or "delete_business".
QCoro::Task<> runLocalRemoval(AppDb& db, QString kind, QString businessId) {
  if (kind == QLatin1String("delete_account")) {
    auto wipe = db.wipeSyncedData();
    co_await wipe;
  } else if (kind == QLatin1String("reset_business")) {
    auto reset = db.resetBusinessDataLocal(businessId);
    co_await reset;
  } else if (kind == QLatin1String("delete_business")) {
    auto remove = db.deleteBusinessLocal(businessId);
    co_await remove;
    clearBusinessMedia(mediaFolderOf(db), businessId);
  }
}

}  // namespace

bool DangerService::hasPendingLocalRemovals(AppDb& db) { return !pendingRemovals(db).json().empty(); }

QCoro::Task<int> DangerService::finishLocalRemovals(AppDb& db) {
  const Payload list = pendingRemovals(db);
  Payload left(Payload::Json::array());
  for (const auto& item : list.json()) {
    if (!item.is_object()) continue;
    const Payload p(item);
    try {
      auto running = runLocalRemoval(db, p.str(QStringLiteral("kind")), p.str(QStringLiteral("business_id")));
      co_await running;
    } catch (const std::exception& e) {
      logLine("[danger] ", QStringLiteral("local removal still failing: ") + QString::fromUtf8(e.what()));
      left.json().push_back(item);
    }
  }
  storePendingRemovals(db, left);
  co_return int(left.json().size());
}

QCoro::Task<> DangerService::removeLocally(QString kind, QString businessId) {
  bool failed = false;
  try {
    auto running = runLocalRemoval(*db_, kind, businessId);
    co_await running;
  } catch (const std::exception& e) {
    logLine("[danger] ", QStringLiteral("local removal failed after the server's: ") + QString::fromUtf8(e.what()));
    failed = true;
  }
  if (!failed) co_return;
  Payload list = pendingRemovals(*db_);
  Payload::Json item = Payload::Json::object();
  item["kind"] = kind.toStdString();
  item["business_id"] = businessId.toStdString();
  list.json().push_back(item);
  // The server has done its part: whatever the note meets, the caller hears "pending".
  try {
    storePendingRemovals(*db_, list);
  } catch (const std::exception& e) {
    logLine("[danger] ", QStringLiteral("pending removal not stored in the database: ") + QString::fromUtf8(e.what()));
    if (!storeSpareNote(*db_, list)) logLine("[danger] ", QStringLiteral("pending removal not noted beside it either"));
  }
  throw DangerLocalPending(kind);
}

const Provider<DangerService> dangerServiceProvider{QStringLiteral("dangerServiceProvider"), [](Ref& ref) {
  // Rebuilt with the upload service, so the pointer never outlives it.
  UploadService* uploads = &ref.watch(uploadServiceProvider);
  return std::make_shared<DangerService>(ref.read(dbProvider), backendClient(), [uploads] { uploads->clearAll(); });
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
  auto local = removeLocally(QStringLiteral("delete_account"), QString());
  std::exception_ptr pending;
  try {
    co_await local;
  } catch (...) {
    pending = std::current_exception();
  }
  // The account is gone at the server: its photos and waiting uploads go too, whether
  // or not the wipe of its rows has to wait for the next start.
  if (clearMedia_) clearMedia_();
  if (pending) std::rethrow_exception(pending);
}

QCoro::Task<> DangerService::resetBusiness(QString businessId, QString code) {
  auto call = post(QStringLiteral("reset-business"),
                   Payload().set(QStringLiteral("business_id"), businessId).set(QStringLiteral("code"), code));
  co_await call;
  auto local = removeLocally(QStringLiteral("reset_business"), businessId);
  co_await local;
}

QCoro::Task<> DangerService::deleteBusiness(QString businessId, QString code) {
  auto call = post(QStringLiteral("delete-business"),
                   Payload().set(QStringLiteral("business_id"), businessId).set(QStringLiteral("code"), code));
  co_await call;
  auto local = removeLocally(QStringLiteral("delete_business"), businessId);
  co_await local;
}

}  // namespace qirvane
