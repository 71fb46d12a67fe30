#pragma once
// The sheets that settle a khata: a discount on a running khata, and closing it as
// paid, with a discount or as a loss; and reopening a closed one. Each write is one
// action that re-reads the balance and refuses a balance other than the one shown.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/common/money/payment_leg_resolver.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qirvane {

class AutoDirectionField;

class PaymentSplitCard;
class ProviderContainer;

class KhataDiscountSheet : public QWidget {
  Q_OBJECT
 public:
  KhataDiscountSheet(ProviderContainer& container, QString khataId, qint64 owedPaisa, QString currency,
                     QWidget* opener, QWidget* parent = nullptr);
  qint64 owed() const { return owed_; }
  bool saved() const { return saved_; }
  // The button.
  void save();

 private:
  void render();
  void finish(bool closeSheet);

  QPointer<ProviderContainer> container_;
  QString khataId_;
  qint64 owed_;
  QString currency_;
  QPointer<QWidget> opener_;
  bool saved_ = false;
  QLabel* title_;
  QLabel* body_;
  QFrame* owedLine_;
  QLabel* owedAmount_;
  QLineEdit* amount_;
  QLabel* error_;
  AutoDirectionField* note_;
  QPushButton* button_;
};

class CloseKhataSheet : public QWidget {
  Q_OBJECT
 public:
  enum class Choice { none, dead, discount };
  CloseKhataSheet(ProviderContainer& container, QString khataId, QString partyName, qint64 balancePaisa,
                  QString currency, QWidget* opener, QWidget* parent = nullptr);
  qint64 balance() const { return balance_; }
  bool closed() const { return closed_; }
  void choose(Choice c);
  // How the money received now is paid in (cash by default).
  void setSplit(const PaymentSplit& split);
  const PaymentSplit& split() const { return split_; }
  // What the "Khata closed" message's "Receipt" runs; without it the message has no action.
  void setReceipt(std::function<void()> receipt) { receipt_ = std::move(receipt); }
  // The button (or the "Fully paid" card at a zero balance).
  void run();

 private:
  void render();

  QPointer<ProviderContainer> container_;
  QString khataId_;
  QString partyName_;
  qint64 balance_;
  QString currency_;
  QPointer<QWidget> opener_;
  Choice choice_ = Choice::none;
  bool closed_ = false;
  QString khataLabel_;
  PaymentSplit split_{{PaymentLeg{std::nullopt, 0}}};
  std::function<void()> receipt_;
  PaymentSplitCard* splitCard_;
  QLabel* title_;
  QLabel* line_;
  QPushButton* dead_;
  QPushButton* early_;
  QPushButton* paid_;
  QWidget* receivedBox_;
  QLabel* receivedCaption_;
  QLabel* receivedPrefix_;
  QLineEdit* received_;
  QLabel* discountLine_;
  QLabel* message_;
  QPushButton* button_;
};

// Open the sheets; true when a discount was written / the khata was closed.
QCoro::Task<bool> showKhataDiscountSheet(QWidget* context, ProviderContainer& container, QString khataId);
// receipt: what the success message's "Receipt" runs (none: no action).
QCoro::Task<bool> showCloseKhataSheet(QWidget* context, ProviderContainer& container, QString khataId,
                                      std::function<void()> receipt = {});
// Asks, then reopens; tells the user how it went. True when reopened.
QCoro::Task<bool> reopenKhataAsked(QWidget* context, ProviderContainer& container, QString khataId);

}  // namespace qirvane
