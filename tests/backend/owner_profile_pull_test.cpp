// The owner profile the backend makes with the account reaches the app's database with
// the first pull, also when an older version made it without its times.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/sync_engine.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "support/await.h"

namespace qirvane {
namespace {

// Both cases run the same path in a fresh temporary folder: create the owner in the backend's
// store, serve it over loopback, sign in, sync once into an empty app database, then look the
// profile up by the id createOwner returned.
TEST(OwnerProfilePull, TheOwnersProfileReachesTheApp) {
  struct Case {
    const char* what;
    bool madeBefore;  // by a version that gave the row no times, then started again
  };
  for (const Case c : {Case{"a new owner", false}, Case{"an owner made before", true}}) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    const QString path = dir.filePath(QStringLiteral("backend.sqlite"));
    auto store = std::make_unique<localbackend::BackendStore>(path, o);
    const QString owner = store->createOwner(QStringLiteral("o@shop.test"), QStringLiteral("password-o"), QStringLiteral("0300 7654321"),
                                             QStringLiteral("Owner Name"));
    if (c.madeBefore) {
      // json_remove drops just these two keys from the stored JSON, so email and full_name stay
      // for the checks below.
      store->db().run(QStringLiteral("UPDATE rest_profiles SET body = json_remove(body, '$.updated_at', '$.created_at')"));
      // Close the old store first: assigning straight away would build the new one while the old
      // still had the same file open.
      store.reset();
      store = std::make_unique<localbackend::BackendStore>(path, o);
    }
    // The server is given *store, so the store has to be swapped before this point, and being
    // declared later the server is destroyed first.
    localbackend::BackendServer server(*store, QByteArray("k"));
    // Port 0 lets the system pick a free one, so baseUrl() is read only after the start.
    ASSERT_NE(server.start(0), 0);
    BackendSettings s;
    s.baseUrl = QUrl(server.baseUrl());
    s.apiKey = "k";
    s.sessionFile = dir.filePath(QStringLiteral("session.json"));
    HttpBackendClient client(s);
    test::await(client.signInWithPassword(QStringLiteral("o@shop.test"), QStringLiteral("password-o")));
    std::unique_ptr<AppDb> db = AppDb::openFile(dir.filePath(QStringLiteral("app.sqlite")), QStringLiteral("o"));
    SyncEngine engine(*db, client);
    const SyncReport report = test::await(engine.syncNow(), 60000);
    // EXPECT, not ASSERT: after a failed sync the profile checks and the next case still run.
    EXPECT_TRUE(report.ok()) << c.what << " " << report.toString().toStdString();
    EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT email FROM profiles WHERE user_id = ?"), owner),
              QStringLiteral("o@shop.test"))
        << c.what;
    EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT full_name FROM profiles WHERE user_id = ?"), owner),
              QStringLiteral("Owner Name"))
        << c.what;
  }
}

}  // namespace
}  // namespace qirvane
