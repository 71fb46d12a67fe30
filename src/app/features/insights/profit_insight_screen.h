#pragma once
// "/insights/profit": the net profit of a chosen period (this month when it opens):
// the gross profit of the period's sales corrected by the parts the owner counts,
// against the period before, part by part with each part's share and a way to the
// list behind it, the last seven days and six months as bars that also pick the
// period, and the notes on sales left out.
#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

#include "core/insights/insight_math.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"
#include "features/insights/insight_page.h"
#include "features/common/home/insight_widgets.h"

class QToolButton;

namespace qirvane {

class InsightCard;
class InsightDonut;
class InsightHeroCard;
class InsightNote;
class MonthBars;
class ProviderContainer;
class StaggerIn;
class Strings;

// One row of the breakdown.
struct ProfitPart {
  QString key;  // "gross" or a part key
  QString label;
  QString icon;
  QColor color;
  qint64 amount = 0;
  bool adds = true;
  QString sub;
  QString route;  // empty: the row leads nowhere
};
// The rows: gross first, then the enabled parts in their fixed order.
QList<ProfitPart> profitParts(const Strings& s, const QSet<QString>& enabled, const ProfitFigures& f, const InsightRange& range,
                              const QString& businessId, const QString& currency,
                              const std::optional<QList<db::ExpenseCategory>>& categories, qint64 expenseDue = 0,
                              qint64 salaryDue = 0);
// "5 Mar", or "1 Mar – 15 Mar".
QString insightRangeWord(const InsightRange& r);

class ProfitInsightScreen : public Screen {
  Q_OBJECT
 public:
  ProfitInsightScreen(ProviderContainer& container, QWidget* parent = nullptr);

  struct State {
    bool owner = false;
    QString period = QStringLiteral("month");
    std::optional<QDate> customFrom, customTo;
    QString currency = QStringLiteral("PKR");
    QSet<QString> enabled;
    ProfitFigures now, prev;
    qint64 expenseDue = 0, salaryDue = 0;  // the unpaid share of the two expense parts
    std::optional<QList<db::ExpenseCategory>> categories;
    std::optional<ProfitCountingFrom> countingFrom;
    QList<ProfitDayRow> week7, six;
  };
  const State& state() const { return state_; }
  InsightRange range() const;
  InsightRange prevRange() const;
  // The shown net profit: the headline, else the gross, else 0.
  qint64 shownProfit() const;
  std::optional<InsightComparison> comparison() const;
  const QList<ProfitPart>& parts() const { return parts_; }
  InsightHeroCard* hero() const { return hero_; }
  InsightCard* breakdown() const { return breakdown_; }
  InsightNote* uncostedNote() const { return uncosted_; }
  InsightNote* countingNote() const { return counting_; }
  QToolButton* filterButton() const { return filterButton_; }
  // Where the day and month cards start in the entrance.
  qreal dayBarsStart() const;
  qreal monthBarsStart() const;
  QLabel* message() const { return page_.message; }
  void tapDay(const QDate& day);
  void tapMonth(const QDate& month);
  void pickDates(const std::optional<QDate>& from, const std::optional<QDate>& to);
  void openPart(const QString& route);

 protected:
  void render() override;

 private:
  void follow();
  void renderBreakdown(const Strings& s);
  QPointer<ProviderContainer> container_;
  InsightPage page_;
  State state_;
  QList<ProfitPart> parts_;
  QPointer<QObject> watchContext_;
  QString followedKey_;
  QToolButton* explainButton_;
  QToolButton* filterButton_;
  QToolButton* customizeButton_;
  InsightHeroCard* hero_;
  InsightCard* breakdown_;
  InsightDonut* donut_;
  QWidget* rows_;
  InsightCard* days_;
  InsightCard* months_;
  QPointer<MonthBars> dayBars_, monthBars_;
  InsightNote* uncosted_;
  InsightNote* counting_;
  StaggerIn* enter_;
};

void registerProfitInsightScreen(ProviderContainer& container);

}  // namespace qirvane
