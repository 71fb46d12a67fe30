/*
 * Runs the board's two scanning flows as coroutines over the shared scanner, resolver and
 * not-found sheet. Finding scans once, resolves the code and pushes a product route; filling gives
 * the scanner a handler that answers code after code while it stays open. Widgets and the
 * container are held in QPointer because they may be destroyed during a co_await, so they are
 * tested again before they are used.
 */
#include "features/products/product_board_scan.h"

#include <QUrl>
#include <QWidget>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/control_support.h"
#include "features/products/scan_not_found.h"
#include "features/products/scan_page.h"

namespace qirvane {

namespace {
// Encoding keeps an id from changing the shape of the route: "a/b" becomes "a%2Fb" and stays one
// path segment.
QString routeId(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

void pushIfShown(const QPointer<QWidget>& board, const QString& route) {
  if (board && !route.isEmpty()) AppRouter::instance().pushLocation(route);
}

// The scanner page still open (a stand-in widget counts while it exists).
bool scannerShown(const QPointer<QWidget>& scanner) {
  if (!scanner) return false;
  const auto* page = qobject_cast<const BarcodeScannerScreen*>(scanner.data());
  return !page || !page->closed();
}
}  // namespace

QString scannedProductRoute(const ScanHit& hit) {
  if (hit.kind == ScanHitKind::none || !hit.product) return {};
  QString route = QStringLiteral("/product/") + routeId(hit.product->id());
  if ((hit.kind == ScanHitKind::unit || hit.kind == ScanHitKind::variant) && hit.variant)
    route += QStringLiteral("?variant=") + routeId(hit.variant->id());
  return route;
}

QCoro::Task<> boardScanFind(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId) {
  if (!board) co_return;
  auto scanning = scanBarcode(board);
  const std::optional<QString> code = co_await scanning;
  if (!code || !board || !container) co_return;
  auto opening = boardOpenScanned(board, container, businessId, *code);
  co_await opening;
}

QCoro::Task<> boardOpenScanned(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId,
                               QString code) {
  if (!board || !container) co_return;
  const ScanHit hit = ScanResolver(container->read(dbProvider)).resolveScan(businessId, code);
  if (!board) co_return;
  if (hit.kind != ScanHitKind::none) {
    pushIfShown(board, scannedProductRoute(hit));
    co_return;
  }
  auto asking = showScanNotFound(board, businessId, hit.code);
  const std::optional<db::Product> made = co_await asking;
  if (made) pushIfShown(board, QStringLiteral("/product/") + routeId(made->id()));
}

// A product made on the sheet answers true, its name and 1; every other way out answers false and
// 0, with a text only where there is something to tell.
QCoro::Task<ScanAck> boardFillAnswer(QPointer<QWidget> scanner, QPointer<ProviderContainer> container, QString businessId,
                                     QString code) {
  if (!container) co_return ScanAck{false, std::nullopt, 0};
  const ScanHit hit = ScanResolver(container->read(dbProvider)).resolveScan(businessId, code);
  // A known code is answered before the scanner is looked at, since only the sheet further down
  // needs a live widget to open over.
  if (hit.kind != ScanHitKind::none)
    co_return ScanAck{false, keyedText(currentStrings(), "scanAlreadyInShop", "Already in the shop"), 0};
  if (!scannerShown(scanner)) co_return ScanAck{false, std::nullopt, 0};
  auto asking = showScanNotFound(scanner, businessId, hit.code);
  const std::optional<db::Product> made = co_await asking;
  if (made) co_return ScanAck{true, made->name(), 1};
  co_return ScanAck{false, keyedText(currentStrings(), "scanNotFound", "Not in your shop"), 0};
}

QCoro::Task<> boardScanFill(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId) {
  if (!board) co_return;
  // The handler holds its own copies of the guarded container and the business id, so every code
  // of the run is resolved in the business the run began with.
  ScanHandler onCode = [container, businessId](QWidget* scanner, QString code) {
    return boardFillAnswer(QPointer<QWidget>(scanner), container, businessId, std::move(code));
  };
  auto scanning = scanContinuous(board, ScanFeed::capture, std::move(onCode));
  co_await scanning;
}

}  // namespace qirvane
