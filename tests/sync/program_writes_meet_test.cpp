// The writes the program makes of its own (on opening a page, on a new day, on a timer)
// made on two devices of one owner while apart, each with its own clock and time zone,
// then the devices meet in both orders: every such row is made once, whichever device
// made it, so after the meeting both devices and the backend hold the same rows, one
// cash wallet, one category of each seed, one expense per period of a repeating
// expense, one salary line per period, and every wallet equals its lines.
#include <functional>
#include <vector>

#include "core/prefs/user_prefs.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/recurring_expense_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_repo.h"
#include "core/util/clock.h"
#include "db/kept_figures.h"
#include "db/tables/business_members.h"
#include "support/time_zone.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::Device;
using test::ScopedTimeZone;
using test::TwoDevicesTest;

// Says which device syncs first once both have written. The writes themselves run on device one
// and then on device two in either order, so this changes only whose rows reach the backend first.
enum class WriteOrder { oneFirst, twoFirst };

// Where and when a device makes its write: its wall clock in its own time zone.
struct DeviceSide {
  // The day has no default. With only a day given, the side means noon in Karachi, so {QDate(2026,
  // 3, 2)} is 07:00 UTC on that day.
  QDate day;
  QTime time = QTime(12, 0);
  const char* zone = "Asia/Karachi";
};

// Declared ahead because the functions in a case take the fixture as an argument, while the
// fixture in turn declares cases().
class ProgramWritesMeetTest;

// A query that must give `want` on both devices after the meeting.
struct AfterMeeting {
  // Must give one integer. It runs after both writes, outside on(), so 'localtime' in it reads the
  // fixture's own zone and not the zone of the device that wrote the row.
  const char* sql;
  qint64 want;
};

// One program write and what must hold after it. The name becomes part of the test's name, so it
// must be unique and made only of letters, digits and underscores.
struct ProgramWriteCase {
  const char* name;
  DeviceSide one, two;
  // May be null. It runs at noon on kTemplatesMade unless it moves the clock itself.
  std::function<void(ProgramWritesMeetTest&)> before;          // on device one, then both settle
  // Called twice, once for each device, so it has to write through the Device it is given and not
  // through `one`.
  std::function<void(ProgramWritesMeetTest&, Device&)> write;  // on each device while apart
  std::vector<AfterMeeting> after;
};

// The day the setup rows are made, and so the earliest day a repeating expense of most cases can
// fall due. The daily case counts on it: from the 10th to the 12th of February is three expenses.
const QDate kTemplatesMade(2026, 2, 10);

// The int in the parameter is an index into cases(), not a case, so the test and the name maker
// both look the case up there.
class ProgramWritesMeetTest : public TwoDevicesTest,
                              public ::testing::WithParamInterface<std::tuple<int, WriteOrder>> {
 public:
  static const std::vector<ProgramWriteCase>& cases();

  // The clock goes in before the base setup so that whatever the setup stamps already has the
  // test's time. `zone` is a member and is in force by then, so noon here is noon in Karachi.
  void SetUp() override {
    Clock::setCurrent(&clock);
    at({kTemplatesMade});
    TwoDevicesTest::SetUp();
    // Both devices have pulled once: a device writes none of these before.
    converge();
  }
  // The clock is a member of the fixture: the global pointer to it must be cleared before the
  // fixture is destroyed, or later code would read a dead object.
  void TearDown() override { Clock::setCurrent(nullptr); }

  // The device's clock is set in its own zone: the zone stays for the write made there.
  void at(const DeviceSide& s) { clock.setNow(QDateTime(s.day, s.time).toMSecsSinceEpoch()); }
  // The zone has to be set before at(), which turns a local day and time into an instant. Noon on
  // 2 March is 07:00 UTC under Karachi but 12:00 UTC under "UTC". The clock keeps this instant
  // after the body returns.
  void on(const DeviceSide& s, const std::function<void()>& body) {
    ScopedTimeZone here(s.zone);
    at(s);
    body();
  }

  // Binds no arguments, so a count covers the whole database of the device and not only the rows
  // of `biz`.
  static qint64 number(Device& d, const char* sql) { return query::scalar<qint64>(d.db->connection(), QString::fromLatin1(sql)); }

  // Made on device one only; device two gets it when the test converges after `before`.
  void cashWallet() { ASSERT_TRUE(WalletRepo(*one.db).ensureCashWallet(biz, owner)); }

  // Also makes daily templates: `freq` decides, and the day of the month is passed along
  // regardless. The wallet is named by the id worked out from the business, so cashWallet() must
  // come first for that wallet to exist. A failed create is reported and gives an empty id.
  QString monthly(int day, const QString& freq = QStringLiteral("monthly")) {
    cashWallet();
    RecurringTemplate t;
    t.amountPaisa = 500000;
    t.dayOfMonth = day;
    t.frequency = freq;
    t.label = QStringLiteral("Rent");
    t.walletId = cashWalletIdFor(biz);
    const auto id = RecurringExpenseRepo(*one.db).create(owner, biz, t);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }

  // The fixed id lets a case fetch the employee again. The same 3000000 paisa is a month's pay or
  // a day's pay according to `kind`, which is why the daily case expects that amount on each line.
  void employee(const QDate& joined, SalaryKind kind = SalaryKind::monthly) {
    NewEmployee e;
    e.id = QStringLiteral("emp-1");
    e.name = QStringLiteral("Danish");
    e.salaryKind = kind;
    e.salaryPaisa = 3000000;
    e.autoAdd = true;
    e.payDay = 1;
    e.joiningDate = QDateTime(joined, QTime(0, 0));
    e.queueApproval = false;
    ASSERT_FALSE(EmployeeRepo(*one.db).createEmployee(owner, biz, e).isEmpty());
  }

  // A team member's row as both devices pulled it.
  void member(Device& d) {
    // Put straight into the table with fixed times, so both devices hold an identical row without
    // a sync carrying it. A row already there is left as it is. The table is not among those
    // compared with the backend below.
    d.db->connection().run(
        QStringLiteral("INSERT OR IGNORE INTO business_members (id, business_id, user_id, role, permissions_json, created_at, "
                       "updated_at) VALUES ('m-1', ?, 'user-m', 'employee', '{\"_name\":\"Bilal\"}', 0, 0)"),
        biz);
  }

  // The backend holds the same live rows of the business as the devices.
  void expectBackendHoldsTheRows() {
    // A case that writes to another table needs that table added here, or its rows are not
    // compared with the backend.
    for (const char* table : {"wallets", "wallet_transactions", "expense_categories", "expenses", "recurring_expenses",
                              "variation_types", "variation_values", "employees", "employee_txns", "reminders"}) {
      const QString t = QString::fromLatin1(table);
      // The backend keeps the deletion mark inside the JSON body. json_extract gives NULL both for
      // a missing key and for a JSON null, so either counts as a live row.
      const QStringList there = query::queryMapped<QString>(
          store->db(),
          QStringLiteral("SELECT row_id FROM \"rest_%1\" WHERE business_id = ? AND json_extract(body, '$.deleted_at') IS NULL "
                         "ORDER BY row_id")
              .arg(t),
          [](const sqlite::Statement& st) { return st.text(0); }, biz);
      for (Device* d : {&one, &two}) {
        const QStringList here = query::queryMapped<QString>(
            d->db->connection(),
            QStringLiteral("SELECT id FROM \"%1\" WHERE business_id = ? AND deleted_at IS NULL ORDER BY id").arg(t),
            [](const sqlite::Statement& st) { return st.text(0); }, biz);
        // Only ids are compared, and two empty lists are equal. That a row was made at all is for
        // the case's own counts to show.
        EXPECT_EQ(there.join(QLatin1Char(',')).toStdString(), here.join(QLatin1Char(',')).toStdString()) << "backend " << table;
      }
    }
  }

  // Checks the money on one device: a row made once can still carry a doubled line or a stale
  // balance.
  void expectBooksAdd(Device& d) {
    // A wallet opened with 500000 and one line of 500000 out must keep a balance of 0. Without the
    // coalesce, a wallet with no lines would compare with NULL and drop out of the count instead
    // of being checked against its opening figure.
    EXPECT_EQ(number(d, "SELECT COUNT(*) FROM wallets w WHERE balance_paisa != opening_paisa + (SELECT coalesce(SUM(CASE "
                        "t.direction WHEN 'in' THEN t.amount_paisa ELSE -t.amount_paisa END), 0) FROM wallet_transactions t "
                        "WHERE t.wallet_id = w.id AND t.deleted_at IS NULL)"),
              0)
        << "a wallet that is not the sum of its lines";
    // Two lines for one expense of 500000 sum to 1000000 and are counted here; a paid expense with
    // no line sums to 0 and is counted too.
    EXPECT_EQ(number(d, "SELECT COUNT(*) FROM expenses e WHERE e.deleted_at IS NULL AND e.status = 'paid' AND e.wallet_id IS "
                        "NOT NULL AND e.amount_paisa != (SELECT coalesce(SUM(t.amount_paisa), 0) FROM wallet_transactions t "
                        "WHERE t.source = 'expense' AND t.source_id = e.id AND t.deleted_at IS NULL)"),
              0)
        << "a paid expense whose lines are not its amount";
    kept_figures::expectEveryFigureRecomputed(d.db->connection(), "after the meeting");
    // Two devices can make a row under the same id, which then meets as one row, while each has
    // logged its making. Grouping the log by table and row shows the second line that a count of
    // the rows would miss.
    EXPECT_EQ(number(d, "SELECT COUNT(*) FROM (SELECT 1 FROM edit_logs WHERE action = 'create' GROUP BY table_name, row_id "
                        "HAVING COUNT(*) > 1)"),
              0)
        << "a row whose making is in its history twice";
  }

  // In force for everything outside on(): the setup, the `before` steps and the queries after the
  // meeting.
  ScopedTimeZone zone{"Asia/Karachi"};
  VirtualTime clock;
};

// Counts keys held more than once, so it needs no number of seeds and also passes with no
// categories. Rows without a key are left out of the grouping, since NULLs would fall into one
// group, and are checked by the second query, which allows none.
std::vector<AfterMeeting> oneOfEachSeed() {
  return {{"SELECT COUNT(*) FROM (SELECT key FROM expense_categories WHERE deleted_at IS NULL AND key IS NOT NULL GROUP BY "
           "key HAVING COUNT(*) > 1)",
           0},
          {"SELECT COUNT(*) FROM expense_categories WHERE deleted_at IS NULL AND key IS NULL", 0}};
}

// Built once, on the first call, which comes when the tests are registered and no fixture exists
// yet. That is why each step takes the fixture as an argument.
const std::vector<ProgramWriteCase>& ProgramWritesMeetTest::cases() {
  using T = ProgramWritesMeetTest;
  // One day past the 1st, so a monthly expense due on the 1st is already due for both devices.
  const DeviceSide march{QDate(2026, 3, 2)};
  static const std::vector<ProgramWriteCase> all = {
      {"CashWallet", march, march, nullptr,
       [](T& t, Device& d) { EXPECT_TRUE(WalletRepo(*d.db).ensureCashWallet(t.biz, t.owner)); },
       {{"SELECT COUNT(*) FROM wallets WHERE deleted_at IS NULL", 1},
        {"SELECT COUNT(*) FROM wallets WHERE deleted_at IS NULL AND is_cash_default = 1", 1}}},
      {"DefaultCashWallet", march, march, nullptr,
       [](T& t, Device& d) { EXPECT_TRUE(WalletRepo(*d.db).ensureDefaultCashWallet(t.biz, t.owner)); },
       {{"SELECT COUNT(*) FROM wallets WHERE deleted_at IS NULL", 1}}},
      {"DrawerWalletOpenedOnBoth", march, march, nullptr,
       [](T& t, Device& d) {
         // The devices give different opening balances, 500000 and 700000, so the two rows truly
         // conflict. One wallet must remain, and expectBooksAdd() then holds its balance to the
         // opening figure that was kept.
         WalletRepo(*d.db).ensureDrawerWallet(t.biz, t.owner, std::nullopt, QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                              &d == &t.one ? 500000 : 700000);
       },
       {{"SELECT COUNT(*) FROM wallets WHERE deleted_at IS NULL", 1}}},
      {"SeededCategories", march, march, nullptr,
       [](T& t, Device& d) { EXPECT_GT(ExpenseCategoryRepo(*d.db).ensureSeeded(t.biz, t.owner), 0); }, oneOfEachSeed()},
      {"LossCategoriesBesideTheSeeds", march, march, nullptr,
       [](T& t, Device& d) {
         // The devices take different paths: one makes the loss categories alone, the other seeds
         // the list first. The loan loss category is asked for on both, and the last query wants
         // exactly one.
         ExpenseCategoryRepo cats(*d.db);
         if (&d == &t.one) {
           EXPECT_TRUE(cats.ensureLoanLossCategory(t.biz, t.owner));
           EXPECT_TRUE(cats.ensureStockLossCategory(t.biz, t.owner));
           EXPECT_TRUE(cats.ensureKhataLossCategory(t.biz, t.owner));
         } else {
           cats.ensureSeeded(t.biz, t.owner);
           EXPECT_TRUE(cats.ensureLoanLossCategory(t.biz, t.owner));
         }
       },
       [] {
         auto e = oneOfEachSeed();
         e.push_back({"SELECT COUNT(*) FROM expense_categories WHERE deleted_at IS NULL AND key = 'loan_loss'", 1});
         return e;
       }()},
      // A category of a seed the list no longer has, unused: each device's step hides it.
      {"DroppedSeedsRetired", march, march,
       [](T& t) {
         // The marketing category is added by hand on top of the seeds, giving the step on each
         // device something to retire.
         ExpenseCategoryRepo cats(*t.one.db);
         cats.ensureSeeded(t.biz, t.owner);
         EXPECT_TRUE(cats.addSuggested(t.biz, t.owner, droppedExpCatIcon(QStringLiteral("marketing")), QStringLiteral("marketing")));
       },
       [](T& t, Device& d) {
         UserPrefs prefs(*d.db);
         ExpenseCategoryRepo(*d.db).retireDroppedSeeds(t.biz, t.owner, prefs);
       },
       [] {
         // Each category the step hid holds one history line of it, not one per device.
         auto e = oneOfEachSeed();
         // Gives 1 when at least one category was hidden. Without it the next query would also
         // pass if the step had done nothing.
         e.push_back({"SELECT COUNT(*) > 0 FROM edit_logs WHERE table_name = 'expense_categories' AND action = 'edit' AND "
                      "json_extract(after_json, '$.hidden') = 1",
                      1});
         // Lines less distinct rows: one category hidden in two log lines gives 2 - 1 = 1 and
         // fails.
         e.push_back({"SELECT COUNT(*) - COUNT(DISTINCT row_id) FROM edit_logs WHERE table_name = 'expense_categories' AND "
                      "action = 'edit' AND json_extract(after_json, '$.hidden') = 1",
                      0});
         return e;
       }()},
      {"TeaAndFoodIcon", march, march,
       [](T& t) {
         ExpenseCategoryRepo cats(*t.one.db);
         cats.ensureSeeded(t.biz, t.owner);
         // The id follows from the business and the key, so the category is found without a query.
         // Its icon is set to the one that the refresh replaces.
         const QString id = expCatIdFor(t.biz, QStringLiteral("tea_food"));
         ASSERT_TRUE(cats.edit(id, t.owner, false, false, std::nullopt, QStringLiteral("local_cafe"), QString(), std::nullopt));
       },
       [](T& t, Device& d) {
         UserPrefs prefs(*d.db);
         // Each device must change one category while apart; the history query below then wants a
         // single line for the two changes.
         EXPECT_EQ(ExpenseCategoryRepo(*d.db).refreshTeaFoodIcon(t.biz, t.owner, prefs), 1);
       },
       [] {
         auto e = oneOfEachSeed();
         e.push_back({"SELECT COUNT(*) FROM expense_categories WHERE key = 'tea_food' AND icon = 'restaurant'", 1});
         e.push_back({"SELECT COUNT(*) FROM edit_logs WHERE table_name = 'expense_categories' AND action = 'edit' AND "
                      "json_extract(after_json, '$.icon') = 'restaurant'",
                      1});
         return e;
       }()},
      {"OptionLibrarySeeds", march, march, nullptr,
       [](T& t, Device& d) { EXPECT_GT(OptionLibraryRepo(*d.db).ensureSeeded(t.biz, t.owner), 0); },
       {{"SELECT COUNT(*) FROM (SELECT key FROM variation_types WHERE deleted_at IS NULL GROUP BY key HAVING COUNT(*) > 1)", 0},
        {"SELECT COUNT(*) FROM (SELECT type_id, key FROM variation_values WHERE deleted_at IS NULL GROUP BY type_id, key "
         "HAVING COUNT(*) > 1)",
         0}}},
      {"OptionLibraryRetired", march, march, [](T& t) { OptionLibraryRepo(*t.one.db).ensureSeeded(t.biz, t.owner); },
       [](T& t, Device& d) {
         // The library was already seeded in `before` and shared, so seeding again after the
         // retiring must not bring in a second type under a key still in use.
         OptionLibraryRepo lib(*d.db);
         lib.retireDroppedSeeds(t.biz, t.owner);
         lib.ensureSeeded(t.biz, t.owner);
       },
       {{"SELECT COUNT(*) FROM (SELECT key FROM variation_types WHERE deleted_at IS NULL GROUP BY key HAVING COUNT(*) > 1)", 0}}},
      {"RepeatingExpenseBookedOnBoth", march, march, [](T& t) { t.monthly(1); },
       [](T& t, Device& d) { EXPECT_EQ(RecurringExpenseRepo(*d.db).materialize(t.biz, t.owner).created.size(), 1); },
       {{"SELECT COUNT(*) FROM expenses WHERE recurring_id IS NOT NULL AND deleted_at IS NULL", 1},
        {"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND deleted_at IS NULL", 1}}},
      // The 31st: one device books January at its last half hour, the other a month on
      // books January and February's last day.
      {"RepeatingExpenseAtAMonthsEnd", {QDate(2026, 1, 31), QTime(23, 30)}, {QDate(2026, 3, 1), QTime(9, 0)},
       [](T& t) {
         // Sets the clock back from 10 February so that the template exists before 31 January.
         // Device two, on 1 March, then owes 31 January and 28 February, while March's is not due
         // yet: two expenses, of which device one has booked the first.
         t.at({QDate(2026, 1, 20)});
         t.monthly(31);
       },
       [](T& t, Device& d) { RecurringExpenseRepo(*d.db).materialize(t.biz, t.owner); },
       {{"SELECT COUNT(*) FROM expenses WHERE recurring_id IS NOT NULL AND deleted_at IS NULL", 2},
        {"SELECT COUNT(DISTINCT strftime('%Y-%m', expense_date, 'unixepoch', 'localtime')) FROM expenses WHERE recurring_id "
         "IS NOT NULL AND deleted_at IS NULL",
         2},
        {"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND deleted_at IS NULL", 2}}},
      // Made in Karachi, due on the 1st there; the other device keeps its clock in UTC.
      {"RepeatingExpenseInAnotherTimeZone", march, {QDate(2026, 3, 2), QTime(12, 0), "UTC"}, [](T& t) { t.monthly(1); },
       [](T& t, Device& d) { RecurringExpenseRepo(*d.db).materialize(t.biz, t.owner); },
       {{"SELECT COUNT(*) FROM expenses WHERE recurring_id IS NOT NULL AND deleted_at IS NULL", 1},
        {"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND deleted_at IS NULL", 1}}},
      {"DailyExpenseEastAndWest", {QDate(2026, 2, 12), QTime(12, 0), "Asia/Tokyo"}, {QDate(2026, 2, 12), QTime(6, 0), "America/New_York"},
       [](T& t) { t.monthly(1, QStringLiteral("daily")); },
       [](T& t, Device& d) { RecurringExpenseRepo(*d.db).materialize(t.biz, t.owner); },
       {{"SELECT COUNT(*) FROM expenses WHERE recurring_id IS NOT NULL AND deleted_at IS NULL", 3},
        {"SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND deleted_at IS NULL", 3}}},
      {"MonthsSalaryOnBoth", {QDate(2026, 3, 1), QTime(8, 0)}, {QDate(2026, 3, 31), QTime(23, 0)},
       [](T& t) { t.employee(QDate(2026, 2, 1)); },
       [](T& t, Device& d) { EXPECT_EQ(EmployeeRepo(*d.db).postAutoSalary(t.biz, t.owner).created.size(), 1); },
       {{"SELECT COUNT(*) FROM employee_txns WHERE auto = 1 AND deleted_at IS NULL", 1},
        {"SELECT COUNT(*) FROM expenses WHERE employee_id IS NOT NULL AND deleted_at IS NULL", 1}}},
      // A day's pay for the days marked in Karachi: one device posts on the 12th, the
      // other, its clock in UTC, on the 13th.
      {"DaysPayInAnotherTimeZone", {QDate(2026, 2, 12)}, {QDate(2026, 2, 13), QTime(12, 0), "UTC"},
       [](T& t) {
         // Employed from the 10th, but only the 11th and 12th are marked, hence two lines.
         // Midnight of the 11th in Karachi is 19:00 UTC on the 10th, so a device that read the
         // marked day by its own UTC clock would get the wrong date.
         t.employee(QDate(2026, 2, 10), SalaryKind::daily);
         EmployeeRepo staff(*t.one.db);
         for (int day : {11, 12})
           staff.markDay(t.owner, QDateTime(QDate(2026, 2, day), QTime(0, 0)), *staff.getEmployee(QStringLiteral("emp-1")),
                         AttendanceMark{"present"});
       },
       [](T& t, Device& d) { EmployeeRepo(*d.db).postAutoSalary(t.biz, t.owner); },
       {{"SELECT COUNT(*) FROM employee_txns WHERE auto = 1 AND deleted_at IS NULL", 2},
        {"SELECT COUNT(*) FROM employee_txns WHERE auto = 1 AND deleted_at IS NULL AND amount_paisa = 3000000 AND "
         "date(period_start, 'unixepoch', 'localtime') IN ('2026-02-11', '2026-02-12')",
         2},
        {"SELECT COUNT(*) FROM expenses WHERE employee_id IS NOT NULL AND deleted_at IS NULL", 2}}},
      {"MemberProfile", march, march, [](T& t) { t.member(t.one), t.member(t.two); },
       [](T& t, Device& d) {
         const auto m = query::queryOne<db::BusinessMembersTable>(d.db->connection(),
                                                                  QStringLiteral("SELECT * FROM business_members WHERE id = 'm-1'"));
         // Leaves only this lambda when it fails, which keeps the empty result from being
         // dereferenced; the test itself goes on.
         ASSERT_TRUE(m);
         EXPECT_TRUE(EmployeeRepo(*d.db).ensureProfileForMember(t.owner, *m));
       },
       {{"SELECT COUNT(*) FROM employees WHERE deleted_at IS NULL", 1}}},
      {"ReminderQueuedWhole", march, march,
       [](T& t) {
         ReminderRepo(*t.one.db).createReminder(t.owner, t.biz, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QStringLiteral("Call"),
                                                std::nullopt);
       },
       [](T& t, Device& d) {
         (void)t;
         // The query without a filter relies on the one reminder made in `before`. Both devices
         // queue that same row in full, and it must stay one row.
         d.db->transaction([&] {
           ReminderRepo(*d.db).queueFull(query::scalar<QString>(d.db->connection(), QStringLiteral("SELECT id FROM reminders")));
         });
       },
       {{"SELECT COUNT(*) FROM reminders WHERE deleted_at IS NULL", 1}}},
  };
  return all;
}

TEST_P(ProgramWritesMeetTest, EachRowIsMadeOnce) {
  const ProgramWriteCase& c = cases()[std::get<0>(GetParam())];
  // An empty std::function throws when called, so cases that pass nullptr are skipped here.
  if (c.before) c.before(*this);
  // Gives both devices the rows of `before`, such as the template or the employee, which the write
  // on device two needs as well.
  converge();
  // No sync runs between the two writes, so neither device can see what the other made.
  on(c.one, [&] { c.write(*this, one); });
  // In each case this instant is the same as device one's or later, so the clock does not step
  // back. In the daily case, noon in Tokyo is 03:00 UTC and six in the morning in New York is
  // 11:00 UTC.
  on(c.two, [&] { c.write(*this, two); });
  // The devices meet on the clock of the second write.
  Device& first = std::get<1>(GetParam()) == WriteOrder::oneFirst ? one : two;
  Device& second = std::get<1>(GetParam()) == WriteOrder::oneFirst ? two : one;
  ASSERT_TRUE(await(first.engine->syncNow(), 60000).ok());
  ASSERT_TRUE(await(second.engine->syncNow(), 60000).ok());
  converge();
  // One more round after the devices have settled: if meeting the other's rows made device two
  // queue writes again, the outbox check below would find them.
  ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
  ASSERT_EQ(outboxRows(two), 0);
  expectSameRows();
  expectBackendHoldsTheRows();
  for (Device* d : {&one, &two}) {
    SCOPED_TRACE(d == &one ? "device one" : "device two");
    // Run on each device by itself, since equal rows on both could still be equally wrong.
    for (const AfterMeeting& e : c.after) EXPECT_EQ(number(*d, e.sql), e.want) << e.sql;
    expectBooksAdd(*d);
  }
}

// The range stops before the size, so it covers each index of cases(), and a case added there runs
// in both orders without a change here.
INSTANTIATE_TEST_SUITE_P(
    BothOrders, ProgramWritesMeetTest,
    ::testing::Combine(::testing::Range(0, int(ProgramWritesMeetTest::cases().size())),
                       ::testing::Values(WriteOrder::oneFirst, WriteOrder::twoFirst)),
    [](const ::testing::TestParamInfo<std::tuple<int, WriteOrder>>& i) {
      // Gives names such as CashWallet_OneSyncsFirst, so a failure tells the case and the order
      // without looking up an index.
      return std::string(ProgramWritesMeetTest::cases()[std::get<0>(i.param)].name) +
             (std::get<1>(i.param) == WriteOrder::oneFirst ? "_OneSyncsFirst" : "_TwoSyncsFirst");
    });

}  // namespace
}  // namespace qirvane
