#pragma once
// The ledger's summary card: the khata's number and kind, when it opened, whether it
// is closed or when the next payment is due, the balance in the colour of its
// direction, the discount given, sold / paid / late, and the purchase value and
// profit for users allowed to see them.
#include <QDateTime>
#include <QString>
#include <QHash>
#include <QWidget>

#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/installment_plans.h"
#include "db/tables/khatas.h"

class QFrame;
class QLabel;
class QGridLayout;
class QVBoxLayout;

namespace qirvane {

class AutoText;

// "opened today", "1 day" or "{n} days" from the local calendar days between the two.
QString khataAgeLabel(const QDateTime& openedAt, const Strings& s, const QDate& today = QDate());

// The khata's purchase value and profit figures.
extern const Family<AsyncCell<KhataCostProfit>, QString> khataCostProfitProvider;
// Whether the shop hides purchase and profit on every khata ("khata_profit_hidden" of
// the business's settings); false for unreadable settings.
bool profitHiddenIn(const QString& settingsJson);

struct LedgerSummaryInputs {
  std::optional<db::Khata> khata;  // required
  KhataTotals totals;
  QString kindLabel;
  bool fullPayment = false;
  std::optional<db::InstallmentPlan> plan;
  QString currency = QStringLiteral("PKR");
  bool viewBalances = true;
  bool viewBuyRate = true;
  bool viewProfit = true;
  bool profitHidden = false;
  std::optional<qint64> discountPaisa;
  qint64 latePaisa = 0;
  std::optional<QDate> dueDate;  // the due line's date, when one shows
  std::optional<KhataCostProfit> costProfit;
};

struct LedgerSummaryStyle {
  int radius = 18;
  int padding = 16;
  qreal balanceSize = 30;
  qreal headerSize = 16;
  qreal labelSize = 12;
  qreal valueSize = 15;
};

class LedgerSummaryCard : public QWidget {
  Q_OBJECT
 public:
  explicit LedgerSummaryCard(QWidget* parent = nullptr);
  void setInputs(const LedgerSummaryInputs& in, const Strings& s);
  QString balanceText() const;
  QString balanceLabelText() const;
  QString statusText() const;
  QString cellText(int i) const;
  bool profitShown() const;
  // The icon names the card shows: the opened line, the due or closed line, the three
  // cells, and the purchase and profit cells ("" where nothing shows).
  QString iconOf(const QString& part) const { return icons_.value(part); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LedgerSummaryStyle style_;
  QFrame* divider_;
  QLabel* header_;
  QLabel* pill_;
  QLabel* opened_;
  AutoText* status_;
  QLabel* balanceLabel_;
  QLabel* balance_;
  QLabel* discount_;
  QLabel* cellLabels_[3];
  QLabel* cellValues_[3];
  QWidget* profitRow_;
  QLabel* purchase_;
  QLabel* profit_;
  QLabel* uncosted_;
  QLabel* openedIcon_;
  QLabel* statusIcon_;
  QWidget* statusRow_;
  QLabel* cellIcons_[3];
  QFrame* cellRules_[2];
  QLabel* purchaseLabel_;
  QLabel* purchaseIcon_;
  QLabel* profitLabel_;
  QLabel* profitIcon_;
  QWidget* purchaseCell_;
  QWidget* profitCell_;
  QFrame* profitRule_;
  QFrame* profitDivider_;
  QHash<QString, QString> icons_;
};

}  // namespace qirvane
