#pragma once
// The expense book of the benchmark business, off unless the shape asks for it
// (BusinessShape::expenses, recurringExpenses): the ready-made categories, expenses
// over the shape's years (rent every month, bills, tea, transport, wages; some
// personal, some split over two or three wallets, some still due) with their wallet
// legs, and repeating expenses. Rows are written as the expense, category and
// repeating-expense repositories write them (the same columns, keys and dates),
// without outbox or edit-log rows.
#include <QString>
#include <QtGlobal>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// Run by generateBusiness before the balance rebuilds; the rows written.
qint64 generateExpenseBook(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz);

// The id of the n-th generated expense (exists when n is below the shape's count).
QString benchExpenseId(int n);

}  // namespace qirvane::bench
