// The balances card's figures that explain themselves: tapping "Sale", "Recovered"
// or the "= Net remaining" row opens the explanation in the shown language, and
// "OK" closes it.
#include <gtest/gtest.h>

#include <QVariantAnimation>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <vector>

#include "controls/controls_test_util.h"
#include "core/format/money_format.h"
#include "core/util/clock.h"
#include "features/khatas/balances_card.h"
#include "support/live_animations.h"
#include "support/memory_language.h"
#include "support/painted_texts.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// One khata given 1,000 rupees, paid 300 and discounted 200: remaining 500, one
// working line and "Net remaining" 700; a received window and a sale window are set.
BalancesCardInput explainedCard() {
  KhataBoardSummary sum;
  sum.khataCount = 1;
  // Amounts are in paisa, 100 to the rupee, and have to agree with one another: 100,000 sold less
  // 30,000 paid is the net 70,000, and taking off the 20,000 forgiven leaves the 50,000 owed. That
  // gap between net and owed is what brings up the "Net remaining" row the tests tap.
  sum.soldPaisa = 100'000;
  sum.paidPaisa = 30'000;
  sum.forgivenPaisa = 20'000;
  sum.owedPaisa = 50'000;
  sum.balancePaisa = 50'000;
  sum.recoveredPaisa = 30'000;
  // The on-time part of the recovery, which the recovery bar tests overwrite case by case. The due
  // amount is left unset here, so a test that wants a filled bar sets wasDuePaisa itself.
  sum.recoveredNormalPaisa = 30'000;
  sum.salePaisa = 100'000;
  BalancesCardInput in;
  in.summary = sum;
  in.recoveredLabel = QStringLiteral("Recovered · This month");
  in.saleLabel = QStringLiteral("Sale · This month");
  return in;
}

// Hidden dialogs are passed over because a closed one can remain a child of the card until its
// deferred deletion runs. Returns null when none is visible, which lets callers poll it while a
// dialog is opening.
MoneyRuleDialog* openDialog(QWidget* card) {
  MoneyRuleDialog* found = nullptr;
  for (auto* d : card->findChildren<MoneyRuleDialog*>())
    if (d->isVisible()) found = d;
  return found;
}

// A missing label reads as an empty text, so a comparison with a real text fails with a message
// instead of crashing on null. It cannot tell a missing label from an empty one; a test that cares
// looks the label up itself.
QString labelText(QWidget* dialog, const char* name) {
  auto* l = dialog->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QString();
}

TEST(BalancesCardInfo, EachExplainedFigureOpensItsOwnTextsInTheShownLanguage) {
  struct Case {
    AppLanguage lang;
    CardInfo tap;
    QString title;
    QString counted;     // the whole text, or its start where the text runs long
    QString notCounted;
    // Compared as a prefix, and an empty prefix fits any text, so a case that leaves this empty
    // does not check the note.
    QString note;
  };
  const QList<Case> cases = {
      {AppLanguage::en, CardInfo::sale, QStringLiteral("Sale"),
       QStringLiteral("Counted: every given amount dated inside the chosen dates - the opening sale AND anything added "
                      "to the khata later."),
       QStringLiteral("Not counted: given amounts dated outside these dates, and the installment profit line (that is "
                      "profit, not goods sold)."),
       QStringLiteral("The opening amount always carries the khata's own date. A khata created today but dated last "
                      "month counts in last month. On All time this equals Total sales.")},
      {AppLanguage::en, CardInfo::recovered, QStringLiteral("Recovered"),
       QStringLiteral("Counted: every payment received in the chosen dates - from all the khatas shown."),
       QStringLiteral("Not counted: money received on a khata's own opening day - the advance or on-the-spot payment "
                      "while creating it."),
       QStringLiteral("A khata fully paid on day one adds nothing.")},
      {AppLanguage::en, CardInfo::netRemaining, QStringLiteral("How this adds up"),
       QStringLiteral("Net remaining always matches the two big numbers: Total sales minus Total received = Net remaining."),
       QStringLiteral("Remaining is different because it counts ONLY the khatas where a customer still owes you. Money a "
                      "customer paid in advance, and money you forgave, sit outside it."),
       QStringLiteral("These lines show only when the two are different. No lines means both are the same number.")},
      {AppLanguage::ur, CardInfo::recovered, QStringLiteral("Wusool hua"),
       QStringLiteral("Gina gaya: chuni hui tareekhon mein mili har payment - dikhaye gaye tamam khaton se."),
       QStringLiteral("Nahi gina gaya: khatay ke apne pehle din mili raqam"), QString()},
      {AppLanguage::ur, CardInfo::netRemaining, QStringLiteral("Yeh hisaab kaise milta hai"),
       QStringLiteral("Net baqaya hamesha do bare numbers se milta hai"),
       QStringLiteral("Baqaya is liye alag hai ke yeh SIRF un khaton ko ginta hai"),
       QStringLiteral("Yeh lines sirf tab dikhti hain jab dono alag hon.")},
      {AppLanguage::hi, CardInfo::sale, QStringLiteral("Sale"),
       QStringLiteral("Count hua: chuni hui dates ke andar ka har diya gaya amount"), QStringLiteral("Count nahi hua:"),
       QString()},
      {AppLanguage::hi, CardInfo::netRemaining, QStringLiteral("Yeh total kaise banta hai"),
       QStringLiteral("Net remaining hamesha do bade numbers se match karta hai"),
       QStringLiteral("Remaining isliye alag hai kyunki yeh SIRF un khaton ko ginta hai"),
       QStringLiteral("Yeh lines sirf tab dikhti hain jab dono alag hon. Koi line nahi matlab dono same number hain.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(appLanguageName(c.lang)).arg(int(c.tap)).toStdString());
    // Declared before the window, so it is destroyed after it and the language stays in force for
    // the whole life of the card and its dialog.
    test::MemoryLanguage language(c.lang);
    QWidget window;
    window.resize(420, 800);
    auto* card = new BalancesCard(&window);
    card->setInput(explainedCard());
    // The height is asked for after setInput, because the input decides which rows the card has to
    // make room for.
    card->setGeometry(0, 0, 420, card->heightForWidth(420));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once instead of queueing, so the tap area read next belongs to a card
    // already drawn with this input.
    card->repaint();
    const QRectF tap = card->infoRect(c.tap);
    ASSERT_FALSE(tap.isEmpty());
    if (c.tap == CardInfo::netRemaining) {
      EXPECT_GE(tap.height(), 48) << "the sum's row is a full-size tap target";
    }
    QTest::mouseClick(card, Qt::LeftButton, {}, tap.center().toPoint());
    MoneyRuleDialog* dialog = nullptr;
    // The condition stores what it finds, so the wait is also the lookup. The assertion after it
    // ends the test before a null dialog could be used.
    EXPECT_TRUE(test::waitFor([&] { return (dialog = openDialog(card)) != nullptr; }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(labelText(dialog, "ruleTitle"), c.title);
    EXPECT_TRUE(labelText(dialog, "ruleCounted").startsWith(c.counted)) << labelText(dialog, "ruleCounted").toStdString();
    EXPECT_TRUE(labelText(dialog, "ruleNotCounted").startsWith(c.notCounted))
        << labelText(dialog, "ruleNotCounted").toStdString();
    EXPECT_TRUE(labelText(dialog, "ruleNote").startsWith(c.note)) << labelText(dialog, "ruleNote").toStdString();
    // With a window 420 wide the dialog may take at most 420 - 56 = 364.
    EXPECT_LE(dialog->width(), window.width() - 56) << "28 points from the window's sides";
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ruleOk"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    // A QPointer turns null when its object is destroyed, so the wait below proves that the dialog
    // was deleted, not merely hidden, and no dangling pointer is read.
    QPointer<MoneyRuleDialog> gone(dialog);
    ok->click();
    EXPECT_TRUE(test::waitFor([&] { return gone.isNull(); })) << "OK closes the dialog";
  }
}

TEST(BalancesCardInfo, FiguresNotShownCannotBeTapped) {
  // No windows and a sale agreeing with what is owed: no working lines, no info taps.
  BalancesCardInput in;
  // 100,000 sold less 40,000 paid is 60,000, exactly what is owed, and nothing was forgiven: net
  // and remaining are the same number and there is nothing to work out.
  KhataBoardSummary sum;
  sum.soldPaisa = 100'000;
  sum.paidPaisa = 40'000;
  sum.owedPaisa = 60'000;
  sum.balancePaisa = 60'000;
  in.summary = sum;
  QWidget window;
  auto* card = new BalancesCard(&window);
  card->setInput(in);
  card->setGeometry(0, 0, 420, card->heightForWidth(420));
  window.resize(420, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  card->repaint();
  for (const CardInfo which : {CardInfo::sale, CardInfo::recovered, CardInfo::netRemaining})
    EXPECT_TRUE(card->infoRect(which).isEmpty()) << int(which);
  // Once the numbers stop agreeing the sum's row appears, and with it its tap.
  in.summary->forgivenPaisa = 5'000;
  // The net is still 100,000 - 40,000 = 60,000, but 55,000 is owed now; the 5,000 forgiven is the
  // difference the row has to explain.
  in.summary->owedPaisa = 55'000;
  card->setInput(in);
  card->repaint();
  EXPECT_FALSE(card->infoRect(CardInfo::netRemaining).isEmpty());
}

// Every window's figure follows the receivables right: a user who may not see the
// totals reads "—" for what was recovered too, not the amount.
TEST(BalancesCardInfo, TheWindowsFiguresFollowTheReceivablesRight) {
  // Both answers are run because the missing amount proves something only if the same search finds
  // it for a user who may see it.
  for (const bool canSee : {true, false}) {
    SCOPED_TRACE(canSee ? "may see" : "may not see");
    test::MemoryLanguage language(AppLanguage::en);
    BalancesCardInput in = explainedCard();
    in.canSeeReceivables = canSee;
    BalancesCard card;
    card.setInput(in);
    card.resize(420, card.heightForWidth(420));
    // Takes the place of a screen and collects the texts drawn on it, so the card can be read
    // without being shown. It is made after the resize, to have the card's final size.
    test::PaintedTexts device(card.size());
    card.render(&device);
    const QStringList texts = device.texts();
    // The label has to be there in both runs: the right hides the figure, not its row.
    ASSERT_TRUE(texts.contains(QStringLiteral("Recovered · This month"))) << texts.join(u'|').toStdString();
    // 300 is the 30,000 paisa recovered, which is also what was paid. The card's other amounts,
    // 1,000, 200, 500 and 700, do not contain these digits, so a match means that a received
    // amount was printed.
    const bool amountShown = std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(u"300"); });
    EXPECT_EQ(amountShown, canSee) << texts.join(u'|').toStdString();
  }
}

// The recovery bar under "Recovered": the on-time share of what the dates were due for,
// what is left or came in beyond it, or only "Nothing was due in these dates".
// The bar's fill grows from empty to its share when first drawn, and from where it stands
// when the share changes; the shine runs only while a filled bar is shown.
TEST(BalancesCardInfo, TheRecoveryBarFillsTowardsItsShare) {
  test::MemoryLanguage language(AppLanguage::en);
  test::LiveAnimations live;
  // One card goes through all the steps, since the start of a fill depends on where the step
  // before left it.
  BalancesCard card;
  auto* fill = card.findChild<QVariantAnimation*>(QStringLiteral("recoveryFill"));
  auto* shine = card.findChild<QVariantAnimation*>(QStringLiteral("recoveryShine"));
  ASSERT_TRUE(fill && shine);
  EXPECT_EQ(fill->duration(), 900);
  EXPECT_EQ(fill->easingCurve().type(), QEasingCurve::OutCubic);
  EXPECT_EQ(shine->duration(), 2600);
  // A loop count of -1 runs until stopped, so the card itself has to stop the shine when the bar
  // empties.
  EXPECT_EQ(shine->loopCount(), -1);
  struct Step {
    const char* name;
    qint64 onTime, wasDue;
    bool received;     // a "Recovered" window is set
    double from, to;   // the fill when the step starts and once it has run
    bool shining;
  };
  // The order matters, as a step's "from" is normally the "to" before it. The share is on-time
  // over due: 30,000 of 40,000 is 0.75, and 50,000 of 40,000 would be 1.25 but the fill stops at
  // 1.0. With nothing due, or no received window, the bar drops to 0.0 at once instead of
  // shrinking from 0.25 or 0.5, and the next fill starts from empty.
  const Step steps[] = {
      {"first shown", 30'000, 40'000, true, 0.0, 0.75, true},
      {"more came in", 50'000, 40'000, true, 0.75, 1.0, true},
      {"a smaller share", 10'000, 40'000, true, 1.0, 0.25, true},
      {"nothing was due", 10'000, 0, true, 0.0, 0.0, false},
      {"due again", 20'000, 40'000, true, 0.0, 0.5, true},
      {"no received window", 20'000, 40'000, false, 0.0, 0.0, false},
      {"the window again", 20'000, 40'000, true, 0.0, 0.5, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    BalancesCardInput in = explainedCard();
    in.summary->recoveredNormalPaisa = st.onTime;
    in.wasDuePaisa = st.wasDue;
    // The due amount stays set in this step, which shows that the missing window alone is enough
    // to empty the bar.
    if (!st.received) in.recoveredLabel.reset();
    card.setInput(in);
    // Read before any event is processed, so the animation has not moved yet and the value is
    // still the one it starts from.
    EXPECT_DOUBLE_EQ(card.recoveryFillShown(), st.from);
    // Jumps to the end instead of waiting out the 900 ms. A step that empties the bar has no
    // running fill to move.
    if (fill->state() == QAbstractAnimation::Running) fill->setCurrentTime(fill->duration());
    EXPECT_DOUBLE_EQ(card.recoveryFillShown(), st.to);
    EXPECT_EQ(shine->state() == QAbstractAnimation::Running, st.shining);
  }
}

TEST(BalancesCardInfo, TheRecoveryBarSaysWhatWasDueAndWhatIsLeft) {
  test::MemoryLanguage language(AppLanguage::en);
  // Expected amounts go through the app's own formatter, so the cases hold whatever its grouping
  // and currency sign are.
  const auto rs = [](qint64 paisa) { return formatPaisa(paisa, QStringLiteral("PKR")); };
  struct Case {
    const char* name;
    qint64 onTime, wasDue;
    bool hidden;
    QStringList shown;
    QStringList notShown;
  };
  const QString bullets = QStringLiteral("\u2022  \u2022  \u2022");
  // Unlike the fill, the percentage is not capped: 50,000 of 40,000 reads 125%, with the 10,000
  // beyond it as extra. Meeting the due amount exactly counts as extra of zero, not as zero left.
  // For the rounding, 1 of 200 is 0.5% and reads 1%, while 1 of 300 is 0.33% and reads 0%.
  const QList<Case> cases = {
      {"nothing was due", 30'000, 0, false, {"Nothing was due in these dates", "Leave out old late money"},
       {"Recovery", "Was due"}},
      {"three quarters", 30'000, 40'000, false, {"Recovery", "75%", "Was due " + rs(40'000), rs(10'000) + " left"},
       {"Nothing was due in these dates"}},
      {"more than was due", 50'000, 40'000, false, {"125%", "+" + rs(10'000) + " extra"}, {" left"}},
      {"exactly what was due", 40'000, 40'000, false, {"100%", "+" + rs(0) + " extra"}, {" left"}},
      {"a half rounds up", 1, 200, false, {"1%"}, {}},
      {"a third rounds down", 1, 300, false, {"0%"}, {}},
      {"hidden", 30'000, 40'000, true, {"\u2022\u2022%", "Was due " + bullets, bullets + " left"}, {"75%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalancesCardInput in = explainedCard();
    in.summary->recoveredNormalPaisa = c.onTime;
    in.wasDuePaisa = c.wasDue;
    in.hidden = c.hidden;
    BalancesCard card;
    card.setInput(in);
    card.resize(420, card.heightForWidth(420));
    test::PaintedTexts device(card.size());
    card.render(&device);
    // The separator keeps the end of one drawn text and the start of the next from forming a match
    // together, so an expected text has to be drawn in one piece.
    const QString all = device.texts().join(u'|');
    for (const QString& t : c.shown) EXPECT_TRUE(all.contains(t)) << t.toStdString() << " in " << all.toStdString();
    for (const QString& t : c.notShown) EXPECT_FALSE(all.contains(t)) << t.toStdString() << " in " << all.toStdString();
  }
  // The header explains the rule; "Done" closes it. Without a due amount there is no header.
  QWidget window;
  window.resize(420, 900);
  auto* card = new BalancesCard(&window);
  BalancesCardInput in = explainedCard();
  in.wasDuePaisa = 40'000;
  card->setInput(in);
  card->setGeometry(0, 0, 420, card->heightForWidth(420));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Takes the fill to its end, 30,000 of 40,000 or three quarters, so that the picture does not
  // catch it halfway.
  if (auto* fill = card->findChild<QVariantAnimation*>(QStringLiteral("recoveryFill"))) fill->setCurrentTime(fill->duration());
  card->repaint();
  test::savePng(card, QStringLiteral("balances_card_recovery_bar"));
  const QRectF tap = card->infoRect(CardInfo::recovery);
  ASSERT_FALSE(tap.isEmpty());
  QTest::mouseClick(card, Qt::LeftButton, {}, tap.center().toPoint());
  MoneyRuleDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog(card)) != nullptr; }));
  EXPECT_EQ(labelText(dialog, "ruleTitle"), QStringLiteral("Recovery"));
  EXPECT_TRUE(labelText(dialog, "ruleNote").startsWith(QStringLiteral("Recovery % = On-time recovered \u00F7 Was due.")));
  // This explanation is a note without a "Counted" part. The label is looked up directly, because
  // labelText would give an empty text whether it was missing or blank.
  EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("ruleCounted")));
  auto* done = dialog->findChild<QPushButton*>(QStringLiteral("ruleOk"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text(), QStringLiteral("Done"));
  done->click();
  // Deletes the closed dialog now, without running an event loop, so the lookups further down
  // start with no dialog left over.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A tap on the tick flips it; a long press explains it and flips nothing.
  {
    // Time moves only when advanced in this block, so the long press needs no real waiting.
    ScopedVirtualTime time;
    std::vector<bool> flips;
    card->onExcludeLate = [&](bool on) { flips.push_back(on); };
    const QPoint tick = card->excludeLateRect().center().toPoint();
    ASSERT_FALSE(card->excludeLateRect().isEmpty());
    QTest::mouseClick(card, Qt::LeftButton, {}, tick);
    // The callback receives the new state: the tick was off, so one tap reports true. The list is
    // not cleared, and finding the same single entry after the long press shows that its release
    // was not taken for a tap.
    EXPECT_EQ(flips, std::vector<bool>{true});
    EXPECT_FALSE(openDialog(card));
    QTest::mousePress(card, Qt::LeftButton, {}, tick);
    // The half second has to pass between press and release; that is what makes this a long press
    // rather than a tap.
    time.advance(500);
    QTest::mouseRelease(card, Qt::LeftButton, {}, tick);
    EXPECT_EQ(flips, std::vector<bool>{true}) << "the long press flips nothing";
    MoneyRuleDialog* why = openDialog(card);
    ASSERT_TRUE(why);
    EXPECT_EQ(labelText(why, "ruleTitle"), QStringLiteral("Leave out old late money"));
    EXPECT_TRUE(labelText(why, "ruleNote").startsWith(QStringLiteral("Off: everything already past its due date counts in")));
    auto* ok = why->findChild<QPushButton*>(QStringLiteral("ruleOk"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Done"));
    ok->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The calling list's tick explains itself the same way on a long press.
  {
    ScopedVirtualTime time;
    std::vector<bool> flips;
    // A copy, so that the last check of the test goes back to the input without the calling list.
    BalancesCardInput calls = in;
    calls.callsOn = true;
    card->setInput(calls);
    // Turning the calls on changes what the card has to show, so its height is worked out again
    // before the tick's place is read.
    card->setGeometry(0, 0, 420, card->heightForWidth(420));
    card->repaint();
    card->onHideLate = [&](bool on) { flips.push_back(on); };
    const QPoint tick = card->hideLateRect().center().toPoint();
    ASSERT_FALSE(card->hideLateRect().isEmpty());
    QTest::mousePress(card, Qt::LeftButton, {}, tick);
    time.advance(500);
    QTest::mouseRelease(card, Qt::LeftButton, {}, tick);
    EXPECT_TRUE(flips.empty()) << "the long press flips nothing";
    MoneyRuleDialog* why = openDialog(card);
    ASSERT_TRUE(why);
    EXPECT_EQ(labelText(why, "ruleTitle"), QStringLiteral("Hide late khatas"));
    EXPECT_TRUE(labelText(why, "ruleNote").startsWith(QStringLiteral("Show only what is due on the chosen day")));
    why->findChild<QPushButton*>(QStringLiteral("ruleOk"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The plain tap comes after the long press here, which also shows that the long press leaves
    // nothing behind that would swallow the next tap.
    QTest::mouseClick(card, Qt::LeftButton, {}, tick);
    EXPECT_EQ(flips, std::vector<bool>{true});
  }
  // Without a due amount the header goes, and the tap area that opened the explanation above goes
  // with it.
  in.wasDuePaisa = 0;
  card->setInput(in);
  card->repaint();
  EXPECT_TRUE(card->infoRect(CardInfo::recovery).isEmpty());
}

// Two themes, three languages and two widths make 12 rounds, and each saves the card and two
// dialogs, 36 pictures in all. They are for looking at: the test itself checks only that the
// windows and dialogs open.
TEST(BalancesCardInfo, Pictures) {
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {1100, 390}) {
        QWidget window;
        window.resize(width, 860);
        auto* card = new BalancesCard(&window);
        card->setInput(explainedCard());
        // The wide window gives a card of 440, the narrow one a card of 390.
        card->setGeometry(0, 0, std::min(width, 440), card->heightForWidth(440));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        card->repaint();
        // Theme, language and width all go into the name, or a later round would overwrite the
        // pictures of an earlier one.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(dark ? u"dark" : u"light").arg(appLanguageName(lang)).arg(width);
        test::savePng(card, QStringLiteral("balances_card_info_") + suffix);
        for (const CardInfo which : {CardInfo::sale, CardInfo::netRemaining}) {
          QTest::mouseClick(card, Qt::LeftButton, {}, card->infoRect(which).center().toPoint());
          MoneyRuleDialog* dialog = nullptr;
          ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog(card)) != nullptr; }));
          test::savePng(dialog, QStringLiteral("money_rule_%1_").arg(which == CardInfo::sale ? u"sale" : u"net") + suffix);
          // Closed before the next figure is tapped, otherwise openDialog could return the sale
          // dialog again and save it as the net one.
          dialog->close();
        }
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
