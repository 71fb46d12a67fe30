#pragma once
// The rules of the shop's variation library screens (kinds of option and their values):
// which kinds are listed and counted as hidden, the drafts of a new kind, moving a row,
// and writing a new kind with its first values.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {

class AppDb;

using VariationValuesByType = QHash<QString, QList<db::VariationValue>>;

// A formerly built-in kind the library hid by itself: key "size", "storage" or
// "weight", no name of its own, and only built-in values.
bool retiredSeedShaped(const db::VariationType& type, const VariationValuesByType& values);
// The visible kinds whose display name holds the (lower-case) search text.
QList<db::VariationType> listedVariationTypes(const QList<db::VariationType>& types, const Strings& strings,
                                              const QString& query);
// Hidden kinds the user hid (not the retired built-in ones), in library order.
QList<db::VariationType> userHiddenVariationTypes(const QList<db::VariationType>& types,
                                                  const VariationValuesByType& values);
// Adds the trimmed text unless blank or already there ignoring case.
bool addDraftValue(QStringList& drafts, const QString& text);
// The ids after moving the row at `from` to the drop index `to` (a drop below the row
// lands one earlier once the row is taken out).
QStringList movedIds(const QStringList& ids, int from, int to);
// The new kind and its drafts written as one action: none, and nothing written, when
// the name is blank or any value is refused.
std::optional<QString> createVariationTypeWithValues(AppDb& db, const QString& actor, const QString& businessId,
                                                     const QString& name, const QStringList& drafts);

}  // namespace qirvane
