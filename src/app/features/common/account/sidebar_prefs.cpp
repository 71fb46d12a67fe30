/*
 * Connects a business's sidebar choice to its stored preference, with parseSidebarIds applied on
 * both the watched and the single read.
 */
#include "features/common/account/sidebar_prefs.h"

#include "core/prefs/user_prefs.h"
#include "features/common/account/sidebar_catalog.h"

namespace qirvane {

const Family<AsyncCell<QStringList>, QString> sidebarIdsProvider{
    QStringLiteral("sidebarIdsProvider"), [](Ref& ref, const QString& businessId) {
      auto cell = std::make_shared<AsyncCell<QStringList>>();
      UserPrefs& prefs = ref.watch(userPrefsProvider);
      auto watch = prefs.watch(sidebarPrefKey(businessId));
      AsyncCell<QStringList>* raw = cell.get();
      // The callback holds only a raw pointer to the cell, so it must not outlive it; listening is
      // bound to ref.lifetime().
      watch->listen(ref.lifetime(), [raw](const std::optional<QString>& stored) { raw->setData(parseSidebarIds(stored)); });
      ref.onDispose([watch] {});  // keeps the watched read alive with the value
      return cell;
    }};

QStringList loadSidebarIds(UserPrefs& prefs, const QString& businessId) {
  return parseSidebarIds(prefs.get(sidebarPrefKey(businessId)));
}

// Nothing is normalised here; that is left to the next read.
void saveSidebarIds(UserPrefs& prefs, const QString& businessId, const QStringList& ids) {
  prefs.set(sidebarPrefKey(businessId), sidebarIdsToJson(ids));
}

}  // namespace qirvane
