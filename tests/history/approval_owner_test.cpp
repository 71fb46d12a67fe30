// Only the owner decides staff actions: the repository refuses a decision taken in an
// employee's session, whatever decider id the caller passes.
#include "history/history_fixture.h"

#include "core/repos/approval_repo.h"
#include "core/repos/ledger_providers.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class ApprovalOwnerTest : public test::HistoryFixture {
 protected:
  QString request(const QString& action = u"khata_edit"_s) {
    const QString id = uuidV7();
    db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, "
                         "target_row_id, summary, created_at, updated_at) VALUES (?, 'biz', 'u1', ?, 'khatas', 'k1', "
                         "'Did it', 0, 0)"_s,
                         id, action);
    return id;
  }
  QString status(const QString& id) { return text(u"SELECT status FROM action_approvals WHERE id = '"_s + id + u"'"_s); }
};

TEST_F(ApprovalOwnerTest, AnEmployeeSessionCannotKeepOrRejectWhateverTheDecider) {
  const QString a = request();
  const QString b = request(u"document_generate"_s);
  container->read(appModeProvider).set(appmode::kEmployee);
  ApprovalRepo& repo = container->read(approvalRepoProvider);
  // Even passing the owner's id, and on their own document request.
  EXPECT_FALSE(repo.approve(a, u"owner-id"_s));
  EXPECT_FALSE(repo.approve(b, u"u1"_s));
  EXPECT_FALSE(repo.reject(a, u"owner-id"_s, std::nullopt));
  EXPECT_EQ(status(a), u"pending"_s);
  EXPECT_EQ(status(b), u"pending"_s);

  container->read(appModeProvider).set(appmode::kShopkeeper);
  EXPECT_TRUE(repo.approve(b, u"u1"_s));
  EXPECT_EQ(status(b), u"approved"_s);
}

}  // namespace
}  // namespace qirvane
