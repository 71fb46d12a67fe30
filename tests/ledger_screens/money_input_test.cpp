// Every kind of money field takes only an amount: digits and one point, at most ten
// digits before it and two after. Letters, exponents, signs and over-long numbers are
// neither typed nor pasted; the text already there stays.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "core/text/decimal_cap_formatter.h"
#include "features/ledger/entry_screen.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/new_khata/planner_form.h"
#include "features/common/khata/settlement_sheets.h"
#include "features/common/money/payment_split_card.h"
#include "features/wallets/wallet_form_screen.h"
#include "features/wallets/wallet_move_screen.h"
#include "ledger_screens_fixture.h"

namespace qirvane {
namespace {

struct Case {
  const char* input;
  const char* typed;   // the text after typing the input key by key into an empty field
  bool pasteTaken;     // pasted over "7": taken whole, or "7" stays
};

// The faults met by a new user, and the edges of the rule.
const Case kCases[] = {
    {"1e15", "115", false},
    {"-500", "500", false},
    {"-3000", "3000", false},
    {"1000000000000000", "1000000000", false},
    {"abc", "", false},
    {"1,500", "1500", false},
    {"+20", "20", false},
    {"12.345", "12.34", false},
    {"1.2.3", "1.23", false},
    {" 50", "50", false},
    {"9999999999.99", "9999999999.99", true},
    {"250.75", "250.75", true},
    {".5", ".5", true},
    {"40.", "40.", true},
};

class MoneyInputTest : public test::LedgerScreensFixture {
 protected:
  // Types the input key by key into the emptied field, then pastes it over "7".
  void check(QLineEdit* field, const QString& kind) {
    ASSERT_TRUE(field) << kind.toStdString();
    field->setFocus();
    for (const Case& c : kCases) {
      const QString input = QString::fromLatin1(c.input);
      field->clear();
      QTest::keyClicks(field, input);
      EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << kind.toStdString() << " typed " << c.input;
      field->clear();
      QTest::keyClicks(field, QStringLiteral("7"));
      QGuiApplication::clipboard()->setText(input);
      field->selectAll();
      field->paste();
      EXPECT_EQ(field->text(), c.pasteTaken ? input : QStringLiteral("7")) << kind.toStdString() << " pasted " << c.input;
    }
    field->clear();
  }
  template <typename W>
  W* pushed(QWidget* page) {
    stack->pushPage(page, page->objectName().isEmpty() ? QStringLiteral("page") : page->objectName());
    test::settle();
    return qobject_cast<W*>(page);
  }
};

TEST_F(MoneyInputTest, EveryMoneyFieldKindTakesOnlyAnAmount) {
  EXPECT_TRUE(DecimalCapFormatter::accepts(u"", 10));
  EXPECT_FALSE(DecimalCapFormatter::accepts(u"12345678901", 10));
  EXPECT_FALSE(DecimalCapFormatter::accepts(u"1000", 3));

  // An entry's amount (a payment and a sale alike).
  EntryScreenArgs args;
  args.businessId = QStringLiteral("biz");
  args.khataId = QStringLiteral("k1");
  args.type = QStringLiteral("received");
  auto slot = pushEntryScreen(base, *container, args);
  test::settle();
  auto* entry = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(entry);
  check(entry->findChild<QLineEdit*>(QStringLiteral("entryAmount")), QStringLiteral("entry amount"));

  // A khata's total, advance and unit price.
  auto* form = pushed<NewKhataScreen>(new NewKhataScreen(*container, {QStringLiteral("p1"), {}, {}}));
  ASSERT_TRUE(form);
  check(form->findChild<QLineEdit*>(QStringLiteral("khTotal")), QStringLiteral("khata total"));
  check(form->findChild<QLineEdit*>(QStringLiteral("khAdvance")), QStringLiteral("khata advance"));
  form->addManualLine();
  test::settle();
  check(form->findChild<QLineEdit*>(QStringLiteral("khLineRate0")), QStringLiteral("unit price"));

  // The amount of one account of a split payment.
  PaymentSplitCardInputs in;
  in.businessId = QStringLiteral("biz");
  in.totalPaisa = 100000;
  in.value = PaymentSplit{{PaymentLeg{std::nullopt, 0}, PaymentLeg{walletRow(QStringLiteral("bank")), 0}}};
  in.wallets = {walletRow(QStringLiteral("bank"))};
  auto* card = new PaymentSplitCard(in, base);
  card->show();
  test::settle();
  check(card->findChild<QLineEdit*>(QStringLiteral("paySplitAmt-1")), QStringLiteral("split leg"));

  // The installment planner's amounts and one row of its schedule.
  PlannerForm::Inputs pin;
  pin.model.principalPaisa = 90000;
  auto* planner = new PlannerForm(*container, pin, base);
  planner->show();
  test::settle();
  check(planner->findChild<QLineEdit*>(QStringLiteral("plannerTotal")), QStringLiteral("planner total"));
  check(planner->findChild<QLineEdit*>(QStringLiteral("plannerAdvance")), QStringLiteral("planner advance"));
  QTest::keyClicks(planner->findChild<QLineEdit*>(QStringLiteral("plannerTotal")), QStringLiteral("900"));
  test::settle();
  check(planner->findChild<QLineEdit*>(QStringLiteral("plannerRowAmount0")), QStringLiteral("installment row"));

  // A khata's discount.
  auto* discount = new KhataDiscountSheet(*container, QStringLiteral("k1"), 50000, QStringLiteral("PKR"), nullptr, base);
  discount->show();
  test::settle();
  check(discount->findChild<QLineEdit*>(QStringLiteral("discAmount")), QStringLiteral("khata discount"));

  // Money into a wallet, and a wallet's opening balance.
  auto* move = pushed<WalletMoveScreen>(
      new WalletMoveScreen(*container, QStringLiteral("bank"), QStringLiteral("in"), std::nullopt, std::nullopt));
  ASSERT_TRUE(move);
  check(move->findChild<QLineEdit*>(QStringLiteral("walletAmount")), QStringLiteral("wallet amount"));
  auto* wform = pushed<WalletFormScreen>(new WalletFormScreen(*container, std::nullopt, false));
  ASSERT_TRUE(wform);
  check(wform->findChild<QLineEdit*>(QStringLiteral("walletOpeningEdit")), QStringLiteral("wallet opening"));
}

}  // namespace
}  // namespace qirvane
