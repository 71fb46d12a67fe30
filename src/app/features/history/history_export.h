#pragma once
// The two history PDFs: the business history with its money summary and one khata's
// history. Each passes the document gate, then gathers its rows and draws the table
// off the UI thread behind the progress dialog, and hands the document to the save or
// print dialog (the share sheet once the screen has gone).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/db/queries/social_queries.h"
#include "core/l10n/strings.h"
#include "core/logs/day_close.h"
#include "core/pdf/pdf_exports.h"
#include "db/tables/edit_logs.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

class ProviderContainer;

// The most rows one export reads, the newest first.
inline constexpr int kHistoryExportLimit = 5000;

// 05/03/2025 07:04 PM in local time; lineBreak puts the time on a line of its own.
QString historyExportStamp(const QDateTime& at, bool lineBreak = false);

// What the business history export needs besides the rows; read on the UI thread.
struct HistoryExportInput {
  QString businessId;
  EditLogFeedArgs feed;  // the list's own query, with the export's row limit
  bool mayViewExpenses = false;
  std::optional<QSet<QString>> hiddenExpenseIds;
  bool mayViewTotals = false;
  std::optional<QString> me;
  QHash<QString, QString> names;  // member user id -> display name
  QString currency = QStringLiteral("PKR");
  DayCloseTotals totals;  // entry logs of the window, the employee and the customer
  // What those totals count (read with the rows): only the window, the employee and the
  // customer apply to them, not the action nor "what changed".
  std::optional<QString> totalsActor;
  std::optional<QStringList> totalsEntryIds;
  std::optional<QDateTime> totalsFrom, totalsTo;
};

// The business history's table from rows already filtered for this viewer. Khatas,
// entries and customers are read by id from `c` (trashed ones too), each at most once.
pdf::TableReport historyExportTable(sqlite::Connection& c, const QList<db::EditLog>& visible, const HistoryExportInput& in,
                                    const Strings& s);
// Reads the feed and the totals on `c` and lays out the table; none when no row is visible.
std::optional<pdf::TableReport> readHistoryExport(sqlite::Connection& c, const HistoryExportInput& in, const Strings& s);

// The progress dialog's three step texts in the language of `s`.
QStringList historyExportSteps(const Strings& s);

// What the khata history export needs besides the rows.
struct KhataHistoryExportInput {
  std::optional<QString> me;
  QHash<QString, QString> names;
  QString currency = QStringLiteral("PKR");
  QString customerName;
  std::optional<qint64> khataNo;  // none when the khata is missing
  std::optional<QDate> from, to;  // the filter's days
};
pdf::TableReport khataHistoryExportTable(const QList<db::EditLog>& rows, const KhataHistoryExportInput& in, const Strings& s);

// The business history's PDF bytes as the export makes them (rows read and the table
// drawn off the UI thread); none when no row is visible.
QCoro::Task<std::optional<QByteArray>> buildHistoryPdf(QPointer<ProviderContainer> container, HistoryExportInput in, Strings s);

// The export runs. Each stops quietly when the gate refuses; an empty history says
// "No activity in this period" and makes no PDF.
QCoro::Task<> exportHistoryPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, HistoryExportInput in);
QCoro::Task<> exportKhataHistoryPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString businessId,
                                    QString khataId, std::optional<QString> action, std::optional<QDateTime> fromBound,
                                    std::optional<QDateTime> toBound, KhataHistoryExportInput in);

}  // namespace qirvane
