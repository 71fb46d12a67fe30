#pragma once
// The investors list as data: the business's investors with all their ledger lines
// (read together off the UI thread), the search, the rows with their figures and the
// totals of the whole business.
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include "core/repos/investor_repo.h"
#include "core/tools/investor_filters.h"
#include "core/tools/investor_math.h"

namespace sqlite {
class Connection;
}

namespace qirvane {

struct InvestorBook {
  QList<db::Investor> investors;
  InvestorLinesById lines;
};
std::function<InvestorBook(sqlite::Connection&)> investorBookQuery(const QString& businessId);
// The saved calculations he took part in, each share with its calculation, newest first.
std::function<QList<InvestorHistoryEntry>(sqlite::Connection&)> investorHistoryQuery(const QString& investorId);

// Trimmed, lower-cased: name or shop name contains it, or the phone's digits contain its digits.
QList<db::Investor> filterInvestors(const QList<db::Investor>& investors, const QString& search);

struct InvestorListRow {
  QString id;
  QString name;
  QString shopName;
  bool working = false;
  qint64 capitalPaisa = 0;
  qint64 profitToPayPaisa = 0;
  qint64 shareBp = 0;
  InvestorPeriod period;  // what moved within the filter's dates (his whole ledger without dates)
  bool operator==(const InvestorListRow&) const = default;
};
// What the list reads of one ledger line: its kind, amount and day (stored seconds).
struct InvestorLineLite {
  QString kind;
  qint64 amountPaisa = 0;
  qint64 txSecs = 0;
};
// The list's read: the investors, each one's totals over all his lines, and the lines
// in the small form the date windows need. Every figure but a window's is worked out
// by the worker.
struct InvestorListBook {
  QList<db::Investor> investors;
  QHash<QString, InvestorTotals> totals;
  QHash<QString, QList<InvestorLineLite>> lines;
  qint64 totalCapitalPaisa = 0;
};
std::function<InvestorListBook(sqlite::Connection&)> investorListBookQuery(const QString& businessId);

// The figures of the lines dated within the window.
InvestorPeriod investorPeriodFor(const QList<db::InvestorTxn>& lines, const std::optional<QDateTime>& from,
                                 const std::optional<QDateTime>& to);
InvestorPeriod investorPeriodFor(const QList<InvestorLineLite>& lines, const std::optional<QDateTime>& from,
                                 const std::optional<QDateTime>& to);
// What the list filter reads of one investor.
InvestorFilterRow investorFilterRowOf(const InvestorLinesById& lines, const db::Investor& investor);
InvestorFilterRow investorFilterRowOf(const InvestorListBook& book, const db::Investor& investor);
// The investors after the search and the filter, in the filter's order.
QList<db::Investor> investorsShown(const InvestorListBook& book, const QString& search, const InvestorListFilter& filter);
// The rows of the investors shown; shares count every investor of the book.
QList<InvestorListRow> investorListRows(const InvestorListBook& book, const QString& search,
                                        const InvestorListFilter& filter = {});

struct InvestorListTotals {
  qint64 capitalPaisa = 0;
  qint64 profitAddedPaisa = 0;
  qint64 profitToPayPaisa = 0;
  InvestorPeriod period;  // summed over every investor within the filter's dates
};
// Over every investor of the book: search, kind and status never narrow it.
InvestorListTotals investorListTotals(const InvestorListBook& book, const InvestorListFilter& filter = {});

}  // namespace qirvane
