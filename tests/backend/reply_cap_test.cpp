// Answers far over their limit, on the kept connections of the backend client (table
// reads, server functions, sign-in, storage addresses) and of the upload service (a
// photo's bytes, the answer to a photo's upload): each is refused while the process
// holds no more than the limit and a read, and nothing of it stays held afterwards.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <zlib.h>

#include "core/backend/http_backend_client.h"
#include "core/media/upload_service.h"
#include "support/fake_backend_client.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

constexpr qint64 kMiB = 1024 * 1024;

// Under the address sanitizer freed blocks wait in its quarantine before they are used
// again, so the resident size counts every block ever read: it is shown, not checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kQuarantine = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kQuarantine = true;
#else
constexpr bool kQuarantine = false;
#endif
#else
constexpr bool kQuarantine = false;
#endif

// What the sockets between the flood and the client may hold once the client stops
// reading: the largest receive buffer the kernel grows a TCP socket to, and the largest
// send buffer (the third figures of tcp_rmem and tcp_wmem). A machine that raised them
// (32 MB here) lets a loaded client's socket take that much before it is read.
qint64 socketsOnTheWayBytes() {
  const auto largest = [](const char* path, qint64 fallback) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return fallback;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 v = parts.value(2).toLongLong(&ok);
    return ok ? v : fallback;
  };
  return largest("/proc/sys/net/ipv4/tcp_rmem", 6 * kMiB) + largest("/proc/sys/net/ipv4/tcp_wmem", 4 * kMiB);
}

// The process's resident size now, and at most since the last resetPeak(), in kB.
qint64 ownResidentKb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().split(' ').value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}
qint64 ownPeakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}
// Freed memory the allocator still caches is handed back first, so that what is counted
// is what the process holds.
qint64 heldKb() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return ownResidentKb();
}
bool resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// 256 MB of zeros, gzip-compressed to a few hundred kB.
const QByteArray& gzipBomb() {
  static const QByteArray bomb = [] {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(int(kMiB), '\0');
    QByteArray out;
    char buf[64 * 1024];
    for (int i = 0; i < 256; ++i) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
      z.avail_in = uInt(zeros.size());
      const int flush = i == 255 ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        deflate(&z, flush);
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
  }();
  return bomb;
}

// A loopback server on its own thread that answers every request with a flood: it
// writes block by block with blocking writes (holding no more than a block itself)
// until the client closes, and counts what it wrote.
class FloodServer {
 public:
  enum class Shape { chunks, toClose, gzip };
  explicit FloodServer(Shape shape) : shape_(shape) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  qint64 written() const { return written_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      if (readRequest(fd)) flood(fd);
      ::close(fd);
    }
  }
  // The request's head and body (by its length); false when the client went first.
  bool readRequest(int fd) {
    QByteArray in;
    char buf[16 * 1024];
    for (;;) {
      const qsizetype end = in.indexOf("\r\n\r\n");
      if (end >= 0) {
        const QByteArray head = in.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (in.size() >= end + 4 + length) return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (stop_ || ::poll(&p, 1, 5000) <= 0) return false;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in.append(buf, n);
    }
  }
  bool put(int fd, const QByteArray& bytes) {
    qint64 at = 0;
    while (at < bytes.size() && !stop_) {
      const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n;
      written_ += n;
    }
    return at == bytes.size();
  }
  void flood(int fd) {
    const QByteArray block(int(kMiB), 'x');
    switch (shape_) {
      case Shape::chunks: {
        if (!put(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
        const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
        while (put(fd, chunk)) {
        }
        return;
      }
      case Shape::toClose:
        if (!put(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n")) return;
        while (put(fd, block)) {
        }
        return;
      case Shape::gzip: {
        const QByteArray& bomb = gzipBomb();
        if (!put(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
                         QByteArray::number(bomb.size()) + "\r\n\r\n"))
          return;
        put(fd, bomb);
        // The client reads to the end, or closes first.
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 20) >= 0 && !(p.revents & POLLIN)) {
        }
        while (!stop_ && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
        return;
      }
    }
  }

  Shape shape_;
  int listen_ = -1;
  quint16 port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<qint64> written_{0};
};

// The code and message of the AppError a call fails with ("" when it succeeds).
QString capFailureOf(QCoro::Task<> task) {
  try {
    await(std::move(task), 60000);
  } catch (const AppError& e) {
    return e.code() + QStringLiteral(": ") + e.message();
  }
  return {};
}

std::unique_ptr<HttpBackendClient> cappedClientOf(const QString& base) {
  BackendSettings s;
  s.baseUrl = QUrl(base);
  s.apiKey = "anon-key";
  return std::make_unique<HttpBackendClient>(s);
}

// A backend whose signed storage addresses are those of the flood server.
class FloodStoreBackend : public test::FakeBackendClient {
 public:
  explicit FloodStoreBackend(QString base) : base_(std::move(base)) {
    BackendSession session;
    session.accessToken = QStringLiteral("token");
    session.user.id = QStringLiteral("user-1");
    restoreSession(session);
  }
  QCoro::Task<QString> signedUploadUrl(QString bucket, QString path, CallOptions) override {
    co_return base_ + QStringLiteral("/object/upload/sign/") + bucket + QLatin1Char('/') + path + QStringLiteral("?token=t");
  }
  QCoro::Task<QString> signedDownloadUrl(QString bucket, QString path, int, CallOptions) override {
    co_return base_ + QStringLiteral("/object/sign/") + bucket + QLatin1Char('/') + path + QStringLiteral("?token=t");
  }

 private:
  QString base_;
};

const QString kFloodPhotoKey = QStringLiteral("biz/biz-1/product_photo/0b5d6a2e-8f6c-4a57-9a3c-1d2e3f4a5b6c.jpg");

TEST(ReplyCap, AnAnswerOverTheLimitIsRefusedHoldingNoMoreThanTheLimitAndARead) {
  using Call = std::function<QCoro::Task<>(HttpBackendClient&)>;
  const Call read = [](HttpBackendClient& c) -> QCoro::Task<> {
    TableQuery q;
    q.table = QStringLiteral("parties");
    co_await c.select(q);
  };
  const Call function = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.invokePublicFunction(QStringLiteral("auth-otp"), QStringLiteral("lookup"), "{}");
  };
  // Sign-in, a session's refresh and the storage addresses of an upload and a download
  // go over the same kept connections, under the same bound.
  const Call signIn = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  };
  const Call refresh = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.setSessionFromRefreshToken(QStringLiteral("a-refresh-token"));
  };
  const Call upload = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.signedUploadUrl(QStringLiteral("media"), QStringLiteral("k/photo.jpg"));
  };
  const Call download = [](HttpBackendClient& c) -> QCoro::Task<> {
    co_await c.signedDownloadUrl(QStringLiteral("media"), QStringLiteral("k/photo.jpg"), 60);
  };
  using Shape = FloodServer::Shape;
  // One request of the path against the server at `base`, everything it made gone when
  // it returns; the code of its failure ("" when it succeeds, "none" when it gives
  // nothing). `warm`: the run before, that what a path keeps for good is not counted.
  using Run = std::function<QString(const QString& base, bool warm)>;
  const auto ofClient = [](Call call) -> Run {
    return [call](const QString& base, bool warm) {
      auto client = cappedClientOf(base);
      if (warm) client->setReplyLimit(64 * 1024);
      const QString failure = capFailureOf(call(*client));
      client.reset();
      return failure;
    };
  };
  const auto ofPhotos = [](bool up) -> Run {
    return [up](const QString& base, bool) {
      QTemporaryDir dir;
      FloodStoreBackend backend(base);
      UploadService svc(dir.filePath(QStringLiteral("media")), [&backend]() -> BackendClient* { return &backend; });
      bool ok = false;
      if (up) {
        // Parking starts a pass of the queue; it ends when the upload landed or failed.
        EXPECT_TRUE(svc.parkForKey(kFloodPhotoKey, QByteArray(4096, 'p')));
        for (int i = 0; i < 6000 && svc.isUploading(kFloodPhotoKey); ++i) test::waitForEvents(10);
        ok = svc.pendingCount() == 0;
      } else {
        ok = await(svc.imageBytes(kFloodPhotoKey), 60000).has_value();
      }
      return ok ? QString() : QStringLiteral("none");
    };
  };
  struct Path {
    const char* what;
    qint64 cap;
    Run run;
  };
  const qint64 clientCap = HttpBackendClient::kReplyLimit;
  const QList<Path> paths{
      {"a table read", clientCap, ofClient(read)},
      {"a function", clientCap, ofClient(function)},
      {"a sign-in", clientCap, ofClient(signIn)},
      {"a session's refresh", clientCap, ofClient(refresh)},
      {"an upload's address", clientCap, ofClient(upload)},
      {"a download's address", clientCap, ofClient(download)},
      {"a photo's download", UploadService::kDownloadReplyMax, ofPhotos(false)},
      {"a photo upload's answer", UploadService::kUploadReplyMax, ofPhotos(true)},
  };
  struct Case {
    QString what;
    Shape shape;
    Path path;
  };
  const QList<std::pair<const char*, Shape>> shapes{
      {"answered with endless chunks", Shape::chunks},
      {"answered to the close", Shape::toClose},
      {"answered with a gzip bomb", Shape::gzip},
  };
  QList<Case> cases;
  for (const Path& path : paths)
    for (const auto& [how, shape] : shapes)
      cases.push_back({QString::fromLatin1(path.what) + QLatin1Char(' ') + QString::fromLatin1(how), shape, path});
  gzipBomb();
  ASSERT_TRUE(resetPeak());
  for (const Case& c : cases) {
    FloodServer server(c.shape);
    {
      FloodServer warm(Shape::toClose);
      c.path.run(warm.baseUrl(), true);
    }
    for (int i = 0; i < 5; ++i) test::waitForEvents(1);
    const qint64 before = heldKb();
    ASSERT_TRUE(resetPeak());
    const QString failure = c.path.run(server.baseUrl(), false);
    const qint64 peak = ownPeakKb();
    for (int i = 0; i < 10; ++i) test::waitForEvents(1);
    const qint64 after = heldKb();
    const qint64 cap = c.path.cap;
    std::printf("[ memory ] %s: +%lld kB at most, +%lld kB after, %lld kB sent\n", qPrintable(c.what),
                static_cast<long long>(peak - before), static_cast<long long>(after - before),
                static_cast<long long>(server.written() / 1024));
    EXPECT_FALSE(failure.isEmpty()) << c.what.toStdString();
    // Refused for its size (inflated, for the gzip bomb), not for a fault of its form:
    // under the sanitizers, where the memory is not measured, this is what shows it.
    if (c.path.cap == clientCap) {
      EXPECT_EQ(failure, QStringLiteral("bad_reply: the backend's answer is too large")) << c.what.toStdString();
    }
    // What was sent before the client stopped reading: the limit, a read (1 MB) and
    // what the sockets on the way hold (16 MB at least).
    EXPECT_LT(server.written(), cap + std::max(16 * kMiB, 2 * kMiB + socketsOnTheWayBytes())) << c.what.toStdString();
    if (kQuarantine) continue;
    EXPECT_LT(peak - before, (cap + 12 * kMiB) / 1024) << c.what.toStdString();
    EXPECT_LT(after - before, 4 * 1024) << c.what.toStdString();
  }
}

}  // namespace
}  // namespace qirvane
