#pragma once
// "/insights": the owner's door to the insights: the business's worth today and this
// month's profit, each with its trend, and the rows to the expense report, the top
// products and what is still to come. Every figure is live.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "features/insights/insight_page.h"

namespace qirvane {

class InsightHeroCard;
class InsightRowCard;
class ProviderContainer;
class StaggerIn;

class InsightsHubScreen : public Screen {
  Q_OBJECT
 public:
  InsightsHubScreen(ProviderContainer& container, QWidget* parent = nullptr);

  struct State {
    bool owner = false;
    QString currency = QStringLiteral("PKR");
    qint64 worthToday = 0;
    QList<qint64> worthTrend;
    qint64 profit = 0;
    QList<qint64> profitTrend;
    std::optional<qint64> expensesPaid;
    std::optional<qint64> sales;
  };
  const State& state() const { return state_; }
  InsightHeroCard* worthCard() const { return worth_; }
  InsightHeroCard* profitCard() const { return profit_; }
  InsightRowCard* expenseRow() const { return expenses_; }
  InsightRowCard* productsRow() const { return products_; }
  InsightRowCard* soonRow() const { return soon_; }
  QLabel* message() const { return page_.message; }

 protected:
  void render() override;

 private:
  void follow();
  QPointer<ProviderContainer> container_;
  InsightPage page_;
  State state_;
  QPointer<QObject> watchContext_;
  QString followedBusiness_;
  QDate followedToday_;
  bool followedOwner_ = false;
  bool followed_ = false;
  InsightHeroCard* worth_;
  InsightHeroCard* profit_;
  InsightRowCard* expenses_;
  InsightRowCard* products_;
  InsightRowCard* soon_;
  StaggerIn* enter_;
};

void registerInsightsHubScreen(ProviderContainer& container);

}  // namespace qirvane
