// The keyboard alone: Tab moves the focus through the controls in reading order, and
// Enter, keypad Enter and Space press the focused one. Each case opens a screen, types
// keys through the window as a user would, and reads where the focus ended and what
// was saved.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>
#include <vector>

#include "core/nav/app_router.h"
#include "features/ledger/entry_screen.h"
#include "features/parties/customer_detail_screen.h"
#include "ledger_screens_fixture.h"
#include "support/background_reads.h"

namespace qirvane {
namespace {

// One thing typed: Tab until the control of that name holds the focus, a text, or one
// key.
struct KeyReachStep {
  const char* tabTo = nullptr;
  const char* text = nullptr;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

KeyReachStep reachTabTo(const char* name) { return KeyReachStep{name, nullptr, Qt::Key_unknown, Qt::NoModifier}; }
KeyReachStep reachTyped(const char* text) { return KeyReachStep{nullptr, text, Qt::Key_unknown, Qt::NoModifier}; }
KeyReachStep reachPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return KeyReachStep{nullptr, nullptr, key, modifiers};
}

class KeyboardReachTest : public test::LedgerScreensFixture {
 protected:
  void turn() {
    for (int i = 0; i < 6; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::settleBackgroundReads();
  }
  QString focusName() const {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
  }
  // A dialog over the window takes the keys in its own window.
  static QWindow* keyTarget(QWindow* main) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowHandle() ? modal->windowHandle() : main;
  }
  // Types the steps into the window; false (with a failure) when a Tab target is never
  // reached.
  bool typeSteps(const std::vector<KeyReachStep>& steps) {
    QWindow* w = window->windowHandle();
    for (const KeyReachStep& step : steps) {
      if (step.tabTo) {
        const QString target = QString::fromLatin1(step.tabTo);
        int presses = 0;
        while (focusName() != target) {
          if (++presses > 60) {
            ADD_FAILURE() << "Tab never reaches " << step.tabTo << " (the focus is on " << focusName().toStdString() << ")";
            return false;
          }
          QTest::keyClick(keyTarget(w), Qt::Key_Tab);
          turn();
        }
      } else if (step.text) {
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
  std::shared_ptr<NavResultSlot> slot;
};

TEST_F(KeyboardReachTest, TabAndEnterReachAndPressTheControls) {
  struct Case {
    const char* what;
    // Opens the screen and answers its page.
    std::function<QWidget*()> open;
    std::vector<KeyReachStep> keys;
    const char* focusAtEnd;  // the control holding the focus after the keys; "" when the page is left
    std::function<void()> saved;
  };
  const std::vector<Case> cases = {
      {"entry screen: a payment split over two accounts, saved with Space",
       [this] {
         EntryScreen* s = openEntry(QStringLiteral("received"));
         auto* amount = s->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
         QTest::keyClicks(amount, QStringLiteral("500"));
         s->setSplit(PaymentSplit{{PaymentLeg{walletRow(QStringLiteral("bank")), 0},
                                   PaymentLeg{walletRow(QStringLiteral("mobile")), 0}}});
         turn();
         amount->setFocus();
         return stack->top();
       },
       {reachTabTo("paySplitAmt-0"), reachTyped("300"), reachTabTo("paySplitAmt-1"), reachTyped("200"), reachTabTo("entrySave"),
        reachPress(Qt::Key_Space)},
       "",
       [this] {
         EXPECT_TRUE(slot->isDone());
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
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stack->popToFirst();
    turn();
    QPointer<QWidget> page = c.open();
    turn();
    ASSERT_TRUE(page);
    if (!typeSteps(c.keys)) continue;
    if (*c.focusAtEnd) {
      EXPECT_EQ(focusName(), QString::fromLatin1(c.focusAtEnd));
    } else {
      QWidget* focus = QApplication::focusWidget();
      EXPECT_FALSE(page && page->isVisible() && focus && page->isAncestorOf(focus))
          << "the page is still open, the focus on " << focusName().toStdString();
    }
    c.saved();
  }
}

}  // namespace
}  // namespace qirvane
