// The purchase editor: rows as bill lines, new bills with items and the payment made with
// them, edits with held rows and the stock question, payment changes and removal, the
// supplier move, the checks and refusals, and its pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/suppliers/purchase_editor_logic.h"
#include "features/suppliers/supplier_purchase_screen.h"
#include "features/common/money/wallet_controls.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

// A shop with two suppliers, a cash drawer and a bank account, and two products: rice
// by the kilo and soap by the piece, bought in cartons of 12.
struct PurchaseShop : SupplierShop {
  // Rights and window size go on to the base shop; left out, the rights are nullopt, which is not
  // the same as an empty set of rights.
  explicit PurchaseShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760)) : SupplierShop(std::move(rights), size) {
    supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    supplier(QStringLiteral("s2"), QStringLiteral("Karachi Mills"));
    run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) VALUES ('w-cash', 'biz', 'cash', 'Galla', 1, 0, 0)");
    run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) VALUES ('w-bank', 'biz', 'bank', 'Meezan', 0, 0, 0)");
    // The cursor marks the wallets as already pulled to this device. Without it the editor refuses
    // to pay in cash when it finds no cash account; with it, a lacking cash account is created.
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    run("INSERT INTO products (id, business_id, name, unit, price_paisa, created_at, updated_at) VALUES ('rice', 'biz', 'Rice', 'kg', 25000, 0, 0)");
    // Only soap has a pack, 12 pieces to the carton, so a line of 2 cartons has to reach stock as
    // 24 pieces.
    run("INSERT INTO products (id, business_id, name, unit, price_paisa, pack_unit, pack_size, created_at, updated_at) "
        "VALUES ('soap', 'biz', 'Soap', 'piece', 5000, 'carton', 12, 0, 0)");
  }
  // Opens any editor route, for a new bill, a stored one or one from the bazaar, and gives null if
  // no purchase editor comes up on top.
  SupplierPurchaseScreen* editor(const QString& location) {
    QWidget* top = open(location);
    return top ? top->findChild<SupplierPurchaseScreen*>() : nullptr;
  }
  SupplierRepo& repo() { return container->read(supplierRepoProvider); }
  // The result is dereferenced unchecked, so the id must be one of the products inserted above.
  db::Product product(const QString& id) { return *Phase5Queries(*db).getProduct(id); }
  double stock(const QString& id) { return query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), id); }
  // The account id is derived from the business and the supplier, so the balance can be read
  // without looking the account up first. The figure is in paisa.
  qint64 owed(const QString& supplier) {
    return count("SELECT owed_paisa FROM supplier_accounts WHERE id = ?", supplierAccountIdFor(QStringLiteral("biz"), supplier));
  }
  // Only the message now on show is read; with no host or no message the text is empty, and a
  // comparison fails instead of crashing.
  QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  // A bill written as the repository writes it; lines with post off are held.
  QString storedBill(const QString& supplier, qint64 amount, const QList<PurchaseLine>& lines, std::optional<qint64> paid = {}) {
    // Goes through the repository, so stock, balances and payments move as for a real bill. With
    // paid set, the payment is written in the same call as the bill and comes from w-bank, so that
    // account must not be deleted at the time.
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    p.amountPaisa = amount;
    p.lines = lines;
    p.date = QDateTime(QDate(2024, 3, 10), QTime(10, 0));
    p.supplierPartyId = supplier;
    std::optional<QString> id;
    if (paid) {
      NewPayment pay;
      pay.actorUserId = p.actorUserId;
      pay.businessId = p.businessId;
      pay.amountPaisa = *paid;
      pay.date = p.date;
      pay.supplierPartyId = supplier;
      // One leg carries the whole payment, so the legs add up to the amount.
      pay.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), *paid}};
      pay.walletId = QStringLiteral("w-bank");
      // The result is followed without a check, so a paid bill must be one the repository accepts.
      id = repo().addPurchaseWithPayment(p, pay)->purchaseId;
    } else {
      id = repo().addPurchase(p);
    }
    // Lets the news of the write pass before a test opens the bill or reads its figures.
    settle();
    return id.value_or(QString());
  }
  // The post flag sets two fields that belong together: true gives a line for stock marked
  // "received", false a held line marked "pending". A test that wants another held status
  // overwrites it afterwards.
  static PurchaseLine line(const std::optional<QString>& product, const QString& name, double qty, qint64 rate, bool post = true) {
    PurchaseLine l;
    l.productId = product;
    l.itemName = name;
    l.qty = qty;
    l.ratePaisa = rate;
    l.toStock = post;
    l.status = post ? QStringLiteral("received") : QStringLiteral("pending");
    return l;
  }
  // Hands the product straight to the row, without going through the picker's window. The row must
  // already exist, so tests call openItems or addRow first.
  void pick(SupplierPurchaseScreen* s, int row, const QString& productId) {
    PickedItem p{product(productId), 1, std::nullopt};
    s->applyPick(row, p);
    settle();
  }
  // Looks for a visible dialog by its object name. Visibility matters because a closed dialog can
  // stay among the top level widgets until it is deleted.
  static QDialog* dialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
    return nullptr;
  }
};

// ---- rows as lines -----------------------------------------------------------------------

TEST(PurchaseEditorRows, WhatEachRowBecomes) {
  // The blanks around the quantity are deliberate: " 2 " must still be read as 2.
  PurchaseEditorRow fresh;  // added here and linked
  fresh.name = QStringLiteral("Soap");
  fresh.productId = QStringLiteral("soap");
  fresh.qty = QStringLiteral(" 2 ");
  fresh.rate = QStringLiteral("600.5");
  PurchaseEditorRow loose;  // a name without a product never moves stock
  loose.name = QStringLiteral("Delivery");
  loose.qty = QStringLiteral("abc");
  loose.rate = QStringLiteral("300");
  PurchaseEditorRow blank;  // neither name nor product: dropped
  PurchaseEditorRow held;   // stored, linked, never moved
  held.name = QStringLiteral("Rice");
  held.fromDb = true;
  // Both ids are the same, as for a row whose product link has not been touched since it was
  // loaded.
  held.productId = held.storedProductId = QStringLiteral("rice");
  held.qty = QStringLiteral("5");
  held.statusKey = QStringLiteral("pending");
  // Copied from the held row, so the two differ only in the stock flag and the status, and isHeld
  // must tell them apart by those.
  PurchaseEditorRow moved = held;  // stored and already in stock
  moved.stockMoved = true;
  moved.statusKey = QStringLiteral("received");
  // The blank row sits in the middle, so dropping it shifts the rest: of five rows four lines
  // remain, with held at index 2 and moved at index 3.
  const QList<PurchaseEditorRow> rows{fresh, loose, blank, held, moved};
  EXPECT_TRUE(held.isHeld());
  EXPECT_FALSE(moved.isHeld());
  EXPECT_FALSE(fresh.isHeld());

  // The answer to the stock question and what it makes of the fresh row; the expectations for the
  // other rows are the same for every answer.
  struct Case {
    PostStockAnswer answer;
    const char* freshStatus;
    bool freshPosts;
  };
  // An answer of none means nothing was asked, and a fresh linked row then posts just as with yes.
  // Only no turns it into a pending line.
  for (const Case& c : {Case{PostStockAnswer::none, "received", true}, Case{PostStockAnswer::yes, "received", true},
                        Case{PostStockAnswer::no, "pending", false}}) {
    const QList<PurchaseLine> lines = purchaseEditorLines(rows, c.answer);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].status, QString::fromLatin1(c.freshStatus));
    EXPECT_EQ(lines[0].toStock, c.freshPosts);
    EXPECT_EQ(lines[0].qty, 2.0);
    // Typed in rupees and kept in paisa: 600.5 becomes 60050.
    EXPECT_EQ(lines[0].ratePaisa, 60050);
    EXPECT_FALSE(lines[1].qty);  // not a number: stored without a quantity
    EXPECT_EQ(lines[1].status, QStringLiteral("received"));
    // A held row keeps its status and stays out of stock whatever the answer.
    EXPECT_EQ(lines[2].status, QStringLiteral("pending"));
    EXPECT_FALSE(lines[2].toStock);
    EXPECT_TRUE(lines[3].toStock);
    // The stored row already in stock keeps the bill posting; without it, the answer decides.
    EXPECT_TRUE(purchaseEditorBillPosts(lines));
    // With the moved row left out, nothing on the bill is in stock yet, so the bill posts only if
    // the fresh row does.
    EXPECT_EQ(purchaseEditorBillPosts(purchaseEditorLines({fresh, loose, held}, c.answer)), c.freshPosts);
  }
  // Marked received: posted on the next save with the status "received".
  PurchaseEditorRow flipped = held;
  // flip works on a copy, so the held row used by the checks further down stays held.
  flipped.flip();
  EXPECT_FALSE(flipped.isHeld());
  const QList<PurchaseLine> after = purchaseEditorLines({flipped}, PostStockAnswer::none);
  EXPECT_TRUE(after[0].toStock);
  EXPECT_EQ(after[0].status, QStringLiteral("received"));
  EXPECT_TRUE(purchaseEditorBillPosts(after));

  // The items total counts only rows with a number and a rate: 2 x 600.50 + nothing.
  EXPECT_EQ(purchaseEditorLinesSum(rows), 120100);
  PurchaseEditorRow half;
  half.qty = QStringLiteral("0.5");
  half.rate = QStringLiteral("0.05");
  // A rate of 0.05 rupees is 5 paisa, and half of that is the 2.5.
  EXPECT_EQ(purchaseEditorLinesSum({half}), 3);  // 2.5 paisa rounds away from zero
  // The total counts each quantity as typed: exact halves round up, never down.
  struct TypedHalf {
    const char* qty;
    const char* rate;
    qint64 total;
  };
  // In paisa these are 4.1 x 15 = 61.5, 1.005 x 100 = 100.5 and 2.5 x 1 = 2.5. Multiplied as
  // doubles, 1.005 x 100 falls just below 100.5 and would round to 100, so the sum has to work
  // from the typed decimals.
  for (const TypedHalf& c : {TypedHalf{"4.1", "0.15", 62}, TypedHalf{"1.005", "1", 101}, TypedHalf{"2.5", "0.01", 3}}) {
    PurchaseEditorRow r;
    r.qty = QString::fromLatin1(c.qty);
    r.rate = QString::fromLatin1(c.rate);
    EXPECT_EQ(purchaseEditorLinesSum({r}), c.total) << c.qty << " x " << c.rate;
  }

  EXPECT_EQ(purchaseEditorQtyText(3.0), QStringLiteral("3"));
  EXPECT_EQ(purchaseEditorQtyText(2.25), QStringLiteral("2.25"));
  EXPECT_EQ(purchaseEditorQtyText(0.1234567), QStringLiteral("0.1234567"));  // every decimal, none rounded away
  // No quantity gives an empty field, not "0", which keeps an unknown quantity apart from a typed
  // zero.
  EXPECT_EQ(purchaseEditorQtyText(std::nullopt), QString());

  // An edit asks before adding stock only for a linked row added here with a quantity.
  EXPECT_TRUE(purchaseEditorBringsFreshStock(rows));
  // None of these counts as fresh: loose and blank have no product, while held and moved came from
  // the database.
  EXPECT_FALSE(purchaseEditorBringsFreshStock({loose, blank, held, moved}));
}

TEST(PurchaseEditorRows, TheChecksBeforeAnythingIsAsked) {
  using C = PurchaseEntryCheck;
  // Amount, paid and parts are in paisa; accounts is how many accounts the payment is spread over.
  struct Case {
    const char* what;
    qint64 amount, paid;
    qsizetype accounts;
    qint64 parts;
    C want;
  };
  // The order of the checks shows here: a bad amount is reported before anything about the
  // payment, and with nothing paid the accounts are not looked at. The parts are compared only
  // from two accounts up, so one account passes with parts of 0.
  const Case cases[] = {
      {"no amount", 0, 0, 1, 0, C::noAmount},
      {"a negative amount, paid in full", -100, 100, 1, 100, C::noAmount},
      {"nothing paid now", 500, 0, 0, 0, C::ok},
      {"paid without an account", 500, 200, 0, 0, C::noAccount},
      {"one account takes it all", 500, 200, 1, 0, C::ok},
      {"parts that add up", 500, 200, 2, 200, C::ok},
      {"parts that fall short", 500, 200, 3, 150, C::partsMismatch},
  };
  for (const Case& c : cases) EXPECT_EQ(purchaseEntryCheck(c.amount, c.paid, c.accounts, c.parts), c.want) << c.what;
}

// ---- new bills ---------------------------------------------------------------------------

TEST(PurchaseEditorTest, ANewBillWithItemsAndCashPaidTakesStockAndWritesBothTogether) {
  PurchaseShop shop;
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
  ASSERT_TRUE(s && s->loaded());
  EXPECT_EQ(s->title(), QStringLiteral("New purchase"));
  // Saving the untouched form must stop at the amount and leave the editor open, as the same
  // screen is filled in below.
  s->save();
  shop.settle();
  EXPECT_EQ(s->amountError(), QStringLiteral("Enter an amount"));
  s->amountField()->setText(QStringLiteral("1500"));
  s->openItems();
  shop.settle();
  // Opening the items gives one blank row to start with, so the pick below can go to row 0 without
  // addRow.
  ASSERT_EQ(s->rows().size(), 1);
  shop.pick(s, 0, QStringLiteral("soap"));
  PurchaseRowWidget* row = s->rowWidget(0);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->item()->text(), QStringLiteral("Soap"));
  EXPECT_EQ(row->unit()->text(), QStringLiteral("piece"));
  // The product's price of 5000 paisa, shown in rupees.
  EXPECT_EQ(row->rate()->text(), QStringLiteral("50"));  // a blank rate takes the price
  // The quantity and rate now count cartons: 2 at 600 rupees cost 1200, while stock is kept in
  // pieces and has to grow by 2 x 12 = 24.
  row->unit()->setText(QStringLiteral("carton"));
  row->qty()->setText(QStringLiteral("2"));
  row->rate()->setText(QStringLiteral("600"));
  shop.settle();
  EXPECT_TRUE(row->intakeLabel()->isVisibleTo(s));
  EXPECT_EQ(row->intakeLabel()->text(), QStringLiteral("2 carton = 24 piece"));
  // The row is already linked to a product, so there is nothing to offer for saving to the
  // products.
  EXPECT_FALSE(row->saveToProducts()->isVisibleTo(s));
  // A second row with only a name: kept on the bill, never in stock.
  s->addRow();
  shop.settle();
  s->rowWidget(1)->item()->setText(QStringLiteral("Delivery"));
  s->rowWidget(1)->rate()->setText(QStringLiteral("300"));
  s->rowWidget(1)->qty()->setText(QStringLiteral("1"));
  shop.settle();
  // A name without a product is where that offer belongs. It is not taken here, so the line is
  // stored with no product id.
  EXPECT_TRUE(s->rowWidget(1)->saveToProducts()->isVisibleTo(s));
  auto* note = s->findChild<QLabel*>(QStringLiteral("purItemsNote"));
  // 2 x 600 + 1 x 300 = 1500, the typed amount.
  EXPECT_FALSE(note->isVisibleTo(s));  // 1,500 typed, 1,500 of items: equal, so no note
  s->rowWidget(1)->rate()->setText(QStringLiteral("250"));
  shop.settle();
  // At a rate of 250 the items come to 1200 + 250 = 1450, or 145000 paisa against 150000. The note
  // only informs: the save below still goes through with the typed amount.
  EXPECT_EQ(note->text(), QStringLiteral("Items add up to %1 of %2").arg(formatPaisa(145000, u"PKR"), formatPaisa(150000, u"PKR")));
  // No split is chosen after this, so the save relies on the account the form takes by default.
  s->setPaidNow(true);
  s->paidField()->setText(QStringLiteral("1000"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_NE(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s);  // closed
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE supplier_party_id = 's1' AND amount_paisa = 150000 AND deleted_at IS NULL"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE product_id = 'soap' AND status = 'received' AND stock_moved = 1"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE product_id IS NULL AND item_name = 'Delivery' AND stock_moved = 0"), 1);
  EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("soap")), 24);
  // The join proves the payment carries the id of this bill and does not merely exist beside it.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments p JOIN supplier_purchases b ON b.id = p.purchase_id "
                       "WHERE p.amount_paisa = 100000 AND p.direction = 'out'"),
            1);
  // The account side of the payment, with the supplier's name as its note.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment' AND amount_paisa = 100000 AND note = 'Ali Traders'"), 1);
  // 150000 billed less 100000 paid leaves 50000 owed.
  EXPECT_EQ(shop.owed(QStringLiteral("s1")), 50000);
  // Checked as at least one, so the test does not depend on how many queue entries a single save
  // makes.
  EXPECT_GE(shop.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'supplier_payments'"), 1);
  EXPECT_GE(shop.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'supplier_purchases'"), 1);
}

// Cash is chosen but there is no account to take it from, and the device cannot tell whether one
// exists elsewhere. The form must hold the save back instead of making a second cash account.
TEST(PurchaseEditorTest, WithoutACashAccountOnTheDeviceNothingIsSaved) {
  PurchaseShop shop;
  shop.run("DELETE FROM wallets");
  // Deleting the rows is not enough: while the cursor stands, the wallets count as pulled and the
  // editor would create the cash account.
  shop.db->resetCursorFor(QStringLiteral("wallets"));
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/suppliers/bazaar/purchase/new"));
  ASSERT_TRUE(s);
  s->amountField()->setText(QStringLiteral("500"));
  s->setPaidNow(true);
  s->paidField()->setText(QStringLiteral("500"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_EQ(s->splitError(), QStringLiteral("The cash account isn't on this device yet \u2014 sync once, then save again"));
  EXPECT_FALSE(s->busy());
  // Both tables are checked, because a bill saved without its payment would show the whole sum as
  // unpaid.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 0);
  EXPECT_EQ(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s);
}

TEST(PurchaseEditorTest, AFailedWriteBeforeTheBillKeepsTheFormAndFreesSave) {
  // Paying from the cash chip makes the cash account first; that write fails here.
  PurchaseShop shop;
  // The cursor stays set, unlike in the test before, so the editor goes on to create the account
  // and runs into the triggers.
  shop.run("DELETE FROM wallets");
  // Both kinds of write are refused, so it makes no difference whether the account is inserted or
  // updated. RAISE(ABORT) undoes the statement and hands the error back to the caller.
  for (const char* op : {"INSERT", "UPDATE"})
    shop.run(QStringLiteral("CREATE TRIGGER refuse_wallets_%1 BEFORE %1 ON wallets BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(QLatin1String(op))
                 .toUtf8()
                 .constData());
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/suppliers/bazaar/purchase/new"));
  ASSERT_TRUE(s);
  s->amountField()->setText(QStringLiteral("500"));
  s->setPaidNow(true);
  s->paidField()->setText(QStringLiteral("500"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Could not save the purchase. Please try again."));
  // If busy stayed on after the failure, the user could not press Save again with the values still
  // in the form.
  EXPECT_FALSE(s->busy());
  EXPECT_EQ(s->amountField()->text(), QStringLiteral("500"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_EQ(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s);
}

TEST(PurchaseEditorTest, TheChecksBeforeWriting) {
  PurchaseShop shop;
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
  s->amountField()->setText(QStringLiteral("500"));
  s->setPaidNow(true);
  s->paidField()->setText(QStringLiteral("300"));
  shop.settle();
  // An empty split has no legs, which the check reports as no account chosen.
  s->setSplit(PaymentSplit{});
  s->save();
  shop.settle();
  EXPECT_EQ(s->splitError(), QStringLiteral("Choose where it was paid from"));
  PaymentSplit two;
  // A leg without a wallet stands for cash. The two legs make 10000 + 10000 = 20000 paisa against
  // the 30000 typed as paid, so the split falls short.
  two.legs = {PaymentLeg{std::nullopt, 10000}, PaymentLeg{*query::queryOne<db::WalletsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM wallets WHERE id = 'w-bank'")), 10000}};
  s->setSplit(two);
  s->save();
  shop.settle();
  EXPECT_EQ(s->splitError(), QStringLiteral("The parts must add up to %1").arg(formatPaisa(30000, u"PKR")));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  // A supplier deleted while the form was open: the refusal names it, nothing is written.
  shop.run("UPDATE parties SET deleted_at = 9 WHERE id = 's1'");
  // With the payment switched off the split no longer matters, so this save gets past the checks
  // to the deleted supplier.
  s->setPaidNow(false);
  s->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("This belongs to a deleted supplier \u2014 restore the supplier first"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_FALSE(s->busy());
}

// ---- the writes as one action ------------------------------------------------------------

TEST(PurchaseEditorWrites, ARefusedPaymentLeavesNoBillAndARefusedEditUndoesTheMove) {
  // These plans go straight to writePurchasePlan, without a screen, so the refusals come from the
  // write and not from the form's checks.
  PurchaseShop shop;
  shop.run("UPDATE wallets SET deleted_at = 50 WHERE id = 'w-bank'");
  PurchaseWritePlan plan;
  plan.bill.actorUserId = QStringLiteral("owner");
  plan.bill.businessId = QStringLiteral("biz");
  plan.bill.amountPaisa = 90000;
  plan.bill.date = QDateTime(QDate(2024, 3, 18), QTime(9, 0));
  plan.bill.supplierPartyId = QStringLiteral("s1");
  // 4 x 22500 = 90000, the bill's amount and also the payment's, so the deleted account is the
  // only reason to refuse.
  plan.bill.lines = {PurchaseShop::line(QStringLiteral("rice"), QStringLiteral("Rice"), 4, 22500)};
  NewPayment pay;
  pay.actorUserId = QStringLiteral("owner");
  pay.businessId = QStringLiteral("biz");
  pay.amountPaisa = 90000;
  pay.date = plan.bill.date;
  pay.supplierPartyId = QStringLiteral("s1");
  pay.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), 90000}};
  // The payment names no bill of its own; as part of the plan it is written together with the bill
  // or not at all.
  plan.addPayment = pay;
  const PurchaseWriteResult r = writePurchasePlan(*shop.db, shop.repo(), plan);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.refusal, PurchaseRefusal::accountGone);
  // Neither the bill nor its stock stands without the payment; a retry cannot double it.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  // The rice line was for stock, so a bill written and only partly undone would show up here as 4.
  EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("rice")), 0);

  // An edit: moved to another supplier, then its payment change refused.
  shop.run("UPDATE wallets SET deleted_at = NULL WHERE id = 'w-bank'");
  // The bank account was restored just before, because storedBill pays from it and follows the
  // result unchecked.
  const QString bill = shop.storedBill(QStringLiteral("s1"), 50000, {}, 20000);
  const QString paymentId = shop.repo().paymentsBornWith(bill).first().id();
  // Deleted again, so that the change of the payment is what gets refused, after the move and the
  // new amount.
  shop.run("UPDATE wallets SET deleted_at = 50 WHERE id = 'w-bank'");
  PurchaseWritePlan edit;
  edit.billId = bill;
  // The plan asks for three changes at once: another supplier, 60000 in place of 50000 on the
  // bill, and 30000 in place of 20000 on the payment.
  edit.moveSupplier = true;
  edit.moveTo = QStringLiteral("s2");
  edit.edit.purchaseId = bill;
  edit.edit.actorUserId = QStringLiteral("owner");
  edit.edit.amountPaisa = 60000;
  edit.edit.date = QDateTime(QDate(2024, 3, 10), QTime(10, 0));
  SupplierRepo::PaymentEdit pe;
  pe.paymentId = paymentId;
  pe.actorUserId = QStringLiteral("owner");
  pe.amountPaisa = 30000;
  pe.direction = QStringLiteral("out");
  pe.date = edit.edit.date;
  pe.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), 30000}};
  edit.editPayment = pe;
  const PurchaseWriteResult e = writePurchasePlan(*shop.db, shop.repo(), edit);
  EXPECT_FALSE(e.saved);
  EXPECT_EQ(e.refusal, PurchaseRefusal::accountGone);
  // Old supplier and old amount in one query, so neither the move nor the edit may have stayed
  // behind.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = ? AND supplier_party_id = 's1' AND amount_paisa = 50000", bill), 1);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments WHERE id = ?", paymentId), 20000);
  // 50000 billed less 20000 paid, as before the plan. The zero for the other supplier below shows
  // that no part of the move reached the balances.
  EXPECT_EQ(shop.owed(QStringLiteral("s1")), 30000);
  EXPECT_EQ(shop.owed(QStringLiteral("s2")), 0);
  EXPECT_EQ(purchaseRefusalText(*shop.container->read(stringsProvider), PurchaseRefusal::billDeleted),
            QStringLiteral("This was deleted. You can find it in Trash."));
}

// ---- edits -------------------------------------------------------------------------------

TEST(PurchaseEditorTest, HeldRowsAreReceivedOneByOneOrAllAtOnce) {
  // Two held rows are needed here: receiving one must leave the other pending, both on the form
  // and in the stored lines.
  PurchaseShop shop;
  // 5 x 10000 + 10 x 5000 = 100000, and both lines have post off, so the stock stays at zero until
  // they are received.
  const QString bill = shop.storedBill(QStringLiteral("s1"), 100000,
                                       {PurchaseShop::line(QStringLiteral("rice"), QStringLiteral("Rice"), 5, 10000, false),
                                        PurchaseShop::line(QStringLiteral("soap"), QStringLiteral("Soap"), 10, 5000, false)});
  EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("rice")), 0);
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  ASSERT_TRUE(s && s->itemised());
  EXPECT_EQ(s->title(), QStringLiteral("Edit purchase"));
  auto* all = s->findChild<QPushButton*>(QStringLiteral("purReceiveAll"));
  EXPECT_TRUE(all->isVisibleTo(s));
  EXPECT_EQ(all->text(), QStringLiteral("All received \u2014 add the stock"));
  // Receiving everything carries the double tick, one received row the ticked circle.
  const auto drawn = [](const QIcon& icon) { return icon.pixmap(QSize(20, 20), 2.0).toImage(); };
  EXPECT_EQ(drawn(all->icon()), drawn(QIcon(IconRegistry::pixmap(QStringLiteral("round/done_all"), 20, money().positive, 2.0))));
  PurchaseRowWidget* rice = s->rowWidget(0);
  EXPECT_TRUE(rice->markReceived()->isVisibleTo(s));
  EXPECT_EQ(rice->markReceived()->objectName(), QStringLiteral("purMarkReceived-0"));
  EXPECT_EQ(rice->statusChip()->text(), QStringLiteral("Pending"));
  // Marking only changes the row on the form; the stock is checked after Save, which is what posts
  // the line.
  rice->markReceived()->click();
  shop.settle();
  EXPECT_FALSE(rice->markReceived()->isVisibleTo(s));
  EXPECT_TRUE(rice->receivedLabel()->isVisibleTo(s));
  EXPECT_EQ(rice->receivedLabel()->text(), QStringLiteral("Received"));
  EXPECT_TRUE(rice->receivedIcon()->isVisibleTo(s));
  // Drawn at the label's own pixel ratio, or the images would differ in size on a scaled display.
  EXPECT_EQ(rice->receivedIcon()->pixmap().toImage(),
            IconRegistry::pixmap(QStringLiteral("outlined/check_circle"), 18, money().positive, rice->devicePixelRatioF()).toImage());
  EXPECT_FALSE(s->rowWidget(1)->receivedIcon()->isVisibleTo(s));
  // The button is for receiving several rows at once; the one left has its own.
  EXPECT_FALSE(all->isVisibleTo(s));  // one held row left
  s->save();
  shop.settle();
  EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("rice")), 5);
  // Saving must not take the second row along: it stays at zero stock and pending until it is
  // marked itself.
  EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("soap")), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE purchase_id = ? AND product_id = 'rice' AND status = 'received' "
                       "AND deleted_at IS NULL",
                       bill),
            1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE purchase_id = ? AND product_id = 'soap' AND status = 'pending' "
                       "AND deleted_at IS NULL",
                       bill),
            1);
}

// While the bill is open, the paid-now card follows the business's accounts and a held
// row's chip the business's own stock-in statuses, as they change elsewhere.
TEST(PurchaseEditorTest, AccountsAndStatusesChangedElsewhereShowWhileOpen) {
  PurchaseShop shop;
  PurchaseLine held = PurchaseShop::line(QStringLiteral("rice"), QStringLiteral("Rice"), 5, 10000, false);
  // A status key the business has not defined yet, so the chip has no label to show and falls back
  // on the key.
  held.status = QStringLiteral("transit");
  const QString bill = shop.storedBill(QStringLiteral("s1"), 50000, {held});
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  ASSERT_TRUE(s && s->itemised());
  // Taken once and used throughout, so the chip has to be updated in place; a row rebuilt on each
  // change would leave this pointer dangling.
  QLabel* chip = s->rowWidget(0)->statusChip();
  EXPECT_EQ(chip->text(), QStringLiteral("transit"));  // not a status of the business yet
  struct Case {
    StockInStatus status;
    bool shown;
    const char* text;
  };
  // The cases build on each other in one open editor: first the status gets a label, then another
  // label, then it turns into one that puts goods on the shelf.
  const Case cases[] = {
      {{QStringLiteral("transit"), QStringLiteral("On the way"), false}, true, "On the way"},
      {{QStringLiteral("transit"), QStringLiteral("Rasta mein"), false}, true, "Rasta mein"},
      {{QStringLiteral("transit"), QStringLiteral("Rasta mein"), true}, false, "Rasta mein"},  // goes on the shelf: no chip
  };
  for (const Case& c : cases) {
    // The statuses live in the preferences under a key for the business, so this stands for a
    // change made on another page or device.
    shop.container->read(userPrefsProvider).set(stockInStatusesKey(QStringLiteral("biz")), encodeStockInStatuses({c.status}));
    shop.settle();
    EXPECT_EQ(chip->isVisibleTo(s), c.shown) << c.text;
    // In the last case the chip is hidden but its text is still set, so the label can be checked
    // for all three.
    EXPECT_EQ(chip->text(), QString::fromUtf8(c.text));
  }

  s->setPaidNow(true);
  s->paidField()->setText(QStringLiteral("100"));
  shop.settle();
  ASSERT_TRUE(s->findChild<QWidget*>(QStringLiteral("purSplit")));
  // More than one widget may carry this name, so it is enough that one of them is visible.
  const auto splitOffered = [s] {
    for (QWidget* w : s->findChildren<QWidget*>(QStringLiteral("paySplitOpen")))
      if (w->isVisibleTo(s)) return true;
    return false;
  };
  EXPECT_TRUE(splitOffered());  // the bank account
  // With the bank archived only the cash account is left, and there is nothing to split between.
  shop.run("UPDATE wallets SET is_archived = 1 WHERE id = 'w-bank'");
  // A raw UPDATE tells no one; announcing the table is what makes the open card read the accounts
  // again.
  shop.announce(QStringLiteral("wallets"));
  EXPECT_FALSE(splitOffered());
  shop.run("UPDATE wallets SET is_archived = 0 WHERE id = 'w-bank'");
  shop.announce(QStringLiteral("wallets"));
  EXPECT_TRUE(splitOffered());
  // Refreshing the accounts must not reset what was typed in the meantime.
  EXPECT_EQ(s->paidField()->text(), QStringLiteral("100"));
}

TEST(PurchaseEditorTest, AnEditThatNeverMovedStockAsksBeforeAddingIt) {
  // One row for each way out of the dialog: yes stores the line and adds the stock, no stores it
  // as held, and dismissing stores nothing.
  struct Case {
    const char* button;  // nullptr: dismissed
    qint64 bills;        // live rice lines afterwards
    double stock;
    const char* status;
  };
  for (const Case& c : {Case{"purAddStockYes", 1, 3, "received"}, Case{"purAddStockNo", 1, 0, "pending"}, Case{nullptr, 0, 0, ""}}) {
    PurchaseShop shop;
    // The only line has no product, so this bill has never moved stock and the new rice row is the
    // first that could.
    const QString bill = shop.storedBill(QStringLiteral("s1"), 40000, {PurchaseShop::line(std::nullopt, QStringLiteral("Bags"), 2, 20000)});
    SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
    ASSERT_TRUE(s && s->itemised());
    s->addRow();
    shop.settle();
    shop.pick(s, 1, QStringLiteral("rice"));
    // The quantity is part of the condition: the question comes only for a linked new row that has
    // one.
    s->rowWidget(1)->qty()->setText(QStringLiteral("3"));
    shop.settle();
    s->save();
    shop.settle();
    // save() returns while the question is still open, so the dialog is looked up afterwards and
    // the write waits for the answer.
    QDialog* d = PurchaseShop::dialog(QStringLiteral("siPostStockDialog"));
    ASSERT_TRUE(d);
    if (c.button)
      d->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    else
      d->reject();
    shop.settle();
    // The new line is counted for this bill alone, and only while live: 1 after either answer, 0
    // after dismissing.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE purchase_id = ? AND product_id = 'rice' AND deleted_at IS NULL", bill), c.bills);
    EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("rice")), c.stock);
    if (c.bills) {
      EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE product_id = 'rice' AND status = ? AND deleted_at IS NULL", QString::fromLatin1(c.status)),
                1);
    } else {
      EXPECT_FALSE(s->busy());  // dismissed: the form stays, nothing written
    }
  }
}

TEST(PurchaseEditorTest, ThePaymentMadeWithTheBillFollowsTheEdit) {
  // Unchanged: no payment write. Changed amount: the payment follows. Switched off: asked,
  // then to the trash.
  PurchaseShop shop;
  const QString bill = shop.storedBill(QStringLiteral("s1"), 50000, {}, 20000);
  const QString pid = shop.repo().paymentsBornWith(bill).first().id();
  // Kept for comparison after a save without changes: the same stamp means the payment row was not
  // written again.
  const qint64 stamp = shop.count("SELECT updated_at FROM supplier_payments WHERE id = ?", pid);
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  ASSERT_TRUE(s && s->paidNow());
  EXPECT_EQ(s->paidField()->text(), QStringLiteral("200"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT updated_at FROM supplier_payments WHERE id = ?", pid), stamp);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL", pid), 1);

  // The saved editor has closed, so the bill is opened anew and the old pointer replaced before it
  // is used.
  s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  s->paidField()->setText(QStringLiteral("250"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments WHERE id = ?", pid), 25000);
  // 50000 less the new 25000; the payment was changed in place and not joined by a second one.
  EXPECT_EQ(shop.owed(QStringLiteral("s1")), 25000);

  s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  // Switching the payment off only changes the form. The question comes on Save, since the payment
  // goes to the trash with that save.
  s->setPaidNow(false);
  s->save();
  shop.settle();
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Remove this payment?"));
  EXPECT_TRUE(shop.answer(false));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = ? AND deleted_at IS NULL", pid), 1);
  // Saying no must free the form, as the same editor is saved once more below.
  EXPECT_FALSE(s->busy());
  s->save();
  shop.settle();
  EXPECT_TRUE(shop.answer(true));
  // Only the payment is gone, by its deletion mark. The bill stays live, and with nothing paid the
  // whole 50000 is owed again.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = ? AND deleted_at IS NULL", pid), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = ? AND deleted_at IS NULL", bill), 1);
  EXPECT_EQ(shop.owed(QStringLiteral("s1")), 50000);
}

TEST(PurchaseEditorTest, MovingABillAndItsRefusals) {
  PurchaseShop shop;
  // There is no payment, so the whole amount has to move: the first supplier ends at 0 and the
  // second at 50000.
  const QString bill = shop.storedBill(QStringLiteral("s1"), 50000, {});
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
  s->chooseSupplier(QStringLiteral("s2"), QStringLiteral("Karachi Mills"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = ? AND supplier_party_id = 's2'", bill), 1);
  EXPECT_EQ(shop.owed(QStringLiteral("s1")), 0);
  EXPECT_EQ(shop.owed(QStringLiteral("s2")), 50000);

  // The bill was trashed on another device while the form was open: said so, not "a
  // deleted supplier".
  s = shop.editor(QStringLiteral("/supplier/s2/purchase/") + bill);
  // Done after the editor has loaded and without announcing it, so the form still shows a live
  // bill when Save is pressed.
  shop.run("UPDATE supplier_purchases SET deleted_at = 9 WHERE id = ?", bill);
  s->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("This was deleted. You can find it in Trash."));
  // The form stays open after the refusal, so what was typed in it is not lost.
  EXPECT_EQ(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s);

  // Opened from the trash, the bill shows what it holds, and saving it is still refused.
  s = shop.editor(QStringLiteral("/supplier/s2/purchase/") + bill);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->amountField()->text(), QStringLiteral("500"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("This was deleted. You can find it in Trash."));
  // The unchanged deletion mark shows that the save neither brought the bill back nor wrote to it.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = ? AND amount_paisa = 50000 AND deleted_at = 9", bill), 1);
}

TEST(PurchaseEditorTest, WhatTheRightsAndTheBillShow) {
  {
    PurchaseShop shop;
    const QString bill = shop.storedBill(QStringLiteral("s1"), 50000, {}, 10000);
    // Added after the bill and linked to it by purchaseId, which makes two payments for one bill.
    NewPayment second;
    second.actorUserId = QStringLiteral("owner");
    second.businessId = QStringLiteral("biz");
    second.amountPaisa = 5000;
    second.date = QDateTime(QDate(2024, 3, 11), QTime(9, 0));
    second.supplierPartyId = QStringLiteral("s1");
    second.purchaseId = bill;
    second.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), 5000}};
    ASSERT_TRUE(shop.repo().addPayment(second));
    SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
    // A single paid field cannot stand for two payments, so the section gives way to a notice that
    // sends the user to the bill.
    EXPECT_EQ(s->bornPayments(), 2);
    EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("purPaidNow"))->isVisibleTo(s));
    auto* many = s->findChild<QLabel*>(QStringLiteral("purManyPayments"));
    EXPECT_TRUE(many->isVisibleTo(s));
    // Only the end of the label is compared, which leaves room for whatever stands in front of the
    // sentence.
    EXPECT_TRUE(many->text().endsWith(QStringLiteral("This bill has more than one payment. Open the bill to change them.")));
  }
  {
    // Without the rates right the items stay hidden but go back unchanged; without the pay
    // right the payment section is hidden and the payment left as it was.
    PurchaseShop shop(QSet<QString>{QStringLiteral("view_suppliers"), QStringLiteral("record_purchase")});
    const QString bill =
        shop.storedBill(QStringLiteral("s1"), 50000, {PurchaseShop::line(QStringLiteral("rice"), QStringLiteral("Rice"), 2, 25000)}, 10000);
    SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
    ASSERT_TRUE(s && s->loaded());
    EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("purOpenItems"))->isVisibleTo(s));
    EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("purPaidNow"))->isVisibleTo(s));
    // Only the amount is edited. The hidden lines and payment still pass through the save, and the
    // checks below make sure that hidden is not taken for removed.
    s->amountField()->setText(QStringLiteral("520"));
    shop.settle();
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases WHERE id = ?", bill), 52000);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE purchase_id = ? AND product_id = 'rice' AND qty = 2 AND rate_paisa = 25000 "
                         "AND deleted_at IS NULL",
                         bill),
              1);
    // Still 2 from the first save: writing the line back must neither add the stock a second time
    // nor take it out.
    EXPECT_DOUBLE_EQ(shop.stock(QStringLiteral("rice")), 2);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE purchase_id = ? AND amount_paisa = 10000 AND deleted_at IS NULL", bill), 1);
  }
  {
    // Viewing suppliers alone is not enough to record a purchase, so the editor shows the lock in
    // place of the form.
    PurchaseShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
    SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
    EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("purLock"))->isVisibleTo(s));
    EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("purLock"))->text().endsWith(QStringLiteral("You don't have access to this")));
  }
}

TEST(PurchaseEditorTest, LeavingANewBillAsksOnlyWhenSomethingWasTyped) {
  PurchaseShop shop;
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
  // The guard wraps the editor on the stack and decides whether the page may be left, so it is the
  // top widget that is cast.
  auto* guard = qobject_cast<DiscardGuard*>(shop.stack->top());
  ASSERT_TRUE(guard);
  // A bill number alone does not count as work worth asking about; a note does.
  s->billNoField()->setText(QStringLiteral("INV-7"));
  EXPECT_FALSE(s->dirty());
  s->noteField()->setText(QStringLiteral("March"));
  EXPECT_TRUE(s->dirty());
  // canPop refuses and also brings up the question, which is why the dialog is looked for right
  // after it.
  EXPECT_FALSE(guard->canPop());
  shop.settle();
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Discard?"));
  shop.answer(false);
}

// The row that says whom the bill is for: a blank name is the bazaar; it takes the
// keyboard focus and opens the supplier picker with Enter as with a click; without a
// tap it is inert and out of the tab order.
TEST(PurchaseEditorTest, TheSupplierRowTakesTheKeyboard) {
  struct Case {
    std::optional<QString> name;
    bool bazaar;
    QString shown;
  };
  for (const Case& c : {Case{std::nullopt, true, QStringLiteral("From the bazaar \u2014 no supplier")},
                        Case{QStringLiteral("   "), true, QStringLiteral("From the bazaar \u2014 no supplier")},
                        Case{QStringLiteral(" Ali Traders "), false, QStringLiteral("Ali Traders")}}) {
    // The row is tried by itself first, without a shop: no name and a name of blanks both mean the
    // bazaar, and a real name is trimmed.
    SupplierPickRow row;
    row.setSupplier(c.name);
    EXPECT_EQ(row.bazaar(), c.bazaar);
    EXPECT_EQ(row.text(), c.shown);
  }
  PurchaseShop shop;
  SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
  ASSERT_TRUE(s);
  auto* row = s->findChild<SupplierPickRow*>(QStringLiteral("purSupplier"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(), QStringLiteral("Ali Traders"));
  EXPECT_FALSE(row->bazaar());
  // All widgets are searched, not just windows, because the picker may sit inside another one.
  // Hidden pickers are passed over, so the result also tells whether it is open.
  const auto picker = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<StockSupplierPicker*>(w); p && p->isVisible()) return p;
    // The cast gives both returns the same type, without which the lambda's return type could not
    // be deduced.
    return static_cast<StockSupplierPicker*>(nullptr);
  };
  EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
  row->setFocus(Qt::TabFocusReason);
  // Focus may arrive only after the window system has answered, so the test waits for it; a key
  // sent too early would prove nothing about the row.
  ASSERT_TRUE(test::waitFor([&] { return row->hasFocus(); }));
  QTest::keyClick(row, Qt::Key_Return);
  StockSupplierPicker* open = nullptr;
  // The condition also stores the picker it finds, so the pointer is set once the wait succeeds.
  ASSERT_TRUE(test::waitFor([&] { return (open = picker()) != nullptr; }));
  open->choose(StockSupplierChoice{QStringLiteral("Karachi Mills"), QStringLiteral("s2")});
  shop.settle();
  EXPECT_EQ(row->text(), QStringLiteral("Karachi Mills"));

  int taps = 0;
  // An empty handler turns the row into plain text: it drops out of the tab order and a click
  // opens nothing.
  row->setOnTap({});
  EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(row, Qt::LeftButton);
  shop.settle();
  EXPECT_FALSE(picker());
  // Giving it a handler again revives the row, and Space works like Enter. The count also makes
  // sure that one press is one tap.
  row->setOnTap([&taps] { ++taps; });
  QTest::keyClick(row, Qt::Key_Space);
  EXPECT_EQ(taps, 1);
}

TEST(PurchaseEditorTest, Pictures) {
  for (const bool dark : {false, true}) {
    // The theme is shared by the whole process, so it is set before the shop builds its widgets.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      // Two themes, three languages and a wide and a narrow window make twelve rounds, each with a
      // new shop.
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        PurchaseShop shop(std::nullopt, size);
        shop.language.notifier().setValue(lang);
        // The global language now points at a notifier owned by this shop, so it has to be cleared
        // before the shop goes out of scope at the end of the round.
        setCurrentLanguage(&shop.language.notifier());
        // Width, theme and language go into the file name, so no round overwrites the picture of
        // another.
        const QString tail = QStringLiteral("%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        SupplierPurchaseScreen* s = shop.editor(QStringLiteral("/supplier/s1/purchase/new"));
        ASSERT_TRUE(s);
        s->amountField()->setText(QStringLiteral("1500"));
        s->billNoField()->setText(QStringLiteral("INV-204"));
        s->openItems();
        shop.settle();
        shop.pick(s, 0, QStringLiteral("soap"));
        s->rowWidget(0)->unit()->setText(QStringLiteral("carton"));
        s->rowWidget(0)->qty()->setText(QStringLiteral("2"));
        s->rowWidget(0)->rate()->setText(QStringLiteral("600"));
        s->addRow();
        shop.settle();
        s->rowWidget(1)->item()->setText(QStringLiteral("Delivery"));
        s->rowWidget(1)->qty()->setText(QStringLiteral("1"));
        // The items come to 2 x 600 + 250 = 1450 against 1500 typed, so that the note on the
        // difference appears in the picture.
        s->rowWidget(1)->rate()->setText(QStringLiteral("250"));
        s->setPaidNow(true);
        s->paidField()->setText(QStringLiteral("1000"));
        shop.settle();
        EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("purchase_editor_") + tail).isEmpty());
        // The lower half: the items note and the payment made with the bill.
        QScrollArea* scroll = s->findChild<QScrollArea*>();
        // The maximum is read after the form has settled at its full height; read earlier, it
        // could stop short of the end.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shop.settle();
        EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("purchase_editor_paid_") + tail).isEmpty());
        // The held rows are pictured only in the light theme and in English, once for each window
        // size.
        if (!dark && lang == AppLanguage::en) {
          const QString bill = shop.storedBill(QStringLiteral("s1"), 100000,
                                               {PurchaseShop::line(QStringLiteral("rice"), QStringLiteral("Rice"), 5, 10000, false),
                                                PurchaseShop::line(QStringLiteral("soap"), QStringLiteral("Soap"), 10, 5000, false)},
                                               40000);
          SupplierPurchaseScreen* e = shop.editor(QStringLiteral("/supplier/s1/purchase/") + bill);
          ASSERT_TRUE(e);
          // Only the second row is received, so one picture shows a pending row and a received one
          // together.
          e->flipRow(1);
          shop.settle();
          EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("purchase_editor_held_") + tail).isEmpty());
        }
        // Cleared while the shop still exists, so that the global does not outlive the notifier it
        // points to.
        setCurrentLanguage(nullptr);
      }
    }
  }
  // Puts the light theme back, or tests that run later in the same process would start in the dark
  // one.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
