// The day a stock-in bill and a written-off loss are booked on: the shop's day by the
// program's clock (late at night in the shop's zone is already the next day), never the
// computer's own date.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "core/db/queries/phase5_queries.h"
#include "core/util/async.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/common/money/wallet_controls.h"
#include "features/stock/stock_out_sheet.h"
#include "stock_screens/stock_in_write.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// 01:30 on 6 March 2024 in the shop's zone (Karachi), still 5 March in UTC.
const QDateTime kLateNight(QDate(2024, 3, 5), QTime(20, 30), QTimeZone::utc());

db::Product rice(StockShop& shop) { return *Phase5Queries(*shop.db).getProduct(QStringLiteral("p1")); }

// The local day of a date column of the one row of a table.
QString localDay(StockShop& shop, const char* column, const char* table) {
  const QString sql = QStringLiteral("SELECT date(%1, 'unixepoch', 'localtime') FROM %2").arg(QLatin1String(column), QLatin1String(table));
  return query::scalar<QString>(shop.db->connection(), sql);
}

TEST(StockDays, ABoughtStockInIsBilledOnTheShopsDay) {
  StockShop shop;
  shop.clock.setNow(kLateNight.toMSecsSinceEpoch());
  shop.db->setCursor("wallets", kLateNight);
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
           "'Mill', 0, 0)");
  const StockInWrite w = test::paidStockIn(shop, "p1", 2, 5000, std::pair{QStringLiteral("s1"), QStringLiteral("Mill")});
  ASSERT_EQ(persistStockIn(*shop.container, w), StockInOutcome::saved);
  EXPECT_EQ(localDay(shop, "purchase_date", "supplier_purchases"), QStringLiteral("2024-03-06")) << "the bill";
  EXPECT_EQ(localDay(shop, "payment_date", "supplier_payments"), QStringLiteral("2024-03-06")) << "its payment";
}

TEST(StockDays, AWrittenOffLossIsAnExpenseOfTheShopsDay) {
  StockShop shop;
  shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 4000);
  shop.clock.setNow(kLateNight.toMSecsSinceEpoch());
  spawn([](QPointer<QWidget> at, ProviderContainer* c, db::Product p) -> QCoro::Task<> {
    co_await showProductStockOut(at, *c, p);
  }(shop.base, shop.container.get(), rice(shop)), shop.base);
  shop.settle();
  StockOutSheet* sheet = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* s = qobject_cast<StockOutSheet*>(w); s && s->isVisible()) sheet = s;
  ASSERT_TRUE(sheet);
  sheet->door(QStringLiteral("soutBroken"))->click();
  shop.settle();
  sheet->looseField()->setText(QStringLiteral("2"));
  QPointer<QWidget> open(sheet);
  sheet->saveButton()->click();
  EXPECT_TRUE(test::waitFor([&] { return !open || !open->isVisible(); }, 60000));
  shop.settle();
  EXPECT_EQ(localDay(shop, "expense_date", "expenses"), QStringLiteral("2024-03-06"));
}

}  // namespace
}  // namespace qirvane
