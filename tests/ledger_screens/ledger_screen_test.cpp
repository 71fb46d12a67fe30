// The ledger page: what its rows say, the growing entries limit, deep-link focus, the
// closed-khata refusal, and adding, editing and deleting entries with splits through
// the screens, with the balances, wallet balances and outbox rows they leave.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QApplication>

#include "core/db/queries/ledger_page_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_format_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/progress_runner.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/wallet_ops.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"
#include "features/ledger/entry_detail_screen.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_entries.h"
#include "features/ledger/ledger_screen.h"
#include "features/ledger/tone_button.h"
#include "features/common/kit/form_aids.h"
#include "core/theme/qirvane_theme.h"
#include "ledger_screens_fixture.h"
#include "ledger_screen_view.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Checks the ledger in two ways. The LedgerRows tests pass hand-built entries and effects straight
// to the functions that word a row, date a khata and sum balances. The LedgerScreenTest tests
// store rows through SQL or fixture helpers, open pages on a navigation stack, let the event loop
// settle and then read widgets by object name, models and database counts. A write reaches an open
// page only after that settling, so a check placed before it would read the old state. Amounts are
// in paisa, 100 to the rupee, while the screens show rupees. Tests that loop over widths pop the
// page before opening the next.
db::Entry entryRow(const QString& id, const QString& type, qint64 amount, std::optional<QString> note = std::nullopt,
                   std::optional<QString> settlement = std::nullopt, bool edited = false, bool dup = false) {
  const QDateTime t(QDate(2024, 3, 5), QTime(10, 0));
  return db::Entry(id, t, QStringLiteral("owner"), t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"),
                   QStringLiteral("k1"), type, amount, t, note, std::nullopt, std::nullopt, std::nullopt, edited, dup,
                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, settlement, t);
}

// Runs one context through a table of entries. The row whose id is the principal's has the markup
// added, 1000000 + 150000 = 1150000. A negative "gave" turns into an incoming row of the positive
// amount, -5000 showing as 5000. Product names take the place of a typed note, so "typed" gives
// way to "Fan · Iron".
TEST(LedgerRows, WhatEachRowSays) {
  const Strings& s = stringsFor(AppLanguage::en);
  LedgerRowContext ctx;
  ctx.principalId = QStringLiteral("sale");
  ctx.markupPaisa = 150000;
  ctx.productNames.insert(QStringLiteral("p"), {QStringLiteral("Fan"), QStringLiteral("Iron")});
  struct Case {
    db::Entry entry;
    // Only the discount title depends on this flag here: the same entry reads "Discount" on an
    // open khata and "Discount (khata closed)" on a closed one, while the loss row names the
    // closing even with the flag false.
    bool closed;
    QString title;
    RowTone tone;
    qint64 amount;
    QString note;
    // Rows that leave this out expect the outgoing arrow, so just the incoming and the settlement
    // rows name an icon of their own.
    QString icon = QStringLiteral("round/north_east");
  } cases[] = {
      {entryRow("sale", "gave", 1000000), false, "Sale", RowTone::out, 1150000, ""},
      {entryRow("g", "gave", 5000, QString("rice")), false, "Gave", RowTone::out, 5000, "rice"},
      {entryRow("neg", "gave", -5000), false, "Gave", RowTone::in, 5000, "", "round/south_west"},
      {entryRow("r", "received", 7000), false, "Received", RowTone::in, 7000, "", "round/south_west"},
      {entryRow("o", "opening", 100), false, "Old balance", RowTone::out, 100, ""},
      {entryRow("d", "received", 900, {}, QString("discount")), false, "Discount", RowTone::neutral, 900, "", "outlined/lock"},
      {entryRow("d", "received", 900, {}, QString("discount")), true, "Discount (khata closed)", RowTone::neutral, 900, "", "outlined/lock"},
      {entryRow("l", "received", 900, {}, QString("loss")), false, "Loss (khata closed)", RowTone::neutral, 900, "", "outlined/lock"},
      {entryRow("m", "received", 150000, {}, QString("markup")), false, "Installment profit removed", RowTone::neutral,
       150000, "", "outlined/lock"},
      {entryRow("p", "gave", 300, QString("typed"), {}), false, "Gave", RowTone::out, 300, QString::fromUtf8("Fan \u00B7 Iron")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.id().toStdString() + " " + c.title.toStdString());
    // The context is shared by all the cases, so the flag has to be set on each pass or a closed
    // case would leak into the ones after it.
    ctx.closed = c.closed;
    const LedgerRowView v = describeLedgerRow(c.entry, ctx, s);
    EXPECT_EQ(v.title, c.title);
    EXPECT_EQ(v.tone, c.tone);
    EXPECT_EQ(v.amountPaisa, c.amount);
    EXPECT_EQ(v.note, c.note);
    EXPECT_EQ(v.icon, c.icon);
    // An icon name is a plain string, and a misspelt one could match the expected text and still
    // draw nothing; asking the registry ties the name to an icon that exists.
    EXPECT_TRUE(IconRegistry::has(v.icon)) << v.icon.toStdString();
  }
  // The two flags are independent: an entry that is both edited and a suspected duplicate has to
  // carry both to the row.
  const auto both = describeLedgerRow(entryRow("b", "gave", 1, {}, {}, true, true), ctx, s);
  EXPECT_TRUE(both.edited && both.duplicate);
  // The note alone does not make an entry the markup. The type must be "gave" too, so a payment on
  // which someone typed the same words stays an ordinary payment.
  EXPECT_TRUE(isMarkupEntry(entryRow("x", "gave", 1, QString("Installment profit"))));
  EXPECT_FALSE(isMarkupEntry(entryRow("x", "received", 1, QString("Installment profit"))));
}

// Age counts calendar days, not elapsed hours: 23:00 on 4 March is already "1 day" on 5 March,
// though fewer than 24 hours may have passed. From 4 February to 5 March 2024 is 25 + 5 = 30 days,
// as that February has 29.
TEST(LedgerRows, AgeLabels) {
  const Strings& s = stringsFor(AppLanguage::en);
  const QDate today(2024, 3, 5);
  EXPECT_EQ(khataAgeLabel(QDateTime(QDate(2024, 3, 5), QTime(0, 1)), s, today), "opened today");
  EXPECT_EQ(khataAgeLabel(QDateTime(QDate(2024, 3, 4), QTime(23, 0)), s, today), "1 day");
  EXPECT_EQ(khataAgeLabel(QDateTime(QDate(2024, 2, 4), QTime(9, 0)), s, today), "30 days");
  EXPECT_FALSE(profitHiddenIn("not json"));
  // The setting must be a JSON boolean. The string "true" does not hide the profit, and text that
  // does not parse as JSON leaves it shown as well.
  EXPECT_FALSE(profitHiddenIn(R"({"khata_profit_hidden":"true"})"));
  EXPECT_TRUE(profitHiddenIn(R"({"khata_profit_hidden":true})"));
}

using test::LedgerScreenTest;

// A full answer is the sign that more rows may exist. With 30 rows under a limit of 50, scrolling
// to the end asks for nothing. At 50 of 50 the limit goes to 100, and since the answer is still 50
// rows, the next scroll leaves it there. Without that stop the limit would rise on each scroll of
// a finished list.
TEST_F(LedgerScreenTest, GrowsBy50OnlyWhileAnswersFillTheLimit) {
  many(30);
  auto* s = openLedger();
  EXPECT_EQ(s->shownCount(), 30);
  scrollToEnd(s);
  EXPECT_EQ(s->entriesLimit(), 50);
  many(20);
  EXPECT_EQ(s->shownCount(), 50);
  scrollToEnd(s);
  EXPECT_EQ(s->entriesLimit(), 100);
  EXPECT_EQ(s->shownCount(), 50);
  scrollToEnd(s);
  EXPECT_EQ(s->entriesLimit(), 100);
}

TEST_F(LedgerScreenTest, LaterPagesThenAWriteReReadEveryShownRowInOrder) {
  // 130 entries two days apart, newest first in the order they are made here; the
  // 111th sold a fan.
  QStringList newest;
  // One transaction makes the 130 inserts a single commit. The last argument is a day offset,
  // falling by two for each entry, so `newest` is already in the order the page should show, with
  // a free day between neighbours.
  db->transaction([&] {
    for (int i = 0; i < 130; ++i) newest << addStored(QStringLiteral("gave"), 100 + i, std::nullopt, QStringLiteral("k1"), -300 - 2 * i);
  });
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('fan', 'biz', 'Ceiling fan', 0, 0)");
  // Index 110 lies beyond the first two pages of 50, so its product name can be there only if the
  // third page looked up names for its own rows.
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
      "VALUES ('m1', 'biz', 'fan', -1, 'sale', ?, 0, 0)",
      newest[110]);
  test::settle();
  auto* s = openLedger();
  const auto shownIds = [s] {
    QStringList ids;
    for (const auto& e : s->entriesModel()->rows()) ids << e.id();
    return ids;
  };
  // Finds a row by id rather than by position, because the insertion and the deletion further down
  // shift the positions.
  const auto rowOf = [s](const QString& id) { return s->entriesModel()->rowAt(s->entriesModel()->indexOfKey(id)); };
  EXPECT_EQ(shownIds(), newest.mid(0, 50));
  scrollToEnd(s);
  // Two scrolls take the limit from 50 to 100 and then to 150. The 130 stored rows do not fill
  // 150, so the limit rests there with the whole khata loaded.
  scrollToEnd(s);
  ASSERT_EQ(s->entriesLimit(), 150);
  EXPECT_EQ(shownIds(), newest);
  // The later page brought its rows' product names.
  EXPECT_EQ(describeLedgerRow(rowOf(newest[110]), s->entriesModel()->context(), stringsFor(AppLanguage::en)).note,
            "Ceiling fan");

  // One commit: a backdated payment between the 61st and 62nd rows, the 121st row's
  // amount changed, the 71st row deleted.
  QString middle;
  db->transaction([&] {
    // The offset is -300 - 120 - 1 = -421, which falls on the free day between index 60 at -420
    // and index 61 at -422. The new row therefore belongs at index 61, well inside rows that are
    // already loaded.
    middle = addStored(QStringLiteral("received"), 7000, std::nullopt, QStringLiteral("k1"), -300 - 2 * 60 - 1);
    run("UPDATE entries SET amount_paisa = 99999 WHERE id = ?", newest[120]);
    run("UPDATE entries SET deleted_at = 1 WHERE id = ?", newest[70]);
  });
  test::settle();
  QStringList expected = newest;
  // The removal comes first because 70 is an index into the list as it was. Inserting at 61 first
  // would push the deleted row to 71, and this line would take out its neighbour.
  expected.removeAt(70);
  expected.insert(61, middle);
  EXPECT_EQ(shownIds(), expected);
  EXPECT_EQ(rowOf(newest[120]).amountPaisa(), 99999);
  // A write re-reads the rows at the limit already reached. Falling back to 50 would cut the list
  // under a user who had scrolled far down.
  EXPECT_EQ(s->entriesLimit(), 150);
  // The product names must outlast the re-read too, not just arrive with the page that first
  // brought them.
  EXPECT_EQ(describeLedgerRow(rowOf(newest[110]), s->entriesModel()->context(), stringsFor(AppLanguage::en)).note,
            "Ceiling fan");
}

// The balance after each entry, oldest first as the statement counts it: received
// lowers it, the rest raise it; the installment markup is counted with the principal
// sale and is no row of its own.
TEST(LedgerRows, RunningBalances) {
  const QString profit = installmentProfitNote();
  struct Case {
    const char* name;
    QList<LedgerEffect> newestFirst;
    std::optional<QString> principal;
    qint64 markup;
    QHash<QString, qint64> expected;
  };
  // Traced for "plain", from the last element to the first: a gives 1000, b takes 300 and leaves
  // 700, c adds 200 for 900. In "installments" the principal starts at 1000 + 200 = 1200 and the
  // payment of 400 leaves 800. The markup entry m is skipped, since counting it again would make
  // that 1000.
  const QList<Case> cases{
      {"plain", {{"c", "gave", 200, ""}, {"b", "received", 300, ""}, {"a", "gave", 1000, ""}}, std::nullopt, 0,
       {{"a", 1000}, {"b", 700}, {"c", 900}}},
      {"paid past zero", {{"b", "received", 1500, ""}, {"a", "opening", 1000, ""}}, std::nullopt, 0, {{"a", 1000}, {"b", -500}}},
      {"installments", {{"r", "received", 400, ""}, {"m", "gave", 200, profit}, {"p", "gave", 1000, ""}}, QString("p"), 200,
       {{"p", 1200}, {"r", 800}}},
      {"empty", {}, std::nullopt, 0, {}},
  };
  // Whole maps are compared, so a stray balance for the markup entry fails the case just as a
  // wrong sum does. An overpaid khata goes below zero instead of stopping at it, 1000 - 1500 =
  // -500.
  for (const Case& c : cases) EXPECT_EQ(ledgerRunningBalances(c.newestFirst, c.principal, c.markup), c.expected) << c.name;
}

TEST_F(LedgerScreenTest, TheTableShowsTheRunningBalanceAndFollowsEdits) {
  const QString a = addStored(QStringLiteral("gave"), 1000, std::nullopt, QStringLiteral("k1"), 0);
  const QString b = addStored(QStringLiteral("received"), 300, std::nullopt, QStringLiteral("k1"), 1);
  const QString c = addStored(QStringLiteral("gave"), 200, std::nullopt, QStringLiteral("k1"), 2);
  test::settle();
  auto* s = openLedger(std::nullopt, 1200);
  ASSERT_TRUE(s);
  // Returns a reference into the model's context on each call, so the same helper reads the
  // balances as they stand before and after the edit.
  const auto& balances = [s]() -> const QHash<QString, qint64>& { return s->entriesModel()->context().balances; };
  EXPECT_EQ(balances(), (QHash<QString, qint64>{{a, 1000}, {b, 700}, {c, 900}}));
  // An edited amount keeps the ids but moves every later balance.
  run("UPDATE entries SET amount_paisa = 400 WHERE id = ?", b);
  test::settle();
  // Raising the payment from 300 to 400 leaves a at 1000 and moves b to 600 and c to 800. Row c
  // itself did not change, so a refresh that compared just ids, or touched just the edited row,
  // would leave its balance stale.
  EXPECT_EQ(balances(), (QHash<QString, qint64>{{a, 1000}, {b, 600}, {c, 800}}));
  EXPECT_EQ(ledgerTableColumns(stringsFor(AppLanguage::en)).back().label, QStringLiteral("Balance"));
}

// The summary's "Late" cell is read each time the card is built: an edited payment keeps
// the entries' ids and still moves it.
TEST_F(LedgerScreenTest, TheLateCellFollowsEditsThatKeepTheEntries) {
  // The due day, 2 March, already lies behind the fixture's day, so the whole unpaid balance
  // counts as late: 100000 - 30000 = 70000.
  run("UPDATE khatas SET due_date = ? WHERE id = 'k1'", QDateTime(QDate(2024, 3, 2), QTime(9, 0)).toSecsSinceEpoch());
  addStored(QStringLiteral("gave"), 100000, std::nullopt, QStringLiteral("k1"), 0);
  const QString paid = addStored(QStringLiteral("received"), 30000, std::nullopt, QStringLiteral("k1"), 1);
  test::settle();
  auto* s = openLedger();
  ASSERT_TRUE(s);
  // This pointer is looked up once and read again after each edit, so the test also relies on the
  // card updating this label in place.
  auto* late = s->findChild<QLabel*>(QStringLiteral("summaryCell2"));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->text(), formatPaisa(70000, QStringLiteral("PKR")));
  // The payment goes up and then down, since a figure that followed changes in one direction only
  // would pass a single step: 100000 - 45000 = 55000, then 100000 - 10000 = 90000.
  struct Step {
    const char* name;
    qint64 payment;
    qint64 late;
  } steps[] = {{"the payment raised", 45000, 55000}, {"the payment lowered", 10000, 90000}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    EditEntryArgs e;
    e.actorUserId = QStringLiteral("owner");
    e.amountPaisa = st.payment;
    e.date = QDateTime(QDate(2024, 3, 2), QTime(10, 0));
    e.entryId = paid;
    e.notify = false;
    // The edit goes through the repository, as a save does, and has to report Written. Otherwise
    // an unchanged label could come from a refused edit instead of a missed refresh.
    ASSERT_EQ(container->read(entryRepoProvider).editEntry(e), LedgerResult::Written);
    test::settle();
    EXPECT_EQ(late->text(), formatPaisa(st.late, QStringLiteral("PKR")));
  }
}

// A ledger left open over midnight reads the new day: a due date that passed turns the
// balance late.
TEST_F(LedgerScreenTest, TheLateCellMovesOnAtMidnight) {
  run("UPDATE khatas SET due_date = ? WHERE id = 'k1'", QDateTime(QDate(2024, 3, 6), QTime(9, 0)).toSecsSinceEpoch());
  addStored(QStringLiteral("gave"), 100000, std::nullopt, QStringLiteral("k1"), 0);
  test::settle();
  auto* s = openLedger();
  ASSERT_TRUE(s);
  auto* late = s->findChild<QLabel*>(QStringLiteral("summaryCell2"));
  ASSERT_TRUE(late);
  // The due day is still ahead, so nothing is late although the full 100000 is owed.
  EXPECT_EQ(late->text(), formatPaisa(0, QStringLiteral("PKR")));
  // Only the test clock moves, by 40 hours or 144,000,000 ms; no row is written. The change in the
  // cell must therefore come from the page noticing the new day, not from a database update.
  clock.advance(qint64(40) * 3600 * 1000);  // the 7th, the due day behind it
  EXPECT_TRUE(test::waitFor([&] {
    // The label is looked up afresh on each poll, so a card that rebuilds its cells at the change
    // of day does not leave the test reading a deleted widget.
    late = s->findChild<QLabel*>(QStringLiteral("summaryCell2"));
    return late && late->text() == formatPaisa(100000, QStringLiteral("PKR"));
  }, 3000));
}

// On a large window the two columns stand in a centred row at most 1160 wide; on a medium
// one the single column, at most 760 wide, is centred too.
TEST_F(LedgerScreenTest, WideAndMediumLayoutsAreCentredAndCapped) {
  struct Case {
    int width;
    // For the 800 px window the cap of 760 leaves 40 px, split as 20 on either side, so the body
    // runs from 20 to 780.
    int left, right;  // of the scrolling column's body, in the window
  } cases[] = {{1600, 0, 0}, {800, 20, 780}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto* s = openLedger(std::nullopt, c.width);
    ASSERT_TRUE(s);
    auto* area = s->findChild<QScrollArea*>(QStringLiteral("ledgerScroll"));
    ASSERT_TRUE(area && area->widget());
    QWidget* body = area->widget();
    // The body's position is mapped to window coordinates because the cap and the centring are
    // measured against the window, while the widget's own geometry is relative to its parent
    // inside the scroll area.
    const QRect inWindow(body->mapTo(window.get(), QPoint(0, 0)), body->size());
    // On the wide layout the scrolling column is only one of the two, so its right edge alone says
    // where the centred row ends. QRect::right() is the last pixel inside the rectangle, hence the
    // extra 1: the gap is 1600 - 1 - right() = 220.
    if (c.width == 1600) {
      // The row ends 220 from the window's right edge, as it starts 220 from its left.
      EXPECT_EQ(c.width - 1 - inWindow.right(), (c.width - 1160) / 2);
    } else {
      EXPECT_EQ(inWindow.width(), 760);
      EXPECT_EQ(inWindow.left(), c.left);
    }
    AppRouter::instance().pop();
    test::settle(4);
  }
}

// The window, not the pane, makes a phone: a ledger squeezed to 500 px in a wide window
// keeps its add chips and never shows the bottom bar; a narrow window has the bar.
TEST_F(LedgerScreenTest, TheWindowNotThePaneDecidesTheBottomBar) {
  const struct {
    int window, pane;
    bool bar;
  } cases[] = {{1200, 500, false}, {420, 420, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    auto* s = openLedger(std::nullopt, c.window);
    ASSERT_TRUE(s);
    // Narrows the page alone; the window keeps its width, so the two can give different answers.
    // At 500 px a test of the pane would call this a phone, while the 1200 px window says it is
    // not.
    s->setFixedWidth(c.pane);
    test::settle(4);
    auto* bar = s->findChild<QWidget*>(QStringLiteral("ledgerBottomBar"));
    ASSERT_TRUE(bar);
    // isVisibleTo asks whether the bar would show if the page did, so the answer depends on the
    // page's own layout choice and not on the state of the widgets around it.
    EXPECT_EQ(bar->isVisibleTo(s), c.bar);
    AppRouter::instance().pop();
    test::settle(4);
  }
}

TEST_F(LedgerScreenTest, EntriesByIdsKeepTheAskedOrder) {
  // 620 entries: enough that a read crosses the parts of 500 ids.
  QStringList ids;
  db->transaction([&] {
    for (int i = 0; i < 620; ++i) {
      // The number is padded to four digits (e0007, e0618), so sorting the ids as text gives the
      // same order as sorting them by number.
      ids << QStringLiteral("e%1").arg(i, 4, 10, QChar(u'0'));
      run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, "
          "updated_at) VALUES (?, 'biz', 'k1', 'gave', 100, ?, 0, 0, 0)",
          ids.last(), qint64(i / 3));
    }
    run("UPDATE entries SET deleted_at = 1 WHERE id = 'e0007'");
  });
  LedgerPageQueries q(*db);
  const auto read = [&](const QStringList& asked) {
    QStringList got;
    for (const auto& e : q.entriesByIds(asked)) got << e.id();
    return got;
  };
  // Reversed ids match neither the id order nor the order of a ledger page, so the answer can
  // agree only if the asked order is put back after the database returns its rows, across the
  // boundary between parts as well.
  QStringList reversed(ids.rbegin(), ids.rend());
  QStringList live = reversed;
  live.removeAll(QStringLiteral("e0007"));
  struct Case {
    const char* name;
    QStringList asked;
    QStringList want;
  } cases[] = {
      {"reversed, across parts, a deleted one left out", reversed, live},
      {"unknown ids left out", {"nope", "e0003", "e0001", "gone"}, {"e0003", "e0001"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.asked), c.want);
  }
  // Newest first; one day's entries (made at one moment) by id.
  const QStringList order = q.entryIdsOfKhata(QStringLiteral("k1"));
  // 620 stored less the deleted e0007. The first three ids then show both rules: date 206 comes
  // before 205, and within a date the smaller id leads, so e0618, e0619, e0615.
  ASSERT_EQ(order.size(), 619);
  EXPECT_EQ(order.mid(0, 3), (QStringList{"e0618", "e0619", "e0615"}));
  EXPECT_FALSE(order.contains(QStringLiteral("e0007")));
}

TEST_F(LedgerScreenTest, DeepLinkRaisesTheLimitJustEnough) {
  many(130);
  // Rank of an entry among the newest first.
  const QList<db::Entry> newestFirst = Phase1Queries(*db).watchEntriesOfKhata("k1", 200)->value();
  const auto idAtRank = [&](int rank) { return newestFirst[rank].id(); };
  // A focused row gets a few rows of room below it: rank 119 needs 119 + 5 = 124. Rank 20 would
  // need just 25, which the opening limit of 50 already covers, so the limit is not lowered to
  // fit.
  for (auto [rank, limit] : {std::pair{119, 124}, std::pair{20, 50}}) {
    SCOPED_TRACE(rank);
    const QString id = idAtRank(rank);
    // Ranks count from zero, as the list does. The query and the list must agree here, or the
    // limit worked out from the rank could stop short of the row.
    ASSERT_EQ(Phase1Queries(*db).entryRankInKhata("k1", id), rank);
    auto* s = openLedger(FocusTarget{QStringLiteral("entry"), id});
    // The focus raises the limit to rank + 5; scrolling the row into view near the end
    // of the list may then ask for the next 50 as any scroll there does.
    if (limit == 50) {
      EXPECT_EQ(s->entriesLimit(), 50);
    } else {
      EXPECT_TRUE(s->entriesLimit() == limit || s->entriesLimit() == limit + 50) << s->entriesLimit();
    }
    EXPECT_FALSE(s->focusGone());
    EXPECT_EQ(s->entriesModel()->context().focusId, id);
    EXPECT_GE(s->entriesModel()->indexOfKey(id), 0);
    stack->pop();
    test::settle();
  }
  khata("k2", "p1", 8);
  // This entry is live but belongs to another khata. To this page it counts as gone, so the notice
  // appears and no row is marked as focused.
  const QString other = addStored(QStringLiteral("gave"), 100, std::nullopt, QStringLiteral("k2"));
  auto* s = openLedger(FocusTarget{QStringLiteral("entry"), other});
  EXPECT_TRUE(s->focusGone());
  auto* notice = s->findChild<TintedNotice*>(QStringLiteral("ledgerFocusGone"));
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisibleTo(s));
  EXPECT_EQ(notice->text(), "This was deleted. You can find it in Trash.");
  EXPECT_EQ(notice->iconName(), "outlined/delete");
  QColor tinted = sky().primary;
  tinted.setAlphaF(0.12);
  EXPECT_EQ(notice->fill(), tinted);
  // Rounded: the corner pixel is the page's, the middle of the top edge the tint's.
  const QImage img = notice->grab().toImage();
  // Compares two pixels of the drawn notice instead of trusting a radius property, since a rounded
  // corner lets the page's colour through at (0, 0).
  EXPECT_NE(img.pixelColor(0, 0), img.pixelColor(img.width() / 2, 1));
  EXPECT_FALSE(s->entriesModel()->context().focusId);
}

// Until the khata row is read the page is an app bar titled "Khata" over a turning
// ring; until its customer is read, the ring alone. A missing row leaves it so, with
// no error text.
TEST_F(LedgerScreenTest, ARingTurnsUntilTheKhataAndItsCustomerAreRead) {
  khata("k3", "p9", 9);  // its customer is not on this device yet
  struct Case {
    const char* khataId;
    bool appBar;
  } cases[] = {{"missing", true}, {"k3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.khataId);
    window->resize(420, 700);
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + c.khataId);
    test::settle(8);
    auto* s = qobject_cast<LedgerScreen*>(stack->top());
    ASSERT_TRUE(s);
    auto* ring = s->findChild<TurningRing*>(QStringLiteral("ledgerLoadingRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->color(), sky().primary);
    auto* bar = s->findChild<QWidget*>(QStringLiteral("ledgerAppBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->isVisible(), c.appBar);
    if (c.appBar) {
      EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("ledgerTitle"))->text(), "Khata");
    }
    // Centred in the room below the bar (the whole page without it).
    const int roomTop = c.appBar ? bar->geometry().bottom() + 1 : 0;
    const QPoint mid = ring->geometry().center();
    EXPECT_LE(std::abs(mid.x() - s->width() / 2), 1);
    // The middle of the room is (top + height) / 2. One pixel of slack covers the halves lost when
    // a size is odd.
    EXPECT_LE(std::abs(mid.y() - (roomTop + s->height()) / 2), 1);
    EXPECT_FALSE(s->summaryCard()->isVisible());
    // Walks all labels on the page, so an error text or a leftover placeholder anywhere fails, not
    // just one under a known name.
    for (auto* l : s->findChildren<QLabel*>()) EXPECT_FALSE(l->isVisible() && !l->text().isEmpty()) << l->text().toStdString();
    test::savePng(window.get(), QStringLiteral("ledger_loading_%1").arg(c.khataId));
    stack->pop();
    test::settle();
  }
  // The customer arrives: the page replaces the ring.
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k3"));
  test::settle(8);
  auto* s = qobject_cast<LedgerScreen*>(stack->top());
  ASSERT_TRUE(s);
  // The customer is inserted while the page stands open, so the page has to be watching for the
  // missing row; reading once at opening would leave the ring turning for good.
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p9', 'biz', 'customer', 'Sana', 0, 0)");
  test::settle(8);
  EXPECT_FALSE(s->findChild<TurningRing*>(QStringLiteral("ledgerLoadingRing"))->isVisible());
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("ledgerAppBar"))->isVisible());
  EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("ledgerTitle"))->text(), "Sana");
  EXPECT_TRUE(s->summaryCard()->isVisible());
  // A long name takes one line, cut with "…" at the title's width, whole in the tooltip.
  const QString longName = QStringLiteral("Muhammad Bilal Hussain Qureshi of Anarkali Bazaar, Lahore, Punjab, Pakistan");
  run("UPDATE parties SET name = ? WHERE id = 'p9'", longName);
  window->resize(420, 760);
  test::settle(8);
  auto* title = s->findChild<QPushButton*>(QStringLiteral("ledgerTitle"));
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
  // Ending in an ellipsis is not enough: the shortened text must also fit the button, or it would
  // be clipped a second time.
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
  EXPECT_EQ(title->toolTip(), longName);
  window->resize(1000, 760);
  test::settle(8);
}

TEST_F(LedgerScreenTest, TitleRowAndAddButtonsCarryTheAvatarAndArrows) {
  run("UPDATE parties SET photo_url = 'parties/p1.jpg' WHERE id = 'p1'");
  struct Case {
    int width;
    const char* gave;
    const char* received;
  } cases[] = {{420, "ledgerBarGave", "ledgerBarReceived"}, {800, "ledgerChipGave", "ledgerChipReceived"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto* s = openLedger(std::nullopt, c.width);
    ASSERT_TRUE(s);
    auto* avatar = s->findChild<AvatarCircle*>(QStringLiteral("ledgerTitleAvatarCircle"));
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->isVisibleTo(s));
    EXPECT_EQ(avatar->initial(), "A");
    EXPECT_EQ(avatar->photoKey(), QStringLiteral("parties/p1.jpg"));
    const MoneyColors& m = money();
    // Money going out carries the north-east arrow in the negative colour and money coming in the
    // south-west arrow in the positive one, on the phone bar and on the wider page's chips alike.
    for (auto [name, icon, colour] : {std::tuple{c.gave, "round/north_east", m.negative},
                                      std::tuple{c.received, "round/south_west", m.positive}}) {
      SCOPED_TRACE(name);
      auto* b = s->findChild<ToneButton*>(QString::fromLatin1(name));
      ASSERT_TRUE(b);
      EXPECT_TRUE(b->isVisibleTo(s));
      EXPECT_EQ(b->iconName(), icon);
      EXPECT_EQ(b->fill(), colour);
      // The icon is drawn in the label's colour, left of where a label alone would start.
      const QImage img = b->grab().toImage();
      QFont f = b->font();
      f.setBold(true);
      // Icon and label are centred as one block, 26 px wider than the bold text. A 60 px label in
      // a 200 px button starts at (200 - 86) / 2 = 57. The bold font matters, as plain metrics
      // would put the start too far right.
      const int iconLeft = (b->width() - (26 + QFontMetrics(f).horizontalAdvance(b->text()))) / 2;
      // A soft button draws its content in its own fill colour, a solid one in its separate ink
      // colour, so the pixel to look for depends on the style.
      const QColor ink = b->soft() ? b->fill() : b->ink();
      bool iconInk = false;
      for (int x = iconLeft; x < iconLeft + 12 && !iconInk; ++x)
        for (int y = 0; y < img.height() && !iconInk; ++y) {
          // The grabbed image is in device pixels, so x is scaled by the pixel ratio; y already
          // runs over the image's own rows.
          const QColor px = img.pixelColor(int(x * img.devicePixelRatio()), y);
          // The three channel differences are added and must stay under 60, which leaves room for
          // edges blended with the background. The first match ends both loops.
          iconInk = std::abs(px.red() - ink.red()) + std::abs(px.green() - ink.green()) + std::abs(px.blue() - ink.blue()) < 60;
        }
      EXPECT_TRUE(iconInk);
    }
    auto* bar = s->findChild<QWidget*>(QStringLiteral("ledgerBottomBar"));
    EXPECT_EQ(bar->isVisibleTo(s), c.width < 600);
    if (c.width < 600) {
      auto* rule = s->findChild<QWidget*>(QStringLiteral("ledgerBottomBarRule"));
      ASSERT_TRUE(rule);
      EXPECT_EQ(rule->mapTo(bar, QPoint(0, 0)).y(), 0);
      EXPECT_EQ(rule->height(), 1);
      EXPECT_EQ(rule->palette().color(QPalette::Window), sky().line);
    }
    // A renamed customer shows at once; the avatar opens the customer's page like the name.
    run("UPDATE parties SET name = 'Bilal Khan', updated_at = 5 WHERE id = 'p1'");
    test::settle();
    // Looked up again because the rename may have rebuilt the title row, which would make the
    // earlier pointer stale.
    avatar = s->findChild<AvatarCircle*>(QStringLiteral("ledgerTitleAvatarCircle"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->initial(), "B");
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("ledgerTitle"))->text(), "Bilal Khan");
    test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerTitleAvatar")));
    test::settle(4);
    EXPECT_NE(stack->top(), s);
    AppRouter::instance().pop();
    test::settle(4);
    // Puts the first name back for the next width, whose checks start by expecting the initial
    // "A".
    run("UPDATE parties SET name = 'Ali Raza' WHERE id = 'p1'");
    stack->pop();
    test::settle(4);
  }
}

TEST_F(LedgerScreenTest, KindPillAndClosedRefusal) {
  auto* s = openLedger();
  // The kind follows the entries: an empty khata reads as a full payment, and once 5000 is given
  // with nothing received it turns into credit.
  EXPECT_EQ(s->kindLabel(), "Full payment");
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("ledgerEmpty"))->isVisibleTo(s));
  addStored(QStringLiteral("gave"), 5000);
  test::settle();
  EXPECT_EQ(s->kindLabel(), "Credit");
  EXPECT_EQ(s->summaryCard()->balanceText(), "Rs 50");
  EXPECT_EQ(s->summaryCard()->balanceLabelText(), "Remaining");
  run("UPDATE khatas SET status = 'closed', close_reason = 'discount' WHERE id = 'k1'");
  test::settle();
  EXPECT_TRUE(s->closed());
  EXPECT_EQ(s->summaryCard()->statusText(), QString::fromUtf8("This khata is closed \u00B7 Discount"));
  // The page count is taken just before the tap. The chip of a closed khata still answers, but
  // with a message, so an unchanged count shows that no entry form was opened behind it.
  const int pages = stack->count();
  test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerChipGave")));
  test::settle();
  EXPECT_EQ(stack->count(), pages);
  EXPECT_EQ(snackText(), "This khata is closed \u2014 reopen it first");
}

TEST_F(LedgerScreenTest, AddEditAndDeleteWithSplitsThroughTheScreens) {
  auto* ledger = openLedger();
  // Add: a received payment of Rs 900 over three accounts.
  test::click(ledger->findChild<QPushButton*>(QStringLiteral("ledgerChipReceived")));
  test::settle();
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isReceived());
  QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("entryAmount")), "900");
  // The legs have to add up to the typed amount: 20000 + 30000 + 40000 = 90000 paisa, or Rs 900.
  // The leg without an account is the cash one, as the cash balance of 20000 confirms after
  // saving.
  form->setSplit(PaymentSplit{{PaymentLeg{std::nullopt, 20000}, PaymentLeg{walletRow("bank"), 30000},
                               PaymentLeg{walletRow("mobile"), 40000}}});
  test::click(form->findChild<QPushButton*>(QStringLiteral("entrySave")));
  test::settle(8);
  ASSERT_EQ(stack->top(), ledger);
  ASSERT_EQ(ledger->entriesModel()->rowCount(), 1);
  const QString id = ledger->entriesModel()->rowAt(0).id();
  // A payment on an empty khata takes the balance below zero. The card shows the figure without
  // its sign and lets the label say who owes, here "You will give".
  EXPECT_EQ(khataBalance(), -90000);
  EXPECT_EQ(ledger->summaryCard()->balanceText(), "Rs 900");
  EXPECT_EQ(ledger->summaryCard()->balanceLabelText(), "You will give");
  EXPECT_EQ(ledger->summaryCard()->cellText(1), "Rs 900");
  EXPECT_EQ(walletBalance(cashId()), 20000);
  EXPECT_EQ(walletBalance("bank"), 30000);
  EXPECT_EQ(walletBalance("mobile"), 40000);
  EXPECT_EQ(outbox("entries"), 1);
  // One outbox row for the entry and one for each leg, so each account's movement is sent as a
  // record of its own.
  EXPECT_EQ(outbox("wallet_transactions"), 3);

  // Open its detail from the row, then edit it to two accounts.
  auto* list = ledger->entriesView();
  // The rows are items drawn by the list view, not widgets, so the click goes to the viewport at
  // the centre of the item's rectangle.
  test::click(list->viewport(), list->visualRect(ledger->entriesModel()->index(0)).center());
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->amountText(), "Rs 900");
  EXPECT_EQ(detail->kindText(), "Received");
  EXPECT_EQ(detail->rowTexts().filter("Account").size(), 3);
  test::click(detail->findChild<QPushButton*>(QStringLiteral("entryDetailEdit")));
  test::settle(8);
  auto* edit = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(edit);
  ASSERT_EQ(edit->split().legs.size(), 3);
  auto* amount = edit->findChild<QLineEdit*>(QStringLiteral("entryAmount"));
  // The edit form opens with the stored amount, so it is emptied first; typing straight in would
  // add the digits to the old ones.
  amount->clear();
  QTest::keyClicks(amount, "1000");
  edit->setSplit(PaymentSplit{{PaymentLeg{walletRow("bank"), 60000}, PaymentLeg{walletRow("mobile"), 40000}}});
  test::click(edit->findChild<QPushButton*>(QStringLiteral("entrySave")));
  test::settle(8);
  ASSERT_EQ(stack->top(), detail);
  EXPECT_EQ(detail->amountText(), "Rs 1,000");
  EXPECT_EQ(liveLegs(id), 2);
  // The new split has no cash leg, so the 20000 from the first save must be taken back. The bank
  // goes from 30000 to 60000, not to 90000: the old legs are replaced, not added to.
  EXPECT_EQ(walletBalance(cashId()), 0);
  EXPECT_EQ(walletBalance("bank"), 60000);
  EXPECT_EQ(walletBalance("mobile"), 40000);
  EXPECT_EQ(khataBalance(), -100000);
  ASSERT_EQ(detail->historyLines().size(), 1);
  EXPECT_EQ(detail->historyLines().first(), QString::fromUtf8("05/03/2024 \u00B7 From Rs 900 \u2192 To Rs 1,000"));

  // Delete: confirmed, the entry goes to the trash with its legs and the screen leaves.
  test::click(detail->findChild<QPushButton*>(QStringLiteral("entryDetailDelete")));
  test::settle();
  auto* dialog = QApplication::activePopupWidget();
  ASSERT_TRUE(dialog);
  QPushButton* confirm = nullptr;
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Move to Trash") confirm = b;
  ASSERT_TRUE(confirm);
  test::click(confirm);
  test::settle(8);
  EXPECT_EQ(stack->top(), ledger);
  EXPECT_EQ(liveEntries(), 0);
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(walletBalance("bank"), 0);
  EXPECT_EQ(khataBalance(), 0);
  EXPECT_EQ(ledger->entriesModel()->rowCount(), 0);
  // Only a lower bound is checked, so the test does not depend on how many outbox rows the save,
  // the edit and the deletion leave between them.
  EXPECT_GE(outbox("entries"), 1);
}

// A payment's receipt is made behind the progress dialog, which goes when the document is offered.
TEST_F(LedgerScreenTest, AReceiptIsMadeBehindTheProgressDialog) {
  // The gate is replaced by one that allows at once, so the outcome hangs on the making of the
  // document and not on plan or limit checks.
  container->read(docGenGateSeamProvider).gate = [](AppDb&, QString, QString, QString, QString,
                                                     QString) -> QCoro::Task<DocGenGate> { co_return DocGenGate::allow; };
  addStored(QStringLiteral("gave"), 100000);
  const QString paid = addStored(QStringLiteral("received"), 30000);
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + paid);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  auto* bar = detail->findChild<DocFormatBar*>(QStringLiteral("entryDetailDocs"));
  ASSERT_TRUE(bar);
  QToolButton* pdfButton = nullptr;
  for (auto* b : bar->findChildren<QToolButton*>())
    if (b->accessibleName() == QStringLiteral("Send as PDF")) pdfButton = b;
  ASSERT_TRUE(pdfButton);
  pdfButton->click();
  // Three separate facts, gathered over many polls: a progress dialog existed at some point, the
  // document was offered, and a progress dialog was visible while the offer stood.
  bool progress = false, offered = false, progressBehindOffer = false;
  EXPECT_TRUE(test::waitFor([&] {
    bool progressNow = false;
    DocReadyDialog* offer = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      // The progress stands until the task ends, hidden once the document is offered.
      if (qobject_cast<LoginProgressDialog*>(w)) progress = true;
      if (!w->isVisible()) continue;
      if (qobject_cast<LoginProgressDialog*>(w)) progressNow = true;
      if (auto* d = qobject_cast<DocReadyDialog*>(w)) offer = d;
    }
    if (offer) {
      offered = true;
      progressBehindOffer = progressNow;
      // The choice is the user's: however long it is left open, no progress comes back.
      clock.advance(2000);
      test::settle(4);
      for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && qobject_cast<LoginProgressDialog*>(w)) progressBehindOffer = true;
      // Dismisses the offer without choosing. The task behind it can then run to its end, which
      // the last wait of the test depends on.
      offer->reject();
    }
    return offered;
  }, 10000));
  EXPECT_TRUE(progress);
  // Once the document is offered the progress has stepped aside, and it is gone after the choice.
  EXPECT_FALSE(progressBehindOffer);
  EXPECT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible() && qobject_cast<LoginProgressDialog*>(w)) return false;
    return true;
  }, 5000));
}

TEST_F(LedgerScreenTest, KhataMenuRowsFollowRightsAndTrashLeaves) {
  // Without this right the history row is left out of the menu altogether instead of failing when
  // tapped. The close receipt is missing as well, on a khata that is still open.
  denied.insert(QStringLiteral("view_logs"));
  auto* s = openLedger();
  test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerMore")));
  test::settle();
  for (const char* key : {"menuProfile", "menuEdit", "menuStatement", "menuTrash"})
    EXPECT_TRUE(window->findChild<QWidget*>(QString::fromLatin1(key))) << key;
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("menuHistory")));
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("menuCloseReceipt")));
  test::click(window->findChild<QWidget*>(QStringLiteral("menuTrash")));
  test::settle();
  auto* dialog = QApplication::activePopupWidget();
  ASSERT_TRUE(dialog);
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Move to Trash") test::click(b);
  test::settle(8);
  // The khata is marked as deleted and its row kept, so the count looks for a filled deleted_at
  // and not for a missing row. The page then leaves, as it has nothing left to show.
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = 'k1' AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(stack->top(), base);
}

// A move to the trash that the database refuses (a full disk, a locked file) leaves the
// entry or the khata where it was, on its page, and says so; the program goes on.
TEST_F(LedgerScreenTest, RefusedTrashWritesStayAndSaySo) {
  const QString id = addStored(QStringLiteral("gave"), 5000);
  // Moving to the trash is an update of deleted_at, so refusing updates is enough to make it fail.
  // The triggers come after the entry is stored, so that they cannot interfere with saving it.
  run("CREATE TRIGGER refuse_entry_update BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  run("CREATE TRIGGER refuse_khata_update BEFORE UPDATE ON khatas BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // Shared by both halves of the test. The ASSERT inside returns from this lambda only, not from
  // the test.
  const auto confirm = [] {
    auto* dialog = QApplication::activePopupWidget();
    ASSERT_TRUE(dialog);
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "Move to Trash") test::click(b);
    test::settle(8);
  };
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  test::click(detail->findChild<QPushButton*>(QStringLiteral("entryDetailDelete")));
  test::settle();
  confirm();
  EXPECT_EQ(stack->top(), detail);
  EXPECT_EQ(liveEntries(), 1);
  EXPECT_EQ(snackText(), QStringLiteral("Something went wrong"));
  // After the failure the delete action must be open again, so the user can retry once there is
  // room on the disk.
  EXPECT_TRUE(detail->deleteAllowed());
  stack->popToFirst();
  test::settle();
  auto* s = openLedger();
  ASSERT_TRUE(s);
  test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerMore")));
  test::settle();
  test::click(window->findChild<QWidget*>(QStringLiteral("menuTrash")));
  test::settle();
  confirm();
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = 'k1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(stack->top(), s);
  EXPECT_EQ(snackText(), QStringLiteral("Something went wrong"));
}

TEST_F(LedgerScreenTest, TrashedEntryShowsTheDeletedPage) {
  const QString id = addStored(QStringLiteral("gave"), 5000);
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  EXPECT_FALSE(detail->isDeletedPage());
  // The entry is trashed through the repository while its page is open, as another screen or a
  // sync could do. The page has to turn into the deleted notice by itself and withdraw editing.
  ASSERT_EQ(container->read(entryRepoProvider).moveToTrash(id, "owner"), LedgerResult::Written);
  test::settle();
  EXPECT_TRUE(detail->isDeletedPage());
  EXPECT_TRUE(detail->findChild<QWidget*>(QStringLiteral("entryDetailGone")));
  EXPECT_FALSE(detail->editAllowed());
}

TEST_F(LedgerScreenTest, PrincipalSaleEditNeedsTheKhataRight) {
  const QString sale = addStored(QStringLiteral("gave"), 1000000);
  const QString other = addStored(QStringLiteral("gave"), 500);
  denied.insert(QStringLiteral("edit_khata"));
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + sale);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->kindText(), "Sale");
  // Editing the principal sale changes the terms of the khata, so it needs the khata's edit right,
  // while deleting stays allowed. The plain entry opened next can still be edited, so the refusal
  // is tied to the sale and not to entries in general.
  EXPECT_FALSE(detail->editAllowed());
  EXPECT_TRUE(detail->deleteAllowed());
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + other);
  test::settle(8);
  auto* plain = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->editAllowed());
}

// Saves pictures for a person to look at and compares no pixels. Two themes, three languages and
// three widths give 18 ledger pictures, and the 760 px pass adds an entry form and a detail page
// for each theme and language, 12 more.
TEST_F(LedgerScreenTest, Pictures) {
  addStored(QStringLiteral("gave"), 1000000);
  addStored(QStringLiteral("received"), 250000, QList<WalletLeg>{{"bank", 150000}, {"mobile", 100000}});
  const QString edited = addStored(QStringLiteral("gave"), 45000);
  // Sets both marks and a note directly, so one row shows the edited and duplicate badges
  // together; the detail picture then opens this same entry.
  run("UPDATE entries SET is_edited = 1, duplicate_flag = 1, note = 'Cement 5 bags' WHERE id = ?", edited);
  addStored(QStringLiteral("received"), 20000);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      language.notifier().setValue(lang);
      for (int width : {1200, 760, 420}) {
        auto* s = openLedger(std::nullopt, width);
        test::settle();
        const QString name = QStringLiteral("ledger_%1_%2_%3")
                                 .arg(dark ? "dark" : "light")
                                 .arg(int(lang))
                                 .arg(width);
        test::savePng(window.get(), name);
        if (width == 760) {
          test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerChipReceived")));
          test::settle();
          auto* form = stack->top()->findChild<EntryScreen*>();
          QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("entryAmount")), "1500");
          form->setSplit(PaymentSplit{{PaymentLeg{std::nullopt, 50000}, PaymentLeg{walletRow("bank"), 50000},
                                       PaymentLeg{walletRow("mobile"), 50000}}});
          test::settle();
          test::savePng(window.get(), name + QStringLiteral("_entry"));
          stack->pop();
          test::settle();
          AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + edited);
          test::settle(8);
          test::savePng(window.get(), name + QStringLiteral("_detail"));
          stack->pop();
          test::settle();
        }
        stack->pop();
        test::settle();
      }
    }
  }
  // The loops end on Hindi, so the shared language is set back to English before the test leaves.
  language.notifier().setValue(AppLanguage::en);
}

}  // namespace
}  // namespace qirvane
