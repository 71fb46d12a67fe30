#pragma once
// One supplier's statement: the balance at the start of the period, the bills, returns,
// payments, refunds, bonuses and corrections of the period with a running balance, the
// closing balance and the totals; laid out as the "statement_supplier" document.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/supplier_queries.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "db/tables/parties.h"

class QWidget;

namespace qirvane {

class AppDb;
class ProviderContainer;

struct SupplierStatementRow {
  QDateTime date;
  qint64 deltaPaisa = 0;  // change of what is owed to the supplier
  QString details;
  QString id;
  qint64 paidPaisa = 0;       // negative: money that came back
  qint64 purchasedPaisa = 0;  // negative: a return
};

struct SupplierStatementData {
  qint64 closingPaisa = 0;
  std::optional<QDateTime> openingAsOf;
  qint64 openingPaisa = 0;
  QList<SupplierStatementRow> rows;
  SupplierTotals totals;
};

// The parts with blanks trimmed and empty ones dropped, joined by " - ", then " - " and
// the kind word; the kind word alone when no part is left.
QString supplierStatementDetails(const QList<std::optional<QString>>& parts, const QString& kind);

// Bounds are inclusive; a row before `from` folds into the opening, one after `to` is left out.
SupplierStatementData buildSupplierStatementData(AppDb& db, const QString& businessId, const QString& partyId,
                                                 const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

struct SupplierStatementTable {
  QStringList headers;
  QSet<int> rightAligned;
  QList<QStringList> rows;
  QString period;
};
SupplierStatementTable supplierStatementTable(const SupplierStatementData& data, const QString& currency,
                                              const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                                              const pdf::PdfDocConfig& config, const QDateTime& now);

QByteArray buildSupplierStatementPdfBytes(AppDb& db, const pdf::ChromeInputs& chrome, const QString& currency, const db::Party& party,
                                          const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                                          std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// "qirvane-" + the name with every run of other than A-Z, a-z, 0-9 made one "-", lower-
// cased ("supplier" when nothing but dashes is left) + "-supplier-statement.pdf".
QString supplierStatementFileName(const QString& name);

// Builds the statement and presents it under its file name, as PDF or page images.
QCoro::Task<> shareSupplierStatementPdf(QPointer<ProviderContainer> container, QPointer<QWidget> context, QString currency, db::Party party,
                                        bool asPng, std::optional<QDateTime> from, std::optional<QDateTime> to);

}  // namespace qirvane
