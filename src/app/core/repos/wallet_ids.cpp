/*
 * Hashes a fixed prefix with the business id; the separate cash and drawer prefixes give one
 * business two distinct ids, and changing either would orphan existing wallets.
 */
#include "core/repos/wallet_ids.h"

#include "core/util/uuid.h"

namespace qirvane {

QString cashWalletIdFor(const QString& businessId) { return uuidV5Url(QStringLiteral("qirvane:wallet:cash:") + businessId); }
QString drawerWalletIdFor(const QString& businessId) {
  return uuidV5Url(QStringLiteral("qirvane:wallet:drawer:") + businessId);
}
QStringList builtInCashIdsFor(const QString& businessId) {
  return {cashWalletIdFor(businessId), drawerWalletIdFor(businessId)};
}

}  // namespace qirvane
