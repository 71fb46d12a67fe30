// An entry written as one step of a larger action: when the ledger refuses it (the
// member's right gone, an amount past the largest), the action is
// refused whole and nothing of it stays; an entry alone past the largest amount is
// refused by the ledger itself, whoever asks for it.
#include <gtest/gtest.h>

#include <functional>

#include "core/format/amount_limit.h"
#include "core/format/money_format.h"
#include "core/repos/member_rights.h"
#include "new_khata/khata_fixture.h"

namespace qirvane::test {
namespace {

class EntrySteps : public KhataFixture {
 public:
  using KhataFixture::run;

  qint64 written() { return count("SELECT (SELECT COUNT(*) FROM entries) + (SELECT COUNT(*) FROM installment_plans) + "
                                  "(SELECT COUNT(*) FROM outbox)"); }
};

TEST_F(EntrySteps, APlanWhoseProfitEntryIsRefusedIsNotWritten) {
  const struct {
    const char* name;
    std::function<void(EntrySteps&)> world;  // what changed before the plan is written
    qint64 markupPaisa;
    const char* code;  // the refusal's code
  } cases[] = {
      {"a profit past the largest amount", [](EntrySteps&) {}, kMaxTypedPaisa + 1, kAmountTooLarge},
      {"the member's right to add entries gone",
       [](EntrySteps& t) {
         t.run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
               "updated_at) VALUES ('bm-m', 'biz', 'm', 'employee', '{\"manage_installments\":\"true\"}', 1, 0, 0)");
       },
       500, kNoAccessCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.world(*this);
    const qint64 before = written();
    PlanArgs a;
    a.actorUserId = QString::fromLatin1(c.code) == QLatin1String(kNoAccessCode) ? QStringLiteral("m") : QStringLiteral("owner");
    a.businessId = QStringLiteral("biz");
    a.khataId = QStringLiteral("k1");
    a.markupPaisa = c.markupPaisa;
    a.totalPaisa = 10000 + c.markupPaisa;
    a.rows = {{1, QDateTime(QDate(2024, 4, 5), QTime(0, 0)), 10000 + c.markupPaisa, 0}};
    try {
      (void)installments->createPlan(owner, a);
      ADD_FAILURE() << "the plan was written";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
    }
    EXPECT_EQ(written(), before) << "nothing of the plan stays";
  }
}

TEST_F(EntrySteps, AnEntryPastTheLargestAmountIsRefusedAtTheLedger) {
  const qint64 before = written();
  EXPECT_THROW((void)entries->addEntry(entry(QStringLiteral("gave"), kMaxTypedPaisa + 1)), AppError);
  EXPECT_THROW((void)entries->addEntry(entry(QStringLiteral("received"), -kMaxTypedPaisa - 1)), AppError);
  EXPECT_EQ(written(), before);
  EXPECT_EQ(entries->addEntry(entry(QStringLiteral("gave"), kMaxTypedPaisa)).result, LedgerResult::Written);
}

}  // namespace
}  // namespace qirvane::test
