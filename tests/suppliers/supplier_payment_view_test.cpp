// The payment page: titles and colours of the four kinds, the rows a payment shows, the
// accounts it moved (only those the viewer may see), what a viewer without balances or
// without the right to pay sees, the delete, and a payment written to an account that is
// gone being refused instead of saved without its account entry.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "core/db/tables/money_supplier_rules.h"
#include "core/format/money_format.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/suppliers/supplier_pay_screen.h"
#include "features/suppliers/supplier_payment_view_screen.h"
#include "features/suppliers/supplier_view_kit.h"
#include "features/common/money/wallet_providers.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

struct ViewShop : SupplierShop {
  explicit ViewShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760)) : SupplierShop(std::move(rights), size) {
    supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 10), 500000);
    wallet(QStringLiteral("w-cash"), QStringLiteral("Galla"), true);
    wallet(QStringLiteral("w-bank"), QStringLiteral("Meezan"), false);
  }
  void wallet(const QString& id, const QString& name, bool cash) {
    run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, 0, 0)", id,
        cash ? QStringLiteral("cash") : QStringLiteral("bank"), name, cash ? 1 : 0);
  }
  // A payment written through the repository, split over the wallets given.
  QString pay(qint64 amount, QList<WalletLeg> legs, const QString& direction = QStringLiteral("out"), const std::optional<QString>& reason = {},
              const std::optional<QString>& bill = {}) {
    NewPayment p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    p.supplierPartyId = QStringLiteral("s1");
    p.amountPaisa = amount;
    p.date = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
    p.direction = direction;
    p.reason = reason;
    p.purchaseId = bill;
    if (!legs.isEmpty()) {
      p.legs = legs;
      p.walletId = legs.first().walletId;
    }
    p.method = QStringLiteral("Cheque");
    p.note = QStringLiteral("March goods");
    const auto id = container->read(supplierRepoProvider).addPayment(p);
    EXPECT_TRUE(id.has_value());
    settle();
    return id.value_or(QString());
  }
  SupplierPaymentViewScreen* view(const QString& location) { return qobject_cast<SupplierPaymentViewScreen*>(open(location)); }
  QStringList captions(SupplierPaymentViewScreen* v) {
    QStringList out;
    for (auto* r : v->rows()) out << r->caption();
    return out;
  }
  QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
};

TEST(SupplierPaymentView, TitlesAndColoursOfEachKind) {
  struct Case {
    QString direction;
    std::optional<QString> reason;
    QString title;
    bool in;
  };
  const Case cases[] = {
      {QStringLiteral("out"), std::nullopt, QStringLiteral("Pay"), false},
      {QStringLiteral("in"), std::nullopt, QStringLiteral("Refund"), true},
      {QStringLiteral("in"), QStringLiteral("bonus"), QStringLiteral("Bonus"), true},
      {QStringLiteral("out"), QStringLiteral("bonus_cut"), QStringLiteral("Bonus"), true},  // a cut shows green too
  };
  for (const Case& c : cases) {
    ViewShop shop;
    const QString id = shop.pay(12345, c.reason == u"bonus_cut" ? QList<WalletLeg>{} : QList<WalletLeg>{{QStringLiteral("w-cash"), 12345}},
                                c.direction, c.reason);
    auto* v = shop.view(QStringLiteral("/supplier/s1/payment/") + id);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->page(), SupplierPaymentViewScreen::Page::payment);
    EXPECT_EQ(v->title(), c.title);
    ASSERT_TRUE(v->amountLabel());
    EXPECT_EQ(v->amountLabel()->text(), formatPaisa(12345, u"PKR"));
    EXPECT_EQ(v->amountLabel()->palette().color(QPalette::WindowText), c.in ? money().positive : money().negative) << c.title.toStdString();
    // A bonus cut moved no money: no account rows.
    EXPECT_EQ(v->accounts()->isVisibleTo(v), c.reason != u"bonus_cut");
  }
}

TEST(SupplierPaymentView, RowsAccountsAndTheBill) {
  ViewShop shop;
  const QString id = shop.pay(300000, {{QStringLiteral("w-cash"), 100000}, {QStringLiteral("w-bank"), 200000}}, QStringLiteral("out"), std::nullopt,
                              QStringLiteral("b1"));
  auto* v = shop.view(QStringLiteral("/supplier/s1/payment/") + id);
  ASSERT_TRUE(v);
  EXPECT_EQ(shop.captions(v), (QStringList{QStringLiteral("Date"), QStringLiteral("Method / ref no"), QStringLiteral("Note"),
                                           QStringLiteral("Paid with this bill")}));
  EXPECT_EQ(v->rows().first()->value(), QStringLiteral("15/03/2024"));
  // The built-in cash wallet goes by its own localised name.
  EXPECT_EQ(v->accounts()->names(), (QStringList{QStringLiteral("Cash in hand"), QStringLiteral("Meezan")}));
  // An account line opens that wallet at the leg.
  v->accounts()->openLine(1);
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation().left(15), QStringLiteral("/wallet/w-bank?"));
  shop.stack->pop();
  shop.settle();

  // A staff member kept to the cash wallet sees only that line.
  WalletViewer staff;
  staff.employeeMode = true;
  staff.permissions = {{QStringLiteral("wallet_scope"), QStringLiteral("picked")}, {QStringLiteral("wallet_ids"), QStringLiteral("w-cash")}};
  shop.container->read(walletViewerProvider).set(staff);
  shop.settle();
  const QStringList staffNames = v->accounts()->names();
  EXPECT_FALSE(staffNames.contains(QStringLiteral("Meezan")));

  // An edit shows at once; a trash elsewhere falls back to "No results".
  shop.run("UPDATE supplier_payments SET note = 'Changed', updated_at = 99 WHERE id = ?", id);
  shop.announce(QStringLiteral("supplier_payments"));
  EXPECT_TRUE(shop.captions(v).contains(QStringLiteral("Note")));
  bool changed = false;
  for (auto* r : v->rows()) changed |= r->value() == u"Changed";
  EXPECT_TRUE(changed);
  shop.run("UPDATE supplier_payments SET deleted_at = 100 WHERE id = ?", id);
  shop.announce(QStringLiteral("supplier_payments"));
  EXPECT_EQ(v->page(), SupplierPaymentViewScreen::Page::empty);
  EXPECT_EQ(v->message()->text(), QStringLiteral("No results"));
  EXPECT_EQ(v->title(), QStringLiteral("Pay"));
}

TEST(SupplierPaymentView, WhatEachRightShows) {
  {
    // No balances: no amount, no change note, no accounts; the rest stays.
    ViewShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
    const QString id = shop.pay(5000, {{QStringLiteral("w-cash"), 5000}});
    auto* v = shop.view(QStringLiteral("/supplier/s1/payment/") + id);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->amountLabel());
    EXPECT_FALSE(v->findChild<QWidget*>(QStringLiteral("spvChangeNote")));
    EXPECT_FALSE(v->accounts()->isVisibleTo(v));
    EXPECT_EQ(shop.captions(v), (QStringList{QStringLiteral("Date"), QStringLiteral("Method / ref no"), QStringLiteral("Note")}));
    // Without "pay_suppliers": no edit, no delete.
    EXPECT_FALSE(v->editAction()->isVisibleTo(v));
    EXPECT_FALSE(v->deleteAction()->isVisibleTo(v));
  }
  // "pay_suppliers" edits; moving the payment to the trash takes "delete_supplier_record" too.
  for (const bool canDelete : {false, true}) {
    SCOPED_TRACE(canDelete);
    QSet<QString> rights{QStringLiteral("view_suppliers"), QStringLiteral("pay_suppliers")};
    if (canDelete) rights.insert(QStringLiteral("delete_supplier_record"));
    ViewShop shop(rights);
    shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000);
    auto* v = shop.view(QStringLiteral("/supplier/s1/payment/p1"));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->editAction()->isVisibleTo(v));
    EXPECT_EQ(v->deleteAction()->isVisibleTo(v), canDelete);
  }
  {
    ViewShop shop(QSet<QString>{QStringLiteral("pay_suppliers")});
    shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000);
    auto* v = shop.view(QStringLiteral("/supplier/s1/payment/p1"));
    EXPECT_EQ(v->page(), SupplierPaymentViewScreen::Page::locked);
    EXPECT_EQ(v->message()->text(), QStringLiteral("You don't have access to this"));
  }
}

TEST(SupplierPaymentView, TheBazaarEditsUnderItsWordAndDeleteReversesTheAccount) {
  ViewShop shop;
  shop.payment(QStringLiteral("bz"), std::nullopt, shopSecs(2024, 3, 12), 7000);
  auto* v = shop.view(QStringLiteral("/suppliers/bazaar/payment/bz"));
  ASSERT_TRUE(v && v->editAction()->isVisibleTo(v));
  v->editAction()->click();
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/supplier/bazaar/payment/bz/edit"));
  shop.stack->pop();
  shop.settle();

  const QString id = shop.pay(4000, {{QStringLiteral("w-bank"), 4000}});
  auto* p = shop.view(QStringLiteral("/supplier/s1/payment/") + id);
  EXPECT_EQ(shop.count("SELECT balance_paisa FROM wallets WHERE id = 'w-bank'"), -4000);
  p->deletePayment();
  ASSERT_TRUE(test::waitFor([&] { return !SupplierShop::dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Delete payment?"));
  ASSERT_TRUE(shop.answer(true));
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = ? AND deleted_at IS NOT NULL", id), 1);
  EXPECT_EQ(shop.count("SELECT balance_paisa FROM wallets WHERE id = 'w-bank'"), 0);
  EXPECT_NE(shop.stack->top(), p);
}

TEST(SupplierPaymentRefusal, AGoneAccountIsRefusedNotSavedWithoutItsEntry) {
  ViewShop shop;
  SupplierRepo& repo = shop.container->read(supplierRepoProvider);
  const QString id = shop.pay(5000, {{QStringLiteral("w-bank"), 5000}});
  shop.run("UPDATE wallets SET deleted_at = 50 WHERE id = 'w-bank'");
  const qint64 before = shop.count("SELECT COUNT(*) FROM supplier_payments");

  NewPayment p;
  p.actorUserId = QStringLiteral("owner");
  p.businessId = QStringLiteral("biz");
  p.supplierPartyId = QStringLiteral("s1");
  p.amountPaisa = 2000;
  p.date = QDateTime(QDate(2024, 3, 16), QTime(9, 0));
  p.legs = QList<WalletLeg>{{QStringLiteral("w-cash"), 1000}, {QStringLiteral("w-bank"), 1000}};
  EXPECT_FALSE(repo.addPayment(p));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), before);

  SupplierRepo::PaymentEdit e;
  e.paymentId = id;
  e.actorUserId = QStringLiteral("owner");
  e.amountPaisa = 6000;
  e.direction = QStringLiteral("out");
  e.date = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
  e.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), 6000}};
  EXPECT_FALSE(repo.editPayment(e));
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments WHERE id = ?", id), 5000);
  EXPECT_EQ(shop.count("SELECT wallet_id = 'w-bank' FROM supplier_payments WHERE id = ?", id), 1);
  // The same edit through a usable account goes through.
  e.legs = QList<WalletLeg>{{QStringLiteral("w-cash"), 6000}};
  EXPECT_TRUE(repo.editPayment(e));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL AND wallet_id = 'w-cash'", id), 1);

  // The pay screen names the cause.
  EXPECT_EQ(supplierPayRefusal(*shop.db, std::nullopt, QStringLiteral("s1"), {QStringLiteral("w-cash"), QStringLiteral("w-bank")}),
            SupplierPayRefusal::accountGone);
  EXPECT_EQ(supplierPayRefusalText(*shop.container->read(stringsProvider), SupplierPayRefusal::accountGone),
            QStringLiteral("An account of this payment was deleted \u2014 restore it or choose another account"));
}

TEST(SupplierPaymentView, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    shop.bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 10), 500000);
    shop.run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) VALUES ('w-bank', 'biz', 'bank', "
             "'Meezan Bank', 0, 0, 0)");
    NewPayment p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    p.supplierPartyId = QStringLiteral("s1");
    p.amountPaisa = 12500000;
    p.date = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
    p.legs = QList<WalletLeg>{{QStringLiteral("w-bank"), 12500000}};
    p.walletId = QStringLiteral("w-bank");
    p.method = QStringLiteral("Cheque 004512");
    p.note = QStringLiteral("Rice and sugar of the first week of March");
    p.purchaseId = QStringLiteral("b1");
    const auto id = shop.container->read(supplierRepoProvider).addPayment(p);
    ASSERT_TRUE(id);
    shop.open(QStringLiteral("/supplier/s1/payment/") + *id);
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_payment_view_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
