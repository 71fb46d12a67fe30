// A restore writes back only the agreement templates of a business: a template that
// belongs to no business is the backend's own and is neither stored nor queued.
#include <gtest/gtest.h>

#include "core/backup/backup_service.h"
#include "core/db/query.h"
#include "core/providers/shared_providers.h"
#include "core/util/payload.h"
#include "sync/two_devices.h"

namespace qirvane::test {
namespace {

using backup::Json;

// Builds a backup document from device one's own data, puts three hand-made templates in it and
// restores it into the same database. The counts then cover both the table and the outbox, since a
// skipped template must appear in neither.
class TemplateRestore : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    setLastKnownUserId(owner);
    converge();
  }
  void TearDown() override { forgetLastKnownUserId(); }
  qint64 count(const char* sql) { return query::scalar<qint64>(one.db->connection(), QString::fromUtf8(sql)); }
};

TEST_F(TemplateRestore, SkipsTheTemplatesThatBelongToNoBusiness) {
  // Encoding and parsing again yields the form applyRestore takes, with no archive file involved.
  backup::ParsedBackup parsed = backup::parseBackupDocument(
      backup::encodeBackup(await(backup::BackupService(*one.db, one.engine.get()).collectServer(owner), 30000), false));
  const auto templateRow = [](const char* id, const Json& business) {
    return Json{{"id", id},          {"created_at", "2024-03-01T10:00:00Z"}, {"created_by", nullptr},
                {"updated_at", "2024-03-01T10:00:00Z"}, {"deleted_at", nullptr}, {"deleted_by", nullptr},
                {"business_id", business}, {"language", "ur"}, {"title", "Zamanat"}, {"body", "Text"}};
  };
  // Having no business comes in two shapes, a null business_id and no such key at all; both must
  // be skipped.
  Json noKey = templateRow("t-nokey", nullptr);
  noKey.erase("business_id");
  parsed.tables.insert(QStringLiteral("agreement_templates"),
                       {templateRow("t-none", nullptr), noKey, templateRow("t-biz", toStd(biz))});

  // With a null engine this service has nothing to sync through, so the queued row can still be
  // counted in the outbox.
  backup::BackupService local(*one.db, nullptr);
  await(local.applyRestore(std::move(parsed), owner, {}), 60000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM agreement_templates"), 1);
  // The total of 1 above and this match on the id together prove that the one stored row is t-biz.
  EXPECT_EQ(count("SELECT COUNT(*) FROM agreement_templates WHERE id = 't-biz' AND language = 'ur'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'agreement_templates'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'agreement_templates' AND row_id = 't-biz'"), 1);
}

}  // namespace
}  // namespace qirvane::test
