/*
 * Writes team scopes, business profiles, user profiles and notification states as outbox changes
 * inside database transactions. The two scope setters compare a wanted list with the live rows,
 * insert what is missing and soft-delete what is no longer wanted. Profile edits of a business
 * pass through updateBusinessAs, which checks the row and the member's right before writeProfile
 * builds the update; its outcome is a ProfileWrite value, and updateBusiness turns Missing into
 * RowGone. Marking notices in bulk collects the unread ids and runs markRead on each within one
 * outer transaction.
 */
#include "core/repos/team_repos.h"

#include <QCryptographicHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "db/tables/member_tag_assignments.h"
#include "db/tables/notifications.h"
#include "db/tables/party_assignments.h"
#include "db/tables/profiles.h"

namespace qirvane {

namespace {

// Text that does not parse, or parses to something other than an object such as [1], falls back to
// a default Payload, so callers can look up and set keys without checking first.
Payload objectOr(const QString& json) {
  const auto parsed = Payload::tryParse(json.toUtf8());
  return parsed && parsed->isObject() ? *parsed : Payload();
}

// Trimmed optional field: absent stays absent, blank becomes null.
schema::ColumnValue<std::optional<QString>> trimmedField(const std::optional<QString>& v) {
  // An empty ColumnValue keeps the column out of the write. That differs from a ColumnValue
  // holding an empty optional, which stores null.
  if (!v) return {};
  const QString t = v->trimmed();
  // For example, " Lahore " is stored as "Lahore", while a field of only spaces clears the column.
  return t.isEmpty() ? std::optional<QString>() : std::optional<QString>(t);
}

// Unlike trimmedField, text that is present goes through untouched: spaces are kept, and an empty
// string stays an empty string instead of becoming null.
schema::ColumnValue<std::optional<QString>> asGiven(const std::optional<QString>& v) {
  if (!v) return {};
  return std::optional<QString>(*v);
}

}  // namespace

// ---- team ----

void TeamRepo::setTagScope(const QString& actorUserId, const QString& businessId, const QStringList& wantedTagIds,
                           const QString& memberUserId) {
  // Makes the member's live tag rows in this business match the wanted list. With T1 and T2 live
  // and T2, T3, T3 wanted, T3 is inserted once, T1 is soft-deleted and the T2 row is not touched,
  // so it keeps its creator and creation time. An empty list ends every live row found.
  const QDateTime at = now();
  const auto existing = query::queryList<db::MemberTagAssignmentsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM member_tag_assignments WHERE business_id = ? AND assigned_user_id = ? AND "
                     "deleted_at IS NULL"),
      businessId, memberUserId);
  QSet<QString> have;
  for (const auto& r : existing) have.insert(r.tagId());
  const QSet<QString> wanted(wantedTagIds.begin(), wantedTagIds.end());
  db_.transaction([&] {
    OutboxTx tx(db_);
    for (const auto& tag : wantedTagIds) {
      if (have.contains(tag)) continue;
      // Recording the id straight away makes a repeated entry in the wanted list fall into the
      // continue above.
      have.insert(tag);
      db::MemberTagAssignmentsCompanion c;
      c.createdAt = at;
      c.updatedAt = at;
      c.createdBy = std::optional<QString>(actorUserId);
      tx.insert<db::MemberTagAssignmentsTable>(
          db::MemberTagAssignmentsCompanion::insert(uuidV7(), businessId, memberUserId, tag, c));
    }
    // Walks the rows read before the inserts, so an assignment created a moment ago is not
    // considered for removal.
    for (const auto& r : existing) {
      if (wanted.contains(r.tagId())) continue;
      db::MemberTagAssignmentsCompanion c;
      c.id = r.id();
      c.updatedAt = at;
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actorUserId);
      tx.update<db::MemberTagAssignmentsTable>(c);
    }
  });
}

// Works like setTagScope, but on the customers assigned to a member. It replaces the whole set for
// that member and business, so callers must pass the customers to keep as well as the new ones;
// any live assignment left out of the list is ended.
void TeamRepo::setAssignments(const QString& actorUserId, const QString& businessId, const QStringList& wantedPartyIds,
                              const QString& memberUserId) {
  const QDateTime at = now();
  const auto existing = query::queryList<db::PartyAssignmentsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM party_assignments WHERE business_id = ? AND assigned_user_id = ? AND "
                     "deleted_at IS NULL"),
      businessId, memberUserId);
  QSet<QString> have;
  for (const auto& r : existing) have.insert(r.partyId());
  const QSet<QString> wanted(wantedPartyIds.begin(), wantedPartyIds.end());
  db_.transaction([&] {
    OutboxTx tx(db_);
    for (const auto& party : wantedPartyIds) {
      if (have.contains(party)) continue;
      have.insert(party);
      db::PartyAssignmentsCompanion c;
      c.createdAt = at;
      c.updatedAt = at;
      c.createdBy = std::optional<QString>(actorUserId);
      // The customer id comes before the member id here, while the tag insert above takes the
      // member first. All of these are QStrings, so a swapped pair would still compile.
      tx.insert<db::PartyAssignmentsTable>(
          db::PartyAssignmentsCompanion::insert(uuidV7(), businessId, party, memberUserId, c));
    }
    for (const auto& r : existing) {
      if (wanted.contains(r.partyId())) continue;
      db::PartyAssignmentsCompanion c;
      c.id = r.id();
      c.updatedAt = at;
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actorUserId);
      tx.update<db::PartyAssignmentsTable>(c);
    }
  });
}

// Keeps an id if the customer is live or if this member already has a live assignment to it in the
// business. A deleted customer who is still assigned therefore stays in the list, and passing the
// result to setAssignments does not end that assignment. Order and repeats are preserved. The id
// is bound twice, once for each EXISTS.
QStringList TeamRepo::assignableParties(const QString& businessId, const QStringList& partyIds, const QString& memberUserId) const {
  QStringList kept;
  for (const QString& id : partyIds)
    if (query::scalar<qint64>(db_.connection(),
                              QStringLiteral("SELECT EXISTS(SELECT 1 FROM parties WHERE id = ? AND deleted_at IS NULL) OR "
                                             "EXISTS(SELECT 1 FROM party_assignments WHERE business_id = ? AND party_id = ? AND "
                                             "assigned_user_id = ? AND deleted_at IS NULL)"),
                              id, businessId, id, memberUserId) != 0)
      kept << id;
  return kept;
}

// Soft-deletes the membership row alone; the assignment and tag scope rows of that person are not
// touched here.
void TeamRepo::deleteEmployee(const QString& actorUserId, const db::BusinessMember& member) {
  const QDateTime at = now();
  db_.transaction([&] {
    db::BusinessMembersCompanion c;
    c.id = member.id();
    c.updatedAt = at;
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actorUserId);
    // Cleared together with the deletion stamp, so the row is also inactive for code that looks at
    // this flag alone.
    c.isActive = false;
    // The user id and role are copied from the member passed in, so the log entry tells whose
    // membership ended, and in which role, without another read.
    ChangeLog log{actorUserId, member.businessId(), std::nullopt,
                  Payload().set("user_id", member.userId()).set("role", member.role()), std::nullopt,
                  QStringLiteral("delete")};
    OutboxTx(db_).update<db::BusinessMembersTable>(c, log);
  });
}

// ---- business ----

Payload BusinessRepo::decodeMap(const QString& json) { return objectOr(json); }

QString BusinessRepo::createBusiness(const QString& ownerId, const QString& name, const std::optional<QString>& kind,
                                     const std::optional<QString>& address, const std::optional<QString>& taxNumber,
                                     const std::optional<QString>& email, const QStringList& phones,
                                     const QString& country, const QString& currency,
                                     const std::optional<QString>& whatsapp) {
  const QString id = uuidV7();
  const QDateTime at = now();
  Payload settings;
  // A missing or blank number leaves the key out altogether, which whatsappOf reads back as no
  // number.
  if (whatsapp && !whatsapp->trimmed().isEmpty()) settings.set("whatsapp", whatsapp->trimmed());
  // Built as an array from the start, so a business without phones stores [] and not null.
  Payload::Json phoneList = Payload::Json::array();
  for (const auto& p : phones) phoneList.push_back(p.toStdString());
  db::BusinessesCompanion c;
  c.type = kind;
  c.address = address;
  c.taxNumber = taxNumber;
  c.email = email;
  // An explicit null, not an absent column, so the logo is part of the write.
  c.logoUrl = std::optional<QString>();
  c.phonesJson = QString::fromStdString(phoneList.dump());
  c.settingsJson = settings.toString();
  c.country = country;
  c.currency = currency;
  c.billPrefix = QStringLiteral("B");
  c.createdBy = std::optional<QString>(ownerId);
  c.createdAt = at;
  c.updatedAt = at;
  db_.transaction([&] { OutboxTx(db_).upsert<db::BusinessesTable>(db::BusinessesCompanion::insert(id, ownerId, name, c)); });
  return id;
}

void BusinessRepo::updateBusiness(const QString& businessId, const BusinessProfile& p) {
  // A business gone meanwhile (in the trash, or removed for good) is refused, never "done".
  if (updateBusinessAs(QString(), businessId, p) == ProfileWrite::Missing) throw RowGone(QStringLiteral("businesses"), businessId);
}

// The row check, the permission check and the write share one transaction, so the answer still
// holds when the write happens. A soft-deleted business counts as Missing, and that is tested
// before the permission; neither refusal writes anything. Passing asLoaded selects the write that
// starts from the form's loaded copy.
BusinessRepo::ProfileWrite BusinessRepo::updateBusinessAs(const QString& actorUserId, const QString& businessId,
                                                          const BusinessProfile& p, const std::optional<db::Business>& asLoaded) {
  return db_.transaction([&] {
    const auto row = query::queryOne<db::BusinessesTable>(db_.connection(),
                                                          QStringLiteral("SELECT * FROM businesses WHERE id = ?"), businessId);
    if (!row || row->deletedAt()) return ProfileWrite::Missing;
    if (!memberMayWrite(db_, businessId, actorUserId, QStringLiteral("edit_business"))) return ProfileWrite::NoPermission;
    writeProfile(*row, p, asLoaded);
    return ProfileWrite::Written;
  });
}

// Opens no transaction of its own and does not check that the row is live or that the actor may
// write; updateBusinessAs does all three before calling it.
void BusinessRepo::writeProfile(const db::Business& row, const BusinessProfile& p, const std::optional<db::Business>& asLoaded) {
  const QString businessId = row.id();
  // From a form: its settings as loaded, the WhatsApp number set in them; the write takes
  // only that change onto what stands now.
  Payload settings = decodeMap(asLoaded ? asLoaded->settingsJson() : row.settingsJson());
  // An unset number and a blank one are treated alike: both remove the key, so a profile sent
  // without a number clears the stored one. The other settings keys are carried over from the
  // decoded map.
  const QString whatsapp = p.whatsapp.value_or(QString()).trimmed();
  if (whatsapp.isEmpty())
    settings.remove("whatsapp");
  else
    settings.set("whatsapp", whatsapp);
  Payload::Json phoneList = Payload::Json::array();
  for (const auto& ph : p.phones) phoneList.push_back(ph.toStdString());
  db::BusinessesCompanion c;
  c.id = businessId;
  c.name = p.name;
  c.type = p.kind;
  c.address = p.address;
  c.taxNumber = p.taxNumber;
  c.phonesJson = QString::fromStdString(phoneList.dump());
  c.currency = p.currency;
  c.email = p.email;
  c.logoUrl = p.logoUrl;
  c.signatureUrl = p.signatureUrl;
  c.settingsJson = settings.toString();
  // Unset custom fields stay out of the update, unlike the phones, which are written on each call,
  // so an empty phone list is stored as an empty array.
  if (p.customFields) c.customFieldsJson = p.customFields->toString();
  if (asLoaded) (void)OutboxTx(db_).updateEdited<db::BusinessesTable>(*asLoaded, c);
  else OutboxTx(db_).update<db::BusinessesTable>(c);
}

// Hands over the whole settings value, not one key. A caller changing a single setting should
// start from the current map, for example through decodeMap, and pass the other keys along.
void BusinessRepo::setBusinessSettings(const QString& businessId, const Payload& settings) {
  db::BusinessesCompanion c;
  c.id = businessId;
  c.settingsJson = settings.toString();
  db_.transaction([&] {
    OutboxTx tx(db_);
    // Comes before the update so that a business deleted in the meantime is refused.
    tx.requireLive<db::BusinessesTable>(businessId);
    tx.update<db::BusinessesTable>(c);
  });
}

// The counterpart of setBusinessSettings for a named member: it also needs the edit_business
// right, and it reports Missing or NoPermission as a value where the other relies on requireLive
// to refuse.
BusinessRepo::ProfileWrite BusinessRepo::setBusinessSettingsAs(const QString& actorUserId, const QString& businessId,
                                                               const Payload& settings) {
  return db_.transaction([&] {
    const auto row = query::queryOne<db::BusinessesTable>(db_.connection(),
                                                          QStringLiteral("SELECT * FROM businesses WHERE id = ?"), businessId);
    if (!row || row->deletedAt()) return ProfileWrite::Missing;
    if (!memberMayWrite(db_, businessId, actorUserId, QStringLiteral("edit_business"))) return ProfileWrite::NoPermission;
    db::BusinessesCompanion c;
    c.id = businessId;
    c.settingsJson = settings.toString();
    OutboxTx(db_).update<db::BusinessesTable>(c);
    return ProfileWrite::Written;
  });
}

// Gives no number when the settings are unreadable, the key is absent, the value is not a string
// or the text is blank, so a returned number is never empty.
std::optional<QString> BusinessRepo::whatsappOf(const db::Business& business) {
  const Payload settings = objectOr(business.settingsJson());
  // The payload is const, and operator[] on a const JSON object must not be used with a missing
  // key, so contains is asked first.
  const auto* v = settings.json().contains("whatsapp") ? &settings.json()["whatsapp"] : nullptr;
  // Reading a number or null as std::string would throw, so a stored 12345 without quotes counts
  // as no number.
  if (!v || !v->is_string()) return std::nullopt;
  const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// ---- profile ----

void ProfileRepo::updateProfile(const QString& userId, const ProfileUpdate& u) {
  // Only the fields present in the update enter the companion, so saving one part of a profile
  // leaves the rest alone. The upsert also covers a user who has no profile row yet.
  db::ProfilesCompanion c;
  // The name has no way to be cleared: it is either replaced or left out.
  if (u.fullName) c.fullName = *u.fullName;
  c.phone = asGiven(u.phone);
  c.recoveryEmail = asGiven(u.recoveryEmail);
  c.backupPinHash = asGiven(u.backupPinHash);
  c.signatureUrl = asGiven(u.signatureUrl);
  // From here on a blank entry clears the stored value, while the four fields above are taken
  // exactly as given.
  c.fatherName = trimmedField(u.fatherName);
  c.cnic = trimmedField(u.cnic);
  c.address = trimmedField(u.address);
  c.city = trimmedField(u.city);
  c.dateOfBirth = trimmedField(u.dateOfBirth);
  c.gender = trimmedField(u.gender);
  c.whatsapp = trimmedField(u.whatsapp);
  db_.transaction([&] { OutboxTx(db_).upsert<db::ProfilesTable>(db::ProfilesCompanion::insert(userId, c)); });
}

// Stores the given preferences as the whole value, so they must be complete; the other profile
// columns are not part of the write.
void ProfileRepo::setNotificationPrefs(const QString& userId, const Payload& prefs) {
  db::ProfilesCompanion c;
  c.notificationPrefs = prefs.toString();
  db_.transaction([&] { OutboxTx(db_).upsert<db::ProfilesTable>(db::ProfilesCompanion::insert(userId, c)); });
}

QString ProfileRepo::backupPinSalt() { return QStringLiteral("tamrick.sealed.cod.q8"); }

QString ProfileRepo::backupPinHash(const QString& pin) {
  return QString::fromLatin1(
      QCryptographicHash::hash((backupPinSalt() + QStringLiteral(":") + pin).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// ---- notifications ----

bool NotificationRepo::markRead(const QString& id) {
  return db_.transaction([&] {
    // A notice gone meanwhile (deleted on another device, or removed for good) is not marked.
    OutboxTx tx(db_);
    // Also protects the dereference below: the notice is read again in the same transaction, so a
    // live one is certain to be found.
    if (!tx.isLive<db::NotificationsTable>(id)) return false;
    const auto row = query::queryOne<db::NotificationsTable>(db_.connection(),
                                                             QStringLiteral("SELECT * FROM notifications WHERE id = ?"), id);
    // An already read notice counts as success and keeps its first read time, with no new change
    // written.
    if (row->readAt()) return true;
    db::NotificationsCompanion c;
    c.id = id;
    c.readAt = std::optional<QDateTime>(now());
    tx.update<db::NotificationsTable>(c);
    return true;
  });
}

// The kinds argument is SQL text joined to the statement, not a bound value, so it must be a
// complete condition; the callers here pass fixed literals. The result is the number of notices
// that were unread.
int NotificationRepo::markUnreadRead(const QString& userId, const QString& kinds) {
  // The notices as they stand at the write, in one action.
  return db_.transaction([&] {
    const auto ids = query::queryMapped<QString>(
        db_.connection(),
        QStringLiteral("SELECT id FROM notifications WHERE user_id = ? AND deleted_at IS NULL AND read_at IS NULL AND ") + kinds,
        [](const sqlite::Statement& s) { return s.text(0); }, userId);
    // markRead opens a transaction inside the one already running, so this depends on nested
    // transactions being allowed.
    for (const auto& id : ids) markRead(id);
    return int(ids.size());
  });
}

// Chat and team messages stay unread here; team messages have their own call below.
int NotificationRepo::markAllRead(const QString& userId) {
  return markUnreadRead(userId, QStringLiteral("kind NOT IN ('chat_message', 'team_message')"));
}

int NotificationRepo::markTeamMessagesRead(const QString& userId) {
  return markUnreadRead(userId, QStringLiteral("kind = 'team_message'"));
}

// An unknown or already deleted notice is left as it is, so a second call does not replace the
// first deletion's time and user.
void NotificationRepo::softDelete(const QString& id, const QString& deletingUserId) {
  const auto row = query::queryOne<db::NotificationsTable>(db_.connection(),
                                                           QStringLiteral("SELECT * FROM notifications WHERE id = ?"), id);
  if (!row || row->deletedAt()) return;
  db_.transaction([&] { OutboxTx(db_).softDelete<db::NotificationsTable>(id, deletingUserId); });
}

// Leaves chat and team messages in place, the same kinds that markAllRead skips. userId selects
// whose notices go, while deletingUserId is recorded as the one who deleted them. The return value
// is the number of ids found, so zero means there was nothing to delete.
int NotificationRepo::deleteAll(const QString& userId, const QString& deletingUserId) {
  const auto ids = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT id FROM notifications WHERE user_id = ? AND deleted_at IS NULL AND "
                     "kind NOT IN ('chat_message', 'team_message')"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId);
  for (const auto& id : ids) softDelete(id, deletingUserId);
  return int(ids.size());
}

}  // namespace qirvane
