/*
 * Holds the arithmetic behind a split payment, with no widget involved. The row functions take a
 * split by const reference and return a changed copy, so the caller's split stays as it was until
 * the form accepts the new one. SplitTotalFollower is the only part with memory: it compares each
 * new sum with the form's total and asks for another total when needed.
 */
#include "features/common/money/payment_split_card_logic.h"

#include <algorithm>

namespace qirvane {

SplitStatus splitStatusFor(const PaymentSplit& split, qint64 totalPaisa, bool raisesTotal) {
  const qint64 remaining = totalPaisa - split.sumPaisa();
  if (remaining > 0) return {SplitStatus::Kind::left, remaining};
  if (remaining < 0 && !raisesTotal) return {SplitStatus::Kind::over, -remaining};
  return {};
}

PaymentLeg primaryRowOf(const PaymentSplit& split) {
  PaymentLeg best = split.legs.first();
  auto idOf = [](const PaymentLeg& l) { return l.account ? l.account->id() : QString(); };
  for (qsizetype i = 1; i < split.legs.size(); ++i) {
    const auto& l = split.legs[i];
    if (l.amountPaisa > best.amountPaisa || (l.amountPaisa == best.amountPaisa && idOf(l).compare(idOf(best)) < 0))
      best = l;
  }
  return best;
}

QString currencySymbolOf(const QString& currency) {
  if (currency == QLatin1String("PKR")) return QStringLiteral("Rs");
  if (currency == QLatin1String("INR")) return QStringLiteral("\u20B9");
  return currency;
}

PaymentSplit splitWithAdded(const PaymentSplit& split, const db::Wallet& picked,
                            const std::optional<QString>& cashChipId, qint64 totalPaisa, bool prefill) {
  const qint64 rest = totalPaisa - split.sumPaisa();
  PaymentSplit out = split;
  out.legs.append(legForWallet(picked, cashChipId, prefill && rest > 0 ? rest : 0));
  return out;
}

PaymentSplit splitWithRepicked(const PaymentSplit& split, int position, const db::Wallet& picked,
                               const std::optional<QString>& cashChipId) {
  PaymentSplit out = split;
  out.legs[position] = legForWallet(picked, cashChipId, split.legs[position].amountPaisa);
  return out;
}

PaymentSplit splitWithout(const PaymentSplit& split, int position) {
  PaymentSplit out = split;
  out.legs.removeAt(position);
  // A lone leg carries no amount of its own: removing the second row of 700/300 leaves the first
  // with 0, not 700.
  if (out.legs.size() == 1) out.legs.first().amountPaisa = 0;
  return out;
}

PaymentSplit splitWithAmount(const PaymentSplit& split, int position, qint64 amountPaisa) {
  PaymentSplit out = split;
  out.legs[position].amountPaisa = amountPaisa;
  return out;
}

void SplitTotalFollower::follow(const PaymentSplit& split, qint64 totalPaisa, const std::function<void(qint64)>& raise) {
  if (!raise || split.legs.size() < 2) return;
  const qint64 sum = split.sumPaisa();
  if (sum > totalPaisa) {
    // The own total is noted only when the form's total is not the one last asked for, so raising
    // twice keeps the first figure. With 1000 typed, rows of 1500 ask for 1500; cutting them to
    // 1200 asks for 1200, and to 800 asks for 1000 and forgets the raise.
    if (raisedTo_ != totalPaisa) ownTotal_ = totalPaisa;
    raisedTo_ = sum;
    raise(sum);
    return;
  }
  if (sum < totalPaisa && raisedTo_ == totalPaisa) {
    const qint64 target = std::max(ownTotal_, sum);
    if (target == totalPaisa) return;
    if (target > ownTotal_) raisedTo_ = target;
    else raisedTo_.reset();
    raise(target);
  }
}

}  // namespace qirvane
