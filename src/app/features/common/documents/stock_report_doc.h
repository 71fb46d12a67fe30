#pragma once
// The stock paper of the products board: the products the board's filter selects
// within a folder scope, built, shown and logged.
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_stock.h"
#include "core/stock/product_filter.h"

class QWidget;

namespace qirvane {

class AppDb;
class ProviderContainer;

namespace sqlite {
class Connection;
}

// The paper's rows: the products the board would list for the filter within the folder
// ids (none: the whole business), in the board's order (top sellers by rank), up to
// 100000; the sort is clamped for a user who may not see cost.
QList<pdf::StockReportRow> stockReportRowsFor(sqlite::Connection& c, const QString& businessId, const ProductFilter& filter,
                                              const QStringList& folderIds, const QSet<QString>& pendingIds,
                                              const QStringList& topIds, bool withCosts, bool canViewCost, const QDateTime& now);

struct StockReportAsk {
  QString businessId;
  bool canViewBuyRate = false;
  bool canViewCost = false;
  QString currency = QStringLiteral("PKR");
  ProductFilter filter;
  QStringList folderIds;
  // The page chrome filled in (logo, footer settings, signatures); the business's plain
  // inputs when none.
  std::optional<pdf::ChromeInputs> chrome;
};

// The paper's bytes and file name for the active business's stored settings.
pdf::StockReportPdf buildStockReportDoc(ProviderContainer& container, const StockReportAsk& ask);
// The same paper read on a read connection's thread and drawn on a worker, so the window
// goes on while a large stock is printed.
QCoro::Task<pdf::StockReportPdf> drawStockReportDoc(ProviderContainer& container, StockReportAsk ask);

// Gate ("stock_report"), build under a progress dialog, present as PDF or pictures, log
// and sync. Nothing without an active business or once the context is gone; a failure
// shows "Could not make the stock paper. Please try again.".
QCoro::Task<> shareStockReportDoc(QWidget* context, ProviderContainer& container, bool asPng, ProductFilter filter,
                                  QStringList folderIds);

}  // namespace qirvane
