#pragma once
// The stock report and the buy list made for a staff member's approved document
// request on the ready-documents page: the whole stock report, and the buy list of
// every supplier, each built for the request's business with the viewer's rights.
#include <QByteArray>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include <QPointer>

#include "core/db/queries/product_queries.h"
#include "core/pdf/pdf_chrome.h"
#include "db/tables/action_approvals.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

struct ReadyStockDoc {
  QByteArray bytes;
  QString fileName;
};

// The buy list's rows for its paper: every supplier's, less the products hidden for a
// while, costs masked for a viewer who may not see them.
QList<ReorderRow> readyBuyListRows(ProviderContainer& container, const QString& businessId);

// The document of a "stock_report" or "buy_list" request; none for another kind, a
// request of a business that is not the active one, or nothing to print (no product,
// nothing to buy).
// chrome: the page chrome filled in; the business's plain inputs when none.
std::optional<ReadyStockDoc> buildReadyStockDoc(ProviderContainer& container, const db::ActionApproval& request,
                                                const std::optional<pdf::ChromeInputs>& chrome = std::nullopt);
// The same with the chrome filled in first (logo, footer settings, signatures), as every
// shared document gets it.
QCoro::Task<std::optional<ReadyStockDoc>> buildCompletedReadyStockDoc(QPointer<ProviderContainer> container,
                                                                      db::ActionApproval request);

// Builds the request's document and presents it; true when one was made.
QCoro::Task<bool> makeReadyStockDoc(QWidget* context, ProviderContainer& container, db::ActionApproval request);

// Puts the two makers on the ready-documents page's table (kinds already set stay).
void bindStockReadyDocMakers(ProviderContainer& container);

}  // namespace qirvane
