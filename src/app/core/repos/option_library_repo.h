#pragma once
// The library of variation types (Size, Colour, ...) and their values from which
// variants are built: default rows seeded alike on every device, user types and
// values created, renamed, hidden, reordered and trashed, and the one-time retirement
// of seeded types the catalogue dropped. Every write is one transaction.
#include <QList>
#include <QString>
#include <QStringList>

#include <QHash>

#include <memory>
#include <optional>

#include "core/db/watch.h"

#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {

class AppDb;

struct VariationValueSeed {
  QString typeKey;
  QString valueKey;
};

class OptionLibraryRepo {
 public:
  explicit OptionLibraryRepo(AppDb& db) : db_(db) {}

  int ensureSeeded(const QString& businessId, const QString& actorUserId);
  int retireDroppedSeeds(const QString& businessId, const QString& actorUserId);
  std::optional<QString> createType(const QString& actorUserId, const QString& businessId, const QString& name);
  bool renameType(const QString& typeId, const QString& actorUserId, const QString& name);
  // logId, given: the history line's own id (a step the program runs alike on every device).
  bool setTypeHidden(const QString& typeId, bool hidden, const QString& actorUserId, const std::optional<QString>& logId = std::nullopt);
  bool trashType(const QString& typeId, const QString& actorUserId);
  void reorderTypes(const QStringList& typeIds);
  std::optional<QString> addValue(const QString& actorUserId, const QString& typeId, const QString& text);
  bool renameValue(const QString& valueId, const QString& actorUserId, const QString& text);
  bool trashValue(const QString& valueId, const QString& actorUserId);
  void reorderValues(const QStringList& valueIds);
  std::optional<db::VariationType> getType(const QString& id);
  std::optional<db::VariationValue> getValue(const QString& id);
  QList<db::VariationType> liveTypes(const QString& businessId);
  QList<db::VariationValue> liveValues(const QString& typeId);
  std::shared_ptr<Watch<QList<db::VariationType>>> watchTypes(const QString& businessId);
  std::shared_ptr<Watch<QList<db::VariationValue>>> watchValues(const QString& typeId);
  std::shared_ptr<Watch<QHash<QString, QList<db::VariationValue>>>> watchValuesByType(const QString& businessId);

  static QString retireFlagKey(const QString& businessId);
  static const QList<VariationValueSeed>& valueSeeds();

 private:
  bool isOwner(const QString& businessId, const QString& userId);
  // Whether the user's rights let him add to the library of the business (the owner always).
  bool mayAddToLibrary(const QString& businessId, const QString& actorUserId);

  AppDb& db_;
};

}  // namespace qirvane
