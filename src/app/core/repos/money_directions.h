#pragma once
// Wallet directions of loan and investor ledger lines, as the wallet restore and the
// loan and investor repositories read them.
#include <QString>

#include <optional>

#include "core/loans/loan_ledger.h"  // loanWalletDirectionOf

namespace qirvane {

// "in" for invest_in, "out" for invest_out and profit_pay, none otherwise.
inline std::optional<QString> investorWalletDirectionOf(const QString& kind) {
  if (kind == QLatin1String("invest_in")) return QStringLiteral("in");
  if (kind == QLatin1String("invest_out") || kind == QLatin1String("profit_pay")) return QStringLiteral("out");
  return std::nullopt;
}

}  // namespace qirvane
