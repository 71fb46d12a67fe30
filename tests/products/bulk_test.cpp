// The board's selection and its action sheet: which entries show, "Select all", the
// long press, and the writes of each action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTest>
#include <QTimer>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "support/test_env.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_bulk.h"
#include "features/common/stock/product_hooks.h"
#include "features/products/products_screen.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// Checks the board's selection and what its actions write, in two layers. The ProductBulkRules
// tests call plain functions over rights, OrderedIdSet and folder ids, with no board. The
// ProductsBulk tests run a real ProductsScreen on a Shop database, settle the event loop after
// each action, and read the result from the board, its widgets or SQL. BoardOnStack supplies the
// page stack that the action sheet opens in. DialogAnswer has to exist before an action that asks
// a question, because it presses the button while the test waits.
TEST(ProductBulkRules, SheetEntriesFollowTheSelectionAndTheRights) {
  BulkRights all;
  all.mayDelete = all.mayEdit = all.mayShowcase = all.seesProducts = all.stockHistory = all.addProduct = true;
  // With edit rights alone, two products give "move" and "labels" but no "delete", while a lone
  // folder does give "delete": deleting a folder goes with the right to edit, deleting a product
  // with mayDelete.
  BulkRights editOnly;
  editOnly.mayEdit = editOnly.seesProducts = true;
  // The copy switches off just the two can-flags. They are not set in "all", yet cases with "all"
  // expect "move" and "labels", so both start out true in a new BulkRights.
  BulkRights noPicker = all;
  noPicker.canPickFolder = noPicker.canPrintLabels = false;
  struct Case {
    const char* name;
    int products;
    int folders;
    BulkRights rights;
    bool selectMore;
    QStringList keys;
  };
  const QList<Case> cases{
      {"one product, long press", 1, 0, all, true, {"select", "history", "copy", "move", "labels", "show", "hide", "delete"}},
      {"two products", 2, 0, all, false, {"move", "labels", "show", "hide", "delete"}},
      {"a product and a folder", 1, 1, all, false, {"delete"}},
      {"edit without delete, products only", 2, 0, editOnly, false, {"move", "labels"}},
      {"edit without delete, a folder", 0, 1, editOnly, false, {"delete"}},
      {"no picker or label sheet yet", 1, 0, noPicker, false, {"history", "copy", "show", "hide", "delete"}},
      {"nothing selected", 0, 0, BulkRights{}, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bulkSheetKeys(c.products, c.folders, c.rights, c.selectMore), c.keys) << c.name;
}

TEST(ProductBulkRules, SelectAllKeepsWhatIsSelectedElsewhere) {
  // "elsewhere" is selected but is not in the listed ids passed below. It stands for a product
  // picked on another level or under another filter, which the toggles must leave alone.
  OrderedIdSet products{"a", "b", "elsewhere"};
  QSet<QString> folders{"f"};
  EXPECT_TRUE(allVisibleSelected({"a", "b"}, {"f"}, products, folders));
  // Everything listed is already selected, so this toggle clears: a, b and the folder f go,
  // "elsewhere" stays.
  toggleAllVisible({"a", "b"}, {"f"}, products, folders);
  EXPECT_EQ(products.toSet(), QSet<QString>{"elsewhere"});
  EXPECT_TRUE(folders.isEmpty());
  // Now a is listed but not selected, so the same call adds it instead of clearing.
  toggleAllVisible({"a"}, {}, products, folders);
  EXPECT_EQ(products.toSet(), (QSet<QString>{"a", "elsewhere"}));
  // Nothing listed: never "all selected", and nothing to select.
  EXPECT_FALSE(allVisibleSelected({}, {}, products, folders));
  // Empty lists have to count as "not all selected" and still change nothing, or an empty level
  // would show its products as selected.
  toggleAllVisible({}, {}, products, folders);
  EXPECT_EQ(products.toSet(), (QSet<QString>{"a", "elsewhere"}));
  // The toggle above dropped a and later added it again, so it comes after "elsewhere" even though
  // it stood first at the start.
  EXPECT_EQ(products.ids(), (QStringList{"elsewhere", "a"})) << "what was picked earlier stays first";

  const Strings& s = currentStrings();
  // With no folder selected the message is the bare question. One folder puts a notice and a blank
  // line in front of the same question, which is why the checks below look at the start and the
  // end.
  EXPECT_EQ(bulkTrashMessage(s, 0), "Move to Trash? You can restore it within 30 days.");
  EXPECT_TRUE(bulkTrashMessage(s, 1).startsWith("Also 1 folder(s). The products inside stay"));
  EXPECT_TRUE(bulkTrashMessage(s, 1).endsWith("\n\nMove to Trash? You can restore it within 30 days."));
  EXPECT_EQ(bulkMovedText(s, 0), "0 products moved");
}

TEST(ProductBulkRules, TheSelectionKeepsTheOrderPicked) {
  struct Step {
    bool add;
    const char* id;
  };
  struct Case {
    const char* name;
    QList<Step> steps;
    QStringList ids;
  };
  const QList<Case> cases{
      {"picked out of name order", {{true, "c"}, {true, "a"}, {true, "b"}}, {"c", "a", "b"}},
      {"picked twice keeps the first place", {{true, "b"}, {true, "a"}, {true, "b"}}, {"b", "a"}},
      {"dropped and picked again goes last", {{true, "b"}, {true, "a"}, {false, "b"}, {true, "b"}}, {"a", "b"}},
      {"dropping what is not there does nothing", {{true, "a"}, {false, "z"}}, {"a"}},
  };
  for (const Case& c : cases) {
    OrderedIdSet set;
    // insert and remove results are cast to void so that both branches of the conditional have the
    // same type. What they return is not checked here.
    for (const Step& st : c.steps) st.add ? (void)set.insert(QString::fromLatin1(st.id)) : (void)set.remove(QString::fromLatin1(st.id));
    EXPECT_EQ(set.ids(), c.ids) << c.name;
    // The size is checked besides the ids because "picked twice" inserts b a second time: the set
    // must count it once, giving 2 for b, a, b.
    EXPECT_EQ(set.size(), c.ids.size()) << c.name;
    for (const QString& id : c.ids) EXPECT_TRUE(set.contains(id)) << c.name;
  }
  // "Select all" adds the listed ones after what was already picked, in their listed order.
  OrderedIdSet picked{"m"};
  QSet<QString> folders;
  // Since z and a are missing, the toggle adds. The id m is already there and keeps its first
  // place, so listing z, m, a gives m, z, a.
  toggleAllVisible({"z", "m", "a"}, {}, picked, folders);
  EXPECT_EQ(picked.ids(), (QStringList{"m", "z", "a"}));
}

// The board in a page stack, as the app shows it.
struct BoardOnStack {
  // Pushes the board before the stack is shown, then settles and renders, so a test starts with
  // the rows loaded. The struct keeps a plain pointer to the board and never deletes it.
  explicit BoardOnStack(Shop& shop) {
    stack.resize(390, 844);
    board = new ProductsScreen(*shop.container, {std::nullopt, true});
    stack.pushPage(board, QStringLiteral("ProductsScreen"));
    stack.show();
    Shop::settle();
    board->renderNow();
  }
  // Looks through the whole window, because the sheet's rows are not part of the board. It gives
  // null when no such row exists, and callers use the result directly, so the sheet must be open
  // by then.
  ActionSheetRow* row(const QString& key) const { return stack.window()->findChild<ActionSheetRow*>(key); }
  QStringList rowKeys() const {
    QStringList out;
    // Hidden rows are skipped, so the list holds what the user could press. The names carry the
    // "bulk" prefix, unlike the bare keys of bulkSheetKeys.
    for (auto* r : stack.window()->findChildren<ActionSheetRow*>())
      if (r->isVisible()) out << r->objectName();
    return out;
  }
  NavStack stack;
  ProductsScreen* board = nullptr;
};

bool waitFor(const std::function<bool()>& done) { return qirvane::test::sleepUntil(done); }

// Presses the dialog button with this text once it shows; the message it asked with.
struct DialogAnswer {
  // Polls every 10 ms from the event loop, so the button can be pressed while the test waits for
  // the action to finish. The handler captures this, so the object must stay where it was built;
  // the timer is a member and ends with it.
  explicit DialogAnswer(QString buttonText) {
    QObject::connect(&poll, &QTimer::timeout, [this, buttonText] {
      // The timer keeps running after the press, so this check limits each DialogAnswer to one
      // press, even if a later dialog has a button with the same text.
      if (answered) return;
      for (QWidget* w : QApplication::topLevelWidgets())
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->isVisible() && b->text() == buttonText) {
            // The texts are read before the click, since pressing the button can close the dialog
            // and take its labels with it.
            for (AutoText* l : b->window()->findChildren<AutoText*>()) texts << l->content().text;
            // Set before the click: if the click runs the event loop, the timer can fire again
            // inside it and must not press a second time. After the click the method returns at
            // once, as the widget lists it was walking may be out of date.
            answered = true;
            b->click();
            return;
          }
    });
    poll.start(10);
  }
  QTimer poll;
  bool answered = false;
  QStringList texts;
};

// Says whether the row has a deletion time. The table name is put into the SQL text because a
// placeholder can stand only for a value; the id is bound. The id must belong to an existing row.
bool trashed(Shop& shop, const QString& table, const QString& id) {
  auto st = shop.db->connection().prepare(QStringLiteral("SELECT deleted_at IS NOT NULL FROM %1 WHERE id = ?").arg(table));
  st->bind(1, id);
  st->step();
  const bool out = st->i64(0) != 0;
  st->reset();
  return out;
}

// Separates two states that are easy to mix up: a long press selects the product so the sheet has
// something to act on, but selecting() stays false until "Select more items" is chosen.
TEST(ProductsBulk, LongPressSelectsForTheSheetOnly) {
  Shop shop;
  shop.stock();
  BoardOnStack on(shop);
  on.board->rowLongPress(QStringLiteral("p1"));
  Shop::settle();
  EXPECT_EQ(on.board->selectedProducts(), QSet<QString>{"p1"});
  EXPECT_FALSE(on.board->selecting());
  // The folder picker is the area's own; no label sheet is bound here, so that entry stays away.
  EXPECT_EQ(on.rowKeys(),
            (QStringList{"bulkSelectMore", "bulkHistory", "bulkCopy", "bulkMove", "bulkShow", "bulkHide", "bulkDelete"}));
  // Dismissed without a choice: nothing stays selected.
  NavStack::of(on.row(QStringLiteral("bulkDelete")))->pop();
  // Popping the page that holds the sheet counts as dismissing it. The product selected for the
  // sheet has to be dropped too, or it would slip into the next selection.
  Shop::settle();
  EXPECT_TRUE(on.board->selectedProducts().isEmpty());
  EXPECT_FALSE(on.board->selecting());

  // "Select more items": selecting with that product, and the bar's actions enabled.
  on.board->rowLongPress(QStringLiteral("p1"));
  Shop::settle();
  on.row(QStringLiteral("bulkSelectMore"))->choose(-1);
  Shop::settle();
  // Rendered before the title and the bar are read, so that both reflect the choice just made.
  on.board->renderNow();
  EXPECT_TRUE(on.board->selecting());
  EXPECT_EQ(on.board->selectedProducts(), QSet<QString>{"p1"});
  EXPECT_EQ(on.board->titleText(), "1 selected");
  auto* actions = on.board->findChild<QPushButton*>(QStringLiteral("productsBulkActions"));
  ASSERT_TRUE(actions);
  EXPECT_TRUE(actions->isVisible());
  EXPECT_TRUE(actions->isEnabled());
  EXPECT_EQ(actions->text(), "Actions");
  // A long press while selecting does nothing.
  on.board->rowLongPress(QStringLiteral("p2"));
  Shop::settle();
  EXPECT_EQ(on.board->selectedProducts(), QSet<QString>{"p1"});
}

TEST(ProductsBulk, SelectAllAndTheShowcase) {
  Shop shop;
  shop.stock();
  BoardOnStack on(shop);
  on.board->enterSelect();
  on.board->renderNow();
  // Entering selection with nothing picked leaves the actions button present but disabled; picking
  // is what enables it.
  EXPECT_FALSE(on.board->findChild<QPushButton*>(QStringLiteral("productsBulkActions"))->isEnabled()) << "nothing selected yet";
  on.board->toggleSelectAll();
  on.board->renderNow();
  EXPECT_TRUE(on.board->allVisibleSelected());
  EXPECT_EQ(on.board->selectedFolders(), QSet<QString>{"fk"}) << "the folder of this level too";
  EXPECT_EQ(on.board->selectedProducts().size(), 3) << "the root's products";
  // Taking the folder out has two effects: the level no longer counts as fully selected, and the
  // sheet goes back to the product entries, since a selection with a folder offers only Delete.
  on.board->toggleFolderSelect(QStringLiteral("fk"));
  EXPECT_FALSE(on.board->allVisibleSelected());
  // With a folder out of the selection the showcase is offered; it writes every product.
  QStringList keys;
  for (const SheetAction& a : on.board->bulkSheetActions(on.board->model()->rows(), false)) keys << a.key;
  EXPECT_TRUE(keys.contains("bulkShow"));
  on.board->bulkShowcase(true);
  Shop::settle();
  // These are the three root products that "Select all" picked. Each is read back from its own
  // row, so a write that stopped after the first would fail.
  for (const char* id : {"p1", "p2", "p5"}) {
    auto st = shop.db->connection().prepare(QStringLiteral("SELECT is_visible_in_showcase FROM products WHERE id = ?"));
    st->bind(1, QString::fromLatin1(id));
    st->step();
    EXPECT_EQ(st->i64(0), 1) << id;
    st->reset();
  }
  EXPECT_FALSE(on.board->selecting()) << "a finished action leaves selection";
  EXPECT_TRUE(on.board->selectedProducts().isEmpty());
}

// Selecting hides the header's tools, filter button and summary; the chips of the
// active filter stay, and clearing one still widens the rows.
TEST(ProductsBulk, WhileSelectingTheFilterChipsStay) {
  Shop shop;
  shop.stock();
  BoardOnStack on(shop);
  // One facet gives one chip. That is why a single click further down is enough to leave the
  // filter inactive.
  on.board->setFilter(ProductFilter{}.copyWith({.stockStatus = QStringLiteral("inStock")}));
  Shop::settle();
  on.board->enterSelect();
  on.board->renderNow();
  // A widget that was never built and one that is hidden both count as not shown, so the check
  // does not depend on how the board removes its header parts.
  const auto shown = [&](const char* key) {
    auto* w = on.board->findChild<QWidget*>(QString::fromLatin1(key));
    return w && w->isVisible();
  };
  EXPECT_TRUE(shown("activeFilterChips"));
  for (const char* gone : {"productsSummaryCard", "productsFilterBtn", "productsToolsRow"}) EXPECT_FALSE(shown(gone)) << gone;
  auto* chip = on.board->findChild<QWidget*>(QStringLiteral("activeChip"));
  ASSERT_TRUE(chip && chip->isVisible());
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
  Shop::settle();
  EXPECT_FALSE(on.board->filter().active());
  EXPECT_TRUE(on.board->selecting()) << "clearing a chip keeps the selection";
}

TEST(ProductsBulk, ActionsWriteTheProductsInTheOrderPicked) {
  Shop shop;
  shop.stock();
  BoardOnStack on(shop);
  on.board->enterSelect();
  // Picked against the name order: the table fan, then the iron.
  on.board->toggleSelect(QStringLiteral("p5"));
  on.board->toggleSelect(QStringLiteral("p2"));
  EXPECT_EQ(on.board->selectedProductIds(), (QStringList{"p5", "p2"}));
  // Marks the end of the outbox before the action, so that rows written by the fixture are left
  // out. COALESCE turns the NULL of an empty table into 0, and "seq > 0" then takes every row.
  const qint64 before = query::scalar<qint64>(shop.db->connection(), "SELECT COALESCE(MAX(seq), 0) FROM outbox");
  on.board->bulkShowcase(true);
  Shop::settle();
  // Reading by seq gives the order of writing. Expecting exactly p5, p2 also proves that each
  // product is queued once and nothing else of the products table is.
  const QStringList written = query::queryMapped<QString>(
      shop.db->connection(), QStringLiteral("SELECT row_id FROM outbox WHERE table_name = 'products' AND seq > ? ORDER BY seq"),
      [](const sqlite::Statement& s) { return s.text(0); }, before);
  EXPECT_EQ(written, (QStringList{"p5", "p2"}));
}

TEST(ProductsBulk, TrashWithAFolderAsksFirstAndTrashesBoth) {
  Shop shop;
  shop.stock();
  BoardOnStack on(shop);
  // The declined pass runs first on the same shop. It must leave p1 and fk untouched, or the
  // accepting pass would have nothing to trash.
  for (const bool yes : {false, true}) {
    on.board->enterSelect();
    on.board->toggleSelect(QStringLiteral("p1"));
    on.board->toggleFolderSelect(QStringLiteral("fk"));
    QStringList keys;
    for (const SheetAction& a : on.board->bulkSheetActions(on.board->model()->rows(), false)) keys << a.key;
    EXPECT_EQ(keys, QStringList{"bulkDelete"}) << "with a folder only Delete is offered";
    // Built before bulkDelete starts, so that its timer is already polling when the question
    // appears.
    DialogAnswer answer(yes ? QStringLiteral("Move to Trash") : QStringLiteral("Cancel"));
    bool done = false;
    // The board and the flag go in as parameters, not captures: a coroutine copies its parameters
    // into its own frame, while captures stay in this temporary lambda, which is gone when the
    // statement ends. The flag itself must outlive the task, which the wait below sees to.
    spawn([](ProductsScreen* b, bool* flag) -> QCoro::Task<> {
      co_await b->bulkDelete();
      *flag = true;
    }(on.board, &done), on.board);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(answer.answered);
    EXPECT_TRUE(answer.texts.join(u'\n').contains("Also 1 folder(s).")) << answer.texts.join(u'|').toStdString();
    EXPECT_EQ(trashed(shop, QStringLiteral("products"), QStringLiteral("p1")), yes);
    EXPECT_EQ(trashed(shop, QStringLiteral("product_folders"), QStringLiteral("fk")), yes);
    EXPECT_EQ(on.board->selecting(), !yes) << "a declined question keeps the selection";
    // After Cancel the selection is still there. Without leaving it, the toggles of the second
    // pass would take p1 and fk out instead of putting them in.
    on.board->exitSelect();
  }
}

TEST(ProductsBulk, MoveToFolderThroughThePickerCountsOnlyWhatMoved) {
  Shop shop;
  shop.stock();
  // Starts with a value on purpose: finding it empty at the end proves both that the picker ran
  // and that it was offered no preselected folder.
  std::optional<QString> offeredSelection = QStringLiteral("unset");
  // Replaces the folder picker before the board is built. It captures by reference, so the test
  // has to wait for the whole move before its locals go.
  shop.container->read(productHooksProvider).pickFolder =
      [&](QWidget*, QList<db::ProductFolder> folders, QHash<QString, qint64>, PickedFolder selected,
          QString title) -> QCoro::Task<std::optional<PickedFolder>> {
    offeredSelection = selected;
    EXPECT_EQ(title, "Move to folder");
    EXPECT_EQ(folders.size(), 2);
    co_return PickedFolder(QStringLiteral("fk"));
  };
  BoardOnStack on(shop);
  // At the root, p3 is not listed because it lies inside fk. The search lists it beside p2, so
  // both can be selected at once.
  on.board->searchNow(QStringLiteral("e"));  // every product, flat
  Shop::settle();
  on.board->enterSelect();
  on.board->toggleSelect(QStringLiteral("p2"));
  on.board->toggleSelect(QStringLiteral("p3"));  // already in the folder
  bool done = false;
  spawn([](ProductsScreen* b, bool* flag) -> QCoro::Task<> {
    co_await b->bulkMoveToFolder();
    *flag = true;
  }(on.board, &done), on.board);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(offeredSelection.has_value());
  auto st = shop.db->connection().prepare(QStringLiteral("SELECT folder_id FROM products WHERE id = 'p2'"));
  st->step();
  EXPECT_EQ(st->text(0), "fk");
  st->reset();
  bool snackSeen = false;
  // Looks for the snack bar among all widgets. Two products were selected but p3 was already in
  // fk, so the text must count 1; any other message fails at once instead of being waited past.
  waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<SnackBar*>(w)) {
        if (bar->message() == "1 product moved") snackSeen = true;
        else ADD_FAILURE() << bar->message().toStdString();
      }
    return snackSeen;
  });
  EXPECT_TRUE(snackSeen);
  EXPECT_FALSE(on.board->selecting());
}

TEST(ProductsBulk, Pictures) {
  Shop shop;
  shop.stock();
  // Points the global language at this shop's notifier, so it has to be set back to nullptr before
  // the shop is destroyed.
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // A new board for each picture, built after the theme and language are set, so nothing
        // drawn for the previous combination carries over. Two themes, three languages and two
        // sizes give 12 pictures.
        ProductsScreen board(*shop.container, {std::nullopt, true});
        board.resize(size);
        board.show();
        Shop::settle();
        board.enterSelect();
        board.toggleSelect(QStringLiteral("p1"));
        board.toggleFolderSelect(QStringLiteral("fk"));
        board.renderNow();
        Shop::settle();
        const QString name = QStringLiteral("products_board_selecting_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&board, name).isEmpty());
      }
    }
  }
  // Theme and current language are global to the process, so they are put back for the tests that
  // run afterwards.
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
