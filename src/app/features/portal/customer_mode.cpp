/*
 * Derives the values shared by the customer screens from the database, the signed-in user and the
 * active business id, and works out from three of them which tabs the shell shows. Most stream
 * providers here follow one path: watch the inputs, hand back a fixed or empty cell when one is
 * missing, otherwise a cell fed by a live query. An empty cell and a settled false are kept apart,
 * because customerTabsFrom() reads "not known yet" differently for each tab. The selected tab is
 * only a position, so it has meaning only together with the tab set of the moment.
 */
#include "features/portal/customer_mode.h"

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "features/common/comms/chat_providers.h"

namespace qirvane {

// Adds up the optional tabs that stand before the wanted one: with both shown, chat is 1 + 1 + 1 =
// 3 and more is 4; with neither, chat is 1 and more is 2.
int CustomerTabs::indexOf(const QString& id) const {
  if (id == u"guarantees") return showsGuarantees ? 1 : 0;
  if (id == u"shop") return showsShop ? 1 + g() : 0;
  if (id == u"chat") return 1 + g() + s();
  if (id == u"more") return more();
  return 0;
}

// Reads from ids(), so for a shown tab it undoes indexOf(). With only the shop shown there are
// four ids: index 1 is "shop", and index 4 gives none, as does a negative one.
std::optional<QString> CustomerTabs::logicalAt(int index) const {
  const QStringList all = ids();
  if (index < 0 || index >= all.size()) return std::nullopt;
  return all[index];
}

// logicalAt() takes its order from this list, while indexOf() and more() compute the same order
// from the flags. A tab added or moved here has to change there as well.
QStringList CustomerTabs::ids() const {
  QStringList out{QStringLiteral("home")};
  if (showsGuarantees) out << QStringLiteral("guarantees");
  if (showsShop) out << QStringLiteral("shop");
  out << QStringLiteral("chat") << QStringLiteral("more");
  return out;
}

CustomerTabs customerTabsFrom(std::optional<bool> guaranteesPresent, std::optional<bool> hasOwnKhatas,
                              std::optional<bool> shopHasContent) {
  CustomerTabs tabs;
  // Unknown counts as no, so the tab appears only after both streams have answered true.
  tabs.showsGuarantees = guaranteesPresent.value_or(false) && hasOwnKhatas.value_or(false);
  // Unknown counts as yes, so the tab goes away only on a definite false. Without guarantees that
  // moves chat from index 2 to 1.
  tabs.showsShop = shopHasContent.value_or(true);
  return tabs;
}

namespace {

// Any exception while the database provider is read becomes a null pointer, so callers have to
// test it before they build a query.
AppDb* portalDb(Ref& ref) {
  try {
    return &ref.watch(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

// The cell already holds its data, so a watcher sees a settled answer and not a pending one. For
// std::nullopt the caller has to spell out T, since it can't be deduced from that argument.
template <typename T>
std::shared_ptr<AsyncCell<T>> portalCellOf(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}

// Folds every state without a value into nullopt, which is what the value_or() defaults in
// customerTabsFrom() act on.
template <typename T>
std::optional<T> portalLatest(const AsyncCell<T>& cell) {
  if (!cell.value().hasValue()) return std::nullopt;
  return cell.value().value();
}

}  // namespace


const StreamProvider<std::optional<db::Business>> activeCustomerBusinessProvider{
    QStringLiteral("activeCustomerBusinessProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<db::Business>>> {
      const std::optional<QString> id = ref.watch(activeCustomerBusinessIdProvider).value();
      AppDb* db = portalDb(ref);
      // No business chosen is a settled "none", not a pending state.
      if (!id || !db) return portalCellOf<std::optional<db::Business>>(std::nullopt);
      return watchCell(ref, Phase1Queries(*db).watchBusiness(*id));
    }};

const StreamProvider<QList<db::Business>> customerBusinessesProvider{
    QStringLiteral("customerBusinessesProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<QList<db::Business>>> {
      // The result is not used: currentUserId() takes no ref, so this watch is what ties the
      // provider to the auth state. The providers below do the same.
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      if (!user || !db) return portalCellOf(QList<db::Business>{});
      return watchCell(ref, Phase2Queries(*db).watchCustomerBusinesses(*user));
    }};

const StreamProvider<std::optional<db::Party>> myPartyProvider{
    QStringLiteral("myPartyProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<db::Party>>> {
      ref.watch(authStateProvider);
      const std::optional<QString> biz = ref.watch(activeCustomerBusinessIdProvider).value();
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      // The query needs both ids, so a missing business or user gives a settled "no party".
      if (!user || !biz || !db) return portalCellOf<std::optional<db::Party>>(std::nullopt);
      return watchCell(ref, Phase2Queries(*db).watchMyPartyIn(*biz, *user));
    }};

const StreamProvider<std::optional<QString>> customerDisplayNameProvider{
    QStringLiteral("customerDisplayNameProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<QString>>> {
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      if (!user || !db) return portalCellOf<std::optional<QString>>(std::nullopt);
      return watchCell(ref, Phase1Queries(*db).watchMyDisplayName(*user));
    }};

const StreamProvider<bool> customerHasOwnKhatasProvider{
    QStringLiteral("customerHasOwnKhatasProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<bool>> {
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      // A settled false here is enough to keep the guarantees tab away, whatever the other stream
      // says.
      if (!user || !db) return portalCellOf(false);
      return watchCell(ref, Phase1Queries(*db).watchHasOwnKhatas(*user));
    }};

const StreamProvider<bool> customerGuaranteesPresentProvider{
    QStringLiteral("customerGuaranteesPresentProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<bool>> {
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      // Without a user the answer is a firm false; the empty cell further down means "ask again
      // later". The tab set treats both as no, but a reader of this provider can tell them apart.
      if (!user || !db) return portalCellOf(false);
      // Before the first pull of the visibility settings nothing is known yet.
      if (!db->cursorFor(QStringLiteral("customer_visibility_settings"))) return std::make_shared<AsyncCell<bool>>();
      return watchCell(ref, Phase1Queries(*db).watchIGuaranteeAnythingVisible(*user));
    }};

const StreamProvider<bool> customerShopHasContentProvider{
    QStringLiteral("customerShopHasContentProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<bool>> {
      ref.watch(authStateProvider);
      const std::optional<QString> biz = ref.watch(activeCustomerBusinessIdProvider).value();
      AppDb* db = portalDb(ref);
      // An empty cell and not false: customerTabsFrom() keeps the shop tab while nothing is known.
      if (!biz || !db) return std::make_shared<AsyncCell<bool>>();
      const AsyncValue<QSet<QString>>& hidden = ref.watch(hiddenVisibilityKeysProvider(*biz)).value();
      // Comes before the check on pulled products, so a shop known to be hidden stays hidden even
      // on a device that has no products yet. While the hidden keys themselves are still unknown,
      // the shop is not treated as hidden.
      if (hidden.hasValue() && hidden.value().contains(QStringLiteral("show_products"))) return portalCellOf(false);
      // A device that never pulled the products keeps the tab until it knows.
      if (!db->cursorFor(QStringLiteral("products"))) return portalCellOf(true);
      return watchCell(ref, Phase5Queries(*db).watchShopHasContent(*biz));
    }};

const StreamProvider<qint64> customerUnreadMessagesProvider{
    QStringLiteral("customerUnreadMessagesProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<qint64>> {
      ref.watch(authStateProvider);
      const std::optional<QString> biz = ref.watch(activeCustomerBusinessIdProvider).value();
      const std::optional<QString> user = currentUserId();
      AppDb* db = portalDb(ref);
      if (!user || !biz || !db) return portalCellOf<qint64>(0);
      return watchCell(ref, Phase2Queries(*db).watchUnreadMessages(*biz, *user, false));
    }};

const StreamProvider<QSet<QString>> settledHiddenBusinessIdsProvider{
    QStringLiteral("settledHiddenBusinessIdsProvider"), [](Ref& ref) -> std::shared_ptr<AsyncCell<QSet<QString>>> {
      ref.watch(authStateProvider);
      AppDb* db = portalDb(ref);
      // Only the database is needed, as the query takes no user id.
      if (!db) return portalCellOf(QSet<QString>{});
      return watchCell(ref, Phase1Queries(*db).watchSettledHiddenBusinessIds());
    }};

// Computed from whatever the three cells hold at that moment, so the set can change more than once
// as answers arrive. With none of them known it is home, shop, chat, more.
const Provider<CustomerTabs> customerTabsProvider{QStringLiteral("customerTabsProvider"), [](Ref& ref) {
  const std::optional<bool> present = portalLatest(ref.watch(customerGuaranteesPresentProvider));
  const std::optional<bool> own = portalLatest(ref.watch(customerHasOwnKhatasProvider));
  const std::optional<bool> shop = portalLatest(ref.watch(customerShopHasContentProvider));
  return std::make_shared<CustomerTabs>(customerTabsFrom(present, own, shop));
}};

// The notifier keeps the container's address and reads through it later, so the container has to
// outlive it.
const Provider<CustomerShellIndexNotifier> customerShellIndexProvider{
    QStringLiteral("customerShellIndexProvider"),
    [](Ref& ref) { return std::make_shared<CustomerShellIndexNotifier>(&ref.container()); }};

// Looks the position up at call time, because it lies between 1 and 3 depending on the optional
// tabs. Without a container both count as absent, and the answer is 1.
int CustomerShellIndexNotifier::goToMessages() {
  const CustomerTabs tabs = container_ ? container_->read(customerTabsProvider) : CustomerTabs{};
  const int index = tabs.indexOf(QStringLiteral("chat"));
  set(index);
  return index;
}

// Checks in turn that the cell has a value, that the row exists and that its currency is not
// empty. It reads once and watches nothing, so a caller has to ask again after a change of
// business.
QString customerCurrency(ProviderContainer& container) {
  const AsyncValue<std::optional<db::Business>>& biz = container.read(activeCustomerBusinessProvider).value();
  if (biz.hasValue() && biz.value() && !biz.value()->currency().isEmpty()) return biz.value()->currency();
  return QStringLiteral("PKR");
}

void loadActiveCustomerBusiness(ProviderContainer& container) { container.read(activeCustomerBusinessIdProvider).load(); }

}  // namespace qirvane
