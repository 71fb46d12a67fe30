/*
 * Keeps each business's layout as text under its own preference key and turns that text back into
 * a layout. Saves, resets and the footer provider build the key with the same function, so a write
 * reaches the provider through its watch. A reset stores none, which reads back as the default
 * state.
 */
#include "features/common/home/home_storage.h"

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "features/common/home/home_catalog.h"

namespace qirvane {

QString homeLayoutKey(const QString& businessId) { return QStringLiteral("home_layout:") + businessId; }

void saveHomeLayout(UserPrefs& prefs, const QString& businessId, const HomeLayout& layout) {
  prefs.set(homeLayoutKey(businessId), layout.toJsonString());
}

void saveHomeLayoutForAll(UserPrefs& prefs, const QStringList& businessIds, const HomeLayout& layout) {
  const QString text = layout.toJsonString();
  for (const QString& id : businessIds) prefs.set(homeLayoutKey(id), text);
}

void resetHomeLayout(UserPrefs& prefs, const QString& businessId) { prefs.set(homeLayoutKey(businessId), std::nullopt); }

void resetHomeLayoutForAll(UserPrefs& prefs, const QStringList& businessIds) {
  for (const QString& id : businessIds) resetHomeLayout(prefs, id);
}

void setHomeLayoutAllShops(UserPrefs& prefs, bool on) {
  prefs.set(kHomeLayoutAllKey, on ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
}

bool homeLayoutAllShops(const std::optional<QString>& stored) { return stored && *stored == u"1"; }

// The outer optional is none before a read has a value; the inner one is none when the key holds
// nothing. Only the first case skips the parser: blank text is parsed too, yet still reports
// isDefault.
HomeLayoutState homeLayoutFrom(const std::optional<std::optional<QString>>& stored, const QStringList& shortcutIds) {
  if (!stored) return {HomeLayout::classic(shortcutIds), true};
  const QStringList ids = homeDoorIdsInOrder();
  const QSet<QString> doorIds(ids.begin(), ids.end());
  const std::optional<QString>& text = *stored;
  return {HomeLayout::parse(text, shortcutIds, doorIds), !text || text->trimmed().isEmpty()};
}

const StreamProvider<bool> homeFooterOnProvider{QStringLiteral("homeFooterOnProvider"), [](Ref& ref) {
  auto cell = std::make_shared<AsyncCell<bool>>();
  // Gives a value before the first read, and the final answer when no business is active.
  cell->setData(true);
  const std::optional<QString> businessId = ref.watch(activeBusinessIdProvider).value();
  if (!businessId) return cell;
  UserPrefs& prefs = ref.watch(userPrefsProvider);
  auto watch = prefs.watch(homeLayoutKey(*businessId));
  AsyncCell<bool>* raw = cell.get();
  watch->listen(ref.lifetime(), [raw](const std::optional<QString>& stored) {
    const bool on = homeLayoutFrom(std::optional<std::optional<QString>>(stored), {}).layout.footer;
    // Sets the cell only when the flag differs, so moving a shortcut does not wake the footer's
    // listeners.
    if (!raw->value().hasValue() || raw->value().value() != on) raw->setData(on);
  });
  ref.onDispose([watch] {});  // keeps the watched read alive with the value
  return cell;
}};

}  // namespace qirvane
