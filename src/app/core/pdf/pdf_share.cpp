/*
 * Builds a document as PDF bytes, names its file and hands both to the presenter. The coroutines
 * here run in one order: complete the chrome, build the bytes from the completed chrome, then
 * present. Inputs are taken by value, so they live in the coroutine frame across the awaits. The
 * context travels along untouched until the last step moves it into the presenter, so whatever
 * needs it (the mounted check, the mode and right for the closing mark) has to read it before
 * that.
 */
#include "core/pdf/pdf_share.h"

#include "core/pdf/pdf_images.h"

namespace qirvane::pdf {

namespace {
// The closing mark is the asking member's to print: his mode and right, when known.
void takeStampRight(DocEnv& env, const PresentContext& ctx) {
  // Mode and right are taken together or not at all: a context without a mode leaves both of env's
  // own values standing.
  if (!ctx.appMode) return;
  env.appMode = *ctx.appMode;
  env.khataClosedStampPerm = ctx.khataClosedStampPerm;
}

// The mounted check runs after the chrome was awaited and the bytes were built, as the screen may
// have closed during that wait.
QCoro::Task<> presentIfShown(PresentContext ctx, QByteArray bytes, QString fileName, bool asPng) {
  if (!ctx.mounted()) co_return;  // the screen that asked is gone: the bytes are dropped
  auto shown = presentPdf(std::move(ctx), std::move(bytes), std::move(fileName), asPng);
  co_await shown;
}
}  // namespace

QCoro::Task<> shareStatementPdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party, bool asPng, bool customerView,
                                bool noSignature) {
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  const QByteArray bytes = buildStatementPdfBytes(env, data, party, {std::nullopt, customerView, noSignature});
  auto shown = presentIfShown(std::move(ctx), bytes, statementFileName(party.name), asPng);
  co_await shown;
}

QCoro::Task<bool> sharePartyStatementPdf(PresentContext ctx, DocEnv env, QList<KhataDocData> khatas, DocParty party, bool asPng,
                                         bool customerView, bool noSignature) {
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  const auto bytes = buildPartyStatementPdfBytes(env, std::move(khatas), party, {std::nullopt, customerView, noSignature});
  // False means there was nothing to build. True does not promise that the document was seen,
  // since presentIfShown drops the bytes quietly when the screen is gone.
  if (!bytes) co_return false;
  auto shown = presentIfShown(std::move(ctx), *bytes, partyStatementFileName(party.name), asPng);
  co_await shown;
  co_return true;
}

QCoro::Task<> shareEntryInvoicePdf(PresentContext ctx, DocEnv env, qint64 balance, DocEntry entry, KhataDocData data, DocParty party,
                                   bool asPng, bool noSignature) {
  // Has to come before the build, which reads env, and before ctx is moved away.
  takeStampRight(env, ctx);
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  const QByteArray bytes = buildEntryInvoicePdfBytes(env, balance, entry, data, party, {std::nullopt, noSignature});
  auto shown = presentIfShown(std::move(ctx), bytes, entryInvoiceFileName(entry, party.name), asPng);
  co_await shown;
}

QCoro::Task<> shareSaleInvoicePdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party, bool asPng) {
  takeStampRight(env, ctx);
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  const QByteArray bytes = buildSaleInvoicePdfBytes(env, data, party);
  auto shown = presentIfShown(std::move(ctx), bytes, saleInvoiceFileName(party.name), asPng);
  co_await shown;
}

QCoro::Task<> shareKhataCloseReceiptPdf(PresentContext ctx, DocEnv env, KhataDocData data, DocParty party) {
  takeStampRight(env, ctx);
  auto completing = completeChrome(env.chrome);
  env.chrome = co_await completing;
  const QByteArray bytes = buildKhataCloseReceiptPdfBytes(env, data, party);
  // A missing khata gives the file name an empty label instead of dereferencing null.
  auto shown = presentIfShown(std::move(ctx), bytes, closeReceiptFileName(data.khata ? data.khata->label : QString()), false);
  co_await shown;
}

QCoro::Task<> shareTablePdf(PresentContext ctx, ChromeInputs chrome, QString fileBase, TableReport table) {
  auto completing = completeChrome(chrome);
  chrome = co_await completing;
  const QByteArray bytes = buildTablePdfBytes(chrome, table);
  const QString fileName = fileBase + QStringLiteral(".pdf");
  // Checked here and not through presentIfShown, which would drop the bytes; ctx is still whole at
  // this point, so its registry can be used.
  if (!ctx.mounted()) {
    auto shared = shareDocBytes(bytes, fileName, ctx.registry);
    co_await shared;
    co_return;
  }
  auto shown = presentPdf(std::move(ctx), bytes, fileName, false);
  co_await shown;
}

QCoro::Task<> shareStockReportPdf(PresentContext ctx, ChromeInputs chrome, StockReportInput input, bool asPng) {
  auto completing = completeChrome(chrome);
  chrome = co_await completing;
  // The builder returns the name with the bytes, so the day in the file name is the day printed in
  // the report.
  const StockReportPdf pdf = buildStockReportPdfBytes(chrome, input);
  auto shown = presentIfShown(std::move(ctx), pdf.bytes, pdf.fileName, asPng);
  co_await shown;
}

QCoro::Task<> shareBuyListPdf(PresentContext ctx, ChromeInputs chrome, BuyListInput input, bool asPng) {
  auto completing = completeChrome(chrome);
  chrome = co_await completing;
  const QByteArray bytes = buildBuyListPdfBytes(chrome, input);
  auto shown = presentIfShown(std::move(ctx), bytes, buyListFileName(input.supplierName), asPng);
  co_await shown;
}

}  // namespace qirvane::pdf
