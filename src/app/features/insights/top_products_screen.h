#pragma once
// "/insights/products": which products sell best in a chosen window: total sales
// against the window before, the profit leaders, the podium of the first three, the
// top five's share of the total, the last seven days and six months as bars that
// also pick the window, and the full ranked list. Only the shop owner sees figures.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/insights/insight_math.h"
#include "core/nav/screen.h"
#include "features/common/home/home_charts.h"  // MonthBars, returned through its QPointer
#include "features/insights/insight_page.h"
#include "features/common/home/insight_widgets.h"

class QLabel;
class QToolButton;

namespace qirvane {

class InsightCard;
class MonthBars;
class ProviderContainer;
class StaggerIn;
class TopEarnerCard;
class TopPodium;
class TopRankList;
class TopShareLegend;

class TopProductsScreen : public Screen {
  Q_OBJECT
 public:
  TopProductsScreen(ProviderContainer& container, std::optional<TopSalesFilter> initial = std::nullopt, QWidget* parent = nullptr);

  struct State {
    bool owner = false;
    QString currency = QStringLiteral("PKR");
    QList<TopProduct> rows;
    std::optional<TopSalesTotals> now, prev;
    QList<TopSalesDayRow> days, week7, six;
    QList<TopProduct> leaders;
  };
  const State& state() const { return state_; }
  const TopSalesFilter& filter() const { return f_; }
  InsightRange range() const;
  InsightRange prevRange() const;
  // The leaders the card shows: the first five rows when ranked by profit, else the
  // profit leaders' own read.
  QList<TopProduct> profitLeaders() const;
  std::optional<InsightComparison> growth() const;
  QStringList funnelParts() const;

  // Replaces the filter (as the filter page's answer does).
  void setFilter(const TopSalesFilter& f);
  void tapDay(const QDate& day);
  void tapMonth(const QDate& month);
  void openProduct(const QString& productId);
  void openFilter();

  InsightHeroCard* hero() const { return hero_; }
  QWidget* funnelBand() const { return funnel_; }
  InsightCard* emptyCard() const { return empty_; }
  TopEarnerCard* earnerCard() const { return earner_; }
  InsightCard* podiumCard() const { return podiumCard_; }
  TopPodium* podium() const { return podium_; }
  InsightCard* shareCard() const { return shareCard_; }
  InsightDonut* donut() const { return donut_; }
  TopShareLegend* legend() const { return legend_; }
  InsightCard* allCard() const { return all_; }
  TopRankList* rankList() const { return list_; }
  InsightNote* uncostedNote() const { return uncosted_; }
  QToolButton* filterButton() const { return filterButton_; }
  bool filterDot() const;
  QLabel* message() const { return page_.message; }
  MonthBars* dayBars() const { return dayBars_; }
  MonthBars* monthBars() const { return monthBars_; }

 protected:
  void render() override;

 private:
  void follow();
  QWidget* heroStats();
  QPointer<ProviderContainer> container_;
  InsightPage page_;
  TopSalesFilter f_;
  State state_;
  QPointer<QObject> watchContext_;
  QString followedKey_;
  QToolButton* explainButton_;
  QToolButton* filterButton_;
  InsightHeroCard* hero_;
  QWidget* stats_;
  QWidget* funnel_;
  InsightCard* empty_;
  QLabel* emptyBody_;
  TopEarnerCard* earner_;
  InsightCard* podiumCard_;
  TopPodium* podium_;
  InsightCard* shareCard_;
  InsightDonut* donut_;
  TopShareLegend* legend_;
  InsightCard* days_;
  InsightCard* months_;
  QPointer<MonthBars> dayBars_, monthBars_;
  InsightCard* all_;
  TopRankList* list_;
  InsightNote* uncosted_;
  StaggerIn* enter_;
};

void registerTopProductsScreen(ProviderContainer& container);

}  // namespace qirvane
