/*
 * Feeds the live app mode and membership row into the plain check functions and publishes each
 * answer as a provider. The row comes from a watched database query keyed by the active business
 * and the signed-in user. The check providers go through accessNow(), which watches both inputs,
 * so a change in either one rebuilds them. They hold no rules of their own; those live in the
 * functions they call.
 */
#include "core/auth/permission_providers.h"

#include <memory>

#include "core/account/app_mode.h"
#include "core/auth/permissions.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

namespace {

// The app mode and the membership row as they stand; a loading or failed row is none.
struct AccessNow {
  // None while the mode is still unknown, which the checks treat as neither shopkeeper nor
  // employee.
  std::optional<QString> mode;
  std::optional<db::BusinessMember> row;
  // Points into this object's own row, so it must not be kept longer than the AccessNow it came
  // from.
  const db::BusinessMember* member() const { return row ? &*row : nullptr; }
};

// Must run inside a provider's builder: the two watch calls register that provider for a rebuild.
AccessNow accessNow(Ref& ref) {
  AccessNow a;
  a.mode = ref.watch(appModeProvider).value();
  const auto& v = ref.watch(myMembershipProvider).value();
  // The value is itself optional. "Not loaded yet" and "loaded, but no such row" therefore both
  // end as an empty row, and the checks cannot tell them apart.
  if (v.hasValue()) a.row = v.value();
  return a;
}

}  // namespace

const StreamProvider<std::optional<db::BusinessMember>> myMembershipProvider{
    QStringLiteral("myMembershipProvider"), [](Ref& ref) {
      // The result is unused, but the watch is needed: currentUserId() is a plain call that
      // registers nothing, so without it a change of user would not rebuild this provider.
      ref.watch(authStateProvider);
      AppDb& db = ref.watch(dbProvider);
      const std::optional<QString> businessId = ref.watch(activeBusinessIdProvider).value();
      const std::optional<QString> userId = currentUserId();
      if (!businessId || !userId) {
        auto cell = std::make_shared<AsyncCell<std::optional<db::BusinessMember>>>();
        // With no business or no user there is nothing to query, so the cell is given "no row" as
        // data at once and does not stay loading.
        cell->setData(std::nullopt);
        return cell;
      }
      // The query runs again after this builder has returned, so the lambda holds copies of the
      // ids and a plain pointer to the database, which has to outlive the watch.
      const QString b = *businessId, u = *userId;
      AppDb* dbp = &db;
      return watchCell(ref, db.watch<std::optional<db::BusinessMember>>([dbp, b, u] {
        // A row marked as deleted is filtered out and reads as no membership. hasPerm() and the
        // other mode-based checks depend on this, as they do not look at deletedAt() themselves.
        return query::queryOne<db::BusinessMembersTable>(
            dbp->connection(),
            QStringLiteral("SELECT * FROM business_members WHERE business_id = ? AND user_id = ? "
                           "AND deleted_at IS NULL LIMIT 1"),
            b, u);
      }));
    }};

// One provider per key, each decoding the row again when it is rebuilt.
const Family<bool, QString> hasPermProvider{QStringLiteral("hasPermProvider"), [](Ref& ref, const QString& key) {
                                              const AccessNow a = accessNow(ref);
                                              return std::make_shared<bool>(hasPerm(a.mode, a.member(), key));
                                            }};

const Provider<QString> customerScopeProvider{QStringLiteral("customerScopeProvider"), [](Ref& ref) {
                                                const AccessNow a = accessNow(ref);
                                                return std::make_shared<QString>(customerScope(a.mode, a.member()));
                                              }};

const Provider<std::optional<QString>> assignedFilterUserIdProvider{
    QStringLiteral("assignedFilterUserIdProvider"), [](Ref& ref) {
      const AccessNow a = accessNow(ref);
      return std::make_shared<std::optional<QString>>(assignedFilterUserId(a.mode, a.member(), currentUserId()));
    }};

const Family<bool, QString> permKeyPresentProvider{
    QStringLiteral("permKeyPresentProvider"), [](Ref& ref, const QString& key) {
      const AccessNow a = accessNow(ref);
      return std::make_shared<bool>(permKeyPresent(a.mode, a.member(), key));
    }};

// None means no limit on wallets, while an empty set means no wallet at all; users of this
// provider must keep the two apart.
const Provider<std::optional<QSet<QString>>> allowedWalletIdsProvider{
    QStringLiteral("allowedWalletIdsProvider"), [](Ref& ref) {
      const AccessNow a = accessNow(ref);
      return std::make_shared<std::optional<QSet<QString>>>(allowedWalletIds(a.mode, a.member()));
    }};

const Provider<bool> canSeeAlertsProvider{QStringLiteral("canSeeAlertsProvider"), [](Ref& ref) {
                                            const AccessNow a = accessNow(ref);
                                            return std::make_shared<bool>(canSeeAlerts(a.mode, a.member()));
                                          }};

const Provider<bool> employeeDeactivatedProvider{QStringLiteral("employeeDeactivatedProvider"), [](Ref& ref) {
                                                   const AccessNow a = accessNow(ref);
                                                   return std::make_shared<bool>(
                                                       employeeDeactivated(a.mode, a.member()));
                                                 }};

const Provider<QString> accessKeyProvider{QStringLiteral("accessKeyProvider"), [](Ref& ref) {
                                            const AccessNow a = accessNow(ref);
                                            // For an active employee with one right the text is
                                            // the mode, then |employee|1|{"add_entry":"true"}.
                                            // With no row, or in another mode, it stops after the
                                            // first bar, so edits to the row do not change it
                                            // there.
                                            QString key = a.mode.value_or(QString()) + QLatin1Char('|');
                                            // Outside the employee's view the row decides nothing.
                                            if (a.mode == appmode::kEmployee && a.row)
                                              key += a.row->role() + QLatin1Char('|') +
                                                     QString::number(int(a.row->isActive())) + QLatin1Char('|') +
                                                     a.row->permissionsJson();
                                            return std::make_shared<QString>(key);
                                          }};

}  // namespace qirvane
