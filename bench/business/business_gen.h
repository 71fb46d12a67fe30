#pragma once
// The benchmark business: one realistic shop written into an account database, the
// same every time for the same seed. Every benchmark that needs a large ledger uses it.
//
//   auto db = AppDb::openFile(dir + "/bench.sqlite", "bench");
//   const BenchBusiness biz = generateBusiness(*db);          // defaults below
//   RedesignHomeQueries(*db).khataBoard(biz.businessId, ...);
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape {
  int parties = 5000;     // customers, some guarantors, some suppliers
  int khatas = 10000;     // over the customers
  int entries = 200000;   // over three years, first the sale of each khata
  int products = 2000;    // with stock in and sales out
  int walletLegs = 60000; // cash and bank legs of payments
  int years = 3;
  std::uint32_t seed = 20240615;
  QDateTime asOf = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
  // Reminders: the owner's ("owner") own notes to self, dated from two months before
  // `asOf` to four after, some without a date, repeating, about a party or done.
  int reminders = 0;
  // Entries' ids that follow their times, as the app's time-ordered ids do (the default:
  // ids in the order the generator made them, a khata's together).
  bool entryIdsByTime = false;

  // Suppliers and labels (supplier_gen.cpp); 0 leaves them out.
  int supplierBills = 0;     // bills of three lines over the suppliers and the bazaar (20,000)
  int supplierPayments = 0;  // payments to them, some with a bill, some split (15,000)
  int productBarcodes = 0;   // in-store EAN-13 numbers on the first products (2,000)
  int barcodeVariants = 0;   // variants with barcodes of their own, three a product (300)
  int serialLots = 0;        // IMEI units in stock of the tracked phones (3,000)

  // The expense book (expense_gen.cpp); 0 leaves it out.
  int expenses = 0;           // over the years, rent every month, some personal, split or due (20,000)
  int recurringExpenses = 0;  // repeating ones, monthly, weekly and yearly (20)
  // The loan book (loan_gen.cpp); 0 leaves it out.
  int loanPeople = 0;  // people lent to or borrowed from (2,000)
  int loanLines = 0;   // their lines, the first person's 1,000 among them (20,000)
  // The staff (staff_gen.cpp); 0 leaves them out.
  int employees = 0;           // of all four salary kinds, a few who left (60)
  int employeePayRecords = 0;  // their pay records, the first employee's 1,000 among them (40,000)
  int attendanceMarks = 0;     // their marked days, hourly ones with punches (50,000)
  // Investors and their ledgers (investor_gen.cpp); 0 leaves them out.
  int investors = 0;      // sleeping and working partners (200)
  int investorLines = 0;  // their ledger lines, the first investor's 1,000 among them (50,000)
  // The catalogue (catalogue_gen.cpp); 0 leaves it out.
  int catalogueProducts = 0;  // the shop's products brought to this many, variants, costs (10,000)
  int catalogueFolders = 0;   // folders four levels deep that hold them (150)

  // The same shop `factor` times as large: every count multiplied, the same years.
  BusinessShape scaled(int factor) const {
    BusinessShape s = *this;
    s.parties *= factor;
    s.khatas *= factor;
    s.entries *= factor;
    s.products *= factor;
    s.walletLegs *= factor;
    return s;
  }
  // The shape the environment asks for: QIRVANE_BENCH_SIZE=4 is the business at four
  // times its size (default 1).
  static BusinessShape fromEnvironment();
};

struct BenchBusiness {
  QString businessId;
  QString memberUserId;  // a team member with about a tenth of the customers
  QDateTime asOf;
  QStringList khataIds;
  QStringList partyIds;
  qint64 rows = 0;  // rows written
};

// Writes the business with prepared inserts in one transaction, then rebuilds the
// balance caches. Deterministic for a given shape.
BenchBusiness generateBusiness(AppDb& db, const BusinessShape& shape = {});
// The shape's reminders (reminder_gen.cpp); the rows written.
qint64 generateReminders(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape);

}  // namespace qirvane::bench
