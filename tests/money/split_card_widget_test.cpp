// The payment split card and the chip row as drawn: pictures in both themes, two widths
// and three languages, and the card's behaviour through its controls.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "controls/controls_test_util.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/payment_split_card.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Builds the wallet in memory, with no database behind it. The arguments are positional, so the
// run of std::nullopt must follow the order of the db::Wallet constructor. One fixed instant
// serves for both times, so no result hangs on the clock.
db::Wallet bankWallet(const QString& id, const QString& name, std::optional<QString> provider = {},
                      std::optional<QString> last4 = {}, const QString& kind = "bank") {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", kind, name, provider,
                    last4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0, std::nullopt, 0,
                    false, 0, false);
}

// Plays the form around the card: a change the card reports is stored in `in` and handed straight
// back through setInputs. The callbacks capture `this`, so a Harness must stay where it was built
// and not be moved.
struct Harness {
  PaymentSplitCardInputs in;
  std::unique_ptr<QWidget> page;
  PaymentSplitCard* card = nullptr;
  // An empty list makes the picker answer with no wallet, as if nothing had been chosen.
  QList<db::Wallet> picks;  // answers of the picker, in order

  explicit Harness(int width) {
    in.businessId = "biz";
    in.title = currentStrings()[Txt::split];
    in.totalPaisa = 50000;
    // Starts as a single leg with no account and amount 0; the total is held apart in totalPaisa.
    in.value = PaymentSplit{{PaymentLeg{std::nullopt, 0}}};
    in.wallets = {bankWallet(cashWalletIdFor("biz"), "Cash", {}, {}, "cash"),
                  bankWallet("hbl", "Shop account", QString(" HBL "), QString("1234")),
                  bankWallet("jazz", "JazzCash", QString("JazzCash"))};
    in.cashChipId = cashWalletIdFor("biz");
    // The value must be stored before setInputs runs, or the card would be handed its old split
    // again. This happens inside the card's own callback, so the card is re-rendered while it is
    // still handling the key or click.
    in.onChanged = [this](const PaymentSplit& s) {
      in.value = s;
      card->setInputs(in);
    };
    // Answers before it returns, so `picks` has to be filled before the click that opens the
    // picker. Each opening uses up one answer.
    in.picker = [this](QWidget*, const QString&, const QList<db::Wallet>&, const std::optional<QString>&, bool,
                       std::function<void(std::optional<db::Wallet>)> done) {
      if (picks.isEmpty()) done(std::nullopt);
      else done(picks.takeFirst());
    };
    page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, sky().canvas);
    page->setPalette(pal);
    auto* lay = new QVBoxLayout(page.get());
    lay->setContentsMargins(16, 16, 16, 16);
    // Made without a parent; addWidget gives it to the page, which then owns it, so the raw
    // pointer is good for as long as the page lives.
    card = new PaymentSplitCard(in);
    lay->addWidget(card);
    lay->addStretch();
    page->resize(width, 320);
    page->show();
    test::settle();
  }
  // Hands over what a test has changed in `in` directly; changes made through the controls get
  // there by onChanged.
  void set() {
    card->setInputs(in);
    test::settle();
  }
  // Looks the child up anew at each call and gives null when there is none, which is how the tests
  // tell which parts are present.
  template <typename W>
  W* find(const QString& name) {
    return card->findChild<W*>(name);
  }
};

TEST(SplitCardWidget, OpenSplitTypeAndRaiseTotal) {
  Harness h(420);
  qint64 raised = 0;
  // Takes on the new total without calling setInputs itself; the card gets it with the next
  // hand-over of `in`.
  h.in.onRaiseTotal = [&](qint64 t) {
    raised = t;
    h.in.totalPaisa = t;
  };
  h.in.value = PaymentSplit{{PaymentLeg{h.in.wallets[1], 0}}};
  h.set();
  auto* door = h.card->findChild<PayChip*>("paySplitOpen");
  ASSERT_TRUE(door);
  h.picks = {h.in.wallets[2]};
  test::click(door);
  test::settle();
  ASSERT_EQ(h.in.value.legs.size(), 2);
  EXPECT_EQ(h.in.value.sumPaisa(), 0);
  ASSERT_TRUE(h.find<QLabel>("paySplitLeft"));
  // Opening the split gives both legs 0, so the whole 50000 paisa is still left: Rs 500.
  EXPECT_EQ(h.find<QLabel>("paySplitLeft")->text(), "Left: Rs 500");
  auto* first = h.find<QLineEdit>("paySplitAmt-0");
  ASSERT_TRUE(first);
  first->setFocus();
  // The field takes rupees and the leg holds paisa, so 300 becomes 30000.
  QTest::keyClicks(first, "300");
  test::settle();
  EXPECT_EQ(h.in.value.legs[0].amountPaisa, 30000);
  EXPECT_EQ(h.find<QLineEdit>("paySplitAmt-0"), first);  // the row keeps its own field
  auto* second = h.find<QLineEdit>("paySplitAmt-1");
  QTest::keyClicks(second, "400");
  test::settle();
  // 300 and 400 make Rs 700, above the total of 500, and the sum is passed on as 70000 paisa. On
  // the way there 304 and 340 still fit within the total.
  EXPECT_EQ(raised, 70000);
  // A QPointer turns null when its widget is destroyed, so it can be tested after the row is gone,
  // where the raw pointer would dangle.
  const QPointer<QLineEdit> firstField(first);
  test::click(h.find<QPushButton>("paySplitX-1"));
  test::settle();
  EXPECT_EQ(h.in.value.legs.size(), 1);
  // The remaining leg drops its typed 30000 and goes back to 0, the amount a sole account carries.
  EXPECT_EQ(h.in.value.legs[0].amountPaisa, 0);
  EXPECT_TRUE(h.card->findChild<PaymentAccountChips*>());
  EXPECT_FALSE(firstField);  // back to one account: the amount fields are gone, not orphaned
}

// Each keystroke re-renders the card through the form; the field being typed in keeps
// its focus and its text, so the keys go on into it: typing 600 gives 600.
TEST(SplitCardWidget, TypingKeepsFocusAndTextWhileTheCardRerenders) {
  Harness h(420);
  h.in.value = PaymentSplit{{PaymentLeg{std::nullopt, 0}, PaymentLeg{h.in.wallets[1], 0}}};
  h.set();
  h.page->activateWindow();
  auto* first = h.find<QLineEdit>("paySplitAmt-0");
  ASSERT_TRUE(first);
  first->setFocus();
  for (const QChar c : QStringLiteral("600")) {
    // The key goes to whatever holds the focus now, not to `first`. If a re-render swapped the
    // field or moved the focus, the later digits would land elsewhere and the checks below would
    // fail.
    QWidget* focused = h.page->focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, c.toLatin1());
    test::settle();
  }
  EXPECT_EQ(h.page->focusWidget(), first);
  EXPECT_EQ(first->text(), "600");
  EXPECT_EQ(h.in.value.legs[0].amountPaisa, 60000);
  ASSERT_TRUE(h.find<QLabel>("paySplitOver"));
  // 600 typed against a total of 500 leaves 100 over. No onRaiseTotal is set here, so the total
  // stays as it is.
  EXPECT_EQ(h.find<QLabel>("paySplitOver")->text(), "Rs 100 too much");
}

// Each split row's amount field starts with the shop's currency symbol and a space;
// the figure typed stays clear of it.
TEST(SplitCardWidget, AmountFieldsStartWithTheCurrencySymbol) {
  const std::pair<const char*, QString> cases[] = {{"PKR", "Rs "}, {"INR", QStringLiteral("\u20B9 ")}, {"AED", "AED "}};
  for (const auto& [currency, prefix] : cases) {
    Harness h(420);
    h.in.currency = currency;
    h.in.value = PaymentSplit{{PaymentLeg{std::nullopt, 25000}, PaymentLeg{h.in.wallets[1], 25000}}};
    h.set();
    for (const char* name : {"paySplitAmt-0", "paySplitAmt-1"}) {
      auto* field = h.find<QLineEdit>(name);
      ASSERT_TRUE(field) << name;
      auto* label = field->findChild<QLabel*>("paySplitAmtPrefix");
      ASSERT_TRUE(label) << name;
      EXPECT_EQ(label->text(), prefix) << currency;
      // isVisible needs every ancestor shown as well, which holds because the Harness shows its
      // page.
      EXPECT_TRUE(label->isVisible()) << currency;
      // The left text margin must be at least as wide as the prefix in the label's own font, so
      // that the digits begin to its right; extra padding is allowed.
      EXPECT_GE(field->textMargins().left(), label->fontMetrics().horizontalAdvance(prefix)) << currency;
    }
  }
}

TEST(SplitCardWidget, TooMuchWithoutRaisingAndOneAccount) {
  Harness h(420);
  h.in.value = PaymentSplit{{PaymentLeg{std::nullopt, 25000}, PaymentLeg{h.in.wallets[1], 45000}}};
  h.set();
  ASSERT_TRUE(h.find<QLabel>("paySplitOver"));
  // 25000 and 45000 make 70000 against 50000, so 20000 paisa is over: Rs 200.
  EXPECT_EQ(h.find<QLabel>("paySplitOver")->text(), "Rs 200 too much");
  h.in.value = PaymentSplit{{PaymentLeg{std::nullopt, 25000}, PaymentLeg{h.in.wallets[1], 25000}}};
  h.set();
  test::click(h.find<QPushButton>("paySplitOne"));
  test::settle();
  ASSERT_EQ(h.in.value.legs.size(), 1);
  // The first leg had no account, and the leg that is kept has none either.
  EXPECT_FALSE(h.in.value.legs[0].account);
  // With nothing to pay the chips go away, even though the split is down to one leg, the state
  // that otherwise shows them.
  h.in.totalPaisa = 0;
  h.set();
  EXPECT_FALSE(h.card->findChild<PaymentAccountChips*>());
}

// Two pictures for each of 3 languages, 2 themes and 2 widths, 24 in all. The test checks that
// each file has content, not how it looks.
TEST(SplitCardWidget, Pictures) {
  const std::pair<AppLanguage, const char*> languages[] = {
      {AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}};
  for (const auto& [lang, code] : languages) {
    // Language and theme must be in place before a Harness is built, since its constructor already
    // reads the strings and the canvas colour.
    test::MemoryLanguage language(lang);
    for (bool dark : {false, true}) {
      test::ThemeScope theme(dark);
      for (int width : {420, 300}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(QLatin1String(code), dark ? "dark" : "light").arg(width);
        Harness one(width);
        one.in.value = PaymentSplit{{PaymentLeg{one.in.wallets[1], 0}}};
        one.set();
        EXPECT_GT(QFileInfo(test::savePng(one.page.get(), "pay_split_one" + suffix)).size(), 0);
        Harness split(width);
        // 20000 and 15000 leave 15000 of the 50000 open, the same Rs 150 that the error text
        // names.
        split.in.value = PaymentSplit{{PaymentLeg{std::nullopt, 20000}, PaymentLeg{split.in.wallets[1], 15000}}};
        split.in.errorText = fill(stringsFor(lang)[Txt::leftR], {{"{r}", "Rs 150"}});
        split.set();
        EXPECT_GT(QFileInfo(test::savePng(split.page.get(), "pay_split_rows" + suffix)).size(), 0);
      }
    }
  }
}

TEST(PayChipsRow, CashAndAccount) {
  PaymentAccountChipsInputs in;
  in.businessId = "biz";
  in.wallets = {bankWallet("hbl", "Shop account", QString(" HBL "), QString("1234"))};
  // A copy, so that `in` keeps no chosen wallet for the rows built from it later.
  PaymentAccountChipsInputs chosen = in;
  chosen.value.wallet = in.wallets[0];
  PaymentAccountChips plain(in);
  plain.resize(360, 48);
  test::settle();
  EXPECT_EQ(plain.cashChip()->look().label, "Cash");
  EXPECT_EQ(plain.accountChip()->look().label, "Bank account");
  // With no account chosen the two chips share the width equally; a chosen account, checked below,
  // makes its chip the wider one.
  EXPECT_EQ(plain.cashChip()->width(), plain.accountChip()->width());
  PaymentAccountChips bank(chosen);
  bank.resize(360, 48);
  test::settle();
  // The chip shows the provider with its outer spaces trimmed, not the wallet's name "Shop
  // account".
  EXPECT_EQ(bank.accountChip()->look().label, "HBL");
  EXPECT_EQ(bank.accountChip()->look().sub, QString::fromUtf8("\u2022\u2022 1234"));
  EXPECT_LT(bank.cashChip()->width(), bank.accountChip()->width());
  bool cleared = false;
  PaymentAccountChipsInputs clearing = in;
  clearing.onClear = [&] { cleared = true; };
  PaymentAccountChips withClear(clearing);
  withClear.resize(360, 48);
  withClear.show();
  test::settle();
  test::click(withClear.cashChip());
  EXPECT_TRUE(cleared);
}

// A chip is announced as a button; a change of selection blends its fill in over a
// short moment instead of jumping.
TEST(PayChipsRow, AChipIsAButtonAndItsSelectionBlendsIn) {
  PayChip chip(PayChipLook{.icon = PayChipIcons::cash(), .label = "Cash"}, [] {});
  chip.resize(160, 48);
  chip.show();
  test::settle();
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&chip);
  ASSERT_TRUE(access);
  EXPECT_EQ(access->role(), QAccessible::Button);
  EXPECT_EQ(access->text(QAccessible::Name), "Cash");
  chip.setLook(PayChipLook{.icon = PayChipIcons::cash(), .label = "Cash", .semanticLabel = QString("Pay in cash")});
  // The semantic label takes the place of the visible one, and the interface fetched earlier
  // already gives the new name.
  EXPECT_EQ(access->text(QAccessible::Name), "Pay in cash");
  // The point has to lie on bare fill, clear of icon, text and border, because its exact colour is
  // compared.
  const QPoint inside(20, 6);
  auto fill = [&] { return chip.grab().toImage().pixelColor(inside); };
  EXPECT_EQ(fill(), sky().card);
  // The blend can be seen only with instant mode off. The setting is static, not the chip's own,
  // so it is switched back on below.
  AnimationSpeed::setInstant(false);
  chip.setLook(PayChipLook{.selected = true, .icon = PayChipIcons::cash(), .label = "Cash"});
  // Grabbed right after the change, before the event loop has run; the next line then polls for up
  // to two seconds until the fill is complete.
  EXPECT_NE(fill(), sky().brand) << "not filled at once";
  QTRY_COMPARE_WITH_TIMEOUT(fill(), sky().brand, 2000);
  AnimationSpeed::setInstant(true);
  chip.setLook(PayChipLook{.icon = PayChipIcons::cash(), .label = "Cash"});
  // In instant mode the colour is back at once, with no waiting.
  EXPECT_EQ(fill(), sky().card);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST(PayChipsRow, DrawerOrHandSheet) {
  QWidget window;
  window.resize(900, 620);
  auto* lay = new QVBoxLayout(&window);
  PaymentAccountChipsInputs in;
  in.businessId = "biz";
  in.hasDrawer = true;
  in.wallets = {bankWallet(cashWalletIdFor("biz"), "Cash", {}, {}, "cash")};
  // Stays empty until onChanged fires, which keeps "not called" apart from a choice that has no
  // wallet.
  std::optional<PaymentAccountChoice> chosen;
  in.onChanged = [&](const PaymentAccountChoice& c) { chosen = c; };
  auto* row = new PaymentAccountChips(in);
  lay->addWidget(row);
  lay->addStretch();
  window.show();
  test::settle();
  EXPECT_EQ(row->cashChip()->look().label, "Drawer");
  // With a drawer the cash chip opens a sheet of two rows instead of settling the choice itself;
  // the second row stands for the cash wallet.
  test::click(row->cashChip());
  test::settle();
  const auto rows = window.findChildren<ActionSheetRow*>();
  ASSERT_EQ(rows.size(), 2);
  test::click(rows[1], rows[1]->mainRect().center().toPoint());
  test::settle();
  ASSERT_TRUE(chosen);
  ASSERT_TRUE(chosen->wallet);
  EXPECT_EQ(chosen->wallet->id(), cashWalletIdFor("biz"));
  // The choice is fed back as a form would do it, and the chip then reads "In hand" and shows as
  // selected.
  in.value = *chosen;
  row->setInputs(in);
  EXPECT_EQ(row->cashChip()->look().label, "In hand");
  EXPECT_TRUE(row->cashChip()->look().selected);
}

}  // namespace
}  // namespace qirvane
