#pragma once
// Copying or moving a customer with their khatas into another business of the same
// owner. Everything is rebuilt under new ids in the target business in one
// transaction: the party with its phones and custom field values, and each live
// khata with its entries, current installment plan, custom field values and private
// note. A move then puts the source party and its khatas in the source's trash.
//
// Photo references are copied as they are (the copies point at the same stored
// objects); wallet legs, stock, bills, guarantors, groups, reminders, call logs and
// history stay behind.
#include <QHash>
#include <QString>

#include <optional>

namespace qirvane {

class AppDb;
class KhataRepo;
class PartyRepo;

class CustomerTransferService {
 public:
  CustomerTransferService(AppDb& db, PartyRepo& parties, KhataRepo& khatas) : db_(db), parties_(parties), khatas_(khatas) {}

  // Answers the new party's id. Fails with AppError "not_found" ("Customer not found")
  // before writing anything when the party does not exist; any failure on the way
  // undoes the whole transfer.
  QString transfer(const QString& actorUserId, const QString& fromBusinessId, bool move, const QString& partyId,
                   const QString& toBusinessId);

 private:
  // The target business's definition matching a source definition (same label, type
  // and scope), created there when it has none; none when the source is unknown.
  std::optional<QString> remapDef(const QString& actorUserId, const QString& sourceDefId, const QString& toBusinessId);
  QString businessName(const QString& businessId);

  AppDb& db_;
  PartyRepo& parties_;
  KhataRepo& khatas_;
  QHash<QString, std::optional<QString>> defMap_;
};

}  // namespace qirvane
