// The khata documents built from a small shop and read back: page counts, "Page X of Y",
// the header on page 1 only, totals, marks, roll heights and file names.
#include <gtest/gtest.h>

#include "core/format/money_format.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_stamps.h"
#include "core/pdf/pdf_text.h"
#include "doc_fixture.h"
#include "support/printed_texts.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

// The name has no Latin letters, so it tests two things: right-to-left text inside the PDFs, and
// file names, where nothing of it survives and statementFileName gives "qirvane--.pdf".
const QString kUrduName = QStringLiteral("محمد اسلم خان");

TEST(KhataStatement, LongLedgerFlowsWithPageNumbersAndFirstPageHeader) {
  for (auto [lang, tag] : {std::pair{AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}}) {
    DocEnv env = shopEnv();
    env.language = lang;
    // Ninety entries are meant to overflow the first two pages. With a single page the loop over
    // the later pages would check nothing, which is why the page count is asserted first.
    KhataDocData d = ledgerKhata(90);
    // A discount is stored as a "received" entry and told apart by the sixth argument, not by its
    // type.
    d.entries << entry(QStringLiteral("zz-disc"), QStringLiteral("received"), 50000, day(2025, 6, 1), {}, QStringLiteral("discount"));
    // tag is a plain char pointer, so it is wrapped in a string_view to compare the letters and
    // not the addresses. The English run uses a name with "&" and brackets, the other two the Urdu
    // one.
    const DocParty p = party(std::string_view(tag) == "en" ? QStringLiteral("Star & Co (Pvt)") : kUrduName);
    const QByteArray bytes = buildStatementPdfBytes(env, d, p);
    ReadPdf pdf(bytes);
    ASSERT_GE(pdf.pages(), 3) << tag;
    EXPECT_TRUE(has(pdf.text(0), QStringLiteral("Green Valley Store")));
    EXPECT_TRUE(has(pdf.text(0), QStringLiteral("Khata Statement")));
    // Starts at the second page, because the first is the one that must carry the shop's header.
    // The index counts from 0 and the printed number from 1, hence i + 1.
    for (int i = 1; i < pdf.pages(); ++i) {
      const QString t = pdf.text(i);
      EXPECT_FALSE(has(t, QStringLiteral("Green Valley Store"))) << "header only on page 1";
      EXPECT_TRUE(has(t, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pdf.pages()))) << tag << i;
      EXPECT_TRUE(has(t, QStringLiteral("Received (+)"))) << "ledger headings repeat on page " << i;
    }
    QString all;
    // The discount row can land on whichever page the flow puts it, so the texts are joined before
    // searching.
    for (int i = 0; i < pdf.pages(); ++i) all += pdf.text(i);
    EXPECT_TRUE(has(all, std::string_view(tag) == "en" ? QStringLiteral("Discount") : QStringLiteral("Discount")));
    savePages(bytes, QStringLiteral("statement-khata-%1").arg(QLatin1String(tag)));
  }
}

TEST(KhataStatement, FoldHidesProfitEntriesAndAddsMarkupToPrincipal) {
  // "p" is the principal and "m" the profit entry, recognised by its note. Both are "gave"
  // entries, so counting "m" as a row and also adding the markup would bill the profit twice.
  QList<DocEntry> es{entry("p", "gave", 5000000, day(2025, 1, 1), "Fridge"), entry("m", "gave", 500000, day(2025, 1, 1), kInstallmentProfitNote),
                     entry("r", "received", 100000, day(2025, 2, 1)), entry("s", "received", 50000, day(2025, 3, 1), {}, "discount")};
  // The id names the entry that takes the markup: 5000000 + 500000 = 5500000 on the first row,
  // while "m" drops out and leaves three rows. The discount goes to settled, not received, yet
  // still lowers the balance: 5500000 - 100000 - 50000 = 5350000.
  const Fold f = foldEntries(es, QStringLiteral("p"), 500000);
  EXPECT_EQ(f.rows.size(), 3);
  EXPECT_EQ(f.rows[0].amount, 5500000);
  EXPECT_EQ(f.given, 5500000);
  EXPECT_EQ(f.received, 100000);
  EXPECT_EQ(f.settled, 50000);
  EXPECT_EQ(f.balance(), 5350000);
}

TEST(KhataStatement, InstallmentPayDatesFollowReceipts) {
  QList<DocInstallment> inst;
  // The last field, the paid amount, stays 0 throughout, so the pay dates can come only from the
  // receipts.
  for (int i = 1; i <= 3; ++i) inst << DocInstallment{QStringLiteral("i%1").arg(i), i, day(2025, 2 + i, 1), 500000, 0};
  QList<DocEntry> es{entry("a", "received", 1200000, day(2025, 3, 1)), entry("b", "received", 800000, day(2025, 4, 1))};
  // The 1000000 is used up before any installment is covered. On 1 March 1200000 leaves 200000,
  // short of the first 500000. On 1 April the total of 2000000 leaves 1000000, which covers the
  // first and second together, so they share that date. The third would need 1500000 and gets no
  // entry in the map.
  const auto dates = installmentPayDates(es, 1000000, inst);
  EXPECT_EQ(dates.value("i1"), day(2025, 4, 1));
  EXPECT_EQ(dates.value("i2"), day(2025, 4, 1));
  EXPECT_FALSE(dates.contains("i3"));
}

TEST(KhataStatement, LateMeansDueBeforeToday) {
  const QDateTime now = day(2026, 3, 5);
  // Due at midnight, the earliest moment of today: comparing full timestamps instead of dates
  // would make it late as soon as the day had begun.
  const DocInstallment dueToday{"t", 1, QDateTime(QDate(2026, 3, 5), QTime(0, 0)), 1000, 0};
  // Due late in the evening before, so less than a full day may have passed, and it still counts
  // as late because the date is earlier. With 400 of 1000 paid it also tests a part payment.
  const DocInstallment dueYesterday{"y", 2, QDateTime(QDate(2026, 3, 4), QTime(23, 0)), 1000, 400};
  const DocInstallment paid{"p", 3, QDateTime(QDate(2026, 1, 4), QTime(23, 0)), 1000, 1000};
  EXPECT_FALSE(installmentLate(dueToday, now));
  EXPECT_TRUE(installmentLate(dueYesterday, now));
  EXPECT_FALSE(installmentLate(paid, now));
  // Only the unpaid part of late installments adds up: 1000 - 400 = 600. The one due today and the
  // fully paid one add nothing.
  EXPECT_EQ(overdueOf({dueToday, dueYesterday, paid}, now), 600);
  // The schedule table and the late box agree: an installment due today reads "Due".
  DocEnv env = shopEnv();
  KhataDocData d = ledgerKhata(2);
  d.plan = DocPlan{};
  d.installments = {dueYesterday, dueToday};
  // The total is a field the caller fills in, separate from the installments, so it is worked out
  // here from the same list and the same day the table is checked against.
  d.overduePaisa = overdueOf(d.installments, now);
  ReadPdf pdf(buildStatementPdfBytes(env, d, party("Ali")));
  const QString t = pdf.text(0);
  EXPECT_TRUE(has(t, QStringLiteral("Installment schedule")));
  // An exact count is needed: a third "Late" would mean that the installment due today had been
  // marked as well.
  EXPECT_EQ(t.count(QStringLiteral("Late")), 2) << "the late box and one late installment";
  EXPECT_TRUE(has(t, QStringLiteral("Due")));
}

// The schedule's columns follow its three switches; no installments, no table at all.
TEST(KhataStatement, ScheduleColumnsFollowTheirSwitches) {
  const QList<DocInstallment> inst{{"i1", 1, day(2026, 4, 5), 500000, 0}};
  struct Case {
    bool seq, paid, status;
    // Multi-word headings are spelled without spaces because the hidden ones are looked up
    // directly in the extracted text, which runs the words together. Due date, amount and payment
    // date have no switch here and stay in both cases.
    QStringList shown, hidden;
  } cases[] = {
      {true, true, true, {"#", "Duedate", "Amount", "Paid", "Paymentdate", "Status"}, {}},
      {false, false, false, {"Duedate", "Amount", "Paymentdate"}, {"#", "Status", "Paid"}},
  };
  for (const Case& c : cases) {
    PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("statement_khata"));
    cfg.schedShowSeq = c.seq;
    cfg.schedShowPaid = c.paid;
    cfg.schedShowStatus = c.status;
    const BlockPtr table = buildInstallmentScheduleTable(QColor(0x03, 0x69, 0xA1), cfg, QStringLiteral("PKR"), inst, {}, 400, day(2026, 3, 5));
    // Stops here on a null table, since the page below is built around it.
    ASSERT_TRUE(table);
    // The table is a block and not a document, so it is put on a page of its own to be read back;
    // 595.28 by 841.89 points is A4.
    ReadPdf pdf(renderSinglePage(SinglePage{PageFormat{595.28, 841.89, 24}, table}));
    const QString t = pdf.text(0);
    for (const QString& h : c.shown) EXPECT_TRUE(has(t, h)) << h.toStdString() << " in " << t.toStdString();
    for (const QString& h : c.hidden) EXPECT_FALSE(t.contains(h)) << h.toStdString() << " in " << t.toStdString();
  }
  // With an empty list the builder returns a null block, so callers must check the result before
  // placing it.
  EXPECT_FALSE(buildInstallmentScheduleTable(Qt::black, PdfDocConfig::defaultsFor(QStringLiteral("statement_khata")), QStringLiteral("PKR"), {}, {}, 400,
                                             day(2026, 3, 5)));
}

TEST(PartyStatement, SectionsPerOpenKhataInNumberOrder) {
  DocEnv env = shopEnv();
  QList<KhataDocData> ks;
  // The numbers are given out of order on purpose, and 103 has no entries, so both the sorting and
  // the skipping are tested in one document.
  for (auto [label, n] : {std::pair{"105", 6}, {"101", 4}, {"103", 0}}) {
    KhataDocData k = ledgerKhata(n, QString::fromLatin1(label));
    ks << k;
  }
  KhataDocData closed = ledgerKhata(3, QStringLiteral("99"));
  // The closed khata does have entries, so its status alone must keep it out.
  closed.khata->status = QStringLiteral("closed");
  ks << closed;
  const auto bytes = buildPartyStatementPdfBytes(env, ks, party(kUrduName));
  ASSERT_TRUE(bytes.has_value());
  ReadPdf pdf(*bytes);
  QString all;
  for (int i = 0; i < pdf.pages(); ++i) all += pdf.text(i);
  // Position in the joined text stands for print order: 101 must come before 105 although it was
  // passed in second.
  EXPECT_LT(all.indexOf(QStringLiteral("Khata#101")), all.indexOf(QStringLiteral("Khata#105")));
  EXPECT_FALSE(has(all, QStringLiteral("Khata #103"))) << "no entries";
  EXPECT_FALSE(has(all, QStringLiteral("Khata #99"))) << "closed";
  savePages(*bytes, QStringLiteral("statement-person"));
  // When no khata qualifies the result is an empty optional and not a blank PDF, so callers must
  // test it before use.
  EXPECT_FALSE(buildPartyStatementPdfBytes(env, {closed}, party("X")).has_value());
  EXPECT_EQ(partyStatementFileName(QStringLiteral("Ali Raza")), QStringLiteral("qirvane-Ali-Raza-all.pdf"));
  // A whole run of unusable characters, spaces included, shrinks to one dash. The Urdu name
  // therefore becomes "-" after the fixed "qirvane-".
  EXPECT_EQ(statementFileName(kUrduName), QStringLiteral("qirvane--.pdf"));
}

TEST(EntryReceipt, RollReceiptGrowsToItsContentAndCarriesTheMark) {
  struct Case {
    QString paper;
    double width;
    QString note;
  };
  const QString longNote = QStringLiteral("Paid at the counter. ").repeated(160);
  // Widths are the roll's millimetres in points: 58 / 25.4 * 72 = 164.41 and 80 / 25.4 * 72 =
  // 226.77. The third case repeats the narrow roll with a note of over 3000 characters to stretch
  // the height.
  for (const Case& c : {Case{"58mm", 164.41, "Thank you"}, Case{"80mm", 226.77, "Thank you"}, Case{"58mm", 164.41, longNote}}) {
    DocEnv env = shopEnv();
    PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("entry_invoice"));
    cfg.paperSize = c.paper;
    cfg.entryShowNote = true;
    KhataDocData kd = ledgerKhata(3);
    const DocEntry e = entry(QStringLiteral("0190ab12ffff"), QStringLiteral("received"), 120000, day(2026, 3, 1), c.note, {}, QStringLiteral("card"));
    const QByteArray bytes = buildEntryInvoicePdfBytes(env, 0, e, kd, party(kUrduName), {cfg, false});
    ReadPdf pdf(bytes);
    // A roll has no page breaks: longer content must make the one page taller, never add a second.
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_NEAR(pdf.size(0).width(), c.width, 0.5);
    const QString t = pdf.text(0);
    EXPECT_TRUE(has(t, QStringLiteral("RECEIPT")));
    EXPECT_TRUE(has(t, QStringLiteral("Card")));
    EXPECT_TRUE(has(t, QStringLiteral("Amount received")));
    // Nothing at the bottom is lost, however long the note.
    EXPECT_TRUE(has(t, QStringLiteral("Generated on 05/03/2026")));
    if (c.note == longNote) {
      // The long note must push the page beyond 1716.17 points, so the height may not be capped
      // there.
      EXPECT_GT(pdf.size(0).height(), 1700 + 14.17 + 2);
    }
    // Two cases share the 58mm roll, so the suffix keeps the long one from overwriting the picture
    // of the short one.
    savePages(bytes, QStringLiteral("receipt-") + c.paper + (c.note == longNote ? QStringLiteral("-long") : QString()));
  }
  // The entry's type picks the first word, "gave" for invoice and "received" for receipt, and the
  // id is cut to six characters. The closing bracket of the name turns into a dash of its own,
  // which gives the double dash before the id.
  EXPECT_EQ(entryInvoiceFileName(entry("0190ab12", "gave", 1, day(2026, 1, 1)), QStringLiteral("Star & Co (Pvt)")),
            QStringLiteral("invoice-Star-Co-Pvt--0190ab.pdf"));
  EXPECT_EQ(entryInvoiceFileName(entry("0190ab12", "received", 1, day(2026, 1, 1)), QStringLiteral("Green Valley Store")),
            QStringLiteral("receipt-Green-Valley-Store-0190ab.pdf"));
}

// What the one-entry document says follows the entry: its title, the type word, the amount's
// label, the remaining amount without its sign, the late line even at zero, and a mark only
// on a receipt.
TEST(EntryReceipt, TitleTypeWordsAndMarkFollowTheEntry) {
  struct Case {
    const char* name;
    QString type, paymentType;
    // Signed, in paisa: negative means the customer has paid ahead.
    qint64 balance;
    QString title, typeWord, amountLabel;
    bool mark;
  } cases[] = {
      {"card payment", "received", "card", 20000, "RECEIPT", "Card", "Amount received", true},
      {"no payment type reads cash", "received", "", 20000, "RECEIPT", "Cash", "Amount received", true},
      {"online payment", "received", "online", 0, "RECEIPT", "Online", "Amount received", true},
      {"customer in advance", "received", "cash", -50000, "RECEIPT", "Cash", "Amount received", true},
      {"a sale never carries a mark", "gave", "", 350000, "INVOICE", "Sale", "Amount", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("entry_invoice"));
    cfg.paperSize = QStringLiteral("a5");
    cfg.entryShowOverdue = true;
    cfg.stampColor = QStringLiteral("blue");
    KhataDocData kd = ledgerKhata(1);
    // Zero together with entryShowOverdue switched on is the edge case: the line must follow the
    // switch and not the amount.
    kd.overduePaisa = 0;
    const DocEntry e = entry(QStringLiteral("e9"), c.type, 120000, day(2026, 3, 1), {}, {}, c.paymentType);
    const QByteArray bytes = buildEntryInvoicePdfBytes(shopEnv(), c.balance, e, kd, party("Ali"), {cfg, false});
    ReadPdf pdf(bytes);
    ASSERT_EQ(pdf.pages(), 1);
    const QString t = pdf.text(0);
    EXPECT_TRUE(has(t, c.title));
    // The extracted text puts a value right after its label, so searching for both joined ties the
    // word to its own row and not just to somewhere on the page.
    EXPECT_TRUE(has(t, QStringLiteral("Type") + c.typeWord)) << t.toStdString();
    EXPECT_TRUE(has(t, c.amountLabel + formatPaisaAscii(120000, u"PKR"))) << t.toStdString();
    // The sign is dropped before formatting, so the balance of -50000 must read the same as 50000
    // would.
    EXPECT_TRUE(has(t, QStringLiteral("Remaining") + formatPaisaAscii(std::llabs(c.balance), u"PKR"))) << t.toStdString();
    EXPECT_TRUE(has(t, QStringLiteral("Late") + formatPaisaAscii(0, u"PKR"))) << "printed even when nothing is late";
    // Compared with the flag and not just expected true, so the sale case fails if a mark does
    // appear.
    EXPECT_EQ(markPixels(bytes) > 50, c.mark);
  }
}

TEST(EntryReceipt, SaleInvoiceOnPageReadsSaleInRed) {
  DocEnv env = shopEnv();
  PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("entry_invoice"));
  // A sheet size in place of a roll: A5 is 148 mm wide, which is 419.53 points.
  cfg.paperSize = QStringLiteral("a5");
  const DocEntry e = entry(QStringLiteral("e1"), QStringLiteral("gave"), 350000, day(2026, 3, 1), QStringLiteral("LED 32"));
  const QByteArray bytes = buildEntryInvoicePdfBytes(env, 350000, e, ledgerKhata(1), party("Ali"), {cfg, false});
  ReadPdf pdf(bytes);
  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_NEAR(pdf.size(0).width(), 419.53, 0.5);
  EXPECT_TRUE(has(pdf.text(0), QStringLiteral("INVOICE")));
  EXPECT_TRUE(has(pdf.text(0), QStringLiteral("Sale")));
  savePages(bytes, QStringLiteral("invoice-entry-a5"));
}

TEST(CloseReceipt, FileNameIsSanitisedAndRollFollowsContent) {
  // The leading "../../" becomes one dash and the next slash another, so no path separator reaches
  // the file name. Letters, digits and existing dashes pass through, as "A-17" shows.
  EXPECT_EQ(closeReceiptFileName(QStringLiteral("../../etc/x")), QStringLiteral("khata-closed--etc-x.pdf"));
  EXPECT_EQ(closeReceiptFileName(QStringLiteral("A-17")), QStringLiteral("khata-closed-A-17.pdf"));
  DocEnv env = shopEnv();
  // The close receipt takes no config argument. It reads its paper size from the entry_invoice
  // section of the shop's settings, so changing that section changes this document too.
  env.chrome.business->settingsJson = QStringLiteral(R"({"pdf_docs":{"entry_invoice":{"paper_size":"58mm"}}})");
  KhataDocData kd = ledgerKhata(4);
  // The discount is present both as an entry and as the close reason below.
  kd.entries << entry("d", "received", 50000, day(2025, 2, 1), {}, "discount");
  kd.khata->closeReason = QStringLiteral("discount");
  kd.khata->balancePaisa = 0;
  const QByteArray bytes = buildKhataCloseReceiptPdfBytes(env, kd, party("Ali"));
  ReadPdf pdf(bytes);
  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_NEAR(pdf.size(0).width(), 164.41, 0.5);
  const QString t = pdf.text(0);
  EXPECT_TRUE(has(t, QStringLiteral("Discount")));
  EXPECT_TRUE(has(t, QStringLiteral("Khata closed")));
  EXPECT_TRUE(has(t, QStringLiteral("05/03/2026"))) << "no closed_at: today";
  savePages(bytes, QStringLiteral("close-receipt-58mm"));
}

// The roll receipts as printed: the title block, "Bill to:" and the name, each row's
// label and value (bold rows larger), the entry's note.
TEST(EntryReceipt, TextsPrintAtTheirSizes) {
  DocEnv env = shopEnv();
  PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("entry_invoice"));
  cfg.paperSize = QStringLiteral("80mm");
  cfg.entryShowNote = true;
  const DocEntry e = entry(QStringLiteral("0190ab12ffff"), QStringLiteral("received"), 120000, day(2026, 3, 1), QStringLiteral("Thank you"), {},
                           QStringLiteral("card"));
  // Each row gives a text, its size in points and whether it is bold. Amounts are held in paisa,
  // 100 to the rupee, so 120000 prints as Rs 1,200.
  test::expectPrinted(buildEntryInvoicePdfBytes(env, 0, e, ledgerKhata(3), party(QStringLiteral("Ali Raza")), {cfg, false}),
                      {{"RECEIPT", 11, true},
                       {"01/03/2026", 7.5, false},
                       {"Bill to:", 9, true},
                       {"Ali Raza", 9.5, true},
                       {"Type", 8.5, false},
                       {"Card", 9, false},
                       {"Amount received", 9.5, true},
                       {"Rs 1,200", 10.5, true},
                       {"Thank you", 9, false}},
                      "entry receipt");
  KhataDocData kd = ledgerKhata(4);
  kd.khata->balancePaisa = 0;
  // The first receipt got its roll size through cfg; this one can get it only through the
  // settings, so they must be set before the build.
  env.chrome.business->settingsJson = QStringLiteral(R"({"pdf_docs":{"entry_invoice":{"paper_size":"80mm"}}})");
  test::expectPrinted(buildKhataCloseReceiptPdfBytes(env, kd, party(QStringLiteral("Ali Raza"))),
                      {{"RECEIPT", 11, true},
                       {"Bill to:", 9, true},
                       {"Ali Raza", 9.5, true},
                       {"Total", 8.5, false},
                       {"Paid", 8.5, false},
                       {"Remaining", 9.5, true},
                       {"Khata closed", 8.5, false}},
                      "close receipt");
  // On a sheet the title block is the large one.
  test::expectPrinted(buildSaleInvoicePdfBytes(shopEnv(), ledgerKhata(3), party(QStringLiteral("Ali Raza"))),
                      {{"INVOICE", 17, true}, {"# 101", 9.5, false}}, "sale invoice");
}

TEST(SaleInvoice, ItemAmountsShareTheBilledFigure) {
  // The third figure is the amount for the whole line and is not multiplied by the quantity. The
  // shares are 300 and 100 of 400, so 1000 splits into 750 and 250; counting B twice would give
  // 600 and 400.
  auto lines = invoiceItemLines({{"A", 1, 300}, {"B", 2, 100}}, 1000);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].amountPaisa, 750);
  EXPECT_EQ(lines[1].amountPaisa, 250);
  // With all amounts zero there is nothing to share by, so the last line takes the full 999 and
  // the lines still add up to the billed figure.
  lines = invoiceItemLines({{"A", 1, 0}, {"B", 1, 0}, {"C", 1, 0}}, 999);
  EXPECT_EQ(lines[0].amountPaisa, 0);
  EXPECT_EQ(lines[2].amountPaisa, 999);
}

// "Monthly installment" prints the amount met most often, and of a tie the one met first.
TEST(SaleInvoice, TheMonthlyInstallmentIsTheMostCommonAmountMetFirst) {
  struct Case {
    const char* name;
    QList<qint64> amounts;
    QString shown, notShown;
  } cases[] = {
      {"a tie goes to the first met", {310000, 470000, 470000, 310000}, "3,100", "4,700"},
      {"the most common", {470000, 310000, 310000}, "3,100", "4,700"},
      {"a single one", {470000}, "4,700", "3,100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KhataDocData d = ledgerKhata(2);
    d.plan = DocPlan{0, QStringLiteral("monthly"), QStringLiteral("active")};
    for (int i = 0; i < c.amounts.size(); ++i)
      d.installments << DocInstallment{QStringLiteral("i%1").arg(i), i + 1, day(2025, 2 + i, 5), c.amounts[i], 0};
    PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("sale_invoice"));
    const QString t = ReadPdf(buildSaleInvoicePdfBytes(shopEnv(), d, party("Ali"), cfg)).text(0);
    ASSERT_TRUE(has(t, QStringLiteral("Monthly installment")));
    EXPECT_TRUE(has(t, c.shown)) << t.toStdString();
    // The losing amount must be nowhere on the page, which holds only while the invoice prints the
    // one monthly figure and does not list the installments.
    EXPECT_FALSE(has(t, c.notShown)) << t.toStdString();
  }
}

TEST(SaleInvoice, FitsOnePageOrFlowsWithPageNumbers) {
  DocEnv env = shopEnv();
  KhataDocData d = ledgerKhata(2);
  // Index 1 needs at least two entries, which is what the 2 passed to ledgerKhata provides.
  d.entries[1].amountPaisa = 500000;
  d.plan = DocPlan{200000, QStringLiteral("monthly"), QStringLiteral("active")};
  // Six due dates, 22 February to 22 July, give "Every 22nd" and "6 months". The last installment
  // is smaller, as a remainder would be.
  for (int i = 1; i <= 6; ++i) d.installments << DocInstallment{QStringLiteral("i%1").arg(i), i, day(2025, 1 + i, 22), i == 6 ? 200000 : 500000, 0};
  for (int i = 0; i < 3; ++i) d.itemSources << DocItemSource{QStringLiteral("Item %1").arg(i), 1.0 + i, 10000 * (i + 1)};
  PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("sale_invoice"));
  // Four lines where three are printed: the third must still appear and the fourth must be
  // dropped.
  cfg.termsText = QStringLiteral("No return after 7 days\nWarranty by the maker\nPrices include tax\nFourth line");
  cfg.invoiceShowTerms = true;
  QByteArray bytes = buildSaleInvoicePdfBytes(env, d, party(kUrduName), cfg);
  ReadPdf one(bytes);
  EXPECT_EQ(one.pages(), 1);
  const QString t = one.text(0);
  EXPECT_TRUE(has(t, QStringLiteral("Every 22nd")));
  EXPECT_TRUE(has(t, QStringLiteral("6 months")));
  EXPECT_TRUE(has(t, QStringLiteral("Prices include tax")));
  EXPECT_FALSE(has(t, QStringLiteral("Fourth line")));
  savePages(bytes, QStringLiteral("sale-invoice"));
  // Sixty more items on top of the three force a second page from the same data and settings, so
  // the item count alone decides between one page and a flow.
  for (int i = 0; i < 60; ++i) d.itemSources << DocItemSource{QStringLiteral("Extra item %1").arg(i), 1, 1000};
  bytes = buildSaleInvoicePdfBytes(env, d, party("Ali"), cfg);
  ReadPdf many(bytes);
  ASSERT_GE(many.pages(), 2);
  EXPECT_TRUE(has(many.text(1), QStringLiteral("Page 2 of %1").arg(many.pages())));
  EXPECT_FALSE(has(many.text(1), QStringLiteral("Green Valley Store")));
  savePages(bytes, QStringLiteral("sale-invoice-long"));
}

TEST(Marks, ClosedWinsAndColoursFollowTheSetting) {
  EXPECT_EQ(markColor(QStringLiteral("red")), QColor(0xB2, 0x20, 0x1A));
  // An unset colour falls back to the same red as the explicit setting.
  EXPECT_EQ(markColor(QString()), QColor(0xB2, 0x20, 0x1A));
  EXPECT_EQ(markColor(QStringLiteral("green")), QColor(0x15, 0x80, 0x3D));
  // With nothing to stamp the result is an empty optional, so callers must check it before
  // drawing.
  EXPECT_FALSE(buildInvoiceStampOverlay(false, {}, {}, false).has_value());
  const auto m = renderMarkPng(markColor("blue"), QStringLiteral("05/03/2025"), QStringLiteral("KHATA"), QStringLiteral("CLOSED"));
  EXPECT_EQ(m.w, 1000);
  EXPECT_EQ(m.h, 1000);
  // The second argument is the same in both calls, so the role alone makes the difference.
  EXPECT_FALSE(khataClosedStampAllowed(QStringLiteral("employee"), false));
  EXPECT_TRUE(khataClosedStampAllowed(QStringLiteral("shopkeeper"), false));
  m.image.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/documents/mark-closed.png"));
}

// The shop's own stamp is written into its settings beside everything else, and taken out
// only when it is there.
TEST(Marks, TheShopStampIsMergedAndClearedInTheSettings) {
  StampDesign look;
  look.businessName = QStringLiteral("Green Valley");
  // The settings hold a section and a plain number unrelated to the stamp. Both must come through
  // the merge, or saving a stamp would wipe the shop's other settings.
  const auto merged = stampSettingsMerged(QStringLiteral(R"({"pdf_docs":{"sale_invoice":{}},"x":1})"), look);
  EXPECT_TRUE(merged.contains("pdf_docs"));
  EXPECT_EQ(merged.value("x", 0), 1);
  EXPECT_EQ(merged["stamp"]["business_name"], "Green Valley");
  // Text that cannot be parsed counts as no settings: the result is a new object holding the stamp
  // alone, and no error is raised.
  const auto fresh = stampSettingsMerged(QStringLiteral("not json"), look);
  EXPECT_EQ(fresh.size(), 1u);
  EXPECT_TRUE(fresh.contains("stamp"));
  struct Case {
    const char* settings;
    // Whether a result comes back at all. An empty optional tells the caller that there was no
    // stamp to remove and so nothing to write. "[1,2]" is valid JSON but not an object, and it
    // counts as having no stamp.
    bool saved;
  } cases[] = {{R"({"stamp":{"design":"rect"},"pdf_docs":{}})", true}, {R"({"pdf_docs":{}})", false}, {"[1,2]", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const auto cleared = stampSettingsCleared(QString::fromUtf8(c.settings));
    ASSERT_EQ(cleared.has_value(), c.saved);
    if (cleared) {
      EXPECT_FALSE(cleared->contains("stamp"));
      // Only the stamp goes; the neighbouring section stays even though it is empty.
      EXPECT_TRUE(cleared->contains("pdf_docs"));
    }
  }
}

}  // namespace
