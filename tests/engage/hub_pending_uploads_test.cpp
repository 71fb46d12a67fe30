// "Waiting to upload": the outbox gathered into actions and described in words, the
// refused changes with "Send again" and "Clear this list", and how the screen looks.
#include <QLocale>
#include "engage/hub_fixture.h"

#include <QFileInfo>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/more/pending_uploads_logic.h"
#include "features/more/pending_uploads_screen.h"
#include "support/event_wait.h"
#include "support/keyboard.h"

namespace qirvane {
namespace {

// Row id and queue time both come from seq: seq 9 is row r9, queued at 10:00:09. A higher seq is
// therefore also the newer row.
db::OutboxData outRow(qint64 seq, const QString& table, const std::optional<QString>& group, qint64 attempts = 0,
                      const std::optional<QString>& error = std::nullopt, const QString& payload = QStringLiteral("{}")) {
  return db::OutboxData(seq, table, QStringLiteral("r") + QString::number(seq), QStringLiteral("upsert"), payload,
                        QDateTime(QDate(2026, 3, 5), QTime(10, 0)).addSecs(seq), attempts, error, group);
}

TEST(HubPendingGroups, RowsOfOneGroupAreOneActionLedByTheBestTable) {
  // Highest seq first, as the outbox is read.
  const QList<db::OutboxData> rows{
      outRow(9, "edit_logs", QStringLiteral("g1")),
      outRow(8, "khatas", QStringLiteral("g1"), 0, QStringLiteral("timeout")),
      outRow(7, "entries", QStringLiteral("g1"), 25),
      outRow(6, "expenses", std::nullopt),
      outRow(5, "wallet_transactions", std::nullopt),
      outRow(4, "parties", QStringLiteral("g2")),
      outRow(3, "parties", QStringLiteral("g2")),
  };
  // Seven rows become four actions, in the order in which each group is first met: g1, the single
  // rows 6 and 5, then g2.
  const QList<PendingAction> actions = groupPendingActions(rows);
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0].rows.size(), 3);
  EXPECT_EQ(actions[0].lead->seq(), 7);  // entries outrank khatas and the edit log
  // The time is that of the group's newest row, 10:00:09 from seq 9, although the lead is seq 7.
  EXPECT_EQ(actions[0].queuedAt, rows[0].queuedAt());
  EXPECT_TRUE(actions[0].stuck);
  // The error sits on row 8 and not on the lead, so it must be looked for in the whole group.
  EXPECT_EQ(actions[0].lastError, QStringLiteral("timeout"));
  EXPECT_EQ(actions[1].key, "seq:6");  // rows without a group stand alone
  EXPECT_EQ(actions[2].key, "seq:5");
  EXPECT_EQ(actions[3].lead->seq(), 4);  // a tie keeps the newer row
  EXPECT_FALSE(actions[3].stuck);
  // A table without a rank of its own still gets one, so rows of unlisted tables can be grouped
  // too.
  EXPECT_EQ(PendingAction::rank(QStringLiteral("something_else")), 50);
}

class HubPendingTest : public test::HubFixture {
 protected:
  // The row is built in memory and never enters the outbox. The connection is there for words the
  // payload lacks, such as the party's name and the khata's number.
  PendingDesc describe(const QString& table, const QString& payload, const QString& op = QStringLiteral("upsert"),
                       const QString& rowId = QStringLiteral("row1")) {
    const db::OutboxData lead(1, table, rowId, op, payload, QDateTime::currentDateTime(), 0, std::nullopt, std::nullopt);
    return describePendingRow(db->connection(), lead, Strings::english(), QStringLiteral("PKR"));
  }
  // The database numbers the rows in the order they are inserted, and the tests rely on this in
  // keys such as seq:3.
  void outbox(const QString& table, const QString& rowId, const QString& payload, const std::optional<QString>& group) {
    run("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)", table, rowId, payload, group);
  }
};

TEST_F(HubPendingTest, DescriptionsNameWhatChangedAndWhereItOpens) {
  struct Case {
    const char* table;
    const char* payload;
    const char* op;
    const char* title;
    // An empty optional is an expectation too: no second line, no route, or no purchase to open.
    std::optional<QString> subtitle;
    std::optional<QString> route;
    std::optional<QString> purchase;
  };
  // Equal created_at and updated_at read as Added, different ones as Edited; a deleted_at or the
  // delete operation reads as Deleted. With none of these the title has no such word. In the first
  // case k1 leads to Ali Raza and #7, the note loses its spaces, and 150000 paisa become Rs 1,500.
  // A purchase gives its id instead of a route, and a wallet entry without a wallet id gives
  // neither.
  const Case cases[] = {
      {"entries", R"({"khata_id":"k1","note":" tea ","amount_paisa":150000,"created_at":"a","updated_at":"a"})", "upsert",
       "Added · Khata entry", QStringLiteral("Ali Raza · #7 · tea · Rs 1,500"), QStringLiteral("/ledger/k1?fk=entry&fid=row1"),
       std::nullopt},
      {"parties", R"({"name":"Bilal","kind":"customer","deleted_at":"2026-01-01"})", "upsert", "Deleted · Customer / supplier",
       QStringLiteral("Bilal"), QStringLiteral("/customer/row1?fk=party&fid=row1"), std::nullopt},
      {"parties", R"({"name":"Mill","kind":"supplier","created_at":"a","updated_at":"b"})", "upsert", "Edited · Customer / supplier",
       QStringLiteral("Mill"), QStringLiteral("/supplier/row1"), std::nullopt},
      {"supplier_purchases", R"({"bill_no":"B-9"})", "upsert", "Purchase bill", QStringLiteral("Bazaar · Bill / invoice no: B-9"),
       std::nullopt, QStringLiteral("row1")},
      {"supplier_payments", R"({})", "delete", "Deleted · Supplier payment", QStringLiteral("Bazaar"),
       QStringLiteral("/suppliers/bazaar/payment/row1"), std::nullopt},
      {"wallet_transactions", R"({"note":"rent"})", "upsert", "Cash & Bank entry", QStringLiteral("rent"), std::nullopt, std::nullopt},
      {"edit_logs", R"({"name":"x"})", "upsert", "Saved change", QStringLiteral("x"), std::nullopt, std::nullopt},
      // Not JSON: the table alone, and only routes that need the row id.
      {"khatas", "not json", "upsert", "Khata", std::nullopt, QStringLiteral("/ledger/row1?fk=khata&fid=row1"), std::nullopt},
      // A khata the database lacks adds no words; an amount that is not whole is left out.
      {"installments", R"({"khata_id":"gone","amount_paisa":1.5})", "upsert", "Installments", std::nullopt,
       QStringLiteral("/ledger/gone?fk=installment&fid=row1"), std::nullopt},
  };
  for (const Case& c : cases) {
    // Payload and expected texts are read as UTF-8 because the titles and subtitles hold a middle
    // dot.
    const PendingDesc d = describe(QString::fromLatin1(c.table), QString::fromUtf8(c.payload), QString::fromLatin1(c.op));
    EXPECT_EQ(d.title, QString::fromUtf8(c.title)) << c.table;
    EXPECT_EQ(d.subtitle, c.subtitle) << c.table;
    EXPECT_EQ(d.route, c.route) << c.table;
    EXPECT_EQ(d.purchaseId, c.purchase) << c.table;
  }
}

TEST_F(HubPendingTest, IdsFromAPayloadCannotAddSegmentsOrParameters) {
  const PendingDesc d = describe(QStringLiteral("wallet_transactions"), R"({"wallet_id":"w1/../x?tx=evil"})");
  // The id is percent-encoded before it goes into the path: each slash becomes %2F, the question
  // mark %3F and the equals sign %3D. The whole value stays one segment, and the only real
  // parameter is the tx added after it.
  EXPECT_EQ(d.route, QStringLiteral("/wallet/w1%2F..%2Fx%3Ftx%3Devil?tx=row1"));
  const PendingDesc e = describe(QStringLiteral("entries"), R"({"khata_id":"k/1&fk=x"})");
  EXPECT_EQ(e.route, QStringLiteral("/ledger/k%2F1%26fk%3Dx?fk=entry&fid=row1"));
}

TEST_F(HubPendingTest, RefusalTitlesAndTimes) {
  const Strings& s = Strings::english();
  // Only the table and the payload vary, since the title is made from these two.
  const auto refusal = [](const QString& table, const QString& payload) {
    return db::SyncRefusal(1, table, QStringLiteral("r"), payload, QStringLiteral("denied"), QStringLiteral("rls"),
                           QDateTime::currentDateTime(), std::nullopt);
  };
  // The title tries the payload's name, trimmed, then full_name, then the table's label, and last
  // a general text. A note isn't used: the wallet row below shows its table's label. A broken
  // payload also falls back to the label.
  EXPECT_EQ(refusedTitle(s, refusal("parties", R"({"name":"  Zara "})")), "Zara");
  EXPECT_EQ(refusedTitle(s, refusal("parties", R"({"name":null,"full_name":"Zara Khan"})")), "Zara Khan");
  EXPECT_EQ(refusedTitle(s, refusal("wallet_transactions", R"({"note":"x"})")), "Cash & Bank");
  EXPECT_EQ(refusedTitle(s, refusal("entries", "broken")), "Entries");
  EXPECT_EQ(refusedTitle(s, refusal("stock_lots", "{}")), "Not accepted");
  const QDateTime now(QDate(2026, 3, 5), QTime(18, 0));
  // The calendar day decides, not the hours passed: 23:59 yesterday is only about 18 hours before
  // now, yet it shows as a date.
  EXPECT_EQ(pendingWhen(QDateTime(QDate(2026, 3, 4), QTime(23, 59)), now), "04/03/2026");
  // Today's time: hours and minutes, never the seconds a locale's short format may hold.
  const QString today = pendingWhen(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 47)), now);
  // At 09:05:47 the minutes and the seconds have different digits, so finding 47 could only mean
  // that seconds were printed.
  EXPECT_TRUE(today.contains("05")) << today.toStdString();
  EXPECT_FALSE(today.contains("47")) << today.toStdString();
  EXPECT_EQ(today, formatSystemClock(QTime(9, 5)));
}

TEST_F(HubPendingTest, ScreenListsActionsAndRefusalsAndActsOnThem) {
  PendingUploadsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(test::waitFor([&] { return screen.loaded(); }));
  EXPECT_TRUE(screen.emptyShown());

  // These become seq 1, 2 and 3. The first two share a group and so make one action, while the
  // expense stands alone.
  outbox("entries", "e1", R"({"khata_id":"k1","amount_paisa":5000})", QStringLiteral("g1"));
  outbox("khatas", "k1", "{}", QStringLiteral("g1"));
  outbox("expenses", "x1", R"({"note":"fuel"})", std::nullopt);
  run("INSERT INTO sync_refusals (table_name, row_id, payload_json, error, kind, refused_at) VALUES ('parties', 'p9', "
      "'{\"name\":\"Zara\"}', 'denied', 'rls', 0)");
  // Seven items: the refused header, its explanation, the refusal, a gap, the waiting header and
  // two actions. Waiting for the full count matters because the rows are written one by one and
  // the open screen may show a part of them first.
  ASSERT_TRUE(test::waitFor([&] { return screen.items().size() == 7; }));
  EXPECT_FALSE(screen.emptyShown());
  QStringList keys;
  for (const PendingItem& i : screen.items()) keys << i.key();
  EXPECT_EQ(keys.mid(0, 2), (QStringList{"refusedHeader", "refusedWhy"}));
  // Newest first: the expense has seq 3, while the newest row of g1 has seq 2. That also makes g1
  // the last item, which the next check uses.
  EXPECT_EQ(keys.mid(3), (QStringList{"gap", "header", "action:seq:3", "action:g1"}));
  const PendingCard& grouped = *screen.items().last().card;
  EXPECT_EQ(grouped.desc.title, "Khata entry");
  // Only the first four parts are compared; what follows them is left out. The 5000 paisa read as
  // Rs 50, and the group's second row is counted as one linked change.
  EXPECT_EQ(pendingActionLine(Strings::english(), grouped.action, grouped.desc, QDateTime::currentDateTime()).section(" · ", 0, 3),
            "Ali Raza · #7 · Rs 50 · +1 linked changes");

  // The number is copied before sending, because the list may be rebuilt once the refusal changes.
  const qint64 seq = screen.items()[2].refusal->seq();
  screen.sendAgain(seq);
  screen.sendAgain(seq);  // a second tap finds it sent and does nothing
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'parties' AND row_id = 'p9'"), 1);
  // A refusal that was sent again stays in the list, marked with the time, until the list is
  // cleared.
  ASSERT_TRUE(test::waitFor([&] { return screen.items()[2].refusal->retriedAt().has_value(); }));
  screen.clearRefused();
  // Clearing removes the refused part together with its header and gap, so the waiting header
  // comes first. The actions remain.
  ASSERT_TRUE(test::waitFor([&] { return screen.items().first().key() == "header"; }));
  // A key that matches no action opens nothing and says so by returning false.
  EXPECT_FALSE(screen.open(QStringLiteral("seq:404")));
}

// A waiting action's row opens where it points by a click and, with the keys on the
// list, by Enter, keypad Enter and Space on its current row.
TEST_F(HubPendingTest, AnActionRowOpensByAClickAndByTheKeys) {
  // The key presses below are meant to run under the app's keyboard rules, so these are installed
  // before any window exists.
  installKeyboardRules();
  outbox("khatas", "k1", "{}", std::nullopt);
  // Kept outside the loop because the click's result is the measure for the keys. A click has to
  // come before the keys in kRowOpenings, or they would be compared with an empty list.
  QStringList byClick;
  for (const test::RowOpening& way : test::kRowOpenings) {
    SCOPED_TRACE(way.name);
    // Each way gets its own window, stack and screen, so neither the current row nor an opened
    // page carries over from the way before.
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    auto* stack = new NavStack(&window);
    l->addWidget(stack);
    auto* screen = new PendingUploadsScreen(*container, stack);
    stack->pushPage(screen, QStringLiteral("/more/pending-uploads"));
    AppRouter::instance().setView(stack);
    // The router is one object for the whole process. The guard is declared after the window and
    // so runs before the window and its stack are destroyed, also when an ASSERT returns early.
    const auto unset = qScopeGuard([] { AppRouter::instance().setView(nullptr); });
    QStringList opened;
    // With the window as context, the connection ends with it, and a later round isn't recorded
    // here.
    QObject::connect(&AppRouter::instance(), &AppRouter::locationChanged, &window,
                     [&opened](const QString& at) { opened << at; });
    window.resize(390, 844);
    window.show();
    window.activateWindow();
    // Key presses go to the active window, so the test can't go on before this one is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The row is found by its kind, as headers can stand above it. The outbox is read after the
    // screen opens, hence the wait.
    int row = -1;
    ASSERT_TRUE(test::waitFor([&] {
      for (int i = 0; i < screen->items().size(); ++i)
        if (screen->items()[i].kind == PendingItem::Kind::action) row = i;
      return row >= 0;
    }));
    settle();
    auto* list = screen->findChild<QListView*>(QStringLiteral("pendingUploadsList"));
    ASSERT_NE(list, nullptr);
    // The list's model has one row for each entry of items(), so the index found there is valid
    // here.
    const QModelIndex index = list->model()->index(row, 0);
    test::openRow(list, index, way);
    settle();
    if (way.isClick()) {
      byClick = opened;
      // Without this check, a click and keys that all did nothing would count as equal.
      ASSERT_FALSE(byClick.isEmpty()) << "a click on the row opened nothing";
      continue;
    }
    EXPECT_EQ(opened, byClick);
  }
}

TEST_F(HubPendingTest, Looks) {
  outbox("entries", "e1", R"({"khata_id":"k1","amount_paisa":250000,"note":"Cement bags for the new shop front","created_at":"a","updated_at":"a"})",
         QStringLiteral("g1"));
  outbox("khatas", "k1", "{}", QStringLiteral("g1"));
  outbox("supplier_purchases", "sp1", R"({"bill_no":"77"})", std::nullopt);
  // Gives the pictures an action that has failed many times and carries an error, beside one that
  // is simply waiting.
  run("UPDATE outbox SET attempts = 30, last_error = 'timeout' WHERE row_id = 'sp1'");
  run("INSERT INTO sync_refusals (table_name, row_id, payload_json, error, kind, refused_at) VALUES ('wallet_transactions', 'w9', "
      "'{}', 'denied', 'rls', 0)");
  eachLook([&](const QString& suffix, QSize size) {
    // Built anew for each look, after the theme and the language are set.
    PendingUploadsScreen screen(*container);
    screen.resize(size);
    screen.show();
    // Each look's language is the signed-in user's synced preference: its change waits to
    // go up too, beside the seven rows made here.
    ASSERT_TRUE(test::waitFor([&] { return screen.items().size() >= 7; })) << [&] {
      // Runs only if the wait fails, and then lists the keys that did appear, to show which item
      // is missing.
      QStringList keys;
      for (const PendingItem& i : screen.items()) keys << i.key();
      return keys.join(u' ').toStdString();
    }();
    screen.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&screen, "hub_pending_uploads" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
