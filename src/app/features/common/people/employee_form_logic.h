#pragma once
// What the employee form holds and the rules it follows, without widgets: reading a
// member row's permissions, building the permissions object "Save" sends, the
// messages of refused login calls, and the permission switches with the keys each
// one needs.
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "core/util/payload.h"
#include "db/tables/business_members.h"
#include "db/tables/employees.h"

namespace qirvane {

struct PermArea;

struct EmployeeFormState {
  std::optional<db::BusinessMember> member;  // none: a new employee
  QString name;
  QString phone;
  QString loadedPhone;
  QMap<QString, bool> perms;  // permission and approval keys
  QString viewMode = QStringLiteral("assigned");  // "assigned" or "all"
  QString walletScope = QStringLiteral("all");    // "all" or "picked"
  QStringList walletIds;                          // in the order they were picked
  QStringList assignedIds;
  QStringList tagIds;
  bool busy = false;
  std::optional<db::Employee> employee;  // the staff record linked to the member
  std::optional<bool> ownKhata;
  std::optional<QString> replacementUserId;

  bool isEdit() const { return member.has_value(); }
  QString memberUserId() const;
  bool isOn(const QString& key) const { return perms.value(key, false); }
};

// A new form, or one loaded from the member row's permissions JSON.
EmployeeFormState employeeFormFor(const std::optional<db::BusinessMember>& member);

// The permissions object: every catalogue key as "true"/"false", the customer view,
// the wallet scope when picked, then the name and phone.
Payload buildEmployeePerms(const EmployeeFormState& state, const QString& name, const QString& phone);

// The phone without whitespace and hyphens.
QString phoneDigits(const QString& phone);

// The message for a refused login call.
QString employeeLoginErrorText(const Strings& s, const QString& code);

// Switching one permission on: the keys it needs that are not on yet.
QStringList missingDependencies(const EmployeeFormState& state, const QString& key);
void setPermArea(EmployeeFormState& state, const PermArea& area, bool on);
// Every permission key; all on also shows every customer.
void setAllPerms(EmployeeFormState& state, bool on);
void setAllApprovals(EmployeeFormState& state, bool on);
// The customers area card's line.
QString customersBadge(const Strings& s, const EmployeeFormState& state);

// A display name for a member row: "_name", else "_phone", else a dash.
QString memberDisplayName(const db::BusinessMember& member);
QString memberPhone(const db::BusinessMember& member);

// An extra (keyed) text, or its fallback when the key is missing.
QString teamText(const Strings& s, const QString& key, const QString& fallback);

// The route's extra value: the member row to edit (none: a new employee).
struct TeamMemberExtra {
  std::optional<db::BusinessMember> member;
};

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::TeamMemberExtra)
