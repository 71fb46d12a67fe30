// The folder form, the icon picker and the board's folder menu on a small shop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "core/db/query.h"
#include "core/text/auto_text.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/route_table.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_folder_form_screen.h"
#include "features/products/product_folder_icon_picker_screen.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_folder_picker.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include <QPushButton>
#include "features/common/money/wallet_controls.h"
#include "folders/folder_rows.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Runs the folder form, the icon picker and the folder menu against a real test database, and
// checks both what the screens say and what ends up in the tables. Screens are resized, shown and
// rendered by hand through show, because their widgets are read straight afterwards. Later changes
// need the same care: settle lets pending work finish, and renderNow draws the result before it is
// looked at. The menu's move and delete are coroutines, so those tests start them, act on the
// sheet or dialog that appears, and wait for a flag before they count rows.
class FolderScreens : public ::testing::Test, public test::Shop {
 protected:
  // A render can ask for data that arrives only in a later turn, so settling and rendering are
  // repeated three times before a test reads the screen.
  template <typename S>
  void show(S& screen, QSize size = QSize(390, 844)) {
    screen.resize(size);
    screen.show();
    for (int i = 0; i < 3; ++i) {
      settle();
      screen.renderNow();
    }
  }
  // No id opens the form for a new folder, and the parent then says where it goes; with an id the
  // form edits that folder.
  std::unique_ptr<ProductFolderFormScreen> form(std::optional<QString> id, std::optional<QString> parent = {}) {
    auto f = std::make_unique<ProductFolderFormScreen>(*container, std::move(id), std::move(parent));
    show(*f);
    return f;
  }
  static QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  // Writes the six icon cells as one line with a star after the selected one, as in "folder*
  // smartphone checkroom", so one comparison checks order and selection together.
  QString cellKeys(ProductFolderFormScreen& f) {
    QStringList keys;
    for (int i = 0; i < 6; ++i) {
      auto* cell = f.findChild<QToolButton*>(QStringLiteral("folderFormIcon%1").arg(i));
      keys << cell->property("iconKey").toString() + (cell->property("selected").toBool() ? "*" : "");
    }
    return keys.join(' ');
  }
  // Turns the signed-in user into an employee with just the given rights. Old member rows go
  // first, so the fixed id m1 can be inserted again, and the JSON is bound as a parameter because
  // its quotes would otherwise need escaping in the SQL.
  void member(const QString& perms) {
    db->connection().run(QStringLiteral("DELETE FROM business_members"));
    db->connection().run(
        QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                       "VALUES ('m1', 'biz', 'owner-1', 'employee', ?, 0, 0)"),
        perms);
    db->announce({QStringLiteral("business_members")});
    container->read(appModeProvider).set(QStringLiteral("employee"));
    settle();
  }
  // Both themes, three languages, wide and narrow.
  template <typename F>
  void eachLook(F shoot) {
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        LanguageNotifier& n = container->read(languageProvider);
        n.setValue(lang);
        setCurrentLanguage(&n);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)})
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()), size);
        // The current language is a bare pointer to a notifier that the container holds, so it is
        // cleared after each language and never outlives the test.
        setCurrentLanguage(nullptr);
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }
};

TEST_F(FolderScreens, NewFolderInsideAParentChecksTheNameAndSaves) {
  folder("fk", "Kitchen");
  auto f = form(std::nullopt, QStringLiteral("fk"));
  ASSERT_TRUE(f->formShown());
  EXPECT_EQ(f->title(), "New folder");
  EXPECT_EQ(f->insideLine(), "Inside Kitchen");
  EXPECT_EQ(cellKeys(*f), "folder* smartphone checkroom local_grocery_store kitchen two_wheeler");

  // Blanks alone count as no name. The count stays at 1, which is Kitchen itself.
  f->nameBox()->edit()->setText("   ");
  f->save();
  EXPECT_EQ(f->nameError(), "Write a folder name");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders"), 1);

  f->nameBox()->edit()->clear();
  QTest::keyClicks(f->nameBox()->edit(), QString(31, QLatin1Char('x')));
  EXPECT_EQ(f->nameBox()->edit()->text().size(), 30) << "a 31st character cannot be typed";
  f->nameBox()->edit()->setText("  Pots ");
  f->nameBox()->edit()->setText(" Pots ");
  EXPECT_EQ(f->nameError(), "Write a folder name") << "typing alone keeps the error";
  f->setIcon("kitchen");
  f->setColour(QStringLiteral("10B981"));
  f->save();
  // The name is stored without its outer blanks, the colour exactly as it was set, without a
  // number sign.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE name = 'Pots' AND parent_id = 'fk' AND icon = 'kitchen' "
                  "AND color = '10B981' AND deleted_at IS NULL"),
            1);
  // The error outlives the typing and is cleared by the save that succeeds.
  EXPECT_FALSE(f->nameError());
}

TEST_F(FolderScreens, EditingPrefillsOnceKeepsOddColoursAndShowsRefusals) {
  auto& repo = container->read(folderRepoProvider);
  const QString id = *repo.create("owner-1", "biz", "Music", QStringLiteral("0ea5e9"), QStringLiteral("piano"));
  auto f = form(id);
  ASSERT_TRUE(test::waitFor([&] { return f->formShown() && f->nameBox()->edit()->text() == "Music"; }));
  EXPECT_EQ(f->title(), "Edit folder");
  // Piano is not among the usual six, so it is put in front and the last one, two_wheeler, drops
  // out of the row.
  EXPECT_EQ(cellKeys(*f), "piano* folder smartphone checkroom local_grocery_store kitchen");
  f->setIcon("kitchen");
  // The cells are rebuilt by a render. Kitchen is one of the usual six, so the row returns to its
  // normal order and only the mark moves.
  f->renderNow();
  EXPECT_EQ(cellKeys(*f), "folder smartphone checkroom local_grocery_store kitchen* two_wheeler");
  EXPECT_EQ(f->colour(), "0ea5e9") << "an odd spelling is kept as stored";
  f->save();
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE id = '" + id + "' AND color = '0ea5e9' AND icon = 'kitchen'"),
            1);

  // The folder trashed elsewhere: the page says so.
  repo.trash(id, "owner-1");
  // The form learns of the trashing through the database, so each try lets pending work run and
  // renders again before it looks.
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f->renderNow();
    return !f->formShown() && f->message()->text() == "This folder is gone";
  }));

  // A parent trashed meanwhile: the save fails, the input stays.
  folder("gone", "Old");
  // The form is opened while the parent is still live and the parent is trashed afterwards, so the
  // refusal comes from the save and not from the opening of the form.
  auto g = form(std::nullopt, QStringLiteral("gone"));
  repo.trash(QStringLiteral("gone"), "owner-1");
  g->nameBox()->edit()->setText("Shoes");
  g->save();
  EXPECT_EQ(snack(g.get()), "That did not work. Please try again.");
  // The form must leave its saving state after a failure, with the name still in the box, so that
  // the user can try again.
  EXPECT_FALSE(g->saving());
  EXPECT_EQ(g->nameBox()->edit()->text(), "Shoes");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE name = 'Shoes'"), 0);
}

TEST_F(FolderScreens, TheIconPickerRouteEncodesStoredValues) {
  struct Case {
    const char* icon;
    std::optional<QString> color;
  };
  // The last two rows hold characters with a meaning in a query: a raw + may be read as a space,
  // and a raw & in the colour would start a second icon parameter. Each value has to come back
  // whole.
  const Case cases[] = {{"piano", QStringLiteral("10B981")},
                        {"folder", std::nullopt},
                        {"a&b=c", QStringLiteral("#10B981")},
                        {"x y+z", QStringLiteral("0E&icon=evil")}};
  for (const Case& c : cases) {
    const auto m = resolveLocation(folderIconPickerRoute(QString::fromUtf8(c.icon), c.color));
    ASSERT_TRUE(m) << c.icon;
    EXPECT_EQ(m->screenId(), "ProductFolderIconPickerScreen");
    EXPECT_EQ(m->args.optStr(QStringLiteral("icon")), QString::fromUtf8(c.icon));
    // An absent colour and an empty one count as the same here; the icon above is compared
    // strictly.
    EXPECT_EQ(m->args.optStr(QStringLiteral("color")).value_or(QString()), c.color.value_or(QString()));
  }
}

TEST_F(FolderScreens, IconPickerSearchesAndLocksWithoutTheRight) {
  ProductFolderIconPickerScreen p(*container, QStringLiteral("kitchen"), QStringLiteral("not hex"));
  show(p);
  EXPECT_EQ(p.title(), "Choose an icon");
  EXPECT_EQ(p.groups().size(), 14);
  // cellCentre has a value only for an icon that is drawn, so it serves as the test for being on
  // the page.
  EXPECT_TRUE(p.cellCentre("smartphone"));
  EXPECT_FALSE(p.clearButton()->isVisibleTo(&p));
  // The typed text is trimmed and put in lower case before it is used, so " Bag " searches for
  // "bag".
  QTest::keyClicks(p.search(), " Bag ");
  EXPECT_EQ(p.query(), "bag");
  ASSERT_FALSE(p.groups().isEmpty());
  EXPECT_EQ(p.groups().first().entryKey, "p_clothes");
  EXPECT_FALSE(p.cellCentre("smartphone"));
  EXPECT_TRUE(p.clearButton()->isVisibleTo(&p));
  p.search()->setText("qqqq");
  p.renderNow();
  EXPECT_TRUE(p.noMatch()->isVisibleTo(&p));
  EXPECT_EQ(p.noMatch()->text(), "No icon found");
  QTest::mouseClick(p.clearButton(), Qt::LeftButton);
  p.renderNow();
  EXPECT_EQ(p.query(), "");
  EXPECT_EQ(p.groups().size(), 14);

  // The rights shrink to viewing before the next two screens are built, so both open locked: the
  // picker draws no icons and the form shows a message in place of its fields.
  member(R"({"view_products":true})");
  settle();
  ProductFolderIconPickerScreen locked(*container, std::nullopt, std::nullopt);
  show(locked);
  EXPECT_FALSE(locked.allowed());
  EXPECT_FALSE(locked.cellCentre("smartphone"));
  auto f = form(std::nullopt);
  EXPECT_FALSE(f->formShown());
  EXPECT_EQ(f->message()->text(), "You don't have access to this");
}

TEST_F(FolderScreens, TheFolderMenuMovesOnlyOutsideItsOwnSubtree) {
  folder("a", "A");
  folder("b", "B", "a");
  folder("c", "C", "b");
  folder("d", "D");
  const QList<db::ProductFolder> all = container->read(folderRepoProvider).liveFolders("biz");
  QStringList targets;
  for (const auto& f : folderMoveTargets(all, "a")) targets << f.id();
  // b and c sit below a, and a cannot go into itself, which leaves d as the only target.
  EXPECT_EQ(targets, (QStringList{"d"}));

  ProductFolderMenuArgs args{all.first(), all, "biz", {}};
  EXPECT_EQ(productFolderMenuKeys(args, false), (QStringList{"rename", "look", "move", "delete"}))
      << "labels stay out until the label area binds them";
  // The select entry depends on a handler being set, and the labels entry on the second argument;
  // the order of the others does not change.
  args.onSelect = [] {};
  EXPECT_EQ(productFolderMenuKeys(args, true), (QStringList{"select", "rename", "look", "move", "labels", "delete"}));

  QWidget board;
  board.show();
  // c sits in b and b in a, so this move would close a loop from a through c and b back to a. It
  // is refused with a snack.
  EXPECT_FALSE(applyFolderMove(&board, *container, "a", QStringLiteral("c")));
  EXPECT_EQ(snack(&board), "You cannot put a folder inside itself.");
  EXPECT_TRUE(applyFolderMove(&board, *container, "c", QStringLiteral("d")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE id = 'c' AND parent_id = 'd'"), 1);
}

// The menu's move opens the folder picker without the folder's own subtree, with its
// parent marked; "Top level" moves it out of every folder.
TEST_F(FolderScreens, TheFolderMenuMovesThroughThePicker) {
  folder("a", "A");
  folder("b", "B", "a");
  folder("c", "C", "b");
  folder("d", "D");
  const QList<db::ProductFolder> all = container->read(folderRepoProvider).liveFolders("biz");
  // Looked up by id, so the test does not depend on the order in which the repository lists the
  // folders.
  const auto b = std::find_if(all.begin(), all.end(), [](const db::ProductFolder& f) { return f.id() == "b"; });
  ASSERT_NE(b, all.end());
  NavStack stack;
  stack.resize(390, 844);
  auto* page = new QWidget;
  stack.pushPage(page, QStringLiteral("page"));
  stack.show();
  bool done = false;
  // The lambda captures nothing and gets all it needs as parameters, which live on in the
  // coroutine while it waits for the sheet. The flag is raised only after the move has run to its
  // end.
  spawn([](QWidget* board, ProviderContainer* c, ProductFolderMenuArgs args, bool* flag) -> QCoro::Task<> {
    co_await moveProductFolder(board, c, std::move(args));
    *flag = true;
  }(page, container.get(), ProductFolderMenuArgs{*b, all, "biz", {}}, &done), page);
  ProductFolderPicker* picker = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (picker = stack.window()->findChild<ProductFolderPicker*>()) != nullptr; }));
  EXPECT_EQ(picker->title(), "Move to another folder");
  EXPECT_EQ(picker->logic().shownLevel(), std::nullopt) << "the level of the current parent a, with a marked";
  EXPECT_EQ(picker->rowIds(), (QStringList{"a", "d"}));
  EXPECT_FALSE(picker->findChild<QPushButton*>(QStringLiteral("folderPickNew"))->isVisibleTo(picker)) << "a move makes no folder";
  picker->tapRow(QStringLiteral("a"));
  EXPECT_TRUE(picker->rowIds().isEmpty()) << "b and c are left out";
  picker->tapCrumb(0);
  EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("folderPickSelect"))->text(), "Top level");
  // Choosing at the top answers "no folder", which the move stores as an empty parent.
  picker->chooseShown();
  ASSERT_TRUE(test::waitFor([&] { return done; }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE id = 'b' AND parent_id IS NULL"), 1);
}

// Deleting asks first, trashes the whole subtree and puts its products back on the
// main page; a folder already gone gets the error snack.
TEST_F(FolderScreens, TheFolderMenuDeletesTheSubtreeAfterAsking) {
  folder("a", "A");
  folder("b", "B", "a");
  folder("d", "D");
  // The product sits in b, a level below the folder that is deleted, so the deletion has to reach
  // products in subfolders too.
  product(QStringLiteral("p1"), QStringLiteral("Kettle"), 1, 1000, QStringLiteral("b"));
  const QList<db::ProductFolder> all = container->read(folderRepoProvider).liveFolders("biz");
  const auto a = std::find_if(all.begin(), all.end(), [](const db::ProductFolder& f) { return f.id() == "a"; });
  ASSERT_NE(a, all.end());
  QWidget board;
  board.resize(390, 844);
  board.show();
  // Plays one whole question: starts the deletion, finds the dialog, checks its words, presses yes
  // or no and waits for the coroutine to finish. The folder passed in is the row read at the start
  // of the test, so the last call hands over a folder that is already in the trash.
  const auto answer = [&](bool yes) {
    bool done = false;
    spawn([](QWidget* w, ProviderContainer* c, db::ProductFolder f, bool* flag) -> QCoro::Task<> {
      co_await deleteProductFolder(w, c, std::move(f));
      *flag = true;
    }(&board, container.get(), *a, &done), &board);
    QWidget* question = nullptr;
    EXPECT_TRUE(test::waitFor([&] {
      // The dialog may be a window of its own or a child of the board, so both places are
      // searched.
      for (QWidget* w : QApplication::topLevelWidgets() + board.findChildren<QWidget*>())
        if (w->objectName() == u"confirmDialog" && w->isVisible()) question = w;
      return question != nullptr;
    }));
    if (!question) return;
    const auto text = [&](const char* part) {
      auto* t = question->findChild<AutoText*>(QLatin1String(part));
      return t ? t->text() : QString();
    };
    EXPECT_EQ(text("confirmTitle"), "Delete this folder?");
    EXPECT_EQ(text("confirmMessage"), "A\n\nThe products stay. They only come out of this folder.");
    auto* button = question->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(test::waitFor([&] { return done; }));
  };
  const QString live = QStringLiteral("SELECT COUNT(*) FROM product_folders WHERE deleted_at IS NULL");
  answer(false);
  EXPECT_EQ(count(live), 3) << "declined: nothing changes";
  answer(true);
  // Three live folders less a and b leave one.
  EXPECT_EQ(count(live), 1) << "a and b go to the trash, d stays";
  // The product itself is not trashed; it only loses its folder.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'p1' AND folder_id IS NULL AND deleted_at IS NULL"), 1);
  EXPECT_EQ(snack(&board), "Folder moved to Trash. Its products are back on the main page.");
  // Asked again of the folder already in the trash: it says where the folder went.
  answer(true);
  EXPECT_EQ(snack(&board), "This was deleted. You can find it in Trash.");
  EXPECT_EQ(count(live), 1);
}

TEST_F(FolderScreens, Looks) {
  folder("fk", "Kitchen");
  auto f = form(std::nullopt, QStringLiteral("fk"));
  f->nameBox()->edit()->setText("Steel pots and pans of every size");
  f->setIcon("blender");
  f->setColour(QStringLiteral("F97316"));
  ProductFolderIconPickerScreen p(*container, QStringLiteral("piano"), QStringLiteral("8B5CF6"));
  show(p);
  eachLook([&](const QString& suffix, QSize size) {
    for (Screen* s : std::initializer_list<Screen*>{f.get(), &p}) {
      s->resize(size);
      settle();
      // The theme and language changed without any input to the screens, so a render is requested
      // before renderNow draws it.
      s->scheduleRender();
      s->renderNow();
      settle();
    }
    // A size above zero shows that the picture was really written to disk.
    EXPECT_GT(QFileInfo(test::savePng(f.get(), "folder_form" + suffix)).size(), 0);
    EXPECT_GT(QFileInfo(test::savePng(&p, "folder_icon_picker" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
