#pragma once
// "/wallet/:id/move": money that comes into or goes out of one account by hand, and
// editing such a record later.
#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QLabel;
class QScrollArea;

namespace qirvane {

class AutoDirectionField;
class MoneyDirectionSwitch;
class ProviderContainer;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;
class WatchBase;

class WalletMoveScreen : public Screen {
  Q_OBJECT
 public:
  WalletMoveScreen(ProviderContainer& container, QString walletId, QString dir, std::optional<QString> txId,
                   std::optional<QDateTime> date, QWidget* parent = nullptr);

  QString direction() const { return dir_; }
  void setDirection(const QString& dir);
  void setDate(const QDateTime& date);
  QDateTime date() const { return date_; }
  WalletAmountField* amountField() const { return amount_; }
  AutoDirectionField* noteField() const { return note_; }
  QLabel* warning() const { return warning_; }
  QLabel* message() const { return message_; }
  MoneyDirectionSwitch* directionSwitch() const { return switch_; }
  bool dirty() const;
  bool saving() const { return saving_; }
  bool formShown() const;
  void save();
  // Set once a save went through (tests without a page stack).
  bool saved() const { return saved_; }

 protected:
  void render() override;
  void showEvent(QShowEvent* e) override;

 private:
  static QCoro::Task<> pickDateTask(QPointer<WalletMoveScreen> self);
  void doSave();

  QPointer<ProviderContainer> container_;
  QString walletId_;
  QString dir_;
  std::optional<QString> txId_;
  QDateTime date_;
  std::optional<db::Wallet> wallet_;
  std::optional<db::WalletTransaction> loaded_;
  bool txAnswered_ = false;
  bool txMissing_ = false;
  // The edited record, watched until the form is filled (a pull may bring it later).
  std::shared_ptr<WatchBase> editWatch_;
  bool filled_ = false;
  bool saving_ = false;
  bool saved_ = false;
  bool focusedOnce_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  MoneyDirectionSwitch* switch_;
  WalletDateTile* dateTile_;
  WalletAmountField* amount_;
  QLabel* warning_;
  AutoDirectionField* note_;
  WalletSaveButton* saveButton_;
};

void registerWalletMoveScreen(ProviderContainer& container);

}  // namespace qirvane
