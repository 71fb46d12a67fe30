// The Day Book document: its line table (sides, running totals, masks), the accounts
// table under the gates, the band and the notes, and that a whole document renders.
#include "journal/journal_fixture.h"

#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_png.h"

#include <QDir>
#include <QFile>
#include "features/common/documents/journal_pdf.h"
#include "features/settings/doc_settings_editor.h"
#include "support/await.h"
#include "entry/feature_hooks.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Writes wallet legs into the fixture's database, gathers them with input() into the Day Book's
// document input, and checks the pieces built from it: line table, band, accounts table, non-cash
// note and finished PDF bytes. Tests narrow that input afterwards by setting its gates or assigned
// entries, so one day's data can be read under several permissions. The last test goes through the
// settings preview instead, which finds its day itself. Money is stored in paisa, 100 to the
// rupee, so 1000 reads as "Rs 10".
class JournalPdfTest : public test::JournalFixture {
 protected:
  // Gathers what the database and the current permissions hold for 11 June at the moment of the
  // call. Legs or roles must be set up before it, and a leg written later needs another call.
  RoznamchaPdfInput input() {
    return roznamchaPdfInputFor(*container, u"biz"_s, u"PKR"_s, QDate(2025, 6, 11));
  }
  static pdf::PdfDocConfig config() { return pdf::PdfDocConfig{}; }
  // English is fixed here because the tests compare whole labels and headers.
  const Strings& s() { return stringsFor(AppLanguage::en); }
};

TEST_F(JournalPdfTest, SidesRunningTotalsAndMoves) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  bank(u"mcb"_s, u"MCB"_s, 0);
  leg(u"hbl"_s, u"in"_s, 1000, u"manual"_s, u"sale"_s);
  leg(u"hbl"_s, u"in"_s, 2000, u"counter_sale"_s);
  leg(u"hbl"_s, u"in"_s, 3000, u"entry"_s, u"  "_s);
  leg(u"hbl"_s, u"out"_s, 500, u"expense"_s, u"tea"_s, u"e1"_s);
  leg(u"hbl"_s, u"out"_s, 500000, u"transfer"_s);
  leg(u"mcb"_s, u"in"_s, 500000, u"transfer"_s);
  const RoznamchaPdfInput in = input();
  const RozPdfLines lines = rozPdfLines(in, s());
  ASSERT_EQ(lines.received.size(), 3);
  ASSERT_EQ(lines.spent.size(), 1);
  // The two transfer legs of 500000, out of HBL and into MCB, make one move counted once at
  // 500000. Neither leg appears among the received or spent lines.
  EXPECT_EQ(lines.moveCount, 1);
  EXPECT_EQ(lines.movePaisa, 500000);
  EXPECT_EQ(lines.received[0].detail, u"sale"_s);
  EXPECT_EQ(lines.received[1].detail, u"Counter sale"_s);
  EXPECT_EQ(lines.received[2].detail, u"Khata entry"_s);  // a blank note reads as its source
  EXPECT_EQ(lines.received[0].account, u"HBL"_s);
  EXPECT_EQ(lines.received[0].time.size(), 5);

  pdf::PdfDocConfig c = config();
  c.rozShowRunning = true;
  const RozPdfTable t = rozPdfLineTable(lines, c, true, u"PKR"_s);
  // With running totals on, each side takes five columns around an unnamed spacer: received is 0
  // to 4, the spacer is 5 and spent is 6 to 10. The cell and alignment indexes below rest on this
  // layout.
  EXPECT_EQ(t.headers, (QStringList{u"Time"_s, u"Detail"_s, u"Account"_s, u"RECEIVED"_s, u"Total"_s, QString(), u"Time"_s,
                                    u"Detail"_s, u"Account"_s, u"SPENT"_s, u"Total"_s}));
  // The longer side sets the row count: three received lines against one spent, so the spent cells
  // of rows 1 and 2 are blank.
  ASSERT_EQ(t.rows.size(), 3);
  // 1000 + 2000 + 3000 = 6000 paisa, which reads as Rs 60 on the third row.
  EXPECT_EQ(t.rows[2][4], u"Rs 60"_s);  // the received side's running total
  EXPECT_EQ(t.rows[0][10], u"Rs 5"_s);
  EXPECT_TRUE(t.rows[1][9].isEmpty() && t.rows[1][10].isEmpty() && t.rows[2][10].isEmpty());
  EXPECT_EQ(t.rightAligned, (QSet<int>{3, 4, 9, 10}));

  // The band leaves transfers out of received and spent.
  const QList<RozBandFigure> band = rozPdfBand(in, s());
  QStringList labels;
  for (const auto& f : band) labels << f.label;
  EXPECT_EQ(labels, (QStringList{u"Day start"_s, u"Total received"_s, u"Total spent"_s, u"Day balance"_s, u"At day end"_s}));
  EXPECT_EQ(band[1].paisa, 6000);
  EXPECT_EQ(band[2].paisa, 500);
}

TEST_F(JournalPdfTest, AmountsHiddenAndAnEmptyDay) {
  bank(u"hbl"_s, u"HBL"_s);
  RoznamchaPdfInput in = input();
  const RozPdfTable empty = rozPdfLineTable(rozPdfLines(in, s()), config(), true, u"PKR"_s);
  EXPECT_TRUE(empty.rows.isEmpty());
  // Without running totals each side has four columns, and with the spacer that makes nine. The
  // headers remain even when there are no rows.
  EXPECT_EQ(empty.headers.size(), 9);
  leg(u"hbl"_s, u"in"_s, 1000, u"manual"_s);
  in = input();
  in.gates.entryAmounts = false;
  pdf::PdfDocConfig c = config();
  c.rozShowRunning = true;
  // Running totals are switched on in the config, yet the false passed here for amounts wins and
  // the Total columns go. The line keeps its row with an empty amount cell.
  const RozPdfTable t = rozPdfLineTable(rozPdfLines(in, s()), c, false, u"PKR"_s);
  EXPECT_FALSE(t.headers.contains(u"Total"_s));  // no running total without amounts
  ASSERT_EQ(t.rows.size(), 1);
  EXPECT_TRUE(t.rows[0][3].isEmpty());
}

TEST_F(JournalPdfTest, PersonalExpensesAndUnassignedEntriesAreMasked) {
  bank(u"hbl"_s, u"HBL"_s);
  db->connection().run(u"INSERT INTO expense_categories (id, business_id, name, is_personal, created_at, updated_at) "
                       "VALUES ('pc', 'biz', 'Home', 1, 1, 1)"_s);
  // The leg below points at this expense by its source id, and the expense points at the personal
  // category, which is how the line is known to be personal. The day comes from the leg, not from
  // this row's date of 1.
  db->connection().run(u"INSERT INTO expenses (id, business_id, category_id, amount_paisa, expense_date, created_at, "
                       "updated_at) VALUES ('e1', 'biz', 'pc', 700, 1, 1, 1)"_s);
  leg(u"hbl"_s, u"out"_s, 700, u"expense"_s, u"groceries"_s, u"e1"_s);
  leg(u"hbl"_s, u"in"_s, 900, u"entry"_s, u"Ali paid"_s, u"en1"_s);
  asStaff({{u"view_wallets"_s, u"true"_s}, {u"view_roznamcha"_s, u"true"_s}, {u"view_roznamcha_entries"_s, u"true"_s},
           {u"view_roznamcha_other_accounts"_s, u"true"_s}});
  // Built after asStaff so that the gates it carries are the staff member's.
  RoznamchaPdfInput in = input();
  in.assignedUser = u"u1"_s;
  // The received leg belongs to entry en1, so a set holding just en2 hides its note behind the
  // source label. Putting en1 in the set further down brings "Ali paid" back.
  in.assignedEntryIds = QSet<QString>{u"en2"_s};
  const RozPdfLines lines = rozPdfLines(in, s());
  ASSERT_EQ(lines.spent.size(), 1);
  EXPECT_EQ(lines.spent[0].detail, u"Personal expense"_s);
  EXPECT_EQ(lines.spent[0].amount, u"Rs 7"_s);  // the amount stays
  ASSERT_EQ(lines.received.size(), 1);
  EXPECT_EQ(lines.received[0].detail, u"Khata entry"_s);
  in.assignedEntryIds = QSet<QString>{u"en1"_s};
  EXPECT_EQ(rozPdfLines(in, s()).received[0].detail, u"Ali paid"_s);
}

TEST_F(JournalPdfTest, AccountsTableFollowsTheEdgeGate) {
  bank(u"hbl"_s, u"HBL"_s, 10000);
  bank(u"mcb"_s, u"MCB"_s, 0);
  leg(u"hbl"_s, u"in"_s, 1000, u"manual"_s);
  leg(u"hbl"_s, u"out"_s, 1000, u"manual"_s);
  RoznamchaPdfInput in = input();
  pdf::PdfDocConfig c = config();
  c.rozShowClosing = false;
  auto t = rozPdfAccountsTable(in, c, s());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->headers, (QStringList{u"Account"_s, u"Day start"_s, u"In"_s, u"Out"_s, u"Day balance"_s}));
  // Two accounts and the TOTAL row, which is last and therefore the bold row at index 2.
  ASSERT_EQ(t->rows.size(), 3);
  // HBL took in 1000 and paid out 1000, so its day balance is 0 whatever it started with.
  EXPECT_EQ(t->rows[0][4], u"Rs 0"_s);  // a zero day balance has no sign
  EXPECT_EQ(t->rows[2][0], u"TOTAL"_s);
  EXPECT_EQ(t->boldRow, 2);
  // One account failing the gate drops the start column for all.
  in.edge = [](const std::optional<db::Wallet>&, const QString& id) { return id != u"mcb"_s; };
  t = rozPdfAccountsTable(in, c, s());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->headers, (QStringList{u"Account"_s, u"In"_s, u"Out"_s, u"Day balance"_s}));
  // Both edge switches off: no table.
  c.rozShowOpening = false;
  EXPECT_FALSE(rozPdfAccountsTable(in, c, s()));
}

TEST_F(JournalPdfTest, NonCashNoteAndTheDocument) {
  bank(u"hbl"_s, u"HBL"_s, 10000);
  leg(u"hbl"_s, u"in"_s, 1000, u"manual"_s, u"Cash sale"_s);
  RoznamchaPdfInput in = input();
  // In order: credit given in paisa, the number of khatas, payments without an account in paisa,
  // and their number. So 250000 and 1 read as "Rs 2,500 in 1 khata", and 5000 and 2 as "2
  // payments" of Rs 50.
  in.nonCash = RoznamchaNonCash{250000, 1, 5000, 2};
  EXPECT_EQ(rozPdfNonCashNote(in, config()),
            u"Credit given today: Rs 2,500 in 1 khata   |   2 payments with no account: Rs 50"_s);
  // This gate empties the whole note, including the half about payments with no account.
  in.gates.udhaar = false;
  EXPECT_TRUE(rozPdfNonCashNote(in, config()).isEmpty());
  in = input();
  in.nonCash = RoznamchaNonCash{250000, 1, 0, 0};
  const QByteArray bytes = buildRoznamchaPdfBytes(pdf::ChromeInputs{}, in);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  // The first page as a picture, to look at.
  QFile out(QStringLiteral(QIRVANE_TEST_PNG_DIR) + u"/roznamcha_document.png"_s);
  // The folder has to exist before the open below, because QFile does not create missing
  // directories.
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pdf::rasterFirstPageWhitePng(bytes, 110));
}

// The document settings' preview of the Day Book: the last day money moved, drawn with
// the layout being edited, and nothing for a viewer who may not download the Day Book.
TEST_F(JournalPdfTest, TheSettingsPreviewDrawsTheLastDayWithMoney) {
  bindFeatureHooks(*container);  // as the program binds the areas' previews
  db->connection().run(u"INSERT OR IGNORE INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES "
                       "('biz', 'Madina Store', 'u1', 'PKR', 0, 0)"_s);
  pdf::PdfDocConfig plain = pdf::PdfDocConfig::defaultsFor(u"roznamcha"_s);
  // Drawing the preview is asynchronous, so the helper waits for the result and the checks can
  // compare finished pictures.
  const auto preview = [&](const pdf::PdfDocConfig& c) {
    return test::await(renderDocPreview(QPointer<ProviderContainer>(container.get()), u"roznamcha"_s, c, 72, false));
  };
  EXPECT_TRUE(preview(plain).png.isEmpty());  // no money has moved yet
  bank(u"hbl"_s, u"HBL"_s, 10000);
  // Both legs lie two days before the pinned clock, so a preview of today alone would find nothing
  // to draw.
  leg(u"hbl"_s, u"in"_s, 1000, u"manual"_s, u"Cash sale"_s, std::nullopt, QDate(2025, 6, 9));
  leg(u"hbl"_s, u"out"_s, 400, u"manual"_s, u"Tea"_s, std::nullopt, QDate(2025, 6, 9));
  const pdf::PreviewResult shown = preview(plain);
  ASSERT_FALSE(shown.png.isEmpty());
  EXPECT_EQ(shown.miss, pdf::PreviewMiss::none);
  pdf::PdfDocConfig running = plain;
  // Flipped rather than set to true, so the two configs differ whatever the default is.
  running.rozShowRunning = !plain.rozShowRunning;
  EXPECT_NE(preview(running).png, shown.png);  // the switch being edited shows
  struct Case {
    const char* what;
    QHash<QString, QString> perms;
    bool shown;
  };
  const QHash<QString, QString> journal{{u"view_wallets"_s, u"true"_s}, {u"view_roznamcha"_s, u"true"_s},
                                        {u"view_roznamcha_entries"_s, u"true"_s}};
  QHash<QString, QString> withDownload = journal;
  withDownload.insert(u"roznamcha_download"_s, u"true"_s);
  // Each case copies its permissions, so withDownload has to be complete by now. The cases differ
  // by the download key alone, and the legs of 9 June are still there, so an empty picture comes
  // from the missing permission and not from a lack of money lines.
  const Case cases[] = {{"journal without download", journal, false}, {"journal with download", withDownload, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asStaff(c.perms);
    EXPECT_EQ(!preview(plain).png.isEmpty(), c.shown);
  }
}

}  // namespace
}  // namespace qirvane
