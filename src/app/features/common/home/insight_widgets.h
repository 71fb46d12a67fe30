#pragma once
// The controls the insight screens share: the gradient headline card, the row that
// leads to one insight, the counting amount, the small trend line and the ring chart,
// and the entry animation that brings a screen's blocks in one after another. All are
// painted; every animation stops when the platform asks for reduced motion.
#include <algorithm>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/common/home/insight_shadow.h"

class QPainter;
class QVariantAnimation;

namespace qirvane {

// True when the platform (or the user's setting) asks for less motion: the controls
// then show their end state at once.
bool insightReducedMotion();
void setInsightReducedMotion(std::optional<bool> forced);

// `text` broken at words into at most `max` lines of `width`, the last one cut with an
// ellipsis when the rest does not fit (the cards' titles, the learn card's hook).
QStringList wrapTextIntoLines(const QString& text, const QFont& font, qreal width, int max);

// ---- the trend line ----
// The smoothed line through the values over `area` (3 from the top and bottom);
// empty with fewer than 2 values or with every value 0.
struct SparkGeometry {
  QList<QPointF> points;
  bool drawable() const { return points.size() >= 2; }
};
SparkGeometry sparkGeometry(const QList<qint64>& values, const QRectF& area);
// The line, its gradient fill down to the bottom of `area`, revealed from the left up
// to the fraction `reveal`.
void paintSparkline(QPainter& p, const QList<qint64>& values, const QRectF& area, const QColor& color, qreal stroke = 2,
                    qreal reveal = 1);
bool sparkDrawable(const QList<qint64>& values);

class InsightSparkline : public QWidget {
  Q_OBJECT
 public:
  explicit InsightSparkline(QWidget* parent = nullptr);
  void setValues(QList<qint64> values, const QColor& color);
  // Rounds the bottom corners off, for a line that runs along a rounded card's bottom edge.
  void setBottomCorners(qreal radius);
  const QList<qint64>& values() const { return values_; }
  qreal reveal() const { return reveal_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;

 private:
  QList<qint64> values_;
  QColor color_;
  qreal reveal_ = 0;
  qreal corners_ = 0;
  bool started_ = false;
  QVariantAnimation* anim_;
};

// ---- the counting amount ----
class AnimatedAmount : public QWidget {
  Q_OBJECT
 public:
  AnimatedAmount(qint64 amount, int pixelSize, const QColor& color, QWidget* parent = nullptr);
  void setAmount(qint64 amount);
  void setCurrency(const QString& currency);
  void setColor(const QColor& color);
  void setLetterSpacing(qreal spacing);
  qint64 amount() const { return target_; }
  qint64 shown() const { return shown_; }
  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void runTo(qint64 target);
  qint64 target_ = 0;
  qint64 shown_ = 0;
  int pixelSize_;
  qreal spacing_ = 0;
  QColor color_;
  QString currency_ = QStringLiteral("PKR");
  QVariantAnimation* anim_;
};

// ---- the headline card ----
struct InsightComparison {
  QString caption;
  std::optional<int> percent;
  friend bool operator==(const InsightComparison&, const InsightComparison&) = default;
};

class InsightHeroCard : public QWidget {
  Q_OBJECT
 public:
  explicit InsightHeroCard(QWidget* parent = nullptr);
  ~InsightHeroCard() override;
  void setTitle(const QString& title);
  void setLabel(const QString& label);
  void setCurrency(const QString& currency);
  // A different amount replays the sheen; the same one does not.
  void setAmount(qint64 amount);
  void setComparison(std::optional<InsightComparison> comparison);
  // The link line under the amount (a text and a forward arrow); empty hides it.
  void setExtra(const QString& text, bool spacer = false);
  // A widget of the caller's under the amount and the link line, `height` high.
  void setExtraWidget(QWidget* widget, int height);
  // An empty list gives no trend (18 at the bottom); a trend that draws nothing (one
  // value, or only zeros) still keeps its gap of 12 above it.
  void setSparkline(QList<qint64> values, const QColor& color);
  bool lossStyle() const { return amount_ < 0; }
  qint64 amount() const { return amount_; }
  int sheenRuns() const { return sheenRuns_; }
  const std::optional<InsightComparison>& comparison() const { return comparison_; }
  QString title() const { return title_; }
  QString label() const { return label_; }
  AnimatedAmount* amountView() const { return amountView_; }
  InsightSparkline* sparkline() const { return spark_; }
  QSize sizeHint() const override;
  int heightForWidth(int w) const override;
  bool hasHeightForWidth() const override { return true; }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void relayout();
  void startSheen();
  int contentHeight() const;
  // The title's lines at the card's width (one or two) and the room its second one takes.
  QStringList titleLines() const;
  int titleExtra() const;
  QString title_, label_, extra_;
  bool extraSpacer_ = false;
  QPointer<QWidget> extraWidget_;
  qint64 amount_ = 0;
  bool amountSet_ = false;
  std::optional<InsightComparison> comparison_;
  AnimatedAmount* amountView_;
  InsightSparkline* spark_;
  bool sparkGiven_ = false;
  QVariantAnimation* sheen_;
  qreal sheenT_ = 1;
  int sheenRuns_ = 0;
  bool shown_ = false;
};

// ---- the row that leads to an insight ----
class InsightRowCard : public QWidget {
  Q_OBJECT
 public:
  InsightRowCard(const QString& icon, bool live, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setBadge(const QString& badge);
  // None leaves the amount out.
  void setAmount(std::optional<qint64> amount, const QColor& color, const QString& currency);
  bool live() const { return live_; }
  AnimatedAmount* amountView() const { return amount_; }
  QString title() const { return title_; }
  QString badge() const { return badge_; }
  qreal pressScale() const { return scale_; }
  QSize sizeHint() const override { return QSize(320, 78); }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void setPressed(bool pressed);
  QString icon_, title_, subtitle_, badge_;
  bool live_;
  AnimatedAmount* amount_;
  QVariantAnimation* press_;
  qreal scale_ = 1;
};

// ---- the ring chart ----
struct InsightSlice {
  QColor color;
  QString label;
  qint64 paisa = 0;
};
// The sweep of each slice in degrees (clockwise from the top), zero slices dropped,
// shares by absolute value; empty when nothing is left.
QList<std::pair<QColor, qreal>> donutSweeps(const QList<InsightSlice>& slices);

class InsightDonut : public QWidget {
  Q_OBJECT
 public:
  explicit InsightDonut(QWidget* parent = nullptr);
  void setSlices(const QList<InsightSlice>& slices, const QString& centre, const QString& sub);
  QString centreText() const { return centre_; }
  // The shares on screen: a blend from the last ones to the new while they change.
  QList<std::pair<QColor, qreal>> shownSweeps() const;
  QSize sizeHint() const override { return QSize(196, 196); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QList<std::pair<QColor, qreal>> from_, to_;
  qreal blend_ = 1;
  qreal enter_ = 0;
  bool started_ = false;
  QString centre_, sub_;
  QVariantAnimation* enterAnim_;
  QVariantAnimation* blendAnim_;
};

// ---- the entry animation ----
// One controller per screen; each block takes a slice of it (its start to start + 0.45,
// starts held under 0.8) and fades in while rising 16 pixels into place.
class StaggerIn : public QObject {
  Q_OBJECT
 public:
  StaggerIn(int durationMs, QObject* parent);
  // Wraps `block` (which keeps its place in the caller's layout) in the slice from `start`.
  void add(QWidget* block, qreal start);
  // Moves the slice of a block already added (its place in the order depends on what
  // shows above it).
  void setStart(QWidget* block, qreal start);
  qreal startOf(QWidget* block) const;
  void start();
  bool finished() const;
  // The progress of a block's slice (0..1) at the controller's value t.
  static qreal sliceProgress(qreal t, qreal start);
  // How far a block still stands below its place at slice progress k.
  static constexpr qreal kRise = InsightCardEffect::kMaxRise;
  static qreal riseAt(qreal k) { return (1 - std::clamp<qreal>(k, 0, 1)) * kRise; }

 private:
  void apply(qreal t);
  QVariantAnimation* anim_;
  QList<std::pair<QPointer<QWidget>, qreal>> blocks_;
  bool started_ = false;
};

}  // namespace qirvane
