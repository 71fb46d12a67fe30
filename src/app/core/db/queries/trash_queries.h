#pragma once
// The trash screen's reads: trashed customers, suppliers, khatas, entries, products
// and variants (rows the server has deleted for good left out where they could no
// longer be restored), the balances of trashed parties, and the trashed party ids.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

namespace qirvane {

class AppDb;

struct TrashedEntry {
  db::Entry entry;
  std::optional<QString> khataName;
  std::optional<QString> partyName;
  friend bool operator==(const TrashedEntry&, const TrashedEntry&) = default;
};

struct TrashedVariant {
  bool productLive = false;
  QString productName;
  db::ProductVariant variant;
  friend bool operator==(const TrashedVariant&, const TrashedVariant&) = default;
};

class TrashQueries {
 public:
  explicit TrashQueries(AppDb& db) : db_(db) {}

  // kind: "supplier", "guarantor", "any"; anything else lists every non-supplier.
  std::shared_ptr<Watch<QList<db::Party>>> watchTrashedParties(const QString& businessId, const QString& kind = QStringLiteral("customer"));
  std::shared_ptr<Watch<QList<db::Party>>> watchTrashedSuppliers(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Khata>>> watchTrashedKhatas(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Product>>> watchTrashedProducts(const QString& businessId);  // newest 500
  std::shared_ptr<Watch<QList<TrashedVariant>>> watchTrashedVariantRows(const QString& businessId);  // newest 500
  std::shared_ptr<Watch<QList<TrashedEntry>>> watchTrashedEntriesDetailed(const QString& businessId);
  // Trashed party id -> the sum of the balances of all its khatas (live or trashed).
  std::shared_ptr<Watch<QHash<QString, qint64>>> watchTrashedPartyBalances(const QString& businessId);
  QSet<QString> trashedPartyIdSet(const QString& businessId);
  static QSet<QString> trashedPartyIdSetOn(sqlite::Connection& c, const QString& businessId);

  // One-shot forms of the lists (what the streams deliver).
  QList<db::Party> trashedParties(const QString& businessId, const QString& kind);
  QList<db::Khata> trashedKhatas(const QString& businessId);
  QList<db::Product> trashedProducts(const QString& businessId);
  QList<TrashedVariant> trashedVariantRows(const QString& businessId);
  QList<TrashedEntry> trashedEntriesDetailed(const QString& businessId);
  QHash<QString, qint64> trashedPartyBalances(const QString& businessId);

 private:
  AppDb& db_;
};

// The people-kind condition on the party alias `p` for a trash listing. The home
// people list owns the shared form of this filter; the trash reads use this one
// until the two are joined.
QString trashPeopleKindCondition(const QString& kind);

}  // namespace qirvane
