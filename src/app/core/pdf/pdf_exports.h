#pragma once
// Table exports: the one-table PDF of list screens and reports, workbooks (libxlsxwriter)
// and CSV text, with CSV cells that could start a formula neutralised; the three home
// report exports; the made-up sample data of the khata-list preview.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/pdf/pdf_chrome.h"

namespace qirvane {
class PluginRegistry;
}

namespace qirvane::pdf {

// ---- One-table PDF -----------------------------------------------------------------
struct TableReport {
  QStringList headings;
  QList<QStringList> rows;
  QSet<int> rightAligned;
  QString title;
  QString subtitle;
  bool landscape = false;
  double cellFont = 9;
  double headerFont = 10;
  QHash<int, double> maxCharsByColumn;
};
QByteArray buildTablePdfBytes(const ChromeInputs& chrome, const TableReport& t);

// ---- Cells of workbooks and CSV ----------------------------------------------------------
struct SheetCell {
  bool number = false;
  QString text;
  double value = 0;
  static SheetCell t(const QString& s) { return {false, s, 0}; }
  static SheetCell n(double v) { return {true, {}, v}; }
};

// Whether the text begins with = + - or @, after any tabs and line breaks (which some
// spreadsheet programs skip before they read a formula).
bool beginsWithFormulaSign(QStringView text);
// For CSV: a text that begins with a formula sign (a lone sign aside) gets a leading
// apostrophe, so that no spreadsheet program reads it as a formula. Numbers are never changed.
QString neutraliseCellText(const QString& text);

// The workbook bytes of one sheet; empty when the writer fails or refuses a cell. Text
// cells hold their texts as given (a string cell is never a formula), cut to the 32,767
// characters a cell can hold.
QByteArray encodeXlsx(const QList<SheetCell>& header, const QList<QList<SheetCell>>& rows, const QString& sheetName,
                      std::optional<double> headerFontSize = std::nullopt);
// RFC 4180 text: fields quoted when they hold a comma, quote or line break; CRLF rows.
QString csvText(const QList<QStringList>& rows);
// Tolerant: malformed quoting never fails, a leading byte-order mark is dropped, CR LF
// and CR end lines like LF, and every cell stays text.
QList<QStringList> parseCsv(const QString& text);

// Writes the workbook, stages it in the share folder and hands it to the share sheet.
// Fails with the AppError code "workbook_failed" when the workbook cannot be written.
QCoro::Task<> shareXlsx(QString fileBase, QList<SheetCell> header, QList<QList<SheetCell>> rows, QString sheetName,
                        std::optional<double> fontSize, PluginRegistry* registry = nullptr);
QCoro::Task<> shareDynamicXlsx(QList<SheetCell> header, QList<QList<SheetCell>> rows, QString sheetName, PluginRegistry* registry = nullptr);

// ---- Home report exports --------------------------------------------------------------------
struct CollectionDay {
  QDate day;
  qint64 givenPaisa = 0;
  qint64 receivedPaisa = 0;
};
struct DebtorRow {
  QString name;
  QString whatsapp;
  qint64 balancePaisa = 0;
};
struct CustomerRow {
  QString id;
  QString name;
  QString fatherName;
  QString whatsapp;
  QString email;
  QString cnic;
  QString address;
  QString profession;
  qint64 balancePaisa = 0;
};
struct SheetData {
  QString sheet;
  QList<SheetCell> header;
  QList<QList<SheetCell>> rows;
};
SheetData dailyCollectionSheet(const QList<CollectionDay>& days, const QString& currency);
SheetData topDebtorsSheet(const QList<DebtorRow>& parties, const QString& currency);
SheetData customersSheet(const QList<CustomerRow>& parties, const QString& currency, const QHash<QString, QStringList>& otherDetails,
                         const QHash<QString, QStringList>& phones);
TableReport dailyCollectionTable(const QList<CollectionDay>& days, const QString& currency, const QString& title, const QString& subtitle);
TableReport topDebtorsTable(const QList<DebtorRow>& parties, const QString& currency, const QString& title);
TableReport customersTable(const QList<CustomerRow>& parties, const QString& currency, const QHash<QString, QStringList>& otherDetails,
                           const QHash<QString, QStringList>& phones);

// ---- Khata-list preview samples ----------------------------------------------------------------
struct SampleExport {
  QList<QStringList> rows;
  QSet<int> boldRows;
  QMap<int, QString> banners;
  int khataCount = 37;
};
SampleExport sampleExportData(bool totalsRow);
std::optional<QString> previewExportSubtitle(const PdfDocConfig& config, int khataCount);
// Whole rupees grouped by thousands below a million, else millions with one decimal and "M".
QString sampleAmountShort(qint64 paisa);

}  // namespace qirvane::pdf
