/*
 * Turns an approved document request into a PDF of the stock report or the buy list and shows it.
 * The request's target table names the kind; the synchronous builder checks kind and business,
 * then hands over to one of two local builders, which give nothing when there is nothing to print.
 * Two coroutines wrap it: one completes the page chrome first, the other also presents the result.
 * Rights, language and hidden products are read from the container at build time, not taken from
 * the request.
 */
#include "features/stock/stock_ready_docs.h"

#include <QPointer>
#include <QWidget>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/product_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_stock.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/stock/buy_list.h"
#include "core/stock/buy_list_hides.h"
#include "core/util/clock.h"
#include "core/hooks/ready_doc_makers.h"
#include "features/common/documents/stock_report_doc.h"
#include "features/stock/low_stock_screen.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/media/upload_service.h"
#include "features/stock/buy_list_photos.h"

namespace qirvane {

namespace {
// Each string is both the value looked for in a request's target table and the key of its maker,
// so the two uses cannot drift apart.
const QString kStockReportKind = QStringLiteral("stock_report");
const QString kBuyListKind = QStringLiteral("buy_list");

std::optional<ReadyStockDoc> readyStockReport(ProviderContainer& c, const QString& biz, const QString& currency,
                                              const std::optional<pdf::ChromeInputs>& chrome) {
  StockReportAsk ask;
  ask.chrome = chrome;
  ask.businessId = biz;
  ask.currency = currency;
  ask.canViewBuyRate = stockPerm(c, "view_buy_rate");
  ask.canViewCost = stockPerm(c, "view_cost");
  // The unfiltered report of every product; a shop without products has nothing to print.
  const qint64 products = query::scalar<qint64>(
      c.read(dbProvider).connection(), QStringLiteral("SELECT COUNT(*) FROM products WHERE business_id = ? AND deleted_at IS NULL"), biz);
  if (products == 0) return std::nullopt;
  const pdf::StockReportPdf paper = buildStockReportDoc(c, ask);
  if (paper.bytes.isEmpty()) return std::nullopt;
  return ReadyStockDoc{paper.bytes, paper.fileName};
}

std::optional<ReadyStockDoc> readyBuyList(ProviderContainer& c, const QString& biz, const QString& currency,
                                          const std::optional<pdf::ChromeInputs>& filled) {
  // The same right masks the costs inside readyBuyListRows, so the flag given to the paper agrees
  // with the rows it prints.
  const bool mayViewCost = stockPerm(c, "view_cost");
  const QList<ReorderRow> rows = readyBuyListRows(c, biz);
  if (rows.isEmpty()) return std::nullopt;
  pdf::BuyListInput in;
  in.rows = rows;
  in.showSuppliers = stockPerm(c, "view_suppliers");
  in.canViewCost = mayViewCost;
  in.currency = currency;
  // Converted to local time before the date is cut off: 22:30 UTC on the 4th is already the 5th at
  // UTC+5:30.
  in.today = Clock::current().now().toLocalTime().date();
  in.language = c.read(languageProvider).value();
  // Settled before the photos, because whether the paper shows them depends on the chrome as well
  // as on the input.
  const pdf::ChromeInputs chrome = filled ? *filled : walletChromeInputs(c);
  // The photos the device holds: this copy is made at once, without the network.
  if (buyListShowsPhotos(chrome, in)) in.thumbnails = localBuyListPhotos(c.read(uploadServiceProvider), rows);
  const QByteArray bytes = pdf::buildBuyListPdfBytes(chrome, in);
  if (bytes.isEmpty()) return std::nullopt;
  return ReadyStockDoc{bytes, pdf::buyListFileName(std::nullopt)};
}
}  // namespace

QList<ReorderRow> readyBuyListRows(ProviderContainer& c, const QString& biz) {
  // The products hidden from the list for a while stay off its paper too.
  const std::optional<QString> hides = c.read(userPrefsProvider).get(buyHiddenPrefKey(biz));
  // The current time goes in with the stored text because a hide lasts only for a while; a
  // preference never set arrives as nullopt.
  const QStringList hidden = hiddenIdsOf(buyHidesFromText(hides, Clock::current().now().toMSecsSinceEpoch()));
  return maskReorderCosts(
      ProductCostQueries::reorderRowsOn(c.read(dbProvider).connection(), reorderQueryFor(biz, BuyListFilter{}, QString(), hidden)),
      stockPerm(c, "view_cost"));
}

std::optional<ReadyStockDoc> buildReadyStockDoc(ProviderContainer& c, const db::ActionApproval& request,
                                                const std::optional<pdf::ChromeInputs>& chrome) {
  const QString kind = request.targetTable();
  // Past this check the kind is one of two, which lets the last line treat "not the stock report"
  // as the buy list. A third kind needs a branch there too.
  if (kind != kStockReportKind && kind != kBuyListKind) return std::nullopt;
  const auto active = c.read(activeBusinessIdProvider).value();
  // The papers read the active business's settings and rights: another business's request waits.
  if (!active || *active != request.businessId()) return std::nullopt;
  const QString currency = walletCurrencyOf(c.read(dbProvider), active);
  return kind == kStockReportKind ? readyStockReport(c, *active, currency, chrome) : readyBuyList(c, *active, currency, chrome);
}

// Pointer and request are taken by value so that they live in the coroutine's frame across the
// wait; the container can go away meanwhile, hence the second null check.
QCoro::Task<std::optional<ReadyStockDoc>> buildCompletedReadyStockDoc(QPointer<ProviderContainer> c, db::ActionApproval request) {
  if (!c) co_return std::nullopt;
  auto completing = pdf::completeChrome(walletChromeInputs(*c));
  const pdf::ChromeInputs chrome = co_await completing;
  if (!c) co_return std::nullopt;
  co_return buildReadyStockDoc(*c, request, chrome);
}

QCoro::Task<bool> makeReadyStockDoc(QWidget* context, ProviderContainer& containerRef, db::ActionApproval request) {
  QPointer<QWidget> screen(context);
  QPointer<ProviderContainer> c(&containerRef);
  auto building = buildCompletedReadyStockDoc(c, request);
  const std::optional<ReadyStockDoc> doc = co_await building;
  // Either the screen or the container may have been destroyed while the document was built, and
  // the raw arguments must not be touched after that wait.
  if (!doc || !screen || !c) co_return false;
  auto presenting = pdf::presentPdf(walletPresentContext(screen), doc->bytes, doc->fileName);
  co_await presenting;
  co_return true;
}

void bindStockReadyDocMakers(ProviderContainer& container) {
  ReadyDocMakers& makers = container.read(readyDocMakersProvider);
  // An absent kind reads as an empty maker, so a repeated call changes nothing.
  for (const QString& kind : {kStockReportKind, kBuyListKind})
    if (!makers.byKind.value(kind))
      makers.byKind.insert(kind, [](QWidget* context, ProviderContainer& c, db::ActionApproval request) {
        return makeReadyStockDoc(context, c, std::move(request));
      });
}

}  // namespace qirvane
