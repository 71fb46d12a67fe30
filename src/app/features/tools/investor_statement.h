#pragma once
// The investor statements: one investor's ledger as a table (the lines of the chosen
// days, a brought-forward row for the lines before them, the running investment and
// profit to pay, a totals row), the statement of one investor with his calculations,
// and the statement of all investors with a summary and, when asked, every ledger.
// Their own texts are English in every language; shared as PDF or page images.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/tools/investor_filters.h"
#include "core/tools/investor_math.h"

namespace qirvane {

class ProviderContainer;
class Strings;
class WalletRepo;

struct InvestorKhataTable {
  QStringList headers;
  QList<QStringList> rows;
  QSet<int> rightAligned;
  QSet<int> boldRows;
};

// The statement label of a stored kind ("Entry" for a text that is no kind).
QString investorKindLabelEn(const QString& kind);
// Oldest first; the filter's order is not used. `withoutBroughtForward` leaves the
// earlier lines out of the running figures as well.
InvestorKhataTable buildInvestorKhataTable(const QHash<QString, QString>& accountLines, const pdf::PdfDocConfig& config,
                                           const QString& currency, const InvestorTxnFilter& filter,
                                           const QList<db::InvestorTxn>& lines, bool withoutBroughtForward);
// The account line of every wallet the lines name (trashed wallets too; unknown ids left out).
QHash<QString, QString> investorAccountNames(WalletRepo& wallets, const QList<db::InvestorTxn>& lines);

// One saved profit split the investor had a share in.
struct InvestorCalcRecord {
  QDateTime calculatedAt;
  QString note;
  qint64 shareBp = 0;
  qint64 sharePaisa = 0;
};

// One investor of the statement of all investors.
struct InvestorSheetRow {
  db::Investor investor;
  QList<db::InvestorTxn> lines;
  InvestorTotals totals;
  qint64 capitalPaisa = 0;
  InvestorPeriod period;
};

// "Star Traders & Co" gives "star-traders-co"; nothing but hyphens gives "investor".
QString investorSafeName(const QString& name);
// "All time", or "dd/MM/yyyy - dd/MM/yyyy" ("Start" without a first day, today without a last).
QString investorPeriodText(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

QByteArray buildInvestorStatementPdfBytes(const pdf::ChromeInputs& chrome, const QList<InvestorCalcRecord>& calculations,
                                          const QString& currency, const InvestorTxnFilter& filter,
                                          const db::Investor& investor, const QList<db::InvestorTxn>& lines,
                                          qint64 totalCapital, const QHash<QString, QString>& accountLines = {},
                                          std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);
QByteArray buildAllInvestorsStatementPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                              const QList<InvestorSheetRow>& rows, const InvestorListFilter& filter = {},
                                              const QStringList& showing = {},
                                              const QHash<QString, QString>& accountLines = {},
                                              std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// The rows of the given investors (in their order) with the periods of the filter's dates.
QList<InvestorSheetRow> investorSheetRows(const QList<db::Investor>& investors, const InvestorLinesById& lines,
                                          const InvestorListFilter& filter);
// The same rows read from the business's lines on a read connection off the UI thread:
// the shown investors narrowed again by the filter and put in its order.
QCoro::Task<QList<InvestorSheetRow>> readInvestorSheetRows(QPointer<ProviderContainer> container, QString businessId,
                                                           QList<db::Investor> shown, InvestorListFilter filter);
// What the chosen list filter narrows, in the user's language: the kind of partner, the status.
QStringList investorShowingLabels(const Strings& s, const InvestorListFilter& filter);

// Asks for the statement's filter (a copy of `filter`), reads the investors' lines,
// builds behind the progress dialog and presents the document; a failure shows an
// error snack bar. Only the investors in `shown` are printed.
QCoro::Task<> shareAllInvestorsStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                         QList<db::Investor> shown, InvestorListFilter filter, bool asPng);
// The same for one investor: `lines` are all his live lines, `totalCapital` that of every
// investor; his calculations are read from his split history. Writes the statement's edit-log row.
QCoro::Task<> shareInvestorStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                     db::Investor investor, QList<db::InvestorTxn> lines, InvestorTxnFilter filter,
                                     qint64 totalCapital, bool asPng);

}  // namespace qirvane
