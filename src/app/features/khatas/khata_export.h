#pragma once
// The khata-list export: the column catalogue (how each column is titled, sized and
// written in the PDF and the workbook, and which columns add up in totals rows),
// and the build that turns the board's matching khatas into PDF rows, workbook rows,
// totals rows and the summary line under the title.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_exports.h"
#include "features/khatas/khata_board_logic.h"

namespace qirvane {

class AppDb;

// One column of the export (the board and the documents share this type).
struct KbExportColumn {
  QString key;
  QString heading;
  double width = 44;
  bool right = false;
  bool wrap = false;
  bool money = false;
  std::function<QString(const KhataBoardItem&)> pdf;
  std::function<pdf::SheetCell(const KhataBoardItem&)> xls;
  std::function<qint64(const KhataBoardItem&)> paisa;  // money columns only
};

struct KbColumnInputs {
  QDateTime now;
  std::optional<QString> currentUserId;
  QHash<QString, QString> employeeNames;                 // user id -> name
  std::optional<QHash<QString, qint64>> currentDue;      // khata id -> paisa
  QHash<QString, QString> guarantorNames, guarantorPhones;  // khata id -> text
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
  bool totalsRow = true;
  bool filterSummary = true;
  bool khataCount = true;
};

struct KbExportBuild {
  QList<KbExportColumn> cols;
  QList<QStringList> pdfRows;
  QList<QList<pdf::SheetCell>> xlsRows;
  QSet<int> totalRows;
  QHash<int, QString> banners;
  std::optional<QString> subtitle;
  int items = 0;
};

// The one-line description of the board's filter under the PDF title.
QString kbFilterSummary(const Strings& s, const KhataBoardState& st, const QDateTime& now);

// Rows, totals and subtitle of one export; none when no khata matches.
std::optional<KbExportBuild> kbBuildExport(const Strings& s, QList<KhataBoardItem> items, const KbExportOptions& options,
                                           const KbColumnInputs& inputs, const KhataBoardState& st);

// The "Due in range" amount of one khata: a one-time khata's whole balance when its
// due day lies in the window (no window: due by today); an installment khata's unpaid
// parts due in it.
qint64 kbCurrentDuePaisa(AppDb& db, const KhataBoardItem& item, const KhataBoardState& st, const QDateTime& now);

// The PDF table and the workbook rows of a build.
pdf::TableReport kbTableReport(const KbExportBuild& build, const QString& title);
QList<pdf::SheetCell> kbWorkbookHeader(const KbExportBuild& build);

}  // namespace qirvane
