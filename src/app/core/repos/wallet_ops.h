#pragma once
// The one writer of wallet legs (wallet_transactions rows): writes, revives, trashes
// and restores them and rebuilds and queues the touched wallets' balance caches. Every
// write runs inside the caller's transaction and opens none of its own, so its rows
// and outbox rows share the caller's operation group and roll back with it. Holds
// nothing but the database; any number may exist at once.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/wallet_legs.h"
#include "core/util/payload.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

namespace qirvane {

class AppDb;

struct LegArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  QString direction;
  std::optional<QString> note;
  QString source;
  QDateTime txDate;
  QString walletId;
  std::optional<QString> id;  // none: a fresh time-ordered id
  std::optional<QString> sourceId;
  std::optional<QString> transferPairId;
  bool skipCachePush = false;
};

struct SplitArgs {
  QString actorUserId;
  QString businessId;
  QString direction;
  QList<WalletLeg> legs;
  std::optional<QString> note;
  QString source;
  QString sourceId;
  qint64 totalPaisa = 0;
  QDateTime txDate;
};

struct TransferArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  QString fromWalletId;
  std::optional<QString> note;
  QString toWalletId;
  QDateTime txDate;
};

struct TransferIds {
  QString outId;
  QString inId;
  QString pairId;
};

class WalletOps {
 public:
  explicit WalletOps(AppDb& db) : db_(db) {}

  bool walletUsable(const QString& walletId);
  // The accounts a new record's legs go to, read inside the record's own write: one
  // trashed or removed meanwhile refuses the record with RowGone, as its legs would move
  // money on an account no list shows.
  void requireWalletsLive(const QList<WalletLeg>& legs);
  QList<db::WalletTransaction> liveLegsFor(const QString& source, const QString& sourceId);
  // The split a source's leg rows show: its live legs, topped up by each other wallet's
  // latest trashed leg (latest first) until they add up to the amount; none otherwise.
  std::optional<QList<WalletLeg>> witnessLegsFor(const QString& source, const QString& sourceId, qint64 amountPaisa);
  // The split to write again when a source comes back or heals: the witnessed one, else
  // one leg of the whole amount on the row's own wallet, but none while a trashed leg
  // of the source waits on another wallet that is in the trash itself.
  std::optional<QList<WalletLeg>> splitToRevive(const QString& source, const QString& sourceId, qint64 amountPaisa,
                                                const std::optional<QString>& scalarWallet);

  QString addInTx(const LegArgs& a);
  QStringList addSplitInTx(const SplitArgs& a);
  bool deriveLegsInTx(const SplitArgs& a);
  TransferIds transfer(const TransferArgs& a);
  void reverseSourceTransactions(const QString& sourceId, const QString& actorUserId, bool restore);
  void setTransactionsDeleted(const QStringList& txIds, const QString& actorUserId, bool restore);
  void setDeleted(const QList<db::WalletTransaction>& rows, const QString& actorUserId, bool restore,
                  std::optional<QDateTime> at = std::nullopt);
  void pushCache(const QString& walletId, const QDateTime& at);

  // The wire row of a wallet with "updated_at" = at.
  static Payload walletPayload(const db::Wallet& wallet, const QDateTime& at);
  // walletPayload() as its compact JSON text.
  static QByteArray walletPayloadText(const db::Wallet& wallet, const QDateTime& at);
  static Payload legPayload(const db::WalletTransaction& row);

 private:
  AppDb& db_;
};

}  // namespace qirvane
