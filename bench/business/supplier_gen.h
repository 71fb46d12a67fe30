#pragma once
// The supplier book and the shop's codes of the benchmark business, both off unless
// the shape asks for them (BusinessShape::supplierBills, supplierPayments,
// productBarcodes, barcodeVariants, serialLots):
// - bills of three lines over the suppliers and the bazaar, with their stock intake,
//   payments (some made with a bill, some split over two wallets, a few refunds and
//   bonuses), the wallet legs and each supplier's account with its owed balance;
// - in-store EAN-13 barcodes on the first products, variants with their own barcodes,
//   and IMEI units of tracked phones in stock.
// Rows are written as the supplier, stock and lot repositories write them (the same
// columns, keys and dates), without outbox or edit-log rows.
#include <QString>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// Run by generateBusiness inside its transaction, before the balance rebuilds.
void generateSupplierBook(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz);
void generateLabelCodes(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz);

// The supplier of the given rank (the suppliers in id order): rank 0 holds the
// benchmark's 2,000 bills, rank 1 a statement of 1,000 rows (600 bills, 400 payments).
// Empty when there is no such supplier.
QString benchSupplierOfRank(AppDb& db, const QString& businessId, int rank);
inline constexpr int kHeavySupplierBills = 2000;
inline constexpr int kHeavySupplierPayments = 1500;
inline constexpr int kStatementSupplierBills = 600;
inline constexpr int kStatementSupplierPayments = 400;

// The codes the generator gave: the n-th product's barcode, the n-th variant's, the
// n-th lot's IMEI (each exists when n is below the shape's count).
QString benchProductBarcode(int n);
QString benchVariantBarcode(int n);
QString benchLotImei(int n);

}  // namespace qirvane::bench
