#pragma once
// Where each business's home layout is kept (a synchronised user preference), the
// save and reset operations, and the step from the stored text to the layout shown.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/providers/async_provider.h"
#include "features/common/home/home_layout.h"

namespace qirvane {

class UserPrefs;

struct HomeLayoutState {
  HomeLayout layout;
  // Nothing usable is stored: absent, blank, or not read yet. Rejected text counts as stored.
  bool isDefault = true;
};

QString homeLayoutKey(const QString& businessId);
inline const QString kHomeLayoutAllKey = QStringLiteral("home_layout_all");

void saveHomeLayout(UserPrefs& prefs, const QString& businessId, const HomeLayout& layout);
// One business after another; a failure stops there, the earlier ones stay written.
void saveHomeLayoutForAll(UserPrefs& prefs, const QStringList& businessIds, const HomeLayout& layout);
void resetHomeLayout(UserPrefs& prefs, const QString& businessId);
void resetHomeLayoutForAll(UserPrefs& prefs, const QStringList& businessIds);
void setHomeLayoutAllShops(UserPrefs& prefs, bool on);
bool homeLayoutAllShops(const std::optional<QString>& stored);

// `stored` is none while the first read has no value (loading or failed), else the
// stored text or none.
HomeLayoutState homeLayoutFrom(const std::optional<std::optional<QString>>& stored, const QStringList& shortcutIds);

// Whether the narrow shell shows its bottom bar: true when no business is active,
// else the footer flag of the active business's stored home layout.
extern const StreamProvider<bool> homeFooterOnProvider;

}  // namespace qirvane
