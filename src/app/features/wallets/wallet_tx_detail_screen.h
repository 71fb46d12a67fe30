#pragma once
// "/wallet/:id/tx/:txId": one wallet transaction and what it is tied to: both sides
// of a transfer, the other accounts of a split payment, the record that caused it,
// who added it, its note and the balance after it; edit and delete go through the
// wallet screens for hand-made rows and through the source record otherwise.
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// The record behind a leg, as far as this viewer may see it.
struct WalletTxSource {
  bool found = false;
  QString title;                  // a khata's "#12 · Ali", a supplier's name
  std::optional<QString> linkTo;  // the route the kind row or its own row opens
  std::optional<QString> partyId; // supplier payments: none for the open market
  QString ownerId;                // employee, investor or loan person id
  QString lineKind;               // employee, investor and loan line kinds
};

struct WalletTxRow {
  QString key;
  QString label;
  QString value;
  std::optional<QString> route;
  QString icon;  // drawn before the label
};

class WalletTxDetailScreen : public Screen {
  Q_OBJECT
 public:
  WalletTxDetailScreen(ProviderContainer& container, QString walletId, QString txId, QWidget* parent = nullptr);

  QList<WalletTxRow> rows() const { return rows_; }
  QString amountText() const { return amountText_; }
  QString directionText() const { return directionText_; }
  QStringList splitPills() const { return pills_; }
  QString splitTotal() const { return splitTotal_; }
  bool canEdit() const { return canEdit_; }
  bool canDelete() const { return canDelete_; }
  QLabel* message() const { return message_; }
  void edit();
  void remove();
  bool busy() const { return busy_; }

 protected:
  void render() override;

 private:
  void load();
  WalletTxSource lookup(const db::WalletTransaction& tx) const;
  static QCoro::Task<> removeTask(QPointer<WalletTxDetailScreen> self);
  void leave();
  void refuse(const QString& text);

  QPointer<ProviderContainer> container_;
  QString walletId_, txId_;
  std::optional<db::WalletTransaction> tx_;     // this leg (in the viewed wallet when a transfer)
  std::optional<db::WalletTransaction> other_;  // the other leg of a transfer
  WalletTxSource source_;
  bool answered_ = false;
  bool sourceLoaded_ = false;
  std::shared_ptr<Watch<std::optional<db::WalletTransaction>>> watchKeep_;
  bool busy_ = false;
  QList<WalletTxRow> rows_;
  QString amountText_, directionText_, splitTotal_;
  QStringList pills_;
  bool canEdit_ = false, canDelete_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* actionsBar_;
  QPushButton* delete_;
  QPushButton* edit_;
};

void registerWalletTxDetailScreen(ProviderContainer& container);

}  // namespace qirvane
