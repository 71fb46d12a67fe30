// The khata-list PDF and workbook of the benchmark business, grouped by customer with
// guarantor khatas shown: every khata printed once, the pages pictured for review.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "features/khatas/khata_export.h"
#include "support/test_env.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

TEST(KhataListExport, TheBenchmarkBusiness) {
  test::ScopedTimeZone zone{"Asia/Karachi"};
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/bench_export.sqlite"), QStringLiteral("bench_export"));
  // Its parties and khatas in full, so the list has its length; each khata keeps its
  // opening sale and a few payments. The list prints a row per khata, not per entry,
  // and writing the other 180,000 entries, their cash legs and the catalogue took most
  // of this test's time under the sanitizers.
  bench::BusinessShape shape;
  shape.entries = 2 * shape.khatas;
  shape.walletLegs = shape.khatas / 2;
  shape.products = 100;
  const bench::BenchBusiness biz = bench::generateBusiness(*db, shape);
  // Five guarantors stand for sixty khatas.
  const QStringList guarantors = query::queryMapped<QString>(
      db->connection(), QStringLiteral("SELECT id FROM parties WHERE kind = 'guarantor' ORDER BY id LIMIT 5"),
      [](const sqlite::Statement& st) { return st.text(0); });
  ASSERT_EQ(guarantors.size(), 5);
  db->transaction([&] {
    for (int i = 0; i < 60; ++i)
      db->connection().run(QStringLiteral("INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, "
                                          "created_at, updated_at) VALUES (?, ?, ?, ?, 0, 0)"),
                           QStringLiteral("kg%1").arg(i), biz.businessId, biz.khataIds[i * 7], guarantors[i % 5]);
  });

  KhataBoardOptions bo;
  bo.asOf = biz.asOf;
  const QList<KhataBoardItem> items =
      RedesignHomeQueries(*db).getKhataBoardForExport(biz.businessId, std::nullopt, std::nullopt, bo);
  ASSERT_GT(items.size(), 1000);

  KbExportOptions o;
  o.groupByCustomer = true;
  o.showGuarantorKhatas = true;
  o.cols << QStringLiteral("phone") << QStringLiteral("guarantor") << QStringLiteral("totalPrice");
  KbColumnInputs in;
  in.now = biz.asOf;
  kbPrepareExport(db->connection(), biz.businessId, in, o);
  KhataBoardState st;
  const Strings& s = stringsFor(AppLanguage::en);
  QElapsedTimer clock;
  clock.start();
  const auto b = kbBuildExport(s, items, o, in, st);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->items, items.size());
  EXPECT_FALSE(b->banners.isEmpty());  // the guarantors' headings
  int itemRows = 0;
  for (int r = 0; r < b->pdfRows.size(); ++r)
    if (!b->totalRows.contains(r)) ++itemRows;
  EXPECT_EQ(itemRows, items.size());  // every khata once
  EXPECT_EQ(b->xlsRows.size(), b->pdfRows.size() + b->banners.size());

  const QByteArray pdfBytes = pdf::khataBoardPdfBytes(b->chrome, kbBoardTable(*b, s[Txt::khatas], QStringLiteral("June list")));
  const qint64 pdfMs = clock.elapsed();
  const int pages = pdf::pdfPageCount(pdfBytes);
  ASSERT_GT(pages, 10);
  QBuffer buf;
  buf.setData(pdfBytes);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  int bannerPage = -1;  // the first page with a guarantor's heading
  for (int p = 0; p < pages && bannerPage < 0; ++p)
    if (doc.getAllText(p).text().contains(QStringLiteral("guarantor of"))) bannerPage = p;
  ASSERT_GE(bannerPage, 0);
  for (int p : {0, 1, bannerPage, pages - 1}) {
    const QSizeF pt = doc.pagePointSize(p);
    const QImage img = doc.render(p, QSize(int(pt.width() * 1.5), int(pt.height() * 1.5)));
    QImage white(img.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    {
      QPainter painter(&white);
      painter.drawImage(0, 0, img);
    }
    white.save(QStringLiteral(QIRVANE_TEST_PNG_DIR "/khata_list_bench_%1.png").arg(p == bannerPage ? QStringLiteral("guarantors") : QString::number(p + 1)));
  }

  QList<QList<pdf::SheetCell>> rows{{pdf::SheetCell::t(QStringLiteral("June list"))}};
  rows << b->xlsRows;
  const QByteArray xlsx = pdf::encodeXlsx(kbWorkbookHeader(*b), rows, QStringLiteral("Khatas"));
  EXPECT_GT(xlsx.size(), 100000);
  RecordProperty("khatas", int(items.size()));
  RecordProperty("pdf_pages", pages);
  RecordProperty("build_and_pdf_ms", int(pdfMs));
}

}  // namespace
}  // namespace qirvane
