/*
 * Declares the transfer screen and the function that registers its route. The screen keeps the
 * chosen accounts and date as plain state, next to a copy of the stored transfer when editing, and
 * dirty() compares the two. Setters and data listeners change that state and schedule render(),
 * which draws from it.
 */
#pragma once
// "/wallets/transfer" and "/wallet/:id/transfer": money moved from one account to
// another, and editing a transfer recorded earlier.
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qirvane {

class AutoDirectionField;
class WatchBase;
class ProviderContainer;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

class WalletTransferScreen : public Screen {
  Q_OBJECT
 public:
  WalletTransferScreen(ProviderContainer& container, std::optional<QString> fromId, std::optional<QString> txId,
                       std::optional<QDateTime> date, QWidget* parent = nullptr);

  std::optional<QString> fromId() const { return from_; }
  std::optional<QString> toId() const { return to_; }
  // An empty id clears the side, and save() then asks for an account.
  void setFrom(std::optional<QString> id);
  void setTo(std::optional<QString> id);
  void swap();
  WalletAmountField* amountField() const { return amount_; }
  AutoDirectionField* noteField() const { return note_; }
  QLabel* warning() const { return warning_; }
  QLabel* message() const { return message_; }
  QToolButton* swapButton() const { return swap_; }
  QPushButton* fromSide() const { return fromSide_; }
  QPushButton* toSide() const { return toSide_; }
  bool dirty() const;
  bool saving() const { return saving_; }
  void save();
  bool saved() const { return saved_; }
  // Opens the picker for one side ("from" or "to").
  void pick(bool fromSide);

 protected:
  void render() override;

 private:
  std::optional<db::Wallet> walletById(const std::optional<QString>& id) const;
  void seed();
  static QCoro::Task<> pickTask(QPointer<WalletTransferScreen> self, bool fromSide);
  static QCoro::Task<> pickDateTask(QPointer<WalletTransferScreen> self);

  // Guarded because the screen does not own the container; render() and save() return early once
  // it is gone.
  QPointer<ProviderContainer> container_;
  std::optional<QString> startFrom_;
  std::optional<QString> txId_;
  QDateTime date_;
  QList<db::Wallet> wallets_;
  std::optional<QString> from_, to_;
  // seeded_ means the starting accounts are settled, loaded_ that a stored transfer has filled the
  // form. Loading sets both.
  bool seeded_ = false;
  bool loaded_ = false;
  bool editMissing_ = false;
  // Holds a share of the database watch so that it lives as long as the screen.
  std::shared_ptr<WatchBase> editWatch_;
  std::optional<db::WalletTransaction> storedLeg_;
  // The accounts as loaded, kept apart from from_ and to_ so that edits can be detected.
  std::optional<QString> storedFrom_, storedTo_;
  bool saving_ = false;
  bool saved_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  QPushButton* fromSide_;
  QPushButton* toSide_;
  QToolButton* swap_;
  WalletDateTile* dateTile_;
  WalletAmountField* amount_;
  QLabel* warning_;
  AutoDirectionField* note_;
  WalletSaveButton* saveButton_;
};

void registerWalletTransferScreen(ProviderContainer& container);

}  // namespace qirvane
