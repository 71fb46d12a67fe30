// The loan money form and the money-form base under it: the remembered account, the
// amount and split checks, what a save stores, the refusal that names a line deleted
// meanwhile, an edit, the direction switch and the discard question.
#include <QLabel>
#include <QLineEdit>

#include "core/format/money_format.h"
#include "core/text/auto_text.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/money_form_base.h"
#include "features/loans/loan_money_screen.h"
#include "features/common/people/party_support.h"
#include "features/common/money/wallet_controls.h"
#include "money_screens/loan_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LoanShop;
using test::loanDay;

// Opens the money form through its route, as the app's navigation would, and reads its two errors
// as plain text. The inherited constructors let a test pass its own rights and window size.
struct MoneyShop : LoanShop {
  using LoanShop::LoanShop;
  LoanMoneyScreen* form(const QString& location) {
    QWidget* top = open(location);
    auto* s = top->findChild<LoanMoneyScreen*>();
    // findChild looks among descendants and never at the widget itself, so the cast covers a route
    // whose top widget is the screen. If neither fits, the result is null.
    if (!s) s = qobject_cast<LoanMoneyScreen*>(top);
    return s;
  }
  // No error reads as empty text, so comparing it with an expected message fails cleanly instead
  // of reading an empty optional.
  static QString amountError(LoanMoneyScreen* s) { return s->form().amountError().value_or(QString()); }
  static QString splitError(LoanMoneyScreen* s) { return s->form().splitError().value_or(QString()); }
};

TEST(LoanMoneyBase, TypedAmountsAndTheRememberedWallet) {
  // Text without a number gives no amount, which is different from a typed zero: that one parses
  // to 0 and is refused later by the form.
  for (const char* blank : {"", "  ", "abc", ".", "-"}) EXPECT_FALSE(moneyTypedPaisa(blank)) << blank;
  EXPECT_EQ(moneyTypedPaisa("0"), 0);
  // The comma is dropped and the rupees become paisa: 1250.50 times 100 is 125050.
  EXPECT_EQ(moneyTypedPaisa("1,250.50"), 125050);
  EXPECT_FALSE(rememberedWalletOf({}, MoneyTieRule::smallerWalletId));
  // The larger id comes first on purpose, so the two tie rules give different answers: A by
  // smaller id, B by position.
  const QList<WalletLeg> tie{{"B", 500}, {"A", 500}};
  EXPECT_EQ(rememberedWalletOf(tie, MoneyTieRule::smallerWalletId), QString("A"));
  EXPECT_EQ(rememberedWalletOf(tie, MoneyTieRule::earlierLeg), QString("B"));
  // The tie rule matters for equal amounts alone. Here 900 beats 100, so A wins although B is the
  // earlier leg.
  EXPECT_EQ(rememberedWalletOf({{"B", 100}, {"A", 900}}, MoneyTieRule::earlierLeg), QString("A"));
}

TEST(LoanMoneyForm, TheAccountItStartsWith) {
  struct Case {
    const char* what;
    std::optional<QString> remembered;
    std::optional<QString> expected;  // none: the cash chip
  };
  const Case cases[] = {{"nothing remembered", std::nullopt, std::nullopt},
                        {"a live wallet", QString("bankA"), QString("bankA")},
                        {"an archived wallet", QString("old"), std::nullopt},
                        {"a wallet that is gone", QString("nowhere"), std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoneyShop shop;
    shop.wallet("bankA", "Meezan");
    shop.wallet("old", "Old", true);
    // Written before the form opens, because the starting account is looked up then. An id that is
    // archived or unknown must fall back to cash and not leave the form without a leg.
    if (c.remembered) shop.db->setSetting("loan.lastWalletId", *c.remembered);
    const QString p = shop.person("Bilal");
    auto* s = shop.form("/loan/" + p + "/money?kind=given");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->form().split().legs.size(), 1);
    const auto& account = s->form().split().legs[0].account;
    // A cash leg is a leg without an account, so it maps to none here, while the leg itself is
    // still there.
    EXPECT_EQ(account ? std::optional<QString>(account->id()) : std::nullopt, c.expected);
  }
}

TEST(LoanMoneyForm, ChecksBeforeSaving) {
  MoneyShop shop;
  const QString p = shop.person("Bilal");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  // All three are refused with the same message, including "0", which is a valid number but not an
  // amount to lend. The amount is reported before the split is looked at.
  for (const char* typed : {"", "abc", "0"}) {
    s->form().setAmountText(typed);
    s->save();
    EXPECT_EQ(MoneyShop::amountError(s), "Write the amount") << typed;
  }
  shop.wallet("A", "Bank A");
  shop.wallet("B", "Bank B");
  s->form().setAmountText("600");
  PaymentSplit split;
  // The legs make 30000 + 20000 = 50000 paisa against the typed 600, which is 60000. The message
  // names the typed total, not the sum of the legs.
  split.legs = {PaymentLeg{*shop.container->read(walletRepoProvider).getWallet("A"), 30000},
                PaymentLeg{*shop.container->read(walletRepoProvider).getWallet("B"), 20000}};
  s->form().setSplit(split);
  s->save();
  EXPECT_EQ(MoneyShop::splitError(s), "The parts must add up to " + formatPaisa(60000, u"PKR"));
  // A split with no legs is a case of its own: it asks for an account instead of complaining about
  // the sum.
  s->form().setSplit(PaymentSplit{});
  s->save();
  EXPECT_EQ(MoneyShop::splitError(s), "Choose where it was paid from");
  // None of the five refused saves may have written a line.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns"), 0);
}

TEST(LoanMoneyForm, SavesTheLineWithItsLegsAndRemembersTheAccount) {
  MoneyShop shop;
  shop.wallet("A", "Bank A");
  shop.wallet("B", "Bank B");
  const QString p = shop.person("Bilal");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  // A QPointer turns null when the screen is deleted, so the closing can be checked without
  // touching the dead pointer s.
  QPointer<LoanMoneyScreen> alive(s);
  s->form().setAmountText("1,000");
  PaymentSplit split;
  // B is listed first so that remembering A proves the smaller-id rule and not the order of the
  // legs. The halves add up to the typed 1,000, or 100000 paisa.
  split.legs = {PaymentLeg{*shop.container->read(walletRepoProvider).getWallet("B"), 50000},
                PaymentLeg{*shop.container->read(walletRepoProvider).getWallet("A"), 50000}};
  s->form().setSplit(split);
  s->setDueDate(loanDay(2024, 4, 1));
  s->save();
  shop.settle();
  EXPECT_FALSE(alive);  // closed
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE kind = 'given' AND amount_paisa = 100000 AND due_date IS NOT NULL"), 1);
  // One loan line moves money in two wallets, so there is one wallet row per leg.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'loan' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(shop.db->getSetting("loan.lastWalletId"), QString("A"));  // equal legs: the smaller id
  // Money given raises what the person owes, here from 0 to the full 100000.
  EXPECT_EQ(shop.row(p).balancePaisa(), 100000);
}

TEST(LoanMoneyForm, ALineDeletedMeanwhileIsNamedAsDeleted) {
  MoneyShop shop;
  shop.wallet("A", "Bank A");
  const QString p = shop.person("Bilal");
  LoanTxnArgs a;
  a.legs = {{"A", 40000}};
  const QString line = shop.line(p, "repaid_in", 40000, loanDay(2024, 3, 1), a);
  auto* s = shop.form("/loan/" + p + "/money?kind=repaid_in&txn=" + line);
  ASSERT_TRUE(s->editing());
  EXPECT_EQ(s->kind(), "repaid_in");
  EXPECT_TRUE(s->isIn());
  EXPECT_FALSE(s->dirty());  // an edit never asks
  EXPECT_EQ(s->form().amountText(), "400");
  // Another device trashes the line while the form is open.
  shop.run("UPDATE loan_txns SET deleted_at = 5 WHERE id = ?", line);
  s->form().setAmountText("450");
  s->save();
  EXPECT_EQ(MoneyShop::splitError(s), "This entry was deleted");
  // A refusal has to end the saving state too, or the form would stay locked in it.
  EXPECT_FALSE(s->saving());
}

TEST(LoanMoneyForm, EditingSwitchesKindAndTheDirectionClearsTheDueDay) {
  MoneyShop shop;
  const QString p = shop.person("Bilal");
  const QString line = shop.line(p, "repaid_in", 40000, loanDay(2024, 3, 1));
  {
    auto* s = shop.form("/loan/" + p + "/money?kind=repaid_in&txn=" + line);
    s->setReceived(false);  // "Gave": an edited repaid line becomes a given line
    EXPECT_EQ(s->kind(), "given");
    EXPECT_TRUE(s->form().split().legs.isEmpty());  // the stored line had no account
    // The one default leg means cash. It must be set by hand, since a line stored without an
    // account opens with an empty split and an empty split is refused.
    s->form().setSplit(PaymentSplit{{PaymentLeg{}}});
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE deleted_at IS NULL AND kind = 'given' AND amount_paisa = 40000"), 1);
    // Changing the kind does not rewrite the row: the old id goes to the trash and a new given
    // line of the same 40000 takes its place.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE id = ? AND deleted_at IS NOT NULL", line), 1);
  }
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  EXPECT_FALSE(s->dirty());
  s->setDueDate(loanDay(2024, 5, 1));
  // On a new entry the switch gives "taken", where the edited repaid line above became "given".
  // The due day set just before is dropped with the direction.
  s->setReceived(true);
  EXPECT_EQ(s->kind(), "taken");
  EXPECT_FALSE(s->dueDate());
  auto* note = s->findChild<ReplyBox*>("loanMoneyNote");
  ASSERT_TRUE(note);
  note->setText("for rent");
  EXPECT_TRUE(s->dirty());
  // The note is one line, grows to a second for a longer text and stops there.
  EXPECT_EQ(note->shownLines(), 1);
  // Repeating the sentence six times gives 276 characters, far more than two lines hold, so the
  // limit is really reached.
  note->setText(QString("rent for the shop at the corner of the market ").repeated(6));
  EXPECT_EQ(note->shownLines(), 2);
}

// The give-back day reads "Not set" until one is chosen, and the chosen day once it is.
TEST(LoanMoneyForm, TheDueDayWithoutADateSaysNotSet) {
  MoneyShop shop;
  const QString p = shop.person("Bilal");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  auto* due = s->findChild<WalletDateTile*>("loanMoneyDue");
  ASSERT_TRUE(due);
  // The tile is read after the pending redraw, here and again after the day is set.
  shop.settle();
  EXPECT_EQ(due->valueText(), "Not set");
  s->setDueDate(loanDay(2024, 5, 1));
  shop.settle();
  // The day comes first, so 1 May 2024 reads 01/05.
  EXPECT_EQ(due->valueText(), "01/05/2024");
}

// The paper's photos: the dashed tile picks one (staged as "entry_photo"), its row can
// take it out again, and the line keeps the keys.
TEST(LoanMoneyForm, PhotosOfThePaper) {
  MoneyShop shop;
  shop.wallet("A", "Bank A");
  QStringList kinds;
  shop.container->read(partyImageSeamProvider).pick = [&kinds](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
    kinds << kind;
    // The kind is recorded before the key is built, so the picks give biz/entry_photo/1.jpg and
    // then 2.jpg.
    co_return PartyImagePick{QByteArray("not a picture"), QStringLiteral("biz/%1/%2.jpg").arg(kind).arg(kinds.size())};
  };
  const QString p = shop.person("Bilal");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  // The shown one of that name, once a redraw's old rows and tile are gone.
  const auto shown = [&](const QString& name) -> QWidget* {
    s->renderNow();
    shop.settle();
    for (QWidget* w : s->findChildren<QWidget*>(name))
      if (w->isVisibleTo(s)) return w;
    return nullptr;
  };
  // Looked up anew for each click, because a pick redraws the form and a kept pointer could be to
  // a deleted tile.
  const auto tile = [&] { return shown("loanAddPaperPhoto"); };
  ASSERT_TRUE(tile());
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(tile(), Qt::LeftButton);
    // The pick runs as a coroutine, so the next click waits until this photo is in the list.
    ASSERT_TRUE(test::waitFor([&] { return s->photos().size() == i + 1; }));
  }
  EXPECT_EQ(kinds, (QStringList{"entry_photo", "entry_photo"}));
  ASSERT_TRUE(shown("loanPhotoThumb_1"));
  // The names end in the photo's position. Removing position 0 takes out 1.jpg and leaves 2.jpg.
  QTest::mouseClick(shown("loanPhotoRemove_0"), Qt::LeftButton);
  EXPECT_EQ(s->photos(), QStringList{"biz/entry_photo/2.jpg"});
  s->form().setAmountText("500");
  PaymentSplit split;
  split.legs = {PaymentLeg{*shop.container->read(walletRepoProvider).getWallet("A"), 50000}};
  s->form().setSplit(split);
  s->save();
  shop.settle();
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT images_json FROM loan_txns")),
            R"(["biz/entry_photo/2.jpg"])");
}

// An edit stores the photo keys the line holds; a placeholder an older version left in
// the row names no photo any more and is left out.
TEST(LoanMoneyForm, AnEditLeavesOutAPlaceholderThatNamesNoPhoto) {
  MoneyShop shop;
  const QString p = shop.person("Bilal");
  const QString line = shop.line(p, "given", 40000, loanDay(2024, 3, 1));
  // The stored list is set directly in the row, to put a placeholder there that the form did not
  // make itself.
  shop.db->connection().run(QStringLiteral("UPDATE loan_txns SET images_json = ? WHERE id = ?"),
                            QStringLiteral(R"(["local://old-1","biz/entry_photo/1.jpg"])"), line);
  auto* s = shop.form("/loan/" + p + "/money?kind=given&txn=" + line);
  ASSERT_TRUE(s);
  // Opening keeps both entries as they were stored; the placeholder is dropped when the line is
  // saved.
  EXPECT_EQ(s->photos(), (QStringList{"local://old-1", "biz/entry_photo/1.jpg"}));
  s->form().setSplit(PaymentSplit{{PaymentLeg{}}});
  s->save();
  shop.settle();
  // Live lines alone are read, since an edit can leave the replaced row behind in the trash.
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT images_json FROM loan_txns WHERE deleted_at IS NULL")),
            R"(["biz/entry_photo/1.jpg"])");
}

TEST(LoanMoneyForm, WithoutTheRightOnlyTheMessageShows) {
  // These two rights are not enough for adding a new line. The form is still built, but with the
  // lock message and with its Save button hidden.
  MoneyShop shop(QSet<QString>{"view_loans", "edit_loan_money"});
  const QString p = shop.person("Bilal");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  EXPECT_EQ(s->findChild<QLabel*>("loanMoneyLock")->text(), "You do not have permission to see loans.");
  EXPECT_FALSE(s->findChild<QWidget*>("loanMoneySave")->isVisible());
}

// A long name stays on one line at the top of the form and ends in an ellipsis; the
// card keeps to the window's width instead of growing with the name.
TEST(LoanMoneyForm, ALongNameStaysOnOneLineInThePersonCard) {
  // No value for the rights keeps the shop's own default; the size gives a window as narrow as a
  // phone.
  MoneyShop shop(std::nullopt, QSize(390, 760));
  const QString p = shop.person("Muhammad Abdul Rehman Qureshi and Sons General Store Wholesale Traders");
  auto* s = shop.form("/loan/" + p + "/money?kind=given");
  ASSERT_TRUE(s);
  // The line count and the ellipsis exist once the text has been laid out, so the layout has to
  // settle first.
  shop.settle();
  auto* name = s->findChild<AutoText*>("loanPersonName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->content().maxLines, 1);
  EXPECT_EQ(name->content().overflow, TextOverflow::ellipsis);
  // The two checks above read what was asked of the text; this one and the next read what the
  // layout made of it.
  EXPECT_EQ(name->item().lineCount(), 1);
  EXPECT_TRUE(name->item().isElided());
  EXPECT_LE(s->findChild<LoanPersonCard*>()->width(), 390);
  test::savePng(shop.window.get(), "loan_money_long_name_390");
}

TEST(LoanMoneyForm, Pictures) {
  // Runs once for each look, and the tail in the file name keeps the pictures apart. An ASSERT
  // inside the lambda leaves that one look, and the remaining ones still run.
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const QString p = shop.person("Bilal Ahmed", QString("03001234567"));
    // An earlier line of 500000 paisa gives the person a balance before the form opens. The 2500
    // typed later is shown in the picture and not saved.
    shop.line(p, "given", 500000, loanDay(2024, 3, 1));
    QWidget* top = shop.open("/loan/" + p + "/money?kind=given");
    auto* s = top->findChild<LoanMoneyScreen*>();
    ASSERT_TRUE(s);
    s->form().setAmountText("2500");
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_money_" + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
