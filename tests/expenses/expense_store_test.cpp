// What the expense book keeps in the database: the personal sets (trashed categories
// included) and the prefilled expenses stored per business.
#include "wallets/wallet_fixture.h"

#include "core/db/query.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/loan_repo.h"
#include "features/common/money/expense_privacy.h"
#include "features/expenses/expense_templates.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

// Runs the expense repositories and the template load and save functions on the fixture's
// database, then checks what was stored. Rows are mostly made through the repositories; plain SQL
// is used where a test needs a state directly, such as a trashed category or a pending reminder.
// Watched sets are read again after a table is announced and the event loop has settled. The other
// tests cover the mask rule as a pure function, the stored text of templates, the move of the old
// shared list to one business, and day totals compared with SQLite's own grouping.
class ExpenseStoreTest : public test::WalletFixture {
 protected:
  QString personalId() { return expCatIdFor("biz", "personal"); }
  // The whole amount goes on one leg from wallet w1, so each test that calls this opens that bank
  // first.
  QString addExpense(const std::optional<QString>& categoryId, qint64 paisa = 10000) {
    const auto id = container->read(expenseRepoProvider)
                .add("u1", paisa, "biz", categoryId, QDateTime::currentDateTime(), std::nullopt,
                     QList<WalletLeg>{{"w1", paisa}}, QStringLiteral("note"), std::nullopt, std::nullopt);
    // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value. A
    // failed add is reported and the test goes on with an empty id.
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  // Sets deleted_at directly, not through the category repository, so a test with an open watch
  // has to announce the table itself.
  void trashCategory(const QString& id) {
    db->connection().exec(QStringLiteral("UPDATE expense_categories SET deleted_at = 1700000000 WHERE id = '%1'").arg(id));
  }
};

TEST_F(ExpenseStoreTest, PersonalSetsIncludeTrashedCategories) {
  auto& cats = container->read(expenseCategoryRepoProvider);
  // The cursor stands for a finished pull of the categories, as it does for user_settings in
  // LegacyListAdoptedAfterThePull. It is set before the seeding.
  db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
  ASSERT_GT(cats.ensureSeeded("biz", "u1"), 0);
  bank("w1", "Bank", 10'000'000);
  // Gym is created under the personal category, so an expense on it must count as personal through
  // its parent.
  const auto gymId = cats.create("u1", "biz", std::nullopt, std::nullopt, "Gym", personalId());
  ASSERT_TRUE(gymId);
  const QString gym = *gymId;
  const QString rentId = expCatIdFor("biz", "rent");
  // Four expenses: on the personal category, on its child, on an unrelated category and on none.
  // Only the first two may appear in the personal sets.
  const QString own = addExpense(personalId());
  const QString atGym = addExpense(gym);
  const QString rent = addExpense(rentId);
  const QString none = addExpense(std::nullopt);

  // This watch stays open for the rest of the test, so later checks see it update;
  // personalExpenseIdsOnce reads the database afresh and must agree with it.
  auto ids = watchPersonalExpenseIds(*db, "biz");
  EXPECT_EQ(ids->value(), (QSet<QString>{own, atGym}));
  EXPECT_EQ(personalExpenseIdsOnce(*db, "biz"), (QSet<QString>{own, atGym}));
  EXPECT_EQ(watchPersonalCategoryIds(*db, "biz")->value(), (QSet<QString>{personalId(), gym}));

  // Trashing the personal category keeps its expenses, and those of its child, hidden.
  trashCategory(gym);
  trashCategory(personalId());
  // The trashing went by plain SQL, so the change is announced by hand. Without this the next
  // check could pass on the value from before.
  db->announce({QStringLiteral("expense_categories")});
  settle();
  EXPECT_EQ(ids->value(), (QSet<QString>{own, atGym}));
  EXPECT_EQ(personalExpenseIdsOnce(*db, "biz"), (QSet<QString>{own, atGym}));
  // A trashed personal expense still counts.
  ASSERT_TRUE(container->read(expenseRepoProvider).trash(own, "u1", false));
  settle();
  EXPECT_TRUE(ids->value().contains(own));
  // Another business sees none of them.
  EXPECT_TRUE(personalExpenseIdsOnce(*db, "other").isEmpty());
  Q_UNUSED(rent);
  Q_UNUSED(none);

  // Both categories above are still trashed here, so this also checks that a recurring expense on
  // a trashed personal child counts as personal.
  RecurringTemplate t;
  t.amountPaisa = 5000;
  t.label = QStringLiteral("Gym fee");
  t.categoryId = gym;
  t.frequency = QStringLiteral("monthly");
  const auto recId = container->read(recurringExpenseRepoProvider).create("u1", "biz", t);
  ASSERT_TRUE(recId);
  const QString rec = *recId;
  t.categoryId = rentId;
  t.label = QStringLiteral("Rent");
  // Same amount and frequency as the first one; only label and category differ, and only the first
  // may be in the set.
  container->read(recurringExpenseRepoProvider).create("u1", "biz", t);
  EXPECT_EQ(watchPersonalRecurringIds(*db, "biz")->value(), (QSet<QString>{rec}));
}

// The staff pay and loan repositories, and an approval's undo, keep an expense
// repository of their own: trashing through any of them cancels the expense's
// pending reminder as the screens' own repository does.
TEST_F(ExpenseStoreTest, EveryExpenseRepositoryTakesTheTrashedExpensesReminder) {
  bank("w1", "Bank", 10'000'000);
  EmployeeRepo staff(*db);
  LoanRepo loans(*db);
  ExpenseRepo undo(*db);
  // The names are printed when a check fails. The pointers lead into the three locals above and
  // the container, which outlive the loop.
  const std::pair<const char*, ExpenseRepo*> repos[] = {
      {"the screens'", &container->read(expenseRepoProvider)},
      {"staff pay's", &staff.expenses()},
      {"loan lines'", &loans.expenses()},
      {"an undo's", &undo},
  };
  for (const auto& [name, repo] : repos) {
    // A new expense for each repository, since the one before has already been trashed.
    const QString id = addExpense(std::nullopt);
    // The reminder's id is derived from the expense's id. The row inserted below names its expense
    // in no other column, so this id is the only link by which trashing can find it.
    const QString reminderId = expenseReminderIdFor(id);
    db->connection().run(QStringLiteral("INSERT INTO reminders (id, business_id, kind, status, due_at, created_at, "
                                        "updated_at) VALUES (?, 'biz', 'expense', 'pending', 0, 0, 0)"),
                         reminderId);
    ASSERT_TRUE(repo->trash(id, "u1", false)) << name;
    EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT status FROM reminders WHERE id = ?"), reminderId),
              "cancelled")
        << name;
  }
}

// The right to see decides first, then the source, and only then whether the ids have loaded.
// "Right, loading" and "loading" differ only in canSee, which turns unknown into none. "Supplier
// payment" uses the same x1 as "personal", so a matching id alone must not mask a row from another
// source.
TEST(ExpenseZaatiMaskTest, Rules) {
  struct Case {
    const char* what;
    bool canSee;
    // Empty while the personal ids are still loading, which is different from a loaded set that
    // lacks the id.
    std::optional<QSet<QString>> ids;
    QString source;
    std::optional<QString> sourceId;
    ZaatiMask mask;
  };
  const QSet<QString> ids{"x1"};
  const Case cases[] = {
      {"right, loading", true, std::nullopt, "expense", "x1", ZaatiMask::none},
      {"other table", false, std::nullopt, "entry", "x1", ZaatiMask::none},
      {"supplier payment", false, ids, "supplier_payment", "x1", ZaatiMask::none},
      {"loading", false, std::nullopt, "expense", "x1", ZaatiMask::unknown},
      {"no source id", false, ids, "expense", std::nullopt, ZaatiMask::unknown},
      {"personal", false, ids, "expense", "x1", ZaatiMask::personal},
      {"ordinary", false, ids, "expense", "x2", ZaatiMask::none},
  };
  for (const auto& c : cases) EXPECT_EQ(zaatiMaskOf(c.canSee, c.ids, c.source, c.sourceId), c.mask) << c.what;
}

TEST_F(ExpenseStoreTest, TemplatesRoundTripAndBadText) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  const QString key = expenseTemplatesKey("biz");
  EXPECT_EQ(key, "expense.templates:biz");
  // The second template has amount 0 and a name outside Latin script: zero must be stored as a
  // number, not as null, and the name must come back unchanged.
  const QList<ExpenseTemplate> list{{"t1", "Tea", 15000, "c1", std::nullopt, QStringLiteral("milk")},
                                    {"t2", QStringLiteral("کرایہ"), 0, std::nullopt, "w1", std::nullopt}};
  saveExpenseTemplates(prefs, QStringLiteral("biz"), list);
  // The exact text is compared, so the order of the keys, the written nulls and the unescaped name
  // are all part of the stored format.
  EXPECT_EQ(*prefs.get(key),
            QStringLiteral(R"([{"id":"t1","name":"Tea","amount_paisa":15000,"category_id":"c1","wallet_id":null,)"
                           R"("note":"milk"},{"id":"t2","name":"کرایہ","amount_paisa":0,"category_id":null,)"
                           R"("wallet_id":"w1","note":null}])"));
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")), list);
  EXPECT_TRUE(loadExpenseTemplates(*db, prefs, std::nullopt).isEmpty());
  saveExpenseTemplates(prefs, std::nullopt, list);  // writes nothing

  struct Case {
    const char* what;
    QString text;
    // How many templates are left after loading the text.
    int count;
  };
  // Bad text gives an empty list, not a failure. In the mixed array 1 and "x" drop out and the
  // object stays, so the count is 1. A name that is a number rejects its entry, while a null name
  // or amount is accepted.
  const Case cases[] = {
      {"not json", "{oops", 0},
      {"not an array", R"({"id":"a"})", 0},
      {"name a number", R"([{"id":"a","name":5}])", 0},
      {"non-objects skipped", R"([1,"x",{"id":"a","name":"A","amount_paisa":12.9}])", 1},
      {"nulls", R"([{"id":"a","name":null,"amount_paisa":null}])", 1},
  };
  for (const auto& c : cases) {
    prefs.set(key, c.text);
    EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")).size(), c.count) << c.what;
  }
  // The fraction is cut, not rounded: 12.9 gives 12, not 13.
  prefs.set(key, R"([{"id":"a","name":"A","amount_paisa":12.9}])");
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")).first().amountPaisa, 12);
}

TEST_F(ExpenseStoreTest, TemplateWithoutIdKeepsTheIdItIsGiven) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  prefs.set(expenseTemplatesKey("biz"), R"([{"name":"Tea","amount_paisa":500}])");
  const auto first = loadExpenseTemplates(*db, prefs, QStringLiteral("biz"));
  ASSERT_EQ(first.size(), 1);
  EXPECT_FALSE(first[0].id.isEmpty());
  // The same id on every later load, so editing it replaces it instead of adding a copy.
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")), first);
  // Loading is not a pure read here: it writes the new id back into the stored text, which is how
  // the second load can return the same one.
  EXPECT_TRUE(prefs.get(expenseTemplatesKey("biz"))->contains(first[0].id));
}

TEST_F(ExpenseStoreTest, LegacyListAdoptedAfterThePull) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  // The old list lies in the database's settings under a key without a business, not in the user's
  // preferences.
  db->setSetting("expense.templates", R"([{"id":"old","name":"Old"}])");
  // Before the user's preferences were pulled every business shows the old list.
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")).size(), 1);
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("b2")).size(), 1);
  // The loads so far only showed the old list; neither business has claimed it.
  EXPECT_FALSE(prefs.get("expense.templates.adopted"));
  // A cursor for user_settings is the sign that the preferences were pulled, and from here on a
  // load may adopt the list.
  db->setCursor("user_settings", QDateTime::fromSecsSinceEpoch(1'700'000'000));
  ASSERT_TRUE(db->cursorFor("user_settings"));
  // The first business to load it after the pull keeps it; later ones start empty.
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")).size(), 1);
  EXPECT_EQ(prefs.get("expense.templates.adopted"), QStringLiteral("1"));
  EXPECT_TRUE(loadExpenseTemplates(*db, prefs, QStringLiteral("b3")).isEmpty());
  // The mark closes the old list to b3 but must not take it from biz, which adopted it.
  EXPECT_EQ(loadExpenseTemplates(*db, prefs, QStringLiteral("biz")).size(), 1);
}

// The day totals group by the local day the way SQLite's 'localtime' does, also around
// clock changes: one at midnight (the day starts at 01:00), one that repeats an hour
// before midnight, one in the small hours, and a zone without any.
TEST_F(ExpenseStoreTest, DayTotalsFollowTheLocalDayAcrossClockChanges) {
  bank("w1", "Bank", 100'000'000);
  const QString row = addExpense(std::nullopt, 100);
  struct Case {
    const char* zone;
    const char* around;  // a UTC moment near the change
  };
  // In the first case 03:00Z is midnight at UTC-3, and the clock jumps to 01:00. In the second
  // 02:00Z is midnight at UTC-2, and the clock goes back to 23:00 on the 16th, so that day has 25
  // hours.
  const Case cases[] = {{"America/Sao_Paulo", "2018-11-04T03:00:00Z"},
                        {"America/Sao_Paulo", "2019-02-17T02:00:00Z"},
                        {"Europe/London", "2024-03-31T01:00:00Z"},
                        {"Asia/Karachi", "2024-06-01T00:00:00Z"}};
  for (const Case& c : cases) {
    // Must live until the end of the pass: the inserts don't depend on the zone, but both
    // groupings below do.
    test::ScopedTimeZone zone(c.zone);
    // Clears the copies of the zone before, whose ids x0, x1 and so on are used again; the
    // original row stays as the pattern.
    db->connection().exec(QStringLiteral("DELETE FROM expenses WHERE id <> '%1'").arg(row));
    const qint64 mid = QDateTime::fromString(QString::fromLatin1(c.around), Qt::ISODate).toSecsSinceEpoch();
    // Every 17 minutes over three days around the change, copies of one expense with
    // amounts that tell them apart.
    sqlite::Connection& conn = db->connection();
    // A one-row table with every column of expenses, so a copy needs only three values changed and
    // the other columns need not be named.
    conn.run(QStringLiteral("CREATE TEMP TABLE copy AS SELECT * FROM expenses WHERE id = ?"), row);
    int i = 0;
    // 72 hours in steps of 17 minutes give 255 copies, with amounts 1 to 255. As 17 doesn't divide
    // 60, the copies fall on changing minutes of the hour.
    for (qint64 at = mid - 36 * 3600; at < mid + 36 * 3600; at += 17 * 60, ++i) {
      conn.run(QStringLiteral("UPDATE copy SET id = ?, amount_paisa = ?, expense_date = ?"), QStringLiteral("x%1").arg(i),
               qint64(i + 1), at);
      conn.exec(QStringLiteral("INSERT INTO expenses SELECT * FROM copy"));
    }
    // Dropped so that the next zone can create it again.
    conn.exec(QStringLiteral("DROP TABLE copy"));
    QMap<QDate, qint64> expected;
    auto s = db->connection().prepareUncached(QStringLiteral(
        "SELECT date(expense_date, 'unixepoch', 'localtime'), SUM(amount_paisa) FROM expenses WHERE business_id = 'biz' AND "
        "deleted_at IS NULL GROUP BY 1"));
    while (s.step()) expected[QDate::fromString(s.text(0), Qt::ISODate)] += s.i64(1);
    // Guards against comparing two nearly empty maps: a window of 72 hours touches at least three
    // local days.
    ASSERT_GE(expected.size(), 3) << c.zone;
    EXPECT_EQ(ExpenseRepo::expenseDayTotalsQuery(QStringLiteral("biz"), ExpenseFilter{}, {}, {}, {})(db->connection()), expected)
        << c.zone << " " << c.around;
  }
}

}  // namespace
}  // namespace qirvane
