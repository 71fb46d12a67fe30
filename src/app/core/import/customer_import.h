#pragma once
// Customers and guarantors from an import grid: a preview built without writing
// anything, then one party created at a time, skipping people whose phone number the
// business already knows. Every created party is recorded in the edit log and, for
// a gated member, raises an approval request; one import is one operation group.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/import/import_products.h"
#include "core/import/import_reading.h"
#include "core/providers/provider_container.h"

namespace qirvane {
class AppDb;
class PartyRepo;
class ProductRepo;
}  // namespace qirvane

namespace qirvane::importing {

struct ParsedCustomer {
  QString name;
  int rowNumber = 0;
  QStringList phones;  // display forms, no two alike once normalised
  std::optional<QString> whatsapp, email, cnic, address, profession;
  QList<std::pair<QString, QString>> extras;  // header as written -> trimmed value, column order
  friend bool operator==(const ParsedCustomer&, const ParsedCustomer&) = default;
};

struct ImportPreview {
  QList<ParsedCustomer> customers;
  QStringList errors;
};

struct ImportResult {
  int created = 0;
  int skipped = 0;
  QStringList errors;
  int resumedAfter = 0;  // rows an earlier run of the same rows had taken before it stopped
  int total = 0;
};

// An import of customers that stopped before its end: how many of its rows it had taken.
struct UnfinishedImport {
  int done = 0;
  int total = 0;
};
// The unfinished customer import of the business, if any (the latest when several).
std::optional<UnfinishedImport> unfinishedCustomerImport(AppDb& db, const QString& businessId);

// The display form of a typed phone, its digits in ASCII whatever script they were
// typed in: as typed with a "+", "0" before ten digits
// beginning with 3, otherwise the trimmed text.
QString repairPhoneForStore(const QString& text);
// An optional minus, one to nine digits, an optional fraction, no leading zero
// before another digit.
bool looksLikeQuantity(const QString& value);
ImportPreview customersFromRows(const RowGrid& rows);

class CsvImporter {
 public:
  // Without a product repository the product import refuses.
  CsvImporter(AppDb& db, PartyRepo& parties, ProductRepo* products = nullptr)
      : db_(db), parties_(parties), products_(products) {}
  // `gateApproval`: the member's additions wait for the owner's approval. Each party is
  // written with a mark of how far the import got, kept under the rows' fingerprint until
  // the last row: run again over the same rows, an import that stopped goes on after
  // the rows it took.
  QCoro::Task<ImportResult> run(QString actorUserId, QString businessId, QString kind, QList<ParsedCustomer> customers,
                                bool gateApproval);
  // Products in list order, each in its own transaction; known barcodes and names are
  // skipped, folders made on first use, and two or more products share one batch id.
  QCoro::Task<ImportResult> runProducts(QString actorUserId, QString businessId, QList<ParsedProduct> products);

 private:
  AppDb& db_;
  PartyRepo& parties_;
  ProductRepo* products_;
};

extern const Provider<CsvImporter> csvImporterProvider;

}  // namespace qirvane::importing
