/*
 * Makes the stock report PDF of a business and presents it to the user. Both ways of building
 * share one snapshot reader: one works on the calling thread, the other reads through the
 * database's background job and draws on a pool thread. Rows are chosen and ordered by the product
 * board's query and take their figures from the report's own loader, joined by product id. The
 * sharing flow asks for approval, gathers currency, rights and chrome into one request, builds
 * under a progress display, presents the paper and then writes a history line.
 */
#include "features/common/documents/stock_report_doc.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <QWidget>

#include "core/prefs/account_notifiers.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/transaction.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_share.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/stock/product_board_query.h"
#include "core/sync/request_sync.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/prefs/user_prefs.h"
#include "core/pdf/pdf_images.h"

namespace qirvane {

namespace {
constexpr int kPaperLimit = 100000;

// A missing business, a null currency and an empty one all end as "PKR": COALESCE turns null into
// empty text, and `value(0)` on an empty list is empty too.
QString businessCurrency(AppDb& db, const QString& businessId) {
  const QStringList cur = query::queryMapped<QString>(db.connection(), QStringLiteral("SELECT COALESCE(currency, '') FROM businesses WHERE id = ?"),
                                                      [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  return cur.value(0).isEmpty() ? QStringLiteral("PKR") : cur.value(0);
}

// The folder's name; none when no folder is set or the folder is gone (the report then prints "?").
std::optional<QString> folderNameOf(sqlite::Connection& c, const std::optional<QString>& folderId) {
  if (!folderId) return std::nullopt;
  const QStringList names = query::queryMapped<QString>(
      c, QStringLiteral("SELECT name FROM product_folders WHERE id = ? AND deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, *folderId);
  if (names.isEmpty()) return std::nullopt;
  return names.first();
}
}  // namespace

QList<pdf::StockReportRow> stockReportRowsFor(sqlite::Connection& c, const QString& businessId, const ProductFilter& filter,
                                              const QStringList& folderIds, const QSet<QString>& pendingIds,
                                              const QStringList& topIds, bool withCosts, bool canViewCost, const QDateTime& now) {
  // The sort is clamped by the cost right before the query runs, because an order by cost tells
  // something about costs even when none are printed.
  const ProductFilter f = filter.copyWith({.sort = clampCostSort(filter.sort, canViewCost)});
  const ProductIdArms arms = productIdArms(f, pendingIds, topIds);
  const ProductBoardQuery key = ProductBoardQuery::make(businessId, f, folderIds, arms.idsIn, arms.idsOut, false);
  QList<db::Product> chosen = Phase5Queries::productBoardOn(c, businessId, kPaperLimit, key.boardFilter(), f.sort, now);
  // For a top list the order comes from the rank in `topIds`, so it is applied after the query and
  // replaces the query's order.
  if (f.needsTopIds()) chosen = productsByRank(chosen, topIds, [](const db::Product& p) { return p.id(); });
  QHash<QString, pdf::StockReportRow> byId;
  // Loaded without the filter and indexed by id; the filter has already acted on `chosen`.
  for (const auto& row : pdf::loadStockReportRows(c, businessId, withCosts, folderIds)) byId.insert(row.product.id, row);
  QList<pdf::StockReportRow> out;
  out.reserve(chosen.size());
  for (const auto& p : chosen)
    if (const auto it = byId.constFind(p.id()); it != byId.constEnd()) out << *it;
  return out;
}

namespace {
// What the paper prints, read in one snapshot of the connection.
pdf::StockReportInput readStockReportInput(sqlite::Connection& c, const StockReportAsk& ask, const QDateTime& now) {
  // Pending ids, top ids, rows and the folder name must agree with each other, so all of them are
  // read inside the same snapshot. A read moved out of it could see a later state.
  return readInOneSnapshot(c, [&] {
    QSet<QString> pending;
    QStringList top;
    // These two reads run only when the filter needs them; otherwise the empty collections are
    // passed on.
    if (ask.filter.needsPendingIds()) pending = Phase5Queries::pendingStockProductIdsOn(c, ask.businessId);
    if (ask.filter.needsTopIds()) top = Phase5Queries::topSoldProductIdsOn(c, ask.businessId, now);
    pdf::StockReportInput in;
    // Costs are loaded when either right is held. The two rights are also handed on separately
    // below, so the document can still tell them apart.
    in.rows = stockReportRowsFor(c, ask.businessId, ask.filter, ask.folderIds, pending, top, ask.canViewBuyRate || ask.canViewCost,
                                 ask.canViewCost, now);
    in.filter = ask.filter;
    in.filterFolderName = folderNameOf(c, ask.filter.folderId);
    in.canViewBuyRate = ask.canViewBuyRate;
    in.canViewCost = ask.canViewCost;
    in.currency = ask.currency;
    in.today = now.date();
    return in;
  });
}
}  // namespace

// Reads and draws before returning, so the calling thread is held for the whole build.
// `drawStockReportDoc` is the variant that does not.
pdf::StockReportPdf buildStockReportDoc(ProviderContainer& container, const StockReportAsk& ask) {
  const pdf::StockReportInput in = readStockReportInput(container.read(dbProvider).connection(), ask, qirvane::now());
  return pdf::buildStockReportPdfBytes(ask.chrome ? *ask.chrome : walletChromeInputs(container), in);
}

QCoro::Task<pdf::StockReportPdf> drawStockReportDoc(ProviderContainer& container, StockReportAsk ask) {
  AppDb& db = container.read(dbProvider);
  // Chrome and time are taken here, before the first wait. The background steps work on copies and
  // never touch the container.
  const pdf::ChromeInputs chrome = ask.chrome ? *ask.chrome : walletChromeInputs(container);
  const QDateTime now = qirvane::now();
  // Filled by the read job and then used by the drawing on another thread; shared ownership keeps
  // it alive for both.
  auto in = std::make_shared<pdf::StockReportInput>();
  auto reading = db.runBackgroundRead([in, ask, now](sqlite::Connection& c, const LongJobControl&) { *in = readStockReportInput(c, ask, now); });
  // Drawing may start only after this wait, since both steps use the same input object without a
  // lock.
  co_await reading;
  QFuture<pdf::StockReportPdf> drawing = QtConcurrent::run([chrome, in] { return pdf::buildStockReportPdfBytes(chrome, *in); });
  co_return co_await drawing;
}

namespace {
QCoro::Task<pdf::StockReportPdf> buildTask(QPointer<ProviderContainer> container, StockReportAsk ask) {
  // There is no paper to return without a container, so this ends the build with an exception.
  if (!container) throw std::runtime_error("the account closed");
  auto drawing = drawStockReportDoc(*container, std::move(ask));
  co_return co_await drawing;
}

pdf::PresentContext presentContextFor(QWidget* screen) { return walletPresentContext(screen); }
}  // namespace

QCoro::Task<> shareStockReportDoc(QWidget* context, ProviderContainer& containerRef, bool asPng, ProductFilter filter,
                                  QStringList folderIds) {
  QPointer<QWidget> screen(context);
  QPointer<ProviderContainer> container(&containerRef);
  if (!screen) co_return;
  const auto biz = containerRef.read(activeBusinessIdProvider).value();
  if (!biz || biz->isEmpty()) co_return;
  auto gate = docGenApprovalOk(context, containerRef, QStringLiteral("stock_report"), QStringLiteral("Stock Report"), *biz);
  const bool ok = co_await gate;
  // The approval may take a while, so the screen and the container are checked again before either
  // is used.
  if (!ok || !screen || !container) co_return;
  try {
    StockReportAsk ask;
    ask.businessId = *biz;
    ask.currency = businessCurrency(container->read(dbProvider), *biz);
    ask.canViewBuyRate = container->read(hasPermProvider(QStringLiteral("view_buy_rate")));
    ask.canViewCost = container->read(hasPermProvider(QStringLiteral("view_cost")));
    ask.filter = filter;
    ask.folderIds = folderIds;
    // The chrome is completed before the build and stored in the request, so `drawStockReportDoc`
    // uses it instead of collecting its own.
    auto completing = pdf::completeChrome(walletChromeInputs(*container));
    ask.chrome = co_await completing;
    if (!screen || !container) co_return;
    // Holds its own copy of the request and a guarded pointer, so the build does not lean on
    // references to this function's locals.
    std::function<QCoro::Task<pdf::StockReportPdf>()> build = [container, ask] { return buildTask(container, ask); };
    auto building = runWithProgress<pdf::StockReportPdf>(screen, build, QStringLiteral("Stock Report"));
    const pdf::StockReportPdf paper = co_await building;
    if (!screen || !container) co_return;
    auto presenting = pdf::presentPdf(presentContextFor(screen), paper.bytes, paper.fileName, asPng);
    co_await presenting;
    // From here only the container is needed: the history line is written even if the screen
    // closed during presenting.
    if (!container) co_return;
    AppDb& db = container->read(dbProvider);
    const QString actor = currentActorId().isEmpty() ? QStringLiteral("offline") : currentActorId();
    Payload after;
    // Records which of the two rights were in force for this paper.
    after.set("stock_report", true).set("with_cost", ask.canViewCost).set("with_rate", ask.canViewBuyRate);
    writeHistoryLineAfterDocument(db, {QStringLiteral("create"), actor, *biz, *biz, QStringLiteral("report"), std::nullopt, after},
                                  QStringLiteral("stock report"));
    requestSync(*container, screen);
  } catch (const std::exception& e) {
    // The exception's text goes to the log only; the user sees a general message, and only if the
    // screen is still there.
    logLine("[products] ", QStringLiteral("stock report failed: %1").arg(QString::fromUtf8(e.what())));
    if (screen)
      showSnack(screen, keyedText(currentStrings(), "stockReportFailed", "Could not make the stock paper. Please try again."),
                SnackOptions{.error = true});
  }
}

}  // namespace qirvane
