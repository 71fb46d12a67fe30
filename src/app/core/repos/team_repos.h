#pragma once
// The team and the account's own records: a staff member's membership and what the
// member may see (groups and assigned customers), the business rows the owner
// edits, the signed-in user's profile, and the user's in-app notifications. Each
// call writes its rows and their outbox rows in one transaction.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/util/payload.h"
#include "db/tables/business_members.h"
#include "db/tables/businesses.h"

namespace qirvane {

class AppDb;

class TeamRepo {
 public:
  explicit TeamRepo(AppDb& db) : db_(db) {}
  // Makes the member's live group scope (or assigned customers) equal to the wanted
  // set: new rows for the missing ids, soft deletes for the ones no longer wanted.
  void setTagScope(const QString& actorUserId, const QString& businessId, const QStringList& wantedTagIds,
                   const QString& memberUserId);
  void setAssignments(const QString& actorUserId, const QString& businessId, const QStringList& wantedPartyIds,
                      const QString& memberUserId);
  // Of the customers wanted for the member, those he can be given now: live, or assigned
  // to him already. Read in the caller's transaction.
  QStringList assignableParties(const QString& businessId, const QStringList& partyIds, const QString& memberUserId) const;
  // Ends the membership (deleted and inactive); the login itself lives on the backend.
  void deleteEmployee(const QString& actorUserId, const db::BusinessMember& member);

 private:
  AppDb& db_;
};

struct BusinessProfile {
  QString name;
  std::optional<QString> kind;
  std::optional<QString> address;
  std::optional<QString> taxNumber;
  std::optional<QString> email;
  QStringList phones;
  std::optional<QString> logoUrl;
  QString currency;
  std::optional<QString> whatsapp;
  std::optional<Payload> customFields;     // given: replaces the extra fields
  std::optional<QString> signatureUrl;     // not given: the signature is cleared
};

class BusinessRepo {
 public:
  explicit BusinessRepo(AppDb& db) : db_(db) {}
  QString createBusiness(const QString& ownerId, const QString& name, const std::optional<QString>& kind,
                         const std::optional<QString>& address, const std::optional<QString>& taxNumber,
                         const std::optional<QString>& email, const QStringList& phones, const QString& country,
                         const QString& currency, const std::optional<QString>& whatsapp);
  // Each throws RowGone, with nothing written, when the business is gone or trashed.
  void updateBusiness(const QString& businessId, const BusinessProfile& profile);
  void setBusinessSettings(const QString& businessId, const Payload& settings);
  // The same writes made by a user through the business's profile: refused, with
  // nothing written, when the row is gone or trashed, or when the actor is a member
  // whose row does not grant "edit_business" as it stands in the write's transaction.
  // asLoaded: the row the form was filled from. Given, only what the user changed against
  // it is written (OutboxTx::updateEdited): another device's change pulled while the form
  // stood stays, and a field changed both there and here throws ChangedMeanwhile.
  enum class [[nodiscard]] ProfileWrite { Written, Missing, NoPermission };
  ProfileWrite updateBusinessAs(const QString& actorUserId, const QString& businessId, const BusinessProfile& profile,
                                const std::optional<db::Business>& asLoaded = std::nullopt);
  ProfileWrite setBusinessSettingsAs(const QString& actorUserId, const QString& businessId, const Payload& settings);
  static std::optional<QString> whatsappOf(const db::Business& business);

 private:
  static Payload decodeMap(const QString& json);
  // Inside the caller's transaction.
  void writeProfile(const db::Business& row, const BusinessProfile& profile, const std::optional<db::Business>& asLoaded = std::nullopt);
  AppDb& db_;
};

struct ProfileUpdate {
  std::optional<QString> fullName;
  std::optional<QString> phone;
  std::optional<QString> fatherName;
  std::optional<QString> cnic;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> dateOfBirth;
  std::optional<QString> gender;
  std::optional<QString> whatsapp;
  std::optional<QString> recoveryEmail;
  std::optional<QString> backupPinHash;
  std::optional<QString> signatureUrl;
};

class ProfileRepo {
 public:
  explicit ProfileRepo(AppDb& db) : db_(db) {}
  void updateProfile(const QString& userId, const ProfileUpdate& update);
  void setNotificationPrefs(const QString& userId, const Payload& prefs);

  // The backup PIN's hash: SHA-256 (lowercase hex) of the salt, ":" and the PIN. The
  // salt is one fixed value shared by every install, the recovery side and the app
  // lock's backup-PIN check, so a stored PIN always verifies; no device setting can
  // change it.
  static QString backupPinSalt();
  static QString backupPinHash(const QString& pin);

 private:
  AppDb& db_;
};

class NotificationRepo {
 public:
  explicit NotificationRepo(AppDb& db) : db_(db) {}
  // False, with nothing written, when the notice went meanwhile (deleted elsewhere, or
  // removed for good); true when it is read now.
  bool markRead(const QString& id);
  // Each marks the user's unread notices as they stand at the write and answers how many.
  int markAllRead(const QString& userId);
  int markTeamMessagesRead(const QString& userId);
  void softDelete(const QString& id, const QString& deletingUserId);
  int deleteAll(const QString& userId, const QString& deletingUserId);

 private:
  int markUnreadRead(const QString& userId, const QString& kinds);
  AppDb& db_;
};

}  // namespace qirvane
