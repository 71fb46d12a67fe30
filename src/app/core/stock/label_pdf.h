#pragma once
// Price labels as a PDF: one label a page on a roll, or a grid of labels on a sheet.
// Right-to-left lines are drawn as pictures made on the UI thread (the raster needs
// its own thread's font engine and cache); the document is then built and saved on a
// worker from a copied job, with its own code cache and its own image map.
#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/stock/label_spec.h"

namespace qirvane {

inline const QColor kLabelInk{0x0F, 0x17, 0x2A};
inline const QColor kLabelGrey{0x52, 0x60, 0x6D};
inline constexpr double kPtPerMm = 72.0 / 25.4;

struct LabelLineRaster {
  double hPt = 0;
  QByteArray png;
  double wPt = 0;
};

struct LabelPdfJob {
  QList<LabelRun> runs;
  LabelSpec spec;
  QString shopName;
  QString currency;
  QHash<QString, LabelLineRaster> rastered;
};

struct LabelPdfResult {
  QByteArray bytes;
  QString fileName;
  int pageCount = 0;
};

// text|size|ARGB|bold|width: the same in both passes for the same line.
QString labelLineKey(const QString& text, double sizePt, const QColor& color, bool bold, double widthPt);
// "labels-<count>-<yyyyMMdd>.pdf".
QString labelPdfFileName(const QList<LabelRun>& runs, const QDate& day);
// Whether any text of the job is right-to-left (the shop name, names, digits).
bool labelJobHasRtl(const QList<LabelRun>& runs, const QString& shopName);
// What the first pass walks: one label of each distinct item with right-to-left text (every
// item when the shop name is), in order. Every slot of a job has the same size, so an
// item's lines are the same wherever it prints.
QList<LabelRun> labelRasterRuns(const QList<LabelRun>& runs, const QString& shopName);
// The first pass: the picture of every right-to-left line, by line key. UI thread.
QHash<QString, LabelLineRaster> collectLabelRasters(const LabelPdfJob& job);
// The document of the job on the calling thread: the bytes and the page count. Throws
// on any failure (nothing partial).
std::pair<QByteArray, int> buildLabelPdfJob(const LabelPdfJob& job);
// Both passes, the second on the "label-pdf" worker; the first gives the event loop a
// turn after each item, so a long job never holds the UI thread for long.
QCoro::Task<LabelPdfResult> buildLabelPdfBytes(QString currency, QList<LabelRun> runs, QString shopName, LabelSpec spec);

}  // namespace qirvane
