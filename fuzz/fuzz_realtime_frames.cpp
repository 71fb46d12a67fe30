// Realtime frames as the client reads them, handled as the realtime service handles
// them: a row change of a synchronised table is stored at once in the account's
// database, a broadcast is a hint. Nothing crashes, a frame of another topic or an
// unknown event is ignored, and the database stays sound.
#include <QTemporaryDir>

#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_engine.h"
#include "fuzz_support.h"

using namespace qirvane;

namespace {

const QString kTopic = QStringLiteral("realtime:biz:0b0e7c55-5a1e-4f6f-9d87-3f1f3c1c2a10");
const QString kJoinRef = QStringLiteral("1");

struct Device {
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<SyncEngine> engine;
  std::unique_ptr<RealtimeService> realtime;
  Device() {
    db = AppDb::openFile(dir.filePath(QStringLiteral("rt.sqlite")), QStringLiteral("rt"));
    BackendSettings s;
    s.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    s.apiKey = "k";
    client = std::make_unique<HttpBackendClient>(s);  // nobody signed in: nothing goes out
    engine = std::make_unique<SyncEngine>(*db, *client);
    realtime = std::make_unique<RealtimeService>(*client, *engine);
  }
};

Device& device() {
  static Device* d = [] {
    fuzz::quietLogLines();
    return new Device;
  }();
  return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  Device& d = device();
  using Kind = HttpBackendClient::Frame::Kind;
  const HttpBackendClient::Frame f = HttpBackendClient::readFrame(fuzz::text(data, size), kTopic, kJoinRef);
  switch (f.kind) {
    case Kind::rowChange: {
      auto handled = d.realtime->onChange(f.table, f.type, f.payload);
      FUZZ_CHECK(handled.isReady());  // stored at once, nothing awaited
      break;
    }
    case Kind::broadcast:
      if (f.event == QLatin1String("msg")) d.realtime->onBroadcast(f.payload);
      else if (f.event == QLatin1String("sync")) d.realtime->onSyncPing(f.payload);
      break;
    case Kind::ignored:
    case Kind::joinReply:
    case Kind::heartbeatReply:
    case Kind::channelError:
    case Kind::closed:
      break;
  }
  static int runs = 0;
  if (++runs % 256 == 0)
    FUZZ_CHECK(query::scalar<QString>(d.db->connection(), QStringLiteral("PRAGMA quick_check")) == QStringLiteral("ok"));
  return 0;
}
