#pragma once
// Choosing one payment account from a list: a titled sheet with a search box, one
// card per account (balance where the viewer may see it, a mark on the current
// choice) and, where allowed, a row that creates an account and picks it.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/wallets.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_providers.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class ListSheetKeys;
class ProviderContainer;

struct AccountPickerInputs {
  QString title;
  QList<db::Wallet> wallets;
  QString currency = QStringLiteral("PKR");
  WalletGroupPerms balancePerms;
  std::optional<QString> selectedId;
  bool allowCreate = false;
  bool hideCash = false;
};

// The accounts offered: all, or without cash when asked (the drawer stays).
QList<db::Wallet> accountPickerCandidates(const QList<db::Wallet>& wallets, bool hideCash);

// The sheet's content: shown through the window's adaptive sheet (a bottom sheet on a
// narrow window, a side panel on a wide one).
class AccountPickerSheet : public QWidget {
  Q_OBJECT
 public:
  AccountPickerSheet(ProviderContainer* container, AccountPickerInputs inputs, QWidget* parent = nullptr);
  // Where the choice is written before the sheet closes.
  void setChoiceSink(std::shared_ptr<std::optional<db::Wallet>> sink) { sink_ = std::move(sink); }
  QLineEdit* searchField() const { return search_; }
  // The accounts shown for the current query.
  QList<db::Wallet> shown() const { return shown_; }
  QLabel* emptyText() const { return empty_; }
  bool offersCreate() const;
  void choose(const db::Wallet& wallet);
  std::optional<db::Wallet> chosen() const { return chosen_; }
  // Closes the sheet with nothing chosen.
  void dismiss();
  // The row the keys are on (Up and Down move it, Enter or Space picks it).
  ListSheetKeys* keys() const { return keys_; }

 private:
  void rebuild();
  static QCoro::Task<> create(QPointer<AccountPickerSheet> self);

  QPointer<ProviderContainer> container_;
  AccountPickerInputs in_;
  QString query_;
  QList<db::Wallet> shown_;
  std::optional<db::Wallet> chosen_;
  std::shared_ptr<std::optional<db::Wallet>> sink_;
  QLineEdit* search_;
  QVBoxLayout* list_;
  QLabel* empty_;
  QWidget* createRow_;
  QWidget* createLine_ = nullptr;
  QList<QPointer<QWidget>> cards_;  // the shown accounts' cards, in order
  ListSheetKeys* keys_ = nullptr;
};

// Opens the sheet; the chosen account, or none when it is closed without one.
QCoro::Task<std::optional<db::Wallet>> showAccountPicker(QWidget* context, ProviderContainer* container,
                                                         AccountPickerInputs inputs);
// The picker the payment cards use: creation allowed, the viewer's balances.
AccountPicker walletAccountPicker(ProviderContainer& container);

}  // namespace qirvane
