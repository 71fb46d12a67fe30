#pragma once
// The pictures documents show: the business logo and signatures (stored images, read
// through the app's stored-image source), the promotional footer's logo and the built-in
// logo. Every load ends in a picture or in none; no load fails a document, and a
// document is drawn without a picture it cannot have (offline included).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/pdf/pdf_chrome.h"

namespace qirvane::pdf {

// Bytes of a stored image by its key or address; none when it cannot be had.
using ImageBytesSource = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;

// The built-in logo: the program's own mark from its resources (none while it cannot be read).
QImage builtInLogo();

// A stored image as a picture: the memory cache (emptied when it holds more than 30),
// then the source. Nothing for an empty key, missing bytes or bytes that are no picture;
// only pictures are cached.
QCoro::Task<QImage> fetchPdfImage(ImageBytesSource source, QString key);

// The business logo: memory cache, then the copy in the cache folder, then the source
// (a fetched logo is copied to the folder). The copy's file name comes from the business
// id, only when it has the UUID form, and a digest of the key, so a changed logo gets a
// new file. Without a copy and without the source: none.
QCoro::Task<QImage> fetchBusinessLogo(ImageBytesSource source, QString cacheDir, QString businessId, QString key);
// The copy's path, or none when the business id is not a UUID or the key is empty.
std::optional<QString> logoCachePath(const QString& cacheDir, const QString& businessId, const QString& key);

// The promotional footer's logo: the built-in logo for an empty address or any failure;
// fetched ones kept by address (emptied when it holds more than 10).
QCoro::Task<QImage> footerLogo(ImageBytesSource source, std::optional<QString> address);

// Empties the memory caches (tests, sign-out).
void clearPdfImageCaches();

// The stored-image keys a chrome's pictures come from.
struct ChromeImageKeys {
  QString logo;               // the business's logo
  QString businessSignature;  // the business's signature
  QString userSignature;      // the signed-in user's profile signature
};

// Loads the pictures of a chrome into its inputs: the logo (when the business has one),
// the signatures, and the promotional footer's logo when the footer is enabled.
QCoro::Task<ChromeInputs> withChromeImages(ChromeInputs in, ChromeImageKeys keys, ImageBytesSource source, QString cacheDir);

// The app's completion of a document's chrome inputs (its footer settings and pictures),
// bound once at start; the document share entry points run it before building. Unbound,
// the inputs stay as they are.
using ChromeCompleter = std::function<QCoro::Task<ChromeInputs>(ChromeInputs)>;
void setChromeCompleter(ChromeCompleter completer);
QCoro::Task<ChromeInputs> completeChrome(ChromeInputs in);

}  // namespace qirvane::pdf
