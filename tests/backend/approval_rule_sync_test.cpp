// The owner asks approval for a staff member's new customers while the staff device is
// offline; the staff member adds a customer and syncs. Through the local backend with
// an owner's and a staff device: whether or not the staff device had pulled the rule
// before it wrote the customer, and whether the owner pulls after the staff device's
// whole push or between its customer and the rest of it, the owner's queue holds one
// request for the customer, and approving or rejecting it ends alike on both devices.
#include <gtest/gtest.h>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/approval_repo.h"
#include "core/repos/approval_undo_wiring.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/sync_engine.h"
#include "approval_devices.h"

namespace qirvane {
namespace {

using Json = Payload::Json;
using test::await;

// One device with the repositories a customer's addition and its approval go through.
using RuleDevice = test::ApprovalDevice;

enum class RulePull { afterTheWholePush, betweenTheCustomerAndTheRest };
enum class RuleDecision { approve, reject };

struct RuleCase {
  const char* name;
  bool staffPulledTheRule;  // the staff device wrote the customer knowing the rule
  RulePull ownerPull;
  RuleDecision decision;
};

class ApprovalRuleSyncTest : public test::StaffDevicesTest<RuleDevice>, public ::testing::WithParamInterface<RuleCase> {
 protected:
  // The owner's rights for the staff member, set as the employee form sets them.
  void setRights(bool askApproval) {
    Payload perms;
    perms.set(QStringLiteral("add_customer"), "true").set(QStringLiteral("view_customers"), "all");
    if (askApproval) perms.set(QStringLiteral("approve_customer_add"), "true");
    test::setStaffLoginRights(*owner.client, biz, staffId, perms);
    const SyncReport r = settle(owner);
    ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  }
  // A staff login that may add customers, with no approval asked yet, synced.
  void makeStaff() {
    ASSERT_TRUE(settle(owner).ok());
    const Payload login = newStaffLogin(QStringLiteral("0300 4444444"),
                                        test::staffRights({"add_customer"}).set(QStringLiteral("view_customers"), "all"), QStringLiteral("Asif"));
    staffId = login.str(QStringLiteral("userId"));
    staff = device(QStringLiteral("staff"), login);
    ASSERT_TRUE(settle(staff).ok());
    ASSERT_TRUE(settle(owner).ok());
  }
  // The live requests a device holds for the customer: "id status" each.
  static QStringList requests(RuleDevice& d, const QString& partyId) {
    return d.texts(QStringLiteral("SELECT id || ' ' || status FROM action_approvals WHERE target_row_id = ? AND deleted_at IS NULL ORDER BY id"),
                   partyId);
  }
  static bool live(RuleDevice& d, const QString& partyId) {
    return d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ? AND deleted_at IS NULL"), partyId) == 1;
  }

  QString staffId;
};

TEST_P(ApprovalRuleSyncTest, TheOwnersQueueHoldsOneRequestAndItsDecisionEndsAlikeOnBothDevices) {
  const RuleCase& c = GetParam();
  makeStaff();
  if (HasFatalFailure()) return;
  // The owner turns the rule on and syncs; the staff device pulls it, or is offline.
  setRights(true);
  if (HasFatalFailure()) return;
  if (c.staffPulledTheRule) {
    ASSERT_TRUE(settle(staff).ok());
  }

  // Offline, the staff member adds a customer through the customer form's write.
  PartyFields f;
  f.name = QStringLiteral("Naseem");
  const QString partyId = staff.parties->createParty(staffId, biz, QStringLiteral("customer"), f, true);
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE target_row_id = ?"), partyId),
            c.staffPulledTheRule ? 1 : 0);

  auto decide = [&](const QString& id) {
    if (c.decision == RuleDecision::approve) {
      owner.approvals->approve(id, ownerA);
    } else {
      ASSERT_TRUE(owner.approvals->reject(id, ownerA, QStringLiteral("not ours")));
    }
    ASSERT_TRUE(settle(owner).ok());
  };
  auto pending = [&] { return Phase4ReportQueries(*owner.db).pendingApprovalsRaw(biz); };

  if (c.ownerPull == RulePull::betweenTheCustomerAndTheRest) {
    // The staff device's push sends the customer's row, and the connection drops
    // before the rest; the owner pulls and decides before the staff device sends it.
    const QStringList rows = staff.texts(QStringLiteral("SELECT payload_json FROM outbox WHERE table_name = 'parties' AND row_id = ?"), partyId);
    ASSERT_EQ(rows.size(), 1);
    await(staff.client->upsert(QStringLiteral("parties"), {Payload::parse(rows.first())}));
    staff.db->connection().run(QStringLiteral("DELETE FROM outbox WHERE table_name = 'parties' AND row_id = ?"), partyId);
    ASSERT_TRUE(settle(owner).ok());
    const auto queue = pending();
    ASSERT_EQ(queue.size(), 1) << owner.texts(QStringLiteral("SELECT id || ' ' || action_type || ' ' || target_row_id FROM action_approvals")).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(queue.first().targetRowId(), partyId);
    EXPECT_TRUE(live(owner, partyId));
    decide(queue.first().id());
    if (HasFatalFailure()) return;
    const SyncReport r = settle(staff);
    ASSERT_TRUE(r.ok()) << r.toString().toStdString();
    ASSERT_TRUE(settle(owner).ok());
  } else {
    const SyncReport r = settle(staff);
    ASSERT_TRUE(r.ok()) << r.toString().toStdString();
    ASSERT_TRUE(settle(owner).ok());
    // One request, as the customer form files it; the customer stands meanwhile, as
    // every staff action does until the owner decides.
    const auto queue = pending();
    ASSERT_EQ(queue.size(), 1);
    const db::ActionApproval& request = queue.first();
    EXPECT_EQ(request.actionType(), QStringLiteral("customer_add"));
    EXPECT_EQ(request.targetTable(), QStringLiteral("parties"));
    EXPECT_EQ(request.targetRowId(), partyId);
    EXPECT_EQ(request.employeeId(), staffId);
    EXPECT_EQ(request.createdBy(), std::optional<QString>(staffId));
    EXPECT_EQ(request.summary(), std::optional<QString>(QStringLiteral("Added customer Naseem")));
    EXPECT_EQ(request.undoJson(), std::optional<QString>());
    EXPECT_TRUE(live(owner, partyId));
    decide(request.id());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(settle(staff).ok());
  }

  // Both devices hold the one request, decided, and the customer as the decision left it.
  const QString status = c.decision == RuleDecision::approve ? QStringLiteral("approved") : QStringLiteral("rejected");
  const QStringList held = requests(owner, partyId);
  ASSERT_EQ(held.size(), 1) << held.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(held.first().endsWith(QLatin1Char(' ') + status)) << held.first().toStdString();
  EXPECT_EQ(requests(staff, partyId), held);
  EXPECT_TRUE(pending().isEmpty());
  for (RuleDevice* d : {&owner, &staff}) {
    EXPECT_EQ(live(*d, partyId), c.decision == RuleDecision::approve);
    EXPECT_EQ(d->refusals().join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
  }
}

// The rule as the backend reads it, row by row as a staff member's pushes bring them:
// only the text "true" asks approval, the word of the summary follows the party's kind,
// and a row that never reached the books, or the owner's own, files nothing.
TEST_F(ApprovalRuleSyncTest, TheBackendFilesTheRequestOnlyWhereTheDeviceWouldHave) {
  makeStaff();
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    Json approvalKey;  // the value of "approve_customer_add" (null: absent)
    bool byOwner;
    const char* kind;
    bool trashed;
    const char* summary;  // the request filed, or none
  } cases[] = {
      {"a customer", "true", false, "customer", false, "Added customer Kamran"},
      {"a supplier", "true", false, "supplier", false, "Added supplier Kamran"},
      {"a guarantor", "true", false, "guarantor", false, "Added guarantor Kamran"},
      {"the key as a JSON boolean", true, false, "customer", false, nullptr},
      {"the key \"false\"", "false", false, "customer", false, nullptr},
      {"no key", Json(), false, "customer", false, nullptr},
      {"a customer added in the trash", "true", false, "customer", true, nullptr},
      {"the owner's own customer", "true", true, "customer", false, nullptr},
  };
  int n = 0;
  for (const auto& k : cases) {
    Payload perms;
    perms.set(QStringLiteral("add_customer"), "true").set(QStringLiteral("view_customers"), "all");
    if (!k.approvalKey.is_null()) perms.json()["approve_customer_add"] = k.approvalKey;
    test::setStaffLoginRights(*owner.client, biz, staffId, perms);
    const QString id = QStringLiteral("rule-party-%1").arg(++n);
    Payload row = party(id, biz, QStringLiteral("Kamran"));
    row.set(QStringLiteral("kind"), QString::fromLatin1(k.kind)).set(QStringLiteral("created_at"), "2026-02-01T10:00:00.000Z");
    if (k.trashed) row.set(QStringLiteral("deleted_at"), "2026-02-01T10:00:01.000Z");
    await((k.byOwner ? owner : staff).client->upsert(QStringLiteral("parties"), {row}));
    TableQuery q = query(QStringLiteral("action_approvals"));
    q.filters << RowFilter::eq(QStringLiteral("target_row_id"), id);
    const QList<Payload> filed = await(a->select(q));
    if (!k.summary) {
      EXPECT_TRUE(filed.isEmpty()) << k.what;
      continue;
    }
    ASSERT_EQ(filed.size(), 1) << k.what;
    const Payload& r = filed.first();
    EXPECT_EQ(r.str(QStringLiteral("summary")), QString::fromLatin1(k.summary)) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("action_type")), QStringLiteral("customer_add")) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("target_table")), QStringLiteral("parties")) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("employee_id")), staffId) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("created_by")), staffId) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("status")), QStringLiteral("pending")) << k.what;
    EXPECT_TRUE(r.isNull(QStringLiteral("undo_json"))) << k.what;
    EXPECT_EQ(r.optStr(QStringLiteral("decided_by")), std::nullopt) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("created_at")), QStringLiteral("2026-02-01T10:00:00.000Z")) << k.what;
    EXPECT_EQ(r.str(QStringLiteral("updated_at")), r.str(QStringLiteral("created_at"))) << k.what;
  }
}

// A push whose answer was lost sends its rows again: a staff member who may add
// customers but not change them sends his new customer a second time. The row as the
// backend stored it passes again, changing nothing; a changed one, or one that would
// take back the owner's trash, stays refused.
TEST_F(ApprovalRuleSyncTest, ANewRowSentAgainAsStoredPassesAndNothingElseOfItDoes) {
  makeStaff();
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    const char* name;     // the name sent again
    bool ownerTrashedIt;  // before it is sent again
    bool passes;
  } cases[] = {
      {"sent again as stored", "Kamran", false, true},
      {"sent again renamed", "Kamran Ali", false, false},
      {"sent again after the owner trashed it", "Kamran", true, false},
  };
  int n = 0;
  for (const auto& k : cases) {
    const QString id = QStringLiteral("again-party-%1").arg(++n);
    Payload row = party(id, biz, QStringLiteral("Kamran"));
    row.set(QStringLiteral("created_at"), "2026-02-01T10:00:00.000Z").set(QStringLiteral("updated_at"), "2026-02-01T10:00:00.000Z");
    row.json()["deleted_at"] = nullptr;  // the device sends the whole row
    await(staff.client->upsert(QStringLiteral("parties"), {row}));
    if (k.ownerTrashedIt) {
      Payload trash;
      trash.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), biz).set(QStringLiteral("deleted_at"), "2026-02-01T11:00:00.000Z");
      await(a->upsert(QStringLiteral("parties"), {trash}));
    }
    row.set(QStringLiteral("name"), QString::fromLatin1(k.name));
    EXPECT_EQ(failure(staff.client->upsert(QStringLiteral("parties"), {row})), k.passes ? QString() : QStringLiteral("42501")) << k.what;
    TableQuery q = query(QStringLiteral("parties"));
    q.filters << RowFilter::eq(QStringLiteral("id"), id);
    const QList<Payload> stored = await(a->select(q));
    ASSERT_EQ(stored.size(), 1) << k.what;
    EXPECT_EQ(stored.first().str(QStringLiteral("name")), QStringLiteral("Kamran")) << k.what;
    EXPECT_EQ(stored.first().optStr(QStringLiteral("deleted_at")).has_value(), k.ownerTrashedIt) << k.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApprovalRuleSyncTest,
    ::testing::Values(RuleCase{"RuleNotPulledOwnerPullsAfterApprove", false, RulePull::afterTheWholePush, RuleDecision::approve},
                      RuleCase{"RuleNotPulledOwnerPullsAfterReject", false, RulePull::afterTheWholePush, RuleDecision::reject},
                      RuleCase{"RuleNotPulledOwnerPullsBetweenApprove", false, RulePull::betweenTheCustomerAndTheRest, RuleDecision::approve},
                      RuleCase{"RuleNotPulledOwnerPullsBetweenReject", false, RulePull::betweenTheCustomerAndTheRest, RuleDecision::reject},
                      RuleCase{"RulePulledOwnerPullsAfterApprove", true, RulePull::afterTheWholePush, RuleDecision::approve},
                      RuleCase{"RulePulledOwnerPullsAfterReject", true, RulePull::afterTheWholePush, RuleDecision::reject},
                      RuleCase{"RulePulledOwnerPullsBetweenApprove", true, RulePull::betweenTheCustomerAndTheRest, RuleDecision::approve},
                      RuleCase{"RulePulledOwnerPullsBetweenReject", true, RulePull::betweenTheCustomerAndTheRest, RuleDecision::reject}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane
