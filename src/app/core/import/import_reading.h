#pragma once
// Import files as a grid of cell texts, the first row holding the headers: CSV text
// (pasted or read from a file) and the first sheet of an xlsx workbook. Both readers
// are pure so that they run on a background worker.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qirvane::importing {

using RowGrid = QList<QStringList>;

// Workbook parts larger than this are refused rather than read.
inline constexpr qint64 kMaxWorkbookPartBytes = 64ll * 1024 * 1024;
// The widest sheet of the format (columns A to XFD). A cell beyond it refuses the
// workbook with the code kWorkbookTooWide rather than growing a row to its column.
inline constexpr int kMaxWorkbookColumns = 16384;
inline constexpr const char* kWorkbookTooWide = "workbook_too_wide";

// Tolerant CSV: a leading byte-order mark is dropped, every cell stays text.
RowGrid parseCsvRows(const QString& text);
// The first sheet's rows; a workbook without sheets gives an empty grid. Throws
// AppError for bytes that are not a readable workbook, with the code kWorkbookTooWide
// for a cell beyond the last column.
RowGrid parseXlsxRows(const QByteArray& bytes);

// Trimmed, lower-cased header text -> column position; a later duplicate wins.
QHash<QString, int> headerIndex(const QStringList& headerRow);
// Every cell empty after trimming (or no cells).
bool isBlankRow(const QStringList& row);
// The cell at position, empty beyond the end of the row.
QString cellAt(const QStringList& row, int position);
// A cell with the spreadsheet guard of our own exports taken off: a run of apostrophes
// followed by "=", "+", "-" or "@" (after any tabs and line breaks) loses its first
// apostrophe; any other text is
// returned as it is.
QString unguardedCell(const QString& cell);

}  // namespace qirvane::importing
