// One wallet transaction: transfer sides seen from either account, hidden accounts,
// a split payment, amounts rights, which actions each source offers (investor lines
// only to the owner), and a refused move of a khata entry reported with its reason.
#include "wallet_fixture.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/text/auto_text.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/form_aids.h"
#include "features/wallets/wallet_tx_detail_screen.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_screens.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include <QVBoxLayout>

namespace qirvane {
namespace {

using test::WalletFixture;

// Checks the page of one wallet transaction. Rows are written through the repos or as plain SQL, a
// screen is built from a wallet id and a leg id, renderNow() draws it, and the tests read back its
// rows, amounts, pills and rights. Rights come from the viewer held in the shared container, so a
// screen is drawn again after asStaff() replaces that viewer. A delete runs in a fixed order:
// remove() asks, settle() lets the question appear, answer(true) confirms, and the result is read
// from the snack bar and the tables. Amounts are in paisa, 100 to the rupee.
class WalletTxDetailTest : public WalletFixture {
 protected:
  // The base set-up runs before the bank() calls, which need its database. Account a starts with
  // 100000 paisa (Rs 1000), the figure the balance check further down counts from; b and c are
  // given no opening amount.
  void SetUp() override {
    WalletFixture::SetUp();
    bank("a", "HBL", 100000);
    bank("b", "Meezan");
    bank("c", "JazzCash");
  }
  // Keeps the order of the rows, so a test can check a label's position as well as its presence.
  QStringList labels(const WalletTxDetailScreen& s) {
    QStringList out;
    for (const auto& r : s.rows()) out << r.label;
    return out;
  }
  // The first row with the key wins. A missing row gives an empty string, so a match with a
  // non-empty text also proves that the row is there.
  QString value(const WalletTxDetailScreen& s, const QString& key) {
    for (const auto& r : s.rows())
      if (r.key == key) return r.value;
    return {};
  }
  // Same lookup as value(); a row that is absent and a row without an icon both come back empty.
  QString icon(const WalletTxDetailScreen& s, const QString& key) {
    for (const auto& r : s.rows())
      if (r.key == key) return r.icon;
    return {};
  }
  // Writes one outgoing line straight into the table, without the repo, so the test picks the id
  // and the source itself. Lines that share source and sourceId make up one split. Every line gets
  // the same tx_date and created_at, so time alone can't put them in order.
  void leg(const QString& id, const QString& wallet, qint64 amount, const QString& source, const QString& sourceId) {
    db->connection().run(
        QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                       "source, source_id, created_at, updated_at, created_by) VALUES (?, 'biz', ?, 'out', ?, 1741600000, "
                       "?, ?, 1741600000, 1741600000, 'u1')"),
        id, wallet, amount, source, sourceId);
  }
  // Empty when the widget has no host or the host shows nothing, so a missing message fails the
  // comparison and doesn't crash on a null pointer.
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
};

TEST_F(WalletTxDetailTest, TransferSeenFromTheReceivingAccount) {
  // 5000 paisa leave a and reach b, one leg in each account. The out leg is a's, yet the screen is
  // opened for b with that leg's id, so the page has to find b's own leg by itself.
  repo().transferBetween("u1", 5000, "biz", "a", QString("rent"), "b", QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
  const QString outLeg = text("SELECT id FROM wallet_transactions WHERE direction = 'out'");
  WalletTxDetailScreen screen(*container, "b", outLeg);
  screen.renderNow();
  EXPECT_EQ(screen.directionText(), "Money in");  // swapped to the viewed account's leg
  EXPECT_EQ(screen.amountText(), "+ Rs 50");
  const QStringList l = labels(screen);
  // Guards the fixed index below: with a shorter list l[2] would read past the end.
  ASSERT_GE(l.size(), 4);
  EXPECT_EQ(l[2], "From account");
  EXPECT_EQ(value(screen, "from"), "HBL");
  EXPECT_EQ(value(screen, "to"), "Meezan");
  // The viewed account's row shows its kind, the other leg's a swap, whichever comes first.
  EXPECT_EQ(icon(screen, "from"), "round/swap_horiz");
  EXPECT_EQ(icon(screen, "to"), "outlined/account_balance");
  EXPECT_EQ(value(screen, "note"), "rent");
  EXPECT_EQ(value(screen, "by"), "Me");
  EXPECT_TRUE(screen.canEdit());
  EXPECT_TRUE(screen.canDelete());
  // The other account hidden: only "Account".
  asStaff({{"view_wallets", "true"}, {"view_wallet_entries", "true"}, {"view_wallet_other_accounts", "true"},
           {"wallet_scope", "picked"}, {"wallet_ids", "b"}});
  // The same screen is drawn again, not a new one, so the new viewer's rights must also replace
  // what is already on the page. Only b is in the picked scope, which leaves a as the hidden side.
  screen.renderNow();
  EXPECT_TRUE(labels(screen).contains("Account"));
  EXPECT_FALSE(labels(screen).contains("Other account"));
  EXPECT_FALSE(labels(screen).contains("From account"));
  EXPECT_TRUE(screen.amountText().isEmpty());  // no amounts right
  EXPECT_FALSE(screen.canEdit() || screen.canDelete());  // no "wallet_manual_txn"
}

// The header card: the direction's arrow icon before the amount, which scales down
// as a whole to fit a narrow window rather than being cut.
TEST_F(WalletTxDetailTest, TheHeaderShowsTheArrowAndFitsALongAmount) {
  // 123456789012 paisa is over 1.2 billion rupees, too long for a 300 px window at full size,
  // while Rs 50 fits easily into 700 px. One line goes each way, so the query by direction in the
  // loop finds exactly one id.
  repo().addManual("u1", 123456789012, "biz", "out", QString("stock"), QDateTime(QDate(2025, 3, 12), QTime(9, 0)), "a");
  repo().addManual("u1", 5000, "biz", "in", QString("sale"), QDateTime(QDate(2025, 3, 12), QTime(10, 0)), "a");
  struct Case {
    const char* direction;
    const char* arrow;
    int width;
    bool shrinks;
  };
  const Case cases[] = {{"out", "round/north_east", 300, true}, {"in", "round/south_west", 700, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    WalletTxDetailScreen screen(*container, "a", text(QString("SELECT id FROM wallet_transactions WHERE direction = '%1'").arg(c.direction)));
    // The size is set and the screen shown before drawing, and settle() follows, because the
    // checks below measure real geometry, which is final only once the layout has run.
    screen.resize(c.width, 800);
    screen.show();
    screen.renderNow();
    settle();
    auto* arrow = screen.findChild<QLabel*>("walletTxArrow");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->property("iconName").toString(), c.arrow);
    auto* amount = screen.findChild<ShrinkTitle*>("walletTxAmount");
    ASSERT_TRUE(amount);
    auto* head = screen.findChild<QWidget*>("walletTxHeader");
    ASSERT_TRUE(head);
    // Maps the amount's right edge into the header's coordinates; it may touch the header's edge
    // but not pass it.
    EXPECT_LE(amount->mapTo(head, QPoint(amount->width(), 0)).x(), head->width());
    // Checked in both directions: the long amount must shrink and the short one must not, so a
    // header that scaled every amount would fail too.
    EXPECT_EQ(amount->scale() < 1.0, c.shrinks);
    // A tinted card with rounded corners: its corner holds none of the tint.
    const QImage drawn = head->grab().toImage();
    EXPECT_NE(drawn.pixel(1, 1), drawn.pixel(drawn.width() / 2, 4));
  }
}

TEST_F(WalletTxDetailTest, SplitPaymentCountsHiddenLegsInTheTotal) {
  leg("l1", "a", 10000, "expense", "x1");
  leg("l2", "b", 20000, "expense", "x1");
  leg("l3", "c", 30000, "expense", "x1");
  asStaff({{"view_wallets", "true"}, {"view_wallet_entries", "true"}, {"view_wallet_entry_amounts", "true"},
           {"view_wallet_other_accounts", "true"}, {"wallet_scope", "picked"}, {"wallet_ids", "a,b"}});
  // The viewer's scope is a and b, so c is hidden. The total is still 10000 + 20000 + 30000 =
  // 60000 paisa, Rs 600, while the only pill is b's: a is the account being viewed and c may not
  // be named.
  WalletTxDetailScreen screen(*container, "a", "l1");
  screen.renderNow();
  EXPECT_EQ(screen.splitTotal(), "Total Rs 600");
  ASSERT_EQ(screen.splitPills().size(), 1);
  EXPECT_TRUE(screen.splitPills()[0].startsWith("Meezan"));
}

// The other legs come in the order the split wrote them, not in the order of their ids
// (a split's ids are derived): written last-id first, in one second, both ways round.
TEST_F(WalletTxDetailTest, SplitLegsComeInTheOrderTheyWereWritten) {
  // Both orders differ from the order of the ids. In the first, l2 holds Rs 200 and l1 Rs 300, so
  // sorting by id would put Rs 300 first; in the second, l3 holds Rs 200 and l2 Rs 300, and
  // sorting by id would again turn them round.
  for (const QStringList& written : {QStringList{"l3", "l2", "l1"}, QStringList{"l1", "l3", "l2"}}) {
    SCOPED_TRACE(written.join(' ').toStdString());
    // Both rounds use the same three ids and the same source id x1, so lines left over from the
    // first would get mixed up with the second split.
    db->connection().exec("DELETE FROM wallet_transactions");
    const QStringList wallets{"a", "b", "c"};
    for (int i = 0; i < written.size(); ++i) leg(written[i], wallets[i], 10000 * (i + 1), "expense", "x1");
    // written[0] is always the leg in account a, so the page opens on a's own leg and the other
    // two become the pills.
    WalletTxDetailScreen screen(*container, "a", written[0]);
    screen.renderNow();
    const QStringList pills = screen.splitPills();
    ASSERT_EQ(pills.size(), 2);
    // The second leg written (wallet b, Rs 200) before the third (wallet c, Rs 300).
    EXPECT_TRUE(pills[0].endsWith("Rs 200")) << pills.join(" | ").toStdString();
    EXPECT_TRUE(pills[1].endsWith("Rs 300")) << pills.join(" | ").toStdString();
  }
}

// The split card's other legs are pills in a wrap: each names its account with the
// masked number after it and the leg's amount, and stays inside a narrow card.
TEST_F(WalletTxDetailTest, SplitLegsArePillsThatFitAndOpenTheirAccount) {
  db->connection().exec("UPDATE wallets SET name = 'Meezan Bank current account for the shop and the stores', "
                        "account_no_last4 = '4321' WHERE id = 'b'");
  // The name set above has 55 characters, which makes b's pill the one that puts the 360 px page
  // under strain.
  leg("l1", "a", 10000, "expense", "x1");
  leg("l2", "b", 20000, "expense", "x1");
  leg("l3", "c", 30000, "expense", "x1");
  WalletTxDetailScreen screen(*container, "a", "l1");
  screen.resize(360, 800);
  screen.show();
  screen.renderNow();
  settle();
  auto* flow = screen.findChild<QWidget*>("walletTxSplitPills");
  ASSERT_TRUE(flow);
  EXPECT_FALSE(screen.findChild<QLabel*>("walletTxSplitIcon")->pixmap().isNull());
  auto* pill = screen.findChild<QAbstractButton*>("wtxSplitLeg_l2");
  ASSERT_TRUE(pill);
  // The pill's words are checked through its accessible name: four bullets before the last digits,
  // then 20000 paisa as Rs 200 at the very end.
  EXPECT_TRUE(pill->accessibleName().contains(QString::fromUtf8("\u2022\u2022\u2022\u2022 4321"))) << pill->accessibleName().toStdString();
  EXPECT_TRUE(pill->accessibleName().endsWith("Rs 200")) << pill->accessibleName().toStdString();
  // geometry() is in the coordinates of the widget's parent, so this comparison relies on the pill
  // being a direct child of the flow.
  EXPECT_LE(pill->geometry().right(), flow->width());
  ASSERT_TRUE(screen.findChild<QAbstractButton*>("wtxSplitLeg_l3"));
  // The leg being viewed gets no pill of its own.
  EXPECT_FALSE(screen.findChild<QAbstractButton*>("wtxSplitLeg_l1"));
  // The heading and the line over the pills stop at two lines, the total at one.
  for (const auto& [name, lines] : {std::pair{"walletTxSplitTitle", 2}, {"walletTxSplitRest", 2}, {"walletTxSplitTotal", 1}}) {
    SCOPED_TRACE(name);
    auto* text = screen.findChild<AutoText*>(name);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content().maxLines, lines);
    EXPECT_EQ(text->content().overflow, TextOverflow::ellipsis);
  }
  test::savePng(&screen, QStringLiteral("wallet_tx_split_360"));
}

TEST_F(WalletTxDetailTest, InvestorLinesOnlyForTheOwner) {
  db->connection().exec(
      "INSERT INTO investors (id, business_id, name, created_at, updated_at) VALUES ('inv', 'biz', 'Asad', 0, 0)");
  db->connection().exec(
      "INSERT INTO investor_txns (id, business_id, investor_id, kind, amount_paisa, tx_date, created_at, updated_at) "
      "VALUES ('it1', 'biz', 'inv', 'capital_in', 5000, 1741600000, 0, 0)");
  leg("l1", "a", 5000, "investor", "it1");
  WalletTxDetailScreen screen(*container, "a", "l1");
  screen.renderNow();
  EXPECT_TRUE(screen.canDelete());
  // This staff member may write manual entries and manage accounts, and still gets neither action
  // on an investor line.
  asStaff({{"view_wallets", "true"}, {"view_wallet_entries", "true"}, {"view_wallet_other_accounts", "true"},
           {"wallet_manual_txn", "true"}, {"manage_wallets", "true"}});
  screen.renderNow();
  EXPECT_FALSE(screen.canDelete());
  EXPECT_FALSE(screen.canEdit());
}

// The delete of an investor's line is confirmed after the line, or its investor alone,
// went by a pull while the question was open: nothing is written, the line's money is
// not given back twice, and the page says the line was deleted.
TEST_F(WalletTxDetailTest, AnInvestorLineDeletedAfterItOrItsInvestorWentWritesNothing) {
  db->connection().exec(
      "INSERT INTO investors (id, business_id, name, created_at, updated_at) VALUES ('inv', 'biz', 'Asad', 0, 0)");
  // Three ways for the record to go: the investor marked deleted, the investor's line marked
  // deleted, and the investor's row removed altogether.
  for (const char* gone : {"UPDATE investors SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = 'inv'",
                           "UPDATE investor_txns SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = 'it1'",
                           "DELETE FROM investors WHERE id = 'inv'"}) {
    SCOPED_TRACE(gone);
    // Each round is brought back to the same state. The insert does nothing while the investor's
    // row exists and restores it if it was removed; clearing the marks undoes the first round,
    // which would otherwise leave the investor deleted for the second.
    db->connection().exec("DELETE FROM investor_txns");
    db->connection().exec("DELETE FROM wallet_transactions");
    db->connection().exec(
        "INSERT OR IGNORE INTO investors (id, business_id, name, created_at, updated_at) VALUES ('inv', 'biz', 'Asad', 0, 0)");
    db->connection().exec("UPDATE investors SET deleted_at = NULL, deleted_by = NULL");
    db->connection().exec(
        "INSERT INTO investor_txns (id, business_id, investor_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('it1', 'biz', 'inv', 'capital_in', 5000, 1741600000, 0, 0)");
    leg("l1", "a", 5000, "investor", "it1");
    WalletTxDetailScreen screen(*container, "a", "l1");
    screen.show();
    screen.renderNow();
    ASSERT_TRUE(screen.canDelete());
    screen.remove();
    settle();
    // The order matters: the question was opened while the record was intact, and the record goes
    // only now. The page therefore has to look again when the answer comes and can't rely on what
    // it saw when it asked.
    db->connection().exec(gone);
    // Counted after the record went and before the answer, so only the confirmation itself can
    // change the figures. The outbox isn't emptied between rounds, hence the comparison with an
    // earlier count and not with zero.
    const qint64 legs = count("SELECT COUNT(*) FROM wallet_transactions");
    const qint64 queued = count("SELECT COUNT(*) FROM outbox");
    ASSERT_TRUE(answer(true));
    settle();
    EXPECT_EQ(snack(&screen), "This entry was deleted");
    EXPECT_FALSE(screen.busy());
    EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), legs) << "no money given back";
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), queued);
  }
}

TEST_F(WalletTxDetailTest, ARefusedMoveOfAKhataEntryIsReportedWithItsReason) {
  db->connection().exec("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Ali', 0, 0)");
  // The closed status is what gets the delete refused. The page still offers the action, so the
  // refusal comes only after the question has been answered.
  db->connection().exec(
      "INSERT INTO khatas (id, business_id, party_id, khata_no, status, entries_local_complete, opened_at, created_at, "
      "updated_at) VALUES ('k1', 'biz', 'p1', 7, 'closed', 1, 0, 0, 0)");
  db->connection().exec(
      "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES "
      "('e1', 'biz', 'k1', 'received', 5000, 1741600000, 0, 0)");
  leg("l1", "a", 5000, "entry", "e1");
  WalletTxDetailScreen screen(*container, "a", "l1");
  screen.show();
  screen.renderNow();
  EXPECT_EQ(value(screen, "khata"), QString::fromUtf8("#7 \u00B7 Ali"));
  ASSERT_TRUE(screen.canDelete());
  screen.remove();
  settle();
  ASSERT_TRUE(answer(true));
  // No settle() stands between the answer and these checks, so the refusal has to be handled by
  // the time answer() returns: the page is free again, the entry keeps its null deleted_at and the
  // reason is on show.
  EXPECT_FALSE(screen.busy());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = 'e1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(snack(&screen), stringsFor(AppLanguage::en).extraTexts().value("walTrashKhataClosed"));
}

TEST_F(WalletTxDetailTest, ASupplierPaymentLegIsEditedAndDeletedWithThePayRight) {
  db->connection().exec(
      "INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', 'Rafiq', 0, 0)");
  // The payment goes through the repo, which also writes its wallet line; that line's id is then
  // looked up by its source. The single leg carries the whole 4000 paisa, equal to amountPaisa.
  NewPayment p;
  p.actorUserId = QStringLiteral("u1");
  p.businessId = QStringLiteral("biz");
  p.supplierPartyId = QStringLiteral("s1");
  p.amountPaisa = 4000;
  p.date = QDateTime(QDate(2025, 3, 12), QTime(9, 0));
  p.walletId = QStringLiteral("a");
  p.legs = QList<WalletLeg>{{QStringLiteral("a"), 4000}};
  const auto pay = container->read(supplierRepoProvider).addPayment(p);
  ASSERT_TRUE(pay.has_value());
  const QString legId = text("SELECT id FROM wallet_transactions WHERE source = 'supplier_payment'");
  struct Case {
    const char* who;
    std::optional<QHash<QString, QString>> staff;  // none: the owner
    bool actions;
    bool deletes;  // the trash also takes "delete_supplier_record"
  };
  // The rights are built up one at a time, which shows what each opens: seeing gives no action,
  // paying adds the edit, and the delete right on top of it adds the delete.
  const QHash<QString, QString> sees{{"view_wallets", "true"}, {"view_wallet_entries", "true"},
                                     {"view_wallet_other_accounts", "true"}, {"view_suppliers", "true"}};
  QHash<QString, QString> pays = sees;
  pays.insert("pay_suppliers", "true");
  QHash<QString, QString> paysAndDeletes = pays;
  paysAndDeletes.insert("delete_supplier_record", "true");
  const Case cases[] = {{"owner", std::nullopt, true, true},
                        {"staff who pays suppliers", pays, true, false},
                        {"staff who pays and deletes", paysAndDeletes, true, true},
                        {"staff who only sees", sees, false, false}};
  for (const Case& c : cases) {
    if (c.staff) asStaff(*c.staff);
    else container->read(walletViewerProvider).set(WalletViewer{});
    WalletTxDetailScreen screen(*container, "a", legId);
    screen.renderNow();
    EXPECT_EQ(screen.canEdit(), c.actions) << c.who;
    EXPECT_EQ(screen.canDelete(), c.deletes) << c.who;
    EXPECT_EQ(icon(screen, "supplier"), "outlined/local_shipping") << c.who;  // a named supplier: the truck
  }
  // The last round left the staff member who only sees in place; the delete below needs the owner
  // back.
  container->read(walletViewerProvider).set(WalletViewer{});
  WalletTxDetailScreen screen(*container, "a", legId);
  screen.show();
  screen.renderNow();
  screen.remove();
  settle();
  EXPECT_EQ(dialogText("confirmTitle"), "Delete payment?");
  ASSERT_TRUE(answer(true));
  // Deleting the leg deletes the payment behind it, so neither the payment nor its wallet line may
  // be left among the live rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_payments WHERE id = '" + *pay + "' AND deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment' AND deleted_at IS NULL"), 0);
  EXPECT_EQ(snack(&screen), "Payment moved to Trash");
}

// A supplier payment deleted while its leg's page was open is only reported: no
// question first.
TEST_F(WalletTxDetailTest, ASupplierPaymentDeletedMeanwhileIsReportedWithoutAsking) {
  db->connection().exec(
      "INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', 'Rafiq', 0, 0)");
  NewPayment p;
  p.actorUserId = QStringLiteral("u1");
  p.businessId = QStringLiteral("biz");
  p.supplierPartyId = QStringLiteral("s1");
  p.amountPaisa = 4000;
  p.date = QDateTime(QDate(2025, 3, 12), QTime(9, 0));
  p.walletId = QStringLiteral("a");
  p.legs = QList<WalletLeg>{{QStringLiteral("a"), 4000}};
  const auto pay = container->read(supplierRepoProvider).addPayment(p);
  ASSERT_TRUE(pay.has_value());
  const QString legId = text("SELECT id FROM wallet_transactions WHERE source = 'supplier_payment'");
  WalletTxDetailScreen screen(*container, "a", legId);
  screen.show();
  screen.renderNow();
  ASSERT_TRUE(screen.canDelete());
  // The page is neither told nor drawn again, so it still offers the delete, and remove() itself
  // has to find that the payment has gone.
  db->connection().run("UPDATE supplier_payments SET deleted_at = 5 WHERE id = ?", *pay);
  screen.remove();
  settle();
  // An empty title and an answer() that returns false both show that no question is open.
  EXPECT_EQ(dialogText("confirmTitle"), "");
  EXPECT_FALSE(answer(true));
  EXPECT_EQ(snack(&screen), "This entry was deleted");
  EXPECT_FALSE(screen.busy());
}

// "Edit entry" on a khata entry's leg opens the entry form holding that entry.
TEST_F(WalletTxDetailTest, EditingAKhataEntryLegOpensTheEntryForm) {
  // Comes before edit(), because the entry form is one of the ledger screens and they have to be
  // registered in this container to be opened.
  registerLedgerScreens(*container);
  db->connection().exec("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Ali', 0, 0)");
  db->connection().exec(
      "INSERT INTO khatas (id, business_id, party_id, khata_no, status, entries_local_complete, opened_at, created_at, "
      "updated_at) VALUES ('k1', 'biz', 'p1', 7, 'open', 1, 0, 0, 0)");
  // Two entries of opposite types in one khata. The leg points to e1, the received one, so
  // isReceived() at the end also shows that the form didn't take e0.
  db->connection().exec(
      "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES "
      "('e0', 'biz', 'k1', 'gave', 9000, 1741500000, 0, 0), ('e1', 'biz', 'k1', 'received', 5000, 1741600000, 0, 0)");
  leg("l1", "a", 5000, "entry", "e1");
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  // edit() opens another screen, so the page needs a navigation stack around it, and the window
  // carries the container for the widgets inside.
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, container.get());
  auto* screen = new WalletTxDetailScreen(*container, "a", "l1");
  stack->replaceAll(screen, "WalletTxDetailScreen");
  window.show();
  screen->renderNow();
  settle();
  ASSERT_TRUE(screen->canEdit());
  screen->edit();
  settle();
  QWidget* top = stack->top();
  // findChild() searches below the top screen and doesn't test the top itself, which suits a
  // wrapped form; the null check covers an empty stack.
  auto* form = top ? top->findChild<EntryScreen*>() : nullptr;  // inside its discard guard
  ASSERT_TRUE(form) << "the entry form, not the entry's page";
  EXPECT_TRUE(form->isEdit());
  EXPECT_TRUE(form->isReceived());
}

TEST_F(WalletTxDetailTest, DeletedEntryAndManualDelete) {
  const QString id = repo().addManual("u1", 700, "biz", "out", std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(9, 0)), "a");
  WalletTxDetailScreen screen(*container, "a", id);
  screen.show();
  screen.renderNow();
  // 100000 - 700 = 99300 paisa, shown as Rs 993.
  EXPECT_EQ(value(screen, "balance"), "Rs 993");
  screen.remove();
  settle();
  ASSERT_TRUE(answer(true));
  // The row can still be read by its id after the delete, with deletedAt set: a delete marks the
  // line and keeps it.
  EXPECT_TRUE(repo().getTransaction(id)->deletedAt());
  settle();
  screen.renderNow();
  EXPECT_EQ(screen.message()->text(), "This entry was deleted");
}

TEST_F(WalletTxDetailTest, Pictures) {
  repo().transferBetween("u1", 250000, "biz", "a", QString("Moved for rent"), "b", QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
  const QString outLeg = text("SELECT id FROM wallet_transactions WHERE direction = 'out'");
  eachLook([&](const QString& suffix, QSize size) {
    WalletTxDetailScreen screen(*container, "a", outLeg);
    screen.resize(size);
    screen.show();
    settle();
    screen.renderNow();
    // Only a non-empty picture file is required. The image isn't compared with an earlier one, so
    // a change in looks doesn't fail here.
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallet_tx_detail" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
