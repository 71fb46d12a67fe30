#pragma once
// The catalogue of what an owner can allow a team member (permission keys) and which
// of a member's actions wait for the owner's OK (approval keys), the keys a key needs
// in order to work, and the checks every screen asks about the signed-in member.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "core/repos/ledger_seams.h"

namespace qirvane {

namespace db {
class BusinessMember;
}

struct PermInfo {
  QString key;
  QString labelEn;
  QString labelUr;
  // Roman Urdu labels for Urdu; English for English and Hinglish.
  QString label(AppLanguage language) const;
};

struct PermGroup {
  QString titleEn;
  QString titleUr;
  QList<PermInfo> items;
};

struct PermArea {
  QString id;
  QString icon;
  QString titleEn;
  QString titleUr;
  QList<PermGroup> groups;
  QString keywords;  // space-separated search words
  QStringList keys() const;
};

const QList<PermArea>& kPermissionAreas();
const QList<PermArea>& kApprovalAreas();
const QList<PermGroup>& kPermissionGroups();
const QList<PermGroup>& kApprovalGroups();
const QStringList& kAllPermKeys();
const QStringList& kAllApprovalKeys();

// The keys a key needs, directly or through other keys, in the order found; never the
// key itself.
QStringList resolvePermDependencies(const QString& key);
// The label of a permission key; any other key (approval keys too) comes back as it is.
QString permLabel(const QString& key, AppLanguage language);

// A stored permissions JSON as a map of texts; empty when it does not decode. Values
// that are not texts are left out (a boolean true grants nothing).
QMap<QString, QString> decodePerms(const QString& json);

// Does this member row grant the key (deleted: no; owner: yes; inactive: no).
bool memberHasPerm(const db::BusinessMember& member, const QString& key);

// The checks of the signed-in user, from the app mode and the live membership row of
// the active business (none while loading or when there is none).
// The permissions the ledger checks, read from a member row (see memberHasPerm).
class MemberPermissions final : public LedgerPermissions {
 public:
  explicit MemberPermissions(const db::BusinessMember& member);
  bool has(const QString& key) const override;

 private:
  bool deleted_;
  bool owner_;
  bool active_;
  QMap<QString, QString> perms_;
};

bool hasPerm(const std::optional<QString>& appMode, const db::BusinessMember* member, const QString& key);
QString customerScope(const std::optional<QString>& appMode, const db::BusinessMember* member);
std::optional<QString> assignedFilterUserId(const std::optional<QString>& appMode, const db::BusinessMember* member,
                                            const std::optional<QString>& userId);
bool permKeyPresent(const std::optional<QString>& appMode, const db::BusinessMember* member, const QString& key);
// None: every wallet.
std::optional<QSet<QString>> allowedWalletIds(const std::optional<QString>& appMode, const db::BusinessMember* member);
bool canSeeAlerts(const std::optional<QString>& appMode, const db::BusinessMember* member);
bool employeeDeactivated(const std::optional<QString>& appMode, const db::BusinessMember* member);

}  // namespace qirvane
