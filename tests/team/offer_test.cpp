// Offers, their announcement to customers, and product reports.
#include "team_fixture.h"

#include "core/repos/offer_repo.h"
#include "core/repos/repo_base.h"

namespace qirvane {
namespace {

// Adds four customers to the shared account: p1, p2 and p3 have logins u1 to u3, while p4 has none
// and so cannot receive a notification. The offer tests get their counts from this split.
class OfferTest : public test::TeamFixture {
 protected:
  void SetUp() override {
    TeamFixture::SetUp();
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) VALUES "
        "('p1', 'biz', 'customer', 'A', 'u1', 0, 0), ('p2', 'biz', 'customer', 'B', 'u2', 0, 0), "
        "('p3', 'biz', 'customer', 'C', 'u3', 0, 0), ('p4', 'biz', 'customer', 'D', NULL, 0, 0)");
  }
};

TEST_F(OfferTest, CreateUpdateSwitchOffAndAnnounce) {
  // The callback is asked per customer whether he takes such notices, and here it declines for p2
  // alone. Of p1, p2 and p3 the announcement counts 3 and writes 2 notifications; p4 is not
  // counted at all.
  OfferRepo repo(*db, [](const db::Party& p) { return p.id() != "p2"; });
  const QString id = repo.create("o", "biz", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Eid sale");
  EXPECT_TRUE(lastOutbox("offers").boolean("is_active"));
  EXPECT_EQ(lastOutbox("edit_logs").object("after")->str("title"), "Eid sale");

  EXPECT_EQ(repo.pushOffer("biz", std::nullopt, id, "Eid sale"), 3);  // p2 is counted, not told
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer'"), 2);
  EXPECT_EQ(lastOutbox("notifications").str("body"), "Eid sale");
  EXPECT_EQ(lastOutbox("notifications").str("title"), "Shop");
  run("INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) VALUES ('pt', 'biz', 'p4', 't', 0, 0)");
  const qint64 outbox = totalOutbox();
  // The tag narrows the audience to p4, who has no login, so the result is 0 and nothing is
  // queued.
  EXPECT_EQ(repo.pushOffer("biz", QString("10%"), id, "Eid sale", {"t"}), 0);
  EXPECT_EQ(totalOutbox(), outbox);

  // The second offers row in the outbox comes from this update after the one from create. The
  // history stays at one line, because the update adds none.
  EXPECT_TRUE(repo.update(QString("20%"), std::nullopt, false, id, std::nullopt, std::nullopt, "Eid sale 2").ok());
  EXPECT_EQ(outboxRows("offers"), 2);
  EXPECT_EQ(outboxRows("edit_logs"), 1);
  EXPECT_FALSE(lastOutbox("offers").boolean("is_active", true));
  repo.setActive(id);  // already off
  EXPECT_EQ(outboxRows("offers"), 2);
  // A missing offer is refused, never passed off as saved.
  const WriteResult missing = repo.update(std::nullopt, std::nullopt, true, "missing", std::nullopt, std::nullopt, "x");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.refusal(), "not_found");
  EXPECT_EQ(outboxRows("offers"), 2);
}

TEST_F(OfferTest, ProductReportsTellTheOwnerUnlessHeReported) {
  run("INSERT INTO products (id, business_id, name, is_visible_in_showcase, created_at, updated_at) VALUES ('pr1', 'biz', 'Soap', 1, 0, 0)");
  ProductReportRepo repo(*db);
  const QString id = repo.report("biz", "pr1", "Fake", "u1");
  EXPECT_EQ(lastOutbox("product_reports").str("status"), "open");
  EXPECT_EQ(text("SELECT user_id FROM notifications WHERE kind = 'product_report'"), "o");
  repo.report("biz", "pr1", "Mine", "o");
  // The owner's own report is stored like any other but sends him no notice, so the count stays at
  // the one caused by u1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'product_report'"), 1);
  repo.setStatus(id, "removed");
  EXPECT_EQ(lastOutbox("product_reports").str("status"), "removed");
  EXPECT_THROW(repo.setStatus("missing", "removed"), RowGone);  // refused, never "done"
  // Two reports and one status change make three rows; the refused change of a missing report adds
  // none.
  EXPECT_EQ(outboxRows("product_reports"), 3);
}

// A report is taken only for a product the shop shows in its own window.
TEST_F(OfferTest, ProductReportsRefuseProductsOutsideTheShopsWindow) {
  // Each refused product differs from the shown one in a single respect: the showcase flag, the
  // deletion mark or the business. That way each condition is tested by itself.
  run("INSERT INTO products (id, business_id, name, is_visible_in_showcase, deleted_at, created_at, updated_at) VALUES "
      "('shown', 'biz', 'Soap', 1, NULL, 0, 0), ('hidden', 'biz', 'Cost', 0, NULL, 0, 0), "
      "('gone', 'biz', 'Old', 1, 5, 0, 0), ('theirs', 'other', 'Tea', 1, NULL, 0, 0)");
  ProductReportRepo repo(*db);
  const struct {
    const char* product;
    bool taken;
  } cases[] = {{"shown", true}, {"hidden", false}, {"gone", false}, {"theirs", false}, {"missing", false}};
  for (const auto& c : cases) {
    // Taken anew for each case, because the accepted report has already left a row.
    const qint64 before = outboxRows("product_reports");
    // Stays empty when the report is accepted, so a refusal under any other code fails the
    // comparison as well.
    QString code;
    try {
      (void)repo.report("biz", c.product, "Fake", "u1");
    } catch (const AppError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, c.taken ? QString() : QStringLiteral("not_in_showcase")) << c.product;
    EXPECT_EQ(outboxRows("product_reports") - before, c.taken ? 1 : 0) << c.product;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'product_report'"), 1);
}

}  // namespace
}  // namespace qirvane
