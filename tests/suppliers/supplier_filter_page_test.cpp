// The suppliers list's filter page: every change reported at once, the amount bounds,
// the clear button and the footer count, the bonus summary, and its pictures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/common/kit/filter_kit.h"
#include "features/suppliers/supplier_filter_page.h"
#include "features/suppliers/suppliers_screen.h"
#include "features/common/money/wallet_cards.h"
#include "suppliers/supplier_shop.h"

namespace qirvane {
namespace {

using test::SupplierShop;

// Drives the supplier filter body the way a user does, by clicking chips and typing amounts, and
// checks the filter its callback hands back. A small fixture owns the body and keeps the last
// reported filter, so a test acts and then reads the result. Other tests check the bonus summary
// text, follow a filter from the list screen to its button's count, and save pictures by theme,
// width and language. Theme and current language live outside the fixture, so the picture test
// sets both back.
struct FilterPage {
  explicit FilterPage(SupplierFilter start = {}) {
    // The callback writes into this object through its captured pointer, so a page is used in
    // place and must outlive the body.
    body = new SupplierFilterBody(QStringLiteral("PKR"), start, [this](const SupplierFilter& f) {
      reported = f;
      ++reports;
    });
    body->resize(460, 900);
    // A child widget counts as visible only once its window is shown, and tap() skips chips that
    // are not visible.
    body->show();
  }
  ~FilterPage() { delete body; }
  void tap(const QString& key) {
    // A change rebuilds the page: the old tiles go at the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Chips are looked up afresh on each tap, because a pointer kept from an earlier tap may
    // belong to a tile that a rebuild has replaced.
    for (FilterChip* c : body->findChildren<FilterChip*>())
      if (c->objectName() == key && c->isVisible()) {
        QTest::mouseClick(c, Qt::LeftButton);
        QCoreApplication::processEvents();
        // The click may have replaced the chips in this list, so the loop must not go on to the
        // next one.
        return;
      }
    ADD_FAILURE() << "no chip " << key.toStdString();
  }
  void type(QLineEdit* e, const QString& text) {
    e->clear();
    // Keys arrive one at a time, so "500" passes through 5 and 50; tests read only the last
    // reported filter.
    QTest::keyClicks(e, text);
  }
  SupplierFilterBody* body;
  SupplierFilter reported;
  int reports = 0;
};

TEST(SupplierFilterPage, EveryChangeIsReportedAtOnce) {
  SupplierShop shop;
  FilterPage page;
  // With nothing chosen the button may be absent or just hidden. The null check comes first so
  // that both pass.
  EXPECT_FALSE(page.body->shell()->resetButton() && page.body->shell()->resetButton()->isVisible());
  page.tap(QStringLiteral("supBalance_advance"));
  EXPECT_EQ(page.reported.balance, QStringLiteral("advance"));
  page.tap(QStringLiteral("supBalance_advance"));  // the chosen chip again: any balance
  EXPECT_FALSE(page.reported.balance);
  page.tap(QStringLiteral("supHideZero"));
  page.tap(QStringLiteral("supSort_name"));
  EXPECT_TRUE(page.reported.hideZero);
  EXPECT_EQ(page.reported.sort, QStringLiteral("name"));
  // The balance was chosen and dropped again, so the two are the hidden zeros and the sort.
  EXPECT_EQ(page.body->shell()->countText(), QStringLiteral("2 filters"));
  ASSERT_TRUE(page.body->shell()->resetButton());
  EXPECT_TRUE(page.body->shell()->resetButton()->isVisible());

  // 500 typed as "From" and 200 as "To": the bounds swap, the fields keep what was typed.
  page.type(page.body->minField(), QStringLiteral("500"));
  page.type(page.body->maxField(), QStringLiteral("200"));
  // Amounts are typed in rupees and reported in paisa: 200 x 100 = 20000 becomes the lower bound.
  EXPECT_EQ(page.reported.minPaisa, 20000);
  EXPECT_EQ(page.reported.maxPaisa, 50000);
  EXPECT_EQ(page.body->minField()->text(), QStringLiteral("500"));
  // The currency stays before the typed figure; the hint names the bound.
  auto* prefix = page.body->minField()->findChild<QLabel*>(QStringLiteral("fieldPrefix"));
  ASSERT_TRUE(prefix);
  EXPECT_TRUE(prefix->text().startsWith(u"Rs"));
  EXPECT_GE(page.body->minField()->textMargins().left(), prefix->sizeHint().width());
  EXPECT_EQ(page.body->minField()->placeholderText(), QStringLiteral("From"));
  // A bound that reads as 0 is none.
  page.type(page.body->maxField(), QStringLiteral("."));
  // With no second bound there is nothing to swap with, so the 500 is the lower bound again.
  EXPECT_EQ(page.reported.minPaisa, 50000);
  EXPECT_FALSE(page.reported.maxPaisa);

  page.body->shell()->resetButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(page.reported, SupplierFilter{});
  // The field keeps text of its own, as the swap above showed, so an empty filter alone would not
  // prove that it was cleared.
  EXPECT_TRUE(page.body->minField()->text().isEmpty());
}

TEST(SupplierFilterPage, BonusSummaries) {
  SupplierShop shop;
  const Strings& s = *shop.container->read(stringsProvider);
  SupplierFilter f;
  EXPECT_EQ(supplierBonusSummary(s, f), QString());
  f.bonusChoice = QStringLiteral("month");
  EXPECT_EQ(supplierBonusSummary(s, f), QStringLiteral("This month"));
  f.bonusChoice = QStringLiteral("custom");
  // The same day at both ends is still written as a range.
  f.bonusFrom = f.bonusTo = QDateTime(QDate(2024, 3, 19), QTime(0, 0));
  EXPECT_EQ(supplierBonusSummary(s, f), QStringLiteral("19 Mar \u2192 19 Mar"));
}

TEST(SupplierFilterPage, TheListOpensItAndFollowsIt) {
  SupplierShop shop;
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"));
  auto* screen = qobject_cast<SuppliersScreen*>(shop.open(QStringLiteral("/suppliers")));
  ASSERT_TRUE(screen);
  auto* button = screen->findChild<WalletFilterButton*>(QStringLiteral("supFilterButton"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->count(), 0);
  SupplierFilter f;
  f.hideZero = true;
  screen->setFilter(f);
  shop.settle();
  EXPECT_EQ(button->count(), 1);
}

TEST(SupplierFilterPage, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      for (const int width : {460, 390}) {
        SupplierShop shop;
        shop.language.notifier().setValue(lang);
        setCurrentLanguage(&shop.language.notifier());
        SupplierFilter start;
        start.balance = QStringLiteral("has_balance");
        start.minPaisa = 50000;
        start.sort = QStringLiteral("recent");
        FilterPage page(start);
        page.body->resize(width, 900);
        QCoreApplication::processEvents();
        EXPECT_FALSE(test::savePng(page.body, QStringLiteral("supplier_filter_%1_%2_%3").arg(width).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang)))
                         .isEmpty());
        // The language notifier belongs to this round's shop, which ends with the block, so the
        // global pointer is dropped while the shop is still alive.
        setCurrentLanguage(nullptr);
      }
    }
  }
  // The theme controller is shared by the whole process; without this, later tests would run in
  // the dark theme.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
