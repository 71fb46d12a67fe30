#pragma once
// The khata documents: the statement of one khata and of all of a party's khatas, the
// one-entry receipt or invoice, the khata-closed receipt, the detailed sale invoice and
// the installment schedule table they share.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_records.h"

namespace qirvane::pdf {

// What every khata document reads besides its records.
struct DocEnv {
  ChromeInputs chrome;
  QString currency = QStringLiteral("PKR");
  QDateTime now;  // invalid = the clock's now
  AppLanguage language = AppLanguage::en;
  QString appMode = QStringLiteral("shopkeeper");
  bool khataClosedStampPerm = true;
  QDateTime nowOr() const;
};

struct StatementOptions {
  std::optional<PdfDocConfig> configOverride;
  bool customerView = false;
  bool noSignature = false;
};

struct StatementRow {
  qint64 amount = 0;
  DocEntry entry;
};

struct Fold {
  qint64 given = 0;
  qint64 received = 0;
  qint64 settled = 0;
  QList<StatementRow> rows;
  qint64 balance() const { return given - received - settled; }
};

Fold foldEntries(const QList<DocEntry>& entries, const std::optional<QString>& principalId, qint64 markup);
QHash<QString, QDateTime> installmentPayDates(const QList<DocEntry>& entries, qint64 downPayment, QList<DocInstallment> installments);

// Money with the currency symbol and an ASCII minus.
QString docMoney(qint64 paisa, const QString& currency);

BlockPtr buildInstallmentScheduleTable(QColor accent, const PdfDocConfig& config, const QString& currency,
                                       const QList<DocInstallment>& installments, const QHash<QString, QDateTime>& payDates,
                                       double width, const QDateTime& now);

QByteArray buildStatementPdfBytes(const DocEnv& env, const KhataDocData& data, const DocParty& party, const StatementOptions& o = {});
QString statementFileName(const QString& partyName);

// None when the party has no open khata with entries.
std::optional<QByteArray> buildPartyStatementPdfBytes(const DocEnv& env, QList<KhataDocData> khatas, const DocParty& party,
                                                      const StatementOptions& o = {});
QString partyStatementFileName(const QString& partyName);

struct EntryInvoiceOptions {
  std::optional<PdfDocConfig> configOverride;
  bool noSignature = false;
};
QByteArray buildEntryInvoicePdfBytes(const DocEnv& env, qint64 balance, const DocEntry& entry, const KhataDocData& khata,
                                     const DocParty& party, const EntryInvoiceOptions& o = {});
QString entryInvoiceFileName(const DocEntry& entry, const QString& partyName);

QByteArray buildKhataCloseReceiptPdfBytes(const DocEnv& env, const KhataDocData& khata, const DocParty& party);
QString closeReceiptFileName(const QString& khataLabel);

struct InvoiceItemLine {
  qint64 amountPaisa = 0;
  QString name;
  double qty = 0;
};
QList<InvoiceItemLine> invoiceItemLines(const QList<DocItemSource>& sources, qint64 billed);

QByteArray buildSaleInvoicePdfBytes(const DocEnv& env, const KhataDocData& data, const DocParty& party,
                                    std::optional<PdfDocConfig> configOverride = std::nullopt);
QString saleInvoiceFileName(const QString& partyName);

// Content bottom of page 1 in points from a 96 dpi raster: 0 for a blank page, none when
// the page cannot be rendered.
std::optional<double> pdfMeasureContentBottomPt(const QByteArray& pdf, double maxPt = 1700);

// Roll receipts: the page is as tall as its content (plus the bottom margin and 2 points).
QByteArray renderRollPage(const PageFormat& roll, const QList<BlockPtr>& body);

// The rows of the roll receipts: a grey label with its value at the right (bold rows
// larger), and the grey rule between groups of rows (1 pt in an 8 pt band).
BlockPtr receiptLine(const QString& label, const QString& value, bool bold = false, std::optional<QColor> color = std::nullopt);
BlockPtr receiptRule();

}  // namespace qirvane::pdf
