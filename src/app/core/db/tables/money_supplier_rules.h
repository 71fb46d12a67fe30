#pragma once
// Rules that the money and supplier tables keep beyond their column definitions:
// wallet balances, the reading of expense states and category colours, and the
// supplier arithmetic (balance, corrections and purchase lines).

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qirvane {

// ---- wallets ---------------------------------------------------------------------

// A wallet transaction's effect on its wallet: "in" adds the amount, every other
// direction subtracts it.
qint64 walletTxEffect(const QString& direction, qint64 amountPaisa);

struct WalletTxAmount {
  QString direction;
  qint64 amountPaisa = 0;
  bool live = true;
};
// The cached balance of a wallet: its opening amount plus its live transactions.
qint64 walletBalance(qint64 openingPaisa, const QList<WalletTxAmount>& transactions);

// The last four digits of an account number, other characters dropped (fewer when the
// number has fewer digits).
QString accountNoLast4(const QString& accountNo);

// ---- expenses, categories, recurring templates -----------------------------------

// Rows written before expenses had a status hold NULL, which counts as paid.
bool expenseCountsAsPaid(const std::optional<QString>& status);
// A due expense is overdue once its due date lies before the start of today.
bool expenseIsOverdue(const std::optional<QString>& status, const std::optional<QDateTime>& dueDate,
                      const QDateTime& startOfToday);

// A category colour as an opaque ARGB value: six hexadecimal digits, any "#" dropped;
// blank or unreadable text means no colour.
std::optional<quint32> expenseCategoryColour(const std::optional<QString>& color);

// A recurring template's frequency; NULL (rows from before the column) reads as
// "monthly".
QString recurringFrequency(const std::optional<QString>& frequency);

// ---- suppliers -------------------------------------------------------------------

// The id of a supplier's account in a business, the same on every device.
QString supplierAccountIdFor(const QString& businessId, const QString& supplierPartyId);

// A bill's effect on its supplier's balance: returns count negative, every other kind
// as a purchase.
qint64 supplierBillEffect(const QString& kind, qint64 amountPaisa);
// A payment's effect on its supplier's balance: money from the supplier ("in") adds,
// except a bonus, which adds nothing; every other direction subtracts.
qint64 supplierPaymentEffect(const QString& direction, const std::optional<QString>& reason, qint64 amountPaisa);
// Bonus totals count "in" rows with reason "bonus" and "out" rows with "bonus_cut".
bool isSupplierBonus(const QString& direction, const std::optional<QString>& reason);

struct SupplierBill {
  QString kind;
  qint64 amountPaisa = 0;
  bool live = true;
};
struct SupplierPaymentAmount {
  QString direction;
  std::optional<QString> reason;
  qint64 amountPaisa = 0;
  bool live = true;
};
// What the business owes the supplier (negative: the supplier holds an advance): the
// opening balance plus the live bills and payments. Corrections are already inside the
// opening balance.
qint64 supplierOwed(qint64 openingOwedPaisa, const QList<SupplierBill>& bills,
                    const QList<SupplierPaymentAmount>& payments);

// A balance correction and the opening balance it leaves on the account.
struct SupplierCorrectionAmounts {
  qint64 wasPaisa = 0;
  qint64 targetPaisa = 0;
  qint64 deltaPaisa = 0;
  qint64 openingOwedPaisa = 0;  // the account's opening balance after the change
  friend bool operator==(const SupplierCorrectionAmounts&, const SupplierCorrectionAmounts&) = default;
};
// Stating the balance `target` when the account holds opening `opening` and balance
// `owed`.
SupplierCorrectionAmounts addSupplierCorrection(qint64 opening, qint64 owed, qint64 target);
// Restating a live correction whose shift was `delta` as `target`.
SupplierCorrectionAmounts editSupplierCorrection(qint64 opening, qint64 owed, qint64 delta, qint64 target);
// Trashing a live correction takes its shift back out of the opening balance.
qint64 openingAfterTrashedCorrection(qint64 opening, qint64 delta);

// The key that ties the lines of one item together: the variant id when the line has
// a product and a variant, else the product id, else the item name in lower case (all
// trimmed).
QString purchaseItemKey(const std::optional<QString>& productId, const std::optional<QString>& variantId,
                        const QString& itemName);
// A line's amount: rate times quantity rounded to the nearest paisa, halves away from
// zero; a line without a quantity counts it as 1. The quantity counts as the decimal it
// reads as (4.1, not the nearest binary fraction below it).
qint64 purchaseLineAmount(qint64 ratePaisa, const std::optional<double>& qty);
// A line is pending stock while it has a stock-in status other than "received".
bool purchaseLinePending(const std::optional<QString>& status);

}  // namespace qirvane
