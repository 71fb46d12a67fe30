// Khata groups with their mirror flags and approvals, disputes, visibility overrides.
#include "ledger_fixture.h"

#include "core/repos/dispute_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/visibility_repo.h"
#include "db/tables/disputes.h"
#include "db/tables/khata_groups.h"

namespace qirvane {
namespace {

class Groups : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    khata("k2", "p1", 8);
    khata("k3", "p1", 9);
  }
  db::KhataGroup group(const QString& id) { return *money::rowById<db::KhataGroupsTable>(*db, id); }
  qint64 flags(const QString& k) { return count("SELECT in_hidden_group * 2 + hidden_for_customer FROM khatas WHERE id = ?", k); }
};

TEST_F(Groups, AddingSkipsMembersAndOffersOneApproval) {
  KhataGroupRepo repo(*db, &approvals);
  const QString g = repo.create("biz", "owner", "VIP");
  repo.addKhatas("biz", g, "staff", {"k1"});
  repo.addKhatas("biz", g, "staff", {"k1", "k2"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_group_members WHERE group_id = ?", g), 2);
  ASSERT_EQ(approvals.offers.size(), 2);
  EXPECT_EQ(approvals.offers[1].summary, QStringLiteral("Added khata #8 to group VIP"));
  EXPECT_EQ(approvals.offers[1].undo->json()["khata_ids"].size(), 1u);
  repo.addKhatas("biz", g, "staff", {"k1", "k2"});
  EXPECT_EQ(approvals.offers.size(), 2) << "nothing added, nothing offered";
  repo.removeKhatas(g, {"k1", "k2"}, "staff");
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Removed 2 khatas from group VIP"));
  repo.removeKhatas(g, {}, "staff");
  repo.removeKhatas(g, {"k3"}, "staff");
  EXPECT_EQ(approvals.offers.size(), 3);
}

TEST_F(Groups, MirrorFlagsFollowHiddenGroups) {
  KhataGroupRepo repo(*db, &approvals);
  const QString a = repo.create("biz", "owner", "A");
  const QString b = repo.create("biz", "owner", "B");
  repo.addKhatas("biz", a, "owner", {"k1", "k2"}, false);
  repo.addKhatas("biz", b, "owner", {"k1"}, false);
  repo.setHideFromCustomers(group(a), true);
  EXPECT_EQ(flags("k1"), 0) << "hiding from customers alone sets nothing";
  repo.setHidden(group(a), true);
  EXPECT_EQ(flags("k1"), 3);
  EXPECT_EQ(flags("k2"), 3);
  repo.setHidden(group(b), true);
  const qint64 rows = outbox("khatas");
  repo.removeKhatas(a, {"k1"}, "owner", false);
  EXPECT_EQ(flags("k1"), 2) << "still in hidden group B";
  repo.remove(group(a), "owner");
  EXPECT_EQ(flags("k2"), 0);
  EXPECT_EQ(flags("k1"), 2);
  EXPECT_EQ(outbox("khatas"), rows + 2) << "only khatas whose flags changed are queued";
  EXPECT_TRUE(approvals.offers.isEmpty());
}

class DisputeFlow : public test::LedgerFixture {};

TEST_F(DisputeFlow, RaiseAndResolve) {
  DisputeRepo repo(*db);
  const QString id = repo.raise("cust", "biz", "e1", "owner", "p1", std::nullopt, "wrong amount", std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE user_id = 'owner' AND kind = 'dispute_raised' AND body IS NULL"), 1);
  const db::Dispute d = *money::rowById<db::DisputesTable>(*db, id);
  repo.resolve(QStringLiteral("cust"), d, "kept");
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT title FROM notifications WHERE kind = 'dispute_resolved'"),
            "Dispute reviewed");
  repo.resolve(std::nullopt, d, "fixed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM disputes WHERE status = 'fixed' AND resolved_at IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'dispute_resolved'"), 1);
}

class Visibility : public test::LedgerFixture {};

TEST_F(Visibility, OneRowPerRuleAndClearsByScope) {
  VisibilityRepo repo(*db);
  repo.setVisibility("owner", "biz", "show_products", "party", false, QStringLiteral("p1"));
  repo.setVisibility("owner", "biz", "show_products", "party", true, QStringLiteral("p1"));
  repo.setVisibility("owner", "biz", "show_products", "all", false);
  repo.setVisibility("owner", "biz", "show_products", "tag", false, std::nullopt, QStringLiteral("t1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_visibility_settings"), 3);
  EXPECT_EQ(outbox("customer_visibility_settings"), 4);
  EXPECT_EQ(VisibilityRepo::rowId("biz", "all", std::nullopt, "k"), uuidV5Url("qirvane:cvs:biz:all::k"));
  repo.clearTagOverrides("biz", "t1", "owner");
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_visibility_settings WHERE deleted_at IS NULL"), 2);
  repo.setVisibility("owner", "biz", "show_products", "tag", true, std::nullopt, QStringLiteral("t1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_visibility_settings WHERE deleted_at IS NULL"), 3) << "a set revives";
  EXPECT_EQ(VisibilityRepo::alertKey("payments"), QStringLiteral("alert_payments"));
}

}  // namespace
}  // namespace qirvane
