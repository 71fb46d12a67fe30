#pragma once
// The arithmetic every investor screen shares: what a ledger line does to capital and
// profit, an investor's capital as shown, his share of the business's capital, the
// percent text of basis points, and the division of a profit or loss among investors
// to the exact paisa.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/repos/investor_repo.h"

namespace qirvane {

struct InvestorEffect {
  qint64 capitalPaisa = 0;
  qint64 profitPaisa = 0;
  bool operator==(const InvestorEffect&) const = default;
};

using InvestorLinesById = QHash<QString, QList<db::InvestorTxn>>;

// The effect of one stored line; (0, 0) for a text that is no kind.
InvestorEffect effectOf(const QString& kind, qint64 amountPaisa);
// The totals of one investor's live lines (none when the id is absent).
InvestorTotals totalsFor(const InvestorLinesById& lines, const QString& investorId);
// The capital every screen shows: the ledger's when it has lines, else the stored amount.
qint64 capitalOf(const InvestorLinesById& lines, const db::Investor& investor);
// Profit credited and not yet paid or kept as capital; may be negative.
qint64 profitToPayOf(const InvestorTotals& totals);
// The sum of capitalOf over the given investors.
qint64 totalCapitalOf(const InvestorLinesById& lines, const QList<db::Investor>& investors);
// The investors' capital at a moment: each investor's capital over his lines dated
// before `bound`. An investor without any lines adds his entered capital only when
// `current` (the day asked for is today or later); he adds nothing to a past day.
qint64 investorCapitalBefore(const InvestorLinesById& lines, const QList<db::Investor>& investors, const QDateTime& bound,
                             bool current);
// The capital's share of the total in basis points, halves away from zero; 0 when the total is not above 0.
qint64 capitalShareBp(qint64 capitalPaisa, qint64 totalCapitalPaisa);
// Basis points as a percent number: "25" for 2500, "33.33" for 3333, "0.05" for 5.
QString percentText(qint64 basisPoints);
// The tools rule: the shop's own mode only; staff, customer and unknown modes are
// refused (a missing mode, before the first is set, counts as allowed).
bool toolsOwnerOnlyFor(const std::optional<QString>& appMode);

// One ticked investor's input to a split. The order of the stakes is the last tie-break.
struct InvestorStake {
  QString investorId;
  QString name;
  std::optional<QString> shopName;
  qint64 capitalPaisa = 0;
  InvestorKind kind = InvestorKind::sleeping;
  WorkShareKind workShareKind = WorkShareKind::none;
  qint64 workShareValue = 0;  // paisa for an amount, basis points for a percent
};

WorkShareKind workShareKindOf(const QString& text);

// a·b/c rounded to the nearest integer, halves away from zero; 0 when c is 0.
qint64 mulDivRound(qint64 a, qint64 b, qint64 c);
// The total divided over non-negative weights by the largest remainder: the parts sum to
// the total; leftover paisa go by remainder, then larger weight, then earlier index. A
// negative total is divided as its size and the signs turned.
QList<qint64> largestRemainder(qint64 total, const QList<qint64>& weights, qint64 weightSum);

// Work shares first (a profit only, scaled down when they do not fit), the rest by
// capital, or equally when nobody has capital. The shares add up to the profit.
ProfitSplitResult splitInvestorProfit(const QList<InvestorStake>& stakes, qint64 profitPaisa);
// The pool was divided equally because nobody had capital.
bool isEqualSplit(const ProfitSplitResult& result);

}  // namespace qirvane
