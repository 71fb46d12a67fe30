#pragma once
// How an expense category is shown everywhere: its label in the user's language, its
// path under a parent, its colour (an explicit hex colour, else a stable palette colour
// hashed from the key or id), its icon from the fixed catalogue of icon keys, the
// personal categories, the top-most categories of a selection and the ready-made
// categories that can still be added. Product folders use the same palette and icons.
// Everything here is pure.
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "db/tables/expense_categories.h"

namespace qirvane {

// The ten colours categories and folders without a colour of their own are given.
const QList<QColor>& expCatPalette();
// 0..9: the same text always gives the same palette index on every device.
int expCatStableIndex(const QString& text);
// "#0ea5e9", "0EA5E9", " 0EA5E9 " -> the colour; anything that is not hex -> none.
std::optional<QColor> expCatHexColor(const std::optional<QString>& text);
QColor expCatColor(const db::ExpenseCategory& category);
QColor expCatColorForKey(const QString& key);

QString expCatSeedLabel(const Strings& strings, const QString& key);
QString expCatLabel(const Strings& strings, const db::ExpenseCategory& category);
// "Food › Tea" for a category with a parent.
QString expCatPathLabel(const Strings& strings, const db::ExpenseCategory& category,
                        const db::ExpenseCategory* parent);

// The icon catalogue: the keys in catalogue order, the icon (IconRegistry name) of a
// key, with the outlined category glyph for an unknown or missing key.
const QStringList& expIconKeys();
QString expCatIconOf(const std::optional<QString>& key);
struct ExpIconGroup {
  QString key;
  QStringList icons;
};
// The icon picker's six groups, in order.
const QList<ExpIconGroup>& expIconGroups();
QStringList expIconsUngrouped();
QString expIconGroupLabel(const Strings& strings, const QString& groupKey);

// Ids of categories flagged personal or whose direct parent (in the same list) is.
QSet<QString> personalCategoryIds(const QList<db::ExpenseCategory>& categories);
// The chosen categories whose parent is not also chosen, in the given order.
QList<db::ExpenseCategory> expCatTopPicks(const QStringList& ids, const QHash<QString, db::ExpenseCategory>& byId);

// The extra ready-made categories, in the order they are offered, with their icon keys
// (the retired seed keys come first: droppedExpCatKeys).
struct ExpCatReadyKey {
  const char* key;
  const char* icon;
};
const QList<ExpCatReadyKey>& expCatSuggestionKeys();

// One entry offered for adding: a hidden or trashed category, or a key not yet present.
struct CatSuggestion {
  std::optional<db::ExpenseCategory> category;
  std::optional<QString> key;
  QString icon;
  QString label;
  QColor color() const { return category ? expCatColor(*category) : expCatColorForKey(key.value_or(QString())); }
};
QList<CatSuggestion> expCatReadyToAdd(const QList<db::ExpenseCategory>& live, bool canSeePersonal,
                                      const QList<db::ExpenseCategory>& trashed, const QString& query,
                                      const Strings& strings);

}  // namespace qirvane
