#pragma once
// One loan person's statement: the lines in date order with a running balance that
// carries the lines before the period in, the late lines marked, a total row, the
// summary cards and the information card; shared as PDF or page images.
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

namespace qirvane {

class ProviderContainer;

struct LoanStatementTable {
  QStringList headers;
  QSet<int> rightAligned;
  QList<QStringList> rows;
  std::optional<int> totalRow;
  qint64 totalGiven = 0, totalReceived = 0;
  qint64 finalBalance = 0;  // every line, inside the period or not
  int entries = 0;
  int late = 0;  // of all lines
  QString period;
};

// "Settled", or the size, a space and "to get" / "to give".
QString loanStatementBalanceText(qint64 balance, const QString& currency);
LoanStatementTable loanStatementTable(const QList<db::LoanTxn>& lines, const QString& currency,
                                      const std::optional<QDate>& from, const std::optional<QDate>& to,
                                      const QDateTime& now, const pdf::PdfDocConfig& config);

QByteArray buildLoanStatementPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                      const QList<db::LoanTxn>& lines, const db::LoanPerson& person,
                                      const std::optional<QDate>& from, const std::optional<QDate>& to,
                                      std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// Asks the document gate, builds behind the progress dialog and presents
// "qirvane-loan-statement.pdf"; a failure is shown in an error snack bar.
QCoro::Task<> shareLoanStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::LoanPerson person,
                                 QList<db::LoanTxn> lines, std::optional<QDate> from, std::optional<QDate> to,
                                 bool asImages);

}  // namespace qirvane
