/*
 * Gives stored loan lines their signed effect in paisa and sums or filters them by it.
 * loanEffectOf decides the sign, and the balance, the person's totals and the overdue filter all
 * go through it, so a new kind must be known to loanTxnKindOf before it counts in them. The board
 * totals start from finished balances.
 */
#include "core/loans/loan_ledger.h"

namespace qirvane {

namespace {
int signOf(qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
}  // namespace

std::optional<LoanTxnKind> loanTxnKindOf(const QString& kind) {
  if (kind == u"opening") return LoanTxnKind::opening;
  if (kind == u"given") return LoanTxnKind::given;
  if (kind == u"taken") return LoanTxnKind::taken;
  if (kind == u"repaid_in") return LoanTxnKind::repaidIn;
  if (kind == u"repaid_out") return LoanTxnKind::repaidOut;
  if (kind == u"dead") return LoanTxnKind::dead;
  if (kind == u"adjust") return LoanTxnKind::adjust;
  return std::nullopt;
}

QString loanTxnKindKey(LoanTxnKind kind) {
  switch (kind) {
    case LoanTxnKind::opening: return QStringLiteral("opening");
    case LoanTxnKind::given: return QStringLiteral("given");
    case LoanTxnKind::taken: return QStringLiteral("taken");
    case LoanTxnKind::repaidIn: return QStringLiteral("repaid_in");
    case LoanTxnKind::repaidOut: return QStringLiteral("repaid_out");
    case LoanTxnKind::dead: return QStringLiteral("dead");
    case LoanTxnKind::adjust: return QStringLiteral("adjust");
  }
  return {};
}

qint64 loanEffectOf(const QString& kind, qint64 amountPaisa) {
  const auto k = loanTxnKindOf(kind);
  if (!k) return 0;
  return *k == LoanTxnKind::taken || *k == LoanTxnKind::repaidIn ? -amountPaisa : amountPaisa;
}

qint64 loanBalanceOf(const QList<LoanLine>& lines) {
  qint64 sum = 0;
  // Opening 500, given 200 and repaid_in 300 make 500 + 200 - 300 = 400, still owed to the shop.
  for (const auto& l : lines) sum += loanEffectOf(l.kind, l.amountPaisa);
  return sum;
}

std::pair<qint64, qint64> loanPersonTotals(const QList<LoanLine>& lines) {
  qint64 given = 0, received = 0;
  for (const auto& l : lines) {
    // A dead line does count in loanBalanceOf, so given minus received differs from the balance by
    // the dead amounts.
    if (l.kind == u"dead") continue;
    const qint64 e = loanEffectOf(l.kind, l.amountPaisa);
    if (e > 0) given += e;
    else if (e < 0) received -= e;
  }
  return {given, received};
}

std::pair<qint64, qint64> loanBoardTotals(const QList<qint64>& balances) {
  qint64 get = 0, give = 0;
  for (qint64 b : balances) {
    if (b > 0) get += b;
    else if (b < 0) give -= b;
  }
  return {get, give};
}

QList<LoanDueLine> loanOverdueLines(const QList<LoanDueLine>& lines, const QDateTime& now, qint64 sign) {
  QList<LoanDueLine> out;
  // A settled balance has no side for a line to be late on.
  if (sign == 0) return out;
  const QDate today = now.toLocalTime().date();
  for (const auto& l : lines) {
    if (!l.dueDate) continue;
    if (!(l.dueDate->toLocalTime().date() < today)) continue;
    // Only the signs are compared, so the balance itself can be passed: with 700, a late given
    // line is kept and a late repaid_in line is not.
    if (signOf(loanEffectOf(l.kind, l.amountPaisa)) == signOf(sign)) out.append(l);
  }
  return out;
}

std::optional<QString> loanWalletDirectionOf(const QString& kind) {
  if (kind == u"given" || kind == u"repaid_out") return QStringLiteral("out");
  if (kind == u"taken" || kind == u"repaid_in") return QStringLiteral("in");
  // The opening, dead and adjust kinds change the balance without moving money through a wallet.
  return std::nullopt;
}

}  // namespace qirvane
