// Which row a scanned code names, on a small shop: lots, variants, products and ids.
#include <gtest/gtest.h>

#include "core/prefs/user_prefs.h"
#include "core/stock/scan_resolver.h"
#include "products/shop_fixture.h"

namespace qirvane {
namespace {

// Fills a small shop with rows that share codes and checks which of them a raw scanned text names.
// ScanShop inserts products, variants and lots in its constructor, and resolve() asks a new
// ScanResolver about business 'biz' each time. The precedence test walks a table of texts and
// compares the kind, the cleaned code and the ids of the rows found. A lot's code outranks a
// barcode, and rows that are trashed or belong to another business do not answer. The last test
// checks the cleaning of codes without a database.
const QString kPid = QStringLiteral("0f8e2d3c-1111-4222-8333-944455566677");
const QString kVid = QStringLiteral("1a2b3c4d-aaaa-4bbb-8ccc-ddddeeeeffff");

// The rows depend on each other: a code is shared by several of them so that one case can show
// which wins. Changing a barcode here can change the meaning of a case that never mentions that
// row.
struct ScanShop : test::Shop {
  ScanShop() {
    auto& c = db->connection();
    // The trashed flag becomes a non-null deleted_at; the value 5 has no meaning beyond that.
    auto prod = [&c](const QString& id, const QString& biz, const QVariant& barcode, bool trashed) {
      c.run(QStringLiteral("INSERT INTO products (id, business_id, name, price_paisa, barcode, deleted_at, created_at, updated_at) "
                           "VALUES (?, ?, ?, 100, ?, ?, 0, 0)"),
            id, biz, QStringLiteral("P ") + id, barcode, trashed ? QVariant(qint64(5)) : QVariant());
    };
    auto variant = [&c](const QString& id, const QString& product, const QVariant& barcode, bool trashed) {
      c.run(QStringLiteral("INSERT INTO product_variants (id, business_id, product_id, name, barcode, deleted_at, position, "
                           "created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, 0, 0, 0)"),
            id, product, QStringLiteral("V ") + id, barcode, trashed ? QVariant(qint64(5)) : QVariant());
    };
    // The created argument matters only where two lots share a code, as with IMEI-1.
    auto lot = [&c](const QString& id, const QString& product, const QVariant& variantId, const QString& code, const QVariant& imei2,
                    const QString& status, qint64 created) {
      c.run(QStringLiteral("INSERT INTO stock_lots (id, business_id, product_id, variant_id, lot_code, imei2, status, created_at, "
                           "updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, 0)"),
            id, product, variantId, code, imei2, status, created);
    };
    prod(QStringLiteral("phone"), QStringLiteral("biz"), QStringLiteral("P-BAR"), false);
    prod(QStringLiteral("gone"), QStringLiteral("biz"), QStringLiteral("GONE-BAR"), true);
    prod(QStringLiteral("shirt"), QStringLiteral("biz"), QStringLiteral("BOTH"), false);
    // Carries the same barcode as the variant orphan, whose own product is in the trash.
    prod(QStringLiteral("fallback"), QStringLiteral("biz"), QStringLiteral("VGONE"), false);
    prod(QStringLiteral("elsewhere"), QStringLiteral("biz2"), QStringLiteral("OTHER-BIZ"), false);
    // No barcode, so this product can be found by its id alone; the variant kVid is set up the
    // same way.
    prod(kPid, QStringLiteral("biz"), QVariant(), false);
    variant(QStringLiteral("red"), QStringLiteral("shirt"), QStringLiteral("BOTH"), false);
    variant(QStringLiteral("blue"), QStringLiteral("shirt"), QStringLiteral("V-BLUE"), true);
    // The variant itself is live; it is its product, gone, that is trashed.
    variant(QStringLiteral("orphan"), QStringLiteral("gone"), QStringLiteral("VGONE"), false);
    variant(QStringLiteral("dup1"), QStringLiteral("shirt"), QStringLiteral("DUP"), false);
    variant(QStringLiteral("dup2"), QStringLiteral("shirt"), QStringLiteral("DUP"), false);
    variant(kVid, QStringLiteral("shirt"), QVariant(), false);
    // Two lots share IMEI-1. The sold one was created later, at 10 against 5, so picking by newest
    // alone would give the wrong lot.
    lot(QStringLiteral("l-old"), QStringLiteral("phone"), QVariant(), QStringLiteral("IMEI-1"), QVariant(), QStringLiteral("sold"), 10);
    lot(QStringLiteral("l-in"), QStringLiteral("phone"), QVariant(), QStringLiteral("IMEI-1"), QVariant(), QStringLiteral("in_stock"), 5);
    // BOTH now sits on three rows: the shirt's barcode, the red variant's barcode and this lot's
    // second IMEI. The lot has to win and bring its product and variant along.
    lot(QStringLiteral("l-both"), QStringLiteral("shirt"), QStringLiteral("red"), QStringLiteral("L-BOTH"), QStringLiteral("BOTH"),
        QStringLiteral("in_stock"), 1);
    // The lot is in stock but points at the trashed variant blue.
    lot(QStringLiteral("l-trashedv"), QStringLiteral("shirt"), QStringLiteral("blue"), QStringLiteral("L-BLUE"), QVariant(),
        QStringLiteral("in_stock"), 1);
    // Its second IMEI equals the phone's barcode, so P-BAR could stop at this lot if its trashed
    // product were not noticed.
    lot(QStringLiteral("l-gonep"), QStringLiteral("gone"), QVariant(), QStringLiteral("L-GONE"), QStringLiteral("P-BAR"),
        QStringLiteral("in_stock"), 1);
    // A serial number names its unit; a trashed lot and another business's lot do not.
    c.run(QStringLiteral("INSERT INTO stock_lots (id, business_id, product_id, lot_code, serial_no, status, deleted_at, created_at, "
                         "updated_at) VALUES ('l-serial', 'biz', 'phone', 'L-SER', 'SER-9', 'in_stock', NULL, 1, 0), "
                         "('l-trashed', 'biz', 'phone', 'L-TRASH', NULL, 'in_stock', 5, 1, 0), "
                         "('l-other', 'biz2', 'elsewhere', 'L-OTHER', 'SER-OTHER', 'in_stock', NULL, 1, 0)"));
  }
  ScanHit resolve(const QString& raw) { return ScanResolver(*db).resolveScan(QStringLiteral("biz"), raw); }
};

TEST(ScanResolve, Precedence) {
  ScanShop shop;
  // The last three fields are the ids of the expected rows; an empty one means the hit must not
  // carry such a row.
  struct Case {
    QString raw;
    ScanHitKind kind;
    QString code, product, variant, lot;
  };
  // A null QString, which compares equal to an empty one, written where no row is expected.
  const QString n;
  const QList<Case> cases{
      // The in-stock lot wins over a newer sold one; a lot's code names the unit even when
      // the same code is a barcode.
      {QStringLiteral("IMEI-1"), ScanHitKind::unit, QStringLiteral("IMEI-1"), QStringLiteral("phone"), n, QStringLiteral("l-in")},
      {QStringLiteral("BOTH"), ScanHitKind::unit, QStringLiteral("BOTH"), QStringLiteral("shirt"), QStringLiteral("red"),
       QStringLiteral("l-both")},
      // A lot whose variant is trashed still names the unit, without the variant.
      {QStringLiteral("L-BLUE"), ScanHitKind::unit, QStringLiteral("L-BLUE"), QStringLiteral("shirt"), n, QStringLiteral("l-trashedv")},
      // A lot of a trashed product is passed over: its second IMEI is then a product barcode.
      {QStringLiteral("P-BAR"), ScanHitKind::product, QStringLiteral("P-BAR"), QStringLiteral("phone"), n, n},
      {QStringLiteral("L-GONE"), ScanHitKind::none, QStringLiteral("L-GONE"), n, n, n},
      // A variant of a trashed product gives way to the product barcode.
      {QStringLiteral("VGONE"), ScanHitKind::product, QStringLiteral("VGONE"), QStringLiteral("fallback"), n, n},
      {QStringLiteral("V-BLUE"), ScanHitKind::none, QStringLiteral("V-BLUE"), n, n, n},
      {QStringLiteral("SER-9"), ScanHitKind::unit, QStringLiteral("SER-9"), QStringLiteral("phone"), n, QStringLiteral("l-serial")},
      {QStringLiteral("L-TRASH"), ScanHitKind::none, QStringLiteral("L-TRASH"), n, n, n},
      {QStringLiteral("L-OTHER"), ScanHitKind::none, QStringLiteral("L-OTHER"), n, n, n},
      {QStringLiteral("SER-OTHER"), ScanHitKind::none, QStringLiteral("SER-OTHER"), n, n, n},
      {QStringLiteral("GONE-BAR"), ScanHitKind::none, QStringLiteral("GONE-BAR"), n, n, n},
      {QStringLiteral("OTHER-BIZ"), ScanHitKind::none, QStringLiteral("OTHER-BIZ"), n, n, n},
      // Control characters anywhere and blanks around are dropped.
      {QStringLiteral(" P-B\u0000AR\r\n\t"), ScanHitKind::product, QStringLiteral("P-BAR"), QStringLiteral("phone"), n, n},
      {QStringLiteral("p-bar"), ScanHitKind::none, QStringLiteral("p-bar"), n, n, n},
      {QStringLiteral(" \r\n\u0001 "), ScanHitKind::none, QString(), n, n, n},
      // Ids: a product's, a variant's (with its product), upper case and strangers not.
      {kPid, ScanHitKind::product, kPid, kPid, n, n},
      {kVid, ScanHitKind::variant, kVid, QStringLiteral("shirt"), kVid, n},
      {kPid.toUpper(), ScanHitKind::none, kPid.toUpper(), n, n, n},
      {QStringLiteral("99999999-1111-4222-8333-944455566677"), ScanHitKind::none, QStringLiteral("99999999-1111-4222-8333-944455566677"), n, n, n},
  };
  // The expected code is the cleaned text even when nothing matches. For instance, the text with a
  // NUL inside P-BAR comes back as P-BAR and finds the phone, while a text of blanks and control
  // characters comes back empty with kind none. Matching respects case: p-bar and the upper-case
  // id find nothing.
  for (const Case& c : cases) {
    const ScanHit h = shop.resolve(c.raw);
    // Prints the whole hit next to a failed check, as the loop alone would not tell which case
    // broke.
    SCOPED_TRACE(h.toString().toStdString());
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.code, c.code);
    // A missing row reads as a null string, so it matches n and an unexpected row fails the
    // comparison.
    EXPECT_EQ(h.product ? h.product->id() : QString(), c.product);
    EXPECT_EQ(h.variant ? h.variant->id() : QString(), c.variant);
    EXPECT_EQ(h.lot ? h.lot->id() : QString(), c.lot);
  }
  // Two variants sharing a barcode: one of them, no error.
  const ScanHit dup = shop.resolve(QStringLiteral("DUP"));
  EXPECT_EQ(dup.kind, ScanHitKind::variant);
  // Which of the two comes back is left open; code that needs a particular one cannot rely on
  // this.
  EXPECT_TRUE(dup.variant->id() == QStringLiteral("dup1") || dup.variant->id() == QStringLiteral("dup2"));
  // The text form names rows by id and writes null for each one absent.
  EXPECT_EQ(shop.resolve(QStringLiteral("P-BAR")).toString(), QStringLiteral("ScanHit(product, P-BAR, product=phone, variant=null, lot=null)"));
}

TEST(ScanResolve, NormalisesCodes) {
  EXPECT_EQ(normalizeScanCode(QStringLiteral("\t 89\u001F01\u007F \r\n")), QStringLiteral("8901"));
  // A blank between characters is part of the code and stays.
  EXPECT_EQ(normalizeScanCode(QStringLiteral("a b")), QStringLiteral("a b"));
  EXPECT_EQ(normalizeScanCode(QString()), QString());
}

}  // namespace
}  // namespace qirvane
