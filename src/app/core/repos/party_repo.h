#pragma once
// Parties (customers, guarantors and suppliers) with their phones and custom field
// values: created, edited, and trashed and restored together with their khatas (and,
// for a supplier, the supplier's records through the supplier cascade port).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/repos/entry_repo.h"
#include "core/repos/ledger_seams.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;

struct PhoneInput {
  QString phone;
  std::optional<QString> label;
};

// The supplier side of a party's trash and restore, supplied by the supplier
// repository: the stamp no supplier record already carries, and the cascade over the
// supplier's payments and bills.
struct SupplierCascadePort {
  std::function<QDateTime(const QString& partyId, const QDateTime& start)> distinctStamp;
  std::function<void(const QString& partyId, const QString& actorUserId, const QDateTime& stamp, bool trashing)> cascade;
};

struct PartyFields {
  std::optional<QString> address;
  std::optional<QString> cnicNumber;
  std::optional<QString> cnicPhotoBackUrl;
  std::optional<QString> cnicPhotoUrl;
  std::optional<QString> email;
  std::optional<QString> fatherName;
  QString name;
  std::optional<QString> photoUrl;
  std::optional<QString> profession;
  std::optional<qint64> rating;
  std::optional<QString> ratingNote;
  std::optional<QString> shopName;
  std::optional<QString> whatsapp;
  QList<PhoneInput> phones;
  QList<std::pair<QString, QString>> customValues;  // definition id, value (in order)
};

// A party as a form loaded it: the row, its phones in order and its custom values. An
// edit given it writes only what the user changed against it (see updateParty).
struct PartyAsLoaded {
  db::Party row;
  QStringList phones;
  QList<db::CustomFieldValue> values;
};

class PartyRepo {
 public:
  explicit PartyRepo(AppDb& db, LedgerPorts ports = {}, SupplierCascadePort suppliers = {});

  QString createParty(const QString& actorUserId, const QString& businessId, const QString& kind, const PartyFields& f,
                      bool gateApproval = false, bool logCreate = true);
  // With asLoaded (a form's save), a field, the phones and each custom value the user left
  // as loaded keep what stands now (another device's change pulled meanwhile stays); one
  // the user changed that was changed elsewhere too, to another value, refuses with
  // ChangedMeanwhile and nothing is written. An edit that changes nothing writes nothing.
  // Every write of the party writes its phone set again under the party's new time.
  LedgerResult updateParty(const QString& actorUserId, const QString& partyId, const PartyFields& f,
                           const std::optional<PartyAsLoaded>& asLoaded = std::nullopt);
  LedgerResult moveToTrash(const QString& partyId, const QString& actorUserId, bool gateApproval = false,
                           bool writeLog = true);
  LedgerResult restoreFromTrash(const QString& partyId, const QString& actorUserId);
  // Only a live party is trashed and only a trashed one restored: trashing twice would
  // give the party a stamp its khatas and supplier records do not carry.
  LedgerResult setDeleted(const QString& partyId, const QString& actorUserId, bool trashing, bool gateApproval = false,
                          bool writeLog = true);

  // ---- details ----
  QString createFieldDef(const QString& actorUserId, const QString& businessId, const QString& label, const QString& type,
                         bool autoAdd = false, qint64 position = 0, const QString& scope = QStringLiteral("party"));
  void stopAutoAddField(const QString& defId);
  void removeFieldValue(const db::CustomFieldValue& value, const QString& actorUserId);
  // guarantorPartyIds: the complete wanted list, each id once.
  void setKhataGuarantors(const QString& actorUserId, const QString& businessId, const QStringList& guarantorPartyIds,
                          const QString& khataId);
  void setRating(const QString& partyId, const std::optional<qint64>& rating, const std::optional<QString>& ratingNote);
  void setAlertPrefs(const QString& partyId, const QList<std::pair<QString, bool>>& prefs);
  // slot: "photo", "cnic_front" or "cnic_back"; a none url removes the image. asShown:
  // the image the user saw when asked (none: no image); another one stored meanwhile
  // refuses with ChangedMeanwhile and nothing is written.
  void setPartyImage(const QString& actorUserId, const std::optional<QString>& imageUrl, const QString& partyId,
                     const QString& slot, const std::optional<std::optional<QString>>& asShown = std::nullopt);
  void setSection(const QString& partyId, const QString& actorUserId, const std::optional<QString>& sectionId);

 private:
  void insertPhones(const QString& businessId, const QString& partyId, const QList<PhoneInput>& phones,
                    const QString& actor, const QDateTime& at);
  void offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
             const QString& summary, const std::optional<Payload>& undo = std::nullopt);

  AppDb& db_;
  LedgerPorts ports_;
  SupplierCascadePort suppliers_;
};

}  // namespace qirvane
