#pragma once
// The staff of the benchmark business, off unless the shape asks for it
// (BusinessShape::employees, employeePayRecords, attendanceMarks): employees of all four
// salary kinds (a few have left), their pay records over the shape's years (an opening
// balance, salary and bonus written, paid from a wallet, advances, fines, money given
// back, corrections) and their attendance marks (hourly employees with punches). The
// first employee holds the page's 1,000 records. Rows are written as the employee
// repository writes them (the same columns, kinds, derived mark ids and dates), without
// wallet legs, expenses, outbox or edit-log rows.
#include <QString>

#include <QtGlobal>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// The rows written.
qint64 generateStaff(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape);

// The employee with the page's records (the first one), when the shape has staff.
QString benchStaffPageEmployee();
inline constexpr int kStaffPageRecords = 1000;

}  // namespace qirvane::bench
