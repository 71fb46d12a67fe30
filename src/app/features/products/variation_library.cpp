/*
 * Filters, reorders and extends lists of option kinds in memory, and writes a new kind with its
 * values to the database. The listing functions build new lists in the order they were given;
 * addDraftValue changes its argument in place, and createVariationTypeWithValues does the writing.
 */
#include "features/products/variation_library.h"

#include <stdexcept>

#include "core/db/app_db.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_matrix.h"

namespace qirvane {

bool retiredSeedShaped(const db::VariationType& type, const VariationValuesByType& values) {
  static const QStringList retired{"size", "storage", "weight"};
  if (!type.key() || !retired.contains(*type.key())) return false;
  if (!type.name().value_or(QString()).trimmed().isEmpty()) return false;
  // A kind without an entry in the hash yields an empty list and so passes; one value without a
  // key is enough to rule the kind out.
  for (const auto& v : values.value(type.id()))
    if (!v.key()) return false;
  return true;
}

QList<db::VariationType> listedVariationTypes(const QList<db::VariationType>& types, const Strings& strings,
                                              const QString& query) {
  QList<db::VariationType> out;
  for (const auto& t : types)
    if (!t.hidden() && (query.isEmpty() || variationTypeName(strings, t).toLower().contains(query))) out << t;
  return out;
}

QList<db::VariationType> userHiddenVariationTypes(const QList<db::VariationType>& types,
                                                  const VariationValuesByType& values) {
  QList<db::VariationType> out;
  for (const auto& t : types)
    if (t.hidden() && !retiredSeedShaped(t, values)) out << t;
  return out;
}

bool addDraftValue(QStringList& drafts, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  for (const QString& d : drafts)
    if (d.compare(t, Qt::CaseInsensitive) == 0) return false;
  drafts << t;
  return true;
}

QStringList movedIds(const QStringList& ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return ids;
  QStringList out = ids;
  const QString moved = out.takeAt(from);
  // With A, B, C, moving row 0 to drop index 2 takes A out, inserts at 1 and gives B, A, C. Drop
  // index 3 becomes 2 and puts A last; the clamp holds indexes beyond either end.
  const int at = std::clamp(from < to ? to - 1 : to, 0, int(out.size()));
  out.insert(at, moved);
  return out;
}

std::optional<QString> createVariationTypeWithValues(AppDb& db, const QString& actor, const QString& businessId,
                                                     const QString& name, const QStringList& drafts) {
  if (name.trimmed().isEmpty()) return std::nullopt;
  OptionLibraryRepo repo(db);
  try {
    return db.asOneAction([&]() -> std::optional<QString> {
      const auto id = repo.createType(actor, businessId, name);
      // Refusals are thrown, not returned, so a value refused late also undoes the kind and the
      // values before it. Other exception types pass on to the caller.
      if (!id) throw std::runtime_error("the kind was refused");
      for (const QString& v : drafts)
        if (!repo.addValue(actor, *id, v)) throw std::runtime_error("a value was refused");
      return id;
    });
  } catch (const std::runtime_error&) {
    return std::nullopt;  // rolled back: no kind with only some of its values
  }
}

}  // namespace qirvane
