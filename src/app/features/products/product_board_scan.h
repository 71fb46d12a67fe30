#pragma once
// The products board's scanning: scan to find (one code opens the product it names, or
// offers to make one) and scan to fill (a continuous run that makes a product for every
// code the shop does not know yet).
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/stock/scan_feedback.h"
#include "core/stock/scan_resolver.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

// The product detail route a resolved code opens ("/product/<id>", with "?variant=<id>"
// for a variant or a variant's unit); empty for a code that names nothing.
QString scannedProductRoute(const ScanHit& hit);

// Scans one code and opens what it names; nothing when the scan is backed out or the
// board is gone meanwhile.
QCoro::Task<> boardScanFind(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId);
// Resolves a code and opens its product, or offers the not-found sheet and opens the
// product made there.
QCoro::Task<> boardOpenScanned(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId,
                               QString code);

// One code of scan to fill: a code already in the shop is a miss saying so; an unknown
// one offers the not-found sheet over the scanner, a product made there a hit of one.
QCoro::Task<ScanAck> boardFillAnswer(QPointer<QWidget> scanner, QPointer<ProviderContainer> container, QString businessId,
                                     QString code);
// The continuous run; the board does nothing more when it closes.
QCoro::Task<> boardScanFill(QPointer<QWidget> board, QPointer<ProviderContainer> container, QString businessId);

}  // namespace qirvane
