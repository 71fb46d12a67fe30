#pragma once
// Text for documents: the safe form of any text for the Latin document font, right-to-left
// (Urdu) text drawn as a picture at four pixels per point in Nastaliq, tables whose cells
// may hold such pictures, relative column widths from the longest texts, and cutting a
// Latin text to a number of lines with "..".
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/pdf/pdf_layout.h"

namespace qirvane::pdf {

// The Nastaliq face of Urdu text in documents: the regular and bold files of the package
// the application depends on (fonts-noto-core) are registered from their system place on
// first use, so documents never fall back on whatever Arabic face the system picks.
// Answers the registered family, "Noto Nastaliq Urdu" when the files are missing.
QString nastaliqFamily();

bool isRtlCodePoint(char32_t cp);
bool pdfHasRtl(const QString& text);
QString pdfSafeText(const QString& text);

// A rendered picture of right-to-left text; pixels are a quarter of a point.
struct RtlRaster {
  int h = 0;
  int w = 0;
  QImage img;
  QByteArray png() const;
};

struct UrduTextOptions {
  Qt::Alignment align = Qt::AlignLeft;
  bool bold = false;
  QColor color = QColor(0, 0, 0);
  int maxLines = 200;  // 200 = no limit
  bool tight = false;
};

// Plain document text for text without right-to-left characters, else its picture.
BlockPtr pdfUrduText(const QString& text, double maxWidth, double fontSize, const UrduTextOptions& o = {});
BlockPtr pdfPlainText(const QString& text, bool bold, QColor color, int maxLines, double fontSize,
                      Qt::Alignment align = Qt::AlignLeft);
RtlRaster rtlRaster(const QString& text, bool bold, QColor color, int maxLines, bool tight, double maxWidth, double fontSize);
void clearPdfUrduCache();
int pdfUrduCacheSize();

// Relative column weights from the longest text of each column.
QList<ColumnWidth> pdfAutoColumnWidths(const QStringList& headers, const QList<QStringList>& rows,
                                       const QHash<int, double>& maxCharsByColumn = {}, double headerScale = 1,
                                       double minChars = 6);

struct UrduTableOptions {
  QSet<int> boldRows;
  double cellFont = 9;
  double cellPadding = 4;
  std::optional<QList<ColumnWidth>> columnWidths;
  double headerFont = 10;
  QHash<int, QColor> rowColors;
  bool showHeader = true;
  QColor zebra = QColor(0xF1, 0xF7, 0xF6);
  int zebraOffset = 0;
  bool repeatHeader = false;
};

// A table whose cells may hold right-to-left text; the heading row is printed once.
BlockPtr pdfUrduTable(QColor headerColor, const QStringList& headers, const QSet<int>& rightAligned,
                      const QList<QStringList>& rows, double width, const UrduTableOptions& o = {});

// Text fitting with the document font's metrics at 7.5 points.
double pdfTextWidth(const QString& text, bool bold);
QString pdfFitText(const QString& text, bool bold, int maxLines, double width);

// One line of Latin text at fontSize when it fits the width it is given, else scaled down
// as a whole (its height too) until it does; it never wraps and never grows.
BlockPtr pdfShrinkToFitText(const QString& text, double fontSize, bool bold, QColor color, Qt::Alignment align = Qt::AlignLeft);
// The size such a text is drawn at in the width.
double pdfShrunkFontSize(const QString& text, double fontSize, bool bold, double width);

struct UrduRasterPt {
  double heightPt = 0;
  QByteArray png;
  double widthPt = 0;
};
// One line of right-to-left text as a picture with its size in points; none for Latin text.
std::optional<UrduRasterPt> pdfUrduRaster(const QString& text, bool bold, QColor color, double width, double fontSize);

}  // namespace qirvane::pdf
