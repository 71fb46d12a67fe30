#include "core/pdf/pdf_preview.h"

#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_stock.h"

namespace qirvane::pdf {

namespace {
// The khata whose latest entry is newest, and that entry.
std::optional<QPair<QString, QString>> sampleEntry(sqlite::Connection& c, const QString& businessId) {
  const auto rows = query::queryMapped<QPair<QString, QString>>(
      c,
      "SELECT e.id, e.khata_id FROM entries e JOIN khatas k ON k.id = e.khata_id "
      "WHERE e.business_id = ? AND e.deleted_at IS NULL AND k.deleted_at IS NULL AND k.in_hidden_group = 0 "
      "ORDER BY e.entry_date DESC, e.client_created_at DESC LIMIT 1",
      [](const sqlite::Statement& s) { return qMakePair(s.text(0), s.text(1)); }, businessId);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

QString partyOf(sqlite::Connection& c, const QString& khataId) {
  return query::scalar<QString>(c, "SELECT party_id FROM khatas WHERE id = ?", khataId);
}
}  // namespace

PreviewResult buildDocPreview(sqlite::Connection& c, const DocEnv& env, const QString& businessId, const QString& docType,
                              const PdfDocConfig& config, double dpi, const PreviewRights& rights, bool cacheResult) {
  if (businessId.isEmpty()) return {};
  const QDateTime now = env.nowOr();
  QByteArray pdf;
  if (docType == u"statement_khata" || docType == u"sale_invoice" || docType == u"entry_invoice" || docType == u"statement_person") {
    const auto sample = sampleEntry(c, businessId);
    if (!sample) return {};
    const auto party = loadDocParty(c, partyOf(c, sample->second));
    if (!party) return {};
    if (docType == u"statement_person") {
      QList<KhataDocData> ks;
      for (const QString& id : loadPartyKhataIds(c, party->id)) ks << loadKhataDocData(c, id, now);
      const auto bytes = buildPartyStatementPdfBytes(env, ks, *party, {config, false, false});
      if (!bytes) return {};
      pdf = *bytes;
    } else {
      const KhataDocData kd = loadKhataDocData(c, sample->second, now);
      if (docType == u"statement_khata") {
        pdf = buildStatementPdfBytes(env, kd, *party, {config, false, false});
      } else if (docType == u"sale_invoice") {
        pdf = buildSaleInvoicePdfBytes(env, kd, *party, config);
      } else {
        std::optional<DocEntry> entry;
        for (const auto& e : kd.entries)
          if (e.id == sample->first) entry = e;
        if (!entry || !kd.khata) return {};
        pdf = buildEntryInvoicePdfBytes(env, kd.khata->balancePaisa, *entry, kd, *party, {config, false});
      }
    }
  } else if (docType == u"khatas_export") {
    // Made-up rows: the picture shows the layout whatever the shop holds.
    const SampleExport sample = sampleExportData(config.exportTotalsRow);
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
    if (!rights.viewProducts || !rights.stockReports) return {};
    StockReportInput in;
    in.rows = loadStockReportRows(c, businessId, rights.viewCost || rights.viewBuyRate);
    if (in.rows.isEmpty()) return {};
    in.canViewBuyRate = rights.viewBuyRate;
    in.canViewCost = rights.viewCost;
    in.currency = env.currency;
    in.configOverride = config;
    in.today = now.date();
    pdf = buildStockReportPdfBytes(env.chrome, in).bytes;
  } else if (docType == u"buy_list") {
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
  if (!png.isEmpty() && cacheResult) storePreviewCache(businessId, docType, png);
  return {png, PreviewMiss::none};
}

QCoro::Task<PreviewResult> buildCompletedDocPreview(sqlite::Connection& c, DocEnv env, QString businessId, QString docType,
                                                    PdfDocConfig config, double dpi, PreviewRights rights, bool cacheResult) {
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  co_return buildDocPreview(c, env, businessId, docType, config, dpi, rights, cacheResult);
}

}  // namespace qirvane::pdf
