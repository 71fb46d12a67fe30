#pragma once
// What the payment split card decides, apart from drawing: the status line, the
// primary row, adding, re-picking and removing rows, and following the form's total
// when typed rows add up to more (and back down to the total the user typed).
#include <QString>

#include <functional>
#include <optional>

#include "features/common/money/payment_leg_resolver.h"

namespace qirvane {

struct SplitStatus {
  enum class Kind { none, left, over } kind = Kind::none;
  qint64 amountPaisa = 0;
  friend bool operator==(const SplitStatus&, const SplitStatus&) = default;
};

// "Left: {r}" above 0; "{r} too much" below 0 unless the card raises the total.
SplitStatus splitStatusFor(const PaymentSplit& split, qint64 totalPaisa, bool raisesTotal);
// The row with the largest amount; on ties the smaller wallet id, the cash chip as "".
PaymentLeg primaryRowOf(const PaymentSplit& split);
// "Rs" for PKR, "₹" for INR, the code itself otherwise.
QString currencySymbolOf(const QString& currency);

// Rows after adding a picked account: with prefill it takes what is left of the total.
PaymentSplit splitWithAdded(const PaymentSplit& split, const db::Wallet& picked,
                            const std::optional<QString>& cashChipId, qint64 totalPaisa, bool prefill);
PaymentSplit splitWithRepicked(const PaymentSplit& split, int position, const db::Wallet& picked,
                               const std::optional<QString>& cashChipId);
PaymentSplit splitWithout(const PaymentSplit& split, int position);
PaymentSplit splitWithAmount(const PaymentSplit& split, int position, qint64 amountPaisa);

// The card's memory of the total it raised: the total it last asked for and the form's
// own total at the moment it first raised it.
class SplitTotalFollower {
 public:
  // Runs after an amount change or a removal; calls raise with a new total when the
  // split's sum passes the total, or back down when a raised total may shrink.
  void follow(const PaymentSplit& split, qint64 totalPaisa, const std::function<void(qint64)>& raise);
  std::optional<qint64> raisedTo() const { return raisedTo_; }
  qint64 ownTotal() const { return ownTotal_; }

 private:
  std::optional<qint64> raisedTo_;
  qint64 ownTotal_ = 0;
};

}  // namespace qirvane
