#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/common/account/shell_texts.h"

namespace qirvane {

struct SidebarItem {
  QString key;
  QString icon;
  QString selectedIcon;
  ShellText label;
  std::optional<int> tab;
  std::optional<QString> route;
  bool ownerOnly = false;
  std::optional<QString> perm;
  bool locked = false;
};

// Every item the sidebar can show, in catalogue order (made afresh on each call).
QList<SidebarItem> sidebarCatalog();
// The choice a business starts with.
QStringList defaultSidebarIds();
// The stored choice normalised: unknown keys dropped, "home" and "more" always
// present, "more" last; anything undecodable gives the default choice.
QStringList parseSidebarIds(const std::optional<QString>& stored);
// The JSON text a choice is stored as.
QString sidebarIdsToJson(const QStringList& ids);
// The preference key of a business's choice.
QString sidebarPrefKey(const QString& businessId);
// The routes that open inside the desktop shell instead of being pushed.
bool isInShellRoute(const QString& route);
// "nav" + the key with its first letter upper-cased ("navStock" for products).
QString sidebarTileKey(const QString& itemKey);

// What decides whether the signed-in user sees an item now.
struct SidebarAccess {
  std::optional<QString> appMode;  // "shopkeeper", "employee", "customer"
  QSet<QString> permissions;       // granted permission keys (employee mode)
  bool learnEnabled = true;
};
bool sidebarItemAllowed(const SidebarAccess& access, const SidebarItem& item);

// Moves the item at `from` to `to` the way a drag does: a move downwards first
// lowers the target by one for the removed item.
QStringList moveSidebarItem(QStringList ids, int from, int to);

// The badge text of a count: nothing for none or 0, "99+" from 100.
QString badgeText(std::optional<int> count);

}  // namespace qirvane
