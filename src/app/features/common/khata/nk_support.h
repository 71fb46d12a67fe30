#pragma once
// Small shared pieces of the khata screens: the acting user, the device id, the
// business currency, the legs of a payment split, starting a sync and showing a refusal.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/khata/installment_draft.h"
#include "core/khata/khata_form.h"
#include "features/common/money/payment_leg_resolver.h"

class QObject;
class QWidget;

namespace qirvane {

class ProviderContainer;

namespace nk {
std::optional<QString> deviceId(ProviderContainer& c);
QString currencyOf(ProviderContainer& c, const std::optional<QString>& businessId);
// While `owner` lives: each time the active shop's row changes and the business's
// currency is no longer the one last shown (first: what it is now), `changed` gets the
// new code. Without an account database nothing is followed.
void followCurrency(ProviderContainer& c, QObject* owner, std::function<std::optional<QString>()> businessId,
                    std::function<void(const QString&)> changed);
// The wallet legs of a split for an amount: one row takes it all, several as typed, the
// cash choice becomes the business's cash wallet. None when a cash wallet cannot be had.
std::optional<QList<WalletLeg>> legsFor(ProviderContainer& c, const QString& businessId,
                                         const QList<khata::DraftLeg>& split, qint64 amountPaisa);
bool khataWalletsOn(ProviderContainer& c);
// A stored split as the payment card's rows, and back: none when there are no legs or an
// account is gone; paymentSplitOf then gives the cash chip the whole amount.
std::optional<PaymentSplit> storedSplitOf(ProviderContainer& c, const QList<khata::DraftLeg>& legs);
PaymentSplit paymentSplitOf(ProviderContainer& c, const QList<khata::DraftLeg>& legs);
QList<khata::DraftLeg> draftLegsOf(const PaymentSplit& split);
// A refusal of a form, shown with the error look.
void refuseSnack(QWidget* context, const QString& message);
}  // namespace nk

}  // namespace qirvane
