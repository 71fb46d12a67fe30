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

QList<InvestorListRow> investorListRows(const InvestorBook& book, const QString& search) {
  const qint64 total = totalCapitalOf(book.lines, book.investors);
  QList<InvestorListRow> rows;
  for (const auto& i : filterInvestors(book.investors, search)) {
    InvestorListRow r;
    r.id = i.id();
    r.name = i.name();
    r.shopName = i.shopName().value_or(QString()).trimmed();
    r.working = investorKindOf(i.kind()) == InvestorKind::working;
    r.capitalPaisa = capitalOf(book.lines, i);
    r.profitToPayPaisa = profitToPayOf(totalsFor(book.lines, i.id()));
    r.shareBp = capitalShareBp(r.capitalPaisa, total);
    rows.append(r);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
  return rows;
}

InvestorListTotals investorListTotals(const InvestorBook& book) {
  InvestorListTotals t;
  for (const auto& i : book.investors) {
    const InvestorTotals x = totalsFor(book.lines, i.id());
    t.capitalPaisa += capitalOf(book.lines, i);
    t.profitAddedPaisa += x.profitAddedPaisa;
    t.profitToPayPaisa += profitToPayOf(x);
  }
  return t;
}

}  // namespace qirvane
