#pragma once
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qirvane {

// One figure under the big amount of a hero card.
struct BalanceHeroStat {
  QString icon;
  QString label;
  std::optional<qint64> amountPaisa;
  QString key;
  QString sign;  // "", "+" or "-"
};

// The prefix a stat's sign gives its amount: a negative amount turns "+" into "-"
// and anything else into "+"; the sign is followed by two spaces.
QString heroResolvedSign(const QString& sign, qint64 amountPaisa);

struct BalanceHeroStyle {
  int radius = 18;
  int padding = 18;
  int iconBox = 38;
  int iconSize = 20;
  qreal titleSize = 13;
  int amountGap = 8;
  qreal amountSize = 30;
  qreal statusSize = 21;
  qreal sideSize = 12.5;
  int ruleGap = 12;
  qreal statLabelSize = 12;
  qreal statValueSize = 15.5;
  int statIcon = 14;
  qreal footSize = 11;
  int tapTarget = 48;
  int eyeTarget = 40;
};

// The large balance card at the head of a list or a block: a title, one big amount,
// a row of figures and a footnote, drawn on the hero gradient. An eye toggle (when
// given) hides every amount.
class BalanceHeroCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString icon;
    QString title;
    QString currency;
    QList<BalanceHeroStat> stats;
    std::optional<qint64> amountPaisa;
    QString statusText;
    QString sideText;
    bool hidden = false;
    std::function<void()> onToggleHidden;
    QString eyeKey;
    std::function<void()> onInfo;
    QString infoKey;
    QString infoLabel;
    QString amountKey;
    QString footIcon;
    QString footText;
  };
  explicit BalanceHeroCard(Options options, QWidget* parent = nullptr);
  static BalanceHeroStyle& style();

  void setOptions(Options options);
  const Options& options() const { return o_; }
  // What the card shows, as drawn.
  QString amountText() const;
  QString statValueText(int index) const;
  bool showsSideText() const { return !o_.hidden && !o_.sideText.isEmpty(); }
  qreal amountFontSize() const { return o_.statusText.isEmpty() ? style().amountSize : style().statusSize; }
  // The tap areas of the header icons (empty when absent), in widget coordinates.
  QRectF eyeRect() const;
  QRectF infoRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {200, contentHeight()}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  int contentHeight() const;
  int statsHeight() const;
  Options o_;
};

}  // namespace qirvane
