#pragma once
// The app mode of the signed-in account ("shopkeeper", "employee", "customer"; none
// until the splash decision sets it), kept in the setting "app_mode"; and the kind of
// login an e-mail address belongs to.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

namespace appmode {
inline const QString kShopkeeper = QStringLiteral("shopkeeper");
inline const QString kEmployee = QStringLiteral("employee");
inline const QString kCustomer = QStringLiteral("customer");
}  // namespace appmode

// The synthetic e-mail domains of the logins an owner makes for staff and customers.
QString employeeLoginDomain();
QString customerLoginDomain();

enum class LoginKind { owner, employee, customer };
LoginKind loginKindOf(const QString& email);

class AppModeNotifier : public ValueNotifier<std::optional<QString>> {
 public:
  explicit AppModeNotifier(AppDb& db) : db_(&db) {}
  void set(const QString& mode);
  void clear();
  // Shows the stored mode again (after a write that was rolled back).
  void load();

 private:
  AppDb* db_;
};

extern const Provider<AppModeNotifier> appModeProvider;

// The business to make active when a mode is entered, or none to leave it as it is.
// Owner mode only ever keeps a business the user owns: an employer's business that
// was active in employee mode is replaced by the oldest owned one.
std::optional<QString> businessForMode(const QString& mode, const std::optional<QString>& active,
                                       const QStringList& ownedOldestFirst, const QStringList& employeeOldestFirst,
                                       const QStringList& customerOldestFirst);

}  // namespace qirvane
