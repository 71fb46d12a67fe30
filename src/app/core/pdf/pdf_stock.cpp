/*
 * Builds the stock report and the buy list as PDFs and loads the rows they print. Rows come from
 * the database through the two loaders, or from the caller inside the input structs. Each builder
 * loads the chrome, whose configuration chooses paper, accent and columns, then lays out the
 * content and renders it. Columns that show money also need the viewer's rights, which are passed
 * in as flags. Headers, cells and total row are built separately from the same flags in the same
 * order, so a change of columns has to be made in all of them.
 */
#include "core/pdf/pdf_stock.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/db/queries/product_queries.h"
#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_text.h"
#include "core/stock/folder_tree.h"
#include "core/util/clock.h"
#include "db/tables/product_costs.h"

namespace qirvane::pdf {

namespace {
const QColor kDark(0x0F, 0x17, 0x2A);
// Text goes through pdfSafeText here, so callers can pass stored names as they are.
BlockPtr st(const QString& t, double size, bool bold = false, QColor c = QColor(0, 0, 0), Qt::Alignment a = Qt::AlignLeft, double spacing = 0) {
  return std::make_shared<TextBlock>(pdfSafeText(t), TextStyle{size, bold, c, spacing}, a);
}
}  // namespace

// The order of these checks is the column order. stockReportCells and the total row in
// buildStockReportPdfBytes repeat it, and a column added to only one of them would shift the
// others under the wrong headings.
QStringList stockReportHeaders(bool buyRate, bool cost, const StockColumns& c) {
  QStringList h{QStringLiteral("Product")};
  if (c.code) h << QStringLiteral("Code");
  if (c.folder) h << QStringLiteral("Folder");
  if (c.stock) h << QStringLiteral("Stock");
  if (c.saleRate) h << QStringLiteral("Sale rate");
  if (buyRate) h << QStringLiteral("Cost");
  if (cost) h << QStringLiteral("Value");
  return h;
}

QStringList stockReportCells(const StockReportRow& r, bool buyRate, bool cost, const StockColumns& c, const QString& cur) {
  QStringList cells{pdfSafeText(r.product.name)};
  if (c.code) cells << pdfSafeText(r.product.itemCode);
  if (c.folder) cells << pdfSafeText(r.folderName.value_or(QString()));
  if (c.stock) cells << formatQty(r.product.stock) + QLatin1Char(' ') + pdfSafeText(r.product.unit);
  if (c.saleRate) cells << formatPaisaAscii(r.product.pricePaisa, cur);
  // An unknown average cost prints "-", so it is not mistaken for a cost of zero.
  if (buyRate) cells << (r.cost.avgCostPaisa ? formatPaisaAscii(*r.cost.avgCostPaisa, cur) : QStringLiteral("-"));
  if (cost) cells << formatPaisaAscii(r.cost.onHandValuePaisa, cur);
  return cells;
}

// The groups overlap: a product at 0 with an alert at 5 counts as both out and low, so the figures
// need not add up to the total. A product without an alert is not counted as low. Negative stock
// counts as out and lowers the quantity.
StockCounts stockReportCounts(const QList<StockReportRow>& rows) {
  StockCounts c;
  for (const auto& r : rows) {
    const double s = r.product.stock;
    // NaN fails every comparison, so it is named here to land in a group; it counts as in stock.
    if (std::isnan(s) || s > 0) ++c.inStock;
    if (s <= 0) ++c.out;
    if (r.product.lowStockThreshold && s <= *r.product.lowStockThreshold) ++c.low;
    c.quantity += s;
  }
  c.total = rows.size();
  return c;
}

// Puts the active filters into words for the line under the title. The report also uses the list
// being empty or not to choose its headline label, so a phrase added here affects that too. A
// folder or supplier whose name is unknown shows as "?".
QStringList stockNarrowParts(const ProductFilter& f, const std::optional<QString>& folderName) {
  QStringList out;
  if (f.folderId) out << QStringLiteral("Folder: ") + pdfSafeText(folderName.value_or(QStringLiteral("?")));
  if (f.stockStatus == u"inStock") out << QStringLiteral("In stock only");
  else if (f.stockStatus == u"low") out << QStringLiteral("Low stock only");
  else if (f.stockStatus == u"out") out << QStringLiteral("Out of stock only");
  if (f.showcase == u"yes") out << QStringLiteral("Showcase only");
  else if (f.showcase == u"no") out << QStringLiteral("Hidden from showcase");
  if (f.goods == u"received") out << QStringLiteral("Received goods only");
  else if (f.goods == u"pending") out << QStringLiteral("Goods still on the way");
  if (f.supplierId) out << QStringLiteral("Supplier: ") + pdfSafeText(f.supplierName.value_or(QStringLiteral("?")));
  if (f.insight == u"top") out << QStringLiteral("Top 10 selling (30 days)");
  else if (f.insight == u"noSale7") out << QStringLiteral("No sale in 7 days");
  else if (f.insight == u"noSale30") out << QStringLiteral("No sale in 30 days");
  else if (f.insight == u"noSale90") out << QStringLiteral("No sale in 90 days");
  if (f.noRate) out << QStringLiteral("No selling rate");
  if (!f.query.trimmed().isEmpty()) out << QLatin1Char('"') + pdfSafeText(f.query.trimmed()) + QLatin1Char('"');
  if (f.sort == u"supplier") out << QStringLiteral("Sorted by supplier");
  else if (f.sort == u"folder") out << QStringLiteral("Sorted by folder");
  return out;
}

QString stockReportFileName(const QDate& d) {
  // Month and day are padded to two digits, so names sort by date: month 3 and day 7 become
  // "0307".
  return QStringLiteral("stock-report-%1%2%3.pdf").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

namespace {
BlockPtr chipRow(const QList<QPair<QString, QString>>& chips, QColor accent) {
  QList<BlockPtr> items;
  for (int i = 0; i < chips.size(); ++i) {
    if (i) items << hspace(6);
    BoxStyle s;
    s.fill = QColor(0xF4, 0xF8, 0xFA);
    s.border = accent;
    s.borderWidth = 0.5;
    s.radius = 5;
    s.padding = QMarginsF(8, 7, 8, 7);
    // Every chip is flexed, so they share the width between them, with 6 units in each gap.
    items << flexed(box(column({st(chips[i].first.toUpper(), 6.5, false, colors::grey, Qt::AlignLeft, 0.4), vspace(2),
                                st(chips[i].second, 10.5, true, kDark)}),
                        s));
  }
  return row(items, Align::Stretch);
}

BlockPtr sectionTitle(const QString& title, QColor accent, BlockPtr trailing) {
  auto bar = std::make_shared<CustomBlock>(0, 2.6, [accent](QPainter& p, const QRectF& r) {
    p.fillRect(QRectF(r.left(), r.top(), 70, 2.6), accent);
    // The thin line carries on from the 70 unit accent bar to the right edge. The offset 0.95 is
    // (2.6 - 0.7) / 2, which centres it on the bar.
    p.fillRect(QRectF(r.left() + 70, r.top() + 0.95, r.width() - 70, 0.7), QColor(0xE2, 0xEA, 0xEF));
  }, true);
  return column({row({flexed(st(title, 15, true)), trailing}, Align::Center), vspace(4), bar});
}
}  // namespace

// Works in three stages: choose the columns from configuration and rights, turn the products and a
// total into rows of text, then set those rows between the title with its headline and the
// signature. The report needs no database; everything it prints is in its two inputs.
StockReportPdf buildStockReportPdfBytes(const ChromeInputs& chromeIn, const StockReportInput& in) {
  ChromeOptions co;
  co.configOverride = in.configOverride;
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("stock_report"), co);
  const PdfDocConfig& c = chrome.config;
  const StockColumns cols{c.stkShowCode, c.stkShowFolder, c.stkShowStock, c.stkShowSaleRate};
  const StockCounts counts = stockReportCounts(in.rows);
  qint64 valueTotal = 0;
  // The value is summed only for a viewer who may see costs; the places that print it test the
  // same flag.
  if (in.canViewCost)
    for (const auto& r : in.rows) valueTotal += r.cost.onHandValuePaisa;
  const QStringList narrow = stockNarrowParts(in.filter, in.filterFolderName);
  const bool filtered = !narrow.isEmpty();
  // A valid day in the input wins over the clock. The same day goes into the heading and the file
  // name.
  const QDate today = in.today.isValid() ? in.today : Clock::current().now().toLocalTime().date();
  QStringList info{QStringLiteral("As on ") + today.toString(QStringLiteral("dd/MM/yyyy")), QString::number(counts.total) + QStringLiteral(" products")};
  info << narrow;
  const QStringList headers = stockReportHeaders(in.canViewBuyRate, in.canViewCost, cols);
  QSet<int> right;
  // Finds the first figure column, and from there to the end everything is right-aligned. With all
  // columns shown that is index 3, Stock, after Product, Code and Folder; without the code it is
  // 2.
  int firstRight = -1;
  for (int i = 0; i < headers.size(); ++i)
    if (headers[i] == u"Stock" || headers[i] == u"Sale rate") {
      firstRight = i;
      break;
    }
  if (firstRight >= 0)
    for (int i = firstRight; i < headers.size(); ++i) right << i;
  QList<QStringList> rows;
  rows.reserve(in.rows.size() + 1);
  for (const auto& r : in.rows) rows << stockReportCells(r, in.canViewBuyRate, in.canViewCost, cols, in.currency);
  // The total row needs one cell per shown column, so columns without a sum get an empty string.
  // With no products there is no total row, rows stays empty and the table is left out below.
  if (!in.rows.isEmpty()) {
    QStringList total{QStringLiteral("Total")};
    if (cols.code) total << QString();
    if (cols.folder) total << QString();
    if (cols.stock) total << formatQty(counts.quantity);
    if (cols.saleRate) total << QString();
    if (in.canViewBuyRate) total << QString();
    if (in.canViewCost) total << formatPaisaAscii(valueTotal, in.currency);
    rows << total;
  }
  const PageFormat fmt = paperFormat(c.paperSize);
  // The page margin is 24 on each side, so a page 595 wide leaves 547 for content.
  const double W = fmt.width - 48;
  // Measured once over all rows, the total included, and given to both tables below, so the
  // heading repeated on later pages lines up with the cells under it.
  const QList<ColumnWidth> widths = pdfAutoColumnWidths(headers, rows);
  const QColor accent = c.accent();
  BlockPtr table, headingOnly;
  if (!rows.isEmpty()) {
    UrduTableOptions o;
    o.zebra = colors::cardFill;
    o.columnWidths = widths;
    table = pdfUrduTable(accent, headers, right, rows, W, o);
    headingOnly = pdfUrduTable(accent, headers, right, {}, W, o);
  }
  const QString label = in.canViewCost ? (filtered ? QStringLiteral("Value of shown stock") : QStringLiteral("Total stock value"))
                                       : (filtered ? QStringLiteral("Products shown") : QStringLiteral("Products"));
  const QString figure = in.canViewCost ? formatPaisaAscii(valueTotal, in.currency) : QString::number(counts.total);
  BoxStyle headBox;
  headBox.width = 170;
  headBox.childAlign = Qt::AlignRight;
  const BlockPtr headline = box(std::make_shared<ColumnBlock>(QList<BlockPtr>{st(label.toUpper(), 6.5, false, colors::grey, Qt::AlignRight, 0.4), vspace(2),
                                                                              st(figure, 13, true, in.canViewCost ? colors::green : kDark, Qt::AlignRight)},
                                                              Align::End),
                                headBox);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome, headingOnly](const PageContext& p) {
    // The first page carries the letterhead and later pages repeat the column headings in its
    // place. Without a table there are no headings to repeat, and every page gets the chrome's
    // header.
    if (p.index == 0 || !headingOnly) return chrome.headerFor(p);
    return column({headingOnly, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << sectionTitle(QStringLiteral("Stock Report"), accent, headline) << vspace(6)
              << st(info.join(QStringLiteral("  \u00B7  ")), 8.5, false, colors::grey) << vspace(12);
  if (c.stkShowSummary) {
    doc.content << st(QStringLiteral("Summary"), 10.5, true) << vspace(6)
                << chipRow({{QStringLiteral("Products"), QString::number(counts.total)}, {QStringLiteral("In stock"), QString::number(counts.inStock)},
                            {QStringLiteral("Low"), QString::number(counts.low)}, {QStringLiteral("Out"), QString::number(counts.out)}},
                           accent);
    if (in.canViewCost)
      doc.content << vspace(6)
                  << chipRow({{QStringLiteral("Stock value"), formatPaisaAscii(valueTotal, in.currency)}, {QStringLiteral("Items counted"), formatQty(counts.quantity)}},
                             accent);
  }
  if (table) doc.content << vspace(12) << table;
  // The signature block can be null, and then neither it nor the space above it is added.
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return {renderPdf(doc, QStringLiteral("Stock Report")), stockReportFileName(today)};
}

// Runs separate queries for folders, products and, if wanted, costs, and joins them in memory by
// id. An empty folderIds means no folder filter, not an empty report.
QList<StockReportRow> loadStockReportRows(sqlite::Connection& c, const QString& businessId, bool withCosts, const QStringList& folderIds) {
  // A folder's path as the board shows it: under the parent it is drawn under (a trashed,
  // unknown or looping parent puts it at the top level).
  const QList<db::ProductFolder> live = query::queryList<db::ProductFoldersTable>(
      c, "SELECT * FROM product_folders WHERE business_id = ? AND deleted_at IS NULL", businessId);
  const FolderParentIndex index = folderParentIndex(live);
  QHash<QString, QString> names;
  for (const db::ProductFolder& f : live) names.insert(f.id(), f.name());
  // Names the folder and at most one parent: for A > B > C the product in C shows "B > C". Only
  // live folders are in names, so a product in a trashed folder has no folder name.
  auto crumb = [&](const QString& id) -> std::optional<QString> {
    if (id.isEmpty() || !names.contains(id)) return std::nullopt;
    const std::optional<QString> parent = folderRenderParent(id, index);
    if (parent && !names.value(*parent).isEmpty()) return names.value(*parent) + QStringLiteral(" > ") + names.value(id);
    return names.value(id);
  };
  // The reader below picks columns by position, 0 for id to 11 for barcode, so this list and those
  // numbers must change together.
  QString sql = QStringLiteral(
      "SELECT id, name, unit, price_paisa, stock_cached, low_stock_threshold, folder_id, product_no, product_no_prefix, product_no_suffix, "
      "photo_url, barcode FROM products WHERE business_id = ? AND deleted_at IS NULL");
  if (!folderIds.isEmpty()) sql += QStringLiteral(" AND folder_id IN (") + query::placeholders(folderIds.size()) + QLatin1Char(')');
  // Sorting by id after the name gives products with the same name a fixed order from one run to
  // the next.
  sql += QStringLiteral(" ORDER BY name COLLATE NOCASE, id LIMIT 100000");
  auto read = [](const sqlite::Statement& s) {
    StockProduct p;
    p.id = s.text(0);
    p.name = s.text(1);
    p.unit = s.text(2);
    p.pricePaisa = s.i64(3);
    p.stock = s.dbl(4);
    if (!s.isNull(5)) p.lowStockThreshold = s.dbl(5);
    p.folderId = s.isNull(6) ? QString() : s.text(6);
    // The code exists only when there is a number; a prefix or suffix alone is ignored. Prefix
    // "A", number 12 and suffix "B" give "A12B".
    if (!s.isNull(7)) p.itemCode = (s.isNull(8) ? QString() : s.text(8)) + QString::number(s.i64(7)) + (s.isNull(9) ? QString() : s.text(9));
    p.photoUrl = s.isNull(10) ? QString() : s.text(10);
    p.barcode = s.isNull(11) ? QString() : s.text(11);
    return p;
  };
  // The values bound must match the placeholders in the SQL, so the ids are passed only when the
  // IN clause was added, and after the business id as in the text.
  const QList<StockProduct> products = folderIds.isEmpty() ? query::queryMapped<StockProduct>(c, sql, read, businessId)
                                                           : query::queryMapped<StockProduct>(c, sql, read, businessId, folderIds);
  // A product's cost facts fold all its pools: the loose stock and each variant's.
  QHash<QString, CostFacts> costs;
  if (withCosts) {
    QHash<QString, QList<db::ProductCost>> pools;
    for (const db::ProductCost& row :
         query::queryList<db::ProductCostsTable>(c, "SELECT * FROM product_costs WHERE business_id = ? ORDER BY product_id, id", businessId))
      pools[row.productId()] << row;
    for (auto it = pools.cbegin(); it != pools.cend(); ++it) costs.insert(it.key(), rollUpCostFacts(it.value()));
  }
  QList<StockReportRow> out;
  out.reserve(products.size());
  // A product without cost rows, or a load without costs, gets a default CostFacts from the lookup
  // instead of being left out.
  for (const auto& p : products) out << StockReportRow{p, crumb(p.folderId), costs.value(p.id)};
  return out;
}

// ---- Buy list ----------------------------------------------------------------------------

QList<ReorderSection> groupReorderRows(const QList<ReorderRow>& rows, const QString& otherTitle, bool bySupplier) {
  QList<ReorderSection> groups;
  // Maps a supplier to its position in groups. The positions hold only while groups is appended
  // to, which is why sorting and prepending wait until the loop is over.
  QHash<QString, int> index;
  QList<ReorderRow> plain, other;
  for (const auto& r : rows) {
    if (r.supplierPartyId && bySupplier) {
      const QString id = *r.supplierPartyId;
      if (!index.contains(id)) {
        index.insert(id, groups.size());
        groups << ReorderSection{id, {}, r.supplierName.value_or(QString())};
      }
      groups[index.value(id)].rows << r;
    } else if (r.supplierPartyId) {
      plain << r;
    } else {
      other << r;
    }
  }
  // Sorted by title without regard to case, and suppliers with equal titles keep the order they
  // first appeared in. The untitled and the supplierless sections are added afterwards, so they
  // stay first and last whatever their titles.
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.title.toLower() < b.title.toLower(); });
  if (!plain.isEmpty()) groups.prepend(ReorderSection{std::nullopt, plain, QString()});
  if (!other.isEmpty()) groups << ReorderSection{std::nullopt, other, otherTitle};
  return groups;
}

BuyListColumns buyListColumns(const PdfDocConfig& c, bool showSuppliers, bool canViewCost, bool singleSupplier) {
  // Filled by position, so the order must follow the struct's fields. Grouping is dropped for a
  // single supplier, where one band would repeat the whole list, and cost needs both the setting
  // and the right.
  return {c.buyShowSupplier && showSuppliers && !singleSupplier, c.buyShowCode, c.buyShowCost && canViewCost, c.buyShowHave, c.buyShowPhotos};
}

QString buyListFileName(const std::optional<QString>& supplierName) {
  static const QRegularExpression runs(QStringLiteral("[^A-Za-z0-9]+"));
  QString s = supplierName.value_or(QString());
  // Each run of other characters becomes one dash, then dashes at the ends go: "Noor & Sons."
  // gives "buy-list-Noor-Sons.pdf". A name wholly in Urdu script shrinks to nothing and falls back
  // to the plain name.
  s.replace(runs, QStringLiteral("-"));
  while (s.startsWith(u'-')) s.remove(0, 1);
  while (s.endsWith(u'-')) s.chop(1);
  return s.isEmpty() ? QStringLiteral("buy-list.pdf") : QStringLiteral("buy-list-") + s + QStringLiteral(".pdf");
}

// First narrows a copy of the rows by right and by supplier, then splits it into sections, and
// then emits a heading and lines for each while counting and estimating. The count and the
// estimate therefore cover exactly the lines that were printed.
QByteArray buildBuyListPdfBytes(const ChromeInputs& chromeIn, const BuyListInput& in) {
  const Strings& strings = stringsFor(in.language);
  auto tx = [&](const char* key, const char* fallback) { return textOr(strings.extraTexts(), QString::fromLatin1(key), QString::fromUtf8(fallback)); };
  QStringList meta;
  if (in.supplierName) {
    QString s = pdfSafeText(*in.supplierName);
    static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}\\x{0750}-\\x{077F}\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"));
    // The header line drops Arabic script characters. If nothing is left of the name, only the
    // date is shown there.
    s.remove(arabic);
    s = s.trimmed();
    if (!s.isEmpty()) meta << s;
  }
  const QDate today = in.today.isValid() ? in.today : Clock::current().now().toLocalTime().date();
  meta << today.toString(QStringLiteral("dd/MM/yyyy"));
  ChromeOptions co;
  co.configOverride = in.configOverride;
  // Has to be set before loadPdfChrome, which takes the options when it builds the header.
  co.headerTrailing = pdfDocMeta(QStringLiteral("BUY LIST"), meta);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("buy_list"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  QList<ReorderRow> rows = in.rows;
  // Costs are wiped from the local copy before anything is laid out, so later steps have none to
  // print or add up. The caller's rows are not touched.
  if (!in.canViewCost)
    for (auto& r : rows) {
      r.lastCostPaisa.reset();
      r.valuePaisa = 0;
    }
  // A chosen supplier takes precedence over bazaarOnly. The comparison is between optionals, so
  // rows without a supplier are dropped here as well.
  if (in.supplierPartyId) rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const ReorderRow& r) { return r.supplierPartyId != in.supplierPartyId; }), rows.end());
  else if (in.bazaarOnly) rows.erase(std::remove_if(rows.begin(), rows.end(), [](const ReorderRow& r) { return r.supplierPartyId.has_value(); }), rows.end());
  const bool single = in.bazaarOnly || in.supplierPartyId.has_value();
  const BuyListColumns cols = buyListColumns(c, in.showSuppliers, in.canViewCost, single);
  QList<ReorderSection> sections;
  if (cols.grouped) sections = groupReorderRows(rows, tx("moveBazaar", "Bazaar"), in.showSuppliers);
  else if (!rows.isEmpty()) sections << ReorderSection{std::nullopt, rows, QString()};
  const QColor accent = c.accent();
  // What is left for the name once the shown fixed columns are taken off. With a width of 547 and
  // all columns on: 547 - 30 - 62 - 78 - 66 - 8 = 303. These widths are repeated in tableHead and
  // lineRow and have to stay equal there.
  const double nameW = W - (cols.photos ? 30 : 0) - (cols.have ? 62 : 0) - (cols.cost ? 78 : 0) - 66 - 8;
  // A quantity the user set for a product replaces the suggestion. The printed line and the
  // estimate both ask here, so they cannot differ.
  auto qtyOf = [&](const ReorderRow& r) { return in.qtyOverrides.value(r.product.id(), r.suggestedQty); };
  auto headCell = [&](const QString& label, double width, Qt::Alignment a) {
    return sized(st(label, 10.5, true, Qt::white, a), width, std::nullopt, a);
  };
  auto tableHead = [&]() {
    QList<BlockPtr> cells;
    // An empty cell as wide as the photo column, so the headings stay above their values.
    if (cols.photos) cells << hspace(30);
    cells << flexed(st(tx("reorderColItem", "Item"), 10.5, true, Qt::white));
    if (cols.have) cells << headCell(tx("reorderColHave", "Have"), 62, Qt::AlignRight);
    cells << headCell(tx("reorderColBuy", "Buy"), 66, Qt::AlignRight);
    if (cols.cost) cells << headCell(tx("reorderColValue", "Value"), 78, Qt::AlignRight);
    BoxStyle s;
    s.fill = accent;
    s.radius = 4;
    s.padding = QMarginsF(6, 5, 6, 5);
    return box(row(cells, Align::Center), s);
  };
  auto lineRow = [&](const ReorderRow& r, int index) {
    QList<BlockPtr> cells;
    if (cols.photos) {
      const QImage thumb = in.thumbnails.value(r.product.photoUrl().value_or(QString()));
      BlockPtr cell;
      if (!thumb.isNull()) {
        cell = std::make_shared<ImageBlock>(thumb, 22, 22, ImageBlock::Fit::Cover, false, 3);
      } else {
        // Without a picture an empty frame of the same size is drawn, which keeps the names in
        // line.
        BoxStyle e;
        e.width = 22;
        e.height = 22;
        e.border = colors::rule;
        e.borderWidth = 0.8;
        e.radius = 3;
        cell = box(nullptr, e);
      }
      cells << sized(cell, 30, std::nullopt);
    }
    UrduTextOptions nameOpt;
    nameOpt.bold = true;
    nameOpt.maxLines = 2;
    QList<BlockPtr> nameCol{pdfUrduText(r.product.name(), nameW, 10.5, nameOpt)};
    if (cols.code && r.product.productNo())
      nameCol << st(khataNoLabel(r.product.productNoPrefix(), *r.product.productNo(), r.product.productNoSuffix()), 8.5, false, colors::grey);
    cells << flexed(column(nameCol));
    const double q = qtyOf(r);
    if (cols.have) {
      UrduTextOptions o;
      o.color = colors::grey;
      o.align = Qt::AlignRight;
      o.maxLines = 1;
      cells << sized(pdfUrduText(formatQty(r.product.stockCached()) + QLatin1Char(' ') + r.product.unit(), 62, 10, o), 62, std::nullopt, Qt::AlignRight);
    }
    UrduTextOptions bo;
    bo.bold = true;
    bo.align = Qt::AlignRight;
    bo.maxLines = 1;
    cells << sized(pdfUrduText(formatQty(q) + QLatin1Char(' ') + r.product.unit(), 66, 10.5, bo), 66, std::nullopt, Qt::AlignRight);
    // The amount is quantity times last cost, rounded to a whole paisa: 2.5 at 1999 is 4997.5 and
    // prints as 4998 paisa. An unknown cost prints "-".
    if (cols.cost)
      cells << sized(st(r.lastCostPaisa ? formatPaisaAscii(std::llround(q * double(*r.lastCostPaisa)), in.currency) : QStringLiteral("-"), 10, false,
                        QColor(0, 0, 0), Qt::AlignRight),
                     78, std::nullopt, Qt::AlignRight);
    BoxStyle s;
    s.padding = QMarginsF(6, 4, 6, 4);
    // The index starts again in each section, so the first line under a heading is always
    // unshaded.
    if (index % 2 == 1) s.fill = QColor(0xF3, 0xF8, 0xFB);
    return column({box(row(cells, Align::Center), s), rule(0.5, colors::rule)});
  };
  QList<BlockPtr> content;
  int count = 0;
  qint64 estimate = 0;
  bool hasEstimate = false;
  for (const auto& sec : sections) {
    bool banded = false;
    if (cols.grouped && !sec.title.isEmpty()) {
      BoxStyle b;
      b.border = accent;
      b.borderWidth = 1;
      b.radius = 4;
      b.padding = QMarginsF(8, 4, 8, 4);
      b.margin = QMarginsF(0, 10, 0, 4);
      UrduTextOptions o;
      o.bold = true;
      o.color = accent;
      o.maxLines = 1;
      content << box(pdfUrduText(sec.title, W - 16, 11.5, o), b);
      banded = true;
    }
    // A band brings its own margin, so the extra gap is only for a section without one, and not
    // for the first thing in the document.
    if (!content.isEmpty() && !banded) content << vspace(6);
    content << tableHead();
    for (int i = 0; i < sec.rows.size(); ++i) {
      content << lineRow(sec.rows[i], i);
      ++count;
      // Lines without a known cost add nothing, which is one reason the total is printed with "~".
      // The flag tells a list with no known cost, where no total is shown, from one whose total is
      // zero.
      if (sec.rows[i].lastCostPaisa) {
        // Rounded line by line like the cells above, so the total equals the sum of the printed
        // amounts.
        estimate += std::llround(qtyOf(sec.rows[i]) * double(*sec.rows[i].lastCostPaisa));
        hasEstimate = true;
      }
    }
  }
  if (count == 0) content << vspace(24) << st(tx("reorderNone", "Nothing to buy"), 11, false, colors::grey) << vspace(24);
  QString countText = tx("reorderCount", "{n}");
  countText.replace(QStringLiteral("{n}"), QString::number(count));
  QList<BlockPtr> summary{flexed(st(countText, 10.5, true))};
  if (cols.cost && hasEstimate) summary << st(QStringLiteral("~ ") + formatPaisaAscii(estimate, in.currency), 10.5, true, QColor(0, 0, 0), Qt::AlignRight);
  content << vspace(8) << row(summary, Align::Center);
  if (chrome.signature) content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  // The full footer is placed once, after the last content; the page footer set below uses the
  // page number variant.
  content << vspace(14) << chrome.footer;
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.pageNumberFooterFor(p); };
  doc.content = content;
  return renderPdf(doc, QStringLiteral("Buy list"));
}

QList<ReorderRow> loadReorderRows(sqlite::Connection& c, const QString& businessId, int limit) {
  // The buy list's own query: every product at or under its alert, with the supplier of
  // its latest purchase, so a preview groups by supplier as the document does.
  ReorderQuery q;
  // No grouping or filtering by supplier happens here; the rows go on as the query returns them,
  // and groupReorderRows arranges them.
  q.businessId = businessId;
  q.limit = limit;
  q.onlyWithAlert = true;
  return ProductCostQueries::reorderRowsOn(c, q);
}

}  // namespace qirvane::pdf
