#pragma once
// The share entry points of the documents: build, name the file and present it while the
// asking screen is shown (the share sheet when a table report's screen is gone).
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_exports.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_stock.h"

namespace qirvane::pdf {

QCoro::Task<> shareStatementPdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party, bool asPng = false,
                                bool customerView = false, bool noSignature = false);
// False when the party has no khata to show (nothing presented).
QCoro::Task<bool> sharePartyStatementPdf(PresentContext ctx, DocEnv env, QList<KhataDocData> khatas, DocParty party, bool asPng = false,
                                         bool customerView = false, bool noSignature = false);
QCoro::Task<> shareEntryInvoicePdf(PresentContext ctx, DocEnv env, qint64 balance, DocEntry entry, KhataDocData data, DocParty party,
                                   bool asPng = false, bool noSignature = false);
QCoro::Task<> shareSaleInvoicePdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party, bool asPng = false);
QCoro::Task<> shareKhataCloseReceiptPdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party);
// The one-table PDF under fileBase + ".pdf"; straight to the share sheet when the screen is gone.
QCoro::Task<> shareTablePdf(PresentContext ctx, ChromeInputs chrome, QString fileBase, TableReport table);
QCoro::Task<> shareStockReportPdf(PresentContext ctx, ChromeInputs chrome, StockReportInput input, bool asPng = false);
QCoro::Task<> shareBuyListPdf(PresentContext ctx, ChromeInputs chrome, BuyListInput input, bool asPng = false);

}  // namespace qirvane::pdf
