// Expense categories: derived seed ids, seeding under a hidden, trashed or nested parent, the "other"
// category, moves between levels, order, usage counts and the one-time repairs.
#include "money_fixture.h"

#include "core/prefs/user_prefs.h"
#include "core/repos/expense_category_repo.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

// Gives each test a business "B" owned by "u" and a repository on the fixture's database, which
// the base SetUp has to prepare first.
class CategoryRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('B', 'Shop', "
                         "'u', 0, 0)");
    repo = std::make_unique<ExpenseCategoryRepo>(*db);
  }
  std::unique_ptr<ExpenseCategoryRepo> repo;
};

TEST_F(CategoryRepoTest, Seeding) {
  // The id depends on nothing but the key and the business, so the tests can address seeded rows
  // without reading their ids back.
  EXPECT_EQ(expCatIdFor("B", "rent"), uuidV5Url("qirvane:expcat:rent:B"));
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 0);  // never pulled
  EXPECT_FALSE(repo->ensureLoanLossCategory("B", "u"));
  // A stored cursor marks the table as pulled. Until then seeding returns 0 and the loan-loss
  // category is refused, as the two checks above show.
  db->setCursor("expense_categories", QDateTime::currentDateTime());
  // "tea_food" present but hidden: "tea" is seeded under it all the same.
  db->connection().run("INSERT INTO expense_categories (id, business_id, key, hidden, created_at, updated_at) VALUES "
                       "(?, 'B', 'tea_food', 1, 0, 0)",
                       expCatIdFor("B", "tea_food"));
  // The count covers new rows only; "tea_food" was already there under its derived id and is not
  // in the 13.
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 13);
  EXPECT_EQ(repo->get(expCatIdFor("B", "tea"))->parentId(), expCatIdFor("B", "tea_food"));
  const auto rent = repo->get(expCatIdFor("B", "rent"));
  EXPECT_EQ(rent->position(), 0);
  EXPECT_EQ(repo->get(expCatIdFor("B", "other"))->position(), 11);
  // Creation times are spaced like the positions: "rent" at 0 is 11 seconds older than "other" at
  // 11, and secsTo is negative because it looks back from "other" to "rent".
  EXPECT_EQ(repo->get(expCatIdFor("B", "other"))->createdAt().secsTo(rent->createdAt()), -11);
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 0);
  EXPECT_FALSE(repo->setHidden(expCatIdFor("B", "other"), true, "u"));
  EXPECT_EQ(repo->ensureLoanLossCategory("B", "u"), expCatIdFor("B", "loan_loss"));
  EXPECT_EQ(repo->get(expCatIdFor("B", "loan_loss"))->position(), 900);
}

// "tea" sits under "tea_food" only while that is a live top-level category; a trashed or
// nested "tea_food" leaves it at the top, never unseeded.
TEST_F(CategoryRepoTest, TeaIsSeededWhateverBecameOfItsParent) {
  db->setCursor("expense_categories", QDateTime::currentDateTime());
  // This row exists to be the parent in the nested case, where "tea_food" itself stops being
  // top-level.
  db->connection().run("INSERT INTO expense_categories (id, business_id, name, created_at, updated_at) VALUES "
                       "('top', 'B', 'Shop', 0, 0)");
  struct Case {
    const char* business;
    const char* parentState;  // the columns of the business's "tea_food" row
    bool underParent;
  } cases[] = {
      {"B1", "hidden = 0", true},
      {"B2", "hidden = 1", true},
      {"B3", "deleted_at = 5", false},
      {"B4", "parent_id = 'top'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentState);
    db->connection().run("INSERT INTO expense_categories (id, business_id, key, created_at, updated_at) VALUES "
                         "(?, ?, 'tea_food', 0, 0)",
                         expCatIdFor(c.business, "tea_food"), QString::fromLatin1(c.business));
    // The state is spliced in as SQL text because column names cannot be bound as parameters. Each
    // case changes one column of an otherwise plain row.
    db->connection().run(QStringLiteral("UPDATE expense_categories SET %1 WHERE id = ?").arg(QString::fromLatin1(c.parentState)),
                         expCatIdFor(c.business, "tea_food"));
    repo->ensureSeeded(c.business, "u");
    const auto tea = repo->get(expCatIdFor(c.business, "tea"));
    ASSERT_TRUE(tea);
    EXPECT_EQ(tea->parentId(), c.underParent ? std::optional<QString>(expCatIdFor(c.business, "tea_food")) : std::nullopt);
  }
}

TEST_F(CategoryRepoTest, LevelsOrderAndRepairs) {
  db->setCursor("expense_categories", QDateTime::currentDateTime());
  repo->ensureSeeded("B", "u");
  const auto top = repo->create("u", "B", std::nullopt, std::nullopt, "Shop");
  const auto child = repo->create("u", "B", std::nullopt, std::nullopt, "Shelf", top);
  ASSERT_TRUE(child);
  // "Shelf" already sits under "Shop", so a child of "Shelf" would be a third level and is
  // refused.
  EXPECT_FALSE(repo->create("u", "B", std::nullopt, std::nullopt, "Deep", child));
  // "Shop" has a child, so moving it under "rent" would push "Shelf" down to a third level. The
  // next check refuses a category as its own parent.
  EXPECT_FALSE(repo->edit(*top, "u", false, false, std::nullopt, std::nullopt, "Shop", expCatIdFor("B", "rent")));
  EXPECT_FALSE(repo->edit(*top, "u", false, false, std::nullopt, std::nullopt, "Shop", top));
  // No expense is filed under "Shop" in this test, so the one user is its child category.
  EXPECT_EQ(repo->countUsers(*top), 1);
  const qint64 before = totalOutbox();
  // Asking for the order that already holds queues nothing, so the outbox total must stay the
  // same.
  repo->reorder({expCatIdFor("B", "rent"), expCatIdFor("B", "utilities")});
  EXPECT_EQ(totalOutbox(), before);
  UserPrefs prefs(*db);
  const QString marketing = *repo->addSuggested("B", "u", droppedExpCatIcon("marketing"), "marketing");
  const QString bonus = *repo->addSuggested("B", "u", droppedExpCatIcon("salary_bonus"), "salary_bonus");
  // This expense puts "salary_bonus" in use, so the repair below hides "marketing" alone and
  // returns 1.
  db->connection().run("INSERT INTO expenses (id, business_id, amount_paisa, expense_date, category_id, created_at, "
                       "updated_at) VALUES ('x', 'B', 5, 0, ?, 0, 0)",
                       bonus);
  // A user who is not the owner gets 0, and the attempt must not use up the repair: the owner's
  // call right after it still does the work.
  EXPECT_EQ(repo->retireDroppedSeeds("B", "someone", prefs), 0);
  EXPECT_EQ(repo->retireDroppedSeeds("B", "u", prefs), 1);
  EXPECT_TRUE(repo->get(marketing)->hidden());
  EXPECT_FALSE(repo->get(bonus)->hidden());
  EXPECT_EQ(repo->retireDroppedSeeds("B", "u", prefs), 0);
}

}  // namespace
}  // namespace qirvane
