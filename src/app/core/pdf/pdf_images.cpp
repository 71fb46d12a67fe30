/*
 * Loads the pictures that documents show from memory, disk or a source function supplied by the
 * caller, and ends a failed load in a null picture or the built-in logo. withChromeImages fills
 * the empty picture fields of a chrome through fetchBusinessLogo, fetchPdfImage and footerLogo,
 * which all read through pdfImagesRead. The first two share one memory cache by key, while footer
 * logos have their own. Neither cache has a lock, so these functions must be run on one thread.
 * completeChrome passes a chrome through the completer bound earlier with setChromeCompleter.
 */
#include "core/pdf/pdf_images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <exception>
#include <optional>
#include <utility>

#include "core/pdf/pdf_png.h"
#include "core/util/log.h"

namespace qirvane::pdf {

namespace {
// The limit is tested before an insert: the 31st picture finds 30 and still goes in, the 32nd
// finds 31, empties the cache and is then the only one kept.
constexpr int kPdfImgCacheMax = 30;
constexpr int kPdfFooterLogoCacheMax = 10;

QHash<QString, QImage>& pdfImgCache() {
  static QHash<QString, QImage> c;
  return c;
}
QHash<QString, QImage>& pdfFooterLogoCache() {
  static QHash<QString, QImage> c;
  return c;
}
ChromeCompleter& pdfChromeCompleterSlot() {
  static ChromeCompleter c;
  return c;
}

// The source's bytes, or none on any failure of the source.
QCoro::Task<std::optional<QByteArray>> pdfImagesRead(ImageBytesSource source, QString key) {
  if (!source) co_return std::nullopt;
  // The try spans the call as well as the await, since a source may throw before it hands back its
  // task or while the task runs.
  try {
    auto reading = source(key);
    std::optional<QByteArray> bytes = co_await reading;
    co_return bytes;
  } catch (const std::exception& e) {
    logLine("[pdf] ", QStringLiteral("image not loaded: ") + QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}
}  // namespace

QImage builtInLogo() {
  // The program's own mark, read once from its resources and kept; a read that fails is
  // not kept, so the next document tries again (until then the footer has no logo).
  static QMutex guard;
  static QImage kept;
  // The lock covers both the test and the assignment. The caller gets its own QImage handle and
  // needs no lock to use it.
  const QMutexLocker lock(&guard);
  if (kept.isNull()) kept = QImage(QStringLiteral(":/assets/icon/logo.png"));
  return kept;
}

QCoro::Task<QImage> fetchPdfImage(ImageBytesSource source, QString key) {
  if (key.isEmpty()) co_return QImage();
  if (const auto it = pdfImgCache().constFind(key); it != pdfImgCache().constEnd()) co_return *it;
  auto reading = pdfImagesRead(std::move(source), key);
  const std::optional<QByteArray> bytes = co_await reading;
  if (!bytes || bytes->isEmpty()) co_return QImage();
  const QImage img = QImage::fromData(*bytes);
  // Null pictures leave before the insert, so a key that failed is asked of the source again on
  // the next call.
  if (img.isNull()) co_return QImage();
  if (pdfImgCache().size() > kPdfImgCacheMax) pdfImgCache().clear();
  pdfImgCache().insert(key, img);
  co_return img;
}

std::optional<QString> logoCachePath(const QString& cacheDir, const QString& businessId, const QString& key) {
  // The business id comes from synced data: only the UUID form may name a file.
  if (cacheDir.isEmpty() || key.isEmpty() || !isUuidText(businessId)) return std::nullopt;
  // Sixteen hex digits (64 bits of the digest) keep the key's own characters out of the file name.
  // The id is lowercased below so that both spellings of one UUID find the same file.
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return cacheDir + QStringLiteral("/pdf_logo_") + businessId.toLower() + QLatin1Char('_') + QString::fromLatin1(digest) +
         QStringLiteral(".img");
}

QCoro::Task<QImage> fetchBusinessLogo(ImageBytesSource source, QString cacheDir, QString businessId, QString key) {
  if (key.isEmpty()) co_return QImage();
  if (const auto it = pdfImgCache().constFind(key); it != pdfImgCache().constEnd()) co_return *it;
  const std::optional<QString> path = logoCachePath(cacheDir, businessId, key);
  if (path) {
    QFile f(*path);
    if (f.open(QIODevice::ReadOnly)) {
      const QImage img = QImage::fromData(f.readAll());
      // A copy that does not decode is passed over, and the source's bytes then replace it.
      if (!img.isNull()) {
        if (pdfImgCache().size() > kPdfImgCacheMax) pdfImgCache().clear();
        pdfImgCache().insert(key, img);
        co_return img;
      }
    }
  }
  auto reading = pdfImagesRead(std::move(source), key);
  const std::optional<QByteArray> bytes = co_await reading;
  if (!bytes || bytes->isEmpty()) co_return QImage();
  const QImage img = QImage::fromData(*bytes);
  if (img.isNull()) co_return QImage();
  // Bytes are stored as they came, and only after they decoded. QSaveFile replaces the file at
  // commit, so a short write leaves an earlier copy untouched. A failure here costs the copy, not
  // the picture.
  if (path && QDir().mkpath(cacheDir)) {
    QSaveFile out(*path);
    if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) out.commit();
  }
  if (pdfImgCache().size() > kPdfImgCacheMax) pdfImgCache().clear();
  pdfImgCache().insert(key, img);
  co_return img;
}

QCoro::Task<QImage> footerLogo(ImageBytesSource source, std::optional<QString> address) {
  const QString a = address.value_or(QString()).trimmed();
  if (a.isEmpty()) co_return builtInLogo();
  if (const auto it = pdfFooterLogoCache().constFind(a); it != pdfFooterLogoCache().constEnd()) co_return *it;
  auto reading = pdfImagesRead(std::move(source), a);
  const std::optional<QByteArray> bytes = co_await reading;
  const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
  // The built-in logo is not stored under the address, so a later document tries the address
  // again.
  if (img.isNull()) co_return builtInLogo();
  if (pdfFooterLogoCache().size() > kPdfFooterLogoCacheMax) pdfFooterLogoCache().clear();
  pdfFooterLogoCache().insert(a, img);
  co_return img;
}

// Logo copies in the cache folder and the kept built-in logo stay.
void clearPdfImageCaches() {
  pdfImgCache().clear();
  pdfFooterLogoCache().clear();
}

QCoro::Task<ChromeInputs> withChromeImages(ChromeInputs in, ChromeImageKeys keys, ImageBytesSource source, QString cacheDir) {
  // The pictures load side by side (each load starts at once): a document waits for the
  // slowest of them, not for their sum.
  std::optional<QCoro::Task<QImage>> logo, businessSignature, userSignature, footer;
  if (in.business && in.business->logo.isNull() && !keys.logo.isEmpty())
    logo.emplace(fetchBusinessLogo(source, cacheDir, in.business->id, keys.logo));
  if (in.business && in.business->signature.isNull() && !keys.businessSignature.isEmpty())
    businessSignature.emplace(fetchPdfImage(source, keys.businessSignature));
  // Set from the key alone, so it stays true even when the signature's picture cannot be loaded.
  if (!keys.userSignature.isEmpty()) in.userSignatureSet = true;
  if (in.userSignature.isNull() && !keys.userSignature.isEmpty()) userSignature.emplace(fetchPdfImage(source, keys.userSignature));
  if (in.footer.enabled && in.footer.logo.isNull()) footer.emplace(footerLogo(source, in.footer.logoUrl));
  if (logo) in.business->logo = co_await *logo;
  if (businessSignature) in.business->signature = co_await *businessSignature;
  if (userSignature) in.userSignature = co_await *userSignature;
  if (footer) in.footer.logo = co_await *footer;
  co_return in;
}

void setChromeCompleter(ChromeCompleter completer) { pdfChromeCompleterSlot() = std::move(completer); }

QCoro::Task<ChromeInputs> completeChrome(ChromeInputs in) {
  // The local copy keeps the function object, and whatever it captured, alive until the await
  // ends, even if another completer is bound meanwhile.
  ChromeCompleter completer = pdfChromeCompleterSlot();
  if (!completer) co_return in;
  auto completing = completer(in);
  ChromeInputs out = co_await completing;
  co_return out;
}

}  // namespace qirvane::pdf
