#pragma once
// The Day Book as a document: a band of the day's figures, the accounts table, the
// day's money lines set out as received against spent, and short notes on transfers
// and credit that moved no cash. The viewer's journal gates decide what appears, so
// the document never shows more than the screen. The tables are computed apart from
// drawing, so their cells are tested without reading a PDF.
#include <QByteArray>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/repos/roznamcha_repo.h"
#include "features/common/money/journal_access.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

// Everything the document shows, read beforehand for one viewer.
struct RoznamchaPdfInput {
  QString businessId;
  QString currency = QStringLiteral("PKR");
  QDate date;
  RoznamchaDay day;
  RoznamchaNonCash nonCash;
  QList<db::WalletTransaction> legs;  // oldest first
  RozGates gates;
  RozEdgeGate edge = [](const std::optional<db::Wallet>&, const QString&) { return true; };
  std::optional<QSet<QString>> personalIds;  // read only for viewers without the personal-expenses right
  std::optional<QString> assignedUser;       // a member limited to assigned customers
  std::optional<QSet<QString>> assignedEntryIds;
};

// One printed line, made from one leg.
struct RozPdfLine {
  QString account, amount, detail, time;
  qint64 paisa = 0;
};
struct RozPdfLines {
  QList<RozPdfLine> received, spent;
  qint64 movePaisa = 0;
  int moveCount = 0;
};
// The English label of a leg's source in the document.
QString rozSourceLabelEn(const QString& source);
RozPdfLines rozPdfLines(const RoznamchaPdfInput& in, const Strings& s);

struct RozPdfTable {
  QStringList headers;
  QSet<int> rightAligned;
  QList<QStringList> rows;
  QList<double> widths;  // flexible parts; a negative value is a fixed width in points
  int boldRow = -1;
};
RozPdfTable rozPdfLineTable(const RozPdfLines& lines, const pdf::PdfDocConfig& c, bool amounts, const QString& currency);
// None when the viewer may not see accounts, the day has none, or both edge columns are off.
std::optional<RozPdfTable> rozPdfAccountsTable(const RoznamchaPdfInput& in, const pdf::PdfDocConfig& c,
                                               const Strings& s);

struct RozBandFigure {
  QString label;
  qint64 paisa = 0;
  QColor color;
};
QList<RozBandFigure> rozPdfBand(const RoznamchaPdfInput& in, const Strings& s);
// "Credit given today: ..." and the payments with no account, joined; empty when none applies.
QString rozPdfNonCashNote(const RoznamchaPdfInput& in, const pdf::PdfDocConfig& c);

QByteArray buildRoznamchaPdfBytes(const pdf::ChromeInputs& chrome, const RoznamchaPdfInput& in,
                                  std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// Reads the day for the viewer of this boot.
RoznamchaPdfInput roznamchaPdfInputFor(ProviderContainer& container, const QString& businessId,
                                       const QString& currency, const QDate& day);
// Builds the day's document under a progress dialog and presents it while the screen
// is still shown. Failures show as an error snack.
QCoro::Task<> shareRoznamchaPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString businessId,
                                QString currency, QDate day, bool asPng = false);

}  // namespace qirvane
