#pragma once
// "/insights/worth": what the business is worth at the end of today or of any past
// day: the total, its parts with their shares, the investors' capital beside it, how
// the worth moved over 7 days to a year, and notes where the figures may mislead.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/insights/insight_math.h"
#include "core/nav/screen.h"
#include "features/insights/insight_page.h"
#include "features/common/home/insight_providers.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/money/worth_parts.h"

class QPushButton;
class QVariantAnimation;
class QToolButton;

namespace qirvane {

class Strings;


// The growth line: straight segments through the points, a grid every third of the
// padded span, labels on the left and under it; a tap hands back a point's day.
class WorthChart : public QWidget {
  Q_OBJECT
 public:
  explicit WorthChart(QWidget* parent = nullptr);
  void setSeries(QList<WorthPoint> points, bool monthly, const QString& currency);
  // The padded span in paisa: (lo - pad, hi + pad).
  static std::pair<qint64, qint64> paddedSpan(const QList<WorthPoint>& points);
  QString dayLabel(int index) const;
  QSize sizeHint() const override { return QSize(320, 172); }
  // The points as drawn now: on their way from the last figures to the new ones while
  // the line moves, the series itself otherwise.
  QList<WorthPoint> shownPoints() const;
  bool moving() const { return progress_ < 1.0; }

 signals:
  void tappedDay(const QDate& day);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QRectF plot() const;
  QPointF pointAt(int i) const;
  int hit(const QPointF& pos) const;
  QList<WorthPoint> points_;
  bool monthly_ = false;
  QString currency_;
  int marked_ = -1;
  QList<qint64> from_;
  double progress_ = 1.0;
  QVariantAnimation* move_ = nullptr;
};

// One part of the worth's breakdown: tinted icon tile, the label over its sub-line, the
// amount, the share and, when it leads somewhere, an arrow. The label and the sub-line
// take up to two lines each, shrinking to fit down to 62 % of their size, so the row
// takes the height its texts need in its width.
class WorthPartRow : public QWidget {
  Q_OBJECT
 public:
  WorthPartRow(const WorthPart& part, int share, const QString& currency, QWidget* parent = nullptr);
  std::function<void(const QString&)> onTap;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  // How a text of the row sits in a width: its font size and its number of lines.
  struct Fit {
    qreal size = 0;
    int lines = 0;
  };
  Fit labelFit(int width) const;
  Fit subFit(int width) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  qreal textWidth(int width) const;
  WorthPart part_;
  int share_;
  QString currency_;
};

class WorthInsightScreen : public Screen {
  Q_OBJECT
 public:
  WorthInsightScreen(ProviderContainer& container, QWidget* parent = nullptr);

  struct State {
    bool owner = false;
    std::optional<QDate> chosen;
    QString period = QStringLiteral("30d");
    QString currency = QStringLiteral("PKR");
    std::optional<QSet<QString>> enabled;
    WorthComponents components;
    std::optional<WorthMoney> snapshot;
    std::optional<qint64> capital;
    std::optional<QList<WorthPoint>> series;
    bool agrees = true;
  };
  const State& state() const { return state_; }
  bool isToday() const;
  QDate day() const;
  std::optional<qint64> total() const;
  std::optional<InsightComparison> comparison() const;
  // The growth sentence and its percent text ("" when none); empty sentence with fewer than 2 points.
  std::pair<QString, QString> growthSummary(const Strings& s) const;
  const QList<WorthPart>& parts() const { return parts_; }
  InsightHeroCard* hero() const { return hero_; }
  QWidget* investorBand() const { return investor_; }
  QPushButton* backToToday() const { return back_; }
  QList<InsightNote*> notes() const { return {noRate_, oldDay_, downloading_}; }
  // The growth card's parts: the waiting area while the series loads, the summary band
  // (trend mark, sentence, percent) and the chart.
  QWidget* growthLoading() const { return seriesLoading_; }
  QWidget* growthSummaryBand() const { return summary_; }
  QLabel* growthSentence() const { return sentence_; }
  QLabel* growthPercent() const { return percent_; }
  QLabel* growthTrendMark() const { return trendIcon_; }
  WorthChart* chart() const { return chart_; }
  QLabel* message() const { return page_.message; }
  void chooseDay(const std::optional<QDate>& day);
  void setPeriod(const QString& period);

 protected:
  void render() override;

 private:
  void follow();
  QPointer<ProviderContainer> container_;
  InsightPage page_;
  State state_;
  QList<WorthPart> parts_;
  QPointer<QObject> watchContext_;
  QPointer<QObject> seriesContext_;
  QString followedKey_;
  QString followedSeries_;
  QToolButton* explain_;
  QToolButton* pick_;
  QToolButton* customize_;
  InsightHeroCard* hero_;
  QPushButton* back_;
  InsightCard* breakdown_;
  InsightDonut* donut_;
  QWidget* rows_;
  QWidget* investor_;
  InsightCard* growth_;
  QList<QPushButton*> chips_;
  QWidget* seriesLoading_;
  QWidget* summary_;
  QLabel* trendIcon_;
  QLabel* sentence_;
  QLabel* percent_;
  WorthChart* chart_;
  InsightNote* noRate_;
  InsightNote* oldDay_;
  InsightNote* downloading_;
  StaggerIn* enter_;
};

void registerWorthInsightScreen(ProviderContainer& container);

}  // namespace qirvane
