// A staff member's open ledger follows the member's row as the program boots: the owner
// ticks or clears "Customer & khata balances" and the ledger already on the screen shows
// the balance, or the dash, with no reopen.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/nav/app_router.h"
#include "wiring/staff_boot.h"

namespace qirvane {
namespace {

class StaffLedgerRights : public test::StaffBoot {
 protected:
  QString startRights() const override { return QStringLiteral(R"({"view_customers":"all","add_entry":"true"})"); }
  QString balanceText() {
    for (auto* l : window.findChildren<QLabel*>(QStringLiteral("summaryBalance")))
      if (l->isVisibleTo(&window)) return l->text();
    return {};
  }
};

TEST_F(StaffLedgerRights, TheOpenLedgerFollowsTheBalancesRight) {
  db().connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, balance_paisa, "
                                       "entries_local_complete, opened_at, created_at, updated_at) "
                                       "VALUES ('k1', 'biz', 'c1', 1, 650000, 1, 0, 0, 0)"));
  db().announce({QStringLiteral("khatas")});
  AppRouter::instance().push(QStringLiteral("/ledger/k1"));
  ASSERT_TRUE(until([&] { return !balanceText().isEmpty(); }));
  EXPECT_EQ(balanceText(), QStringLiteral("\u2014"));
  setRights(QStringLiteral(R"({"view_customers":"all","add_entry":"true","view_balances":"true"})"));
  EXPECT_TRUE(until([&] { return balanceText().contains(QStringLiteral("6,500")); })) << balanceText().toStdString();
  setRights(startRights());
  EXPECT_TRUE(until([&] { return balanceText() == QStringLiteral("\u2014"); })) << balanceText().toStdString();
}

}  // namespace
}  // namespace qirvane
