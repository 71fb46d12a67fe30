#pragma once
// A sheet with one party at a glance: visible balance, rating, call / WhatsApp /
// details, and the open khatas with balances, each leading to its ledger.
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "db/tables/parties.h"

namespace qirvane {

// The signed amount of lists: the absolute amount, coloured to receive / to pay / settled.
class MoneyText : public QWidget {
  Q_OBJECT
 public:
  MoneyText(qint64 amountPaisa, QString currency, QWidget* parent = nullptr);
  QString text() const;
  QColor color() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qint64 amount_;
  QString currency_;
};

// What the header shows for a visible balance: the label and the amount text.
struct QuickViewHeader {
  QString label;
  QString amount;
  int sign = 0;  // 1 to receive, -1 to pay, 0 settled or hidden
};
QuickViewHeader quickViewHeader(qint64 visiblePaisa, const QString& currency, bool viewBalances);

// The height the sheet opens at on a narrow window, as a share of the window's height.
inline constexpr double kQuickViewHeightShare = 0.62;

QCoro::Task<> showCustomerQuickView(QWidget* context, ProviderContainer& container, db::Party party, QString currency);

}  // namespace qirvane
