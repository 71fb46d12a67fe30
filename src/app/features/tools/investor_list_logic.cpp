/*
 * Reads a business's investors with their ledger lines and works out the list's rows, filters and
 * totals from that snapshot, without touching a widget. The query builders return functions that
 * take a connection, so the caller decides where the read runs. One snapshot keeps full line
 * records; the other keeps small lines plus totals worked out during the read. For the list, the
 * search runs first, then the filter, then the rows are built, while the totals go over the whole
 * snapshot.
 */
#include "features/tools/investor_list_logic.h"

#include <algorithm>

#include "core/db/query.h"
#include "db/tables/profit_split_shares.h"
#include "db/tables/profit_splits.h"
#include "core/format/khata_phone.h"

namespace qirvane {

// The id is captured by value because the returned function can run after the caller's string is
// gone; the other query builders do the same with the business id.
std::function<QList<InvestorHistoryEntry>(sqlite::Connection&)> investorHistoryQuery(const QString& investorId) {
  return [investorId](sqlite::Connection& conn) { return InvestorRepo::investorHistoryOn(conn, investorId); };
}

std::function<InvestorBook(sqlite::Connection&)> investorBookQuery(const QString& businessId) {
  return [businessId](sqlite::Connection& conn) {
    InvestorBook book;
    book.investors = query::queryList<db::InvestorsTable>(
        conn,
        QStringLiteral("SELECT * FROM investors WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "lower(name)"),
        businessId);
    // Lines are grouped by investor id alone. An investor without lines has no entry, and lines of
    // a deleted investor may sit under an id that is not in the investors list.
    for (const auto& t : query::queryList<db::InvestorTxnsTable>(
             conn, QStringLiteral("SELECT * FROM investor_txns WHERE business_id = ? AND deleted_at IS NULL"),
             businessId))
      book.lines[t.investorId()].append(t);
    return book;
  };
}

std::function<InvestorListBook(sqlite::Connection&)> investorListBookQuery(const QString& businessId) {
  return [businessId](sqlite::Connection& conn) {
    InvestorListBook book;
    book.investors = query::queryList<db::InvestorsTable>(
        conn,
        QStringLiteral("SELECT * FROM investors WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "lower(name)"),
        businessId);
    // The columns are read by position below, so this order and the indexes 0 to 3 must change
    // together.
    auto st = conn.prepare(QStringLiteral("SELECT investor_id, kind, amount_paisa, tx_date FROM investor_txns "
                                          "WHERE business_id = ? AND deleted_at IS NULL"));
    st->bindAll(businessId);
    // The kinds repeat: one shared text each.
    QHash<QString, QString> kinds;
    QString lastId;
    QList<InvestorLineLite>* his = nullptr;
    while (st->step()) {
      const QString id = st->text(0);
      // The query sets no order, so the list is looked up again whenever the id changes. The
      // pointer into the hash is used only until the next lookup, because inserting another key
      // can move the entries.
      if (!his || id != lastId) {
        his = &book.lines[id];
        lastId = id;
      }
      QString kind = st->text(1);
      // QString shares its data between copies, so reusing the first text of a kind keeps one
      // buffer per kind instead of one per line.
      auto k = kinds.constFind(kind);
      if (k == kinds.constEnd()) k = kinds.insert(kind, kind);
      his->append({*k, st->i64(2), st->i64(3)});
    }
    for (auto it = book.lines.cbegin(); it != book.lines.cend(); ++it) {
      QList<InvestorLine> in;
      in.reserve(it->size());
      for (const auto& l : *it) in.append({l.kind, l.amountPaisa});
      book.totals.insert(it.key(), investorTotals(in));
    }
    // An investor without lines counts with the amount on his own record: one with lines worth
    // 60000 and one without lines but with 40000 on record make 100000. listCapitalOf follows the
    // same rule, and the two must agree or the shares would not fit their total.
    for (const auto& i : book.investors) {
      const auto t = book.totals.constFind(i.id());
      book.totalCapitalPaisa += t != book.totals.constEnd() && t->lines > 0 ? t->capitalPaisa : i.amountPaisa();
    }
    return book;
  };
}

QList<db::Investor> filterInvestors(const QList<db::Investor>& investors, const QString& search) {
  const QString q = search.trimmed().toLower();
  if (q.isEmpty()) return investors;
  // An empty phone text must not be compared, since every string contains the empty string and a
  // search for a name would then match everybody.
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

namespace {
// An id without an entry gives default totals; listCapitalOf relies on their line count being 0 to
// fall back to the investor's own amount.
InvestorTotals listTotalsOf(const InvestorListBook& book, const QString& id) { return book.totals.value(id); }
qint64 listCapitalOf(const InvestorListBook& book, const db::Investor& i) {
  const InvestorTotals t = listTotalsOf(book, i.id());
  return t.lines > 0 ? t.capitalPaisa : i.amountPaisa();
}
// Local midnight of the first day and of the day after the last, as stored seconds.
std::pair<std::optional<qint64>, std::optional<qint64>> windowSecs(const std::optional<QDateTime>& from,
                                                                   const std::optional<QDateTime>& to) {
  // The window is half open. From 3 May to 5 May gives 3 May 00:00 up to but not including 6 May
  // 00:00, so a line at 23:59:59 on the 5th is inside. The day is added to the date, not as 86400
  // seconds, so days of another length still end at midnight.
  std::optional<qint64> lo, hi;
  if (from) lo = from->toLocalTime().date().startOfDay().toSecsSinceEpoch();
  if (to) hi = to->toLocalTime().date().addDays(1).startOfDay().toSecsSinceEpoch();
  return {lo, hi};
}
}  // namespace

InvestorPeriod investorPeriodFor(const QList<InvestorLineLite>& lines, const std::optional<QDateTime>& from,
                                 const std::optional<QDateTime>& to) {
  const auto [lo, hi] = windowSecs(from, to);
  InvestorPeriod p;
  // Each line inside the window raises the count, but kinds other than these five, such as
  // "adjust", add to no sum. Amounts are added with their stored sign, so a negative "profit_add"
  // lowers the profit added.
  for (const auto& l : lines) {
    if ((lo && l.txSecs < *lo) || (hi && l.txSecs >= *hi)) continue;
    ++p.lineCount;
    if (l.kind == u"opening" || l.kind == u"invest_in") p.moneyInPaisa += l.amountPaisa;
    else if (l.kind == u"invest_out" || l.kind == u"profit_pay") p.moneyOutPaisa += l.amountPaisa;
    else if (l.kind == u"profit_add") p.profitAddedPaisa += l.amountPaisa;
  }
  return p;
}

InvestorFilterRow investorFilterRowOf(const InvestorListBook& book, const db::Investor& investor) {
  return {investor.name(), investorKindOf(investor.kind()) == InvestorKind::working, listCapitalOf(book, investor),
          profitToPayOf(listTotalsOf(book, investor.id())), investor.createdAt()};
}

QList<db::Investor> investorsShown(const InvestorListBook& book, const QString& search, const InvestorListFilter& filter) {
  const QList<db::Investor> found = filterInvestors(book.investors, search);
  // Each investor's filter figures are worked out once and then looked up, however often the
  // filter asks for them while selecting and ordering.
  QHash<QString, InvestorFilterRow> rows;
  rows.reserve(found.size());
  for (const auto& i : found) rows.insert(i.id(), investorFilterRowOf(book, i));
  return applyInvestorListFilter<db::Investor>(found, filter,
                                               [&rows](const db::Investor& i) { return rows.value(i.id()); });
}

QList<InvestorListRow> investorListRows(const InvestorListBook& book, const QString& search,
                                        const InvestorListFilter& filter) {
  const bool windowed = filter.from || filter.to;
  QList<InvestorListRow> rows;
  for (const auto& i : investorsShown(book, search, filter)) {
    InvestorListRow r;
    r.id = i.id();
    r.name = i.name();
    r.shopName = i.shopName().value_or(QString()).trimmed();
    r.working = investorKindOf(i.kind()) == InvestorKind::working;
    r.capitalPaisa = listCapitalOf(book, i);
    r.profitToPayPaisa = profitToPayOf(listTotalsOf(book, i.id()));
    r.shareBp = capitalShareBp(r.capitalPaisa, book.totalCapitalPaisa);
    // Without dates the rows show capital and share; the window column needs the period.
    if (windowed) r.period = investorPeriodFor(book.lines.value(i.id()), filter.from, filter.to);
    rows.append(r);
  }
  return rows;
}

InvestorListTotals investorListTotals(const InvestorListBook& book, const InvestorListFilter& filter) {
  InvestorListTotals t;
  const bool windowed = filter.from || filter.to;
  for (const auto& i : book.investors) {
    const InvestorTotals x = listTotalsOf(book, i.id());
    t.capitalPaisa += listCapitalOf(book, i);
    t.profitAddedPaisa += x.profitAddedPaisa;
    // Taken from each investor's own totals and then added up, so the sum matches the figures of
    // the single rows.
    t.profitToPayPaisa += profitToPayOf(x);
    // Without dates the period stays at its defaults, which spares a walk through every investor's
    // lines.
    if (windowed) {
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
