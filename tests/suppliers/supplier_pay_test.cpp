// The supplier pay screen: the four kinds as stored (rows, wallet legs, the supplier's
// balance, the outbox), its checks, an edit, the cash account that is not on the device
// yet, and the refusals naming what was deleted.
#include <gtest/gtest.h>

#include <QRegion>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "core/db/tables/money_supplier_rules.h"
#include "core/format/money_format.h"
#include "core/repos/wallet_repo.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/suppliers/supplier_pay_screen.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "suppliers/supplier_shop.h"
#include "support/refused_writes.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

struct PayShop : SupplierShop {
  explicit PayShop(std::optional<QSet<QString>> rights = std::nullopt) : SupplierShop(std::move(rights)) {
    supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 10), 500000);
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
  }
  SupplierPayScreen* pay(const QString& location) {
    QWidget* top = open(location);
    return top ? top->findChild<SupplierPayScreen*>() : nullptr;
  }
  qint64 owed() {
    return count("SELECT owed_paisa FROM supplier_accounts WHERE id = ?", supplierAccountIdFor(QStringLiteral("biz"), QStringLiteral("s1")));
  }
  QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  void tapChip(const QString& key) {
    for (FilterChip* c : stack->top()->findChildren<FilterChip*>())
      if (c->objectName() == key) {
        QTest::mouseClick(c, Qt::LeftButton);
        settle();
        return;
      }
    ADD_FAILURE() << "no chip " << key.toStdString();
  }
};

TEST(SupplierPayKinds, WhatEachKindStores) {
  struct Case {
    QString direction;
    std::optional<QString> reason;
    QString storedDirection;
    std::optional<QString> storedReason;
    bool cut;
  };
  const Case cases[] = {
      {QStringLiteral("out"), std::nullopt, QStringLiteral("out"), std::nullopt, false},
      {QStringLiteral("out"), QStringLiteral("bonus"), QStringLiteral("out"), std::nullopt, false},  // never a reason going out
      {QStringLiteral("in"), std::nullopt, QStringLiteral("in"), std::nullopt, false},
      {QStringLiteral("in"), QStringLiteral("bonus"), QStringLiteral("in"), QStringLiteral("bonus"), false},
      {QStringLiteral("in"), QStringLiteral("bonus_cut"), QStringLiteral("out"), QStringLiteral("bonus_cut"), true},
  };
  for (const Case& c : cases) {
    const SupplierPayKind k = supplierPayKind(c.direction, c.reason);
    EXPECT_EQ(k.direction, c.storedDirection);
    EXPECT_EQ(k.reason, c.storedReason);
    EXPECT_EQ(k.cut, c.cut);
  }
  EXPECT_EQ(supplierRupeeText(125000), QStringLiteral("1250"));
  EXPECT_EQ(supplierRupeeText(1250), QStringLiteral("12.5"));
}

TEST(SupplierPayScreenTest, APaymentGoesOutOfCashAndLowersTheBalance) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  ASSERT_TRUE(s && s->loaded());
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("supPayFull"))->isVisible());
  // Checks first: no amount.
  s->save();
  EXPECT_EQ(s->amountError(), QStringLiteral("Enter an amount"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 0);
  s->amountField()->setText(QStringLiteral("2000"));
  shop.settle();
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supPayRemaining"))->text(), formatPaisa(300000, u"PKR") + QStringLiteral(" will still be owed"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE direction = 'out' AND reason IS NULL AND amount_paisa = 200000 "
                       "AND supplier_party_id = 's1' AND wallet_id IS NOT NULL"),
            1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment' AND direction = 'out' AND amount_paisa = 200000 "
                       "AND note = 'Ali Traders'"),
            1);
  EXPECT_EQ(shop.owed(), 300000);
  EXPECT_GE(shop.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'supplier_payments'"), 1);
  EXPECT_NE(shop.stack->top()->findChild<SupplierPayScreen*>(), s);  // closed
}

// A payment the database refuses (a full disk) keeps the form as it was typed, and the
// error snack is in the program's words, never the database's.
TEST(SupplierPayScreenTest, APaymentThatCannotBeWrittenKeepsTheFormAndShowsTheError) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  ASSERT_TRUE(s && s->loaded());
  s->amountField()->setText(QStringLiteral("2000"));
  shop.settle();
  test::refuseWrites(shop.db->connection(), QStringLiteral("supplier_payments"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(shop.stack->top()->findChild<SupplierPayScreen*>(), s) << "the form stays open";
  EXPECT_EQ(s->amountField()->text(), QStringLiteral("2000"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment'"), 0) << "no money half moved";
}

// A new payment and a new bill start on the current day, which their date row names "Today".
TEST(SupplierPayScreenTest, ANewPaymentOrBillReadsToday) {
  PayShop shop;
  for (const auto& [route, tile] : {std::pair{"/supplier/s1/pay", "supPayDate"}, std::pair{"/supplier/s1/purchase/new", "purDate"}}) {
    QWidget* top = shop.open(QString::fromLatin1(route));
    ASSERT_TRUE(top) << route;
    auto* date = top->findChild<WalletDateTile*>(QString::fromLatin1(tile));
    ASSERT_TRUE(date) << route;
    EXPECT_EQ(date->valueText(), QStringLiteral("Today")) << route;
  }
}

TEST(SupplierPayScreenTest, RefundBonusAndBonusCut) {
  struct Case {
    const char* chips[2];
    qint64 owedAfter;
    const char* stored;
    qint64 legs;
  };
  // Owed 5,000 at first; each receives 100.
  const Case cases[] = {
      {{nullptr, nullptr}, 510000, "direction = 'in' AND reason IS NULL", 1},                                   // refund: owed goes up
      {{"supReason_bonus", nullptr}, 500000, "direction = 'in' AND reason = 'bonus'", 1},                     // bonus: unchanged
      {{"supReason_bonus", "supBonusCut_yes"}, 490000, "direction = 'out' AND reason = 'bonus_cut' AND wallet_id IS NULL", 0},  // cut
  };
  for (const Case& c : cases) {
    PayShop shop;
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/receive"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->direction(), u"in");
    s->amountField()->setText(QStringLiteral("100"));
    shop.settle();
    for (const char* chip : c.chips)
      if (chip) shop.tapChip(QString::fromLatin1(chip));
    // A bonus cut asks for no account.
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("supPaySplit")) != nullptr &&
                  s->findChild<QWidget*>(QStringLiteral("supPaySplit"))->isVisibleTo(s),
              c.legs > 0);
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count((std::string("SELECT COUNT(*) FROM supplier_payments WHERE amount_paisa = 10000 AND ") + c.stored).c_str()), 1) << c.stored;
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment' AND deleted_at IS NULL"), c.legs);
    EXPECT_EQ(shop.owed(), c.owedAfter) << c.stored;
  }
}

TEST(SupplierPayScreenTest, AReceiveForABillKeepsTheBillAndGaveClearsTheReason) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/receive?bill=b1"));
  shop.tapChip(QStringLiteral("supReason_bonus"));
  EXPECT_EQ(s->reason(), QStringLiteral("bonus"));
  s->setDirection(false);
  EXPECT_FALSE(s->reason());
  s->setDirection(true);
  s->amountField()->setText(QStringLiteral("50"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE purchase_id = 'b1' AND direction = 'in' AND reason IS NULL"), 1);
}

TEST(SupplierPayScreenTest, EditingABonusKeepsItsKindAndRefundClearsTheReason) {
  PayShop shop;
  shop.payment(QStringLiteral("g1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000, QStringLiteral("in"), QStringLiteral("bonus"));
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/payment/g1/edit"));
  ASSERT_TRUE(s && s->loaded());
  EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("supPayDirection"))->isVisible());
  EXPECT_EQ(s->amountField()->text(), QStringLiteral("70"));
  // The stored bonus had no legs: the form asks for an account.
  EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("supPayNoAccount"))->isVisible());
  shop.tapChip(QStringLiteral("supReason_refund"));
  s->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = 'g1' AND direction = 'in' AND reason IS NULL"), 1);
  EXPECT_EQ(shop.owed(), 507000);
}

TEST(SupplierPayScreenTest, NoCashAccountOnTheDeviceWritesNothing) {
  PayShop shop;
  shop.db->resetCursorFor(QStringLiteral("wallets"));
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  s->amountField()->setText(QStringLiteral("100"));
  shop.settle();
  s->save();
  shop.settle();
  EXPECT_EQ(s->splitError(), QStringLiteral("The cash account isn't on this device yet \u2014 sync once, then save again"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 0);
  EXPECT_EQ(shop.stack->top()->findChild<SupplierPayScreen*>(), s);
}

// The account card follows the business's accounts while the form is open: a bank
// account added on another device offers the split, and archiving it takes it away.
TEST(SupplierPayScreenTest, TheAccountCardFollowsAccountsChangedElsewhere) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  ASSERT_TRUE(s && s->loaded());
  s->amountField()->setText(QStringLiteral("100"));
  shop.settle();
  const auto splitOffered = [s] {
    for (QWidget* w : s->findChildren<QWidget*>(QStringLiteral("paySplitOpen")))
      if (w->isVisibleTo(s)) return true;
    return false;
  };
  ASSERT_TRUE(s->findChild<QWidget*>(QStringLiteral("payCashChip")));
  EXPECT_FALSE(splitOffered());
  shop.run("INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at) VALUES ('w-bank', 'biz', 'bank', 'Meezan', 0, 0)");
  shop.announce(QStringLiteral("wallets"));
  EXPECT_TRUE(splitOffered());
  shop.run("UPDATE wallets SET is_archived = 1 WHERE id = 'w-bank'");
  shop.announce(QStringLiteral("wallets"));
  EXPECT_FALSE(splitOffered());
  EXPECT_EQ(s->amountField()->text(), QStringLiteral("100"));  // what was typed stays
}

// The shop's currency changed while the form is open shows on "Pay full" at once.
TEST(SupplierPayScreenTest, PayFullFollowsTheShopsCurrency) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  ASSERT_TRUE(s && s->loaded());
  auto* full = s->findChild<QPushButton*>(QStringLiteral("supPayFull"));
  ASSERT_TRUE(full && full->isVisibleTo(s));
  ASSERT_TRUE(full->text().contains(formatPaisa(shop.owed(), u"PKR"))) << full->text().toStdString();
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.announce(QStringLiteral("businesses"));
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return full->text().contains(formatPaisa(shop.owed(), u"USD"));
  })) << full->text().toStdString();
}

TEST(SupplierPayScreenTest, RefusalsSayWhatWasDeleted) {
  {
    PayShop shop;
    shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000);
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/payment/p1/edit"));
    // Trashed on another device while the form was open.
    shop.run("UPDATE supplier_payments SET deleted_at = 9 WHERE id = 'p1'");
    s->save();
    shop.settle();
    EXPECT_EQ(shop.snack(), QStringLiteral("This payment was deleted"));
    EXPECT_EQ(shop.stack->top()->findChild<SupplierPayScreen*>(), s);
  }
  {
    PayShop shop;
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
    shop.run("UPDATE parties SET deleted_at = 9 WHERE id = 's1'");
    s->amountField()->setText(QStringLiteral("10"));
    shop.settle();
    s->save();
    shop.settle();
    EXPECT_EQ(shop.snack(), QStringLiteral("This belongs to a deleted supplier \u2014 restore the supplier first"));
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments"), 0);
  }
}

// Without the pay right the screen keeps its own title and shows a lock over the text.
TEST(SupplierPayScreenTest, WithoutThePayRightALockAndTheTitle) {
  PayShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/receive"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->findChild<WalletAppBar*>()->title(), QStringLiteral("Money came back"));
  auto* lock = s->findChild<QLabel*>(QStringLiteral("supPayLockIcon"));
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isVisibleTo(s));
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supPayLock"))->text(), QStringLiteral("You don't have access to this"));
  EXPECT_FALSE(s->amountField()->isVisibleTo(s));
}

TEST(SupplierPayScreenTest, LeavingANewPaymentAsksOnlyWithAnAmount) {
  PayShop shop;
  SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
  auto* guard = qobject_cast<DiscardGuard*>(shop.stack->top());
  ASSERT_TRUE(s && guard);
  EXPECT_TRUE(guard->canPop());
  s->amountField()->setText(QStringLiteral("  "));
  EXPECT_TRUE(guard->canPop());
  s->amountField()->setText(QStringLiteral("50"));
  EXPECT_FALSE(guard->canPop());
  shop.settle();
  EXPECT_EQ(SupplierShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Discard?"));
  shop.answer(false);
  // An edit leaves without asking.
  shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000);
  shop.pay(QStringLiteral("/supplier/s1/payment/p1/edit"));
  EXPECT_TRUE(qobject_cast<DiscardGuard*>(shop.stack->top())->canPop());
}

TEST(SupplierPayScreenTest, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
    shop.bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 10), 500000);
    auto* s = shop.open(QStringLiteral("/supplier/s1/receive"))->findChild<SupplierPayScreen*>();
    ASSERT_TRUE(s);
    s->amountField()->setText(QStringLiteral("100"));
    shop.settle();
    for (FilterChip* c : s->findChildren<FilterChip*>())
      if (c->objectName() == u"supReason_bonus") QTest::mouseClick(c, Qt::LeftButton);
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_pay_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST(SupplierPayScreenTest, TheProofPhotoIsShownKeptAndCleared) {
  {
    PayShop shop;
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
    ASSERT_TRUE(s && s->photoRow());
    // No photo: the add button, under its own label.
    EXPECT_TRUE(s->photoRow()->addButton()->isVisibleTo(s));
    EXPECT_EQ(s->photoRow()->addButton()->text(), QStringLiteral("Proof photo"));
    s->setPhoto(QStringLiteral("  biz/biz/product_photo/a.jpg "));
    shop.settle();
    EXPECT_FALSE(s->photoRow()->addButton()->isVisibleTo(s));
    EXPECT_EQ(s->photoRow()->caption()->text(), QStringLiteral("Photo added"));
    // The thumbnail's corners are rounded by 10: a corner point is cut, the middle kept.
    auto* thumb = s->photoRow()->findChild<QWidget*>(QStringLiteral("supPhotoThumb"));
    ASSERT_TRUE(thumb);
    const QRegion shape = thumb->mask();
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_TRUE(shape.contains(QPoint(28, 28)) && shape.contains(QPoint(28, 1)));
    s->amountField()->setText(QStringLiteral("10"));
    shop.settle();
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE photo_url = 'biz/biz/product_photo/a.jpg'"), 1);
  }
  {
    PayShop shop;
    shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 7000);
    shop.run("UPDATE supplier_payments SET photo_url = 'biz/biz/product_photo/old.jpg' WHERE id = 'p1'");
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/payment/p1/edit"));
    ASSERT_TRUE(s && s->loaded());
    EXPECT_EQ(s->photo(), QStringLiteral("biz/biz/product_photo/old.jpg"));
    EXPECT_TRUE(s->photoRow()->removeButton()->isVisibleTo(s));
    s->photoRow()->removeButton()->click();
    shop.settle();
    EXPECT_FALSE(s->photo());
    EXPECT_TRUE(s->photoRow()->addButton()->isVisibleTo(s));
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = 'p1' AND photo_url IS NULL"), 1);
  }
}

TEST(SupplierPayScreenTest, ThePickedSupplierOrTheBazaarTakesThePayment) {
  {
    PayShop shop;
    shop.supplier(QStringLiteral("s2"), QStringLiteral("Bilal Sons"));
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/pay"));
    ASSERT_TRUE(s);
    // A tap on the supplier row opens the supplier picker; its choice lands here.
    QTest::mouseClick(s->supplierRow(), Qt::LeftButton);
    StockSupplierPicker* picker = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<StockSupplierPicker*>(w); p && p->isVisible()) picker = p;
      return picker != nullptr;
    }));
    picker->choose(StockSupplierChoice{QStringLiteral("Bilal Sons"), QStringLiteral("s2")});
    shop.settle();
    EXPECT_EQ(s->supplierId(), QStringLiteral("s2"));
    EXPECT_EQ(s->supplierRow()->text(), QStringLiteral("Bilal Sons"));
    s->amountField()->setText(QStringLiteral("25"));
    shop.settle();
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE supplier_party_id = 's2' AND amount_paisa = 2500"), 1);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment' AND note = 'Bilal Sons'"), 1);
  }
  {
    // An edit moved to the bazaar: no supplier, the leg says "Bazaar", the old supplier's
    // balance takes the payment back.
    PayShop shop;
    SupplierPayScreen* first = shop.pay(QStringLiteral("/supplier/s1/pay"));
    first->amountField()->setText(QStringLiteral("100"));
    shop.settle();
    first->save();
    shop.settle();
    ASSERT_EQ(shop.owed(), 490000);
    const qint64 n = shop.count("SELECT COUNT(*) FROM supplier_payments");
    ASSERT_EQ(n, 1);
    const QString pid = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM supplier_payments"));
    SupplierPayScreen* s = shop.pay(QStringLiteral("/supplier/s1/payment/") + pid + QStringLiteral("/edit"));
    ASSERT_TRUE(s && s->loaded());
    s->chooseSupplier(std::nullopt);
    shop.settle();
    EXPECT_EQ(s->supplierRow()->text(), QStringLiteral("From the bazaar \u2014 no supplier"));
    s->save();
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = ? AND supplier_party_id IS NULL", pid), 1);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL AND note = 'Bazaar'", pid), 1);
    EXPECT_EQ(shop.owed(), 500000);
  }
}

}  // namespace
}  // namespace qirvane
