#pragma once
#include <QStringList>

#include "core/providers/async_provider.h"

namespace qirvane {

class UserPrefs;

// The chosen sidebar items of a business, normalised, following the stored
// preference; disposed when no sidebar watches it.
extern const Family<AsyncCell<QStringList>, QString> sidebarIdsProvider;

// One read of the stored choice, normalised the same way.
QStringList loadSidebarIds(UserPrefs& prefs, const QString& businessId);
// Stores the list as given (the editor always ends it with "more").
void saveSidebarIds(UserPrefs& prefs, const QString& businessId, const QStringList& ids);

}  // namespace qirvane
