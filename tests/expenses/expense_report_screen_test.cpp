// The expense report screen: its start on the current month, the donut's slices (six
// and "Other", old categories, spread colours) and where they lead, the comparison
// with the period before, the month bars switching the month, "Who paid" only with
// two payers, and rights; then how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/repos/expense_category_repo.h"
#include "core/util/clock.h"
#include "features/common/home/home_charts.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_report_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Checks the slice and month functions on made-up groups first, with rcat() building categories
// whose name is the id in capitals, then runs the real ExpenseReportScreen over the fixture's
// database. Expenses are saved through the repository, and the screen picks them up in background
// runs. A test therefore opens the screen, waits until settled() holds and the expected figure has
// arrived, and reads the figures after that. Reading earlier could find no totals or those of the
// previous filter.
db::ExpenseCategory rcat(const QString& id, std::optional<QString> color = std::nullopt) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt,
                             std::nullopt, id.toUpper(), std::nullopt, std::move(color), false, false, 0);
}

TEST(ExpenseReportRules, SlicesAndWhereTheyLead) {
  const Strings& s = stringsFor(AppLanguage::en);
  const QColor muted(Qt::gray);
  QHash<QString, db::ExpenseCategory> cats;
  for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h"}) cats.insert(id, rcat(id, "0EA5E9"));
  // Eight groups: six slices and "Other" for the last two; the empty key is an old category.
  const QHash<QString, qint64> groups{{"a", 900}, {"b", 800}, {"c", 700}, {"", 600}, {"d", 500},
                                      {"e", 400}, {"f", 300}, {"g", 200}};
  // By amount the order is a, b, c, the empty key, d, e, then f and g. The last two fold into
  // "Other" with 300 + 200 = 500. Category h has no spending and gets no slice.
  const auto slices = expenseReportSlices(s, groups, cats, muted);
  ASSERT_EQ(slices.size(), 7);
  EXPECT_EQ(slices[0].label, "A");
  EXPECT_EQ(slices[3].label, "Old categories");
  EXPECT_FALSE(slices[3].key);
  EXPECT_EQ(slices[6].label, "Other");
  EXPECT_EQ(slices[6].paisa, 500);
  // Every category had the same colour: each later one took the next free palette colour.
  EXPECT_EQ(slices[0].color, expCatPalette()[0]);
  EXPECT_EQ(slices[1].color, expCatPalette()[1]);
  EXPECT_EQ(slices[2].color, expCatPalette()[2]);
  EXPECT_EQ(expenseReportSliceLocation(slices[0], groups), "/expenses?cat=a");
  // A slice of old categories has no key to filter by, so it leads nowhere; "Other" leads to the
  // two categories folded into it.
  EXPECT_EQ(expenseReportSliceLocation(slices[3], groups), "");
  EXPECT_EQ(expenseReportSliceLocation(slices[6], groups), "/expenses?cat=f&cat=g");

  // Any day of the month gives the whole month, here 1 to 31 March.
  const ExpenseFilter march = expenseReportStartFilter(QDate(2026, 3, 17));
  EXPECT_EQ(march.from->date(), QDate(2026, 3, 1));
  EXPECT_EQ(march.to->date(), QDate(2026, 3, 31));
  EXPECT_EQ(march.periodKey, "month");
  ExpenseFilter withCat = march;
  withCat.categoryIds = {"a"};
  // Moving to another month replaces the dates, with February 2026 ending on the 28th, and keeps
  // the chosen categories.
  const ExpenseFilter feb = expenseReportMonthFilter(withCat, QDate(2026, 2, 1));
  EXPECT_EQ(feb.from->date(), QDate(2026, 2, 1));
  EXPECT_EQ(feb.to->date(), QDate(2026, 2, 28));
  EXPECT_EQ(feb.categoryIds, QStringList{"a"});
}

class ExpenseReportTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    // Each account gets 100,000,000, far above what a test spends: Looks, the largest, adds
    // 903,000 over both.
    bank("wa", "Alfalah", 100'000'000);
    bank("wb", "Meezan", 100'000'000);
  }
  // The id is worked out from the business and the key, so a test can name a seeded category
  // without looking it up.
  QString cat(const char* key) { return expCatIdFor("biz", key); }
  // The single wallet leg carries the full amount, so the legs add up to the expense. A failed
  // ASSERT leaves just this helper; the test is marked failed but goes on.
  void add(const QString& category, qint64 paisa, const QDate& day, const QString& wallet = "wa") {
    ASSERT_TRUE(container->read(expenseRepoProvider)
                    .add("u1", paisa, "biz", category, QDateTime(day, QTime(12, 0)), std::nullopt,
                         QList<WalletLeg>{{wallet, paisa}}, std::nullopt, std::nullopt, std::nullopt));
  }
  // The first render may come before the background figures, so callers still wait with settled()
  // before they read totals.
  std::unique_ptr<ExpenseReportScreen> open() {
    auto s = std::make_unique<ExpenseReportScreen>(*container);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // Events are handled and the screen rendered before the check, so each poll moves the work
  // forward. The totals test also guards callers, whose conditions go on to dereference totals()
  // after &&.
  static bool settled(ExpenseReportScreen* s) {
    QApplication::processEvents();
    s->renderNow();
    return BackgroundWatchBase::runsPending() == 0 && s->totals().has_value();
  }
};

TEST_F(ExpenseReportTest, MonthCompareTrendAndMonthTap) {
  const QDate today = QDate::currentDate();
  // Expenses are dated on the first of the month, so they fall in the current month, and not in
  // the future, on whatever day the test runs.
  const QDate thisMonth(today.year(), today.month(), 1);
  const QDate lastMonth = thisMonth.addMonths(-1);
  add(cat("rent"), 11200, thisMonth);
  add(cat("tea"), 5000, lastMonth, "wb");
  add(cat("rent"), 5000, lastMonth);
  auto r = open();
  // The comparison is waited for by itself, as settled() looks at the totals and not at it.
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && !r->compareText().isEmpty(); }));
  EXPECT_EQ(r->filter().periodKey, "month");
  EXPECT_EQ(r->filter().from->date(), thisMonth);
  EXPECT_EQ(r->totals()->paidPaisa, 11200);
  // 11200 against 5000 + 5000 last month is 1200 more, or 12%.
  EXPECT_EQ(r->compareText(), "12% \u00B7 vs the last period");
  ASSERT_EQ(r->trend().size(), 6);
  EXPECT_EQ(r->trend().last().paisa, 11200);
  EXPECT_EQ(r->trend()[4].paisa, 10000);
  EXPECT_TRUE(r->sectionTitles().contains("By category"));
  EXPECT_TRUE(r->sectionTitles().contains("Last 6 months"));
  EXPECT_TRUE(r->sectionTitles().contains("By account"));
  EXPECT_FALSE(r->sectionTitles().contains("Who paid"));  // one payer

  // The bar of last month switches the whole report to it; there is no earlier spending.
  r->tapMonth(lastMonth);
  // The old totals can still be there just after the tap, so the wait names the new figure, 10000.
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && r->totals()->paidPaisa == 10000; }));
  EXPECT_EQ(r->filter().from->date(), lastMonth);
  EXPECT_EQ(r->slices().size(), 2);
  EXPECT_EQ(r->compareText(), "");

  // Without dates there is nothing to compare with.
  r->setFilter(ExpenseFilter{});
  // With no dates all three expenses count: 11200 + 5000 + 5000 = 21200.
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && r->totals()->paidPaisa == 21200; }));
  EXPECT_EQ(r->compareText(), "");
}

// New figures move the six months' bars the report shows rather than drawing new ones.
TEST_F(ExpenseReportTest, NewFiguresMoveTheSameMonthBars) {
  // The clock is set before the screen opens, so that May 2026 is its current month and the last
  // of its bars.
  ScopedVirtualTime time(QDateTime(QDate(2026, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
  add(cat("rent"), 11200, QDate(2026, 5, 3));
  auto r = open();
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && r->trend().size() == 6 && r->trend().last().paisa == 11200; }));
  // A QPointer turns null when its object is destroyed, which lets the check further down tell a
  // kept widget from a replaced one.
  QPointer<MonthBars> bars = r->findChild<MonthBars*>(QStringLiteral("expenseReportTrend"));
  ASSERT_TRUE(bars);
  add(cat("tea"), 5000, QDate(2026, 5, 4));
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && r->trend().last().paisa == 16200; }));
  settle();
  // A widget given to deleteLater() can outlive ordinary event handling. Delivering the pending
  // deletes here makes a replaced chart really go before the pointer is tested.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(bars);
  EXPECT_EQ(r->findChild<MonthBars*>(QStringLiteral("expenseReportTrend")), bars.data());
  EXPECT_EQ(bars->bars().last().paisa, 16200);
  EXPECT_TRUE(bars->isVisible());
}

TEST_F(ExpenseReportTest, RightsLockThePage) {
  // These two rights are not enough: the page stays locked until view_expense_total_card is added
  // below, and then opens on the same screen object without being reopened.
  asStaff({{"view_expenses", "true"}, {"expense_reports", "true"}});
  auto r = open();
  EXPECT_EQ(r->message()->text(), "You don't have access to this");
  EXPECT_FALSE(r->filterButton()->isVisibleTo(r.get()));
  auto* lock = r->findChild<QLabel*>("expenseReportMessageLock");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isVisibleTo(r.get()));
  asStaff({{"view_expenses", "true"}, {"expense_reports", "true"}, {"view_expense_total_card", "true"}});
  r->renderNow();
  EXPECT_FALSE(r->message()->isVisibleTo(r.get()));
  EXPECT_FALSE(lock->isVisibleTo(r.get()));
}

TEST_F(ExpenseReportTest, Looks) {
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  int i = 0;
  for (const char* key : {"rent", "salary", "tea", "transport", "utilities", "marketing", "medical", "labour"}) {
    // Amounts fall by 9000 from 100000 to 37000, so the slices have a clear order, and eight
    // categories are enough to produce "Other". The accounts alternate so both have spending.
    add(cat(key), 100000 - 9000 * i, first, i % 2 ? "wa" : "wb");
    ++i;
  }
  for (int m = 1; m <= 5; ++m) add(cat("rent"), 50000 + m * 7000, first.addMonths(-m));
  auto r = open();
  ASSERT_TRUE(test::waitFor([&] { return settled(r.get()) && r->trend().size() == 6; }));
  eachLook([&](QString suffix, QSize size) {
    // The wide look is drawn at 1280 by 800 instead of 1100, and the file suffix is changed to
    // match the new size.
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    r->resize(size.width() == 1100 ? QSize(1280, 800) : size);
    settle();
    r->scheduleRender();
    r->renderNow();
    settle();
    // Widgets replaced by the render are removed now, so they can't appear in the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GT(QFileInfo(test::savePng(r.get(), "expense_report" + suffix)).size(), 0);
    // The lower sections: the six months, the accounts.
    QScrollBar* bar = r->findChild<QScrollArea*>()->verticalScrollBar();
    // The maximum is read after the layout has settled, since it depends on the content's height
    // at this size. The bar goes back to 0 afterwards so the next look starts at the top.
    bar->setValue(bar->maximum());
    settle();
    EXPECT_GT(QFileInfo(test::savePng(r.get(), "expense_report_lower" + suffix)).size(), 0);
    bar->setValue(0);
  });
}

}  // namespace
}  // namespace qirvane
