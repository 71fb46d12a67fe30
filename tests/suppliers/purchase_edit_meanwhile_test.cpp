// A supplier bill open in its editor while another device's change of it lands (a pull
// writes the bill or its lines): Save writes only what was changed in the editor, so a
// field or a line changed elsewhere and left here keeps the other device's value; a field
// (or the lines) changed in both places is not saved, nothing is written, and the editor
// says so and shows the bill as it stands.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>

#include "core/l10n/strings.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "features/common/money/wallet_controls.h"
#include "features/suppliers/purchase_editor_logic.h"
#include "features/suppliers/supplier_purchase_screen.h"
#include "suppliers/supplier_shop.h"

namespace qirvane {
namespace {

using test::SupplierShop;

// One supplier and a bill of two lines (bags and a delivery), none in stock.
struct OpenBillShop : SupplierShop {
  // The amount matches the lines, 2 x 20000 + 1 x 10000 = 50000 paisa, so no case starts from a
  // bill that disagrees with its items. A refused purchase leaves the id empty.
  OpenBillShop() {
    supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    p.amountPaisa = 50000;
    p.lines = {line(QStringLiteral("Bags"), 2, 20000), line(QStringLiteral("Delivery"), 1, 10000)};
    p.date = QDateTime(QDate(2024, 3, 10), QTime(10, 0));
    p.supplierPartyId = QStringLiteral("s1");
    p.billNo = QStringLiteral("B-1");
    p.note = QStringLiteral("first");
    bill = container->read(supplierRepoProvider).addPurchase(p).value_or(QString());
    settle();
  }
  // No product is set, so these are lines with only a name and saving them raises no question
  // about stock.
  static PurchaseLine line(const QString& name, double qty, qint64 rate) {
    PurchaseLine l;
    l.itemName = name;
    l.qty = qty;
    l.ratePaisa = rate;
    return l;
  }
  // Null when the route opens nothing or the top page holds no purchase editor, so callers check
  // the pointer before using it.
  SupplierPurchaseScreen* editor() {
    QWidget* top = open(QStringLiteral("/supplier/s1/purchase/") + bill);
    return top ? top->findChild<SupplierPurchaseScreen*>() : nullptr;
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& table, const QString& set, const QString& where) {
    // The SQL goes straight to the connection, past the repository and the editor's own save. The
    // three texts are spliced in as they stand, so callers quote their own values.
    db->connection().run(QStringLiteral("UPDATE %1 SET %2, updated_at = 1749650000, server_updated_at = 1749650000 WHERE %3").arg(table, set, where));
  }
  // The column name is put into the SQL text because a bound parameter can stand only for a value;
  // the bill id is bound.
  QString billText(const char* column) {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT %1 FROM supplier_purchases WHERE id = ?").arg(QLatin1String(column)), bill);
  }
  // The argument is the start of an item name, not an id: "Bags" becomes LIKE 'Bags%'. Names of
  // all live matches are joined with commas, so an old line left beside its replacement would read
  // "Bags,Bags (large)" and fail the comparison.
  QString itemName(const char* id) {
    return query::scalar<QString>(db->connection(),
                                  QStringLiteral("SELECT group_concat(item_name) FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL "
                                                 "AND item_name LIKE '%1%' ORDER BY id")
                                      .arg(QLatin1String(id)),
                                  bill);
  }
  // Queued rows for both bill tables plus the edit log entries. Only the difference between two
  // readings says anything, since the bill's own creation may already count.
  qint64 written() { return outbox("supplier_purchases") + outbox("purchase_items") + count("SELECT COUNT(*) FROM edit_logs"); }
  QString bill;
};

// Here pull and edit touch different parts of the bill. The check gets only the shop, because the
// editor has closed by then and what counts is what the database holds.
struct BillApart {
  const char* what;
  std::function<void(OpenBillShop&)> pull;
  std::function<void(SupplierPurchaseScreen&)> edit;
  std::function<void(OpenBillShop&)> check;
};

// Each case edits the form first and lets the other change land second, so the editor holds an
// unsaved edit when its loaded values go out of date.
TEST(PurchaseEditMeanwhile, AFieldOrLineChangedElsewhereAndOneChangedHereBothStand) {
  const BillApart cases[] = {
      {"the bill number there, the note here",
       [](OpenBillShop& t) { t.pulled(QStringLiteral("supplier_purchases"), QStringLiteral("bill_no = 'B-9'"), QStringLiteral("id = '%1'").arg(t.bill)); },
       [](SupplierPurchaseScreen& s) { s.noteField()->setText(QStringLiteral("paid at the shop")); },
       [](OpenBillShop& t) {
         EXPECT_EQ(t.billText("bill_no"), QStringLiteral("B-9"));
         EXPECT_EQ(t.billText("note"), QStringLiteral("paid at the shop"));
       }},
      {"the note there, the bill number here",
       [](OpenBillShop& t) { t.pulled(QStringLiteral("supplier_purchases"), QStringLiteral("note = 'from the phone'"), QStringLiteral("id = '%1'").arg(t.bill)); },
       [](SupplierPurchaseScreen& s) { s.billNoField()->setText(QStringLiteral("B-2")); },
       [](OpenBillShop& t) {
         EXPECT_EQ(t.billText("note"), QStringLiteral("from the phone"));
         EXPECT_EQ(t.billText("bill_no"), QStringLiteral("B-2"));
       }},
      {"a line there, the note here",
       [](OpenBillShop& t) {
         t.pulled(QStringLiteral("purchase_items"), QStringLiteral("item_name = 'Bags (large)'"),
                  QStringLiteral("purchase_id = '%1' AND item_name = 'Bags'").arg(t.bill));
       },
       [](SupplierPurchaseScreen& s) { s.noteField()->setText(QStringLiteral("paid at the shop")); },
       [](OpenBillShop& t) {
         EXPECT_EQ(t.itemName("Bags"), QStringLiteral("Bags (large)")) << "the lines are not written back as loaded";
         EXPECT_EQ(t.billText("note"), QStringLiteral("paid at the shop"));
       }},
  };
  for (const BillApart& c : cases) {
    SCOPED_TRACE(c.what);
    // A new shop for each case, so that a bill changed by one case is not the starting point of
    // the next.
    OpenBillShop shop;
    SupplierPurchaseScreen* s = shop.editor();
    ASSERT_TRUE(s && s->loaded() && s->itemised());
    c.edit(*s);
    c.pull(shop);
    // The other change has to be in and its news handed round before Save, or the case would test
    // an ordinary save.
    shop.settle();
    s->save();
    shop.settle();
    // The old pointer is only compared, not followed, as the editor may already be destroyed once
    // it has closed.
    EXPECT_NE(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s) << "saved and closed";
    c.check(shop);
  }
}

// Here both sides touch the same part. The last check also takes the screen, since a refused save
// leaves the editor open and its fields must show the other device's values.
struct BillBoth {
  const char* what;
  std::function<void(OpenBillShop&)> pull;
  std::function<void(SupplierPurchaseScreen&)> edit;
  std::function<void(OpenBillShop&, SupplierPurchaseScreen&)> shownAfresh;
};

// Beside the clash, each case changes the bill number only in the form. That edit alone could be
// saved, so finding it unwritten shows that a refusal covers the whole save.
TEST(PurchaseEditMeanwhile, WhatWasChangedHereAndElsewhereIsRefusedAndShownAfresh) {
  const BillBoth cases[] = {
      {"the note",
       [](OpenBillShop& t) { t.pulled(QStringLiteral("supplier_purchases"), QStringLiteral("note = 'from the phone'"), QStringLiteral("id = '%1'").arg(t.bill)); },
       [](SupplierPurchaseScreen& s) { s.noteField()->setText(QStringLiteral("paid at the shop")); },
       [](OpenBillShop& t, SupplierPurchaseScreen& s) {
         EXPECT_EQ(t.billText("note"), QStringLiteral("from the phone"));
         EXPECT_EQ(s.noteField()->text(), QStringLiteral("from the phone"));
       }},
      {"the lines",
       [](OpenBillShop& t) {
         t.pulled(QStringLiteral("purchase_items"), QStringLiteral("item_name = 'Bags (large)'"),
                  QStringLiteral("purchase_id = '%1' AND item_name = 'Bags'").arg(t.bill));
       },
       [](SupplierPurchaseScreen& s) { s.rowWidget(1)->item()->setText(QStringLiteral("Delivery to the godown")); },
       [](OpenBillShop& t, SupplierPurchaseScreen& s) {
         // The form changed the Delivery row and the pull changed Bags, yet this is a clash: the
         // lines stand or fall together, not row by row.
         EXPECT_EQ(t.itemName("Bags"), QStringLiteral("Bags (large)"));
         EXPECT_EQ(t.itemName("Delivery"), QStringLiteral("Delivery"));
         QStringList names;
         for (const auto& row : s.rows()) names << row->name;
         EXPECT_TRUE(names.contains(QStringLiteral("Bags (large)"))) << names.join(u',').toStdString();
       }},
  };
  for (const BillBoth& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBillShop shop;
    SupplierPurchaseScreen* s = shop.editor();
    ASSERT_TRUE(s && s->loaded() && s->itemised());
    c.edit(*s);
    s->billNoField()->setText(QStringLiteral("B-2"));
    c.pull(shop);
    shop.settle();
    // Read after the pull has settled, so that only what Save adds can make the later count
    // differ.
    const qint64 before = shop.written();
    s->save();
    shop.settle();
    // An ASSERT, because the checks below follow the pointer and must not run if the editor has
    // closed.
    ASSERT_EQ(shop.stack->top()->findChild<SupplierPurchaseScreen*>(), s) << "the editor stays";
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(shop.written(), before) << "nothing written, nothing queued";
    EXPECT_EQ(shop.billText("bill_no"), QStringLiteral("B-1")) << "nothing of the save is written";
    EXPECT_EQ(shop.snack().toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
    c.shownAfresh(shop, *s);
    // The bill number had no clash of its own, but the form is reloaded as a whole, so the typed
    // B-2 gives way to the stored B-1.
    EXPECT_EQ(s->billNoField()->text(), QStringLiteral("B-1")) << "the form shows the bill as it stands";
  }
}

}  // namespace
}  // namespace qirvane
