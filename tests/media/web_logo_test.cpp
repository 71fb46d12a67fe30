// A document's promotional logo set by its web address is fetched through the program's
// own picture source (the account's media service), not only storage keys; the
// backend's key never goes to that other host, and a miss keeps the built-in logo.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include "core/db/app_db.h"
#include "core/pdf/pdf_images.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/stored_image.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Answers every request with one scripted status and body, keeping what was asked.
class PictureHost : public QObject {
 public:
  PictureHost() {
    // No port is given, so the system picks a free one; url() reads it back through serverPort().
    server.listen(QHostAddress::LocalHost);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        // A request may arrive in several pieces, so bytes gather in asked until the blank line
        // that ends the headers. That buffer is shared by all connections, so it has to be cleared
        // between cases or an old blank line would trigger an early answer.
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          asked += s->readAll();
          if (!asked.contains("\r\n\r\n")) return;
          // The socket stays open after the reply, so Content-Length is what tells the client
          // where the picture ends.
          s->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body);
          s->flush();
        });
      }
    });
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }
  QTcpServer server;
  QByteArray status = "200 OK";
  QByteArray body;
  QByteArray asked;
};

QByteArray pngOf(const QColor& colour) {
  QImage img(40, 20, QImage::Format_ARGB32);
  img.fill(colour);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return out;
}

TEST(WebLogo, TheFooterLogoAtAWebAddressComesThroughTheProgramsPictureSource) {
  struct KeyedBackend : test::FakeBackendClient {
    // A recognisable value lets the test search the raw request text for the key.
    QByteArray publicApiKey() const override { return "secret-api-key"; }
  } backend;
  setBackendClient(&backend);
  std::unique_ptr<AppDb> db = test::openNewDb(test::testDir() + QStringLiteral("/weblogo.sqlite"), QStringLiteral("weblogo"));
  // The shared pointer gets an empty deleter because the unique_ptr above owns the database; a
  // normal deleter would free it twice.
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  bindLocalMedia(container);
  const pdf::ImageBytesSource source = container.read(imageSourceSeamProvider).imageBytes;
  ASSERT_TRUE(source);
  PictureHost host;
  host.body = pngOf(QColor(200, 30, 30));
  const struct {
    const char* what;
    QByteArray status;
    bool fetched;
  } cases[] = {{"answered", "200 OK", true}, {"missing", "404 Not Found", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdf::clearPdfImageCaches();
    // The 404 case still sends the same valid PNG body, so the fallback has to come from the
    // status and not from a picture that fails to decode.
    host.status = c.status;
    host.asked.clear();
    const QImage logo = test::await(pdf::footerLogo(source, host.url(QStringLiteral("/logo-%1.png").arg(c.what))));
    EXPECT_FALSE(host.asked.isEmpty()) << "the address was asked for";
    EXPECT_FALSE(host.asked.contains("secret-api-key")) << "the backend's key stays with the backend";
    if (c.fetched) {
      EXPECT_NE(logo, pdf::builtInLogo());
      EXPECT_EQ(logo.size(), QSize(40, 20));
      // PNG is lossless, so the fill colour comes back exactly.
      EXPECT_EQ(logo.pixelColor(5, 5), QColor(200, 30, 30));
    } else {
      EXPECT_EQ(logo, pdf::builtInLogo());
    }
  }
  // Other schemes are not fetched at all.
  host.asked.clear();
  // The source is called directly here, not through footerLogo, so a refusal shows as an empty
  // result instead of as the built-in logo.
  EXPECT_FALSE(test::await(source(QStringLiteral("ftp://127.0.0.1:%1/logo.png").arg(host.server.serverPort()))));
  EXPECT_TRUE(host.asked.isEmpty());
  // The fake backend is a local of this test, so the global pointer is reset before it goes out of
  // scope.
  setBackendClient(nullptr);
  db->close();
}

}  // namespace
}  // namespace qirvane
