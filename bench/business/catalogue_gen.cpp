// The benchmark business's catalogue: folders, more products, variants, costs and a
// bill still on its way, written with prepared inserts in one transaction, the same
// every time for the same seed.
#include "business/catalogue_gen.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {
// Fills out a shop that is already in the database: it builds a folder tree, files the shop's
// existing products in it, then adds new products with stock, variants and one open bill. A single
// random engine, seeded from the shape, feeds the draws in sequence, so a draw added or moved
// changes the rows after it. The folder ids collected first are what both groups of products are
// filed by, which is why folders come before products. Ids are built from running counters, so a
// benchmark can name the detail product without a query.
const char* kFolderNames[] = {"Grocery", "Clothes", "Mobile", "Cosmetics", "Hardware", "Medical", "Kitchen", "Toys",
                              "Stationery", "Shoes"};
const char* kCatalogueItems[] = {"Basmati rice", "Cooking oil", "Tea", "Sugar", "Shampoo", "Soap", "Charger", "Cable",
                                 "Screwdriver", "Paracetamol", "Notebook", "Sandal", "Kettle", "Lawn suit", "Bangles"};
const char* kSizes[] = {"Small", "Medium", "Large"};

// Pads the number to six digits, as in cat-folder-000007, so that ids of one kind sort as text in
// the order they were made, up to 999999.
QString catId(const char* kind, int n) { return QStringLiteral("cat-%1-%2").arg(QLatin1String(kind)).arg(n, 6, 10, QLatin1Char('0')); }
}  // namespace

// Number 0 is the first product of the loop over the extra products, so the id names a row only
// when the shape asks for more catalogue products than the shop has.
QString benchCatalogueDetailProduct() { return catId("product", 0); }

qint64 generateCatalogue(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape) {
  if (shape.catalogueProducts <= 0) return 0;
  std::mt19937 rng(shape.seed + 27);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const qint64 at = toUnixSeconds(shape.asOf) - 90 * 86400;
  const QString b = biz.businessId;
  qint64 rows = 0;
  db.transaction([&] {
    auto& c = db.connection();
    // Folders, four levels: a tenth at the top, then a fifth, a quarter and the rest
    // below, each under a folder of the level above.
    const int folders = std::max(0, shape.catalogueFolders);
    // With 150 folders the levels hold 15, 30, 52 and 53, and the bounds, each the end of a level,
    // are 15, 45, 97 and 150.
    const int top = std::max(1, folders / 10), second = folders / 5, third = folders / 4 + folders / 10;
    const int bounds[] = {top, top + second, top + second + third, folders};
    auto folder = c.prepare(QStringLiteral("INSERT INTO product_folders (id, business_id, parent_id, name, position, created_at, updated_at) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QStringList folderIds;
    for (int f = 0; f < folders; ++f) {
      const int level = f < bounds[0] ? 0 : f < bounds[1] ? 1 : f < bounds[2] ? 2 : 3;
      QVariant parent;
      if (level > 0) {
        // The range lo to hi is the level above. Of 150 folders, folder 50 is at level 2, its
        // range is 15 to 45, and its parent is 15 + 50 % 30 = 35, which was inserted earlier.
        const int lo = level == 1 ? 0 : bounds[level - 2], hi = bounds[level - 1];
        parent = folderIds[lo + (f % std::max(1, hi - lo))];
      }
      folder->bindAll(catId("folder", f), b, parent, QStringLiteral("%1 %2").arg(QLatin1String(kFolderNames[f % 10])).arg(f), qint64(f), at, at);
      folder->run();
      folderIds << catId("folder", f);
      ++rows;
    }
    // Every tenth index gets a null folder, which leaves that product at the root; the others go
    // round the folders in turn.
    const auto folderOf = [&](int i) { return folderIds.isEmpty() || i % 10 == 0 ? QVariant() : QVariant(folderIds[i % folderIds.size()]); };
    // The shop's own products are filed too.
    auto file = c.prepare(QStringLiteral("UPDATE products SET folder_id = ?, buy_rate_paisa = price_paisa * 4 / 5 WHERE id = ?"));
    // The ids must match those the shop's products were written with, since an UPDATE that finds
    // no row changes nothing. The index is shifted by one, so product 0 goes to folder 1 and
    // product 9 to the root. These updates are not added to the row count.
    for (int i = 0; i < shape.products; ++i) {
      file->bindAll(folderOf(i + 1), QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0')));
      file->run();
    }
    auto product = c.prepare(QStringLiteral(
        "INSERT INTO products (id, business_id, name, unit, price_paisa, buy_rate_paisa, folder_id, low_stock_threshold, created_at, "
        "updated_at) VALUES (?, ?, ?, 'pcs', ?, ?, ?, ?, ?, ?)"));
    auto move = c.prepare(QStringLiteral(
        "INSERT INTO stock_movements (id, business_id, product_id, variant_id, qty, reason, unit_cost_paisa, cost_value_paisa, "
        "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'purchase', ?, ?, 'owner', ?, ?)"));
    auto variant = c.prepare(QStringLiteral(
        "INSERT INTO product_variants (id, business_id, product_id, name, options_json, position, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    // A shape with 10,000 catalogue products and 2,000 shop products adds 8,000 here. If the shop
    // already has enough, this is zero and only the folders and the filing are done.
    const int extra = std::max(0, shape.catalogueProducts - shape.products);
    int variants = 0, moves = 0;
    for (int i = 0; i < extra; ++i) {
      const QString id = catId("product", i);
      const qint64 price = qint64(pick(50, 20000)) * 100;
      // The price is a whole number of rupees in paisa, so the percentage divides exactly: 500000
      // at 75 percent is 375000.
      const qint64 cost = price * pick(60, 90) / 100;
      const qint64 created = at - qint64(pick(0, 600)) * 86400;
      product->bindAll(id, b, QStringLiteral("%1 %2").arg(QLatin1String(kCatalogueItems[i % 15])).arg(i), price, cost, folderOf(i),
                       i % 7 == 0 ? QVariant(5.0) : QVariant(), created, created);
      product->run();
      ++rows;
      // Product 0 falls under this rule too, so the detail product has no movement of its own and
      // its stock comes from its variants. When the quantity is fixed at zero no random number is
      // drawn.
      const int qty = i % 13 == 0 ? 0 : pick(1, 120);  // some never stocked
      if (qty > 0) {
        // The counter is shared with the variants' movements below, which keeps the movement ids
        // unique across both.
        move->bindAll(catId("move", moves++), b, id, QVariant(), double(qty), cost, cost * qty, created, created);
        move->run();
        ++rows;
      }
      // Product 0 is also a multiple of five, so its case has to be tested first.
      const int count = i == 0 ? kCatalogueDetailVariants : i % 5 == 0 ? 3 : 0;
      for (int v = 0; v < count; ++v) {
        // Three variants take the plain sizes. The detail's 200 repeat the sizes, and the number
        // keeps their names apart: Small / 0, Medium / 1, Large / 2, Small / 3.
        const QString name = count == 3 ? QString::fromLatin1(kSizes[v]) : QStringLiteral("%1 / %2").arg(QLatin1String(kSizes[v % 3])).arg(v);
        variant->bindAll(catId("variant", variants), b, id, name, QStringLiteral("{\"Size\":\"%1\"}").arg(name), qint64(v), created, created);
        variant->run();
        ++rows;
        // Only the first three variants of a product get stock, so 197 of the detail's 200 have no
        // movement. The variant counter goes up after this block because the movement refers to
        // the id just inserted.
        if (v < 3) {
          move->bindAll(catId("move", moves++), b, id, catId("variant", variants), double(pick(1, 20)), cost, cost, created, created);
          move->run();
          ++rows;
        }
        ++variants;
      }
    }
    // A bill on its way: lines of the detail's product not yet received.
    if (extra > 0) {
      // The bill needs product 0 to exist, hence the test on extra. Its amount is 0, and no stock
      // movement is written for its lines.
      const QString bill = catId("bill", 0);
      c.run(QStringLiteral("INSERT INTO supplier_purchases (id, business_id, kind, purchase_date, amount_paisa, bill_no, created_by, "
                           "created_at, updated_at) VALUES (?, ?, 'purchase', ?, 0, 'B-ON-WAY', 'owner', ?, ?)"),
            bill, b, at, at, at);
      ++rows;
      auto line = c.prepare(QStringLiteral(
          "INSERT INTO purchase_items (id, business_id, purchase_id, purchase_date, product_id, item_name, item_key, qty, rate_paisa, "
          "amount_paisa, stock_moved, status, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'ordered', "
          "'owner', ?, ?)"));
      for (int n = 0; n < kCatalogueDetailPending; ++n) {
        const qint64 day = at + qint64(n) * 3600;
        line->bindAll(catId("pline", n), b, bill, day, benchCatalogueDetailProduct(), QStringLiteral("Basmati rice 0"),
                      benchCatalogueDetailProduct(), double(n + 1), qint64(25000), qint64(25000) * (n + 1), day, day);
        line->run();
        ++rows;
      }
    }
  });
  return rows;
}

}  // namespace qirvane::bench
