#pragma once
// The owner's clients for the logins the backend makes for staff ("employee-auth",
// the device procedures) and for customers ("customer-auth").
//
// The backend keeps only password hashes: a password comes back only from the calls
// that make one (create, reset, a phone change), and is shown to the owner then.
// Asking for a login's credentials later gives its user name only.
#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/providers/provider_container.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane {

class BackendClient;

class EmployeeLoginException : public AppError {
 public:
  explicit EmployeeLoginException(const QString& code) : AppError(code, {}) {}
  QString text() const { return QStringLiteral("EmployeeLoginException(") + code() + QLatin1Char(')'); }
};

class CustomerLoginException : public AppError {
 public:
  explicit CustomerLoginException(const QString& code) : AppError(code, {}) {}
  QString text() const { return QStringLiteral("CustomerLoginException(") + code() + QLatin1Char(')'); }
};

struct EmployeeLogin {
  QString username;
  // Only right after it was made or reset; none when the credentials are looked up.
  std::optional<QString> password;
  std::optional<QString> userId;
};

struct EmployeeDevice {
  QString id;
  std::optional<QString> platform, model, appVersion;
  std::optional<QDateTime> lastSeenAt, revokedAt;
  // The model, else a name for the platform, else "Unknown device".
  QString label() const;
  static EmployeeDevice fromRow(const Payload& row);
};

class EmployeeLoginService {
 public:
  static constexpr int kDeviceLimitMs = 15000;
  // client: none for the process's backend client.
  explicit EmployeeLoginService(BackendClient* client = nullptr) : client_(client) {}

  QCoro::Task<EmployeeLogin> create(QString businessId, QString fullName, Payload permissions, QString phone);
  // The login's user name; its password is never available again.
  QCoro::Task<EmployeeLogin> show(QString businessId, QString userId);
  QCoro::Task<EmployeeLogin> reset(QString businessId, QString userId);
  QCoro::Task<EmployeeLogin> changeIdentity(QString businessId, QString fullName, QString phone, QString userId);
  QCoro::Task<Payload> deactivate(QString businessId, QString userId);
  QCoro::Task<Payload> reactivate(QString businessId, QString userId);
  QCoro::Task<Payload> setPermissions(QString businessId, Payload permissions, QString userId);
  QCoro::Task<QList<EmployeeDevice>> devices(QString businessId, QString userId);
  QCoro::Task<> logoutDevice(QString businessId, QString deviceId, QString userId);

 private:
  QCoro::Task<Payload> raw(Payload body);
  QCoro::Task<EmployeeLogin> credentials(Payload body, bool withPassword);
  BackendClient* client() const;
  BackendClient* client_;
};

struct CustomerLogin {
  QString username;
  // Only right after it was made or reset.
  std::optional<QString> password;
};

class CustomerLoginService {
 public:
  explicit CustomerLoginService(BackendClient* client = nullptr) : client_(client) {}
  QCoro::Task<CustomerLogin> create(QString businessId, QString fullName, QString partyId, QString phone);
  // The login's user name; its password is never available again.
  QCoro::Task<CustomerLogin> show(QString partyId);
  QCoro::Task<CustomerLogin> reset(QString partyId);
  QCoro::Task<> revoke(QString partyId);

 private:
  QCoro::Task<Payload> invoke(Payload body);
  QCoro::Task<CustomerLogin> credentials(Payload body, bool withPassword);
  BackendClient* client() const;
  BackendClient* client_;
};

extern const Provider<EmployeeLoginService> employeeLoginServiceProvider;
extern const Provider<CustomerLoginService> customerLoginServiceProvider;

}  // namespace qirvane
