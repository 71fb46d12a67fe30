// The loans board and one person's page: the totals card over every open person, the
// who views from the route, search and filter, the dead view, the rows' late marks,
// the person's figures and line filter, the menu's one-at-a-time rule and its
// correction, and the export's table.
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/format/money_format.h"
#include "core/providers/clock_step.h"
#include "core/text/auto_field.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_present.h"

#include "features/common/money/balance_hero_card.h"
#include "features/loans/loan_detail_screen.h"
#include "features/loans/loan_entry_view_screen.h"
#include "features/loans/loan_money_screen.h"
#include "features/common/money/loan_kit.h"
#include "features/loans/loan_export.h"
#include "features/loans/loan_statement.h"
#include "features/loans/loans_screen.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "money_screens/loan_shop.h"
#include "support/printed_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LoanShop;
using test::loanDay;

QStringList boardNames(LoansScreen* s) {
  QStringList out;
  for (const auto& p : s->shownRows()) out << p.name();
  return out;
}

struct BoardIds {
  QString get, give, shut, dead;
};

BoardIds seedBoard(LoanShop& shop) {
  BoardIds ids;
  auto& [get, give, shut, dead] = ids;
  {
    auto person = [&](const QString& n, std::optional<QString> ph = std::nullopt) { return shop.person(n, ph); };
    auto line = [&](const QString& id, const QString& kind, qint64 a, const QDateTime& d, const LoanTxnArgs& args = {}) {
      return shop.line(id, kind, a, d, args);
    };
    auto& repo = shop.repo();
    auto row = [&](const QString& id) { return shop.row(id); };
    get = person("Get", QString("03001234567"));
    give = person("Give");
    shut = person("Shut");
    dead = person("Dead");
    LoanTxnArgs due;
    due.dueDate = loanDay(2024, 3, 1);
    line(get, "given", 100000, loanDay(2024, 2, 1), due);
    line(give, "taken", 100000, loanDay(2024, 2, 1));
    line(shut, "taken", 50000, loanDay(2024, 2, 1));
    db::LoanPeopleCompanion c;
    c.closedAt = std::optional<QDateTime>(loanDay(2024, 2, 2));
    repo.updatePerson("owner", c, Payload(), row(shut));
    line(dead, "given", 90000, loanDay(2024, 2, 1));
    (void)repo.writeOff("owner", "biz", std::nullopt, row(dead), -20000, loanDay(2024, 2, 3));
  }
  shop.settle();
  return ids;
}

struct BoardShop : LoanShop {
  using LoanShop::LoanShop;
  QString get, give, shut, dead;
  void seed() {
    const BoardIds ids = seedBoard(*this);
    get = ids.get;
    give = ids.give;
    shut = ids.shut;
    dead = ids.dead;
  }
};

TEST(LoansBoard, TotalsWhoSearchAndTheDeadView) {
  BoardShop shop;
  shop.seed();
  auto* s = qobject_cast<LoansScreen*>(shop.open("/loans"));
  ASSERT_TRUE(s);
  // Open people only, largest balance first, ties by name.
  EXPECT_EQ(boardNames(s), (QStringList{"Get", "Give", "Dead"}));
  const auto& o = s->card()->options();
  EXPECT_EQ(o.stats[0].amountPaisa, 100000 + 70000);  // I will get
  EXPECT_EQ(o.stats[1].amountPaisa, 100000);          // I will give: the closed person adds nothing
  // The search runs off the UI thread with the read.
  s->setQuery("0300 123");
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(boardNames(s), QStringList{"Get"});
  EXPECT_EQ(s->card()->options().stats[0].amountPaisa, 170000);  // the card ignores the search
  s->setQuery("nobody");
  shop.settle();
  EXPECT_FALSE(s->exportButton()->isVisible());
  EXPECT_EQ(s->findChild<QLabel*>("loanEmpty")->text(), "No results");
  // Blanks are a search too: with a filter that leaves nobody they still find nothing.
  s->setFilter(s->filter().copyWith({.minPaisa = qint64(900000000)}));
  s->setQuery("   ");
  ASSERT_TRUE(test::settleBackgroundReads());
  s->renderNow();
  EXPECT_EQ(s->findChild<QLabel*>("loanEmpty")->text(), "No results");
  s->setQuery("");
  ASSERT_TRUE(test::settleBackgroundReads());
  s->renderNow();
  EXPECT_TRUE(s->findChild<QLabel*>("loanEmpty")->text().contains("No loans yet"));

  auto* late = qobject_cast<LoansScreen*>(shop.open("/loans?who=overdue"));
  EXPECT_EQ(boardNames(late), QStringList{"Get"});
  auto* closed = qobject_cast<LoansScreen*>(shop.open("/loans?who=closed"));
  EXPECT_EQ(boardNames(closed), QStringList{"Shut"});
  auto* deadView = qobject_cast<LoansScreen*>(shop.open("/loans?who=dead"));
  EXPECT_EQ(boardNames(deadView), QStringList{"Dead"});
  EXPECT_EQ(deadView->card()->objectName(), "loanDeadCard");
  EXPECT_EQ(deadView->card()->options().icon, "outlined/heart_broken");
  EXPECT_EQ(deadView->card()->options().amountPaisa, 20000);
  deadView->setFilter(deadView->filter().copyWith({.who = LoanWho::all, .hideSettled = true}));
  ASSERT_TRUE(test::settleBackgroundReads());
  deadView->renderNow();
  EXPECT_EQ(boardNames(deadView), (QStringList{"Get", "Give", "Dead"}));
  EXPECT_EQ(deadView->card()->objectName(), "loanTotalsCard");
}

// On a short window the card and the search scroll away with the people, and at the
// foot the last row stands clear above the floating add button.
TEST(LoansBoard, TheHeadScrollsWithThePeopleAndTheLastRowClearsTheButton) {
  LoanShop shop(std::nullopt, QSize(420, 520));
  for (int i = 0; i < 8; ++i) shop.line(shop.person(QStringLiteral("Person %1").arg(i)), "given", 1000 * (i + 1), loanDay(2024, 2, 1));
  shop.settle();
  auto* s = qobject_cast<LoansScreen*>(shop.open("/loans"));
  ASSERT_TRUE(s);
  ASSERT_TRUE(test::settleBackgroundReads());
  s->renderNow();
  shop.settle();
  auto* page = s->findChild<QScrollArea*>("loanListPage");
  auto* list = s->findChild<QListView*>("loanList");
  auto* add = s->findChild<QWidget*>("loanAddBtn");
  ASSERT_TRUE(page && list && add);
  ASSERT_EQ(list->model()->rowCount(), 8);
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
  QScrollBar* bar = page->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  EXPECT_LT(s->card()->mapTo(page->viewport(), QPoint(0, s->card()->height())).y(), 0);
  const QRect last = list->visualRect(list->model()->index(7, 0));
  const int lastBottom = list->viewport()->mapTo(s, last.bottomLeft()).y();
  EXPECT_LE(lastBottom, add->mapTo(s, QPoint(0, 0)).y());
}

TEST(LoansBoard, WithoutTheRights) {
  BoardShop shop(QSet<QString>{"view_loans"});
  shop.seed();
  auto* s = qobject_cast<LoansScreen*>(shop.open("/loans"));
  EXPECT_FALSE(s->findChild<QWidget*>("loanAddBtn")->isVisible());
  BoardShop none(QSet<QString>{});
  auto* n = qobject_cast<LoansScreen*>(none.open("/loans"));
  EXPECT_EQ(n->findChild<QLabel*>("loanDenied")->text(), "You do not have permission to see loans.");
  EXPECT_FALSE(n->card()->isVisible());
}

// The floating "Add person" keeps the brand fill in both themes, and follows a change
// of theme while the board is open.
TEST(LoansBoard, TheAddButtonKeepsTheBrandFillWhenTheThemeChanges) {
  BoardShop shop;
  auto* s = qobject_cast<LoansScreen*>(shop.open("/loans"));
  ASSERT_TRUE(s);
  auto* add = s->findChild<QWidget*>("loanAddBtn");
  ASSERT_TRUE(add && add->isVisible());
  const auto fillOf = [&] {
    shop.settle();
    s->renderNow();
    const QImage shot = add->grab().toImage();
    return shot.pixelColor(shot.width() / 2, 3);
  };
  EXPECT_EQ(fillOf(), SkyTokens::light().brand);
  ThemeController::instance().setTheme(buildQirvaneThemeDark(), nullptr);
  EXPECT_EQ(fillOf(), SkyTokens::dark().brand);
  test::savePng(s, "loans_board_after_theme_change_dark");
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

TEST(LoansExport, RowsAndTotals) {
  BoardShop shop;
  shop.seed();
  auto lines = LoanTxnMap{};
  for (const QString& id : {shop.get, shop.give, shop.dead}) lines[id] = shop.repo().liveTxnsOf(id);
  const QList<db::LoanPerson> people{shop.row(shop.get), shop.row(shop.give)};
  const auto t = loanBoardExportTable(people, lines, "PKR", false);
  EXPECT_EQ(t.subtitle, QString("2 people"));
  ASSERT_EQ(t.rows.size(), 5);
  EXPECT_EQ(t.rows[0][2], formatPaisaAscii(100000, u"PKR") + " to get");
  EXPECT_EQ(t.rows[1][1], "");  // no phone
  EXPECT_EQ(t.rows[4], (QStringList{"Balance", "", "Settled"}));
  EXPECT_EQ(t.boldRows, (QSet<int>{2, 3, 4}));
  const auto d = loanBoardExportTable({shop.row(shop.dead)}, lines, "PKR", true);
  EXPECT_EQ(d.subtitle, QString("1 person \u00B7 Dead loans"));
  EXPECT_EQ(d.rows.last(), (QStringList{"Dead loans", "", formatPaisaAscii(20000, u"PKR")}));
}

// The exported file read back through QtPdf: each name whole in the wrapping "Name"
// column (two lines of Latin text), a name in Urdu script drawn on up to four lines, its
// row as tall as they need.
TEST(LoansExport, NamesReadBackFromTheDocument) {
  LoanShop shop;
  const QString longName = "Muhammad Abdul Rehman Qureshi and Sons, General Order Suppliers";
  const QString urdu = QString::fromUtf8("\u0645\u062d\u0645\u062f \u0639\u0628\u062f\u0627\u0644\u0631\u062d\u0645\u0646 "
                                         "\u0642\u0631\u06cc\u0634\u06cc \u0627\u06cc\u0646\u0688 \u0633\u0646\u0632 ");
  const QList<std::pair<QString, QString>> made{{"Ali \u2013 Bhai", "0300-1110001"},
                                                {QString::fromUtf8("\u0639\u0644\u06cc"), "0300-1110002"},
                                                {urdu.repeated(6).trimmed(), "0300-1110003"},
                                                {longName, "0300-1110004"}};
  QList<db::LoanPerson> people;
  LoanTxnMap lines;
  for (const auto& [name, phone] : made) {
    const QString id = shop.person(name, phone);
    shop.line(id, "given", 1000, loanDay(2024, 1, 1));
    people << shop.row(id);
    lines[id] = shop.repo().liveTxnsOf(id);
  }
  QByteArray bytes = pdf::khataBoardPdfBytes({}, loanBoardExportTable(people, lines, "PKR", false));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  ASSERT_EQ(doc.pageCount(), 1);
  const auto bare = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
  const QString text = bare(doc.getAllText(0).text());
  for (const QString& printed : {QString("Name"), QString("Ali - Bhai"), longName})
    EXPECT_TRUE(text.contains(bare(printed))) << printed.toStdString() << " in " << text.toStdString();
  // Each row's top, read at its phone: the long Urdu name's row holds four lines of the
  // script (two would keep it under twice the height of the one-line row).
  QList<double> tops;
  for (const auto& [name, phone] : made) {
    const QPdfSelection hit = doc.getSelectionAtIndex(0, int(doc.getAllText(0).text().indexOf(phone)), int(phone.size()));
    ASSERT_TRUE(hit.isValid()) << phone.toStdString();
    tops << hit.boundingRectangle().top();
  }
  const double shortRow = tops[2] - tops[1];
  const double longRow = tops[3] - tops[2];
  EXPECT_GT(longRow, 2 * shortRow) << "rows " << shortRow << " and " << longRow;
}

TEST(LoanStatement, RunningBalanceCarriesTheEarlierLinesIn) {

  LoanShop shop;
  const QString p = shop.person("P");
  LoanTxnArgs due;
  due.dueDate = loanDay(2024, 3, 10);
  shop.line(p, "opening", 100000, loanDay(2024, 1, 1));
  shop.line(p, "given", 50000, loanDay(2024, 2, 1), due);
  shop.line(p, "repaid_in", 30000, loanDay(2024, 3, 1));
  (void)shop.repo().writeOff("owner", "biz", std::nullopt, shop.row(p), -35000, loanDay(2024, 3, 5));
  pdf::PdfDocConfig c;
  const auto t = loanStatementTable(shop.repo().liveTxnsOf(p), "PKR", QDate(2024, 2, 1), QDate(2024, 3, 1),
                                    loanDay(2024, 3, 20), c);
  ASSERT_EQ(t.entries, 2);
  EXPECT_EQ(t.rows[0].last(), formatPaisaAscii(150000, u"PKR") + " to get");  // the opening carried in
  EXPECT_EQ(t.rows[1].last(), formatPaisaAscii(120000, u"PKR") + " to get");
  EXPECT_EQ(t.finalBalance, 85000);  // the whole balance, the write-off after the period included
  EXPECT_EQ(t.totalGiven, 50000);
  EXPECT_EQ(t.totalReceived, 30000);
  EXPECT_EQ(t.late, 1);
  EXPECT_TRUE(t.rows[0][2].endsWith(" (late)"));
  const auto all = loanStatementTable(shop.repo().liveTxnsOf(p), "PKR", std::nullopt, std::nullopt, loanDay(2024, 3, 20), c);
  EXPECT_EQ(all.totalReceived, 30000);  // the write-off shows in its column but not in the total
  EXPECT_EQ(all.period, "All time");
}

// The statement as printed: the person's name as its title, the cards' spaced capitals
// and their figures at 11 points.
TEST(LoanStatement, TextsPrintAtTheirSizes) {
  LoanShop shop;
  const QString p = shop.person("Parveen Akhtar");
  shop.line(p, "opening", 100000, loanDay(2024, 1, 1));
  shop.line(p, "given", 50000, loanDay(2024, 2, 1));
  shop.line(p, "repaid_in", 30000, loanDay(2024, 3, 1));
  test::expectPrinted(buildLoanStatementPdfBytes({}, "PKR", shop.repo().liveTxnsOf(p), shop.row(p), std::nullopt, std::nullopt),
                      {{"Parveen Akhtar", 15, true},
                       {"TOTAL GIVEN", 6.5, false, 0.4},
                       {"TOTAL RECEIVED", 6.5, false, 0.4},
                       {"BALANCE - TO GET", 6.5, false, 0.4},
                       {"Rs 1,500", 11, true},
                       {"Rs 300", 11, true}},
                      "loan statement");
}

// A balance too wide for a narrow card is scaled down as a whole, never cut.
TEST(LoanDetail, AWideBalanceShrinksToFitTheCard) {
  LoanShop shop(std::nullopt, QSize(300, 700));
  const QString p = shop.person("Bilal");
  shop.line(p, "given", 9'999'999'999'999'900, loanDay(2024, 2, 1));
  auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
  ASSERT_TRUE(s);
  shop.settle();
  auto* balance = s->findChild<ShrinkTitle*>("loanBalance");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->text(), formatPaisa(9'999'999'999'999'900, u"PKR"));
  EXPECT_LT(balance->scale(), 1.0);
  EXPECT_LE(balance->geometry().right(), balance->parentWidget()->width());
}

// On a short window the person's cards, the header and every line scroll as one page.
TEST(LoanDetail, TheCardsAndTheLinesScrollAsOnePage) {
  LoanShop shop(std::nullopt, QSize(390, 560));
  const QString p = shop.person("Bilal", QString("0300"));
  for (int i = 1; i <= 12; ++i) shop.line(p, "given", 1000 * i, loanDay(2024, 2, i));
  auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
  ASSERT_TRUE(s);
  shop.settle();
  auto* body = s->findChild<QScrollArea*>("loanDetailBody");
  auto* list = s->findChild<QListView*>("loanLines");
  auto* hero = s->findChild<QPushButton*>("loanHeroDetails");
  ASSERT_TRUE(body && list && hero);
  ASSERT_EQ(list->model()->rowCount(), 12);
  EXPECT_TRUE(body->widget()->isAncestorOf(list));
  EXPECT_TRUE(body->widget()->isAncestorOf(hero));
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);  // every row laid out, none scrolled inside
  EXPECT_GE(list->height(), list->visualRect(list->model()->index(11, 0)).bottom());
  ASSERT_GT(body->verticalScrollBar()->maximum(), 0);
  body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
  shop.settle();
  EXPECT_LT(hero->mapTo(body->viewport(), QPoint(0, hero->height())).y(), 0);  // the hero went up with the lines
  // A line added meanwhile lengthens the page.
  const int before = list->height();
  shop.line(p, "given", 99000, loanDay(2024, 2, 20));
  EXPECT_TRUE(test::waitFor([&] { return list->height() > before; }));
}

TEST(LoanDetail, FiguresLateMarksFilterAndOneActionAtATime) {
  LoanShop shop;
  const QString p = shop.person("Bilal", QString("0300"));
  LoanTxnArgs due;
  due.dueDate = loanDay(2024, 3, 1);
  shop.line(p, "given", 500000, loanDay(2024, 2, 1), due);
  shop.line(p, "taken", 200000, loanDay(2024, 2, 5));
  auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->balance(), 300000);
  EXPECT_EQ(s->findChild<ShrinkTitle*>("loanBalance")->text(), formatPaisa(300000, u"PKR"));
  // The figure stands under a divider and its small "Balance" caption.
  EXPECT_EQ(s->findChild<QLabel*>("loanBalanceCaption")->text(), "Balance");
  EXPECT_TRUE(s->findChild<QWidget*>("loanSummaryDivider"));
  EXPECT_EQ(s->shownLines().size(), 2);
  s->setFilter(s->filter().copyWith({.side = QStringLiteral("received")}));
  EXPECT_EQ(s->shownLines().size(), 1);
  s->renderNow();
  EXPECT_EQ(s->findChild<QLabel*>("loanLinesCount")->text(), "1 / 2");
  // The bottom bar's two buttons carry their arrows.
  EXPECT_EQ(s->findChild<WalletSaveButton*>("loanBtn_given")->iconName(), "round/north_east");
  EXPECT_EQ(s->findChild<WalletSaveButton*>("loanBtn_taken")->iconName(), "round/south_west");
  // A delete waiting on its question holds the screen: a correction asked meanwhile does nothing.
  s->deletePerson();
  EXPECT_TRUE(s->busy());
  s->correctBalance();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE kind = 'adjust'"), 0);
}

// A correction the database refuses keeps the sheet with the figure and note typed and
// says so in the error kind; Save again writes it.
TEST(LoanDetail, ARefusedCorrectionKeepsTheSheetWithWhatWasTyped) {
  LoanShop shop;
  const QString p = shop.person("Bilal");
  auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
  ASSERT_TRUE(s);
  shop.run("CREATE TRIGGER refuse_fix BEFORE INSERT ON loan_txns BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  s->correctBalance();
  QPointer<CorrectBalanceSheet> sheet;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) sheet = c;
    return sheet != nullptr;
  }));
  sheet->amountField()->setText(QStringLiteral("500"));
  sheet->noteField()->setPlainText(QStringLiteral("Counted again"));
  sheet->save();
  shop.settle();
  ASSERT_TRUE(sheet && sheet->isVisible());
  EXPECT_EQ(sheet->amountField()->text(), QStringLiteral("500"));
  EXPECT_EQ(sheet->noteField()->toPlainText(), QStringLiteral("Counted again"));
  EXPECT_EQ(shop.snack(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE kind = 'adjust'"), 0);
  shop.run("DROP TRIGGER refuse_fix");
  sheet->save();
  ASSERT_TRUE(test::waitFor([&] { return !sheet || !sheet->isVisible(); }));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE kind = 'adjust' AND note = 'Counted again'"), 1);
  ASSERT_TRUE(test::waitFor([&] { return shop.snack() == QStringLiteral("Balance corrected"); }));
  EXPECT_FALSE(s->busy());
}

// The more menu by the rights and the person's state: a viewer gets the statement alone,
// with its PDF and picture marks; "Open again" only for a closed person.
TEST(LoanDetail, TheMenuFollowsTheRightsAndThePerson) {
  struct Case {
    const char* name;
    std::optional<QSet<QString>> rights;  // none: the shopkeeper
    bool closed;
    QStringList keys;
  };
  const QStringList all{"loanMenuGuarantors", "loanMenuCorrect", "loanMenuStatement", "loanMenuDead", "loanMenuEdit", "loanMenuDelete"};
  QStringList reopened = all;
  reopened.insert(5, "loanMenuReopen");
  const Case cases[] = {{"viewer", QSet<QString>{"view_loans"}, false, {"loanMenuStatement"}},
                        {"shopkeeper", std::nullopt, false, all},
                        {"closed", std::nullopt, true, reopened}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoanShop shop(c.rights);
    const QString p = shop.person("Bilal");
    if (c.closed) shop.repo().setClosed(shop.row(p), "owner", true);
    auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
    ASSERT_TRUE(s);
    shop.settle();
    const QList<SheetAction> actions = s->menuActions();
    QStringList keys;
    for (const SheetAction& a : actions) keys << a.key;
    EXPECT_EQ(keys, c.keys);
    const SheetAction& st = actions[keys.indexOf("loanMenuStatement")];
    QStringList marks;
    for (const SheetTrailing& t : st.trailing) marks << t.icon;
    EXPECT_TRUE(marks.contains("outlined/picture_as_pdf"));
    if (pdf::docPngSupported()) {
      EXPECT_TRUE(marks.contains("outlined/image"));
    }
    EXPECT_EQ(marks.contains("round/tune"), !c.rights.has_value());  // "Customize" with "manage_loans"
  }
}

// The person's hero: his avatar first and a chevron last; the number on its own line,
// "Closed" as a word of its own; round call and WhatsApp buttons named for readers; a
// receipt over "Nothing yet".
TEST(LoanDetail, TheHeroAndTheEmptyRecord) {
  LoanShop shop;
  struct Case {
    std::optional<QString> phone;
    bool closed;
  };
  const Case cases[] = {{QString("0300 1234567"), false}, {QString("0300 1234567"), true}, {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone.value_or("none").toStdString() + (c.closed ? " closed" : ""));
    const QString p = shop.person("Bilal", c.phone);
    if (c.closed) shop.repo().setClosed(shop.row(p), "owner", true);
    auto* s = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
    ASSERT_TRUE(s);
    shop.settle();
    s->renderNow();
    auto* avatar = s->findChild<AvatarCircle*>("loanHeroAvatar");
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->initial(), "B");
    EXPECT_TRUE(s->findChild<QLabel*>("loanHeroChevron"));
    auto* phone = s->findChild<QPushButton*>("loanHeroPhone");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->isVisibleTo(s), c.phone.has_value());
    if (c.phone) {
      EXPECT_EQ(phone->text(), *c.phone);
    }
    auto* closed = s->findChild<QLabel*>("loanHeroClosed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->isVisibleTo(s), c.closed);
    auto* call = s->findChild<QPushButton*>("loanHeroCall");
    EXPECT_EQ(call->isVisibleTo(s), c.phone.has_value());
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_EQ(call->accessibleName(), "Call");
    EXPECT_TRUE(s->findChild<QLabel*>("loanLinesEmptyIcon")->isVisibleTo(s));  // no lines yet
  }
}

TEST(LoansBoard, Pictures) {
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const BoardIds b = seedBoard(shop);
    shop.open("/loans");
    EXPECT_FALSE(test::savePng(shop.window.get(), "loans_board_" + tail).isEmpty());
    shop.open("/loan/" + b.get);
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_detail_" + tail).isEmpty());
  });
}

// The board reads its people and lines off the UI thread: before the first answer it
// shows no rows and says nothing (an empty board is not "No loans yet" yet); a person
// written later shows after the next answer.
TEST(LoansBoard, RowsComeOffTheUiThreadAndNothingIsSaidBeforeThem) {
  {
    BoardShop shop;
    shop.seed();
    auto s = std::make_unique<LoansScreen>(*shop.container, LoanWho::all);
    EXPECT_FALSE(s->answered());
    EXPECT_TRUE(s->shownRows().isEmpty());
    ASSERT_TRUE(test::settleBackgroundReads());
    EXPECT_TRUE(s->answered());
    EXPECT_EQ(boardNames(s.get()), (QStringList{"Get", "Give", "Dead"}));
    shop.line(shop.person("Late"), "given", 5000, loanDay(2024, 3, 2));
    ASSERT_TRUE(test::settleBackgroundReads());
    EXPECT_EQ(boardNames(s.get()), (QStringList{"Get", "Give", "Dead", "Late"}));
  }
  BoardShop empty;
  auto s = std::make_unique<LoansScreen>(*empty.container, LoanWho::all);
  s->resize(800, 600);
  s->show();
  s->renderNow();
  auto* message = s->findChild<QLabel*>("loanEmpty");
  // The empty state's handshake stands above the message and shows only with it.
  auto* icon = s->findChild<QWidget*>("loanEmptyIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->property("icon").toString(), "outlined/handshake");
  if (!s->answered()) {
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(icon->isVisible());
  }
  ASSERT_TRUE(test::settleBackgroundReads());
  s->renderNow();
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(icon->isVisible());
  EXPECT_LT(icon->mapTo(s.get(), QPoint(0, icon->height())).y(), message->mapTo(s.get(), QPoint(0, 0)).y() + 1);
  EXPECT_TRUE(message->text().contains("No loans yet"));
}

// Left open past midnight, the board, a person's page and a line's page mark late the
// line that fell due the day before; a currency changed on the shop's row shows on each
// of them and on an open money form, with nothing else moving them.
TEST(LoanPages, LeftOpenTheyFollowANewDayAndTheShopsCurrency) {
  LoanShop shop;
  const QString p = shop.person("Bilal");
  LoanTxnArgs due;
  due.dueDate = loanDay(2024, 3, 20);  // the shop's today
  const QString line = shop.line(p, "given", 500000, loanDay(2024, 3, 1), due);
  auto board = std::make_unique<LoansScreen>(*shop.container, LoanWho::overdue);
  auto detail = std::make_unique<LoanDetailScreen>(*shop.container, p);
  auto view = std::make_unique<LoanEntryViewScreen>(*shop.container, p, line);
  auto form = std::make_unique<LoanMoneyScreen>(*shop.container, LoanMoneyArgs{p});
  shop.settle();
  const auto dueWeight = [&] { return view->findChild<QLabel*>("loanLineDue")->font().weight(); };
  // Due today is not late yet.
  EXPECT_TRUE(boardNames(board.get()).isEmpty());
  EXPECT_TRUE(detail->lateLines().isEmpty());
  EXPECT_LT(dueWeight(), QFont::Bold);

  shop.clock.setNow(QDateTime(QDate(2024, 3, 21), QTime(9, 0)).toMSecsSinceEpoch());
  shop.container->read(clockStepProvider).check();
  shop.settle();
  EXPECT_EQ(boardNames(board.get()), QStringList{"Bilal"});
  EXPECT_EQ(detail->lateLines(), QSet<QString>{line});
  EXPECT_EQ(dueWeight(), QFont::Bold);

  shop.run("UPDATE businesses SET currency = 'AED', updated_at = 1 WHERE id = 'biz'");
  shop.db->announce({QStringLiteral("businesses")});
  shop.settle();
  const QString aed = formatPaisa(500000, u"AED");
  EXPECT_EQ(board->card()->options().currency, "AED");
  EXPECT_EQ(detail->findChild<ShrinkTitle*>("loanBalance")->text(), aed);
  EXPECT_TRUE(view->bodyText().contains(aed)) << view->bodyText().toStdString();
  EXPECT_TRUE(form->findChild<LoanPersonCard*>()->balanceText().contains(aed));
}

}  // namespace
}  // namespace qirvane
