/*
 * Takes a finished document through to a saved file, a print job or a share call. presentPdf
 * guards the whole run with one flag and hands over to presentBody, which either tries the picture
 * route or keeps asking the screen's dialog until the user is done. The picture route goes through
 * shareDocAsPng, which renders on a worker thread, and then presentDocPngs, which asks for a place
 * and writes the pages. Apart from that, ensureDocPngSupportKnown asks once whether pages can be
 * rasterised and leaves the answer in DocPngSupport, which signals a change.
 */
#include "core/pdf/pdf_present.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "core/l10n/strings.h"
#include "core/platform/facades.h"
#include "core/util/errors.h"

namespace qirvane::pdf {

namespace {
// Set for the whole life of a presentation, dialogs included. It is a plain bool without a lock,
// so presentPdf belongs on one thread.
bool presenting = false;
bool probed = false;

// Replaces whatever is at the path. A failed open and a short write both end in the same AppError,
// with the path as its detail.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw AppError::withCode(QStringLiteral("write_failed"), path);
}

// Says where a saved file went ("Saved to /home/.../statement.pdf").
void tellSaved(const PresentContext& ctx, const QString& path) {
  if (!ctx.mounted() || !ctx.strings || !ctx.snack) return;
  const QString text = ctx.strings->extraTexts().value(QStringLiteral("docSavedTo"), QStringLiteral("Saved to {path}"));
  ctx.snack(fill(text, {{QStringLiteral("{path}"), QDir::toNativeSeparators(path)}}));
}

// The arguments are taken by value because the coroutine outlives the call that starts it and
// reads them again after each wait.
QCoro::Task<> presentBody(PresentContext ctx, QByteArray bytes, QString fileName, bool asPng) {
  // Three outcomes: pictures made ends the run, too many pages ends it with a message, and any
  // other miss shows a message and falls through to the PDF dialog below.
  if (asPng) {
    auto pngTask = shareDocAsPng(ctx, bytes, fileName);
    const DocPngMiss miss = co_await pngTask;
    if (miss == DocPngMiss::none) co_return;
    if (miss == DocPngMiss::tooLong) {
      if (ctx.mounted() && ctx.strings) ctx.snack((*ctx.strings)[Txt::docMoreThan10Pages]);
      co_return;
    }
    if (ctx.mounted() && ctx.strings) ctx.snack((*ctx.strings)[Txt::imagesNotSupported]);
    if (!ctx.mounted()) co_return;
  }
  // Calling an empty std::function throws, so a context without a dialog ends quietly here.
  if (!ctx.choose) co_return;
  // The dialog returns after a cancelled or failed save. Printing, a successful save, a dismissal
  // or the screen going away ends the loop.
  while (ctx.mounted()) {
    auto ask = ctx.choose(fileName);
    const DocChoice choice = co_await ask;
    if (choice == DocChoice::Print) {
      Printing printing(ctx.registry);
      auto printed = printing.printPdf(bytes, fileName);
      co_await printed;
      co_return;
    }
    if (choice != DocChoice::Download) co_return;
    FileSelector files(ctx.registry);
    auto where = files.saveLocation(fileName, fileName, {QStringLiteral("PDF (*.pdf)")});
    const QString path = co_await where;
    if (path.isEmpty()) continue;  // cancelled: the dialog comes back
    try {
      writeFile(path, bytes);
    } catch (const AppError&) {
      // A failed save ends only that action: it says so and the dialog comes back.
      if (ctx.mounted() && ctx.strings)
        ctx.snack(ctx.strings->extraTexts().value(QStringLiteral("formSaveFailed"), QStringLiteral("Could not save. Please try again.")));
      continue;
    }
    tellSaved(ctx, path);
    co_return;
  }
}
}  // namespace

bool presentingDocument() { return presenting; }

QCoro::Task<> presentPdf(PresentContext ctx, QByteArray bytes, QString fileName, bool asPng) {
  if (presenting) co_return;
  // Set before the first wait, so a second call made while a dialog is open already sees it. Both
  // the normal and the throwing path must clear it, or no document could be presented again in
  // this run.
  presenting = true;
  try {
    auto body = presentBody(std::move(ctx), std::move(bytes), std::move(fileName), asPng);
    co_await body;
  } catch (...) {
    presenting = false;
    throw;
  }
  presenting = false;
}

QCoro::Task<> shareDocBytes(QByteArray bytes, QString fileName, PluginRegistry* registry) {
  Share share(registry);
  auto shared = share.shareFile(bytes, fileName);
  co_await shared;
}

// A result of none means the pages were made, not that they were saved: it is also returned when
// the user cancels the file dialog or the screen has gone. A failed page write is not a miss but
// an AppError that travels up through presentPdf.
QCoro::Task<DocPngMiss> shareDocAsPng(PresentContext ctx, QByteArray pdf, QString fileName) {
  // The pages are drawn on a worker: the window stays live (its progress turning) while
  // a long document becomes pictures.
  QFuture<PngRenderResult> rendering = QtConcurrent::run([pdf] { return renderPdfToPngs(pdf, 300); });
  const PngRenderResult r = co_await rendering;
  if (r.miss != DocPngMiss::none) co_return r.miss;
  // No pages and no stated miss counts as unsupported, so presentBody can still offer the PDF.
  if (r.pages.isEmpty()) co_return DocPngMiss::unsupported;
  if (ctx.mounted()) {
    auto saved = presentDocPngs(ctx, r.pages, fileName);
    co_await saved;
  }
  co_return DocPngMiss::none;
}

QCoro::Task<> presentDocPngs(PresentContext ctx, QList<QByteArray> pngs, QString fileName) {
  if (pngs.isEmpty()) co_return;
  if (ctx.offered) ctx.offered();
  const QStringList names = pngFileNames(fileName, pngs.size());
  FileSelector files(ctx.registry);
  // One page: its own name. Several: a folder that gets every page under its name.
  if (pngs.size() == 1) {
    auto where = files.saveLocation(names.first(), names.first(), {QStringLiteral("PNG image (*.png)")});
    const QString path = co_await where;
    if (path.isEmpty()) co_return;
    writeFile(path, pngs.first());
    tellSaved(ctx, path);
    co_return;
  }
  const QString save = ctx.strings ? (*ctx.strings)[Txt::save] : QStringLiteral("Save");
  auto picked = files.folderLocation(save, save);
  const QString folder = co_await picked;
  if (folder.isEmpty()) co_return;
  // A folder such as "C:\" already ends in a separator, while "/home/a" needs one before the page
  // name.
  const QString sep = (folder.endsWith(u'/') || folder.endsWith(u'\\')) ? QString() : QStringLiteral("/");
  // The pages never replace files already in the folder (an earlier save, or another
  // document of the same name: every customer named in Urdu script alone gets one), so
  // when any of their names is taken they all take " (2)", " (3)", ... after the base.
  QString stem = fileName;
  // The number has to land on the base name: "Bill.pdf" becomes "Bill", then "Bill (2)".
  if (stem.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) stem.chop(4);
  QStringList pageNames = names;
  auto taken = [&](const QStringList& candidate) {
    return std::any_of(candidate.begin(), candidate.end(), [&](const QString& n) { return QFileInfo::exists(folder + sep + n); });
  };
  // The plain names are tested first, then whole sets. If one page of the plain set and one of the
  // " (2)" set exist, every page takes " (3)", which keeps the pages of one save together.
  for (int n = 2; taken(pageNames); ++n) pageNames = pngFileNames(stem + QStringLiteral(" (%1)").arg(n), int(pngs.size()));
  for (int i = 0; i < pngs.size(); ++i) writeFile(folder + sep + pageNames[i], pngs[i]);
  tellSaved(ctx, folder);
}

QCoro::Task<> ensureDocPngSupportKnown(PluginRegistry* registry) {
  if (probed) co_return;
  // Marked before the wait, so overlapping calls do not ask twice. A second caller may therefore
  // return before the answer is in, and supported() still gives its starting value of true.
  probed = true;
  try {
    Printing printing(registry);
    auto can = printing.canRasterize();
    const bool answer = co_await can;
    DocPngSupport::instance().set(answer);
  } catch (...) {
    // A probe that throws counts as no support.
    DocPngSupport::instance().set(false);
  }
}

bool docPngSupported() { return DocPngSupport::instance().supported(); }

DocPngSupport& DocPngSupport::instance() {
  static DocPngSupport s;
  return s;
}

// The starting value is true, so a positive first answer emits nothing. The field is updated
// before the signal, so a slot that calls supported() reads the new value.
void DocPngSupport::set(bool supported) {
  if (supported == supported_) return;
  supported_ = supported;
  emit changed(supported);
}

}  // namespace qirvane::pdf
