// The quick view's new due date, written after its picker while the world moved: the
// plan paid off or cancelled, the right to change it taken away.
#include <gtest/gtest.h>

#include <QDate>

#include "board_fixture.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "features/common/khata/khata_quick_view.h"

namespace qirvane {
namespace {

using test::BoardFixture;

enum class Then { nothingSaid, noAccess };

struct MovedCase {
  const char* what;
  bool installments;
  const char* meanwhile;  // SQL run while the picker is open
  QSet<QString> rights;   // the member's rights when the date is picked
  Then then;
};

// Nothing is written in every case; a plan with nothing left to move ends without a
// word (the quick view stays open), and a right taken away is said as such instead of
// ending without one.
TEST(QuickViewDueMoved, ThePickedDateWritesNothingAndSaysWhyWhenTheWorldMoved) {
  const QSet<QString> all{perm::editKhata, perm::manageInstallments};
  const MovedCase cases[] = {
      {"every part paid meanwhile", true, "UPDATE installments SET paid_paisa = amount_paisa", all, Then::nothingSaid},
      {"plan cancelled meanwhile", true, "UPDATE installment_plans SET status = 'cancelled'", all, Then::nothingSaid},
      {"installment right taken away", true, nullptr, {perm::editKhata}, Then::noAccess},
      {"khata right taken away", false, nullptr, {perm::manageInstallments}, Then::noAccess},
  };
  int n = 0;
  for (const MovedCase& mc : cases) {
    SCOPED_TRACE(mc.what);
    BoardFixture f(1, QStringLiteral("due_moved_%1").arg(++n));
    auto& c = f.db->connection();
    const QDate today = QDate::currentDate();
    if (mc.installments) {
      c.run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
                           "VALUES ('plan', 'biz', 'k0001', 'active', 0, 0)"));
      for (int seq = 1; seq <= 2; ++seq)
        c.run(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, "
                             "created_at, updated_at) VALUES (?, 'biz', 'plan', ?, ?, 1000, 0, 0, 0)"),
              QStringLiteral("i%1").arg(seq), qint64(seq), toUnixSeconds(localMidnight(today.addDays(seq * 10))));
    }
    const auto item = RedesignHomeQueries(*f.db).khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
    ASSERT_TRUE(item);
    ASSERT_EQ(item->isInstallment, mc.installments);
    if (mc.meanwhile) c.run(QString::fromLatin1(mc.meanwhile));
    const auto dueDates = [&] {
      return query::queryMapped<QString>(
          c, QStringLiteral("SELECT COALESCE(due_date, '') FROM installments UNION ALL SELECT COALESCE(due_date, '') FROM khatas"),
          [](const sqlite::Statement& st) { return st.text(0); });
    };
    const QStringList before = dueDates();
    const qint64 queued = query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM outbox"));
    KhataRepo khatas(*f.db);
    InstallmentRepo plans(*f.db);
    const GrantedPermissions perms(mc.rights);
    const QDateTime day = localMidnight(today.addDays(3));
    bool written = false;
    QString code;
    try {
      written = writeNewDueDate(*f.db, khatas, plans, perms, *item, day, QStringLiteral("owner-1"));
    } catch (const AppError& e) {
      code = e.code();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(code.toStdString(), mc.then == Then::noAccess ? std::string(kNoAccessCode) : std::string());
    EXPECT_EQ(dueDates(), before);
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM outbox")), queued);
  }
}

}  // namespace
}  // namespace qirvane
