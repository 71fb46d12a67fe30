#pragma once
// A business's payment accounts: wallet records and the two built-in cash wallets,
// trash and restore with leg healing, manual moves and transfers, and the read side of
// wallet transactions. Every write is one transaction of the account's database.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/repos/wallet_ids.h"
#include "core/db/watch.h"
#include "core/repos/approval_seam.h"
#include "core/repos/wallet_fields.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_tx_filter.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

namespace qirvane {

class AppDb;

// Re-creates the missing legs of one kind of payment on a wallet that came back
// (wallet id, acting user). Runs inside the restoring transaction.
using WalletHeal = std::function<void(const QString& walletId, const QString& actorUserId)>;

// Drops the absent heals; none, the one left, or one that runs them in order.
std::optional<WalletHeal> composeWalletHeals(const QList<std::optional<WalletHeal>>& heals);

bool isDrawerWallet(const db::Wallet& wallet);
QString cashChipIdFor(const QString& businessId, const QList<db::Wallet>& wallets);
bool drawerDeleteBlocked(const db::Wallet& wallet);

struct NewWallet {
  QString actorUserId;
  QString businessId;
  QString kind;
  QString name;
  std::optional<QString> providerName;
  std::optional<QString> accountNo;
  std::optional<QString> accountTitle;
  std::optional<QString> iban;
  std::optional<QString> branchCode;
  std::optional<QString> branchName;
  QList<WalletField> customFields;
  qint64 openingPaisa = 0;
  std::optional<QDateTime> openingAsOf;
  std::optional<QString> id;
  bool isCashDefault = false;
};

struct WalletUpdate {
  QString walletId;
  QString actorUserId;
  QString kind;
  QString name;
  std::optional<QString> providerName;
  std::optional<QString> accountNo;
  std::optional<QString> accountNoLast4;
  std::optional<QString> accountTitle;
  std::optional<QString> iban;
  std::optional<QString> branchCode;
  std::optional<QString> branchName;
  QList<WalletField> customFields;
  qint64 openingPaisa = 0;
  std::optional<QDateTime> openingAsOf;
  // From a form: the row as the form loaded it. Only the fields changed against it are
  // written onto what stands now; one changed elsewhere too meanwhile, to another value,
  // refuses with ChangedMeanwhile and nothing is written. None writes every field.
  std::optional<db::Wallet> asLoaded;
};

// What restore needs to know of the record a group of legs belongs to.
struct SourceLegFacts {
  qint64 amountPaisa = 0;
  QDateTime day;
  QString direction;
  std::optional<QString> scalar;
};

class WalletRepo {
 public:
  explicit WalletRepo(AppDb& db, ApprovalQueue* approvals = nullptr);

  WalletOps& ops() { return ops_; }

  // Records.
  std::optional<db::Wallet> getWallet(const QString& walletId);
  std::shared_ptr<Watch<std::optional<db::Wallet>>> watchWallet(const QString& walletId);
  QList<db::Wallet> listWallets(const QString& businessId);  // live, by position then name
  std::shared_ptr<Watch<QList<db::Wallet>>> watchWallets(const QString& businessId);
  QString createWallet(const NewWallet& w);
  // False, with nothing written, when the wallet is gone or in the trash.
  bool updateWallet(const WalletUpdate& u);
  void saveOrder(const QList<db::Wallet>& wallets);

  // Built-in cash wallets.
  QString defaultCashWalletId(const QString& businessId);
  std::optional<QString> ensureCashWallet(const QString& businessId, const QString& actorUserId,
                                          const std::optional<WalletHeal>& heal = std::nullopt);
  QString ensureDrawerWallet(const QString& businessId, const QString& actorUserId,
                             const std::optional<WalletHeal>& heal = std::nullopt,
                             std::optional<QDateTime> openingAsOf = std::nullopt, qint64 openingPaisa = 0);
  std::optional<QString> ensureDefaultCashWallet(const QString& businessId, const QString& actorUserId,
                                                 const std::optional<WalletHeal>& heal = std::nullopt);

  // Trash and restore.
  bool trashWallet(const QString& walletId, const QString& actorUserId);
  bool deleteWalletCascade(const QString& walletId, const QString& actorUserId);
  // False when the wallet was removed for good meanwhile: nothing comes back.
  bool restoreWallet(const QString& walletId, const QString& actorUserId,
                     const std::optional<WalletHeal>& heal = std::nullopt);
  // The heal of the records whose legs no repository of their own heals (loan lines,
  // staff pay, investor lines, counter sales): the missing legs of the live ones on a
  // wallet that came back, from the split their leg rows witness.
  void healRecordLegsForWallet(const QString& walletId, const QString& actorUserId);
  qint64 countLiveTransactions(const QString& walletId);
  std::shared_ptr<Watch<QList<db::Wallet>>> watchTrashedWallets(const QString& businessId);
  std::optional<SourceLegFacts> sourceLegFacts(const QString& source, const QString& sourceId);
  static QString counterSaleLegDirection(const QString& kind);
  static QString supplierLegDirection(const QString& direction);

  // Manual moves and transfers.
  QString addManual(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                    const QString& direction, const std::optional<QString>& note, const QDateTime& day,
                    const QString& walletId);
  bool updateTransaction(const QString& actorUserId, qint64 amountPaisa, const QString& direction,
                         const std::optional<QString>& note, const QDateTime& day, const QString& txId);
  bool deleteTransaction(const QString& txId, const QString& actorUserId);
  bool restoreTransaction(const QString& txId, const QString& actorUserId);
  void transferBetween(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                       const QString& fromWalletId, const std::optional<QString>& note, const QString& toWalletId,
                       const QDateTime& day);
  bool updateTransfer(const QString& actorUserId, qint64 amountPaisa, const QString& fromWalletId,
                      const std::optional<QString>& note, const QString& toWalletId, const QDateTime& day,
                      const QString& txId);
  std::optional<db::WalletTransaction> getTransaction(const QString& txId);
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> watchLegsOf(const QString& source, const QString& sourceId);
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> watchTrashedTransactions(const QString& businessId);

 // Reads of wallet transactions under a filter, a search, a sort and a limit.
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> watchTransactions(const QString& walletId,
                                                                         const std::optional<QString>& entryScopeUserId,
                                                                         const WalletTxFilter& filter, int limit,
                                                                         bool maskPersonal);
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> watchBusinessTransactions(
      const QString& businessId, const std::optional<QString>& entryScopeUserId, const WalletTxFilter& filter,
      bool maskPersonal);
  // (money in, money out)
  std::shared_ptr<Watch<std::pair<qint64, qint64>>> watchPeriodTotals(
      const QString& walletId, const WalletTxFilter& filter, bool maskPersonal,
      const std::optional<QString>& entryScopeUserId = std::nullopt);
  std::shared_ptr<Watch<std::pair<qint64, qint64>>> watchBusinessPeriodTotals(const QString& businessId,
                                                                             const WalletTxFilter& filter,
                                                                             bool maskPersonal);
  std::shared_ptr<Watch<QStringList>> watchBusinessSources(const QString& businessId);
  QList<db::WalletTransaction> statementRows(const QString& walletId,
                                             const std::optional<QString>& entryScopeUserId = std::nullopt,
                                             const WalletTxFilter& filter = {}, bool maskZaatiNotes = false);
  qint64 balanceBefore(const QString& walletId, const std::optional<QDateTime>& day = std::nullopt);
  std::shared_ptr<Watch<qint64>> watchBalanceAfter(const QString& walletId, const QString& txId);
  std::shared_ptr<Watch<std::optional<db::WalletTransaction>>> watchTransaction(const QString& txId);
  std::shared_ptr<Watch<std::optional<db::WalletTransaction>>> watchTransferTwin(const QString& pairId,
                                                                                 const QString& notTxId);

 private:
  void claimTrashedTwins(const QString& txId, const QString& pairId, const QString& actorUserId);
  bool hasLiveLegForWallet(const QString& source, const QString& sourceId, const QString& walletId);
  QString walletName(const QString& walletId);
  void offer(const ApprovalOffer& o);
  void queueWallet(const QString& walletId, const QDateTime& at);

  AppDb& db_;
  WalletOps ops_;
  ApprovalQueue* approvals_;
};

}  // namespace qirvane
