#pragma once
// The documents hub without widgets: its tiles and who sees them, the period of the
// daily collection report, and the report rows the document kit takes.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/db/queries/social_queries.h"
#include "core/pdf/pdf_exports.h"

namespace qirvane {

// The period of the daily collection report: from (inclusive) to (exclusive), the
// report's subtitle, and the chosen format ("pdf" or "xlsx").
struct CollectionRange {
  QString format;
  QDateTime from;
  QString label;
  QDateTime to;
  friend bool operator==(const CollectionRange&, const CollectionRange&) = default;
};
// preset: "today", "yesterday", "last7" or "custom" (any other value counts as
// "last7"). A custom period without a start begins on 1 January 2020, without an end
// ends today; an end before the start gives the start day alone.
CollectionRange collectionRange(const QString& preset, const std::optional<QDate>& start,
                                const std::optional<QDate>& end, const QDateTime& now, const QString& format);
// The earliest day the period picker offers.
inline QDate collectionFirstDay() { return QDate(2020, 1, 1); }

enum class DocsHubFlow {
  saleInvoice, entryReceipt, khataStatement, customerStatement, khataList, historyPdf, customersReport,
  topDebtorsReport, dailyCollectionReport
};

struct DocsHubTile {
  DocsHubFlow flow;
  bool reports = false;  // the Reports section, else Documents
  QString icon;
  QString title;
  QString subtitle;
  QString perm;
  bool imageVariant = false;
};
// Every tile, in order; titles in the current language where the hub has them.
QList<DocsHubTile> docsHubTiles();
// The tiles the user may see.
QList<DocsHubTile> visibleDocsHubTiles(const std::function<bool(const QString& perm)>& hasPerm);
// "Customize documents" is offered unless an employee lacks "edit_business".
bool docsHubCustomizeShown(const std::optional<QString>& appMode, bool canEditBusiness);

// The report rows of the document kit.
QList<pdf::CollectionDay> collectionDaysForDoc(const QList<CollectionDay>& days);
QList<pdf::DebtorRow> debtorRows(const QList<db::Party>& parties);
QList<pdf::CustomerRow> customerRows(const QList<db::Party>& parties);

}  // namespace qirvane
