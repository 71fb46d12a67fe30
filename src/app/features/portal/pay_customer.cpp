#include "features/portal/pay_customer.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

namespace {
template <typename T>
std::shared_ptr<AsyncCell<std::optional<T>>> payNoneCell() {
  auto cell = std::make_shared<AsyncCell<std::optional<T>>>();
  cell->setData(std::nullopt);
  return cell;
}
AppDb* payDbOrNone(Ref& ref) {
  try {
    return &ref.watch(dbProvider);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

const Provider<PayCustomerBusinessNotifier> payCustomerBusinessIdProvider{
    QStringLiteral("payCustomerBusinessIdProvider"),
    [](Ref&) { return std::make_shared<PayCustomerBusinessNotifier>(); }};

const StreamProvider<std::optional<db::Business>> payCustomerBusinessProvider{
    QStringLiteral("payCustomerBusinessProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<db::Business>>> {
      const std::optional<QString> id = ref.watch(payCustomerBusinessIdProvider).value();
      AppDb* db = payDbOrNone(ref);
      if (!id || !db) return payNoneCell<db::Business>();
      return watchCell(ref, Phase1Queries(*db).watchBusiness(*id));
    },
    true};

const StreamProvider<std::optional<db::Party>> payCustomerPartyProvider{
    QStringLiteral("payCustomerPartyProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<db::Party>>> {
      ref.watch(authStateProvider);
      const std::optional<QString> id = ref.watch(payCustomerBusinessIdProvider).value();
      const std::optional<QString> user = currentUserId();
      AppDb* db = payDbOrNone(ref);
      if (!id || !user || !db) return payNoneCell<db::Party>();
      return watchCell(ref, Phase2Queries(*db).watchMyPartyIn(*id, *user));
    },
    true};

QString payCurrencyOf(const std::optional<db::Business>& business) {
  if (!business || business->currency().trimmed().isEmpty()) return QStringLiteral("PKR");
  return business->currency();
}

}  // namespace qirvane
