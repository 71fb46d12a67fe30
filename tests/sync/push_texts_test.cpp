// The push hands its client the outbox's stored texts; a client that does not write its
// own bodies gets them parsed by the interface's default.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "core/db/app_db.h"
#include "core/sync/sync_engine.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "sync/fake_session.h"
#include "support/fresh_db.h"

namespace qirvane {
namespace {

using test::await;

// Records the texts it is handed, then stores them through the default (parsed rows).
class TextRecordingBackend : public test::FakeBackendClient {
 public:
  QList<QByteArray> texts;
  QCoro::Task<QList<Payload>> upsertTexts(QString table, QList<QByteArray> rows, UpsertOptions upsertOptions,
                                          CallOptions options) override {
    texts << rows;
    return FakeBackendClient::upsertTexts(std::move(table), std::move(rows), std::move(upsertOptions), std::move(options));
  }
};

TEST(PushTextsTest, TheClientGetsTheStoredTextsAsTheyAreAndTheDefaultStoresThemParsed) {
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("a.sqlite")), QStringLiteral("a"));
  // Spellings a parse and a new dump would change: an escape and a number's zero.
  const QList<QByteArray> stored{R"({"id":"p1","business_id":"b1","name":"caf\u00e9","rate":1.50})",
                                 R"({"id":"p2","business_id":"b1","name":"B"})"};
  for (const QByteArray& text : stored)
    db->connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', ?, ?)"),
                         Payload::parse(text).str(QStringLiteral("id")), QString::fromUtf8(text));
  TextRecordingBackend client;
  test::restoreHourSession(client, QStringLiteral("u1"));
  SyncEngine engine(*db, client);

  const SyncReport r = await(engine.pushNow());
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(r.pushed, 2);
  EXPECT_EQ(client.texts, stored);
  const QList<Payload>& rows = client.table(QStringLiteral("parties"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].str(QStringLiteral("name")), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(rows[1].str(QStringLiteral("id")), QStringLiteral("p2"));
}

}  // namespace
}  // namespace qirvane
