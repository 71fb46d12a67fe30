/*
 * Reads a product grid into ParsedProduct rows and creates products from such a list.
 * productsFromRows maps header names to columns, passes cells through the small readers and drops
 * a row only for a missing name or a buying rate that is too large. CsvImporter::runProducts then
 * loads the names, barcodes and folders the business already has, and adds to them as it goes so
 * that repeats within the list are caught too. A failing row is reported and the loop moves on to
 * the next.
 */
#include "core/import/import_products.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/import/customer_import.h"
#include "core/repos/folder_repo.h"
#include "core/repos/product_repo.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"

namespace qirvane::importing {

// The double only tests that the text is a finite number above zero; the amount itself comes from
// paisaFromText. For "1,250.50" both get "1250.50". Blank, zero, negative and unreadable cells all
// give none.
std::optional<qint64> importMoneyCell(const QString& cell) {
  QString t = cell.trimmed();
  if (t.isEmpty()) return std::nullopt;
  t.remove(QLatin1Char(','));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
  const qint64 paisa = paisaFromText(t);
  // A positive amount can still come out as no paisa at all, and that counts as no amount.
  if (paisa == 0) return std::nullopt;
  return paisa;
}

// Zero and negative numbers are kept here, unlike in importMoneyCell. The commas go before the
// empty test, so a cell holding only "," gives none.
std::optional<double> importQuantityCell(const QString& cell) {
  QString t = cell.trimmed();
  t.remove(QLatin1Char(','));
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // "inf" and "nan" read as numbers but are no quantity a stock ledger can hold.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Takes plain whole numbers only: "12.0", "1,200" and values beyond 64 bits give none.
std::optional<qint64> importWholeCell(const QString& cell) {
  bool ok = false;
  const qint64 v = cell.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Any other text, a blank cell included, means no.
bool importYesCell(const QString& cell) {
  const QString t = cell.trimmed().toLower();
  return t == u"yes" || t == u"true" || t == u"1" || t == u"y";
}

// An array of pairs keeps the column order, which a single object keyed by label would lose
// because QJsonObject sorts its keys.
QString productExtrasJson(const QList<std::pair<QString, QString>>& extras) {
  if (extras.isEmpty()) return QStringLiteral("[]");
  QJsonArray out;
  for (const auto& e : extras) out.append(QJsonObject{{QStringLiteral("label"), e.first}, {QStringLiteral("value"), e.second}});
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

namespace {

// The 15 header keys of the product columns, lower case with "_" between words.
const QStringList& productHeaderKeys() {
  // Both names of the folder and low-stock columns are listed, so in a grid that has both, the one
  // not read does not turn into an extra detail.
  static const QStringList keys = {"name",          "price",           "buy_rate",           "unit",
                                   "folder",        "category",        "barcode",            "product_no",
                                   "opening_stock", "low_stock_alert", "low_stock_threshold", "pack_unit",
                                   "pack_size",     "description",     "showcase"};
  return keys;
}

// A column by its key as written, then with every "_" as a space; -1 when absent.
int productColumn(const QHash<QString, int>& index, const QString& key) {
  if (index.contains(key)) return index.value(key);
  QString spaced = key;
  spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
  return index.value(spaced, -1);
}

// The second key is tried only when the first is absent in both of its spellings.
int productColumn(const QHash<QString, int>& index, const QString& key, const QString& otherKey) {
  const int c = productColumn(index, key);
  return c >= 0 ? c : productColumn(index, otherKey);
}

std::optional<QString> productText(const QStringList& row, int column) {
  if (column < 0) return std::nullopt;
  const QString v = cellAt(row, column).trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

// A missing column and a cell the reader refuses both come out as none, so a price of "abc" leaves
// the product without a price and adds no row error.
template <typename T>
std::optional<T> productCell(const QStringList& row, int column, std::optional<T> (*read)(const QString&)) {
  if (column < 0) return std::nullopt;
  return read(cellAt(row, column));
}

QString failureText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

ProductPreview productsFromRows(const RowGrid& rows) {
  ProductPreview out;
  if (rows.isEmpty()) {
    out.errors << QStringLiteral("Empty file");
    return out;
  }
  const QStringList& header = rows.first();
  const QHash<QString, int> index = headerIndex(header);
  const int nameCol = productColumn(index, QStringLiteral("name"));
  if (nameCol < 0) {
    out.errors << QStringLiteral("Missing \"name\" column");
    return out;
  }
  const int priceCol = productColumn(index, QStringLiteral("price"));
  const int buyCol = productColumn(index, QStringLiteral("buy_rate"));
  const int unitCol = productColumn(index, QStringLiteral("unit"));
  const int folderCol = productColumn(index, QStringLiteral("folder"), QStringLiteral("category"));
  const int barcodeCol = productColumn(index, QStringLiteral("barcode"));
  const int numberCol = productColumn(index, QStringLiteral("product_no"));
  const int openingCol = productColumn(index, QStringLiteral("opening_stock"));
  const int lowCol = productColumn(index, QStringLiteral("low_stock_alert"), QStringLiteral("low_stock_threshold"));
  const int packUnitCol = productColumn(index, QStringLiteral("pack_unit"));
  const int packSizeCol = productColumn(index, QStringLiteral("pack_size"));
  const int descriptionCol = productColumn(index, QStringLiteral("description"));
  const int showcaseCol = productColumn(index, QStringLiteral("showcase"));
  // Columns not found put -1 in this set, which matches no header position.
  const QSet<int> found = {nameCol,    priceCol, buyCol,      unitCol,     folderCol,      barcodeCol,     numberCol,
                           openingCol, lowCol,   packUnitCol, packSizeCol, descriptionCol, showcaseCol};

  // Extra columns keyed by trimmed header, in order of first appearance; a later
  // column of the same header is read in the earlier one's place.
  QStringList extraKeys;
  QHash<QString, int> extraColumn;
  for (int i = 0; i < header.size(); ++i) {
    const QString trimmed = header[i].trimmed();
    if (trimmed.isEmpty() || found.contains(i)) continue;
    // "Pack Size" becomes "pack_size" and is recognised. This also keeps out the earlier of two
    // "price" columns, which is not in `found` because headerIndex keeps the last one.
    QString key = trimmed.toLower();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (productHeaderKeys().contains(key)) continue;
    // Extras are matched with their case, so "Color" and "color" remain two separate details.
    if (!extraColumn.contains(trimmed)) extraKeys << trimmed;
    extraColumn.insert(trimmed, i);
  }

  for (int r = 1; r < rows.size(); ++r) {
    const QStringList& row = rows[r];
    if (isBlankRow(row)) continue;
    const int rowNumber = r + 1;
    ParsedProduct p;
    p.rowNumber = rowNumber;
    p.name = cellAt(row, nameCol).trimmed();
    if (p.name.isEmpty()) {
      out.errors << QStringLiteral("Row %1: missing name").arg(rowNumber);
      continue;
    }
    p.buyRatePaisa = productCell<qint64>(row, buyCol, importMoneyCell);
    // The limit itself, 21,474,836.47 rupees, is still accepted; one paisa more drops the whole
    // row from the preview. The selling price has no such check.
    if (p.buyRatePaisa && *p.buyRatePaisa > kMaxImportBuyRatePaisa) {
      out.errors << QStringLiteral("Row %1: buying rate is too large").arg(rowNumber);
      continue;
    }
    p.pricePaisa = productCell<qint64>(row, priceCol, importMoneyCell);
    p.unit = productText(row, unitCol);
    p.folder = productText(row, folderCol);
    p.barcode = productText(row, barcodeCol);
    p.productNo = productCell<qint64>(row, numberCol, importWholeCell);
    p.openingStock = productCell<double>(row, openingCol, importQuantityCell);
    p.lowStockAlert = productCell<double>(row, lowCol, importQuantityCell);
    p.packUnit = productText(row, packUnitCol);
    p.packSize = productCell<double>(row, packSizeCol, importQuantityCell);
    p.description = productText(row, descriptionCol);
    p.showcase = showcaseCol >= 0 && importYesCell(cellAt(row, showcaseCol));
    for (const QString& key : extraKeys)
      if (const auto v = productText(row, extraColumn.value(key))) p.extras.append(std::make_pair(key, *v));
    out.products << p;
  }
  return out;
}

QCoro::Task<ImportResult> CsvImporter::runProducts(QString actorUserId, QString businessId, QList<ParsedProduct> products) {
  ImportResult result;
  // Thrown inside a coroutine, so the error reaches the caller when the task is awaited.
  if (!products_) throw AppError::withMessage(QStringLiteral("Products cannot be imported here"));
  FolderRepo folders(db_);
  Phase5Queries queries(db_);
  // Decided by the length of the list before any row is skipped, so a list of two with one known
  // product still gives the other a batch id.
  const std::optional<QString> batchId = products.size() >= 2 ? std::optional<QString>(uuidV7()) : std::nullopt;

  QSet<QString> knownBarcodes, knownNames;
  {
    // The products are read once, and the inner scope lets go of the live query before the first
    // write. Names are compared in lower case, barcodes exactly.
    const auto live = queries.watchProducts(businessId, 100000);
    for (const db::Product& p : live->value()) {
      if (const auto b = p.barcode(); b && !b->isEmpty()) knownBarcodes.insert(*b);
      knownNames.insert(p.name().toLower());
    }
  }
  QHash<QString, QString> knownFolders;  // trimmed lower-case name -> id ("" when creation gave none)
  for (const db::ProductFolder& f : folders.liveFolders(businessId)) knownFolders.insert(f.name().trimmed().toLower(), f.id());

  for (int i = 0; i < products.size(); ++i) {
    const ParsedProduct& p = products[i];
    const int n = p.rowNumber > 0 ? p.rowNumber : i + 1;
    if (p.barcode && knownBarcodes.contains(*p.barcode)) {
      ++result.skipped;
      continue;
    }
    // The name counts even when the barcode is new, so a known name under another barcode is
    // skipped.
    if (knownNames.contains(p.name.toLower())) {
      ++result.skipped;
      continue;
    }
    try {
      std::optional<QString> folderId;
      const QString folderText = p.folder.value_or(QString()).trimmed();
      if (!folderText.isEmpty()) {
        const QString key = folderText.toLower();
        // A folder whose creation gave no id is remembered as "" and not tried again. If create
        // throws, nothing is remembered: this row fails and the next row naming the folder tries
        // once more.
        if (!knownFolders.contains(key)) knownFolders.insert(key, folders.create(actorUserId, businessId, folderText).value_or(QString()));
        if (const QString id = knownFolders.value(key); !id.isEmpty()) folderId = id;
      }
      std::optional<qint64> number = p.productNo;
      // A number already in use costs the row only its number. The product is still created
      // without it, so one row can appear in the errors and in the created count.
      if (number && queries.productNoExists(businessId, *number, std::nullopt, std::nullopt, std::nullopt)) {
        result.errors << QStringLiteral("Row %1: product_no %2 already used").arg(n).arg(*number);
        number.reset();
      }
      NewProduct np;
      np.actorUserId = actorUserId;
      np.businessId = businessId;
      np.name = p.name;
      np.pricePaisa = p.pricePaisa.value_or(0);
      np.bulkId = batchId;
      np.buyRatePaisa = p.buyRatePaisa;
      np.unit = p.unit.value_or(QStringLiteral("piece"));
      np.folderId = folderId;
      // When no folder could be made, the text from the file is kept as the category.
      if (!folderId && p.folder) np.category = p.folder;
      np.barcode = p.barcode;
      np.productNo = number;
      np.isVisibleInShowcase = p.showcase;
      np.lowStockThreshold = p.lowStockAlert;
      np.openingStock = p.openingStock.value_or(0);
      // The opening stock is valued at the row's buying rate, and has no cost when the row gives
      // none.
      np.openingUnitCostPaisa = p.buyRatePaisa;
      np.packUnit = p.packUnit;
      np.packSize = p.packSize;
      np.description = p.description;
      np.extraJson = productExtrasJson(p.extras);
      // Set for each product here, while run takes the choice from its caller.
      np.gateApproval = true;
      products_->createProduct(np);
      // Recorded after createProduct returns, so a row that failed does not cause a later one with
      // the same name or barcode to be skipped.
      knownNames.insert(p.name.toLower());
      if (p.barcode) knownBarcodes.insert(*p.barcode);
      ++result.created;
    } catch (const std::exception& e) {
      result.errors << QStringLiteral("Row %1: %2").arg(n).arg(failureText(e));
    }
  }
  co_return result;
}

}  // namespace qirvane::importing
