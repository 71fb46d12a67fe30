#include "features/suppliers/purchase_edit_door.h"

#include <QSet>
#include <QUrl>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "features/suppliers/purchase_view_screen.h"

namespace qirvane {

bool purchaseFitsStockIn(AppDb& db, const QString& purchaseId) {
  const auto lines = query::queryMapped<std::pair<QString, QString>>(
      db.connection(),
      QStringLiteral("SELECT TRIM(COALESCE(product_id, '')), TRIM(COALESCE(variant_id, '')) FROM purchase_items "
                     "WHERE purchase_id = ? AND deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return std::pair<QString, QString>(s.text(0), s.text(1)); }, purchaseId);
  if (lines.isEmpty()) return false;
  QSet<QString> products, variants;
  for (const auto& [product, variant] : lines) {
    if (product.isEmpty()) return false;
    products.insert(product);
    if (!variant.isEmpty()) variants.insert(variant);
  }
  for (const QString& id : products)
    if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ?"), id) == 0) return false;
  for (const QString& id : variants)
    if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM product_variants WHERE id = ?"), id) == 0)
      return false;
  return true;
}

std::optional<QString> purchaseEditLocation(AppDb& db, const QString& purchaseId, const std::optional<QString>& openLineOfProductId,
                                            const std::optional<QString>& partyId) {
  const auto bill = Phase1Queries(db).getSupplierPurchase(purchaseId);
  if (!bill) return std::nullopt;
  if (purchaseFitsStockIn(db, purchaseId)) {
    QString loc = QStringLiteral("/products/stock-in/edit/") + purchaseId;
    const QString line = openLineOfProductId.value_or(QString()).trimmed();
    if (!line.isEmpty()) loc += QStringLiteral("?item=") + QString::fromLatin1(QUrl::toPercentEncoding(line));
    return loc;
  }
  QString supplier = bill->supplierPartyId().value_or(QString());
  if (supplier.isEmpty()) supplier = partyId.value_or(QString());
  if (!supplier.isEmpty()) return QStringLiteral("/supplier/") + supplier + QStringLiteral("/purchase/") + purchaseId;
  return QStringLiteral("/suppliers/bazaar/purchase/") + purchaseId;
}

void openPurchaseEdit(ProviderContainer& container, const QString& purchaseId, const std::optional<QString>& openLineOfProductId,
                      const std::optional<QString>& partyId) {
  if (const auto loc = purchaseEditLocation(container.read(dbProvider), purchaseId, openLineOfProductId, partyId))
    AppRouter::instance().pushLocation(*loc);
}

void openPurchaseView(const QString& purchaseId, const std::optional<QString>& partyId) {
  NavStack* nav = AppRouter::instance().view();
  ProviderContainer* container = nav ? providerContainerOf(nav) : nullptr;
  if (!container) return;
  nav->pushPage(new PurchaseViewScreen(*container, purchaseId, partyId, nav), QStringLiteral("PurchaseViewScreen"));
}

}  // namespace qirvane
