#pragma once
// "/loan/:id/fix" sets a person's balance to a typed figure with one "Balance
// corrected" line (or edits such a line, or the old balance); "/loan/:id/dead" writes
// part or all of the open balance off. Neither moves money in Cash & Bank.
#include <QDateTime>
#include <QPointer>

#include <optional>

#include "core/nav/screen.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class LoanPersonCard;
class ProviderContainer;
class ReplyBox;
class Strings;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

// The message of a correction that would change nothing.
QString loanFixZeroMessage(const Strings& s, qint64 balance, const QString& currency, bool editing);

// What the two screens share: the person card, the date tile, the amount, its message,
// the note and the save button, and the watched person and lines.
class LoanAdjustBase : public Screen {
  Q_OBJECT
 public:
  LoanAdjustBase(ProviderContainer& container, QString personId, QWidget* parent);
  WalletAmountField* amountField() const { return amount_; }
  ReplyBox* noteField() const { return note_; }
  std::optional<QString> message() const { return message_; }
  bool saving() const { return saving_; }
  void setDate(const QDateTime& d);
  qint64 liveBalance() const;

 protected:
  void renderFrame(const QString& title, bool shown, const QString& lockText);
  QPointer<ProviderContainer> container_;
  QString personId_;
  std::optional<db::LoanPerson> person_;
  bool personKnown_ = false;
  QList<db::LoanTxn> lines_;
  QDateTime date_;
  bool saving_ = false;
  std::optional<QString> message_;
  WalletAppBar* bar_;
  QLabel* lock_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  LoanPersonCard* card_;
  QWidget* sideRow_;
  WalletDateTile* dateTile_;
  WalletAmountField* amount_;
  QLabel* messageLabel_;
  QLabel* help_;
  // The trend mark before the help line (only the write-off shows one).
  QLabel* helpIcon_;
  ReplyBox* note_;
  WalletSaveButton* save_;
};

class LoanFixBalanceScreen : public LoanAdjustBase {
  Q_OBJECT
 public:
  LoanFixBalanceScreen(ProviderContainer& container, QString personId, std::optional<QString> txnId,
                       QWidget* parent = nullptr);
  bool getSide() const { return get_; }
  void setSide(bool get);
  bool editing() const { return editing_.has_value(); }
  bool dirty() const;
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  qint64 balanceWithout() const;
  std::optional<QString> txnId_;
  std::optional<db::LoanTxn> editing_;
  bool get_ = true;
  QPushButton* getTile_;
  QPushButton* giveTile_;
};

class LoanWriteOffScreen : public LoanAdjustBase {
  Q_OBJECT
 public:
  LoanWriteOffScreen(ProviderContainer& container, QString personId, QWidget* parent = nullptr);
  bool dirty() const;
  // Asks "Mark dead" first; `save` writes without asking.
  void confirm();
  void save(qint64 balance);

 protected:
  void render() override;

 private:
  bool touched_ = false;
  bool filling_ = false;
};

void registerLoanAdjustScreens(ProviderContainer& container);

}  // namespace qirvane
