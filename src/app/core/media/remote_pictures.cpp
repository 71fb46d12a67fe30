/*
 * Serves pictures by address out of a bounded memory cache and fetches the ones it lacks. A
 * request runs from picture() through the fetcher's get() to arrive(), which stores the decoded
 * image or marks the address as failed, then emits settled. An address waits in running_ between
 * those two ends, so repeated asks start no second fetch. Views are expected to ask again after
 * settled.
 */
#include "core/media/remote_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace qirvane {

HttpPictureFetcher::~HttpPictureFetcher() {
  // An aborted reply still reports finished; with the flag set first, its handler returns before
  // it calls done.
  ending_ = true;
  for (QNetworkReply* reply : nam_.findChildren<QNetworkReply*>())
    if (reply->isRunning()) reply->abort();
}

void HttpPictureFetcher::get(const QUrl& url, qint64 maxBytes, Done done) {
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    done(std::nullopt);
    return;
  }
  QNetworkRequest req(url);
  req.setTransferTimeout(6000);
  QNetworkReply* reply = nam_.get(req);
  auto tooBig = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, tooBig](qint64 received, qint64 total) {
    if (received > maxBytes || total > maxBytes) {
      *tooBig = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, maxBytes, tooBig, done = std::move(done)] {
    reply->deleteLater();
    if (ending_) return;
    const bool ok = !*tooBig && reply->error() == QNetworkReply::NoError &&
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // One byte past the limit is enough to tell a body that is too long from one that just fits.
    QByteArray body = ok ? reply->read(maxBytes + 1) : QByteArray();
    if (!ok || body.size() > maxBytes) done(std::nullopt);
    else done(std::move(body));
  });
}

RemotePictures::RemotePictures(std::unique_ptr<PictureFetcher> fetcher, QObject* parent)
    : QObject(parent), fetcher_(std::move(fetcher)), pictures_(kMemoryBudget) {}

RemotePictures::~RemotePictures() {
  // The QPointer in a pending callback still holds during this destructor, so the flag is what
  // stops a fetcher that calls back while it is being ended.
  dying_ = true;
  fetcher_.reset();
}

QImage RemotePictures::picture(const QString& url) {
  if (QImage* hit = pictures_.object(url)) return *hit;
  if (url.isEmpty() || failed_.contains(url) || running_.contains(url) || !fetcher_) return {};
  // Entered before get(), which answers at once for an address that is not https: arrive() then
  // runs inside this call and must find the entry to remove.
  running_.insert(url);
  QPointer<RemotePictures> self(this);
  fetcher_->get(QUrl(url), kMaxBytes, [self, url](std::optional<QByteArray> body) {
    if (self && !self->dying_) self->arrive(url, std::move(body));
  });
  return {};
}

void RemotePictures::arrive(const QString& url, std::optional<QByteArray> body) {
  running_.remove(url);
  QImage image;
  if (body && !body->isEmpty()) {
    QBuffer buffer(&*body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the picture's header, so an oversized one is refused before its pixels
    // are decoded. A format that tells no size counts as a failure.
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide) image = reader.read();
  }
  // Views draw these small; a large picture is kept at a size a card can use, so one
  // picture can never outgrow the whole memory budget (it would then be fetched again).
  if (!image.isNull() && std::max(image.width(), image.height()) > kKeptSide)
    image = image.scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (image.isNull()) {
    failed_.insert(url);
  } else {
    // Taken before the image is moved from. At 4 bytes a pixel, a 1280x1280 picture costs
    // 6,553,600 bytes, so the budget holds seven of them.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
    pictures_.insert(url, new QImage(std::move(image)), cost);
  }
  emit settled(url);
}

const Provider<RemotePictures> remotePicturesProvider{QStringLiteral("remotePicturesProvider"), [](Ref&) {
  return std::make_shared<RemotePictures>(std::make_unique<HttpPictureFetcher>());
}};

}  // namespace qirvane
