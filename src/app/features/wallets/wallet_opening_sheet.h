#pragma once
// The sheet of an account's starting balance: the amount (its sign kept by the caller)
// and the day it counts from.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/wallets.h"

namespace qirvane {

class Strings;
class WalletDateTile;
class WalletTextBox;

// The starting-balance sheet: the amount (its sign kept by the caller) and the day.
// Shown on the adaptive sheet host; "Save" closes it with its choice (see choiceOf),
// any other way of closing it with nothing.
class WalletOpeningSheet : public QWidget {
 public:
  WalletOpeningSheet(const db::Wallet& w, const QString& currency, const Strings& s, QWidget* parent = nullptr);
  QString amountText() const;
  std::optional<QDateTime> date() const { return date_; }

  // What "Save" closes the sheet with, read back: the typed amount and the day.
  struct Choice {
    QString amount;
    std::optional<QDateTime> date;
  };
  static Choice choiceOf(const QVariant& result);

 private:
  static QCoro::Task<> pickDay(QPointer<WalletOpeningSheet> self);
  WalletTextBox* amount_;
  WalletDateTile* tile_;
  std::optional<QDateTime> date_;
};

}  // namespace qirvane
