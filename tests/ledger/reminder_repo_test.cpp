// Reminders: dates, repeats, completion, and customer reminders with their cooldown.
#include "ledger_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/reminders/reminder_rules.h"
#include "core/repos/money_db.h"
#include "core/repos/reminder_repo.h"

namespace qirvane {
namespace {

// Runs ReminderRepo against the pinned clock: creating, moving, ticking and cancelling reminders,
// then a blast to several customers. State is read back through row(), while the blast's pushes
// are caught by a callback in place of real sending.
class Reminders : public test::LedgerFixture {
 protected:
  // Loads the row afresh on each call, so it shows the latest write. The result is dereferenced
  // unchecked, so the id must exist.
  db::Reminder row(const QString& id) { return *money::rowById<db::RemindersTable>(*db, id); }
};

TEST_F(Reminders, UndatedMineDropsTheRuleAndMovingTheDueResetsTheAnchor) {
  ReminderRepo repo(*db);
  const QString undated = repo.createMine("owner", "biz", std::nullopt, {}, std::nullopt, std::nullopt, QStringLiteral("daily"),
                                          QStringLiteral("t"));
  // A missing due time is stored as a fixed marker value, not as null, and noDue() recognises it.
  // The daily rule is dropped, having no date to repeat from.
  EXPECT_EQ(row(undated).dueAt(), kNoDueAt());
  EXPECT_TRUE(row(undated).noDue());
  EXPECT_FALSE(row(undated).repeatRule().has_value());

  const QDateTime due(QDate(2024, 3, 10), QTime(9, 0));
  const QString id = repo.createMine("owner", "biz", due, {"a.jpg"}, std::nullopt, QStringLiteral("p1"),
                                     QStringLiteral("monthly"), QStringLiteral("Rent"));
  // Marks the reminder as already notified, so the two updates below show when that mark is kept
  // and when it is cleared.
  run("UPDATE reminders SET notified_at = 5 WHERE id = ?", id);
  repo.updateMine("owner", due, {}, QStringLiteral("n"), std::nullopt, row(id), QStringLiteral("monthly"), QStringLiteral("Rent"));
  EXPECT_EQ(row(id).repeatAnchorAt(), due);
  EXPECT_TRUE(row(id).notifiedAt().has_value()) << "the due time stayed";
  const QDateTime later(QDate(2024, 3, 12), QTime(9, 0));
  repo.updateMine("owner", later, {}, std::nullopt, std::nullopt, row(id), QStringLiteral("monthly"), QStringLiteral("Rent"));
  // A new due time restarts the repeat from 12 March and clears the notified mark, so the old
  // notice does not count for the new time.
  EXPECT_EQ(row(id).repeatAnchorAt(), later);
  EXPECT_FALSE(row(id).notifiedAt().has_value());
}

TEST_F(Reminders, TickingARepeatMovesItAndAPlainOneIsDone) {
  ReminderRepo repo(*db);
  const QDateTime due(QDate(2024, 1, 31), QTime(9, 0));  // before the pinned now (5 March)
  const QString monthly = repo.createMine("owner", "biz", due, {}, std::nullopt, std::nullopt, QStringLiteral("monthly"), std::nullopt);
  const auto next = repo.tickDone(row(monthly));
  ASSERT_TRUE(next.has_value());
  // One month on from 31 January is still before 5 March, so a single step is not enough: the date
  // has to move on until it is past now.
  EXPECT_GT(*next, now());
  EXPECT_EQ(row(monthly).status(), QStringLiteral("pending"));
  const QString plain = repo.createReminder("owner", "biz", due, std::nullopt, QStringLiteral("zakat"));
  EXPECT_FALSE(repo.tickDone(row(plain)).has_value());
  EXPECT_EQ(row(plain).status(), QStringLiteral("done"));
  // Without a user id the removal leaves no edit log.
  repo.remove(row(plain), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE row_id = ?", plain), 0);
  repo.cancel(row(monthly), "owner");
  // Cancelling sets the status and also marks the row deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reminders WHERE id = ? AND status = 'cancelled' AND deleted_at IS NOT NULL", monthly), 1);
}

TEST_F(Reminders, BlastSkipsCustomersWithoutLoginOrInCooldown) {
  QStringList pushed;
  ReminderRepo repo(*db, nullptr, [&](const QString&, const QString&, const QString&, const QString& user) { pushed << user; });
  party("p2", "Bilal", QStringLiteral("u2"));
  party("p3", "Chand", QStringLiteral("u3"));
  // Leaves 59 minutes 30 seconds of the cooldown, which is 16 hours by the figures below.
  db->setSetting("last_reminder_p3", now().addSecs(-15 * 3600 - 30).toLocalTime().toString(Qt::ISODate));
  Phase1Queries q(*db);
  // p1 has no login here, p2 is listed twice and p3 is still cooling down, so one push is left, to
  // u2.
  const QList<db::Party> parties{*q.getParty("p1"), *q.getParty("p2"), *q.getParty("p2"), *q.getParty("p3")};
  EXPECT_EQ(repo.blast("Please pay", "biz", parties, "Reminder"), 1);
  EXPECT_EQ(pushed, QStringList{"u2"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'reminder'"), 1);
  const auto left = repo.reminderCooldownLeft("p3");
  ASSERT_TRUE(left.has_value());
  // Seconds are cut, not rounded: 59 minutes 30 seconds show as 59m.
  EXPECT_EQ(ReminderRepo::formatCooldown(*left), QStringLiteral("59m"));
  EXPECT_EQ(ReminderRepo::formatCooldown(std::chrono::seconds(15 * 3600 + 59 * 60 + 30)), QStringLiteral("15h 59m"));
  // Under an hour the hour part is left out rather than shown as 0h.
  EXPECT_EQ(ReminderRepo::formatCooldown(std::chrono::seconds(45 * 60)), QStringLiteral("45m"));
}

}  // namespace
}  // namespace qirvane
