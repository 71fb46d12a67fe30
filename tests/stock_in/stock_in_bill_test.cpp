// The stock-in bill without its widgets: saving new purchases and returns with their
// payments over wallets, refusals that leave nothing written, edits of stored bills
// (the add-to-stock answer, payment removal), the split's check, and what leaving an
// unsaved bill would lose.
#include <gtest/gtest.h>

#include <functional>

#include "core/db/queries/phase5_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "features/common/stock/stock_in_bill.h"
#include "core/l10n/strings.h"
#include "features/stock/stock_in_bill_cards.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;
using Check = StockInBill::Check;
using Outcome = StockInBill::Outcome;

// Adds the supplier "s1" that supplierArgs() names, so a test can open a bill for a supplier
// without writing a party first. The rights go to StockShop unchanged, and helpers below share the
// one database and container of that base.
struct Bills : StockShop {
  explicit Bills(std::optional<QSet<QString>> rights = std::nullopt) : StockShop(std::move(rights)) {
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
        "'Ali Traders', 0, 0)");
  }
  // Stamps the wallets cursor with the present time. A test that saves a payment calls this first:
  // without it a payment with no split ends as Outcome::cashMissing, as the last block of
  // RefusalsWriteNothingAndKeepTheBill shows.
  void walletsPulled() { db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime()); }
  // A new account of the shop's, by the owner.
  QString account(const char* name, const char* kind = "bank") {
    NewWallet w;
    w.actorUserId = QStringLiteral("owner");
    w.businessId = QStringLiteral("biz");
    w.kind = QString::fromLatin1(kind);
    w.name = QString::fromLatin1(name);
    // The returned string is the new wallet's id. Tests pass it to getWallet() to build a
    // PaymentLeg, or use it in SQL to delete that account.
    return container->read(walletRepoProvider).createWallet(w);
  }
  // Reads the row anew on each call, so later changes to a product are seen. The lookup is
  // dereferenced without a test, so the id must name a product the shop holds.
  db::Product productRow(const char* id) { return *Phase5Queries(*db).getProduct(QString::fromLatin1(id)); }
  // The quantity is in base units but the rate is per pack where the product has one: 30 eggs at
  // "600" a dozen are 30 / 12 * 600 = Rs 1,500. The line is shared, so a test can keep its pointer
  // and watch what the bill does to it.
  StockInLinePtr line(const char* product, double base, const char* rate) {
    auto l = std::make_shared<StockInLine>(productRow(product));
    l->setBase(base);
    l->rateText = QString::fromLatin1(rate);
    return l;
  }
  std::unique_ptr<StockInBill> bill(StockInArgs a = {}) {
    auto b = std::make_unique<StockInBill>(*container, std::move(a));
    // seedSupplier() turns the supplier id of the arguments into the chosen supplier and its name.
    // It runs here so that tests see the bill in the state in which it opens.
    b->seedSupplier();
    return b;
  }
  // Reads the cached stock figure on the product, not the sum of the movements, so a save that
  // wrote movements but left the cache behind would show here.
  double stockOf(const char* product) {
    return query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"),
                                 QString::fromLatin1(product));
  }
  // Everything a save may write, counted.
  QString written() {
    // Tests take this text before and after a write and compare the two. Soft-deleted rows are
    // left out except in the outbox, where each row counts. It holds counts only, so a changed
    // value in an existing row does not show.
    return QStringLiteral("bills %1 items %2 moves %3 payments %4 legs %5 outbox %6")
        .arg(count("SELECT COUNT(*) FROM supplier_purchases WHERE deleted_at IS NULL"))
        .arg(count("SELECT COUNT(*) FROM purchase_items WHERE deleted_at IS NULL"))
        .arg(count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"))
        .arg(count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"))
        .arg(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL AND source = 'supplier_payment'"))
        .arg(count("SELECT COUNT(*) FROM outbox"));
  }
};

StockInArgs supplierArgs(bool isReturn = false) {
  StockInArgs a;
  a.supplierId = QStringLiteral("s1");
  a.isReturn = isReturn;
  return a;
}

TEST(StockInBill, PaidPurchaseOverThreeWalletsIsOneAction) {
  Bills shop;
  shop.walletsPulled();
  WalletRepo& wallets = shop.container->read(walletRepoProvider);
  const QString bankId = shop.account("Meezan");
  const QString jazzId = shop.account("JazzCash", "mobile");
  // Taken after the two accounts are made, so that outbox rows from making them fall outside the
  // check. The count is used below as a bound on seq, which relies on outbox rows being numbered
  // from 1 without gaps.
  const qint64 outboxBefore = shop.count("SELECT COUNT(*) FROM outbox");
  auto bill = shop.bill(supplierArgs());
  EXPECT_TRUE(bill->supplierChosen);
  EXPECT_EQ(bill->supplierName, "Ali Traders");
  bill->lines = {shop.line("p2", 30, "600"), shop.line("p3", 4, "250")};  // 1500 + 1000
  bill->paid = QStringLiteral("2000");
  // Legs are in paisa while the paid text is in rupees: 100000 + 60000 + 40000 = 200000, which is
  // the Rs 2,000 typed above. The first leg names no account and still gets a wallet transaction
  // of its own.
  bill->split = PaymentSplit{{PaymentLeg{std::nullopt, 100000}, PaymentLeg{wallets.getWallet(bankId), 60000},
                              PaymentLeg{wallets.getWallet(jazzId), 40000}}};
  ASSERT_EQ(bill->check(), Check::ok);
  ASSERT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::saved);
  // The purchase keeps the full Rs 2,500 although Rs 2,000 was paid; the payment is a row of its
  // own, tied to the purchase by purchase_id.
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 250000);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments WHERE direction = 'out'"), 200000);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE purchase_id = (SELECT id FROM supplier_purchases)"), 1);
  // The sum and the count are checked together: three transactions with a wrong split, or one
  // transaction for the whole amount, would each pass one of the two lines.
  EXPECT_EQ(shop.count("SELECT SUM(amount_paisa) FROM wallet_transactions WHERE source = 'supplier_payment'"), 200000);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment'"), 3);
  EXPECT_DOUBLE_EQ(shop.stockOf("p2"), 30);
  EXPECT_DOUBLE_EQ(shop.stockOf("p3"), 4);
  // Every outbox row of the save shares one operation group.
  EXPECT_GT(shop.count("SELECT COUNT(*) FROM outbox"), outboxBefore);
  // COUNT(DISTINCT) skips NULL, so rows without a group would go unnoticed here. The next line
  // closes that gap by counting them.
  EXPECT_EQ(shop.count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE seq > ?", outboxBefore), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM outbox WHERE seq > ? AND op_group IS NULL", outboxBefore), 0);
}

TEST(StockInBill, RefusalsWriteNothingAndKeepTheBill) {
  {
    // A supplier deleted while the bill was open: a purchase is refused like a return.
    for (const bool isReturn : {false, true}) {
      // A new shop for each pass, since the supplier is deleted in it and the counts must start
      // afresh.
      Bills shop;
      shop.walletsPulled();
      auto bill = shop.bill(supplierArgs(isReturn));
      // The bill is already open and holds the supplier, so check() below still answers ok. It is
      // write() that finds the supplier gone, which is why both results are asserted.
      shop.run("UPDATE parties SET deleted_at = 5 WHERE id = 's1'");
      bill->lines = {shop.line("p2", 12, "600")};
      bill->paid = QStringLiteral("300");
      const QString before = shop.written();
      ASSERT_EQ(bill->check(), Check::ok);
      EXPECT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::supplierGone) << isReturn;
      EXPECT_EQ(shop.written(), before) << isReturn;
      // The saving flag must drop on a refusal too and the lines must stay, so that the user can
      // correct the bill and save the same object again.
      EXPECT_FALSE(bill->saving);
      EXPECT_EQ(bill->lines.size(), 1);
    }
  }
  {
    // The account a bill's payment was to come from went to the trash while the bill was
    // open: the bill is refused whole and says it was the account, whoever the bill is for.
    for (const bool toSupplier : {true, false}) {
      Bills shop;
      shop.walletsPulled();
      WalletRepo& wallets = shop.container->read(walletRepoProvider);
      const QString bankId = shop.account("Meezan");
      auto bill = shop.bill(toSupplier ? supplierArgs() : StockInArgs{});
      bill->lines = {shop.line("p2", 12, "600")};
      bill->paid = QStringLiteral("300");
      // The wallet is read while it still exists, so this must come before the UPDATE that deletes
      // it. One leg of 30000 paisa matches the Rs 300 paid.
      bill->split = PaymentSplit{{PaymentLeg{wallets.getWallet(bankId), 30000}}};
      ASSERT_EQ(bill->check(), Check::ok);
      shop.run("UPDATE wallets SET deleted_at = 5 WHERE id = ?", bankId);
      const QString before = shop.written();
      EXPECT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::paymentRefused) << toSupplier;
      // The outcome says that the payment was refused, payRefusal says why. The user's message is
      // made from the second, so it has to be set for a bill without a supplier as well.
      EXPECT_EQ(bill->payRefusal, SupplierPayRefusal::accountGone) << toSupplier;
      EXPECT_EQ(supplierPayRefusalText(currentStrings(), bill->payRefusal),
                "An account of this payment was deleted — restore it or choose another account");
      EXPECT_EQ(shop.written(), before) << toSupplier;
      EXPECT_FALSE(bill->saving);
      EXPECT_EQ(bill->lines.size(), 1);
    }
  }
  {
    // No cash wallet can be made on this device: nothing is paid and nothing is saved.
    Bills shop;
    // walletsPulled() is left out on purpose here: with no split chosen the payment needs the cash
    // wallet, and that missing step is what leads to cashMissing.
    auto bill = shop.bill(supplierArgs());
    bill->lines = {shop.line("p1", 10, "250")};
    bill->paid = QStringLiteral("1000");
    const QString before = shop.written();
    EXPECT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::cashMissing);
    EXPECT_EQ(shop.written(), before);
    // Without a payment the same bill saves.
    bill->paid.clear();
    // The same object is written again after its refusal. With nothing paid no wallet is needed,
    // so the missing cash wallet no longer matters.
    EXPECT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::saved);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 1);
  }
}

// Proves that the bill and its payment share one transaction. RAISE(ABORT) undoes just the
// statement that failed, so rows written earlier in the save vanish only if write() rolls the
// whole transaction back.
TEST(StockInBill, AFailureMidwayLeavesNothingAndARetryWritesOnce) {
  Bills shop;
  shop.walletsPulled();
  // The payment's row cannot be written: the bill written before it must go too.
  shop.run("CREATE TRIGGER no_pay BEFORE INSERT ON supplier_payments BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  auto bill = shop.bill(supplierArgs());
  bill->lines = {shop.line("p2", 24, "600")};
  bill->paid = QStringLiteral("500");
  const QString before = shop.written();
  QString error;
  // The third argument receives the database's own message, which is how the trigger's text can be
  // found in it. It also shows that the save failed at the payment and not at some earlier step.
  EXPECT_EQ(bill->write(QStringLiteral("owner"), true, &error), Outcome::failed);
  EXPECT_TRUE(error.contains("disk says no")) << error.toStdString();
  EXPECT_EQ(shop.written(), before);
  EXPECT_DOUBLE_EQ(shop.stockOf("p2"), 0);
  EXPECT_FALSE(bill->saving);
  shop.run("DROP TRIGGER no_pay");
  EXPECT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::saved);
  // These counts have no deleted_at filter, so a single row means the failed attempt left nothing
  // behind, not even a soft-deleted bill or payment.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 1);
  EXPECT_DOUBLE_EQ(shop.stockOf("p2"), 24);
}

TEST(StockInBill, ExactAmountOfLooseUnitsReachesTheBillAndTheCost) {
  Bills shop;
  shop.product("g1", "Sugar", "g", "kg", 1000);
  auto bill = shop.bill(supplierArgs());
  // 1500 g at Rs 99 a kg is 1.5 * 99 = Rs 148.50, or 14850 paisa. That is 9.9 paisa a gram, so a
  // rate rounded to whole paisa per gram would give 10 * 1500 = 15000 instead.
  bill->lines = {shop.line("g1", 1500, "99")};
  EXPECT_EQ(bill->linesSum(), 14850);
  ASSERT_EQ(bill->write(QStringLiteral("owner"), true), Outcome::saved);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 14850);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM purchase_items"), 14850);
  // The movement stores the cost of the whole quantity, not a unit cost to be multiplied later, so
  // the same 14850 must stand on the bill, the item and the movement.
  EXPECT_EQ(shop.count("SELECT cost_value_paisa FROM stock_movements WHERE product_id = 'g1'"), 14850);
}

TEST(StockInBill, ChecksBeforeTheWrite) {
  Bills shop;
  // Gives each check a valid bill of its own to spoil in one way, so that a refusal can have no
  // second cause.
  const auto fresh = [&] {
    auto b = shop.bill(supplierArgs());
    b->lines = {shop.line("p2", 12, "100")};  // Rs 100
    return b;
  };
  auto empty = shop.bill();
  EXPECT_EQ(empty->check(), Check::nothing);
  auto noQty = fresh();
  noQty->lines.append(shop.line("p1", 0, "50"));
  StockInLinePtr first;
  // check() hands back the first line that lacks a quantity and marks it with needsQty, which lets
  // a form go to it. The good line at index 0 must stay unmarked.
  EXPECT_EQ(noQty->check(&first), Check::needQty);
  EXPECT_EQ(first, noQty->lines[1]);
  EXPECT_TRUE(first->needsQty);
  EXPECT_FALSE(noQty->lines[0]->needsQty);
  auto noRate = shop.bill();
  // A blank rate leaves the bill without an amount, so the Rs 50 paid has nothing to stand
  // against. The quantity is filled in, otherwise needQty could be the answer instead.
  noRate->lines = {shop.line("p1", 3, "")};
  noRate->paid = QStringLiteral("50");
  EXPECT_EQ(noRate->check(), Check::paidNoBill);
  // Two legs must add up to what was paid; one leg takes it all.
  auto split = fresh();
  split->paid = QStringLiteral("1000");
  // 600 + 300 = 900 against Rs 1,000 paid, so the parts fall Rs 100 short. The paid sum is far
  // above the bill's own Rs 100 and check() does not refuse that: the last case here, with one
  // leg, answers ok.
  split->split = PaymentSplit{{PaymentLeg{std::nullopt, 60000}, PaymentLeg{std::nullopt, 30000}}};
  EXPECT_EQ(split->check(), Check::splitMismatch);
  EXPECT_EQ(split->splitError, "The parts must add up to Rs 1,000");
  split->split = PaymentSplit{{PaymentLeg{std::nullopt, 60000}}};
  EXPECT_EQ(split->check(), Check::ok);
  // Already in the shop: no amount and no payment, whatever was typed.
  auto here = fresh();
  here->paid = QStringLiteral("70");
  here->alreadyHere = true;
  EXPECT_EQ(here->check(), Check::ok);
  // The line still holds Rs 100 and paid still holds "70". saveTotal() and savePaid() return 0
  // without clearing either, so what was typed is not lost.
  EXPECT_EQ(here->saveTotal(), 0);
  EXPECT_EQ(here->savePaid(), 0);
}

TEST(StockInBill, WhatLeavingWouldLoseAndTheTitle) {
  Bills shop;
  StockInArgs bazaar;
  bazaar.bazaar = true;
  StockInArgs edit;
  // loadEdit() is not called in this test, so no stored bill is read. The pid alone makes the bill
  // an edit, both for hasUnsavedInput() and for title().
  edit.pid = QStringLiteral("pur1");
  struct Case {
    const char* what;
    StockInArgs args;
    std::function<void(StockInBill&)> change;
    bool unsaved;
  };
  const auto none = [](StockInBill&) {};
  // What the bill was opened with does not count as input, nor do blanks or a suggested bill
  // number. On an edit a filled note is no sign of a change, and touched lines are reported
  // through linesTouched.
  const Case cases[] = {
      {"a fresh bill", {}, none, false},
      {"the supplier it was opened with", supplierArgs(), none, false},
      {"the bazaar it was opened with", bazaar, none, false},
      {"a supplier chosen", {}, [](StockInBill& b) { b.supplierChosen = true; }, true},
      {"a line", {}, [&](StockInBill& b) { b.lines = {shop.line("p1", 1, "")}; }, true},
      {"blanks in the note and paid", {}, [](StockInBill& b) { b.note = b.paid = QStringLiteral("  "); }, false},
      {"a note", {}, [](StockInBill& b) { b.note = QStringLiteral("fresh"); }, true},
      {"a paid amount", {}, [](StockInBill& b) { b.paid = QStringLiteral("50"); }, true},
      {"the suggested bill number", {}, [](StockInBill& b) { b.billNo = QStringLiteral("12"), b.billNoSuggested = true; }, false},
      {"a typed bill number", {}, [](StockInBill& b) { b.billNo = QStringLiteral("12"); }, true},
      {"a photo", {}, [](StockInBill& b) { b.photo = QStringLiteral("k"); }, true},
      {"a total", {}, [](StockInBill& b) { b.totalOverride = 500; }, true},
      {"an edit, untouched, with a note", edit, [](StockInBill& b) { b.note = QStringLiteral("old"); }, false},
      {"an edit's lines touched", edit, [](StockInBill& b) { b.linesTouched = true; }, true},
  };
  for (const Case& c : cases) {
    auto b = shop.bill(c.args);
    c.change(*b);
    EXPECT_EQ(b->hasUnsavedInput(), c.unsaved) << c.what;
  }

  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_EQ(shop.bill()->title(en), "Stock in");
  EXPECT_EQ(shop.bill(supplierArgs(true))->title(en), "Return to supplier");
  EXPECT_EQ(shop.bill(edit)->title(en), "Edit bill");
  auto editedReturn = shop.bill(edit);
  // Set by hand because nothing was loaded. For an edit the wording follows the stored bill's kind
  // and not the isReturn of the arguments, which is false here.
  editedReturn->loadedReturn = true;
  EXPECT_EQ(editedReturn->title(en), "Edit return");
}

TEST(StockInBill, EditingAHeldBillAsksAndHoldsNewLinesOnNo) {
  Bills shop;
  shop.walletsPulled();
  // A bill whose only line was held: it never moved stock.
  auto first = shop.bill(supplierArgs());
  auto held = shop.line("p1", 5, "200");
  // A held line needs both: toShelf false keeps the goods out of stock, and the status records
  // why. The stock of p1 is checked after the save to show that the hold worked.
  held->toShelf = false;
  held->status = QStringLiteral("pending");
  first->lines = {held};
  first->paid = QStringLiteral("500");
  ASSERT_EQ(first->write(QStringLiteral("owner"), true), Outcome::saved);
  const QString pid = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM supplier_purchases"));
  EXPECT_DOUBLE_EQ(shop.stockOf("p1"), 0);

  StockInArgs a;
  a.pid = pid;
  auto edit = shop.bill(a);
  ASSERT_TRUE(edit->loadEdit());
  ASSERT_EQ(edit->lines.size(), 1);
  EXPECT_TRUE(edit->lines[0]->stored);
  EXPECT_FALSE(edit->lines[0]->toShelf);
  EXPECT_EQ(edit->paid, "500");
  EXPECT_TRUE(edit->billPayment());
  EXPECT_FALSE(edit->asksPostStock());  // nothing new yet
  // A new line is what brings up the question whether to add to stock; the stored held line alone
  // did not.
  edit->lines.append(shop.line("p3", 2, "100"));
  EXPECT_TRUE(edit->asksPostStock());
  // Answering no turns toShelf off and sets "pending" on the new line. The stored line was held
  // already, so heldLines() then counts both while waitingLines() counts one.
  edit->resolveEditShelfAnswers(false);
  EXPECT_FALSE(edit->lines[1]->toShelf);
  EXPECT_EQ(edit->lines[1]->status, "pending");
  EXPECT_EQ(edit->heldLines(), 2);
  EXPECT_EQ(edit->waitingLines(), 1);  // only the saved one is waiting
  // Clearing the paid amount removes the bill's payment.
  edit->paid.clear();
  EXPECT_TRUE(edit->removesPayment());
  ASSERT_EQ(edit->write(QStringLiteral("owner"), true), Outcome::saved);
  EXPECT_DOUBLE_EQ(shop.stockOf("p3"), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE deleted_at IS NULL AND status = 'pending'"), 2);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"), 0);
  // The new total covers the held goods too: 5 * 200 + 2 * 100 = Rs 1,200. Being held affects the
  // stock and not what is owed.
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 120000);
}

// Waiting goods: saved off the shelf, not put there in this visit, with a quantity.
TEST(StockInBill, OnlyASavedLineOffTheShelfWithAQuantityIsWaiting) {
  Bills shop;
  // The first row meets all the conditions; each other row breaks exactly one: not saved, on the
  // shelf before, shelved in this visit, or no quantity.
  const struct {
    bool stored, wasOnShelf, shelvedNow;
    double qty;
    bool waiting;
  } cases[] = {
      {true, false, false, 5, true},   {false, false, false, 5, false}, {true, true, false, 5, false},
      {true, false, true, 5, false},   {true, false, false, 0, false},
  };
  for (const auto& c : cases) {
    auto l = shop.line("p1", c.qty, "200");
    l->toShelf = false;
    l->status = QStringLiteral("pending");
    l->stored = c.stored;
    l->wasOnShelf = c.wasOnShelf;
    l->shelvedNow = c.shelvedNow;
    EXPECT_EQ(StockInBill::isHeld(*l), c.waiting) << c.stored << c.wasOnShelf << c.shelvedNow << c.qty;
    // receive() changes the line, so isHeld() has to be asked first. It returns whether it
    // received something, and a line that was not waiting keeps its status and its toShelf.
    EXPECT_EQ(StockInBill::receive({l}), c.waiting);
    EXPECT_EQ(l->status, c.waiting ? "received" : "pending");
    EXPECT_EQ(l->toShelf, c.waiting);
  }
}

// A stored bill's payment is the business of those who may pay suppliers: without that
// right neither "Already in my shop" nor a cleared amount takes it away on save.
TEST(StockInBill, OnlyAUserWhoMayPaySuppliersRemovesABillsPayment) {
  struct Row {
    bool mayPay;
    bool alreadyHere;
    bool locked;
    bool paymentStays;
  };
  // The last row is the telling one: the user asks for "already here" and clears the amount, yet
  // the payment stays because the switch is locked without pay_suppliers.
  const Row rows[] = {
      {true, false, false, true},
      {true, true, false, false},
      {false, false, true, true},
      {false, true, true, true},
  };
  for (const Row& row : rows) {
    QSet<QString> rights{QStringLiteral("record_purchase"), QStringLiteral("view_suppliers"), QStringLiteral("manage_stock"),
                         QStringLiteral("view_supplier_rates")};
    if (row.mayPay) rights.insert(QStringLiteral("pay_suppliers"));
    Bills shop(rights);
    shop.walletsPulled();
    auto first = shop.bill(supplierArgs());
    first->lines = {shop.line("p1", 5, "200")};
    first->paid = QStringLiteral("500");
    ASSERT_EQ(first->write(QStringLiteral("owner"), true), Outcome::saved);
    // Makes sure that the row starts with one live payment, since otherwise a count of 0 after the
    // edit would prove nothing.
    ASSERT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"), 1);

    StockInArgs a;
    a.pid = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM supplier_purchases"));
    auto edit = shop.bill(a);
    ASSERT_TRUE(edit->loadEdit());
    EXPECT_EQ(edit->alreadyHereLocked(), row.locked) << row.mayPay;
    // Acts as the form does: a locked switch cannot be turned on. The paid field is cleared below
    // even so, to show that an empty amount alone does not remove the payment either.
    if (row.alreadyHere && !edit->alreadyHereLocked()) edit->alreadyHere = true;
    if (row.alreadyHere) edit->paid.clear();  // what switching it on does to the paid field
    EXPECT_EQ(edit->removesPayment(), !row.paymentStays) << row.mayPay << row.alreadyHere;
    ASSERT_EQ(edit->write(QStringLiteral("owner"), true), Outcome::saved);
    const QString what = QStringLiteral("pay %1 already %2").arg(row.mayPay).arg(row.alreadyHere);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE deleted_at IS NULL"), row.paymentStays ? 1 : 0)
        << what.toStdString();
    // The payment and its wallet transaction must stay or go together; a transaction left without
    // its payment would leave the wallet's balance wrong.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL AND source = 'supplier_payment'"),
              row.paymentStays ? 1 : 0)
        << what.toStdString();
    // 5 * 200 = Rs 1,000 is 100000 paisa. Where "already here" took effect the bill is stored with
    // 0, as saveTotal() gives for such a bill.
    EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), row.paymentStays ? 100000 : 0) << what.toStdString();
  }
}

TEST(StockInBill, LoadingAStoredBill) {
  Bills shop;
  auto first = shop.bill(supplierArgs());
  auto a = shop.line("p2", 24, "600");
  auto b = shop.line("p2", 12, "520");
  b->variant = std::nullopt;
  first->lines = {a, shop.line("p1", 3, "500")};
  ASSERT_EQ(first->write(QStringLiteral("owner"), true), Outcome::saved);
  const QString pid = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM supplier_purchases"));
  StockInArgs args;
  args.pid = pid;
  auto edit = shop.bill(args);
  ASSERT_TRUE(edit->loadEdit());
  ASSERT_EQ(edit->lines.size(), 2);
  // The stored 24 eggs come back as 2 packs of 12 with nothing over, and a remainder of nothing is
  // shown as an empty box rather than as "0".
  EXPECT_EQ(edit->lines[0]->packsText, "2");
  EXPECT_EQ(edit->lines[0]->looseText, "");
  EXPECT_EQ(edit->lines[0]->rateText, "600");
  EXPECT_EQ(edit->supplierId, "s1");
  EXPECT_FALSE(edit->totalOverride);
  EXPECT_FALSE(edit->alreadyHere);
  // A stored item whose product is gone cannot be edited here.
  shop.run("UPDATE purchase_items SET product_id = 'gone' WHERE product_id = 'p1'");
  auto broken = shop.bill(args);
  // One item without its product makes the whole load fail. The eggs line could still be read, but
  // keeping it would let an edit be saved with part of the bill missing, so lines stays empty.
  EXPECT_FALSE(broken->loadEdit());
  EXPECT_FALSE(broken->loaded);
  EXPECT_TRUE(broken->lines.isEmpty());

  // Three lines of one product at 500, 520, 500: the odd one has its own rate.
  QList<StockInLinePtr> three{shop.line("p3", 1, "500"), shop.line("p3", 1, "520"), shop.line("p3", 1, "500")};
  // Works on a plain list, without a bill, and sets the flags in the shared lines themselves, so
  // the pointers in the list can be read straight afterwards.
  StockInBill::markOwnRates(three);
  EXPECT_FALSE(three[0]->ownRate);
  EXPECT_TRUE(three[1]->ownRate);
  EXPECT_FALSE(three[2]->ownRate);
}

TEST(StockInBill, ResultsMergeByProductAndType) {
  Bills shop;
  auto bill = shop.bill();
  auto stored = shop.line("p1", 2, "100");
  // Marks the line by hand as one loaded from a stored bill, so the test needs no save to have an
  // identity that can be passed on.
  stored->stored = true;
  stored->itemId = QStringLiteral("item-1");
  stored->wasOnShelf = true;
  auto other = shop.line("p3", 1, "50");
  bill->lines = {stored, other};
  // A fresh line for the same product takes the stored one's place and identity.
  auto fresh = shop.line("p1", 7, "100");
  // The handed list is empty, so the match rests on product and type alone. The comparison below
  // is by pointer: the fresh object itself stands at index 0 and has taken over stored and itemId.
  bill->applyResult({fresh}, {});
  ASSERT_EQ(bill->lines.size(), 2);
  EXPECT_EQ(bill->lines[0], fresh);
  EXPECT_TRUE(fresh->stored);
  EXPECT_EQ(fresh->itemId, "item-1");
  // A handed line left out of the result was removed in the form.
  bill->applyResult({}, {other});
  EXPECT_EQ(bill->lines, QList<StockInLinePtr>{fresh});
  // Picks: an existing line is reused, a new product is seeded with one pack.
  bool seeded = true;
  const auto again = bill->linesForPicks({PickedItem{shop.productRow("p1"), 3, std::nullopt}}, &seeded);
  EXPECT_FALSE(seeded);
  EXPECT_EQ(again, QList<StockInLinePtr>{fresh});
  const auto eggs = bill->linesForPicks({PickedItem{shop.productRow("p2"), 0, std::nullopt}}, &seeded);
  EXPECT_TRUE(seeded);
  ASSERT_EQ(eggs.size(), 1);
  EXPECT_EQ(eggs[0]->packsText, "1");
}

// A return is warned about only when it takes back more than was bought: fractional
// quantities that add up to the bought figure do not warn.
TEST(StockInBill, OverReturnWarningToleratesRounding) {
  Bills shop;
  auto bill = shop.bill(supplierArgs(true));
  struct Case {
    std::vector<double> returned;
    double bought;
    bool warns;
  };
  // 0.1 + 0.2 is slightly more than 0.3 in doubles, so a plain comparison would warn. 0.2 + 0.2
  // against 0.3 must still warn, which keeps the tolerance below 0.1. In the last case 0 is more
  // than -1, but nothing is being returned.
  for (const Case& c : {Case{{0.1, 0.2}, 0.3, false}, Case{{0.7, 0.1, 0.1}, 0.9, false}, Case{{4}, 4, false},
                        Case{{5}, 4, true}, Case{{0.2, 0.2}, 0.3, true},
                        // More went back than was bought, and nothing is typed yet.
                        Case{{0}, -1, false}}) {
    bill->lines.clear();
    // The quantities go in as separate lines of one product. stockInCards() gathers them into one
    // card, so the warning has to judge their sum and not a single line.
    for (const double q : c.returned) bill->lines << shop.line("p1", q, "10");
    const auto cards = stockInCards(*bill, {{QStringLiteral("p1"), c.bought}}, {}, Strings::english());
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(!cards[0].facts.overText.isEmpty(), c.warns) << c.bought << " " << cards[0].facts.overText.toStdString();
  }
}

// A card names each line's status once: a status of the list by its name, a key the list
// no longer holds as it is stored, and "received" not at all.
TEST(StockInBill, CardTagsNameStatusesAndKeepUnknownKeys) {
  Bills shop;
  auto bill = shop.bill(supplierArgs());
  QList<StockInStatus> statuses = builtInStockInStatuses();
  statuses << StockInStatus{QStringLiteral("at_shop"), QStringLiteral("At the shop"), true};
  struct Case {
    QStringList lineStatuses;
    QString tags;
  };
  // In the last case the blanks round " at_shop " are dropped, so it is the same status as the
  // third line and is named once. Names keep the order in which the lines first use them.
  for (const Case& c : {Case{{"received"}, ""}, Case{{"pending"}, "Pending"}, Case{{"on_hold"}, "on_hold"},
                        Case{{" at_shop ", "on_hold", "at_shop"}, "At the shop \u00b7 on_hold"}}) {
    bill->lines.clear();
    for (const QString& st : c.lineStatuses) {
      auto l = shop.line("p1", 1, "10");
      l->status = st;
      bill->lines << l;
    }
    const auto cards = stockInCards(*bill, {}, statuses, Strings::english());
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].facts.tags, c.tags) << c.lineStatuses.join(',').toStdString();
  }
}

}  // namespace
}  // namespace qirvane
