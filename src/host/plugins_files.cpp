// Plugins that read and write files and images: dialogs, image re-encoding, saving
// pictures, code scanning, printing and sharing.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/errors.h"
#include "core/util/images.h"
#include "features/common/kit/scan_frames.h"
#include "host_plugins.h"
#include "main_window.h"

namespace qirvane {

namespace file_plugins {

// Callers keep the result in a QPointer, so a handler that runs after the window is gone gets null
// and its dialog opens without a parent.
QWidget* dialogParent(const HostEnvironment& env) { return env.window.data(); }

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed open, a
// short write or a failed commit throws and leaves an existing file at the path as it was.
void writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw AppError::withCode(QStringLiteral("write_failed"), path);
}

// ---- file selection ----

QCoro::Task<QVariant> openFiles(QPointer<QWidget> parent, QVariantMap args) {
  // The parameters are taken by value because the coroutine outlives the call that started it: a
  // reference would dangle once the dialog is awaited.
  const QString title = pluginargs::optionalString(args, "title");
  const QStringList filters = pluginargs::optionalStrings(args, "filters");
  const bool multiple = pluginargs::optionalBool(args, "multiple", false);
  auto* dialog = new QFileDialog(parent, title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  // The dialog deletes itself on closing, so it may be gone when the coroutine resumes. The guard
  // turns null in that case and must be tested before the selection is read.
  QPointer<QFileDialog> guard(dialog);
  auto shown = runDialog(dialog);
  const int result = co_await shown;
  // Cancelling gives an empty list, not an error.
  if (result != QDialog::Accepted || !guard) co_return QStringList();
  co_return guard->selectedFiles();
}


// Only asks for a path and writes nothing; saveLocation hands the path on, while shareFile writes
// to it. An empty string means the user cancelled. In save mode QFileDialog itself asks before an
// existing file is chosen, so writeFile can replace it without a second question.
QCoro::Task<QString> askSavePath(QPointer<QWidget> parent, QString title, QString suggestedName, QStringList filters) {
  auto* dialog = new QFileDialog(parent, title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  // The folder comes first, since the suggested name is a bare file name that is meant within it.
  dialog->setDirectory(qirvane::defaultSaveFolder());
  if (!suggestedName.isEmpty()) dialog->selectFile(suggestedName);
  QPointer<QFileDialog> guard(dialog);
  auto shown = runDialog(dialog);
  const int result = co_await shown;
  // The order of the tests matters: the guard before the dialog is used, and the empty check
  // before constFirst, which needs at least one element.
  if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty()) co_return QString();
  co_return guard->selectedFiles().constFirst();
}

QCoro::Task<QVariant> saveLocation(QPointer<QWidget> parent, QVariantMap args) {
  // An absent title or name arrives as an empty string; askSavePath then leaves the name field
  // unset.
  auto asked = askSavePath(parent, pluginargs::optionalString(args, "title"),
                           safeFileName(pluginargs::optionalString(args, "suggestedName"), QString()),
                           pluginargs::optionalStrings(args, "filters"));
  const QString path = co_await asked;
  co_return path;
}

// Follows the same pattern as askSavePath, but picks a folder. It also answers with an empty
// string when cancelled.
QCoro::Task<QVariant> folderLocation(QPointer<QWidget> parent, QVariantMap args) {
  auto* dialog = new QFileDialog(parent, pluginargs::optionalString(args, "title"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  // The option takes effect only in Directory mode, which is why it goes with the file mode set
  // above.
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setDirectory(qirvane::defaultSaveFolder());
  // Without a text of its own the accept button keeps the label Qt gives it.
  const QString confirm = pluginargs::optionalString(args, "confirmText");
  if (!confirm.isEmpty()) dialog->setLabelText(QFileDialog::Accept, confirm);
  QPointer<QFileDialog> guard(dialog);
  auto shown = runDialog(dialog);
  const int result = co_await shown;
  if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty()) co_return QString();
  co_return guard->selectedFiles().constFirst();
}

// ---- image re-encoding ----

struct CompressJob {
  // The job carries all that compressImage needs, so the worker thread shares no changing state
  // with the caller.
  QByteArray bytes;
  // These are lower bounds for the result, not its size. compressImage counts 0 as 1, so with both
  // left at 0 the picture would shrink until its shorter side is one pixel; compress therefore
  // demands at least 1.
  int minWidth = 0;
  int minHeight = 0;
  int quality = 80;
  // Must be lower case, as it is compared with "jpeg" byte for byte.
  QByteArray format;
};

// Empty when the bytes do not decode.
QByteArray compressImage(const CompressJob& job) {
  QBuffer input;
  input.setData(job.bytes);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input);
  // Has to be set before read, because the width and height measured below must be those of the
  // upright picture; otherwise a turned photo would have its two minimums swapped.
  reader.setAutoTransform(true);  // upright from the orientation tag
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Scale down by the smaller of the two ratios, so that neither side ends below
  // its minimum; never scale up.
  const double ratio = std::min(double(image.width()) / std::max(1, job.minWidth),
                                double(image.height()) / std::max(1, job.minHeight));
  // For example, 4000 x 3000 with minimums 1920 x 1080 gives ratios of 2.08 and 2.78; the smaller
  // one is used and the result is 1920 x 1440. A 1000 x 3000 picture has a first ratio of 0.52 and
  // keeps its size.
  if (ratio > 1.0) {
    const QSize target(std::max(1, int(std::lround(image.width() / ratio))),
                       std::max(1, int(std::lround(image.height() / ratio))));
    // The target already has the right proportions up to rounding, so the aspect ratio need not be
    // enforced again, which could take a pixel off one side.
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // JPEG cannot store transparency, so the ground behind transparent pixels is settled here. PNG
  // keeps its alpha channel.
  if (job.format == "jpeg" && image.hasAlphaChannel()) {
    image = flattenedOnWhite(image);
  }
  QByteArray out;
  QBuffer output(&out);
  output.open(QIODevice::WriteOnly);
  QImageWriter writer(&output, job.format);  // writes pixels only: no metadata survives
  // PNG is lossless, so there the quality affects the file size and not the picture.
  writer.setQuality(job.quality);
  // A failed write is reported the same way as failed decoding, by an empty array, and compress
  // turns either into an exception.
  if (!writer.write(image)) return {};
  return out;
}

// Checks the arguments before any work starts, then decodes and encodes on a pool thread, so that
// a large photo does not block the event loop.
QCoro::Task<QVariant> compress(QVariantMap args) {
  CompressJob job;
  job.bytes = pluginargs::bytes(args, "bytes");
  // Checked before narrowing, so that a huge number cannot wrap into a valid one.
  const qint64 minWidth = pluginargs::integer(args, "minWidth");
  const qint64 minHeight = pluginargs::integer(args, "minHeight");
  const qint64 quality = pluginargs::integer(args, "quality");
  // Lower-casing lets "JPEG" through, but "jpg" is refused.
  const QString format = pluginargs::optionalString(args, "format", QStringLiteral("jpeg")).toLower();
  if (format != QLatin1String("jpeg") && format != QLatin1String("png")) throwBadArguments(QStringLiteral("format must be jpeg or png"));
  // 1 << 20 is 1048576, which fits an int, so the casts below keep the value. Without the check
  // 4294967297 would narrow to 1 and pass for a real side.
  constexpr qint64 kLargestSide = 1 << 20;
  if (minWidth < 1 || minHeight < 1 || minWidth > kLargestSide || minHeight > kLargestSide || quality < 0 || quality > 100)
    throwBadArguments(QStringLiteral("sizes must be positive and quality 0 to 100"));
  job.minWidth = int(minWidth);
  job.minHeight = int(minHeight);
  job.quality = int(quality);
  job.format = format.toLatin1();
  // run stores its own copy of the job, and the const reference in compressImage binds to that
  // copy.
  QFuture<QByteArray> work = QtConcurrent::run(compressImage, job);
  QByteArray out = co_await work;
  if (out.isEmpty()) throw AppError::withCode(QStringLiteral("decode_failed"), QStringLiteral("the bytes are not an image"));
  co_return out;
}

// ---- gallery ----

QVariant saveToPictures(const QVariantMap& args) {
  // The bytes are stored as they came, without re-encoding, so metadata in the picture stays,
  // unlike in compressImage.
  const QByteArray bytes = pluginargs::bytes(args, "bytes");
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // The format is read from the content, so the extension written below matches the bytes whatever
  // the given name says. The buffer must be open for this.
  QByteArray kind = QImageReader::imageFormat(&buffer);
  if (kind.isEmpty()) throwBadArguments(QStringLiteral("bytes are not an image"));
  if (kind == "jpeg") kind = "jpg";
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!QDir().mkpath(folder)) throw AppError::withCode(QStringLiteral("write_failed"), folder);
  // Only the last suffix is dropped: "trip.final.png" becomes "trip.final", and with JPEG bytes
  // the file is called "trip.final.jpg". A name with nothing before its last dot leaves an empty
  // base, hence the fallback below.
  QString base = QFileInfo(safeFileName(pluginargs::optionalString(args, "name"), QStringLiteral("qirvane"))).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("qirvane");
  const QString ext = QString::fromLatin1(kind);
  QString path = folder + QLatin1Char('/') + base + QLatin1Char('.') + ext;
  // Looks for the first free name, so that earlier pictures stay: "trip.jpg", then "trip (2).jpg",
  // then "trip (3).jpg".
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = folder + QLatin1Char('/') + base + QStringLiteral(" (%1).").arg(n) + ext;
  writeFile(path, bytes);
  return path;
}

// ---- scanner ----

QVariantList decodeCodes(const QImage& source) {
  // The camera's reader, which never lets the library merge two reads of one 1-D code.
  QVariantList out;
  // A picture without any code gives an empty list; that is a normal answer and not an error.
  for (const PictureCode& code : readPictureCodes(source))
    out.append(QVariantMap{{QStringLiteral("text"), code.text}, {QStringLiteral("format"), code.format}});
  return out;
}

// Shared by the decodeImage and decodeFile handlers. Bytes that are not an image throw, which
// keeps that case apart from an image in which no code was found.
QVariant decodeBytes(const QByteArray& bytes) {
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) throwBadArguments(QStringLiteral("bytes are not an image"));
  return decodeCodes(image);
}

QVariant decodeFile(const QVariantMap& args) {
  const QString path = pluginargs::string(args, "path");
  QFile file(path);
  // Every failure to open ends here, a missing permission as much as a missing file.
  if (!file.open(QIODevice::ReadOnly)) throw AppError::withCode(QStringLiteral("not_found"), path);
  return decodeBytes(file.readAll());
}

QVariant typedCode(const QVariantMap& args) {
  // Keyboard-like scanners end a code with Enter or Tab; hands add stray spaces.
  const QString text = pluginargs::string(args, "text").trimmed();
  // Tested after trimming, so a lone Enter counts as empty. Spaces inside a code are kept.
  if (text.isEmpty()) throwBadArguments(QStringLiteral("empty code"));
  // The map has the same two keys as an entry from decodeCodes, and "typed" stands where the
  // barcode format would be.
  return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("format"), QStringLiteral("typed")}};
}

// ---- printing ----

// One PNG per page of the PDF at dpi, on a white ground; an error text otherwise.
struct Raster {
  // In page order. Empty whenever error is set, since rasterizePdf returns all pages or none.
  QList<QByteArray> pages;
  QString error;
};

// At four bytes per pixel this caps one page at about 200 MB. An A4 page (595 x 842 points) at 600
// dpi has about 34.8 million pixels and passes; A3 at 600 dpi has about 70 million and is refused.
// It is a double, like the sides it is compared with, so that their product cannot overflow an
// int.
constexpr double kMaxRasterPixels = 50.0 * 1000 * 1000;

Raster rasterizePdf(const QByteArray& pdf, int dpi) {
  Raster out;
  // Declared before the document, and so destroyed after it: QPdfDocument reads from the device
  // without owning it.
  QBuffer buffer;
  buffer.setData(pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  // A PDF that needs a password does not become Ready either, as none is supplied, and so gets the
  // same error.
  if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() < 1) {
    out.error = QStringLiteral("bytes are not a PDF");
    return out;
  }
  for (int i = 0; i < doc.pageCount(); ++i) {
    const QSizeF points = doc.pagePointSize(i);
    // PDF sizes are in points of 1/72 inch: 595 points at 144 dpi make 1190 pixels.
    const double wide = points.width() * dpi / 72.0;
    const double high = points.height() * dpi / 72.0;
    // Beyond this an image cannot be made (and would only be blank): say so instead.
    if (wide * high > kMaxRasterPixels) {
      out.error = QStringLiteral("page %1 is too large to rasterise at %2 dpi").arg(i + 1).arg(dpi);
      // Pages already rendered are dropped, so a caller does not take part of a document for the
      // whole.
      out.pages.clear();
      return out;
    }
    // An extremely thin page could round to 0 pixels, and an image with an empty side holds
    // nothing.
    const QSize pixels(std::max(1, int(std::lround(wide))), std::max(1, int(std::lround(high))));
    // Parts of the page that the PDF does not paint are transparent in the rendered image, so it
    // needs a ground.
    const QImage flat = flattenedOnWhite(doc.render(i, pixels));
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    flat.save(&target, "PNG");
    out.pages.append(png);
  }
  return out;
}

QCoro::Task<QVariant> rasterize(QVariantMap args) {
  const QByteArray pdf = pluginargs::bytes(args, "bytes");
  // The default of 144 is twice the 72 points of an inch, so each point becomes two pixels. The
  // range is checked on the 64-bit value, before it is narrowed.
  const qint64 askedDpi = pluginargs::optionalInteger(args, "dpi", 144);
  if (askedDpi < 18 || askedDpi > 600) throwBadArguments(QStringLiteral("dpi must be 18 to 600"));
  const int dpi = int(askedDpi);
  QFuture<Raster> work = QtConcurrent::run(rasterizePdf, pdf, dpi);
  Raster raster = co_await work;
  // The worker reports trouble as text, and it becomes an exception only here, back in the
  // coroutine.
  if (!raster.error.isEmpty()) throwBadArguments(raster.error);
  QVariantList pages;
  for (const QByteArray& png : raster.pages) pages.append(png);
  co_return pages;
}

// Answers false when the dialog is cancelled and true once the pages are painted; a bad PDF or a
// printer that will not start throws. Unlike rasterize, it renders on the calling thread.
QCoro::Task<QVariant> printPdf(QPointer<QWidget> parent, QVariantMap args) {
  const QByteArray pdf = pluginargs::bytes(args, "bytes");
  const QString name = pluginargs::optionalString(args, "name", QStringLiteral("Qirvane"));
  auto doc = std::make_shared<QPdfDocument>();
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(pdf);
  buffer->open(QIODevice::ReadOnly);
  doc->load(buffer.get());
  // Checked before the dialog opens, because the page count sets the limits shown there.
  if (doc->status() != QPdfDocument::Status::Ready || doc->pageCount() < 1) throwBadArguments(QStringLiteral("bytes are not a PDF"));
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(name);
  printer->setFromTo(1, doc->pageCount());
  // The dialog writes the user's choices into the printer object, which is what the code reads
  // after the await. That is why no guard on the dialog is needed here.
  auto* dialog = new QPrintDialog(printer.get(), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMinMax(1, doc->pageCount());
  auto shown = runDialog(dialog);
  const int result = co_await shown;
  if (result != QDialog::Accepted) co_return false;
  // Page numbers count from 1 and include both ends. A chosen range is cut to the document: 2 to 9
  // in a file of five pages prints 2 to 5.
  int from = 1;
  int to = doc->pageCount();
  if (printer->printRange() == QPrinter::PageRange) {
    from = std::max(1, printer->fromPage());
    to = std::min(doc->pageCount(), printer->toPage());
  }
  QPainter painter;
  if (!painter.begin(printer.get())) throw AppError::withCode(QStringLiteral("print_failed"), printer->printerName());
  const QRect area = painter.viewport();
  const int deviceDpi = printer->resolution();
  // An A4 page at 300 dpi is 2479 x 3508 pixels, about 35 MB in memory; at 600 dpi it would be
  // four times that.
  const int renderDpi = std::min(deviceDpi, 300);  // enough for paper, bounded in memory
  for (int i = from - 1; i < to; ++i) {
    // The painter starts on a first page, so a new one is asked for only between pages; otherwise
    // a blank sheet would come out first.
    if (i > from - 1) printer->newPage();
    const QSizeF points = doc->pagePointSize(i);
    // The page is fitted to the printable area, being enlarged or reduced as needed. With an area
    // of 4760 x 6800, an A4 page of 4958 x 7016 device pixels becomes 4760 x 6735.
    const QSize onDevice = QSize(int(points.width() * deviceDpi / 72.0), int(points.height() * deviceDpi / 72.0))
                               .scaled(area.size(), Qt::KeepAspectRatio);
    const QSize rendered(std::max(1, int(points.width() * renderDpi / 72.0)), std::max(1, int(points.height() * renderDpi / 72.0)));
    const QImage page = doc->render(i, rendered);
    // Centred across the area and aligned to its top. drawImage stretches the picture from the
    // render resolution to the device size.
    painter.drawImage(QRect(QPoint(area.x() + (area.width() - onDevice.width()) / 2, area.y()), onDevice), page);
  }
  painter.end();
  co_return true;
}

// ---- sharing ----

QCoro::Task<QVariant> shareFile(QPointer<QWidget> parent, QVariantMap args) {
  const QByteArray bytes = pluginargs::bytes(args, "bytes");
  // This one name is shown in the question, suggested in the save dialog and joined to the cache
  // folder, so it is cleaned before any of them.
  const QString name = safeFileName(pluginargs::string(args, "name"), QStringLiteral("qirvane"));
  QString mode = pluginargs::optionalString(args, "mode", QStringLiteral("ask"));
  if (mode != QLatin1String("ask") && mode != QLatin1String("save") && mode != QLatin1String("open"))
    throwBadArguments(QStringLiteral("mode must be ask, save or open"));
  if (mode == QLatin1String("ask")) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Qirvane"), name, QMessageBox::Cancel, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* save = box->addButton(QStringLiteral("Save a copy…"), QMessageBox::AcceptRole);
    QPushButton* open = box->addButton(QStringLiteral("Open with…"), QMessageBox::AcceptRole);
    QPointer<QMessageBox> guard(box);
    auto shown = runDialog(box);
    co_await shown;
    // The box deletes itself on closing, so it must still exist before it is asked for the clicked
    // button.
    if (!guard) co_return QStringLiteral("dismissed");
    QAbstractButton* clicked = guard->clickedButton();
    if (clicked == save) mode = QStringLiteral("save");
    else if (clicked == open) mode = QStringLiteral("open");
    else co_return QStringLiteral("dismissed");
  }
  // A choice made in the box has rewritten mode, so asked and preset modes run through the same
  // code from here on.
  if (mode == QLatin1String("save")) {
    auto asked = askSavePath(parent, QString(), name, {});
    const QString path = co_await asked;
    if (path.isEmpty()) co_return QStringLiteral("dismissed");
    // Throws on failure, so "saved" is returned only after the file has been committed.
    writeFile(path, bytes);
    co_return QStringLiteral("saved");
  }
  // Open with: a copy in the cache folder goes to the desktop's default application.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/shared");
  if (!QDir().mkpath(folder)) throw AppError::withCode(QStringLiteral("write_failed"), folder);
  // A later share under the same name replaces this copy. It is not deleted here, because the
  // other application may read it after this coroutine has ended.
  const QString path = folder + QLatin1Char('/') + name;
  writeFile(path, bytes);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) throw AppError::withCode(QStringLiteral("no_handler"), path);
  co_return QStringLiteral("opened");
}

}  // namespace file_plugins

QString defaultSaveFolder() {
  // The Documents folder when there is one, else home; never the working folder,
  // which may be anything (the source tree when started from it).
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // writableLocation may name a folder that does not exist, hence the isDir test as well.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

void FileSelectorPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment& env) {
  // The lambdas only pass their copy of this pointer on. The coroutines then keep it as a
  // parameter in their own frame and do not depend on the lambda's captures after an await.
  QPointer<QWidget> parent = file_plugins::dialogParent(env);
  registrar->channel(channels::fileSelector())
      .on(QStringLiteral("openFiles"), [parent](QVariantMap a) { return file_plugins::openFiles(parent, std::move(a)); })
      .on(QStringLiteral("saveLocation"), [parent](QVariantMap a) { return file_plugins::saveLocation(parent, std::move(a)); })
      .on(QStringLiteral("folderLocation"),
          [parent](QVariantMap a) { return file_plugins::folderLocation(parent, std::move(a)); });
}

void ImageCompressorPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  registrar->channel(channels::imageCompressor()).on(QStringLiteral("compress"), file_plugins::compress);
}

void GallerySaverPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  registrar->channel(channels::gallerySaver()).onSync(QStringLiteral("saveImage"), file_plugins::saveToPictures);
}

void ScannerPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  // This host offers no camera: codes come from image bytes, from a file or from typed text.
  registrar->channel(channels::scanner())
      .onSync(QStringLiteral("cameraAvailable"), [](const QVariantMap&) -> QVariant { return false; })
      .onSync(QStringLiteral("decodeImage"),
              [](const QVariantMap& a) { return file_plugins::decodeBytes(pluginargs::bytes(a, "bytes")); })
      .onSync(QStringLiteral("decodeFile"), file_plugins::decodeFile)
      .onSync(QStringLiteral("typedCode"), file_plugins::typedCode);
}

void PrintingPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment& env) {
  QPointer<QWidget> parent = file_plugins::dialogParent(env);
  registrar->channel(channels::printing())
      .onSync(QStringLiteral("canRasterize"), [](const QVariantMap&) -> QVariant { return true; })
      .on(QStringLiteral("rasterize"), file_plugins::rasterize)
      .on(QStringLiteral("printPdf"), [parent](QVariantMap a) { return file_plugins::printPdf(parent, std::move(a)); });
}

void SharePlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment& env) {
  QPointer<QWidget> parent = file_plugins::dialogParent(env);
  registrar->channel(channels::share())
      .on(QStringLiteral("shareFile"), [parent](QVariantMap a) { return file_plugins::shareFile(parent, std::move(a)); })
      .onSync(QStringLiteral("shareText"), [](const QVariantMap& a) -> QVariant {
        // Sharing text means replacing the clipboard's content, and the answer "copied" tells the
        // caller so.
        QGuiApplication::clipboard()->setText(pluginargs::string(a, "text"));
        return QStringLiteral("copied");
      });
}

}  // namespace qirvane
