// Text typed a moment before an action is what the action uses, on every screen whose
// typed input takes effect later than the key press (a search applied after a pause, a
// count of days, pasted rows previewed after a pause, texts committed when the field is
// left): through the program's own root, router and container, the field is typed into
// key by key and the action follows at once, with the program's timers standing still.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/nav/nav_stack.h"
#include "core/util/clock.h"
#include "features/backup/import_screen.h"
#include "features/expenses/expense_filter_page.h"
#include "features/expenses/expenses_screen.h"
#include "features/khatas/khatas_screen.h"
#include "features/more/palette_overlay.h"
#include "features/parties/party_filter_page.h"
#include "features/parties/party_roster.h"
#include "features/stock/stock_history_screen.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class TypedThenActed : public test::RouteFixture {
 public:
  void TearDown() override {
    time_.reset();
    RouteFixture::TearDown();
  }

  // The app over the shop at `location`, the program's timers stopped from here on.
  QWidget* open(const QString& location) {
    boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    AppRouter::instance().pushLocation(location);
    EXPECT_TRUE(settle());
    EXPECT_EQ(AppRouter::instance().currentLocation(), location);
    time_ = std::make_unique<ScopedVirtualTime>(Clock::current().nowMs());
    return AppRouter::instance().view()->top();
  }

  // A widget of that name on the page or on any window over it (a sheet, a dialog).
  template <class T = QWidget>
  T* find(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      for (T* w : top->findChildren<T*>(name))
        if (w->isVisible()) return w;
    }
    return nullptr;
  }
  template <class T>
  T* findAny() {
    return test::findShown<T>(QString());
  }

  // Key by key, as a user types; the timers do not move.
  void type(QWidget* field, const QString& text) {
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, text);
  }
  void tap(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // Turns the event loop (never the program's timers) until `done`.
  bool until(const std::function<bool()>& done) { return test::runUntil(done, 8000); }
  void later(qint64 ms) { time_->advance(ms); }
  // Pages taken away are deleted on a later turn.
  void flushDeletes() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  QString settings() { return first(u"SELECT settings_json FROM businesses WHERE id = '%1'"_s.arg(biz.businessId)); }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  QStringList customerNames(int n) {
    return query::queryMapped<QString>(
        db->connection(), u"SELECT name FROM parties WHERE business_id = ? AND kind = 'customer' ORDER BY name LIMIT ?"_s,
        [](const sqlite::Statement& st) { return st.text(0); }, biz.businessId, n);
  }

  std::unique_ptr<ScopedVirtualTime> time_;
};

struct Case {
  const char* name;
  QString location;
  // Types, then acts at once; then tells what the action used, against what was typed.
  std::function<void(TypedThenActed&, QWidget* page)> run;
};

TEST_F(TypedThenActed, TheActionUsesWhatWasJustTyped) {
  // A customer whose open khata the board lists (the shop's data has customers without one).
  const QString customer = query::scalarOpt<QString>(
                               db->connection(),
                               u"SELECT p.name FROM parties p JOIN khatas k ON k.party_id = p.id AND k.deleted_at IS NULL "
                               u"AND k.status = 'active' AND k.in_hidden_group = 0 WHERE p.business_id = ? AND p.kind = 'customer' "
                               u"AND p.deleted_at IS NULL ORDER BY p.name LIMIT 1"_s,
                               biz.businessId)
                               .value_or(QString());
  ASSERT_FALSE(customer.isEmpty());
  const QList<Case> cases{
      {"expenses: search, then the filter page", u"/expenses"_s,
       [](TypedThenActed& r, QWidget*) {
         r.type(r.find(u"expensesSearch"_s), u"Rent"_s);
         r.tap(r.find(u"expensesFilter"_s));
         ASSERT_TRUE(r.until([&] { return r.findAny<ExpenseFilterPage>() != nullptr; }));
         EXPECT_EQ(r.findAny<ExpenseFilterPage>()->filter().query, u"Rent"_s) << "the page opens on the typed search";
       }},
      {"stock history: search, then the funnel and Done", u"/products/stock-in/history"_s,
       [](TypedThenActed& r, QWidget* page) {
         auto* screen = page->findChild<StockHistoryScreen*>();
         if (!screen) screen = qobject_cast<StockHistoryScreen*>(page);
         ASSERT_TRUE(screen);
         r.type(screen->searchField(), u"Product"_s);
         r.tap(screen->funnel());
         ASSERT_TRUE(r.until([&] { return r.find(u"filterApply"_s) != nullptr; }));
         r.tap(r.find<QPushButton>(u"filterApply"_s));
         ASSERT_TRUE(r.until([&] { return AppRouter::instance().view()->top() == page && !r.find(u"filterApply"_s); }));
         QCoreApplication::processEvents();
         EXPECT_EQ(screen->filter().query, u"Product"_s);
         r.later(1000);
         EXPECT_EQ(screen->filter().query, u"Product"_s);
         EXPECT_EQ(screen->searchField()->text(), u"Product"_s) << "the box keeps the typed search";
       }},
      {"guarantors: search, then the filter sheet's count", u"/guarantors"_s,
       [](TypedThenActed& r, QWidget* page) {
         auto* roster = page->findChild<PartyRosterBody*>();
         ASSERT_TRUE(roster);
         ASSERT_TRUE(r.until([&] { return !roster->rows().isEmpty(); }));
         r.type(r.find(u"partySearch"_s), u"nobody by this name"_s);
         r.tap(r.find(u"partyFilterButton"_s));
         PartyFilterBody* sheet = nullptr;
         ASSERT_TRUE(r.until([&] { return (sheet = r.findAny<PartyFilterBody>()) && sheet->countArrived(); }));
         EXPECT_EQ(sheet->count(), 0) << "the sheet counts by the typed search";
       }},
      {"guarantors' filter sheet: days typed, then Done", u"/guarantors"_s,
       [](TypedThenActed& r, QWidget* page) {
         auto* roster = page->findChild<PartyRosterBody*>();
         ASSERT_TRUE(roster);
         r.tap(r.find(u"partyFilterButton"_s));
         ASSERT_TRUE(r.until([&] { return r.find(u"custNotBoughtCustom"_s) != nullptr; }));
         r.tap(r.find(u"custNotBoughtCustom"_s));
         ASSERT_TRUE(r.until([&] { return r.find(u"custNotBoughtDays"_s) != nullptr; }));
         auto* days = r.find<QLineEdit>(u"custNotBoughtDays"_s);
         days->selectAll();
         r.type(days, u"45"_s);
         r.tap(r.find(u"custFilterDone"_s));
         EXPECT_EQ(roster->controller().notBoughtDays, std::optional<qint64>(45));
         r.later(1000);
         EXPECT_EQ(roster->controller().notBoughtDays, std::optional<qint64>(45));
       }},
      {"guarantors' filter sheet: days typed, then Clear", u"/guarantors"_s,
       [](TypedThenActed& r, QWidget* page) {
         auto* roster = page->findChild<PartyRosterBody*>();
         ASSERT_TRUE(roster);
         r.tap(r.find(u"partyFilterButton"_s));
         ASSERT_TRUE(r.until([&] { return r.find(u"custNotBoughtCustom"_s) != nullptr; }));
         r.tap(r.find(u"custNotBoughtCustom"_s));
         ASSERT_TRUE(r.until([&] { return r.find(u"custNotBoughtDays"_s) != nullptr; }));
         auto* days = r.find<QLineEdit>(u"custNotBoughtDays"_s);
         days->selectAll();
         r.type(days, u"45"_s);
         r.tap(r.find(u"custFilterClear"_s));
         r.later(1000);
         EXPECT_EQ(roster->controller().notBoughtDays, std::nullopt) << "Clear stays cleared";
         auto* sheet = r.findAny<PartyFilterBody>();
         ASSERT_TRUE(sheet);
         sheet->undo();
         EXPECT_EQ(roster->controller().notBoughtDays, std::optional<qint64>(45)) << "undo brings back the typed days";
       }},
      {"khata board: search, then Select all", u"/khatas"_s,
       [customer](TypedThenActed& r, QWidget* page) {
         auto* board = page->findChild<KhatasScreen*>();
         if (!board) board = qobject_cast<KhatasScreen*>(page);
         ASSERT_TRUE(board);
         board->enterSelect();
         ASSERT_TRUE(r.until([&] { return r.find(u"selectAll"_s) != nullptr; }));
         r.type(board->searchField(), customer);
         r.tap(r.find(u"selectAll"_s));
         r.later(1000);
         ASSERT_TRUE(settle());
         // The board's rows for the search arrive from a background read (slow under the
         // sanitizers): wait for them before comparing.
         QSet<QString> shown;
         ASSERT_TRUE(r.until([&] {
           shown.clear();
           for (const auto& item : board->rowsForExport(false)) shown.insert(item.khata.id());
           return !shown.isEmpty() && !board->selected().isEmpty();
         }));
         EXPECT_EQ(board->selected(), shown) << "every khata the typed search finds, and only those";
       }},
      {"document settings: footer note typed, then the back arrow", u"/document-settings?type=sale_invoice"_s,
       [](TypedThenActed& r, QWidget*) {
         r.type(r.find(u"docFooterNote"_s), u"Thanks for shopping here"_s);
         r.tap(r.find(u"walletBack"_s));
         r.flushDeletes();
       }},
      {"document settings: extra table title typed, then the back arrow", u"/document-settings?type=sale_invoice"_s,
       [](TypedThenActed& r, QWidget*) {
         r.type(r.find(u"docTableTitle"_s), u"Bank details"_s);
         r.tap(r.find(u"walletBack"_s));
         r.flushDeletes();
       }},
      {"import: pasted rows edited, then Import data", u"/import?kind=customers"_s,
       [](TypedThenActed& r, QWidget* page) {
         auto* screen = page->findChild<ImportScreen*>();
         if (!screen) screen = qobject_cast<ImportScreen*>(page);
         ASSERT_TRUE(screen);
         screen->setPasteOpen(true);
         QPlainTextEdit* field = screen->pasteField();
         field->setPlainText(u"Full Name,Phone 1\nAli Raza,03002222222\nBilal Khan,03003333333\nWrong Person,03004444444\n"_s);
         r.later(700);
         ASSERT_TRUE(r.until([&] { return screen->preview() && screen->preview()->count() == 3; }));
         // The last row taken out, key by key from its end.
         field->setFocus();
         field->moveCursor(QTextCursor::End);
         const int cut = int(QStringLiteral("Wrong Person,03004444444\n").size());
         for (int i = 0; i < cut; ++i) QTest::keyClick(field, Qt::Key_Backspace);
         r.tap(r.find(u"importRun"_s));
         // The import's progress runs on the held timers, moved on a little at every turn of
         // the wait: a timer the tap started before the clock changed hands would never fire
         // on the real one, and the end would hang on how fast the import's worker was.
         ASSERT_TRUE(r.until([&] {
           r.later(50);
           return screen->result().has_value() && !screen->busy();
         }));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* page = open(c.location);
    ASSERT_TRUE(page);
    c.run(*this, page);
    const QString stored = settings();
    if (c.location.startsWith(u"/document-settings")) {
      if (QString(QLatin1String(c.name)).contains(u"footer")) {
        EXPECT_TRUE(stored.contains(u"Thanks for shopping here"_s)) << "stored: " << stored.toStdString();
      } else {
        EXPECT_TRUE(stored.contains(u"Bank details"_s)) << "stored: " << stored.toStdString();
      }
    }
    if (c.location.startsWith(u"/import")) {
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE name = 'Bilal Khan'"_s), 1);
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE name = 'Wrong Person'"_s), 0) << "a row taken out is not written";
    }
    time_.reset();
  }
}

// The command palette: a name typed over the hits of an earlier one, then Enter, opens
// the customer of the name typed.
// A new loan person by keyboard: from the name Tab goes through "Pick person" to the phone
// and on to "Save", also after the form built its sections again (a phone added).
TEST_F(TypedThenActed, TheLoanPersonsFieldsComeInTheirOrderByTab) {
  for (const bool morePhones : {false, true}) {
    SCOPED_TRACE(morePhones ? "a phone added" : "as opened");
    QWidget* page = open(u"/loan/new"_s);
    ASSERT_TRUE(page);
    if (morePhones) {
      auto* add = page->findChild<QPushButton*>(u"loanPhoneAdd"_s);
      ASSERT_TRUE(add);
      add->click();
      ASSERT_TRUE(settle());
    }
    auto* name = page->findChild<QLineEdit*>(u"loanName"_s);
    ASSERT_TRUE(name);
    QStringList reached;
    name->setFocus();
    for (int i = 0; i < 40 && reached.size() < 40; ++i) {
      QWidget* f = QApplication::focusWidget();
      if (!f) break;
      reached << f->objectName();
      if (f->objectName() == u"loanSaveBtn") break;
      QTest::keyClick(f, Qt::Key_Tab);
    }
    const qsizetype nameAt = reached.indexOf(u"loanName"_s), phoneAt = reached.indexOf(u"loanPhone"_s),
                    saveAt = reached.indexOf(u"loanSaveBtn"_s);
    EXPECT_EQ(nameAt, 0) << reached.join(u' ').toStdString();
    EXPECT_GT(reached.indexOf(u"loanPickPersonBtn"_s), nameAt) << reached.join(u' ').toStdString();
    EXPECT_GT(phoneAt, reached.indexOf(u"loanPickPersonBtn"_s)) << reached.join(u' ').toStdString();
    EXPECT_GT(saveAt, phoneAt) << reached.join(u' ').toStdString();
  }
}

TEST_F(TypedThenActed, ThePalettesEnterOpensAHitOfTheTextTyped) {
  const QStringList names = customerNames(40);
  ASSERT_GE(names.size(), 2);
  const QString a = names.first();
  QString b;
  for (const QString& n : names)
    if (!n.contains(a, Qt::CaseInsensitive) && !a.contains(n, Qt::CaseInsensitive)) b = n;
  ASSERT_FALSE(b.isEmpty());
  QWidget* home = open(u"/products/stock-in/history"_s);
  CommandPalette* palette = CommandPalette::open(home, *container);
  ASSERT_TRUE(palette);
  type(palette->field(), a);
  later(CommandPalette::kDebounceMs + 10);
  ASSERT_FALSE(palette->hits().isEmpty());
  palette->field()->selectAll();
  type(palette->field(), b);
  QTest::keyClick(palette->field(), Qt::Key_Return);
  ASSERT_TRUE(until([&] { return AppRouter::instance().currentLocation().startsWith(u"/customer/"_s); }));
  const QString opened = AppRouter::instance().currentLocation().mid(10);
  EXPECT_EQ(first(u"SELECT name FROM parties WHERE id = '%1'"_s.arg(opened)), b) << "typed " << a.toStdString();
}

}  // namespace
}  // namespace qirvane
