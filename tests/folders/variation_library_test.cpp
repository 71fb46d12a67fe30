// The variation library's rules and pages: a new kind with its values written as one
// action, the row-move index rule, which kinds count as hidden.
#include <gtest/gtest.h>

#include <functional>

#include <QLabel>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/option_library_repo.h"
#include "features/common/kit/action_sheet.h"
#include "features/products/product_variations_manager_screen.h"
#include "features/products/variation_library.h"
#include "features/common/stock/customize_frame.h"
#include "core/util/clock.h"
#include "products/shop_fixture.h"
#include "support/keyboard.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Checks the variation library from its plain rules up to its pages, on the fixture's database.
// Kinds and values are mostly seeded through OptionLibraryRepo, then a manager or kind page is
// shown and polled until the data appears in it. Tests act through page methods, mouse and key
// events or menu rows, and compare what the page shows with what the tables hold. Pages fill in
// after they are shown, so settle() and renderNow() come before reads of rows, and waitFor repeats
// them where data has to arrive.
class VariationLibrary : public ::testing::Test, public test::Shop {
 protected:
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  // Sizes the screen before showing it, so the first layout already has the target width. The
  // settle and render pair runs three times because one render can bring in work that the next has
  // to draw; tests that need loaded data still poll afterwards.
  template <typename S>
  void show(S& screen, QSize size = QSize(390, 844)) {
    screen.resize(size);
    screen.show();
    for (int i = 0; i < 3; ++i) {
      settle();
      screen.renderNow();
    }
  }
};

TEST(VariationRules, MovingARowAndDrafts) {
  const QStringList abc{"1", "2", "3"};
  struct Case {
    int from, to;
    QStringList want;
  };
  // The target is a gap in the list as it stood before the move. From 0 to 3 is the gap after the
  // last row and gives 2, 3, 1; from 1 to 2 is the gap right behind the row itself, so nothing
  // changes. A target of 9 is held to the end, and a source of 5, outside the list, leaves it as
  // it was.
  const Case cases[] = {{0, 3, {"2", "3", "1"}}, {2, 0, {"3", "1", "2"}}, {1, 1, {"1", "2", "3"}},
                        {1, 2, {"1", "2", "3"}}, {0, 9, {"2", "3", "1"}}, {5, 0, {"1", "2", "3"}}};
  for (const Case& c : cases) EXPECT_EQ(movedIds(abc, c.from, c.to), c.want) << c.from << "->" << c.to;

  // Drafts are stored trimmed and the first spelling wins: "small" is refused after " Small " was
  // taken, and the list keeps "Small". A refused value leaves the list untouched.
  QStringList drafts;
  EXPECT_TRUE(addDraftValue(drafts, " Small "));
  EXPECT_TRUE(addDraftValue(drafts, "Large"));
  EXPECT_FALSE(addDraftValue(drafts, "small")) << "equal ignoring case";
  EXPECT_FALSE(addDraftValue(drafts, "  "));
  EXPECT_EQ(drafts, (QStringList{"Small", "Large"}));
}

TEST_F(VariationLibrary, ANewKindAndItsValuesAreOneAction) {
  const auto id = createVariationTypeWithValues(*db, "owner-1", "biz", " Flavour ", {"Mint", "Lemon"});
  ASSERT_TRUE(id);
  OptionLibraryRepo repo(*db);
  QStringList values;
  for (const auto& v : repo.liveValues(*id)) values << v.value().value_or(QString());
  EXPECT_EQ(values, (QStringList{"Mint", "Lemon"}));

  // A value refused half way (blank) leaves no kind behind, so Save again cannot make two.
  const qint64 kinds = count("SELECT COUNT(*) FROM variation_types");
  EXPECT_FALSE(createVariationTypeWithValues(*db, "owner-1", "biz", "Design", {"Plain", " "}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_types"), kinds);
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values WHERE value = 'Plain'"), 0);
  // Looks for queued rows whose id exists in neither table. If the kind and "Plain" were rolled
  // back but their outbox entries stayed, those entries would point at nothing and be counted
  // here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name IN ('variation_types', 'variation_values') "
                  "AND row_id NOT IN (SELECT id FROM variation_types) AND row_id NOT IN (SELECT id FROM variation_values)"),
            0)
      << "nothing of the refused kind is queued";
  // A blank name is refused too, even with a good value beside it.
  EXPECT_FALSE(createVariationTypeWithValues(*db, "owner-1", "biz", "  ", {"A"}));
}

TEST_F(VariationLibrary, TheManagerListsSearchesAndCountsHiddenKinds) {
  OptionLibraryRepo repo(*db);
  const QString shoes = *repo.createType("owner-1", "biz", "Shoe size");
  repo.addValue("owner-1", shoes, "40");
  repo.addValue("owner-1", shoes, "41");
  const QString flavour = *repo.createType("owner-1", "biz", "Flavour");
  const QString old = *repo.createType("owner-1", "biz", "Old kind");
  repo.setTypeHidden(old, true, "owner-1");
  ProductVariationsManagerScreen m(*container);
  show(m);
  // A row reads as the name, a bar, then the values joined by commas; a kind without values shows
  // "Add value" in their place. Polling for the full text "Shoe size|40, 41" makes sure the values
  // have arrived, not just the kind.
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    m.renderNow();
    return m.rowNames().contains("Shoe size|40, 41");
  }));
  EXPECT_TRUE(m.rowNames().contains("Flavour|Add value"));
  EXPECT_FALSE(m.rowNames().join(' ').contains("Old kind"));
  EXPECT_TRUE(m.hiddenDoor()->isVisibleTo(&m));
  // The door carries the number of hidden kinds, here the single "Old kind".
  EXPECT_EQ(m.hiddenDoor()->text(), "1");
  // The search ignores case and outer spaces, so " FLAV " finds "Flavour".
  m.search()->setText(" FLAV ");
  m.renderNow();
  EXPECT_EQ(m.rowNames(), (QStringList{"Flavour|Add value"}));

  // With true as its second argument the same screen lists the hidden kinds instead of the visible
  // ones.
  ProductVariationsManagerScreen hidden(*container, true);
  show(hidden);
  EXPECT_EQ(hidden.title(), "Hidden variations");
  EXPECT_EQ(hidden.rowNames(), (QStringList{"Old kind|Add value"}));
  // The hidden kind's name stands alone, with a "Hidden" badge after it; the manager's rows have none.
  hidden.renderNow();
  auto* badge = hidden.findChild<QLabel*>(QStringLiteral("varHiddenBadge"));
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->text(), "Hidden");
  EXPECT_EQ(hidden.findChild<AutoText*>(QStringLiteral("varRowName"))->text(), "Old kind");
  EXPECT_FALSE(m.findChild<QLabel*>(QStringLiteral("varHiddenBadge")));
  // Showing the kind again must take it off this page, which held nothing else, so the list runs
  // empty.
  hidden.setHidden(old, false);
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    hidden.renderNow();
    return hidden.rowNames().isEmpty();
  }));
  (void)flavour;
}

// A kind's long name and its long list of values each keep to one line of the row on a
// phone-wide page and end in an ellipsis, in each language a shop names its kinds in.
TEST_F(VariationLibrary, ARowsNameAndValuesStayOnOneLine) {
  OptionLibraryRepo repo(*db);
  const char* names[] = {"Shoe size for the grown up men and the big boys of the family",
                         "Joote ka naap bare mardon aur larkon ke liye khaas taur par",
                         "Jooton ka size jo bade aadmiyon aur ladkon ke liye hota hai"};
  for (const char* name : names) {
    const QString kind = *repo.createType("owner-1", "biz", QString::fromUtf8(name));
    // Twelve values, "Size 36 wide" to "Size 47 wide", make a joined line far too long for 390
    // pixels.
    for (int v = 36; v < 48; ++v) repo.addValue("owner-1", kind, QStringLiteral("Size %1 wide").arg(v));
  }
  ProductVariationsManagerScreen m(*container);
  show(m);
  // Three value texts alone are not enough to go on: a row still showing "Add value" would be
  // measured with the wrong text, so the wait also requires that to be gone.
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    m.renderNow();
    return m.findChildren<AutoText*>(QStringLiteral("varRowValues")).size() == 3 &&
           !m.rowNames().join(u' ').contains(QStringLiteral("Add value"));
  }));
  settle();
  for (const char* key : {"varRowName", "varRowValues"}) {
    const QList<AutoText*> texts = m.findChildren<AutoText*>(QString::fromLatin1(key));
    ASSERT_EQ(texts.size(), 3) << key;
    for (AutoText* text : texts) {
      // Both checks are needed: a single line alone could be text clipped without a sign, and an
      // ellipsis alone could sit at the end of a second line.
      EXPECT_EQ(text->item().lineCount(), 1) << key << text->text().toStdString();
      EXPECT_TRUE(text->item().isElided()) << key << text->text().toStdString();
      EXPECT_LE(text->width(), 390) << key;
    }
  }
  test::savePng(&m, QStringLiteral("variation_kinds_long_390"));
}

TEST_F(VariationLibrary, DroppingARowByItsHandleRenumbersOnlyVisibleKinds) {
  OptionLibraryRepo repo(*db);
  const QString hiddenKind = *repo.createType("owner-1", "biz", "Zero");
  const QString a = *repo.createType("owner-1", "biz", "A");
  const QString b = *repo.createType("owner-1", "biz", "B");
  const QString c = *repo.createType("owner-1", "biz", "C");
  repo.setTypeHidden(hiddenKind, true, "owner-1");
  // Renumbering three visible rows yields 0 to 2, so a position of 7 shows at once if the hidden
  // kind was swept along.
  db->connection().run(QStringLiteral("UPDATE variation_types SET position = 7 WHERE id = ?"), hiddenKind);
  ProductVariationsManagerScreen m(*container);
  show(m);
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    m.renderNow();
    return m.rowNames().size() == 3;
  }));
  auto* handle = m.findChild<QToolButton*>(QStringLiteral("rowDrag_0"));
  auto* last = m.findChild<QToolButton*>(QStringLiteral("rowDrag_2"));
  ASSERT_TRUE(handle && last);
  // Pressed on the first row's handle, carried below the third row (its picture in
  // sight all the way) and let go there.
  const QPoint below = last->parentWidget()->mapToGlobal(QPoint(10, last->parentWidget()->height() + 4));
  // Press, move and release all go to the handle that was pressed, as a mouse grab would deliver
  // them. The drop point is kept in global coordinates, 4 pixels under the last row, and mapped
  // into the handle for each event.
  test::sendLeftButton(handle, QEvent::MouseButtonPress, handle->rect().center());
  test::sendLeftButton(handle, QEvent::MouseMove, handle->mapFromGlobal(below));
  auto* lifted = m.findChild<QWidget*>(QStringLiteral("rowLifted"));
  ASSERT_TRUE(lifted) << "the row is seen moving";
  EXPECT_GT(lifted->geometry().center().y(), last->parentWidget()->geometry().center().y());
  test::sendLeftButton(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(below));
  EXPECT_FALSE(m.findChild<QWidget*>(QStringLiteral("rowLifted")));
  // Reads the stored position, so the checks cover what the drop wrote and not just the order on
  // screen.
  const auto pos = [&](const QString& id) {
    return query::scalar<qint64>(db->connection(), QStringLiteral("SELECT position FROM variation_types WHERE id = ?"), id);
  };
  // A, B, C with A dropped after C must be stored as B 0, C 1 and A 2.
  EXPECT_EQ((QList<qint64>{pos(b), pos(c), pos(a)}), (QList<qint64>{0, 1, 2}));
  EXPECT_EQ(pos(hiddenKind), 7) << "hidden kinds keep their place";

  m.search()->setText("a");
  m.renderNow();
  // findChild goes by object name, so a replaced row still waiting for deletion could be returned
  // as rowDrag_0 in place of the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows
  auto* searching = m.findChild<QToolButton*>(QStringLiteral("rowDrag_0"));
  ASSERT_TRUE(searching);
  EXPECT_FALSE(searching->isEnabled()) << "no dragging while searching";
  // Nor does a hold on the row lift it while searching; with the search cleared a
  // half-second hold anywhere on the row does.
  ScopedVirtualTime clock;
  // The same hold is tried twice: with "a" in the search no row may lift, and with the search
  // empty one must. The second round ends with the button still down, which the release below
  // relies on.
  for (const bool searchingNow : {true, false}) {
    m.search()->setText(searchingNow ? "a" : "");
    m.renderNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* row = m.findChild<QToolButton*>(QStringLiteral("rowDrag_0"))->parentWidget();
    test::sendLeftButton(row, QEvent::MouseButtonPress, QPoint(12, row->height() / 2));
    // Moves the virtual clock by the full hold time, so the lift is tested without a real wait.
    clock.advance(RowMover::kHoldMs);
    EXPECT_EQ(m.findChild<QWidget*>(QStringLiteral("rowLifted")) != nullptr, !searchingNow) << searchingNow;
  }
  // The first row is now B. It is released at the point where it was pressed, so it lands in its
  // own place and the stored order must not change.
  QWidget* held = m.findChild<QToolButton*>(QStringLiteral("rowDrag_0"))->parentWidget();
  test::sendLeftButton(held, QEvent::MouseButtonRelease, QPoint(12, held->height() / 2));
  EXPECT_FALSE(m.findChild<QWidget*>(QStringLiteral("rowLifted")));
  settle();
  EXPECT_EQ((QList<qint64>{pos(b), pos(c), pos(a)}), (QList<qint64>{0, 1, 2})) << "let go in place, it stays";
  bool menu = false;
  // Searches the whole application, since a menu need not be a child of the manager screen.
  for (QWidget* w : QApplication::allWidgets()) menu = menu || (w->objectName() == u"varMenuRename" && w->isVisible());
  EXPECT_FALSE(menu) << "the release that lands a row opens no menu";
}

TEST_F(VariationLibrary, AKindsValuesMoveAtOnce) {
  OptionLibraryRepo repo(*db);
  const QString kind = *repo.createType("owner-1", "biz", "Size");
  for (const char* v : {"1", "2", "3"}) repo.addValue("owner-1", kind, v);
  ProductVariationTypeFormScreen f(*container, kind);
  show(f);
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f.renderNow();
    return f.shownValues() == QStringList{"1", "2", "3"};
  }));
  // Takes the third value to the gap before the first, so 1, 2, 3 becomes 3, 1, 2. The wait then
  // expects the page itself to show the new order, with no save call in between.
  f.dropValue(2, 0);
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f.renderNow();
    return f.shownValues() == QStringList{"3", "1", "2"};
  }));
}

// A kind's value is renamed from its menu, through the "Values" prompt that starts with
// its stored text.
TEST_F(VariationLibrary, AValueIsRenamedFromItsMenu) {
  OptionLibraryRepo repo(*db);
  const QString kind = *repo.createType("owner-1", "biz", "Size");
  for (const char* v : {"S", "M"}) repo.addValue("owner-1", kind, v);
  // The menu button's object name ends in the value's id, so the id is looked up by text first.
  const QString m = query::scalar<QString>(db->connection(), QStringLiteral("SELECT id FROM variation_values WHERE value = 'M'"));
  QWidget window;
  window.resize(390, 844);
  // The window is the parent and deletes the page when it goes out of scope, so no delete is
  // needed here.
  auto* f = new ProductVariationTypeFormScreen(*container, kind, &window);
  f->resize(390, 844);
  window.show();
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f->renderNow();
    return f->shownValues() == QStringList{"S", "M"};
  }));
  auto* menu = f->findChild<QToolButton*>(QStringLiteral("varValueMenu_") + m);
  ASSERT_TRUE(menu);
  menu->click();
  settle();
  // Looks through the application's widgets rather than the page's children, because sheets and
  // prompts may live elsewhere. The visibility test skips closed ones of the same name; no match
  // gives null, which qobject_cast passes on to the assertion.
  auto topChild = [](const QString& name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  };
  // Collects the keys of the menu rows on view. allWidgets() promises no order, so the list is
  // sorted before it is compared.
  QStringList rows;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* r = qobject_cast<ActionSheetRow*>(w); r && r->isVisible()) rows << r->action().key;
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"varValueDelete", "varValueRename"}));
  auto* rename = qobject_cast<ActionSheetRow*>(topChild(QStringLiteral("varValueRename")));
  ASSERT_TRUE(rename);
  rename->choose();
  settle();
  auto* field = qobject_cast<QLineEdit*>(topChild(QStringLiteral("nameField")));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "M");
  field->setText("Medium");
  qobject_cast<QPushButton*>(topChild(QStringLiteral("nameSave")))->click();
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f->renderNow();
    return f->shownValues() == QStringList{"S", "Medium"};
  }));
  // Checks that the new text reached the table as one live row, since the page alone could be
  // showing it without a write.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values WHERE value = 'Medium' AND deleted_at IS NULL"), 1);
}

// "Rename" on a kind's menu asks for its name in place (it no longer opens the values
// page, which "Values" does): the prompt starts with the kind's own name.
TEST_F(VariationLibrary, AKindIsRenamedFromTheManagersMenu) {
  OptionLibraryRepo repo(*db);
  const QString shoes = *repo.createType("owner-1", "biz", "Shoe size");
  repo.addValue("owner-1", shoes, "40");
  QWidget window;
  window.resize(390, 844);
  auto* m = new ProductVariationsManagerScreen(*container, false, &window);
  m->resize(390, 844);
  window.show();
  // Asks for the name and its value 40 together, so a row drawn before its values have loaded does
  // not pass.
  const auto shown = [&](const QString& name) {
    return test::waitFor([&] {
      settle();
      m->renderNow();
      return m->rowNames().contains(name + QStringLiteral("|40"));
    });
  };
  ASSERT_TRUE(shown("Shoe size"));
  auto topChild = [](const QString& name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  };
  // The empty answer stands for Cancel and has to come first: both rounds expect the prompt to
  // start with "Shoe size", which the saved name would change.
  const QStringList answers{"", "Shoe no."};  // cancelled, then saved
  for (const QString& answer : answers) {
    // Clears out rows and prompts left from the round before, so the lookups by name below find
    // the current ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Finds the row by its value, which stays the same through the rename. If none matches, row
    // stays -1, no handle is called rowDrag_-1, and the assertion stops the test.
    int row = -1;
    for (int i = 0; i < m->rowNames().size(); ++i)
      if (m->rowNames()[i].endsWith(u"|40")) row = i;
    auto* handle = m->findChild<QToolButton*>(QStringLiteral("rowDrag_%1").arg(row));
    ASSERT_TRUE(handle);
    // The menu button is looked up by its place: a tool button directly in the row that is not the
    // drag handle.
    QToolButton* more = nullptr;
    for (auto* b : handle->parentWidget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      if (b != handle) more = b;
    ASSERT_TRUE(more);
    more->click();
    settle();
    auto* rename = qobject_cast<ActionSheetRow*>(topChild(QStringLiteral("varMenuRename")));
    ASSERT_TRUE(rename);
    rename->choose();
    settle();
    auto* field = qobject_cast<QLineEdit*>(topChild(QStringLiteral("nameField")));
    ASSERT_TRUE(field) << "the name prompt, not the values page";
    EXPECT_EQ(field->text(), "Shoe size");
    EXPECT_EQ(field->placeholderText(), "Shoe size");
    // Renaming must stay on the manager, so no kind page may have been created in the window.
    EXPECT_FALSE(window.findChild<ProductVariationTypeFormScreen*>());
    if (answer.isEmpty()) {
      for (auto* b : field->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == u"Cancel") b->click();
      settle();
      // After Cancel the old name must still be on the row, which also readies the page for the
      // second round.
      EXPECT_TRUE(shown("Shoe size"));
      continue;
    }
    field->setText(answer);
    qobject_cast<QPushButton*>(topChild(QStringLiteral("nameSave")))->click();
    EXPECT_TRUE(shown(answer));
  }
  // The saved name must be stored on one live kind; together with the row check this covers both
  // the page and the table.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_types WHERE name = 'Shoe no.' AND deleted_at IS NULL"), 1);
}

// Every name typed on the kind page and in its two prompts starts each word with a
// capital, as the user types it.
TEST_F(VariationLibrary, TypedNamesStartEachWordWithACapital) {
  OptionLibraryRepo repo(*db);
  const QString kind = *repo.createType("owner-1", "biz", "Size");
  repo.addValue("owner-1", kind, "S");
  const QString valueId = query::scalar<QString>(db->connection(), QStringLiteral("SELECT id FROM variation_values WHERE value = 'S'"));
  QWidget window;
  window.resize(390, 844);
  auto* f = new ProductVariationTypeFormScreen(*container, kind, &window);
  auto* m = new ProductVariationsManagerScreen(*container, false, &window);
  for (Screen* s : std::initializer_list<Screen*>{f, m}) s->resize(390, 844);
  window.show();
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    f->renderNow();
    m->renderNow();
    return f->shownValues() == QStringList{"S"} && !m->rowNames().isEmpty();
  }));
  const auto visible = [](const QString& name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  };
  // The prompt's field, opened through a menu row; the form's own fields are there already.
  const auto prompt = [&](QToolButton* menu, const QString& row) -> QLineEdit* {
    // A missing button or menu row ends in null here, so the assertion in the loop can report
    // which case failed.
    if (!menu) return nullptr;
    // Removes the previous prompt if it is waiting for deletion, so that the search for
    // "nameField" cannot return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu->click();
    settle();
    auto* choice = qobject_cast<ActionSheetRow*>(visible(row));
    if (!choice) return nullptr;
    choice->choose();
    settle();
    return qobject_cast<QLineEdit*>(visible(QStringLiteral("nameField")));
  };
  // Returns the first tool button beside the drag handle, or null, which prompt accepts.
  const auto kindMenu = [&]() -> QToolButton* {
    auto* handle = m->findChild<QToolButton*>(QStringLiteral("rowDrag_0"));
    if (!handle) return nullptr;
    for (auto* b : handle->parentWidget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      if (b != handle) return b;
    return nullptr;
  };
  // Each case holds a function instead of a field pointer, because the prompt fields do not exist
  // until their menu row is chosen. They are opened one at a time, when the loop reaches them.
  const struct {
    const char* where;
    std::function<QLineEdit*()> field;
  } cases[] = {
      {"the kind's name", [&] { return f->name(); }},
      {"a new value", [&] { return f->valueInput(); }},
      {"a value's rename prompt",
       [&] { return prompt(f->findChild<QToolButton*>(QStringLiteral("varValueMenu_") + valueId), QStringLiteral("varValueRename")); }},
      {"the kind's rename prompt", [&] { return prompt(kindMenu(), QStringLiteral("varMenuRename")); }},
  };
  for (const auto& c : cases) {
    QLineEdit* field = c.field();
    ASSERT_TRUE(field) << c.where;
    field->clear();
    // Sends real key presses, since QLineEdit reports typing through textEdited but stays silent
    // there for setText. The field is cleared first because a rename prompt opens with the old
    // name in it.
    QTest::keyClicks(field, QStringLiteral("gift wrap box"));
    EXPECT_EQ(field->text(), QStringLiteral("Gift Wrap Box")) << c.where;
    // The two prompts share the name "nameField", so one has to be closed before the next is
    // looked up. The page's own fields have no prompt to close.
    if (field->objectName() == u"nameField")
      for (auto* b : field->parentWidget()->findChildren<QPushButton*>(QStringLiteral("nameCancel"))) b->click();
    settle();
  }
}

TEST_F(VariationLibrary, TheKindPageKeepsDraftsUntilSave) {
  ProductVariationTypeFormScreen f(*container, std::nullopt);
  show(f);
  EXPECT_EQ(f.title(), "New variation");
  // "small" equals "Small" ignoring case and is dropped, so three entries leave two drafts, and
  // Save later writes two values.
  for (const char* v : {"Small", "Large", "small"}) {
    f.valueInput()->setText(v);
    f.addValue();
  }
  EXPECT_EQ(f.drafts(), (QStringList{"Small", "Large"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values WHERE value = 'Small'"), 0) << "nothing written before Save";
  f.name()->setText("Cup");
  f.save();
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_types WHERE name = 'Cup'"), 1);
  // Joins through the kind's name, so the two values are proved to belong to "Cup" and not just to
  // exist.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values v JOIN variation_types t ON t.id = v.type_id WHERE t.name = 'Cup'"), 2);
}

// A long value on the kind page stays on one line of its card and ends in an ellipsis,
// whole in its tooltip; a short one shows whole.
TEST_F(VariationLibrary, AValueStaysOnOneLineOfItsCard) {
  ProductVariationTypeFormScreen f(*container, std::nullopt);
  show(f);
  const QStringList values{QStringLiteral("Extra large family size with the double handle and the lid"),
                           QStringLiteral("Sabse bara wala jo do dastoon aur dhakkan ke saath aata hai"),
                           QStringLiteral("Small")};
  // These values are drafts of an unsaved kind; the cards can be measured without writing
  // anything.
  for (const QString& v : values) {
    f.valueInput()->setText(v);
    f.addValue();
  }
  f.renderNow();
  settle();
  const QList<QLabel*> texts = f.findChildren<QLabel*>(QStringLiteral("varValueText"));
  ASSERT_EQ(texts.size(), values.size());
  for (QLabel* text : texts) {
    // Labels are told apart by their tooltip and not by index. A cut value carries its full text
    // there, well over 10 characters, while "Small" must stay below that.
    const bool longOne = text->toolTip().size() > 10;
    EXPECT_EQ(text->text().endsWith(QChar(0x2026)), longOne) << text->text().toStdString();
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->contentsRect().width());
    // This also catches a long value that lost its tooltip: it would land in this branch and fail
    // to equal "Small".
    if (!longOne) {
      EXPECT_EQ(text->text(), QStringLiteral("Small"));
    }
  }
  EXPECT_LE(f.findChild<QWidget*>(QStringLiteral("varValueCard"))->width(), 390);
  test::savePng(&f, QStringLiteral("variation_kind_long_values_390"));
}

TEST_F(VariationLibrary, Looks) {
  OptionLibraryRepo repo(*db);
  const QString shoes = *repo.createType("owner-1", "biz", "Shoe size");
  for (const char* v : {"38", "39", "40", "41", "42"}) repo.addValue("owner-1", shoes, v);
  ProductVariationsManagerScreen m(*container);
  ProductVariationTypeFormScreen f(*container, shoes);
  show(m);
  show(f);
  // Two themes, three languages and two sizes make 12 rounds, each saving a picture of both pages,
  // 24 in total.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      LanguageNotifier& n = container->read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // The two-argument arg() fills %1 and %2 in one go, and the second call puts the width
        // into %3, which keeps the file names of the rounds apart.
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        for (Screen* s : std::initializer_list<Screen*>{&m, &f}) {
          s->resize(size);
          settle();
          // Asks for a fresh render before forcing it, so the picture is taken with the theme,
          // language and size just set.
          s->scheduleRender();
          s->renderNow();
          settle();
        }
        // A size above zero proves that a picture was written; how it looks is left to the eye.
        EXPECT_GT(QFileInfo(test::savePng(&m, "variations_manager" + suffix)).size(), 0);
        EXPECT_GT(QFileInfo(test::savePng(&f, "variation_type_form" + suffix)).size(), 0);
      }
      // The current language is a global pointer to a notifier held by this test's container, so
      // it is cleared before that container can go away.
      setCurrentLanguage(nullptr);
    }
  }
  // The theme controller is shared by the whole process and the loop ends on dark, so light is put
  // back for the tests that follow.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
