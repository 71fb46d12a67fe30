#pragma once
// The highlight cards of the top products screen and its painted pieces: the pill that
// names the measure, the profit leaders card, the podium of the first three, the share
// of sales legend and the ranked list of every product. All are painted; a row or
// column of a free-text sale line does not react to a tap.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/insights/top_products_filter.h"
#include "features/common/home/insight_widgets.h"

class QVariantAnimation;

namespace qirvane {

using TopOpenProduct = std::function<void(const QString& productId)>;

// A small rounded pill holding the measure's name.
class TopMetricPill : public QWidget {
  Q_OBJECT
 public:
  TopMetricPill(QString text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// One animation from 0 to 1 (ease-out-cubic) that starts when first shown; at 1 at
// once when the platform asks for less motion.
class TopGrow : public QObject {
  Q_OBJECT
 public:
  TopGrow(int ms, QWidget* owner);
  qreal value() const { return t_; }
  void startOnce();

 private:
  QVariantAnimation* anim_;
  qreal t_ = 0;
  bool started_ = false;
};

// The products that earn the most profit and the part of all profit each one brings.
class TopEarnerCard : public QWidget {
  Q_OBJECT
 public:
  TopEarnerCard(QWidget* parent = nullptr);
  void set(const QList<TopProduct>& leaders, qint64 totalProfit, const QString& currency);
  const QList<TopProduct>& leaders() const { return leaders_; }
  QList<int> shares() const;
  AnimatedAmount* amountView() const { return amount_; }
  // The tap at a point: the product it opens, none for a free-text row or no row.
  std::optional<QString> productAt(const QPoint& pos) const;
  TopOpenProduct onOpen;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QRectF firstRowRect() const;
  QRectF furtherRowRect(int i) const;
  QList<TopProduct> leaders_;
  qint64 total_ = 0;
  QString currency_;
  AnimatedAmount* amount_;
  TopGrow* ring_;
  TopGrow* rail_;
};

// The first three by the measure: second, first, third, aligned at their bottoms.
class TopPodium : public QWidget {
  Q_OBJECT
 public:
  TopPodium(QWidget* parent = nullptr);
  void set(const QList<TopProduct>& rows, TopRank rank, const QString& currency);
  // The positions of the columns from the left (0 is first place).
  QList<int> columnOrder() const;
  std::optional<QString> productAt(const QPoint& pos) const;
  TopOpenProduct onOpen;
  QSize sizeHint() const override { return {360, 196}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QList<TopProduct> rows_;
  TopRank rank_ = TopRank::money;
  QString currency_;
  TopGrow* grow_;
};

// The chips under the share ring: a dot, the label and the slice's percentage.
class TopShareLegend : public QWidget {
  Q_OBJECT
 public:
  TopShareLegend(QWidget* parent = nullptr);
  void set(const QList<InsightSlice>& slices, qint64 total);
  QStringList chipTexts() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QRectF> place(int width) const;
  QList<InsightSlice> slices_;
  qint64 total_ = 0;
};

// Every product row: position badge, name (and "Manual" for free text), the other two
// measures, a bar to its share of the largest value, and the value.
class TopRankList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 62;
  TopRankList(QWidget* parent = nullptr);
  void set(const QList<TopProduct>& rows, TopRank rank, const QString& currency);
  int count() const { return int(rows_.size()); }
  // The other two measures of a row, joined by " · ".
  QString subLine(int i) const;
  // The bar's fill of a row (0..1).
  qreal fill(int i) const;
  std::optional<QString> productAt(const QPoint& pos) const;
  TopOpenProduct onOpen;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return int(rows_.size()) * kRowHeight; }
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QList<TopProduct> rows_;
  TopRank rank_ = TopRank::money;
  QString currency_;
  qint64 max_ = 0;
  TopGrow* grow_;
};

}  // namespace qirvane
