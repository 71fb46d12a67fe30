// The board screen over a small shop: paging, search delay, chips, filter memory,
// selection and saved views; pictures in both themes and widths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QPushButton>
#include <QDialog>

#include "board_fixture.h"
#include "support/test_env.h"
#include "support/event_wait.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/pull_refresh.h"
#include "features/common/kit/sync_refresh_button.h"
#include "core/nav/nav_stack.h"
#include "features/khatas/balances_card.h"
#include "features/common/khata/khata_sheets.h"
#include "features/khatas/khatas_screen.h"
#include "features/khatas/khata_groups_screens.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/reveal_gate.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/util/time_util.h"

namespace qirvane {
namespace {

using test::BoardFixture;

void scrollToEnd(KhatasScreen& s) {
  QScrollBar* sb = s.list()->verticalScrollBar();
  sb->setValue(sb->maximum());
  BoardFixture::settle();
  // A later page is read off the UI thread.
  QElapsedTimer t;
  t.start();
  while (s.paging() && t.elapsed() < 10000) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  BoardFixture::settle();
}

TEST(KhatasScreen, PagesByFiftyNearTheEndOnlyWhenThePageIsFull) {
  BoardFixture f(345);  // 230 unsettled khatas show
  KhatasScreen screen(*f.container, {});
  screen.resize(420, 800);
  screen.show();
  BoardFixture::settle();
  EXPECT_EQ(screen.model()->rowCount(), 200);
  scrollToEnd(screen);
  EXPECT_EQ(screen.state().limit, 250);
  EXPECT_EQ(screen.model()->rowCount(), 230);
  scrollToEnd(screen);
  EXPECT_EQ(screen.state().limit, 250);  // 230 < 250: no more pages

  // Reaching the end once asks for one page, not for every page in a row.
  BoardFixture big(900, QStringLiteral("big"));  // 600 show
  KhatasScreen many(*big.container, {});
  many.resize(420, 800);
  many.show();
  BoardFixture::settle();
  scrollToEnd(many);
  EXPECT_EQ(many.state().limit, 250);
  EXPECT_EQ(many.model()->rowCount(), 250);
  scrollToEnd(many);
  EXPECT_EQ(many.state().limit, 300);
  // The appended pages hold what one read of 300 rows holds, in its order.
  KhataBoardOptions o;
  o.hideSettled = true;
  const auto whole = RedesignHomeQueries(*big.db).khataBoard(QStringLiteral("biz"), std::nullopt, 300, {}, o);
  ASSERT_EQ(many.model()->rowCount(), whole.size());
  for (int i = 0; i < whole.size(); ++i) ASSERT_EQ(many.model()->rowAt(i).khata.id(), whole[i].khata.id()) << i;
  // A write re-reads every row shown, not only the first page.
  big.db->transaction([&] { big.db->connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = 7 WHERE id = 'k0899'")); });
  BoardFixture::settle();
  EXPECT_EQ(many.model()->rowCount(), 300);
  EXPECT_EQ(many.model()->rowAt(many.model()->indexOfKey(QStringLiteral("k0899"))).khata.balancePaisa(), 7);
  // Past 500 shown rows a write re-reads them in parts, still in the board's order.
  while (many.state().limit < 550) scrollToEnd(many);
  big.db->transaction([&] { big.db->connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = 8 WHERE id = 'k0899'")); });
  BoardFixture::settle();
  const auto longer = RedesignHomeQueries(*big.db).khataBoard(QStringLiteral("biz"), std::nullopt, 550, {}, o);
  ASSERT_EQ(many.model()->rowCount(), 550);
  for (int i = 0; i < longer.size(); ++i) ASSERT_EQ(many.model()->rowAt(i).khata.id(), longer[i].khata.id()) << i;

  BoardFixture small(225, QStringLiteral("small"));  // 150 show
  KhatasScreen other(*small.container, {});
  other.resize(420, 800);
  other.show();
  BoardFixture::settle();
  scrollToEnd(other);
  EXPECT_EQ(other.state().limit, 200);
}

TEST(KhataBoardSearch, ItemNoteIsTheFirstSalesNote) {
  BoardFixture f(4);
  auto sale = [&](const char* id, const char* khata, qint64 at, const char* note) {
    f.db->connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, "
                                          "client_created_at, created_at, updated_at) VALUES (?, 'biz', ?, 'gave', 100, ?, ?, ?, ?, ?)"),
                           QString::fromUtf8(id), QString::fromUtf8(khata), at, QString::fromUtf8(note), at, at, at);
  };
  sale("e1", "k0001", 100, "Fridge");
  sale("e2", "k0001", 200, "Alisha's TV");  // a later sale: not the item
  sale("e3", "k0002", 100, "Installment profit");
  sale("e4", "k0002", 200, "Samsung ALI set");  // the first sale that is not the markup
  sale("e5", "k0004", 300, "Kali fan");
  auto ids = [&](const QString& text) {
    QStringList out;
    for (const auto& it : RedesignHomeQueries(*f.db).khataBoard(QStringLiteral("biz"), std::nullopt, 50, text, {})) out << it.khata.id();
    out.sort();
    return out;
  };
  EXPECT_EQ(ids(QStringLiteral("ali")), (QStringList{QStringLiteral("k0002"), QStringLiteral("k0004")}));
  EXPECT_EQ(ids(QStringLiteral("fridge")), QStringList{QStringLiteral("k0001")});
  EXPECT_TRUE(ids(QStringLiteral("profit")).isEmpty());
}

// Each row is the khata tile: "#number · item" under the name, the due pill under the
// balance, and while a search runs the field that matched it.
TEST(KhatasScreen, RowsAreKhataTilesThatNameTheMatchedField) {
  ScopedVirtualTime time(QDateTime(QDate(2026, 3, 10), QTime(11, 0)).toMSecsSinceEpoch());
  BoardFixture f(5);
  auto& c = f.db->connection();
  c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, client_created_at, "
                       "created_at, updated_at) VALUES ('e1', 'biz', 'k0001', 'gave', 100, 100, 'Tailoring machine', 100, 100, 100)"));
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"), toUnixSeconds(localMidnight(QDate(2026, 3, 14))));
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0002'"), toUnixSeconds(localMidnight(QDate(2026, 3, 7))));
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0004'"), toUnixSeconds(localMidnight(QDate(2026, 3, 10))));
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0005'"), toUnixSeconds(localMidnight(QDate(2026, 3, 1))));
  c.run(QStringLiteral("UPDATE parties SET profession = 'Tailor' WHERE id = 'p0002'"));
  KhatasScreen screen(*f.container, {});
  screen.resize(420, 800);
  screen.show();
  BoardFixture::settle();
  auto viewOf = [&](const char* khata) -> std::optional<TileView> {
    for (int i = 0; i < screen.model()->rowCount(); ++i)
      if (screen.model()->rowAt(i).khata.id() == QLatin1String(khata)) return screen.rowDelegate()->viewOf(screen.model()->rowAt(i));
    return std::nullopt;
  };
  struct Case {
    const char* khata;
    const char* subtitle;
    const char* pill;  // empty: no pill
  };
  const Case before[] = {
      {"k0001", "#1  \u00B7  Tailoring machine", "Due in 4d"},
      {"k0002", "#2", "3d late"},
      {"k0004", "#4", "Due today"},
      {"k0005", "#5", ""},  // an advance: no due pill
  };
  for (const Case& k : before) {
    SCOPED_TRACE(k.khata);
    const std::optional<TileView> v = viewOf(k.khata);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->subtitle, QString::fromUtf8(k.subtitle));
    EXPECT_EQ(v->pill.text, QString::fromUtf8(k.pill));
    EXPECT_FALSE(v->match) << "no search, no matched line";
    EXPECT_TRUE(v->peek);
  }
  screen.searchField()->setText(QStringLiteral("tailor"));
  emit screen.searchField()->textEdited(QStringLiteral("tailor"));
  time.advance(300);
  BoardFixture::settle();
  const std::optional<TileView> note = viewOf("k0001"), job = viewOf("k0002");
  ASSERT_TRUE(note && job);
  ASSERT_TRUE(note->match && job->match);
  EXPECT_EQ(note->match->value, QStringLiteral("Tailoring machine"));
  EXPECT_EQ(note->match->icon, QStringLiteral("round/inventory_2"));
  EXPECT_EQ(job->match->value, QStringLiteral("Tailor"));
  EXPECT_EQ(job->match->icon, QStringLiteral("round/work"));
}

TEST(KhatasScreen, SearchWaitsForTheLastKeystroke) {
  ScopedVirtualTime time;
  BoardFixture f(40);
  KhatasScreen screen(*f.container, {});
  screen.show();
  BoardFixture::settle();
  const int all = screen.model()->rowCount();
  QTest::keyClicks(screen.searchField(), QStringLiteral("Customer 1"));
  time.advance(200);
  EXPECT_TRUE(screen.state().query.isEmpty());
  QTest::keyClicks(screen.searchField(), QStringLiteral("1"));
  time.advance(249);
  EXPECT_TRUE(screen.state().query.isEmpty());
  time.advance(1);
  BoardFixture::settle();
  EXPECT_EQ(screen.state().query, QStringLiteral("Customer 11"));
  EXPECT_LT(screen.model()->rowCount(), all);
  EXPECT_GE(screen.model()->rowCount(), 1);
}

TEST(KhatasScreen, SearchRowsComeOffTheUiThreadAndTheShownRowsStayUntilThen) {
  BoardFixture f(40);
  KhatasScreen screen(*f.container, {});
  screen.show();
  // Nothing is read on the UI thread: before the first rows come, no "no khatas" text.
  auto* empty = screen.findChild<QWidget*>(QStringLiteral("khatasEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(screen.hasResult());
  EXPECT_FALSE(empty->isVisible());
  BoardFixture::settle();
  const int all = screen.model()->rowCount();
  ASSERT_GT(all, 1);

  // A search that matches nothing: the old rows stay until its answer, then the empty text.
  screen.searchNow(QStringLiteral("nobody by this name"));
  EXPECT_EQ(screen.model()->rowCount(), all);
  EXPECT_FALSE(empty->isVisible());
  BoardFixture::settle();
  EXPECT_EQ(screen.model()->rowCount(), 0);
  EXPECT_TRUE(empty->isVisible());

  // A search alone says "No results" without the filter-off mark; a filter shows the mark
  // and "Clear filters".
  const auto emptyPart = [&screen](const char* name) {
    auto* w = screen.findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisible();
  };
  EXPECT_FALSE(emptyPart("khatasEmptyIcon"));
  EXPECT_FALSE(emptyPart("khatasEmptyClear"));
  screen.withVm([](KhataFilterVm& vm) { vm.status = QStringLiteral("owing"); });
  BoardFixture::settle();
  screen.renderNow();
  EXPECT_TRUE(emptyPart("khatasEmptyIcon"));
  EXPECT_TRUE(emptyPart("khatasEmptyClear"));
  screen.withVm([](KhataFilterVm& vm) { vm.status = QStringLiteral("all"); });
  BoardFixture::settle();
  screen.renderNow();

  // Searches in a row: only the last one's rows are shown.
  screen.searchNow(QStringLiteral("Customer 1"));
  screen.searchNow(QStringLiteral("Customer 22"));
  BoardFixture::settle();
  ASSERT_EQ(screen.model()->rowCount(), 1);
  EXPECT_EQ(screen.model()->rowAt(0).khata.id(), QStringLiteral("k0022"));
  EXPECT_FALSE(empty->isVisible());
}

// The "Added by" chip names the member picked now: after another pick, and after a saved
// view that picks one.
TEST(KhatasScreen, TheAddedByChipNamesTheMemberPickedNow) {
  BoardFixture f(4);
  f.db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                        "created_at, updated_at) VALUES ('ma', 'biz', 'user-a', 'employee', "
                                        "'{\"_name\":\"Asad\"}', 0, 0), ('mb', 'biz', 'user-b', 'employee', "
                                        "'{\"_name\":\"Bilal\"}', 0, 0)"));
  KhatasScreen screen(*f.container, {});
  screen.show();
  BoardFixture::settle();
  const auto addedBy = [&] {
    for (const QString& l : screen.chipLabels())
      if (l.startsWith(QStringLiteral("Added by"))) return l;
    return QString();
  };
  for (const char* who : {"user-a", "user-b"}) {
    screen.withVm([who](KhataFilterVm& vm) { vm.pickCreatedBy(QString::fromLatin1(who)); });
    ASSERT_TRUE(test::waitFor([&] { return !addedBy().endsWith(QStringLiteral(": ")); }, 3000));
    EXPECT_EQ(addedBy(), QString::fromLatin1(who) == "user-a" ? "Added by: Asad" : "Added by: Bilal");
  }
  KbExportTemplate view;
  view.createdBy = QStringLiteral("user-a");
  screen.applyPreset(view, false);
  BoardFixture::settle();
  EXPECT_EQ(addedBy(), "Added by: Asad");
}

TEST(KhatasScreen, ChipsClearTheirFilterAndClearAllKeepsSearchAndSort) {
  BoardFixture f(30);
  KhatasScreen screen(*f.container, {});
  screen.show();
  BoardFixture::settle();
  const int shown = screen.model()->rowCount();
  screen.withVm([](KhataFilterVm& vm) { vm.setHideSettled(false); });
  BoardFixture::settle();
  EXPECT_EQ(screen.chipLabels(), QStringList{QStringLiteral("Settled shown")});
  EXPECT_GT(screen.model()->rowCount(), shown);  // settled khatas appear
  screen.withVm([](KhataFilterVm& vm) { vm.pickStatus(QStringLiteral("owing")); });
  BoardFixture::settle();
  for (int i = 0; i < screen.model()->rowCount(); ++i) EXPECT_GT(screen.model()->rowAt(i).khata.balancePaisa(), 0);
  ASSERT_TRUE(screen.summary());
  EXPECT_EQ(screen.summary()->khataCount, screen.model()->rowCount());

  screen.setSort(QStringLiteral("name"));
  screen.searchField()->setText(QStringLiteral("Customer"));
  screen.clearAllFilters();
  BoardFixture::settle();
  EXPECT_TRUE(screen.chipLabels().isEmpty());
  EXPECT_FALSE(screen.filtersActive());
  EXPECT_EQ(screen.state().sort, QStringLiteral("name"));
  EXPECT_EQ(f.container->read(userPrefsProvider).get(QStringLiteral("khatas_sort")), QStringLiteral("name"));
}

TEST(KhatasScreen, FilterMemoryWritesOnceAfterABurstAndComesBackOnTheTab) {
  ScopedVirtualTime time;
  BoardFixture f(12);
  {
    KhatasScreen screen(*f.container, {});
    BoardFixture::settle();
    KbExportSetup setup = screen.exportSetup();
    setup.format = QStringLiteral("excel");
    screen.setExportSetup(setup);
    screen.withVm([](KhataFilterVm& vm) { vm.pickStatus(QStringLiteral("owing")); });
    time.advance(300);
    screen.withVm([](KhataFilterVm& vm) { vm.pickType(QStringLiteral("installment")); });
    time.advance(799);
    EXPECT_FALSE(f.db->getSetting(kFilterMemoryKey));
    time.advance(1);
    const auto stored = f.db->getSetting(kFilterMemoryKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains(QStringLiteral("\"status\":\"owing\"")));
    EXPECT_TRUE(stored->contains(QStringLiteral("\"type\":\"installment\"")));
    EXPECT_TRUE(stored->contains(QStringLiteral("\"format\":\"excel\""))) << "the board's export setup goes with it";
    // A change left pending is written when the board closes.
    screen.withVm([](KhataFilterVm& vm) { vm.pickType(QStringLiteral("oneTime")); });
  }
  EXPECT_TRUE(f.db->getSetting(kFilterMemoryKey)->contains(QStringLiteral("\"type\":\"oneTime\"")));
  KhatasScreen again(*f.container, {});
  BoardFixture::settle();
  EXPECT_EQ(again.state().filter.type, QStringLiteral("oneTime"));
  EXPECT_EQ(again.chipLabels(), (QStringList{QStringLiteral("To receive"), QStringLiteral("Credit")}));

  // The standalone board neither reads nor writes it.
  KhatasScreenArgs route;
  route.standalone = true;
  route.discountFrom = localMidnight(QDate(2024, 3, 1));
  route.discountTo = localMidnight(QDate(2024, 3, 31));
  time.advance(1000);  // the restored tab writes its memory again first
  const QString before = *f.db->getSetting(kFilterMemoryKey);
  KhatasScreen standalone(*f.container, route);
  BoardFixture::settle();
  EXPECT_EQ(standalone.state().filter.type, QStringLiteral("any"));
  EXPECT_EQ(standalone.chipLabels(), QStringList{QStringLiteral("Discount given · 01/03/24 - 31/03/24")});
  standalone.withVm([](KhataFilterVm& vm) { vm.pickStatus(QStringLiteral("settled")); });
  time.advance(2000);
  EXPECT_EQ(*f.db->getSetting(kFilterMemoryKey), before);
}

TEST(KhatasScreen, SelectAllTakesEveryMatchingKhataAndTogglesBack) {
  ScopedVirtualTime time(QDateTime::currentMSecsSinceEpoch());
  BoardFixture f(390);  // 260 unsettled khatas match
  KhatasScreen screen(*f.container, {});
  screen.show();
  BoardFixture::settle();
  screen.enterSelect();
  screen.toggleSelect(QStringLiteral("k0001"));
  screen.toggleSelect(QStringLiteral("k0002"));
  screen.toggleSelect(QStringLiteral("k0004"));
  screen.toggleSelect(QStringLiteral("k0002"));
  EXPECT_EQ(screen.selected().size(), 2);
  screen.selectAllFiltered();
  const int matching = int(query::scalar<qint64>(f.db->connection(),
      QStringLiteral("SELECT COUNT(*) FROM khatas WHERE balance_paisa <> 0")));
  EXPECT_EQ(screen.selected().size(), matching);
  EXPECT_GT(matching, screen.model()->rowCount());  // more than the loaded page
  screen.selectAllFiltered();
  EXPECT_TRUE(screen.selected().isEmpty());
  // A search change empties the selection and keeps the mode.
  screen.toggleSelect(QStringLiteral("k0001"));
  screen.searchField()->setText(QStringLiteral("Customer 7"));
  emit screen.searchField()->textEdited(QStringLiteral("Customer 7"));
  time.advance(300);  // past the search's pause
  BoardFixture::settle();
  EXPECT_TRUE(screen.selecting());
  EXPECT_TRUE(screen.selected().isEmpty());
}

// Deleting the selected khatas asks first, then moves them to Trash behind one progress
// dialog without steps; a khata that could not be moved is counted in the snack.
TEST(KhatasScreen, DeletingTheSelectionRunsBehindOneProgressDialog) {
  BoardFixture f(6);
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  auto* screen = new KhatasScreen(*f.container, {}, &window);
  l->addWidget(screen);
  window.show();
  BoardFixture::settle();
  screen->enterSelect();
  for (const char* id : {"k0001", "k0002", "k9999"}) screen->toggleSelect(QString::fromLatin1(id));  // the last is gone
  bool done = false;
  auto run = [](KhatasScreen* s, bool* finished) -> QCoro::Task<> {
    auto deleting = s->deleteSelected();
    co_await deleting;
    *finished = true;
  };
  auto task = run(screen, &done);
  const auto dialog = [](const char* name) -> QDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String(name)) return d;
    return nullptr;
  };
  ASSERT_TRUE(test::waitFor([&] { return dialog("confirmDialog") != nullptr; }, 5000));
  dialog("confirmDialog")->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
  bool progressShown = false;
  ASSERT_TRUE(test::waitFor([&] {
    if (auto* p = qobject_cast<LoginProgressDialog*>(dialog("progressDialog")); p && p->steps().isEmpty())
      progressShown = true;
    return done;
  }, 10000));
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(query::scalar<qint64>(f.db->connection(),
                                  QStringLiteral("SELECT COUNT(*) FROM khatas WHERE deleted_at IS NOT NULL")), 2);
  auto* host = SnackBarHost::of(&window);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("Deleted 2 of 3. Please try the rest again."));
  EXPECT_FALSE(screen->selecting());
}

// The card shows nothing to a user without either total, even with the count right, and
// carries "Hide late khatas" only for a calling list of today, later or no date.
TEST(KhatasScreen, TheCardFollowsTheTotalRightsAndTheCallingListsDate) {
  ScopedVirtualTime time(QDateTime(QDate(2026, 3, 10), QTime(11, 0)).toMSecsSinceEpoch());
  BoardFixture f(4);
  KhatasScreen screen(*f.container, {});
  screen.resize(420, 800);
  screen.show();
  BoardFixture::settle();
  const QDateTime today = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
  struct Case {
    const char* name;
    std::optional<QDateTime> through;
    bool tick;
  } cases[] = {{"no date", std::nullopt, true},
               {"today", today, true},
               {"tomorrow", today.addDays(1), true},
               {"yesterday", today.addDays(-1), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.withVm([&c](KhataFilterVm& vm) { vm.pickCalls(c.through); });
    screen.renderNow();
    EXPECT_EQ(screen.card()->input().callsOn, c.tick);
  }
  // A tap on the tick is a choice of the calling list: "later only" goes off with it.
  screen.withVm([&](KhataFilterVm& vm) {
    vm.pickCalls(today);
    vm.callsLaterOnly = true;
  });
  screen.renderNow();
  BoardFixture::settle();
  screen.card()->repaint();
  ASSERT_FALSE(screen.card()->hideLateRect().isEmpty());
  const bool hid = screen.filterVm().callsHideLate;
  QTest::mouseClick(screen.card(), Qt::LeftButton, {}, screen.card()->hideLateRect().center().toPoint());
  BoardFixture::settle();
  EXPECT_EQ(screen.filterVm().callsHideLate, !hid);
  EXPECT_FALSE(screen.filterVm().callsLaterOnly);
  // The card's rights: (receivables, overdue, count) -> drawn or not.
  struct Rights {
    bool receivables, overdue, count, drawn;
  } rights[] = {{true, true, true, true}, {false, true, false, true}, {true, false, false, true},
                {false, false, true, false}, {false, false, false, false}};
  for (const Rights& r : rights) {
    BalancesCardInput in = screen.card()->input();
    in.canSeeReceivables = r.receivables;
    in.canSeeOverdue = r.overdue;
    in.canSeeCount = r.count;
    BalancesCard card;
    card.setInput(in);
    EXPECT_EQ(card.heightForWidth(420) > 0, r.drawn) << r.receivables << r.overdue << r.count;
  }
}

TEST(KhatasScreen, PendingDueBucketFromHomeOpensTheCallingList) {
  BoardFixture f(5);
  KhatasScreen screen(*f.container, {});
  BoardFixture::settle();
  f.container->read(pendingKhataDueProvider).set(QStringLiteral("calls"));
  BoardFixture::settle();
  EXPECT_EQ(screen.state().filter.due, QStringLiteral("calls"));
  EXPECT_TRUE(screen.state().filter.callsHideLate);
  EXPECT_EQ(screen.state().sort, QStringLiteral("mostOverdue"));
  EXPECT_FALSE(f.container->read(pendingKhataDueProvider).value());
}

// The board open across midnight reads its day-bound lists for the new day: a khata
// due tomorrow joins "Due today" and today's leaves it, with nothing touched.
TEST(KhatasScreen, ANewDayMovesTheDayBoundListsWhileTheBoardIsOpen) {
  BoardFixture f(3);
  ScopedVirtualTime time(QDateTime(QDate(2025, 5, 14), QTime(23, 55), QTimeZone("Asia/Karachi")).toMSecsSinceEpoch());
  auto& c = f.db->connection();
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"), toUnixSeconds(localMidnight(QDate(2025, 5, 15))));
  c.run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0002'"), toUnixSeconds(localMidnight(QDate(2025, 5, 14))));
  KhatasScreen screen(*f.container, {});
  screen.show();
  BoardFixture::settle();
  f.container->read(pendingKhataDueProvider).set(QStringLiteral("today"));
  BoardFixture::settle();
  auto shown = [&] {
    QStringList ids;
    for (int i = 0; i < screen.model()->rowCount(); ++i) ids << screen.model()->rowAt(i).khata.id();
    return ids;
  };
  EXPECT_EQ(shown(), QStringList{QStringLiteral("k0002")});
  time.advance(6 * 60 * 1000);  // past midnight
  BoardFixture::settle();
  EXPECT_EQ(shown(), QStringList{QStringLiteral("k0001")});
}

// A group's page left open across midnight draws its rows again for the new day, so a
// khata due tomorrow shows as due today without anything touched.
TEST(KhataGroupPage, ANewDayDrawsTheRowsAgain) {
  BoardFixture f(3);
  ScopedVirtualTime time(QDateTime(QDate(2025, 5, 14), QTime(23, 55), QTimeZone("Asia/Karachi")).toMSecsSinceEpoch());
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"),
                         toUnixSeconds(localMidnight(QDate(2025, 5, 15))));
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), {QStringLiteral("k0001")});
  KhataGroupDetailScreen detail(*f.container, gid);
  detail.resize(420, 700);
  detail.show();
  ASSERT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return detail.findChild<QListView*>(QStringLiteral("groupList"))->model()->rowCount() == 1;
  }, 3000));
  QWidget* rows = detail.findChild<QListView*>(QStringLiteral("groupList"))->viewport();
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  BoardFixture::settle();
  rows->installEventFilter(&counter);
  time.advance(2 * 60 * 1000);  // still the same day
  BoardFixture::settle();
  EXPECT_EQ(counter.paints, 0) << "nothing to draw again within the day";
  time.advance(6 * 60 * 1000);  // past midnight
  EXPECT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return counter.paints > 0;
  }, 3000)) << "the rows are drawn again for the new day";
  rows->removeEventFilter(&counter);
}

TEST(KhatasScreen, BalancesSwitchMasksTheAmountsAndTheEyeFlipsIt) {
  BoardFixture f(6);
  KhatasScreen screen(*f.container, {});
  screen.resize(420, 800);
  screen.show();
  BoardFixture::settle();
  screen.renderNow();
  const KhataBoardItem owing = screen.model()->rowAt(0);
  const QModelIndex first = screen.model()->index(0);
  EXPECT_TRUE(screen.rowDelegate()->amountText(owing).contains(QStringLiteral("Rs")));
  EXPECT_FALSE(screen.card()->input().hidden);

  // Stored on (another screen's eye, or a restart): rows, their spoken text and the card mask.
  f.container->read(balancesHiddenProvider).set(true);
  BoardFixture::settle();
  screen.renderNow();
  EXPECT_EQ(screen.rowDelegate()->amountText(owing), kbMask4);
  EXPECT_FALSE(screen.model()->data(first, Qt::AccessibleTextRole).toString().contains(QStringLiteral("Rs")));
  EXPECT_TRUE(screen.card()->input().hidden);
  EXPECT_EQ(f.db->getSetting(QStringLiteral("balances_hidden")), QStringLiteral("1"));
  test::savePng(&screen, QStringLiteral("khatas_board_balances_hidden_420"));

  // Without an app lock PIN the eye shows them again at once, and hides them at once.
  const QPoint eye = screen.card()->eyeRect().center().toPoint();
  ASSERT_FALSE(screen.card()->eyeRect().isEmpty());
  QTest::mouseClick(screen.card(), Qt::LeftButton, {}, eye);
  BoardFixture::settle();
  EXPECT_FALSE(f.container->read(balancesHiddenProvider).value());
  QTest::mouseClick(screen.card(), Qt::LeftButton, {}, eye);
  BoardFixture::settle();
  EXPECT_TRUE(f.container->read(balancesHiddenProvider).value());
  f.container->read(balancesHiddenProvider).set(false);

  // A member without "view_balances" reads a dash, whatever the switch.
  ProviderContainer member(std::vector<Override>{
      dbProvider.overrideWithValue(std::shared_ptr<AppDb>(f.db.get(), [](AppDb*) {})),
      hasPermProvider.overrideWith([](Ref&, const QString& key) { return std::make_shared<bool>(key != u"view_balances"); })});
  member.read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  KhatasScreen limited(member, {});
  limited.show();
  BoardFixture::settle();
  limited.renderNow();
  EXPECT_EQ(limited.rowDelegate()->amountText(owing), QStringLiteral("\u2014"));
}

TEST(PresetsModel, SavesUpdatesAndRefusesWhatTheStoreCannotKeep) {
  BoardFixture f(1);
  UserPrefs& prefs = f.container->read(userPrefsProvider);
  KhataBoardState board;
  board.filter.status = QStringLiteral("owing");
  PresetsSheetPorts ports;
  ports.prefs = &prefs;
  ports.ready = true;
  ports.capture = [&](const QString& id, const QString& name) {
    return kbCaptureTemplate(board, id, name, QStringLiteral("pdf"));
  };
  PresetsModel m(ports);
  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_FALSE(m.saveNew(QStringLiteral("   ")));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(m.saveNew(QStringLiteral("View %1").arg(i)));
  EXPECT_FALSE(m.canSave());
  // Updating or renaming a ready-made view would make a 21st: refused, nothing lost.
  const KbExportTemplate calls = defaultKbPresets(en)[2];
  EXPECT_FALSE(m.update(calls));
  EXPECT_FALSE(m.rename(calls, QStringLiteral("Phone round")));
  EXPECT_EQ(loadKbTemplates(prefs, kBoardViewsKey).size(), 20);
  // With room, a ready-made view is stored under its own id and shown in its place.
  m.remove(m.saved()[0].id);
  ASSERT_TRUE(m.rename(calls, QStringLiteral("Phone round")));
  EXPECT_EQ(m.visible(en)[2].name, QStringLiteral("Phone round"));
  m.remove(QStringLiteral("def:calls_today"));
  EXPECT_EQ(m.visible(en).size(), 3 + 19);
  PresetsModel reread(ports);
  EXPECT_EQ(reread.hidden(), QStringList{QStringLiteral("def:calls_today")});
  reread.reset();
  EXPECT_EQ(reread.visible(en).size(), 4);
  EXPECT_EQ(reread.visible(en)[2].name, en[Txt::callingListToday]);
}

// "Reset to default" on the board's presets sheet asks first, with its confirming button
// in the error colour: "Cancel" keeps the shopkeeper's own preset, the red button drops it
// and brings the ready-made ones back.
TEST(KhatasScreen, ResettingThePresetsAsksWithTheErrorButton) {
  BoardFixture f(1);
  f.db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTime());
  KbExportTemplate own;
  own.id = QStringLiteral("mine");
  own.name = QStringLiteral("Saturday round");
  saveKbTemplates(f.container->read(userPrefsProvider), {own}, kBoardViewsKey);
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  auto* screen = new KhatasScreen(*f.container, {}, &window);
  l->addWidget(screen);
  window.show();
  BoardFixture::settle();
  spawn(screen->openPresets(), screen, QStringLiteral("presets test"));
  BoardFixture::settle();
  const auto visible = [&](const char* name) -> QWidget* {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
  };
  const auto stored = [&] { return loadKbTemplates(f.container->read(userPrefsProvider), kBoardViewsKey).size(); };
  // A summary too long for its card takes a second line; a short one keeps the card low.
  {
    QWidget* own = visible("preset:mine");
    QWidget* recovery = visible("preset:def:recovery_month");
    ASSERT_TRUE(own && recovery);
    EXPECT_EQ(own->height(), 60) << "All  ·  Newest khata first";
    EXPECT_EQ(recovery->height(), 78) << "Recovered · Settled shown  ·  Recently changed";
    test::savePng(own->window(), QStringLiteral("khatas_presets_sheet_420"));
  }
  struct Answer {
    const char* button;
    qsizetype ownLeft;
  };
  for (const Answer& a : {Answer{"confirmNo", 1}, Answer{"confirmYes", 0}}) {
    SCOPED_TRACE(a.button);
    QWidget* reset = visible("presetReset");
    ASSERT_TRUE(reset);
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    ASSERT_TRUE(test::waitFor([&] { return visible("confirmDialog") != nullptr; }, 5000));
    QWidget* dialog = visible("confirmDialog");
    auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("confirmYes"));
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes->property("qirvaneButton").toString(), QStringLiteral("danger"));
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("confirmWarning")));
    dialog->findChild<QPushButton*>(QString::fromLatin1(a.button))->click();
    ASSERT_TRUE(test::waitFor([&] { return visible("confirmDialog") == nullptr; }, 5000));
    BoardFixture::settle();
    EXPECT_EQ(stored(), a.ownLeft);
    EXPECT_EQ(visible("preset:mine") != nullptr, a.ownLeft == 1);
  }
  EXPECT_TRUE(visible("preset:def:calls_today"));
}

// No toolbar label is cut: in every language, at the widest and the narrowest window,
// each item keeps the room its label needs (smaller together when the bar is short)
// and the row stays inside the bar. The labels are the English ones in every language.
TEST(KhatasScreen, ToolbarLabelsAreNeverCut) {
  BoardFixture f(2);
  setCurrentLanguage(&f.container->read(languageProvider));
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    f.container->read(languageProvider).setValue(lang);
    for (const int width : {1280, 900, 320}) {
      SCOPED_TRACE(testing::Message() << appLanguageName(lang).toStdString() << " " << width);
      KhatasScreen screen(*f.container, {});
      screen.resize(width, 800);
      screen.show();
      BoardFixture::settle();
      screen.renderNow();
      BoardFixture::settle();
      auto* bar = screen.findChild<QWidget*>(QStringLiteral("khatasBar"));
      ASSERT_TRUE(bar);
      const QList<LabeledBarItem*> items = bar->findChildren<LabeledBarItem*>();
      ASSERT_GE(items.size(), 5);
      QStringList labels;
      for (auto* item : items) {
        labels << item->label();
        EXPECT_GE(item->width() + 1, int(item->naturalSize().width() * item->scale())) << item->label().toStdString();
        EXPECT_GE(item->geometry().left(), 0);
        EXPECT_LE(item->geometry().right(), bar->width()) << item->label().toStdString();
      }
      EXPECT_TRUE(labels.contains(QStringLiteral("Sort"))) << labels.join(u',').toStdString();
      EXPECT_TRUE(labels.contains(QStringLiteral("Presets")));
      if (width == 320) {
        EXPECT_LT(items.first()->scale(), 1.0) << "a narrow bar draws the row smaller";
        test::savePng(bar, QStringLiteral("khatas_bar_%1_%2").arg(appLanguageName(lang)).arg(width));
      }
    }
  }
  f.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
}

TEST(KhatasScreen, Pictures) {
  BoardFixture f(60);
  f.addKhata(61, 12'345'600, QStringLiteral("محمد عارف"));
  setCurrentLanguage(&f.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      f.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(420, 800), QSize(390, 844)}) {
        KhatasScreen screen(*f.container, {});
        screen.resize(size);
        screen.show();
        BoardFixture::settle();
        screen.withVm([](KhataFilterVm& vm) {
          vm.pickStatus(QStringLiteral("owing"));
          vm.setHideSettled(true);
          vm.pickType(QStringLiteral("oneTime"));
        });
        BoardFixture::settle();
        screen.renderNow();
        const QString name = QStringLiteral("khatas_board_%1_%2_%3")
                                 .arg(size.width())
                                 .arg(dark ? u"dark" : u"light")
                                 .arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&screen, name).isEmpty());
      }
    }
  }
  f.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

QCoro::Task<SyncNowOutcome> heldBoardSync(std::shared_ptr<NavResultSlot> gate) {
  auto waiting = awaitNavResult(gate);
  co_await waiting;
  co_return SyncNowOutcome{};
}

// Pulling the board down past its top runs one sync and the ring turns until that run
// ends; a pull while it runs starts nothing, and an empty board pulls as well.
TEST(KhatasScreen, PullingTheListDownRunsOneSyncWithTheRingTurning) {
  for (const int khatas : {12, 0}) {
    SCOPED_TRACE(khatas);
    BoardFixture f(khatas, QStringLiteral("pull%1").arg(khatas));
    auto gate = std::make_shared<NavResultSlot>();
    int runs = 0;
    f.container->read(syncNowSeamProvider).run = [gate, &runs] {
      ++runs;
      return heldBoardSync(gate);
    };
    KhatasScreen screen(*f.container, {});
    screen.resize(420, 800);
    screen.show();
    BoardFixture::settle();
    ASSERT_NE(screen.puller(), nullptr);
    QWidget* viewport = screen.list()->viewport();
    const auto wheelUp = [viewport](int notches) {
      QWheelEvent e(QPointF(40, 40), viewport->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(viewport, &e);
    };
    // The first pull is a drag down from wherever the pointer stands (on an empty board,
    // over the empty state that covers the list), delivered as the window delivers it.
    const QPoint at(viewport->width() / 2, 200);
    QWidget* under = viewport->childAt(at);
    if (khatas == 0) {
      EXPECT_NE(under, nullptr) << "the empty state covers the list";
    }
    QWidget* target = under ? under : viewport;
    const QPoint from = target->mapFrom(viewport, at);
    EXPECT_FALSE(screen.pullRing()->isVisible());
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(target, from + QPoint(0, 100));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 100));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(screen.puller()->refreshing());
    EXPECT_TRUE(screen.pullRing()->isVisible());
    wheelUp(3);
    EXPECT_EQ(runs, 1) << "no second run while one goes";
    gate->complete(NavResult{false, std::nullopt});
    ASSERT_TRUE(test::waitFor([&] { return !screen.puller()->refreshing(); }));
    EXPECT_FALSE(screen.pullRing()->isVisible());
  }
}

}  // namespace
}  // namespace qirvane
