#pragma once
// The khata-list PDF: a table of ready-made cell texts inside the business's
// "khatas_export" document chrome. The page turns landscape when the columns are
// wider than a portrait page, columns shrink together to fit and never grow, a narrow
// table stands centred, banners split the table, alternate rows are shaded, totals
// rows print bold on blue, and the column headings repeat on later pages when the
// document settings ask for it. Right-to-left cells are drawn as pictures.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_exports.h"
#include "core/pdf/pdf_present.h"

namespace qirvane {

// One column of the khata-list export, shared by the board, the PDF and the workbook.
struct KbExportColumn {
  QString key;
  QString heading;
  double width = 44;         // wished width in points, before scaling
  bool alignRight = false;   // Latin text right-aligned (amounts)
  bool wrap = false;         // cells may take two lines
  bool money = false;        // added up in totals rows
  std::function<QString(const KhataBoardItem&)> pdf;
  std::function<pdf::SheetCell(const KhataBoardItem&)> xls;
  std::function<qint64(const KhataBoardItem&)> paisa;  // money columns only
};

}  // namespace qirvane

namespace qirvane::pdf {

struct KhataBoardTable {
  QList<KbExportColumn> columns;
  QList<QStringList> rows;
  QSet<int> boldRows;
  QMap<int, QString> banners;  // printed before the row of that index (== rows.size(): after the last)
  QString title;
  std::optional<QString> subtitle;
  std::optional<QString> centerHeading;
};

// Where the table stands: page, scaled widths and side margins.
struct KhataBoardGeometry {
  bool landscape = false;
  double pageWidth = 0, pageHeight = 0;
  double usableWidth = 0;
  QList<double> widths;
  double tableWidth = 0;
  double sideMargin = 0;
};
KhataBoardGeometry khataBoardGeometry(const QList<KbExportColumn>& columns);

QByteArray khataBoardPdfBytes(const ChromeInputs& chrome, const KhataBoardTable& table,
                              const std::optional<PdfDocConfig>& configOverride = std::nullopt);

// The PDF with the business's logo, promotional footer and stored signature, its pages
// drawn on a worker.
QCoro::Task<QByteArray> drawKhataBoardPdf(ChromeInputs chrome, KhataBoardTable table,
                                          std::optional<PdfDocConfig> config = std::nullopt);

// Builds the PDF and presents it as "qirvane-khatas.pdf" (to the share sheet when the
// screen is gone).
QCoro::Task<> shareKhataBoardPdf(PresentContext ctx, ChromeInputs chrome, KhataBoardTable table,
                                 std::optional<PdfDocConfig> config = std::nullopt);

inline const QString kKhataBoardPdfName = QStringLiteral("qirvane-khatas.pdf");

}  // namespace qirvane::pdf
