// The investor money form: the kind words, typed amounts and their signs, the
// direction switch and chips, the account a new line starts on, what a save stores
// (legs, the remembered account, no legs for lines that move no money), refusals, the
// entry from the investor page and from the wallet entry page, and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>

#include "core/format/money_format.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/repos/investor_repo.h"
#include "core/util/async.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_form_base.h"
#include "features/common/money/money_screen_kit.h"
#include "features/tools/investor_detail_screen.h"
#include "features/common/money/investor_doors.h"
#include "features/tools/investor_kind_words.h"
#include "features/tools/investor_money_screen.h"
#include "features/wallets/wallet_tx_detail_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Investor;
using db::InvestorTxn;
using IK = InvestorTxnKind;

// Checks the plain rules of investor lines first, then drives the actual form on a NavStack with a
// database behind it. In the second part form() spawns openInvestorMoney() and keeps its answer in
// saved_; a test types, calls save(), waits until saved_ holds a value and only then reads the
// tables. The kind decides the colours, the visible chips and whether there are legs, while amount
// and split sit on the shared money form and outlive a change of kind. The fixture's investor
// starts with 100000 paisa, and the later sums build on that figure.
TEST(InvestorMoneyRules, WordsSignsAndColours) {
  const Strings& en = Strings::english();
  EXPECT_EQ(investorKindLabel(en, "opening"), "Starting money");
  EXPECT_EQ(investorKindLabel(en, "profit_to_invest"), "Profit kept as investment");
  // A kind string outside the known ones still gets a readable label, and an empty second line
  // instead of an explanation that might not fit.
  EXPECT_EQ(investorKindLabel(en, "odd"), "His khata");
  EXPECT_EQ(investorKindSub(en, "odd"), "");
  EXPECT_EQ(investorKindSub(en, "profit_add"), "You owe him this profit. No money moves anywhere.");
  EXPECT_EQ(investorCategoryLabel(en, IK::investIn), "Investment");
  EXPECT_EQ(investorCategoryLabel(en, IK::profitPay), "Profit");
  EXPECT_EQ(investorCategoryLabel(en, IK::investOut), "Investment back");
  EXPECT_EQ(investorCategoryLabel(en, IK::adjust), "Correction");
  // Order counts in these lists: switching the direction takes the first kind of the new side, so
  // going to money out lands on profitPay and not on investOut.
  EXPECT_EQ(investorMoneyCategories(true), (QList<IK>{IK::investIn}));
  EXPECT_EQ(investorMoneyCategories(false), (QList<IK>{IK::profitPay, IK::investOut}));

  // Text is typed in rupees and the result is in paisa. For the opening line "-1,250.5" loses its
  // comma and, since the stored 500 is positive, its minus too: 1250.5 x 100 = 125050. Empty text
  // and a lone minus give no amount at all, which differs from "0", a readable amount of 0.
  const struct {
    IK kind;
    std::optional<qint64> stored;  // the edited line's amount
    const char* typed;
    std::optional<qint64> amount;
  } amounts[] = {
      {IK::profitAdd, std::nullopt, "-250", -25000},
      {IK::adjust, std::nullopt, "-250", -25000},
      {IK::investIn, std::nullopt, "-250", 25000},  // a minus means nothing here
      {IK::investIn, -100, "-250", -25000},         // unless the edited line was negative
      {IK::opening, 500, "-1,250.5", 125050},
      {IK::profitPay, std::nullopt, "", std::nullopt},
      {IK::profitAdd, std::nullopt, "-", std::nullopt},
      {IK::adjust, std::nullopt, "0", 0},
  };
  for (const auto& c : amounts) {
    SCOPED_TRACE(std::string(c.typed) + " " + investorTxnKindText(c.kind).toStdString());
    EXPECT_EQ(investorTypedAmount(c.typed, investorNegativeAllowed(c.kind, c.stored)), c.amount);
  }

  // Colour and money flag go together in this table: a kind that moves money fills with moneyIn or
  // moneyOut, the others with primary. profitToInvest is the one to watch, because it raises
  // capital and still counts as moving no money.
  const struct {
    IK kind;
    InvestorFill fill;
    bool money;
  } fills[] = {{IK::investIn, InvestorFill::moneyIn, true},        {IK::investOut, InvestorFill::moneyOut, true},
               {IK::profitPay, InvestorFill::moneyOut, true},      {IK::profitToInvest, InvestorFill::primary, false},
               {IK::opening, InvestorFill::primary, false},        {IK::adjust, InvestorFill::primary, false},
               {IK::profitAdd, InvestorFill::primary, false}};
  for (const auto& c : fills) {
    SCOPED_TRACE(investorTxnKindText(c.kind).toStdString());
    EXPECT_EQ(investorFillOf(c.kind), c.fill);
    EXPECT_EQ(investorKindMovesMoney(c.kind), c.money);
  }
  // The list colour goes by the line's whole effect: kept profit moves nothing.
  EXPECT_EQ(investorKindColor("profit_to_invest", 500), sky().muted);
  // The sign alone does not pick the colour. profit_pay with a positive 500 is shown as negative
  // because the money leaves, while for adjust it is the minus of -500 that does it.
  EXPECT_EQ(investorKindColor("profit_pay", 500), money().negative);
  EXPECT_EQ(investorKindColor("adjust", -500), money().negative);
  EXPECT_EQ(investorKindColor("invest_in", 500), money().positive);
}

// Holds a NavStack tied to the test's container, a bare base page for the form to open over, and
// one investor. saved_ has three states that tests tell apart: empty while the form is open or
// refused, true after a save, false after a discard.
class InvestorMoney : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    registerInvestorMoneyScreen(*container);
    stack_ = std::make_unique<NavStack>();
    setProviderContainer(stack_.get(), container.get());
    base_ = new QWidget;
    stack_->pushPage(base_, QStringLiteral("base"));
    stack_->resize(390, 844);
    stack_->show();
    InvestorDetails d;
    d.name = QStringLiteral("Bilal Ahmed");
    d.amountPaisa = 100000;
    // 100000 paisa is Rs 1,000. Changing it breaks the tests that add to his capital or try to
    // take back more than he has.
    id_ = inv().createInvestor("u1", "biz", d);
  }
  void TearDown() override {
    // The stack and its pages must go before the base fixture takes down what they were using.
    // Left to the member's own destructor, they would still be alive during
    // WalletFixture::TearDown().
    stack_.reset();
    WalletFixture::TearDown();
  }
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  // Asks the repository on each call, so a test sees his capital as it is after a save and not the
  // copy the form was opened with.
  Investor bilal() { return *inv().getInvestor(id_); }
  // A wrong id records a failure and hands back the first line, so the test runs on and reports
  // the rest. There is a first line to return because the capital he was created with is itself
  // stored as a line.
  InvestorTxn line(const QString& id) {
    for (const auto& t : inv().txnsOf(id_))
      if (t.id() == id) return t;
    ADD_FAILURE() << "no line " << id.toStdString();
    return inv().txnsOf(id_).first();
  }
  // Opens the form over the base page; `saved_` gets its answer when it closes.
  InvestorMoneyScreen* form(IK kind, std::optional<InvestorTxn> existing = std::nullopt) {
    // Each form gets its own slot. An earlier form that finishes late then writes into the old one
    // and cannot answer for the new form; the shared pointer keeps the slot alive as long as the
    // task needs it.
    saved_ = std::make_shared<std::optional<bool>>();
    // Everything goes in as a parameter and nothing is captured. A coroutine copies its parameters
    // into its frame, but captures live in the lambda object, which is gone at the end of this
    // statement while the task still waits for the form to close.
    spawn([](QPointer<QWidget> base, Investor who, IK kind, std::optional<InvestorTxn> existing,
             std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
      auto run = openInvestorMoney(base, who, kind, existing);
      *out = co_await run;
    }(base_, bilal(), kind, existing, saved_), base_, "t");
    settle();
    // Only the page on top is searched, so with several forms open this finds the newest. The
    // result is null when no form came up, which callers check where it matters.
    auto* s = stack_->top()->findChild<InvestorMoneyScreen*>();
    if (s) s->renderNow();
    return s;
  }
  // Takes pairs of wallet id and paisa; the wallets must exist already. The sum is not checked
  // here, which lets a test hand the form parts that do not add up.
  PaymentSplit split(QList<std::pair<QString, qint64>> legs) {
    PaymentSplit out;
    for (const auto& l : legs) out.legs.append(PaymentLeg{*container->read(walletRepoProvider).getWallet(l.first), l.second});
    return out;
  }
  static QString amountError(InvestorMoneyScreen* s) { return s->form().amountError().value_or(QString()); }
  static QString splitError(InvestorMoneyScreen* s) { return s->form().splitError().value_or(QString()); }

  QString id_;
  std::unique_ptr<NavStack> stack_;
  QWidget* base_ = nullptr;
  std::shared_ptr<std::optional<bool>> saved_ = std::make_shared<std::optional<bool>>();
};

TEST_F(InvestorMoney, ANewMoneyLineStartsOnTheRememberedLiveAccountElseCash) {
  bank("bankA", "Meezan");
  bank("old", "Old");
  db->connection().run(QStringLiteral("UPDATE wallets SET is_archived = 1 WHERE id = 'old'"));
  const struct {
    const char* what;
    std::optional<QString> remembered;
    std::optional<QString> expected;  // none: the cash chip
  } cases[] = {{"nothing remembered", std::nullopt, std::nullopt},
               {"a live wallet", QString("bankA"), QString("bankA")},
               {"an archived wallet", QString("old"), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting is written when a case has one but never cleared, so the case with nothing
    // remembered has to stay first in the table.
    if (c.remembered) db->setSetting("investor.lastWalletId", *c.remembered);
    auto* s = form(IK::investIn);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->form().split().legs.size(), 1);
    const auto& account = s->form().split().legs[0].account;
    // A cash leg carries no account, so a null account is turned into nullopt here to be compared
    // with the expected id.
    EXPECT_EQ(account ? std::optional<QString>(account->id()) : std::nullopt, c.expected);
    stack_->pop();
    settle();
  }
  // A kind that moves no money starts with no legs at all, not even the cash one.
  EXPECT_TRUE(form(IK::profitAdd)->form().split().legs.isEmpty());
}

// The form's title for money he brings and the amount's caption, in each language.
TEST_F(InvestorMoney, TheTitleAndAmountCaptionReadInEachLanguage) {
  // Urdu and Hindi share the title "Mila", so only the caption, "Raqam" against "Rakam", shows
  // that each language reads its own words.
  const struct {
    AppLanguage lang;
    const char* title;
    const char* caption;
  } cases[] = {{AppLanguage::en, "Received", "Amount"}, {AppLanguage::ur, "Mila", "Raqam"}, {AppLanguage::hi, "Mila", "Rakam"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    Language scope(*container, c.lang);
    auto* s = form(IK::investIn);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<WalletAppBar*>()->title(), c.title);
    EXPECT_EQ(s->form().amountField()->caption(), c.caption);
    stack_->pop();
    settle();
  }
}

// Takes one form through its chips and its switch, then a second form through a kind that has
// neither side. The kind is the one state that changes; direction, colours and visible chips are
// read back from it.
TEST_F(InvestorMoney, DirectionChipsColoursAndTheAccountCard) {
  bank("bankA", "Meezan");
  db->setSetting("investor.lastWalletId", "bankA");
  auto* s = form(IK::profitPay);
  EXPECT_FALSE(s->isIn());
  EXPECT_EQ(s->fillColour(), money().negative);
  EXPECT_FALSE(s->form().cardHolder()->isVisibleTo(s));  // no amount yet
  s->form().setAmountText("5");
  s->renderNow();
  EXPECT_TRUE(s->form().cardHolder()->isVisibleTo(s));
  s->findChild<QPushButton*>("invChip_invest_out")->click();
  EXPECT_EQ(s->kind(), IK::investOut);
  // If choosing the current side again reset the kind, a second tap on the same half would turn
  // investOut back into profitPay without a word.
  s->setDirection(false);  // the side already chosen: nothing changes
  EXPECT_EQ(s->kind(), IK::investOut);
  s->setDirection(true);
  s->renderNow();
  EXPECT_EQ(s->kind(), IK::investIn);
  EXPECT_EQ(s->fillColour(), money().positive);
  EXPECT_EQ(s->form().amountText(), "5");
  EXPECT_EQ(s->form().split().legs[0].account->id(), "bankA");  // the accounts stay
  EXPECT_FALSE(s->findChild<QPushButton*>("invChip_profit_pay")->isVisibleTo(s));
  s->setDirection(false);
  EXPECT_EQ(s->kind(), IK::profitPay);  // the first chip of the side, not the one chosen before

  // Kept profit raises capital but moves no money: the investor card, primary colours.
  auto* kept = form(IK::profitToInvest);
  kept->form().setAmountText("50");
  kept->renderNow();
  EXPECT_TRUE(kept->findChild<QWidget*>("invMoneyWho")->isVisibleTo(kept));
  EXPECT_EQ(kept->findChild<QLabel*>("invMoneyNoAccount")->text().contains("This does not touch Cash & Bank"), true);
  EXPECT_FALSE(kept->findChild<QWidget*>("invMoneyDirection")->isVisibleTo(kept));
  EXPECT_FALSE(kept->form().cardHolder()->isVisibleTo(kept));
  EXPECT_EQ(kept->fillColour(), sky().brand);
  kept->setDirection(true);  // no switch for such a kind
  EXPECT_EQ(kept->kind(), IK::profitToInvest);
}

// "Received" sits on the left of the 60 px pill over a 52 px thumb; a click on either
// half, read back from what the save stored, records money going the way its label says.
TEST_F(InvestorMoney, TheDirectionSwitchHasReceivedOnTheLeftAndEachHalfSavesItsWay) {
  bank("A", "Bank A");
  // The last two cases press the half that is already chosen. investOut must stay investOut there;
  // coming from the other side, the same half would give profitPay.
  const struct {
    IK start;
    bool leftHalf;
    IK kind;
    const char* direction;
  } cases[] = {{IK::profitPay, true, IK::investIn, "in"},
               {IK::investIn, false, IK::profitPay, "out"},
               {IK::investOut, false, IK::investOut, "out"},
               {IK::investIn, true, IK::investIn, "in"}};
  // Grows by 10000 each turn, so the four lines hold 10000, 20000, 30000 and 40000 paisa. The
  // queries below find a line by its amount alone, and none of these equals the opening 100000.
  qint64 paisa = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(investorTxnKindText(c.start).toStdString() + (c.leftHalf ? " left" : " right"));
    auto* s = form(c.start);
    auto* sw = s->findChild<MoneyDirectionSwitch*>("invMoneyDirection");
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->height(), 60);
    EXPECT_EQ(sw->thumbRect().height(), 52);
    // A quarter and three quarters of the width are the middles of the two halves, well away from
    // the border between them.
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(c.leftHalf ? sw->width() / 4 : sw->width() * 3 / 4, sw->height() / 2));
    s->renderNow();
    EXPECT_EQ(s->kind(), c.kind);
    // The thumb rests under the chosen half.
    EXPECT_EQ(sw->thumbRect().center().x() < sw->width() / 2.0, c.leftHalf);
    paisa += 10000;
    s->form().setAmountText(rupeesFromPaisa(paisa));
    // One leg carries the whole amount, because save() refuses parts that do not add up to what
    // was typed.
    s->form().setSplit(split({{"A", paisa}}));
    s->save();
    ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
    EXPECT_EQ(text(QStringLiteral("SELECT kind FROM investor_txns WHERE amount_paisa = %1").arg(paisa)), investorTxnKindText(c.kind));
    EXPECT_EQ(text(QStringLiteral("SELECT w.direction FROM wallet_transactions w JOIN investor_txns t ON w.source_id = t.id "
                                  "WHERE w.source = 'investor' AND t.amount_paisa = %1")
                       .arg(paisa)),
              c.direction);
  }
}

// One form per case runs through each refusal and then saves. That works only because a refused
// save leaves the form open and usable, with nothing written that the counts at the end would pick
// up.
TEST_F(InvestorMoney, SavingAMoneyLineStoresLegsAndRemembersTheLargest) {
  bank("A", "Bank A");
  bank("B", "Bank B");
  // The wallet with the largest leg is remembered: B with 70000 against 30000. When the legs are
  // equal the first one wins, which is why the 50000 pair appears in both orders, giving B and
  // then A.
  const struct {
    QList<std::pair<QString, qint64>> legs;
    const char* remembered;
  } cases[] = {{{{"A", 30000}, {"B", 70000}}, "B"}, {{{"B", 50000}, {"A", 50000}}, "B"}, {{{"A", 50000}, {"B", 50000}}, "A"}};
  int written = 0;
  for (const auto& c : cases) {
    auto* s = form(IK::investIn);
    // Empty, unreadable and zero all end in the same message. Zero has to be refused on its own
    // account, since it does read as a number.
    for (const char* typed : {"", "abc", "0"}) {
      s->form().setAmountText(typed);
      s->save();
      EXPECT_EQ(amountError(s), "Write the amount") << typed;
    }
    s->form().setAmountText("1,000");
    // 30000 + 20000 is 50000 paisa, half of the 100000 typed.
    s->form().setSplit(split({{"A", 30000}, {"B", 20000}}));
    s->save();
    EXPECT_EQ(splitError(s), "The parts must add up to " + formatPaisa(100000, u"PKR"));
    // No parts at all is told apart from parts with a wrong sum, and has its own message.
    s->form().setSplit(PaymentSplit{});
    s->save();
    EXPECT_EQ(splitError(s), "Choose where it was paid from");
    s->form().setSplit(split(c.legs));
    // The spaces around the note are there to be trimmed: the query after the loop looks for
    // exactly 'more stock'.
    s->setNote("  more stock ");
    // A QPointer turns null when its object is destroyed, so it shows that a successful save also
    // closes the form.
    QPointer<InvestorMoneyScreen> alive(s);
    s->save();
    ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
    EXPECT_TRUE(**saved_);
    EXPECT_FALSE(alive);
    ++written;
    EXPECT_EQ(db->getSetting("investor.lastWalletId"), QString(c.remembered));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'invest_in' AND amount_paisa = 100000 AND "
                  "note = 'more stock' AND deleted_at IS NULL"),
            written);
  // Each save writes one wallet row per leg: three saves of two legs make six rows. His capital
  // ends at 100000 + 3 x 100000 = 400000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'investor' AND direction = 'in' AND "
                  "deleted_at IS NULL"),
            written * 2);
  EXPECT_EQ(bilal().amountPaisa(), 100000 + written * 100000);
}

TEST_F(InvestorMoney, LinesThatMoveNoMoneyKeepTheirSignAndWriteNoLegs) {
  // profitToInvest is the odd one here: "-10" is stored as 1000, because a minus has no meaning
  // for that kind, while profitAdd and adjust keep theirs.
  const struct {
    IK kind;
    const char* typed;
    qint64 stored;
  } cases[] = {{IK::profitAdd, "-250", -25000}, {IK::adjust, "-250", -25000}, {IK::profitToInvest, "-10", 1000},
               {IK::profitAdd, "300", 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(investorTxnKindText(c.kind).toStdString());
    auto* s = form(c.kind);
    EXPECT_EQ(s->negativeAllowed(), c.kind == IK::profitAdd || c.kind == IK::adjust);
    s->form().setAmountText(c.typed);
    s->save();
    ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM investor_txns WHERE kind = '%1' AND amount_paisa = %2")
                        .arg(investorTxnKindText(c.kind))
                        .arg(c.stored)),
              1);
  }
  // Counted with no filter, so it also shows that creating him with opening capital wrote no
  // wallet row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
}

TEST_F(InvestorMoney, TakingBackMoreThanHeHasIsRefusedAndNothingIsWritten) {
  bank("A", "Bank A");
  // Gives the new form an account to pay from, so the refusal below comes from his capital and not
  // from an empty split.
  db->setSetting("investor.lastWalletId", "A");
  auto* s = form(IK::investOut);
  // Rs 1,500 is 150000 paisa against the 100000 he has. The limit itself is allowed: Rs 1,000
  // further down takes him to exactly 0.
  s->form().setAmountText("1,500");
  s->save();
  EXPECT_EQ(amountError(s), "He has only " + formatPaisa(100000, u"PKR") + " in the shop.");
  EXPECT_FALSE(s->saving());
  // Still empty, so the form has not closed, and the same form then takes the corrected amount.
  EXPECT_FALSE(saved_->has_value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'invest_out'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'investor'"), 0);
  EXPECT_EQ(bilal().amountPaisa(), 100000);
  s->form().setAmountText("1,000");  // all of it is fine
  s->save();
  ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
  EXPECT_EQ(bilal().amountPaisa(), 0);
}

TEST_F(InvestorMoney, EditsSwitchKindMoveLegsAndRefuseUnknownKinds) {
  bank("A", "Bank A");
  const QString in = inv().addTxn("u1", 20000, "biz", bilal(), IK::investIn, QDateTime(QDate(2025, 5, 3), QTime(9, 0)),
                                  {WalletLeg{"A", 20000}});
  auto* s = form(IK::profitAdd, line(in));  // the stored kind wins
  EXPECT_TRUE(s->editing());
  EXPECT_EQ(s->kind(), IK::investIn);
  EXPECT_EQ(s->form().amountText(), "200");
  EXPECT_FALSE(s->dirty());  // an edit never asks
  ASSERT_EQ(s->form().split().legs.size(), 1);
  EXPECT_EQ(s->form().split().legs[0].account->id(), "A");
  // Changing side lands on profitPay first, and setKind() then moves to the other kind of that
  // side, as a tap on its chip would.
  s->setDirection(false);
  EXPECT_EQ(s->kind(), IK::profitPay);
  s->setKind(IK::investOut);
  s->save();
  ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
  EXPECT_EQ(line(in).kind(), "invest_out");
  // The line keeps its id through the edit, so its wallet rows are found by source_id. Exactly one
  // live row out and none in must remain; an old row left live would count the money in both
  // directions.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = '%1' AND direction = 'out' "
                                 "AND deleted_at IS NULL")
                      .arg(in)),
            1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = '%1' AND direction = 'in' "
                                 "AND deleted_at IS NULL")
                      .arg(in)),
            0);

  // A kind this program does not know opens as a correction and is never rewritten.
  const QString odd = inv().addTxn("u1", 700, "biz", bilal(), IK::adjust, QDateTime(QDate(2025, 5, 4), QTime(9, 0)));
  // addTxn() takes the enum, so a kind outside it has to be put into the row by SQL.
  db->connection().run(QStringLiteral("UPDATE investor_txns SET kind = 'bonus' WHERE id = '%1'").arg(odd));
  auto* o = form(IK::investIn, line(odd));
  EXPECT_EQ(o->kind(), IK::adjust);
  EXPECT_TRUE(o->negativeAllowed());
  EXPECT_TRUE(o->findChild<QWidget*>("invMoneyWho")->isVisibleTo(o));
  o->form().setAmountText("9");
  o->save();
  // A refused save never fills saved_, so there is nothing to wait for; settle() gives a wrongly
  // started write its chance to show before the row is read.
  settle();
  EXPECT_FALSE(saved_->has_value());
  EXPECT_FALSE(o->saving());
  EXPECT_EQ(line(odd).kind(), "bonus");
  EXPECT_EQ(line(odd).amountPaisa(), 700);
}

TEST_F(InvestorMoney, TheDiscardQuestionGuardsOnlyANewLineWithText) {
  auto* s = form(IK::investIn);
  EXPECT_FALSE(s->dirty());
  s->setNote("only a note");
  EXPECT_TRUE(s->dirty());
  // The page on the stack is the guard itself, with the form inside it. That is why form()
  // searches below the top page instead of casting it.
  auto* guard = qobject_cast<DiscardGuard*>(stack_->top());
  ASSERT_TRUE(guard);

  // The question is the investor form's own: in Roman Urdu "Radd karein?", where the other
  // money forms ask "Chhor dein?".
  Language ur(*container, AppLanguage::ur);
  auto* u = form(IK::investIn);
  ASSERT_TRUE(u);
  u->setNote("sirf note");
  auto* urGuard = qobject_cast<DiscardGuard*>(stack_->top());
  ASSERT_TRUE(urGuard);
  // Asking canPop() does two things: it says no for now and it brings up the question, which the
  // next step waits for.
  EXPECT_FALSE(urGuard->canPop());
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Radd karein?");
  EXPECT_EQ(dialogText("confirmMessage"), "Yahan jo likha hai wo zaya ho jayega.");
  QString yes;
  // The button is looked for among all widgets of the application, and only a visible one counts,
  // so a dialog already closed cannot supply the text.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->objectName() == "confirmYes" && b->isVisible()) yes = b->text();
  EXPECT_EQ(yes, "Radd karein");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return saved_->has_value(); }));
  // Discarding answers the opener with false, which is not the same as the empty slot of a form
  // still open.
  EXPECT_FALSE(**saved_);
}

TEST_F(InvestorMoney, TheInvestorPageAndTheWalletEntryPageOpenTheForm) {
  EXPECT_TRUE(bool(container->read(investorDoorsProvider).money));
  auto* page = new InvestorDetailScreen(*container, id_, stack_.get());
  stack_->pushPage(page, QStringLiteral("InvestorDetailScreen"));
  ASSERT_TRUE(test::waitFor([&] { return page->loaded(); }));
  page->renderNow();
  const struct {
    const char* button;
    IK kind;
  } doors[] = {{"invBtnReceived", IK::investIn}, {"invBtnGave", IK::profitPay}, {"invBtnAddProfit", IK::profitAdd},
               {"invBtnKeepProfit", IK::profitToInvest}};
  for (const auto& d : doors) {
    SCOPED_TRACE(d.button);
    auto* b = page->findChild<QPushButton*>(d.button);
    ASSERT_TRUE(b);
    b->click();
    settle();
    auto* f = stack_->top()->findChild<InvestorMoneyScreen*>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind(), d.kind);
    EXPECT_FALSE(f->editing());
    stack_->pop();
    settle();
  }

  bank("A", "Bank A");
  const QString paid = inv().addTxn("u1", 30000, "biz", bilal(), IK::profitPay, QDateTime(QDate(2025, 5, 3), QTime(9, 0)),
                                    {WalletLeg{"A", 30000}});
  // The wallet page is opened by the id of the wallet row and not of the investor line, so that id
  // is looked up first.
  const QString leg =
      text(QStringLiteral("SELECT id FROM wallet_transactions WHERE source = 'investor' AND source_id = '%1'").arg(paid));
  auto* tx = new WalletTxDetailScreen(*container, "A", leg, stack_.get());
  stack_->pushPage(tx, QStringLiteral("WalletTxDetailScreen"));
  settle();
  tx->renderNow();
  auto* edit = tx->findChild<QPushButton*>("walletTxEdit");
  ASSERT_TRUE(edit && edit->isVisibleTo(tx));
  edit->click();
  settle();
  auto* f = stack_->top()->findChild<InvestorMoneyScreen*>();
  ASSERT_TRUE(f);
  // From the wallet row the page finds its way back to the investor line and opens it for editing:
  // the kind is the stored one and 30000 paisa reads "300".
  EXPECT_TRUE(f->editing());
  EXPECT_EQ(f->kind(), IK::profitPay);
  EXPECT_EQ(f->form().amountText(), "300");
}

TEST_F(InvestorMoney, Looks) {
  bank("A", "Meezan Bank");
  db->setSetting("investor.lastWalletId", "A");
  eachLook([&](const QString& suffix, QSize size) {
    stack_->resize(size.width() > 1000 ? QSize(1280, 800) : size);
    // One kind that moves money and one that does not, so that both the account card and the
    // investor card get a picture.
    for (const IK kind : {IK::profitPay, IK::profitToInvest}) {
      auto* s = form(kind);
      ASSERT_TRUE(s);
      s->form().setAmountText("12,500");
      s->setNote("Eid season");
      s->renderNow();
      settle();
      const QString name = kind == IK::profitPay ? "tools_investor_money_gave" : "tools_investor_money_kept";
      EXPECT_GT(QFileInfo(test::savePng(stack_.get(), name + suffix)).size(), 0);
      stack_->pop();
      settle();
    }
  });
}

}  // namespace
}  // namespace qirvane
