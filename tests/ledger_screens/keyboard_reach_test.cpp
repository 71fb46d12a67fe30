// The keyboard alone: Tab moves the focus through the controls in reading order, and
// Enter, keypad Enter and Space press the focused one. Each case opens a screen, types
// keys through the window as a user would, and reads where the focus ended and what
// was saved.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>
#include <vector>

#include "core/nav/app_router.h"
#include "core/theme/focus_ring.h"
#include "features/ledger/entry_screen.h"
#include "features/parties/customer_detail_screen.h"
#include "ledger_screens_fixture.h"
#include "support/background_reads.h"

namespace qirvane {
namespace {

// One thing typed: Tab until the control of that name holds the focus, a text, or one
// key.
struct KeyReachStep {
  // One of tabTo, text and key is set per step. typeSteps looks at tabTo first, then at text, and
  // takes the key when both are null.
  const char* tabTo = nullptr;
  const char* text = nullptr;
  // Key_unknown marks a step that presses no single key.
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

KeyReachStep reachTabTo(const char* name) { return KeyReachStep{name, nullptr, Qt::Key_unknown, Qt::NoModifier}; }
KeyReachStep reachTyped(const char* text) { return KeyReachStep{nullptr, text, Qt::Key_unknown, Qt::NoModifier}; }
KeyReachStep reachPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return KeyReachStep{nullptr, nullptr, key, modifiers};
}

// Sends keys to a window and not to a widget, so the focus decides who receives them, which is
// what these tests are about. typeSteps() is the core: it runs a list of steps, and turn() lets
// the program catch up after each key before the focus is read again.
class KeyboardReachTest : public test::LedgerScreensFixture {
 protected:
  // Several rounds are run because handling one event may post others. Deferred deletions are sent
  // by hand, since processEvents() alone can leave objects given to deleteLater() alive.
  // Background reads are settled last.
  void turn() {
    for (int i = 0; i < 6; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::settleBackgroundReads();
  }
  // Empty when nothing has the focus and also when the focused widget has no name.
  QString focusName() const {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
  }
  // A dialog over the window takes the keys in its own window.
  static QWindow* keyTarget(QWindow* main) {
    // A modal dialog that has no native window yet can't take keys, so the main window is used
    // until it has one.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowHandle() ? modal->windowHandle() : main;
  }
  // Types the steps into the window; false (with a failure) when a Tab target is never
  // reached.
  bool typeSteps(const std::vector<KeyReachStep>& steps) {
    // The main window is fetched once, but the receiver is chosen again for each key: a step may
    // open or close a dialog, and the next key must follow it.
    QWindow* w = window->windowHandle();
    for (const KeyReachStep& step : steps) {
      if (step.tabTo) {
        const QString target = QString::fromLatin1(step.tabTo);
        int presses = 0;
        // No Tab is sent when the target already has the focus.
        while (focusName() != target) {
          // Tab goes round in a circle, so a name that isn't on it would loop without end. After
          // 60 presses the search fails and tells where the focus stood.
          if (++presses > 60) {
            ADD_FAILURE() << "Tab never reaches " << step.tabTo << " (the focus is on " << focusName().toStdString() << ")";
            return false;
          }
          QTest::keyClick(keyTarget(w), Qt::Key_Tab);
          turn();
        }
      } else if (step.text) {
        // Each character gets its own turn, so the form reacts between digits as it does for a
        // person typing.
        for (const char c : std::string(step.text)) {
          QTest::keyClick(keyTarget(w), c);
          turn();
        }
      } else {
        QTest::keyClick(keyTarget(w), step.key, step.modifiers);
        turn();
      }
    }
    return true;
  }
  // Leaves the focus where the form puts it; a test that depends on the starting point sets it
  // itself. As in the other helper of this kind, slot then belongs to this form.
  EntryScreen* openEntry(const QString& side) {
    EntryScreenArgs a;
    a.businessId = QStringLiteral("biz");
    a.khataId = QStringLiteral("k1");
    a.type = side;
    slot = pushEntryScreen(base, *container, std::move(a));
    turn();
    return stack->top()->findChild<EntryScreen*>();
  }
  QWidget* openCustomerPage() {
    auto* page = new CustomerDetailScreen(*container, QStringLiteral("p1"), std::nullopt, std::nullopt);
    stack->pushPage(page, QStringLiteral("CustomerDetailScreen"));
    turn();
    return page;
  }
  // Result of the entry form opened last; the customer page doesn't touch it.
  std::shared_ptr<NavResultSlot> slot;
};

// The cases share one database and run in this order, so a later count includes what an earlier
// case saved. The first saves one entry, and the "Discard?" cases expect that number to stay at 1.
TEST_F(KeyboardReachTest, TabAndEnterReachAndPressTheControls) {
  struct Case {
    const char* what;
    // Opens the screen and answers its page.
    std::function<QWidget*()> open;
    std::vector<KeyReachStep> keys;
    // An empty string asks for the opposite of a name: the focus must no longer be on a visible
    // page of this case.
    const char* focusAtEnd;  // the control holding the focus after the keys; "" when the page is left
    std::function<void()> saved;
  };
  const std::vector<Case> cases = {
      {"entry screen: a payment split over two accounts, saved with Space",
       [this] {
         EntryScreen* s = openEntry(QStringLiteral("received"));
         auto* amount = s->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
         // The amount is typed straight into its field as preparation. The accounts come with the
         // amount, so it is entered before the split is set.
         QTest::keyClicks(amount, QStringLiteral("500"));
         s->setSplit(PaymentSplit{{PaymentLeg{walletRow(QStringLiteral("bank")), 0},
                                   PaymentLeg{walletRow(QStringLiteral("mobile")), 0}}});
         turn();
         // Puts the start of the Tab walk at the amount, ahead of the split fields.
         amount->setFocus();
         return stack->top();
       },
       {reachTabTo("paySplitAmt-0"), reachTyped("300"), reachTabTo("paySplitAmt-1"), reachTyped("200"), reachTabTo("entrySave"),
        reachPress(Qt::Key_Space)},
       "",
       [this] {
         EXPECT_TRUE(slot->isDone());
         // The keys type 300 and 200, which add up to the 500 entered before: 30000 + 20000 =
         // 50000 paisa.
         EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL AND amount_paisa = 50000"), 1);
         EXPECT_EQ(walletBalance(QStringLiteral("bank")), 30000);
         EXPECT_EQ(walletBalance(QStringLiteral("mobile")), 20000);
       }},
      {"\"Discard?\": Enter on \"Cancel\" keeps the form, Enter on \"Discard\" leaves it",
       [this] {
         EntryScreen* s = openEntry(QStringLiteral("gave"));
         auto* amount = s->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
         amount->setFocus();
         return stack->top();
       },
       {reachTyped("75"), reachTabTo("entryBack"), reachPress(Qt::Key_Space), reachTabTo("confirmNo"), reachPress(Qt::Key_Return),
        reachTabTo("entryBack"), reachPress(Qt::Key_Space), reachTabTo("confirmYes"), reachPress(Qt::Key_Enter, Qt::KeypadModifier)},
       "",
       [this] {
         EXPECT_TRUE(slot->isDone());
         // The form is closed but has no value, which tells leaving from saving: a save closes it
         // with one.
         EXPECT_FALSE(slot->result().hasValue());
         EXPECT_EQ(liveEntries(), 1);  // the first case's alone
       }},
      {"\"Discard?\": Enter on \"Cancel\" stays on the form as it was",
       [this] {
         EntryScreen* s = openEntry(QStringLiteral("gave"));
         s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->setFocus();
         return stack->top();
       },
       {reachTyped("75"), reachTabTo("entryBack"), reachPress(Qt::Key_Space), reachTabTo("confirmNo"), reachPress(Qt::Key_Return)},
       "entryBack",
       [this] {
         // After "Cancel" the focus is expected back on the button that raised the question, and
         // the typed 75 is still there.
         EXPECT_FALSE(slot->isDone());
         EXPECT_EQ(stack->top()->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->text(), QStringLiteral("75"));
         EXPECT_EQ(liveEntries(), 1);
       }},
      {"customer page: Tab to the khata, Enter opens its ledger",
       [this] {
         return openCustomerPage();
       },
       {reachTabTo("custKhata_k1"), reachPress(Qt::Key_Return)},
       "",
       [] { EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/ledger/k1")); }},
      {"customer page: keypad Enter opens the khata too",
       [this] {
         return openCustomerPage();
       },
       {reachTabTo("custKhata_k1"), reachPress(Qt::Key_Enter, Qt::KeypadModifier)},
       "",
       [] { EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/ledger/k1")); }},
  };
  // The khata owes something, so the customer page lists it among the open ones.
  run("UPDATE khatas SET balance_paisa = 120000 WHERE id = 'k1'");
  // Without an active window Qt has no focus widget, and the name checks would read empty strings.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the previous case left open, such as the form kept by "Cancel" or an opened
    // ledger.
    stack->popToFirst();
    turn();
    // The keys may close the page and turn() then deletes it. QPointer becomes null in that case,
    // where a plain pointer would dangle at the check below.
    QPointer<QWidget> page = c.open();
    turn();
    ASSERT_TRUE(page);
    // typeSteps has already recorded the failure. The remaining checks would just report its
    // consequences, so the next case is taken.
    if (!typeSteps(c.keys)) continue;
    if (*c.focusAtEnd) {
      EXPECT_EQ(focusName(), QString::fromLatin1(c.focusAtEnd));
    } else {
      QWidget* focus = QApplication::focusWidget();
      // Holds when the page is deleted, hidden behind another one, or open without the focus, so
      // it fits both closing a form and opening a ledger over the customer page.
      EXPECT_FALSE(page && page->isVisible() && focus && page->isAncestorOf(focus))
          << "the page is still open, the focus on " << focusName().toStdString();
    }
    c.saved();
  }
}

// "+ Received" typed and saved from the keyboard alone: Tab reaches "✓ Save" and Enter
// presses it. Digits and arrows typed on the date never take the day outside 1 January
// 2000 .. 1 January five years on.
TEST_F(KeyboardReachTest, APaymentIsSavedAndDatedByKeysAlone) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
  EntryScreen* s = openEntry(QStringLiteral("received"));
  ASSERT_TRUE(s);
  const QDate first(2000, 1, 1);
  // The upper end moves with the current year and is itself an allowed day.
  const QDate last(QDate::currentDate().year() + 5, 1, 1);
  auto* date = s->findChild<QWidget*>(QStringLiteral("entryDatePicker"));
  ASSERT_TRUE(date);
  date->setFocus();
  turn();
  // Zeros push towards days below the range and nines above it. Arrows, paging, Home, End and
  // deletion leave half-typed parts between them, and Shift+Tab at the end leaves the field.
  const std::vector<KeyReachStep> dateKeys = {
      reachTyped("0"), reachTyped("0"), reachTyped("0000"), reachPress(Qt::Key_Right), reachTyped("00"),
      reachPress(Qt::Key_Right), reachTyped("0000"), reachPress(Qt::Key_Down), reachPress(Qt::Key_PageDown),
      reachTyped("9999"), reachPress(Qt::Key_Up), reachPress(Qt::Key_PageUp), reachPress(Qt::Key_End),
      reachPress(Qt::Key_Home), reachPress(Qt::Key_Backspace), reachPress(Qt::Key_Delete), reachTyped("3"),
      reachPress(Qt::Key_F4), reachTyped("0000"), reachPress(Qt::Key_Return), reachPress(Qt::Key_Escape),
      reachPress(Qt::Key_Tab, Qt::ShiftModifier)};
  for (const KeyReachStep& k : dateKeys) {
    // The steps are sent singly so that the date is checked after each one; a day outside the
    // range that a later key put right would otherwise go unseen.
    ASSERT_TRUE(typeSteps({k}));
    const QDate now = s->date().date();
    EXPECT_TRUE(now.isValid() && now >= first && now <= last) << now.toString(Qt::ISODate).toStdString();
  }
  auto* amount = s->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
  // The date keys moved the focus about, so it is placed on the amount again before typing.
  amount->setFocus();
  turn();
  ASSERT_TRUE(typeSteps({reachTyped("500"), reachTabTo("entrySave"), reachPress(Qt::Key_Return)}));
  EXPECT_TRUE(slot->isDone());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL AND type = 'received' AND amount_paisa = 50000"), 1);
  // Enter in the amount saves too.
  s = openEntry(QStringLiteral("received"));
  ASSERT_TRUE(s);
  s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->setFocus();
  turn();
  ASSERT_TRUE(typeSteps({reachTyped("250"), reachPress(Qt::Key_Enter, Qt::KeypadModifier)}));
  EXPECT_TRUE(slot->isDone());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL AND amount_paisa = 25000"), 1);
}

// The account buttons that come with the amount stand where they are drawn: after the
// amount and before the note and "✓ Save", however late they were made.
TEST_F(KeyboardReachTest, TheAccountsThatComeWithTheAmountStandBeforeSave) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
  EntryScreen* s = openEntry(QStringLiteral("received"));
  ASSERT_TRUE(s);
  s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->setFocus();
  turn();
  ASSERT_TRUE(typeSteps({reachTyped("500")}));
  // The chips exist once an amount is typed. Qt puts new widgets at the end of the Tab order by
  // default, so without a set order they would come after Save.
  ASSERT_TRUE(s->findChild<QWidget*>(QStringLiteral("payCashChip")));
  QStringList walked{focusName()};
  // Stops at Save or at 40 names, so a chain that lacks Save still ends.
  while (walked.last() != u"entrySave" && walked.size() < 40) {
    QTest::keyClick(keyTarget(window->windowHandle()), Qt::Key_Tab);
    turn();
    walked << focusName();
  }
  const QString order = walked.join(u' ');
  ASSERT_EQ(walked.last(), QStringLiteral("entrySave")) << order.toStdString();
  // Answers the place of a name in the walk, or -1 when Tab never met it.
  const auto at = [&](const char* name) { return walked.indexOf(QString::fromLatin1(name)); };
  // Checked before the comparisons, because a missing name counts as -1 and would pass as standing
  // first.
  for (const char* name : {"payCashChip", "payAccountChip", "entryNote"}) EXPECT_GE(at(name), 0) << name << ": " << order.toStdString();
  EXPECT_LT(at("payCashChip"), at("payAccountChip")) << order.toStdString();
  EXPECT_LT(at("payAccountChip"), at("entryNote")) << order.toStdString();
}

// Each Tab stop shows where the focus is: a text input its primary border, any other
// control the ring around it.
TEST_F(KeyboardReachTest, EveryTabStopShowsTheFocus) {
  FocusRing::install();
  run("UPDATE khatas SET balance_paisa = 120000 WHERE id = 'k1'");
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
  // Tells whether the focused control shows it, and fills in its class and name for the failure
  // message. A control that draws its own focus is enough; otherwise the ring must be on this very
  // widget and have the look for its kind.
  const auto shows = [](QWidget* f, QString* what) {
    if (!f) return false;
    // The line edit inside a spin box or combo box is a part of it, so the outer control is the
    // one to look at.
    if (QWidget* p = f->parentWidget(); p && qobject_cast<QLineEdit*>(f) &&
                                        (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p)))
      f = p;
    *what = QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName();
    if (FocusRing::drawsOwnFocus(f)) return true;
    FocusRing* ring = FocusRing::current();
    return ring && ring->target() == f && ring->inputLook() == FocusRing::isInput(f);
  };
  struct Screen {
    const char* name;
    std::function<QWidget*()> open;
    // Number of Tab presses to check on this screen.
    int stops;
  };
  const std::vector<Screen> screens = {
      {"entry", [this] {
         EntryScreen* s = openEntry(QStringLiteral("received"));
         auto* amount = s->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
         // The amount is filled in so that the account controls are on the page and among the
         // stops.
         QTest::keyClicks(amount, QStringLiteral("500"));
         return stack->top();
       }, 14},
      {"customer", [this] { return openCustomerPage(); }, 20},
  };
  for (const Screen& sc : screens) {
    SCOPED_TRACE(sc.name);
    stack->popToFirst();
    turn();
    QPointer<QWidget> page = sc.open();
    turn();
    ASSERT_TRUE(page);
    for (int i = 0; i < sc.stops; ++i) {
      QTest::keyClick(keyTarget(window->windowHandle()), Qt::Key_Tab);
      turn();
      QString what;
      // No focus at all counts as a failure too, with an empty description.
      EXPECT_TRUE(shows(QApplication::focusWidget(), &what)) << "stop " << i << ": " << what.toStdString();
      if (i < 4) test::savePng(window.get(), QStringLiteral("keyboard_focus_%1_%2").arg(QLatin1String(sc.name)).arg(i));
    }
  }
  // A click takes the ring off a control the keyboard had reached.
  QWidget* f = QApplication::focusWidget();
  if (f && !FocusRing::isInput(f)) {
    QTest::mousePress(f, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(1, 1));
    turn();
    // Satisfied when there is no ring, when it has no target, or when it shows the look of an
    // input; a ring left around a control fails.
    EXPECT_FALSE(FocusRing::current() && FocusRing::current()->target() && !FocusRing::current()->inputLook());
  }
}

}  // namespace
}  // namespace qirvane
