#pragma once
// Stock sent out of a shop: to a place outside the books (one "transfer_out"
// movement) or to another shop of the account (a pair of movements under one pair
// id), carrying the sending pool's average cost; trashed and restored as one unit.
// The movements themselves go through the stock port.
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/stock/cost_fold.h"  // roundHalfUpPaisa
#include "core/repos/ledger_seams.h"
#include "db/tables/stock_movements.h"

namespace qirvane {

class AppDb;

struct TransferArgsOut {
  QString actorUserId;
  QString businessId;
  std::optional<QString> destBusinessId;
  QString destLabel;
  std::optional<QString> destProductId;
  double qty = 0;
  std::optional<QString> destVariantId;
  QString note;
  QString productId;
  std::optional<QString> variantId;
};

class TransferRepo {
 public:
  explicit TransferRepo(AppDb& db, LedgerPorts ports = {});

  // The pair id of a paired transfer; none for a one-sided one and when nothing was
  // sent. Throws ArgumentError for a paired transfer without both a destination shop
  // and product, and for a shop sending to itself; RowGone, with nothing written, when
  // the product or piece, or the one it goes to, is gone or trashed.
  std::optional<QString> send(const TransferArgsOut& a);
  // The stamp used, or none when nothing was trashed.
  std::optional<QDateTime> trashLeg(const QString& actorUserId, const QString& movementId);
  // Brings back the legs trashed with `stamp`. False, and nothing written, when none
  // carries it any more (restored, or taken back again, elsewhere meanwhile).
  bool restoreLeg(const QString& actorUserId, const QString& movementId, const QDateTime& stamp);

  std::optional<QString> businessName(const QString& businessId);
  std::optional<db::StockMovement> movement(const QString& movementId);

 private:
  AppDb& db_;
  LedgerPorts ports_;
};

// The business has at least one live piece of the product in stock.
bool hasLivePieces(AppDb& db, const QString& businessId, const QString& productId);

}  // namespace qirvane
