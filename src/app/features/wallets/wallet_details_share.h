#pragma once
// Sending the payment details of the shop's accounts to a customer: the accounts worth
// sharing, a sheet to narrow them down, then a document, its picture or a message.
#include <QWidget>
#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/wallets.h"

class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// Every candidate starts selected; "Clear" leaves the first one alone. Shown on the
// adaptive sheet host; "Done" closes it with the ids of the selected accounts.
class WalletPickSheet : public QWidget {
  Q_OBJECT
 public:
  WalletPickSheet(QList<db::Wallet> candidates, QWidget* parent = nullptr);
  void toggle(const QString& id);
  void clearOrSelectAll();
  QList<db::Wallet> selected() const;
  QPushButton* doneButton() const { return done_; }

 private:
  void rebuild();
  void refreshChoice();
  QList<db::Wallet> candidates_;
  QSet<QString> chosen_;
  QVBoxLayout* list_;
  QPushButton* clear_;
  QPushButton* done_;
};

// asPng: none asks for the format.
QCoro::Task<> shareWalletDetailsFlow(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                     std::optional<bool> asPng);

}  // namespace qirvane
