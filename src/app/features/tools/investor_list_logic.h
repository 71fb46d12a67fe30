#pragma once
// The investors list as data: the business's investors with all their ledger lines
// (read together off the UI thread), the search, the rows with their figures and the
// totals of the whole business.
#include <QList>
#include <QString>

#include <functional>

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
  bool operator==(const InvestorListRow&) const = default;
};
// The rows after the search, sorted by name; shares count every investor of the book.
QList<InvestorListRow> investorListRows(const InvestorBook& book, const QString& search);

struct InvestorListTotals {
  qint64 capitalPaisa = 0;
  qint64 profitAddedPaisa = 0;
  qint64 profitToPayPaisa = 0;
};
InvestorListTotals investorListTotals(const InvestorBook& book);

}  // namespace qirvane
