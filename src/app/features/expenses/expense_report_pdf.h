#pragma once
// The printable expense report: heading total, info line, spending per category as
// bars and a table of every matching expense. Read and drawn off the UI thread.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/repos/expense_filter.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

class ProviderContainer;

struct ExpenseReportInput {
  QString businessId;
  QList<db::ExpenseCategory> categories;
  QString currency;
  ExpenseFilter filter;
  QSet<QString> hideIds;      // left out entirely
  QSet<QString> personalIds;  // the personal categories
  ExpenseSearchScope scope;
};

struct ExpenseReportData {
  ExpenseTotals totals;
  QHash<QString, qint64> groups;  // paid sum per category id ("" for none)
  QList<db::Expense> rows;        // oldest first, hidden categories dropped
};
// The three reads on the given connection (a background read's own).
ExpenseReportData readExpenseReportData(sqlite::Connection& connection, const ExpenseReportInput& in);

// The category texts the document prints, made on the UI thread from the current
// language: a category's label, its label under its parent ("Parent > Child"), and the
// label of the bar that sums the rest.
struct ExpenseReportLabels {
  QHash<QString, QString> label;
  QHash<QString, QString> path;
  QString rest;
};
ExpenseReportLabels expenseReportLabels(const Strings& strings, const QList<db::ExpenseCategory>& categories);

struct ExpenseReportTable {
  QStringList headers;
  QList<QStringList> rows;
};
// One row per expense and, under them, the counted total (not the sum of the rows:
// due and uncounted personal expenses are listed but not added).
ExpenseReportTable expenseReportTable(const ExpenseReportData& data, const ExpenseReportLabels& labels, const QString& currency,
                                      bool addedBy, const QHash<QString, QString>& names);
// Largest first; ten at most and one bar for the rest.
QList<std::pair<QString, qint64>> expenseReportBars(const QHash<QString, qint64>& groups, const ExpenseReportLabels& labels);

QByteArray renderExpenseReport(const pdf::PdfChrome& chrome, const ExpenseReportInput& in, const ExpenseReportData& data,
                               const ExpenseReportLabels& labels, const QHash<QString, QString>& names, const QDate& today);

struct ExpenseReportPdf {
  QByteArray bytes;
  QString fileName;
};
QCoro::Task<ExpenseReportPdf> buildExpenseReportPdfBytes(QPointer<ProviderContainer> container, ExpenseReportInput in,
                                                         std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// The expenses screen's download: the document gate, the build behind a progress
// dialog, the present step, an edit-log record and a sync run.
QCoro::Task<> shareExpenseReportDoc(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool asPng, ExpenseReportInput in);
// Build and present only (an approved request of the ready documents).
QCoro::Task<> shareExpenseReportPdf(QPointer<ProviderContainer> container, QPointer<QWidget> context, ExpenseReportInput in);

// Hands the ready-documents page its maker for "expense_report".
void bindExpenseReportMaker(ProviderContainer& container);

}  // namespace qirvane
