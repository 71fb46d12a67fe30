/*
 * Turns a document type name into a PNG of its first page. buildDocPreview picks one branch by
 * type, finds a sample record or the shop's rows, and runs the matching document builder with the
 * given config. A branch that lacks its data or rights returns a default result, whose miss is
 * noData. The branches that do produce a PDF meet again at the end, where the page is rasterised
 * and, if wanted, cached. buildCompletedDocPreview does the same after completing the chrome in
 * its own copy of the environment.
 */
#include "core/pdf/pdf_preview.h"

#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_stock.h"

namespace qirvane::pdf {

PreviewResult buildDocPreview(sqlite::Connection& c, const DocEnv& env, const QString& businessId, const QString& docType,
                              const PdfDocConfig& config, double dpi, const PreviewRights& rights, bool cacheResult) {
  if (businessId.isEmpty()) return {};
  // Read once, so that lateness and printed dates within one document are worked out from the same
  // moment.
  const QDateTime now = env.nowOr();
  QByteArray pdf;
  // Both types draw the same sample khata and differ just in the builder called at the end of the
  // branch.
  if (docType == u"statement_khata" || docType == u"sale_invoice") {
    const auto sample = RedesignHomeQueries::previewKhataExampleOn(c, businessId);
    if (!sample) return {};
    const auto party = loadDocParty(c, sample->partyId);
    if (!party) return {};
    const KhataDocData kd = loadKhataDocData(c, sample->khataId, now);
    pdf = docType == u"statement_khata" ? buildStatementPdfBytes(env, kd, *party, {config, false, false})
                                        : buildSaleInvoicePdfBytes(env, kd, *party, config);
  } else if (docType == u"statement_person") {
    const auto partyId = RedesignHomeQueries::previewPersonExampleOn(c, businessId);
    if (!partyId) return {};
    const auto party = loadDocParty(c, *partyId);
    if (!party) return {};
    QList<KhataDocData> ks;
    for (const QString& id : loadPartyKhataIds(c, party->id)) ks << loadKhataDocData(c, id, now);
    // The builder may decline by returning no bytes, which is reported as noData like a missing
    // sample.
    const auto bytes = buildPartyStatementPdfBytes(env, ks, *party, {config, false, false});
    if (!bytes) return {};
    pdf = *bytes;
  } else if (docType == u"entry_invoice") {
    const auto sample = RedesignHomeQueries::previewEntryExampleOn(c, businessId);
    if (!sample) return {};
    const KhataDocData kd = loadKhataDocData(c, sample->khataId, now);
    // The loader leaves khata empty when the row is gone or marked deleted, and the balance is
    // read through it below.
    if (!kd.khata) return {};
    const auto partyId = query::scalarOpt<QString>(c, "SELECT party_id FROM khatas WHERE id = ?", sample->khataId);
    const auto party = partyId ? loadDocParty(c, *partyId) : std::nullopt;
    if (!party) return {};
    std::optional<DocEntry> entry;
    // The sample names an entry by id, but the builder needs the loaded record. The list holds
    // live entries only, so the id may have no match.
    for (const auto& e : kd.entries)
      if (e.id == sample->entryId) entry = e;
    if (!entry) return {};
    pdf = buildEntryInvoicePdfBytes(env, kd.khata->balancePaisa, *entry, kd, *party, {config, false});
  } else if (docType == u"khatas_export") {
    // Made-up rows: the picture shows the layout whatever the shop holds.
    const SampleExport sample = sampleExportData(config.exportTotalsRow);
    // Lets the table below read as one line per column: heading, width, right-aligned, wrapped.
    // The money columns are right-aligned and the two long text columns may wrap.
    const auto column = [](const char* heading, double width, bool right, bool wrap) {
      KbExportColumn c;
      c.heading = QString::fromUtf8(heading);
      c.width = width;
      c.alignRight = right;
      c.wrap = wrap;
      return c;
    };
    KhataBoardTable t;
    t.columns = {column("Khata", 40, false, false),         column("Customer name", 100, false, true),
                 column("Item / product", 82, false, true), column("Guarantor name", 72, false, false),
                 column("Total", 58, true, false),          column("Paid", 58, true, false),
                 column("Remaining", 64, true, false)};
    t.rows = sample.rows;
    t.boldRows = sample.boldRows;
    t.banners = sample.banners;
    t.title = QStringLiteral("Khatas");
    t.subtitle = previewExportSubtitle(config, sample.khataCount);
    pdf = khataBoardPdfBytes(env.chrome, t, config);
  } else if (docType == u"stock_report") {
    // A missing right gives the same noData as an empty stock list, so the caller cannot tell the
    // two apart.
    if (!rights.viewProducts || !rights.stockReports) return {};
    StockReportInput in;
    // The last argument is true when either price right is held. The two rights are then passed on
    // separately below, so holding one does not grant the other.
    in.rows = loadStockReportRows(c, businessId, rights.viewCost || rights.viewBuyRate);
    if (in.rows.isEmpty()) return {};
    in.canViewBuyRate = rights.viewBuyRate;
    in.canViewCost = rights.viewCost;
    in.currency = env.currency;
    in.configOverride = config;
    in.today = now.date();
    pdf = buildStockReportPdfBytes(env.chrome, in).bytes;
  } else if (docType == u"buy_list") {
    // This list has its own right besides the product one. Supplier and cost rights do not block
    // it; they are handed to the builder as flags.
    if (!rights.viewProducts || !rights.viewBuyList) return {};
    BuyListInput in;
    in.rows = loadReorderRows(c, businessId);
    if (in.rows.isEmpty()) return {};
    in.showSuppliers = rights.viewSuppliers;
    in.canViewCost = rights.viewCost;
    in.currency = env.currency;
    in.configOverride = config;
    in.today = now.date();
    in.language = env.language;
    pdf = buildBuyListPdfBytes(env.chrome, in);
  } else {
    return {};
  }
  const QString paper = docType == u"wallet_details" ? QStringLiteral("80mm") : config.paperSize;
  const QByteArray png = rasterFirstPagePng(pdf, previewDpi(paper, dpi));
  // An empty picture is never stored, so a failed rendering does not overwrite a cached one. The
  // result still says none, because the data was there; callers have to check png as well.
  if (!png.isEmpty() && cacheResult) storePreviewCache(businessId, docType, png);
  return {png, PreviewMiss::none};
}

// The connection is held by reference across the wait and must outlive the task. The environment
// is a copy, so the completed chrome stays with this call.
QCoro::Task<PreviewResult> buildCompletedDocPreview(sqlite::Connection& c, DocEnv env, QString businessId, QString docType,
                                                    PdfDocConfig config, double dpi, PreviewRights rights, bool cacheResult) {
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  co_return buildDocPreview(c, env, businessId, docType, config, dpi, rights, cacheResult);
}

}  // namespace qirvane::pdf
