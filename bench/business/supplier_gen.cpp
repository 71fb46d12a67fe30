/*
 * Fills a benchmark database with purchase bills, supplier payments, stock movements and label
 * codes, drawing quantities, rates, days and owners from generators seeded by the shape, so the
 * same shape and library give the same draws. The supplier side loads suppliers and product
 * prices, deals out an owner for each row, writes the bills and then the payments, which pick from
 * the bills kept in memory. Stock totals and owed balances are brought up to date at the end. The
 * label side works mostly by index, so the helper functions can recompute any code from its number
 * alone. Products and suppliers must be in the database beforehand.
 */
#include "business/supplier_gen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/wallet_legs.h"
#include "core/stock/label_codes.h"
#include "core/util/rounding.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {

// Picked with pick(0, 5), so a change in the number of names needs the same change in that range.
const char* kLooseItems[] = {"Packing tape", "Carton", "Delivery charges", "Screws", "Cable ties", "Labour"};

// Pads to six digits so that ids sort as text in number order up to 999999: supGenId("bill", 42)
// gives "bill-000042".
QString supGenId(const char* kind, int n) {
  return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 6, 10, QLatin1Char('0'));
}

// Thirteen digits with a correct check digit: the prefix, then n in ten digits.
QString ean13Of(const char* prefix, int n) {
  // A two-digit prefix and ten digits make the twelve that the check digit is computed from.
  // Prefix "20" with n = 7 gives 200000000007; the weighted sum is 2 + 7 * 3 = 23, so the check
  // digit is 7 and the code 2000000000077.
  const QString twelve = QLatin1String(prefix) + QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
  return twelve + ean13CheckDigit(twelve);
}

// The state of one run. It keeps references to the database and the shape, so both must outlive
// it, and its id counters start at zero with each object.
class SupplierBook {
 public:
  SupplierBook(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz)
      : db_(db), shape_(shape), biz_(biz.businessId), rng_(shape.seed ^ 0x5a99u) {}

  void run();

 private:
  // Both ends are included, and lo must not exceed hi; callers guard the ranges that could be
  // empty.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // Prepares the statement anew on each call. The values must match the question marks in number
  // and order; run() also uses it for an UPDATE.
  template <typename... A>
  void insert(const QString& sql, const A&... values) {
    auto s = db_.connection().prepare(sql);
    s->bindAll(values...);
    s->run();
  }
  // Owners of n rows: the two named suppliers first, a tenth of the rest to the bazaar
  // (an empty owner), the rest spread over the other suppliers.
  QList<QString> owners(int total, int heavy, int statement);
  // What a later payment needs to know of a bill. linked turns true once a payment has been made
  // with it, so a bill gets at most one such payment.
  struct Bill {
    QString id;
    qint64 at = 0;
    qint64 amount = 0;
    bool linked = false;
  };
  void writeBill(int n, const QString& owner);
  void writePayment(int n, const QString& owner);

  AppDb& db_;
  const BusinessShape& shape_;
  QString biz_;
  std::mt19937 rng_;
  QStringList suppliers_;
  QList<qint64> prices_;
  QHash<QString, QList<Bill>> bills_;  // by owner ("" the bazaar)
  QHash<QString, double> stockIn_;     // product id: base units taken in
  // Both run on across all bills, which keeps the ids unique; moveNo_ advances only for lines with
  // a product.
  int itemNo_ = 0, moveNo_ = 0;
  // The period in Unix seconds, set by run() before anything is dated.
  qint64 start_ = 0, end_ = 0;
};

// With total 1000, heavy 250 and statement 125, rows 0 to 249 go to the first supplier and 250 to
// 374 to the second; from 375 on, each row whose index divides by ten goes to the bazaar.
QList<QString> SupplierBook::owners(int total, int heavy, int statement) {
  QList<QString> out;
  // Zero when there are just two suppliers. The remaining rows then all go to the bazaar, and the
  // test order keeps pick() from getting an empty range.
  const int others = int(suppliers_.size()) - 2;
  for (int i = 0; i < total; ++i) {
    if (i < heavy) out << suppliers_[0];
    else if (i < heavy + statement) out << suppliers_[1];
    else if (others <= 0 || i % 10 == 0) out << QString();
    else out << suppliers_[2 + pick(0, others - 1)];
  }
  return out;
}

// Builds the three lines in memory first, because the bill's row carries their total, then writes
// the bill, its lines and their stock movements.
void SupplierBook::writeBill(int n, const QString& owner) {
  const QString id = supGenId("bill", n);
  const qint64 day = 86400;
  // A whole day within the period plus at most 19 * 3600 + 3599 = 71,999 seconds, which is less
  // than a day, so the time stays before end_. The period must be at least one day long.
  const qint64 at = start_ + qint64(pick(0, int((end_ - start_) / day) - 1)) * day + pick(9, 19) * 3600 + pick(0, 3599);
  const QDateTime when = fromUnixSeconds(at);
  // The purchase date is the local midnight of that day, while created_at keeps the exact second.
  const qint64 billDay = toUnixSeconds(localMidnight(when));
  // Returns keep positive amounts on the bill and its lines; the kind tells them apart, and only
  // the stock quantity changes sign.
  const bool isReturn = chance(0.03);
  const QString kind = isReturn ? QStringLiteral("return") : QStringLiteral("purchase");
  const QVariant supplier = owner.isEmpty() ? QVariant() : QVariant(owner);
  qint64 total = 0;
  struct Line {
    QString itemId;
    std::optional<QString> product;
    QString name;
    double qty;
    qint64 rate;
  };
  QList<Line> lines;
  for (int k = 0; k < 3; ++k) {
    Line l;
    l.itemId = supGenId("pitem", itemNo_++);
    // With no products every line is a loose item.
    if (!prices_.isEmpty() && chance(0.85)) {
      const int p = pick(0, int(prices_.size()) - 1);
      // The position in prices_ doubles as the product's number, which holds as long as the
      // product ids run from product-000000 without gaps in id order.
      l.product = supGenId("product", p);
      l.name = QStringLiteral("Item %1").arg(p);
      l.qty = pick(1, 20);
      // Buys at 60 to 85 percent of the sale price, rounded down, and at no less than 100 paisa: a
      // price of 12,345 at 70 percent gives 8,641.
      l.rate = std::max<qint64>(100, prices_[p] * pick(60, 85) / 100);
    } else {
      l.name = QLatin1String(kLooseItems[pick(0, 5)]);
      l.qty = pick(1, 5);
      l.rate = qint64(pick(50, 2000)) * 100;
    }
    // Adds the amount rounded per line, by the same formula as the line's own row below, so the
    // bill's total equals the sum of its lines.
    total += roundHalfAwayPaisa(l.qty * double(l.rate));
    lines << l;
  }
  insert(QStringLiteral("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, amount_paisa, bill_no, "
                        "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"),
         id, biz_, supplier, kind, billDay, total, chance(0.7) ? QVariant(QStringLiteral("B-%1").arg(n + 1)) : QVariant(), at, at);
  for (const Line& l : lines) {
    const qint64 amount = roundHalfAwayPaisa(l.qty * double(l.rate));
    // The line's key: the product, else the name lower-cased.
    const QString key = l.product ? *l.product : l.name.trimmed().toLower();
    insert(QStringLiteral("INSERT INTO purchase_items (id, business_id, purchase_id, supplier_party_id, purchase_date, product_id, item_name, "
                          "item_key, qty, unit, rate_paisa, amount_paisa, stock_moved, created_by, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, 'owner', ?, ?)"),
           l.itemId, biz_, id, supplier, billDay, l.product ? QVariant(*l.product) : QVariant(), l.name, key, l.qty, l.rate, amount,
           qint64(l.product ? 1 : 0), at, at);
    // Loose items have no product to stock, so they end here with stock_moved 0.
    if (!l.product) continue;
    // The stock intake (a return takes the units out), costed at the line's unit cost.
    const double qty = isReturn ? -l.qty : l.qty;
    // The unit cost divides by the unsigned quantity, so it stays positive for a return: 7 units
    // at 8,641 cost 60,487, and 60,487 / 7 gives 8,641 again.
    insert(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, unit_cost_paisa, cost_value_paisa, "
                          "purchase_item_id, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, 'restock', ?, ?, ?, 'owner', ?, ?)"),
           supGenId("move-bill", moveNo_++), biz_, *l.product, qty, roundHalfAwayPaisa(double(amount) / l.qty), amount, l.itemId, at, at);
    // Collected with its sign here and added to the product's row once, after all bills.
    stockIn_[*l.product] += qty;
  }
  // Returns are left out, so no payment can be linked to one.
  if (!isReturn) bills_[owner].append(Bill{id, at, total, false});
}

// Either pays part or all of an open bill, or stands alone with its own date, amount and
// direction; then writes the payment and one wallet transaction per leg.
void SupplierBook::writePayment(int n, const QString& owner) {
  const QString id = supGenId("suppay", n);
  QList<Bill>& open = bills_[owner];
  QVariant purchase;
  qint64 at = 0, amount = 0;
  QString direction = QStringLiteral("out");
  QVariant reason;
  // About two in five payments are made with a bill of the same supplier.
  if (!open.isEmpty() && chance(0.4)) {
    // Four random tries at a bill without a payment. If all four hit linked bills, the payment
    // stands alone, which bounds the work when few are left.
    Bill* b = nullptr;
    for (int tries = 0; tries < 4 && !b; ++tries) {
      Bill& c = open[pick(0, int(open.size()) - 1)];
      if (!c.linked) b = &c;
    }
    if (b) {
      b->linked = true;
      purchase = b->id;
      at = b->at + 60;
      // Pays 30 to 100 percent. Three lines of at least 100 paisa make a bill at least 300, so the
      // floor of 100 cannot exceed the bill: 30 percent of 300 is 90 and becomes 100.
      amount = std::max<qint64>(100, b->amount * pick(30, 100) / 100);
    }
  }
  // A linked payment has its bill's time plus a minute, so zero here means no bill was found.
  if (at == 0) {
    const qint64 day = 86400;
    at = start_ + qint64(pick(0, int((end_ - start_) / day) - 1)) * day + pick(9, 19) * 3600 + pick(0, 3599);
    amount = qint64(pick(20, 3000)) * 1000;
    // Rolls 0 to 2 are refunds, 3 and 4 are bonuses with a smaller amount of their own, and the
    // other 95 are money paid out.
    const int roll = pick(0, 99);
    if (roll < 3) direction = QStringLiteral("in");  // money that came back
    else if (roll < 5) {
      direction = QStringLiteral("in");
      reason = QStringLiteral("bonus");
      amount = qint64(pick(5, 200)) * 1000;
    }
  }
  const QDateTime when = fromUnixSeconds(at);
  const QDateTime payDay = localMidnight(when);
  // The wallets it went through: mostly cash, some bank or Easypaisa, about one in seven
  // split over two.
  QList<WalletLeg> legs;
  const int w = pick(0, 9);
  const QString first = w < 6 ? QStringLiteral("wallet-cash") : w < 9 ? QStringLiteral("wallet-bank") : QStringLiteral("wallet-easypaisa");
  // The second leg takes the remainder, so the legs add up exactly: 10,000 at 35 percent splits
  // into 3,500 and 6,500. The lower limit of 200 keeps both legs above zero.
  if (amount >= 200 && chance(0.15)) {
    const qint64 part = amount * pick(20, 80) / 100;
    // Differs from the first wallet in every case; the leg ids below are told apart by their
    // wallet.
    const QString second = first == u"wallet-cash" ? QStringLiteral("wallet-bank") : QStringLiteral("wallet-cash");
    legs = {{first, part}, {second, amount - part}};
  } else {
    legs = {{first, amount}};
  }
  // The payment row has room for one wallet, so it names the primary leg; the full split is in the
  // wallet transactions.
  const QString primary = primaryLegOf(legs).walletId;
  insert(QStringLiteral("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, payment_date, amount_paisa, wallet_id, "
                        "purchase_id, reason, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"),
         id, biz_, owner.isEmpty() ? QVariant() : QVariant(owner), direction, toUnixSeconds(payDay), amount, primary, purchase, reason, at,
         at);
  // Computed once from the day, direction and complete leg list, then shared by all legs of the
  // payment.
  const QString gen = legGenFor(payDay, direction, legs);
  for (const WalletLeg& leg : legs)
    insert(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, source_id, "
                          "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'supplier_payment', ?, 'owner', ?, ?)"),
           derivedLegId(QStringLiteral("supplier_payment"), id, gen, leg.walletId), biz_, leg.walletId, direction, leg.amountPaisa,
           toUnixSeconds(payDay), id, at, at);
}

void SupplierBook::run() {
  if (shape_.supplierBills <= 0 && shape_.supplierPayments <= 0) return;
  auto& c = db_.connection();
  suppliers_ = query::queryMapped<QString>(
      c, QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND kind = 'supplier' AND deleted_at IS NULL ORDER BY id"),
      [](const sqlite::Statement& s) { return s.text(0); }, biz_);
  // The first two suppliers are addressed by index in owners(), so fewer than two leaves the book
  // unwritten.
  if (suppliers_.size() < 2) return;
  prices_ = query::queryMapped<qint64>(c, QStringLiteral("SELECT price_paisa FROM products WHERE business_id = ? ORDER BY id"),
                                       [](const sqlite::Statement& s) { return s.i64(0); }, biz_);
  end_ = toUnixSeconds(shape_.asOf) - 3600;
  start_ = end_ - qint64(shape_.years) * 365 * 86400;

  // Every supplier has its account, as the first write to a supplier makes it.
  for (const QString& s : suppliers_) {
    const qint64 at = start_;
    insert(QStringLiteral("INSERT OR IGNORE INTO supplier_accounts (id, business_id, party_id, opening_owed_paisa, owed_paisa, created_by, "
                          "created_at, updated_at) VALUES (?, ?, ?, 0, 0, 'owner', ?, ?)"),
           supplierAccountIdFor(biz_, s), biz_, s, at, at);
  }
  const int bills = shape_.supplierBills;
  // The caps keep a small shape spread out: 4,000 bills give 1,000 and 500 to the named suppliers,
  // 8,000 give the full 2,000 and 600.
  const QList<QString> billOwners =
      owners(bills, std::min(kHeavySupplierBills, bills / 4), std::min(kStatementSupplierBills, bills / 8));
  for (int i = 0; i < bills; ++i) writeBill(i, billOwners[i]);
  const int payments = shape_.supplierPayments;
  const QList<QString> payOwners =
      owners(payments, std::min(kHeavySupplierPayments, payments / 4), std::min(kStatementSupplierPayments, payments / 8));
  // Must follow the bills, since payments choose from bills_.
  for (int i = 0; i < payments; ++i) writePayment(i, payOwners[i]);

  // The products' stock as the movements left it, and each supplier's owed balance.
  for (auto it = stockIn_.constBegin(); it != stockIn_.constEnd(); ++it)
    insert(QStringLiteral("UPDATE products SET stock_cached = stock_cached + ? WHERE id = ?"), it.value(), it.key());
  // The accounts were inserted with zero owed, so this has to come after the last bill and
  // payment.
  SupplierQueries(db_).recomputeSupplierBalances();
}

}  // namespace

void generateSupplierBook(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz) {
  SupplierBook book(db, shape, biz);
  db.transaction([&] { book.run(); });
}

// Uses the same filter and order as run(), so the rank matches the index that owners() deals by.
QString benchSupplierOfRank(AppDb& db, const QString& businessId, int rank) {
  return query::queryMapped<QString>(db.connection(),
                                     QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND kind = 'supplier' AND deleted_at IS "
                                                    "NULL ORDER BY id LIMIT 1 OFFSET ?"),
                                     [](const sqlite::Statement& s) { return s.text(0); }, businessId, qint64(rank))
      .value(0);
}

// The differing prefixes keep product and variant barcodes from colliding for the same n.
QString benchProductBarcode(int n) { return ean13Of("20", n); }
QString benchVariantBarcode(int n) { return ean13Of("21", n); }
// Fifteen digits, stepping by 7919: n = 0 gives 351000000000000 and n = 1 gives 351000000007919.
QString benchLotImei(int n) { return QStringLiteral("35%1").arg(qint64(n) * 7919 + 1000000000000LL, 13, 10, QLatin1Char('0')); }

void generateLabelCodes(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz) {
  if (shape.productBarcodes <= 0 && shape.barcodeVariants <= 0 && shape.serialLots <= 0) return;
  std::mt19937 rng(shape.seed ^ 0x1abe1u);
  const QString b = biz.businessId;
  auto& c = db.connection();
  auto run = [&c](const QString& sql, const auto&... values) {
    auto s = c.prepare(sql);
    s->bindAll(values...);
    s->run();
  };
  db.transaction([&] {
    const int products = shape.products;
    const qint64 at = toUnixSeconds(shape.asOf) - 30 * 86400;
    // In-store numbers on the first products.
    for (int i = 0; i < std::min(products, shape.productBarcodes); ++i)
      run(QStringLiteral("UPDATE products SET barcode = ? WHERE id = ?"), benchProductBarcode(i), supGenId("product", i));
    // Variants with their own barcodes, three to a product from the product after the
    // last one with a barcode of its own.
    const char* sizes[] = {"Small", "Medium", "Large"};
    for (int v = 0; v < shape.barcodeVariants && products > 0; ++v) {
      // With 500 product barcodes, variants 0 to 2 go to product 500 and 3 to 5 to product 501;
      // past the last product the numbering wraps to the first.
      const QString product = supGenId("product", (shape.productBarcodes + v / 3) % products);
      run(QStringLiteral("INSERT INTO product_variants (id, business_id, product_id, name, options_json, barcode, position, created_by, "
                         "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"),
          supGenId("lblvariant", v), b, product, QString::fromLatin1(sizes[v % 3]),
          QStringLiteral("{\"Size\":\"%1\"}").arg(QLatin1String(sizes[v % 3])), benchVariantBarcode(v), qint64(v % 3), at, at);
    }
    // IMEI units of the phones (every 14th product), tracked, each phone's units taken
    // in by one stock movement.
    QList<int> phones;
    for (int i = 0; i < products; i += 14) phones << i;
    // Leaves only the lambda, so the barcodes and variants written above still stand.
    if (phones.isEmpty() || shape.serialLots <= 0) return;
    // Units are dealt in turn: 7 lots over 3 phones give 3, 2 and 2.
    QHash<int, int> per;
    for (int n = 0; n < shape.serialLots; ++n) per[phones[n % phones.size()]] += 1;
    int lot = 0;
    // Walks the list rather than the hash, whose order may vary between runs, so lot numbers and
    // costs stay repeatable.
    for (int p : phones) {
      const int count = per.value(p);
      if (count == 0) continue;
      const QString product = supGenId("product", p);
      const QString move = supGenId("move-lots", p);
      const qint64 cost = qint64(std::uniform_int_distribution<int>(20000, 90000)(rng)) * 100;
      // The stock added, the movement's quantity and the number of lots are all count and must
      // stay equal.
      run(QStringLiteral("UPDATE products SET track_units = 1, stock_cached = stock_cached + ? WHERE id = ?"), double(count), product);
      run(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, unit_cost_paisa, cost_value_paisa, "
                         "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, 'restock', ?, ?, 'owner', ?, ?)"),
          move, b, product, double(count), cost, cost * count, at, at);
      // lot runs on across phones, so the n-th lot has the code benchLotImei(n), and each is
      // created a second after the one before.
      for (int k = 0; k < count; ++k, ++lot)
        run(QStringLiteral("INSERT INTO stock_lots (id, business_id, product_id, lot_code, qty_initial, qty_remaining, unit_cost_paisa, "
                           "status, source, intake_movement_id, created_by, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, 1, 1, ?, 'in_stock', 'manual', ?, 'owner', ?, ?)"),
            supGenId("lot", lot), b, product, benchLotImei(lot), cost, move, at + lot, at + lot);
    }
  });
}

}  // namespace qirvane::bench
