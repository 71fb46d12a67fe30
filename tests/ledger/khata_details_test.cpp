// A khata's details: the number's prefix and suffix change only together with a number,
// a cleared due date is stored and sent as none; a khata restored while its customer is
// in the trash gets its wallet legs back only when the customer's legs are healed.
#include "ledger_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/repos/khata_repo.h"

namespace qirvane {
namespace {

// Checks how KhataRepo changes a khata's details, and how it brings back wallet legs after a
// restore, by comparing the places where a change lands: the khata row, the newest outbox payload
// and the newest edit log. The read helpers turn null into the text '<null>', so expected values
// can be plain strings. The first test resets the same khata before each case; the second is one
// sequence of trash, restore and heal in which each step needs the state left by the one before.
class KhataDetailsTest : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    khatas = std::make_unique<KhataRepo>(*db, ports);
  }
  // Takes the newest khata payload by rowid, so it must be called right after the update it
  // checks. A key that is missing and a key sent as null both come back as '<null>'.
  QString lastPayload(const char* key) {
    return query::scalar<QString>(db->connection(),
                                  QStringLiteral("SELECT COALESCE(json_extract(payload_json, '$.%1'), '<null>') FROM outbox "
                                                 "WHERE table_name = 'khatas' ORDER BY rowid DESC LIMIT 1")
                                      .arg(QString::fromUtf8(key)));
  }
  QString stored(const char* column) {
    return query::scalar<QString>(db->connection(),
                                  QStringLiteral("SELECT COALESCE(%1, '<null>') FROM khatas WHERE id = 'k1'").arg(QString::fromUtf8(column)));
  }
  OwnerPermissions owner;
  std::unique_ptr<KhataRepo> khatas;
};

TEST_F(KhataDetailsTest, PrefixGoesWithTheNumberAndADueDateClears) {
  using Opt = std::optional<std::optional<QString>>;
  struct Case {
    const char* name;
    std::optional<qint64> number;
    // Two levels: an empty outer value leaves the prefix alone, while a set outer value with an
    // empty inner one clears it.
    Opt prefix;
    // Has one level only, so an empty due date cannot mean "unchanged": it clears the date.
    std::optional<QDateTime> due;
    const char* prefixAfter;  // row and payload
    const char* noAfter;
    const char* dueAfter;
  };
  const QDateTime due(QDate(2024, 6, 1), QTime(0, 0));
  const Case cases[] = {
      {"a prefix without a number is ignored", std::nullopt, Opt(QStringLiteral("B")), due, "A", "7", "2024-06-01"},
      {"a prefix with a number is taken", 12, Opt(QStringLiteral("B")), due, "B", "12", "2024-06-01"},
      {"a null prefix with a number clears", 13, Opt(std::optional<QString>()), due, "<null>", "13", "2024-06-01"},
      {"a number alone keeps the prefix", 14, Opt(), due, "A", "14", "2024-06-01"},
      {"no due date clears it", std::nullopt, Opt(), std::nullopt, "A", "7", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts known values back, so "A" and "7" in a case mean untouched, and the clearing case has a
    // due date to clear.
    run("UPDATE khatas SET khata_no = 7, khata_no_prefix = 'A', due_date = 1700000000 WHERE id = 'k1'");
    KhataDetails d;
    d.actorUserId = QStringLiteral("owner");
    d.name = QStringLiteral("Khata");
    d.openedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    d.dueDate = c.due;
    d.khataNo = c.number;
    d.khataNoPrefix = c.prefix;
    ASSERT_EQ(khatas->updateDetails(owner, "k1", d), LedgerResult::Written);
    EXPECT_EQ(stored("khata_no_prefix"), QString::fromUtf8(c.prefixAfter));
    EXPECT_EQ(lastPayload("khata_no_prefix"), QString::fromUtf8(c.prefixAfter));
    EXPECT_EQ(lastPayload("khata_no"), QString::fromUtf8(c.noAfter));
    EXPECT_EQ(lastPayload("due_date"), QString::fromUtf8(c.dueAfter));
    // The row holds seconds while the payload holds a date text, so the row is only checked for
    // being null exactly when the case gives no date.
    EXPECT_EQ(stored("due_date") == QStringLiteral("<null>"), !c.due);
    // The log must hold the number even in the cases that did not change it.
    EXPECT_EQ(query::scalar<QString>(db->connection(),
                                     "SELECT json_extract(after_json, '$.khata_no') FROM edit_logs WHERE table_name = 'khatas' "
                                     "ORDER BY rowid DESC LIMIT 1"),
              QString::fromUtf8(c.noAfter));
  }
}

TEST_F(KhataDetailsTest, RestoredUnderATrashedCustomerTheLegsWaitForTheHeal) {
  const QString id = add(entry("received", 500, QList<WalletLeg>{{"cash", 500}}));
  ASSERT_EQ(khatas->moveToTrash("k1", "owner"), LedgerResult::Written);
  // Trashed directly in the table, so no cascade runs and the khata's own trash state stays as it
  // is.
  run("UPDATE parties SET deleted_at = 5 WHERE id = 'p1'");
  ASSERT_EQ(khatas->restoreFromTrash("k1", "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = 'k1' AND deleted_at IS NULL"), 1);
  // The khata is live again, but its legs stay out as long as the customer is trashed, so the cash
  // wallet remains at 0.
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(walletBalance("cash"), 0);
  run("UPDATE parties SET deleted_at = NULL WHERE id = 'p1'");
  // The customer is live again by now, and the heal runs inside a transaction opened by the
  // caller.
  db->transaction([&] { khatas->healEntryLegsForParty("p1", "owner"); });
  EXPECT_EQ(liveLegs(id), 1);
  EXPECT_EQ(walletBalance("cash"), 500);
  db->transaction([&] { khatas->healEntryLegsForParty("p1", "owner"); });
  EXPECT_EQ(liveLegs(id), 1) << "a second heal adds nothing";
  EXPECT_EQ(walletBalance("cash"), 500);
}

}  // namespace
}  // namespace qirvane
