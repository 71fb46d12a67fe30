// The ledger's cards (plan, products), the khata summary message and the
// duplicate entries screen.
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/save_to_products.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/ledger/duplicates_screen.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/khata_summary.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_details.h"
#include "features/common/kit/form_aids.h"
#include "features/ledger/ledger_plan_items.h"
#include "features/ledger/ledger_screen.h"
#include "ledger_screens_fixture.h"
#include "ledger_cards_view.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LedgerCardsTest;

// Checks what the ledger shows around its entries: the plan, product, details and summary cards,
// the message written from a khata, and the screen that sorts out duplicate entries. Tests store
// rows, open a page by its route, then read widgets by object name and tables by query, so that
// the words on screen are held against the data. Several change a row under an open page or
// between a question and its answer, and let events settle before looking again. Amounts are in
// paisa, 100 to the rupee, while the forms show rupees.
TEST_F(LedgerCardsTest, PlanProgressAndPayingAnInstallment) {
  QList<std::tuple<QDate, qint64, qint64>> rows;
  // Twelve monthly installments of Rs 100: the first is overpaid by Rs 5, the next two are paid
  // exactly, the fourth is half paid and the other eight are untouched.
  for (int i = 0; i < 12; ++i)
    rows.append({QDate(2024, 1, 1).addMonths(i), 10000, i < 3 ? 10000 + (i == 0 ? 500 : 0) : i == 3 ? 5000 : 0});
  plan(rows);
  auto* s = openLedger();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kindLabel(), "Installments");
  const PlanProgress& p = s->planCard()->progress();
  EXPECT_EQ(p.paidCount, 3);
  EXPECT_EQ(p.count, 12);
  // 3 × 10000 + 5000 = 35000; the plain sum of what was paid would be 35500.
  EXPECT_EQ(p.paidPaisa, 35000);  // an overpaid installment counts its own amount only
  ASSERT_TRUE(p.next);
  // The sequence counts from 1, so the first installment with something left, at index 3, is
  // number 4.
  EXPECT_EQ(p.next->seq(), 4);
  EXPECT_EQ(installmentPayPaisa(*p.next), 5000);
  EXPECT_EQ(s->planCard()->lineText(), QString::fromUtf8("3 / 12 paid | Next: Rs 50 \u00B7 01/04/2024"));
  // Paying needs both rights.
  denied.insert(QStringLiteral("add_entry"));
  // Changing the denied set alone does not tell the provider, so it is invalidated to make the
  // page ask for the right again.
  container->invalidate(hasPermProvider(QStringLiteral("add_entry")));
  const int pages = stack->count();
  s->payInstallment(*p.next);
  // An unchanged page count shows that no payment form was opened.
  EXPECT_EQ(stack->count(), pages);
  denied.clear();
  container->invalidate(hasPermProvider(QStringLiteral("add_entry")));
  s->payInstallment(*p.next);
  test::settle();
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isReceived());
  // The form is filled with the rest of the installment and not its full share: 10000 - 5000 =
  // 5000 paisa, written as 50 rupees.
  EXPECT_EQ(form->findChild<QLineEdit*>("entryAmount")->text(), "50");
  EXPECT_EQ(form->findChild<QPlainTextEdit*>("entryNote")->toPlainText(), "Installment #4");
}

// The plan card's words come from the open language and follow a change of it.
TEST_F(LedgerCardsTest, ThePlanCardSpeaksTheOpenLanguage) {
  plan({{QDate(2024, 1, 1), 10000, 10000}, {QDate(2024, 2, 1), 10000, 2500}});
  auto* s = openLedger();
  ASSERT_TRUE(s);
  // The second installment has 10000 - 2500 = 7500 paisa left, hence Rs 75 in each line. The hi
  // case expects the same words as en, and en comes last so that the test ends in it.
  const struct {
    AppLanguage lang;
    const char* title;
    const char* edit;
    const char* line;
  } cases[] = {
      {AppLanguage::ur, "Qiston ka plan", "Tabdeel karein", "1 / 2 ada | Agla: Rs 75 \u00B7 01/02/2024"},
      {AppLanguage::hi, "Installment plan", "Edit", "1 / 2 paid | Next: Rs 75 \u00B7 01/02/2024"},
      {AppLanguage::en, "Installment plan", "Edit", "1 / 2 paid | Next: Rs 75 \u00B7 01/02/2024"},
  };
  for (const auto& c : cases) {
    // The language changes under the page already open, so the same card has to rewrite its
    // labels.
    language.notifier().setValue(c.lang);
    test::settle();
    EXPECT_EQ(s->planCard()->findChild<QLabel*>("planTitle")->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(s->planCard()->findChild<QPushButton*>("planEdit")->text(), QString::fromUtf8(c.edit));
    EXPECT_EQ(s->planCard()->lineText(), QString::fromUtf8(c.line));
  }
}

TEST_F(LedgerCardsTest, Pictures) {
  plan({{QDate(2024, 2, 1), 10000, 10000}, {QDate(2024, 3, 1), 10000, 4000}, {QDate(2024, 4, 1), 10000, 0}});
  addStored(QStringLiteral("gave"), 30000, QStringLiteral("k1"), QStringLiteral("Samsung fridge"));
  addStored(QStringLiteral("received"), 14000);
  // The due date is bound as whole seconds since the epoch, the form this column is given
  // throughout these tests.
  run("UPDATE khatas SET description = 'Fridge on installments', due_date = ? WHERE id = 'k1'",
      QDateTime(QDate(2024, 4, 1), QTime(12, 0)).toSecsSinceEpoch());
  container->read(khataRepoProvider).setPrivateNote("biz", "k1", "owner", QStringLiteral("Pays on the 5th"));
  // Two equal receipts, flagged below, give the duplicates page a group to draw.
  const QString a = addStored(QStringLiteral("received"), 5000);
  const QString b = addStored(QStringLiteral("received"), 5000);
  run("UPDATE entries SET duplicate_flag = 1 WHERE id IN (?, ?)", a, b);
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  for (bool dark : {false, true}) {
    // The scope lives for one pass of the outer loop, so its theme holds for the three languages
    // and two widths drawn inside it.
    test::ThemeScope theme(dark);
    for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      language.notifier().setValue(lang);
      for (int width : {1200, 420}) {
        window->resize(width, 900);
        auto* s = openLedger();
        ASSERT_TRUE(s);
        const QString name = QStringLiteral("ledger_cards_%1_%2_%3").arg(dark ? "dark" : "light").arg(int(lang)).arg(width);
        test::savePng(window.get(), name);
        // The ledger is left before the duplicates page is opened, and that page is left in turn,
        // so each width starts from a freshly built ledger.
        stack->pop();
        test::settle();
        AppRouter::instance().pushLocation(QStringLiteral("/duplicates"));
        test::settle(8);
        test::savePng(window.get(), name + QStringLiteral("_duplicates"));
        stack->pop();
        test::settle();
      }
    }
  }
  language.notifier().setValue(AppLanguage::en);
}

// The colour farthest from the widget's own background: its text's ink.
QColor inkOf(QWidget* w) {
  const QImage img = w->grab().toImage();
  const QColor bg = img.pixelColor(1, 1);
  QColor far = bg;
  // Starting below zero lets the first pixel win even at distance 0, so a widget of one colour
  // returns that colour.
  int best = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
      if (d > best) {
        best = d;
        far = c;
      }
    }
  return far;
}
// Sums the differences of the three channels: 0 for equal colours, 765 between black and white.
// Alpha is not counted.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A theme switch with the khata open recolours the header's name and the cards' texts.
TEST_F(LedgerCardsTest, AThemeSwitchWithTheKhataOpenRecoloursItsTexts) {
  plan({{QDate(2024, 2, 1), 10000, 10000}, {QDate(2024, 3, 1), 10000, 0}});
  addStored(QStringLiteral("gave"), 30000, QStringLiteral("k1"), QStringLiteral("Samsung fridge"));
  run("UPDATE khatas SET description = 'Fridge on installments' WHERE id = 'k1'");
  window->resize(1200, 900);
  test::ThemeScope light(false);
  auto* s = openLedger();
  ASSERT_TRUE(s);
  // Copied before the switch, because sky() is asked again afterwards and then answers for the
  // dark theme.
  const QColor lightPrimary = sky().primary;
  const QColor lightInk = sky().ink;
  ThemeController::instance().setTheme(buildQirvaneThemeDark());
  test::settle(8);
  const SkyTokens& dark = sky();
  // If both themes had the same ink, the label checks below would pass without any recolouring.
  ASSERT_NE(dark.ink, lightInk);
  auto* title = s->findChild<QPushButton*>(QStringLiteral("ledgerTitle"));
  ASSERT_TRUE(title);
  const QColor name = inkOf(title);
  // The name is measured from pixels, where smoothing can keep it off the exact colour. It must
  // therefore lie nearer to the dark theme's colour than to the light one's, and also within 60 of
  // it.
  EXPECT_LT(distance(name, dark.primary), distance(name, lightPrimary)) << name.name().toStdString();
  EXPECT_LT(distance(name, dark.primary), 60) << name.name().toStdString();
  // Matches the start of the text only, since the products heading goes on after its bracket; null
  // when no label fits.
  const auto heading = [&](QWidget* card, const QString& start) -> QLabel* {
    for (auto* l : card->findChildren<QLabel*>())
      if (l->text().startsWith(start)) return l;
    return nullptr;
  };
  QLabel* products = heading(s->itemsCard(), QStringLiteral("Products ("));
  ASSERT_TRUE(products);
  EXPECT_EQ(products->palette().color(QPalette::WindowText), dark.ink);
  auto* next = s->planCard()->findChild<QLabel*>(QStringLiteral("planNext"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->palette().color(QPalette::WindowText), dark.muted);
  s->detailsCard()->setOpen(true);
  test::settle();
  QLabel* description = heading(s->detailsCard(), QStringLiteral("Fridge on installments"));
  ASSERT_TRUE(description);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  test::settle(8);
  // Looked up again after the switch, so that a label rebuilt by the card is not read through the
  // old pointer.
  description = heading(s->detailsCard(), QStringLiteral("Fridge on installments"));
  ASSERT_TRUE(description);
  EXPECT_EQ(description->palette().color(QPalette::WindowText), lightInk);
  test::savePng(window.get(), QStringLiteral("ledger_cards_theme_switched"));
}

TEST_F(LedgerCardsTest, ScheduleOpensOnceFromTheRoute) {
  plan({{QDate(2024, 4, 1), 10000, 0}});
  // The query on the route asks for the schedule, so the sheet must be there without a tap on the
  // card.
  auto* s = openLedger(QStringLiteral("?open=schedule"));
  ASSERT_TRUE(s);
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("scheduleSheet")));
}

// The owner's schedule is the plan's schedule view: its lines with their states, a pay
// button only on what is still owed, which opens the payment prefilled for it.
TEST_F(LedgerCardsTest, TheScheduleSheetPaysAnInstallmentFromItsLine) {
  plan({{QDate(2024, 2, 1), 10000, 10000}, {QDate(2024, 3, 1), 10000, 4000}, {QDate(2024, 4, 1), 10000, 0}});
  auto* s = openLedger(QStringLiteral("?open=schedule"));
  ASSERT_TRUE(s);
  auto* sheet = window->findChild<QWidget*>(QStringLiteral("scheduleSheet"));
  ASSERT_TRUE(sheet);
  auto* view = sheet->findChild<InstallmentScheduleView*>();
  ASSERT_TRUE(view);
  test::settle();
  EXPECT_FALSE(sheet->findChild<QToolButton*>(QStringLiteral("schedulePay0")));  // paid in full
  // Button names count from 0 while the note counts from 1, so schedulePay1 leads to "Installment
  // #2". Its rest is 10000 - 4000 = 6000 paisa, shown as 60.
  auto* pay = sheet->findChild<QToolButton*>(QStringLiteral("schedulePay1"));
  ASSERT_TRUE(pay);
  pay->click();
  test::settle();
  // The form is looked for under the top page, so the payment must have opened as a page of its
  // own above the ledger.
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isReceived());
  EXPECT_EQ(form->findChild<QLineEdit*>("entryAmount")->text(), "60");
  EXPECT_EQ(form->findChild<QPlainTextEdit*>("entryNote")->toPlainText(), "Installment #2");
}

// "Reduce stock too?" answered yes after the sale's line was renamed elsewhere or its
// entry went: nothing is taken off the new product and the words say so, never "Saved
// to your products" as if it had been, nor "Not saved" of the product that was.
TEST_F(LedgerCardsTest, ReduceStockAfterTheSaleMovedSaysSo) {
  // Each case holds one statement that changes the sale behind the question's back and the words
  // expected after it. The statement runs later, with the sale's id bound to its placeholder.
  struct Case {
    const char* name;
    const char* sql;  // on the sale's entry `?`
    QString said;
  };
  const Case cases[] = {
      {"the line renamed", "UPDATE sale_items SET name = 'Basmati' WHERE entry_id = ?",
       QStringLiteral("Saved to your products. The sale was changed elsewhere meanwhile, so the stock was not reduced.")},
      {"the entry trashed", "UPDATE entries SET deleted_at = 1718460000, deleted_by = 'other' WHERE id = ?",
       QStringLiteral("This was deleted. You can find it in Trash.")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A khata, sale and sale line of its own for each case keep the second from meeting what the
    // first changed.
    const QString khataId = QStringLiteral("kr%1").arg(++n);
    khata(khataId, QStringLiteral("p1"), 700 + n);
    const QString sale = addStored(QStringLiteral("gave"), 250, khataId);
    // The line agrees with the entry stored above: 2.5 × 100 = 250 paisa.
    run("INSERT INTO sale_items (id, business_id, entry_id, sale_date, name, qty, unit_price_paisa, amount_paisa, position, created_at, "
        "updated_at) VALUES (?, 'biz', ?, 0, 'Rice', 2.5, 100, 250, 0, 0, 0)",
        QStringLiteral("si%1").arg(n), sale);
    SaveLineOffer offer;
    offer.businessId = QStringLiteral("biz");
    offer.khataId = khataId;
    offer.name = QStringLiteral("Rice");
    offer.unitPricePaisa = 100;
    offer.qty = 2.5;
    // The task goes on through two prompts, the quick add sheet and the stock question; done->done
    // tells when it has finished.
    auto done = test::startVoid(saveLineToProducts(base, *container, offer));
    RapidAddSheet* quick = nullptr;
    // The pointer is set inside the condition, and the wait ends only when the sheet is also
    // visible, so the typing below does not reach one that is still opening.
    ASSERT_TRUE(test::waitFor([&] { return (quick = window->findChild<RapidAddSheet*>()) != nullptr && quick->isVisible(); }, 60000));
    quick->rateField()->setText(QStringLiteral("100"));
    QTest::mouseClick(quick->findChild<QPushButton*>(QStringLiteral("rapidAddSave")), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = window->findChild<QDialog*>(QStringLiteral("confirmDialog"))) != nullptr && dialog->isVisible(); }, 60000));
    // The order matters: the product is already saved and the question is open, but it has not
    // been answered. Run earlier, the change would be there before the question; run after the
    // yes, it could come too late to matter.
    run(c.sql, sale);
    // Both tables are named because the two cases touch one each.
    db->announce({QStringLiteral("sale_items"), QStringLiteral("entries")});
    dialog->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
    ASSERT_TRUE(test::waitFor([&] { return done->done; }, 60000));
    EXPECT_EQ(snackText(), c.said);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE entry_id = ? AND product_id IS NOT NULL", sale), 0) << "nothing moved";
    // Each case saves another product called Rice and nothing removes it, so the count grows with
    // n: 1, then 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Rice' AND deleted_at IS NULL"), n) << "the product is saved";
  }
}

TEST_F(LedgerCardsTest, ProductsPreferSaleLinesAndFallBackToTheNote) {
  const QString sale = addStored(QStringLiteral("gave"), 50000, QStringLiteral("k1"), QStringLiteral("Blue fan"));
  auto* s = openLedger();
  ASSERT_TRUE(s);
  // With no sale lines and no stock movement yet, the entry's note serves as the product's name.
  EXPECT_EQ(s->itemsCard()->labels(), QStringList{"Blue fan"});
  run("INSERT INTO sale_items (id, business_id, entry_id, sale_date, name, qty, unit_price_paisa, amount_paisa, position, created_at, "
      "updated_at) VALUES ('s1', 'biz', ?, 0, 'Rice', 2.5, 100, 250, 0, 0, 0)",
      sale);
  run("INSERT INTO sale_items (id, business_id, entry_id, sale_date, name, qty, unit_price_paisa, amount_paisa, position, created_at, "
      "updated_at) VALUES ('s2', 'biz', ?, 0, 'Oil', 3.0, 100, 300, 1, 0, 0)",
      sale);
  // The movement names a product for the same entry, yet the labels below list just the two sale
  // lines, so it adds no third one.
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
      "VALUES ('m1', 'biz', 'prod', -1, 'sale', ?, 0, 0)",
      sale);
  test::settle();
  // A quantity drops a needless decimal: 2.5 stays as it is, while 3.0 reads as 3.
  EXPECT_EQ(s->itemsCard()->labels(), (QStringList{QString::fromUtf8("Rice  \u00D72.5"), QString::fromUtf8("Oil  \u00D73")}));
  // The entry's detail lists the same lines; one written by hand answers with the snack.
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + sale);
  test::settle(8);
  auto* rice = stack->top()->findChild<QPushButton*>(QStringLiteral("entryProduct-Rice"));
  ASSERT_TRUE(rice);
  // The row: the inventory mark, the bold name over the muted quantity and rate, the
  // amount; no chevron, since the line has no product page.
  EXPECT_FALSE(rice->findChild<QLabel*>(QStringLiteral("entryProductMark"))->pixmap().isNull());
  EXPECT_EQ(rice->findChild<AutoText*>(QStringLiteral("entryProductName"))->text(), "Rice");
  // A rate of 100 paisa reads as Rs 1, and the line's 250 paisa as Rs 2.50 below.
  EXPECT_EQ(rice->findChild<AutoText*>(QStringLiteral("entryProductSub"))->text(), QString::fromUtf8("2.5 \u00D7 Rs 1"));
  EXPECT_EQ(rice->findChild<QLabel*>(QStringLiteral("entryProductAmount"))->text(), "Rs 2.50");
  EXPECT_FALSE(rice->findChild<QLabel*>(QStringLiteral("entryProductChevron")));
  // The bottom buttons and the summary button carry drawn marks, not text glyphs.
  for (const char* name : {"entryDetailDelete", "entryDetailEdit", "entryDetailSendSummary"}) {
    auto* b = stack->top()->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    EXPECT_FALSE(b->icon().isNull()) << name;
    // front() needs a text that is not empty, so the check also relies on each button having words
    // beside its icon.
    EXPECT_FALSE(b->text().front().isSymbol()) << name << " " << b->text().toStdString();
  }
  test::savePng(window.get(), QStringLiteral("entry_detail_products"));
  test::click(rice);
  test::settle();
  EXPECT_EQ(snackText(), "This item was written by hand, so it has no product page.");
}

// On a wide window the ledger stands beside the khata list; a product row opens the
// product there, in the ledger's place, and the list stays.
TEST_F(LedgerCardsTest, AProductRowOpensBesideTheList) {
  const QString sale = addStored(QStringLiteral("gave"), 50000, QStringLiteral("k1"), QStringLiteral("Blue fan"));
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('prod', 'biz', 'Blue fan', 0, 0)");
  // Here the product exists and the movement links it to the entry, which is what gives the row a
  // page to open; its object name ends in the product's id.
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
      "VALUES ('m1', 'biz', 'prod', -1, 'sale', ?, 0, 0)",
      sale);
  window->resize(1400, 800);
  // Declared before it is built, because the function that makes the detail pane captures it by
  // reference. It is still null while the constructor runs, which is harmless for the empty pane
  // since that branch does not use it.
  MasterDetailHost* host = nullptr;
  host = new MasterDetailHost(
      new QLabel(QStringLiteral("khatas")),
      [this, &host](const std::optional<QString>& route) -> QWidget* {
        if (!route) return new QLabel(QStringLiteral("none"));
        // Only the ledger is built for real, through the screen registry. Another location becomes
        // a label that carries its route, so the test can follow the selection without a product
        // page.
        const auto match = resolveLocation(*route);
        if (match && match->screenId() == u"LedgerScreen")
          if (const ScreenFactory* f = container->read(screenRegistryProvider).screen(match->screenId()))
            return (*f)(*match, *container, host);
        auto* page = new QLabel(*route);
        page->setObjectName(QStringLiteral("detailPage"));
        return page;
      },
      stack);
  stack->pushPage(host, QStringLiteral("board"));
  test::settle();
  // The rest holds only with both panes showing, so a window too narrow for them stops the test
  // here.
  ASSERT_TRUE(host->inSplit());
  host->select(QStringLiteral("/ledger/k1"));
  test::settle(8);
  QPushButton* row = nullptr;
  // The pane is looked through for the row that is visible in the host, since a hidden button of
  // the same name could not be clicked.
  if (host->detail())
    for (auto* b : host->detail()->findChildren<QPushButton*>(QStringLiteral("khItemOpen-prod")))
      if (b->isVisibleTo(host)) row = b;
  ASSERT_TRUE(row);
  test::click(row);
  test::settle();
  EXPECT_EQ(host->selectedRoute(), std::optional<QString>(QStringLiteral("/product/prod")));
  // The host is still the top page, so the product replaced the ledger in its pane and was not
  // pushed over the list.
  EXPECT_EQ(stack->top(), host);
}

// A link to the khata, its plan or its guarantors scrolls that card into view from
// wherever the page stands, about 30 % down the viewport, and plays the highlight.
TEST_F(LedgerCardsTest, DeepLinkScrollsTheCardIntoViewAndPulses) {
  plan({{QDate(2024, 4, 1), 10000, 0}, {QDate(2024, 5, 1), 10000, 0}});
  run("UPDATE khatas SET description = 'Fridge on installments' WHERE id = 'k1'");
  run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
      "VALUES ('g1', 'biz', 'guarantor', 'Bilal', NULL, 0, 0)");
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  QString oldest;
  // One transaction holds the 40 entries. Each is a day older than the one before, so the id left
  // in oldest is that of 25 January 2024, 39 days before 4 March.
  db->transaction([&] {
    for (int i = 0; i < 40; ++i)
      oldest = addStored(QStringLiteral("gave"), 100 + i, QStringLiteral("k1"), std::nullopt, QDate(2024, 3, 4).addDays(-i));
  });
  test::settle();
  struct Case {
    const char* kind;
    QSize window;
    const char* area;  // the scroll area that holds the cards
    bool fromTop;      // where the page stands before the scroll: its top or its end
  } cases[] = {
      {"khata", {420, 560}, "ledgerScroll", false},
      {"installment", {420, 560}, "ledgerScroll", false},
      {"guarantor", {420, 560}, "ledgerScroll", false},
      {"installment", {760, 520}, "ledgerScroll", false},
      {"guarantor", {760, 520}, "ledgerScroll", false},
      // The table layout: the cards' own column scrolls.
      {"khata", {1200, 300}, "ledgerCardsScroll", false},
      {"installment", {1200, 300}, "ledgerCardsScroll", true},
      {"guarantor", {1200, 300}, "ledgerCardsScroll", true},
      // An entry far down the list, as a card and as a table row.
      {"entry", {420, 560}, "ledgerScroll", true},
      {"entry", {1200, 300}, "ledgerScroll", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()));
    window->resize(c.window);
    test::settle();
    const std::string kind = c.kind;
    // The khata and the entry are found by their own ids. For the plan and the guarantors the kind
    // is enough to lead to the card, so a made-up id serves.
    const QString id = kind == "khata" ? QStringLiteral("k1") : kind == "entry" ? oldest : QStringLiteral("x");
    AppRouter::instance().pushLocation(focusLocation(QStringLiteral("/ledger/k1"), id, c.kind));
    // Taken straight after the push, with no settling in between, so that the two connections
    // below are in place before the page lays out and scrolls.
    auto* s = qobject_cast<LedgerScreen*>(stack->top());
    ASSERT_TRUE(s);
    auto* area = s->findChild<QScrollArea*>(QString::fromLatin1(c.area));
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    // The page is held at its start or its end while it lays out, until something else
    // scrolls it; the target must then have been out of view.
    bool held = true, wasOut = false;
    // Worked out anew on each call, because the end of the bar moves as the page grows.
    const auto pinned = [&] { return c.fromTop ? bar->minimum() : bar->maximum(); };
    // When the content grows the bar's end moves away from its value. Setting it back keeps the
    // page at its start or end until the page's own scroll is seen.
    const auto hold = QObject::connect(bar, &QScrollBar::rangeChanged, s, [&] {
      if (held) bar->setValue(pinned());
    });
    int before = bar->value();
    // A value other than the pinned one is taken for the page's own scroll. The target is then
    // judged against the position before it: with the view at 0 and 300 high, a card at y 340 was
    // out of view, while one at y 280 was partly in it and would not count.
    const auto watch = QObject::connect(bar, &QScrollBar::valueChanged, s, [&](int v) {
      if (held && v != pinned()) {
        held = false;
        if (QWidget* t = s->focusTarget()) {
          const int y = t->mapTo(area->widget(), QPoint(0, 0)).y();
          wasOut = y + t->height() <= before || y >= before + area->viewport()->height();
        }
      }
      // Kept for the next change, since the signal brings only the new value.
      before = v;
    });
    QWidget* target = nullptr;
    // Not satisfied until the page has scrolled by itself and the whole target lies inside the
    // viewport; a card cut off at an edge is not enough. The target is asked for again on each try
    // because it may appear late.
    const auto settledInView = [&] {
      test::settle();
      target = s->focusTarget();
      if (held || !target || !target->isVisible()) return false;
      const QRect r(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
      return area->viewport()->rect().contains(r);
    };
    EXPECT_TRUE(test::waitFor(settledInView, 5000));
    // Both functions capture variables of this pass by reference, so they are cut off before those
    // variables go, while the page is still open.
    QObject::disconnect(hold);
    QObject::disconnect(watch);
    ASSERT_TRUE(target);
    EXPECT_TRUE(wasOut);
    // About 30 % of the free height above it, unless the page's start or end is reached.
    const int top = target->mapTo(area->viewport(), QPoint(0, 0)).y();
    // At either end the bar cannot go further, so the target may stand elsewhere than the 30 %
    // point.
    if (bar->value() > bar->minimum() && bar->value() < bar->maximum()) {
      // The free height is the viewport less the target: with 300 and 100 the top should stand at
      // 0.3 × 200 = 60, give or take 6 pixels.
      EXPECT_NEAR(top, 0.3 * (area->viewport()->height() - target->height()), 6);
    }
    auto* pulse = qobject_cast<HighlightPulse*>(target);
    ASSERT_TRUE(pulse);
    EXPECT_TRUE(pulse->isActive());
    // A highlight may have run its course during the wait, so having finished counts as well as
    // still playing.
    EXPECT_TRUE(pulse->isPlaying() || pulse->isDone());
    if (kind == "khata") {
      EXPECT_EQ(pulse->child(), s->summaryCard());
    }
    if (kind == "entry") {
      // Over its own row, and clicks go through it to the row.
      auto* list = s->findChild<QListView*>(QStringLiteral("ledgerEntries"));
      ASSERT_TRUE(list);
      EXPECT_EQ(pulse->parentWidget(), list->viewport());
      // The model gives the entry's place by its key. visualRect answers in the viewport's
      // coordinates, and the pulse is a child of that viewport, so the two can be compared
      // directly.
      const QRect row = list->visualRect(s->entriesModel()->index(s->entriesModel()->indexOfKey(oldest)));
      EXPECT_EQ(pulse->geometry().top(), row.top());
      EXPECT_EQ(pulse->width(), row.width());
      EXPECT_TRUE(pulse->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    if (kind == "installment") {
      EXPECT_EQ(pulse->child(), s->planCard());
    }
    if (kind == "guarantor") {
      // The chip sits in the details card, so the link has to open that card as well as scroll to
      // it.
      EXPECT_TRUE(pulse->findChild<QPushButton*>(QStringLiteral("guarantorChip-g1")));
      EXPECT_TRUE(s->detailsCard()->isOpen());
    }
    test::savePng(window.get(), QStringLiteral("ledger_focus_%1_%2").arg(c.kind).arg(c.window.width()));
    stack->pop();
    test::settle();
  }
}

// A photo field shows its stored picture as a rounded, filled thumbnail that opens the
// preview; a photo field without a picture reads "—".
TEST_F(LedgerCardsTest, APhotoFieldShowsItsPictureAndOpensIt) {
  // Red on the left half, blue on the right: filling a square keeps both halves.
  QImage picture(200, 100, QImage::Format_RGB32);
  // Filling a square from a 200 × 100 picture keeps the middle 100 columns, x 50 to 149: half of
  // them red and half blue. A picture squeezed or cut from one side would show differently at the
  // corners or lose a colour.
  picture.fill(Qt::blue);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) picture.setPixelColor(x, y, Qt::red);
  QByteArray png;
  {
    // The buffer has its own block, so it is finished with the bytes before they are captured
    // below.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  const QString key = QStringLiteral("biz/khata_fields/cnic.png");
  // Answers at once for the one stored key and with nothing for another reference, so a wrong key
  // would not be helped to a picture here.
  container->read(imageSourceSeamProvider).peekImage = [key, png](const QString& ref, bool) -> std::optional<QByteArray> {
    if (ref == key) return png;
    return std::nullopt;
  };
  QStringList asked;
  // Notes each reference it is asked for, which lets the test tell later what the preview fetched.
  // It holds the list by reference, so the list has to outlive it.
  setImageBytesLoader([&asked, png](QString ref) -> QCoro::Task<std::optional<QByteArray>> {
    asked << ref;
    co_return png;
  });
  run("INSERT INTO custom_field_defs (id, business_id, scope, label, type, position, created_at, updated_at) VALUES "
      "('d1', 'biz', 'khata', 'CNIC photo', 'photo', 0, 0, 0), ('d2', 'biz', 'khata', 'Back side', 'photo', 1, 0, 0)");
  run("INSERT INTO custom_field_values (id, business_id, def_id, khata_id, value, created_at, updated_at) VALUES "
      "('v1', 'biz', 'd1', 'k1', ?, 0, 0), ('v2', 'biz', 'd2', 'k1', '', 0, 0)",
      key);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (int width : {1200, 420}) {
      SCOPED_TRACE(std::to_string(width) + (dark ? " dark" : " light"));
      window->resize(width, 900);
      auto* s = openLedger();
      ASSERT_TRUE(s);
      s->detailsCard()->setOpen(true);
      test::settle();
      auto* thumb = s->detailsCard()->findChild<R2Image*>(QStringLiteral("detailsPhotoField"));
      ASSERT_TRUE(thumb);
      EXPECT_EQ(thumb->size(), QSize(64, 64));
      ASSERT_TRUE(test::waitFor([&] { return thumb->showsPicture(); }, 3000));
      test::settle();
      // Grabbed from the window and not from the thumbnail, so that the corner pixel shows
      // whatever lies behind the rounded edge.
      const QImage shot = window->grab(QRect(thumb->mapTo(window.get(), QPoint(0, 0)), thumb->size())).toImage();
      const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
      };
      // Sizes come from the grab, which can have more pixels than the widget on a dense screen. At
      // 64 wide the samples fall at x 16 and 48, well to each side of the seam at 32.
      const int w = shot.width(), h = shot.height();
      EXPECT_TRUE(near(shot.pixelColor(w / 4, h / 2), Qt::red)) << shot.pixelColor(w / 4, h / 2).name().toStdString();
      EXPECT_TRUE(near(shot.pixelColor(3 * w / 4, h / 2), Qt::blue)) << shot.pixelColor(3 * w / 4, h / 2).name().toStdString();
      // Rounded: the corner shows the card, not the picture.
      EXPECT_FALSE(near(shot.pixelColor(0, 0), Qt::red));
      // The label leads the thumbnail on its line; the empty field reads a dash.
      QLabel* label = nullptr;
      QLabel* dash = nullptr;
      QLabel* back = nullptr;
      for (auto* l : s->detailsCard()->findChildren<QLabel*>()) {
        // A label that is built but hidden has no place on the line, so it must not be taken for
        // one of the three.
        if (!l->isVisible()) continue;
        if (l->text() == "CNIC photo") label = l;
        if (l->text() == QString::fromUtf8("\u2014")) dash = l;
        if (l->text() == "Back side") back = l;
      }
      ASSERT_TRUE(label && dash && back);
      EXPECT_LT(label->mapTo(window.get(), QPoint(0, 0)).x(), thumb->mapTo(window.get(), QPoint(0, 0)).x());
      // Centres are compared, not tops, so the dash and its label may differ in height and still
      // count as one line, within 2 pixels.
      EXPECT_LE(std::abs(dash->mapTo(window.get(), dash->rect().center()).y() - back->mapTo(window.get(), back->rect().center()).y()), 2);
      EXPECT_GT(dash->mapTo(window.get(), QPoint(0, 0)).x(), back->mapTo(window.get(), QPoint(0, 0)).x());
      test::savePng(window.get(), QStringLiteral("ledger_photo_field_%1_%2").arg(dark ? "dark" : "light").arg(width));
      // A tap opens the picture whole from its key.
      asked.clear();
      QTest::mouseClick(thumb, Qt::LeftButton, {}, thumb->rect().center());
      test::settle();
      auto* preview = window->findChild<ImagePreview*>();
      ASSERT_TRUE(preview);
      EXPECT_TRUE(test::waitFor([&] { return preview->view()->hasImage(); }, 3000));
      EXPECT_EQ(asked, QStringList{key});
      preview->close();
      test::settle();
      stack->pop();
      test::settle();
    }
  }
  // The loader refers to the list in this test, so it is taken out before the list is gone.
  setImageBytesLoader({});
}

TEST_F(LedgerCardsTest, SummaryCardMarksItsLinesAndCellsWithIcons) {
  window->resize(760, 900);
  run("UPDATE khatas SET due_date = ? WHERE id = 'k1'", QDateTime(QDate(2024, 4, 1), QTime(12, 0)).toSecsSinceEpoch());
  // A sale far too wide for its third of the card.
  addStored(QStringLiteral("gave"), 98765432109LL);
  auto* s = openLedger();
  ASSERT_TRUE(s);
  LedgerSummaryCard* card = s->summaryCard();
  EXPECT_EQ(card->iconOf("opened"), "outlined/calendar_month");
  EXPECT_EQ(card->iconOf("status"), "outlined/event");
  EXPECT_EQ(card->iconOf("cell0"), "outlined/shopping_bag");
  EXPECT_EQ(card->iconOf("cell1"), "outlined/check_circle");
  EXPECT_EQ(card->iconOf("cell2"), "outlined/error");
  // Equal cells however long a figure is, the second and third 12 px after their rule.
  QWidget* boxes[3];
  for (int i = 0; i < 3; ++i) {
    boxes[i] = card->findChild<QWidget*>(QStringLiteral("summaryCellBox%1").arg(i));
    ASSERT_TRUE(boxes[i]);
  }
  // A width that does not divide by three leaves a pixel over, hence a difference of 1 is allowed.
  EXPECT_LE(std::abs(boxes[0]->width() - boxes[1]->width()), 1);
  EXPECT_LE(std::abs(boxes[1]->width() - boxes[2]->width()), 1);
  QList<QFrame*> rules;
  // Keeps just the upright rules that are visible direct children of the card, which leaves out
  // frames nested deeper in it.
  for (auto* f : card->findChildren<QFrame*>())
    if (f->frameShape() == QFrame::VLine && f->isVisibleTo(card) && f->parentWidget() == card) rules << f;
  // Sorted from left to right, so that rule i - 1 is the one between cells i - 1 and i.
  std::sort(rules.begin(), rules.end(), [](QFrame* a, QFrame* b) { return a->x() < b->x(); });
  ASSERT_EQ(rules.size(), 2);
  for (int i = 1; i < 3; ++i) {
    // A thin rule in the line colour stands between each two cells.
    QFrame* r = rules[i - 1];
    EXPECT_GE(r->x(), boxes[i - 1]->geometry().right());
    EXPECT_LE(r->geometry().right(), boxes[i]->x());
    EXPECT_EQ(r->palette().color(QPalette::WindowText), sky().line);
    EXPECT_EQ(boxes[i]->layout()->contentsMargins().left(), 12);
  }
  // The sale's figure is whole, scaled down to its cell.
  auto* sale = card->findChild<QLabel*>(QStringLiteral("summaryCell0"));
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->text(), formatPaisa(98765432109LL, QStringLiteral("PKR")));
  // The text above is the full figure, 987654321.09 rupees, and yet the label is no wider than its
  // cell, so it was neither cut nor allowed to push the others aside.
  EXPECT_LE(sale->width(), boxes[0]->width());
  run("UPDATE khatas SET status = 'closed', close_reason = 'loss' WHERE id = 'k1'");
  test::settle();
  // Closing the khata in the database swaps the due date's icon for a lock on the card already
  // open.
  EXPECT_EQ(card->iconOf("status"), "outlined/lock");

  // Purchase and profit: icons by the profit's sign, the rule between them only with both.
  struct Case {
    bool buy;
    qint64 revenue;
    const char* profitIcon;
  } cases[] = {{true, 150000, "trending_up"}, {true, 50000, "trending_down"}, {false, 150000, "trending_up"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profitIcon) + (c.buy ? " buy" : ""));
    LedgerSummaryInputs in;
    // The inputs are made by hand from the stored khata and given to the card directly, so cost
    // and rights can vary without entries or a new page.
    in.khata = *Phase1Queries(*db).watchKhata(QStringLiteral("k1"))->value();
    in.kindLabel = QStringLiteral("Credit");
    in.viewBuyRate = c.buy;
    in.costProfit = KhataCostProfit{100000, 1, 0, c.revenue, 0};
    card->setInputs(in, stringsFor(AppLanguage::en));
    test::settle();
    ASSERT_TRUE(card->profitShown());
    // Without the right to see the buying rate there is no purchase icon, and the profit loses the
    // 12 pixel margin that sets it off from the rule.
    EXPECT_EQ(card->iconOf("purchase"), c.buy ? "outlined/shopping_cart" : "");
    EXPECT_EQ(card->iconOf("profit"), c.profitIcon);
    auto* profit = card->findChild<QLabel*>(QStringLiteral("summaryProfit"));
    ASSERT_TRUE(profit);
    EXPECT_EQ(profit->text(), formatPaisa(c.revenue - 100000, QStringLiteral("PKR")));
    EXPECT_EQ(profit->parentWidget()->layout()->contentsMargins().left(), c.buy ? 12 : 0);
    EXPECT_EQ(profit->palette().color(QPalette::WindowText), c.revenue > 100000 ? money().positive : money().negative);
  }
  test::savePng(window.get(), QStringLiteral("ledger_summary_icons"));
}

TEST_F(LedgerCardsTest, SummaryMessage) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The day is fixed and passed in, so what counts as late does not depend on when the test runs.
  const QDate today(2024, 3, 5);
  run("UPDATE khatas SET khata_no = 12 WHERE id = 'k1'");
  addStored(QStringLiteral("gave"), 500000);
  const QString paid = addStored(QStringLiteral("received"), 100000);
  auto msg = composeKhataSummary(*db, s, entry(paid), today, QStringLiteral("https://qirvane.app"));
  ASSERT_TRUE(msg);
  EXPECT_TRUE(msg->phone.isEmpty());
  QStringList lines = msg->text.split('\n');
  EXPECT_EQ(lines[0], "Assalam o Alaikum Ali Raza!");
  EXPECT_EQ(lines[1], QString::fromUtf8("Your payment of Rs 1,000 (04/03/2024) has been received in Khata #12 \u2705 Thank you!"));
  // 500000 given less 100000 received leaves 400000 paisa, Rs 4,000.
  EXPECT_EQ(lines[3], "Remaining: Rs 4,000");
  EXPECT_EQ(lines.size(), 6);
  // A plan with two overdue rests and the next one due today.
  plan({{QDate(2024, 2, 1), 20000, 0}, {QDate(2024, 3, 1), 30000, 0}, {QDate(2024, 3, 5), 50000, 0}});
  run("UPDATE parties SET whatsapp = '03001234567' WHERE id = 'p1'");
  msg = composeKhataSummary(*db, s, entry(paid), today, QStringLiteral("https://qirvane.app"));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->phone, "03001234567");
  lines = msg->text.split('\n');
  // The installments of 1 February and 1 March are late: 20000 + 30000 = 50000 paisa, Rs 500. The
  // one due today is not late yet.
  EXPECT_EQ(lines[3], QString::fromUtf8("Remaining: Rs 4,000 \u00B7 Late: Rs 500"));
  // The Rs 500 late and the Rs 500 due today make Rs 1,000.
  EXPECT_EQ(lines[4], "Due now (incl. late): Rs 1,000");
  EXPECT_EQ(lines[5], QString::fromUtf8("Next due: 05/03/2024 \u2014 Rs 500"));
  // Sending asks the channel under "Send via".
  auto sending = test::startVoid(sendKhataSummary(stack->top(), *container, entry(paid)));
  test::settle(6);
  QWidget* column = nullptr;
  for (QWidget* w : stack->window()->findChildren<QWidget*>(QStringLiteral("actionSheetColumn")))
    if (w->isVisible()) column = w;
  ASSERT_TRUE(column);
  auto* title = column->findChild<QLabel*>(QStringLiteral("actionSheetTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("Send via"));
  EXPECT_TRUE(column->findChild<QWidget*>(QStringLiteral("sendViaWhatsApp")));
  NavStack::of(column)->pop();
  test::settle(6);
}

TEST_F(LedgerCardsTest, DuplicatesKeepOneOrBoth) {
  khata("k2", "p1", 8);
  const QString a = addStored(QStringLiteral("received"), 50000);
  const QString b = addStored(QStringLiteral("received"), 50000);
  // These three share a type and an amount but do not belong together: c is in another khata than
  // d, and e is dated 3 March. Grouping goes by khata and day too, so each stands alone in the
  // count below.
  const QString c = addStored(QStringLiteral("gave"), 700, QStringLiteral("k1"));
  const QString d = addStored(QStringLiteral("gave"), 700, QStringLiteral("k2"));
  const QString e = addStored(QStringLiteral("gave"), 700, QStringLiteral("k2"), std::nullopt, QDate(2024, 3, 3));
  run("UPDATE entries SET duplicate_flag = 1");
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  AppRouter::instance().pushLocation(QStringLiteral("/duplicates"));
  test::settle(8);
  auto* s = qobject_cast<DuplicatesScreen*>(stack->top());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->groupCount(), 4);  // a+b, c, d, e
  // A card leads with the red copy mark; each entry reads its title over the day it was made.
  EXPECT_FALSE(s->findChild<QLabel*>(QStringLiteral("duplicateMark"))->pixmap().isNull());
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("duplicateTitle-") + a)->text(), "Received");
  EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("duplicateMade-") + a)->text().startsWith("Date: "));
  test::savePng(window.get(), QStringLiteral("duplicates_cards"));
  // The amounts follow the business's currency while the list is open.
  auto* sum = s->findChild<QLabel*>(QStringLiteral("duplicateSum-0"));
  ASSERT_TRUE(sum);
  EXPECT_TRUE(sum->text().startsWith(QStringLiteral("Rs"))) << sum->text().toStdString();
  run("UPDATE businesses SET currency = 'AED', updated_at = updated_at + 1 WHERE id = 'biz'");
  test::settle(8);
  // Looked up again because the new currency may have rebuilt the cards.
  sum = s->findChild<QLabel*>(QStringLiteral("duplicateSum-0"));
  ASSERT_TRUE(sum);
  EXPECT_TRUE(sum->text().contains(QStringLiteral("AED"))) << sum->text().toStdString();
  // Keeping b sends its twin a to the trash and clears b's own flag, with no notification written.
  test::click(s->findChild<QPushButton*>(QStringLiteral("keepThisOne-") + b));
  test::settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NOT NULL", a), 1);
  EXPECT_EQ(count("SELECT duplicate_flag FROM entries WHERE id = ?", b), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0);
  EXPECT_EQ(s->groupCount(), 3);
  // A settled group leaves the list and the next moves up to index 0, so index 0 is used three
  // times; counting up would pass some groups over.
  for (int i = 0; i < 3; ++i) {
    s->keepAll(0);
    test::settle();
  }
  EXPECT_EQ(s->groupCount(), 0);
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("duplicatesDone")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE dup_resolved_at IS NOT NULL AND id IN (?, ?, ?)", c, d, e), 3);
  denied.insert(QStringLiteral("delete_entry"));
  container->invalidate(hasPermProvider(QStringLiteral("delete_entry")));
  // Drawn once more without the right to delete, the settled entries must not come back.
  s->renderNow();
  test::settle();
  EXPECT_EQ(s->groupCount(), 0);
}

// "Keep this one" and "Keep both" refused by the database: every group stays as it was
// and the screen says so.
TEST_F(LedgerCardsTest, DuplicatesStayWhenAWriteIsRefused) {
  const QString a = addStored(QStringLiteral("received"), 50000);
  const QString b = addStored(QStringLiteral("received"), 50000);
  run("UPDATE entries SET duplicate_flag = 1");
  // Made after the flags are set, since from here on that update would be refused as well.
  run("CREATE TRIGGER refuse_entry_update BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  AppRouter::instance().pushLocation(QStringLiteral("/duplicates"));
  test::settle(8);
  auto* s = qobject_cast<DuplicatesScreen*>(stack->top());
  ASSERT_TRUE(s);
  ASSERT_EQ(s->groupCount(), 1);
  // Both buttons can be tried on one card, because the first refusal leaves the group where it
  // was.
  for (const QString& button : {QStringLiteral("keepThisOne-") + b, QStringLiteral("keepBoth-0")}) {
    SCOPED_TRACE(button.toStdString());
    test::click(s->findChild<QPushButton*>(button));
    test::settle();
    EXPECT_EQ(snackText(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(s->groupCount(), 1);
    // Both entries are still flagged and neither is in the trash, so no half of the choice was
    // kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE duplicate_flag = 1 AND deleted_at IS NULL"), 2);
    EXPECT_EQ(stack->top(), s);
  }
  (void)a;
}

// "Keep this one" and "Keep both" on a card whose entry a pull trashed after the list was
// drawn: nothing is written and the screen says the entry went.
TEST_F(LedgerCardsTest, DuplicatesSayWhenAnEntryWentMeanwhile) {
  const QString a = addStored(QStringLiteral("received"), 50000);
  const QString b = addStored(QStringLiteral("received"), 50000);
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  for (const QString& button : {QStringLiteral("keepThisOne-") + b, QStringLiteral("keepBoth-0")}) {
    SCOPED_TRACE(button.toStdString());
    // Brings b back from the trash of the first pass before the page is opened, so that the second
    // button meets a full pair too.
    run("UPDATE entries SET duplicate_flag = 1, deleted_at = NULL, deleted_by = NULL");
    AppRouter::instance().pushLocation(QStringLiteral("/duplicates"));
    test::settle(8);
    auto* s = qobject_cast<DuplicatesScreen*>(stack->top());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->groupCount(), 1);
    // Comes after the list is drawn and before the press, so the card still offers an entry that
    // is already gone.
    run("UPDATE entries SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?", b);
    auto* press = s->findChild<QPushButton*>(button);
    ASSERT_TRUE(press);
    test::click(press);
    test::settle();
    EXPECT_EQ(snackText(), QStringLiteral("This was deleted. You can find it in Trash."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NULL AND duplicate_flag = 1", a), 1);
    // The time is the very one set above, so the press did not trash the entry a second time.
    EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = ?", b), 1749630000);
    stack->pop();
    test::settle();
  }
}

// A kept entry whose twin may not go (its khata is closed): the twin stays flagged and
// the screen says why instead of passing the refusal off as done.
TEST_F(LedgerCardsTest, DuplicatesSayWhyATwinStays) {
  const QString a = addStored(QStringLiteral("received"), 50000);
  const QString b = addStored(QStringLiteral("received"), 50000);
  run("UPDATE entries SET duplicate_flag = 1");
  // Closed only after the pair is stored and flagged, so that it is the trashing of a that meets
  // the closed khata.
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  AppRouter::instance().pushLocation(QStringLiteral("/duplicates"));
  test::settle(8);
  auto* s = qobject_cast<DuplicatesScreen*>(stack->top());
  ASSERT_TRUE(s);
  ASSERT_EQ(s->groupCount(), 1);
  // Keeping b means trashing a, which a closed khata does not allow; a must therefore still be
  // there below, with the reason on screen.
  test::click(s->findChild<QPushButton*>(QStringLiteral("keepThisOne-") + b));
  test::settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NULL", a), 1);
  EXPECT_EQ(snackText(), "This khata is closed \u2014 reopen it first");
  EXPECT_EQ(stack->top(), s);
}

}  // namespace
}  // namespace qirvane
