#pragma once
// Where a stored supplier bill opens: the stock-in editor when every line names a
// product that is there, else the older purchase editor; its read-only view; and the
// two questions that move a bill or a payment to the trash.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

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

// Asks, then moves the payment to the trash (its Cash & Bank entry reversed, an
// approval request for a member who needs one) and says "Payment moved to Trash". True
// when it went. A refused trash says why on `context`, not only false: the user
// pressed Delete and must not take the silence for success. No sync of its own.
QCoro::Task<bool> confirmDeletePayment(QWidget* context, ProviderContainer* container, QString paymentId,
                                       std::optional<QString> supplierId);
// Asks (naming how many payments were written with the bill), then moves the bill with
// those payments to the trash and says "Bill moved to Trash". True when it went; a
// refused trash shows "Something went wrong". No sync of its own.
QCoro::Task<bool> confirmDeleteBill(QWidget* context, ProviderContainer* container, QString purchaseId);

}  // namespace qirvane
