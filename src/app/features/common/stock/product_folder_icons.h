#pragma once
// How a product folder looks: the icon keys a folder can take (seven groups of shop
// goods with English and Roman Urdu search words), the glyph of any key, and the three
// colours every folder view uses. Built on the expense categories' icon set, palette
// and colour reader, so a folder and a category with the same key or colour look the
// same. Pure.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/l10n/strings.h"
#include "core/theme/theme_tokens.h"
#include "db/tables/product_folders.h"

namespace qirvane {

// The 66 folder keys the expense set does not hold, with their search words.
const QStringList& productFolderIconKeys();
const QHash<QString, QString>& productIconWords();
// The glyph (icon registry name) of one of those 66 keys, else none.
std::optional<QString> productFolderIconOf(const std::optional<QString>& key);
// Never none: the outlined folder for a missing or empty key, then the folder table,
// then the expense set (whose fallback is the outlined category glyph).
QString folderIconOf(const std::optional<QString>& key);

struct ProductIconGroup {
  QString key;
  QStringList icons;
};
// The seven groups in display order, 118 keys, none in two groups.
const QList<ProductIconGroup>& productIconGroups();
QString productIconGroupLabel(const Strings& strings, const QString& groupKey);
// The 118 keys of the groups, in group order.
QStringList productClaimedIcons();

// The stored colour when it reads, else the palette entry of the folder id.
QColor folderColorOf(const std::optional<QString>& colorText, const QString& folderId);
QColor folderColor(const db::ProductFolder& folder);
// (foreground, background) of a small icon badge.
std::pair<QColor, QColor> folderLook(const SkyTokens& tokens, const db::ProductFolder& folder);
// The colour of the drawn folder shape: the stored colour, else the default folder blue.
QColor folderGlyphColor(const db::ProductFolder& folder, bool dark);

// The folder icon picker's groups for a search text: product groups ("p_" keys), the
// expense groups less the product keys ("e_"), then the rest ("__other__"); groups
// left empty by the search are dropped.
struct FolderIconPickGroup {
  QString entryKey;
  QString label;
  QStringList icons;
};
bool folderIconMatches(const QString& key, const QString& query);
QList<FolderIconPickGroup> folderIconPickGroups(const Strings& strings, const QString& query);

}  // namespace qirvane
