#pragma once
// Where a stored supplier bill opens: the stock-in editor when every line names a
// product that is there, else the older purchase editor; and its read-only view.
#include <QString>

#include <optional>

namespace qirvane {

class AppDb;
class ProviderContainer;

// Every live line of the bill names a product (and variant) row that exists, trashed
// rows included; a bill without live lines does not fit.
bool purchaseFitsStockIn(AppDb& db, const QString& purchaseId);

// The editor location of a stored bill, or none when the bill is not there.
std::optional<QString> purchaseEditLocation(AppDb& db, const QString& purchaseId, const std::optional<QString>& openLineOfProductId = {},
                                            const std::optional<QString>& partyId = {});

// Pushes the bill's editor; nothing when the bill is not there.
void openPurchaseEdit(ProviderContainer& container, const QString& purchaseId, const std::optional<QString>& openLineOfProductId = {},
                      const std::optional<QString>& partyId = {});
// Pushes the bill's read-only view as a plain page over the current one.
void openPurchaseView(const QString& purchaseId, const std::optional<QString>& partyId = {});

}  // namespace qirvane
