/*
 * Converts between a member row's permissions JSON and the state of the employee form, and applies
 * the rules that tie permission switches together. employeeFormFor reads the keys that
 * buildEmployeePerms writes, so a key or value changed in one has to change in the other. The
 * switch functions edit the state in place, and nothing is stored here.
 */
#include "features/common/people/employee_form_logic.h"

#include <QRegularExpression>

#include "core/auth/permissions.h"

namespace qirvane {

// A non-empty replacement id takes precedence over the member row's own. A new employee with
// neither gives an empty string.
QString EmployeeFormState::memberUserId() const {
  if (replacementUserId && !replacementUserId->isEmpty()) return *replacementUserId;
  return member ? member->userId() : QString();
}

EmployeeFormState employeeFormFor(const std::optional<db::BusinessMember>& member) {
  EmployeeFormState st;
  st.member = member;
  // A new form keeps the struct's defaults, so its customer view is "assigned". A loaded row with
  // no view_customers value gets "all" instead, from the test further down.
  if (!member) return st;
  const QMap<QString, QString> map = decodePerms(member->permissionsJson());
  st.name = map.value(QStringLiteral("_name"));
  st.phone = map.value(QStringLiteral("_phone"));
  st.loadedPhone = st.phone.trimmed();
  // Only the exact text "true" switches a key on; a missing key or any other text loads as off.
  for (const QString& k : kAllPermKeys()) st.perms[k] = map.value(k) == u"true";
  for (const QString& k : kAllApprovalKeys()) st.perms[k] = map.value(k) == u"true";
  st.viewMode = map.value(QStringLiteral("view_customers")) == u"assigned" ? QStringLiteral("assigned")
                                                                           : QStringLiteral("all");
  st.walletScope = map.value(QStringLiteral("wallet_scope")) == u"picked" ? QStringLiteral("picked")
                                                                          : QStringLiteral("all");
  for (const QString& piece : map.value(QStringLiteral("wallet_ids")).split(QLatin1Char(','))) {
    const QString id = piece.trimmed();
    // Splitting an absent or empty value still yields one empty piece, which is dropped here. "a,
    // ,b" loads as a and b.
    if (!id.isEmpty()) st.walletIds << id;
  }
  return st;
}

Payload buildEmployeePerms(const EmployeeFormState& state, const QString& name, const QString& phone) {
  Payload p;
  const auto flag = [&](const QString& k) { return state.isOn(k) ? QStringLiteral("true") : QStringLiteral("false"); };
  for (const QString& k : kAllPermKeys()) p.set(k, flag(k));
  for (const QString& k : kAllApprovalKeys()) p.set(k, flag(k));
  p.set(QStringLiteral("view_customers"), state.viewMode);
  // Wallet keys are written just for the picked scope; without them the row loads back as "all".
  // Picked with no wallets writes an empty list and loads back as picked with none.
  if (state.walletScope == u"picked") {
    p.set(QStringLiteral("wallet_scope"), QStringLiteral("picked"));
    p.set(QStringLiteral("wallet_ids"), state.walletIds.join(QLatin1Char(',')));
  }
  p.set(QStringLiteral("_name"), name);
  p.set(QStringLiteral("_phone"), phone);
  return p;
}

// "12-34 56" becomes "123456". Other characters, such as a leading plus, stay.
QString phoneDigits(const QString& phone) {
  QString out = phone;
  static const QRegularExpression kDrop(QStringLiteral("[\\s-]"));
  out.remove(kDrop);
  return out;
}

QString employeeLoginErrorText(const Strings& s, const QString& code) {
  if (code == u"bad_phone") return s[Txt::addPhoneFirst];
  if (code == u"phone_taken")
    return teamText(s, QStringLiteral("teamPhoneTaken"), QStringLiteral("That phone already has a login. Use a different number."));
  if (code == u"forbidden") return s[Txt::somethingWentWrong];
  // Any code not matched above, an empty one included, ends here.
  return s[Txt::noInternetTryAgain];
}

QStringList missingDependencies(const EmployeeFormState& state, const QString& key) {
  QStringList missing;
  // Reports without changing the state. A key needed by more than one path is listed once, in the
  // order first met.
  for (const QString& k : resolvePermDependencies(key))
    if (!state.isOn(k) && !missing.contains(k)) missing << k;
  return missing;
}

void setPermArea(EmployeeFormState& state, const PermArea& area, bool on) {
  const QStringList keys = area.keys();
  for (const QString& k : keys) state.perms[k] = on;
  // Switching off touches the area's own keys alone. Switching on goes further, since a needed key
  // may belong to another area.
  if (!on) return;
  for (const QString& k : keys)
    for (const QString& need : resolvePermDependencies(k)) state.perms[need] = true;
}

void setAllPerms(EmployeeFormState& state, bool on) {
  for (const QString& k : kAllPermKeys()) state.perms[k] = on;
  // Switching off leaves the customer view as it is.
  if (on) state.viewMode = QStringLiteral("all");
}

void setAllApprovals(EmployeeFormState& state, bool on) {
  for (const QString& k : kAllApprovalKeys()) state.perms[k] = on;
}

QString customersBadge(const Strings& s, const EmployeeFormState& state) {
  if (state.viewMode == u"all") return s[Txt::empAllCustomers];
  // Customers and tags are added together: 3 assigned customers and 2 tags show 5, however many
  // customers a tag covers.
  return s[Txt::assignedOnly] + QStringLiteral(" · ") + QString::number(state.assignedIds.size() + state.tagIds.size());
}

QString memberDisplayName(const db::BusinessMember& member) {
  const QMap<QString, QString> map = decodePerms(member.permissionsJson());
  const QString name = map.value(QStringLiteral("_name")).trimmed();
  // A name of nothing but spaces counts as missing.
  if (!name.isEmpty()) return name;
  if (map.contains(QStringLiteral("_phone"))) return map.value(QStringLiteral("_phone"));
  return QStringLiteral("—");
}

QString memberPhone(const db::BusinessMember& member) {
  return decodePerms(member.permissionsJson()).value(QStringLiteral("_phone"));
}

QString teamText(const Strings& s, const QString& key, const QString& fallback) {
  return s.extraTexts().value(key, fallback);
}

}  // namespace qirvane
