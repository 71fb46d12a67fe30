// The entry form driven through its controls: new entries with one account, a typed
// split and no account, refusals that save nothing, and changes of stored entries with
// their legs, balances and outbox rows.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/format/money_format.h"
#include "core/repos/app_config_repo.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/wallet_cards.h"
#include "core/text/auto_field.h"
#include "features/ledger/entry_screen.h"
#include "ledger_screens_fixture.h"

namespace qirvane {
namespace {

// Drives the entry form from opening to the stored rows. The open helpers push a form for one
// fixed business and khata and keep its result slot, type() and save() work its widgets, and the
// tests then read the slot, the snack text and the database. Amounts in the form are rupees and
// stored amounts are paisa, 100 to the rupee. In these tests a received entry lowers the khata
// balance and a gave entry raises it.
class EntryScreenTest : public test::LedgerScreensFixture {
 protected:
  // Overwrites the business and khata ids in the arguments, so callers set just what differs. The
  // slot is replaced on each call: after a second form is opened, slot speaks for that one and no
  // longer for the first.
  EntryScreen* open(EntryScreenArgs args) {
    args.businessId = QStringLiteral("biz");
    args.khataId = QStringLiteral("k1");
    slot = pushEntryScreen(base, *container, std::move(args));
    test::settle();
    auto* screen = stack->top()->findChild<EntryScreen*>();
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(screen);
    return screen;
  }
  EntryScreen* openNew(const QString& side) {
    EntryScreenArgs a;
    a.type = side;
    return open(a);
  }
  // Opens the form on a stored row. The row is read at this moment, so a test that wants the form
  // to hold outdated data changes the table after this call. The id must exist, since the type is
  // taken straight from the row found.
  EntryScreen* openEdit(const QString& entryId) {
    EntryScreenArgs a;
    a.entry = query::queryOne<db::EntriesTable>(db->connection(), QStringLiteral("SELECT * FROM entries WHERE id = ?"),
                                                entryId);
    a.type = a.entry->type();
    return open(a);
  }
  // Replaces the content of a field by key presses. The multi-line notes are looked up first and
  // the single-line inputs second, so one helper serves both kinds. An empty text just clears the
  // field. A name that fits neither kind fails the test but returns from this helper alone.
  void type(EntryScreen* s, const QString& field, const QString& text) {
    if (auto* note = s->findChild<QPlainTextEdit*>(field)) {
      note->clear();
      QTest::keyClicks(note, text);
      test::settle();
      return;
    }
    auto* f = s->findChild<QLineEdit*>(field);
    ASSERT_TRUE(f);
    f->clear();
    QTest::keyClicks(f, text);
    test::settle();
  }
  // Presses the button and lets the work finish without judging the outcome; a caller tells
  // success from refusal by slot->isDone().
  void save(EntryScreen* s) {
    test::click(s->findChild<QPushButton*>(QStringLiteral("entrySave")));
    test::settle();
  }
  // Newest live entry. Equal creation times are ordered by id to keep the answer fixed, and with
  // no live entry the result is an empty string.
  QString lastEntryId() {
    return text("SELECT id FROM entries WHERE deleted_at IS NULL ORDER BY created_at DESC, id DESC LIMIT 1").value_or(QString());
  }
  // Stores an entry through the repository instead of the form, so wallets and khata already carry
  // its effect when an edit test begins. Passing nullopt for legs leaves them unstated, which
  // differs from passing a list. The add has to succeed, because its id is dereferenced.
  QString addStored(const QString& side, qint64 amount, std::optional<QList<WalletLeg>> legs) {
    AddEntryArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.amountPaisa = amount;
    a.businessId = QStringLiteral("biz");
    a.date = QDateTime(QDate(2024, 3, 4), QTime(10, 0));
    a.khataId = QStringLiteral("k1");
    a.type = side;
    a.legs = legs;
    a.notify = false;
    return *container->read(entryRepoProvider).addEntry(a).id;
  }

  // Result of the form opened last; it is done once that form has closed with or without a value.
  std::shared_ptr<NavResultSlot> slot;
};

TEST_F(EntryScreenTest, NewReceivedGoesToTheCashWalletMadeAtSave) {
  auto* s = openNew(QStringLiteral("received"));
  EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("entryPaymentCard")));  // hidden while the amount is empty
  // The grouping comma is accepted and the decimals count as paisa: 1,250.50 becomes 125050.
  type(s, QStringLiteral("entryAmount"), QStringLiteral("1,250.50"));
  EXPECT_EQ(s->typedPaisa(), 125050);
  ASSERT_TRUE(s->findChild<QWidget*>(QStringLiteral("entryPaymentCard")));
  // Typing alone moves no money; the same wallet holds 125050 after the save.
  EXPECT_EQ(walletBalance(cashId()), 0);
  save(s);
  ASSERT_TRUE(slot->isDone());
  // A plain new entry closes with true. A form opened for a payment submission closes with the
  // entry's id instead, see PaymentSubmissionIsConfirmedWithItsEntry.
  EXPECT_EQ(slot->result().value, QVariant(true));
  const QString id = lastEntryId();
  EXPECT_EQ(text("SELECT payment_type FROM entries WHERE id = ?", id), QString("cash"));
  EXPECT_EQ(liveLegs(id), 1);
  EXPECT_EQ(walletBalance(cashId()), 125050);
  // Money received reduces what the khata is owed, hence the minus sign on the amount the wallet
  // gained.
  EXPECT_EQ(khataBalance(), -125050);
  EXPECT_GE(outbox(QStringLiteral("entries")), 1);
  EXPECT_GE(outbox(QStringLiteral("wallet_transactions")), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);  // the linked customer is told
}

TEST_F(EntryScreenTest, ThreeWaySplitSavesThreeLegsAndAnIncompleteOneNothing) {
  auto* s = openNew(QStringLiteral("received"));
  type(s, QStringLiteral("entryAmount"), QStringLiteral("1000"));
  // A leg without an account stands for cash. These parts give 30000 + 20000 + 40000 = 90000
  // against an amount of 100000, so the save has to stop 10000 paisa short.
  s->setSplit(PaymentSplit{{PaymentLeg{std::nullopt, 30000}, PaymentLeg{walletRow("bank"), 20000},
                            PaymentLeg{walletRow("mobile"), 40000}}});
  save(s);
  EXPECT_FALSE(slot->isDone());
  ASSERT_TRUE(s->splitError());
  EXPECT_EQ(*s->splitError(), "The parts must add up to Rs 1,000");
  EXPECT_EQ(liveEntries(), 0);
  // With the last part at 50000 the sum is 100000. Setting a new split takes the old error away at
  // once, before another save is tried.
  s->setSplit(PaymentSplit{{PaymentLeg{std::nullopt, 30000}, PaymentLeg{walletRow("bank"), 20000},
                            PaymentLeg{walletRow("mobile"), 50000}}});
  EXPECT_FALSE(s->splitError());
  save(s);
  ASSERT_TRUE(slot->isDone());
  const QString id = lastEntryId();
  EXPECT_EQ(liveLegs(id), 3);
  // One cash leg among bank and mobile legs is still stored as "online"; the cash-only entry in
  // the first test is stored as "cash".
  EXPECT_EQ(text("SELECT payment_type FROM entries WHERE id = ?", id), QString("online"));
  EXPECT_EQ(walletBalance(cashId()), 30000);
  EXPECT_EQ(walletBalance(QStringLiteral("bank")), 20000);
  EXPECT_EQ(walletBalance(QStringLiteral("mobile")), 50000);
  EXPECT_EQ(khataBalance(), -100000);
  // Exactly three, one per leg: the refused attempt before it must not have queued rows of its
  // own.
  EXPECT_EQ(outbox(QStringLiteral("wallet_transactions")), 3);
}

// A refusal looks like one (the error badge, not the check mark) and leaves the
// button that was pressed in sight, in a wide and a narrow window.
TEST_F(EntryScreenTest, RefusalSnackHasTheErrorLookAndLeavesTheSaveButtonInSight) {
  // Both sizes run in the same window, so the form is opened again after each resize and laid out
  // for the new width.
  for (const QSize size : {QSize(1000, 760), QSize(390, 844)}) {
    window->resize(size);
    auto* s = openNew(QStringLiteral("gave"));
    auto* save = s->findChild<QPushButton*>(QStringLiteral("entrySave"));
    ASSERT_TRUE(save);
    save->setFocus();
    test::click(save);
    test::settle();
    auto* host = SnackBarHost::of(window.get());
    ASSERT_TRUE(host && host->current());
    EXPECT_EQ(host->current()->message(), "Enter an amount");
    EXPECT_TRUE(host->current()->isError());
    // The button's rectangle is mapped from its own coordinates to those of the window before it
    // is compared with the place of the snack; unmapped, it would start at 0,0 and the overlap
    // test would mean nothing.
    const QRect button(save->mapTo(window.get(), QPoint(0, 0)), save->size());
    EXPECT_FALSE(host->current()->geometry().intersects(button)) << size.width();
    test::savePng(window.get(), QStringLiteral("entry_refusal_snack_%1").arg(size.width()));
    // Takes the refused form off the stack so that the next size begins from the base page.
    stack->pop();
    test::settle();
  }
}

// The amount is drawn 24 points extra bold and the Save label 16 points bold, points
// drawn as pixels like the rest of the program.
TEST_F(EntryScreenTest, TheAmountAndSaveTakeTheirSizes) {
  auto* s = openNew(QStringLiteral("received"));
  const struct {
    const char* name;
    int px;
    int weight;
  } cases[] = {{"entryAmount", 24, QFont::ExtraBold}, {"entrySave", 16, QFont::Bold}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = s->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_TRUE(w);
    // QFont::pixelSize() answers -1 for a font sized in points, so this also fails when a size is
    // set through setPointSize.
    EXPECT_EQ(w->font().pixelSize(), c.px);
    EXPECT_EQ(w->font().weight(), c.weight);
  }
}

TEST_F(EntryScreenTest, AmountsThatAreNoNumberAskForAnAmount) {
  auto* s = openNew(QStringLiteral("gave"));
  for (const char* typed : {"", "0", "nan", "inf", "-inf", "abc"}) {
    SCOPED_TRACE(typed);
    type(s, QStringLiteral("entryAmount"), QString::fromUtf8(typed));
    // Zero stands for an empty, a zero and an unreadable amount alike, which is why they share one
    // message.
    EXPECT_EQ(s->typedPaisa(), 0);
    save(s);
    EXPECT_EQ(snackText(), "Enter an amount");
    EXPECT_FALSE(slot->isDone());
  }
  EXPECT_EQ(liveEntries(), 0);
}

TEST_F(EntryScreenTest, NoCashWalletYetRefusesInsteadOfSavingWithoutLegs) {
  // With the wallets cursor reset, the form can't settle on a cash account for the payment. Saving
  // anyway would lower the khata balance while no wallet received the money.
  db->resetCursorFor(QStringLiteral("wallets"));
  auto* s = openNew(QStringLiteral("received"));
  type(s, QStringLiteral("entryAmount"), QStringLiteral("500"));
  save(s);
  EXPECT_FALSE(slot->isDone());
  EXPECT_EQ(liveEntries(), 0);
  EXPECT_TRUE(snackText().contains("cash account"));
  // The form stays open after a refusal, so the busy state has to end for a second try to be
  // possible.
  EXPECT_FALSE(s->saving());
}

TEST_F(EntryScreenTest, NoAccountAndAccountsOff) {
  // A "gave" entry whose account choice was cleared: no legs, no payment type.
  auto* s = openNew(QStringLiteral("gave"));
  type(s, QStringLiteral("entryAmount"), QStringLiteral("200"));
  // An empty split means that no account was chosen, which is different from one leg without an
  // account: that one is cash.
  s->setSplit(PaymentSplit{});
  // Switching sides and back on a new entry brings the cash chip back.
  s->setType(QStringLiteral("received"));
  EXPECT_EQ(s->split().legs.size(), 1);
  s->setType(QStringLiteral("gave"));
  // Cleared a second time because the change of side above put the cash leg back; without this the
  // entry would be saved with a leg.
  s->setSplit(PaymentSplit{});
  save(s);
  ASSERT_TRUE(slot->isDone());
  QString id = lastEntryId();
  // The payment type is NULL here, which text() reports as an empty optional.
  EXPECT_FALSE(text("SELECT payment_type FROM entries WHERE id = ?", id));
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(khataBalance(), 20000);

  // This switch is reached through a static function and not through the test's container, so the
  // test puts it back on itself before it ends.
  auto& on = AppConfigRepo::notifiers().khataWalletsEnabled;
  on.set(false);
  auto* r = openNew(QStringLiteral("received"));
  type(r, QStringLiteral("entryAmount"), QStringLiteral("50"));
  EXPECT_FALSE(r->findChild<QWidget*>(QStringLiteral("entryPaymentCard")));
  // The card follows the switch while the form is open.
  on.set(true);
  test::settle();
  // The same pointer is used to the end of the test: switching off hides the card and keeps the
  // widget, so its visibility is checked and not its presence.
  auto* card = r->findChild<QWidget*>(QStringLiteral("entryPaymentCard"));
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isVisibleTo(r));
  on.set(false);
  test::settle();
  EXPECT_FALSE(card->isVisibleTo(r));
  save(r);
  on.set(true);
  id = lastEntryId();
  // With accounts off a received entry still says "cash" but has no leg, so no wallet changes. The
  // khata goes from 20000 to 20000 - 5000 = 15000.
  EXPECT_EQ(text("SELECT payment_type FROM entries WHERE id = ?", id), QString("cash"));
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(khataBalance(), 15000);
}

// Changing an entry must take back what its old legs did to the wallets before the new ones count.
// The first half changes amounts and adds an account, the second removes the account altogether.
TEST_F(EntryScreenTest, EditingKeepsSplitsInLineWithWallets) {
  const QString id = addStored(QStringLiteral("received"), 100000,
                               QList<WalletLeg>{{QStringLiteral("bank"), 60000}, {QStringLiteral("mobile"), 40000}});
  EXPECT_EQ(walletBalance(QStringLiteral("bank")), 60000);
  auto* s = openEdit(id);
  // The legs of a stored entry are loaded apart from the form's opening, so the split is worth
  // reading once this is false.
  EXPECT_FALSE(s->legsLoading());
  ASSERT_EQ(s->split().legs.size(), 2);
  EXPECT_EQ(s->split().legs[0].amountPaisa, 60000);
  // The field shows the plain number, without grouping and without empty decimals.
  EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->text(), "1000");
  // A larger amount over three accounts.
  type(s, QStringLiteral("entryAmount"), QStringLiteral("1500"));
  s->setSplit(PaymentSplit{{PaymentLeg{walletRow("bank"), 50000}, PaymentLeg{walletRow("mobile"), 50000},
                            PaymentLeg{std::nullopt, 50000}}});
  const qint64 outboxBefore = outbox(QStringLiteral("wallet_transactions"));
  save(s);
  ASSERT_TRUE(slot->isDone());
  EXPECT_EQ(liveLegs(id), 3);
  // The new leg replaces the old one: 60000 - 60000 + 50000 = 50000. Adding the new leg on top
  // would give 110000.
  EXPECT_EQ(walletBalance(QStringLiteral("bank")), 50000);
  EXPECT_EQ(walletBalance(QStringLiteral("mobile")), 50000);
  EXPECT_EQ(walletBalance(cashId()), 50000);
  // The khata follows the new amount in the same way, from -100000 to -150000.
  EXPECT_EQ(khataBalance(), -150000);
  EXPECT_GT(outbox(QStringLiteral("wallet_transactions")), outboxBefore);

  // Clearing the account of a "gave" entry that had one removes its legs and payment type.
  const QString gave = addStored(QStringLiteral("gave"), 30000, QList<WalletLeg>{{QStringLiteral("bank"), 30000}});
  auto* g = openEdit(gave);
  ASSERT_EQ(g->split().legs.size(), 1);
  // A set account tells this bank leg from a cash leg, whose account is empty.
  EXPECT_TRUE(g->split().legs[0].account);
  g->setSplit(PaymentSplit{});
  save(g);
  EXPECT_EQ(liveLegs(gave), 0);
  EXPECT_FALSE(text("SELECT payment_type FROM entries WHERE id = ?", gave));
  EXPECT_EQ(walletBalance(QStringLiteral("bank")), 50000);
}

// The form is opened while the change is still allowed, and the ground is then changed under it by
// SQL. The save therefore has to check the stored state again and can't rely on what the form
// read.
TEST_F(EntryScreenTest, RefusedEditsSayWhy) {
  const QString id = addStored(QStringLiteral("received"), 10000, QList<WalletLeg>{{QStringLiteral("bank"), 10000}});
  // A wallet of the payment went to the trash after the form opened.
  auto* s = openEdit(id);
  type(s, QStringLiteral("entryAmount"), QStringLiteral("120"));
  // The leg carries a wallet row read before the deletion that follows, so the form itself still
  // holds a live account.
  s->setSplit(PaymentSplit{{PaymentLeg{walletRow("mobile"), 0}}});
  run("UPDATE wallets SET deleted_at = 1 WHERE id = 'mobile'");
  save(s);
  EXPECT_FALSE(slot->isDone());
  EXPECT_EQ(snackText(), "This entry went into a deleted account \u2014 restore the account first");
  EXPECT_FALSE(s->saving());
  // The wallet is restored first, so the second refusal can come from the closed khata alone.
  run("UPDATE wallets SET deleted_at = NULL WHERE id = 'mobile'");
  // The khata was closed meanwhile: the message names the closed khata.
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  save(s);
  EXPECT_FALSE(slot->isDone());
  EXPECT_EQ(snackText(), "This khata is closed \u2014 reopen it first");
  // The typed 120 would have been 12000 paisa; the stored 10000 shows that neither attempt wrote.
  EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", id), 10000);
}

// A reported payment is confirmed with its entry: both point at each other and the
// customer's login is told once.
TEST_F(EntryScreenTest, PaymentSubmissionIsConfirmedWithItsEntry) {
  // The report waits as pending, with an amount of Rs 2,500.50 and no entry linked to it.
  run("INSERT INTO payment_submissions (id, business_id, party_id, khata_id, amount_paisa, status, created_at, updated_at) "
      "VALUES ('sub-1', 'biz', 'p1', 'k1', 250050, 'pending', 0, 0)");
  EntryScreenArgs a;
  a.type = QStringLiteral("received");
  a.prefillPaisa = 250050;
  a.prefillNote = QStringLiteral("Screenshot payment");
  a.paymentSubmissionId = QStringLiteral("sub-1");
  auto* s = open(a);
  // 250050 paisa is shown as 2500.5: the closing zero is dropped, and the save reads the same
  // amount back.
  EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->text(), "2500.5");
  save(s);
  ASSERT_TRUE(slot->isDone());
  const QString id = lastEntryId();
  // The caller gets the id of the new entry here, not just true.
  EXPECT_EQ(slot->result().value, QVariant(id));
  EXPECT_EQ(text("SELECT payment_submission_id FROM entries WHERE id = ?", id), QString("sub-1"));
  EXPECT_EQ(text("SELECT confirmed_entry_id FROM payment_submissions WHERE id = 'sub-1'"), id);
  EXPECT_EQ(text("SELECT status FROM payment_submissions WHERE id = 'sub-1'"), QString("confirmed"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE user_id = 'cust-user' AND kind = 'payment_confirmed'"), 1);
}

TEST_F(EntryScreenTest, PrivateNoteFollowsThePermission) {
  auto* s = openNew(QStringLiteral("gave"));
  // The note leads with its note mark, the private note with a lock.
  for (const char* icon : {"entryNoteIcon", "entryPrivateNoteIcon"})
    EXPECT_FALSE(s->findChild<QLabel*>(QString::fromLatin1(icon))->pixmap().isNull()) << icon;
  type(s, QStringLiteral("entryAmount"), QStringLiteral("10"));
  // The blanks around the text are there to be trimmed at the save; those inside it stay.
  type(s, QStringLiteral("entryPrivateNote"), QStringLiteral("  owes more later "));
  save(s);
  const QString id = lastEntryId();
  EXPECT_EQ(text("SELECT note FROM entry_private_notes WHERE entry_id = ?", id), QString("owes more later"));
  auto* e = openEdit(id);
  EXPECT_EQ(e->findChild<QPlainTextEdit*>(QStringLiteral("entryPrivateNote"))->toPlainText(), "owes more later");
  // A note of blanks trims to nothing and so removes the stored one. The count below looks at live
  // rows, so it holds whether the row is deleted or just marked.
  type(e, QStringLiteral("entryPrivateNote"), QStringLiteral("   "));
  save(e);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_private_notes WHERE entry_id = ? AND deleted_at IS NULL", id), 0);
  denied.insert(QStringLiteral("view_private_notes"));
  // The permission was already answered for the earlier forms. Without the invalidation the new
  // form could be given that earlier answer instead of the denial.
  container->invalidate(hasPermProvider(QStringLiteral("view_private_notes")));
  auto* n = openNew(QStringLiteral("gave"));
  // The field is hidden and not left out: it is still found by name, so its visibility to the form
  // is what counts.
  EXPECT_FALSE(n->findChild<QPlainTextEdit*>(QStringLiteral("entryPrivateNote"))->isVisibleTo(n));
}

TEST_F(EntryScreenTest, NotesTakeSeveralLinesInTheirOwnScript) {
  // Both notes keep their line breaks, grow from one line up to four and then scroll,
  // and an Urdu note is written right to left.
  auto* s = openNew(QStringLiteral("received"));
  type(s, QStringLiteral("entryAmount"), QStringLiteral("10"));
  struct Case {
    const char* field;
    QString text;
    // Lines the field should show, not lines in the text: six lines of text give 4 here.
    int lines;
    Qt::LayoutDirection direction;
  };
  const QString urdu = QString::fromUtf8("\u0628\u0627\u0642\u06cc \u0627\u06af\u0644\u06d2 \u06c1\u0641\u062a\u06d2");
  const Case cases[] = {
      {"entryNote", QStringLiteral("first"), 1, Qt::LeftToRight},
      {"entryNote", QStringLiteral("one\ntwo"), 2, Qt::LeftToRight},
      {"entryNote", QStringLiteral("1\n2\n3\n4\n5\n6"), 4, Qt::LeftToRight},
      {"entryPrivateNote", urdu, 1, Qt::RightToLeft},
      {"entryPrivateNote", QStringLiteral("a\nb\nc"), 3, Qt::LeftToRight},
  };
  // Height of a one-line field, the base for the taller cases. A one-line case has to come first,
  // and the Urdu case measures it afresh before the private note's three-line case.
  int oneLine = 0;
  for (const Case& c : cases) {
    auto* f = s->findChild<AutoDirectionField*>(QString::fromLatin1(c.field));
    ASSERT_TRUE(f) << c.field;
    f->setFocus();
    f->clear();
    const QStringList lines = c.text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      // The breaks go through the keyboard to prove that Return adds a line here. The text between
      // them is inserted directly, which also serves the script that has no plain key for each
      // letter.
      if (i > 0) QTest::keyClick(f, Qt::Key_Return);
      f->insertPlainText(lines[i]);
    }
    test::settle();
    EXPECT_EQ(f->toPlainText(), c.text) << c.field;
    if (c.lines == 1) oneLine = f->height();
    const int step = f->fontMetrics().lineSpacing();
    // Six lines stop at four, so the expected height is the base plus 3 line spacings.
    EXPECT_EQ(f->height(), oneLine + (c.lines - 1) * step) << c.field << " " << c.lines;
    EXPECT_EQ(f->currentDirection(), c.direction) << c.field;
  }
  // A press on empty space takes the focus off the field being typed in.
  auto* typing = s->findChild<AutoDirectionField*>(QStringLiteral("entryPrivateNote"));
  // A widget reports the focus only while its window is the active one.
  s->window()->activateWindow();
  typing->setFocus();
  test::settle();
  ASSERT_TRUE(typing->hasFocus());
  QWidget* empty = s->findChild<QWidget*>(QStringLiteral("entryBody"));
  // Two pixels in from the left and bottom edges, where the body shows no field.
  QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(2, empty->height() - 2));
  test::settle();
  EXPECT_FALSE(typing->hasFocus());
  type(s, QStringLiteral("entryNote"), QString());
  auto* note = s->findChild<AutoDirectionField*>(QStringLiteral("entryNote"));
  note->setPlainText(QStringLiteral("paid at the shop\nby his son"));
  save(s);
  const QString id = lastEntryId();
  EXPECT_EQ(text("SELECT note FROM entries WHERE id = ?", id), QString("paid at the shop\nby his son"));
  // The private note still holds the last case of the loop above, which is why three lines are
  // expected.
  EXPECT_EQ(text("SELECT note FROM entry_private_notes WHERE entry_id = ?", id), QString("a\nb\nc"));
  auto* e = openEdit(id);
  EXPECT_EQ(e->findChild<AutoDirectionField*>(QStringLiteral("entryNote"))->toPlainText(), "paid at the shop\nby his son");
}

TEST_F(EntryScreenTest, LockedSideAndFixedDay) {
  // The khata's principal sale may not change sides; the repository says why.
  const QString sale = addStored(QStringLiteral("gave"), 100000, std::nullopt);
  auto* s = openEdit(sale);
  EXPECT_FALSE(s->canFlip());
  // A fast fling on the locked switcher is no gesture: no change and no snack.
  auto* sw = s->findChild<MoneyDirectionSwitch*>(QStringLiteral("entrySwitcher"));
  ASSERT_TRUE(sw);
  const int mid = sw->width() / 2;
  // With dx = -60 the press is 30 pixels right of the middle and the release 30 left of it, and 60
  // goes the other way, so both directions are tried.
  for (const int dx : {-60, 60}) {
    QTest::mousePress(sw, Qt::LeftButton, {}, QPoint(mid - dx / 2, sw->height() / 2));
    QTest::mouseRelease(sw, Qt::LeftButton, {}, QPoint(mid + dx / 2, sw->height() / 2));
    EXPECT_EQ(s->type(), "gave") << dx;
    EXPECT_TRUE(snackText().isEmpty()) << dx;
  }
  // Asking for the side directly is refused with a snack. It comes after the flings because they
  // are checked by the absence of one.
  s->setType(QStringLiteral("received"));
  EXPECT_EQ(s->type(), "gave");
  EXPECT_FALSE(snackText().isEmpty());
  EXPECT_NE(snackText(), "Enter an amount");
  // A discount keeps its day.
  const QString discount = addStored(QStringLiteral("received"), 500, std::nullopt);
  // The mark is set by SQL, since addStored has no parameter for it.
  run("UPDATE entries SET settlement = 'discount' WHERE id = ?", discount);
  auto* d = openEdit(discount);
  EXPECT_TRUE(d->dayIsFixed());
  const QDateTime before = d->date();
  // The call is ignored without an error, so the date has to be compared to see it.
  d->setDate(before.addDays(-3));
  EXPECT_EQ(d->date(), before);
  EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("entryDatePicker"))->isVisibleTo(d));
}

TEST_F(EntryScreenTest, DiscardQuestionOnlyForTypedInput) {
  auto* s = openNew(QStringLiteral("gave"));
  // Blanks alone don't count as input, so leaving such a form needs no question.
  type(s, QStringLiteral("entryNote"), QStringLiteral("   "));
  EXPECT_FALSE(s->hasTypedInput());
  type(s, QStringLiteral("entryAmount"), QStringLiteral("5"));
  EXPECT_TRUE(s->hasTypedInput());
  // False means that the page was not popped; the form stays and its slot is still open.
  EXPECT_FALSE(stack->maybePop());
  test::settle();
  EXPECT_FALSE(slot->isDone());
}

// The payment card picks through the shared account picker: its title, one card per
// account with its balance, the search box, the mark on the current account and
// "New bank account"; with the cash chip taken, no other cash wallet is offered.
TEST_F(EntryScreenTest, AccountsArePickedThroughTheSharedPicker) {
  // A second cash wallet that is not the default. It must be missing from the list below, which
  // holds bank and mobile alone.
  run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
      "VALUES ('till', 'biz', 'cash', 'Second till', 0, 0, 0)");
  auto* s = openNew(QStringLiteral("received"));
  type(s, QStringLiteral("entryAmount"), QStringLiteral("500"));
  // Sheets that are closed or closing may still be children of the window, so the visible one is
  // taken. The cast on the last return is needed because both returns of a lambda must have the
  // same type.
  const auto picker = [&] {
    for (auto* p : window->findChildren<AccountPickerSheet*>())
      if (p->isVisible()) return p;
    return static_cast<AccountPickerSheet*>(nullptr);
  };
  const auto shownIds = [](AccountPickerSheet* p) {
    QStringList ids;
    for (const auto& w : p->shown()) ids << w.id();
    return ids;
  };
  // The split opened from the cash chip: the cash chip is taken.
  test::click(s->findChild<QWidget*>(QStringLiteral("paySplitOpen")));
  test::settle();
  AccountPickerSheet* sheet = picker();
  ASSERT_TRUE(sheet);
  QStringList labels;
  for (auto* l : sheet->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Choose account"))) << labels.join(u'|').toStdString();
  EXPECT_EQ(shownIds(sheet), (QStringList{QStringLiteral("bank"), QStringLiteral("mobile")}));
  EXPECT_TRUE(sheet->searchField()->isVisible());
  EXPECT_TRUE(sheet->offersCreate());
  test::savePng(window.get(), QStringLiteral("entry_account_picker"));
  // The typed text is not part of the id "mobile", so the search has to match on something else
  // the account shows.
  QTest::keyClicks(sheet->searchField(), QStringLiteral("jazz"));
  test::settle();
  EXPECT_EQ(shownIds(sheet), QStringList{QStringLiteral("mobile")});
  sheet->choose(walletRow(QStringLiteral("mobile")));
  test::settle();
  ASSERT_EQ(s->split().legs.size(), 2);
  // Leg 0 is the cash the split started from, and the picked account is added behind it.
  EXPECT_EQ(s->split().legs[1].account->id(), QStringLiteral("mobile"));
  // Re-picking a row marks its account as the current one.
  test::click(s->findChild<QWidget*>(QStringLiteral("paySplitPick-1")));
  test::settle();
  // The sheet is looked up anew, because the earlier one was closed by the choice.
  sheet = picker();
  ASSERT_TRUE(sheet);
  auto* current = sheet->findChild<WalletCard*>(QStringLiteral("walletCard_mobile"));
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->selectedLook());
  EXPECT_FALSE(sheet->findChild<WalletCard*>(QStringLiteral("walletCard_bank"))->selectedLook());
  sheet->dismiss();
  test::settle();
}

// A write the database refuses keeps the form open with what was typed and says so;
// nothing is written and the program goes on.
TEST_F(EntryScreenTest, RefusedWritesKeepTheFormAndSaySo) {
  // Entry and balance are taken before the triggers exist, since the insert trigger would refuse
  // this one too.
  const QString stored = addStored(QStringLiteral("gave"), 40000, std::nullopt);
  const qint64 balance = khataBalance();
  // RAISE(ABORT) makes SQLite fail the statement and undo its changes, which stands in for a real
  // write error. One trigger meets the new entry and the other the changed one.
  run("CREATE TRIGGER refuse_entry_insert BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  run("CREATE TRIGGER refuse_entry_update BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  struct Case {
    const char* what;
    // A function and not a form, so that each form is opened in its own turn of the loop and slot
    // belongs to it.
    std::function<EntryScreen*()> open;
  };
  const std::vector<Case> cases = {
      {"a new payment", [&] { return openNew(QStringLiteral("received")); }},
      {"a changed entry", [&] { return openEdit(stored); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryScreen* s = c.open();
    ASSERT_TRUE(s);
    type(s, QStringLiteral("entryAmount"), QStringLiteral("750"));
    type(s, QStringLiteral("entryNote"), QStringLiteral("Paid at the counter"));
    save(s);
    EXPECT_FALSE(slot->isDone());
    // The reader gets a general sentence; the database's own words don't reach the snack.
    EXPECT_EQ(snackText(), QStringLiteral("Something went wrong"));
    auto* host = SnackBarHost::of(window.get());
    EXPECT_TRUE(host && host->current() && host->current()->isError());
    EXPECT_FALSE(s->saving());
    EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->text(), QStringLiteral("750"));
    EXPECT_EQ(s->findChild<QPlainTextEdit*>(QStringLiteral("entryNote"))->toPlainText(), QStringLiteral("Paid at the counter"));
    EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("entrySave"))->isEnabled());
    // The one live entry is the stored one, in both cases.
    EXPECT_EQ(liveEntries(), 1);
    EXPECT_EQ(khataBalance(), balance);
    EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", stored), 40000);
    // Clears the refused form away before the next case opens its own.
    stack->popToFirst();
    test::settle();
  }
}

}  // namespace
}  // namespace qirvane
