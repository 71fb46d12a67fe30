#pragma once
// The loan book of the benchmark business, off unless the shape asks for it
// (BusinessShape::loanPeople, loanLines): people the shop lent to or borrowed from,
// some linked to a customer, a few closed, and their lines over the shape's years:
// money given and taken (some with a day to come back by), repayments both ways and a
// few written off. The first person holds the statement's 1,000 lines. Rows are
// written as the loan repository writes them (the same columns, kinds and dates),
// without wallet legs, outbox or edit-log rows.
#include <QString>

#include <QtGlobal>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// The rows written.
qint64 generateLoanBook(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape);

// The person with the statement's lines (the first one), when the shape has loans.
QString benchLoanStatementPerson();
inline constexpr int kLoanStatementLines = 1000;

}  // namespace qirvane::bench
