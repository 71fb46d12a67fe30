#pragma once
// "/loan/:id/line/:txn": one loan line in full (kind, day, amount, due day and late
// mark, note, the accounts it moved through, photos), with edit and delete.
#include <QPointer>

#include "core/nav/screen.h"
#include "db/tables/loan_txns.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

class LoanEntryViewScreen : public Screen {
  Q_OBJECT
 public:
  LoanEntryViewScreen(ProviderContainer& container, QString personId, QString txnId, QWidget* parent = nullptr);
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
  QLabel* body_;
};

void registerLoanEntryViewScreen(ProviderContainer& container);

}  // namespace qirvane
