// Account details: the shared message, the holder rule, candidates, the pick sheet,
// the flow's refusals, and the receipt-wide document in both styles.
#include "wallet_fixture.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QFile>
#include <QPushButton>
#include <QVariantAnimation>

#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_png.h"
#include "core/text/auto_text.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/wallets/wallet_details.h"
#include "features/wallets/wallet_details_card.h"
#include "features/wallets/wallet_details_share.h"
#include "support/printed_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::WalletFixture;

// Builds a wallet from just the parts the tests vary. The timestamps, the business id "biz" and
// the IBAN PK36HABB0012 are fixed, so a wallet made here carries an IBAN even when its number is
// nullopt. A test that needs an account with no details at all has to call the db::Wallet
// constructor itself.
db::Wallet w(const QString& id, const QString& kind, const QString& name, std::optional<QString> provider,
             std::optional<QString> title, std::optional<QString> number, const QString& fields = "[]",
             bool cash = false) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", kind, name, provider,
                    std::nullopt, title, number, QString("PK36HABB0012"), std::nullopt, std::nullopt, fields, 0,
                    std::nullopt, 0, cash, 0, false);
}

TEST(WalletDetailsTextTest, MessageHolderRulesAndLayoutSwitches) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The number is typed with dashes to show that it is regrouped. The two extra fields cover a
  // text field with an empty label and a photo field, whose value must stay out of the message.
  const auto bank = w("b", "bank", "Shop account", QString("HBL"), std::nullopt, QString("0012-3456-7890"),
                      R"([{"label":"","value":"Lahore","type":"text"},{"label":"Cheque","value":"k/1","type":"photo"}])");
  EXPECT_EQ(walletHolderOnce(bank, "Shop account", nullptr), "Shop account");  // the provider is on top
  const auto plain = w("p", "other", "Committee", std::nullopt, std::nullopt, QString("1234567"));
  // With no provider the account's own name is already the heading, so repeating it as the holder
  // would print it twice. The rule answers with an empty string instead.
  EXPECT_EQ(walletHolderOnce(plain, "Committee", nullptr), "");
  auto config = pdf::PdfDocConfig::defaultsFor("wallet_details");
  // The expected lines follow a fixed order: business name, heading, divider, then one block per
  // account. The indexes below depend on the bank account coming first in the list.
  const QString text = walletDetailsText(config, s, QString("Ali Traders"), {bank, plain}, "qirvane.app");
  const QStringList lines = text.split('\n');
  EXPECT_EQ(lines[0], QString::fromUtf8("\U0001F3EA Ali Traders"));
  EXPECT_EQ(lines[1], "Send money to");
  EXPECT_EQ(lines[2], "- - - - - - - - - - - - - - -");
  EXPECT_EQ(lines[3], QString::fromUtf8("\U0001F3E6 HBL"));
  EXPECT_EQ(lines[4], "Account holder name: Shop account");
  // The dashes are dropped and the twelve digits are split into fours: 0012-3456-7890 becomes 0012
  // 3456 7890.
  EXPECT_EQ(lines[5], "Account number: 0012 3456 7890");
  EXPECT_EQ(lines[6], "IBAN: PK36HABB0012");
  // A field with an empty label still gets a line, with a bullet standing in for the label.
  EXPECT_EQ(lines[7], QString::fromUtf8("\u2022: Lahore"));
  EXPECT_FALSE(text.contains("k/1"));  // photos are never written
  EXPECT_TRUE(text.contains("Account number: 1234567"));  // seven digits stay as typed
  EXPECT_FALSE(text.endsWith('\n'));
  // Turning the title off removes the whole holder line, label included, not just the name.
  config.walletShowTitle = false;
  EXPECT_FALSE(walletDetailsText(config, s, std::nullopt, {bank}, "qirvane.app").contains("Account holder name"));
  // Without a business name its line is left out rather than left blank, so the heading moves up
  // to the start of the message.
  EXPECT_TRUE(walletDetailsText(config, s, std::nullopt, {bank}, "qirvane.app").startsWith("Send money to"));
}

TEST(WalletDetailsTextTest, CandidatesAndThePickSheet) {
  const Strings& s = stringsFor(AppLanguage::en);
  // This account has a number of its own, so its absence from the candidates shows that cash is
  // excluded for being cash, not for lacking details.
  const auto cash = w("c", "cash", "Cash", std::nullopt, std::nullopt, QString("12345678"), "[]", true);
  const auto drawerBare = w(drawerWalletIdFor("biz"), "cash", "Drawer", std::nullopt, std::nullopt, std::nullopt);
  const auto bank = w("b", "bank", "HBL", QString("HBL"), std::nullopt, QString("12345678"));
  const auto jazz = w("j", "mobile_wallet", "Jazz", QString("JazzCash"), std::nullopt, QString("03001234567"));
  // The IBAN alone counts as a detail, so clear it for the bare drawer.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const db::Wallet drawer(drawerWalletIdFor("biz"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz",
                          "cash", "Drawer", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, "[]", 0, std::nullopt, 0, false, 0, false);
  Q_UNUSED(drawerBare);
  // Four accounts go in and two come out: the cash account and the bare drawer are dropped, while
  // the bank and the mobile wallet keep their order.
  const auto candidates = walletShareCandidates({cash, drawer, bank, jazz}, s);
  ASSERT_EQ(candidates.size(), 2);
  EXPECT_EQ(candidates[0].id(), "b");
  WalletPickSheet sheet(candidates);
  EXPECT_EQ(sheet.selected().size(), 2);
  // Starting from everything selected, this clears down to the first account rather than to none,
  // so Done stays usable with a count of 1.
  sheet.clearOrSelectAll();
  ASSERT_EQ(sheet.selected().size(), 1);
  EXPECT_EQ(sheet.selected()[0].id(), "b");
  EXPECT_TRUE(sheet.doneButton()->isEnabled());
  EXPECT_EQ(sheet.doneButton()->text(), "Done (1)");
  // Toggling off the last selected account is allowed and leaves the selection empty, and Done is
  // disabled for as long as that lasts.
  sheet.toggle("b");
  EXPECT_FALSE(sheet.doneButton()->isEnabled());

  // Each account shows as its details card, dimmed while left out; a click on the card
  // (its texts included) takes it in or out.
  sheet.clearOrSelectAll();
  sheet.resize(420, 700);
  // The sheet must be shown and its events processed before the clicks below, because the click
  // point is taken from the laid-out rectangle of the name text.
  sheet.show();
  QApplication::processEvents();
  for (const char* id : {"b", "j"}) {
    SCOPED_TRACE(id);
    QWidget* item = sheet.findChild<QWidget*>(QStringLiteral("walletPick_") + id);
    ASSERT_TRUE(item);
    auto* card = item->findChild<WalletDetailsCard*>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->graphicsEffect());  // every account chosen
    auto* name = card->findChild<AutoText*>("walletCardTopName");
    ASSERT_TRUE(name);
    // The click lands on the text inside the card, not on the card itself, so it passes only if
    // the child lets the click through to the item.
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    QApplication::processEvents();
    // processEvents() alone may leave deleteLater() objects alive. They are flushed here so that
    // the lookup by name below cannot return the old item.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the list is rebuilt
    // The earlier item pointer may be dangling after the rebuild, so the item and its card are
    // looked up again.
    item = sheet.findChild<QWidget*>(QStringLiteral("walletPick_") + id);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(item->findChild<WalletDetailsCard*>()->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    // Takes the account back in, so the next round also starts with every account chosen and an
    // undimmed card.
    sheet.toggle(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(sheet.selected().size(), 2);
  EXPECT_TRUE(sheet.findChild<AutoText*>("walletCardTopName"));

  // With live animations a tap fades the same card over 200 ms, out to 45 % and back
  // to a plain card.
  struct LiveFades {
    LiveFades() { AnimationSpeed::setInstant(false); }
    // Restoring instant mode in the destructor also covers a failed ASSERT, which returns from the
    // test early and would otherwise leave animations live for later tests.
    ~LiveFades() { AnimationSpeed::setInstant(true); }
  } live;
  QWidget* item = sheet.findChild<QWidget*>(QStringLiteral("walletPick_b"));
  ASSERT_TRUE(item);
  auto* card = item->findChild<WalletDetailsCard*>();
  for (const bool out : {true, false}) {
    SCOPED_TRACE(out ? "left out" : "taken in");
    sheet.toggle("b");
    // With live animations the item must survive the toggle, unlike the rebuild above. A replaced
    // widget would cut the fade short and leave the card pointer dangling.
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("walletPick_b")), item);
    auto* fade = item->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 200);
    // Jumps to the end of the fade instead of waiting out the 200 ms, which keeps the test quick
    // and independent of timing.
    fade->setCurrentTime(fade->duration());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    if (out) {
      ASSERT_TRUE(effect);
      EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    } else {
      // Pending deletions are delivered first, so the check sees the card as it is once the fade's
      // cleanup is complete.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_FALSE(card->graphicsEffect());
    }
  }
}

class WalletDetailsFlowTest : public WalletFixture {
 protected:
  // Returns the message now showing, or an empty string when there is no host or no current snack
  // bar, so comparing with QString() means "nothing was said".
  QString snack(QWidget* wdg) {
    auto* host = SnackBarHost::of(wdg);
    return host && host->current() ? host->current()->message() : QString();
  }
};

// Two accounts with numbers open the pick sheet on the shared sheet host: closing it
// ends the flow with nothing more; "Done" goes on to the format sheet.
TEST_F(WalletDetailsFlowTest, ThePickSheetLeadsOnOnlyByDone) {
  QWidget screen;
  screen.resize(390, 800);
  screen.show();
  for (const auto& [id, name, number] : {std::tuple{"b", "HBL", "001234567890"}, std::tuple{"j", "Jazz", "03001234567"}}) {
    NewWallet w = account(id, name);
    w.accountNo = QString(number);
    repo().createWallet(w);
  }
  QObject ctx;
  // Subscribes to the wallets before the flow starts, and settle() then lets the two saved
  // accounts arrive. The subscription is tied to ctx, which lives until the test ends.
  container->listen(walletsProvider, &ctx, [](AsyncCell<QList<db::Wallet>>&) {}, true);
  settle();
  // findChildren() also returns hidden widgets, such as a closed sheet that is not yet deleted, so
  // only a visible match counts.
  const auto visible = [&](const QString& name) -> QWidget* {
    for (QWidget* w : screen.findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  };
  for (const bool done : {false, true}) {
    SCOPED_TRACE(done ? "done" : "closed");
    spawn(shareWalletDetailsFlow(&screen, container.get(), std::nullopt), &screen);
    WalletPickSheet* sheet = nullptr;
    // The flow runs asynchronously, so the sheet is polled for up to two seconds, and the lambda
    // keeps the pointer it finds for the steps below.
    ASSERT_TRUE(test::waitFor([&] {
      sheet = qobject_cast<WalletPickSheet*>(visible("walletPickSheet"));
      return sheet != nullptr;
    }, 2000));
    EXPECT_EQ(sheet->selected().size(), 2);
    if (done) {
      // Leaves one of the two accounts out, so Done goes on with a partial selection.
      sheet->toggle("j");
      QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    } else {
      ASSERT_TRUE(NavStack::of(sheet));
      NavStack::of(sheet)->pop();
    }
    if (done) {
      EXPECT_TRUE(test::waitFor([&] { return visible("actionSheet") != nullptr; }, 2000));
    } else {
      // An absence cannot be waited for, so the flow is given time to go on wrongly before the
      // format sheet is checked to be missing.
      settle(20);
      EXPECT_EQ(visible("actionSheet"), nullptr);
    }
    EXPECT_EQ(snack(&screen), QString());
    // In the "done" round the format sheet is still open and has to be popped, so that the flow
    // can finish before the screen is destroyed.
    if (QWidget* menu = visible("actionSheet")) {
      ASSERT_TRUE(NavStack::of(menu));
      NavStack::of(menu)->pop();
    }
    settle();
  }
}

TEST_F(WalletDetailsFlowTest, RefusalsAndTheDocument) {
  QWidget screen;
  screen.show();
  bank("a", "HBL");
  QObject ctx;
  container->listen(walletsProvider, &ctx, [](AsyncCell<QList<db::Wallet>>&) {}, true);
  settle();
  // Being able to view wallets is not enough to share them: this staff member is refused although
  // the permission is granted.
  asStaff({{"view_wallets", "true"}});
  spawn(shareWalletDetailsFlow(&screen, container.get(), false), &screen);
  settle();
  EXPECT_EQ(snack(&screen), "You don't have access to this");
  // A default viewer lifts the refusal, so the same call gets past the access check and stops at
  // the next one, the missing account number.
  container->read(walletViewerProvider).set(WalletViewer{});
  settle();
  spawn(shareWalletDetailsFlow(&screen, container.get(), false), &screen);
  settle();
  EXPECT_EQ(snack(&screen), "Add the account number first");

  const Strings& s = stringsFor(AppLanguage::en);
  // The three accounts run from full to sparse: one with a title and an extra field, one with only
  // provider and number, and one with neither, which still has the IBAN from w().
  const QList<db::Wallet> accounts{
      w("b", "bank", "Ali Traders", QString("Habib Bank"), QString("Ali Raza"), QString("001234567890"),
        R"([{"label":"Branch city","value":"Lahore","type":"text"}])"),
      w("j", "mobile_wallet", "JazzCash", QString("JazzCash"), std::nullopt, QString("03001234567")),
      w("o", "other", "Committee", std::nullopt, std::nullopt, std::nullopt)};
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR);
  QDir().mkpath(dir);
  for (const char* style : {"cards", "rows"}) {
    auto config = pdf::PdfDocConfig::defaultsFor("wallet_details");
    config.walletCompactStyle = style;
    const QByteArray bytes = buildWalletDetailsPdfBytes(pdf::ChromeInputs{}, s, accounts, config);
    // All three accounts must fit on a single page in either style.
    EXPECT_EQ(pdf::pdfPageCount(bytes), 1);
    const auto pngs = pdf::renderPdfToPngs(bytes, 150);
    ASSERT_EQ(pngs.pages.size(), 1);
    // The style name goes into the file name, giving wallet_details_cards.png and
    // wallet_details_rows.png, so the second round does not overwrite the first.
    QFile f(dir + QStringLiteral("/wallet_details_%1.png").arg(QLatin1String(style)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngs.pages[0]);
  }
}

// The account details as printed, in both styles: the small spaced labels, the names,
// the kind tags and the spaced account numbers.
TEST(WalletDetailsLooks, TextsPrintAtTheirSizes) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The title and the name differ on purpose: the holder is expected to print as "Ali Raza", so a
  // fallback to "Ali Traders" would be noticed.
  const QList<db::Wallet> accounts{w("b", "bank", "Ali Traders", QString("Habib Bank"), QString("Ali Raza"), QString("001234567890"),
                                     R"([{"label":"Branch city","value":"Lahore","type":"text"}])")};
  auto config = pdf::PdfDocConfig::defaultsFor("wallet_details");
  config.walletCompactStyle = QStringLiteral("cards");
  // Labels are expected in capitals although the field is stored as "Branch city", so the document
  // does the capitalising. Values such as "Lahore" keep their case.
  test::expectPrinted(buildWalletDetailsPdfBytes(pdf::ChromeInputs{}, s, accounts, config),
                      {{"SEND MONEY TO", 7, false},
                       {"Account details", 12, true},
                       {"Habib Bank", 13, true},
                       {"BANK", 6, true},
                       {"ACCOUNT HOLDER NAME", 5.5, false, 0.5},
                       {"Ali Raza", 9.5, true},
                       {"ACCOUNT NUMBER", 5.5, false, 0.5},
                       {"0012 3456 7890", 14, true, 1.2},
                       {"BRANCH CITY", 5.5, false, 0.5},
                       {"Lahore", 8.5, true}},
                      "cards");
  config.walletCompactStyle = QStringLiteral("rows");
  // The same account prints smaller in rows: the bank name drops from 13 to 9.5 and the number
  // from 14 to 10.5, with the digits still grouped in fours.
  test::expectPrinted(buildWalletDetailsPdfBytes(pdf::ChromeInputs{}, s, accounts, config),
                      {{"Habib Bank", 9.5, true},
                       {"BANK", 5.5, true},
                       {"0012 3456 7890", 10.5, true, 1},
                       {"Ali Raza", 6.5, false}},
                      "rows");
}

}  // namespace
}  // namespace qirvane
