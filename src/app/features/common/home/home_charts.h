#pragma once
// Small chart controls (month bars, daily money lines, a status ring, debt bars), the
// number shorteners they print, and the three live chart cards of the home.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"

class QLabel;
class QVariantAnimation;

namespace qirvane {

class ProviderContainer;

// "999", "1.5K", "1.2M", "-2.5K".
QString compactRupees(qint64 paisa);
// The default label over a month bar: "999", "1.5K", "150K", "1.0M".
QString monthBarCompact(qint64 paisa);

// ---- month bars ----
struct MonthBar {
  QString label;
  QDate month;
  qint64 paisa = 0;
};
// A bar's height: 4 for nothing, else in proportion to the top bar within 4..86.
qreal monthBarHeight(qint64 paisa, qint64 top);

class MonthBars : public QWidget {
  Q_OBJECT
 public:
  explicit MonthBars(QList<MonthBar> bars, QWidget* parent = nullptr);
  // New bars for the same months grow or shrink to their heights over 250 ms; others
  // show at once.
  void setBars(QList<MonthBar> bars);
  const QList<MonthBar>& bars() const { return bars_; }
  // Each bar's height as drawn now (between the old and the new while they move).
  QList<qreal> drawnHeights() const;
  QVariantAnimation* animation() const { return anim_; }
  void setSelected(std::optional<QDate> selected, bool byDay = false);
  void setColor(std::optional<QColor> color) { color_ = color; update(); }
  void setValueLabel(std::function<QString(qint64)> label) { valueLabel_ = std::move(label); update(); }
  QSize sizeHint() const override { return QSize(240, 132); }

 signals:
  void tapped(const QDate& month);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QList<qreal> targetHeights() const;
  QList<MonthBar> bars_;
  QList<qreal> from_;
  QVariantAnimation* anim_ = nullptr;
  std::optional<QDate> selected_;
  bool byDay_ = false;
  std::optional<QColor> color_;
  std::function<QString(qint64)> valueLabel_;
};

// ---- daily flow ----
// The rows that carry a bottom label: every ceil(n / 5)-th from the first, and the last.
QList<int> dailyFlowLabelRows(int rows);
// The top of the vertical axis in rupees: the largest amount with 15 % headroom.
double dailyFlowAxisTop(const QList<DailyFlow>& rows);
// The rupee values labelled on the left axis: 0, half and the top; only 0 while every
// day is empty (a "0 / 0 / 0" axis says nothing).
QList<double> dailyFlowAxisValues(const QList<DailyFlow>& rows);
// A bottom label's box, `width` wide and centred on x, kept inside 0..chartWidth so the
// first and last dates are not cut.
QRectF dailyFlowLabelBox(qreal x, qreal width, qreal chartWidth, qreal top, qreal height);

class DailyFlowChart : public QWidget {
  Q_OBJECT
 public:
  explicit DailyFlowChart(QWidget* parent = nullptr);
  // New rows of the same length move to their places over 150 ms; others show at once.
  void setRows(QList<DailyFlow> rows);
  const QList<DailyFlow>& rows() const { return rows_; }
  // The rows as drawn now (between the old and the new while they move).
  QList<DailyFlow> drawnRows() const;
  QVariantAnimation* animation() const { return anim_; }
  QSize sizeHint() const override { return QSize(320, 168); }
  // The left axis's labels: their font, and the box each is drawn in. The plot starts
  // after the widest label, so every label shows its whole text.
  QFont axisFont() const;
  QRectF axisLabelRect(double value) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  QRectF plotRect() const;
  QList<DailyFlow> rows_;
  QList<DailyFlow> from_;
  QVariantAnimation* anim_ = nullptr;
  int hover_ = -1;
};

// ---- status ring ----
struct DonutSection {
  QString label;
  qint64 value = 0;
  QColor color;
};
// Start and span (degrees, clockwise from the top) of each slice drawn; empty sections are skipped.
struct DonutSlice {
  int section;
  double start;
  double span;
};
QList<DonutSlice> donutSlices(const QList<DonutSection>& sections, double gapDegrees);

class StatusDonut : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    int size = 118;
    int hole = 32;
    int ring = 18;
    int centerFont = 22;
    bool legend = true;
  };
  StatusDonut(Look look, QWidget* parent = nullptr);
  // New values of the same sections move over 150 ms; other data shows at once.
  void setData(QList<DonutSection> sections, const QString& caption, std::optional<QString> center = std::nullopt);
  QString centerText() const;
  // The sections as drawn now (their values between the old and the new while they move).
  QList<DonutSection> drawnSections() const;
  QVariantAnimation* animation() const { return anim_; }
  int legendRows() const { return look_.legend ? int(sections_.size()) : 0; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Look look_;
  QList<DonutSection> sections_;
  QList<DonutSection> from_;
  QVariantAnimation* anim_ = nullptr;
  QString caption_;
  std::optional<QString> center_;
};

// ---- debt bars ----
// The share of the track a debt fills: owed / top within 0.02..1.
double debtBarFraction(qint64 owed, qint64 top);

class TopDebtorsBars : public QWidget {
  Q_OBJECT
 public:
  explicit TopDebtorsBars(QWidget* parent = nullptr);
  void setData(QList<PartyListItem> debtors, const QString& currency, const QString& emptyText);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override;
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<PartyListItem> debtors_;
  QString currency_;
  QString emptyText_;
};

// ---- live chart cards ----
// Each watches its query for the active business and takes no space without one.
class DesktopChartCard : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { flow, khatas, debtors };
  DesktopChartCard(ProviderContainer& container, Kind kind, bool fill = false, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  QWidget* chart() const { return chart_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void follow();
  void applyTexts();
  QPointer<ProviderContainer> container_;
  Kind kind_;
  bool fill_;
  QWidget* chart_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* legendIn_ = nullptr;
  QLabel* legendOut_ = nullptr;
  QPointer<QObject> watchContext_;
  std::shared_ptr<void> watch_;
  QString currency_;
};

// The three cards stacked.
QWidget* makeDesktopCharts(ProviderContainer& container, QWidget* parent);

// A ready-made live card of the home by name: "flow", "khatas", "debtors", "profit"
// (for the owner) and "staff" (for whoever may see the staff and their money); none
// for any other name or a user it is not for.
QString homeWidgetName(const QString& name, const Strings& s);
QString homeWidgetIcon(const QString& name);
// The money-in-and-out, khata-split and top-debtors cards (and the profit card) are the
// owner's: true while the app runs as the shopkeeper.
bool homeShowsOwnerCards(ProviderContainer& container);
QWidget* makeHomeWidgetBlock(ProviderContainer& container, const QString& name, bool preview, QWidget* parent);

}  // namespace qirvane
