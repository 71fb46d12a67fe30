// Requests to the local backend as its network face reads them. The first byte picks
// the method and whether the request carries the public key and a signed-in owner's
// token; then a line with the path and query, header lines, an empty line and the
// body. Every request gets an answer with a real status (never an internal error)
// and a JSON (or empty) body,
// nothing but the store's own folder is ever written, and the store stays sound.
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>

#include "fuzz_support.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"

using namespace qirvane;
using namespace qirvane::localbackend;

namespace {

constexpr const char* kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "OTHER"};

struct LocalBackend {
  QTemporaryDir dir;
  std::unique_ptr<BackendStore> store;
  std::unique_ptr<BackendServer> server;
  QByteArray token;

  LocalBackend() {
    StoreOptions o;
    o.hashIterations = 1;
    o.storageDir = dir.filePath(QStringLiteral("storage"));
    o.revealCodes = true;
    store = std::make_unique<BackendStore>(QStringLiteral(":memory:"), o);
    server = std::make_unique<BackendServer>(*store, "fuzz-key");
    store->createOwner(QStringLiteral("owner@shop.test"), QStringLiteral("a-long-password"));
    token = store->passwordGrant(QStringLiteral("owner@shop.test"), QStringLiteral("a-long-password"))
                .str(QStringLiteral("access_token"))
                .toUtf8();
    FUZZ_CHECK(!token.isEmpty());
  }
};

LocalBackend& backend() {
  static LocalBackend* b = [] {
    fuzz::quietLogLines();
    return new LocalBackend;
  }();
  return *b;
}

// Splits off one line ("\n" or "\r\n"); false at the end of the input.
bool takeLine(const char*& p, const char* end, QByteArray* line) {
  if (p >= end) return false;
  const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
  const char* stop = nl ? nl : end;
  *line = QByteArray(p, qsizetype(stop - p));
  if (line->endsWith('\r')) line->chop(1);
  p = nl ? nl + 1 : end;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  LocalBackend& b = backend();
  if (size < 2) return 0;
  static int runs = 0;
  const uint8_t flags = data[0];
  const char* p = reinterpret_cast<const char*>(data + 1);
  const char* end = reinterpret_cast<const char*>(data + size);

  Request r;
  r.method = kMethods[flags & 7];
  QByteArray target;
  takeLine(p, end, &target);
  const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromUtf8(target));
  r.path = url.path();
  r.query = QUrlQuery(url);
  if (flags & 8) r.headers.push_back({"apikey", "fuzz-key"});
  if (flags & 16) r.headers.push_back({"Authorization", "Bearer " + b.token});
  QByteArray line;
  while (takeLine(p, end, &line) && !line.isEmpty()) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) r.headers.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  r.body = QByteArray(p, qsizetype(end - p));

  const BackendServer::Answer a = b.server->handle(r);
  FUZZ_CHECK(a.status >= 100 && a.status <= 599);
  FUZZ_CHECK(a.status != 500);
  bool octets = false;
  for (const auto& [k, v] : a.headers) octets = octets || v == "application/octet-stream";
  if (!a.body.isEmpty() && !octets) FUZZ_CHECK(Payload::tryParse(a.body).has_value());

  // Nothing lands beside the store's own storage folder.
  const QStringList beside = QDir(b.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  FUZZ_CHECK(beside.isEmpty() || beside == QStringList{QStringLiteral("storage")});
  if (++runs % 512 == 0) {
    auto check = b.store->db().prepareUncached(QStringLiteral("PRAGMA quick_check"));
    FUZZ_CHECK(check.step() && check.text(0) == QStringLiteral("ok"));
  }
  return 0;
}
