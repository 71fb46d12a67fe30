/*
 * Declares the value structs and free functions that turn stock data into two PDF documents. A
 * loader reads the rows of one business over a SQLite connection, the caller places them in an
 * input struct together with permissions, currency and date, and a build function takes that
 * struct along with the shared chrome inputs. The functions for headings, cells, counts, grouping
 * and file names are declared on their own, so they can be called without building a PDF. Of these
 * functions the loaders alone take a connection; the builders get their rows from the input
 * struct.
 */
#pragma once
// The stock report and the buy list ("What to buy"), with the records they are built from
// and the small loaders that read them.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_chrome.h"
#include "core/stock/cost_facts.h"
#include "core/stock/product_filter.h"
#include "core/stock/reorder_row.h"

namespace qirvane::sqlite {
// A forward declaration is enough because the loaders take the connection by reference.
class Connection;
}

namespace qirvane::pdf {

struct StockProduct {
  QString id;
  QString name;
  QString unit = QStringLiteral("piece");
  qint64 pricePaisa = 0;
  double stock = 0;
  // Without a value there is no level at all, which stays distinct from a level of 0.
  std::optional<double> lowStockThreshold;
  QString folderId;
  QString itemCode;  // product number label, empty when none
  QString photoUrl;
  QString barcode;
};

struct StockReportRow {
  StockProduct product;
  std::optional<QString> folderName;
  CostFacts cost;
};

struct StockColumns {
  bool code = false;
  bool folder = true;
  bool stock = true;
  bool saleRate = true;
};

struct StockCounts {
  int inStock = 0;
  int low = 0;
  int out = 0;
  int total = 0;
  // A double like StockProduct::stock, so fractional amounts keep their fraction; the members
  // above are whole counts.
  double quantity = 0;
};

QStringList stockReportHeaders(bool canViewBuyRate, bool canViewCost, const StockColumns& c);
// Takes the same two permissions and the same StockColumns as stockReportHeaders. Pass identical
// values to both, or cells and headings can stop lining up.
QStringList stockReportCells(const StockReportRow& row, bool canViewBuyRate, bool canViewCost, const StockColumns& c, const QString& currency);
StockCounts stockReportCounts(const QList<StockReportRow>& rows);
QStringList stockNarrowParts(const ProductFilter& f, const std::optional<QString>& folderName);
QString stockReportFileName(const QDate& today);

struct StockReportInput {
  QList<StockReportRow> rows;
  ProductFilter filter;
  std::optional<QString> filterFolderName;
  // Both permissions start out false, so a caller has to grant them explicitly.
  bool canViewBuyRate = false;
  bool canViewCost = false;
  QString currency = QStringLiteral("PKR");
  std::optional<PdfDocConfig> configOverride;
  // A QDate starts out null, so the caller has to set the day.
  QDate today;
};
struct StockReportPdf {
  QByteArray bytes;
  QString fileName;
};
StockReportPdf buildStockReportPdfBytes(const ChromeInputs& chrome, const StockReportInput& in);

// Every live product of the business with its folder path and (when asked) cost facts.
QList<StockReportRow> loadStockReportRows(sqlite::Connection& c, const QString& businessId, bool withCosts,
                                          const QStringList& folderIds = {});

// ---- Buy list ----------------------------------------------------------------------------
struct ReorderSection {
  std::optional<QString> id;
  QList<ReorderRow> rows;
  QString title;
};

struct BuyListColumns {
  bool grouped = false;
  bool code = false;
  bool cost = false;
  bool have = false;
  bool photos = false;
};

QList<ReorderSection> groupReorderRows(const QList<ReorderRow>& rows, const QString& otherTitle, bool bySupplier);
BuyListColumns buyListColumns(const PdfDocConfig& c, bool showSuppliers, bool canViewCost, bool singleSupplier);

struct BuyListInput {
  QList<ReorderRow> rows;
  bool showSuppliers = true;
  bool canViewCost = false;
  QString currency = QStringLiteral("PKR");
  bool bazaarOnly = false;
  std::optional<PdfDocConfig> configOverride;
  QHash<QString, double> qtyOverrides;
  std::optional<QString> supplierName;
  std::optional<QString> supplierPartyId;
  // QImage shares its pixels, so copying this map does not copy the pictures.
  QHash<QString, QImage> thumbnails;  // photo key -> image
  QDate today;
  AppLanguage language = AppLanguage::en;
};
QByteArray buildBuyListPdfBytes(const ChromeInputs& chrome, const BuyListInput& in);
QString buyListFileName(const std::optional<QString>& supplierName);

// Products at or below their low-stock level, shortest first.
QList<ReorderRow> loadReorderRows(sqlite::Connection& c, const QString& businessId, int limit = 500);

}  // namespace qirvane::pdf
