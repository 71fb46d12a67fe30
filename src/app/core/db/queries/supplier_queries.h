#pragma once
// Supplier balances (the owed cache and its rebuilds) and the supplier reads: totals,
// the supplier list, net quantities bought, who sold a product, bonuses.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

// Every supplier account's owed cache from its opening amount and live bills and
// payments, on any connection (a restore runs on its long job's own).
void recomputeSupplierBalances(sqlite::Connection& c);

struct SupplierTotals {
  qint64 advancePaisa = 0;
  qint64 owedPaisa = 0;
  qint64 paidPaisa = 0;
  qint64 purchasedPaisa = 0;
  qint64 refundedPaisa = 0;
  qint64 returnedPaisa = 0;
  friend bool operator==(const SupplierTotals&, const SupplierTotals&) = default;
};

struct SupplierListItem {
  std::optional<QDateTime> lastPurchaseDate;
  qint64 owedPaisa = 0;
  db::Party party;
  std::optional<qint64> paymentTermsDays;
  friend bool operator==(const SupplierListItem&, const SupplierListItem&) = default;
};

struct SupplierListArgs {
  int limit = 500;
  QString sort = QStringLiteral("owed");  // "name", "recent", anything else: most owed first
  QString query;
  QString filter = QStringLiteral("all");  // "has_balance", "advance", "settled"
  bool hideZero = false;
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  std::optional<qint64> minOwedPaisa;
  std::optional<qint64> maxOwedPaisa;
  friend bool operator==(const SupplierListArgs&, const SupplierListArgs&) = default;
};

struct ProductSupplierQty {
  double netQty = 0;
  std::optional<QString> supplierName;
  std::optional<QString> supplierPartyId;
  friend bool operator==(const ProductSupplierQty&, const ProductSupplierQty&) = default;
};

struct SupplierBonus {
  qint64 count = 0;
  QString name;
  qint64 paisa = 0;
  std::optional<QString> partyId;
  friend bool operator==(const SupplierBonus&, const SupplierBonus&) = default;
};

class SupplierQueries {
 public:
  explicit SupplierQueries(AppDb& db) : db_(db) {}

  // Cache rebuilds: no outbox rows; the caller queues the account when it must.
  void recomputeSupplierBalances();
  // The same for some accounts (a rebuild in steps: every account's ids, then a few a step).
  QStringList supplierAccountIds();
  void recomputeSupplierBalancesOf(const QStringList& accountIds);
  void rebuildSupplierCache(const QString& supplierAccountId);

  SupplierTotals supplierTotals(const QString& businessId, const std::optional<QString>& partyId = {},
                                const std::optional<QDateTime>& from = {}, const std::optional<QDateTime>& to = {});
  std::shared_ptr<Watch<SupplierTotals>> watchSupplierTotals(const QString& businessId, const std::optional<QString>& partyId = {},
                                                             const std::optional<QDateTime>& from = {},
                                                             const std::optional<QDateTime>& to = {});
  SupplierTotals bazaarTotals(const QString& businessId);
  std::shared_ptr<Watch<SupplierTotals>> watchBazaarTotals(const QString& businessId);
  QList<SupplierListItem> supplierList(const QString& businessId, const SupplierListArgs& args);
  std::shared_ptr<Watch<QList<SupplierListItem>>> watchSupplierList(const QString& businessId, const SupplierListArgs& args);
  QHash<QString, double> netPurchasedBySupplier(const QString& businessId, const std::optional<QString>& supplierPartyId);
  std::shared_ptr<Watch<QHash<QString, double>>> watchNetPurchasedBySupplier(const QString& businessId,
                                                                            const std::optional<QString>& supplierPartyId);
  QList<ProductSupplierQty> suppliersWhoSoldProduct(const QString& businessId, const QString& productId);
  std::shared_ptr<Watch<QList<ProductSupplierQty>>> watchSuppliersWhoSoldProduct(const QString& businessId, const QString& productId);
  QList<SupplierBonus> supplierBonusBySupplier(const QString& businessId, const QDate& from, const QDate& to, const QString& noSupplierLabel);
  std::shared_ptr<Watch<QList<SupplierBonus>>> watchSupplierBonusBySupplier(const QString& businessId, const QDate& from, const QDate& to,
                                                                           const QString& noSupplierLabel);

  // The same reads on a given connection (a worker's, for reads off the UI thread).
  static SupplierTotals supplierTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QString>& partyId = {},
                                         const std::optional<QDateTime>& from = {}, const std::optional<QDateTime>& to = {});
  static SupplierTotals bazaarTotalsOn(sqlite::Connection& c, const QString& businessId);
  static QList<SupplierListItem> supplierListOn(sqlite::Connection& c, const QString& businessId, const SupplierListArgs& args);
  static QList<SupplierBonus> supplierBonusBySupplierOn(sqlite::Connection& c, const QString& businessId, const QDate& from,
                                                        const QDate& to, const QString& noSupplierLabel);

 private:
  AppDb& db_;
};

}  // namespace qirvane
