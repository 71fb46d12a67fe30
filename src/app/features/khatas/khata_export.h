#pragma once
// The khata-list export: the column catalogue (how each column is titled, sized and
// written in the PDF and the workbook, and which columns add up in totals rows),
// and the build that turns the board's matching khatas into PDF rows, workbook rows,
// totals rows and the summary line under the title.
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/redesign_home_queries.h"
#include "core/db/sqlite/sqlite.h"
#include "core/l10n/strings.h"
#include "core/db/queries/phase1_queries.h"
#include "core/pdf/pdf_exports.h"
#include "core/pdf/pdf_khata_board.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {

class AppDb;

struct KbColumnInputs {
  QDateTime now;
  std::optional<QString> currentUserId;
  QHash<QString, QString> employeeNames;                 // user id -> name
  std::optional<QHash<QString, qint64>> currentDue;      // khata id -> paisa
  QHash<QString, QString> guarantorNames, guarantorPhones;  // khata id -> text
  QHash<QString, QList<GuarantorLink>> guarantorLinks;      // khata id -> links
  QSet<QString> trashedPartyIds;
  pdf::ChromeInputs chrome;  // the business as the PDF's header shows it
};

// The 25 built-in columns in catalogue order, then the custom ones.
QList<KbExportColumn> kbColumns(const Strings& s, const KbColumnInputs& in, const QList<KbCustomCol>& custom = {});
inline const QStringList& kbDefaultExportCols() {
  static const QStringList cols{QStringLiteral("sr"),      QStringLiteral("khataNo"), QStringLiteral("customer"),
                                QStringLiteral("item"),    QStringLiteral("balance"), QStringLiteral("status"),
                                QStringLiteral("due")};
  return cols;
}
// The phone numbers of an item: the phone list split at "|", else the WhatsApp number.
QStringList kbPhonesOf(const KhataBoardItem& item);
// Khata-number order: prefix (upper-cased), number, suffix (upper-cased).
bool kbKhataNoLess(const db::Khata& a, const db::Khata& b);

struct KbExportOptions {
  QStringList cols = kbDefaultExportCols();
  QList<KbCustomCol> customCols;
  bool groupByCustomer = false;
  bool sortByKhataNo = false;
  bool showGuarantorKhatas = false;
  bool guaranteeTotals = true;  // a guarantee-total row under a guarantor's customers
  bool totalsRow = true;
  bool filterSummary = true;
  bool khataCount = true;
};

struct KbExportBuild {
  QList<KbExportColumn> cols;
  QList<QStringList> pdfRows;
  QList<QList<pdf::SheetCell>> xlsRows;
  QSet<int> totalRows;              // PDF row indexes printed bold
  QMap<int, QString> banners;       // guarantor headings before the PDF row of that index
  std::optional<QString> subtitle;
  int items = 0;
  pdf::ChromeInputs chrome;
};

// What an export of one business reads besides its khatas: the guarantor columns'
// texts, the links and trashed parties of the guarantor grouping, the business for
// the PDF's header, and the document settings of the khata list (totals row, filter
// summary, khata count, guarantee totals).
void kbPrepareExport(sqlite::Connection& c, const QString& businessId, KbColumnInputs& inputs, KbExportOptions& options);

// The one-line description of the board's filter under the PDF title.
QString kbFilterSummary(const Strings& s, const KhataBoardState& st, const QDateTime& now);

// Rows, totals and subtitle of one export; none when no khata matches.
std::optional<KbExportBuild> kbBuildExport(const Strings& s, QList<KhataBoardItem> items, const KbExportOptions& options,
                                           const KbColumnInputs& inputs, const KhataBoardState& st);

// The "Due in range" amount of one khata: a one-time khata's whole balance when its
// due day lies in the window (no window: due by today); an installment khata's unpaid
// parts due in it.
qint64 kbCurrentDuePaisa(sqlite::Connection& c, const KhataBoardItem& item, const KhataBoardState& st, const QDateTime& now);

// What the board hands to the read of its list: taken on the UI thread, read on any.
struct KbExportRequest {
  QString businessId;
  std::optional<QString> memberUserId;
  std::optional<QString> currentUserId;
  KhataBoardState state;
  KbExportOptions options;
  QDateTime now;
  Strings strings;
};
// The list as exported: the board's matching khatas with every column's inputs, read in
// one snapshot of the connection, and built into rows; none when no khata matches.
std::optional<KbExportBuild> kbReadExport(sqlite::Connection& c, const KbExportRequest& request);
// The same read on one of the database's read connections, off the UI thread.
QCoro::Task<std::optional<KbExportBuild>> kbReadExportInBackground(AppDb& db, KbExportRequest request);

// Lets go of a build on a worker thread: a large list's rows are a great many small
// texts, and freeing them would hold the UI thread for a turn.
void kbLetGoOfBuild(std::optional<KbExportBuild> build);

// The PDF table of a build: "Khatas" as title, the list title (blank: none) centred above.
pdf::KhataBoardTable kbBoardTable(const KbExportBuild& build, const QString& title, const QString& listTitle);
// PDF reads well up to this many columns; wider lists go to the workbook.
inline constexpr int kKbMaxPdfColumns = 14;
QList<pdf::SheetCell> kbWorkbookHeader(const KbExportBuild& build);

}  // namespace qirvane
