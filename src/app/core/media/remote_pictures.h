#pragma once
// Public pictures named by an address (a video's thumbnail, an article's preview, a
// learning card's picture): fetched once per address and kept in memory for the run, so
// every view that shows the same address draws it at once. Only https is fetched. A
// body over 4 MB, one that is not a picture, or a picture over 4,096 pixels a side is a
// failure, and a failed address is not asked again in this run: views keep their
// placeholder.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class PictureFetcher {
 public:
  using Done = std::function<void(std::optional<QByteArray>)>;
  virtual ~PictureFetcher() = default;
  // Calls done once, on this thread, with the body of a 200 answer, or with nothing.
  // Ending the fetcher ends its fetches without calling them back.
  virtual void get(const QUrl& url, qint64 maxBytes, Done done) = 0;
};

// Over the network, with a 6 s limit per picture.
class HttpPictureFetcher : public PictureFetcher {
 public:
  ~HttpPictureFetcher() override;
  void get(const QUrl& url, qint64 maxBytes, Done done) override;

 private:
  QNetworkAccessManager nam_;
  bool ending_ = false;
};

class RemotePictures : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxBytes = 4ll * 1024 * 1024;
  static constexpr int kMaxSide = 4096;
  // The longest side a picture is kept at.
  static constexpr int kKeptSide = 1280;
  // Decoded pictures kept, in bytes; the least recently asked go first.
  static constexpr qint64 kMemoryBudget = 48ll * 1024 * 1024;

  explicit RemotePictures(std::unique_ptr<PictureFetcher> fetcher, QObject* parent = nullptr);
  ~RemotePictures() override;
  // The picture once it has arrived; otherwise a null image, and its fetch starts
  // (one at a time for an address; never again after a failure).
  QImage picture(const QString& url);
  bool failed(const QString& url) const { return failed_.contains(url); }

 signals:
  // An address's fetch ended, with a picture or without.
  void settled(const QString& url);

 private:
  void arrive(const QString& url, std::optional<QByteArray> body);
  std::unique_ptr<PictureFetcher> fetcher_;
  QCache<QString, QImage> pictures_;
  QSet<QString> running_;
  QSet<QString> failed_;
  bool dying_ = false;
};

extern const Provider<RemotePictures> remotePicturesProvider;

}  // namespace qirvane
