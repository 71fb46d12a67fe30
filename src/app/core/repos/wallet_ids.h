#pragma once
// The ids of a business's built-in cash wallets: the same on every device (UUID v5 of
// the business id), so two devices that make them offline make one row.
#include <QString>
#include <QStringList>

namespace qirvane {

QString cashWalletIdFor(const QString& businessId);
QString drawerWalletIdFor(const QString& businessId);
QStringList builtInCashIdsFor(const QString& businessId);  // Cash first

}  // namespace qirvane
