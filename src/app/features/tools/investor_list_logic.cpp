#include "features/tools/investor_list_logic.h"

#include <algorithm>

#include "core/db/query.h"
#include "core/format/khata_phone.h"

namespace qirvane {

std::function<InvestorBook(sqlite::Connection&)> investorBookQuery(const QString& businessId) {
  return [businessId](sqlite::Connection& conn) {
    InvestorBook book;
    book.investors = query::queryList<db::InvestorsTable>(
        conn,
        QStringLiteral("SELECT * FROM investors WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "lower(name)"),
        businessId);
    for (const auto& t : query::queryList<db::InvestorTxnsTable>(
             conn, QStringLiteral("SELECT * FROM investor_txns WHERE business_id = ? AND deleted_at IS NULL"),
             businessId))
      book.lines[t.investorId()].append(t);
    return book;
  };
}

QList<db::Investor> filterInvestors(const QList<db::Investor>& investors, const QString& search) {
  const QString q = search.trimmed().toLower();
  if (q.isEmpty()) return investors;
  const QString phone = normPhone(q);
  QList<db::Investor> out;
  for (const auto& i : investors) {
    const bool hit = i.name().toLower().contains(q) || i.shopName().value_or(QString()).toLower().contains(q) ||
                     (!phone.isEmpty() && normPhone(i.phone().value_or(QString())).contains(phone));
    if (hit) out.append(i);
  }
  return out;
}

InvestorPeriod investorPeriodFor(const QList<db::InvestorTxn>& lines, const std::optional<QDateTime>& from,
                                 const std::optional<QDateTime>& to) {
  QList<InvestorFilterLine> inside;
  for (const auto& l : lines)
    if (investorInWindow(l.txDate(), from, to)) inside.append({l.kind(), l.amountPaisa(), l.txDate(), std::nullopt});
  return investorPeriodOf(inside);
}

InvestorFilterRow investorFilterRowOf(const InvestorLinesById& lines, const db::Investor& investor) {
  return {investor.name(), investorKindOf(investor.kind()) == InvestorKind::working, capitalOf(lines, investor),
          profitToPayOf(totalsFor(lines, investor.id())), investor.createdAt()};
}

QList<db::Investor> investorsShown(const InvestorBook& book, const QString& search, const InvestorListFilter& filter) {
  QHash<QString, InvestorFilterRow> rows;
  rows.reserve(book.investors.size());
  for (const auto& i : book.investors) rows.insert(i.id(), investorFilterRowOf(book.lines, i));
  return applyInvestorListFilter<db::Investor>(filterInvestors(book.investors, search), filter,
                                               [&rows](const db::Investor& i) { return rows.value(i.id()); });
}

QList<InvestorListRow> investorListRows(const InvestorBook& book, const QString& search,
                                        const InvestorListFilter& filter) {
  const qint64 total = totalCapitalOf(book.lines, book.investors);
  QList<InvestorListRow> rows;
  for (const auto& i : investorsShown(book, search, filter)) {
    InvestorListRow r;
    r.id = i.id();
    r.name = i.name();
    r.shopName = i.shopName().value_or(QString()).trimmed();
    r.working = investorKindOf(i.kind()) == InvestorKind::working;
    r.capitalPaisa = capitalOf(book.lines, i);
    r.profitToPayPaisa = profitToPayOf(totalsFor(book.lines, i.id()));
    r.shareBp = capitalShareBp(r.capitalPaisa, total);
    r.period = investorPeriodFor(book.lines.value(i.id()), filter.from, filter.to);
    rows.append(r);
  }
  return rows;
}

InvestorListTotals investorListTotals(const InvestorBook& book, const InvestorListFilter& filter) {
  InvestorListTotals t;
  for (const auto& i : book.investors) {
    const InvestorTotals x = totalsFor(book.lines, i.id());
    t.capitalPaisa += capitalOf(book.lines, i);
    t.profitAddedPaisa += x.profitAddedPaisa;
    t.profitToPayPaisa += profitToPayOf(x);
    if (filter.from || filter.to) {
      const InvestorPeriod p = investorPeriodFor(book.lines.value(i.id()), filter.from, filter.to);
      t.period.moneyInPaisa += p.moneyInPaisa;
      t.period.moneyOutPaisa += p.moneyOutPaisa;
      t.period.profitAddedPaisa += p.profitAddedPaisa;
      t.period.lineCount += p.lineCount;
    }
  }
  return t;
}

}  // namespace qirvane
