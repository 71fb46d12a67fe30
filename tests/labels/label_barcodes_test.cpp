// "Make barcodes": in-store numbers written row by row, rows read again before writing.
#include <gtest/gtest.h>

#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/stock/label_barcodes.h"
#include "products/shop_fixture.h"

namespace qirvane {
namespace {

// Runs makeLabelBarcodes against a seeded shop database and compares the outcome it returns with
// what the tables then hold. The fixture adds a variant to the stocked products, so numbers can go
// to both products and product_variants. The tests first change rows directly in SQL, then pass
// targets that carry no barcode, and read the rows back through barcodeOf. The second test
// supplies its own digits, which makes the drawn numbers predictable.
struct CodeShop : test::Shop {
  CodeShop() {
    stock();
    db->connection().run(QStringLiteral(
        "INSERT INTO product_variants (id, business_id, product_id, name, position, created_at, updated_at) "
        "VALUES ('v1', 'biz', 'p3', 'Large', 0, 0, 0)"));
  }
  // COALESCE turns a NULL barcode into an empty string, so a row without one compares equal to
  // QString(). The table name is put in with arg because SQL cannot bind an identifier; the id is
  // bound.
  QString barcodeOf(const char* table, const char* id) {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT COALESCE(barcode, '') FROM %1 WHERE id = ?").arg(QLatin1String(table)),
                                  QString::fromLatin1(id));
  }
};

TEST(LabelBarcodes, WritesNumbersAndKeepsBarcodesGivenMeanwhile) {
  CodeShop shop;
  // The screen opened without barcodes; meanwhile p2 got one on the product form.
  shop.db->connection().run(QStringLiteral("UPDATE products SET barcode = ' 8901234567890 ' WHERE id = 'p2'"));
  shop.db->connection().run(QStringLiteral("UPDATE products SET deleted_at = 5 WHERE id = 'p5'"));
  // The outcome's codes follow the order of these targets: p1 and v1 get new numbers (made 2), p2
  // gives the one it already has (found 1), and the deleted p5 and the unknown id give no code
  // without setting failed.
  const QList<LabelCodeTarget> targets{{QStringLiteral("p1"), {}},
                                       {QStringLiteral("p2"), {}},
                                       {QStringLiteral("p3"), QStringLiteral("v1")},
                                       {QStringLiteral("p5"), {}},
                                       {QStringLiteral("nope"), {}}};
  const LabelCodeOutcome out = makeLabelBarcodes(*shop.db, QStringLiteral("biz"), QStringLiteral("owner-1"), targets);
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(out.made, 2);
  EXPECT_EQ(out.found, 1);
  ASSERT_EQ(out.codes.size(), 5);
  const QString p1 = shop.barcodeOf("products", "p1");
  EXPECT_EQ(out.codes[0], p1);
  EXPECT_EQ(p1.size(), 13);
  EXPECT_TRUE(p1.startsWith(QStringLiteral("20")));
  EXPECT_EQ(labelCodeKindFor(p1, false), LabelCodeKind::ean13);
  // Nothing written over the barcode the row got meanwhile; it is the row's code.
  EXPECT_EQ(shop.barcodeOf("products", "p2"), QStringLiteral(" 8901234567890 "));
  EXPECT_EQ(out.codes[1], QStringLiteral("8901234567890"));
  EXPECT_EQ(out.codes[2], shop.barcodeOf("product_variants", "v1"));
  EXPECT_EQ(shop.barcodeOf("products", "p3"), QString());
  EXPECT_FALSE(out.codes[3]);
  EXPECT_FALSE(out.codes[4]);
  // One outbox row per number written, for p1 and v1; keeping p2's barcode queues nothing.
  EXPECT_EQ(query::scalar<qint64>(shop.db->connection(),
                                  QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name IN ('products', 'product_variants')")),
            2);
}

TEST(LabelBarcodes, ATakenNumberIsDrawnAgainAndNoFreeNumberSkipsTheRow) {
  CodeShop shop;
  // The first number drawn is already p4's barcode.
  const QString first = QStringLiteral("200000000000") + ean13CheckDigit(QStringLiteral("200000000000"));
  shop.db->connection().run(QStringLiteral("UPDATE products SET barcode = ? WHERE id = 'p4'"), first);
  int calls = 0;
  // Ten digits follow the 20 prefix. The first ten calls give 2000000000008, which p4 holds; the
  // next ten give 201111111111, whose weighted sum 2 + 5 + 3 * 5 = 22 makes the check digit 8.
  const LabelCodeOutcome out = makeLabelBarcodes(*shop.db, QStringLiteral("biz"), QStringLiteral("owner-1"),
                                                 {{QStringLiteral("p1"), {}}}, [&calls] { return calls++ < 10 ? 0 : 1; });
  EXPECT_EQ(out.made, 1);
  EXPECT_EQ(shop.barcodeOf("products", "p1"), QStringLiteral("2011111111111").left(12) + ean13CheckDigit(QStringLiteral("201111111111")));
  // Every number taken: the row is skipped, nothing written.
  const LabelCodeOutcome none = makeLabelBarcodes(*shop.db, QStringLiteral("biz"), QStringLiteral("owner-1"),
                                                  {{QStringLiteral("p2"), {}}}, [] { return 0; });
  EXPECT_EQ(none.made, 0);
  EXPECT_FALSE(none.codes[0]);
  EXPECT_EQ(shop.barcodeOf("products", "p2"), QString());
}

}  // namespace
}  // namespace qirvane
