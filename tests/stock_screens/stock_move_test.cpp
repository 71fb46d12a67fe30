// The stock movement sheet, the stock-out sheet with its loss write-off and the
// movement card: what each checks, what it writes (movements, bills, payments, legs,
// expenses, outbox rows) and what it shows when a write fails.
#include <QFontInfo>

#include <functional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "core/format/money_format.h"
#include "core/text/auto_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/transfer_repo.h"
#include "core/util/async.h"
#include "entry/feature_hooks.h"
#include "features/stock/stock_history_screen.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/stock/stock_movement_detail.h"
#include "features/stock/stock_movement_sheet.h"
#include "features/stock/stock_out_sheet.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/common/stock/variant_picker.h"
#include "core/repos/expense_repo.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "stock_screens/stock_in_write.h"
#include "support/keyboard.h"
#include "stock_screens/shown_sheet.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;
using test::shown;

// Reads the row afresh at the moment of the call, so a sheet or card handed its result carries
// whatever setStock or a raw UPDATE wrote just before. The result is dereferenced straight away,
// so `id` has to name a product that is in the shop.
db::Product productOf(StockShop& shop, const char* id) {
  return *Phase5Queries(*shop.db).getProduct(QString::fromLatin1(id));
}

// Writes the cached figure alone: no stock_movements row appears, so a test can still count
// movements from zero or read the single one its own save wrote. An open sheet is not told of the
// change here; a test that wants it to notice announces "products" afterwards.
void setStock(StockShop& shop, const char* id, double qty) {
  shop.run("UPDATE products SET stock_cached = ? WHERE id = ?", qty, QString::fromLatin1(id));
}

// Opens the movement sheet; `result` gets what it closes with.
StockMovementSheet* openMove(StockShop& shop, const char* id, StockMoveDoor door,
                             std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>()) {
  // The coroutine's inputs are parameters and not captures. Parameters are copied into the
  // coroutine's frame and outlive the suspension, while captures would live in the lambda object,
  // a temporary gone once this statement ends and long before the sheet closes.
  spawn([](QPointer<QWidget> at, ProviderContainer* c, db::Product p, StockMoveDoor d,
           std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await showStockMovementSheet(at, *c, p, d);
  }(shop.base, shop.container.get(), productOf(shop, id), door, result), shop.base);
  // Gives the spawned coroutine its chance to put the sheet up before it is looked for. From here
  // `result` stays empty until the sheet closes, which is how a caller tells "still open" from
  // "closed with false".
  shop.settle();
  return shown<StockMovementSheet>();
}

// The counterpart of openMove for the stock-out chooser, which needs no door since it asks for one
// itself. `result` is shared with the coroutine, so it stays valid even when the caller passed
// none and the default one was made.
StockOutSheet* openOut(StockShop& shop, const char* id,
                       std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>()) {
  spawn([](QPointer<QWidget> at, ProviderContainer* c, db::Product p, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await showProductStockOut(at, *c, p);
  }(shop.base, shop.container.get(), productOf(shop, id), result), shop.base);
  shop.settle();
  return shown<StockOutSheet>();
}

// Waits for a sheet to go away after a save that should succeed. A save that is refused leaves its
// sheet open, so the tests wait on saving() or settle for that case; using this one there would
// run into the two-second limit.
void waitSaved(StockShop& shop, QWidget* sheet) {
  // The sheet may be deleted while the wait runs, so it is watched through a QPointer: null or
  // hidden both count as closed. Callers must not touch the raw pointer they passed in after this
  // returns.
  QPointer<QWidget> s(sheet);
  shop.settle();
  EXPECT_TRUE(test::waitFor([&] { return !s || !s->isVisible(); }, 2000));
  // The second settle comes after the close, so that the coroutine awaiting the sheet can store
  // its answer in `result` before the test reads it.
  shop.settle();
}

// A second shop of the same owner, with the same rice.
void secondShop(StockShop& shop) {
  // The new shop is 'biz2' and its rice is 'q1'; the transfer tests name both ids. The owner is
  // the same user who owns 'biz', and that ownership is what puts the shop among the transfer
  // targets without a membership row.
  shop.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz2', 'owner', "
           "'Sadar shop', 'PKR', 0, 0)");
  shop.run("INSERT INTO products (id, business_id, name, unit, barcode, price_paisa, created_at, updated_at) "
           "VALUES ('q1', 'biz2', 'Basmati rice', 'kg', '111', 0, 0, 0)");
  // p1 gets the barcode that q1 was inserted with, so both shops' rice carries '111' and the
  // transfer sheet has a barcode to match the destination item by.
  shop.run("UPDATE products SET barcode = '111' WHERE id = 'p1'");
}

// Two suppliers, A and B Traders; `sellers` each sold three kilos of the rice (nullptr:
// bought in the open market).
void riceBoughtFrom(StockShop& shop, std::initializer_list<const char*> sellers) {
  // Both suppliers are inserted whatever `sellers` holds, so a test with one seller also shows
  // that a supplier who merely exists is not taken for one who sold the rice.
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
           "('sa', 'biz', 'supplier', 'A Traders', 0, 0), ('sb', 'biz', 'supplier', 'B Traders', 0, 0)");
  for (const char* supplier : sellers) {
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    PurchaseLine l;
    l.productId = QStringLiteral("p1");
    l.itemName = QStringLiteral("Basmati rice");
    l.qty = 3;
    l.ratePaisa = 100;
    p.lines = {l};
    // The bill's amount is taken from its line, so the two agree by construction if the quantity
    // or rate above is changed.
    p.amountPaisa = l.amountPaisa();
    p.date = QDateTime::currentDateTime();
    // A null entry leaves supplierPartyId unset, which is how a purchase in the open market is
    // stored. The return door later counts such purchases as one more seller.
    if (supplier) p.supplierPartyId = QString::fromLatin1(supplier);
    // A failing ASSERT leaves this helper and not the test that called it, so the test would run
    // on with fewer purchases; the failure is still reported. It also requires the helper to
    // return void.
    ASSERT_TRUE(SupplierRepo(*shop.db).addPurchase(p));
  }
}

TEST(StockMoveLogic, QuantitiesNotesAndTotals) {
  StockShop shop;
  const db::Product eggs = productOf(shop, "p2");  // dozen of 12
  const db::Product rice = productOf(shop, "p1");
  // Two packs of 12 plus 3 loose make 27, with the blanks around the 2 ignored. Two empty boxes
  // give 0, and a pack box that cannot be read counts as 0 packs, so "x" with 1.5 loose is 1.5 and
  // not an error.
  EXPECT_EQ(enteredQty(eggs, QStringLiteral(" 2 "), QStringLiteral("3")), 27);
  EXPECT_EQ(enteredQty(eggs, QString(), QString()), 0);
  EXPECT_EQ(enteredQty(eggs, QStringLiteral("x"), QStringLiteral("1.5")), 1.5);
  EXPECT_EQ(enteredQty(rice, QStringLiteral("4"), QStringLiteral("2")), 2) << "no pack: the pack field counts nothing";
  // The chosen kind and the typed note are joined by a middle dot, the note trimmed first. A note
  // of blanks alone counts as none, so no dangling separator is stored after "Sent back".
  EXPECT_EQ(composedMoveNote(QStringLiteral("Gave to someone"), QStringLiteral("  for repair ")),
            QStringLiteral("Gave to someone \u00b7 for repair"));
  EXPECT_EQ(composedMoveNote(QStringLiteral("Sent back"), QStringLiteral("  ")), QStringLiteral("Sent back"));
  EXPECT_EQ(paidTotalPaisa(3, 250), 750);
  EXPECT_EQ(paidTotalPaisa(3, 0), 0);
  // The total is in whole paisa: 0.333 at 100 paisa is 33.3, which becomes 33. A rate of 0 above
  // gives a total of 0 and not a missing one.
  EXPECT_EQ(paidTotalPaisa(0.333, 100), 33);
}

// The shops stock may be sent to: every other live shop the user owns, or where a
// live membership makes the user an owner or an active member granted "manage_stock";
// in name order.
TEST(StockMoveLogic, TransferTargetsAreTheOtherShopsTheUserMayStock) {
  StockShop shop;
  // The asking user is 'owner' in each case; the `owner` field is who the shop belongs to. Apart
  // from the first two rows the shop is another person's, so the answer there hangs on the
  // membership. Unreadable permissions count as no permission and do not raise an error, while the
  // role "owner" is enough with an empty permission set.
  const struct {
    const char* id;
    const char* owner;
    bool shopGone;
    std::optional<const char*> role;  // none: no membership
    const char* permissions;
    bool active, memberGone;
    bool offered;
  } cases[] = {
      {"s-own", "owner", false, std::nullopt, "", true, false, true},
      {"s-own-trashed", "owner", true, std::nullopt, "", true, false, false},
      {"s-granted", "other", false, "staff", R"({"manage_stock":"true"})", true, false, true},
      {"s-not-granted", "other", false, "staff", R"({"manage_stock":"false","view_products":"true"})", true, false, false},
      {"s-inactive", "other", false, "staff", R"({"manage_stock":"true"})", false, false, false},
      {"s-member-gone", "other", false, "staff", R"({"manage_stock":"true"})", true, true, false},
      {"s-owner-role", "other", false, "owner", "{}", true, false, true},
      {"s-unreadable", "other", false, "staff", "not json", true, false, false},
      {"s-stranger", "other", false, std::nullopt, "", true, false, false},
  };
  QStringList expected;
  for (const auto& c : cases) {
    const QString id = QString::fromLatin1(c.id);
    // Names run against the ids so the name order shows.
    shop.run("INSERT INTO businesses (id, owner_id, name, currency, deleted_at, created_at, updated_at) VALUES (?, ?, ?, 'PKR', ?, 0, 0)",
             id, QString::fromLatin1(c.owner), QStringLiteral("Shop ") + QString(id).remove(0, 2).toUpper(),
             c.shopGone ? QVariant(1) : QVariant());
    // Without a role no membership row is written at all. That makes "s-own" an offer resting on
    // ownership alone, and "s-stranger" a shop with neither ownership nor membership.
    if (c.role)
      shop.run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, deleted_at, created_at, "
               "updated_at) VALUES (?, ?, 'owner', ?, ?, ?, ?, 0, 0)",
               QStringLiteral("m-") + id, id, QString::fromLatin1(*c.role), QString::fromLatin1(c.permissions), c.active ? 1 : 0,
               c.memberGone ? QVariant(1) : QVariant());
    if (c.offered) expected << id;
  }
  // The names are built from the ids, so sorting the upper-cased ids gives the name order. The
  // offered shops go in as s-own, s-granted, s-owner-role and must come back as s-granted, s-own,
  // s-owner-role; a list in insertion order would fail.
  std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
  QStringList ids;
  for (const db::Business& b : transferTargets(*shop.db, QStringLiteral("owner"), QStringLiteral("biz"))) ids << b.id();
  EXPECT_EQ(ids, expected) << "the active shop is never offered";
  // With no signed-in user, or no active shop to send from, the answer is an empty list, even
  // though the shops inserted above are still there.
  EXPECT_TRUE(transferTargets(*shop.db, std::nullopt, QStringLiteral("biz")).isEmpty());
  EXPECT_TRUE(transferTargets(*shop.db, QStringLiteral("owner"), std::nullopt).isEmpty());
}

TEST(StockMoveLogic, ChecksBeforeSaving) {
  // One row per rule. `live` is the stock at the time of saving, `blocked` marks a per-piece item,
  // `target` says that a shop was chosen, `typed` is a place written by hand, and `destItem` says
  // that the item in the chosen shop was picked.
  struct Case {
    StockMoveDoor door;
    double qty, live;
    bool blocked, target, destItem;
    const char* typed;
    const char* expect;  // empty: passes
  };
  // Taking out more than the shelf holds is allowed as long as something is there: 8 from 5
  // passes, 1 from 0 does not. Stock coming in ignores the level, so 100 onto -4 passes. For a
  // transfer, a typed place is enough without a shop, but a chosen shop also needs its item. The
  // per-piece refusal stands even when a place was typed.
  const Case cases[] = {
      {StockMoveDoor::stockIn, 0, 5, false, false, false, "", "Write how many"},
      {StockMoveDoor::stockIn, 100, -4, false, false, false, "", ""},
      {StockMoveDoor::stockOut, 8, 5, false, false, false, "", ""},
      {StockMoveDoor::stockOut, 1, 0, false, false, false, "", "Nothing left in stock"},
      {StockMoveDoor::damage, 2, -1, false, false, false, "", "Nothing left in stock"},
      {StockMoveDoor::transfer, 1, 5, true, false, false, "x",
       "Per-piece items cannot be sent to another shop yet. Sell or write them off first."},
      {StockMoveDoor::transfer, 1, 5, false, false, false, "  ", "Please say where it went"},
      {StockMoveDoor::transfer, 1, 5, false, true, false, "", "Pick the item in that shop"},
      {StockMoveDoor::transfer, 1, 5, false, true, true, "", ""},
      {StockMoveDoor::transfer, 1, 5, false, false, false, "Sadar", ""},
  };
  StockShop shop;
  for (const Case& c : cases) {
    // The check is filled by position, and its last two members stand in the opposite order to
    // Case: the typed place comes before the picked item.
    StockMoveCheck k{c.door, c.qty, c.live, c.blocked, c.target, QString::fromLatin1(c.typed), c.destItem};
    // No problem comes back as nullopt, which is turned into the empty string that the table uses
    // for "passes".
    EXPECT_EQ(stockMoveProblem(k).value_or(QString()), QString::fromLatin1(c.expect)) << c.qty << " " << c.live;
  }
}

TEST(PersistStockIn, PaidFromSplitWritesBillPaymentAndLegsTogether) {
  StockShop shop;
  // The "wallets" cursor marks the cash account as present on this device. Without it the same
  // paid save ends in cashNotReady and writes nothing, as the next test shows.
  shop.db->setCursor("wallets", QDateTime::currentDateTime());
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
           "'Mill', 0, 0)");
  // 4 at 25000 paisa is a bill of 100000. The split holds one default leg with no amount of its
  // own set here, and the sum over wallet_transactions below shows that this leg carries the
  // entire bill.
  const StockInWrite w = test::paidStockIn(shop, "p1", 4, 25000, std::pair{QStringLiteral("s1"), QStringLiteral("Mill")});
  EXPECT_EQ(persistStockIn(*shop.container, w), StockInOutcome::saved);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE amount_paisa = 100000 AND supplier_party_id = 's1'"), 1);
  // The payment must point at the purchase it settles: a payment row without a purchase_id would
  // not be counted here, even with the right amount.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE amount_paisa = 100000 AND purchase_id IS NOT NULL"), 1);
  EXPECT_EQ(shop.count("SELECT COALESCE(SUM(amount_paisa), 0) FROM wallet_transactions WHERE deleted_at IS NULL"), 100000)
      << "the cash wallet pays the whole bill";
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 4);
  // The outbox checks ask for at least one row, so they hold however many entries a save queues
  // for the same table.
  EXPECT_GE(shop.outbox("supplier_purchases"), 1);
  EXPECT_GE(shop.outbox("supplier_payments"), 1);
}

TEST(PersistStockIn, NothingIsWrittenWhenThePaymentCannotBeKept) {
  StockShop shop;
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at, deleted_at) VALUES ('gone', 'biz', "
           "'supplier', 'Old mill', 0, 0, 5)");
  // Varies what decides whether a payment can be kept: the supplier, whether it is paid, and the
  // total. With a quantity of 2 the rate is half the total, 5000 giving 2500. A missing total
  // leaves the rate missing too.
  const auto write = [&](std::optional<QString> supplier, bool paid, std::optional<qint64> total) {
    StockInWrite w(productOf(shop, "p1"));
    w.actor = QStringLiteral("owner");
    w.businessId = QStringLiteral("biz");
    w.qty = 2;
    w.totalPaisa = total;
    w.unitCostPaisa = total ? std::optional<qint64>(*total / 2) : std::nullopt;
    w.supplierPartyId = supplier;
    if (paid) w.split.legs = {PaymentLeg{}};
    return persistStockIn(*shop.container, w);
  };
  // Adds up the rows of the four tables a paid stock-in can touch. Counts cannot cancel each other
  // out, so 0 means that not one of them was written.
  const auto written = [&] {
    return shop.count("SELECT COUNT(*) FROM supplier_purchases") + shop.count("SELECT COUNT(*) FROM supplier_payments") +
           shop.count("SELECT COUNT(*) FROM stock_movements") + shop.count("SELECT COUNT(*) FROM wallet_transactions");
  };
  // No cash account on this device yet: the goods do not go in without the payment.
  EXPECT_EQ(write(std::nullopt, true, 5000), StockInOutcome::cashNotReady);
  EXPECT_EQ(written(), 0);
  EXPECT_EQ(stockInOutcomeText(currentStrings(), StockInOutcome::cashNotReady),
            QStringLiteral("The cash account isn't on this device yet \u2014 sync once, then save again"));
  // From here the cash account is present, so the outcomes below are down to the supplier or the
  // missing rate and no longer to the wallet.
  shop.db->setCursor("wallets", QDateTime::currentDateTime());
  // Paid to a supplier deleted meanwhile: refused, nothing half written.
  EXPECT_EQ(write(QStringLiteral("gone"), true, 5000), StockInOutcome::supplierGone);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases") + shop.count("SELECT COUNT(*) FROM supplier_payments") +
                shop.count("SELECT COUNT(*) FROM stock_movements"),
            0);
  EXPECT_EQ(stockInOutcomeText(currentStrings(), StockInOutcome::supplierGone),
            QStringLiteral("This belongs to a deleted supplier \u2014 restore the supplier first"));
  // Paid without a rate: the payment cannot be made, and the save fails.
  EXPECT_ANY_THROW(write(std::nullopt, true, std::nullopt));
  // The throw alone would not prove that the goods stayed out; this count does. It is also the
  // clean start that the unpaid save below needs for its single restock row.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements"), 0);
  // Unpaid, to the deleted supplier: the goods still come in, as a plain stock-in.
  EXPECT_EQ(write(QStringLiteral("gone"), false, 5000), StockInOutcome::saved);
  // The deleted supplier gets no bill either. The stock movement is the whole record of this save,
  // with the reason 'restock' and the quantity of 2.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'restock' AND qty = 2"), 1);
}

TEST(PersistStockIn, AFailedPaymentLeavesNoBillSoARetryWritesOne) {
  StockShop shop;
  shop.db->setCursor("wallets", QDateTime::currentDateTime());
  // RAISE(ABORT) undoes just the statement that fired the trigger and leaves an enclosing
  // transaction open. Whatever else the save had written, the bill and the stock included, has to
  // be backed out by persistStockIn itself for the counts below to be 0.
  shop.run("CREATE TRIGGER no_pay BEFORE INSERT ON supplier_payments BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The same write is used for the failed try and for the retry, as when the user presses save
  // twice with nothing changed. A bill left behind by the first try would show up as 2 purchases,
  // and a stock left behind as 6 instead of 3.
  const StockInWrite w = test::paidStockIn(shop, "p1", 3, 1000);
  EXPECT_ANY_THROW(persistStockIn(*shop.container, w));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 0);
  shop.run("DROP TRIGGER no_pay");
  EXPECT_EQ(persistStockIn(*shop.container, w), StockInOutcome::saved);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 1);
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 3) << "the stock is counted once";
}

TEST(StockMovementSheet, StockOutPastZeroAndItsNote) {
  StockShop shop;
  // Five on the shelf and eight taken out gives the -3 expected below. The starting stock must be
  // above zero, because an empty shelf refuses the stock-out, as the second half of the test
  // shows.
  setStock(shop, "p1", 5);
  auto result = std::make_shared<std::optional<bool>>();
  StockMovementSheet* sheet = openMove(shop, "p1", StockMoveDoor::stockOut, result);
  ASSERT_TRUE(sheet);
  sheet->findChild<QPushButton*>(QStringLiteral("moveOutKind-given"))->click();
  sheet->looseField()->setText(QStringLiteral("8"));
  sheet->noteField()->setText(QStringLiteral("for repair"));
  sheet->saveButton()->click();
  waitSaved(shop, sheet);
  ASSERT_TRUE(result->has_value());
  EXPECT_TRUE(**result);
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), -3);
  // The movement stores the general reason 'return' and keeps the chosen kind in its note. qty is
  // a REAL column, so SQLite joins it in as "-8.0". A NULL note would turn the whole joined text
  // into NULL, so the comparison also proves that a note was stored.
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(),
                                   QStringLiteral("SELECT reason || '|' || qty || '|' || note FROM stock_movements")),
            QStringLiteral("return|-8.0|Gave to someone \u00b7 for repair"));
  EXPECT_GE(shop.outbox("stock_movements"), 1);

  // With nothing on the shelf the same stock-out is refused.
  setStock(shop, "p3", 0);
  // This is a second sheet; the first one closed with its save and its pointer is not used again.
  sheet = openMove(shop, "p3", StockMoveDoor::stockOut);
  sheet->looseField()->setText(QStringLiteral("1"));
  sheet->saveButton()->click();
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Nothing left in stock"));
  // A refusal leaves the sheet open with its error line, so what was typed can be corrected.
  EXPECT_TRUE(sheet->isVisible());
}

TEST(StockMovementSheet, PacksDoorsAndDamageWithAPhoto) {
  // The user holds this one right and not manage_stock, which takes the transfer door away; the
  // other three stay and the damage can be saved.
  StockShop shop(QSet<QString>{QStringLiteral("view_buy_rate")});
  setStock(shop, "p2", 40);
  StockMovementSheet* sheet = openMove(shop, "p2", StockMoveDoor::damage);
  ASSERT_TRUE(sheet);
  int shownDoors = 0;
  // Counts the chips on show by adding their bools. The transfer chip may still be in doorChips(),
  // but hidden, so the size of the list would not tell.
  for (QPushButton* chip : sheet->doorChips()) shownDoors += chip->isVisible();
  EXPECT_EQ(shownDoors, 3) << "without manage_stock there is no transfer door";
  sheet->packField()->setText(QStringLiteral("2"));
  sheet->looseField()->setText(QStringLiteral("3"));
  // 2 dozen of 12 is 24, and 3 loose pieces make 27. The line is read right after the typing with
  // no settle between, so it has to follow the text boxes directly.
  EXPECT_EQ(sheet->sumLine()->text(), QStringLiteral("2 dozen + 3 piece = 27 piece"));
  sheet->setPhoto(QStringLiteral("biz/biz/product_photo/abc.jpg"));
  sheet->saveButton()->click();
  waitSaved(shop, sheet);
  // The note "Broken" comes from the kind of damage the sheet starts on, as no kind was tapped and
  // no note typed. The 27 pieces are stored as a negative quantity.
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(),
                                   QStringLiteral("SELECT reason || '|' || qty || '|' || photo_url || '|' || note FROM stock_movements")),
            QStringLiteral("damage|-27.0|biz/biz/product_photo/abc.jpg|Broken"));
}

TEST(StockMovementSheet, PaidStockInRefusesWithoutCashAndSavesOnceItIsThere) {
  StockShop shop;
  StockMovementSheet* sheet = openMove(shop, "p1", StockMoveDoor::stockIn);
  ASSERT_TRUE(sheet);
  sheet->looseField()->setText(QStringLiteral("3"));
  // The rate is typed in rupees and stored in paisa: 2.50 becomes 250, and 3 of them make the 750
  // expected for both the bill and the payment.
  sheet->rateField()->setText(QStringLiteral("2.50"));
  sheet->paidSwitch()->click();
  shop.settle();
  sheet->saveButton()->click();
  shop.settle();
  // The save is refused, so the sheet stays open and waitSaved would time out. The end of saving()
  // is the sign that the attempt is over and the error line can be read.
  EXPECT_TRUE(test::waitFor([&] { return !sheet->saving(); }, 2000));
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("The cash account isn't on this device yet \u2014 sync once, then save again"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements"), 0) << "the goods do not go in without the payment";
  // The cash account arrives while the sheet is open. The second click saves the quantity, rate
  // and paid switch as they were entered before, so the refusal must not have cleared them.
  shop.db->setCursor("wallets", QDateTime::currentDateTime());
  sheet->saveButton()->click();
  waitSaved(shop, sheet);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 750);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments"), 750);
  EXPECT_EQ(shop.count("SELECT unit_cost_paisa FROM stock_movements"), 250);
}

TEST(StockMovementSheet, TransferToAnotherShopMatchesByBarcode) {
  StockShop shop;
  secondShop(shop);
  setStock(shop, "p1", 10);
  StockMovementSheet* sheet = openMove(shop, "p1", StockMoveDoor::transfer);
  ASSERT_TRUE(sheet);
  // The active shop is not among its own targets, so with one further shop there is one to choose.
  ASSERT_EQ(sheet->targets().size(), 1);
  sheet->looseField()->setText(QStringLiteral("4"));
  // "none" stands for a place outside the owner's shops, which then has to be typed in. The two
  // refusals and the final save walk through the transfer rules in turn: no place, then a shop
  // without its item, then both.
  sheet->findChild<QPushButton*>(QStringLiteral("moveTarget-none"))->click();
  sheet->saveButton()->click();
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Please say where it went"));
  sheet->findChild<QPushButton*>(QStringLiteral("moveTarget-biz2"))->click();
  sheet->saveButton()->click();
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Pick the item in that shop"));
  sheet->pickDestination();
  shop.settle();
  // The hint shows that the item was found by matching. Choosing the shop alone had not been
  // enough, as the refusal just above proves, so the match comes in with pickDestination().
  EXPECT_TRUE(sheet->matchedHint()->isVisible());
  sheet->saveButton()->click();
  waitSaved(shop, sheet);
  // One transfer writes a pair: -4 in the sending shop and +4 against q1, the other shop's own
  // product, and not against p1.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'transfer_out' AND qty = -4"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'transfer_in' AND qty = 4 AND product_id = 'q1'"), 1);
}

// The shops offered follow the shop list while the sheet is open: one made meanwhile
// comes in, and a chosen one trashed meanwhile goes, choice and all.
TEST(StockMovementSheet, TheShopsOfferedFollowTheShopList) {
  StockShop shop;
  secondShop(shop);
  setStock(shop, "p1", 10);
  StockMovementSheet* sheet = openMove(shop, "p1", StockMoveDoor::transfer);
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->targets().size(), 1);
  sheet->findChild<QPushButton*>(QStringLiteral("moveTarget-biz2"))->click();
  // Raw SQL stands in for a change that arrives from elsewhere. The announcement names the table
  // that changed, and the open sheet is expected to read its shops again on it; settle then lets
  // the chips be rebuilt.
  const auto change = [&](const char* sql) {
    shop.run(sql);
    shop.db->announce({QStringLiteral("businesses")});
    shop.settle();
  };
  change("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz3', 'owner', "
         "'Saddar two', 'PKR', 0, 0)");
  EXPECT_EQ(sheet->targets().size(), 2);
  EXPECT_NE(sheet->findChild<QPushButton*>(QStringLiteral("moveTarget-biz3")), nullptr);
  change("UPDATE businesses SET deleted_at = 1 WHERE id = 'biz2'");
  // This has to be an ASSERT because front() on the next line needs a list that is not empty.
  ASSERT_EQ(sheet->targets().size(), 1);
  EXPECT_EQ(sheet->targets().front().id(), QStringLiteral("biz3"));
  sheet->looseField()->setText(QStringLiteral("4"));
  sheet->saveButton()->click();
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Please say where it went")) << "the trashed shop is no longer chosen";
  // The pattern covers both transfer_out and transfer_in, so neither half of a transfer may have
  // been written.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason LIKE 'transfer%'"), 0);
}

TEST(StockOutSheet, DoorsFollowRights) {
  {
    // The right to view products opens none of the doors. The sheet still opens, but shows its
    // no-access line where the doors would be.
    StockShop shop(QSet<QString>{QStringLiteral("view_products")});
    StockOutSheet* sheet = openOut(shop, "p1");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->doorNames().isEmpty());
    EXPECT_TRUE(sheet->noAccess()->isVisible());
    EXPECT_EQ(sheet->noAccess()->text(), QStringLiteral("You don't have access to this"));
  }
  {
    StockShop shop;
    StockOutSheet* sheet = openOut(shop, "p1");
    // The comparison is on the whole list in order, so a door added, dropped or moved fails here.
    // The names are the keys that the other tests pass to door().
    EXPECT_EQ(sheet->doorNames(), (QStringList{"soutKhata", "soutStockOut", "soutBroken", "soutLost", "soutWaste", "soutTransfer"}))
        << "no return door without a supplier who sold it, no spreading without variants";
  }
}

// Two suppliers sold the rice: the return door asks which, its search hint in the member's language.
// The return picker's search over the display names: the open market is found by its
// words, a supplier by his name in any case, around blanks.
TEST(StockOutSheet, TheReturnPickerSearchesTheShownNames) {
  StockShop shop;
  // A row holds the quantity, the supplier's name and his id. The row with neither name nor id is
  // the open market, whose shown name comes from soldRowName, so the search has to run on that
  // text and not on the stored name.
  const QList<ProductSupplierQty> rows{{5, QStringLiteral("Ali Traders"), QStringLiteral("s1")},
                                       {3, std::nullopt, std::nullopt},
                                       {2, QStringLiteral("Bazaar Wala"), QStringLiteral("s2")}};
  EXPECT_EQ(soldRowName(rows[1]), QStringLiteral("From the bazaar \u2014 no supplier"));
  // `found` lists positions in `rows`. "baz" finds both the words "From the bazaar" and the
  // supplier Bazaar Wala, "  ALI " matches despite its case and blanks, and an empty search keeps
  // all three rows.
  const struct {
    const char* search;
    QList<int> found;
  } cases[] = {
      {"", {0, 1, 2}},
      {"baz", {1, 2}},
      {"  ALI ", {0}},
      {"no supplier", {1}},
      {"zz", {}},
  };
  for (const auto& c : cases) {
    // The matches are expected in the order of the rows, so a search may drop rows but not
    // rearrange them.
    QList<ProductSupplierQty> expected;
    for (int i : c.found) expected << rows[i];
    EXPECT_EQ(matchingSoldRows(rows, QString::fromLatin1(c.search)), expected) << c.search;
  }
}

TEST(StockOutSheet, TheReturnPickerSearchReadsTheMembersLanguage) {
  const struct {
    AppLanguage language;
    const char* hint;
  } cases[] = {
      {AppLanguage::en, "Search name, phone, bill no\u2026"},
      {AppLanguage::ur, "Naam ya phone\u2026"},
      {AppLanguage::hi, "Naam, phone, bill no\u2026 dhoondein"},
  };
  for (const auto& c : cases) {
    StockShop shop;
    // The language is set before the sheet opens, so this checks the hint as first built and not a
    // change while the picker is on screen.
    shop.language.notifier().setValue(c.language);
    // Two sellers are needed to see the picker at all: with one, the return door goes straight to
    // the bill and there is no search box.
    riceBoughtFrom(shop, {"sa", "sb"});
    StockOutSheet* sheet = openOut(shop, "p1");
    ASSERT_TRUE(sheet);
    // The return door is missing until the sheet has learnt who sold the product, so it is polled
    // for, with a settle inside each round to let that work proceed. Asking for the door right
    // after opening could give null.
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return sheet->door(QStringLiteral("soutToSupplier")) != nullptr; }, 3000));
    sheet->door(QStringLiteral("soutToSupplier"))->click();
    QLineEdit* search = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      // The picker is looked up from the window and not from the stock-out sheet, so the test does
      // not depend on the picker being one of the sheet's children.
      search = shop.window->findChild<QLineEdit*>(QStringLiteral("soutSupplierSearch"));
      return search != nullptr;
    }, 3000));
    EXPECT_EQ(search->placeholderText(), QString::fromUtf8(c.hint)) << appLanguageName(c.language).toStdString();
    // Each supplier's row keeps the name to one line over the quantity sold.
    auto* row = shop.window->findChild<QPushButton*>(QStringLiteral("soutSupplier-sa"));
    ASSERT_TRUE(row);
    auto* name = row->findChild<AutoText*>(QStringLiteral("soutSupplierName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->content().text, "A Traders");
    // maxLines is optional; a name without a limit reads as 0 here and fails, so the limit of one
    // line has to be set explicitly.
    EXPECT_EQ(name->content().maxLines.value_or(0), 1);
  }
}

// The return door opens the bill for the one who sold the product; only when more than
// one did (the open market counts as one) does it ask which, and the bill is for the one tapped.
TEST(StockOutSheet, TheReturnBillGoesToTheSupplierWhoSoldIt) {
  const struct {
    // The cases cross the number of sellers with the kind of seller. The two cases that end with
    // no supplier on the bill differ in the path: one opens it directly, the other after "bazaar"
    // is tapped in the picker.
    const char* why;
    std::initializer_list<const char*> sellers;  // nullptr: bought in the open market
    const char* tapped;          // the picker's row tapped; nullptr: no picker expected
    std::optional<QString> billFor;
  } cases[] = {
      {"one supplier sold it", {"sa"}, nullptr, QStringLiteral("sa")},
      {"only the open market sold it", {nullptr}, nullptr, std::nullopt},
      {"two suppliers sold it", {"sa", "sb"}, "soutSupplier-sb", QStringLiteral("sb")},
      {"a supplier and the open market", {"sa", nullptr}, "soutSupplier-bazaar", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    StockShop shop;
    riceBoughtFrom(shop, c.sellers);
    // The list is shared with the hook, which is kept in the container and may run after this
    // scope's statements have moved on. It records each call, so a bill opened twice is seen as
    // well as one opened for the wrong supplier.
    auto opened = std::make_shared<QList<std::pair<std::optional<QString>, QString>>>();
    // Replaces the hook that would open the real return bill, so the test sees what the sheet asks
    // for without that screen. It must be in place before the door is tapped.
    shop.container->read(stockMoveHooksProvider).openReturnBill = [opened](QWidget*, std::optional<QString> supplier,
                                                                           db::Product product) {
      opened->append({supplier, product.id()});
    };
    StockOutSheet* sheet = openOut(shop, "p1");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return sheet->door(QStringLiteral("soutToSupplier")) != nullptr; }, 3000));
    sheet->door(QStringLiteral("soutToSupplier"))->click();
    if (c.tapped) {
      QPushButton* row = nullptr;
      // The row has to be visible as well as present, because it is clicked next and a picker
      // still on its way in may already have built its rows.
      ASSERT_TRUE(test::waitFor([&] {
        shop.settle();
        row = shop.window->findChild<QPushButton*>(QString::fromLatin1(c.tapped));
        return row != nullptr && row->isVisible();
      }, 3000));
      EXPECT_TRUE(opened->isEmpty()) << "nothing opens before a supplier is picked";
      row->click();
    }
    // The hook is waited for in both paths. Where no picker is expected, a picker appearing by
    // mistake would leave the list empty and fail here.
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return !opened->isEmpty(); }, 3000));
    EXPECT_EQ(opened->size(), 1);
    EXPECT_EQ(opened->first().first, c.billFor);
    EXPECT_EQ(opened->first().second, QStringLiteral("p1"));
    if (!c.tapped) {
      EXPECT_FALSE(shop.window->findChild<QLineEdit*>(QStringLiteral("soutSupplierSearch")))
          << "one seller: the bill opens without asking";
    }
  }
}

TEST(StockSheets, TheStockAndTheRightsFollowWhileOpen) {
  // A sale elsewhere empties the shelf while the movement sheet is open: the stock-out it
  // would have let through is refused; a right taken hides its door at once.
  StockShop shop;
  setStock(shop, "p1", 5);
  StockMovementSheet* move = openMove(shop, "p1", StockMoveDoor::stockOut);
  ASSERT_TRUE(move);
  // The sheet was opened with 5 on the shelf. If it kept checking against the product it was
  // handed, taking out 1 would pass; after the announcement it must use the 0 now in the database.
  setStock(shop, "p1", 0);
  shop.db->announce({QStringLiteral("products")});
  shop.settle();
  move->looseField()->setText(QStringLiteral("1"));
  move->saveButton()->click();
  shop.settle();
  EXPECT_EQ(move->errorLine()->text(), QStringLiteral("Nothing left in stock"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements"), 0);
  // The transfer chip is the last of the doors. Its visibility is asked relative to the sheet, so
  // the answer tells of the chip itself and not of whether the window is on screen.
  StockChip* transfer = move->doorChips().last();
  ASSERT_TRUE(transfer->isVisibleTo(move));
  // The new set leaves out manage_stock. Changing it reaches the open sheet only once the
  // permission's provider is invalidated, which makes it ask again; the settle then lets the door
  // go.
  shop.granted = QSet<QString>{QStringLiteral("view_products"), QStringLiteral("add_khata")};
  shop.container->invalidate(hasPermProvider(QStringLiteral("manage_stock")));
  shop.settle();
  EXPECT_FALSE(transfer->isVisibleTo(move)) << "the right went while the sheet was open";
  // The movement sheet is closed before the chooser opens, so the second half runs with one sheet
  // on screen.
  closeWalletPage(move);
  shop.settle();

  // The stock-out chooser: its doors follow the rights, and old loose stock offers the
  // spread once the product gets its first type.
  shop.granted.reset();
  // Resetting the set gives back the shop's default rights, and the invalidation is needed again
  // so that the new sheet does not start from the cached refusal.
  shop.container->invalidate(hasPermProvider(QStringLiteral("manage_stock")));
  setStock(shop, "p1", 5);
  StockOutSheet* out = openOut(shop, "p1");
  ASSERT_TRUE(out);
  // The hook does nothing because the test looks at the door and does not tap it. With the hook in
  // place and 5 in stock, the spread is still not offered: the product has no variants yet.
  shop.container->read(stockMoveHooksProvider).distributeToVariants = [](QWidget*, db::Product, double) {};
  EXPECT_FALSE(out->doorNames().contains("soutDistribute"));
  shop.run("INSERT INTO product_variants (id, business_id, product_id, name, stock_cached, created_at, updated_at) "
           "VALUES ('v1', 'biz', 'p1', '5 kg', 3, 0, 0)");
  shop.db->announce({QStringLiteral("product_variants")});
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return out->doorNames().contains("soutDistribute");
  }, 2000)) << out->doorNames().join(", ").toStdString();
  shop.granted = QSet<QString>{QStringLiteral("view_products"), QStringLiteral("add_khata")};
  shop.container->invalidate(hasPermProvider(QStringLiteral("manage_stock")));
  shop.settle();
  // With manage_stock gone the spread goes too, although the variant is still there. The khata
  // door stays because add_khata is in the new set.
  EXPECT_EQ(out->doorNames(), QStringList{"soutKhata"});
}

TEST(StockOutSheet, LossWithItsExpenseIsOneAction) {
  StockShop shop;
  // Ten at 4000 paisa set the average cost that the loss is valued at: 3 lost are 12000 paisa,
  // shown as Rs 120 and stored both as the movement's cost value and as the expense.
  shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 4000);  // average cost Rs 40
  auto result = std::make_shared<std::optional<bool>>();
  StockOutSheet* sheet = openOut(shop, "p1", result);
  ASSERT_TRUE(sheet);
  sheet->door(QStringLiteral("soutLost"))->click();
  shop.settle();
  EXPECT_TRUE(sheet->expenseHint()->isVisible());
  // A loss is stricter than the movement sheet's stock-out: 11 from 10 is refused here, while that
  // one lets 8 go from 5.
  sheet->looseField()->setText(QStringLiteral("11"));
  sheet->saveButton()->click();
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Nothing left in stock"));
  sheet->looseField()->setText(QStringLiteral("3"));
  EXPECT_EQ(sheet->lossLine()->text(), QStringLiteral("Loss Rs 120"));
  // The expense cannot be written: neither is kept, and the sheet says so.
  shop.run("CREATE TRIGGER no_exp BEFORE INSERT ON expenses BEGIN SELECT RAISE(ABORT, 'refused'); END");
  sheet->saveButton()->click();
  // This save fails, so the sheet remains and the end of saving() is awaited. The movement count
  // below then shows that the loss was backed out together with its expense.
  EXPECT_TRUE(test::waitFor([&] { return !sheet->saving(); }, 2000));
  shop.settle();
  EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Could not save. Try once more."));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'lost'"), 0);
  // The retry writes one movement and one expense.
  shop.run("DROP TRIGGER no_exp");
  sheet->saveButton()->click();
  waitSaved(shop, sheet);
  EXPECT_TRUE(result->value_or(false));
  const QString move = query::scalar<QString>(shop.db->connection(),
                                              QStringLiteral("SELECT id FROM stock_movements WHERE reason = 'lost'"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'lost'"), 1);
  EXPECT_EQ(shop.count("SELECT cost_value_paisa FROM stock_movements WHERE reason = 'lost'"), 12000);
  // The expense's id is derived from the movement's id, so finding the row under that id proves
  // that the two belong together, and not merely that some expense of 12000 exists.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM expenses WHERE id = ? AND amount_paisa = 12000 AND status = 'paid'",
                       stockLossExpenseIdFor(move)),
            1);
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT note FROM expenses")),
            QStringLiteral("Basmati rice \u00b7 Lost"));
  EXPECT_GE(shop.outbox("expenses"), 1);
  // 10 less 3 is 7. A failed first try that had left its stock change behind would give 4.
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 7);
}

TEST(StockOutSheet, LossWithoutCostOrExpenseRight) {
  // These rights allow the loss and the view of its cost, but leave out the one for expenses, so
  // even p1, whose cost is known, shows no hint of an expense.
  StockShop shop(QSet<QString>{QStringLiteral("manage_stock"), QStringLiteral("view_cost"), QStringLiteral("view_buy_rate")});
  shop.move(QStringLiteral("p1"), 5, QStringLiteral("restock"), 1000);
  // This restock carries no rate, so p3 has stock but no known cost, while p1 has a cost of 1000
  // paisa.
  shop.move(QStringLiteral("p3"), 2, QStringLiteral("restock"));
  for (const char* id : {"p1", "p3"}) {
    StockOutSheet* sheet = openOut(shop, id);
    ASSERT_TRUE(sheet);
    sheet->door(QStringLiteral("soutWaste"))->click();
    shop.settle();
    EXPECT_FALSE(sheet->expenseHint()->isVisible());
    sheet->looseField()->setText(QStringLiteral("2"));  // all the oil: allowed
    sheet->saveButton()->click();
    waitSaved(shop, sheet);
  }
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'waste'"), 2);
  // An unknown cost is stored as NULL in both columns and not as 0, which would read as goods
  // worth nothing.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'waste' AND product_id = 'p3' AND "
                       "unit_cost_paisa IS NULL AND cost_value_paisa IS NULL"),
            1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM expenses"), 0);
}

TEST(StockMovementDetail, LinesLinkAndQuantity) {
  StockShop shop;
  const QString sale = shop.move(QStringLiteral("p1"), -2.5, QStringLiteral("sale"), 100, QStringLiteral("a note"));
  const QString damage = shop.move(QStringLiteral("p1"), -1, QStringLiteral("damage"), 100);
  const auto moveOf = [&](const QString& id) { return *TransferRepo(*shop.db).movement(id); };
  const db::Product rice = productOf(shop, "p1");
  // The card takes the bill number, the movement and the product from its caller. The bill number
  // and the product may be missing, as on the damage card below.
  StockMovementDetail saleCard(*shop.container, QStringLiteral(" 12 "), moveOf(sale), rice);
  // The quantity is shown with the real minus sign, U+2212, and not with a hyphen, so a comparison
  // with "-2.5 kg" would fail.
  EXPECT_EQ(saleCard.qtyLabel()->text(), QStringLiteral("\u22122.5 kg"));
  QStringList labels;
  for (const auto& [k, v] : saleCard.lines()) labels << k;
  EXPECT_EQ(labels, (QStringList{"Date", "Bill / invoice no", "Who", "Buying rate", "Loss"})) << "a sale's note is not shown";
  StockMovementDetail damageCard(*shop.container, std::nullopt, moveOf(damage), std::nullopt);
  // The card is not shown on screen, so isVisible() would be false for its children whatever their
  // state. isVisibleTo(&card) tells whether the link would appear once the card is shown.
  EXPECT_FALSE(damageCard.expenseLink()->isVisibleTo(&damageCard)) << "a damage never links an expense";
  EXPECT_FALSE(damageCard.takeBackButton()->isVisibleTo(&damageCard));
  EXPECT_EQ(lossExpenseIdOf(moveOf(damage)), std::nullopt);
}

// A long product name stays on one line of the sheet's or the card's own width and ends
// in an ellipsis, in each of the languages a shop writes its names in.
TEST(StockMoveSheets, ALongNameStaysOnOneLine) {
  for (const char* name : {"Basmati Rice Super Kernel Extra Long Grain Premium Quality Five Kilo Bag",
                           "Asli desi ghee ka bara dabba paanch kilo wala khaas mehmanon ke liye",
                           "Chawal ki sabse achhi quality wala bada bora jo har ghar mein chalta hai"}) {
    // Rights stay at the default and the window is 390 wide, narrow enough that none of the three
    // names fits on one line.
    StockShop shop(std::nullopt, QSize(390, 760));
    const QString moved = shop.move(QStringLiteral("p1"), -1, QStringLiteral("damage"), 100);
    shop.run("UPDATE products SET name = ? WHERE id = 'p1'", QString::fromUtf8(name));
    StockMovementSheet* sheet = openMove(shop, "p1", StockMoveDoor::stockIn);
    ASSERT_TRUE(sheet) << name;
    // The product is read again after the rename, so the card gets the long name although its
    // movement was made before.
    StockMovementDetail card(*shop.container, std::nullopt, *TransferRepo(*shop.db).movement(moved), productOf(shop, "p1"));
    card.resize(360, card.sizeHint().height());
    card.show();
    shop.settle();
    struct Row { QWidget* widget; const char* key; };
    for (const Row& r : {Row{sheet, "moveItemName"}, Row{&card, "mdItemName"}}) {
      auto* text = r.widget->findChild<AutoText*>(QString::fromLatin1(r.key));
      ASSERT_TRUE(text) << r.key;
      // The full name stays in the widget and is cut in the drawing alone. The checks after it
      // cover the single line, the cut and its ellipsis.
      EXPECT_EQ(text->text(), QString::fromUtf8(name)) << r.key;
      EXPECT_EQ(text->item().lineCount(), 1) << r.key << name;
      EXPECT_TRUE(text->item().isElided()) << r.key << name;
      EXPECT_TRUE(text->item().elidedLineText().endsWith(QChar(0x2026))) << r.key << name;
      // The name must not push the sheet or the card wider than the window to make room for
      // itself.
      EXPECT_LE(r.widget->width(), 390) << r.key << name;
    }
    if (QString::fromUtf8(name).startsWith(QLatin1String("Asli"))) test::savePng(shop.window.get(), QStringLiteral("stock_move_long_name_390"));
  }
}

// The shop's currency changed elsewhere while a card or a loss form is open shows on
// their amounts at once.
TEST(StockSheets, AmountsFollowTheShopsCurrencyWhileOpen) {
  StockShop shop;
  shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 4000);
  // The damage of one at 4000 paisa gives the card its amount of 4000, while the loss form, with 3
  // typed at the same cost, shows 12000. The two differ, so each check sees its own figure.
  const QString damage = shop.move(QStringLiteral("p1"), -1, QStringLiteral("damage"), 4000);
  StockMovementDetail card(*shop.container, std::nullopt, *TransferRepo(*shop.db).movement(damage), productOf(shop, "p1"));
  StockOutSheet* sheet = openOut(shop, "p1");
  ASSERT_TRUE(sheet);
  sheet->door(QStringLiteral("soutLost"))->click();
  sheet->looseField()->setText(QStringLiteral("3"));
  shop.settle();
  // Looks for a label whose whole text is the amount, which keeps the test free of where the card
  // places it.
  const auto cardShows = [&](const QString& text) {
    for (const QLabel* l : card.findChildren<QLabel*>())
      if (l->text() == text) return true;
    return false;
  };
  ASSERT_TRUE(cardShows(formatPaisa(4000, u"PKR")));
  ASSERT_EQ(sheet->lossLine()->text(), QStringLiteral("Loss ") + formatPaisa(12000, u"PKR"));
  // The currency code alone changes: the paisa figures 4000 and 12000 stay the same and are only
  // formatted anew, with no conversion.
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return cardShows(formatPaisa(4000, u"USD"));
  }, 2000)) << "the movement's card";
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return sheet->lossLine()->text() == QStringLiteral("Loss ") + formatPaisa(12000, u"USD");
  }, 2000)) << sheet->lossLine()->text().toStdString();
}

// An open card follows the rights and the staff's names: "Take back" goes with the
// right to manage stock, "Who" takes a name given meanwhile.
TEST(StockMovementDetail, RightsAndNamesFollowWhileOpen) {
  StockShop shop;
  secondShop(shop);
  shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"));
  TransferArgsOut a;
  a.actorUserId = QStringLiteral("owner");
  a.businessId = QStringLiteral("biz");
  a.destBusinessId = QStringLiteral("biz2");
  a.destLabel = QStringLiteral("Sadar shop");
  a.destProductId = QStringLiteral("q1");
  a.qty = 4;
  a.productId = QStringLiteral("p1");
  // One send writes both movements, the transfer_out in 'biz' and the transfer_in for q1 in
  // 'biz2'. The shop and the item named in the arguments are those secondShop made.
  ASSERT_TRUE(shop.container->read(transferRepoProvider).send(a));
  const QString out = query::scalar<QString>(shop.db->connection(),
                                             QStringLiteral("SELECT id FROM stock_movements WHERE reason = 'transfer_out'"));
  StockMovementDetail card(*shop.container, std::nullopt, *TransferRepo(*shop.db).movement(out), productOf(shop, "p1"));
  shop.settle();
  const auto who = [&] {
    for (const auto& [k, v] : card.lines())
      if (k == u"Who") return v;
    return QString();
  };
  // The owner has no profile row yet, so whatever stands under "Who" must not be the name inserted
  // later. Without this check the final one could pass from the start.
  EXPECT_NE(who(), QStringLiteral("Asad Ali"));
  // The card of a sent transfer offers "Take back" while the right is held, so the later
  // disappearance is down to the right and not to the kind of movement.
  ASSERT_TRUE(card.takeBackButton()->isVisibleTo(&card));
  shop.granted = QSet<QString>{QStringLiteral("view_products")};
  shop.container->invalidate(hasPermProvider(QStringLiteral("manage_stock")));
  shop.settle();
  EXPECT_FALSE(card.takeBackButton()->isVisibleTo(&card)) << "the right went while the card was open";
  shop.run("INSERT INTO profiles (user_id, full_name) VALUES ('owner', 'Asad Ali')");
  shop.db->announce({QStringLiteral("profiles")});
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return who() == u"Asad Ali";
  }, 2000));
}

TEST(StockMovementDetail, TakeBackFromTheHistoryAndUndo) {
  StockShop shop;
  secondShop(shop);
  shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"));
  TransferArgsOut a;
  a.actorUserId = QStringLiteral("owner");
  a.businessId = QStringLiteral("biz");
  a.destBusinessId = QStringLiteral("biz2");
  a.destLabel = QStringLiteral("Sadar shop");
  a.destProductId = QStringLiteral("q1");
  a.qty = 4;
  a.productId = QStringLiteral("p1");
  ASSERT_TRUE(shop.container->read(transferRepoProvider).send(a));
  const QString out = query::scalar<QString>(shop.db->connection(),
                                             QStringLiteral("SELECT id FROM stock_movements WHERE reason = 'transfer_out'"));
  auto* history = qobject_cast<StockHistoryScreen*>(shop.open(QStringLiteral("/products/stock-in/history")));
  ASSERT_TRUE(history);
  // Three movements exist by now, the restock and the two legs of the transfer, and this tab lists
  // one of them for the shop, so row 0 is unambiguous when it is opened below.
  history->goTab(1);
  shop.settle();
  ASSERT_EQ(history->shownRows(1).size(), 1);
  // A take-back that fails keeps the card open and says so.
  shop.run("CREATE TRIGGER no_trash BEFORE UPDATE ON stock_movements BEGIN SELECT RAISE(ABORT, 'refused'); END");
  history->openRow(1, 0);
  shop.settle();
  StockMovementDetail* card = shown<StockMovementDetail>();
  ASSERT_TRUE(card);
  card->takeBackButton()->click();
  shop.settle();
  EXPECT_EQ(shop.dialogText("confirmTitle"), QStringLiteral("Take this transfer back?"));
  // The confirmation is asked again on each tap of "Take back": first cancelled, then accepted
  // with the trigger in the way, then accepted with it gone.
  ASSERT_TRUE(shop.answer(false));
  EXPECT_TRUE(card->isVisible()) << "Cancel writes nothing and keeps the card";
  card->takeBackButton()->click();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->errorLine()->text(), QStringLiteral("Could not save. Try once more."));
  // All three movements are still live: the restock and both legs. A take-back that had trashed
  // one leg before failing would show 2.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"), 3);
  shop.run("DROP TRIGGER no_trash");
  card->takeBackButton()->click();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  shop.settle();
  EXPECT_FALSE(shown<StockMovementDetail>());
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NOT NULL"), 2) << "both legs";
  // The transfer had brought the ten down to 6; taking it back returns the 4. The undo further
  // down must bring the figure to 6 again, in step with the legs.
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 10);
  EXPECT_EQ(shop.snackText(), QStringLiteral("Transfer taken back"));
  auto* host = SnackBarHost::of(shop.window.get());
  ASSERT_TRUE(host && host->current());
  // Undo sits on the snack bar's action button, so it is pressed while that message is still the
  // current one; the ASSERT before it guards the pointer.
  host->current()->actionButton()->click();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"), 3) << "undo brings both legs back";
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 6);
  Q_UNUSED(out);
}

TEST(StockMoveSheets, Pictures) {
  // The body runs once per look, and `tail` goes into each file name so that the pictures of one
  // look do not overwrite those of another.
  test::forEachLook([](StockShop& shop, const QString& tail) {
    shop.move(QStringLiteral("p2"), 30, QStringLiteral("restock"), 1500);
    StockMovementSheet* sheet = openMove(shop, "p2", StockMoveDoor::stockIn);
    ASSERT_TRUE(sheet);
    sheet->packField()->setText(QStringLiteral("2"));
    sheet->looseField()->setText(QStringLiteral("3"));
    sheet->rateField()->setText(QStringLiteral("15"));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_move_in_") + tail).isEmpty());
    // The whole window is pictured, so each sheet is closed and settled before the next one opens;
    // otherwise it could appear in the following picture.
    closeWalletPage(sheet);
    shop.settle();
    StockOutSheet* out = openOut(shop, "p2");
    ASSERT_TRUE(out);
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_out_doors_") + tail).isEmpty());
    out->door(QStringLiteral("soutBroken"))->click();
    out->looseField()->setText(QStringLiteral("2"));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_out_loss_") + tail).isEmpty());
    closeWalletPage(out);
    shop.settle();
    const QString lost = shop.move(QStringLiteral("p2"), -14, QStringLiteral("broken"), 1500, QStringLiteral("Tray fell"));
    // As in openMove, the inputs go in as parameters so that they live in the coroutine's frame
    // while the card is open. There is no answer to keep here, so nothing is assigned.
    spawn([](QPointer<QWidget> at, ProviderContainer* c, db::StockMovement m, db::Product p) -> QCoro::Task<> {
      co_await showStockMovementDetail(at, *c, QStringLiteral("12"), m, p);
    }(shop.base, shop.container.get(), *TransferRepo(*shop.db).movement(lost), productOf(shop, "p2")), shop.base);
    shop.settle();
    ASSERT_TRUE(shown<StockMovementDetail>());
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_move_card_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// Each stock-out page opened fresh starts where the page says: the stock-out sheet on its
// question with no kind of loss chosen, the stock-out form on "Sent back", the loss form
// on "Broken"; a save without touching the kind stores that one.
TEST(StockMoveSheets, AFreshPageStartsOnItsOwnReason) {
  {
    StockShop shop;
    StockOutSheet* out = openOut(shop, "p1");
    ASSERT_TRUE(out);
    // Before a loss door is tapped the chooser shows its doors and hides the quantity box, so
    // there is nothing to save under a kind that was not chosen.
    EXPECT_FALSE(out->lossKind().has_value()) << "no kind of loss until a door is chosen";
    EXPECT_FALSE(out->looseField()->isVisibleTo(out));
    EXPECT_TRUE(out->door(QStringLiteral("soutBroken"))->isVisibleTo(out));
  }
  // `chip` is the kind that must be marked on opening, and `stored` is the reason, quantity and
  // note a save then writes. Together they tie what is shown to what is kept.
  const struct {
    StockMoveDoor door;
    const char* chip;
    const char* stored;
  } cases[] = {
      {StockMoveDoor::stockOut, "moveOutKind-returned", "return|-1.0|Sent back"},
      {StockMoveDoor::damage, "moveDamageKind-broken", "damage|-1.0|Broken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    StockShop shop;
    setStock(shop, "p1", 5);
    StockMovementSheet* sheet = openMove(shop, "p1", c.door);
    ASSERT_TRUE(sheet);
    QStringList chosen;
    // Collects the checked chips on show, leaving out the door chips, as the sheet's current door
    // is marked as well. Comparing the whole list catches both a missing default and a second chip
    // marked beside it.
    for (auto* chip : sheet->findChildren<StockChip*>())
      if (chip->isVisibleTo(sheet) && chip->isChecked() && !chip->objectName().startsWith(u"moveDoor-")) chosen << chip->objectName();
    EXPECT_EQ(chosen, QStringList{QString::fromLatin1(c.chip)});
    QTest::keyClicks(sheet->looseField(), "1");
    sheet->saveButton()->click();
    waitSaved(shop, sheet);
    EXPECT_EQ(query::scalar<QString>(shop.db->connection(),
                                     QStringLiteral("SELECT reason || '|' || qty || '|' || note FROM stock_movements")),
              QString::fromLatin1(c.stored));
  }
}

// Every number box of the stock sheets keeps each key typed, one key at a time with the
// sheet rendering between the keys; the keyboard moves on, the save stores what was
// typed, read back from the stored movement.
TEST(StockMoveSheets, EveryNumberBoxStoresWhatWasTyped) {
  // `want` follows from typing 1234 into the named box. For packs of 12, with 1 typed loose, that
  // is 1234 x 12 + 1 = 14809 pieces; a rate of 1234 rupees is 123400 paisa. Outgoing quantities
  // are stored negative, so their queries flip the sign.
  const struct {
    const char* sheet;  // "in", "out", "damage" or "loss"
    const char* product;
    const char* box;    // "packs", "loose" or "rate"
    const char* stored;
    double want;
  } cases[] = {
      {"in", "p1", "loose", "SELECT qty FROM stock_movements", 1234},
      {"in", "p2", "packs", "SELECT qty FROM stock_movements", 1234 * 12 + 1},
      {"in", "p1", "rate", "SELECT unit_cost_paisa FROM stock_movements", 123400},
      {"out", "p1", "loose", "SELECT -qty FROM stock_movements", 1234},
      {"out", "p2", "packs", "SELECT -qty FROM stock_movements", 1234 * 12 + 1},
      {"damage", "p1", "loose", "SELECT -qty FROM stock_movements", 1234},
      {"loss", "p1", "loose", "SELECT -qty FROM stock_movements", 1234},
      {"loss", "p2", "packs", "SELECT -qty FROM stock_movements", 1234 * 12 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " " + c.product + " " + c.box);
    StockShop shop;
    shop.window->activateWindow();
    // Keyboard focus is given to widgets of the active window, so without this wait the keys and
    // the focusWidget() check below would not be dependable.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shop.window.get()));
    // Enough stock for the largest case, 14809 pieces, because the loss form refuses more than the
    // shelf holds.
    setStock(shop, c.product, 100000);
    QWidget* sheet = nullptr;
    QLineEdit *packs = nullptr, *loose = nullptr, *rate = nullptr;
    // The two sheets are different classes with the same kind of boxes, so the save is wrapped
    // here and the steps after the branch need not know which sheet is open.
    std::function<void()> save;
    if (QLatin1String(c.sheet) == QLatin1String("loss")) {
      StockOutSheet* out = openOut(shop, c.product);
      ASSERT_TRUE(out);
      out->door(QStringLiteral("soutBroken"))->click();
      shop.settle();
      // The loss form has no rate box, so `rate` stays null. No "loss" row names the rate, and the
      // ASSERT on `field` would stop one that did.
      sheet = out, packs = out->packField(), loose = out->looseField();
      save = [out] { out->saveButton()->click(); };
    } else {
      const StockMoveDoor door = QLatin1String(c.sheet) == QLatin1String("in")    ? StockMoveDoor::stockIn
                                 : QLatin1String(c.sheet) == QLatin1String("out") ? StockMoveDoor::stockOut
                                                                                   : StockMoveDoor::damage;
      StockMovementSheet* move = openMove(shop, c.product, door);
      ASSERT_TRUE(move);
      sheet = move, packs = move->packField(), loose = move->looseField(), rate = move->rateField();
      save = [move] { move->saveButton()->click(); };
    }
    const QLatin1String box(c.box);
    QLineEdit* field = box == QLatin1String("packs") ? packs : box == QLatin1String("loose") ? loose : rate;
    ASSERT_TRUE(field && field->isVisible());
    // The rows for packs and rate need a loose quantity too: it is the + 1 in the pack totals, and
    // without it a rate would be saved with no quantity. It is typed first so that the focus ends
    // on the box under test.
    if (field != loose) QTest::keyClicks(loose, "1");
    field->setFocus();
    test::typeAsKeyboard(field, QStringLiteral("1234"));
    // If a redraw between the keys took the focus away, later keys would land elsewhere; this
    // names that cause before the text is compared.
    EXPECT_EQ(QApplication::focusWidget(), field) << "the keys went elsewhere";
    // Tab leaves the box the way a user would, which is when a field may reformat its text. The
    // check after it makes sure that the digits survive that.
    QTest::keyClick(field, Qt::Key_Tab);
    shop.settle();
    EXPECT_EQ(field->text(), "1234") << "leaving the box keeps what was typed";
    save();
    waitSaved(shop, sheet);
    // The query has no WHERE because setStock leaves no movement behind: the one row in the table
    // is the one this save wrote.
    EXPECT_DOUBLE_EQ(query::scalar<double>(shop.db->connection(), QString::fromLatin1(c.stored)), c.want);
  }
}

}  // namespace
}  // namespace qirvane
