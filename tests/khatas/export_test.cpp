// The khata-list export: the catalogue's cells, serial numbers and totals rows, the
// summary line, grouping by customer, and the PDF and workbook of a shop.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "board_fixture.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/pdf/pdf_png.h"
#include "features/khatas/khata_export.h"

namespace qirvane {
namespace {

using test::BoardFixture;

const Strings& enStrings() { return stringsFor(AppLanguage::en); }

QList<KhataBoardItem> allItems(BoardFixture& f, const KhataBoardOptions& o = {}) {
  return RedesignHomeQueries(*f.db).getKhataBoardForExport(QStringLiteral("biz"), std::nullopt, std::nullopt, o);
}

TEST(KhataExport, RowsTotalsAndSummary) {
  BoardFixture f(37);  // every balance shown: settled ones are not hidden by the options here
  KhataBoardState st;
  st.filter.hideSettled = false;
  KbColumnInputs in;
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  const auto items = allItems(f);
  ASSERT_EQ(items.size(), 37);
  const auto b = kbBuildExport(enStrings(), items, KbExportOptions{}, in, st);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->cols.size(), 7);
  ASSERT_EQ(b->pdfRows.size(), 38);
  EXPECT_EQ(b->pdfRows[0][0], QStringLiteral("1"));
  EXPECT_EQ(b->pdfRows[36][0], QStringLiteral("37"));
  EXPECT_EQ(b->totalRows, QSet<int>{37});
  EXPECT_EQ(b->pdfRows[37][2], QStringLiteral("Total (37)"));
  qint64 sum = 0;
  for (const auto& i : items) sum += i.khata.balancePaisa();
  EXPECT_EQ(b->pdfRows[37][4], kbAmountShort(sum));
  EXPECT_DOUBLE_EQ(b->xlsRows[37][4].value, double(sum) / 100.0);
  ASSERT_TRUE(b->subtitle);
  EXPECT_TRUE(b->subtitle->startsWith(QStringLiteral("All")));
  EXPECT_TRUE(b->subtitle->endsWith(QStringLiteral("Total: 37 khatas")));

  KbExportOptions quiet;
  quiet.totalsRow = quiet.filterSummary = quiet.khataCount = false;
  const auto q = kbBuildExport(enStrings(), items, quiet, in, st);
  EXPECT_EQ(q->pdfRows.size(), 37);
  EXPECT_FALSE(q->subtitle);
  EXPECT_FALSE(kbBuildExport(enStrings(), {}, KbExportOptions{}, in, st));
}

TEST(KhataExport, AllTimeWindowsReadAsAllTime) {
  KhataBoardState st;
  st.filter.recChoice = QStringLiteral("all");
  const QString line = kbFilterSummary(enStrings(), st, QDateTime(QDate(2025, 5, 14), QTime(9, 0)));
  EXPECT_TRUE(line.contains(QStringLiteral("Recovered All time"))) << line.toStdString();
  EXPECT_FALSE(line.contains(QStringLiteral("01/01/00")));
  st.filter.recChoice = QStringLiteral("custom");
  st.filter.recFrom = localMidnight(QDate(2025, 5, 1));
  st.filter.recTo = localMidnight(QDate(2025, 5, 31));
  EXPECT_TRUE(kbFilterSummary(enStrings(), st, QDateTime(QDate(2025, 5, 14), QTime(9, 0)))
                  .contains(QStringLiteral("Recovered 01/05/25 to 31/05/25")));
}

TEST(KhataExport, CellsOfTheCatalogue) {
  BoardFixture f(3);
  f.db->connection().run(QStringLiteral("UPDATE parties SET whatsapp = '03001234567', name = '=HYPERLINK(1)' WHERE id = 'p0001'"));
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0002'"),
                         toUnixSeconds(localMidnight(QDate(2025, 5, 17))));
  KbColumnInputs in;
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  const auto cols = kbColumns(enStrings(), in);
  ASSERT_EQ(cols.size(), 25);
  auto colOf = [&](const char* key) {
    for (const auto& c : cols)
      if (c.key == QString::fromUtf8(key)) return c;
    return KbExportColumn{};
  };
  KhataBoardOptions o;
  o.sort = QStringLiteral("khataNo");
  const auto items = allItems(f, o);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(colOf("phone").pdf(items[0]), QStringLiteral("03001234567"));  // WhatsApp stands in for no phone
  EXPECT_EQ(colOf("whatsapp").pdf(items[0]), QStringLiteral("03001234567"));
  EXPECT_EQ(colOf("daysLate").pdf(items[1]), QStringLiteral("3 days left"));
  EXPECT_DOUBLE_EQ(colOf("daysLate").xls(items[1]).value, -3);
  EXPECT_EQ(colOf("status").pdf(items[2]), QStringLiteral("Settled"));
  EXPECT_EQ(colOf("phone2").heading, QStringLiteral("Phone 2"));
  EXPECT_EQ(colOf("addedBy").pdf(items[0]), QString());
  // The workbook never hands a spreadsheet a formula.
  EXPECT_EQ(pdf::neutraliseCellText(colOf("customer").xls(items[0]).text), QStringLiteral("'=HYPERLINK(1)"));
}

TEST(KhataExport, GroupedByCustomerWithSubtotalsAndThePdfAndWorkbook) {
  BoardFixture f(6);
  // A second khata for customer 1.
  f.db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, "
                                        "entries_local_complete, opened_at, created_at, updated_at) "
                                        "VALUES ('k9001', 'biz', 'p0001', '', 90, 70000, 1, 1690000000, 1690000000, 1690000000)"));
  KhataBoardState st;
  KbExportOptions o;
  o.groupByCustomer = true;
  o.cols << QStringLiteral("totalPrice") << QStringLiteral("type");
  KbColumnInputs in;
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  KhataBoardOptions bo;
  bo.hideSettled = true;
  const auto b = kbBuildExport(enStrings(), allItems(f, bo), o, in, st);
  ASSERT_TRUE(b);
  // Customer 1's two khatas, then its subtotal; the serials run on without it.
  EXPECT_EQ(b->totalRows.size(), 2);
  int subtotal = -1;
  for (int r : b->totalRows)
    if (b->pdfRows[r][2].contains(QStringLiteral(" - Total"))) subtotal = r;
  ASSERT_GE(subtotal, 2);
  EXPECT_EQ(b->pdfRows[subtotal][0], QString());
  EXPECT_EQ(b->pdfRows[subtotal - 1][2], b->pdfRows[subtotal - 2][2]);  // the customer's two khatas above it
  QStringList serials;
  for (int r = 0; r < b->pdfRows.size(); ++r)
    if (!b->totalRows.contains(r)) serials << b->pdfRows[r][0];
  EXPECT_EQ(serials, (QStringList{"1", "2", "3", "4", "5"}));

  const QByteArray pdfBytes = pdf::khataBoardPdfBytes({}, kbBoardTable(*b, QStringLiteral("Khatas"), QString()));
  ASSERT_GT(pdfBytes.size(), 1000);
  const auto pngs = pdf::renderPdfToPngs(pdfBytes, 100);
  ASSERT_FALSE(pngs.pages.isEmpty());
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  QFile out(QStringLiteral(QIRVANE_TEST_PNG_DIR "/khatas_export_pdf_page1.png"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pngs.pages.first());

  QList<QList<pdf::SheetCell>> rows{{pdf::SheetCell::t(QStringLiteral("=2+2 list"))}};
  rows << b->xlsRows;
  const QByteArray xlsx = pdf::encodeXlsx(kbWorkbookHeader(*b), rows, QStringLiteral("Khatas"));
  ASSERT_GT(xlsx.size(), 1000);
}

}  // namespace
}  // namespace qirvane
