#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/media/remote_pictures.h"

namespace qirvane {
namespace {

// Holds each fetch until the test answers it; counts what was asked.
struct HeldFetcher : PictureFetcher {
  QList<QUrl> asked;
  QList<Done> waiting;
  bool* ended = nullptr;
  ~HeldFetcher() override {
    waiting.clear();
    if (ended) *ended = true;
  }
  void get(const QUrl& url, qint64 maxBytes, Done done) override {
    EXPECT_EQ(maxBytes, RemotePictures::kMaxBytes);
    asked << url;
    waiting << std::move(done);
  }
  void answer(int i, std::optional<QByteArray> body) {
    Done d = waiting[i];
    d(std::move(body));
  }
};

QByteArray png(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Each address is asked once per run, whatever number of views want it; a picture
// is kept, a failure (no answer, not a picture, too large a side) is never asked again.
TEST(RemotePictures, AsksOnceKeepsPicturesAndGivesUpOnFailures) {
  auto* fetcher = new HeldFetcher;
  RemotePictures pictures{std::unique_ptr<PictureFetcher>(fetcher)};
  QSignalSpy settled(&pictures, &RemotePictures::settled);
  struct Case {
    const char* url;
    std::optional<QByteArray> body;
    bool kept;
  };
  const Case cases[] = {
      {"https://cdn.example.com/a.png", png(QSize(64, 36)), true},
      {"https://cdn.example.com/none.png", std::nullopt, false},
      {"https://cdn.example.com/text.png", QByteArray("<html>not found</html>"), false},
      {"https://cdn.example.com/huge.png", png(QSize(RemotePictures::kMaxSide + 1, 8)), false},
  };
  int i = 0;
  for (const Case& c : cases) {
    const QString url = QString::fromLatin1(c.url);
    EXPECT_TRUE(pictures.picture(url).isNull());
    EXPECT_TRUE(pictures.picture(url).isNull()) << "a second view waits for the same fetch";
    ASSERT_EQ(fetcher->asked.size(), i + 1) << c.url;
    fetcher->answer(i, c.body);
    ASSERT_EQ(settled.size(), i + 1);
    EXPECT_EQ(settled.last().at(0).toString(), url);
    EXPECT_EQ(!pictures.picture(url).isNull(), c.kept) << c.url;
    EXPECT_EQ(pictures.failed(url), !c.kept) << c.url;
    EXPECT_EQ(fetcher->asked.size(), i + 1) << c.url << ": never asked again";
    ++i;
  }
  EXPECT_EQ(pictures.picture(QStringLiteral("https://cdn.example.com/a.png")).size(), QSize(64, 36));
  EXPECT_TRUE(pictures.picture(QString()).isNull());
  EXPECT_EQ(fetcher->asked.size(), i) << "an empty address is not fetched";
}

// Gone with a fetch under way: the fetcher is ended first and nothing is called back.
TEST(RemotePictures, EndsItsFetcherFirstWhenItGoes) {
  bool ended = false;
  std::function<void(std::optional<QByteArray>)> late;
  {
    auto* fetcher = new HeldFetcher;
    fetcher->ended = &ended;
    RemotePictures pictures{std::unique_ptr<PictureFetcher>(fetcher)};
    pictures.picture(QStringLiteral("https://cdn.example.com/slow.png"));
    late = fetcher->waiting.first();
  }
  EXPECT_TRUE(ended);
  late(png(QSize(4, 4)));  // an answer arriving after the end reaches nobody
}

// Only https with a host goes to the network; anything else fails at once.
TEST(RemotePictures, OnlyHttpsIsFetched) {
  HttpPictureFetcher http;
  for (const char* url : {"http://cdn.example.com/a.png", "file:///etc/passwd", "https:///a.png"}) {
    bool called = false;
    http.get(QUrl(QString::fromLatin1(url)), RemotePictures::kMaxBytes, [&](std::optional<QByteArray> body) {
      called = true;
      EXPECT_FALSE(body.has_value()) << url;
    });
    EXPECT_TRUE(called) << url;
  }
}

}  // namespace
}  // namespace qirvane
