#pragma once
#include <QString>
#include <QWidget>

#include <memory>

#include "core/db/queries/customer_home_queries.h"

namespace qirvane {

class ProviderContainer;

struct PartyBalanceCardStyle {
  int radius = 18;
  int padding = 18;
  qreal captionSize = 13;
  qreal countSize = 12;
  int amountGap = 4;
  qreal amountSize = 30;
  int amountWeight = 800;
  int figuresGapAbove = 14;   // above the divider, three figures
  int figuresGapBelow = 12;
  int paidGapAbove = 12;      // above the divider, "Paid" alone
  int paidGapBelow = 10;
  int ruleHeight = 34;
  int figureIndent = 12;
  int iconSize = 14;
  qreal figureCaptionSize = 12;
  qreal figureAmountSize = 15.5;
  int figureAmountWeight = 700;
  qreal shadowOpacity = 0.08;
  qreal shadowBlur = 14;
};

// The balance card of one customer: what is left to pay, what was paid and what is
// late, following the party's khata summary (or a given summary) live.
class PartyBalanceCard : public QWidget {
  Q_OBJECT
 public:
  PartyBalanceCard(ProviderContainer& container, QString partyId, QString currency, bool showAmounts,
                   std::shared_ptr<Watch<CustomerHomeSummary>> summary = {}, bool shopView = true,
                   QWidget* parent = nullptr);
  static PartyBalanceCardStyle& style();

  struct Figure {
    QString icon, caption;
    qint64 paisa = 0;
    QColor color;
  };
  QString caption() const;
  QString countText() const;
  QString amountText() const;
  QColor amountColor() const;
  QList<Figure> figures() const;
  const CustomerHomeSummary& shown() const { return summary_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int contentHeight() const;
  QString currency_;
  bool showAmounts_;
  bool shopView_;
  std::shared_ptr<Watch<CustomerHomeSummary>> watch_;
  CustomerHomeSummary summary_;
};

}  // namespace qirvane
