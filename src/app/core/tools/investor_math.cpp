/*
 * Turns investor ledger lines into capital and profit figures, and divides a profit or loss among
 * investors without losing a paisa. Capital flows from totalsFor through capitalOf into
 * totalCapitalOf. A split first sets the work shares, then spreads the rest by capital through
 * largestRemainder, which also shrinks work shares that exceed the profit. Products are widened to
 * 128 bits before dividing, so large paisa amounts do not overflow on the way.
 */
#include "core/tools/investor_math.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qirvane {

InvestorEffect effectOf(const QString& kind, qint64 amount) {
  const auto k = investorTxnKindOf(kind);
  if (!k) return {};
  switch (*k) {
    case InvestorTxnKind::opening:
    case InvestorTxnKind::investIn:
    case InvestorTxnKind::adjust:
      // An adjust carries its own sign, so a negative one lowers capital; the outgoing kinds below
      // are stored as sizes and negated here.
      return {amount, 0};
    case InvestorTxnKind::investOut:
      return {-amount, 0};
    case InvestorTxnKind::profitAdd:
      return {0, amount};
    case InvestorTxnKind::profitPay:
      return {0, -amount};
    case InvestorTxnKind::profitToInvest:
      // Moves profit into capital without changing their sum: 500 gives +500 capital and -500
      // profit.
      return {amount, -amount};
  }
  return {};
}

InvestorTotals totalsFor(const InvestorLinesById& lines, const QString& investorId) {
  QList<InvestorLine> in;
  const auto it = lines.constFind(investorId);
  if (it != lines.constEnd()) {
    in.reserve(it->size());
    for (const auto& t : *it) in.append({t.kind(), t.amountPaisa()});
  }
  return investorTotals(in);
}

qint64 capitalOf(const InvestorLinesById& lines, const db::Investor& investor) {
  const InvestorTotals t = totalsFor(lines, investor.id());
  // The test is on the number of lines, not on the capital, so an investor whose lines cancel out
  // shows 0 and not his stored amount.
  return t.lines > 0 ? t.capitalPaisa : investor.amountPaisa();
}

qint64 profitToPayOf(const InvestorTotals& t) { return t.profitAddedPaisa - t.profitPaidPaisa - t.profitToCapitalPaisa; }

qint64 totalCapitalOf(const InvestorLinesById& lines, const QList<db::Investor>& investors) {
  qint64 sum = 0;
  for (const auto& i : investors) sum += capitalOf(lines, i);
  return sum;
}

qint64 investorCapitalBefore(const InvestorLinesById& lines, const QList<db::Investor>& investors, const QDateTime& bound,
                             bool current) {
  qint64 sum = 0;
  for (const auto& investor : investors) {
    const auto it = lines.constFind(investor.id());
    // This fallback is for investors with no lines at all. One whose lines all fall on or after
    // the bound goes on to the totals below, and his stored amount is not used.
    if (it == lines.constEnd() || it->isEmpty()) {
      if (current) sum += investor.amountPaisa();
      continue;
    }
    QList<InvestorLine> before;
    for (const auto& t : *it)
      if (t.txDate() < bound) before.append({t.kind(), t.amountPaisa()});
    sum += investorTotals(before).capitalPaisa;
  }
  return sum;
}

qint64 capitalShareBp(qint64 capital, qint64 total) {
  if (total <= 0) return 0;
  const double v = double(static_cast<__int128>(capital) * 10000) / double(total);
  return qint64(std::round(v));  // std::round takes halves away from zero
}

QString percentText(qint64 bp) {
  // Whole percents drop the decimals; others keep two digits, so 2550 gives "25.50". The sign is
  // taken off first because -5 / 100 is 0 and would lose it; -5 gives "-0.05".
  if (bp % 100 == 0) return QString::number(bp / 100);
  const bool negative = bp < 0;
  const qint64 m = negative ? -bp : bp;
  return (negative ? QStringLiteral("-") : QString()) + QString::number(m / 100) + u'.' +
         QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
}

bool toolsOwnerOnlyFor(const std::optional<QString>& appMode) {
  // The owner's tools are kept from staff only: a staff sign-in on this device must not
  // reach partners, profit shares or zakat. The owner in his shop or in his own customer
  // view keeps them, and before the first mode is set there is nobody yet to keep out.
  return !appMode || *appMode != QLatin1String("employee");
}

WorkShareKind workShareKindOf(const QString& text) {
  if (text == QLatin1String("amount")) return WorkShareKind::amount;
  if (text == QLatin1String("percent")) return WorkShareKind::percent;
  return WorkShareKind::none;
}

qint64 mulDivRound(qint64 a, qint64 b, qint64 c) {
  if (c == 0) return 0;
  const __int128 p = static_cast<__int128>(a) * b;
  const __int128 m = p < 0 ? -p : p;
  const __int128 cc = c < 0 ? -static_cast<__int128>(c) : c;
  __int128 q = m / cc;
  const __int128 r = m - q * cc;
  // Compares twice the remainder with the divisor, so halves round up in size without floating
  // point: 1·5/10 has remainder 5, and 10 >= 10 lifts 0 to 1.
  if (2 * r >= cc) q += 1;
  return qint64(p < 0 ? -q : q);  // the sign comes from the product
}

// weightSum must be the sum of the weights. Each part is first rounded down, which leaves fewer
// spare paisa than there are parts, and these go out one by one. 100 over weights 1, 1, 1 gives 33
// each with 1 left; all ties hold, so the first index gets it: 34, 33, 33. A total of -100 gives
// the same sizes, negated. A weightSum of 0 or less gives all zeros.
QList<qint64> largestRemainder(qint64 total, const QList<qint64>& weights, qint64 weightSum) {
  const qsizetype n = weights.size();
  if (n == 0) return {};
  QList<qint64> floor(n, 0);
  if (weightSum <= 0 || total == 0) return floor;
  const __int128 m = total < 0 ? -static_cast<__int128>(total) : total;
  QList<__int128> rem(n, 0);
  __int128 given = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const __int128 p = m * weights.at(i);
    const __int128 f = p / weightSum;
    floor[i] = qint64(f);
    rem[i] = p - f * weightSum;
    given += f;
  }
  __int128 left = m - given;
  if (left > 0) {
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
      // The index as last key makes the order total, so the result does not depend on how
      // std::sort treats equal elements.
      if (rem.at(a) != rem.at(b)) return rem.at(a) > rem.at(b);
      if (weights.at(a) != weights.at(b)) return weights.at(a) > weights.at(b);
      return a < b;
    });
    for (qsizetype k = 0; k < n && left > 0; ++k, --left) floor[order.at(k)] += 1;
  }
  if (total < 0)
    for (auto& v : floor) v = -v;
  return floor;
}

ProfitSplitResult splitInvestorProfit(const QList<InvestorStake>& stakes, qint64 profit) {
  ProfitSplitResult out;
  out.profitPaisa = profit;
  qint64 totalCapital = 0;
  for (const auto& s : stakes)
    if (s.capitalPaisa >= 0) totalCapital += s.capitalPaisa;
  out.totalCapitalPaisa = totalCapital;
  if (stakes.isEmpty()) {
    out.restPaisa = profit;
    return out;
  }
  QList<qint64> work;
  work.reserve(stakes.size());
  qint64 w = 0;
  for (const auto& s : stakes) {
    qint64 v = 0;
    // On a loss no work share arises, so the whole loss goes into the pool and is spread by the
    // weights.
    if (profit > 0 && s.kind == InvestorKind::working) {
      if (s.workShareKind == WorkShareKind::amount)
        v = std::max<qint64>(0, s.workShareValue);
      else if (s.workShareKind == WorkShareKind::percent)
        v = mulDivRound(profit, std::clamp<qint64>(s.workShareValue, 0, 10000), 10000);
    }
    work.append(v);
    w += v;
  }
  qint64 workTotal = w;
  // Work shares that exceed the profit are scaled in proportion: 600 and 900 against a profit of
  // 1000 become 400 and 600, and the pool is 0.
  if (profit > 0 && w > profit) {
    work = largestRemainder(profit, work, w);
    workTotal = profit;
  }
  const qint64 pool = profit - workTotal;
  QList<qint64> weights;
  weights.reserve(stakes.size());
  qint64 weightSum = 0;
  for (const auto& s : stakes) {
    // With no capital at all everyone weighs 1, which gives the equal split that isEqualSplit
    // reports. It also keeps weightSum above 0, so the pool is always handed out.
    const qint64 wt = totalCapital > 0 ? std::max<qint64>(0, s.capitalPaisa) : 1;
    weights.append(wt);
    weightSum += wt;
  }
  const QList<qint64> parts = largestRemainder(pool, weights, weightSum);
  out.workTotalPaisa = workTotal;
  out.restPaisa = pool;
  out.shares.reserve(stakes.size());
  for (qsizetype i = 0; i < stakes.size(); ++i) {
    const auto& s = stakes.at(i);
    InvestorShare sh;
    sh.investorId = s.investorId;
    sh.name = s.name;
    sh.shopName = s.shopName;
    sh.kind = s.kind;
    sh.capitalPaisa = s.capitalPaisa;
    sh.workSharePaisa = work.at(i);
    sh.sharePaisa = work.at(i) + parts.at(i);
    // This is the part of the pool by weight, not of the whole profit, and is rounded per
    // investor: three equal stakes show 3333 each, which adds up to 9999.
    sh.shareBp = weightSum > 0 ? mulDivRound(10000, weights.at(i), weightSum) : 0;
    out.shares.append(sh);
  }
  return out;
}

bool isEqualSplit(const ProfitSplitResult& r) { return r.totalCapitalPaisa <= 0 && !r.shares.isEmpty(); }

}  // namespace qirvane
