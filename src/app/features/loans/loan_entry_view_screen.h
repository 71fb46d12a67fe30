#pragma once
// "/loan/:id/line/:txn": one loan line in full (kind, day, amount, due day and late
// mark, note, the balance before and after a correction, the accounts it moved
// through, photos), with edit and delete.
#include <QPointer>

#include "core/nav/screen.h"
#include "db/tables/loan_txns.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// The person's balance just before `lineId`: the effects of the lines that come first
// by day, equal days by id; all of them when the line is not among them.
qint64 loanBalanceBefore(const QList<db::LoanTxn>& lines, const QString& lineId);

class LoanEntryViewScreen : public Screen {
  Q_OBJECT
 public:
  LoanEntryViewScreen(ProviderContainer& container, QString personId, QString txnId, QWidget* parent = nullptr);
  // The shown texts, one a line (the message alone when no line is shown).
  QString bodyText() const;
  bool busy() const { return busy_; }
  // Asks, then trashes the line with its legs and loss; a failure is shown and the screen stays.
  void remove();
  // Without asking (after the question).
  void removeNow();

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  QString personId_, txnId_;
  QList<db::LoanTxn> lines_;
  bool busy_ = false;
  WalletAppBar* bar_;
  QToolButton* edit_;
  QToolButton* delete_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
  QStringList texts_;
};

void registerLoanEntryViewScreen(ProviderContainer& container);

}  // namespace qirvane
