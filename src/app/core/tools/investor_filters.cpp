/*
 * Decides which investor ledger lines and which investors a screen's filter lets through, and in
 * what order they stand. The two apply templates in the header turn each item into a plain line or
 * row, drop those the passes function refuses, and stable-sort the rest with the matching before
 * function. Filters are values: copyWith returns a changed copy, and active and activeCount
 * compare a filter with its defaults.
 */
#include "core/tools/investor_filters.h"

#include "core/repos/money_directions.h"

namespace qirvane {

bool investorKindInGroup(const QString& kind, InvestorKindGroup group) {
  switch (group) {
    case InvestorKindGroup::all: return true;
    case InvestorKindGroup::investment:
      // An adjust counts as investment, while profit_to_invest is found under profit only,
      // although it also raises capital.
      return kind == u"opening" || kind == u"invest_in" || kind == u"invest_out" || kind == u"adjust";
    case InvestorKindGroup::profit: return kind == u"profit_add" || kind == u"profit_pay" || kind == u"profit_to_invest";
    case InvestorKindGroup::moneyIn: return investorWalletDirectionOf(kind) == u"in";
    case InvestorKindGroup::moneyOut: return investorWalletDirectionOf(kind) == u"out";
  }
  return false;
}

bool investorInWindow(const QDateTime& date, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  const QDateTime at = date.toLocalTime();
  // Calendar days, so a clock change inside the window moves neither end.
  if (from && at < QDateTime(from->toLocalTime().date(), QTime(0, 0))) return false;
  // The end is exclusive at the next local midnight, which keeps the whole last day: a `to` of 10
  // March at 09:00 admits a line of 10 March at 23:59 and refuses 11 March at 00:00.
  if (to && at >= QDateTime(to->toLocalTime().date().addDays(1), QTime(0, 0))) return false;
  return true;
}

InvestorTxnFilter InvestorTxnFilter::copyWith(const InvestorTxnFilterChanges& c) const {
  InvestorTxnFilter f = *this;
  // Clearing comes first, so clearDates together with a new `from` leaves just that start. It is
  // also the way to drop a single bound, since an absent optional in the changes means "keep".
  if (c.clearDates) f.from.reset(), f.to.reset();
  if (c.clearAmounts) f.minPaisa.reset(), f.maxPaisa.reset();
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.group) f.group = *c.group;
  if (c.minPaisa) f.minPaisa = c.minPaisa;
  if (c.maxPaisa) f.maxPaisa = c.maxPaisa;
  if (c.sort) f.sort = *c.sort;
  return f;
}

bool InvestorTxnFilter::narrowed() const { return group != InvestorKindGroup::all || minPaisa || maxPaisa; }

bool InvestorTxnFilter::active() const { return from || to || narrowed() || sort != u"newest"; }

int InvestorTxnFilter::activeCount() const {
  // A pair of bounds counts once: both dates, a minimum amount and the profit group give 3. The
  // terms mirror active(), so the count is above 0 exactly when active() is true.
  return int(from || to) + int(group != InvestorKindGroup::all) + int(minPaisa || maxPaisa) + int(sort != u"newest");
}

InvestorPeriod investorPeriodOf(const QList<InvestorFilterLine>& lines) {
  InvestorPeriod p;
  for (const auto& l : lines) {
    ++p.lineCount;
    // adjust and profit_to_invest lines match no branch and so raise only lineCount.
    if (l.kind == u"opening" || l.kind == u"invest_in") p.moneyInPaisa += l.amountPaisa;
    else if (l.kind == u"invest_out" || l.kind == u"profit_pay") p.moneyOutPaisa += l.amountPaisa;
    else if (l.kind == u"profit_add") p.profitAddedPaisa += l.amountPaisa;
  }
  return p;
}

bool investorTxnPasses(const InvestorFilterLine& line, const InvestorTxnFilter& filter) {
  if (!investorInWindow(line.date, filter.from, filter.to)) return false;
  if (!investorKindInGroup(line.kind, filter.group)) return false;
  // The amount range looks at size without sign, so an adjust of -500 passes a minimum of 300.
  // Both bounds are inclusive.
  const qint64 size = line.amountPaisa < 0 ? -line.amountPaisa : line.amountPaisa;
  if (filter.minPaisa && size < *filter.minPaisa) return false;
  if (filter.maxPaisa && size > *filter.maxPaisa) return false;
  return true;
}

bool investorTxnBefore(const InvestorFilterLine& a, const InvestorFilterLine& b, const QString& sort) {
  // Equal keys give false in both directions, as the sort requires; the stable sort then keeps
  // such lines in their incoming order. A text other than oldest or biggest sorts newest first.
  if (sort == u"oldest") return a.date < b.date;
  if (sort == u"biggest") {
    const qint64 sa = a.amountPaisa < 0 ? -a.amountPaisa : a.amountPaisa;
    const qint64 sb = b.amountPaisa < 0 ? -b.amountPaisa : b.amountPaisa;
    return sa > sb;
  }
  return a.date > b.date;
}

InvestorListFilter InvestorListFilter::copyWith(const InvestorListFilterChanges& c) const {
  InvestorListFilter f = *this;
  if (c.clearDates) f.from.reset(), f.to.reset();
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  // Two optionals are nested: the outer one tells whether to change the setting, the inner one is
  // the new value, and an empty inner value lifts the restriction.
  if (c.workingOnly) f.workingOnly = *c.workingOnly;
  if (c.status) f.status = *c.status;
  if (c.sort) f.sort = *c.sort;
  return f;
}

bool InvestorListFilter::active() const {
  return from || to || workingOnly || status != InvestorListStatus::all || sort != u"name";
}

int InvestorListFilter::activeCount() const {
  // has_value() is tested rather than the value, because false is a real choice too: it asks for
  // the investors who are not working.
  return int(from || to) + int(workingOnly.has_value()) + int(status != InvestorListStatus::all) + int(sort != u"name");
}

// The filter's dates play no part here; only workingOnly and status decide. owed and hasMoney test
// for nonzero, so negative figures match, and one investor can match both.
bool investorRowPasses(const InvestorFilterRow& row, const InvestorListFilter& filter) {
  if (filter.workingOnly && *filter.workingOnly != row.working) return false;
  switch (filter.status) {
    case InvestorListStatus::all: return true;
    case InvestorListStatus::owed: return row.duePaisa != 0;
    case InvestorListStatus::hasMoney: return row.capitalPaisa != 0;
    case InvestorListStatus::settled: return row.capitalPaisa == 0 && row.duePaisa == 0;
  }
  return true;
}

bool investorRowBefore(const InvestorFilterRow& a, const InvestorFilterRow& b, const QString& sort) {
  if (sort == u"capital") return a.capitalPaisa > b.capitalPaisa;
  if (sort == u"due") return a.duePaisa > b.duePaisa;
  if (sort == u"newest") return a.createdAt > b.createdAt;
  return a.name.toLower() < b.name.toLower();
}

}  // namespace qirvane
