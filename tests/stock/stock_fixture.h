/*
 * Each test starts from the same small set of seeded rows, then writes stock through the
 * repository and reads back the cached columns and cost pools. The base SetUp runs first because
 * the inserts need its open database. Movements go through the stock ops of the supplier
 * repository, so bills and loose movements share one write path. The clock stands still until a
 * test steps it, so rows written without a step in between carry the same time.
 */
#pragma once
// A fresh account database with one business's products, a supplier and two wallets,
// a pinned clock, and readers of movements, pools and outbox rows.
#include "money/money_fixture.h"

#include <QDateTime>

#include "core/db/row_writes.h"
#include "core/repos/stock_ops.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/cost_engine.h"
#include "core/util/time_util.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/wallets.h"

namespace qirvane::test {

class StockFixture : public MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    db::BusinessesCompanion b;
    b.createdAt = clockNow();
    b.updatedAt = clockNow();
    rows::insert<db::BusinessesTable>(db->connection(), db::BusinessesCompanion::insert("biz", "u", "Shop", b));
    addProduct("P");
    addProduct("BOX", QStringLiteral("box"), 12);
    db::ProductVariantsCompanion v;
    v.createdAt = clockNow();
    v.updatedAt = clockNow();
    rows::insert<db::ProductVariantsTable>(db->connection(), db::ProductVariantsCompanion::insert("V", "biz", "P", "Red", v));
    db::PartiesCompanion s;
    s.createdAt = clockNow();
    s.updatedAt = clockNow();
    rows::insert<db::PartiesTable>(db->connection(), db::PartiesCompanion::insert("S", "biz", "supplier", "Saleem", s));
    rows::insert<db::PartiesTable>(db->connection(), db::PartiesCompanion::insert("S2", "biz", "supplier", "Tariq", s));
    for (const char* w : {"W1", "W2"}) {
      db::WalletsCompanion o;
      o.createdAt = clockNow();
      o.updatedAt = clockNow();
      rows::insert<db::WalletsTable>(db->connection(), db::WalletsCompanion::insert(w, "biz", "cash", w, o));
    }
    // With this cursor set, the accounts count as already pulled once, so a bill may create the
    // supplier's account row. A test that resets the cursor sees bills that make none.
    db->setCursor(QStringLiteral("supplier_accounts"), clockNow());
    repo = std::make_unique<SupplierRepo>(*db);
  }

  QDateTime clockNow() { return qirvane::now(); }
  // The clock advances in milliseconds. The seconds are widened before the multiplication so that
  // it runs in 64 bits.
  void step(int seconds) { clock.advance(qint64(seconds) * 1000); }

  void addProduct(const QString& id, const std::optional<QString>& packUnit = {}, std::optional<double> packSize = {}) {
    db::ProductsCompanion o;
    o.createdAt = clockNow();
    o.updatedAt = clockNow();
    o.packUnit = packUnit;
    o.packSize = packSize;
    rows::insert<db::ProductsTable>(db->connection(), db::ProductsCompanion::insert(id, "biz", "Item " + id, o));
  }

  // The quantity is signed: a sale passes a negative one. Unit is paisa per piece and value is
  // paisa for the whole movement. The result is empty when the movement is refused, as a restock
  // of zero is.
  std::optional<QString> move(const QString& product, double qty, const QString& reason,
                              std::optional<qint64> unit = {}, std::optional<qint64> value = {},
                              std::optional<QString> variant = {}) {
    MovementArgs a;
    a.actorUserId = "u";
    a.businessId = "biz";
    a.productId = product;
    a.reason = reason;
    a.qty = qty;
    a.unitCostPaisa = unit;
    a.costValuePaisa = value;
    a.variantId = variant;
    return db->transaction([&] { return repo->stock().addMovementInTx(a); });
  }

  db::ProductCost pool(const QString& product, std::optional<QString> variant = {}) {
    // The result is unwrapped without a check, so call this only for a product or variant that
    // already has a cost row.
    return readProductCost(db->connection(), "biz", product, variant).value();
  }
  double cached(const QString& product) {
    return query::scalar<double>(db->connection(), "SELECT stock_cached FROM products WHERE id = ?", product);
  }

  std::unique_ptr<SupplierRepo> repo;
};

}  // namespace qirvane::test
