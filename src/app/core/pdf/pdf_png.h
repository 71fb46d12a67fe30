#pragma once
// Document pages as PNG images (QtPdf), their file names, the preview image caches and
// the share folder where files are staged for the share sheet.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane::pdf {

enum class DocPngMiss { none, tooLong, unsupported };

struct PngRenderResult {
  DocPngMiss miss = DocPngMiss::none;
  QList<QByteArray> pages;
};

// Every page at 300 dpi on a white ground; more than 10 pages is tooLong.
PngRenderResult renderPdfToPngs(const QByteArray& pdf, int dpi = 300);
QStringList pngFileNames(const QString& fileName, int count);
// Page 1 as PNG exactly as rendered (rasterFirstPagePng) or on white; empty on failure.
QByteArray rasterFirstPagePng(const QByteArray& pdf, double dpi);
QByteArray rasterFirstPageWhitePng(const QByteArray& pdf, double dpi);
int pdfPageCount(const QByteArray& pdf);

// ---- Preview caches ------------------------------------------------------------------
bool isUuidText(const QString& id);
// Disk file of a preview; none when the business id is not a UUID or the type is unknown.
std::optional<QString> previewCachePath(const QString& folder, const QString& businessId, const QString& docType);
bool isKnownDocType(const QString& docType);
QByteArray cachedDocPreview(const QString& businessId, const QString& docType);
QByteArray cachedDocPreviewDisk(const QString& businessId, const QString& docType);
void storePreviewCache(const QString& businessId, const QString& docType, const QByteArray& png);
// The preview resolution for a paper size: rolls are scaled to about A4's pixel width.
double previewDpi(const QString& paperSize, double dpi);

// ---- Share staging --------------------------------------------------------------------
// Writes each block under its name in <temp>/qirvane_share (emptied first); none on any
// failure. Each staging empties the one shared folder, so a share holds the staging gate
// (acquireShareStaging) from staging until its clean-up; a second share waits its turn.
std::optional<QStringList> stageSharePngs(const QList<QByteArray>& blocks, const QStringList& names);
void cleanupStagedShare(const QStringList& paths);
QString shareFolderPath();

class ShareStagingGate : public QObject {
  Q_OBJECT
 public:
  static ShareStagingGate& instance();
  bool busy = false;
 signals:
  void released();
};
QCoro::Task<> acquireShareStaging();
void releaseShareStaging();

}  // namespace qirvane::pdf
