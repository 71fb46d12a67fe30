#pragma once
// The investors of the benchmark business, off unless the shape asks for them
// (BusinessShape::investors, investorLines): sleeping and working partners (some with
// a work share as an amount or a percent) and their ledgers over the shape's years:
// starting money, money added and taken back, profit added, paid and kept as
// investment, a few corrections. The first investor holds the statement's 1,000
// lines. Rows are written as the investor repository writes them (the same columns,
// kinds and dates; the stored capital is the ledger's), without outbox or edit-log rows.
#include <QString>

#include <QtGlobal>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// The rows written.
qint64 generateInvestorBook(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape);

// The investor with the statement's lines (the first one), when the shape has investors.
QString benchInvestorStatementInvestor();
inline constexpr int kInvestorStatementLines = 1000;

}  // namespace qirvane::bench
