#pragma once
// The shortcut actions and the feature doors of the home, the access rule that
// decides which a user sees, and the per-business stored shortcut choice.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

class UserPrefs;

// Feature switches the doors depend on. Their owning areas feed them; until then
// every feature counts as switched on.
struct HomeFeatureSwitches {
  bool wallets = true;
  bool expenses = true;
  bool suppliers = true;
  bool roznamcha = true;
  bool learn = true;
  friend bool operator==(const HomeFeatureSwitches&, const HomeFeatureSwitches&) = default;
};
class HomeFeatureSwitchesNotifier : public ValueNotifier<HomeFeatureSwitches> {};
extern const Provider<HomeFeatureSwitchesNotifier> homeFeatureSwitchesProvider;

// What the door and shortcut rules read about the current user, taken at once.
struct HomeAccess {
  std::optional<QString> mode;                  // "shopkeeper", "employee", ... or none
  std::function<bool(const QString&)> hasPerm;  // the permission check of the signed-in member
  HomeFeatureSwitches on;

  bool employee() const;
  bool perm(const QString& key) const { return hasPerm && hasPerm(key); }
};
HomeAccess homeAccessOf(ProviderContainer& container);

// ---- shortcut actions ----

struct HomeAction {
  QString id;
  QString icon;
  std::function<QString(const Strings&)> label;
  QString route;           // pushed when run; empty for the customer-picking actions
  QString pickThenPrefix;  // pick a customer, then push this prefix followed by the id
};

QList<HomeAction> homeActionCatalog();
// "__owner__", a permission key, or none (also for an unknown id).
std::optional<QString> homeActionPerm(const QString& id);
bool homeActionAllowed(const HomeAccess& access, const QString& id);

// The first N of these are the default shortcuts.
QStringList homeActionDefaultOrder();
int defaultShortcutCountFor(int windowWidth);
int maxShortcutsFor(int windowWidth);
// One stored value as the shortcut list (the defaults for anything unusable).
QStringList homeActionIdsFrom(const std::optional<QString>& stored, int defaultCount);
QString homeActionsKey(const QString& businessId);
// The business's shortcut ids: the current list at once, then one per stored change.
class HomeActionIdsWatch {
 public:
  HomeActionIdsWatch(std::shared_ptr<Watch<std::optional<QString>>> raw, int defaultCount)
      : raw_(std::move(raw)), defaultCount_(defaultCount) {}
  int listen(QObject* context, std::function<void(const QStringList&)> fn);
  QStringList value();

 private:
  std::shared_ptr<Watch<std::optional<QString>>> raw_;
  int defaultCount_;
};
std::shared_ptr<HomeActionIdsWatch> watchHomeActionIds(UserPrefs& prefs, const QString& businessId,
                                                       int defaultCount = 7);
void saveHomeActionIds(UserPrefs& prefs, const QString& businessId, const QStringList& ids);

// ---- doors ----

enum class HomeDoorSection { money, khata, people, stock, comms, data, system };
QString homeDoorSectionTitle(HomeDoorSection section, const Strings& s);

struct HomeDoor {
  QString id;
  QString icon;
  std::function<QString(const Strings&)> label;
  HomeDoorSection section = HomeDoorSection::system;
  std::optional<QString> perm;
  bool ownerOnly = false;
  std::function<bool(const HomeAccess&)> visibleIf;  // none: always
  bool locked = false;
  QString route;  // pushed on a tap
  int tab = -1;   // or the home tab it switches to
  QString pickThenPrefix;
};

// Built once; the same list for the life of the program.
const QList<HomeDoor>& homeDoorCatalog();
QMap<QString, HomeDoor> homeDoorsById();
QStringList homeDoorIdsInOrder();
bool homeDoorAllowed(const HomeAccess& access, const HomeDoor& door);

// Opens a door (or runs a shortcut) from a widget of the given container.
// Picking a customer goes through this hook, installed by the customer screens;
// without it those actions do nothing.
using HomeCustomerPicker = std::function<void(QWidget* from, std::function<void(const QString& partyId)> picked)>;
void setHomeCustomerPicker(HomeCustomerPicker picker);
void openHomeDoor(const HomeDoor& door, QWidget* from, ProviderContainer& container);

}  // namespace qirvane
