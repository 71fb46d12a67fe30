// A repeating expense whose day, weekday or month is moved: with the program started
// every morning, each period is booked exactly once, whether the new day is earlier or
// later in the period than the old one, and a day on the 29th-31st stays on it.
#include "money_fixture.h"

#include "core/repos/recurring_expense_repo.h"
#include "core/repos/wallet_repo.h"

namespace qirvane {
namespace {

// The tests share one database, a clock that moves when a test sets it, and one repo under test.
// SetUp must run the base SetUp first, because the wallets, the business row and the repo all use
// its db.
class RecurringDayMovedTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    wallets = std::make_unique<WalletRepo>(*db);
    addBankWalletsAB(*wallets);
    db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', "
                         "'u', 0, 0)");
    db->setCursor("recurring_expenses", QDateTime::currentDateTime());
    db->setCursor("expenses", QDateTime::currentDateTime());
    repo = std::make_unique<RecurringExpenseRepo>(*db);
  }
  // The time is local wall time turned into epoch milliseconds, and booked() turns stored seconds
  // back into a local date, so the dates compare equal in whatever time zone the test runs.
  void at(const QDate& d, int hour) { clock.setNow(QDateTime(d, QTime(hour, 0)).toMSecsSinceEpoch()); }
  // The program starts every morning from `from` to `to`.
  void startEveryMorning(const QDate& from, const QDate& to) {
    // Both ends are included, and a range whose end is before its start runs nothing. The clock
    // moves before materialize, so each start sees its own day.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
      at(d, 9);
      repo->materialize("biz", "u");
    }
  }
  // Dates come back sorted with repeats kept, so a period booked twice shows as an extra entry and
  // fails the comparison, just as a skipped period does.
  QList<QDate> booked(const QString& id) {
    return query::queryMapped<QDate>(
        db->connection(), "SELECT expense_date FROM expenses WHERE recurring_id = ? ORDER BY expense_date",
        [](const sqlite::Statement& s) { return QDateTime::fromSecsSinceEpoch(s.i64(0)).toLocalTime().date(); }, id);
  }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<RecurringExpenseRepo> repo;
};

TEST_F(RecurringDayMovedTest, EveryPeriodIsBookedOnceWhenTheDayMoves) {
  // Weekly cases leave day at 1 and set the weekday, where 1 is Monday and 5 is Friday. Yearly
  // cases such as {20, {}, 3} mean the 20th of month 3 with no weekday.
  struct Rule {
    int day = 1;
    std::optional<int> weekday, month;
  };
  struct Case {
    const char* what;
    const char* frequency;
    QDate made;
    Rule before;
    QDate editedOn;  // at noon, after that morning's start
    Rule after;
    QDate lastStart;
    QList<QDate> want;
  };
  using D = QDate;
  // What counts is whether the period of the edit is already booked. Moving the 20th to the 1st on
  // 5 March still expects 1 March, although that date has passed, because March had no booking
  // yet. Moving Monday to Friday on Tuesday 13 February expects nothing on the 16th, because
  // Monday the 12th already covers that week, so the next date is the 23rd.
  const Case cases[] = {
      {"monthly 20th to the 1st before the 20th", "monthly", D(2024, 2, 1), {20}, D(2024, 3, 5), {1}, D(2024, 5, 31),
       {D(2024, 2, 20), D(2024, 3, 1), D(2024, 4, 1), D(2024, 5, 1)}},
      {"monthly 31st to the 15th after the 15th", "monthly", D(2024, 2, 1), {31}, D(2024, 3, 20), {15}, D(2024, 5, 31),
       {D(2024, 2, 29), D(2024, 3, 15), D(2024, 4, 15), D(2024, 5, 15)}},
      {"monthly 10th to the 25th", "monthly", D(2024, 2, 1), {10}, D(2024, 3, 5), {25}, D(2024, 5, 31),
       {D(2024, 2, 10), D(2024, 3, 25), D(2024, 4, 25), D(2024, 5, 25)}},
      {"monthly 1st to the 28th after March is booked", "monthly", D(2024, 2, 1), {1}, D(2024, 3, 5), {28},
       D(2024, 5, 31), {D(2024, 2, 1), D(2024, 3, 1), D(2024, 4, 28), D(2024, 5, 28)}},
      {"monthly 31st, the amount edited in a short month", "monthly", D(2023, 2, 1), {31}, D(2023, 2, 10), {31},
       D(2023, 5, 31), {D(2023, 2, 28), D(2023, 3, 31), D(2023, 4, 30), D(2023, 5, 31)}},
      {"weekly Friday to Monday on a Tuesday", "weekly", D(2024, 2, 2), {1, 5}, D(2024, 2, 13), {1, 1}, D(2024, 3, 4),
       {D(2024, 2, 2), D(2024, 2, 9), D(2024, 2, 12), D(2024, 2, 19), D(2024, 2, 26), D(2024, 3, 4)}},
      {"weekly Monday to Friday after Monday is booked", "weekly", D(2024, 2, 5), {1, 1}, D(2024, 2, 13), {1, 5},
       D(2024, 3, 4), {D(2024, 2, 5), D(2024, 2, 12), D(2024, 2, 23), D(2024, 3, 1)}},
      {"yearly 20 March to 1 March on 5 March", "yearly", D(2023, 3, 1), {20, {}, 3}, D(2024, 3, 5), {1, {}, 3},
       D(2025, 3, 31), {D(2023, 3, 20), D(2024, 3, 1), D(2025, 3, 1)}},
      {"yearly 1 March to 20 March after 2024 is booked", "yearly", D(2023, 3, 1), {1, {}, 3}, D(2024, 3, 5),
       {20, {}, 3}, D(2025, 3, 31), {D(2023, 3, 1), D(2024, 3, 1), D(2025, 3, 20)}},
      {"yearly 29 February", "yearly", D(2023, 1, 1), {29, {}, 2}, D(2023, 6, 1), {29, {}, 2}, D(2025, 3, 31),
       {D(2023, 2, 28), D(2024, 2, 29), D(2025, 2, 28)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recurring rules of earlier cases stay in the database, which is why the dates are read
    // back by the new rule's id.
    db->connection().run("DELETE FROM expenses");
    at(c.made, 9);
    RecurringTemplate t{1000, std::nullopt, c.before.day, QString(c.frequency), "Rent", c.before.month, std::nullopt,
                        QString("A"), c.before.weekday};
    const auto id = repo->create("u", "biz", t);
    ASSERT_TRUE(id);
    // The morning of the edit still runs under the old rule. The later run begins one day after
    // it, so the new rule first meets materialize on the day after the edit.
    startEveryMorning(c.made, c.editedOn);
    at(c.editedOn, 12);
    t.dayOfMonth = c.after.day;
    t.weekday = c.after.weekday;
    t.monthOfYear = c.after.month;
    // The amount changes in each case, so the two cases that keep their day, the 31st and 29
    // February, still make a real edit. The 31st must then give 28 February, 31 March and 30 April
    // rather than stay on the 28th.
    t.amountPaisa = 1200;
    ASSERT_TRUE(repo->edit(*id, "u", t));
    startEveryMorning(c.editedOn.addDays(1), c.lastStart);
    EXPECT_EQ(booked(*id), c.want);
  }
}

}  // namespace
}  // namespace qirvane
