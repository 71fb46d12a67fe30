// Money in and out of one account, transfers between two, and the account picker:
// input rules, the below-zero warning, unsaved changes, edits, and refusals (among
// them an account the viewer may not see).
#include "wallet_fixture.h"
#include <QTest>
#include <QApplication>
#include <QVBoxLayout>
#include <QScrollBar>

#include <QImage>
#include <QLabel>

#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/wallet_providers.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/text/auto_field.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/wallets/wallet_transfer_screen.h"

namespace qirvane {
namespace {

using test::WalletFixture;

// Gives each test two accounts, "a" opening at 30000 paisa (Rs 300) and "b" at nothing, and the
// few helpers the tests share. The worked sums below start from that Rs 300. The tests drive a
// screen through its own methods and fields, then check both what it shows and what reached
// wallet_transactions.
class WalletMoveTest : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    bank("a", "HBL", 30000);
    bank("b", "Meezan", 0);
  }
  // Gives an empty string when there is no host or no message up, so a test that expects a text
  // fails on the comparison and not on a null pointer.
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  // Brings a screen up to date after a change: settle() first, then a render. It does not make the
  // widget visible. That is why many checks use isVisibleTo(), which answers for a child even
  // while its window is not shown; tests that need a shown window call the widget's own show().
  void show(QWidget* w, Screen* s) {
    Q_UNUSED(w);
    settle();
    s->renderNow();
  }
  // Counts the undeleted rows of every source, transfers included, despite the name. A refused
  // save is therefore proved to have stored nothing at all.
  qint64 manualRows() { return count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL"); }
};

// Walks one record from typing to storing. The account holds Rs 300, so 500 going out is what
// brings up the warning with 300 - 500 = -200.
TEST_F(WalletMoveTest, AmountRulesWarningAndSave) {
  WalletMoveScreen screen(*container, "a", "sideways", std::nullopt, std::nullopt);
  show(&screen, &screen);
  EXPECT_EQ(screen.direction(), "in");  // anything but "out" is money in
  QLineEdit* amount = screen.amountField()->edit();
  // Sent as key presses because QLineEdit applies a validator to typed input but not to setText().
  // The letters are dropped and the digits stay, in order.
  QTest::keyClicks(amount, "a1b2");
  EXPECT_EQ(amount->text(), "12");
  amount->clear();
  QTest::keyClicks(amount, "1234567890123");
  EXPECT_EQ(amount->text(), "1234567890");  // the money rule: ten whole digits
  amount->setText("500");
  screen.setDirection("out");
  show(&screen, &screen);
  EXPECT_TRUE(screen.warning()->isVisibleTo(&screen));
  EXPECT_EQ(screen.warning()->text(), QString::fromUtf8("This takes the balance below zero (\u2212Rs 200)"));
  // The same 500 is still in the form. Without the right to see balances the warning stays but
  // loses its figure, since "-Rs 200" would let the viewer work out the balance.
  asStaff({{"view_wallets", "true"}, {"wallet_manual_txn", "true"}, {"view_wallet_other_accounts", "true"}});
  show(&screen, &screen);
  EXPECT_EQ(screen.warning()->text(), "This takes the balance below zero");  // no balance right
  container->read(walletViewerProvider).set(WalletViewer{});
  // Rupees in the field become paisa in the table: 12.5 is stored as 1250.
  amount->setText("12.5");
  screen.save();
  screen.save();  // a second tap stores nothing more
  settle();
  EXPECT_TRUE(screen.saved());
  // Source, amount and direction are matched together, and the count must be exactly 1: a row from
  // the second save() would make it 2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'manual' AND amount_paisa = 1250 AND direction = 'out'"), 1);
}

// The amount takes the focus when the page opens; a press on the empty background
// takes it away; the note grows from one line to four.
TEST_F(WalletMoveTest, FocusAndTheGrowingNote) {
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  // The layout hands the screen to the window as its child, so the window on the stack deletes it
  // at the end of the test.
  auto* screen = new WalletMoveScreen(*container, "a", "in", std::nullopt, std::nullopt);
  l->addWidget(screen);
  window.show();
  window.activateWindow();
  // Keyboard focus exists only in an active window. Without this wait focusWidget() could be null
  // and the checks below would say nothing about the screen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  settle();
  screen->renderNow();
  EXPECT_EQ(QApplication::focusWidget(), screen->amountField()->edit());
  QWidget* body = screen->amountField()->parentWidget();
  // Two pixels in from the bottom left corner of the area that holds the amount field, a spot
  // meant to hit the background and no field.
  QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(2, body->height() - 2));
  EXPECT_FALSE(screen->amountField()->edit()->hasFocus());
  AutoDirectionField* note = screen->noteField();
  // Measured while the note is empty, so the later heights are compared with the field's real
  // size, with its margins, and not with a fixed number of pixels.
  const int oneLine = note->height();
  const int line = note->fontMetrics().lineSpacing();
  note->setPlainText("a\nb");
  settle();
  EXPECT_EQ(note->height(), oneLine + line);
  // Six lines are given but only four are shown: one line's height plus three more line spacings.
  // Clearing the note must shrink it again.
  note->setPlainText("1\n2\n3\n4\n5\n6");
  settle();
  EXPECT_EQ(note->height(), oneLine + 3 * line);
  note->clear();
  settle();
  EXPECT_EQ(note->height(), oneLine);
  EXPECT_LT(oneLine, 96);
  // The note sits in a box drawn like the other fields, its notes mark inside at the
  // first line, and takes a new theme's ink.
  auto* frame = qobject_cast<NoteFieldFrame*>(note->parentWidget());
  // qobject_cast gives null when the parent is another type of widget, so this must hold before
  // the frame is used below.
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->objectName(), "walletMoveNoteFrame");
  EXPECT_EQ(frame->mark()->parentWidget(), frame);
  EXPECT_FALSE(frame->mark()->pixmap().isNull());
  note->setPlainText("Tea");
  settle();
  EXPECT_FALSE(note->verticalScrollBar()->isVisible());  // one line shows whole, with no scroll bar
  // The theme changes while the note is already built, so the style sheet has to be written again.
  // sky() is read after the change and gives the new ink.
  ThemeController::instance().setTheme(buildQirvaneThemeDark());
  EXPECT_TRUE(note->styleSheet().contains(sky().ink.name()));
}

// Two refusals on one open screen, each with its own message, and nothing stored after either. The
// first save comes while the viewer may still use "a", so only the missing amount can stop it.
TEST_F(WalletMoveTest, EmptyAmountAndAHiddenAccountAreRefused) {
  WalletMoveScreen screen(*container, "a", "in", std::nullopt, std::nullopt);
  screen.show();
  show(&screen, &screen);
  screen.save();
  EXPECT_EQ(snack(&screen), "Enter an amount");
  // A member limited to account "b" reaches "a" only through a typed route.
  asStaff({{"view_wallets", "true"}, {"wallet_manual_txn", "true"}, {"view_wallet_other_accounts", "true"},
           {"wallet_scope", "picked"}, {"wallet_ids", "b"}});
  // A valid amount is filled in so that the empty-amount rule can't be what stops the save. The
  // screen was opened before the rights were narrowed, so the refusal shows that save() goes by
  // the rights of that moment.
  screen.amountField()->setText("100");
  screen.save();
  EXPECT_EQ(snack(&screen), "You don't have access to this");
  EXPECT_EQ(manualRows(), 0);
}

// Follows one stored record of Rs 100 out of "a" through the edit form, then the cases round it: a
// new record, a missing one, one that comes back later, and half of a transfer.
TEST_F(WalletMoveTest, EditingKeepsTheRecordsOwnEffectAndDayTest) {
  const QString out = repo().addManual("u1", 10000, "biz", "out", std::nullopt, QDateTime(QDate(2025, 3, 10), QTime(9, 0)), "a");
  // The account now shows 200.00; the record's own 100.00 is counted back.
  WalletMoveScreen screen(*container, "a", "in", out, std::nullopt);
  show(&screen, &screen);
  // The screen was opened with "in", but the stored record's direction wins. Loading it leaves the
  // form unchanged.
  EXPECT_EQ(screen.direction(), "out");
  EXPECT_FALSE(screen.dirty());
  // The sum is 200 + 100 - 120 = 180, which is above zero, so no warning shows.
  screen.amountField()->setText("120");
  show(&screen, &screen);
  EXPECT_FALSE(screen.warning()->isVisibleTo(&screen));
  // The stored amount goes back first, so that from here on only the date can make the form dirty.
  screen.amountField()->setText("100");
  screen.setDate(QDateTime(QDate(2025, 3, 10), QTime(18, 0)));
  EXPECT_FALSE(screen.dirty());  // another time of the same day
  screen.setDate(QDateTime(QDate(2025, 3, 11), QTime(9, 0)));
  EXPECT_TRUE(screen.dirty());
  // A fresh record: the direction alone is no change.
  WalletMoveScreen fresh(*container, "a", "in", std::nullopt, std::nullopt);
  // The route asked for "in", so this really is a switch, yet with nothing typed there is nothing
  // to lose on leaving.
  fresh.setDirection("out");
  EXPECT_FALSE(fresh.dirty());
  // A missing record shows its own text; a transfer half has no direction switch.
  WalletMoveScreen missing(*container, "a", "in", QString("nope"), std::nullopt);
  show(&missing, &missing);
  EXPECT_EQ(missing.message()->text(), "This entry was deleted");
  // A record that arrives after the screen opened (a pull brings it back) fills the form then.
  db->connection().run("UPDATE wallet_transactions SET deleted_at = 5 WHERE id = ?", out);
  db->announce({"wallet_transactions"});
  WalletMoveScreen late(*container, "a", "in", out, std::nullopt);
  show(&late, &late);
  EXPECT_EQ(late.message()->text(), "This entry was deleted");
  db->connection().run("UPDATE wallet_transactions SET deleted_at = NULL WHERE id = ?", out);
  db->announce({"wallet_transactions"});
  show(&late, &late);
  // This screen is never shown, so isVisible() would be false for every child. isHidden() is true
  // only when the message itself was hidden.
  EXPECT_TRUE(late.message()->isHidden());
  EXPECT_EQ(late.direction(), "out");
  EXPECT_EQ(late.amountField()->text(), "100");
  // Filling the form from the record sets the baseline as well as the fields, so a late arrival is
  // not taken for the user's own edit.
  EXPECT_FALSE(late.dirty());
  repo().transferBetween("u1", 500, "biz", "a", std::nullopt, "b", QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
  // A transfer is stored as two rows, one out and one in. This takes the "in" half, which belongs
  // to "b".
  const QString half = text("SELECT id FROM wallet_transactions WHERE source = 'transfer' AND direction = 'in'");
  WalletMoveScreen leg(*container, "b", "in", half, std::nullopt);
  show(&leg, &leg);
  EXPECT_FALSE(leg.directionSwitch()->isVisibleTo(&leg));
}

// Goes through the refusals one at a time, with the other inputs valid at each step as far as it
// matters, and ends in a save. The From account given by the route does not count as a change.
TEST_F(WalletMoveTest, TransferSeedsValidatesAndSaves) {
  WalletTransferScreen screen(*container, QString("a"), std::nullopt, std::nullopt);
  screen.show();
  show(&screen, &screen);
  EXPECT_EQ(screen.fromId(), QString("a"));
  EXPECT_FALSE(screen.toId());
  EXPECT_FALSE(screen.dirty());
  screen.amountField()->setText("50");
  screen.save();
  EXPECT_EQ(snack(&screen), "Choose the To account first");
  // The From account chosen as To is refused with the same words as no To at all.
  screen.setTo(QString("a"));
  screen.save();
  EXPECT_EQ(snack(&screen), "Choose the To account first");
  screen.setTo(QString("b"));
  // Zero is treated like an empty amount.
  screen.amountField()->setText("0");
  screen.save();
  EXPECT_EQ(snack(&screen), "Enter an amount");
  // With 300 in "a", 500 leaves -200. The warning shows and the save still goes through.
  screen.amountField()->setText("500");
  show(&screen, &screen);
  EXPECT_TRUE(screen.warning()->text().contains(QString::fromUtf8("\u2212Rs 200")));  // never blocks
  screen.save();
  EXPECT_TRUE(screen.saved());
  // Both halves carry the full 50000 paisa, one leaving "a" and one entering "b", so a complete
  // transfer counts 2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'transfer' AND amount_paisa = 50000"), 2);
}

// Each side of the route names its direction: the money-out arrow for From, the
// money-in arrow for To, the caption, the account and its sub line.
TEST_F(WalletMoveTest, TheRouteCardsShowTheirDirections) {
  db->connection().exec("UPDATE wallets SET provider_name = 'HBL', account_no = '0012345678', account_no_last4 = '5678' WHERE id = 'a'");
  WalletTransferScreen screen(*container, QString("a"), std::nullopt, std::nullopt);
  screen.resize(420, 800);
  screen.show();
  show(&screen, &screen);
  // Both sides give their parts the same object names, so the search has to start from one side
  // and not from the screen. It gives null when the part is missing.
  const auto part = [](QWidget* side, const char* name) { return side->findChild<QLabel*>(QString::fromLatin1(name)); };
  QLabel* caption = part(screen.fromSide(), "walletTransferCaption");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), "From account");
  EXPECT_EQ(part(screen.toSide(), "walletTransferCaption")->text(), "To account");
  auto* name = screen.fromSide()->findChild<AutoText*>("walletTransferName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text(), walletDisplayName(stringsFor(AppLanguage::en), *repo().getWallet("a")));
  EXPECT_TRUE(part(screen.fromSide(), "walletTransferSub")->text().contains(QString::fromUtf8("\u2022\u2022\u2022\u2022 5678")));
  EXPECT_EQ(screen.toSide()->findChild<AutoText*>("walletTransferName")->text(), QString::fromUtf8("\u2014"));  // none chosen
  // The tiles carry the two directions' colours.
  const QImage from = part(screen.fromSide(), "walletTransferTile")->pixmap().toImage();
  const QImage to = part(screen.toSide(), "walletTransferTile")->pixmap().toImage();
  // Looks for one pixel of exactly the given colour. Pixels with an alpha of 200 or less are
  // skipped, as the soft edges of a drawn icon don't hold its colour exactly; QColor::rgb() leaves
  // alpha out of the comparison.
  const auto tinted = [](const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor p = img.pixelColor(x, y);
        if (p.alpha() > 200 && p.rgb() == c.rgb()) return true;
      }
    return false;
  };
  EXPECT_TRUE(tinted(from, money().negative));
  EXPECT_TRUE(tinted(to, money().positive));
  // Swapping turns its icon half a turn; a second press turns it from the start again.
  auto* swap = screen.findChild<QToolButton*>("walletTransferSwap");
  ASSERT_TRUE(swap);
  for (int press = 0; press < 2; ++press) {
    // Cleared before each press, so the 180 left by the first press can't pass for the second.
    swap->setProperty("turn", QVariant());
    swap->click();
    EXPECT_DOUBLE_EQ(swap->property("turn").toDouble(), 180.0);
  }
  EXPECT_EQ(screen.fromId(), QString("a"));  // swapped twice
}

TEST_F(WalletMoveTest, TransferEditAddsTheStoredAmountBackAndMissingTwin) {
  // Lifts "a" from 300 to 700 before the transfer of 500, which gives the 200 that the sums below
  // start from.
  repo().addManual("u1", 40000, "biz", "in", std::nullopt, QDateTime(QDate(2025, 3, 11), QTime(9, 0)), "a");
  repo().transferBetween("u1", 50000, "biz", "a", std::nullopt, "b", QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
  const QString outLeg = text("SELECT id FROM wallet_transactions WHERE source = 'transfer' AND direction = 'out'");
  // "a" now holds 200: keeping 500 is no warning (200 + 500 − 500), 800 leaves −100.
  WalletTransferScreen edit(*container, std::nullopt, outLeg, std::nullopt);
  show(&edit, &edit);
  EXPECT_EQ(edit.fromId(), QString("a"));
  EXPECT_EQ(edit.toId(), QString("b"));
  EXPECT_FALSE(edit.dirty());
  EXPECT_FALSE(edit.warning()->isVisibleTo(&edit));
  // 200 + 500 - 800 = -100. Without the stored 500 added back the warning would read -600.
  edit.amountField()->setText("800");
  show(&edit, &edit);
  EXPECT_TRUE(edit.warning()->text().contains(QString::fromUtf8("\u2212Rs 100")));
  // Only the "in" half is deleted. The "out" half still stands, but half a transfer can't be
  // edited, so the screen reports the entry as deleted.
  db->connection().exec("UPDATE wallet_transactions SET deleted_at = 1700000000 WHERE direction = 'in' AND source = 'transfer'");
  WalletTransferScreen gone(*container, std::nullopt, outLeg, std::nullopt);
  show(&gone, &gone);
  EXPECT_EQ(gone.message()->text(), "This entry was deleted");
  // The other half comes back (a pull brings it): the open screen fills its form.
  db->connection().exec("UPDATE wallet_transactions SET deleted_at = NULL WHERE direction = 'in' AND source = 'transfer'");
  db->announce({"wallet_transactions"});
  show(&gone, &gone);
  EXPECT_FALSE(gone.message()->isVisibleTo(&gone));
  EXPECT_EQ(gone.fromId(), QString("a"));
  EXPECT_EQ(gone.toId(), QString("b"));
  EXPECT_EQ(gone.amountField()->text(), "500");
  EXPECT_FALSE(gone.dirty());
}

// Here the rights are narrowed before the screen opens. To is an account the viewer may use and
// the amount is valid, which leaves the From account as the reason for the refusal.
TEST_F(WalletMoveTest, TransferOutOfAHiddenAccountIsRefused) {
  asStaff({{"view_wallets", "true"}, {"wallet_manual_txn", "true"}, {"view_wallet_other_accounts", "true"},
           {"wallet_scope", "picked"}, {"wallet_ids", "b"}});
  WalletTransferScreen screen(*container, QString("a"), std::nullopt, std::nullopt);
  screen.show();
  show(&screen, &screen);
  screen.setTo(QString("b"));
  screen.amountField()->setText("10");
  screen.save();
  EXPECT_EQ(snack(&screen), "You don't have access to this");
  EXPECT_EQ(manualRows(), 0);
}

// A transfer that starts from the drawer gets cash in hand as its To account without a choice by
// the user.
TEST_F(WalletMoveTest, DrawerStartsTowardsCashInHand) {
  NewWallet hand;
  hand.actorUserId = "u1";
  hand.businessId = "biz";
  hand.kind = "cash";
  hand.name = "Cash";
  // The account must be stored under this derived id, as it is the id the screen is expected to
  // choose for To.
  hand.id = cashWalletIdFor("biz");
  hand.isCashDefault = true;
  repo().createWallet(hand);
  const QString drawer = repo().ensureDrawerWallet("biz", "u1");
  WalletTransferScreen screen(*container, drawer, std::nullopt, std::nullopt);
  show(&screen, &screen);
  EXPECT_EQ(screen.toId(), cashWalletIdFor("biz"));
  // Compare the transfer seeded with From alone, which opens with no unsaved changes.
  EXPECT_TRUE(screen.dirty());  // a seeded To account counts
}

TEST_F(WalletMoveTest, PickerCandidatesSearchAndCreateRow) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // The id doubles as the account's name, and all the accounts share the last four digits 7788,
  // which the number search below relies on.
  const auto w = [&](const QString& id, const QString& kind, bool cash, std::optional<QString> provider = {}) {
    return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", kind, id, provider,
                      QString("7788"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0,
                      std::nullopt, 0, cash, 0, false);
  };
  const QList<db::Wallet> all{w(cashWalletIdFor("biz"), "cash", true), w(drawerWalletIdFor("biz"), "cash", false),
                              w("hbl", "bank", false, QString("habib bank"))};
  // Three accounts go in and two come out with the drawer first. As cash in hand stood before it
  // in the list, that is the one left out.
  const auto kept = accountPickerCandidates(all, true);
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0].id(), drawerWalletIdFor("biz"));
  AccountPickerInputs in;
  in.title = "From account";
  in.wallets = all;
  in.allowCreate = false;
  AccountPickerSheet sheet(container.get(), in);
  // Spaces round the search and its letter case don't matter. "habib" occurs only in the provider
  // of the bank account, not in its name.
  sheet.searchField()->setText("  HABIB ");
  EXPECT_EQ(sheet.shown().size(), 1);
  sheet.searchField()->setText("7788");
  EXPECT_EQ(sheet.shown().size(), 3);
  // A search without a match and a list with no accounts have different texts; the second is
  // checked below with an empty list.
  sheet.searchField()->setText("zzz");
  EXPECT_EQ(sheet.emptyText()->text(), "Nothing matched");
  EXPECT_FALSE(sheet.offersCreate());
  in.wallets = {};
  in.allowCreate = true;
  AccountPickerSheet empty(container.get(), in);
  EXPECT_EQ(empty.emptyText()->text(), "No bank account yet");
  EXPECT_TRUE(empty.offersCreate());
  // allowCreate is still true in these inputs, so it is the viewer's rights that take the create
  // row away.
  asStaff({{"view_wallets", "true"}});
  AccountPickerSheet staff(container.get(), in);
  EXPECT_FALSE(staff.offersCreate());
}

// The picker's cards: a balance of zero in the money-in colour, below zero in the
// money-out colour (the accounts list keeps zero neutral); a balance the user may not
// see is left off; the second line is the provider with the masked number.
TEST_F(WalletMoveTest, PickerCardsColourTheirBalances) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const auto w = [&](const QString& id, qint64 balance) {
    return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "bank", id, QString("Meezan"),
                      QString("7788"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0,
                      std::nullopt, balance, false, 0, false);
  };
  const MoneyColors& m = money();
  struct Case {
    qint64 balance;
    QColor picker, list;
  } cases[] = {{0, m.positive, m.zero}, {-1, m.negative, m.negative}, {50000, m.positive, m.positive}};
  QList<db::Wallet> all;
  // The balance is part of the id, giving w0, w-1 and w50000, so each card can be found by its
  // object name. The accounts stand in the same order as the cases.
  for (const Case& c : cases) all << w(QStringLiteral("w%1").arg(c.balance), c.balance);
  AccountPickerInputs in;
  in.title = "To account";
  in.wallets = all;
  in.currency = "PKR";
  in.balancePerms = WalletGroupPerms{true, true, true};
  AccountPickerSheet sheet(container.get(), in);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    auto* card = sheet.findChild<WalletCard*>(QStringLiteral("walletCard_w%1").arg(c.balance));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->balanceShown());
    // Compared by name(), the #rrggbb text, so that a failure prints readable colours.
    EXPECT_EQ(card->balanceColor().name(), c.picker.name());
    // The address of c gives its index in cases, and so its account in all. This works only while
    // the loop takes c by reference; a copy would have an unrelated address.
    WalletCard plain(all[&c - cases], "PKR", true, {});
    EXPECT_EQ(plain.balanceColor().name(), c.list.name());
  }
  EXPECT_EQ(walletSubLine(currentStrings(), all[0]), QString::fromUtf8("Meezan \u2022\u2022\u2022\u2022 7788"));
  // Only the third permission differs from the sheet above, so that is the one that decides
  // whether a balance shows.
  in.balancePerms = WalletGroupPerms{true, true, false};
  AccountPickerSheet narrowed(container.get(), in);
  for (WalletCard* card : narrowed.findChildren<WalletCard*>()) EXPECT_FALSE(card->balanceShown());
}

// Saves both screens as pictures for each look. Only a file with content is checked, not how it
// looks. The dates are fixed so that the pictures don't change from day to day, and the suffix
// keeps one look's files from replacing another's.
TEST_F(WalletMoveTest, Pictures) {
  eachLook([&](const QString& suffix, QSize size) {
    WalletMoveScreen move(*container, "a", "out", std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    move.amountField()->setText("500");
    move.noteField()->setPlainText("Tea for staff");
    move.resize(size);
    move.show();
    show(&move, &move);
    EXPECT_GT(QFileInfo(test::savePng(&move, "wallet_move" + suffix)).size(), 0);
    WalletTransferScreen transfer(*container, QString("a"), std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    transfer.setTo(QString("b"));
    transfer.amountField()->setText("100");
    transfer.resize(size);
    transfer.show();
    show(&transfer, &transfer);
    EXPECT_GT(QFileInfo(test::savePng(&transfer, "wallet_transfer" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
