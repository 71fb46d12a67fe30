// The khata-list export: the catalogue's cells, serial numbers and totals rows, the
// summary line, grouping by customer, and the PDF and workbook of a shop.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>

#include <optional>

#include "board_fixture.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/pdf/pdf_png.h"
#include "features/khatas/khata_export.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// Fixes the language, since the tests compare whole English phrases.
const Strings& enStrings() { return stringsFor(AppLanguage::en); }

// Reads the fixture's database anew on each call, so rows a test inserts or updates beforehand are
// included. Sorting and the hiding of settled khatas are left to the options passed in.
QList<KhataBoardItem> allItems(BoardFixture& f, const KhataBoardOptions& o = {}) {
  return RedesignHomeQueries(*f.db).getKhataBoardForExport(QStringLiteral("biz"), std::nullopt, std::nullopt, o);
}

TEST(KhataExport, RowsTotalsAndSummary) {
  BoardFixture f(37);  // every balance shown: settled ones are not hidden by the options here
  KhataBoardState st;
  st.filter.hideSettled = false;
  KbColumnInputs in;
  // A fixed clock keeps the result independent of the day the test runs.
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  const auto items = allItems(f);
  ASSERT_EQ(items.size(), 37);
  const auto b = kbBuildExport(enStrings(), items, KbExportOptions{}, in, st);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->cols.size(), 7);
  // One row for each of the 37 khatas and one for the total. Rows count from 0 and serials from 1,
  // so row 36 carries serial 37 and the total stands at row 37.
  ASSERT_EQ(b->pdfRows.size(), 38);
  EXPECT_EQ(b->pdfRows[0][0], QStringLiteral("1"));
  EXPECT_EQ(b->pdfRows[36][0], QStringLiteral("37"));
  EXPECT_EQ(b->totalRows, QSet<int>{37});
  EXPECT_EQ(b->pdfRows[37][2], QStringLiteral("Total (37)"));
  qint64 sum = 0;
  for (const auto& i : items) sum += i.khata.balancePaisa();
  EXPECT_EQ(b->pdfRows[37][4], kbAmountShort(sum));
  // The PDF cell holds shortened text, while the workbook cell holds a number that can be summed:
  // the paisa divided by 100, so 70,000 paisa would be 700.0.
  EXPECT_DOUBLE_EQ(b->xlsRows[37][4].value, double(sum) / 100.0);
  ASSERT_TRUE(b->subtitle);
  EXPECT_TRUE(b->subtitle->startsWith(QStringLiteral("All")));
  EXPECT_TRUE(b->subtitle->endsWith(QStringLiteral("Total: 37 khatas")));

  KbExportOptions quiet;
  // Without the total row only the 37 khatas remain, and with both the filter summary and the
  // khata count off there is no subtitle at all, not an empty one.
  quiet.totalsRow = quiet.filterSummary = quiet.khataCount = false;
  const auto q = kbBuildExport(enStrings(), items, quiet, in, st);
  EXPECT_EQ(q->pdfRows.size(), 37);
  EXPECT_FALSE(q->subtitle);
  // An empty list yields no export, rather than a table holding just a total of zero.
  EXPECT_FALSE(kbBuildExport(enStrings(), {}, KbExportOptions{}, in, st));
}

TEST(KhataExport, AllTimeWindowsReadAsAllTime) {
  KhataBoardState st;
  // An unlimited window must be put in words; the second check keeps its starting day from being
  // printed as a date.
  st.filter.recChoice = QStringLiteral("all");
  const QString line = kbFilterSummary(enStrings(), st, QDateTime(QDate(2025, 5, 14), QTime(9, 0)));
  EXPECT_TRUE(line.contains(QStringLiteral("Recovered All time"))) << line.toStdString();
  EXPECT_FALSE(line.contains(QStringLiteral("01/01/00")));
  st.filter.recChoice = QStringLiteral("custom");
  st.filter.recFrom = localMidnight(QDate(2025, 5, 1));
  // The end is stored as the midnight that begins 31 May and still reads as 31/05/25, the day the
  // user picked.
  st.filter.recTo = localMidnight(QDate(2025, 5, 31));
  EXPECT_TRUE(kbFilterSummary(enStrings(), st, QDateTime(QDate(2025, 5, 14), QTime(9, 0)))
                  .contains(QStringLiteral("Recovered 01/05/25 to 31/05/25")));
}

// "Due in range": a one-time khata's whole balance when its due day falls in the window
// (no window: not after today), an installment khata's unpaid parts due in it, not held
// to the balance; nothing for a khata that owes nothing.
TEST(KhataExport, CurrentDueCountsWhatFallsDueInTheWindow) {
  BoardFixture f(3);  // k0001 owes 5,000 paisa, k0002 10,000, k0003 nothing
  auto& c = f.db->connection();
  // Only k0002 gets a plan; its parts below are what the installment cases add up.
  c.run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
                       "VALUES ('plan', 'biz', 'k0002', 'active', 0, 0)"));
  struct Part {
    int seq;
    QDate due;
    qint64 amount, paid;
  };
  // Seen from 14 May, part 1 is fully paid and part 2 leaves 2000 - 500 = 1500, which is the whole
  // due without a window. A window ending 15 May adds part 3: 1500 + 2000 = 3500. From 1 to 10
  // June only part 4 counts, and its 12000 stands although the khata owes 10000. Part 5 falls one
  // day past that window.
  for (const Part& p : {Part{1, QDate(2025, 5, 1), 2000, 2000}, Part{2, QDate(2025, 5, 13), 2000, 500},
                        Part{3, QDate(2025, 5, 15), 2000, 0}, Part{4, QDate(2025, 6, 10), 12000, 0},
                        Part{5, QDate(2025, 6, 11), 3000, 0}})
    c.run(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, "
                         "updated_at) VALUES (?, 'biz', 'plan', ?, ?, ?, ?, 0, 0)"),
          QStringLiteral("i%1").arg(p.seq), qint64(p.seq), toUnixSeconds(localMidnight(p.due)), p.amount, p.paid);
  KhataBoardOptions o;
  // k0003 owes nothing, so hiding settled khatas would leave it out and its case would have no
  // item.
  o.hideSettled = false;
  QMap<QString, KhataBoardItem> items;
  for (const KhataBoardItem& i : allItems(f, o)) items.insert(i.khata.id(), i);
  ASSERT_EQ(items.size(), 3);
  // A time within the day, not midnight: a khata due on 14 May counts as due, one due on 15 May
  // does not.
  const QDateTime now(QDate(2025, 5, 14), QTime(10, 30));
  struct Case {
    const char* name;
    const char* khata;
    bool installment;
    std::optional<QDate> due;  // a one-time khata's due day
    std::optional<QDate> from, to;  // the board's due window
    qint64 expected;
  };
  const Case cases[] = {
      {"one-time, due yesterday", "k0001", false, QDate(2025, 5, 13), {}, {}, 5000},
      {"one-time, due today", "k0001", false, QDate(2025, 5, 14), {}, {}, 5000},
      {"one-time, due tomorrow", "k0001", false, QDate(2025, 5, 15), {}, {}, 0},
      {"one-time, no due date", "k0001", false, std::nullopt, {}, {}, 0},
      {"one-time, in the window", "k0001", false, QDate(2025, 6, 10), QDate(2025, 6, 1), QDate(2025, 6, 10), 5000},
      {"one-time, a day past the window", "k0001", false, QDate(2025, 6, 11), QDate(2025, 6, 1), QDate(2025, 6, 10), 0},
      {"owes nothing", "k0003", false, QDate(2025, 5, 1), {}, {}, 0},
      {"installments, the unpaid part of what is due", "k0002", true, {}, {}, {}, 1500},
      {"installments, the window's last day counts", "k0002", true, {}, QDate(2025, 6, 1), QDate(2025, 6, 10), 12000},
      {"installments, a window with an end only", "k0002", true, {}, {}, QDate(2025, 5, 15), 3500},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const auto found = items.constFind(QString::fromLatin1(cs.khata));
    // Stops before the iterator is dereferenced if a case names a khata that was not read.
    ASSERT_NE(found, items.constEnd());
    // A copy, so the changes made for one case do not reach the next case on the same khata.
    KhataBoardItem item = *found;
    item.isInstallment = cs.installment;
    // One-time cases set the due day on the item in memory. Installment cases leave it as read,
    // since their amounts come from the parts in the database through the connection passed below.
    if (!cs.installment) item.effectiveDue = cs.due ? std::optional(localMidnight(*cs.due)) : std::nullopt;
    KhataBoardState st;
    // An end the case leaves out stays unset in the filter, which is how a window with an end only
    // differs from one with both.
    if (cs.from) st.filter.dueFrom = localMidnight(*cs.from);
    if (cs.to) st.filter.dueTo = localMidnight(*cs.to);
    EXPECT_EQ(kbCurrentDuePaisa(f.db->connection(), item, st, now), cs.expected);
  }
}

TEST(KhataExport, CellsOfTheCatalogue) {
  BoardFixture f(3);
  // Gives customer 1 a WhatsApp number and a name that begins like a formula, for the phone and
  // customer cells checked below.
  f.db->connection().run(QStringLiteral("UPDATE parties SET whatsapp = '03001234567', name = '=HYPERLINK(1)' WHERE id = 'p0001'"));
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0002'"),
                         toUnixSeconds(localMidnight(QDate(2025, 5, 17))));
  KbColumnInputs in;
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  const auto cols = kbColumns(enStrings(), in);
  // Pins the size of the catalogue, so adding or removing a column means changing this number.
  ASSERT_EQ(cols.size(), 25);
  auto colOf = [&](const char* key) {
    for (const auto& c : cols)
      if (c.key == QString::fromUtf8(key)) return c;
    return KbExportColumn{};
  };
  KhataBoardOptions o;
  // The checks below go by position, so the order must be fixed: items[0] is k0001, items[1] is
  // k0002 with the due date set above, and items[2] is k0003, which owes nothing.
  o.sort = QStringLiteral("khataNo");
  const auto items = allItems(f, o);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(colOf("phone").pdf(items[0]), QStringLiteral("03001234567"));  // WhatsApp stands in for no phone
  EXPECT_EQ(colOf("whatsapp").pdf(items[0]), QStringLiteral("03001234567"));
  EXPECT_EQ(colOf("daysLate").pdf(items[1]), QStringLiteral("3 days left"));
  // Days late are negative before the due day: from 14 to 17 May the PDF says "3 days left" and
  // the workbook holds -3.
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
  // Added to the columns already chosen by default, not in place of them.
  o.cols << QStringLiteral("totalPrice") << QStringLiteral("type");
  KbColumnInputs in;
  in.now = QDateTime(QDate(2025, 5, 14), QTime(10, 0));
  KhataBoardOptions bo;
  // The fixture's six khatas and the inserted one make seven; the serials checked below end at 5,
  // so two are left out as settled.
  bo.hideSettled = true;
  const auto b = kbBuildExport(enStrings(), allItems(f, bo), o, in, st);
  ASSERT_TRUE(b);
  // Customer 1's two khatas, then its subtotal; the serials run on without it.
  EXPECT_EQ(b->totalRows.size(), 2);
  int subtotal = -1;
  // A QSet has no fixed order, so the subtotal is told from the grand total by its text: " -
  // Total" follows a customer's name, while the grand total reads like "Total (37)".
  for (int r : b->totalRows)
    if (b->pdfRows[r][2].contains(QStringLiteral(" - Total"))) subtotal = r;
  // Guards the two rows read above the subtotal, which would otherwise be indexed below zero.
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
  // QFile does not create directories, so the folder must exist before the page image is opened
  // for writing.
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  QFile out(QStringLiteral(QIRVANE_TEST_PNG_DIR "/khatas_export_pdf_page1.png"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pngs.pages.first());

  // A title row goes above the table, and its text begins with "=" so that the workbook is encoded
  // with such a cell in it.
  QList<QList<pdf::SheetCell>> rows{{pdf::SheetCell::t(QStringLiteral("=2+2 list"))}};
  rows << b->xlsRows;
  const QByteArray xlsx = pdf::encodeXlsx(kbWorkbookHeader(*b), rows, QStringLiteral("Khatas"));
  ASSERT_GT(xlsx.size(), 1000);
}

}  // namespace
}  // namespace qirvane
