// Balance correction and write-off: the figures they write, the messages that refuse,
// a typed "abc" that is no amount, a line deleted meanwhile, the loss expense, and the
// question before leaving.
#include <QLabel>
#include <QLineEdit>

#include "core/format/money_format.h"
#include "features/loans/loan_adjust_screens.h"
#include "features/common/money/wallet_controls.h"
#include "money_screens/loan_shop.h"

namespace qirvane {
namespace {

using test::LoanShop;
using test::loanDay;

// Looks for the screen among the descendants of the page that opens, and gives null when the route
// shows something else. The widget tree keeps ownership.
template <typename S>
S* adjustScreen(LoanShop& shop, const QString& location) {
  return shop.open(location)->findChild<S*>();
}

// Signed total of one person's live corrections, in paisa. COALESCE turns "no rows" into 0, which
// is how the tests see that nothing was written.
qint64 adjustSum(LoanShop& shop, const QString& p) {
  return shop.count("SELECT COALESCE(SUM(amount_paisa), 0) FROM loan_txns WHERE kind = 'adjust' AND deleted_at IS NULL "
                    "AND loan_person_id = ?",
                    p);
}

// The user types the balance he wants in rupees, and the screen writes the gap to the present one
// in paisa. From 50000, "800" to get writes 80000 - 50000 = 30000, and "200" to give writes -20000
// - 50000 = -70000.
TEST(LoanFixBalance, WritesTheDifferenceAndRefusesWhatIsNoAmount) {
  struct Case {
    const char* typed;
    bool get;
    std::optional<qint64> written;  // none: refused
    QString message;
  };
  const Case cases[] = {
      {"800", true, 30000, {}},
      {"200", false, -70000, {}},
      {"500", true, std::nullopt, "That is already the balance."},
      {"0", true, -50000, {}},  // a typed 0 sets the balance to zero
      {"abc", true, std::nullopt, "Write the amount"},
      {"", true, std::nullopt, "Write the amount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh shop for each case keeps the starting balance at 500 rupees and leaves no earlier
    // correction in the sum.
    LoanShop shop;
    const QString p = shop.person("P");
    shop.line(p, "given", 50000, loanDay(2024, 3, 1));
    auto* s = adjustScreen<LoanFixBalanceScreen>(shop, "/loan/" + p + "/fix");
    ASSERT_TRUE(s);
    s->amountField()->setText(c.typed);
    // The side supplies the sign, since the typed figure has none.
    s->setSide(c.get);
    s->save();
    shop.settle();
    if (c.written) {
      EXPECT_EQ(adjustSum(shop, p), *c.written);
    } else {
      EXPECT_EQ(adjustSum(shop, p), 0);
      EXPECT_EQ(s->message().value_or(QString()), c.message);
    }
  }
}

// An edit is measured against the balance without the correction itself: 80000 - 30000 = 50000.
// Typing 500 would therefore leave a correction of zero, and the screen advises deleting it
// instead.
TEST(LoanFixBalance, EditingACorrectionAndOneDeletedMeanwhile) {
  LoanShop shop;
  const QString p = shop.person("P");
  shop.line(p, "given", 50000, loanDay(2024, 3, 1));
  const QString fix = shop.line(p, "adjust", 30000, loanDay(2024, 3, 2));
  auto* s = adjustScreen<LoanFixBalanceScreen>(shop, "/loan/" + p + "/fix?txn=" + fix);
  ASSERT_TRUE(s->editing());
  EXPECT_EQ(s->amountField()->text(), "800");  // the balance it produced
  EXPECT_FALSE(s->dirty());
  s->amountField()->setText("500");
  s->save();
  EXPECT_EQ(s->message().value_or(QString()),
            "Delete this correction instead \u2014 without it the balance is already " + formatPaisa(50000, u"PKR") +
                " (Will get).");
  // The line goes while the screen still has it open. The next figure, 600, would be a valid
  // correction of 10000, so only the deletion can be the reason for the refusal.
  shop.run("UPDATE loan_txns SET deleted_at = 5 WHERE id = ?", fix);
  s->amountField()->setText("600");
  s->save();
  EXPECT_EQ(s->message().value_or(QString()), "This entry was deleted");
}

// Editing the opening line replaces its amount outright, with no difference taken, so turning the
// side alone makes 200000 into -200000. For a person without lines the balance starts at 0, and
// the correction is the whole wanted figure.
TEST(LoanFixBalance, TheOldBalanceAndAnEmptyPerson) {
  LoanShop shop;
  const QString p = shop.person("P");
  const QString opening = shop.line(p, "opening", 200000, loanDay(2024, 3, 1));
  auto* s = adjustScreen<LoanFixBalanceScreen>(shop, "/loan/" + p + "/fix?txn=" + opening);
  EXPECT_TRUE(s->getSide());
  s->setSide(false);
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM loan_txns WHERE kind = 'opening' AND deleted_at IS NULL"), -200000);
  const QString q = shop.person("Q");
  auto* n = adjustScreen<LoanFixBalanceScreen>(shop, "/loan/" + q + "/fix");
  n->amountField()->setText("1000");
  EXPECT_TRUE(n->dirty());
  n->setSide(false);
  n->save();
  shop.settle();
  EXPECT_EQ(adjustSum(shop, q), -100000);
}

// A write-off moves the balance towards zero, so its sign is opposite to the balance. Letting him
// off 400 of 1000 writes -40000 and leaves 60000; being let off a debt of 700 writes 70000 and
// leaves 0.
TEST(LoanWriteOff, LossGainAndLimits) {
  LoanShop shop;
  const QString p = shop.person("P");
  shop.line(p, "given", 100000, loanDay(2024, 3, 1));
  auto* s = adjustScreen<LoanWriteOffScreen>(shop, "/loan/" + p + "/dead");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->amountField()->text(), "1000");  // the whole open balance
  EXPECT_FALSE(s->dirty());                     // the prefilled amount alone does not ask
  // A loss: the falling trend before its help line, in the side's colour.
  const auto trendOf = [](QWidget* screen) {
    // An empty answer covers a missing, hidden or pictureless icon, so comparing the name also
    // proves that the icon is shown.
    auto* mark = screen->findChild<QLabel*>("loanAdjustHelpIcon");
    return mark && mark->isVisibleTo(screen) && !mark->pixmap().isNull() ? mark->property("loanIcon").toString() : QString();
  };
  EXPECT_EQ(trendOf(s), "trending_down");
  auto* markDead = s->findChild<WalletSaveButton*>("loanDeadSave");
  ASSERT_TRUE(markDead);
  EXPECT_EQ(markDead->iconName(), "round/check");  // "Mark dead" keeps the check mark of a save
  EXPECT_EQ(s->findChild<QLabel*>("loanAdjustHelp")->text(), "You let him off. It becomes an expense and lowers your profit.");
  // More than the open 1000 is refused. Neither this try nor the "abc" after it may leave a row,
  // as the later queries read one value without naming a person.
  s->amountField()->setText("1200");
  s->save(s->liveBalance());
  EXPECT_EQ(s->message().value_or(QString()), "Only " + formatPaisa(100000, u"PKR") + " is left on this loan.");
  s->amountField()->setText("abc");
  s->save(s->liveBalance());
  EXPECT_EQ(s->message().value_or(QString()), "Write the amount");
  s->amountField()->setText("400");
  EXPECT_TRUE(s->dirty());
  s->save(s->liveBalance());
  shop.settle();
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM loan_txns WHERE kind = 'dead'"), -40000);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM expenses WHERE deleted_at IS NULL"), 40000);
  EXPECT_EQ(shop.row(p).balancePaisa(), 60000);

  const QString q = shop.person("Q");
  shop.line(q, "taken", 70000, loanDay(2024, 3, 1));
  auto* g = adjustScreen<LoanWriteOffScreen>(shop, "/loan/" + q + "/dead");
  EXPECT_EQ(trendOf(g), "trending_up");
  EXPECT_EQ(g->findChild<QLabel*>("loanAdjustHelp")->text(), "He let you off. This is a gain, and it adds to your profit.");
  // Nothing is typed here, so the prefilled whole balance of 700 is what gets written off.
  g->save(g->liveBalance());
  shop.settle();
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM loan_txns WHERE kind = 'dead' AND loan_person_id = ?", q), 70000);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL"), 1);  // a gain makes no expense
  // The same person opened again now stands at -70000 + 70000 = 0, which locks the screen.
  auto* z = adjustScreen<LoanWriteOffScreen>(shop, "/loan/" + q + "/dead");
  EXPECT_EQ(z->findChild<QLabel*>("loanAdjustLock")->text(), "Nothing is open to write off.");
}

// The big figure says what it is: the balance wanted on a correction, a plain amount only
// on the opening line, and on a write-off the part that will never come back.
TEST(LoanAdjust, TheFigureIsCaptionedForWhatItMeans) {
  // One shop serves all the cases because none of them saves. The first person stands at 50000 +
  // 30000 = 80000, so his write-off has something open, while the second covers a correction from
  // zero.
  LoanShop shop;
  const QString p = shop.person("P");
  const QString opening = shop.line(p, "opening", 50000, loanDay(2024, 3, 1));
  const QString fix = shop.line(p, "adjust", 30000, loanDay(2024, 3, 2));
  const QString empty = shop.person("Q");
  struct Case {
    QString location;
    QString caption;
  };
  const Case cases[] = {
      {"/loan/" + p + "/fix", "Balance should be"},
      {"/loan/" + empty + "/fix", "Balance should be"},
      {"/loan/" + p + "/fix?txn=" + fix, "Balance should be"},
      {"/loan/" + p + "/fix?txn=" + opening, "Amount"},
      {"/loan/" + p + "/dead", "How much will never come back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    QWidget* top = shop.open(c.location);
    auto* field = top->findChild<WalletAmountField*>("loanAdjustAmount");
    ASSERT_TRUE(field);
    shop.settle();
    EXPECT_EQ(field->caption(), c.caption);
  }
}

// Checks only that each picture was saved, not how it looks. Neither screen is saved, so both show
// the same open balance of 2500 rupees.
TEST(LoanAdjust, Pictures) {
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const QString p = shop.person("Bilal Ahmed");
    shop.line(p, "given", 250000, loanDay(2024, 3, 1));
    shop.open("/loan/" + p + "/fix");
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_fix_" + tail).isEmpty());
    shop.open("/loan/" + p + "/dead");
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_dead_" + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
