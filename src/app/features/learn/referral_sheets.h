#pragma once
// The two sheets of the referral page: the payout account (a bank account by IBAN or a
// mobile wallet by number), sent to the backend, which judges it and closes the sheet
// with true when it takes it; and the confirmation of a withdrawal, which only answers
// whether the user confirmed.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/engage/referral_status.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class AutoField;
class ProviderContainer;
class WalletSaveButton;

class PayoutAccountSheet : public QWidget {
  Q_OBJECT
 public:
  PayoutAccountSheet(ProviderContainer& container, std::optional<ReferralPayoutAccount> saved, QWidget* parent = nullptr);
  QString kind() const { return kind_; }
  // Choosing another kind empties the number and clears the error.
  void chooseKind(const QString& kind);
  QString errorText() const { return error_; }
  bool saving() const { return saving_; }
  // Sends the account; closes the sheet with true when the backend takes it.
  QCoro::Task<> save();

 private:
  void relayout();
  QPointer<ProviderContainer> container_;
  bool hadSaved_;
  QString kind_;
  QString error_;
  bool saving_ = false;
  QVBoxLayout* col_ = nullptr;
  QWidget* chips_ = nullptr;
  AutoField* provider_ = nullptr;
  AutoField* name_ = nullptr;
  AutoField* number_ = nullptr;
  QLabel* numberLabel_ = nullptr;
  QWidget* providerRow_ = nullptr;
  QLabel* retype_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  WalletSaveButton* saveBtn_ = nullptr;
};

class WithdrawConfirmSheet : public QWidget {
  Q_OBJECT
 public:
  WithdrawConfirmSheet(ProviderContainer& container, qint64 amountPaisa, std::optional<ReferralPayoutAccount> account,
                       QWidget* parent = nullptr);
  QStringList lines() const { return lines_; }

 private:
  QStringList lines_;
};

}  // namespace qirvane
