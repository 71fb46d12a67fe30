#pragma once
// The sheet of an account's starting balance: the amount (its sign kept by the caller)
// and the day it counts from.
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/wallets.h"

namespace qirvane {

class Strings;
class WalletDateTile;
class WalletTextBox;

// The starting-balance sheet: the amount (its sign kept by the caller) and the day.
class WalletOpeningSheet : public QDialog {
 public:
  WalletOpeningSheet(const db::Wallet& w, const QString& currency, const Strings& s, QWidget* parent);
  QString amountText() const;
  std::optional<QDateTime> date() const { return date_; }

 private:
  static QCoro::Task<> pickDay(QPointer<WalletOpeningSheet> self);
  WalletTextBox* amount_;
  WalletDateTile* tile_;
  std::optional<QDateTime> date_;
};

}  // namespace qirvane
