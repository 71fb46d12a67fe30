// The supplier statement: its figures over a period (opening, rows, closing, totals),
// the table cells, the document, the file name, and the supplier menu's reminder and rows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>

#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_doc_config.h"
#include "features/common/kit/action_sheet.h"
#include "core/text/auto_field.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/suppliers/supplier_detail_menu.h"
#include "features/suppliers/supplier_opening_sheet.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "support/await.h"
#include "suppliers/supplier_shop.h"
#include "support/printed_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

// Ali: opening 1,000 (as the repository stores it, shifted by the correction of +200),
// a bill of 5,000, a return of 500, a payment of 2,000, a refund of 300, a bonus of 100
// and a bonus cut of 50, spread over March.
struct StatementShop : SupplierShop {
  // The rows go in out of date order on purpose of the checks below, which expect them by date. By
  // day the balance runs 1,000, 6,000, 4,000, 4,200, 3,700, 4,000, 4,000 and 3,950.
  explicit StatementShop(std::optional<QSet<QString>> rights = std::nullopt) : SupplierShop(std::move(rights)) {
    // The supplier comes first because the correction further down updates his account row. The
    // "&" in the name serves the file name and reminder checks.
    supplier(QStringLiteral("s1"), QStringLiteral("Star & Traders"), 100000, shopSecs(2024, 1, 1), QStringLiteral("Star Mart"), QStringLiteral("03001234567"));
    bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 2), 500000, QStringLiteral("purchase"), 0, QStringLiteral("17"));
    bill(QStringLiteral("b2"), QStringLiteral("s1"), shopSecs(2024, 3, 6), 50000, QStringLiteral("return"));
    payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 4), 200000);
    payment(QStringLiteral("p2"), QStringLiteral("s1"), shopSecs(2024, 3, 8), 30000, QStringLiteral("in"));
    payment(QStringLiteral("p3"), QStringLiteral("s1"), shopSecs(2024, 3, 9), 10000, QStringLiteral("in"), QStringLiteral("bonus"));
    payment(QStringLiteral("p4"), QStringLiteral("s1"), shopSecs(2024, 3, 10), 5000, QStringLiteral("out"), QStringLiteral("bonus_cut"));
    // Adds 200 and so lifts the stored opening from 1,000 to 1,200, which the statement has to
    // take back off when it lists the correction as a row.
    correction(QStringLiteral("c1"), QStringLiteral("s1"), shopSecs(2024, 3, 5), 0, 20000);
    // correction() takes no note, so it is written afterwards; a note does not touch the balance
    // and needs no rebuild.
    run("UPDATE supplier_corrections SET note = 'Counted again' WHERE id = 'c1'");
  }
  // The start becomes midnight of its day, so entries at noon on that day belong to the period.
  // With neither date the statement covers all time. The "now" is fixed, which keeps an open end
  // from moving with the real date.
  SupplierStatementData data(std::optional<QDate> from = {}, std::optional<QDate> to = {}) {
    return buildSupplierStatementData(*db, QStringLiteral("biz"), QStringLiteral("s1"),
                                      from ? std::optional<QDateTime>(QDateTime(*from, QTime(0, 0))) : std::nullopt,
                                      supplierStatementEnd(from, to, QDateTime(QDate(2024, 3, 20), QTime(12, 0))));
  }
};

// The statement's cells are compared in the ASCII form of an amount, while the screen tests use
// formatPaisa.
QString rs(qint64 paisa) { return formatPaisaAscii(paisa, u"PKR"); }

TEST(SupplierStatementData, AllTimeAndAPeriod) {
  StatementShop shop;
  // The stored balance comes from rebuild() and not from the statement, so comparing the two
  // checks one calculation against another.
  const qint64 owed = shop.count("SELECT owed_paisa FROM supplier_accounts WHERE party_id = 's1'");
  const SupplierStatementData all = shop.data();
  EXPECT_EQ(all.openingPaisa, 100000);  // stored 1,200 less the correction listed as its own row
  // Two bills, four payments and one correction; the opening is a figure of its own and not one of
  // these rows.
  ASSERT_EQ(all.rows.size(), 7);
  EXPECT_EQ(all.closingPaisa, owed);
  // The rule a statement must keep: the opening plus the change of each row gives the closing
  // balance. A row left out or counted twice breaks it.
  qint64 sum = all.openingPaisa;
  for (const auto& r : all.rows) sum += r.deltaPaisa;
  EXPECT_EQ(sum, all.closingPaisa);
  // 1,000 + 5,000 - 2,000 + 200 - 500 + 300 + 0 - 50
  EXPECT_EQ(all.closingPaisa, 395000);
  // The bill number comes before the kind. This is the entry of 2 March, the earliest of the
  // seven.
  EXPECT_EQ(all.rows[0].details, QStringLiteral("Bill 17 - Purchase"));
  // The note leads and the kind follows. The correction of the 5th is third by date although the
  // setup wrote it last.
  EXPECT_EQ(all.rows[2].details, QStringLiteral("Counted again - Balance corrected"));

  // From the 5th: the bill and the payment fold into the opening.
  const SupplierStatementData part = shop.data(QDate(2024, 3, 5), QDate(2024, 3, 8));
  // 1,000 + 5,000 - 2,000 = 4,000, and the correction is not in it because it falls on the first
  // day of the period.
  EXPECT_EQ(part.openingPaisa, 100000 + 500000 - 200000);
  ASSERT_EQ(part.rows.size(), 3);  // correction, return, refund
  // 4,000 + 200 - 500 + 300 = 4,000 again. The bonus of the 9th and its cut of the 10th come after
  // the end and stay out.
  EXPECT_EQ(part.closingPaisa, 400000 + 20000 - 50000 + 30000);
  // Totals are kept as positive sums, though a return lowers the balance.
  EXPECT_EQ(part.totals.returnedPaisa, 50000);
  EXPECT_EQ(part.totals.refundedPaisa, 30000);
}

TEST(SupplierStatementData, TheTableCells) {
  StatementShop shop;
  const SupplierStatementData all = shop.data();
  // A default configuration shows all five columns and the notes; the checks further down switch
  // parts off one at a time.
  pdf::PdfDocConfig c;
  const SupplierStatementTable t = supplierStatementTable(all, QStringLiteral("PKR"), std::nullopt, std::nullopt, c, QDateTime::currentDateTime());
  EXPECT_EQ(t.period, QStringLiteral("All time"));
  EXPECT_EQ(t.headers, (QStringList{QStringLiteral("Date"), QStringLiteral("Details"), QStringLiteral("Purchased"), QStringLiteral("Paid"),
                                    QStringLiteral("Balance")}));
  // The opening row plus the seven entries, so the entry at place n of the data stands at n + 1 in
  // the table.
  ASSERT_EQ(t.rows.size(), 8);
  // The opening row carries the account's start date, and its amount is 1,000 and not the stored
  // 1,200.
  EXPECT_EQ(t.rows[0], (QStringList{QStringLiteral("01/01/2024"), QStringLiteral("Opening balance"), QString(), QString(), rs(100000)}));
  // The return: in parentheses under Purchased, the balance lower.
  EXPECT_EQ(t.rows[4][1], QStringLiteral("Return"));
  EXPECT_EQ(t.rows[4][2], QStringLiteral("(") + rs(50000) + QStringLiteral(")"));
  // The refund: in parentheses under Paid, the balance higher.
  EXPECT_EQ(t.rows[5][3], QStringLiteral("(") + rs(30000) + QStringLiteral(")"));
  EXPECT_EQ(t.rows[5][4], rs(100000 + 500000 - 200000 + 20000 - 50000 + 30000));
  // The bonus: both cells empty, the balance unchanged; the cut: under Paid, lower.
  EXPECT_EQ(t.rows[6][2], QString());
  // A bonus moves no money in the balance, so its row repeats the 4,000 of the refund's row.
  EXPECT_EQ(t.rows[6][3], QString());
  EXPECT_EQ(t.rows[6][4], t.rows[5][4]);
  // The cut stands without parentheses because it lowers the balance as a payment does: 4,000 - 50
  // = 3,950.
  EXPECT_EQ(t.rows[7][3], rs(5000));
  EXPECT_EQ(t.rows[7][4], rs(395000));

  // Without the balance column the opening amount has no cell of its own and moves into the
  // details text.
  c.colBalance = false;
  // The same all-time data is passed with a start date, so only the period text changes and the
  // opening stays 1,000. The missing end is printed as the day of the "now" given last.
  const SupplierStatementTable noBalance = supplierStatementTable(all, QStringLiteral("PKR"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), std::nullopt, c,
                                                                  QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
  EXPECT_EQ(noBalance.period, QStringLiteral("05/03/2024 - 20/03/2024"));
  EXPECT_EQ(noBalance.rows[0][1], QStringLiteral("Opening balance: ") + rs(100000));
  // With both the balance column and the notes off the opening row goes altogether, which leaves
  // the seven entries.
  c.colNote = false;
  EXPECT_EQ(supplierStatementTable(all, QStringLiteral("PKR"), std::nullopt, std::nullopt, c, QDateTime::currentDateTime()).rows.size(), 7);

  // The document itself.
  const auto party = Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
  // The bytes are built from the database and the shop's container and not from the table above,
  // so this covers the whole way to the finished document.
  const QByteArray bytes =
      buildSupplierStatementPdfBytes(*shop.db, walletChromeInputs(*shop.container), QStringLiteral("PKR"), *party, std::nullopt, std::nullopt);
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The document reads from this buffer and does not own it. Declared before the document, it is
  // destroyed after it and stays open for as long as pages are read.
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  // Stops the test here when there is no page, as the lines below read page 0.
  ASSERT_GE(doc.pageCount(), 1);
  const QString text = doc.getAllText(0).text();
  EXPECT_TRUE(text.contains(QStringLiteral("Supplier Statement")));
  EXPECT_TRUE(text.contains(QStringLiteral("Star Mart")));
  const QSizeF size = doc.pagePointSize(0);
  // One and a half pixels to the point. The image has no alpha channel and is filled white,
  // because a rendered PDF page can have a transparent background.
  QImage page(doc.render(0, (size * 1.5).toSize()).size(), QImage::Format_RGB32);
  page.fill(Qt::white);
  // The temporary painter ends with this statement, so the drawing is finished before the image is
  // turned into a pixmap.
  QPainter(&page).drawImage(0, 0, doc.render(0, (size * 1.5).toSize()));
  QLabel shown;
  shown.setPixmap(QPixmap::fromImage(page));
  shown.resize(page.size());
  EXPECT_FALSE(test::savePng(&shown, QStringLiteral("supplier_statement_pdf")).isEmpty());
}

TEST(SupplierStatementData, FileNamesAndPeriodEnds) {
  // The space, the "&" and the next space become a single hyphen.
  EXPECT_EQ(supplierStatementFileName(QStringLiteral("Star & Traders")), QStringLiteral("qirvane-star-traders-supplier-statement.pdf"));
  // A name with no Latin letters or digits leaves nothing for the file name, so the word
  // "supplier" takes its place.
  EXPECT_EQ(supplierStatementFileName(QStringLiteral("\u0639\u0644\u06cc")), QStringLiteral("qirvane-supplier-supplier-statement.pdf"));
  // Outer spaces are not trimmed: each turns into a hyphen beside the one that joins the parts,
  // hence the doubled hyphens.
  EXPECT_EQ(supplierStatementFileName(QStringLiteral(" Ali ")), QStringLiteral("qirvane--ali--supplier-statement.pdf"));
  const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
  // A start without an end runs up to now, neither date means no end at all, and an end alone
  // keeps its own day.
  EXPECT_EQ(supplierStatementEnd(QDate(2024, 3, 1), std::nullopt, now), now);
  EXPECT_FALSE(supplierStatementEnd(std::nullopt, std::nullopt, now));
  EXPECT_EQ(supplierStatementEnd(std::nullopt, QDate(2024, 3, 5), now)->date(), QDate(2024, 3, 5));
}

TEST(SupplierMenu, RowsByRightAndTheReminder) {
  {
    StatementShop shop;
    const auto party = *Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
    QStringList keys;
    // Keys are gathered in the order of the menu, so a row that moves fails the check as well as
    // one that is missing.
    for (const SheetAction& a : supplierMenuActions(shop.base, shop.container.get(), party, true, true)) keys << a.key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("supMenuStatement"), QStringLiteral("supMenuRemind"), QStringLiteral("supMenuCorrect"),
                                 QStringLiteral("supMenuEdit"), QStringLiteral("supMenuTrash")}));
    // The call finishes later, so the test waits for it before it counts rows.
    test::await(setSupplierReminder(shop.base, shop.container.get(), party, QDate(2024, 4, 2)));
    // The reminder falls due at 9:00 local time on the chosen day, and its note uses the
    // supplier's name and not his shop's name, "Star Mart".
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM reminders WHERE note = 'Pay Star & Traders' AND due_at = ?",
                         QDateTime(QDate(2024, 4, 2), QTime(9, 0)).toSecsSinceEpoch()),
              1);
    // The supplier went to the trash meanwhile: said so, nothing stored.
    shop.run("UPDATE parties SET deleted_at = 9 WHERE id = 's1'");
    // The party passed here was read before the deletion and still looks alive, so the refusal has
    // to come from the database as it is now.
    test::await(setSupplierReminder(shop.base, shop.container.get(), party, QDate(2024, 4, 3)));
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM reminders"), 1);
  }
  {
    // A right to view alone leaves the menu without a single row.
    StatementShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
    const auto party = *Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
    EXPECT_TRUE(supplierMenuActions(shop.base, shop.container.get(), party, false, false).isEmpty());
  }
}

// The balance correction: the balance becomes what was typed whatever it was, from 0
// for a supplier without an account; nothing is written for one trashed meanwhile.
TEST(SupplierMenu, CorrectionSetsTheBalanceToTheTypedFigure) {
  // The target is signed: above 0 is owed to the supplier, below 0 is an advance held by him.
  struct Case {
    const char* name;
    bool account;
    qint64 targetPaisa;
  };
  const Case cases[] = {{"owed more", true, 500000}, {"an advance", true, -20000}, {"settled", true, 0}, {"no account yet", false, 70000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new shop for each case, so each starts from the same 3,950 and no correction adds to the
    // one before.
    StatementShop shop;
    const QString id = c.account ? QStringLiteral("s1") : QStringLiteral("s2");
    // supplier() always adds an account row, so a supplier without one is written by hand.
    if (!c.account)
      shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s2', 'biz', 'supplier', 'Bare', 0, 0)");
    const qint64 before = supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), id);
    EXPECT_EQ(before, c.account ? 395000 : 0);
    const auto saved = saveSupplierCorrection(*shop.container, id, CorrectionResult{QStringLiteral("Counted"), c.targetPaisa,
                                                                                     QDateTime(QDate(2024, 3, 19), QTime(15, 0))});
    // The id in the result is needed by the queries below, so an empty result ends the test here.
    ASSERT_TRUE(saved);
    EXPECT_EQ(supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), id), c.targetPaisa);
    // The row stores the change and not the target: 5,000 typed over 3,950 gives 1,050, an advance
    // of 200 gives -4,150, and settling gives -3,950.
    EXPECT_EQ(shop.count("SELECT delta_paisa FROM supplier_corrections WHERE id = ?", *saved), c.targetPaisa - before);
    // Each saved correction queues one outbox row under its own id.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'supplier_corrections' AND row_id = ?", *saved), 1);
  }
  StatementShop shop;
  shop.run("UPDATE parties SET deleted_at = 9 WHERE id = 's1'");
  EXPECT_FALSE(saveSupplierCorrection(*shop.container, QStringLiteral("s1"), CorrectionResult{std::nullopt, 0, QDateTime::currentDateTime()}));
  // The one row left is the correction from the setup.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_corrections WHERE supplier_party_id = 's1'"), 1);
}

// The menu row opens the shared sheet; "Save" writes the correction and says so.
TEST(SupplierMenu, TheCorrectBalanceRowSavesThroughTheSheet) {
  StatementShop shop;
  const auto party = *Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
  for (const SheetAction& a : supplierMenuActions(shop.base, shop.container.get(), party, true, true))
    if (a.key == QStringLiteral("supMenuCorrect")) a.onSelect();
  // The sheet opens some time after the row is chosen and is looked for among all widgets of the
  // application, so no parent has to be known.
  CorrectBalanceSheet* sheet = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) sheet = c;
    return sheet != nullptr;
  }));
  // The field takes rupees: 1200 typed is 120000 paisa in the checks below.
  sheet->amountField()->setText(QStringLiteral("1200"));
  // The direction is turned only if it is not already positive, since flipping it blindly could
  // store the amount as an advance.
  if (!sheet->positive()) sheet->flipDirection();
  sheet->save();
  ASSERT_TRUE(test::waitFor([&] { return supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), QStringLiteral("s1")) == 120000; }));
  ASSERT_TRUE(test::waitFor([&] {
    auto* host = SnackBarHost::of(shop.window.get());
    return host && host->current() && host->current()->message() == QStringLiteral("Balance corrected");
  }));
}

// A correction that cannot be stored keeps the sheet with what was typed and says so;
// the next "Save" writes it and closes the sheet.
TEST(SupplierMenu, AFailedCorrectionKeepsTheSheetWithTheTypedAmount) {
  StatementShop shop;
  const auto party = *Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
  const qint64 before = supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), QStringLiteral("s1"));
  // The trigger makes SQLite abort each insert into the corrections table, which lets the save
  // fail in the database itself while reads go on working.
  shop.run("CREATE TRIGGER refuse_fix BEFORE INSERT ON supplier_corrections BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  for (const SheetAction& a : supplierMenuActions(shop.base, shop.container.get(), party, true, true))
    if (a.key == QStringLiteral("supMenuCorrect")) a.onSelect();
  // A QPointer turns null when the sheet is deleted, so the check after the second save can ask
  // about a sheet that may be gone.
  QPointer<CorrectBalanceSheet> sheet;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) sheet = c;
    return sheet != nullptr;
  }));
  sheet->amountField()->setText(QStringLiteral("1200"));
  sheet->noteField()->setPlainText(QStringLiteral("Counted again"));
  if (!sheet->positive()) sheet->flipDirection();
  sheet->save();
  // Lets the failed save run its course before the sheet is looked at; checked earlier, a sheet
  // still waiting to close would pass as kept.
  shop.settle();
  ASSERT_TRUE(sheet && sheet->isVisible());
  EXPECT_EQ(sheet->amountField()->text(), QStringLiteral("1200"));
  EXPECT_EQ(sheet->noteField()->toPlainText(), QStringLiteral("Counted again"));
  EXPECT_TRUE(sheet->positive());
  auto* host = SnackBarHost::of(shop.window.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("Something went wrong"));
  EXPECT_TRUE(host->current()->isError());
  // The balance has not moved either, so no part of the correction was kept: neither its row nor a
  // shift of the opening.
  EXPECT_EQ(supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), QStringLiteral("s1")), before);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_corrections WHERE supplier_party_id = 's1'"), 1);

  // With the trigger gone the same sheet is saved again without typing, which shows that the kept
  // amount is what gets written.
  shop.run("DROP TRIGGER refuse_fix");
  sheet->save();
  // Closing may hide the sheet or delete it, and either one counts.
  ASSERT_TRUE(test::waitFor([&] { return !sheet || !sheet->isVisible(); }));
  EXPECT_EQ(supplierCorrectionCurrent(*shop.container, QStringLiteral("biz"), QStringLiteral("s1")), 120000);
  ASSERT_TRUE(test::waitFor([&] {
    auto* h = SnackBarHost::of(shop.window.get());
    return h && h->current() && h->current()->message() == QStringLiteral("Balance corrected");
  }));
}

// "Move to Trash" takes the supplier and his bills away and leaves the page; a second
// try (already in the trash) is refused, said, and the page stays.
TEST(SupplierMenu, MoveToTrashLeavesThePageOnlyWhenWritten) {
  StatementShop shop;
  // A bare widget serves as the page, because what matters here is whether it stays on the stack.
  auto* page = new QWidget;
  shop.stack->pushPage(page, QStringLiteral("supplier"));
  shop.settle();
  EXPECT_TRUE(trashSupplierFromPage(page, *shop.container, QStringLiteral("s1")));
  shop.settle();
  // The supplier's page has been taken off and the one below it remains.
  EXPECT_EQ(shop.stack->count(), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM parties WHERE id = 's1' AND deleted_at IS NOT NULL"), 1);
  // The bills keep their rows and are only marked with deleted_at, like the supplier.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE supplier_party_id = 's1' AND deleted_at IS NULL"), 0);

  // The first page has left the stack, so the second try needs one of its own.
  auto* again = new QWidget;
  shop.stack->pushPage(again, QStringLiteral("supplier"));
  shop.settle();
  EXPECT_FALSE(trashSupplierFromPage(again, *shop.container, QStringLiteral("s1")));
  shop.settle();
  // The refusal must leave this very page on top, not just the same number of pages.
  EXPECT_EQ(shop.stack->top(), again);
  auto* host = SnackBarHost::of(shop.window.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("This belongs to a deleted supplier \u2014 restore the supplier first"));
}

// The statement as printed: the title, the cards' spaced capitals and their figures.
TEST(SupplierStatementLooks, TextsPrintAtTheirSizes) {
  StatementShop shop;
  const auto party = Phase1Queries(*shop.db).getParty(QStringLiteral("s1"));
  // The party is dereferenced in the next call, so a missing one ends the test first.
  ASSERT_TRUE(party);
  // The figure 4,500 expected below is the 5,000 billed less the 500 returned, so the card prints
  // purchases net of returns.
  test::expectPrinted(buildSupplierStatementPdfBytes(*shop.db, walletChromeInputs(*shop.container), QStringLiteral("PKR"), *party,
                                                     std::nullopt, std::nullopt),
                      {{"Supplier Statement", 15, true},
                       {"TOTAL PURCHASED", 6.5, false, 0.4},
                       {"TOTAL PAID", 6.5, false, 0.4},
                       {"CLOSING BALANCE (PAYABLE)", 6.5, false, 0.4},
                       {"Rs 4,500", 11.5, true}},
                      "supplier statement");
}

}  // namespace
}  // namespace qirvane
