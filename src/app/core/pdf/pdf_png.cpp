/*
 * Turns finished PDF bytes into PNG pictures through QtPdf, keeps preview pictures in memory and
 * on disk, and stages files for sharing. The rendering functions open the bytes with load, size
 * and draw a page with renderPage, and pass the image to encode. Previews are stored in a
 * process-wide hash and, when the ids allow a file name, in a file that refills the hash after a
 * restart. Staging uses one shared folder, so a share must acquire the gate, stage, clean up and
 * then release, in that order.
 */
#include "core/pdf/pdf_png.h"
#include "core/util/images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace qirvane::pdf {

namespace {
QByteArray encode(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// The document reads from the buffer, so buf is declared first: members are destroyed in reverse
// order and doc goes before its device.
struct Loaded {
  QBuffer buf;
  QPdfDocument doc;
};

// The data must be set before the buffer is opened, because QBuffer ignores setData while open. A
// document with no pages counts as a failed load.
bool load(Loaded& l, const QByteArray& pdf) {
  l.buf.setData(pdf);
  l.buf.open(QIODevice::ReadOnly);
  l.doc.load(&l.buf);
  return l.doc.status() == QPdfDocument::Status::Ready && l.doc.pageCount() > 0;
}

QImage renderPage(QPdfDocument& doc, int i, double dpi) {
  const QSizeF pt = doc.pagePointSize(i);
  // A point is 1/72 inch: a width of 595.28 points at 300 dpi gives 2480 pixels. At least one
  // pixel is kept on each side, so a tiny page or dpi never asks for an empty image.
  const QSize px(std::max(1, int(std::lround(pt.width() / 72 * dpi))), std::max(1, int(std::lround(pt.height() / 72 * dpi))));
  return doc.render(i, px);
}
}  // namespace

int pdfPageCount(const QByteArray& pdf) {
  Loaded l;
  return load(l, pdf) ? l.doc.pageCount() : 0;
}

// All or nothing: one page that fails to render drops the pages already encoded. Ten pages pass;
// eleven are refused before any rendering.
PngRenderResult renderPdfToPngs(const QByteArray& pdf, int dpi) {
  Loaded l;
  if (!load(l, pdf)) return {DocPngMiss::unsupported, {}};
  if (l.doc.pageCount() > 10) return {DocPngMiss::tooLong, {}};
  PngRenderResult r;
  for (int i = 0; i < l.doc.pageCount(); ++i) {
    const QImage img = renderPage(l.doc, i, dpi);
    if (img.isNull()) return {DocPngMiss::unsupported, {}};
    r.pages << encode(flattenedOnWhite(img));
  }
  return r;
}

// "Bill.PDF" gives "Bill.png" for one page and "Bill-1.png", "Bill-2.png" for two. A count of 0
// still gives one name.
QStringList pngFileNames(const QString& fileName, int count) {
  QString base = fileName;
  if (base.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) base.chop(4);
  if (count <= 1) return {base + QStringLiteral(".png")};
  QStringList out;
  for (int i = 1; i <= count; ++i) out << base + QLatin1Char('-') + QString::number(i) + QStringLiteral(".png");
  return out;
}

QByteArray rasterFirstPagePng(const QByteArray& pdf, double dpi) {
  Loaded l;
  if (!load(l, pdf)) return {};
  const QImage img = renderPage(l.doc, 0, dpi);
  return img.isNull() ? QByteArray() : encode(img);
}

QByteArray rasterFirstPageWhitePng(const QByteArray& pdf, double dpi) {
  Loaded l;
  if (!load(l, pdf)) return {};
  const QImage img = renderPage(l.doc, 0, dpi);
  return img.isNull() ? QByteArray() : encode(flattenedOnWhite(img));
}

// ---- Preview caches ------------------------------------------------------------------

bool isUuidText(const QString& id) {
  static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return re.match(id).hasMatch();
}

// The match is exact and case-sensitive. A type not listed here gets no disk file, so its preview
// lives only in memory.
bool isKnownDocType(const QString& t) {
  static const QStringList known{"statement_khata", "sale_invoice", "statement_person", "entry_invoice", "khatas_export",
                                 "wallet_details", "statement_wallet", "statement_supplier", "statement_loan", "expense_report",
                                 "stock_report", "buy_list", "roznamcha", "statement_investor"};
  return known.contains(t);
}

std::optional<QString> previewCachePath(const QString& folder, const QString& businessId, const QString& docType) {
  // The business id comes from synced data: only the UUID form may name a file.
  if (!isUuidText(businessId) || !isKnownDocType(docType)) return std::nullopt;
  return folder + QStringLiteral("/pdf_preview_") + businessId + QLatin1Char('_') + docType + QStringLiteral(".png");
}

namespace {
QHash<QString, QByteArray>& memCache() {
  static QHash<QString, QByteArray> c;
  return c;
}
QString previewKey(const QString& b, const QString& t) { return b + QLatin1Char(':') + t; }
// The application's support folder: the pictures stay until a later build replaces them.
QString cacheFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
}  // namespace

QByteArray cachedDocPreview(const QString& businessId, const QString& docType) {
  if (businessId.isEmpty()) return {};
  return memCache().value(previewKey(businessId, docType));
}

// A file read here is put in memory, so later calls, including cachedDocPreview, find it there. An
// empty file is not remembered and is read again next time.
QByteArray cachedDocPreviewDisk(const QString& businessId, const QString& docType) {
  if (businessId.isEmpty()) return {};
  const QString key = previewKey(businessId, docType);
  if (memCache().contains(key)) return memCache().value(key);
  const auto path = previewCachePath(cacheFolder(), businessId, docType);
  if (!path) return {};
  QFile f(*path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  if (!bytes.isEmpty()) memCache().insert(key, bytes);
  return bytes;
}

// Memory is filled first, so the preview is available in this run even if the disk write fails.
// QSaveFile replaces the old picture only on commit.
void storePreviewCache(const QString& businessId, const QString& docType, const QByteArray& png) {
  memCache().insert(previewKey(businessId, docType), png);
  const auto path = previewCachePath(cacheFolder(), businessId, docType);
  if (!path) return;
  QDir().mkpath(cacheFolder());
  QSaveFile f(*path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(png);
    f.commit();
  }
}

// The factors are 210/58 and 210/80, A4's width over the roll's. At 150 dpi an 80mm roll gets
// 393.75, while a 58mm roll would get about 543 and is held at 480.
double previewDpi(const QString& paperSize, double dpi) {
  double d = dpi;
  if (paperSize == u"58mm") d = dpi * 3.6206896551724137;
  else if (paperSize == u"80mm" || paperSize == u"roll80") d = dpi * 2.625;
  return std::clamp(d, 0.0, 480.0);
}

// ---- Share staging --------------------------------------------------------------------

QString shareFolderPath() { return QDir::tempPath() + QStringLiteral("/qirvane_share"); }

std::optional<QStringList> stageSharePngs(const QList<QByteArray>& blocks, const QStringList& names) {
  auto fail = [] { return std::nullopt; };
  if (blocks.size() != names.size()) return fail();
  const QString folder = shareFolderPath();
  QDir dir(folder);
  if (dir.exists() && !dir.removeRecursively()) return fail();
  if (!QDir().mkpath(folder)) return fail();
  QStringList paths;
  for (int i = 0; i < blocks.size(); ++i) {
    if (names[i].contains(QLatin1Char('/')) || names[i].contains(QLatin1Char('\\')) || names[i].isEmpty()) return fail();
    const QString path = folder + QLatin1Char('/') + names[i];
    QFile f(path);
    // The flush pushes out buffered bytes, so a write error shows up here. Files staged before a
    // failure stay until the next staging or clean-up.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(blocks[i]) != blocks[i].size() || !f.flush()) return fail();
    paths << path;
  }
  return paths;
}

void cleanupStagedShare(const QStringList& paths) {
  for (const QString& p : paths) QFile::remove(p);
  QDir(shareFolderPath()).removeRecursively();
}

ShareStagingGate& ShareStagingGate::instance() {
  static ShareStagingGate gate;
  return gate;
}

QCoro::Task<> acquireShareStaging() {
  ShareStagingGate& gate = ShareStagingGate::instance();
  // A release wakes every waiter, so each checks busy again: the first to resume takes the gate
  // and the others wait for the next release.
  while (gate.busy) {
    auto released = qCoro(&gate, &ShareStagingGate::released);
    co_await released;
  }
  gate.busy = true;
}

void releaseShareStaging() {
  ShareStagingGate& gate = ShareStagingGate::instance();
  // Cleared before the signal, since a waiter may resume inside the emit and would otherwise find
  // the gate still busy and go on waiting.
  gate.busy = false;
  emit gate.released();
}

}  // namespace qirvane::pdf
