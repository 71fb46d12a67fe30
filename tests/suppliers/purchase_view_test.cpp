// The bill page: the paper card of a bill and of a return, the lines with their stock
// facts, barcodes, extras and rates, the mismatch notice, the payments written with the
// bill and their accounts, what each right hides, the refund door, the delete with its
// payments, and the page following the bill live.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/format/money_format.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/icons.h"
#include "features/common/stock/stock_in_line.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/suppliers/purchase_view_screen.h"
#include "features/suppliers/supplier_view_kit.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

// The fixture behind the tests on this page: one supplier, one bank wallet, one product with a
// variant, and bill b1 with three lines that each exercise a different display rule. Tests add
// payments and further bills on top, so a changed amount or status here has to be changed in the
// expectations below as well.
struct BillShop : SupplierShop {
  explicit BillShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760)) : SupplierShop(std::move(rights), size) {
    seedBills(*this);
  }
  // Static and taking the base type, so that the picture test can fill shops that were not built
  // as a BillShop.
  static void seedBills(SupplierShop& s) {
    s.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    s.run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) VALUES ('w-bank', 'biz', 'bank', 'Meezan', 0, 0, 0)");
    s.run("INSERT INTO products (id, business_id, name, barcode, created_at, updated_at) VALUES ('p-rice', 'biz', 'Basmati rice', '8901234567890', 0, 0)");
    s.run("INSERT INTO product_variants (id, business_id, product_id, name, barcode, created_at, updated_at) VALUES ('v-5', 'biz', 'p-rice', "
          "'5 kg', '', 0, 0)");
    // The bill's 1250000 is deliberately 50000 more than its lines, which add up to 500000 +
    // 500000 + 200000 = 1200000; the mismatch notice depends on that gap. The spaces around the
    // bill number are there to be trimmed: the page shows "#77".
    s.run("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, amount_paisa, bill_no, note, created_at, "
          "updated_at) VALUES ('b1', 'biz', 's1', 'purchase', ?, 1250000, ' 77 ', 'First week', 0, 0)",
          shopSecs(2024, 3, 10));
    // Values bind by position, so the argument order must follow the question marks in the SQL.
    // Business, bill, supplier and unit are fixed in the text, and the name is bound twice, the
    // second time in lower case as item_key.
    const auto line = [&](const char* id, const QVariant& product, const QVariant& variant, const char* name, double qty, qint64 rate, qint64 amount,
                          const QVariant& condition, const QVariant& status, const QString& extras) {
      s.run("INSERT INTO purchase_items (id, business_id, purchase_id, supplier_party_id, purchase_date, product_id, variant_id, item_name, item_key, "
            "qty, unit, rate_paisa, amount_paisa, condition, status, extra_json, created_at, updated_at) VALUES (?, 'biz', 'b1', 's1', ?, ?, ?, ?, ?, ?, "
            "'kg', ?, ?, ?, ?, ?, 0, 0)",
            QString::fromLatin1(id), shopSecs(2024, 3, 10), product, variant, QString::fromLatin1(name), QString::fromLatin1(name).toLower(), qty, rate,
            amount, condition, status, extras);
    };
    // 10 kg at 50000 gives 500000. This line carries a condition, a received status, one real
    // extra and one whose value is only spaces.
    line("i1", QStringLiteral("p-rice"), QVariant(), "Basmati rice", 10, 50000, 500000, QStringLiteral("old"), QStringLiteral("received"),
         encodeStockInExtras({QVariantMap{{QStringLiteral("label"), QStringLiteral("Lot")}, {QStringLiteral("value"), QStringLiteral("A-12")}},
                              QVariantMap{{QStringLiteral("label"), QStringLiteral("Empty")}, {QStringLiteral("value"), QStringLiteral("  ")}}}));
    // 5 kg at 100000 gives 500000. The status key is not a built-in one and mixes an underscore, a
    // hyphen and a space, so its title-cased form shows that all three separate words.
    line("i2", QStringLiteral("p-rice"), QStringLiteral("v-5"), "Rice 5 kg", 5, 100000, 500000, QVariant(), QStringLiteral("on_the-way now"),
         QStringLiteral("[]"));
    // 2.5 kg at 80000 gives 200000. It has a fractional quantity and no product, so there is
    // nothing to look a barcode up from.
    line("i3", QVariant(), QVariant(), "Sugar", 2.5, 80000, 200000, QVariant(), QStringLiteral("pending"), QStringLiteral("[]"));
    s.rebuild();
  }
  // Returns null when the page on top of the stack is of another type, which is why callers check
  // the pointer before using it.
  PurchaseViewScreen* view(const QString& bill, const std::optional<QString>& party = {}) {
    openPurchaseView(bill, party);
    settle();
    return qobject_cast<PurchaseViewScreen*>(stack->top());
  }
  // Writes the payment through the repository instead of plain SQL, so the wallet balance moves
  // with it; the delete test relies on that. A direction of "in" records money received, as for a
  // return.
  QString pay(qint64 amount, const QString& bill, const QString& direction = QStringLiteral("out")) {
    NewPayment p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    p.supplierPartyId = QStringLiteral("s1");
    p.amountPaisa = amount;
    p.date = QDateTime(QDate(2024, 3, 11), QTime(9, 0));
    p.direction = direction;
    p.purchaseId = bill;
    // The single leg carries the whole amount, so the legs and the payment total agree.
    p.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), amount}};
    p.walletId = QStringLiteral("w-bank");
    p.method = QStringLiteral("Cheque");
    const auto id = container->read(supplierRepoProvider).addPayment(p);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. On failure
    // the test goes on with an empty id.
    EXPECT_TRUE(id);
    settle();
    return id.value_or(QString());
  }
};

// Checks the line texts straight from the reader and the formatter, with no page open. The flag
// after the statuses is the right to see rates.
TEST(PurchaseViewRules, LineTexts) {
  BillShop shop;
  const Strings& s = *shop.container->read(stringsProvider);
  const auto items = readPurchaseView(*shop.db, QStringLiteral("b1")).items;
  // Stops here on a wrong count, since the items are indexed below.
  ASSERT_EQ(items.size(), 3);
  const auto statuses = builtInStockInStatuses();
  // Received and old: only "Old"; the blank extra is left out.
  auto t = purchaseLineTexts(s, items[0], statuses, true, QStringLiteral("PKR"));
  EXPECT_EQ(t.tags, QStringList{QStringLiteral("Old")});
  EXPECT_EQ(t.qty, QStringLiteral("10 kg  \u00D7 ") + formatPaisa(50000, u"PKR"));
  EXPECT_EQ(t.extras, QStringList{QStringLiteral("Lot: A-12")});
  // An unknown status key in title case; without the rates right no rate.
  t = purchaseLineTexts(s, items[1], statuses, false, QStringLiteral("PKR"));
  EXPECT_EQ(t.tags, QStringList{QStringLiteral("On The Way Now")});
  EXPECT_EQ(t.qty, QStringLiteral("5 kg"));
  t = purchaseLineTexts(s, items[2], statuses, false, QStringLiteral("PKR"));
  EXPECT_EQ(t.tags, QStringList{QStringLiteral("Pending")});
  // The fraction is kept, while the whole quantities above print without decimals.
  EXPECT_EQ(t.qty, QStringLiteral("2.5 kg"));
  // The variant's empty barcode does not fall back to the product's; a line without a
  // product has none.
  const auto codes = readPurchaseView(*shop.db, QStringLiteral("b1")).barcodes;
  // Comparing the whole hash also proves that i2 and i3 have no entry at all.
  EXPECT_EQ(codes, (QHash<QString, QString>{{QStringLiteral("i1"), QStringLiteral("8901234567890")}}));
}

TEST(PurchaseViewPage, ABillWithItsLinesPaymentsAndMismatch) {
  BillShop shop;
  shop.pay(300000, QStringLiteral("b1"));
  PurchaseViewScreen* v = shop.view(QStringLiteral("b1"), QStringLiteral("s1"));
  // The pointer is tested first, so a failed open ends the test without a null call.
  ASSERT_TRUE(v && v->showsBill());
  EXPECT_EQ(v->title(), QStringLiteral("Bill"));
  EXPECT_EQ(v->partText(QStringLiteral("pvSupplierName")), QStringLiteral("Ali Traders"));
  EXPECT_EQ(v->partText(QStringLiteral("pvBillNo")), QStringLiteral("#77"));
  EXPECT_EQ(v->partText(QStringLiteral("pvDate")), QStringLiteral("10/03/2024"));
  EXPECT_EQ(v->partText(QStringLiteral("pvTotalLabel")), QStringLiteral("Total"));
  EXPECT_EQ(v->partText(QStringLiteral("pvTotal")), formatPaisa(1250000, u"PKR"));
  EXPECT_EQ(v->partText(QStringLiteral("pvItemsHead")), QStringLiteral("3 items"));
  EXPECT_EQ(v->partText(QStringLiteral("pvItemsSum")), formatPaisa(1200000, u"PKR"));
  // Both figures appear in the notice: the sum of the lines first, then the amount on the bill.
  EXPECT_EQ(v->partText(QStringLiteral("pvMismatch")),
            QStringLiteral("Items add up to %1 \u2014 the bill says %2").arg(formatPaisa(1200000, u"PKR"), formatPaisa(1250000, u"PKR")));
  const QStringList lines = v->lineTexts();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("8901234567890")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Lot: A-12")));
  EXPECT_EQ(v->partText(QStringLiteral("pvPaymentsHead")), QStringLiteral("Paid with this bill"));
  EXPECT_EQ(v->partText(QStringLiteral("pvPaymentText")), QStringLiteral("11/03/2024 \u00B7 Cheque"));
  auto* accounts = v->part(QStringLiteral("pvPayments"))->findChild<SupplierPaymentAccounts*>();
  ASSERT_TRUE(accounts);
  // The name comes from the wallet in the payment's leg, w-bank.
  EXPECT_EQ(accounts->names(), QStringList{QStringLiteral("Meezan")});
  // A purchase offers no refund button; the return test covers the opposite case.
  EXPECT_FALSE(v->part(QStringLiteral("pvReceiveRefund")));
  // A product line opens its product.
  auto* line = v->part(QStringLiteral("purchaseLine-p-rice"));
  ASSERT_TRUE(line);
  // Clicks near the top left corner; without a position QTest would click the centre of the
  // widget.
  QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(10, 10));
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/product/p-rice"));
  // Goes back to the bill, because the next step calls the same view again.
  shop.stack->pop();
  shop.settle();
  // The supplier link.
  v->openSupplier();
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/supplier/s1"));
}

// The shop's currency changed while the bill is open shows on its amounts.
TEST(PurchaseViewPage, TheAmountsFollowTheShopsCurrency) {
  BillShop shop;
  PurchaseViewScreen* v = shop.view(QStringLiteral("b1"), QStringLiteral("s1"));
  ASSERT_TRUE(v && v->showsBill());
  ASSERT_EQ(v->partText(QStringLiteral("pvTotal")), formatPaisa(1250000, u"PKR"));
  // Without a visible difference between the two currencies, the wait below would succeed before
  // anything had changed.
  ASSERT_NE(formatPaisa(1250000, u"USD"), formatPaisa(1250000, u"PKR"));
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.announce(QStringLiteral("businesses"));
  // Each try settles the shop first, so pending updates can reach the open page before its text is
  // read.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return v->partText(QStringLiteral("pvTotal")) == formatPaisa(1250000, u"USD");
  }));
  EXPECT_EQ(v->partText(QStringLiteral("pvItemsSum")), formatPaisa(1200000, u"USD"));
}

// A stock-in status named on another device renames the line's tag at once.
TEST(PurchaseViewPage, TheLinesFollowTheStoredStatuses) {
  BillShop shop;
  PurchaseViewScreen* v = shop.view(QStringLiteral("b1"), QStringLiteral("s1"));
  ASSERT_TRUE(v && v->showsBill());
  ASSERT_EQ(v->lineTexts().size(), 3);
  EXPECT_TRUE(v->lineTexts()[1].contains(QStringLiteral("On The Way Now"))) << v->lineTexts()[1].toStdString();
  // The stored key must equal the raw status on line i2, character for character, for its label to
  // replace the title-cased one.
  shop.container->read(userPrefsProvider)
      .set(stockInStatusesKey(QStringLiteral("biz")),
           encodeStockInStatuses({{QStringLiteral("on_the-way now"), QStringLiteral("Coming by truck"), false}}));
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    // value(1) gives an empty string if the list is short while the lines are being rebuilt, where
    // an index would be out of range.
    return v->lineTexts().value(1).contains(QStringLiteral("Coming by truck"));
  }));
}

TEST(PurchaseViewPage, WhatEachRightHides) {
  BillShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
  // With a payment recorded, a missing payments part can only come from the rights and not from an
  // empty list.
  shop.pay(300000, QStringLiteral("b1"));
  PurchaseViewScreen* v = shop.view(QStringLiteral("b1"));
  ASSERT_TRUE(v && v->showsBill());
  for (const char* hidden : {"pvTotal", "pvItemsSum", "pvMismatch", "pvPayments", "pvLineAmount"})
    EXPECT_FALSE(v->part(QString::fromLatin1(hidden))) << hidden;
  // The multiplication sign stands before the rate, so its absence means that only the quantity is
  // shown.
  EXPECT_FALSE(v->lineTexts().first().contains(QStringLiteral("\u00D7")));
  // The edit and delete actions still exist and are merely hidden, unlike the parts above, which
  // are not found at all.
  EXPECT_FALSE(v->editAction()->isVisibleTo(v));
  EXPECT_FALSE(v->deleteAction()->isVisibleTo(v));
  // "record_purchase" edits the bill; its bin takes "delete_supplier_record" too.
  for (const bool canDelete : {false, true}) {
    SCOPED_TRACE(canDelete);
    QSet<QString> rights{QStringLiteral("view_suppliers"), QStringLiteral("record_purchase")};
    if (canDelete) rights.insert(QStringLiteral("delete_supplier_record"));
    // Rights are given when a shop is built, so each pass needs a shop of its own.
    BillShop recorder(rights);
    PurchaseViewScreen* r = recorder.view(QStringLiteral("b1"));
    ASSERT_TRUE(r && r->showsBill());
    EXPECT_TRUE(r->editAction()->isVisibleTo(r));
    EXPECT_EQ(r->deleteAction()->isVisibleTo(r), canDelete);
  }
}

TEST(PurchaseViewPage, AReturnAndTheBazaar) {
  BillShop shop;
  shop.bill(QStringLiteral("r1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 90000, QStringLiteral("return"));
  shop.pay(90000, QStringLiteral("r1"), QStringLiteral("in"));
  // Opened from another supplier's page: the refund still goes to the return's own.
  PurchaseViewScreen* v = shop.view(QStringLiteral("r1"), QStringLiteral("other"));
  ASSERT_TRUE(v && v->showsBill());
  EXPECT_EQ(v->title(), QStringLiteral("Return"));
  EXPECT_EQ(v->partText(QStringLiteral("pvTotalLabel")), QStringLiteral("Return"));
  EXPECT_EQ(qobject_cast<QLabel*>(v->part(QStringLiteral("pvTotal")))->palette().color(QPalette::WindowText), money().positive);
  EXPECT_EQ(v->partText(QStringLiteral("pvPaymentsHead")), QStringLiteral("Money received for this bill"));
  EXPECT_TRUE(v->part(QStringLiteral("pvNoItems")));
  // The return has no lines, so their sum of 0 differs from 90000, yet no notice appears: a bill
  // without items is not compared.
  EXPECT_FALSE(v->part(QStringLiteral("pvMismatch")));
  ASSERT_TRUE(v->part(QStringLiteral("pvReceiveRefund")));
  // The refund button leads with the south-west arrow in the money-in colour.
  auto* refund = qobject_cast<QPushButton*>(v->part(QStringLiteral("pvReceiveRefund")));
  ASSERT_TRUE(refund);
  // Compares the icons pixel by pixel, both drawn at 20 by 20 and at the view's own pixel ratio,
  // so the result does not depend on the screen's scale.
  EXPECT_EQ(refund->icon().pixmap(QSize(20, 20), v->devicePixelRatioF()).toImage(),
            QIcon(IconRegistry::pixmap(QStringLiteral("round/south_west"), 20, money().positive, v->devicePixelRatioF()))
                .pixmap(QSize(20, 20), v->devicePixelRatioF())
                .toImage());
  v->receiveRefund();
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/supplier/s1/receive?bill=r1"));
  shop.stack->pop();
  shop.settle();

  // A purchase without a supplier is shown under the name "Bazaar", and its supplier link keeps
  // the plain arrow cursor because there is no page to open.
  shop.bill(QStringLiteral("bz"), std::nullopt, shopSecs(2024, 3, 12), 5000);
  PurchaseViewScreen* b = shop.view(QStringLiteral("bz"));
  EXPECT_EQ(b->partText(QStringLiteral("pvSupplierName")), QStringLiteral("Bazaar"));
  auto* link = b->part(QStringLiteral("pvSupplierLink"));
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
}

TEST(PurchaseViewPage, DeleteTakesThePaymentsAlongAndThePageFollowsTheBill) {
  BillShop shop;
  // The id is kept to find this payment's row after the delete.
  const QString pay = shop.pay(300000, QStringLiteral("b1"));
  PurchaseViewScreen* v = shop.view(QStringLiteral("b1"), QStringLiteral("s1"));
  ASSERT_TRUE(v);
  // An edit elsewhere shows at once.
  shop.run("UPDATE supplier_purchases SET bill_no = '78' WHERE id = 'b1'");
  shop.announce(QStringLiteral("supplier_purchases"));
  EXPECT_EQ(v->partText(QStringLiteral("pvBillNo")), QStringLiteral("#78"));
  // The wallet starts at 0, so the payment of 300000 leaves it at -300000. This is the starting
  // point for the reversal checked at the end.
  EXPECT_EQ(shop.count("SELECT balance_paisa FROM wallets WHERE id = 'w-bank'"), -300000);
  v->deleteBill();
  // The title reads as empty until the dialog is up, so the wait must come before its texts are
  // compared and answered.
  ASSERT_TRUE(test::waitFor([&] { return !SupplierShop::dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Delete bill?"));
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmMessage")),
            QStringLiteral("The bill, its items and their stock go to Trash for 30 days.\n\n1 payment(s) written with this bill will also be "
                           "deleted \u2014 their Cash & Bank entries are reversed."));
  ASSERT_TRUE(shop.answer(true));
  shop.settle();
  // Deleting marks the row with deleted_at and leaves it in the table; the payment is treated the
  // same way.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = 'b1' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = ? AND deleted_at IS NOT NULL", pay), 1);
  EXPECT_EQ(shop.count("SELECT balance_paisa FROM wallets WHERE id = 'w-bank'"), 0);
  // The pointer is only compared, never followed, as the page may already be destroyed.
  EXPECT_NE(shop.stack->top(), v);
}

// Saves a picture of the bill page for each look; the tail keeps the file names apart.
TEST(PurchaseViewPage, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    BillShop::seedBills(shop);
    // Sets the bill to the sum of its lines, so the pictures show it without the mismatch notice.
    shop.run("UPDATE supplier_purchases SET amount_paisa = 1200000 WHERE id = 'b1'");
    openPurchaseView(QStringLiteral("b1"), QStringLiteral("s1"));
    shop.settle();
    ASSERT_TRUE(qobject_cast<PurchaseViewScreen*>(shop.stack->top()));
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("purchase_view_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
