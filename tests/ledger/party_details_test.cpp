// Party details: guarantor links with their notices, alert preferences, images, fields.
#include "ledger_fixture.h"

#include "core/repos/party_repo.h"

namespace qirvane {
namespace {

// Drives PartyRepo through guarantor swaps, alert preferences, image removal and custom fields,
// and checks the rows, notices, logs and outbox entries each leaves. SetUp gives the customer and
// both guarantors a login, as the notices are meant for logins.
class PartyDetails : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    run("UPDATE parties SET linked_user_id = 'cust' WHERE id = 'p1'");
    party("g1", "Guarantor One", QStringLiteral("ug1"));
    party("g2", "Guarantor Two", QStringLiteral("ug2"));
  }
  // Counts over all recipients and the whole test, so later expectations are running totals.
  qint64 notices(const char* kind) { return count("SELECT COUNT(*) FROM notifications WHERE kind = ?", QString::fromLatin1(kind)); }
};

TEST_F(PartyDetails, GuarantorsAreSwappedWithTheirNotices) {
  PartyRepo repo(*db, ports);
  repo.setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  EXPECT_EQ(notices("guarantor_added"), 1);
  EXPECT_EQ(notices("guarantor_set"), 1);
  // Taken just before the same list is set again, so any queued row would show.
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  repo.setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows) << "the stored list writes nothing";

  // g2's login has hidden guarantees for everyone: no "you're now a guarantor" for it.
  run("INSERT INTO customer_visibility_settings (id, business_id, scope, setting_key, value, created_at, updated_at) "
      "VALUES ('v1', 'biz', 'all', 'show_guarantees', 0, 0, 0)");
  repo.setKhataGuarantors("owner", "biz", {"g2"}, "k1");
  // g1's link is marked deleted and g2's is live, so one remains.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_guarantors WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT body FROM notifications WHERE kind = 'guarantor_removed'"),
            "Guarantor One is no longer your guarantor · Khata #7");
  // Still 1 from g1, since g2's notice is held back. The customer's own guarantor_set notice is
  // not, and rises to 2.
  EXPECT_EQ(notices("guarantor_added"), 1);
  EXPECT_EQ(notices("guarantor_set"), 2);
}

TEST_F(PartyDetails, AlertPrefsImagesAndFields) {
  PartyRepo repo(*db, ports);
  repo.setAlertPrefs("p1", {{"payments", false}});
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT alert_prefs FROM parties WHERE id = 'p1'"), "{\"payments\":false}");
  // An empty map clears the column to NULL instead of storing an empty JSON object.
  repo.setAlertPrefs("p1", {});
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = 'p1' AND alert_prefs IS NULL"), 1);
  repo.setPartyImage("owner", std::nullopt, "p1", "cnic_back");
  const Payload log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE table_name = 'parties' ORDER BY rowid DESC LIMIT 1"));
  // The log records the word "removed" for the image, so the history shows the change without a
  // file path.
  EXPECT_EQ(log.str("cnic_back"), "removed");
  EXPECT_EQ(approvals.offers.last().summary, QStringLiteral("Edited customer Ali"));
  const QString def = repo.createFieldDef("owner", "biz", "Shop no", "text", true);
  repo.stopAutoAddField(def);
  repo.stopAutoAddField(def);
  // One row for creating the field and one for each of the two stops.
  EXPECT_EQ(outbox("custom_field_defs"), 3) << "stopping again still queues the row";
}

}  // namespace
}  // namespace qirvane
