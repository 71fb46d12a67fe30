// A supplier's page: the balance card with the starting balance and corrections, the
// timeline with payments folded into their bills, the lenses, a link that points at a
// payment, the rights, a trashed supplier, and its pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/format/money_format.h"
#include "core/text/auto_field.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/money/correction_sheet.h"
#include "features/suppliers/bazaar_purchases_screen.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/painted_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::chooseRow;
using test::shopSecs;
using test::SupplierShop;
using test::supTimelineRowOf;

QStringList keys(const SupplierDetailScreen* s) {
  QStringList out;
  for (const auto& r : s->shownRows()) out << r.card.key;
  return out;
}

void seedPage(SupplierShop& shop) {
  // Stored opening 500 with a 200 correction: a starting balance of 300 from 10 March.
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 30000, shopSecs(2024, 3, 10), QStringLiteral("Ali & Sons"),
                QStringLiteral("03001234567"));
  shop.bill(QStringLiteral("b12"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 500000, QStringLiteral("purchase"), 3, QStringLiteral("A-77"));
  shop.payment(QStringLiteral("p12"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 200000, QStringLiteral("out"), {}, QStringLiteral("b12"));
  shop.bill(QStringLiteral("b08"), QStringLiteral("s1"), shopSecs(2024, 3, 8), 100000, QStringLiteral("purchase"), 1);
  shop.payment(QStringLiteral("p15"), QStringLiteral("s1"), shopSecs(2024, 3, 15), 50000);
  shop.bill(QStringLiteral("r14"), QStringLiteral("s1"), shopSecs(2024, 3, 14), 20000, QStringLiteral("return"));
  shop.correction(QStringLiteral("c13"), QStringLiteral("s1"), shopSecs(2024, 3, 13), 0, 20000);
}

SupplierDetailScreen* pageOf(SupplierShop& shop, const QString& location = QStringLiteral("/supplier/s1")) {
  auto* s = qobject_cast<SupplierDetailScreen*>(shop.open(location));
  if (s) {
    EXPECT_TRUE(test::waitFor([&] { return !s->shownRows().isEmpty(); }));
    shop.settle();  // the render the rows asked for
  }
  return s;
}

TEST(SupplierDetailTest, BalanceAndTimeline) {
  SupplierShop shop;
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop);
  ASSERT_TRUE(s);
  // Newest first; the payment written with the bill is inside it; the correction above the
  // bill of the 12th; the starting balance between the 12th and the 8th.
  EXPECT_EQ(keys(s), (QStringList{QStringLiteral("pay:p15"), QStringLiteral("bill:r14"), QStringLiteral("fix:c13"), QStringLiteral("bill:b12"),
                                   QStringLiteral("opening"), QStringLiteral("bill:b08")}));
  const SupplierCardTexts b12 = s->shownRows()[3].texts;
  EXPECT_EQ(b12.subtitle, QStringLiteral("12/03/2024 \u00B7 3 items \u00B7 paid ") + formatPaisa(200000, u"PKR") +
                              QStringLiteral(" \u00B7 Bill / invoice no: A-77"));
  EXPECT_EQ(s->shownRows()[4].texts.amount, formatPaisa(30000, u"PKR"));
  // Balance: 500 + 5,000 + 1,000 - 200 - 2,000 - 500 = 3,800 to pay.
  auto* card = s->findChild<SupplierBalanceCard*>();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->amountText(), formatPaisa(380000, u"PKR"));
  EXPECT_EQ(card->signWord(), QStringLiteral("To pay"));
  EXPECT_TRUE(card->showsReturned());
  ASSERT_EQ(card->notes().size(), 2);
  EXPECT_TRUE(card->notes()[0].text.contains(formatPaisa(30000, u"PKR")));
  // A payment made elsewhere reaches the page.
  shop.payment(QStringLiteral("p19"), QStringLiteral("s1"), shopSecs(2024, 3, 19), 80000);
  ASSERT_TRUE(test::waitFor([&] { return keys(s).value(0) == u"pay:p19"; }));
  ASSERT_TRUE(test::waitFor([&] { return card->amountText() == formatPaisa(300000, u"PKR"); }));
}

// The shop's currency changed elsewhere while a supplier's page or the open market's
// is open shows on the balance card and the cards' amounts at once.
// The balance card as painted: the small title, the amount still to pay large and extra
// bold, the stats' muted labels over their bold figures.
TEST(SupplierDetailTest, TheBalanceCardPaintsItsTextsAtTheirSizes) {
  SupplierBalanceCard card;
  SupplierTotals totals;
  totals.purchasedPaisa = 500000;
  totals.paidPaisa = 200000;
  totals.owedPaisa = 300000;
  card.setValues(totals, 0, 0, QStringLiteral("PKR"));
  card.resize(400, card.heightForWidth(400));
  test::PaintedTexts device(card.size());
  device.record(&card);
  const Strings& s = stringsFor(AppLanguage::en);
  struct Case {
    QString text;
    qreal px;
    int weight;
  };
  const Case cases[] = {{s[Txt::stillToPay] + QLatin1Char(' ') + s[Txt::tillToday], 12.5, 600},
                        {card.amountText(), 26, 800},
                        {s[Txt::totalPurchased], 11.5, 500},
                        {formatPaisa(500000, QStringLiteral("PKR")), 15, 700}};
  for (const Case& c : cases) {
    ASSERT_TRUE(device.painted(c.text)) << c.text.toStdString() << " among " << device.texts().join(u'|').toStdString();
    EXPECT_NEAR(test::PaintedTexts::pxOf(device.fontOf(c.text)), c.px, 0.01) << c.text.toStdString();
    EXPECT_EQ(device.fontOf(c.text).weight(), c.weight) << c.text.toStdString();
  }
}

TEST(SupplierDetailTest, AmountsFollowTheShopsCurrencyWhileOpen) {
  const struct {
    const char* location;
    qint64 balance, firstCard;
  } cases[] = {
      {"/supplier/s1", 380000, 50000},
      {"/suppliers/bazaar", 10000, 10000},
  };
  for (const auto& c : cases) {
    SupplierShop shop;
    seedPage(shop);
    shop.bill(QStringLiteral("z1"), std::nullopt, shopSecs(2024, 3, 15), 10000);
    QWidget* page = shop.open(QString::fromLatin1(c.location));
    ASSERT_TRUE(page) << c.location;
    const auto shownRows = [page] {
      if (auto* d = qobject_cast<SupplierDetailScreen*>(page)) return d->shownRows();
      return qobject_cast<BazaarPurchasesScreen*>(page)->shownRows();
    };
    auto* card = page->findChild<SupplierBalanceCard*>();
    ASSERT_TRUE(card) << c.location;
    const auto shows = [&](const char16_t* currency) {
      return card->amountText() == formatPaisa(c.balance, currency) && !shownRows().isEmpty() &&
             shownRows().first().texts.amount == formatPaisa(c.firstCard, currency);
    };
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return shows(u"PKR"); })) << c.location;
    shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
    shop.announce(QStringLiteral("businesses"));
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return shows(u"USD"); })) << c.location << " " << card->amountText().toStdString();
  }
}

TEST(SupplierDetailTest, LensesNarrowTheTimeline) {
  SupplierShop shop;
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop);
  QStringList chips;
  for (FilterChip* c : s->findChildren<FilterChip*>()) chips << c->label();
  EXPECT_EQ(chips, (QStringList{QStringLiteral("All"), QStringLiteral("Purchase"), QStringLiteral("Pay"), QStringLiteral("Return")}));
  s->setLens(QStringLiteral("purchase"));
  shop.settle();
  // No corrections and no starting balance under a lens.
  EXPECT_EQ(keys(s), (QStringList{QStringLiteral("bill:b12"), QStringLiteral("bill:b08")}));
  // Only purchases: no lens bar.
  SupplierShop plain;
  plain.supplier(QStringLiteral("s1"), QStringLiteral("Ali"));
  plain.bill(QStringLiteral("b"), QStringLiteral("s1"), shopSecs(2024, 3, 2), 100);
  SupplierDetailScreen* t = pageOf(plain);
  EXPECT_FALSE(t->findChild<QWidget*>(QStringLiteral("supLenses"))->isVisible());
}

// A lens chip wider than its word paints the word in its middle, chosen or not, and the
// chosen chip's shadow falls inside the bar.
TEST(SupplierDetailTest, LensChipsCentreTheirWordAndKeepTheShadowInTheBar) {
  SupplierShop shop;
  seedPage(shop);
  shop.window->resize(1100, 900);
  SupplierDetailScreen* s = pageOf(shop);
  ASSERT_TRUE(s);
  auto* area = s->findChild<QScrollArea*>(QStringLiteral("supLenses"));
  ASSERT_TRUE(area);
  for (const char* lens : {"all", "payment", "purchase"}) {
    SCOPED_TRACE(lens);
    s->setLens(QString::fromLatin1(lens));
    shop.settle();
    for (FilterChip* chip : area->findChildren<FilterChip*>()) {
      SCOPED_TRACE(chip->label().toStdString());
      test::PaintedTexts device(chip->size());
      // The shadow paints the chip through a picture; the words are read without it.
      QGraphicsEffect* fx = chip->graphicsEffect();
      if (fx) fx->setEnabled(false);
      device.record(chip);
      if (fx) fx->setEnabled(true);
      const QRectF word = device.boundsOf(chip->label());
      ASSERT_FALSE(word.isEmpty());
      EXPECT_NEAR(word.center().x(), chip->width() / 2.0, 1.0);
      EXPECT_NEAR(word.center().y(), chip->height() / 2.0, 2.0);
      if (!chip->isSelected()) continue;
      ASSERT_TRUE(chip->graphicsEffect());
      const QRect shadow = chip->graphicsEffect()->boundingRect().toAlignedRect().translated(chip->mapTo(area->viewport(), QPoint()));
      EXPECT_LE(shadow.bottom(), area->viewport()->rect().bottom());
    }
  }
  EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_detail_lens_centred")).isEmpty());
}

// The lens bar stays one row of chips at any width; a narrow page scrolls it sideways,
// and the chip chosen last (reached by Tab and pressed, or clicked) is brought into view.
TEST(SupplierDetailTest, TheLensBarIsOneRowThatScrollsToTheChosenChip) {
  const struct {
    int width;
    bool keyboard, scrolls;
  } cases[] = {{300, true, true}, {300, false, true}, {1100, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.keyboard);
    SupplierShop shop;
    seedPage(shop);
    shop.payment(QStringLiteral("p16"), QStringLiteral("s1"), shopSecs(2024, 3, 16), 1000, QStringLiteral("in"));
    shop.payment(QStringLiteral("p17"), QStringLiteral("s1"), shopSecs(2024, 3, 17), 1000, QStringLiteral("in"), QStringLiteral("bonus"));
    shop.window->resize(c.width, 900);
    SupplierDetailScreen* s = pageOf(shop);
    ASSERT_TRUE(s);
    auto* bar = s->findChild<QWidget*>(QStringLiteral("supLenses"));
    ASSERT_TRUE(bar);
    QList<FilterChip*> chips = bar->findChildren<FilterChip*>();
    ASSERT_EQ(chips.size(), 6);
    for (FilterChip* chip : chips) {
      EXPECT_EQ(chip->mapTo(bar, QPoint()).y(), chips.first()->mapTo(bar, QPoint()).y()) << chip->label().toStdString();
      EXPECT_GE(chip->width(), 60);
      EXPECT_GE(chip->height(), 44);
    }
    EXPECT_LT(bar->height(), 2 * chips.first()->height());
    auto* area = qobject_cast<QScrollArea*>(bar);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->horizontalScrollBar()->maximum() > 0, c.scrolls);
    FilterChip* last = chips.last();
    const auto inView = [&] {
      const QRect r(last->mapTo(area->viewport(), QPoint()), last->size());
      return area->viewport()->rect().contains(r);
    };
    EXPECT_EQ(inView(), !c.scrolls);
    if (c.keyboard) {
      shop.window->activateWindow();
      chips.first()->setFocus();
      for (int i = 1; i < chips.size(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), last);
      EXPECT_TRUE(inView());
      QTest::keyClick(last, Qt::Key_Space);
    } else {
      QTest::mouseClick(last, Qt::LeftButton);
    }
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->lens() == u"bonus"; }));
    shop.settle();
    // The chips stand: the one chosen is filled and whole in view.
    ASSERT_EQ(bar->findChildren<FilterChip*>().last(), last);
    EXPECT_TRUE(last->isSelected());
    EXPECT_TRUE(inView());
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_detail_lenses_%1_%2").arg(c.width < 600 ? u"narrow" : u"wide", c.keyboard ? u"keys" : u"click")).isEmpty());
  }
}

TEST(SupplierDetailTest, ALinkToAFoldedPaymentPointsAtItsBill) {
  SupplierShop shop;
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop, QStringLiteral("/supplier/s1?pay=p12"));
  EXPECT_EQ(s->focusKey(), QStringLiteral("bill:b12"));
  SupplierDetailScreen* t = pageOf(shop, QStringLiteral("/supplier/s1?pay=p15"));
  EXPECT_EQ(t->focusKey(), QStringLiteral("pay:p15"));
}

// The page lands on the linked record once; a later change of the timeline keeps the
// place the user scrolled to.
TEST(SupplierDetailTest, ALinkLandsOnceAndNotOnEveryChange) {
  SupplierShop shop;
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
  for (int d = 1; d <= 28; ++d)
    shop.bill(QStringLiteral("b%1").arg(d), QStringLiteral("s1"), shopSecs(2024, 2, d), 10000 + d);
  SupplierDetailScreen* s = pageOf(shop, QStringLiteral("/supplier/s1?pay=b1"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->focusKey(), QStringLiteral("bill:b1"));
  auto* scroll = s->findChild<QScrollArea*>(QStringLiteral("supScroll"));
  ASSERT_TRUE(scroll);
  ASSERT_TRUE(test::waitFor([&] { return scroll->verticalScrollBar()->value() > 0; })) << "lands on the oldest bill";
  scroll->verticalScrollBar()->setValue(0);
  shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 1), 5000);
  ASSERT_TRUE(test::waitFor([&] { return keys(s).value(0) == u"pay:p1"; }));
  shop.settle();
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  EXPECT_EQ(s->focusKey(), QStringLiteral("bill:b1")) << "the mark stays";
}

TEST(SupplierDetailTest, TapsFollowTheRights) {
  SupplierShop shop(QSet<QString>{QStringLiteral("view_suppliers"), QStringLiteral("pay_suppliers")});
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop);
  // No balances right: no card, no amounts, no corrections or starting balance.
  EXPECT_FALSE(s->findChild<SupplierBalanceCard*>()->isVisible());
  EXPECT_EQ(keys(s), (QStringList{QStringLiteral("pay:p15"), QStringLiteral("bill:r14"), QStringLiteral("bill:b12"), QStringLiteral("bill:b08")}));
  EXPECT_TRUE(s->shownRows()[0].texts.amount.isEmpty());
  EXPECT_TRUE(s->shownRows()[0].tappable);
  EXPECT_FALSE(s->shownRows()[1].tappable);  // bills need "record_purchase"
  EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("supPay")));
  EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("supPurchase")));
  s->tapRow(0);
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/supplier/s1/payment/p15"));
}

// The rows of the open action sheet, by key.
QStringList sheetKeys(SupplierShop& shop) {
  QStringList out;
  for (ActionSheetRow* r : shop.window->findChildren<ActionSheetRow*>())
    if (r->isVisible()) out << r->action().key;
  return out;
}

// Each card's menu offers what the user's rights allow: the starting balance and a
// correction are changed only with "manage_suppliers", a bill's menu needs
// "record_purchase" and a payment's "pay_suppliers"; their delete rows need
// "delete_supplier_record" too.
TEST(SupplierDetailTest, CardMenusFollowTheRights) {
  const QString all = QStringLiteral("*");
  struct Case {
    QStringList rights;  // "*": the owner
    QString card;
    bool longPress;
    QStringList rows;
  };
  const QStringList viewer{QStringLiteral("view_suppliers"), QStringLiteral("view_supplier_balances"), QStringLiteral("record_purchase"),
                           QStringLiteral("pay_suppliers")};
  const QList<Case> cases{
      {{all}, QStringLiteral("opening"), false, {"supOpenDetailsRow", "supOpenCorrectRow", "supOpenDateRow", "supOpenDeleteRow"}},
      {{all}, QStringLiteral("fix:c13"), false, {"supFixDetailsRow", "supFixEditRow", "supFixDeleteRow"}},
      {viewer, QStringLiteral("fix:c13"), false, {"supFixDetailsRow"}},
      {viewer, QStringLiteral("opening"), false, {}},  // the card takes no tap
      {{all}, QStringLiteral("bill:b12"), true, {"supBillOpenRow", "supBillDeleteRow"}},
      {{all}, QStringLiteral("pay:p15"), true, {"supPayOpenRow", "supPayDeleteRow"}},
      {{QStringLiteral("view_suppliers"), QStringLiteral("pay_suppliers")}, QStringLiteral("bill:b12"), true, {}},
      {{QStringLiteral("view_suppliers"), QStringLiteral("record_purchase")}, QStringLiteral("pay:p15"), true, {}},
      // Moving a bill or a payment to the trash takes "delete_supplier_record" as well.
      {viewer, QStringLiteral("bill:b12"), true, {"supBillOpenRow"}},
      {viewer, QStringLiteral("pay:p15"), true, {"supPayOpenRow"}},
      {viewer + QStringList{QStringLiteral("delete_supplier_record")}, QStringLiteral("bill:b12"), true, {"supBillOpenRow", "supBillDeleteRow"}},
      {viewer + QStringList{QStringLiteral("delete_supplier_record")}, QStringLiteral("pay:p15"), true, {"supPayOpenRow", "supPayDeleteRow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.rights.join(u',') + u' ' + c.card).toStdString());
    std::optional<QSet<QString>> rights;
    if (c.rights != QStringList{all}) rights = QSet<QString>(c.rights.begin(), c.rights.end());
    SupplierShop shop(rights);
    seedPage(shop);
    SupplierDetailScreen* s = pageOf(shop);
    ASSERT_TRUE(s);
    const int row = supTimelineRowOf(s, c.card);
    ASSERT_GE(row, 0);
    if (c.longPress) s->openRowMenu(row);
    else s->tapRow(row);
    shop.settle();
    EXPECT_EQ(sheetKeys(shop), c.rows);
  }
}

// What the menus write: a correction edited and trashed, the starting balance removed, a
// bill with the payment written with it and a payment moved to the trash.
TEST(SupplierDetailTest, CardMenusWriteTheirChanges) {
  SupplierShop shop;
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop);
  ASSERT_TRUE(s);
  auto opening = [&] { return shop.count("SELECT opening_owed_paisa FROM supplier_accounts WHERE party_id = 's1'"); };
  ASSERT_EQ(opening(), 50000);  // a 300 start and the 200 correction
  // Trash the correction: the starting balance stays, the correction's shift goes.
  s->tapRow(supTimelineRowOf(s, QStringLiteral("fix:c13")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supFixDeleteRow"));
  EXPECT_EQ(test::TestShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Remove this correction?"));
  EXPECT_TRUE(test::TestShop::dialogText(QStringLiteral("confirmMessage")).contains(formatPaisa(20000, u"PKR")));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_corrections WHERE id = 'c13' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(opening(), 30000);
  EXPECT_EQ(shop.snack(), QStringLiteral("Deleted"));
  ASSERT_TRUE(test::waitFor([&] { return supTimelineRowOf(s, QStringLiteral("fix:c13")) < 0; }));
  // Remove the starting balance: zero, and no date.
  s->tapRow(supTimelineRowOf(s, QStringLiteral("opening")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supOpenDeleteRow"));
  EXPECT_EQ(test::TestShop::dialogText(QStringLiteral("confirmTitle")), QStringLiteral("Remove the starting balance"));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(opening(), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_accounts WHERE party_id = 's1' AND opening_as_of IS NULL"), 1);
  EXPECT_EQ(shop.snack(), QStringLiteral("Starting balance removed"));
  // Delete a bill from its card: the payment written with it goes too.
  ASSERT_TRUE(test::waitFor([&] { return supTimelineRowOf(s, QStringLiteral("bill:b12")) >= 0; }));
  s->openRowMenu(supTimelineRowOf(s, QStringLiteral("bill:b12")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supBillDeleteRow"));
  EXPECT_TRUE(test::TestShop::dialogText(QStringLiteral("confirmMessage")).contains(QStringLiteral("1 payment(s)")));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE id = 'b12' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = 'p12' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(shop.snack(), QStringLiteral("Bill moved to Trash"));
  // A payment from its card; a "No" leaves it.
  ASSERT_TRUE(test::waitFor([&] { return supTimelineRowOf(s, QStringLiteral("bill:b12")) < 0; }));
  s->openRowMenu(supTimelineRowOf(s, QStringLiteral("pay:p15")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supPayDeleteRow"));
  ASSERT_TRUE(shop.answer(false));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = 'p15' AND deleted_at IS NULL"), 1);
  s->openRowMenu(supTimelineRowOf(s, QStringLiteral("pay:p15")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supPayDeleteRow"));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_payments WHERE id = 'p15' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(shop.snack(), QStringLiteral("Payment moved to Trash"));
}

// An edited correction that cannot be stored keeps the sheet with the typed figure and
// says so; the next "Save" writes it.
TEST(SupplierDetailTest, AFailedCorrectionEditKeepsTheSheet) {
  SupplierShop shop;
  seedPage(shop);
  SupplierDetailScreen* s = pageOf(shop);
  ASSERT_TRUE(s);
  const qint64 target = shop.count("SELECT target_paisa FROM supplier_corrections WHERE id = 'c13'");
  shop.run("CREATE TRIGGER refuse_fix BEFORE UPDATE ON supplier_corrections BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  s->tapRow(supTimelineRowOf(s, QStringLiteral("fix:c13")));
  shop.settle();
  chooseRow(shop, QStringLiteral("supFixEditRow"));
  QPointer<CorrectBalanceSheet> sheet;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) sheet = c;
    return sheet != nullptr;
  }));
  sheet->amountField()->setText(QStringLiteral("900"));
  sheet->save();
  shop.settle();
  ASSERT_TRUE(sheet && sheet->isVisible());
  EXPECT_EQ(sheet->amountField()->text(), QStringLiteral("900"));
  EXPECT_EQ(shop.snack(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(shop.count("SELECT target_paisa FROM supplier_corrections WHERE id = 'c13'"), target);
  shop.run("DROP TRIGGER refuse_fix");
  sheet->save();
  ASSERT_TRUE(test::waitFor([&] { return !sheet || !sheet->isVisible(); }));
  ASSERT_TRUE(test::waitFor([&] { return shop.snack() == QStringLiteral("Balance corrected"); }));
  EXPECT_NE(shop.count("SELECT target_paisa FROM supplier_corrections WHERE id = 'c13'"), target);
}

TEST(SupplierDetailTest, NoAccessAndATrashedSupplier) {
  {
    SupplierShop shop(QSet<QString>{QStringLiteral("view_products")});
    seedPage(shop);
    auto* s = qobject_cast<SupplierDetailScreen*>(shop.open(QStringLiteral("/supplier/s1")));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supMessage"))->text(), QStringLiteral("You don't have access to this"));
  }
  SupplierShop shop;
  seedPage(shop);
  auto* s = qobject_cast<SupplierDetailScreen*>(shop.open(QStringLiteral("/supplier/s1")));
  shop.run("UPDATE parties SET deleted_at = 5 WHERE id = 's1'");
  shop.db->announce({QStringLiteral("parties")});
  ASSERT_TRUE(test::waitFor([&] { return s->findChild<QLabel*>(QStringLiteral("supMessage"))->text() == u"No results"; }));
}

TEST(SupplierDetailTest, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    seedPage(shop);
    SupplierDetailScreen* s = pageOf(shop);
    ASSERT_TRUE(s);
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_detail_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
