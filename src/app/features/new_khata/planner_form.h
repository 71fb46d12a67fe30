#pragma once
// The installment planner's form: total, advance and profit on top; number of
// payments, how often, khata date and due day; one line per installment (the last one
// always balances); the balance footer and the submit button. It writes nothing: a
// valid submit hands an InstallmentDraft to its host.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/khata/planner_model.h"
#include "core/l10n/strings.h"
#include "features/common/money/payment_leg_resolver.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class PaymentSplitCard;
class ProviderContainer;

// A muted text inside a field's frame, before (a currency prefix) or after (a currency
// code, a percent sign) what is typed; calling it again only changes the text.
QLabel* setFieldAffix(QLineEdit* field, const QString& text, bool leading);

class PlannerForm : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    khata::PlannerInputs model;
    QString currency = QStringLiteral("PKR");
    Txt submitLabel = Txt::savePlan;  // the submit button's words, in the language shown
    // The business the advance's accounts belong to; none hides the advance's split.
    std::optional<QString> businessId;
    std::function<void(const khata::InstallmentDraft&)> onSubmit;
  };
  PlannerForm(ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);

  khata::PlannerModel& model() { return *model_; }
  // Runs the submit button's step; the refusal's text is shown as a snack bar.
  void submit();
  void retranslate();
  // Shows every amount in another currency (the shop's changed); what is typed stays.
  void setCurrency(const QString& currency);
  // The advance's account rows are offered: a business, khata wallets on, no paid
  // installment and an advance above 0.
  bool payRowOn() const;
  PaymentSplitCard* splitCard() const { return splitCard_; }
  // What the advance's card does on a change: the rows, the error cleared, dirty.
  void setAdvanceSplit(const PaymentSplit& split);
  const std::optional<QString>& splitError() const { return splitError_; }

 protected:
  // A press outside the fields takes the keyboard focus off them.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void afterChange(QLineEdit* typing = nullptr);
  void rebuildRows();
  // After a re-sort: every row that changed place slides from where it stood (each row of
  // `before` is a row's date and amount box before the change).
  void slideMovedRows(const QList<std::pair<QDate, QString>>& before);
  void refreshRowTexts(QLineEdit* typing);
  void refreshSummary();
  void refreshSplitCard();

  QPointer<ProviderContainer> container_;
  Inputs in_;
  std::unique_ptr<khata::PlannerModel> model_;
  QLineEdit* total_;
  QLineEdit* advance_;
  QLineEdit* profit_;
  QLineEdit* count_;
  QLineEdit* dueDay_;
  QComboBox* frequency_;
  QDateEdit* khataDate_;
  QLabel* totalLabel_;
  QLabel* advanceLabel_;
  QLabel* profitLabel_;
  QLabel* countLabel_;
  QLabel* frequencyLabel_;
  QLabel* dateLabel_;
  QLabel* dueDayLabel_;
  QLabel* markupLine_;
  QLabel* paidLine_;
  QLabel* splitLine_;
  QLabel* rowsTitle_;
  QLabel* lockLine_;
  QPushButton* evenSplit_;
  QWidget* rowsBox_;
  QVBoxLayout* rowsLayout_;
  QLabel* footer_;
  QPushButton* submit_;
  PaymentSplitCard* splitCard_;
  std::optional<QString> splitError_;
  QList<QLineEdit*> boxes_;
  int builtRows_ = -1;
};

}  // namespace qirvane
