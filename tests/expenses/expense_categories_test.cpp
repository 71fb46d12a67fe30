// The expense categories screen: the tree of blocks and its search, reordering, the
// row menu, hiding with the usage count, the ready-made strip (a refused add says so),
// rights and seeding, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>

#include "core/repos/expense_category_repo.h"
#include "features/common/kit/snack_bar.h"
#include "features/expenses/expense_categories_screen.h"
#include "features/expenses/expenses_screen.h"
#include "core/nav/route_table.h"
#include "features/expenses/expense_category_form_screen.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/wallet_controls.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

db::ExpenseCategory blockCat(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt,
                             std::move(parent), name, std::nullopt, std::nullopt, false, false, 0);
}

QStringList shape(const QList<ExpenseCategoryBlock>& blocks) {
  QStringList out;
  for (const auto& b : blocks) {
    QString line = b.head.id();
    for (const auto& c : b.children) line += QLatin1Char('/') + c.id();
    out << line;
  }
  return out;
}

TEST(ExpenseCategoryBlocks, TreeSearchAndOrder) {
  const Strings& s = stringsFor(AppLanguage::en);
  // "wifi" sits under "bills", which is hidden: it becomes a block of its own.
  const QList<db::ExpenseCategory> visible = {blockCat("food", "Food"), blockCat("tea", "Tea", "food"),
                                              blockCat("milk", "Milk", "food"), blockCat("rent", "Rent"),
                                              blockCat("wifi", "Wifi", "bills")};
  struct Case {
    const char* query;
    QStringList blocks;
  } cases[] = {
      {"", {"food/tea/milk", "rent", "wifi"}},
      {"tea", {"food/tea"}},      // only a child matches: its block with that child
      {"food", {"food/tea/milk"}},  // the block matches: all its children
      {"wi", {"wifi"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(expenseCategoryBlocks(s, visible, c.query)), c.blocks) << c.query;

  const QStringList four{"a", "b", "c", "d"};
  EXPECT_EQ(reorderedBlockIds(four, 0, 4), (QStringList{"b", "c", "d", "a"}));
  EXPECT_EQ(reorderedBlockIds(four, 3, 0), (QStringList{"d", "a", "b", "c"}));
  EXPECT_EQ(reorderedBlockIds(four, 1, 3), (QStringList{"a", "c", "b", "d"}));
  EXPECT_EQ(reorderedBlockIds(four, 7, 0), four);
}

class ExpenseCategoriesTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
  }
  QString id(const char* key) { return expCatIdFor("biz", key); }
  std::unique_ptr<ExpenseCategoriesScreen> open() {
    auto s = std::make_unique<ExpenseCategoriesScreen>(*container);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  std::optional<db::ExpenseCategory> get(const QString& id) { return container->read(expenseCategoryRepoProvider).get(id); }
};

TEST_F(ExpenseCategoriesTest, SeedsMenusAndHides) {
  auto screen = open();
  EXPECT_TRUE(screen->seeded());
  ASSERT_TRUE(test::waitFor([&] { return !screen->blocks().isEmpty(); }));
  EXPECT_TRUE(screen->addButton()->isVisibleTo(screen.get()));
  const auto other = get(id("other"));
  ASSERT_TRUE(other);
  EXPECT_FALSE(screen->menuLabels(*other, true).contains("Delete"));
  const auto rent = get(id("rent"));
  ASSERT_TRUE(rent);
  EXPECT_EQ(screen->menuLabels(*rent, true), (QStringList{"Edit category", "Add sub category", "Delete"}));
  EXPECT_EQ(screen->menuLabels(*rent, false), (QStringList{"Edit category", "Delete"}));

  // Hiding a category three expenses use: the label, a blank line and the usage line.
  bank("w1", "Meezan", 100'000'000);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(container->read(expenseRepoProvider)
                    .add("u1", 1000, "biz", id("rent"), QDateTime::currentDateTime(), std::nullopt,
                         QList<WalletLeg>{{"w1", 1000}}, std::nullopt, std::nullopt, std::nullopt));
  screen->deleteCategory(*rent);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this category?");
  EXPECT_EQ(dialogText("confirmMessage"),
            "Rent\n\n3 expenses use this category. They keep it \u2014 it just won't be offered for new ones.");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return get(id("rent"))->hidden(); }));
  screen->renderNow();
  // Out of the tree, into the ready-made strip; one tap brings it back.
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    for (const auto& b : screen->blocks())
      if (b.head.id() == id("rent")) return false;
    return true;
  }));
  std::optional<CatSuggestion> back;
  for (const auto& sug : screen->suggestions())
    if (sug.category && sug.category->id() == id("rent")) back = sug;
  ASSERT_TRUE(back);
  screen->addSuggestion(*back);
  EXPECT_EQ(snack(screen.get()), "Rent added");
  EXPECT_FALSE(get(id("rent"))->hidden());
}

// The right to manage categories taken away while the delete question stands: the answer
// yes hides nothing and says so.
TEST_F(ExpenseCategoriesTest, ADeleteAfterTheRightWentHidesNothing) {
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return !screen->blocks().isEmpty(); }));
  const auto rent = get(id("rent"));
  ASSERT_TRUE(rent);
  screen->deleteCategory(*rent);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  asStaff({{"view_expenses", "true"}});
  ASSERT_TRUE(answer(true));
  EXPECT_FALSE(get(id("rent"))->hidden()) << "nothing hidden";
  EXPECT_EQ(snack(screen.get()), "You don't have access to this");
}

// Seeding the built-in categories is upkeep nobody asked for: when the database refuses
// it, the list and the categories screen still open, and a later visit seeds them.
TEST_F(ExpenseCategoriesTest, ARefusedSeedingLeavesTheScreensOpenAndIsTriedAgain) {
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER refuse_cats BEFORE INSERT ON expense_categories BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  const auto m = resolveLocation(QStringLiteral("/expenses"));
  ASSERT_TRUE(m);
  {
    auto list = std::make_unique<ExpensesScreen>(*container, m->args);
    list->resize(390, 844);
    list->show();
    settle();
    list->renderNow();
    auto screen = open();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(get(id("rent")));
  }
  db->connection().exec(QStringLiteral("DROP TRIGGER refuse_cats"));
  auto again = open();
  EXPECT_TRUE(get(id("rent")));
}

// Dragging a main block by its handle: the card follows the pointer, and dropping it
// over the lower half of the last block moves it to the end.
TEST_F(ExpenseCategoriesTest, ADraggedBlockFollowsThePointerAndDropsInPlace) {
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->blocks().size() >= 3; }));
  QStringList before;
  for (const auto& b : screen->blocks()) before << b.head.id();
  QWidget* first = screen->findChild<QWidget*>("categoryBlock-" + before.first());
  QWidget* last = screen->findChild<QWidget*>("categoryBlock-" + before.last());
  ASSERT_TRUE(first && last);
  const auto send = [](QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  const QPoint handle(first->width() - 56, 20);
  const int startY = first->y();
  send(first, QEvent::MouseButtonPress, handle, Qt::LeftButton);
  ASSERT_EQ(first->cursor().shape(), Qt::ClosedHandCursor) << "the card lifts";
  // Down to the lower part of the last block.
  const int dy = last->y() + last->height() * 3 / 4 - (startY + handle.y());
  send(first, QEvent::MouseMove, handle + QPoint(0, dy), Qt::LeftButton);
  EXPECT_EQ(first->y(), startY + dy);
  send(first, QEvent::MouseButtonRelease, handle, Qt::NoButton);  // the card moved with the pointer
  ASSERT_TRUE(test::waitFor([&] { return !screen->blocks().isEmpty() && screen->blocks().last().head.id() == before.first(); }));
  EXPECT_EQ(count("SELECT position FROM expense_categories WHERE id = '" + before.first() + "'"), before.size() - 1);
}

TEST_F(ExpenseCategoriesTest, RefusedAddSaysSoAndReorderWritesPositions) {
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->blocks().size() >= 4; }));
  QStringList before;
  for (const auto& b : screen->blocks()) before << b.head.id();
  screen->reorder(0, 4);
  const QStringList expected = reorderedBlockIds(before, 0, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(count("SELECT position FROM expense_categories WHERE id = '" + expected[i] + "'"), i) << i;
  // While searching no reorder happens.
  screen->searchField()->setText("r");
  screen->renderNow();
  const qint64 pos = count("SELECT position FROM expense_categories WHERE id = '" + expected[0] + "'");
  screen->reorder(0, 3);
  EXPECT_EQ(count("SELECT position FROM expense_categories WHERE id = '" + expected[0] + "'"), pos);
  screen->searchField()->clear();
  screen->renderNow();

  // A ready-made key, while the categories were never pulled: nothing is written and
  // the snack says it was not added.
  std::optional<CatSuggestion> fresh;
  for (const auto& sug : screen->suggestions())
    if (!sug.category) fresh = sug;
  ASSERT_TRUE(fresh);
  db->resetCursorFor("expense_categories");
  const qint64 rows = count("SELECT COUNT(*) FROM expense_categories");
  screen->addSuggestion(*fresh);
  EXPECT_EQ(snack(screen.get()), fresh->label + " not added");
  EXPECT_EQ(count("SELECT COUNT(*) FROM expense_categories"), rows);
}

// The categories screen's search box and the category picker's lead with a search mark.
TEST_F(ExpenseCategoriesTest, TheSearchBoxesLeadWithASearchMark) {
  auto screen = open();
  CategoryPickerInputs in;
  ExpenseCategoryPickerSheet picker(in);
  const std::pair<QWidget*, const char*> boxes[] = {{screen.get(), "expenseCategoriesSearchIcon"},
                                                    {&picker, "expenseCategoryPickerSearchIcon"}};
  for (const auto& [host, name] : boxes) {
    auto* mark = host->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_TRUE(mark) << name;
    EXPECT_FALSE(mark->icon().isNull()) << name;
  }
}

TEST_F(ExpenseCategoriesTest, RightsAndEmpty) {
  asStaff({{"view_expenses", "true"}});
  auto screen = open();
  EXPECT_FALSE(screen->seeded());  // no seeding without the manage right
  EXPECT_FALSE(screen->addButton()->isVisibleTo(screen.get()));
  EXPECT_TRUE(screen->suggestions().isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM expense_categories"), 0);
  screen->renderNow();
  EXPECT_EQ(screen->message()->text(), "No category found");
  asStaff({});
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return screen->message()->text() == "You don't have access to this";
  }));
}

TEST(ExpenseCategoryForm, IconCells) {
  EXPECT_EQ(expCatIconCells("receipt_long"),
            (QStringList{"receipt_long", "category", "home_work", "bolt", "local_shipping"}));
  EXPECT_EQ(expCatIconCells("bolt"), (QStringList{"category", "home_work", "bolt", "local_shipping", "local_cafe"}));
}

TEST_F(ExpenseCategoriesTest, FormChecksLevelsAndRefusals) {
  auto& repo = container->read(expenseCategoryRepoProvider);
  repo.ensureSeeded("biz", "u1");
  const auto form = [&](std::optional<QString> cid, std::optional<QString> parent) {
    auto f = std::make_unique<ExpenseCategoryFormScreen>(*container, cid, parent);
    f->resize(390, 844);
    f->show();
    settle();
    f->renderNow();
    return f;
  };
  // Inside a parent: the sub level, the parent chosen, "Inside {x}".
  auto f = form(std::nullopt, id("utilities"));
  ASSERT_TRUE(test::waitFor([&] { return f->title() == "Inside Bills"; }));
  EXPECT_TRUE(f->subLevel());
  EXPECT_EQ(f->parentId(), id("utilities"));
  f->save();
  EXPECT_EQ(f->nameError(), "Write a name");
  f->nameBox()->edit()->setText("  Wifi ");
  f->setLevel(false);  // the main level drops the parent
  EXPECT_FALSE(f->parentId());
  f->renderNow();
  EXPECT_EQ(f->title(), "Inside Bills") << "the title is of the parent the page was opened for";
  f->setLevel(true);
  f->save();
  EXPECT_EQ(f->parentError(), "Choose a parent category first");
  f->setParent(id("utilities"));
  f->setColour(QStringLiteral("10B981"));
  f->save();
  EXPECT_EQ(count("SELECT COUNT(*) FROM expense_categories WHERE name = 'Wifi' AND parent_id = '" + id("utilities") +
                  "' AND color = '10B981'"),
            1);
  const QString wifi = text("SELECT id FROM expense_categories WHERE name = 'Wifi'");

  // A parent that is itself a sub-category: refused with the snack, nothing written.
  auto g = form(std::nullopt, std::nullopt);
  g->nameBox()->edit()->setText("Router");
  g->setLevel(true);
  g->setParent(wifi);
  g->renderNow();
  EXPECT_EQ(g->title(), "New category") << "a parent picked on a new page does not rename it";
  g->save();
  EXPECT_EQ(snack(g.get()), "A sub category cannot have its own sub categories");
  EXPECT_EQ(count("SELECT COUNT(*) FROM expense_categories WHERE name = 'Router'"), 0);

  // Editing: prefilled once; "No colour" clears the stored colour; a seeded row saves
  // with an empty name.
  auto h = form(wifi, std::nullopt);
  ASSERT_TRUE(test::waitFor([&] { return h->formShown(); }));
  EXPECT_EQ(h->title(), "Edit category");
  EXPECT_EQ(h->nameBox()->edit()->text(), "Wifi");
  EXPECT_EQ(h->colour(), "10B981");
  EXPECT_TRUE(h->subLevel());
  h->setColour(std::nullopt);
  h->save();
  EXPECT_EQ(count("SELECT COUNT(*) FROM expense_categories WHERE id = '" + wifi + "' AND color IS NULL"), 1);
  auto seeded = form(id("rent"), std::nullopt);
  ASSERT_TRUE(test::waitFor([&] { return seeded->formShown(); }));
  seeded->nameBox()->edit()->clear();
  EXPECT_EQ(seeded->previewName(), "Rent");
  seeded->save();
  EXPECT_FALSE(seeded->nameError());

  // Without the manage right: locked on both routes.
  asStaff({{"view_expenses", "true"}});
  auto locked = form(wifi, std::nullopt);
  EXPECT_FALSE(locked->formShown());
  EXPECT_EQ(locked->title(), "New category");
  EXPECT_EQ(locked->message()->text(), "You don't have access to this");
  EXPECT_TRUE(locked->findChild<QLabel*>("categoryFormMessageLock")->isVisibleTo(locked.get()));
}

TEST_F(ExpenseCategoriesTest, Looks) {
  container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
  container->read(expenseCategoryRepoProvider).create("u1", "biz", std::nullopt, "wifi", "Wifi", id("utilities"));
  container->read(expenseCategoryRepoProvider).setHidden(id("tea"), true, "u1");
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return !screen->blocks().isEmpty(); }));
  auto form = std::make_unique<ExpenseCategoryFormScreen>(*container, std::nullopt, id("utilities"));
  form->show();
  form->nameBox()->edit()->setText("Wifi");
  form->setIcon("wifi");
  form->setColour(QStringLiteral("8B5CF6"));
  eachLook([&](QString suffix, QSize size) {
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    screen->resize(size.width() == 1100 ? QSize(1280, 800) : size);
    settle();
    screen->scheduleRender();
    screen->renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "expense_categories" + suffix)).size(), 0);
    form->resize(screen->size());
    settle();
    form->scheduleRender();
    form->renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(form.get(), "expense_category_form" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
