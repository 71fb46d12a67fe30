// The keys every page answers alike, swept over every route of the owner's window and of
// the customer's portal, each at 1280x800 and at 1024x600: a list opens its current row
// (its first, and the last it shows) on Enter, keypad Enter and Space where a click on
// the row opens a page, and a multi-line note passes Tab on (and Shift+Tab back) without typing
// it. Beside the sweep, a table over the buttons: Enter presses the focused one.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "core/backup/media_job.h"
#include "core/nav/app_router.h"
#include "features/common/account/media_job_provider.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/home/home_balances.h"
#include "route_fixture.h"
#include "shell/unbuilt_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::isCustomersRoute;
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

// A control a click presses that is no button, list, field or other control with keys
// of its own: it shows the pointing hand.
bool clickable(const QWidget* w) {
  if (!w->testAttribute(Qt::WA_SetCursor) || w->cursor().shape() != Qt::PointingHandCursor) return false;
  return !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QAbstractScrollArea*>(w) &&
         !qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
         !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QAbstractSlider*>(w) &&
         !qobject_cast<const QTabBar*>(w);
}

// What a press did: where the router stands, and the question or dialog it opened (closed
// again at once, so that a press that asks returns).
struct Outcome {
  QStringList locations;
  QString dialog;
  bool operator==(const Outcome&) const = default;
};

// What a press opens. A job the press starts (a complete backup collects before it asks
// where to save) is waited for to its end, so the click's job neither outlives its own
// look nor turns the keys' press into "already running".
Outcome pressAndSee(const std::function<void()>& press, const std::function<bool()>& jobRunning) {
  Outcome out;
  QTimer closer;
  closer.setInterval(0);
  const auto closeDialogs = [&out] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
        if (out.dialog.isEmpty()) out.dialog = nameOf(dialog) + u' ' + dialog->windowTitle();
        dialog->reject();
      }
  };
  QObject::connect(&closer, &QTimer::timeout, closeDialogs);
  closer.start();
  press();
  settle();
  test::runUntil([&jobRunning] { return !jobRunning(); });
  settle();
  closer.stop();
  closeDialogs();
  settle();
  out.locations = AppRouter::instance().locations();
  return out;
}

class KeyboardRules : public test::RouteFixture {
 public:
  // The route opened alone over the home, as a link opens it.
  QWidget* reopen(const QString& location) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
    while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
    if (AppRouter::instance().currentLocation() != home) AppRouter::instance().go(home);
    settle();
    AppRouter::instance().pushLocation(location);
    settle();
    if (AppRouter::instance().currentLocation() != location) return nullptr;
    // A question the last press opened took the window's activation with it.
    if (QApplication::activeWindow() != window.get()) {
      window->activateWindow();
      if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    }
    return AppRouter::instance().view()->top();
  }

  // The window the sweep walks: who is signed in, at what size.
  struct Look {
    const char* name;
    QSize size;
    bool customer;  // the customer's portal, else the owner's window
    int lists, notes, controls, pressed;  // at least this many of each are tried
  };
  QString home = u"/"_s;
  void bootLook(const Look& look) {
    home = look.customer ? u"/customer"_s : u"/"_s;
    if (look.customer) boot(look.size, test::kCustomerUser, appmode::kCustomer, home);
    else boot(look.size, u"owner"_s, appmode::kShopkeeper, home);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // The routes of the look's window, each once.
  bool swept(const RouteDef& r, const Look& look) const {
    return isCustomersRoute(r) == look.customer && !isUnbuilt(r.screenId) && r.path != u"/" && r.path != u"/splash" &&
           r.path != home;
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
class KeyboardSweep : public KeyboardRules, public ::testing::WithParamInterface<KeyboardRules::Look> {};

// The customer's portal and the owner's window, each wide and at 1024x600. The portal
// comes first: it builds no home shell, so its keys are the kit's from its first page.
const KeyboardRules::Look kLooks[] = {{"CustomerWide", QSize(1280, 800), true, 1, 2, 0, 0},
                                      {"CustomerSmall", QSize(1024, 600), true, 1, 2, 0, 0},
                                      {"OwnerWide", QSize(1280, 800), false, 5, 5, 100, 10},
                                      {"OwnerSmall", QSize(1024, 600), false, 5, 5, 100, 10}};

// The rows of a list the sweep tries: its first, and the last it shows whole.
QList<int> rowsToTry(QAbstractItemView* view) {
  QList<int> out{0};
  const QRect shown = view->viewport()->rect();
  const int n = view->model()->rowCount(view->rootIndex());
  for (int row = n - 1; row > 0; --row) {
    const QModelIndex at = view->model()->index(row, 0, view->rootIndex());
    if (!(at.flags() & Qt::ItemIsEnabled)) continue;
    const QRect place = view->visualRect(at);
    if (place.isEmpty() || !shown.contains(place.center())) continue;
    out << row;
    break;
  }
  return out;
}

TEST_P(KeyboardSweep, EveryRouteOpensItsListRowsByKeysAndPassesTabOnFromItsNotes) {
  const Look& look = GetParam();
  bootLook(look);
  int listsTried = 0, notesTried = 0;
  QSet<QString> seen;
  for (const RouteDef& r : routeTable()) {
    if (!swept(r, look)) continue;
    const QString location = locationOf(r);
    if (location.isEmpty() || seen.contains(location)) continue;
    seen.insert(location);
    SCOPED_TRACE(location.toStdString());
    QWidget* page = reopen(location);
    if (!page) continue;

    // Named now: each try below opens the page again, and the lists with it.
    QStringList lists;
    for (QAbstractItemView* view : listsOf(page)) lists << nameOf(view);
    for (int i = 0; i < lists.size(); ++i) {
      SCOPED_TRACE(lists[i].toStdString());
      page = reopen(location);
      ASSERT_TRUE(page);
      QList<QAbstractItemView*> again = listsOf(page);
      if (i >= again.size()) break;
      bool opens = false;
      for (const int row : rowsToTry(again[i])) {
        SCOPED_TRACE("row " + std::to_string(row));
        // What a click on the row opens.
        page = reopen(location);
        ASSERT_TRUE(page);
        again = listsOf(page);
        ASSERT_LT(i, again.size());
        QAbstractItemView* view = again[i];
        const QStringList before = AppRouter::instance().locations();
        const QModelIndex at = view->model()->index(row, 0, view->rootIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        settle();
        const QStringList clicked = AppRouter::instance().locations();
        if (clicked == before) continue;  // the row opens no page
        opens = true;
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
          view->setCurrentIndex(view->model()->index(row, 0, view->rootIndex()));
          QTest::keyClick(view, key, mods);
          settle();
          EXPECT_EQ(AppRouter::instance().locations(), clicked) << "the key on the current row opened something else";
        }
      }
      listsTried += opens;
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
  std::fprintf(stderr, "[keys] %s: %d lists opened by keys, %d notes left by Tab\n", look.name, listsTried, notesTried);
  EXPECT_GE(listsTried, look.lists);
  EXPECT_GE(notesTried, look.notes);
}

// Every route's controls that a click presses: each is a stop of the page's Tab walk,
// the page's scroll area is none, and Enter, keypad Enter and Space on a control pressed
// as a whole do what a click on it does (open the same page or the same question).
TEST_P(KeyboardSweep, EveryRouteReachesItsClickableControlsByTabAndPressesThemByKeys) {
  const Look& look = GetParam();
  bootLook(look);
  int controls = 0, pressed = 0;
  QSet<QString> seen;
  for (const RouteDef& r : routeTable()) {
    if (!swept(r, look)) continue;
    const QString location = locationOf(r);
    if (location.isEmpty() || seen.contains(location)) continue;
    seen.insert(location);
    SCOPED_TRACE(location.toStdString());
    QWidget* page = reopen(location);
    if (!page) continue;

    // The Tab walk from the page's first stop, once round.
    QSet<QWidget*> walked;
    QWidget* first = nullptr;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
      if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
        first = w;
        break;
      }
    if (first) {
      first->setFocus(Qt::TabFocusReason);
      // A date field takes one Tab per part before it passes the keys on.
      for (int i = 0; i < 600; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || (i > 0 && now == first)) break;
        walked.insert(now);
        if (qEnvironmentVariableIsSet("KEYS_WALK")) std::fprintf(stderr, "  walk %s\n", qPrintable(nameOf(now)));
        EXPECT_FALSE(qobject_cast<QScrollArea*>(now)) << "the scroll area " << nameOf(now).toStdString() << " is a Tab stop";
        QTest::keyClick(now, Qt::Key_Tab);
        if (AppRouter::instance().currentLocation() != location) break;
      }
    }

    QList<QPointer<QWidget>> wholes;
    for (QWidget* w : shownIn<QWidget>(page)) {
      if (!clickable(w)) continue;
      ++controls;
      EXPECT_TRUE((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) << nameOf(w).toStdString() << " takes no keys";
      EXPECT_TRUE(walked.contains(w)) << nameOf(w).toStdString() << " is not reached by Tab";
      if (pressedAsAWholeByKeys(w)) wholes << w;
    }
    // A click and the keys on the same control, the first few of each kind.
    QHash<QString, int> ofKind;
    QStringList names;
    for (const QPointer<QWidget>& w : wholes)
      if (w && !w->objectName().isEmpty() && ofKind[QString::fromLatin1(w->metaObject()->className())]++ < 2)
        names << w->objectName();
    const auto jobRunning = [this] { return container->read(mediaJobProvider).isRunning(); };
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      // The page may still be reading what it shows when it opens (a loaded machine):
      // the control is waited for, up to the bound only a hang reaches.
      const auto find = [&]() -> QWidget* {
        if (!reopen(location)) return nullptr;
        test::runUntil([&] { return test::findShown<QWidget>(name) != nullptr; });
        return test::findShown<QWidget>(name);
      };
      QWidget* w = find();
      if (!w) continue;
      const Outcome clicked =
          pressAndSee([w] { QTest::mouseClick(w, Qt::LeftButton, {}, QRectF(w->rect()).center().toPoint()); }, jobRunning);
      if (clicked.dialog.isEmpty() && clicked.locations.size() < 3) continue;  // nothing to compare with
      ++pressed;
      for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                      std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                      std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        w = find();
        ASSERT_TRUE(w);
        w->setFocus(Qt::TabFocusReason);
        // A window the click left open elsewhere may keep the keys; the sweep above has
        // already reached this control by Tab.
        if (QApplication::focusWidget() != w) continue;
        const Qt::Key k = key;
        const Qt::KeyboardModifiers m = mods;
        const Outcome keyed = pressAndSee([w, k, m] { QTest::keyClick(w, k, m); }, jobRunning);
        EXPECT_EQ(keyed.locations, clicked.locations);
        EXPECT_EQ(keyed.dialog, clicked.dialog);
      }
    }
  }
  std::fprintf(stderr, "[keys] %s: %d clickable controls reached by Tab, %d pressed by keys as by a click\n", look.name, controls,
               pressed);
  EXPECT_GE(controls, look.controls);
  EXPECT_GE(pressed, look.pressed);
}

INSTANTIATE_TEST_SUITE_P(EveryLook, KeyboardSweep, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<KeyboardRules::Look>& info) { return std::string(info.param.name); });

// Where a stop stands on the page as if nothing were scrolled, and the scroll area it
// scrolls with (none for the page's fixed bars).
struct StopPlace {
  QRect rect;
  QScrollArea* area = nullptr;
};
StopPlace placeOf(QWidget* w, QWidget* page) {
  for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
      return {QRect(area->mapTo(page, w->mapTo(area->widget(), QPoint(0, 0))), w->size()), area};
  return {QRect(w->mapTo(page, QPoint(0, 0)), w->size()), nullptr};
}

// The page's Tab stops in the order Tab walks them, from its first stop until the walk
// comes round (stops outside the page left out).
QList<QWidget*> tabWalk(QWidget* page) {
  QList<QWidget*> out;
  QWidget* first = nullptr;
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      first = w;
      break;
    }
  if (!first) return out;
  first->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 300; ++i) {
    QWidget* now = QApplication::focusWidget();
    if (!now || (i > 0 && now == first)) break;
    if (page->isAncestorOf(now) && (out.isEmpty() || out.last() != now)) {
      if (out.contains(now)) break;
      out << now;
    }
    QTest::keyClick(now, Qt::Key_Tab);
    settle();
  }
  return out;
}

// The forms Tab walks as they stand on the screen: each stop is not above the one before
// it, nor before it along the same line, within the same scrolled body.
TEST_F(KeyboardRules, TabWalksTheFormsInTheOrderTheyStand) {
  const QStringList locations{u"/business-profile"_s, u"/product/new"_s, u"/employee/new"_s,
                              u"/employee/emp-1/edit"_s, u"/installment-builder/khata-000000"_s};
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QStringList all = locations;
  for (const RouteDef& r : routeTable())
    if (r.path == u"/product/:id/edit") all << locationOf(r);
  for (const QString& location : all) {
    SCOPED_TRACE(location.toStdString());
    QWidget* page = reopen(location);
    ASSERT_TRUE(page);
    const QList<QWidget*> walk = tabWalk(page);
    EXPECT_GT(walk.size(), 3);
    for (qsizetype i = 1; i < walk.size(); ++i) {
      const StopPlace a = placeOf(walk[i - 1], page), b = placeOf(walk[i], page);
      if (a.area != b.area) continue;
      // Round from the last stop to the top of the page.
      if (b.rect.top() <= placeOf(walk.first(), page).rect.top()) continue;
      const bool sameLine = b.rect.top() < a.rect.bottom() && a.rect.top() < b.rect.bottom();
      EXPECT_FALSE(b.rect.center().y() < a.rect.top() - 1 || (sameLine && b.rect.left() < a.rect.left() - 1))
          << "Tab goes from " << nameOf(walk[i - 1]).toStdString() << " to " << nameOf(walk[i]).toStdString()
          << ", which stands " << (sameLine ? "before it on its line" : "above it");
    }
  }
}

// The home's first Tabs walk the sidebar, top to bottom, before its content.
TEST_F(KeyboardRules, TheHomeWalksItsSidebarBeforeItsContent) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* sidebar = test::findShown<QWidget>(u"NavSidebar"_s);
  ASSERT_TRUE(sidebar);
  QWidget* shell = sidebar->parentWidget();
  const QList<QWidget*> walk = tabWalk(shell);
  ASSERT_FALSE(walk.isEmpty());
  bool inContent = false;
  for (QWidget* w : walk) {
    const bool inSidebar = sidebar->isAncestorOf(w);
    if (!inSidebar) inContent = true;
    EXPECT_FALSE(inSidebar && inContent) << nameOf(w).toStdString() << " of the sidebar comes after the content";
  }
  EXPECT_TRUE(sidebar->isAncestorOf(walk.first())) << "the first stop is " << nameOf(walk.first()).toStdString();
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

// A sheet opened from a control by the keys, left with Escape or with the sheet's own
// closing button, gives the keys back to that control: a side panel beside the home, a
// floating panel over a page on a wide window, a bottom sheet on a narrow one.
TEST_F(KeyboardRules, ClosingASheetGivesTheKeysToWhatOpenedIt) {
  struct Case {
    QString location;
    QString tab;  // a control of the sidebar pressed first; none: the location's page
    QString opener;
    QString sheet;  // a widget the open sheet shows
    QString close;  // the sheet's own button that closes it; none: Escape only
  };
  const QList<Case> cases{
      {u"/"_s, u"navCustomers"_s, u"custBarSort"_s, u"partySortSheet"_s, u"partySort_newest"_s},
      {u"/wallets"_s, {}, u"walletsMore"_s, u"actionSheet"_s, {}},
      {u"/wallet/wallet-cash"_s, {}, u"walletMore"_s, u"actionSheet"_s, {}},
      {u"/expenses"_s, {}, u"expensesMore"_s, u"actionSheet"_s, {}},
      {u"/tags"_s, {}, u"tagMenu"_s, u"actionSheet"_s, {}},
      {u"/tags"_s, {}, u"tagsAdd"_s, u"namePrompt"_s, u"nameCancel"_s},
  };
  const auto run = [&](const Case& c, bool byButton) {
    if (c.location == u"/"_s) {
      while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
      settle();
      ASSERT_EQ(AppRouter::instance().currentLocation(), c.location);
    } else {
      ASSERT_TRUE(reopen(c.location));
    }
    if (!c.tab.isEmpty()) {
      auto* tab = test::findShown<QWidget>(c.tab);
      ASSERT_TRUE(tab) << c.tab.toStdString();
      tab->setFocus(Qt::TabFocusReason);
      QTest::keyClick(tab, Qt::Key_Space);
      settle();
    }
    QPointer<QWidget> opener = test::findShown<QWidget>(c.opener);
    ASSERT_TRUE(opener);
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), opener.data());
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([&] { return test::findShown<QWidget>(c.sheet) != nullptr; })) << "no sheet opened";
    settle();
    QWidget* keys = QApplication::focusWidget();
    ASSERT_TRUE(keys && keys != opener) << "the open sheet left the keys on " << nameOf(keys).toStdString();
    if (byButton) {
      auto* close = test::findShown<QAbstractButton>(c.close);
      ASSERT_TRUE(close) << c.close.toStdString();
      close->setFocus(Qt::TabFocusReason);
      QTest::keyClick(close, Qt::Key_Space);
    } else {
      QTest::keyClick(keys, Qt::Key_Escape);
    }
    ASSERT_TRUE(test::runUntil([&] { return test::findShown<QWidget>(c.sheet) == nullptr; })) << "the sheet stayed";
    settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), c.location);
    ASSERT_TRUE(opener);
    EXPECT_EQ(QApplication::focusWidget(), opener.data())
        << "the keys are on " << nameOf(QApplication::focusWidget()).toStdString();
  };
  for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const Case& c : cases) {
      for (const bool byButton : {false, true}) {
        if (byButton && c.close.isEmpty()) continue;
        SCOPED_TRACE((u"%1x%2 "_s.arg(size.width()).arg(size.height()) + c.location + u' ' + c.opener +
                      (byButton ? u" by its button"_s : u" by Escape"_s))
                         .toStdString());
        run(c, byButton);
      }
    }
  }
}

// An action sheet walks its rows with the keys: they open on the current choice of a
// picker (else the first row), Up and Down and Tab and Shift+Tab move the keys from row
// to row (the arrows stopping at the ends), the ring marks the row that has them, and
// Enter takes that row as a click on it does: the home's periods (the one taken is the
// one the balances count) and a wallet's More sheet (what it opens).
TEST_F(KeyboardRules, AnActionSheetWalksItsRowsByTabAndTheArrowsAndEnterTakesTheFocusedOne) {
  struct Case {
    QString location;
    QString opener;
  };
  const QList<Case> cases{{u"/"_s, u"homePeriodPill"_s}, {u"/wallet/wallet-cash"_s, u"walletMore"_s}};
  const auto shownRows = [] {
    QList<ActionSheetRow*> out;
    for (QWidget* top : QApplication::topLevelWidgets())
      for (ActionSheetRow* row : top->findChildren<ActionSheetRow*>())
        if (row->isVisible()) out << row;
    return out;
  };
  const auto openSheet = [&](const Case& c) -> QList<ActionSheetRow*> {
    // The sheet before has gone (its rows slide out after it closed).
    test::runUntil([&] { return shownRows().isEmpty(); });
    if (c.location == u"/"_s) {
      while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
      settle();
    } else if (!reopen(c.location)) {
      return {};
    }
    auto* opener = test::findShown<QWidget>(c.opener);
    if (!opener) return {};
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    test::runUntil([&] { return !shownRows().isEmpty(); });
    settle();
    return shownRows();
  };
  const auto periodShown = [] {
    for (HomeBalancesBlock* b : AppRouter::instance().view()->findChildren<HomeBalancesBlock*>())
      if (b->isVisible()) return homePeriodName(b->period().period);
    return QString();
  };
  for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const Case& c : cases) {
      SCOPED_TRACE((u"%1x%2 "_s.arg(size.width()).arg(size.height()) + c.location).toStdString());
      // What a click on the second row does.
      QList<ActionSheetRow*> rows = openSheet(c);
      ASSERT_GE(rows.size(), 3);
      const QString second = rows[1]->objectName();
      const Outcome clicked = pressAndSee(
          [&] { QTest::mouseClick(rows[1], Qt::LeftButton, {}, rows[1]->mainRect().center().toPoint()); },
          [] { return false; });
      const QString periodClicked = periodShown();
      ASSERT_TRUE(shownRows().isEmpty()) << "a click left the sheet open";
      if (c.location == u"/"_s) {
        // Back to another period, so that the keys' pick shows.
        rows = openSheet(c);
        ASSERT_GE(rows.size(), 3);
        pressAndSee([&] { QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->mainRect().center().toPoint()); },
                    [] { return false; });
        ASSERT_NE(periodShown(), periodClicked);
      }
      rows = openSheet(c);
      ASSERT_GE(rows.size(), 3);
      int at = 0;
      for (int i = 0; i < rows.size(); ++i)
        if (rows[i]->action().current) at = i;
      const auto keysOn = [&](int i) {
        QWidget* keys = QApplication::focusWidget();
        EXPECT_EQ(keys, rows.value(i)) << "the keys are on " << nameOf(keys).toStdString() << ", not row " << i;
        auto* ring = rows.value(i)->findChild<QWidget*>(u"listSheetCurrent"_s);
        EXPECT_TRUE(ring && ring->isVisible()) << "no ring on row " << i;
      };
      keysOn(at);
      for (int i = 0; i <= rows.size(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
      keysOn(0);
      const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int then;
      } steps[] = {{Qt::Key_Down, {}, 1}, {Qt::Key_Tab, {}, 2}, {Qt::Key_Backtab, Qt::ShiftModifier, 1},
                   {Qt::Key_Down, {}, 2}, {Qt::Key_Up, {}, 1}};
      for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.mods);
        keysOn(step.then);
      }
      ASSERT_EQ(QApplication::focusWidget(), rows[1]);
      ASSERT_EQ(rows[1]->objectName(), second);
      const Outcome byKeys = pressAndSee([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
                                         [] { return false; });
      EXPECT_TRUE(shownRows().isEmpty()) << "Enter left the sheet open";
      EXPECT_EQ(byKeys.locations, clicked.locations);
      EXPECT_EQ(byKeys.dialog, clicked.dialog);
      if (c.location == u"/"_s) {
        EXPECT_EQ(periodShown(), periodClicked);
      }
    }
  }
}

// A form opened to add something takes the keys in its first field, whether it was
// opened by its route or by the control that leads there; typed text goes in.
TEST_F(KeyboardRules, AnAddingFormOpensWithItsFirstFieldFocused) {
  struct Case {
    QString location;
    QString opener;  // pressed by the keys on the location; none: the location is the form
    QString field;
  };
  const QList<Case> cases{
      {u"/party/new?kind=customer"_s, {}, u"partyField_name"_s},
      {u"/ledger/khata-000000"_s, u"ledgerChipReceived"_s, u"entryAmount"_s},
  };
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    ASSERT_TRUE(reopen(c.location));
    if (!c.opener.isEmpty()) {
      auto* opener = test::findShown<QWidget>(c.opener);
      ASSERT_TRUE(opener);
      opener->setFocus(Qt::TabFocusReason);
      QTest::keyClick(opener, Qt::Key_Space);
    }
    ASSERT_TRUE(test::runUntil([&] {
      QWidget* f = QApplication::focusWidget();
      return f && f->objectName() == c.field;
    })) << "the keys are on " << nameOf(QApplication::focusWidget()).toStdString();
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(field);
    QTest::keyClicks(field, u"45"_s);
    EXPECT_TRUE(field->text().contains(u"45"_s)) << field->text().toStdString();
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
