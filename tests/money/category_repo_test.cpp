// Expense categories: derived seed ids, seeding with a hidden parent, the "other"
// category, moves between levels, order, usage counts and the one-time repairs.
#include "money_fixture.h"

#include "core/prefs/user_prefs.h"
#include "core/repos/expense_category_repo.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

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
  EXPECT_EQ(expCatIdFor("B", "rent"), uuidV5Url("qirvane:expcat:rent:B"));
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 0);  // never pulled
  EXPECT_FALSE(repo->ensureLoanLossCategory("B", "u"));
  db->setCursor("expense_categories", QDateTime::currentDateTime());
  // "tea_food" present but hidden: "tea" waits.
  db->connection().run("INSERT INTO expense_categories (id, business_id, key, hidden, created_at, updated_at) VALUES "
                       "(?, 'B', 'tea_food', 1, 0, 0)",
                       expCatIdFor("B", "tea_food"));
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 12);
  EXPECT_FALSE(repo->get(expCatIdFor("B", "tea")));
  const auto rent = repo->get(expCatIdFor("B", "rent"));
  EXPECT_EQ(rent->position(), 0);
  EXPECT_EQ(repo->get(expCatIdFor("B", "other"))->position(), 11);
  EXPECT_EQ(repo->get(expCatIdFor("B", "other"))->createdAt().secsTo(rent->createdAt()), -11);
  ASSERT_TRUE(repo->setHidden(expCatIdFor("B", "tea_food"), false, "u"));
  EXPECT_EQ(repo->ensureSeeded("B", "u"), 1);
  EXPECT_EQ(repo->get(expCatIdFor("B", "tea"))->parentId(), expCatIdFor("B", "tea_food"));
  EXPECT_FALSE(repo->setHidden(expCatIdFor("B", "other"), true, "u"));
  EXPECT_EQ(repo->ensureLoanLossCategory("B", "u"), expCatIdFor("B", "loan_loss"));
  EXPECT_EQ(repo->get(expCatIdFor("B", "loan_loss"))->position(), 900);
}

TEST_F(CategoryRepoTest, LevelsOrderAndRepairs) {
  db->setCursor("expense_categories", QDateTime::currentDateTime());
  repo->ensureSeeded("B", "u");
  const auto top = repo->create("u", "B", std::nullopt, std::nullopt, "Shop");
  const auto child = repo->create("u", "B", std::nullopt, std::nullopt, "Shelf", top);
  ASSERT_TRUE(child);
  EXPECT_FALSE(repo->create("u", "B", std::nullopt, std::nullopt, "Deep", child));
  EXPECT_FALSE(repo->edit(*top, "u", false, false, std::nullopt, std::nullopt, "Shop", expCatIdFor("B", "rent")));
  EXPECT_FALSE(repo->edit(*top, "u", false, false, std::nullopt, std::nullopt, "Shop", top));
  EXPECT_EQ(repo->countUsers(*top), 1);
  const qint64 before = totalOutbox();
  repo->reorder({expCatIdFor("B", "rent"), expCatIdFor("B", "utilities")});
  EXPECT_EQ(totalOutbox(), before);
  UserPrefs prefs(*db);
  const QString marketing = *repo->addSuggested("B", "u", droppedExpCatIcon("marketing"), "marketing");
  const QString bonus = *repo->addSuggested("B", "u", droppedExpCatIcon("salary_bonus"), "salary_bonus");
  db->connection().run("INSERT INTO expenses (id, business_id, amount_paisa, expense_date, category_id, created_at, "
                       "updated_at) VALUES ('x', 'B', 5, 0, ?, 0, 0)",
                       bonus);
  EXPECT_EQ(repo->retireDroppedSeeds("B", "someone", prefs), 0);
  EXPECT_EQ(repo->retireDroppedSeeds("B", "u", prefs), 1);
  EXPECT_TRUE(repo->get(marketing)->hidden());
  EXPECT_FALSE(repo->get(bonus)->hidden());
  EXPECT_EQ(repo->retireDroppedSeeds("B", "u", prefs), 0);
}

}  // namespace
}  // namespace qirvane
