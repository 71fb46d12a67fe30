#pragma once
// The loans board's list as a one-table document: every shown person with phone and
// balance (or the money written off in the dead view) and the total rows, in the
// khata-list document's chrome, sent as PDF or page images.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_khata_board.h"
#include "features/common/money/loan_reads.h"

namespace qirvane {

class ProviderContainer;

inline const QString kLoanExportFileName = QStringLiteral("qirvane-loans.pdf");

// The table of the shown people in their shown order (pure).
pdf::KhataBoardTable loanBoardExportTable(const QList<LoanBoardRow>& rows, const QString& currency, bool deadView);
pdf::KhataBoardTable loanBoardExportTable(const QList<db::LoanPerson>& people, const LoanTxnMap& lines,
                                          const QString& currency, bool deadView);

// The one-row sheet ("Export this list") with its PDF and image buttons.
QCoro::Task<> showLoanExportSheet(QWidget* screen, ProviderContainer& container, QList<LoanBoardRow> rows,
                                  QString currency, bool deadView);
// Asks the document gate, builds behind the progress dialog and presents.
QCoro::Task<> runLoanExport(QPointer<QWidget> screen, QPointer<ProviderContainer> container, bool asImages,
                            QList<LoanBoardRow> rows, QString currency, bool deadView);

}  // namespace qirvane
