// The keys every page answers alike, swept over every route of the owner's window: a
// list opens its current row on Enter, keypad Enter and Space where a click on the row
// opens a page, and a multi-line note passes Tab on (and Shift+Tab back) without typing
// it. Beside the sweep, a table over the buttons: Enter presses the focused one.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "core/nav/app_router.h"
#include "features/common/kit/keyboard_rules.h"
#include "route_fixture.h"
#include "shell/unbuilt_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::isUnbuilt;
using test::settle;

QString nameOf(const QWidget* w) {
  return w ? w->objectName() + u" ("_s + QString::fromLatin1(w->metaObject()->className()) + u')' : u"nothing"_s;
}

template <class T>
QList<T*> shownIn(QWidget* page) {
  QList<T*> out;
  for (T* w : page->findChildren<T*>())
    if (w->isVisible() && w->isEnabled() && w->window() == page->window()) out << w;
  return out;
}

bool editableNote(QWidget* w) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
  if (auto* rich = qobject_cast<QTextEdit*>(w)) return !rich->isReadOnly();
  return false;
}
QString noteText(QWidget* w) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
  return static_cast<QTextEdit*>(w)->toPlainText();
}

class KeyboardRules : public test::RouteFixture {
 public:
  // The route opened alone over the home, as a link opens it.
  QWidget* reopen(const QString& location) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
    while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
    if (AppRouter::instance().currentLocation() != u"/") AppRouter::instance().go(u"/"_s);
    settle();
    AppRouter::instance().pushLocation(location);
    settle();
    if (AppRouter::instance().currentLocation() != location) return nullptr;
    return AppRouter::instance().view()->top();
  }

  // The list views of the page with a first row that is enabled.
  static QList<QAbstractItemView*> listsOf(QWidget* page) {
    QList<QAbstractItemView*> out;
    for (QAbstractItemView* view : shownIn<QAbstractItemView>(page)) {
      if (!view->model() || view->model()->rowCount(view->rootIndex()) == 0) continue;
      const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
      if (!(first.flags() & Qt::ItemIsEnabled) || view->visualRect(first).isEmpty()) continue;
      out << view;
    }
    return out;
  }
};

// Every route's lists: where a click on the first row opens a page, Enter, keypad Enter
// and Space on that row (the current one, the list holding the keys) open the same page.
// Every editable note on the route: Tab leaves it forwards and Shift+Tab backwards, and
// the note's text stays as it was.
TEST_F(KeyboardRules, EveryRouteOpensItsListRowsByKeysAndPassesTabOnFromItsNotes) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  int listsTried = 0, notesTried = 0;
  QSet<QString> seen;
  for (const RouteDef& r : routeTable()) {
    if (isCustomersRoute(r) || isUnbuilt(r.screenId) || r.path == u"/" || r.path == u"/splash") continue;
    const QString location = locationOf(r);
    if (location.isEmpty() || seen.contains(location)) continue;
    seen.insert(location);
    SCOPED_TRACE(location.toStdString());
    QWidget* page = reopen(location);
    if (!page) continue;

    const QList<QAbstractItemView*> lists = listsOf(page);
    for (int i = 0; i < lists.size(); ++i) {
      SCOPED_TRACE(nameOf(lists[i]).toStdString());
      // What a click on the first row opens.
      page = reopen(location);
      ASSERT_TRUE(page);
      QList<QAbstractItemView*> again = listsOf(page);
      if (i >= again.size()) break;
      QAbstractItemView* view = again[i];
      const QStringList before = AppRouter::instance().locations();
      const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
      settle();
      const QStringList clicked = AppRouter::instance().locations();
      if (clicked == before) continue;  // the row opens no page
      ++listsTried;
      for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                      std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                      std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        page = reopen(location);
        ASSERT_TRUE(page);
        again = listsOf(page);
        ASSERT_LT(i, again.size());
        view = again[i];
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        QTest::keyClick(view, key, mods);
        settle();
        EXPECT_EQ(AppRouter::instance().locations(), clicked) << "the key on the current row opened something else";
      }
    }

    page = reopen(location);
    ASSERT_TRUE(page);
    for (QWidget* note : shownIn<QWidget>(page)) {
      if (!editableNote(note)) continue;
      ++notesTried;
      SCOPED_TRACE(nameOf(note).toStdString());
      const QString text = noteText(note);
      note->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(note, Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), note) << "Tab stayed in the note";
      EXPECT_EQ(noteText(note), text);
      note->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(note, Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_NE(QApplication::focusWidget(), note) << "Shift+Tab stayed in the note";
      EXPECT_EQ(noteText(note), text);
    }
  }
  std::fprintf(stderr, "[keys] %d lists opened by keys, %d notes left by Tab\n", listsTried, notesTried);
  EXPECT_GT(listsTried, 5);
  EXPECT_GT(notesTried, 5);
}

// A page opened from a control by the keys and left with Escape gives the keys back to
// that control.
TEST_F(KeyboardRules, GoingBackGivesTheKeysToWhatOpenedThePage) {
  struct Case {
    QString location;
    QString opener;
  };
  const QList<Case> cases{
      {u"/khatas"_s, u"newKhataButton"_s},
      {u"/ledger/khata-000000"_s, u"ledgerChipGave"_s},
  };
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    ASSERT_TRUE(reopen(c.location));
    auto* opener = test::findShown<QAbstractButton>(c.opener);
    ASSERT_TRUE(opener);
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), opener);
    QTest::keyClick(opener, Qt::Key_Space);
    settle();
    ASSERT_EQ(AppRouter::instance().locations().size(), 3) << "the control opened no page";
    QWidget* keys = QApplication::focusWidget();
    QTest::keyClick(keys ? keys : window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), c.location);
    EXPECT_EQ(QApplication::focusWidget(), opener) << "the keys are on " << nameOf(QApplication::focusWidget()).toStdString();
  }
}

// Enter and keypad Enter press the focused button of any kind, also in a dialog whose
// default button is another one; a disabled button and a key with a modifier press
// nothing.
TEST(KeyboardRulesButtons, EnterPressesTheFocusedButton) {
  installKeyboardRules();
  struct Case {
    const char* name;
    bool inDialog;
    std::function<QAbstractButton*(QWidget*)> make;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool enabled;
    int presses;
  };
  const auto push = [](QWidget* parent) { return new QPushButton(u"Edit"_s, parent); };
  const auto tool = [](QWidget* parent) { return new QToolButton(parent); };
  const auto check = [](QWidget* parent) { return new QCheckBox(u"Paid"_s, parent); };
  const QList<Case> cases{
      {"push button, Enter", false, push, Qt::Key_Return, {}, true, 1},
      {"push button, keypad Enter", false, push, Qt::Key_Enter, Qt::KeypadModifier, true, 1},
      {"tool button, Enter", false, tool, Qt::Key_Return, {}, true, 1},
      {"check box, Enter", false, check, Qt::Key_Return, {}, true, 1},
      {"focused button in a dialog with another default", true, push, Qt::Key_Return, {}, true, 1},
      {"disabled button", false, push, Qt::Key_Return, {}, false, 0},
      {"Ctrl+Enter", false, push, Qt::Key_Return, Qt::ControlModifier, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> top(c.inDialog ? new QDialog : new QWidget);
    auto* row = new QHBoxLayout(top.get());
    auto* other = new QPushButton(u"Save"_s, top.get());
    row->addWidget(other);
    QAbstractButton* button = c.make(top.get());
    row->addWidget(button);
    if (c.inDialog) other->setDefault(true);
    int presses = 0, otherPresses = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });
    QObject::connect(other, &QAbstractButton::clicked, [&] { ++otherPresses; });
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    button->setEnabled(c.enabled);
    QTest::keyClick(button, c.key, c.mods);
    ASSERT_TRUE(test::runUntil([&] { return presses >= c.presses; }, 60000));
    EXPECT_EQ(presses, c.presses);
    EXPECT_EQ(otherPresses, 0);
  }
}

}  // namespace
}  // namespace qirvane
